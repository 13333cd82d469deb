/*
 * Checks how a date text with an optional zone offset becomes seconds since 1970 in UTC, or none
 * when it is refused. One table of texts and expected moments serves two tests: the first runs it
 * in the zone the process has, the second under three TZ settings, so that a result leaning on
 * local time shows up. The remaining tests hand over JSON members, then malformed and random
 * texts.
 */
#include "views/NSDateXAdView.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/ScopedEnvironment.h"

namespace brontalzel {
namespace {

// 2015-06-01 at 00:00:00 UTC.
constexpr double kJune1 = 1433116800;
constexpr double kHour = 3600;

struct DateCase {
    std::string text;
    // None means the text must be refused; it is not the same as 0, the moment of
    // 1970-01-01T00:00:00Z.
    std::optional<double> expected;
};

std::optional<double> dateOf(const std::string& text) { return NSDateXAdView::dateFromW3CCalendarDate(text); }

const std::vector<DateCase>& dateCases() {
    // The offset is taken off the written time: 10:00 at +05:30 is 04:30 UTC, and 00:30 at +01:00
    // falls half an hour before June 1. Without an offset the time counts as UTC. Offsets of
    // +14:00 and -12:00 pass, while +15:00 and -13:00 do not.
    static const std::vector<DateCase> cases = {
        {"2015-06-01T10:00:00Z", kJune1 + 10 * kHour},
        {"2015-06-01T10:00:00+02:00", kJune1 + 8 * kHour},
        {"2015-06-01T10:00:00+0200", kJune1 + 8 * kHour},
        {"2015-06-01T10:00-05:00", kJune1 + 15 * kHour},
        {"2015-06-01T10:00:00", kJune1 + 10 * kHour},
        {"2015-06-01T10:00:00+05:30", kJune1 + 4.5 * kHour},
        {"2015-06-01T10:00:00-00:00", kJune1 + 10 * kHour},
        {"2015-06-01T00:30:00+01:00", kJune1 - 0.5 * kHour},
        {"2015-06-01T23:59:59Z", kJune1 + 24 * kHour - 1},
        {"1970-01-01T00:00:00Z", 0},
        {"2015-06-01T10:00:00+14:00", kJune1 - 4 * kHour},
        {"2015-06-01T10:00:00-12:00", kJune1 + 22 * kHour},
        // No chance.
        {"", std::nullopt},
        {"2015-06-01", std::nullopt},
        {"2015-06-01T10:00:00T", std::nullopt},
        {"T10:00:00Z", std::nullopt},
        {"2015-06-01t10:00:00Z", std::nullopt},
        {"2015-06-01T10:00", std::nullopt},
        {"2015-06-01T10:00Z", std::nullopt},
        {"2015-06-01T10:00:00.5Z", std::nullopt},
        {"2015-06-01T10:00:00.250+02:00", std::nullopt},
        {"2015-13-01T10:00:00Z", std::nullopt},
        {"2015-06-32T10:00:00Z", std::nullopt},
        {"2015-06-01T24:00:00Z", std::nullopt},
        {"2015-06-01T10:60:00Z", std::nullopt},
        {"2015-06-01T10:00:00+2", std::nullopt},
        {"2015-06-01T10:00:00+02:60", std::nullopt},
        {"2015-06-01T10:00:00+15:00", std::nullopt},
        {"2015-06-01T10:00:00-13:00", std::nullopt},
        {"2015-06-01T10:00:00+0a:00", std::nullopt},
        {"June 1, 2015T10:00:00Z", std::nullopt},
        {"2015/06/01T10:00:00Z", std::nullopt},
    };
    return cases;
}

TEST(W3CDateReaderTest, NamesTheMomentOfTheTextOrNone) {
    for (const auto& [text, expected] : dateCases()) {
        EXPECT_EQ(dateOf(text), expected) << text;
    }
}

TEST(W3CDateReaderTest, TheLocalTimeZoneDoesNotMatter) {
    // POSIX writes these signs the other way round: XST-5:30 lies east of UTC, XST+8 west.
    for (const char* zone : {"XST-5:30", "XST+8", "UTC0"}) {
        test::ScopedEnvironment tz("TZ", zone);
        tzset();
        for (const auto& [text, expected] : dateCases()) {
            EXPECT_EQ(dateOf(text), expected) << text << " in " << zone;
        }
    }
    // The last ScopedEnvironment has ended by here, so the C library must read TZ again before
    // later tests use local time.
    tzset();
}

TEST(W3CDateReaderTest, OnlyATextMemberIsRead) {
    const nlohmann::json text = "2015-06-01T10:00:00Z";
    EXPECT_EQ(NSDateXAdView::dateFromW3CCalendarDate(&text), kJune1 + 10 * kHour);
    // This is the very moment of the text above, 1433116800 + 36000, yet a number is refused
    // whatever its value.
    const nlohmann::json number = 1433152800;
    EXPECT_EQ(NSDateXAdView::dateFromW3CCalendarDate(&number), std::nullopt);
    const nlohmann::json null = nullptr;
    EXPECT_EQ(NSDateXAdView::dateFromW3CCalendarDate(&null), std::nullopt);
    EXPECT_EQ(NSDateXAdView::dateFromW3CCalendarDate(nullptr), std::nullopt);
}

TEST(W3CDateReaderTest, BadInputNeverCrashes) {
    const std::vector<std::string> nasty = {
        "T", "TT", "ZZZ", "T+", "T-", "T:", "T::::::::", "2015-06-01T+", "2015-06-01T-:", "2015-06-01TZ",
        "99999999999999999999-06-01T10:00:00Z", "2015-06-01T99999999999:00:00Z", "-2015-06-01T10:00:00Z",
        std::string("2015-06-01T10:00:00\0Z", 21), "2015-06-01T10:00:00+", "2015-06-01T10:00:00+0",
        "2015-06-01T" + std::string(100000, ':'), "2015-06-01T" + std::string(100000, '-'),
        std::string(100000, '2') + "T10:00:00Z", "\xFF\xFET\xFF\xFE",
    };
    for (const auto& text : nasty) {
        const auto date = dateOf(text);
        // Which of these texts give a date is left open; one that does must give whole seconds.
        if (date) {
            EXPECT_EQ(*date, static_cast<double>(static_cast<long long>(*date))) << text.substr(0, 40);
        }
    }

    const std::string alphabet = "0123456789-+:TZ. ";
    std::mt19937 random(20150601);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<size_t> length(0, 32);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
        // The result is dropped, as the only demand is that the call returns.
        dateOf(text);
    }
}

}  // namespace
}  // namespace brontalzel
