#include "platform/foundation/Text.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <locale.h>

namespace brontalzel::platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trimmedWhere(std::string_view text, bool (*shouldTrim)(char)) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && shouldTrim(text[begin])) ++begin;
    while (end > begin && shouldTrim(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string trimWhere(std::string_view text, bool (*shouldTrim)(char)) {
    return std::string(trimmedWhere(text, shouldTrim));
}

// Where the number starts: past leading white space (the phone platform's
// readers skip line ends too).
size_t skipLeadingSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    return i;
}

// Reads [sign] digits, saturating at the limits of the 64-bit range.
int64_t readSaturatingInteger(std::string_view text) {
    size_t i = skipLeadingSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so INT64_MIN fits.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        int digit = text[i] - '0';
        if (value < (kMin + digit) / 10) {
            saturated = true;
            break;
        }
        value = value * 10 - digit;
    }
    if (saturated) return negative ? kMin : std::numeric_limits<int64_t>::max();
    if (negative) return value;
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

int intValue(std::string_view text) {
    int64_t value = readSaturatingInteger(text);
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int64_t integerValue(std::string_view text) { return readSaturatingInteger(text); }

double doubleValue(std::string_view text) {
    size_t start = skipLeadingSpace(text);
    // Only the characters a decimal number may use are handed to strtod, so
    // "inf", "nan" and hexadecimal forms read as 0 as they do on the phone.
    size_t end = start;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    while (end < text.size() && (isDigit(text[end]) || text[end] == '.' || text[end] == 'e' ||
                                 text[end] == 'E' || text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    std::string number(text.substr(start, end - start));
    // Overflow gives ±HUGE_VAL and underflow 0, as the phone platform does.
    return strtod_l(number.c_str(), nullptr, cLocale());
}

float floatValue(std::string_view text) {
    double value = doubleValue(text);
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool boolValue(std::string_view text) {
    size_t i = skipLeadingSpace(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

namespace {

// The places of one character, skimmed by memchr: a page can be a megabyte
// long. Each case keeps its own next place, so neither is looked for twice.
class CharacterPlaces {
public:
    CharacterPlaces(std::string_view text, char c)
        : text_(text), lower_(lowerAscii(c)), upper_(upperAscii(c)), nextLower_(find(lower_, 0)),
          nextUpper_(lower_ == upper_ ? nextLower_ : find(upper_, 0)) {}

    // The first place at or after `from` holding the character in either case, else npos.
    size_t next(size_t from) {
        if (nextLower_ != std::string_view::npos && nextLower_ < from) nextLower_ = find(lower_, from);
        if (lower_ == upper_) return nextLower_;
        if (nextUpper_ != std::string_view::npos && nextUpper_ < from) nextUpper_ = find(upper_, from);
        return std::min(nextLower_, nextUpper_);
    }

private:
    size_t find(char wanted, size_t from) const {
        if (from >= text_.size()) return std::string_view::npos;
        const void* found = std::memchr(text_.data() + from, wanted, text_.size() - from);
        return found ? static_cast<size_t>(static_cast<const char*>(found) - text_.data()) : std::string_view::npos;
    }

    std::string_view text_;
    char lower_;
    char upper_;
    size_t nextLower_;
    size_t nextUpper_;
};

// How often a character turns up in text and markup, lower is rarer: the
// letters by their frequency in English, "p" moved up for markup ("<p>",
// "px", "http"), everything else in between.
int commonness(char c) {
    static constexpr std::string_view kLettersByFrequency = "zqxjkvbygfwmpucldrhsnioate";
    const size_t letter = kLettersByFrequency.find(lowerAscii(c));
    return letter == std::string_view::npos ? 8 : static_cast<int>(letter);
}

// The needle's rarest character: its places are the fewest to try.
size_t rarestPlace(std::string_view needle) {
    size_t rarest = 0;
    for (size_t i = 1; i < needle.size(); ++i) {
        if (commonness(needle[i]) < commonness(needle[rarest])) rarest = i;
    }
    return rarest;
}

}  // namespace

std::optional<size_t> findIgnoreCase(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) return std::nullopt;
    if (needle.empty()) return 0;
    const size_t last = haystack.size() - needle.size();
    const size_t anchor = rarestPlace(needle);
    CharacterPlaces places(haystack, needle[anchor]);
    for (size_t at = places.next(anchor); at != std::string_view::npos && at - anchor <= last;
         at = places.next(at + 1)) {
        if (equalsIgnoreCase(haystack.substr(at - anchor, needle.size()), needle)) return at - anchor;
    }
    return std::nullopt;
}

bool containsIgnoreCase(std::string_view haystack, std::string_view needle) {
    return findIgnoreCase(haystack, needle).has_value();
}

std::string toLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = lowerAscii(c);
    return result;
}

std::string toUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upperAscii(c);
    return result;
}

std::string trimBlanks(std::string_view text) { return trimWhere(text, isBlank); }

std::string trimWhitespaceAndNewlines(std::string_view text) { return trimWhere(text, isAsciiSpace); }

std::string_view trimmedWhitespaceAndNewlines(std::string_view text) { return trimmedWhere(text, isAsciiSpace); }

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII, which most text is, eight bytes at a time.
        while (i + 8 <= text.size()) {
            uint64_t eight = 0;
            std::memcpy(&eight, text.data() + i, sizeof eight);
            if ((eight & 0x8080808080808080ULL) != 0) break;
            i += 8;
        }
        if (i >= text.size()) break;
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t codePoint = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2;
            codePoint = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            codePoint = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            codePoint = byte & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length]) return false;                 // overlong
        if (codePoint > 0x10FFFF) return false;                          // beyond Unicode
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;  // surrogate
        i += length;
    }
    return true;
}

std::string formatC(const char* format, ...) {
    locale_t previous = uselocale(cLocale());
    va_list arguments;
    va_start(arguments, format);
    std::string result = formatLogMessage(format, arguments);
    va_end(arguments);
    uselocale(previous);
    return result;
}

std::string concat(std::initializer_list<std::string_view> pieces) {
    size_t length = 0;
    for (const std::string_view piece : pieces) length += piece.size();
    std::string text;
    text.reserve(length);
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

// Screen sizes and frames are nearly always whole numbers: their digits are
// exact below 2^53, so the integer's text plus zeros is what printf writes. A
// negative zero, a fraction, a huge value, NaN and infinity take printf's own way.
std::string fixedText(double value, int fractionDigits) {
    constexpr double kExactBelow = 9007199254740992.0;  // 2^53
    const bool whole = std::isfinite(value) && std::fabs(value) < kExactBelow && value == std::trunc(value) &&
                       !(value == 0 && std::signbit(value));
    if (!whole || fractionDigits < 0 || fractionDigits > 17) return formatC("%.*f", fractionDigits, value);
    char buffer[40];
    char* end = std::to_chars(buffer, buffer + 20, static_cast<int64_t>(value)).ptr;
    if (fractionDigits > 0) {
        *end++ = '.';
        end = std::fill_n(end, fractionDigits, '0');
    }
    return std::string(buffer, end);
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    if (separator.empty()) return {std::string(text)};
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    std::string result;
    size_t start = 0;
    while (true) {
        size_t found = text.find(from, start);
        if (found == std::string::npos) break;
        result.append(text, start, found - start);
        result.append(to);
        start = found + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

}  // namespace brontalzel::platform
