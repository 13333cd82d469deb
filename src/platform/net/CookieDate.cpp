/*
 * Turns loosely written date text into seconds since 1970, or into nothing. The text is cut into
 * tokens, and each token is tried as a time, a day, a month and a year in that order; the first
 * part still missing that can be read from it keeps it, and a token that fits none is ignored.
 * Once all four parts are known and in range, the calendar helpers turn them into a day count.
 * Nothing is shared between calls.
 */
#include "platform/net/CookieDate.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brontalzel::platform {

namespace {

bool isDelimiter(unsigned char c) {
    // The colon (0x3A) falls in the gap between two ranges, so a time such as 10:18:14 stays one
    // token.
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> dateTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && isDelimiter(static_cast<unsigned char>(text[start]))) ++start;
        size_t end = start;
        while (end < text.size() && !isDelimiter(static_cast<unsigned char>(text[end]))) ++end;
        if (end > start) tokens.push_back(text.substr(start, end - start));
        start = end;
    }
    return tokens;
}

// Reads minDigits..maxDigits digits at `pos`; the next character, if any,
// must not be a digit.
std::optional<int> readDigits(std::string_view token, size_t& pos, size_t minDigits, size_t maxDigits) {
    size_t start = pos;
    int value = 0;
    while (pos < token.size() && isDigit(token[pos]) && pos - start < maxDigits) {
        value = value * 10 + (token[pos] - '0');
        ++pos;
    }
    size_t count = pos - start;
    if (count < minDigits) return std::nullopt;
    // With a maximum of 2, "2021" stops after "20" and is refused here because a digit follows.
    // That keeps a four-digit year from being read as a day.
    if (pos < token.size() && isDigit(token[pos])) return std::nullopt;
    return value;
}

// A whole token of digits followed by anything that begins with a non-digit.
std::optional<int> numberToken(std::string_view token, size_t minDigits, size_t maxDigits) {
    size_t pos = 0;
    return readDigits(token, pos, minDigits, maxDigits);
}

bool readTime(std::string_view token, int& hour, int& minute, int& second) {
    size_t pos = 0;
    auto h = readDigits(token, pos, 1, 2);
    if (!h || pos >= token.size() || token[pos] != ':') return false;
    ++pos;
    auto m = readDigits(token, pos, 1, 2);
    if (!m || pos >= token.size() || token[pos] != ':') return false;
    ++pos;
    auto s = readDigits(token, pos, 1, 2);
    if (!s) return false;
    // The outputs are set once all three parts are read, so a token that fails leaves the caller's
    // values alone.
    hour = *h;
    minute = *m;
    second = *s;
    return true;
}

std::optional<int> monthToken(std::string_view token) {
    static constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                            "jul", "aug", "sep", "oct", "nov", "dec"};
    // Three letters decide, so "November" gives 11; a shorter token would be read past its end
    // below.
    if (token.size() < 3) return std::nullopt;
    for (size_t index = 0; index < kMonths.size(); ++index) {
        bool same = true;
        for (size_t i = 0; i < 3; ++i) {
            char c = token[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != kMonths[index][i]) same = false;
        }
        if (same) return static_cast<int>(index) + 1;
    }
    return std::nullopt;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // last. For 1970-01-01 the year becomes 1969, era 4, yearOfEra 369 and dayOfYear 306, so
    // dayOfEra is 135080, and 584388 + 135080 - 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::optional<double> parseCookieDate(std::string_view text) {
    bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    for (std::string_view token : dateTokens(text)) {
        // The order settles tokens that fit more than one part: in "06-Nov-94", 06 is taken as the
        // day, and 94, no longer wanted as a day, becomes the year.
        if (!foundTime && readTime(token, hour, minute, second)) {
            foundTime = true;
        } else if (auto d = foundDay ? std::nullopt : numberToken(token, 1, 2)) {
            foundDay = true;
            day = *d;
        } else if (auto m = foundMonth ? std::nullopt : monthToken(token)) {
            foundMonth = true;
            month = *m;
        } else if (auto y = foundYear ? std::nullopt : numberToken(token, 2, 4)) {
            foundYear = true;
            year = *y;
        }
    }
    if (year >= 70 && year <= 99) year += 1900;
    if (year >= 0 && year <= 69) year += 2000;
    // A year that was not found is still 0 and has become 2000 by now, so the flag has to tell,
    // not the value.
    if (!foundTime || !foundDay || !foundMonth || !foundYear) return std::nullopt;
    if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    if (day > daysInMonth(year, month)) return std::nullopt;
    int64_t days = daysFromCivil(year, month, day);
    return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
}

}  // namespace brontalzel::platform
