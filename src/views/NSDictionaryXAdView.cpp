#include "views/NSDictionaryXAdView.h"

#include "platform/foundation/Text.h"

namespace brontalzel {

namespace {

// Far deeper than any command an ad sends.
constexpr size_t kMaxObjectDepth = 100;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The byte length of the white space or line break at `at`, 0 when there is
// none: ASCII tab to carriage return and space, and the Unicode spaces and
// line separators (U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000) in UTF-8.
size_t whitespaceLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
    const unsigned first = byte(0);
    if (first == ' ' || (first >= '\t' && first <= '\r')) return 1;
    if (first == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
    if (first == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;
    if (first == 0xE2 && byte(1) == 0x80) {
        const unsigned third = byte(2);
        if ((third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF) return 3;
    }
    if (first == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;
    if (first == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;
    return 0;
}

size_t skipDigits(std::string_view text, size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

}  // namespace

// ---- Scanner ----

size_t NSDictionaryXAdView::Scanner::nextLocation() const {
    size_t at = location_;
    while (at < text_.size()) {
        const size_t length = whitespaceLength(text_, at);
        if (length == 0) break;
        at += length;
    }
    return at;
}

char NSDictionaryXAdView::Scanner::peek() const {
    const size_t at = nextLocation();
    return at < text_.size() ? text_[at] : '\0';
}

bool NSDictionaryXAdView::Scanner::scanCharacter(char c) {
    const size_t at = nextLocation();
    if (at >= text_.size() || text_[at] != c) return false;
    location_ = at + 1;
    return true;
}

bool NSDictionaryXAdView::Scanner::scanWordIgnoringCase(std::string_view word) {
    const size_t at = nextLocation();
    if (!platform::equalsIgnoreCase(text_.substr(at, word.size()), word)) return false;
    location_ = at + word.size();
    return true;
}

std::optional<double> NSDictionaryXAdView::Scanner::scanDouble() {
    const size_t start = nextLocation();
    size_t end = start;
    if (end < text_.size() && (text_[end] == '+' || text_[end] == '-')) ++end;
    const size_t integerEnd = skipDigits(text_, end);
    bool hasDigits = integerEnd > end;
    end = integerEnd;
    if (end < text_.size() && text_[end] == '.') {
        const size_t fractionEnd = skipDigits(text_, end + 1);
        hasDigits = hasDigits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!hasDigits) return std::nullopt;
    if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) ++exponent;
        const size_t exponentEnd = skipDigits(text_, exponent);
        if (exponentEnd > exponent) end = exponentEnd;
    }
    // Overflow reads as an infinity and underflow as 0, never as a failure.
    const double value = platform::doubleValue(text_.substr(start, end - start));
    location_ = end;
    return value;
}

std::string NSDictionaryXAdView::Scanner::scanUpToQuote() {
    const size_t start = nextLocation();
    size_t end = text_.find('"', start);
    if (end == std::string_view::npos) end = text_.size();
    if (end == start) return {};
    location_ = end;
    return std::string(text_.substr(start, end - start));
}

void NSDictionaryXAdView::Scanner::passCharacter() {
    const size_t at = nextLocation();
    if (at < text_.size()) location_ = at + 1;
}

bool NSDictionaryXAdView::Scanner::enterObject() {
    if (depth_ >= kMaxObjectDepth) return false;
    ++depth_;
    return true;
}

// ---- Reader ----

std::optional<nlohmann::json> NSDictionaryXAdView::dictionaryWithJavaScriptObject(
    const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto value = parseJSONString(*text);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::optional<nlohmann::json> NSDictionaryXAdView::parseJSONString(std::string_view text) {
    Scanner scanner(text);
    return parseJSONScanner(scanner);
}

std::optional<nlohmann::json> NSDictionaryXAdView::parseJSONScanner(Scanner& scanner) {
    switch (scanner.peek()) {
        case '"':
            scanner.passCharacter();
            return parseJSONStringValue(scanner);
        case '{': {
            if (!scanner.enterObject()) return std::nullopt;
            scanner.passCharacter();
            auto object = parseObject(scanner);
            scanner.leaveObject();
            return object;
        }
        case '[':
            scanner.passCharacter();
            skipArray(scanner);
            return std::nullopt;
        default:
            break;
    }
    if (scanner.scanWordIgnoringCase("true")) return nlohmann::json(true);
    if (scanner.scanWordIgnoringCase("false")) return nlohmann::json(false);
    if (scanner.scanWordIgnoringCase("null")) return nlohmann::json(nullptr);
    if (auto number = scanner.scanDouble()) return nlohmann::json(*number);
    return std::nullopt;
}

std::string NSDictionaryXAdView::parseJSONStringValue(Scanner& scanner) {
    std::string result;
    for (;;) {
        const std::string run = scanner.scanUpToQuote();
        if (run.empty()) break;
        result += run;
        // A backslash escapes the quote that follows it; at the end of the
        // text no quote follows, and the backslash stays as written.
        if (run.back() != '\\' || scanner.isAtEnd()) break;
        result.back() = '"';
        scanner.scanCharacter('"');
    }
    scanner.scanCharacter('"');
    return result;
}

nlohmann::json NSDictionaryXAdView::parseObject(Scanner& scanner) {
    nlohmann::json object = nlohmann::json::object();
    for (;;) {
        scanner.scanCharacter(',');
        scanner.scanCharacter('"');
        std::string key = parseJSONStringValue(scanner);
        scanner.scanCharacter(':');
        auto value = parseJSONScanner(scanner);
        if (!key.empty() && value) object[std::move(key)] = std::move(*value);
        if (scanner.isAtEnd() || scanner.peek() == '}') break;
    }
    scanner.scanCharacter('}');
    return object;
}

// An array gives no value. An empty one is left at its "]" (which the
// next read takes as part of a key); any other is passed up to and with its
// closing "]", nested arrays and quoted texts included.
void NSDictionaryXAdView::skipArray(Scanner& scanner) {
    if (scanner.peek() == ']') return;
    size_t depth = 0;
    while (!scanner.isAtEnd()) {
        const char next = scanner.peek();
        scanner.passCharacter();
        if (next == '"') {
            parseJSONStringValue(scanner);
        } else if (next == '[') {
            ++depth;
        } else if (next == ']') {
            if (depth == 0) return;
            --depth;
        }
    }
}

}  // namespace brontalzel
