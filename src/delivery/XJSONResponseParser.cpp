#include "delivery/XJSONResponseParser.h"

#include "platform/foundation/Json.h"

namespace brontalzel {

std::optional<nlohmann::json> XJSONResponseParser::parseJSONResponseWithData(std::string_view data) const {
    auto value = platform::parseJson(data);
    // Only a document (an object or an array) counts; a bare number or text does not.
    if (!value || !(value->is_object() || value->is_array())) return std::nullopt;
    return value;
}

}  // namespace brontalzel
