#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brontalzel {

// A lenient reader of JavaScript object literals, as ads write the members
// of their calendar command. It reads well-formed objects with quoted keys
// and reads on through much that is not well formed, never reporting an
// error: keys must be quoted, "," and ":" may be left out, the only escape
// is a backslash before a quote, and anything after the first value is
// ignored.
//
// Values: a text (json string, its bytes as written), a number (json
// double), true/false (json boolean, the words in any letter case), null
// (json null) or an object (json object). An array gives no value.
class NSDictionaryXAdView {
public:
    // A cursor on one text that only moves forward. Every read first skips
    // white space and line breaks (ASCII and Unicode ones); a read that
    // fails leaves the cursor where it was.
    class Scanner {
    public:
        explicit Scanner(std::string_view text) : text_(text) {}

        size_t scanLocation() const { return location_; }
        // Only white space is left.
        bool isAtEnd() const { return nextLocation() >= text_.size(); }
        // The next character after white space, or '\0' at the end.
        char peek() const;
        // Passes `c` when it is next.
        bool scanCharacter(char c);
        // Passes `word` when it is next, in any ASCII letter case.
        bool scanWordIgnoringCase(std::string_view word);
        // A decimal number: optional sign, digits, optional fraction and
        // exponent (at least one digit before the exponent).
        std::optional<double> scanDouble();
        // The run of characters up to the next double quote mark or the
        // end; empty (the cursor unmoved) when the cursor stands at either.
        std::string scanUpToQuote();
        // Passes the next character, whatever it is (one byte).
        void passCharacter();

        // Objects nest only so deep, so that hostile nesting ends long before
        // the stack does: enterObject() is false beyond that depth.
        bool enterObject();
        void leaveObject() { --depth_; }

    private:
        // Where the next read starts: past the white space at the cursor.
        size_t nextLocation() const;

        std::string_view text_;
        size_t location_ = 0;
        size_t depth_ = 0;
    };

    // The object read from `text` when its first value is an object; none
    // otherwise, and for a missing text.
    static std::optional<nlohmann::json> dictionaryWithJavaScriptObject(const std::optional<std::string>& text);
    // The first value of `text`.
    static std::optional<nlohmann::json> parseJSONString(std::string_view text);
    // One value at the cursor; none (the cursor unmoved) when none starts
    // there.
    static std::optional<nlohmann::json> parseJSONScanner(Scanner& scanner);
    // The body of a quoted text whose opening quote has been passed; passes
    // the closing quote. A text without one runs to the end.
    static std::string parseJSONStringValue(Scanner& scanner);

private:
    static nlohmann::json parseObject(Scanner& scanner);
    static void skipArray(Scanner& scanner);
};

}  // namespace brontalzel
