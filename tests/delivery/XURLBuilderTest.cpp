/*
 * Checks that XURLBuilder turns a domain, page, position, keywords and query into the exact text
 * of a request URL, or into no URL when the host is malformed. A table of BuildCase rows drives
 * one parameterized test, which sets the row's child-privacy flag on a new slot and compares whole
 * strings. Separate tests cover a null slot, the order of the debug log, the removal of
 * geo-override pieces and the placeholder replacement. With the flag set, that removal runs inside
 * the build, so a change to it can break the table as well as its own test.
 */
#include "delivery/XURLBuilder.h"

#include <gtest/gtest.h>

#include "delivery/DeliveryTest.h"
#include "delivery/XAdSlotConfiguration.h"

namespace brontalzel {
namespace {

// Leaving expected out gives std::nullopt, and such a row demands that no URL is formed. Rows use
// designated initializers, so they must name the members in the order declared here.
struct BuildCase {
    const char* name;
    std::string domain = "d";
    std::string page = "p";
    std::string position = "pos";
    std::string keywords{};
    std::string query{};
    bool coppa = false;
    std::optional<std::string> expected;
};

// gtest streams a parameter through this when it reports a failure, so a failing row shows its
// name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const BuildCase& c) { return out << c.name; }

class XURLBuilderBuildTest : public test::DeliveryTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(XURLBuilderBuildTest, BuildsTheExactRequestUrl) {
    const BuildCase& c = GetParam();
    auto slot = XAdSlotConfiguration::create();
    slot->COPPAPermissions = c.coppa;
    // Keywords go in before the query, although the query comes first in the finished URL. Both
    // are strings, so swapping them would still compile.
    const auto url = XURLBuilder::URLWithDomainName(c.domain, "sdk", c.page, c.position, c.keywords, c.query, slot);
    if (!c.expected) {
        // The streamed text is evaluated only if the expectation fails, that is, when url does
        // hold a value, so an empty optional is not dereferenced here.
        EXPECT_FALSE(url.has_value()) << url->absoluteString();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(*c.expected, url->absoluteString());
}

// Holds no ampersand, so the whole text, comma included, counts as one query item.
const std::string kGeo = "_ZEL_GEO_OVERRIDE_=40.7,-74.0";

// Query items that occur once keep their order and come first; repeated ones follow, ordered by
// last occurrence. In "a=1&&b=2&" the empty item occurs twice, so it moves to the end and gives
// "a=1&b=2&". Keywords already in the query are dropped before the rest is joined on:
// "a=1&k=2&a=1" against "a=1" leaves "k=2". With coppa set, ampersands at the ends are trimmed but
// inner ones stay, and a query left empty loses its question mark too. The last argument names
// each test after its row, so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, XURLBuilderBuildTest,
    ::testing::Values(
        BuildCase{.name = "nothing_to_query", .expected = "http://d/sdk/p/@pos"},
        BuildCase{.name = "position_keeps_its_at", .position = "@pos", .expected = "http://d/sdk/p/@pos"},
        BuildCase{.name = "empty_position", .position = "", .expected = "http://d/sdk/p/@"},
        BuildCase{.name = "query", .query = "a=1", .expected = "http://d/sdk/p/@pos?a=1"},
        BuildCase{.name = "brackets_in_query_are_escaped", .query = "ids[]=1", .expected = "http://d/sdk/p/@pos?ids%5B%5D=1"},
        BuildCase{.name = "query_with_question_mark", .query = "?a=1", .expected = "http://d/sdk/p/@pos?a=1"},
        BuildCase{.name = "keywords_not_in_query_follow_it",
                  .keywords = "k=1&a=1",
                  .query = "a=1",
                  .expected = "http://d/sdk/p/@pos?a=1&k=1"},
        BuildCase{.name = "keywords_all_in_query_leave_an_ampersand",
                  .keywords = "a=1",
                  .query = "a=1",
                  .expected = "http://d/sdk/p/@pos?a=1&"},
        BuildCase{.name = "keywords_alone", .keywords = "a=1", .expected = "http://d/sdk/p/@pos?a=1"},
        BuildCase{.name = "repeated_item_moves_to_the_end",
                  .query = "a=1&b=2&a=1",
                  .expected = "http://d/sdk/p/@pos?b=2&a=1"},
        BuildCase{.name = "repeated_items_by_last_occurrence",
                  .query = "a=1&b=2&a=1&b=2",
                  .expected = "http://d/sdk/p/@pos?a=1&b=2"},
        BuildCase{.name = "single_items_first_then_repeated",
                  .query = "x=1&a=1&y=2&a=1&z=3",
                  .expected = "http://d/sdk/p/@pos?x=1&y=2&z=3&a=1"},
        BuildCase{.name = "empty_items_are_items",
                  .query = "a=1&&b=2&",
                  .expected = "http://d/sdk/p/@pos?a=1&b=2&"},
        BuildCase{.name = "keyword_dropped_everywhere_it_occurs",
                  .keywords = "a=1&k=2&a=1",
                  .query = "a=1",
                  .expected = "http://d/sdk/p/@pos?a=1&k=2"},
        BuildCase{.name = "coppa_geo_in_the_middle_leaves_two_ampersands",
                  .query = "a=1&" + kGeo + "&b=2",
                  .coppa = true,
                  .expected = "http://d/sdk/p/@pos?a=1&&b=2"},
        BuildCase{.name = "coppa_geo_first", .query = kGeo + "&a=1", .coppa = true,
                  .expected = "http://d/sdk/p/@pos?a=1"},
        BuildCase{.name = "coppa_geo_alone_gives_no_query", .query = kGeo, .coppa = true,
                  .expected = "http://d/sdk/p/@pos"},
        BuildCase{.name = "coppa_trims_ampersands_left_by_keywords",
                  .keywords = "a=1",
                  .query = "a=1",
                  .coppa = true,
                  .expected = "http://d/sdk/p/@pos?a=1"},
        BuildCase{.name = "geo_sent_without_coppa",
                  .query = "_ZEL_GEO_OVERRIDE_=1&a=1",
                  .expected = "http://d/sdk/p/@pos?_ZEL_GEO_OVERRIDE_=1&a=1"},
        BuildCase{.name = "space_escaped_delimiters_kept",
                  .page = "my page",
                  .query = "a=b/c&d=e",
                  .expected = "http://d/sdk/my%20page/@pos?a=b/c&d=e"},
        BuildCase{.name = "non_ascii_escaped_as_utf8", .page = "caf\xc3\xa9",
                  .expected = "http://d/sdk/caf%C3%A9/@pos"},
        BuildCase{.name = "valid_escape_kept", .query = "q=a%20b", .expected = "http://d/sdk/p/@pos?q=a%20b"},
        BuildCase{.name = "broken_host_forms_no_url", .domain = "[bad", .expected = std::nullopt}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

class XURLBuilderTest : public test::DeliveryTest {};

// A null slot counts as the flag being off, so the geo item stays in the query; a slot with the
// flag set would have it cut out.
TEST_F(XURLBuilderTest, MissingSlotConfigurationMeansNoChildPrivacy) {
    const auto url = XURLBuilder::URLWithDomainName("d", "sdkl", "p", "pos", "", kGeo, nullptr);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ("http://d/sdkl/p/@pos?" + kGeo, url->absoluteString());
}

TEST_F(XURLBuilderTest, WritesTheChildPrivacyFlagAndScopeToTheDebugLog) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    auto slot = XAdSlotConfiguration::create();
    slot->COPPAPermissions = true;
    // The returned URL is ignored because only the log matters here. Logging has to be on before
    // this call, and the removal is logged even though the query is empty.
    XURLBuilder::URLWithDomainName("d", "sdk", "p", "pos", "", "", slot);
    const auto lines = debugLines();
    // The flag first, then the removal of the geo-override items it asks for.
    ASSERT_EQ(5u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("\n\n\nStart: URLWithDomainName"));
    EXPECT_NE(std::string::npos, lines[1].find("\n\nCoppa: 1\n"));
    EXPECT_NE(std::string::npos, lines[2].find("\n\n\nStart: removeGeoOverrideFromQueryString"));
    EXPECT_NE(std::string::npos, lines[3].find("\n\n\nEnd: removeGeoOverrideFromQueryString"));
    EXPECT_NE(std::string::npos, lines[4].find("\n\n\nEnd: URLWithDomainName"));
}

TEST_F(XURLBuilderTest, RemovesEveryGeoOverridePieceInPlace) {
    struct Case {
        std::optional<std::string> input;
        std::optional<std::string> expected;
    };
    // In the fourth row the first pass takes out both pieces ending in "=1", leaving "&x&&" in
    // front of the piece ending in "=2", which the next pass removes. Ampersands are never removed
    // here; trimming them belongs to the URL build. A nil input stays nil and does not become an
    // empty string.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"a=1&b=2", "a=1&b=2"},
        {"a=1&_ZEL_GEO_OVERRIDE_=1", "a=1&"},
        // The same piece anywhere goes with it; a different one in a later pass.
        {"_ZEL_GEO_OVERRIDE_=1&x&_ZEL_GEO_OVERRIDE_=1&_ZEL_GEO_OVERRIDE_=2", "&x&&"},
        // Only the marker onwards goes: the text before it stays.
        {"lat_ZEL_GEO_OVERRIDE_=1&b=2", "lat&b=2"},
    };
    for (const auto& c : cases) {
        // The function edits its argument, so each row works on a copy, and both the returned
        // value and the edited text are compared.
        std::optional<std::string> text = c.input;
        const auto answered = XURLBuilder::removeGeoOverrideFromQueryString(text);
        EXPECT_EQ(c.expected, answered) << c.input.value_or("(nil)");
        EXPECT_EQ(c.expected, text) << c.input.value_or("(nil)");
    }
}

TEST_F(XURLBuilderTest, TemplateAndCaseInsensitiveReplacement) {
    EXPECT_EQ("http[s]://[host_name]/[alias_url]/[data_format]/[site_page]/@[position_list]",
              XURLBuilder::getPlaceholderURLString());
    std::string text = "[HOST_name]/x/[host_NAME]";
    // The search text is matched literally, brackets included, and every occurrence is replaced
    // whatever its case. The result is both returned and written back into text.
    EXPECT_EQ("ads.example/x/ads.example", XURLBuilder::replaceOccurenceOfString("[host_name]", "ads.example", text));
    EXPECT_EQ("ads.example/x/ads.example", text);
    std::string unchanged = "abc";
    // An empty search text would match at every position, so it has to leave the string as it is.
    EXPECT_EQ("abc", XURLBuilder::replaceOccurenceOfString("", "x", unchanged));
}

TEST_F(XURLBuilderTest, DefaultTestUrlIsAnAdRequestUrl) {
    const auto url = platform::Url::parse(DefaultURLForTesting);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ("http", url->scheme());
    // The position is the path segment that starts with "@", as in the URLs expected by the table
    // above.
    EXPECT_NE(std::string::npos, url->path().find("/@"));
}

}  // namespace
}  // namespace brontalzel
