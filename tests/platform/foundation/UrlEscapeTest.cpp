#include "platform/foundation/UrlEscape.h"

#include <gtest/gtest.h>

namespace brontalzel::platform {
namespace {

TEST(PercentEscape, EscapesOnlyWhatCannotStandInAUrl) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"http://a.b/c?d=e&f=g#h", "http://a.b/c?d=e&f=g#h"},
        {"a b", "a%20b"},
        {"%41%2f", "%41%2f"},         // valid escapes pass, whatever their case
        {"%4", "%254"},               // a lone or short '%' is escaped
        {"%zz", "%25zz"},
        {"100%", "100%25"},
        {"\xC3\xA9", "%C3%A9"},       // non-ASCII as its UTF-8 bytes, upper-case hex
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"\x01\x1F\x7F", "%01%1F%7F"},
        {"@!$&'()*+,;=:/?~-._", "@!$&'()*+,;=:/?~-._"},
        // brackets stand only in the host of an absolute URL (an IP literal)
        {"http://[::1]:8080/p?ids[]=1#x[0]", "http://[::1]:8080/p?ids%5B%5D=1#x%5B0%5D"},
        {"ids[]=1", "ids%5B%5D=1"},
        {"\xFF", "%FF"},              // bytes that are not UTF-8 are escaped too
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percentEscape(c.text), c.expected);
        EXPECT_EQ(percentEscape(c.expected), c.expected) << "escaping twice changes nothing more";
    }
}

TEST(PercentEscape, KeepsEmbeddedNulBytesAsEscapes) {
    EXPECT_EQ(percentEscape(std::string_view("a\0b", 3)), "a%00b");
}

TEST(PercentDecode, DecodesValidEscapesToUtf8) {
    EXPECT_EQ(percentDecode("a%20b"), "a b");
    EXPECT_EQ(percentDecode("%C3%A9"), "\xC3\xA9");
    EXPECT_EQ(percentDecode("%c3%a9"), "\xC3\xA9");
    EXPECT_EQ(percentDecode("a+b"), "a+b");
    EXPECT_EQ(percentDecode(""), "");
}

TEST(PercentDecode, RefusesBadEscapesAndInvalidUtf8) {
    const char* bad[] = {"%", "%2", "a%GG", "%%41", "%FF", "%C3", "%ED%A0%80", "%C0%AF"};
    for (const char* text : bad) {
        EXPECT_EQ(percentDecode(text), std::nullopt) << text;
    }
}

TEST(PercentEscapeQueryValue, EscapesEverythingButUnreserved) {
    EXPECT_EQ(percentEscapeQueryValue("a b&c=d/\xC3\xA9~-._%"), "a%20b%26c%3Dd%2F%C3%A9~-._%25");
    EXPECT_EQ(percentDecode(percentEscapeQueryValue("k=v&x=%41 \xE2\x82\xAC")), "k=v&x=%41 \xE2\x82\xAC");
}

}  // namespace
}  // namespace brontalzel::platform
