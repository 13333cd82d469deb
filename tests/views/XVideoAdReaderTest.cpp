/*
 * Checks how XVideoAdReader::read turns a VAST document into an ad root or an error, following
 * wrapper addresses to a scripted server. The first document is passed in as text, so only the
 * documents its wrapper chain leads to cause requests. Tests that need the server script its
 * answers before calling read, then compare the error, the impression addresses or the number of
 * requests per path. Those counts show how far a chain got, which the error alone does not tell.
 */
#include "views/XVideoAdReader.h"

#include <chrono>

#include "delivery/XAdError.h"
#include "vast/XInlineAd.h"
#include "vast/XVASTAd.h"
#include "vast/XWrapperAd.h"
#include "views/XAdViewRendererTest.h"

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

class XVideoAdReaderTest : public XAdViewRendererTest {
protected:
    std::string inlineAd() const {
        return inlineDocument({at("/vimp")}, videoCreative({at("/ad.mp4")}, at("/t/start")));
    }
    // Answers path i of `paths` with a wrapper pointing at path i + 1.
    void chain(const Strings& paths, const std::string& last) {
        // `last` is used as given while the entries of `paths` go through at(), so callers must
        // pass a complete address for it. With paths /w1 and /w2, /w1 points at /w2 and /w2 points
        // at `last`; each wrapper also carries an impression of its own, such as /w1/imp.
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string next = i + 1 < paths.size() ? at(paths[i + 1]) : last;
            server->answer(paths[i], xmlAnswer(wrapperDocument(next, {at(paths[i] + "/imp")})));
        }
    }
    size_t fetches(const std::string& path) const { return server->requestsTo(path).size(); }
    // Folds the code, the text and the absence of an error into one string, so a single comparison
    // covers all three and a mismatch prints readably.
    static std::string describe(const std::optional<platform::Error>& error) {
        return error ? std::to_string(error->code) + " " + error->localizedDescription : "none";
    }
};

TEST_F(XVideoAdReaderTest, ImpressionsComeInLineFirstThenWrappersInTheOrderRead) {
    chain({"/w1", "/w2"}, at("/inline"));
    server->answer("/inline", xmlAnswer(inlineAd()));
    // Of the three impressions given here, the empty one and the malformed one are dropped without
    // failing the read, so only /w0/imp is expected below.
    const auto reading = XVideoAdReader::read(wrapperDocument(at("/w1"), {at("/w0/imp"), "", "not a url"}));
    EXPECT_EQ(describe(reading.failure), "none");
    ASSERT_TRUE(reading.root);
    EXPECT_EQ(reading.root, XVASTAd::sharedInstance());
    Strings urls;
    for (const auto& url : XVideoAdReader::impressionURLs(reading.root)) urls.push_back(url.absoluteString());
    // /vimp leads although its document is the last one fetched, after /w1 and /w2.
    EXPECT_EQ(urls, (Strings{at("/vimp"), at("/w0/imp"), at("/w1/imp"), at("/w2/imp")}));
    EXPECT_TRUE(XVideoAdReader::hasCreatives(reading.root));
}

TEST_F(XVideoAdReaderTest, EachReadStartsFromAFreshRoot) {
    const auto first = XVideoAdReader::read(inlineAd());
    const auto second = XVideoAdReader::read(inlineAd());
    EXPECT_NE(first.root, second.root);
    // The in-line document has no wrapper around it, so an entry here could only be left over from
    // another read.
    EXPECT_EQ(second.root->wrapperAd->size(), 0u);
}

