#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "support/LoopbackServer.h"
#include "vast/XMPMoviePlayer.h"
#include "vast/XVASTAd.h"
#include "vast/XVASTVideoView.h"
#include "views/ViewsTest.h"
#include "views/XAdManagerSeam.h"
#include "views/XInAppBrowser.h"
#include "views/XVideoInAppBrowser.h"

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;
using Hits = std::map<std::string, size_t>;

constexpr double kAdDuration = 30;
// Every tracking event the ad lists, each hitting /t/<event>.
const Strings kTrackedEvents = {"start", "firstQuartile", "midpoint", "thirdQuartile", "complete",
                                "pause", "resume",        "rewind",   "skip"};
const Hits kPlayedThrough = {{"start", 1}, {"firstQuartile", 1}, {"midpoint", 1}, {"thirdQuartile", 1},
                             {"complete", 1}};

// What the host hears of a video ad, in order.
class VideoHost {
public:
    VideoHost() : protocol(std::make_shared<XAdViewDelegate>()) {
        auto& p = *protocol;
        p.xAdViewDidLoad = note("didLoad");
        p.xAdViewDidFailWithError = [this](XAdView*, std::optional<platform::Error> error) {
            calls.push_back("fail " + (error ? std::to_string(error->code) : std::string("nil")));
        };
        p.interstitialAdDismissed = note("dismissed");
        p.interstitialAdDismissedOnMemoryWarning = note("dismissedOnMemoryWarning");
        p.xAdViewDidDismissOnMemoryWarning = note("memoryWarning");
        p.xAdViewPrerollDidFinishWithPlayer = [this](XAdView*, std::shared_ptr<platform::MoviePlayerController>) {
            calls.push_back("prerollDidFinish");
        };
        p.xAdViewDidPauseVideo = [this](XAdView*, double) { calls.push_back("pause"); };
        p.xAdViewDidResume = [this](XAdView*, double) { calls.push_back("resume"); };
        p.xAdViewDidSkipVideo = [this](XAdView*, double) { calls.push_back("skip"); };
        p.xAdViewDidRewind = note("rewind");
        p.xAdViewWillOpenInInAppBrowser = note("willOpenInAppBrowser");
        p.xAdViewWillCloseInAppBrowser = note("willCloseInAppBrowser");
    }

    std::shared_ptr<XAdViewDelegate> protocol;
    Strings calls;

private:
    std::function<void(XAdView*)> note(const char* call) {
        return [this, call](XAdView*) { calls.push_back(call); };
    }
};

