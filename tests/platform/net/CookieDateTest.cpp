/*
 * Runs parseCookieDate over a table of date texts, each paired with the seconds since 1970 it must
 * give, or nullopt when the text must be refused.
 */
#include <optional>

#include <gtest/gtest.h>

#include "platform/net/CookieDate.h"

namespace brontalzel::platform {
namespace {

TEST(CookieDateTest, ReadsTheDateFormsServersSend) {
    // The first four rows spell this one moment in different ways and must agree on it.
    constexpr double k1994 = 784111777;  // 1994-11-06T08:49:37Z
    // The 1970 row expects 0, not nullopt, so a caller can tell the epoch from a failed parse.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", k1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", k1994},
        {"Sun Nov  6 08:49:37 1994", k1994},
        {"06 nov 1994 8:49:37", k1994},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Wed, 01 Jan 2070 00:00:00 GMT", 3155760000},
        {"Mon, 01 Jan 01 00:00:00 GMT", 978307200},   // two-digit years below 70 are 20xx
        {"Tue, 29 Feb 2000 12:00:00 GMT", 951825600},  // leap day
        {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799},
        {"Thu, 29 Feb 2001 12:00:00 GMT", std::nullopt},  // no such day
        {"Sun, 06 Nov 1600 08:49:37 GMT", std::nullopt},  // before 1601
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
        {"Sun, 32 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994", std::nullopt},  // no time
        {"06 1994 08:49:37", std::nullopt},  // no month
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    // The text is added to the message because a failure would otherwise not show which row broke.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseCookieDate(text), expected) << text;
    }
}

}  // namespace
}  // namespace brontalzel::platform
