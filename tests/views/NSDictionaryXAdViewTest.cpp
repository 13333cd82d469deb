/*
 * Pins down a lenient reader of JavaScript-like object text: what it keeps, what it drops and
 * where it stops. A table of texts runs through the whole reader and compares complete objects,
 * while smaller tests call the value and quoted-text parsers directly. Those parsers work on a
 * Scanner whose cursor they move, so several tests check the cursor as well as the result. The
 * last tests feed deep nesting, cut-off input and random bytes, where the reader has to end with
 * an object or with nothing.
 */
#include "views/NSDictionaryXAdView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brontalzel {
namespace {

using nlohmann::json;

std::optional<json> read(const std::string& text) { return NSDictionaryXAdView::dictionaryWithJavaScriptObject(text); }

struct ObjectCase {
    // GoogleTest makes this part of the test's name, so it has to be unique in the table and hold
    // only letters, digits and underscores.
    const char* name = "";
    std::string text;
    // A braced list of pairs that start with a string becomes a JSON object. An empty one has to
    // be written json::object(), because plain {} would make a null.
    json expected;  // the object read
};

class ObjectReadTest : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(ObjectReadTest, GivesTheMembersItCanRead) {
    const auto object = read(GetParam().text);
    // Stops the test here on none, since the next line dereferences the result.
    ASSERT_TRUE(object.has_value()) << GetParam().text;
    EXPECT_EQ(*object, GetParam().expected) << GetParam().text;
}

// A member that cannot be read is lost alone and reading goes on: in
// EmptyKeyAndUnquotedWordDropped two members go and "k" stays. Input that breaks off keeps what
// was read so far, even an unclosed text. A backslash is taken away only before a quote, so \n
// stays two characters. ArraySkippedToItsEnd has brackets inside quotes and inner arrays, none of
// which may end the skipping early. The lambda at the end names each test after its row instead of
// its index.
INSTANTIATE_TEST_SUITE_P(
    Objects, ObjectReadTest,
    ::testing::Values(
        ObjectCase{"WhiteSpaceAndLineBreaksBetweenTokens",
                   "\n{ \"description\" : \"Party\",\n\t\"location\":\"Home\" ,\r\n \"summary\"  :\"Fun\" \n}",
                   {{"description", "Party"}, {"location", "Home"}, {"summary", "Fun"}}},
        ObjectCase{"UnicodeWhiteSpace", "{\xC2\xA0\"a\":\xE2\x80\xA8\"b\"\xE3\x80\x80}", {{"a", "b"}}},
        ObjectCase{"NoCommas", R"({"a":"1" "b":"2""c":"3"})", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        ObjectCase{"NoColons", R"({"a" "1", "b" "2"})", {{"a", "1"}, {"b", "2"}}},
        ObjectCase{"Words", R"({"t":TRUE, "u":True, "f":false, "F":FALSE, "n":null, "N":Null})",
                   {{"t", true}, {"u", true}, {"f", false}, {"F", false}, {"n", nullptr}, {"N", nullptr}}},
        ObjectCase{"WordsWhateverFollows", R"({"t":trueish})", {{"t", true}}},
        ObjectCase{"Numbers", R"({"a":15, "b":-1.5e3, "c":+.5, "d":7., "e":2E-2})",
                   {{"a", 15.0}, {"b", -1500.0}, {"c", 0.5}, {"d", 7.0}, {"e", 0.02}}},
        ObjectCase{"EmptyKeyAndUnquotedWordDropped", R"({"":"empty key", "w":word, "k":"v"})", {{"k", "v"}}},
        ObjectCase{"UnquotedKeyCostsTheMember", R"({a:"x", "b":"2"})", {{"b", "2"}}},
        ObjectCase{"LaterMemberReplacesEarlier", R"({"a":"1","a":"2"})", {{"a", "2"}}},
        ObjectCase{"EscapedQuotes", R"({"t":"say \"hi\"","k":"a\"b"})", {{"t", "say \"hi\""}, {"k", "a\"b"}}},
        ObjectCase{"SpaceAfterAnEscapedQuoteIsDropped", R"({"t":"say \" hi"})", {{"t", "say \"hi"}}},
        ObjectCase{"OtherBackslashesStay", R"({"p":"C:\dir\n\u0041\\x"})", {{"p", "C:\\dir\\n\\u0041\\\\x"}}},
        ObjectCase{"LeadingSpacesOfATextGo", R"({"t":"   padded  "})", {{"t", "padded  "}}},
        ObjectCase{"EscapedQuoteInAKey", R"({"a\"b":"v"})", {{"a\"b", "v"}}},
        ObjectCase{"Empty", "{}", json::object()},
        ObjectCase{"EmptyWithSpace", " {  } ", json::object()},
        ObjectCase{"NoClosingBrace", R"({"a":"1","b":"2")", {{"a", "1"}, {"b", "2"}}},
        ObjectCase{"UnclosedText", R"({"a":"1","b":"open to the end)", {{"a", "1"}, {"b", "open to the end"}}},
        ObjectCase{"TrailingBackslashStays", "{\"a\":\"x\\", {{"a", "x\\"}}},
        ObjectCase{"NestedObject", R"({"o":{"i":"1"},"n":2})", {{"o", {{"i", "1"}}}, {"n", 2.0}}},
        ObjectCase{"TextAfterTheObjectIgnored", R"({"a":"1"} {"b":"2"})", {{"a", "1"}}},
        // An empty array stops at its "]", which becomes part of the next key.
        ObjectCase{"EmptyArray", R"({"a":[],"b":"x"})", {{"b", "x"}}},
        ObjectCase{"ArraySkippedToItsEnd", R"({"a":[1,"]",[2,[]],{"k":"]"}],"b":"x"})", {{"b", "x"}}},
        ObjectCase{"ArrayAtTheEnd", R"({"a":"1","b":[1,2)", {{"a", "1"}}}),
    [](const ::testing::TestParamInfo<ObjectCase>& info) { return std::string(info.param.name); });

