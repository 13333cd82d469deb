/*
 * Checks how the tracking events, skip offset and duration of a VAST document travel through a
 * video view to tracking requests, host callbacks and debug lines. Some tests parse a wrapper and
 * an in-line document into one root and hand it to the view; others start the ad and move the run
 * loop forward in place of real playback. The view must hold an ad's event list before an event is
 * reported, since reporting looks up its addresses there. Outcomes are read from the requested
 * paths, the recorder's calls and the view's player wrapper.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XGlobalConfiguration.h"
#include "vast/XVASTVideoViewTest.h"

namespace brontalzel::test {
namespace {

using Texts = std::vector<std::string>;
constexpr const char* kMP4 = "video/mp4";

class XVASTVideoViewTrackingTest : public XVASTVideoViewTest {
protected:
    // A wrapper whose fetched document is the in-line ad, both read into one root.
    std::shared_ptr<XVASTAd> readChain(const std::string& inlineDoc,
                                       const std::vector<std::pair<std::string, std::string>>& wrapperEvents) {
        // The root is shared between reads, so whatever an earlier read left in it has to go
        // before the wrapper is loaded.
        XVASTAd::resetInstance();
        const auto parser = XVASTXMLParser::create();
        // The wrapper goes in first. The second load returns the root that holds both, so its
        // result is the one to keep.
        parser->loadXMLContentFromString(wrapperDocument("http://wrapped.example/vast.xml", wrapperEvents));
        return parser->loadXMLContentFromString(inlineDoc);
    }

    std::string videoCreative(std::vector<std::pair<std::string, std::string>> events,
                              std::optional<std::string> skipOffset = std::nullopt) const {
        // The media file stays the same throughout; tests vary only the events and the skip
        // offset.
        return linearCreative({{{kMP4, "320", adVideo()}}, std::move(events), std::nullopt, std::move(skipOffset)});
    }

    // Null and an empty list both come out empty here, so a test that cares about the difference
    // has to check the optional itself.
    static Texts texts(const std::optional<std::vector<platform::Url>>& urls) {
        Texts result;
        if (urls) {
            for (const auto& url : *urls) result.push_back(url.absoluteString());
        }
        return result;
    }

    static std::shared_ptr<XTrackingEvent> event(int32_t type, XVASTText url) {
        auto made = std::make_shared<XTrackingEvent>();
        made->eventType = type;
        made->eventURL = std::move(url);
        return made;
    }
};

// Merging appends to the in-line linear's list instead of building a new one: two in-line events
// and one wrapper event make three.
TEST_F(XVASTVideoViewTrackingTest, InLineEventsComeFirstThenTheWrappersAndEachIsHitOnce) {
    const auto root = readChain(inlineDocument(videoCreative({{"start", at("/t/start")}, {"complete", at("/t/end")}})),
                                {{"start", at("/t/wrapper-start")}});
    makeView(kInterstitial);

    const auto list = view->trackingArrayWithVASTResponse(root);

    // Building the list also stores the ad in the view, which the later event reports depend on.
    EXPECT_EQ(root, view->VASTResponse());
    ASSERT_TRUE(list);
    EXPECT_EQ(3u, list->size());
    // The in-line linear's own list grew.
    EXPECT_EQ(list, root->inlineAd->creativesArray->front()->linearAds->trackingEventsArray);
    EXPECT_EQ((Texts{at("/t/start"), at("/t/wrapper-start")}),
              texts(view->eventURLArrayWithTrackingEventArray(list, XTrackingEventTypeStart)));

    view->trackEventWithEventType(XTrackingEventTypeStart);
    EXPECT_EQ((Texts{"/t/start", "/t/wrapper-start"}), trackingPaths());
    view->trackEventWithEventType(XTrackingEventTypeComplete);
    // Paths accumulate over the test and are compared in alphabetical order, so /t/end stands
    // first although it was hit last. The start paths still appear once each.
    EXPECT_EQ((Texts{"/t/end", "/t/start", "/t/wrapper-start"}), trackingPaths());
}

// Only the first creative is consulted. It has no linear part, so the second creative's start
// event and five-second offset go unused, and the wrapper's event has no list to join.
TEST_F(XVASTVideoViewTrackingTest, ACompanionOnlyFirstCreativeLeavesTheAdWithoutTrackingOrSkipOffset) {
    const std::string creatives =
        companionOnlyCreative() + videoCreative({{"start", at("/t/start")}}, std::string("00:00:05"));
    const auto root = readChain(inlineDocument(creatives), {{"start", at("/t/wrapper-start")}});
    makeView(kInterstitial);

    startOn(root);

    EXPECT_FALSE(view->VASTResponseEventTrackingArray());
    // The wrapper makes its own from the slot settings once the duration is known.
    EXPECT_EQ(std::nullopt, view->skipOffSetFromVASTAd(root));
    EXPECT_EQ(std::optional<std::string>("00:00:00"), view->mpMoviePlayer()->skipOffset());
    // Having no event list does not stop the load from being reported to the host.
    EXPECT_EQ((Texts{"vastVideoAdDidLoad"}), recorder->calls);
    EXPECT_TRUE(trackingPaths().empty());
}

TEST_F(XVASTVideoViewTrackingTest, TheSkipOffsetOfTheDocumentReachesTheWrapper) {
    startAd(kInterstitial, inlineDocument(videoCreative({}, std::string("00:00:05"))));
    EXPECT_EQ(std::optional<std::string>("00:00:05"), view->mpMoviePlayer()->skipOffset());
    EXPECT_EQ(std::optional<std::string>("00:00:05"), view->skipOffSetFromVASTAd(view->VASTResponse()));
    EXPECT_EQ(std::optional<std::string>("00:00:30"), view->durationFromVASTAd(view->VASTResponse()));
    // An ad with nothing parsed into it and a null ad both yield no value, so callers need not
    // check beforehand.
    EXPECT_EQ(std::nullopt, view->skipOffSetFromVASTAd(std::make_shared<XVASTAd>()));
    EXPECT_EQ(std::nullopt, view->durationFromVASTAd(nullptr));
}

TEST_F(XVASTVideoViewTrackingTest, EventURLsAreTheMatchingOnesEscapedAndWellFormed) {
    view = XVASTVideoView::create();
    auto list = makeXVASTList<std::shared_ptr<XTrackingEvent>>();
    // A null list and an empty list both give null, unlike a filled list without a match, which
    // gives an empty result further down.
    EXPECT_EQ(std::nullopt, view->eventURLArrayWithTrackingEventArray(nullptr, XTrackingEventTypeStart));
    EXPECT_EQ(std::nullopt, view->eventURLArrayWithTrackingEventArray(list, XTrackingEventTypeStart));

    // Escaping turns the space into %20 and <1> into %3C1%3E, while the question mark and equals
    // sign keep their meaning in the address.
    list->push_back(event(XTrackingEventTypeStart, "http://t.example/a b?x=<1>"));
    list->push_back(event(XTrackingEventTypePause, "http://t.example/pause"));
    // A missing address, a malformed one and a null entry are each passed over. The valid entry
    // after them shows that the search carries on to the end.
    list->push_back(event(XTrackingEventTypeStart, std::nullopt));
    list->push_back(event(XTrackingEventTypeStart, "not a url"));
    list->push_back(nullptr);
    list->push_back(event(XTrackingEventTypeStart, "http://t.example/b"));

    EXPECT_EQ((Texts{"http://t.example/a%20b?x=%3C1%3E", "http://t.example/b"}),
              texts(view->eventURLArrayWithTrackingEventArray(list, XTrackingEventTypeStart)));
    // A list without that event gives an empty list, which sends nothing.
    const auto none = view->eventURLArrayWithTrackingEventArray(list, XTrackingEventTypeSkip);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// Nothing removes duplicates: two equal entries give two hits per report, so two reports give
// four.
TEST_F(XVASTVideoViewTrackingTest, AnEventListedTwiceOrReportedTwiceIsHitEachTime) {
    const auto root =
        readChain(inlineDocument(videoCreative({{"pause", at("/t/pause")}, {"pause", at("/t/pause")}})), {});
    makeView(kInterstitial);
    // Called for its side effect alone: it leaves the view holding the list that the reports below
    // read.
    view->trackingArrayWithVASTResponse(root);

    view->trackEventWithEventType(XTrackingEventTypePause);
    EXPECT_EQ(2u, trackingPaths().size());
    view->trackEventWithEventType(XTrackingEventTypePause);
    EXPECT_EQ(4u, trackingPaths().size());
}

TEST_F(XVASTVideoViewTrackingTest, APlayedThroughInterstitialHitsEachEventOnceAndRelaysIt) {
    startAd(kInterstitial, inlineDocument(videoCreative({{"start", at("/t/start")},
                                                         {"firstQuartile", at("/t/q1")},
                                                         {"midpoint", at("/t/mid")},
                                                         {"thirdQuartile", at("/t/q3")},
                                                         {"complete", at("/t/complete")},
                                                         {"pause", at("/t/pause")},
                                                         {"resume", at("/t/resume")},
                                                         {"skip", at("/t/skip")}})));
    // Five seconds of play before the pause account for the 5 in the relayed pause and resume
    // calls.
    loop().advance(5);
    adPlayer()->pause();
    // The pause is delivered before play is called, so the view handles the two changes one after
    // the other.
    loop().drain();
    adPlayer()->play();
    // The ad is already five seconds in, so advancing by its full duration carries it past the
    // end.
    loop().advance(kAdDuration);

    // These calls are in the order they were made. Quartiles 0, 1 and 2 go with the firstQuartile,
    // midpoint and thirdQuartile events; completion shows up as the dismissal instead of a fourth
    // quartile.
    EXPECT_EQ((Texts{"vastVideoAdDidLoad", "vastVideoViewDidPauseVideo:5", "vastVideoViewDidResume:5",
                     "vastVideoViewDidFinishQuartile:0", "vastVideoViewDidFinishQuartile:1",
                     "vastVideoViewDidFinishQuartile:2", "dismissVastViewController"}),
              recorder->calls);
    for (const auto* sender : recorder->senders) EXPECT_EQ(view.get(), sender);
    // Resuming does not hit start again, and the skip address stays unused because the ad ran to
    // its end.
    EXPECT_EQ((Texts{"/t/complete", "/t/mid", "/t/pause", "/t/q1", "/t/q3", "/t/resume", "/t/start"}),
              trackingPaths());
}

TEST_F(XVASTVideoViewTrackingTest, APlayedThroughPrerollGivesTheHostItsPlayerBack) {
    startAd(kPreroll, inlineDocument(videoCreative({{"complete", at("/t/complete")}})));
    loop().advance(kAdDuration + 1);

    ASSERT_EQ(1u, recorder->count("prerollDidFinishWithPlayer"));
    // The host gets back the very player object it supplied, with its own content address in place
    // again. Dismissal belongs to the interstitial case, hence the zero count below.
    EXPECT_EQ(hostPlayer, recorder->players.front());
    EXPECT_EQ("http://host.example/feature.mp4", hostPlayer->contentURL()->absoluteString());
    EXPECT_EQ(0u, recorder->count("dismissVastViewController"));
    EXPECT_EQ((Texts{"/t/complete"}), trackingPaths());
}

TEST_F(XVASTVideoViewTrackingTest, TheTrackingOperationsWriteTheirDebugLines) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    // This view has no ad yet, so reporting an event takes the path that logs a nil tracking
    // array.
    view = XVASTVideoView::create();
    view->trackEventWithEventType(XTrackingEventTypeStart);
    auto root = readChain(inlineDocument(videoCreative({}, std::string("10%"))), {});
    view->skipOffSetFromVASTAd(root);
    view->durationFromVASTAd(root);

    Texts messages;
    // Each entry ends with its message's last line and a line break.
    for (const auto& entry : debugLines()) {
        const std::string message = platform::trimWhitespaceAndNewlines(entry);
        // For an entry ending in a place line, a function line and a message, this keeps the
        // message. Without any line break rfind gives npos, and adding one wraps to 0, which keeps
        // the whole text.
        messages.push_back(message.substr(message.rfind('\n') + 1));
    }
    const auto has = [&messages](const std::string& message) {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    };
    EXPECT_TRUE(has("Start: trackEventWithEventType"));
    EXPECT_TRUE(has("End tracking array is nil: eventURLArrayWithTrackingEventArray"));
    EXPECT_TRUE(has("End: trackEventWithEventType"));
    EXPECT_TRUE(has("End as skipOffSet found: skipOffSetFromVASTAd"));
    EXPECT_TRUE(has("End as duration determined: durationFromVASTAd"));
}

}  // namespace
}  // namespace brontalzel::test