// The whole road of a video ad: a banner or interstitial ad view on screen
// loads through its real ad manager from the loopback server, which answers
// the ad request, the media check and every tracking hit; the video plays in
// the simulated player on the virtual clock; the host hears what the ad view
// tells it.
class XAdViewVideoSequenceTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        platform::CookieStorage::shared().reset();
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        platform::MoviePlayerController::resetMediaCatalogue();
        XVASTAd::resetInstance();
        for (const char* scheme : {"http", "https"}) {
            application().registerURLSchemeHandler(scheme, [](const platform::Url&) { return true; });
        }
        server->answer("/ad.mp4", ScriptedAnswer::text("", 200));
        server->answer("/landing", ScriptedAnswer::text("page"));
        platform::MoviePlayerController::registerMedia(at("/ad.mp4"), kAdDuration);
        makeHostPlayer();
        slot = XAdSlotConfiguration::create();
        XAdManagerSeam::setFor(adView, nullptr);  // the standard seam: real managers
        adView->setSlotConfiguration(slot);
        adView->setDelegate(videoHost.protocol);
        answerWith(inlineDocument());
    }

    void TearDown() override {
        waitForHits();
        adView->releaseMemory();
        platform::RunLoop::main().drain();
        hostPlayer.reset();
        waitForHits();
        server.reset();
        XVASTAd::resetInstance();
        platform::MoviePlayerController::resetMediaCatalogue();
        platform::CookieStorage::shared().reset();
        application().reset();
        ViewsTest::TearDown();
    }

    void makeHostPlayer() {
        hostPlayer = platform::MoviePlayerController::create(platform::Url::parse(kHostContent));
        hostPlayer->view()->setFrame(platform::Rect(0, 0, 320, 180));
    }

    static platform::Application& application() { return platform::Application::sharedApplication(); }
    static platform::RunLoop& loop() { return platform::RunLoop::main(); }
    std::string at(const std::string& path) const { return server->url(path); }

    // --- The ad ---

    std::string trackingEvents(const std::string& prefix) const {
        std::string text = "<TrackingEvents>";
        for (const auto& event : kTrackedEvents) {
            text += "<Tracking event=\"" + event + "\">" + at(prefix + event) + "</Tracking>";
        }
        return text + "</TrackingEvents>";
    }
    std::string inlineDocument() const {
        return "<VAST version=\"2.0\"><Ad id=\"1\"><InLine><AdSystem>Zel</AdSystem><AdTitle>Ad</AdTitle>"
               "<Impression>" + at("/vimp") + "</Impression><Creatives><Creative><Linear>"
               "<Duration>00:00:30</Duration>" + trackingEvents("/t/") +
               "<VideoClicks><ClickThrough>" + at("/landing") + "</ClickThrough></VideoClicks>"
               "<MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"320\">" + at("/ad.mp4") +
               "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
    }
    // A wrapper with every event of its own under /w/, pointing at `tagURI`.
    std::string wrapperDocument(const std::string& tagURI) const {
        return "<VAST version=\"2.0\"><Ad id=\"w\"><Wrapper><AdSystem>Zel</AdSystem><VASTAdTagURI>" + tagURI +
               "</VASTAdTagURI><Impression>" + at("/w/imp") + "</Impression><Creatives><Creative><Linear>" +
               trackingEvents("/w/") + "</Linear></Creative></Creatives></Wrapper></Ad></VAST>";
    }
    // The ad server's answer to the slot's request, carrying `vast`.
    void answerWith(const std::string& vast, std::vector<HeaderField> headers = {}) {
        ScriptedAnswer answer = ScriptedAnswer::json(
            nlohmann::json{{"Ad", {{{"AdType", "text/xml"}, {"Text", vast}, {"ImpUrl", at("/imp")}}}}}.dump());
        answer.headers = std::move(headers);
        server->answer("/sdk/home/@top", answer);
    }

    // --- The slot ---

    void becomeInterstitial() {
        adView->setMobileAdTypes(XMobileAdTypeInterstitial);
        adView->setFrame(platform::Rect(0, 0, 320, 568));
    }
    void becomePreroll() { adView->setMoviePlayerInstance(hostPlayer); }

    // Loads and waits for the ad to play (or for the host to hear that it
    // cannot).
    void loadAndStart() {
        const size_t before = videoHost.calls.size();
        adView->loadWithDomainName("127.0.0.1:" + std::to_string(server->port()), "home", "top");
        ASSERT_TRUE(loop().runUntil([&] { return videoHost.calls.size() > before; }, 20.0));
        loop().drain();
    }

    std::vector<std::shared_ptr<XVASTVideoView>> videoViews() const {
        std::vector<std::shared_ptr<XVASTVideoView>> found;
        for (const auto& subview : adView->subviews()) {
            if (auto view = std::dynamic_pointer_cast<XVASTVideoView>(subview)) found.push_back(view);
        }
        return found;
    }
    std::shared_ptr<XVASTVideoView> videoView() const {
        const auto views = videoViews();
        return views.empty() ? nullptr : views.back();
    }
    std::shared_ptr<XMPMoviePlayer> wrapper() const { return videoView() ? videoView()->mpMoviePlayer() : nullptr; }

