#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brontalzel {

// The reader of the W3C date-time texts an ad gives its calendar command:
// "YYYY-MM-DDThh:mm:ss" followed by "Z", a zone "+hh:mm" / "-hhmm", or
// nothing (UTC). A zone given after "hh:mm" gains the missing ":00"
// seconds; other texts without seconds, and fractions of a second, give no
// date.
class NSDateXAdView {
public:
    // The moment the text names, in whole seconds since the epoch; none when
    // it names none.
    static std::optional<double> dateFromW3CCalendarDate(std::string_view text);
    // The same for a member of a command's object: none when it is missing
    // (nullptr) or not a text.
    static std::optional<double> dateFromW3CCalendarDate(const nlohmann::json* value);
};

}  // namespace brontalzel
