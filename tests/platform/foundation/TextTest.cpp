/*
 * Pins down the text helpers: number and boolean parsing, comparison and search without regard to
 * ASCII case, trimming, UTF-8 checking, printf-style formatting, and splitting or replacing.
 * Parsing does not fail; it reads the longest usable start of the text, gives zero or false when
 * there is none, and clamps integers or goes to infinity on overflow. Most tests run a table of
 * inputs through one function and name the input when a row fails. Formatting and parsing of
 * decimals are also checked under another process locale.
 */
#include "platform/foundation/Text.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace brontalzel::platform {
namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

TEST(TextNumbers, IntValueReadsSignAndDigitsUpToTheFirstOtherCharacter) {
    struct Case {
        const char* text;
        int expected;
    };
    // Leading blanks are skipped, then one sign is allowed, and digits must follow it directly:
    // "+-3" and " - 5" both give 0. Values past either limit clamp instead of wrapping, so
    // "2147483648" gives 2147483647.
    const Case cases[] = {
        {"320px", 320},     {"12.9", 12},         {"abc", 0},           {"-40", -40},
        {"  +7", 7},        {"\t\n 5", 5},        {"", 0},              {"-", 0},
        {"+-3", 0},         {" - 5", 0},          {"007", 7},           {"2147483647", kIntMax},
        {"2147483648", kIntMax}, {"-2147483648", kIntMin}, {"-2147483649", kIntMin},
        {"99999999999999999999999999", kIntMax}, {"-99999999999999999999999999", kIntMin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(intValue(c.text), c.expected);
    }
}

TEST(TextNumbers, IntegerValueSaturatesAtTheSixtyFourBitLimits) {
    struct Case {
        const char* text;
        int64_t expected;
    };
    // The longest number is 2^64 times 10000, so plain 64-bit wrapping would leave 0; the expected
    // result is the upper limit. In "05.50" the point ends the number.
    const Case cases[] = {
        {"123456789012", 123456789012},
        {"9223372036854775807", kInt64Max},
        {"9223372036854775808", kInt64Max},
        {"-9223372036854775808", kInt64Min},
        {"-9223372036854775809", kInt64Min},
        {"184467440737095516160000", kInt64Max},
        {"05.50", 5},
        {"x1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(integerValue(c.text), c.expected);
    }
}

TEST(TextNumbers, DoubleValueReadsADecimalNumberAndNothingElse) {
    struct Case {
        const char* text;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // An exponent without digits is ignored, so "1e" is 1. Unlike strtod, the words "inf" and
    // "nan" and hexadecimal are not read: "0x10" stops at the "x" and gives 0. Too large a number
    // becomes infinity and too small a one 0. A comma ends the number, so "1,5" is 1.
    const Case cases[] = {
        {"1.5", 1.5},   {" -2.5e3xyz", -2500}, {".5", 0.5},  {"5.", 5},      {"1e", 1},
        {"1e+2", 100},  {"abc", 0},            {"", 0},      {"inf", 0},     {"nan", 0},
        {"0x10", 0},    {"+.e5", 0},           {"1e400", inf}, {"-1e400", -inf}, {"1e-400", 0},
        {"12.5%", 12.5}, {"1,5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(doubleValue(c.text), c.expected);
    }
}

TEST(TextNumbers, FloatValueOverflowsToInfinity) {
    EXPECT_FLOAT_EQ(floatValue("3.25"), 3.25f);
    EXPECT_FLOAT_EQ(floatValue("05.50"), 5.5f);
    // 1e39 fits a double but is beyond the largest float, about 3.4e38.
    EXPECT_EQ(floatValue("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(floatValue("-1e39"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(floatValue("junk"), 0.0f);
}

TEST(TextNumbers, BoolValueFollowsTheFirstSignificantCharacter) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Blanks, a sign and leading zeros are passed over, and the next character decides: Y, T in
    // either case, or a digit from 1 to 9 means true. In "0012" that is the "1"; in "0.5" it is
    // the point, so the result is false.
    const Case cases[] = {
        {"YES", true},  {"yes", true},  {"true", true},  {"T", true},   {"1", true},
        {"  +9", true}, {"0012", true}, {"-1", true},    {" y", true},  {"0", false},
        {"00", false},  {"NO", false},  {"false", false}, {"", false},  {"0.5", false},
        {"x", false},   {"-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(boolValue(c.text), c.expected);
    }
}

TEST(TextCase, ComparesAndSearchesWithoutRegardToAsciiCase) {
    EXPECT_TRUE(equalsIgnoreCase("(NULL)", "(null)"));
    EXPECT_FALSE(equalsIgnoreCase("(null)", "(null) "));
    EXPECT_TRUE(equalsIgnoreCase("", ""));
    EXPECT_EQ(findIgnoreCase("Content-TYPE: text/HTML", "text/html"), 14u);
    EXPECT_EQ(findIgnoreCase("abc", ""), 0u);
    EXPECT_EQ(findIgnoreCase("ab", "abc"), std::nullopt);
    EXPECT_TRUE(containsIgnoreCase("REDIRECT", "redirect"));
    EXPECT_FALSE(containsIgnoreCase("image", "video"));
    // The first letter in both cases, near misses, the last place, a first
    // character without case.
    EXPECT_EQ(findIgnoreCase("hTtP-equi Http-Equiv", "http-equiv"), 10u);
    // Each of the six leading letters could start a match and fails at the second or a later
    // character; the real one begins at 6.
    EXPECT_EQ(findIgnoreCase("HHHhhhHttp-equiv", "http-equiv"), 6u);
    EXPECT_EQ(findIgnoreCase("http-equi", "http-equiv"), std::nullopt);
    EXPECT_EQ(findIgnoreCase("xx http-equi", "http-equiv"), std::nullopt);
    // The near miss at 3 differs just in its last character, so the search must go on to 14.
    EXPECT_EQ(findIgnoreCase("Qq http-equiQ HTTP-EQUIV", "http-equiv"), 14u);
    // The lower-case letter at 2 wins over the exact one at 5: position decides, not case.
    EXPECT_EQ(findIgnoreCase("abcABC", "C"), 2u);
    EXPECT_EQ(findIgnoreCase("a-b-C", "-c"), 3u);
    EXPECT_EQ(findIgnoreCase(std::string(100000, 'h') + "Http-EQUIV", "http-equiv"), 100000u);
    // The two bytes of the accented capital stay as they are, since just ASCII letters change.
    EXPECT_EQ(toLower("MiXeD 123 \xC3\x89"), "mixed 123 \xC3\x89");
    EXPECT_EQ(toUpper("MiXeD"), "MIXED");
}

TEST(TextTrim, BlanksAreSpacesAndTabsButNotLineEnds) {
    EXPECT_EQ(trimBlanks(" \t a b\t "), "a b");
    // The line feeds are outermost and are not blanks, so they also shield the spaces inside them.
    EXPECT_EQ(trimBlanks("\n a \n"), "\n a \n");
    EXPECT_EQ(trimBlanks(" \t "), "");
    EXPECT_EQ(trimWhitespaceAndNewlines("\r\n\t a b \n\v\f"), "a b");
    EXPECT_EQ(trimWhitespaceAndNewlines(""), "");
}

TEST(TextUtf8, AcceptsWellFormedAndRefusesMalformedSequences) {
    // One sequence each of two, three and four bytes, and finally U+10FFFF, the highest code
    // point.
    const char* valid[] = {"", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
    const char* invalid[] = {
        "\xC3",              // truncated
        "\xE2\x82",          // truncated
        "\xC0\xAF",          // overlong
        "\xE0\x80\xAF",      // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xFF",              // never valid
        "\x80",              // lone continuation
        "a\xC3(",            // continuation missing
    };
    for (const char* text : valid) EXPECT_TRUE(isValidUtf8(text)) << text;
    for (const char* text : invalid) EXPECT_FALSE(isValidUtf8(text)) << text;
    // Long runs of ASCII are read in blocks: a sequence before, inside or
    // after a block, or cut at the very end, is still judged.
    const std::string ascii(21, 'a');
    for (const char* sequence : valid) EXPECT_TRUE(isValidUtf8(ascii + sequence + ascii + sequence)) << sequence;
    for (const char* sequence : invalid) {
        // With letters after it, a truncated sequence meets a wrong byte; in the next check it
        // meets the end of the text instead.
        EXPECT_FALSE(isValidUtf8(ascii + sequence + ascii)) << sequence;
        EXPECT_FALSE(isValidUtf8(ascii + ascii + sequence)) << sequence;
    }
}

TEST(TextFormat, FormatsLikePrintf) {
    // Exactly halfway, so the even neighbour is taken: 2, not 3.
    EXPECT_EQ(formatC("%.0f", 2.5), "2");
    EXPECT_EQ(formatC("%f", 1.5), "1.500000");
    EXPECT_EQ(formatC("%d-%s-%ld", 7, "x", 12L), "7-x-12");
    EXPECT_EQ(formatC("%s", ""), "");
    std::string longText(5000, 'z');
    EXPECT_EQ(formatC("<%s>", longText.c_str()), "<" + longText + ">");
}

// The whole-number shortcut must write exactly what printf writes, for every
// value it takes and every value it hands back to printf.
TEST(TextFormat, FixedTextIsPrintfsFixedNotation) {
    // The list gathers places where a shortcut could differ: negative zero, exact halves, and the
    // neighbourhood of 2^53 = 9007199254740992, above which a double cannot hold every whole
    // number. 0.49999999999999994 is the largest double below one half; adding 0.5 and cutting
    // would wrongly give 1.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 320.0, 568.0, -20.0, 0.5, 1.5, 2.5, -0.4, -2.5, 0.49999999999999994,
                             123.456, 1e15, -1e15, 9007199254740991.0, 9007199254740992.0, 9007199254740994.0,
                             1e300, -1e300, 5e-324, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values) {
        for (const int digits : {0, 1, 6, 17}) {
            EXPECT_EQ(fixedText(value, digits), formatC("%.*f", digits, value)) << value << " digits " << digits;
        }
    }
    // The texts the page hears for a few of them.
    EXPECT_EQ(fixedText(-0.0, 0), "-0");
    EXPECT_EQ(fixedText(-20.0, 0), "-20");
    EXPECT_EQ(fixedText(2.5, 0), "2");
    EXPECT_EQ(fixedText(320.0, 6), "320.000000");
    // The sign survives rounding to zero, as it does in printf.
    EXPECT_EQ(fixedText(-0.4, 0), "-0");
    EXPECT_EQ(fixedText(1e15, 0), "1000000000000000");
}

// Numbers the page or the server sees keep a decimal point whatever the
// process locale says.
TEST(TextFormat, UsesTheCLocaleWhateverTheProcessLocale) {
    // Copied into a string because setlocale returns a pointer to storage that a later call may
    // overwrite.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
    bool switched = false;
    for (const char* name : commaLocales) {
        // setlocale returns null and changes nothing when a locale is not installed, so the first
        // one available is used. With none, the test is skipped, as it would prove nothing.
        if (std::setlocale(LC_ALL, name)) {
            switched = true;
            break;
        }
    }
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(formatC("%.1f", 1.5), "1.5");
    EXPECT_EQ(doubleValue("1.5"), 1.5);
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // use EXPECT, which lets a failure still reach this line.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(TextPieces, SplitsAtEverySeparator) {
    using Pieces = std::vector<std::string>;
    // Neighbouring separators give an empty piece, and so does one at the end. Empty text gives
    // one empty piece, and an empty separator leaves the text whole.
    EXPECT_EQ(split("a,b,,c", ","), (Pieces{"a", "b", "", "c"}));
    EXPECT_EQ(split("a::b::", "::"), (Pieces{"a", "b", ""}));
    EXPECT_EQ(split("", ","), (Pieces{""}));
    EXPECT_EQ(split("abc", ""), (Pieces{"abc"}));
}

TEST(TextPieces, ReplacesEveryOccurrenceOnce) {
    // Inserted text is not searched again: three letters become six, where rescanning would never
    // end.
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaceAll("%@ and %@", "%@", "x"), "x and x");
    // An empty search text matches nowhere, so the input comes back unchanged.
    EXPECT_EQ(replaceAll("x", "", "y"), "x");
    EXPECT_TRUE(startsWith("mraid://open", "mraid://"));
    EXPECT_FALSE(endsWith("a.png", ".PNG"));
}

}  // namespace
}  // namespace brontalzel::platform