public:
    // The player the ad plays in: the host's, or the interstitial's own.
    std::shared_ptr<platform::MoviePlayerController> adPlayer() const {
        return wrapper() ? wrapper()->moviePlayerController() : nullptr;
    }

    // --- What the user and the system do ---

    void tapVideo() {
        const auto player = adPlayer();
        ASSERT_TRUE(player);
        const auto& recognizers = player->view()->gestureRecognizers();
        ASSERT_EQ(1u, recognizers.size());
        recognizers.front()->simulateTap();
        loop().drain();
    }
    // The interstitial's close control, also once the ad is over.
    void tapClose() {
        ASSERT_TRUE(videoView() && videoView()->adCloseButton());
        videoView()->adCloseButton()->tap();
        loop().drain();
    }
    void tapSkip() {
        std::shared_ptr<platform::Button> skip;
        for (const auto& subview : hostPlayer->view()->subviews()) {
            if (auto button = std::dynamic_pointer_cast<platform::Button>(subview)) skip = button;
        }
        ASSERT_TRUE(skip);
        skip->tap();
        loop().drain();
    }
    // A tap on the playing video opens its click-through in the in-app
    // browser, or (the redirect check landing there) in the store sheet.
    void openClickThroughInBrowser() {
        slot->shouldOpenClickThroughURLInAppBrowser = true;
        tapVideo();
    }
    void openClickThroughInStoreSheet() {
        slot->shouldOpenClickThroughURLInAppBrowser = true;
        // App Store hosts are out of reach: the redirect check lands there.
        videoView()->setSynchronousLoad([](const platform::HttpRequest&) {
            platform::HttpResult result;
            result.response = platform::HttpResponse{};
            result.response->statusCode = 200;
            result.response->url = "https://itunes.apple.com/app/id42";
            return result;
        });
        tapVideo();
        loop().advance(0.5);
        ASSERT_TRUE(std::dynamic_pointer_cast<platform::StoreProductViewController>(root->presentedViewController()));
    }
    void closeBrowser() {
        const auto opened = std::dynamic_pointer_cast<XVideoInAppBrowser>(videoView()->appBrowser());
        ASSERT_TRUE(opened);
        ASSERT_EQ(root->presentedViewController(), opened->browser()) << "the browser was on screen";
        opened->browser()->closeButtonItemClicked(*platform::BarButtonItem::createWithSystemItem(0));
        loop().drain();
    }
    void finishStoreSheet() {
        const auto sheet = std::dynamic_pointer_cast<platform::StoreProductViewController>(root->presentedViewController());
        ASSERT_TRUE(sheet);
        sheet->finish();
        loop().drain();
    }
    static void lockDevice() {
        application().enterBackground();
        std::thread system([] { application().postSystemEvent(platform::kDeviceLockCompleteNotification); });
        system.join();
        loop().drain();
    }
    static void returnToForeground() {
        application().enterForeground();
        loop().drain();
    }

protected:
    // --- What reached the server ---

    void waitForHits() {
        if (!server) return;
        loop().runUntil([] { return platform::HttpClient::shared().loadsInFlight() == 0; }, 20.0);
        platform::BackgroundExecutor::shared().waitIdle();
        loop().drain();
    }
    // The hits under `prefix`, by event; events never hit are left out.
    Hits hitsUnder(const std::string& prefix) {
        waitForHits();
        Hits hits;
        for (const auto& request : server->requests()) {
            if (platform::startsWith(request.path, prefix)) ++hits[request.path.substr(prefix.size())];
        }
        return hits;
    }
    size_t hitsOn(const std::string& path) {
        waitForHits();
        return server->requestsTo(path).size();
    }

    static constexpr const char* kHostContent = "http://host.example/feature.mp4";

    std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
    std::shared_ptr<platform::MoviePlayerController> hostPlayer;
    std::shared_ptr<XAdSlotConfiguration> slot;
    VideoHost videoHost;
};

struct Sequence {
    const char* name;
    bool preroll;
    // What the user and the system do once the ad plays (at 0 s).
    std::function<void(XAdViewVideoSequenceTest&)> steps;
    Hits hits;  // under /t/
    Strings host;
};

void advance(double seconds) { platform::RunLoop::main().advance(seconds); }
void memoryWarning() {
    platform::Application::sharedApplication().simulateMemoryWarning();
    platform::RunLoop::main().drain();
}