TEST_F(XVideoAdReaderTest, WrapperChainIsBounded) {
    const std::string limit = "1012 Invalid URL. Unable to parse XML.";
    struct Case {
        const char* name;
        Strings paths;       // the chain, each a wrapper pointing at the next
        std::string last;    // where the last one points
        std::string failure;
        std::vector<size_t> fetched;  // per path
    };
    // Five fetches are allowed after the text passed in: four wrappers and the ad fit, while five
    // wrappers use them up and the ad is refused. The cycle fails sooner, after two fetches, when
    // /b leads back to /a, which was already read but is not the address just followed.
    const Case cases[] = {
        // The address just followed ends the chain quietly; the wrappers'
        // tracking keeps the ad going, without an in-line ad to play.
        {"PointsAtItself", {"/self"}, "/self", "none", {1}},
        {"Cycle", {"/a", "/b"}, "/a", limit, {1, 1}},
        {"FiveWrappersAreFollowed", {"/c1", "/c2", "/c3", "/c4", "/c5"}, "/inline", limit, {1, 1, 1, 1, 1}},
        {"FourWrappersThenTheAd", {"/d1", "/d2", "/d3", "/d4"}, "/inline", "none", {1, 1, 1, 1}},
    };
    server->answer("/inline", xmlAnswer(inlineAd()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearLog();
        chain(c.paths, at(c.last));
        const auto reading = XVideoAdReader::read(wrapperDocument(at(c.paths[0]), {}));
        EXPECT_EQ(describe(reading.failure), c.failure);
        for (size_t i = 0; i < c.paths.size(); ++i) EXPECT_EQ(fetches(c.paths[i]), c.fetched[i]) << c.paths[i];
    }
    // The log is cleared at the start of each case, so this count belongs to the last one; the
    // four-wrapper case has to stay at the end of the table.
    EXPECT_EQ(fetches("/inline"), 1u) << "only the four-wrapper chain reached the ad";
}

// Slow wrapper servers share one budget of blocking time: the chain ends
// with 1012 once it is spent, and the fetch under way when it runs out is cut
// short rather than given a budget of its own.
TEST_F(XVideoAdReaderTest, TheWholeChainSharesOneBudget) {
    constexpr double kBudget = 1.0;
    // Must stay below the budget, so that no single fetch can exhaust it: /s1 ends at about 0.4 s,
    // /s2 at 0.8 s, and /s3 has 0.2 s left for an answer that takes 0.4 s. With a full budget per
    // fetch, all four wrappers would be read.
    constexpr double kDelay = 0.4;
    const Strings paths = {"/s1", "/s2", "/s3", "/s4"};
    for (size_t i = 0; i < paths.size(); ++i) {
        ScriptedAnswer slow = xmlAnswer(wrapperDocument(at(i + 1 < paths.size() ? paths[i + 1] : "/inline"), {}));
        slow.delaySeconds = kDelay;
        server->answer(paths[i], slow);
    }
    server->answer("/inline", xmlAnswer(inlineAd()));

    const auto started = std::chrono::steady_clock::now();
    const auto reading = XVideoAdReader::read(wrapperDocument(at("/s1"), {}), kBudget);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(describe(reading.failure), "1012 Invalid URL. Unable to parse XML.");
    EXPECT_EQ(fetches("/s3"), 1u) << "the third fetch meets the end of the budget";
    EXPECT_EQ(fetches("/s4"), 0u);
    EXPECT_EQ(fetches("/inline"), 0u);
    EXPECT_LT(spent, kBudget + kDelay) << "the last fetch got only what was left";
}

TEST_F(XVideoAdReaderTest, ReaderFailuresBecomeErrors) {
    struct Case {
        const char* name;
        // Optional so that the Missing case can pass no document at all, which must give the same
        // error as text that is not XML.
        std::optional<std::string> text;
        std::string failure;
    };
    const Case cases[] = {
        {"WalkFailure",
         "<VAST version=\"2.0\"><Ad><InLine><AdSystem>Zel</AdSystem><Impression/></InLine></Ad></VAST>",
         "1011 The XML response has an invalid XML format"},
        {"WrapperAddressGivesNothing", wrapperDocument(at("/404"), {}), "1012 Invalid URL. Unable to parse XML."},
        {"NotXml", "just text", "1010 Missing tracking data in the XML"},
        {"Missing", std::nullopt, "1010 Missing tracking data in the XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(XVideoAdReader::read(c.text).failure), c.failure);
    }
}

TEST_F(XVideoAdReaderTest, OtherWalkFailureInAWrapperDocumentKeepsWhatWasRead) {
    // A wrapper whose Linear is written self-closing fails the walk with a
    // failure of another name: the chain stops there.
    server->answer("/broken", xmlAnswer("<VAST version=\"2.0\"><Ad><Wrapper><AdSystem>Zel</AdSystem>"
                                        "<VASTAdTagURI>" + at("/never") + "</VASTAdTagURI>"
                                        "<Creatives><Creative><Linear><TrackingEvents><Tracking event=\"start\"/>"
                                        "</TrackingEvents></Linear></Creative></Creatives></Wrapper></Ad></VAST>"));
    const auto reading = XVideoAdReader::read(wrapperDocument(at("/broken"), {at("/w0/imp")}));
    EXPECT_EQ(fetches("/never"), 0u);
    ASSERT_TRUE(reading.root);
    // A lower bound, because only the wrapper passed in as text is certain to be kept; whether the
    // broken one adds an entry is left open.
    EXPECT_GE(reading.root->wrapperAd->size(), 1u);
    EXPECT_EQ(describe(reading.failure), "none") << "the body's wrapper had tracking events";
}

}  // namespace
}  // namespace brontalzel::test
