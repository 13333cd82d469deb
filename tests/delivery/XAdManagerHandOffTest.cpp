/*
 * Feeds hand-built ad answers to the manager and compares what the recording renderer, the
 * delegate and the local server saw of them. An answer is built as JSON text, turned into a record
 * and dispatched, and what it caused is then read back from lists of short strings. A `during`
 * hook runs inside a hand-off or report, so it has to be in place before the dispatch. Loops over
 * cases call makeManager first and set up hooks, renderer and server log afterwards, so that one
 * case's records don't count in the next.
 */
#include "delivery/XAdManagerTest.h"

#include "delivery/XAdError.h"
#include "delivery/XAdTracker.h"

#include <optional>
#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;
using Texts = std::vector<std::optional<std::string>>;

// What the manager does around each hand-off, with the recording renderer in
// place of the real views.
class XAdManagerHandOffTest : public XAdManagerTest {
protected:
    // The click member is pasted in as raw JSON, so the caller brings the quotes. That lets one
    // helper produce a string, a bare null or no member at all, which a plain text parameter could
    // not tell apart.
    std::string imageAnswer(const std::optional<std::string>& clickMember) const {
        std::string json = "{\"Ad\":[{\"AdType\":\"image/png\",\"FileUrl\":\"http://cdn.example/b.png\",\"ImpUrl\":\"" +
                           impressionUrl() + "\"";
        if (clickMember) json += ",\"ClkUrl\":" + *clickMember;
        return json + "}]}";
    }
    // Here the library does the escaping, so markup with quotes, such as the VAST version
    // attribute, can be passed as it is. The nested braces make "Ad" an array holding one object.
    std::string answer(const std::string& adType, const std::string& text) const {
        return nlohmann::json{{"Ad", {{{"AdType", adType}, {"Text", text}, {"ImpUrl", impressionUrl()}}}}}.dump();
    }
};

