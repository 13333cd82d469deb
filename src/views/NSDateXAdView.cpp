#include "views/NSDateXAdView.h"

#include <ctime>
#include <string>

#include <locale.h>
#include <time.h>

#include "platform/foundation/Text.h"

namespace brontalzel {

namespace {

// The two signs that begin a zone offset.
constexpr std::string_view kZoneMarkers = "+-";

// The largest offsets the C library's own zone reading takes, in hhmm.
constexpr int kMaxEastOffset = 1400;
constexpr int kMaxWestOffset = 1200;

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The time part with its zone as a sign and four digits: "Z" becomes
// "+0000", a zone's ":" goes, and a zone after "hh:mm" gains ":00"; no zone
// at all counts as UTC.
std::string withNumericZone(std::string time) {
    if (platform::endsWith(time, "Z")) return platform::replaceAll(std::move(time), "Z", "+0000");
    const size_t sign = time.find_first_of(kZoneMarkers);
    if (sign == std::string::npos) return time + "+0000";
    // The zone runs from the first sign to the end, so it stands in the text once.
    time = time.substr(0, sign) + platform::replaceAll(time.substr(sign), ":", "");
    if (platform::split(time, ":").size() < 3) time.insert(sign, ":00");
    return time;
}

// A zone offset "+hhmm" or "-hhmm" at the start of `text`, in seconds east
// of UTC.
std::optional<long> zoneOffset(std::string_view text) {
    if (text.size() < 5 || kZoneMarkers.find(text[0]) == std::string_view::npos) return std::nullopt;
    int hhmm = 0;
    for (size_t i = 1; i < 5; ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        hhmm = hhmm * 10 + (text[i] - '0');
    }
    const bool west = text[0] == '-';
    if (hhmm % 100 >= 60 || hhmm > (west ? kMaxWestOffset : kMaxEastOffset)) return std::nullopt;
    const long seconds = (hhmm / 100) * 3600L + (hhmm % 100) * 60L;
    return west ? -seconds : seconds;
}

// "YYYY-MM-DDThh:mm:ss" and a numeric zone, read in the C locale.
std::optional<double> momentOf(const std::string& text) {
    std::tm fields{};
    const char* rest = strptime_l(text.c_str(), "%FT%T", &fields, cLocale());
    if (!rest) return std::nullopt;
    const auto offset = zoneOffset(rest);
    if (!offset) return std::nullopt;
    // The fields are the zone's wall clock; the zone's offset makes them UTC.
    return static_cast<double>(timegm(&fields) - *offset);
}

}  // namespace

std::optional<double> NSDateXAdView::dateFromW3CCalendarDate(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto parts = platform::split(text, "T");
    if (parts.size() != 2) return std::nullopt;
    return momentOf(parts[0] + "T" + withNumericZone(parts[1]));
}

std::optional<double> NSDateXAdView::dateFromW3CCalendarDate(const nlohmann::json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return dateFromW3CCalendarDate(value->get_ref<const std::string&>());
}

}  // namespace brontalzel
