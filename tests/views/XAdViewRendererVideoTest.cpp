/*
 * Checks how a VAST answer becomes a playing video, or a failure the host hears of. dispatchVast()
 * has the document read, wrappers included, before it returns, and a playable one leaves a video
 * view in the ad view. A later turn of the main loop checks the media file with a HEAD request; if
 * that passes, the player starts and adManagerDidLoad is relayed. Tests therefore look at the view
 * right after the dispatch, and at playback, hits and relays once the loop has run.
 */
#include "views/XAdViewRendererTest.h"

#include "delivery/XAdError.h"
#include "vast/XMPMoviePlayer.h"
#include "vast/XVASTVideoView.h"

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

// Equals the 00:00:30 that videoCreative() writes; change both together, or the document and the
// registered media disagree.
constexpr double kAdDuration = 30;

// VAST answers through the real reader, video view and movie player; the
// media file and every document and hit on the loopback server.
class XAdViewRendererVideoTest : public XAdViewRendererTest {
protected:
    void SetUp() override {
        XAdViewRendererTest::SetUp();
        // The body is empty because the media check needs just a status; the length comes from the
        // catalogue entry. Registration has to follow the base SetUp(), which resets the
        // catalogue.
        server->answer("/ad.mp4", ScriptedAnswer::text("", 200));
        platform::MoviePlayerController::registerMedia(at("/ad.mp4"), kAdDuration);
        hostPlayer = platform::MoviePlayerController::create(platform::Url::parse("http://host.example/feature.mp4"));
        hostPlayer->view()->setFrame(platform::Rect(0, 0, 320, 180));
    }
    void TearDown() override {
        hostPlayer.reset();
        XAdViewRendererTest::TearDown();
    }

    void becomeInterstitial() {
        adView->setMobileAdTypes(XMobileAdTypeInterstitial);
        adView->setFrame(platform::Rect(0, 0, 320, 568));
    }
    // The ad view and the manager get the same player, so call this after makeManager() whenever a
    // new manager is made.
    void handOverHostPlayer() {
        adView->setMoviePlayerInstance(hostPlayer);
        manager->setMoviePlayerInstance(hostPlayer);
    }

    // The default path is the one SetUp() answers and registers. A test that wants another file to
    // play has to script and register that path itself.
    std::string playableDocument(const std::string& mediaPath = "/ad.mp4") const {
        return inlineDocument({at("/vimp1"), at("/vimp2")}, videoCreative({at(mediaPath)}, at("/t/start")));
    }
    // The hit on /imp is the ad server's own impression, separate from the document's /vimp1 and
    // /vimp2, so tests can tell which kind was fired.
    void dispatchVast(const std::string& text) {
        dispatch({{"AdType", "text/xml"}, {"Text", text}, {"ImpUrl", at("/imp")}});
    }

    // Null when no video view is shown and also when there are several, so a result means exactly
    // one.
    std::shared_ptr<XVASTVideoView> videoView() const {
        const auto views = shown<XVASTVideoView>();
        return views.size() == 1 ? views[0] : nullptr;
    }
    std::shared_ptr<platform::MoviePlayerController> adPlayer() const {
        const auto view = videoView();
        return view && view->mpMoviePlayer() ? view->mpMoviePlayer()->moviePlayerController() : nullptr;
    }

    std::shared_ptr<platform::MoviePlayerController> hostPlayer;
};