const std::vector<Sequence>& sequences() {
    static const std::vector<Sequence> table = {
        {"PlayThrough", false, [](XAdViewVideoSequenceTest&) { advance(kAdDuration + 1); }, kPlayedThrough, {"didLoad", "dismissed"}},
        {"PrerollPlayThrough", true, [](XAdViewVideoSequenceTest&) { advance(kAdDuration + 1); }, kPlayedThrough,
         {"didLoad", "prerollDidFinish"}},
        {"Skip", true,
         [](XAdViewVideoSequenceTest& t) {
             advance(5);
             t.tapSkip();
         },
         {{"start", 1}, {"skip", 1}}, {"didLoad", "prerollDidFinish", "skip"}},
        {"CloseTappedTwice", false,
         [](XAdViewVideoSequenceTest& t) {
             advance(5);
             t.tapClose();
             t.tapClose();
         },
         {{"start", 1}, {"skip", 1}}, {"didLoad", "dismissed"}},
        // The tap lands while the interstitial is being taken off the screen.
        {"CloseTappedAfterComplete", false,
         [](XAdViewVideoSequenceTest& t) {
             advance(kAdDuration + 1);
             t.tapClose();
         },
         kPlayedThrough, {"didLoad", "dismissed"}},
        {"MemoryWarningDuringTheBrowserThenBrowserClosed", true,
         [](XAdViewVideoSequenceTest& t) {
             advance(4);
             t.openClickThroughInBrowser();
             memoryWarning();
             t.closeBrowser();
         },
         {{"start", 1}, {"pause", 1}},
         // The pause is heard on the loop, after the click-through opened.
         {"didLoad", "willOpenInAppBrowser", "pause", "memoryWarning", "prerollDidFinish", "willCloseInAppBrowser"}},
        {"MemoryWarningDuringTheStoreSheetThenSheetClosed", true,
         [](XAdViewVideoSequenceTest& t) {
             advance(4);
             t.openClickThroughInStoreSheet();
             memoryWarning();
             t.finishStoreSheet();
         },
         {{"start", 1}, {"pause", 1}}, {"didLoad", "pause", "memoryWarning", "prerollDidFinish"}},
        {"LockPastHibernationDuringTheStoreSheet", true,
         [](XAdViewVideoSequenceTest& t) {
             advance(4);
             t.openClickThroughInStoreSheet();
             XAdViewVideoSequenceTest::lockDevice();
             advance(31);
             XAdViewVideoSequenceTest::returnToForeground();
             t.finishStoreSheet();
         },
         {{"start", 1}, {"pause", 1}}, {"didLoad", "pause", "prerollDidFinish"}},
        // The ad goes into the player again and plays from the start once
        // the user taps it: one start, one load report.
        {"BackgroundWithTheMediaDroppedThenForeground", true,
         [](XAdViewVideoSequenceTest& t) {
             advance(5);
             platform::Application::sharedApplication().enterBackground();
             t.adPlayer()->dropPreparedMedia();
             platform::RunLoop::main().drain();
             XAdViewVideoSequenceTest::returnToForeground();
             t.tapVideo();
             advance(kAdDuration + 1);
         },
         kPlayedThrough, {"didLoad", "prerollDidFinish"}},
        {"ScrubWhilePaused", false,
         [](XAdViewVideoSequenceTest& t) {
             advance(5);
             const auto player = t.adPlayer();
             player->pause();
             platform::RunLoop::main().drain();
             player->seekTo(20);
             platform::RunLoop::main().drain();
             player->seekTo(10);
             platform::RunLoop::main().drain();
             player->play();
             advance(kAdDuration);
         },
         {{"start", 1}, {"pause", 1}, {"rewind", 1}, {"resume", 1}, {"firstQuartile", 1}, {"midpoint", 1},
          {"thirdQuartile", 1}, {"complete", 1}},
         {"didLoad", "pause", "rewind", "resume", "dismissed"}},
    };
    return table;
}

TEST_F(XAdViewVideoSequenceTest, EveryTrackingEventOnceAtItsMoment) {
    for (const Sequence& row : sequences()) {
        SCOPED_TRACE(row.name);
        replaceAdView();
        XAdManagerSeam::setFor(adView, nullptr);  // the standard seam: real managers
        adView->setSlotConfiguration(slot = XAdSlotConfiguration::create());
        adView->setDelegate(videoHost.protocol);
        makeHostPlayer();
        row.preroll ? becomePreroll() : becomeInterstitial();
        waitForHits();
        server->clearLog();
        videoHost.calls.clear();

        loadAndStart();
        ASSERT_EQ(videoHost.calls, Strings{"didLoad"});
        row.steps(*this);

        EXPECT_EQ(hitsUnder("/t/"), row.hits);
        EXPECT_EQ(videoHost.calls, row.host);
        EXPECT_EQ(hitsOn("/vimp"), 1u);
        EXPECT_EQ(hitsOn("/imp"), 1u);
        if (row.preroll) {
            ASSERT_TRUE(hostPlayer->contentURL());
            EXPECT_EQ(hostPlayer->contentURL()->absoluteString(), kHostContent) << "the host's content is back";
        }
        EXPECT_EQ(application().runningBackgroundTaskCount(), 0u) << "no background task outlives its lock";
    }
}

