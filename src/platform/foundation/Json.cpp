#include "platform/foundation/Json.h"

namespace brontalzel::platform {

std::optional<nlohmann::json> parseJson(std::string_view text) {
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string jsonDescription(const nlohmann::json* value) {
    if (!value) return "(null)";
    if (value->is_null()) return "<null>";
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

std::string jsonMemberDescription(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) return "(null)";
    auto it = object.find(key);
    return jsonDescription(it == object.end() ? nullptr : &*it);
}

}  // namespace brontalzel::platform