TEST_F(XAdViewRendererVideoTest, InterstitialVideoFillsTheViewFiresItsImpressionsAndPlaysAfterTheMediaCheck) {
    becomeInterstitial();
    adView->addSubview(platform::View::create());  // stays: a video is added over what is shown
    dispatchVast(playableDocument());

    // The checks up to the first wait run before the main loop turns, so they see the state the
    // dispatch itself left.
    EXPECT_EQ(adView->mobileAdSubTypes(), XMobileAdSubTypeVideoInterstitial);
    EXPECT_EQ(adView->subviews().size(), 2u);
    const auto view = videoView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->mobileAdSubTypes(), XMobileAdSubTypeVideoInterstitial);
    EXPECT_EQ(view->frame(), adView->frame());
    EXPECT_EQ(view->slotConfiguration(), slot);
    EXPECT_EQ(view->delegate(), renderer->relays().videoViewDelegate());
    EXPECT_FALSE(view->mpMoviePlayer()) << "the media check waits for the next turn of the loop";
    EXPECT_TRUE(delegate->relays.empty()) << "a video asks for no refresh decision";

    ASSERT_TRUE(waitUntil([&] { return relayed("adManagerDidLoad"); }));
    ASSERT_TRUE(adPlayer());
    EXPECT_EQ(adPlayer()->playbackState(), platform::kMoviePlaybackStatePlaying);
    EXPECT_EQ(hits("/vimp1"), 1u);
    EXPECT_EQ(hits("/vimp2"), 1u);
    EXPECT_EQ(hits("/imp"), 1u);
    EXPECT_EQ(hits("/t/start"), 1u);
    EXPECT_EQ(server->requestsTo("/ad.mp4").size(), 1u);
    EXPECT_EQ(server->requestsTo("/ad.mp4")[0].method, "HEAD");
    EXPECT_TRUE(delegate->reports.empty());
}

TEST_F(XAdViewRendererVideoTest, PrerollPlaysInTheHostsPlayerAndGivesItBack) {
    handOverHostPlayer();
    dispatchVast(playableDocument());
    const auto view = videoView();
    ASSERT_TRUE(view);
    EXPECT_EQ(adView->mobileAdSubTypes(), XMobileAdSubTypePreroll);
    EXPECT_EQ(view->mobileAdSubTypes(), XMobileAdSubTypePreroll);
    EXPECT_EQ(view->moviePlayerInstance(), hostPlayer);

    ASSERT_TRUE(waitUntil([&] { return relayed("adManagerDidLoad"); }));
    // Advancing by 31 seconds passes the end of the 30-second ad, which is when the host gets its
    // player back.
    platform::RunLoop::main().advance(kAdDuration + 1);
    ASSERT_TRUE(relayed("prerollDidFinishPlayingWithPlayer"));
    EXPECT_EQ(delegate->players, std::vector<XAdManagerDelegate::MoviePlayerPtr>{hostPlayer});
}

// Nothing could play it: no video view, no impression, no preroll kind (a
// preroll slot would never refresh), and the host hears of it.
TEST_F(XAdViewRendererVideoTest, BannerWithoutAHostPlayerReportsNoAdAndFiresNothing) {
    dispatchVast(playableDocument());
    // The wait gives unwanted requests time to reach the server; without it, a count of zero would
    // prove little.
    waitForLoads();
    EXPECT_FALSE(videoView());
    EXPECT_EQ(adView->mobileAdSubTypes(), XMobileAdSubTypeNone);
    EXPECT_EQ(delegate->reports, Strings{"fail com.BrontalZel.BrontalZelSDK 1002 No ads available from Zel server."});
    EXPECT_EQ(server->requestCount(), 0u) << "no impression, no media check";
}

TEST_F(XAdViewRendererVideoTest, WrapperChainIsFetchedThroughTheServer) {
    becomeInterstitial();
    // The chain has three documents: the dispatched wrapper points to /w1, that wrapper points to
    // /w2, and /w2 holds the video. Impressions are collected along the way, so /wimp0 and /wimp1
    // are fired once each beside the inline document's two.
    server->answer("/w1", xmlAnswer(wrapperDocument(at("/w2"), {at("/wimp1")})));
    server->answer("/w2", xmlAnswer(playableDocument()));
    dispatchVast(wrapperDocument(at("/w1"), {at("/wimp0")}));

    ASSERT_TRUE(videoView());
    ASSERT_TRUE(waitUntil([&] { return relayed("adManagerDidLoad"); }));
    for (const char* path : {"/w1", "/w2", "/vimp1", "/vimp2", "/wimp0", "/wimp1", "/imp"}) {
        EXPECT_EQ(hits(path), 1u) << path;
    }
    EXPECT_TRUE(delegate->reports.empty());
}

