/*
 * Pins down what parseJson() accepts and how JSON values are turned into text. Parsing gives an
 * empty optional for bad input instead of throwing, limits nesting to 512 levels, and must agree
 * with nlohmann's own parser in values and number types. The description functions then turn a
 * value or an object's member into a string, with separate texts for a null value and for a
 * missing one.
 */
#include "platform/foundation/Json.h"

#include <string>

#include <gtest/gtest.h>

namespace brontalzel::platform {
namespace {

TEST(JsonParse, ReadsAnyJsonValue) {
    std::optional<nlohmann::json> answer = parseJson(R"({"Ad":[{"W":320,"Text":"h\u00e9"}]})");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["Ad"][0]["W"], 320);
    EXPECT_EQ((*answer)["Ad"][0]["Text"], "h\xC3\xA9");
    EXPECT_TRUE(parseJson("[1,2]"));
    EXPECT_TRUE(parseJson(" \"text\" "));
    EXPECT_TRUE(parseJson("\xEF\xBB\xBF{}")) << "a leading byte-order mark is allowed";
}

TEST(JsonParse, MalformedTextOrInvalidUtf8GivesNone) {
    const std::string bad[] = {
        "",        "{",           "{\"a\":}", "[1,]",  "{'a':1}", "nul",
        "1 2",     "{\"a\":1}x",  "\"\xFF\"", "\"\xC3\"", "[\"\\uD800\"]", "<html></html>",
        std::string("{\"a\":\0}", 7),
    };
    for (const std::string& text : bad) {
        EXPECT_EQ(parseJson(text), std::nullopt) << text;
    }
}

TEST(JsonParse, RefusesAbsurdNestingButNotBracketsInStrings) {
    // Reading this by recursion without a limit could use up the stack, so it has to be refused
    // and not merely parsed slowly.
    EXPECT_EQ(parseJson(std::string(100000, '[') + std::string(100000, ']')), std::nullopt);
    EXPECT_TRUE(parseJson(std::string(200, '[') + std::string(200, ']')));
    // Brackets within a string are no nesting: 10000 of them pass, although the limit is 512.
    EXPECT_TRUE(parseJson("\"" + std::string(10000, '[') + "\""));
}

// Two readers stand behind parseJson (a fast one, and nlohmann's for what the
// fast one would not take or might read otherwise): the value is always the
// one nlohmann's reader gives, types of numbers included.
TEST(JsonParse, ReadsEveryTextAsTheReferenceReaderDoes) {
    const std::string longText(200 * 1024, 'x');
    const std::string texts[] = {
        R"({"W":320,"neg":-5,"u":18446744073709551615,"d":1.5,"ten":10.0,"e":1e20})",
        R"({"z":-0,"zd":-0.0,"p":0,"big":123456789012345678901234,"nbig":-123456789012345678901234})",
        R"({"a":1,"a":2,"b":[true,false,null,"\u00e9\n\"q\""],"o":{}})",
        "\xEF\xBB\xBF{\"bom\":1}",
        "{\"long\":\"" + longText + "\",\"after\":[1,2]}",
        "  [ 1 , \"two\" , { \"three\" : 3 } ]  ",
        "\"text\"",
        "42",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        const nlohmann::json expected = nlohmann::json::parse(text);
        const std::optional<nlohmann::json> value = parseJson(text);
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, expected);
        // Comparing with == is not enough, because nlohmann treats the integer 10 and the float
        // 10.0 as equal. The dumped text shows that difference as 10 against 10.0.
        EXPECT_EQ(value->dump(), expected.dump());
        if (value->is_object()) {
            // Signed and unsigned integers dump to the same digits, so only the type tells them
            // apart. The check covers the direct members of an object.
            for (const auto& [key, member] : expected.items()) EXPECT_EQ((*value)[key].type(), member.type()) << key;
        }
    }
}

TEST(JsonParse, NestingUpTo512LevelsIsRead) {
    EXPECT_TRUE(parseJson(std::string(512, '[') + std::string(512, ']')));
    EXPECT_EQ(parseJson(std::string(513, '[') + std::string(513, ']')), std::nullopt);
    const std::string longText(100 * 1024, 'y');
    // The outer array counts as a level: 1 + 511 makes 512 and is read, while 1 + 512 below makes
    // 513 and is refused. The long string in front shows that the limit also holds for large
    // texts.
    EXPECT_TRUE(parseJson("[\"" + longText + "\"," + std::string(511, '[') + std::string(511, ']') + "]"));
    EXPECT_EQ(parseJson("[\"" + longText + "\"," + std::string(512, '[') + std::string(512, ']') + "]"), std::nullopt);
}

TEST(JsonDescription, FollowsThePlatformDescriptionRule) {
    std::optional<nlohmann::json> object = parseJson(R"({
        "s": "hi", "e": "", "n": null, "t": true, "f": false,
        "i": 320, "neg": -5, "d": 1.5, "ten": 10.0, "big": 1e20, "tiny": 0.1, "sum": 0.30000000000000004,
        "small": 2.5e-7, "huge": 1e300, "negd": -2.25, "u": 18446744073709551615,
        "a": [1, "x", null], "o": {"k": "v"}
    })");
    ASSERT_TRUE(object);
    struct Case {
        const char* key;
        const char* expected;
    };
    // Booleans become 1 and 0, a whole float loses its fraction (10.0 gives 10), and strings come
    // without quotes at the top level but keep them inside arrays and objects. A null member gives
    // <null>, while a key that is not there gives (null).
    const Case cases[] = {
        {"s", "hi"},   {"e", ""},        {"n", "<null>"},  {"t", "1"},    {"f", "0"},
        {"i", "320"},  {"neg", "-5"},    {"d", "1.5"},     {"ten", "10"}, {"big", "100000000000000000000"},
        {"tiny", "0.1"}, {"sum", "0.30000000000000004"}, {"small", "2.5e-07"}, {"huge", "1e+300"},
        {"negd", "-2.25"}, {"u", "18446744073709551615"}, {"a", "[1,\"x\",null]"}, {"o", "{\"k\":\"v\"}"},
        {"missing", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(jsonMemberDescription(*object, c.key), c.expected);
    }
    EXPECT_EQ(jsonDescription(nullptr), "(null)");
}

TEST(JsonDescription, MembersOfSomethingThatIsNoObjectAreMissing) {
    // The key "0" is not taken as an index, so the array's first element is not found by it.
    EXPECT_EQ(jsonMemberDescription(nlohmann::json::array({1}), "0"), "(null)");
    EXPECT_EQ(jsonMemberDescription(nlohmann::json("text"), "text"), "(null)");
    EXPECT_EQ(jsonMemberDescription(nlohmann::json(), "a"), "(null)");
}

TEST(JsonDescription, ValuesBuiltInCodeWithInvalidUtf8NeverThrow) {
    nlohmann::json array = nlohmann::json::array({std::string("\xFF")});
    // nlohmann's dump() throws on invalid UTF-8 by default, so the description has to handle such
    // bytes itself. parseJson() refuses them, but a value built in code can still hold them.
    EXPECT_NO_THROW(jsonDescription(&array));
    nlohmann::json text = std::string("\xFF");
    EXPECT_EQ(jsonDescription(&text), "\xFF") << "a string is given as it is";
}

}  // namespace
}  // namespace brontalzel::platform
