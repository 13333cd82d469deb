#include "platform/foundation/Json.h"

#include <charconv>
#include <cmath>
#include <simdjson.h>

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

// The fast reader's tree as a value. False where the two readers could tell
// the text apart differently (a negative zero: "-0" is a whole number to the
// careful reader), so that the text is read the careful way instead.
bool convert(simdjson::dom::element element, nlohmann::json& out) {
    using simdjson::dom::element_type;
    switch (element.type()) {
        case element_type::OBJECT: {
            simdjson::dom::object object;
            if (element.get_object().get(object) != simdjson::SUCCESS) return false;
            out = nlohmann::json::object();
            for (simdjson::dom::key_value_pair field : object) {
                // A repeated name keeps its last value, as the careful reader does.
                if (!convert(field.value, out[std::string(field.key)])) return false;
            }
            return true;
        }
        case element_type::ARRAY: {
            simdjson::dom::array array;
            if (element.get_array().get(array) != simdjson::SUCCESS) return false;
            out = nlohmann::json::array();
            for (simdjson::dom::element item : array) {
                out.push_back(nullptr);
                if (!convert(item, out.back())) return false;
            }
            return true;
        }
        case element_type::STRING: {
            std::string_view text;
            if (element.get_string().get(text) != simdjson::SUCCESS) return false;
            out = std::string(text);
            return true;
        }
        case element_type::INT64: {
            // A whole number that is not negative is an unsigned one to the careful reader.
            int64_t value = 0;
            if (element.get_int64().get(value) != simdjson::SUCCESS) return false;
            if (value >= 0) {
                out = static_cast<uint64_t>(value);
            } else {
                out = value;
            }
            return true;
        }
        case element_type::UINT64: {
            uint64_t value = 0;
            if (element.get_uint64().get(value) != simdjson::SUCCESS) return false;
            out = value;
            return true;
        }
        case element_type::DOUBLE: {
            double value = 0;
            if (element.get_double().get(value) != simdjson::SUCCESS) return false;
            if (value == 0 && std::signbit(value)) return false;
            out = value;
            return true;
        }
        case element_type::BOOL: {
            bool value = false;
            if (element.get_bool().get(value) != simdjson::SUCCESS) return false;
            out = value;
            return true;
        }
        case element_type::NULL_VALUE:
            out = nullptr;
            return true;
    }
    return false;
}

// The fast reader (SIMD, about twenty times the careful one on long texts).
// None when it refuses the text or might read it differently. Each text gets
// a reader sized to it, so no buffer of a large answer stays behind.
std::optional<nlohmann::json> parseFast(std::string_view text) {
    simdjson::dom::parser reader;
    if (reader.allocate(text.size(), kMaxNesting) != simdjson::SUCCESS) return std::nullopt;
    simdjson::dom::element root;
    if (reader.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
    nlohmann::json value;
    if (!convert(root, value)) return std::nullopt;
    return value;
}

// The careful reader, for whatever the fast one would not take: it also
// reads a leading byte-order mark and numbers beyond 64 bits.
std::optional<nlohmann::json> parseCarefully(std::string_view text) {
    if (nestsTooDeep(text)) return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text) {
    if (std::optional<nlohmann::json> value = parseFast(text)) return value;
    return parseCarefully(text);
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
