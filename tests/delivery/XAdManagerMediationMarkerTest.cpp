/*
 * Checks how ad text that names ClientSideMediation and placementId becomes a mediation request.
 * The first four tests call the reader's static functions directly: the text check, the attribute
 * walk over a parsed document, and the request that combines the marker's values with those of a
 * slot configuration. The last three dispatch a whole record to the manager and read the recording
 * delegate and renderer, which shows whether the ad went to mediation, was shown as ordinary HTML
 * or ended as no ad.
 */
#include "delivery/XAdManagerTest.h"
#include "delivery/XMediationMarkerReader.h"
#include "platform/foundation/Xml.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using Attributes = std::map<std::string, std::string>;

// The check looks at raw text, not at markup: the words count inside an HTML comment, in any
// letter case and with nothing between them, as long as ClientSideMediation comes first and no
// line break separates the two.
TEST(XMediationMarkerReaderTest, BothWordsMustStandOnOneLine) {
    struct Case {
        const char* name;
        std::string text;
        bool marker;
    };
    // The byte escapes are the UTF-8 forms of U+2028, U+2029 and U+0085, which end a line just as
    // LF and CR do. A hex escape swallows every hex digit after it, so the text behind one must
    // not start with a digit or a letter from a to f; the p of placementId ends it here.
    const Case cases[] = {
        {"SameLine", "<ClientSideMediation placementId=\"p\"/>", true},
        {"AnyCase", "<clientsidemediation PLACEMENTID=\"p\"/>", true},
        {"InsideOtherText", "<html>\n<p>ad</p>\n<!-- ClientSideMediation: placementId --></html>", true},
        {"WordsTouching", "ClientSideMediationplacementId", true},
        {"SplitByLineFeed", "<ClientSideMediation\nplacementId=\"p\"/>", false},
        {"SplitByCarriageReturn", "<ClientSideMediation\rplacementId=\"p\"/>", false},
        {"SplitByLineSeparator", "<ClientSideMediation\xE2\x80\xA8placementId=\"p\"/>", false},
        {"SplitByParagraphSeparator", "<ClientSideMediation\xE2\x80\xA9placementId=\"p\"/>", false},
        {"SplitByNextLine", "<ClientSideMediation\xC2\x85placementId=\"p\"/>", false},
        {"SplitButAlsoOnOneLine", "ClientSideMediation\nplacementId ClientSideMediation placementId", true},
        {"WrongOrder", "placementId=\"p\" ClientSideMediation", false},
        {"OnlyOneWord", "<ClientSideMediation width=\"320\"/>", false},
        {"Empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XMediationMarkerReader::containsMarker(c.text), c.marker);
    }
}

// The walk takes the first child while there is one, moves to the next sibling where there is
// none, and stops when neither exists. In NotBackUpToAParentsSibling it goes r, s, t and ends
// there, so the marker beside s is not found.
TEST(XMediationMarkerReaderTest, WalkFollowsFirstChildrenThenSiblingsNeverUp) {
    struct Case {
        const char* name;
        const char* xml;
        Attributes attributes;
    };
    // Attributes of several markers are merged, the later value winning: placementId "one" with
    // width "5", then placementId "two", gives "two" and "5". The element name must match in case
    // here, unlike in containsMarker, so a text can pass that check and still yield no attributes.
    const Case cases[] = {
        {"Root", "<ClientSideMediation placementId=\"a\" width=\"1\"/>", {{"placementId", "a"}, {"width", "1"}}},
        {"DownTheFirstChildren", "<r><s><ClientSideMediation placementId=\"a\"/></s></r>", {{"placementId", "a"}}},
        {"SiblingWhereTheChainEnds", "<r><s/><t/><ClientSideMediation placementId=\"a\"/></r>", {{"placementId", "a"}}},
        {"IntoASiblingsChildren", "<r><s/><t><ClientSideMediation placementId=\"a\"/></t></r>", {{"placementId", "a"}}},
        {"NotBackUpToAParentsSibling", "<r><s><t/></s><ClientSideMediation placementId=\"a\"/></r>", {}},
        {"LaterReplacesEarlier",
         "<ClientSideMediation placementId=\"one\" width=\"5\"><ClientSideMediation placementId=\"two\"/>"
         "</ClientSideMediation>",
         {{"placementId", "two"}, {"width", "5"}}},
        {"NameIsExact", "<clientsidemediation placementId=\"a\"/>", {}},
        {"EntitiesDecoded", "<ClientSideMediation placementId=\"a&amp;b&#x21;\"/>", {{"placementId", "a&b!"}}},
        {"NotXml", "ClientSideMediation placementId=a", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result of parse is dereferenced unchecked, so the NotXml row too relies on getting a
        // document.
        EXPECT_EQ(XMediationMarkerReader::getData(platform::XmlDocument::parse(c.xml)->root()), c.attributes);
    }
    EXPECT_TRUE(XMediationMarkerReader::getData(std::nullopt).empty());
}

// The placement comes from the marker when the attribute is there, even if empty, and otherwise
// from the slot; with neither there is no request. Width and height are settled separately, each
// taking the slot's value when the marker's is absent, unreadable, zero or negative.
TEST(XMediationMarkerReaderTest, MarkerValuesWithTheSlotStandingIn) {
    struct Case {
        const char* name;
        std::string marker;
        std::optional<std::string> slotPlacement;
        float slotWidth;
        float slotHeight;
        std::optional<std::string> placement;  // none: no request
        platform::Size size;
    };
    // Numbers are read from their leading digits and cut, not rounded: "320px" gives 320, " 50.8"
    // gives 50, and a slot width of 320.7 gives 320. Slot values beyond the 32-bit integer range
    // stop at its limits, so 1e20 becomes 2147483647.
    const Case cases[] = {
        {"FromMarker", R"(<ClientSideMediation placementId="p1" width="300" height="250"/>)", "slot", 1, 1, "p1",
         {300, 250}},
        {"PlacementTrimmedOfBlanks", "<ClientSideMediation placementId=\" \tp1 \t\" width=\"1\" height=\"1\"/>",
         std::nullopt, 0, 0, "p1", {1, 1}},
        {"EmptyPlacementStillAsks", R"(<ClientSideMediation placementId="" width="1" height="1"/>)", "slot", 0, 0,
         "", {1, 1}},
        {"PlacementFromSlot", R"(<ClientSideMediation width="320" height="50"/>)", "slot", 0, 0, "slot", {320, 50}},
        {"NoPlacementAnywhere", R"(<ClientSideMediation width="320" height="50"/>)", std::nullopt, 0, 0,
         std::nullopt, {}},
        {"ZeroTakesSlotTruncated", R"(<ClientSideMediation placementId="p" width="0" height="0"/>)", std::nullopt,
         320.7f, 50.9f, "p", {320, 50}},
        {"AbsentTakesSlot", R"(<ClientSideMediation placementId="p"/>)", std::nullopt, 728.2f, 90.0f, "p",
         {728, 90}},
        {"NegativeTakesSlot", R"(<ClientSideMediation placementId="p" width="-5" height="x"/>)", std::nullopt,
         300, 250, "p", {300, 250}},
        {"LeadingDigitsCount", R"(<ClientSideMediation placementId="p" width="320px" height=" 50.8"/>)",
         std::nullopt, 1, 1, "p", {320, 50}},
        {"OneSideFromEach", R"(<ClientSideMediation placementId="p" width="468"/>)", std::nullopt, 1, 60.5f, "p",
         {468, 60}},
        {"HugeSlotSaturates", R"(<ClientSideMediation placementId="p"/>)", std::nullopt, 1e20f, -1e20f, "p",
         {2147483647.0, -2147483648.0}},
        {"TextThatIsNoXml", "ClientSideMediation placementId", "slot", 320, 50, "slot", {320, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<XAdSlotConfiguration> slot = XAdSlotConfiguration::create();
        slot->mediationPlacementId = c.slotPlacement;
        slot->mediationBannerWidth = c.slotWidth;
        slot->mediationBannerHeight = c.slotHeight;
        const std::optional<XMediationMarkerRequest> request = XMediationMarkerReader::readRequest(c.marker, slot.get());
        // Presence is compared first, since both optionals are dereferenced below. A row that
        // expects no request stops at the continue, and its size is never compared.
        ASSERT_EQ(request.has_value(), c.placement.has_value());
        if (!request) continue;
        EXPECT_EQ(request->placementId, *c.placement);
        EXPECT_EQ(request->size, c.size);
    }
}

TEST(XMediationMarkerReaderTest, WithoutSlotOnlyTheMarkerCounts) {
    EXPECT_FALSE(XMediationMarkerReader::readRequest(R"(<ClientSideMediation width="3"/>)", nullptr));
    const std::optional<XMediationMarkerRequest> request =
        XMediationMarkerReader::readRequest(R"(<ClientSideMediation placementId="p"/>)", nullptr);
    ASSERT_TRUE(request);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(request->size, (platform::Size{0, 0}));
}

using XAdManagerMediationMarkerTest = XAdManagerTest;

// The marker's width of 0 and its missing height both fall back to the slot, so 320.7 by 50 is
// reported as 320x50. The record carries an ImpUrl on purpose, to show that it stays unused.
TEST_F(XAdManagerMediationMarkerTest, MarkerAsksTheViewToMediateWithoutImpression) {
    view_->slot->mediationBannerWidth = 320.7f;
    view_->slot->mediationBannerHeight = 50;
    dispatch(record(nlohmann::json{{"Ad",
                                    {{{"AdType", "text/html"},
                                      {"ImpUrl", impressionUrl()},
                                      {"Text", "<ClientSideMediation placementId=\"pl-9\" width=\"0\"/>"}}}}}
                        .dump()));
    EXPECT_EQ(delegate_->reports, std::vector<std::string>{"mediation pl-9 320x50 mandate"});
    ASSERT_EQ(delegate_->mediationViews.size(), 1u);
    EXPECT_EQ(delegate_->mediationViews[0], view_);
    EXPECT_TRUE(renderer_->handOffs.empty());
    EXPECT_EQ(impressionsFired(), 0u) << "a mediated ad fires no impression";
}

TEST_F(XAdManagerMediationMarkerTest, SplitMarkerIsOrdinaryHtml) {
    const std::string text = "<ClientSideMediation\nplacementId=\"pl-9\"/>";
    dispatch(record(nlohmann::json{{"Ad", {{{"AdType", "text/html"}, {"Text", text}}}}}.dump()));
    EXPECT_TRUE(delegate_->reports.empty());
    EXPECT_EQ(renderer_->handOffs, std::vector<std::string>{"html " + text});
}

// The comment inside the element puts placementId on the marker's line, so the text check passes,
// but the walk finds only a width and the slot names no placement. The manager then reports no ad
// instead of showing the text as HTML.
TEST_F(XAdManagerMediationMarkerTest, MarkerWithoutAnyPlacementEndsAsNoAd) {
    const std::string marker = "<ClientSideMediation width=\"3\"><!-- placementId --></ClientSideMediation>";
    dispatch(record(nlohmann::json{{"Ad", {{{"AdType", "text/html"}, {"Text", marker}}}}}.dump()));
    EXPECT_EQ(delegate_->reports, std::vector<std::string>{kNoAdsFromServer});
    EXPECT_TRUE(renderer_->handOffs.empty());
}

}  // namespace
}  // namespace brontalzel::test