TEST(ObjectReaderTest, ATextThatDoesNotStartWithAnObjectGivesNone) {
    // An object inside an array or inside a quoted text does not count: the first token itself has
    // to open the object.
    for (const char* text : {"", "   ", "\"text\"", "15", "true", "null", "word", "[]", "[{\"a\":\"1\"}]", "}", ":",
                             "\"{\\\"a\\\":1}\""}) {
        EXPECT_FALSE(read(text).has_value()) << text;
    }
    EXPECT_FALSE(NSDictionaryXAdView::dictionaryWithJavaScriptObject(std::nullopt).has_value());
}

struct ValueCase {
    std::string text;
    // None means no value was found, whereas json(nullptr) is a value that was found, the word
    // null.
    std::optional<json> expected;
};

TEST(ObjectReaderTest, TheFirstValueOfAText) {
    // A value need not fill its text. "1e" gives 1 because the exponent has no digits and is left
    // out, and "nullify" gives null from its first four letters. A number needs a digit before any
    // exponent, so ".e5" gives none, and 1e-999 is too small for a double and becomes 0.
    const std::vector<ValueCase> cases = {
        {"\"abc\" tail", json("abc")},
        {"  -12.25", json(-12.25)},
        {"1e", json(1.0)},
        {"nullify", json(nullptr)},
        {"FALSE", json(false)},
        {"1e-999", json(0.0)},
        {"+", std::nullopt},
        {"-.", std::nullopt},
        {".e5", std::nullopt},
        {"abc", std::nullopt},
        {"[1,2]", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(NSDictionaryXAdView::parseJSONString(text), expected) << text;
    }
    // A double ends near 1.8e308. Beyond that the reader gives an infinity with the text's sign
    // rather than none, whether the size comes from an exponent or from 400 plain digits.
    const auto huge = NSDictionaryXAdView::parseJSONString("1e999");
    ASSERT_TRUE(huge && huge->is_number_float());
    EXPECT_TRUE(std::isinf(huge->get<double>()) && huge->get<double>() > 0);
    const auto negative = NSDictionaryXAdView::parseJSONString("-" + std::string(400, '9'));
    ASSERT_TRUE(negative.has_value());
    EXPECT_TRUE(std::isinf(negative->get<double>()) && negative->get<double>() < 0);
}

TEST(ObjectReaderTest, NoValueLeavesTheCursorWhereItWas) {
    NSDictionaryXAdView::Scanner scanner("  word");
    EXPECT_FALSE(NSDictionaryXAdView::parseJSONScanner(scanner).has_value());
    // The two leading spaces are given back as well: the cursor is at 0, not at 2.
    EXPECT_EQ(scanner.scanLocation(), 0u);
}

TEST(ObjectReaderTest, AnEmptyArrayIsLeftAtItsClosingBracket) {
    // Both kinds of array give no value, so only the cursor tells them apart. This is what lies
    // behind the EmptyArray row of the table.
    NSDictionaryXAdView::Scanner scanner("[ ] rest");
    EXPECT_FALSE(NSDictionaryXAdView::parseJSONScanner(scanner).has_value());
    EXPECT_EQ(scanner.peek(), ']');

    NSDictionaryXAdView::Scanner filled("[1, [2]] rest");
    EXPECT_FALSE(NSDictionaryXAdView::parseJSONScanner(filled).has_value());
    // The inner array closes at index 6 and the outer one at 7, so 8 is just past the whole array.
    EXPECT_EQ(filled.scanLocation(), 8u);
}

TEST(ObjectReaderTest, AQuotedTextPassesItsClosingQuote) {
    // The text begins behind its opening quote, which the caller has already passed. Leading
    // spaces go, both escaped quotes lose their backslash, and the space after the second one is
    // dropped, which joins it to the c.
    NSDictionaryXAdView::Scanner scanner(R"(  a \"b\" c" next)");
    EXPECT_EQ(NSDictionaryXAdView::parseJSONStringValue(scanner), "a \"b\"c");
    EXPECT_EQ(scanner.peek(), 'n');

    NSDictionaryXAdView::Scanner empty(R"(" next)");
    // A closing quote straight away gives an empty text, not none.
    EXPECT_EQ(NSDictionaryXAdView::parseJSONStringValue(empty), "");
    EXPECT_EQ(empty.peek(), 'n');
}

TEST(ObjectReaderTest, DeepNestingEndsWithoutExhaustingTheStack) {
    // Here each brace stands where a key is expected; in the chain below each object is the value
    // of the one around it. How many levels survive is not checked, only that an object comes
    // back.
    const auto deep = read(std::string(200000, '{'));
    ASSERT_TRUE(deep.has_value());
    EXPECT_TRUE(deep->is_object());

    std::string chain;
    for (int i = 0; i < 50000; ++i) chain += "{\"a\":";
    EXPECT_TRUE(read(chain).has_value());
    EXPECT_FALSE(read(std::string(200000, '[')).has_value());
}

// Whatever the text, the reader ends, and gives an object or nothing.
TEST(ObjectReaderTest, BadInputNeverCrashesOrHangs) {
    // Many of these break off inside a quote, an escape, a number, a word or a multi-byte
    // character. The one built with an explicit length carries zero bytes, which a plain literal
    // would be cut at.
    const std::vector<std::string> nasty = {
        "{\"",
        "{\"\\",
        "{\"a\\",
        "{\"a\":\"\\",
        "{\"a\":\"\\\"",
        "{\"a\":\"b\\\\\\\"",
        "{\"\"\"\"\"\"",
        "{,,,,,:::::}",
        "{\"a\":[",
        "{\"a\":[\"",
        "{\"a\":[\"\\\"]",
        "{\"a\":[]]]]]]",
        "{\"a\":" + std::string(100000, '9'),
        "{\"a\":" + std::string(100000, '9') + "e99999999999999999999",
        "{\"a\":1e" + std::string(1000, '9'),
        "{\"a\":-",
        "{\"a\":.",
        "{\"a\":tru",
        "{\"a\":nul}",
        std::string("{\"a\0b\":\"c\0d\"}", 14),
        "{\"a\":\"\xFF\xFE\xC2\"}",
        "{\xE2\x80",
        "{\xC2",
        "{" + std::string(100000, ' '),
        "{\"" + std::string(100000, '\\'),
        "{" + std::string(100000, '"'),
    };
    for (const auto& text : nasty) {
        const auto object = read(text);
        EXPECT_TRUE(!object || object->is_object()) << text.substr(0, 40);
    }

    // Bytes are picked one by one, so the last two often appear apart and make broken UTF-8.
    const std::string alphabet = "{}[]\":,\\ \ttrueTRUEfalsnNul0123456789.eE+-x\xC2\xA0";
    // The fixed seed lets a failing text come up again on the next run.
    std::mt19937 random(20150601);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<size_t> length(0, 64);
    for (int i = 0; i < 20000; ++i) {
        std::string text = "{";
        for (size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
        const auto object = read(text);
        // Stricter than the list above: after an opening brace none is not accepted, whatever
        // follows.
        ASSERT_TRUE(object.has_value()) << text;
        ASSERT_TRUE(object->is_object()) << text;
    }
}

}  // namespace
}  // namespace brontalzel
