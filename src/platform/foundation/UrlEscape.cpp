/*
 * Converts between raw bytes and %XX escapes, one byte at a time and without shared state.
 * percentEscape mends a whole URL and leaves its structure and existing escapes alone, whereas
 * percentEscapeAllBut treats its input as raw data and escapes '%' too unless told to keep it.
 * Escapes are written with upper-case digits and read in either case.
 */
#include "platform/foundation/UrlEscape.h"

#include "platform/foundation/Text.h"

namespace brontalzel::platform {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Both digits must lie inside the text, so a '%' with fewer than two characters after it is no
// escape.
bool beginsValidEscape(std::string_view text, size_t at) {
    return at + 2 < text.size() && hexValue(text[at + 1]) >= 0 && hexValue(text[at + 2]) >= 0;
}

// The byte is unsigned so that the shift gives an index from 0 to 15: 0xE9 splits into 14 and 9
// and becomes "%E9".
void appendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

// What can never stand in a URL as it is.
bool cannotStandInUrl(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return true;  // controls, space, DEL, non-ASCII bytes
    // '%', '[' and ']' are missing here because percentEscape decides them by their surroundings.
    switch (c) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
            return true;
        default:
            return false;
    }
}

bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Where the authority of "scheme://authority..." lies; empty when the text
// does not begin that way. Brackets may stand there only (an IP literal host).
std::pair<size_t, size_t> authorityRange(std::string_view text) {
    size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) return {0, 0};
    auto isSchemeChar = [](unsigned char c) { return isAsciiAlphanumeric(c) || c == '+' || c == '-' || c == '.'; };
    for (size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(static_cast<unsigned char>(text[i]))) return {0, 0};
    }
    size_t begin = colon + 3;
    size_t end = text.find_first_of("/?#", begin);
    return {begin, end == std::string_view::npos ? text.size() : end};
}

}  // namespace

std::string percentEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    const auto [authorityBegin, authorityEnd] = authorityRange(text);
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Valid escapes pass, so nothing is escaped twice: "100% off%20" becomes
        // "100%25%20off%20".
        bool escape = byte == '%' ? !beginsValidEscape(text, i) : cannotStandInUrl(byte);
        // Without an authority the range is 0 to 0, which puts each bracket outside it.
        if (byte == '[' || byte == ']') escape = i < authorityBegin || i >= authorityEnd;
        if (escape) {
            appendEscaped(escaped, byte);
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (!beginsValidEscape(text, i)) return std::nullopt;
        decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    // Checked on the whole result, since one character may span several escapes, as "%C3%A9" does.
    // A '+' comes out as '+', not as a space.
    if (!isValidUtf8(decoded)) return std::nullopt;
    return decoded;
}

// Not for text that is escaped already: "a&b" gives "a%26b", but "%20" gives "%2520".
std::string percentEscapeQueryValue(std::string_view text) { return percentEscapeAllBut(text, "-._~"); }

std::string percentEscapeAllBut(std::string_view text, std::string_view keptPunctuation) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (isAsciiAlphanumeric(byte) || keptPunctuation.find(c) != std::string_view::npos) {
            escaped += c;
        } else {
            appendEscaped(escaped, byte);
        }
    }
    return escaped;
}

}  // namespace brontalzel::platform
