/*
 * Sets up what the video view tests share: an owner that logs the view's reports, a fake browser,
 * a fixture on a simulated platform and builders for VAST text. A test puts a document together
 * with the builders; startAd then makes the view, parses the document, starts the first URL
 * offered and drains the loop. Reports end up in the recorder, and tracking hits in the loopback
 * server, where trackingPaths reads them after waiting. The simulated platform is shared by the
 * whole process, so it is reset both before and after a test.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/LoopbackServer.h"
#include "vast/VastTest.h"
#include "vast/XMPMoviePlayer.h"
#include "vast/XMoviePlayerDelegate.h"
#include "vast/XVASTInAppBrowser.h"
#include "vast/XVASTInAppBrowserDelegate.h"
#include "vast/XVASTVideoView.h"
#include "vast/XVASTVidoeViewDelegate.h"

namespace brontalzel::test {

// The ad manager's part: records every report of the view as "name" or
// "name:argument" (numbers in their shortest form, URLs as text, "nil" for
// none). It implements all operations unless built with `implementsNone`.
class VideoViewDelegateRecorder {
public:
    // The operations capture this recorder's address, so it must stay where it is and outlive any
    // call through the protocol; the fixture keeps it behind a unique_ptr.
    explicit VideoViewDelegateRecorder(bool implementsNone = false)
        : protocol(std::make_shared<XVASTVidoeViewDelegate>()) {
        // Leaves every operation unset, which stands for an owner that implements none of them.
        if (implementsNone) return;
        auto& p = *protocol;
        // The two dismissals carry no view, so they add nothing to senders.
        p.dismissVastViewController = [this] { record("dismissVastViewController"); };
        p.dismissVastViewControllerOnMemoryWarning = [this] { record("dismissVastViewControllerOnMemoryWarning"); };
        p.vastVideoAdDidLoad = [this](XVASTVideoView* view) { record("vastVideoAdDidLoad", view); };
        // A click without an address is logged as nil, which keeps it apart from one with an empty
        // address.
        p.vastVideoViewDidClickVideoWithURL = [this](XVASTVideoView* view, std::optional<platform::Url> url) {
            record("vastVideoViewDidClickVideoWithURL:" + (url ? url->absoluteString() : std::string("nil")), view);
        };
        p.vastVideoViewDismissOnMemoryWarning = [this](XVASTVideoView* view) {
            record("vastVideoViewDismissOnMemoryWarning", view);
        };
        // The player is stored before the call is logged, so afterCall already finds it in the
        // list.
        p.prerollDidFinishWithPlayer = [this](std::shared_ptr<platform::MoviePlayerController> player) {
            players.push_back(player);
            record("prerollDidFinishWithPlayer");
        };
        p.vastVideoViewDidPauseVideo = [this](XVASTVideoView* view, double time) {
            record("vastVideoViewDidPauseVideo:" + number(time), view);
        };
        p.vastVideoViewDidResume = [this](XVASTVideoView* view, double time) {
            record("vastVideoViewDidResume:" + number(time), view);
        };
        p.vastVideoViewDidSkipVideo = [this](XVASTVideoView* view, double time) {
            record("vastVideoViewDidSkipVideo:" + number(time), view);
        };
        p.vastVideoViewDidFinishQuartile = [this](XVASTVideoView* view, int32_t quartile) {
            record("vastVideoViewDidFinishQuartile:" + number(quartile), view);
        };
        p.VASTVideoViewDidEnterFullScreen = [this](XVASTVideoView* view) {
            record("VASTVideoViewDidEnterFullScreen", view);
        };
        p.VASTVideoViewDidExitFullScreen = [this](XVASTVideoView* view) {
            record("VASTVideoViewDidExitFullScreen", view);
        };
        p.vastVideoViewDidRewind = [this](XVASTVideoView* view) { record("vastVideoViewDidRewind", view); };
        p.vastVideoViewWillOpenInAppBrowser = [this](XVASTVideoView* view) {
            record("vastVideoViewWillOpenInAppBrowser", view);
        };
        p.vastVideoViewWillLeaveApplication = [this](XVASTVideoView* view) {
            record("vastVideoViewWillLeaveApplication", view);
        };
        p.vastVideoViewDidCloseInAppBrowser = [this](XVASTVideoView* view) {
            record("vastVideoViewDidCloseInAppBrowser", view);
        };
        // Only the error's code is kept; a test that cares about its domain or text has to look
        // elsewhere.
        p.playerDidFinishWithErrorWithPlayer = [this](platform::Error error,
                                                      std::shared_ptr<platform::MoviePlayerController> player) {
            players.push_back(player);
            record("playerDidFinishWithErrorWithPlayer:" + std::to_string(error.code));
        };
    }

    // Matches the whole entry, argument included: a pause logged with :2.5 is not counted under
    // the bare name.
    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // Empties the logs but keeps the operations and afterCall, so recording goes on; useful for
    // leaving the start of an ad out of a comparison.
    void clear() {
        calls.clear();
        players.clear();
        senders.clear();
    }

    // Shared because the view is given it through setDelegate.
    std::shared_ptr<XVASTVidoeViewDelegate> protocol;
    std::vector<std::string> calls;
    // Filled by the two reports that carry a player, null ones included.
    std::vector<std::shared_ptr<platform::MoviePlayerController>> players;
    // Every view argument seen; a report about another view is a fault.
    std::vector<const XVASTVideoView*> senders;
    // Optional. It runs while the view is still inside its report, so a test can change or drop
    // things at that very point.
    std::function<void(const std::string& call)> afterCall;

private:
    // The %g format drops trailing zeros and keeps six significant digits: 3.0 becomes 3, and
    // 12.3456789 becomes 12.3457.
    static std::string number(double value) { return platform::formatC("%g", value); }

    // A report without a view adds no sender, so the positions in calls and senders do not
    // correspond.
    void record(const std::string& call, const XVASTVideoView* view = nullptr) {
        calls.push_back(call);
        if (view) senders.push_back(view);
        if (afterCall) afterCall(call);
    }
};

// Stands in for the ad views' in-app browser: a plain controller that keeps
// the URLs it is given, and the delegate it must report to.
class FakeInAppBrowser : public XVASTInAppBrowser {
public:
    // The controller is made at once, so viewController() returns the same one however often it is
    // asked.
    explicit FakeInAppBrowser(std::weak_ptr<XVASTInAppBrowserDelegate> reportsTo)
        : delegate(std::move(reportsTo)), controller(platform::ViewController::create()) {}

    std::shared_ptr<platform::ViewController> viewController() override { return controller; }
    // Nothing is loaded; the address is only kept as text, in the order given.
    void setURL(const platform::Url& url) override { urls.push_back(url.absoluteString()); }

    // Weak, so the fake does not keep its delegate alive; it has to be locked before a test
    // reports through it.
    std::weak_ptr<XVASTInAppBrowserDelegate> delegate;
    std::shared_ptr<platform::ViewController> controller;
    std::vector<std::string> urls;
};

// A video view on a quiet platform: the virtual clock, the internet
// reachable, the loopback server for media, tracking and click-through
// addresses, a key window with a root controller, "http" and "https" opened
// outside the app by a recording handler, and a fake in-app browser opener.
class XVASTVideoViewTest : public VastTest {
protected:
    // The play modes as setMobileAdSubTypes takes them; makeView decides by them between a frame
    // and a host player.
    static constexpr int kInterstitial = 4;
    static constexpr int kPreroll = 5;
    // In seconds, the same length as the duration that linearCreative writes, so the quarters of
    // the ad end at 7.5, 15 and 22.5.
    static constexpr double kAdDuration = 30;

    void SetUp() override {
        VastTest::SetUp();
        // Comes before the set-up below, since it clears the media catalogue and resets the
        // application, which would undo what is registered there.
        resetPlatform();
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        // Needed before adVideo() is called, because the address of the ad is asked from the
        // server.
        server = std::make_unique<LoopbackServer>();
        // An empty body is enough: the server only has to answer the check of the file, while the
        // length comes from the catalogue entry made next.
        server->answer("/ad.mp4", ScriptedAnswer::text("", 200));
        platform::MoviePlayerController::registerMedia(adVideo(), kAdDuration);
        for (const char* scheme : {"http", "https"}) {
            platform::Application::sharedApplication().registerURLSchemeHandler(
                scheme, [](const platform::Url&) { return true; });
        }
        window = platform::Window::create();
        rootController = platform::ViewController::create();
        window->setRootViewController(rootController);
        window->makeKeyAndVisible();
        slot = XAdSlotConfiguration::create();
        recorder = std::make_unique<VideoViewDelegateRecorder>();
        hostPlayer = platform::MoviePlayerController::create(platform::Url::parse("http://host.example/feature.mp4"));
        // This width is the target for the choice of a preroll file unless a test sets another.
        hostPlayer->view()->setFrame(platform::Rect(0, 0, 320, 180));
    }

    void TearDown() override {
        // The objects go before the loop is drained, so that work left behind by their end still
        // gets to run.
        view.reset();
        browser.reset();
        hostPlayer.reset();
        recorder.reset();
        rootController.reset();
        window.reset();
        loop().drain();
        // Has to come before the server is dropped, as hits still under way need it to answer, and
        // without a server the wait returns at once.
        waitForTrackingHits();
        server.reset();
        // Undoes any other status that a test may have forced.
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        resetPlatform();
        VastTest::TearDown();
    }

    static platform::RunLoop& loop() { return platform::RunLoop::main(); }

    // Usable only between SetUp and TearDown, while the server exists.
    std::string adVideo() const { return server->url("/ad.mp4"); }
    std::string at(const std::string& path) const { return server->url(path); }

    // Made as the ad manager makes it; the interstitial fills the root
    // controller's view, the preroll sits in it without a frame of its own.
    void makeView(int mode) {
        view = XVASTVideoView::create();
        view->setMobileAdSubTypes(mode);
        if (mode == kInterstitial) {
            // A width of 320 makes a file declared with 320 an exact fit.
            view->setFrame(platform::Rect(0, 0, 320, 568));
        } else {
            view->setMoviePlayerInstance(hostPlayer);
        }
        view->setSlotConfiguration(slot);
        // Takes the protocol of the recorder that exists now, so a test that wants another
        // recorder must replace it before this call.
        view->setDelegate(recorder->protocol);
        // The browser is kept in the fixture as well as returned, so a test can look at its
        // addresses and report through its delegate. A second opening replaces the first one here,
        // while openerCalls goes on counting.
        view->setInAppBrowserOpener([this](std::weak_ptr<XVASTInAppBrowserDelegate> reportsTo) {
            ++openerCalls;
            browser = std::make_shared<FakeInAppBrowser>(std::move(reportsTo));
            return browser;
        });
        // Added last, once the view has its mode, owner and opener.
        rootController->view()->addSubview(view);
    }

    // Read from a document as the ad manager reads it.
    static std::shared_ptr<XVASTAd> read(const std::string& document) {
        // Clears the instance kept by XVASTAd, so that a document read earlier does not mix with
        // this one.
        XVASTAd::resetInstance();
        return XVASTXMLParser::create()->loadXMLContentFromString(document);
    }

    // Made, checked and started on a document; the ad playing from 0.
    void startAd(int mode, const std::string& document) {
        // The view has to exist before startOn, which calls it without a test.
        makeView(mode);
        startOn(read(document));
    }
    // The view made: its first media file checked and started on `root`.
    void startOn(const std::shared_ptr<XVASTAd>& root) {
        // The first entry is the best fit when there is one. An ASSERT in this helper ends only
        // the helper, and the calling test runs on.
        const auto urls = view->videoURLFromVASTAd(root);
        ASSERT_FALSE(urls.empty());
        // An empty result means that the check and the start met no error.
        ASSERT_EQ(std::nullopt, view->startWithMediaFile(urls.front(), root));
        // Lets the work posted by the start run, after which the player is expected to be playing.
        loop().drain();
        ASSERT_TRUE(adPlayer());
        ASSERT_EQ(platform::kMoviePlaybackStatePlaying, adPlayer()->playbackState());
    }

    std::shared_ptr<platform::MoviePlayerController> adPlayer() const {
        // Null while there is no view or no player wrapper, so it also serves to test that nothing
        // is playing.
        return view && view->mpMoviePlayer() ? view->mpMoviePlayer()->moviePlayerController() : nullptr;
    }

    // The wrapper's tap on the playing video.
    void tapVideo() {
        // Holds the player during the tap, since what the tap sets off may let go of it.
        const auto player = adPlayer();
        ASSERT_TRUE(player);
        const auto& recognizers = player->view()->gestureRecognizers();
        // Exactly one recognizer is expected, so the tap cannot go to another one and a doubled
        // one is noticed.
        ASSERT_EQ(1u, recognizers.size());
        recognizers.front()->simulateTap();
    }

    // Every tracking hit sent so far has reached the server and completed.
    void waitForTrackingHits() {
        if (!server) return;
        // Runs the main loop until no load is left, then waits for the background executor, so
        // that neither still has a hit in hand.
        loop().runUntil([] { return platform::HttpClient::shared().loadsInFlight() == 0; }, 20.0);
        platform::BackgroundExecutor::shared().waitIdle();
    }
    // The paths of the hits under /t/, sorted (hits race each other).
    std::vector<std::string> trackingPaths() {
        waitForTrackingHits();
        std::vector<std::string> paths;
        for (const auto& request : server->requests()) {
            // A path hit twice is listed twice, so an event fired more than once shows in a
            // comparison.
            if (platform::startsWith(request.path, "/t/")) paths.push_back(request.target);
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Empty once TearDown has dropped it, which waitForTrackingHits tests for.
    std::unique_ptr<LoopbackServer> server;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> rootController;
    std::shared_ptr<XAdSlotConfiguration> slot;
    // May be replaced by a test, but only before makeView.
    std::unique_ptr<VideoViewDelegateRecorder> recorder;
    std::shared_ptr<platform::MoviePlayerController> hostPlayer;
    // Null until makeView runs or a test creates its own view.
    std::shared_ptr<XVASTVideoView> view;
    // The browser made last; null as long as the opener has not been called.
    std::shared_ptr<FakeInAppBrowser> browser;
    int openerCalls = 0;

private:
    // These objects outlive a single test, so anything left in them would reach the next one.
    static void resetPlatform() {
        platform::MoviePlayerController::resetMediaCatalogue();
        platform::Application::sharedApplication().reset();
        platform::Screen::mainScreen().reset();
        platform::Device::currentDevice().reset();
    }
};

// --- Documents ---

struct MediaFileSpec {
    // Written into the document as it stands, so a test can try other types or another case.
    std::string type;
    std::string width;  // empty: no width attribute
    std::string url;
};

// The values are put in without escaping, so an ampersand in an address has to be passed as its
// XML entity.
inline std::string mediaFilesElement(const std::vector<MediaFileSpec>& files) {
    // No files means no element at all, rather than an empty one.
    if (files.empty()) return "";
    std::string text = "<MediaFiles>";
    for (const auto& file : files) {
        text += "<MediaFile delivery=\"progressive\" type=\"" + file.type + "\"";
        if (!file.width.empty()) text += " width=\"" + file.width + "\"";
        text += ">" + file.url + "</MediaFile>";
    }
    return text + "</MediaFiles>";
}

// Events as (event name, URL).
inline std::string trackingEventsElement(const std::vector<std::pair<std::string, std::string>>& events) {
    if (events.empty()) return "";
    std::string text = "<TrackingEvents>";
    // Keeps the order given, and the same event may occur more than once with different addresses.
    for (const auto& [name, url] : events) text += "<Tracking event=\"" + name + "\">" + url + "</Tracking>";
    return text + "</TrackingEvents>";
}

// Tests fill this by position, so a change in the order of the members would change the meaning of
// their braces.
struct LinearSpec {
    std::vector<MediaFileSpec> mediaFiles;
    std::vector<std::pair<std::string, std::string>> events;
    std::optional<std::string> clickThrough;
    // Becomes an attribute of the linear element and is left out when not set.
    std::optional<std::string> skipOffset;
};

inline std::string linearCreative(const LinearSpec& linear) {
    std::string text = "<Creative><Linear";
    if (linear.skipOffset) text += " skipOffset=\"" + *linear.skipOffset + "\"";
    // The duration is fixed and has to agree with kAdDuration, the length of the registered media.
    text += "><Duration>00:00:30</Duration>" + trackingEventsElement(linear.events);
    if (linear.clickThrough) text += "<VideoClicks><ClickThrough>" + *linear.clickThrough + "</ClickThrough></VideoClicks>";
    return text + mediaFilesElement(linear.mediaFiles) + "</Linear></Creative>";
}

// A creative without a linear part, for documents in which one creative offers nothing to play.
inline std::string companionOnlyCreative() {
    return "<Creative><CompanionAds><Companion width=\"300\" height=\"250\">"
           "<StaticResource creativeType=\"image/png\">http://img.example/c.png</StaticResource>"
           "</Companion></CompanionAds></Creative>";
}

// Takes creatives already written as text, so several are passed by joining their strings. The
// impression address is not on the loopback server, so it never shows among the tracking paths.
inline std::string inlineDocument(const std::string& creatives) {
    return "<VAST version=\"2.0\"><Ad id=\"1\"><InLine><AdSystem>Zel</AdSystem><AdTitle>Ad</AdTitle>"
           "<Impression>http://imp.example/i</Impression><Creatives>" +
           creatives + "</Creatives></InLine></Ad></VAST>";
}

// A wrapper has no media of its own and points to a further document through tagURI. Its linear
// part holds just the tracking events, and stays empty when there are none.
inline std::string wrapperDocument(const std::string& tagURI,
                                   const std::vector<std::pair<std::string, std::string>>& events) {
    return "<VAST version=\"2.0\"><Ad id=\"w\"><Wrapper><AdSystem>Zel</AdSystem><VASTAdTagURI>" + tagURI +
           "</VASTAdTagURI><Impression>http://imp.example/w</Impression><Creatives><Creative><Linear>" +
           trackingEventsElement(events) + "</Linear></Creative></Creatives></Wrapper></Ad></VAST>";
}

}  // namespace brontalzel::test
