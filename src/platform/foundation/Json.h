#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brontalzel::platform {

// Never throws: malformed JSON or invalid UTF-8 gives none.
std::optional<nlohmann::json> parseJson(std::string_view text);

// The description rule: missing (nullptr) -> "(null)", JSON null -> "<null>",
// true/false -> "1"/"0", numbers in their shortest decimal form, strings as
// they are, arrays and objects as compact JSON.
std::string jsonDescription(const nlohmann::json* valueOrNull);
// The description of object[key]; "(null)" when the member is missing or the
// value is not an object.
std::string jsonMemberDescription(const nlohmann::json& object, const std::string& key);

}  // namespace brontalzel::platform
