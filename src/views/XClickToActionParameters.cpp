/*
 * Holds a click-to-action parameter as a text, a date or a JSON value and reads it back by kind.
 * The lookups at the end answer a missing key and a value of the wrong kind alike, so a caller
 * cannot tell the two apart.
 */
#include "views/XClickToActionParameters.h"

#include <ostream>

namespace brontalzel {

XClickToActionValue XClickToActionValue::fromReadValue(const nlohmann::json& value) {
    XClickToActionValue read;
    // The JSON string "15" becomes a text while the number 15 stays JSON, though description()
    // prints 15 for both.
    if (value.is_string()) {
        read.value_ = value.get<std::string>();
    } else {
        read.value_ = value;
    }
    return read;
}

std::optional<platform::Date> XClickToActionValue::date() const {
    const platform::Date* date = std::get_if<platform::Date>(&value_);
    return date ? std::optional<platform::Date>(*date) : std::nullopt;
}

std::string XClickToActionValue::description() const {
    // Texts of the object reader may be any bytes: never a throwing dump.
    const auto json = [](const nlohmann::json& value) {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    if (const std::string* own = text()) return *own;
    if (const auto moment = date()) return "date " + json(moment->timeIntervalSince1970);
    // With text and date ruled out, only the JSON alternative is left, so the pointer is not null
    // here.
    return json(*readValue());
}

std::string textParameter(const XClickToActionParameters& parameters, const std::string& key) {
    const auto found = parameters.find(key);
    const std::string* text = found == parameters.end() ? nullptr : found->second.text();
    return text ? *text : std::string();
}

std::optional<platform::Date> dateParameter(const XClickToActionParameters& parameters, const std::string& key) {
    const auto found = parameters.find(key);
    return found == parameters.end() ? std::nullopt : found->second.date();
}

std::ostream& operator<<(std::ostream& out, const XClickToActionValue& value) { return out << value.description(); }

}  // namespace brontalzel
