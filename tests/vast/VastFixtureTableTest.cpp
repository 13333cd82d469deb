// Each fixture document, read the way the ad manager reads it, against the
// records it gives or the failure it raises.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Text.h"
#include "support/LoopbackServer.h"
#include "vast/VastRecordDump.h"
#include "vast/VastTest.h"

namespace brontalzel::test {
namespace {

// Runs a table of VAST fixture documents through the parser and compares the record tree, the
// parser's tracking flag and any raised failure with the expected ones. Each row names a fixture,
// a way to read it and what should come out. SetUp puts the fixtures on a loopback server, read
// picks the parser's entry point, and the main test dumps the root into path and value pairs to
// compare. The parser writes into one shared root, so that root has to be reset before each row. A
// second test checks the messages that two of the failures carry.
enum class Read {
    Text,         // loadXMLContentFromString with the fixture's contents
    Url,          // loadXMLContentFromURL of the fixture served on the loopback server
    File,         // loadXMLContentFromFile of the fixture's path
    ChainOfText,  // the text read, then every wrapper's tag URI, as the ad manager follows them
};

struct Failure {
    std::string name;
    std::string reason;
};

using Entries = std::vector<std::pair<std::string, std::string>>;

struct Row {
    const char* fixture;
    Read read;
    // Empty means that the read has to end without raising. A row with a failure still has its
    // entries checked, since a failed read can leave records behind.
    std::optional<Failure> failure;
    // Checked after failed reads too. The parser is new for each row, so a document that never
    // sets the flag shows its starting value: not-xml.txt read as text expects false.
    bool trackingEventValid;
    Entries entries;  // "{{SERVER}}" stands for the loopback server's base URL
};

// What a text read raises when the walk over the document fails. Two different causes, a
// self-closing Impression and a list entry that is not UTF-8, both end up as this one pair.
const Failure kInvalidXML{"INVALIDXMLFOUND", "INVALIDXMLFORMAT"};
// Expected when a URL or file read yields nothing to walk: plain text, a missing document or a
// dropped connection. The same plain text read through loadXMLContentFromString raises nothing.
const Failure kInvalidURL{"INVALIDURL", "INVALIDURL"};
// A URL read lets the failure of the walk through with its own name and reason, where a text read
// replaces them. That is why one fixture has two different expectations in the table.
const Failure kSelfClosingImpression{"NSInvalidArgumentException", "element Impression has no text of its own"};
// A list of texts has no place for an absent value, so a text that is not UTF-8 fails the read
// there. In a single field such as adTitle it just reads as absent.
const Failure kAbsentListEntry{"NSInvalidArgumentException", "no value for a list entry"};

// Has to stay above the tables that use it. Namespace-scope objects in one source file are
// initialised in the order of their definitions, so further down the concatenations would read a
// string that is not yet constructed.
const std::string kInline = "inlineAd.creativesArray[0].linearAds";

// Shared by the text, URL and file reads of inline.xml, so all three have to give these values. A
// list path holds the size in brackets and an indexed path one element: errorArray is [2],
// errorArray[0] the first URL. Paths are spelled as the dump spells them, impresssionArray and
// clickThroughgURL included, since an unknown path fails the test. kAbsent, an empty list [0] and
// an empty text are three different results.
const Entries kInlineRecords = {
    {"inlineAd.adSystem", "Zel Ad Server"},
    {"inlineAd.adTitle", "Summer sale"},
    {"inlineAd.adDescription", "Thirty seconds of sunshine"},
    {"inlineAd.advertiser", "Sunny Shop"},
    {"inlineAd.pricing.url", "2.50"},
    {"inlineAd.pricing.model", kAbsent},
    {"inlineAd.survey", "http://survey.example/s"},
    {"inlineAd.errorArray", "[2]"},
    {"inlineAd.errorArray[0]", "http://track.example/error?code=[ERRORCODE]"},
    {"inlineAd.errorArray[1]", "http://track.example/error2"},
    {"inlineAd.impresssionArray", "[2]"},
    {"inlineAd.impresssionArray[0].url", "http://track.example/imp1"},
    {"inlineAd.impresssionArray[0].identifier", "imp-1"},
    {"inlineAd.impresssionArray[1].identifier", kAbsent},
    {"inlineAd.creativesArray", "[1]"},
    {"inlineAd.creativesArray[0].identifier", "cr-1"},
    {"inlineAd.creativesArray[0].sequence", "1"},
    {"inlineAd.creativesArray[0].adIdentifier", "adid-1"},
    {"inlineAd.creativesArray[0].apiFramework", "VPAID"},
    {"inlineAd.creativesArray[0].creativeExtensionsArray", "[2]"},
    {"inlineAd.creativesArray[0].creativeExtensionsArray[1]", "second extension"},
    {"inlineAd.creativesArray[0].companionads", kAbsent},
    {"inlineAd.creativesArray[0].nonLinearAdsArray", kAbsent},
    {kInline + ".skipOffset", "00:00:05"},
    {kInline + ".ADParameters", kAbsent},
    {kInline + ".duration", "00:00:30"},
    {kInline + ".trackingEventsArray", "[8]"},
    {kInline + ".trackingEventsArray[0].eventType", "1"},
    {kInline + ".trackingEventsArray[0].eventURL", "http://track.example/start"},
    {kInline + ".trackingEventsArray[1].eventType", "3"},
    {kInline + ".trackingEventsArray[2].eventType", "2"},
    {kInline + ".trackingEventsArray[3].eventType", "4"},
    {kInline + ".trackingEventsArray[4].eventType", "5"},
    {kInline + ".trackingEventsArray[5].eventType", "0"},  // "Start"
    {kInline + ".trackingEventsArray[6].eventType", "0"},  // "creativeView"
    {kInline + ".trackingEventsArray[7].eventType", "0"},  // the first attribute is the offset
    {kInline + ".trackingEventsArray[7].eventURL", "http://track.example/progress"},
    {kInline + ".videoClicksArray", "[1]"},
    {kInline + ".videoClicksArray[0].clickThroughIdentifier", "ct-1"},
    {kInline + ".videoClicksArray[0].clickThroughgURL", "http://click.example/landing"},
    {kInline + ".videoClicksArray[0].clickTrackingArray", "[2]"},
    {kInline + ".videoClicksArray[0].clickTrackingArray[0].identifier", "clk-1"},
    {kInline + ".videoClicksArray[0].clickTrackingArray[1].url", "http://track.example/click2"},
    {kInline + ".videoClicksArray[0].customClickArray", "[1]"},
    {kInline + ".videoClicksArray[0].customClickArray[0].identifier", "cc-1"},
    {kInline + ".mediaFilesArray", "[2]"},  // the second MediaFiles is not read
    {kInline + ".mediaFilesArray[0].identifier", "mf-1"},
    {kInline + ".mediaFilesArray[0].delivery", "progressive"},
    {kInline + ".mediaFilesArray[0].type", "video/mp4"},
    {kInline + ".mediaFilesArray[0].bitrate", "500"},
    {kInline + ".mediaFilesArray[0].minBitrate", "300"},
    {kInline + ".mediaFilesArray[0].maxBitrate", "800"},
    {kInline + ".mediaFilesArray[0].width", "640"},
    {kInline + ".mediaFilesArray[0].height", "360"},
    {kInline + ".mediaFilesArray[0].scalable", "true"},
    {kInline + ".mediaFilesArray[0].maintainAspectRatio", "true"},
    {kInline + ".mediaFilesArray[0].codec", "H.264"},
    {kInline + ".mediaFilesArray[0].apiFramework", "none"},
    {kInline + ".mediaFilesArray[0].mediaFileURL", "http://media.example/video-640.mp4"},
    {kInline + ".mediaFilesArray[1].identifier", kAbsent},
    {kInline + ".mediaFilesArray[1].bitrate", kAbsent},
    {kInline + ".mediaFilesArray[1].width", "320"},
    {kInline + ".iconsArray", kAbsent},
    {"wrapperAd", "[0]"},
    {"vastTagURI", kAbsent},
};

// In companions-nonlinear.xml the companions belong to creative 0 and the non-linear ads to
// creative 1, so the creative's index is part of each prefix. These prefixes name lists: alone
// they give the size, and an index has to follow before a field.
const std::string kCompanion = "inlineAd.creativesArray[0].companionads";
const std::string kNonLinearAds = "inlineAd.creativesArray[1].nonLinearAdsArray";
const std::string kIcons = "inlineAd.creativesArray[0].linearAds.iconsArray";

// Only the listed paths are compared, so a value that matters has to be listed; the rest of the
// dump is ignored. A fixture has several rows where its ways of reading must agree, as for
// inline.xml, or must differ, as for impression-self-closing.xml.
const Row kRows[] = {
    {"inline.xml", Read::Text, std::nullopt, true, kInlineRecords},
    {"inline.xml", Read::Url, std::nullopt, true, kInlineRecords},
    {"inline.xml", Read::File, std::nullopt, true, kInlineRecords},
    {"wrapper.xml",
     Read::ChainOfText,
     std::nullopt,
     true,
     {
         {"wrapperAd", "[1]"},
         {"wrapperAd[0].adSystem", "Zel Wrapper"},
         {"wrapperAd[0].vastTagURI", "{{SERVER}}/vast/inline.xml"},
         {"wrapperAd[0].errorArray[0]", "http://track.example/wrapper-error"},
         {"wrapperAd[0].impresssionArray", "[1]"},
         {"wrapperAd[0].impresssionArray[0].url", "http://track.example/wrapper-imp"},
         {"wrapperAd[0].impresssionArray[0].identifier", "wimp-1"},
         {"wrapperAd[0].creativesArray[0].linearAds.trackingEventsArray[0].eventURL",
          "http://track.example/wrapper-start"},
         {"vastTagURI", "{{SERVER}}/vast/inline.xml"},
         {"inlineAd.adTitle", "Summer sale"},
         {kInline + ".mediaFilesArray[0].mediaFileURL", "http://media.example/video-640.mp4"},
     }},
    {"impression-self-closing.xml",
     Read::Text,
     kInvalidXML,
     false,
     {
         // The empty in-line record made before the InLine was read stays.
         {"inlineAd", "present"},
         {"inlineAd.adSystem", kAbsent},
         {"inlineAd.impresssionArray", "[0]"},
         {"inlineAd.creativesArray", "[0]"},
     }},
    {"impression-self-closing.xml", Read::Url, kSelfClosingImpression, false, {{"inlineAd", "present"}}},
    {"impression-empty.xml",
     Read::Text,
     std::nullopt,
     false,
     {
         {"inlineAd.impresssionArray", "[1]"},
         {"inlineAd.impresssionArray[0].identifier", "kept"},
         {"inlineAd.creativesArray", kAbsent},
         {"wrapperAd", "[1]"},
         {"wrapperAd[0].adSystem", ""},
         {"wrapperAd[0].impresssionArray", "[2]"},
         {"wrapperAd[0].impresssionArray[0].url", ""},
         {"wrapperAd[0].impresssionArray[0].identifier", "empty"},
         {"wrapperAd[0].impresssionArray[1].url", "http://track.example/wrapper-imp"},
         {"wrapperAd[0].creativesArray", kAbsent},
         {"vastTagURI", "http://wrapper.example/next.xml"},
     }},
    {"cdata-urls.xml",
     Read::Text,
     std::nullopt,
     true,
     {
         {"inlineAd.impresssionArray[0].url", "http://track.example/imp?a=1&b=<2>"},
         // A CDATA section is taken as written: its references stay.
         {kInline + ".trackingEventsArray[0].eventType", "5"},
         {kInline + ".trackingEventsArray[0].eventURL", "http://track.example/complete?x=1&amp;y=2"},
         {kInline + ".videoClicksArray[0].clickThroughgURL", "http://click.example/landing?c=1&d=2"},
         {kInline + ".videoClicksArray[0].clickThroughIdentifier", kAbsent},
         {kInline + ".videoClicksArray[0].clickTrackingArray", kAbsent},
         {kInline + ".videoClicksArray[0].customClickArray", kAbsent},
         {kInline + ".mediaFilesArray[0].mediaFileURL", "http://media.example/v.mp4?t=1&u=2"},
     }},
    {"entity-url.xml",
     Read::Text,
     std::nullopt,
     true,
     {
         {"inlineAd.impresssionArray[0].url", "http://track.example/imp?a=1&b=2"},
         {kInline + ".trackingEventsArray[0].eventURL", "http://track.example/start?a=1&b=2&c=3"},
         {kInline + ".mediaFilesArray[0].mediaFileURL", "http://media.example/v.mp4?w=640&h=360"},
         {kInline + ".mediaFilesArray[0].apiFramework", "a&b"},
     }},
    {"companions-nonlinear.xml",
     Read::Text,
     std::nullopt,
     false,
     {
         {"inlineAd.creativesArray", "[2]"},
         {"inlineAd.creativesArray[0].linearAds.mediaFilesArray", kAbsent},  // an empty linear record
         {"inlineAd.creativesArray[0].nonLinearAdsArray", kAbsent},
         {kCompanion, "[2]"},  // the companions of the second CompanionAds
         {kCompanion + "[0].identifier", kAbsent},
         {kCompanion + "[0].width", kAbsent},
         {kCompanion + "[0].resource.staticResourceURL", "http://companion.example/second.jpg"},
         {kCompanion + "[0].resource.staticResourceCreativeType", "image/jpeg"},
         {kCompanion + "[0].resource.iFrameResourceURL", "http://companion.example/frame.html"},
         {kCompanion + "[0].resource.HTMLResourceURL", "<p>hello</p>"},
         {kCompanion + "[0].ADParameters", "a=1"},
         {kCompanion + "[0].AltText", "Sunny Shop"},
         {kCompanion + "[0].companionClickThrough", "http://click.example/companion"},
         {kCompanion + "[0].companionClickTracking", kAbsent},
         {kCompanion + "[0].trackingEvents", "[1]"},
         {kCompanion + "[0].trackingEvents[0].eventType", "0"},
         {kCompanion + "[0].trackingEvents[0].eventURL", "http://track.example/companion-view"},
         {kCompanion + "[1].resource.staticResourceURL", kAbsent},
         {kCompanion + "[1].trackingEvents", "[0]"},
         {"inlineAd.creativesArray[1].companionads", kAbsent},
         {kNonLinearAds, "[2]"},
         {kNonLinearAds + "[0].nonLinearArray", "[2]"},
         {kNonLinearAds + "[0].nonLinearArray[0].identifier", "nl-1"},
         {kNonLinearAds + "[0].nonLinearArray[0].width", "480"},
         {kNonLinearAds + "[0].nonLinearArray[0].height", "70"},
         {kNonLinearAds + "[0].nonLinearArray[0].expandedWidth", "600"},
         {kNonLinearAds + "[0].nonLinearArray[0].expandedHeight", "300"},
         {kNonLinearAds + "[0].nonLinearArray[0].scalable", "true"},
         {kNonLinearAds + "[0].nonLinearArray[0].maintainAspectRatio", "false"},
         {kNonLinearAds + "[0].nonLinearArray[0].minSuggestedDuration", "00:00:15"},
         {kNonLinearAds + "[0].nonLinearArray[0].apiFramework", "VPAID"},
         {kNonLinearAds + "[0].nonLinearArray[0].resource.staticResourceURL", "http://nonlinear.example/banner.png"},
         {kNonLinearAds + "[0].nonLinearArray[0].nonLinearClickThrough", "http://click.example/nonlinear"},
         {kNonLinearAds + "[0].nonLinearArray[0].nonLinearClickTrackingArray", "[1]"},
         {kNonLinearAds + "[0].nonLinearArray[0].nonLinearClickTrackingArray[0].identifier", "nlc-1"},
         {kNonLinearAds + "[0].nonLinearArray[0].nonLinearClickTrackingArray[0].url",
          "http://track.example/nonlinear-click"},
         {kNonLinearAds + "[0].nonLinearArray[0].ADParameters", "b=2"},
         {kNonLinearAds + "[0].nonLinearArray[1].identifier", kAbsent},
         {kNonLinearAds + "[0].nonLinearArray[1].resource.staticResourceURL", kAbsent},
         {kNonLinearAds + "[0].nonLinearArray[1].nonLinearClickTrackingArray", "[0]"},
         {kNonLinearAds + "[0].trackingEventsArray", "[2]"},
         {kNonLinearAds + "[0].trackingEventsArray[0].eventType", "14"},
         {kNonLinearAds + "[0].trackingEventsArray[1].eventType", "15"},
         {kNonLinearAds + "[1].nonLinearArray", "[0]"},
         {kNonLinearAds + "[1].trackingEventsArray", "[0]"},
     }},
    {"icons.xml",
     Read::Text,
     std::nullopt,
     false,
     {
         {kIcons, "[2]"},  // the second Icons is not read
         {kIcons + "[0].program", "AdChoices"},
         {kIcons + "[0].width", "20"},
         {kIcons + "[0].height", "20"},
         {kIcons + "[0].xPosition", "right"},
         {kIcons + "[0].yPosition", "top"},
         {kIcons + "[0].duration", "00:00:10"},
         {kIcons + "[0].offset", "00:00:01"},
         {kIcons + "[0].apiFramework", "none"},
         {kIcons + "[0].resource.staticResourceURL", "http://icon.example/i.png"},
         {kIcons + "[0].resource.staticResourceCreativeType", "image/png"},
         {kIcons + "[0].iconClicksArray", "[1]"},
         {kIcons + "[0].iconClicksArray[0].iconClickThroughURI", "http://icon.example/about"},
         {kIcons + "[0].iconClicksArray[0].iconClickTrackingArray", "[2]"},
         {kIcons + "[0].iconClicksArray[0].iconClickTrackingArray[0].identifier", "ict-1"},
         {kIcons + "[0].iconClicksArray[0].iconClickTrackingArray[1].url", "http://track.example/icon-click2"},
         {kIcons + "[0].iconViewTracking", "http://track.example/icon-view"},
         {kIcons + "[1].program", "bare"},
         {kIcons + "[1].width", kAbsent},
         {kIcons + "[1].resource.staticResourceURL", kAbsent},
         {kIcons + "[1].iconClicksArray", "[0]"},
         {kIcons + "[1].iconViewTracking", kAbsent},
         {"inlineAd.creativesArray[0].linearAds.trackingEventsArray", kAbsent},
     }},
    {"not-xml.txt", Read::Text, std::nullopt, false, {{"inlineAd", kAbsent}, {"wrapperAd", "[0]"}}},
    {"not-xml.txt", Read::Url, kInvalidURL, false, {{"inlineAd", kAbsent}}},
    {"not-xml.txt", Read::File, kInvalidURL, false, {{"inlineAd", kAbsent}}},
    {"missing.xml", Read::Url, kInvalidURL, false, {{"inlineAd", kAbsent}}},  // 404, empty body
    {"dropped.xml", Read::Url, kInvalidURL, false, {{"inlineAd", kAbsent}}},  // connection closed
    {"missing.xml", Read::File, kInvalidURL, false, {{"inlineAd", kAbsent}}},
    {"invalid-utf8.xml",
     Read::Url,
     std::nullopt,
     true,
     {
         // A text that is not UTF-8 reads as none; an Impression without a
         // URL is skipped.
         {"inlineAd.adTitle", kAbsent},
         {"inlineAd.impresssionArray", "[1]"},
         {"inlineAd.impresssionArray[0].url", "http://track.example/imp-ok"},
         {kInline + ".mediaFilesArray", "[1]"},
         {kInline + ".mediaFilesArray[0].type", "video/mp4"},
         {kInline + ".mediaFilesArray[0].mediaFileURL", kAbsent},
     }},
    {"invalid-utf8.xml", Read::Text, std::nullopt, true, {{"inlineAd.adTitle", kAbsent}}},
    {"invalid-utf8-in-list.xml", Read::Text, kInvalidXML, false, {{"inlineAd.errorArray", "[0]"}}},
    {"invalid-utf8-in-list.xml", Read::Url, kAbsentListEntry, false, {{"inlineAd", "present"}}},
};

// Labels the row in the trace of a failed check. The switch has no default, so a compiler that
// warns about unhandled enumerators points here when Read gains a value.
const char* nameOf(Read read) {
    switch (read) {
        case Read::Text: return "text";
        case Read::Url: return "URL";
        case Read::File: return "file";
        case Read::ChainOfText: return "chain";
    }
    return "?";
}

class VastFixtureTable : public VastTest {
protected:
    void SetUp() override {
        VastTest::SetUp();
        for (const Row& row : kRows) {
            // missing.xml has no file, so no answer is scripted for it and its URL read meets the
            // server's 404. Without this check the loop would try to load contents that are not
            // there.
            if (std::filesystem::exists(fixturePath(row.fixture))) {
                // The path has to match the one read() asks for. The placeholder is replaced
                // before serving, so a document fetched by URL already links to this server.
                server_.answer(std::string("/vast/") + row.fixture,
                               ScriptedAnswer::text(withServer(fixture(row.fixture)), 200));
            }
        }
        // Scripted by hand, because the loop above only makes answers with a text and status 200,
        // while this one closes the connection.
        ScriptedAnswer dropped;
        dropped.dropConnection = true;
        server_.answer("/vast/dropped.xml", dropped);
    }