// A click URL is passed on character for character or not at all: %41 stays %41 and is not decoded
// to A, while "a b" forms no URL because of the blank and gives none.
TEST_F(XAdManagerHandOffTest, ImageClickThroughIsTheRecordsClickUrlAsWritten) {
    struct Case {
        const char* name;
        std::optional<std::string> member;  // JSON text of "ClkUrl", none for a missing member
        std::optional<std::string> clickThrough;
    };
    const Case cases[] = {
        {"Url", "\"http://click.example/c?id=1&x=%41\"", "http://click.example/c?id=1&x=%41"},
        {"Missing", std::nullopt, std::nullopt},
        {"NullTextAnyCase", "\"(NULL)\"", std::nullopt},
        {"JsonNullFormsNoUrl", "null", std::nullopt},
        {"NotEscaped", "\"http://click.example/a b\"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(kImplementsAll);
        dispatch(record(imageAnswer(c.member)));
        // The image is handed over in each case, so an unusable click URL costs the ad its
        // click-through but not its display.
        EXPECT_EQ(renderer_->handOffs, Strings{"image http://cdn.example/b.png"});
        EXPECT_EQ(renderer_->clickThroughs, Texts{c.clickThrough});
    }
}

// The blank makes the file URL unusable, yet the renderer is still called and records "(none)".
// Coping with an image that has no URL is thus left to the renderer.
TEST_F(XAdManagerHandOffTest, ImageUrlIsTheFileUrlAsWritten) {
    dispatch(record(R"({"Ad":[{"AdType":"image/gif","FileUrl":"http://cdn.example/a b.gif"}]})"));
    EXPECT_EQ(renderer_->handOffs, Strings{"image (none)"}) << "text that forms no URL gives none";
}

// The kind is set before the dispatch and has to survive it, although the answer is HTML. The page
// is handed over all the same, so a kind that is already there doesn't stop the ad.
TEST_F(XAdManagerHandOffTest, RichMediaKindIsWrittenOnlyWhileTheViewHasNone) {
    view_->subType = XMobileAdSubTypePreroll;  // the host handed over its player
    dispatch(record(answer("text/html", "<p>a</p>")));
    EXPECT_EQ(view_->subType, XMobileAdSubTypePreroll);
    EXPECT_EQ(view_->events, (Strings{"foreground", "orientation"}));
    EXPECT_EQ(renderer_->handOffs, Strings{"html <p>a</p>"});
}

// For a page, the renderer's answer decides the outcome: a refusal becomes the no-ads report.
TEST_F(XAdManagerHandOffTest, PageThatFoundNoViewIsNoAd) {
    renderer_->acceptsPages = false;
    dispatch(record(answer("text/html", "<p>a</p>")));
    // The hand-off is recorded even though it was refused, which shows that the manager did ask
    // the renderer before it reported no ad.
    EXPECT_EQ(renderer_->handOffs, Strings{"html <p>a</p>"});
    EXPECT_EQ(delegate_->reports, Strings{kNoAdsFromServer});
    EXPECT_TRUE(delegate_->relays.empty()) << "no refresh decision for a page never shown";
}

// Image and video count as handled without anyone confirming them, so their impression fires and
// nothing is reported. A page needs a renderer that accepts it; without one it ends as no ad, with
// no impression.
TEST_F(XAdManagerHandOffTest, WithoutARendererImageAndVideoStillCountAsHandled) {
    struct Case {
        const char* name;
        std::string answer;
        Strings reports;
        size_t impressions;
    };
    const Case cases[] = {
        {"Image", imageAnswer(std::nullopt), {}, 1},
        {"Video", answer("text/xml", "<VAST version=\"2.0\"></VAST>"), {}, 1},
        {"Html", answer("text/html", "<p>a</p>"), {kNoAdsFromServer}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(kImplementsAll);
        // Comes after makeManager so that the manager under test is the one that loses its
        // renderer.
        manager().setRenderer(nullptr);
        server_.clearLog();
        dispatch(record(c.answer));
        EXPECT_EQ(delegate_->reports, c.reports);
        EXPECT_TRUE(delegate_->relays.empty());
        EXPECT_EQ(impressionsFired(), c.impressions);
    }
}

// The ad server's impression is fired when an image or video is handed on,
// whatever the renderer reports while it runs.
TEST_F(XAdManagerHandOffTest, ImpressionOfImageAndVideoFiresEvenWhenTheRendererFails) {
    // The lambda below takes its own copy, so the error compared at the end is independent of the
    // one passed to reportFailure.
    const platform::Error failure = makeXAdError(XAdErrorMessage::InvalidXMLFormat);
    for (const std::string& answerText : {imageAnswer(std::nullopt), answer("text/xml", "<VAST x>")}) {
        SCOPED_TRACE(answerText);
        makeManager(kImplementsAll);
        // Runs in the middle of the hand-off, so the failure reaches the delegate before the
        // dispatch has returned, and the impression still has to be counted once.
        renderer_->during = [this, failure] { manager().reportFailure(failure); };
        server_.clearLog();
        dispatch(record(answerText));
        // Exactly one error is expected: the malformed "<VAST x>" adds none of its own, since the
        // failure comes from the hook alone.
        ASSERT_EQ(delegate_->errors.size(), 1u);
        EXPECT_EQ(delegate_->errors[0], failure) << "passed on unchanged";
        EXPECT_EQ(impressionsFired(), 1u);
    }
}

// The hook plays the part of a video view that asks for its own impressions while it is being
// handed the ad. The tracker therefore has to exist before the hand-off starts.
TEST_F(XAdManagerHandOffTest, VideoImpressionsGoThroughTheAnswersTrackerWithTheSlot) {
    renderer_->during = [this] {
        manager().trackImpressionURLs({*platform::Url::parse(server_.url("/vimp1")),
                                       *platform::Url::parse(server_.url("/vimp2"))});
    };
    dispatch(record(answer("text/xml", "<VAST version=\"2.0\"></VAST>")));
    // Tracking requests run asynchronously, so counting before they have finished could miss some.
    waitForLoads();
    EXPECT_EQ(server_.requestsTo("/vimp1").size(), 1u);
    EXPECT_EQ(server_.requestsTo("/vimp2").size(), 1u);
    // The answer's own impression is fired in addition to the two from the hook, not replaced by
    // them.
    EXPECT_EQ(server_.requestsTo("/imp").size(), 1u);
    ASSERT_TRUE(manager().tracker());
    EXPECT_EQ(manager().tracker()->slotConfiguration(), view_->slot);
}

// The marker is one link, one image and the path /default/empty.gif once or twice, in either
// letter case. A second link or image rules it out, and so does a path found only in the link with
// no image beside it.
TEST_F(XAdManagerHandOffTest, EmptyMarkerRecognition) {
    struct Case {
        const char* name;
        std::optional<std::string> html;
        bool marker;
    };
    // Two near misses are worth keeping in mind: "<img" followed by a tab isn't counted as an
    // image, as a blank is expected there, and empty or missing text is simply no marker.
    const Case cases[] = {
        {"Plain", "<a href=\"http://s/c\"><img src=\"http://s/default/empty.gif\"></a>", true},
        {"Capitals", "<A HREF=\"http://s/c\"><IMG SRC=\"HTTP://S/DEFAULT/EMPTY.GIF\"></A>", true},
        {"MarkerTwice", "<a href=\"/default/empty.gif\"><img src=\"/default/empty.gif\"></a>", true},
        {"MarkerThrice", "<a href=\"/default/empty.gif\"><img src=\"/default/empty.gif\" alt=\"/default/empty.gif\">",
         false},
        {"TwoLinks", "<a href=\"x\"></a><a href=\"y\"><img src=\"/default/empty.gif\"></a>", false},
        {"TwoImages", "<a href=\"x\"><img src=\"/default/empty.gif\"><img src=\"z\"></a>", false},
        {"NoImage", "<a href=\"/default/empty.gif\">x</a>", false},
        {"ImageWithoutBlank", "<a href=\"x\"><img\tsrc=\"/default/empty.gif\"></a>", false},
        {"OtherImage", "<a href=\"x\"><img src=\"/default/full.gif\"></a>", false},
        {"Empty", "", false},
        {"Missing", std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XAdManager::isEmptyGifString(c.html), c.marker) << c.name;
    }
}

// The pixel is an img tag of 1 by 1 appended after a blank, with the carried impression URL as its
// source. With no URL carried, the text comes back unchanged. The second half relies on an answer
// that leads to no ad but still leaves its impression URL behind.
TEST_F(XAdManagerHandOffTest, InstreamPixelNeedsTheCarriedImpressionUrl) {
    EXPECT_EQ(manager().getHTMLWithImpressionURLEmbeddedInImage("<p>x</p>"), "<p>x</p>") << "nothing carried yet";
    dispatch(record(answer("application/pdf", "x")));  // carries the impression URL for this load
    EXPECT_EQ(manager().getHTMLWithImpressionURLEmbeddedInImage("<p>x</p>"),
              "<p>x</p> <img src=\"" + impressionUrl() + "\" width=\"1\" height=\"1\" alt=\"\" />");
}

// With instreamHTMLAd set, the page goes to the delegate as text with the pixel already embedded,
// and the manager fires no impression, which would otherwise count twice.
TEST_F(XAdManagerHandOffTest, InstreamHostMayDropTheManager) {
    view_->slot->instreamHTMLAd = true;
    // Drops the manager while it is still inside the delegate call, so it has to survive until
    // that call has returned.
    delegate_->during = [this] { view_->manager.reset(); };
    dispatch(record(answer("text/html", "<p>i</p>")));
    EXPECT_FALSE(view_->manager);
    ASSERT_EQ(delegate_->reports.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test; the URL that follows is left out of the comparison.
    EXPECT_EQ(delegate_->reports[0].rfind("instream <p>i</p> <img src=", 0), 0u) << delegate_->reports[0];
    EXPECT_EQ(impressionsFired(), 0u) << "the host fires the pixel itself";
}

}  // namespace
}  // namespace brontalzel::test
