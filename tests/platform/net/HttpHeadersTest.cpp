/*
 * Checks the ordered list of header fields and the content length read from it, in memory, without
 * a server or run loop.
 */
#include <gtest/gtest.h>

#include "platform/net/HttpHeaders.h"
#include "platform/net/HttpResponse.h"

namespace brontalzel::platform {
namespace {

TEST(HttpHeadersTest, NamesCompareWithoutCaseAndSetReplacesInPlace) {
    HttpHeaders headers{{"User-Agent", "ua"}, {"Accept", "a"}, {"accept", "b"}, {"X", "x"}};

    EXPECT_EQ(headers.value("ACCEPT"), "a, b");
    EXPECT_EQ(headers.values("accept"), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(headers.value("Cookie").has_value());

    // Replaces both Accept fields: the new one takes the place and spelling at the first match,
    // and the second match is dropped. A name that is not in the list yet is appended at the end.
    headers.set("accept", "c");
    EXPECT_EQ(headers.fields(), (std::vector<HttpHeaders::Field>{{"User-Agent", "ua"}, {"accept", "c"}, {"X", "x"}}));
    headers.set("Cookie", "k=v");
    EXPECT_EQ(headers.fields().back(), (HttpHeaders::Field{"Cookie", "k=v"}));

    headers.remove("user-agent");
    EXPECT_FALSE(headers.contains("User-Agent"));
    EXPECT_TRUE(headers.contains("COOKIE"));
    EXPECT_EQ(headers.size(), 3u);
}

TEST(HttpHeadersTest, ContentLengthReadsOnlyAWholeNumber) {
    // Blanks around the number are accepted. A sign, trailing text or a number too large for
    // int64_t gives -1, the same as a missing header, and not a partly read value.
    const std::pair<const char*, int64_t> cases[] = {{"12", 12}, {" 7 ", 7}, {"0", 0}, {"-1", -1}, {"12x", -1},
                                                     {"", -1},   {"99999999999999999999", -1}};
    for (const auto& [text, expected] : cases) {
        HttpResponse response;
        response.headers.add("Content-Length", text);
        EXPECT_EQ(response.expectedContentLength(), expected) << text;
    }
    EXPECT_EQ(HttpResponse().expectedContentLength(), -1);
}

}  // namespace
}  // namespace brontalzel::platform