// Each hand-off replaces the last video: one video view is left, the ads it
// replaced report nothing more, and the host's content comes back at the end
// of the last one (not an earlier ad's video, recorded as the "host's").
TEST_F(XAdViewVideoSequenceTest, ThreeVideoLoadsIntoOneSlotLeaveOneVideoView) {
    becomePreroll();
    for (int load = 0; load < 3; ++load) {
        loadAndStart();
        advance(2);
    }
    EXPECT_EQ(videoViews().size(), 1u);
    advance(kAdDuration + 1);

    EXPECT_EQ(videoHost.calls, (Strings{"didLoad", "didLoad", "didLoad", "prerollDidFinish"}));
    Hits expected = kPlayedThrough;
    expected["start"] = 3;
    EXPECT_EQ(hitsUnder("/t/"), expected);
    ASSERT_TRUE(hostPlayer->contentURL());
    EXPECT_EQ(hostPlayer->contentURL()->absoluteString(), kHostContent);
}

// Nothing could play the video: the host hears a failure, nothing is counted
// and the slot refreshes as after any failure.
TEST_F(XAdViewVideoSequenceTest, VastAnswerToABannerWithoutAHostPlayerIsAFailure) {
    loadAndStart();
    EXPECT_EQ(videoHost.calls, Strings{"fail 1002"});
    EXPECT_TRUE(videoViews().empty());
    EXPECT_EQ(server->requestCount(), 1u) << "only the ad request: no impression, no media check";
    EXPECT_TRUE(timerRuns());
}

// With child privacy on, the video's hits carry only the ad server's own
// cookies, as every other hit of the slot does.
TEST_F(XAdViewVideoSequenceTest, VideoHitsOfAChildPrivacySlotCarryOnlyTheAdServersCookies) {
    answerWith(inlineDocument(), {{"Set-Cookie", "KTQid=7; Path=/"}, {"Set-Cookie", "tracker=9; Path=/"}});
    slot->COPPAPermissions = true;
    becomeInterstitial();
    loadAndStart();
    waitForHits();
    const auto starts = server->requestsTo("/t/start");
    ASSERT_EQ(starts.size(), 1u);
    const std::string cookies = starts[0].header("Cookie").value_or("");
    EXPECT_NE(cookies.find("KTQid=7"), std::string::npos) << cookies;
    EXPECT_EQ(cookies.find("tracker=9"), std::string::npos) << cookies;
}

// The ad manager's road with a wrapper: the wrapper's own tracking events
// reach the server beside the in-line ad's, each once at its moment.
TEST_F(XAdViewVideoSequenceTest, WrapperEventsReachTheServerThroughTheAdManager) {
    ScriptedAnswer inLine = ScriptedAnswer::text(inlineDocument());
    inLine.contentType = "text/xml";
    server->answer("/inline", inLine);
    answerWith(wrapperDocument(at("/inline")));
    becomeInterstitial();
    loadAndStart();
    advance(kAdDuration + 1);

    EXPECT_EQ(videoHost.calls, (Strings{"didLoad", "dismissed"}));
    EXPECT_EQ(hitsUnder("/t/"), kPlayedThrough);
    Hits wrapperHits = kPlayedThrough;
    wrapperHits["imp"] = 1;
    EXPECT_EQ(hitsUnder("/w/"), wrapperHits);
    EXPECT_EQ(hitsOn("/inline"), 1u);
    EXPECT_EQ(hitsOn("/vimp"), 1u);
    EXPECT_EQ(hitsOn("/imp"), 1u);
}

}  // namespace
}  // namespace brontalzel::test