TEST_F(XAdViewRendererVideoTest, ReadingFailuresEndTheVideoButTheAdServerImpressionStands) {
    struct Case {
        const char* name;
        std::string document;
        const char* report;
    };
    // Three documents, three codes: an Impression without a URL and no creatives gives 1011, a
    // wrapper whose target has no scripted answer gives 1012, and a linear creative without
    // tracking events gives 1010.
    const Case cases[] = {
        {"NotVast",
         "<VAST version=\"2.0\"><Ad><InLine><AdSystem>Zel</AdSystem><Impression id=\"i\"/></InLine></Ad></VAST>",
         "fail com.BrontalZel.BrontalZelSDK 1011 The XML response has an invalid XML format"},
        {"WrapperWithoutDocument", wrapperDocument(at("/nothing-here"), {}),
         "fail com.BrontalZel.BrontalZelSDK 1012 Invalid URL. Unable to parse XML."},
        {"NoTrackingEvents",
         "<VAST version=\"2.0\"><Ad><InLine><AdSystem>Zel</AdSystem><Creatives><Creative><Linear>"
         "<Duration>00:00:30</Duration></Linear></Creative></Creatives></InLine></Ad></VAST>",
         "fail com.BrontalZel.BrontalZelSDK 1010 Missing tracking data in the XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh delegate and a cleared server log make the report list and the /imp count those
        // of one case. The new manager then needs the host's player again.
        makeManager(kImplementsAll);
        handOverHostPlayer();
        server->clearLog();
        dispatchVast(c.document);
        EXPECT_EQ(delegate->reports, Strings{c.report});
        EXPECT_FALSE(videoView());
        EXPECT_EQ(hits("/imp"), 1u);
    }
}

TEST_F(XAdViewRendererVideoTest, MediaCheckDecidesWhetherTheVideoPlays) {
    struct Case {
        const char* name;
        int status;
        Strings reports;
        bool plays;
    };
    // A 404 stops the video while a 500 lets it play, so an error status alone is not a refusal.
    const Case cases[] = {
        {"NotFound", 404, {"fail com.BrontalZel.BrontalZelSDK 1012 Invalid Movie URL."}, false},
        {"ServerErrorStillPlays", 500, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        adView->removeFromSuperview();
        replaceAdView();
        adView->setSlotConfiguration(slot);
        becomeInterstitial();
        makeManager(kImplementsAll);
        const std::string path = "/media-" + std::to_string(c.status) + ".mp4";
        server->answer(path, ScriptedAnswer::text("", c.status));
        // Registered even for the 404, so that the refusal comes from the status and not from an
        // unknown film. The status in the path, as in /media-404.mp4, keeps the rounds apart.
        platform::MoviePlayerController::registerMedia(at(path), kAdDuration);
        server->clearLog();
        dispatchVast(playableDocument(path));
        waitForLoads();
        EXPECT_EQ(delegate->reports, c.reports);
        EXPECT_EQ(relayed("adManagerDidLoad"), c.plays);
        EXPECT_EQ(hits("/imp"), 1u) << "fired at the hand-off";
        EXPECT_EQ(hits("/vimp1"), 1u) << "fired before the media check";
    }
}

// The load ends with an outcome the host hears, and no empty video view stays.
TEST_F(XAdViewRendererVideoTest, NothingPlayableIsReported) {
    struct Case {
        const char* name;
        std::string creatives;
        const char* report;
    };
    const Case cases[] = {
        {"NoCreative", "", "fail com.BrontalZel.BrontalZelSDK 1002 No ads available from Zel server."},
        {"NoMp4",
         "<Creative><Linear><Duration>00:00:30</Duration><TrackingEvents><Tracking event=\"start\">"
         "http://t.example/s</Tracking></TrackingEvents><MediaFiles><MediaFile type=\"video/3gpp\">"
         "http://m.example/a.3gp</MediaFile></MediaFiles></Linear></Creative>",
         "fail com.BrontalZel.BrontalZelSDK 1012 Invalid Movie URL."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(kImplementsAll);
        handOverHostPlayer();
        // The tracking of a document without creatives comes from a wrapper.
        const std::string document =
            c.creatives.empty() ? wrapperDocument(at("/empty-inline"), {}) : inlineDocument({at("/vimp1")}, c.creatives);
        // Fetched in the NoCreative round alone. Its Creatives element is empty, but the wrapper's
        // start event gets the load past the missing-tracking failure (1010), so it ends with
        // 1002.
        server->answer("/empty-inline", xmlAnswer(inlineDocument({}, "")));
        dispatchVast(document);
        waitForLoads();
        EXPECT_EQ(delegate->reports, Strings{c.report});
        EXPECT_TRUE(delegate->relays.empty());
        EXPECT_FALSE(videoView());
    }
}

// The queued media check goes on only while its video view is in its ad
// view: a video torn down or replaced first is neither checked nor played,
// and reports nothing.
TEST_F(XAdViewRendererVideoTest, AVideoTakenOffItsAdViewBeforeItsCheckGoesNoFurther) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        size_t checks;  // HEAD requests: the replacing video's own, if any
        size_t loads;
    };
    // The steps read adView when they are called, not when the table is built, so they act on the
    // ad view the round has just created.
    const Case cases[] = {
        {"TornDown", [this] { adView->releaseMemory(); }, 0, 0},
        {"ReplacedByAnImage", [this] { dispatch({{"AdType", "image/png"}, {"FileUrl", at("/b.png")}}); }, 0, 0},
        {"ReplacedByAnotherVideo", [this] { dispatchVast(playableDocument()); }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceAdView();
        adView->setSlotConfiguration(slot);
        becomeInterstitial();
        makeManager(kImplementsAll);
        server->clearLog();
        dispatchVast(playableDocument());
        // Has to run before the main loop turns, while the first video's check is still queued.
        c.meanwhile();
        waitForLoads();
        platform::RunLoop::main().advance(1);
        // A replacing video accounts for one HEAD; a second would mean that the first video's
        // check had gone on.
        EXPECT_EQ(server->requestsTo("/ad.mp4").size(), c.checks);
        EXPECT_EQ(hits("/t/start"), c.loads);
        EXPECT_EQ(static_cast<size_t>(std::count(delegate->relays.begin(), delegate->relays.end(), "adManagerDidLoad")),
                  c.loads);
        // The replacing image has no scripted answer and may report a failure of its own, so the
        // reports are searched for a movie failure instead of being expected to be empty.
        for (const std::string& report : delegate->reports) {
            EXPECT_EQ(report.find("Movie"), std::string::npos) << "the video's check reported: " << report;
        }
        EXPECT_LE(shown<XVASTVideoView>().size(), 1u);
    }
}

TEST_F(XAdViewRendererVideoTest, PendingMediaCheckOutlivesTheManagerAndReachesNoOneOnceTheDelegateIsGone) {
    becomeInterstitial();
    dispatchVast(playableDocument("/missing.mp4"));
    std::weak_ptr<XAdManager> watched = manager;
    manager.reset();
    EXPECT_FALSE(watched.expired()) << "the queued check keeps the manager";
    delegate.reset();
    waitForLoads();
    // Once the check has run, nothing may hold the manager, although the fixture still has the
    // renderer and the ad view. A strong reference from either of them would fail here.
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace brontalzel::test
