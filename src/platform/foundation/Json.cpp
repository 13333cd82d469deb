#include "platform/foundation/Json.h"

#include <charconv>
#include <cmath>

namespace brontalzel::platform {

namespace {

// Deeper nesting than any answer needs; refusing it keeps the recursive
// printing of descriptions far from the stack's end.
constexpr size_t kMaxNesting = 512;

bool nestsTooDeep(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// Integral values below 1e21 are written out in full, without exponent or
// fraction ("10", "100000000000000000000"); any other value takes the shortest
// text that reads back as the same double ("1.5", "0.1", "1e+300").
std::string describeDouble(double value) {
    if (!std::isfinite(value)) return value > 0 ? "inf" : (value < 0 ? "-inf" : "nan");
    char buffer[400];
    std::to_chars_result result;
    if (value == std::trunc(value) && std::fabs(value) < 1e21) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text) {
    if (nestsTooDeep(text)) return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string jsonDescription(const nlohmann::json* value) {
    if (!value) return "(null)";
    switch (value->type()) {
        case nlohmann::json::value_t::null:
            return "<null>";
        case nlohmann::json::value_t::boolean:
            return value->get<bool>() ? "1" : "0";
        case nlohmann::json::value_t::number_integer:
            return std::to_string(value->get<int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return std::to_string(value->get<uint64_t>());
        case nlohmann::json::value_t::number_float:
            return describeDouble(value->get<double>());
        case nlohmann::json::value_t::string:
            return value->get_ref<const std::string&>();
        default:
            // Never throws on text that is not UTF-8: such bytes are replaced.
            return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

std::string jsonMemberDescription(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) return "(null)";
    auto found = object.find(key);
    return jsonDescription(found == object.end() ? nullptr : &*found);
}

}  // namespace brontalzel::platform
