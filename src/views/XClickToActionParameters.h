#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/foundation/Date.h"

namespace brontalzel {

// One value of a click-to-action's parameters: a text (a link, a mail field,
// an event's title, notes and location, a reminder the ad wrote as a text),
// a date (an event's start and end), or a value of another kind exactly as
// the ad's object reader gave it (a reminder written as a number, a boolean,
// null or an object), so the action can still tell it from a text. A host
// may keep the parameters it was asked about and hand them back unchanged to
// performClickToAction later.
class XClickToActionValue {
public:
    // The empty text.
    XClickToActionValue() = default;
    XClickToActionValue(std::string text) : value_(std::move(text)) {}
    XClickToActionValue(const char* text) : value_(std::string(text)) {}
    XClickToActionValue(platform::Date date) : value_(date) {}
    // A value of the object reader; a text is kept as a text.
    static XClickToActionValue fromReadValue(const nlohmann::json& value);

    // None when the value is no text.
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    // None when the value is no date.
    std::optional<platform::Date> date() const;
    // The reader's value of another kind than a text; none for texts and dates.
    const nlohmann::json* readValue() const { return std::get_if<nlohmann::json>(&value_); }

    // A text as it stands, a date as seconds since 1970 after "date ", a
    // read value in its JSON form.
    std::string description() const;

    bool operator==(const XClickToActionValue& other) const { return value_ == other.value_; }

private:
    std::variant<std::string, platform::Date, nlohmann::json> value_;
};

std::ostream& operator<<(std::ostream& out, const XClickToActionValue& value);

// An action's parameters, under the keys of XClickToActionType.h.
using XClickToActionParameters = std::map<std::string, XClickToActionValue>;

// The text under `key`; the empty text when there is none or it is no text.
std::string textParameter(const XClickToActionParameters& parameters, const std::string& key);
// The date under `key`; none when there is none or it is no date.
std::optional<platform::Date> dateParameter(const XClickToActionParameters& parameters, const std::string& key);

}  // namespace brontalzel
