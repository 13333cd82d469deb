/*
 * Pins down the behaviour of the regular expression wrapper: which patterns compile, what a match
 * reports, and how difficult input ends. Compilation yields an optional, and a small helper
 * unwraps it for the matching tests. A match carries a byte offset, a byte length and a list of
 * groups, where group 0 is the whole match. The last tests cover malformed UTF-8, exponential
 * backtracking and very long text, which must give an ordinary result.
 */
#include "platform/foundation/Regex.h"

#include <string>

#include <gtest/gtest.h>

namespace brontalzel::platform {
namespace {

using Groups = std::vector<std::optional<std::string>>;

// A pattern that does not compile is recorded as a failure, and the caller gets "(?!)" instead, an
// empty negative lookahead that can never match. The test can then go on without reading an empty
// optional.
Regex compiled(const char* pattern, bool caseInsensitive = false) {
    std::optional<Regex> regex = Regex::compile(pattern, caseInsensitive);
    EXPECT_TRUE(regex) << pattern;
    return regex ? *regex : *Regex::compile("(?!)");
}

TEST(RegexCompile, InvalidPatternsGiveNone) {
    // In order: an open group, an open class, a reversed repeat range, a lone backslash, a group
    // name used twice, and a byte that is not UTF-8.
    const char* bad[] = {"(", "[a-", "a{2,1}", "\\", "(?<n>a)(?<n>b)", "\xFF"};
    for (const char* pattern : bad) {
        EXPECT_FALSE(Regex::compile(pattern)) << pattern;
    }
}

TEST(RegexMatch, CaseInsensitiveOnlyWhenAsked) {
    Regex marker = compiled("(ClientSideMediation).*(placementId)", true);
    std::optional<Regex::Match> match = marker.firstMatch("<clientsidemediation PLACEMENTID=\"x\"/>");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->offset, 1u);
    EXPECT_EQ(match->groups, (Groups{"clientsidemediation PLACEMENTID", "clientsidemediation", "PLACEMENTID"}));

    EXPECT_FALSE(compiled("ClientSideMediation").matches("clientsidemediation"));
    EXPECT_TRUE(compiled("\xC3\x89t\xC3\xA9", true).matches("\xC3\xA9T\xC3\x89")) << "non-ASCII letters fold too";
}

TEST(RegexMatch, DotStopsAtEveryKindOfLineEnd) {
    Regex marker = compiled("(ClientSideMediation).*(placementId)", true);
    // The separators are line feed, carriage return, U+2028 and vertical tab.
    const char* split[] = {"ClientSideMediation\nplacementId", "ClientSideMediation\r placementId",
                           "ClientSideMediation\xE2\x80\xA8placementId", "ClientSideMediation\x0BplacementId"};
    for (const char* text : split) EXPECT_FALSE(marker.matches(text)) << text;
    EXPECT_TRUE(marker.matches("first line\n  ClientSideMediation placementId=\"1\"\nlast"));
}

TEST(RegexMatch, LazyQuantifiersTakeTheShortestMatch) {
    Regex bold = compiled("<b>(.+?)</b>");
    std::vector<Regex::Match> all = bold.allMatches("<b>1</b> and <b>22</b>");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].groups[1], "1");
    EXPECT_EQ(all[0].offset, 0u);
    EXPECT_EQ(all[0].length, 8u);
    EXPECT_EQ(all[1].groups[1], "22");
    // The first match takes 8 bytes and " and " takes 5, so the second starts at 13. A greedy
    // quantifier would run on to the last "</b>" and give a single match.
    EXPECT_EQ(all[1].offset, 13u);

    Regex refresh = compiled(
        "<\\s*?meta\\s+?http-equiv\\s*?=\\s*?\"refresh\"\\s*?content\\s*?=\\s*?\"[0-9]\\s*?;\\s*?url\\s*?=\\s*?(.+?)\"\\s*?>",
        true);
    std::optional<Regex::Match> match =
        refresh.firstMatch("<html><META HTTP-EQUIV=\"refresh\" content=\"0; url=http://a/b\"></html>");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->groups[1], "http://a/b");
}

TEST(RegexMatch, GroupsThatTakeNoPartAreNone) {
    std::optional<Regex::Match> match = compiled("(a)|(b)").firstMatch("xb");
    ASSERT_TRUE(match);
    // Group 1 keeps its place as none, so the later group numbers do not shift.
    EXPECT_EQ(match->groups, (Groups{"b", std::nullopt, "b"}));
}

TEST(RegexMatch, OffsetsAreBytesOfTheUtf8Text) {
    std::optional<Regex::Match> match = compiled("\\/id\\d*", true).firstMatch("https://x/\xC3\xA9/ID12345?mt=8");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->offset, 12u);
    EXPECT_EQ(match->groups[0], "/ID12345");

    std::optional<Regex::Match> letters = compiled("\xC3\xA9+").firstMatch("a\xC3\xA9\xC3\xA9" "b");
    ASSERT_TRUE(letters);
    EXPECT_EQ(letters->offset, 1u);
    EXPECT_EQ(letters->length, 4u);
}

TEST(RegexMatch, AllMatchesStepsPastEmptyMatches) {
    // An empty match at 0, before the "b", then "aaa" at 1, then an empty match at the end, 4.
    // Without a step forward after an empty match the search would stay at 0.
    std::vector<Regex::Match> all = compiled("a*").allMatches("baaa");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].offset, 0u);
    EXPECT_EQ(all[0].length, 0u);
    EXPECT_EQ(all[1].offset, 1u);
    EXPECT_EQ(all[1].length, 3u);
    EXPECT_EQ(all[2].offset, 4u);
    EXPECT_EQ(all[2].length, 0u);

    EXPECT_EQ(compiled("x*").allMatches("").size(), 1u);
    EXPECT_EQ(compiled("").allMatches("\xC3\xA9").size(), 2u) << "an empty pattern matches once per character boundary";
    EXPECT_TRUE(compiled("z").allMatches("abc").empty());
}

TEST(RegexBadInput, InvalidUtf8TextIsSearchedWithoutFailing) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and "b" is
    // one.
    std::optional<Regex::Match> match = compiled("b").firstMatch("a\xFF\xC3" "b");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->offset, 3u);
    EXPECT_EQ(compiled(".").allMatches("\xFF\xFE").size(), 0u) << "invalid bytes are no characters";
}

TEST(RegexBadInput, CatastrophicBacktrackingEndsAsNoMatch) {
    std::string text(40, 'a');
    text += '!';
    // Forty letters can be divided among the overlapping alternatives in exponentially many ways,
    // and the "!" makes each of them fail. The search has to give up and report no match.
    EXPECT_FALSE(compiled("^(a|aa|a?)+$").matches(text));
}

TEST(RegexBadInput, LongPagesDoNotExhaustTheStack) {
    // The shift gives 4 * 1024 * 1024 = 4194304 characters between the tags.
    std::string page = "<b>" + std::string(4 << 20, 'x') + "</b>";
    std::optional<Regex::Match> match = compiled("<b>(.+?)</b>").firstMatch(page);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->groups[1]->size(), size_t{4 << 20});
    EXPECT_TRUE(compiled("(?:x|y)*z").allMatches(page).empty());
}

}  // namespace
}  // namespace brontalzel::platform