    // The table is built before a server object exists and cannot hold its base URL, so the URL is
    // filled in here. Served documents, the first text of a chain and the expected values all pass
    // through, which keeps both sides of a comparison on the same address.
    std::string withServer(std::string text) const {
        return platform::replaceAll(std::move(text), "{{SERVER}}", server_.url(""));
    }

    void read(XVASTXMLParser& parser, const Row& row) {
        switch (row.read) {
            // The contents go in with the placeholder untouched, and so does the file read below.
            // A fixture that links to the server, such as wrapper.xml, therefore needs
            // ChainOfText, which fills it in first.
            case Read::Text: parser.loadXMLContentFromString(fixture(row.fixture)); break;
            case Read::Url: parser.loadXMLContentFromURL(server_.url(std::string("/vast/") + row.fixture)); break;
            case Read::File: parser.loadXMLContentFromFile(fixturePath(row.fixture).string()); break;
            case Read::ChainOfText: readChain(parser, withServer(fixture(row.fixture))); break;
        }
    }

    // The wrapper chain as the ad manager follows it: until the last
    // wrapper's tag URI is absent or the one just read.
    static void readChain(XVASTXMLParser& parser, const std::string& text) {
        // Later documents add to the records of the earlier ones: after wrapper.xml and then
        // inline.xml, the row expects both the wrapper and the in-line ad.
        std::shared_ptr<XVASTAd> root = parser.loadXMLContentFromString(text);
        // Starts as an empty text, not as absent, so a wrapper whose tag URI is empty ends the
        // loop at once instead of having an empty URL fetched.
        XVASTText previous = std::string();
        // Captures by reference, so after each fetch it looks at the newly assigned root. The
        // empty check has to come first, as back() on an empty list is undefined.
        auto current = [&]() -> XVASTText { return root->wrapperAd->empty() ? std::nullopt : root->wrapperAd->back()->vastTagURI; };
        // For wrapper.xml the first pass fetches /vast/inline.xml. That document adds no wrapper,
        // so the last wrapper still has the same tag URI, next equals previous, and the loop ends
        // after one fetch.
        for (XVASTText next = current(); next && next != previous; next = current()) {
            previous = next;
            root = parser.loadXMLContentFromURL(next);
        }
    }

