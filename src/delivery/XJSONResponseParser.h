#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brontalzel {

// Reads the ad server's answer body as JSON. Stateless.
class XJSONResponseParser {
public:
    // The parsed document when the body is a JSON object or array; none
    // otherwise (not JSON, a bare value at the top, invalid UTF-8).
    std::optional<nlohmann::json> parseJSONResponseWithData(std::string_view data) const;
};

}  // namespace brontalzel