    LoopbackServer server_;
};

// An ASSERT leaves the whole test body, so a missing failure, an unexpected one or an unknown path
// keeps the later rows from running. An EXPECT records the mismatch and goes on.
TEST_F(VastFixtureTable, EachFixtureGivesItsRecordsOrItsFailure) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.fixture) + " read as " + nameOf(row.read));
        // Without the reset, records would pile up. The wrapper.xml row leaves one wrapper behind,
        // so impression-empty.xml, which expects [1], would find [2], and not-xml.txt would find
        // an in-line ad where it expects none.
        XVASTAd::resetInstance();
        XVASTXMLParser parser;
        std::optional<XVASTException> failure = failureOf([&] { read(parser, row); });
        if (row.failure) {
            ASSERT_TRUE(failure) << "no failure raised";
            EXPECT_EQ(failure->name(), row.failure->name);
            EXPECT_EQ(failure->reason(), row.failure->reason);
        } else {
            ASSERT_FALSE(failure) << failure->name() << ": " << failure->reason();
        }
        EXPECT_EQ(parser.isTrackingEventValid(), row.trackingEventValid);
        // Taken from the shared instance and not from a return value, because a read that raises
        // returns nothing while its leftovers still have to be checked.
        const VastDump dump = dumpVastRoot(*XVASTAd::sharedInstance());
        for (const auto& [path, expected] : row.entries) {
            // Tells a wrong path from an absent value: an absent value is in the dump, with
            // kAbsent as its text, while a wrong path is not found at all.
            auto found = dump.find(path);
            ASSERT_NE(found, dump.end()) << "no value at " << path;
            EXPECT_EQ(found->second, withServer(expected)) << path;
        }
    }
}

// Each failure needs its own way of reading: the self-closing Impression as text, the plain text
// by URL. Swapped, the first would raise a different name and the second nothing.
TEST_F(VastFixtureTable, NamedFailuresCarryTheMessagesTheAdManagerReports) {
    XVASTXMLParser parser;
    std::optional<XVASTException> invalidXML =
        failureOf([&] { parser.loadXMLContentFromString(fixture("impression-self-closing.xml")); });
    ASSERT_TRUE(invalidXML);
    EXPECT_EQ(invalidXML->message(), "The XML response has an invalid XML format");

    std::optional<XVASTException> invalidURL =
        failureOf([&] { parser.loadXMLContentFromURL(server_.url("/vast/not-xml.txt")); });
    ASSERT_TRUE(invalidURL);
    EXPECT_EQ(invalidURL->message(), "Invalid URL. Unable to parse XML.");
}

}  // namespace
}  // namespace brontalzel::test
