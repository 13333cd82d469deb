/*
 * Covers the calls that renderers make back into the manager and what its delegate hears of them.
 * One table pairs each plain relay with its expected log entry, and three tests run through it:
 * with a delegate that implements everything, with one that implements nothing or is gone, and
 * with one that releases the manager during the call. Separate tests take the player, error and
 * communicator paths, and a second fixture follows an HTML ad from dispatch to the delegate's
 * decision and the impression that depends on it.
 */
#include "delivery/XAdManagerTest.h"

#include "delivery/XAdError.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/WebView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

// One row of the table: call makes the report on the manager, and relayed is the exact entry that
// the recording delegate logs for it, arguments included. passesManager marks the operations that
// take the manager as an argument, so that the pointer can be checked too.
struct RelayCase {
    const char* name;
    std::function<void(XAdManager&)> call;
    const char* relayed;
    bool passesManager;
};

// Every renderer report the manager relays as it is, and what its delegate
// hears of it.
const std::vector<RelayCase>& relayCases() {
    // The table is built once, on first use, and shared by the tests. Its lambdas capture nothing
    // and get the manager as an argument, so a row works with whichever manager the test has just
    // made. Several reports may end in one operation: the video, the page and the image all arrive
    // as adManagerDidLoad. The recorder prints times with %g, hence "1.5" and "5".
    static const std::vector<RelayCase> cases = {
        // The video view's.
        {"DismissVastViewController", [](XAdManager& m) { m.dismissVastViewController(); }, "dismissVastVideoView",
         false},
        {"DismissOnMemoryWarning", [](XAdManager& m) { m.dismissVastViewControllerOnMemoryWarning(); },
         "dismissVastVideoViewOnMemoryWarning", false},
        {"DismissVastInterstitialView", [](XAdManager& m) { m.dismissVastInterstitialView(); },
         "dismissVastVideoView", false},
        {"VideoDidLoad", [](XAdManager& m) { m.vastVideoAdDidLoad(); }, "adManagerDidLoad", true},
        {"VideoClicked",
         [](XAdManager& m) { m.vastVideoViewDidClickVideoWithURL(platform::Url::parse("http://click.example/v")); },
         "adManagerDidClickOnAdWithURL http://click.example/v", true},
        {"VideoClickedWithoutUrl", [](XAdManager& m) { m.vastVideoViewDidClickVideoWithURL(std::nullopt); },
         "adManagerDidClickOnAdWithURL (none)", true},
        {"PrerollDismissedOnMemoryWarning", [](XAdManager& m) { m.vastVideoViewDismissOnMemoryWarning(); },
         "prerollDidFinishOnMemoryWarning", true},
        {"Pause", [](XAdManager& m) { m.vastVideoViewDidPauseVideo(1.5); }, "adManagerDidPauseVideo 1.5", true},
        {"Resume", [](XAdManager& m) { m.vastVideoViewDidResume(2.25); }, "adManagerDidResume 2.25", true},
        {"Skip", [](XAdManager& m) { m.vastVideoViewDidSkipVideo(5); }, "adManagerDidSkipVideo 5", true},
        {"ThirdQuartileStaysTwo", [](XAdManager& m) { m.vastVideoViewDidFinishQuartile(2); },
         "adManagerDidFinishQuartile 2", true},
        {"EnterFullScreen", [](XAdManager& m) { m.VASTVideoViewDidEnterFullScreen(); }, "adManagerDidEnterFullScreen",
         true},
        {"ExitFullScreen", [](XAdManager& m) { m.VASTVideoViewDidExitFullScreen(); }, "adManagerDidExitFullScreen",
         true},
        {"Rewind", [](XAdManager& m) { m.vastVideoViewDidRewind(); }, "adManagerDidRewind", true},
        {"WillOpenInAppBrowser", [](XAdManager& m) { m.vastVideoViewWillOpenInAppBrowser(); },
         "adManagerWillOpenInAppBrowser", true},
        {"WillLeaveApplication", [](XAdManager& m) { m.vastVideoViewWillLeaveApplication(); },
         "adManagerWillLeaveAppliation", true},
        {"DidCloseInAppBrowser", [](XAdManager& m) { m.vastVideoViewDidCloseInAppBrowser(); },
         "adManagerDidCloseInAppBrowser", true},
        // The web view agent's.
        {"PageDidLoad", [](XAdManager& m) { m.webViewAgentDidFinishLoad(); }, "adManagerDidLoad", true},
        {"Expand", [](XAdManager& m) { m.webViewAgentDidExpandAdToFrame(platform::Rect(0, 0, 320, 480)); },
         "adDidExpandToFrame 0,0,320,480", false},
        {"Collapse", [](XAdManager& m) { m.webViewAgentDidCollapseAdToFrame(platform::Rect(1, 2, 3, 4)); },
         "adDidCollapseToFrame 1,2,3,4", false},
        {"CustomUrl", [](XAdManager& m) { m.webViewOpenCustomURL(*platform::Url::parse("app://open?x=1")); },
         "adManagerWebViewOpenCustomURL app://open?x=1", true},
        // The image banner view's.
        {"ImageDidLoad", [](XAdManager& m) { m.xStandardBannerAdDidLoad(); }, "adManagerDidLoad", true},
    };
    return cases;
}

using XAdManagerRelayTest = XAdManagerTest;

TEST_F(XAdManagerRelayTest, EachRelayReachesTheDelegateThatImplementsIt) {
    for (const RelayCase& c : relayCases()) {
        SCOPED_TRACE(c.name);
        // With a fresh recorder for each row, comparing the whole list also shows that the relay
        // called no second operation.
        makeManager(kImplementsAll);
        c.call(manager());
        EXPECT_EQ(delegate_->relays, Strings{c.relayed});
        EXPECT_TRUE(delegate_->reports.empty());
        if (c.passesManager) {
            EXPECT_EQ(delegate_->managers, std::vector<const XAdManager*>{&manager()});
        }
    }
}

TEST_F(XAdManagerRelayTest, RelaysToADelegateThatImplementsNothingOrIsGoneDoNothing) {
    for (bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "implements nothing");
        // With no bits set the recorder leaves every operation unset, so the manager has to test
        // each one before calling it.
        makeManager(0);
        if (gone) delegate_.reset();
        for (const RelayCase& c : relayCases()) c.call(manager());
        // These reports take a player or an error and have no row in the table, so they are called
        // one by one.
        manager().prerollDidFinishWithPlayer(platform::MoviePlayerController::create());
        manager().playerDidFinishWithErrorWithPlayer(makeXAdError(XAdErrorMessage::InvalidMovieURL), nullptr);
        manager().webViewAgentDidFailWithError(makeXAdError(XAdErrorMessage::RenderingInterrupted));
        manager().xStandardBannerAdDidFailWithErrorBannerView(makeXAdError(XAdErrorMessage::InvalidImageData));
        // Once the recorder is gone there is no log to read, and getting through the calls without
        // a crash is the whole check.
        if (!gone) {
            EXPECT_TRUE(delegate_->relays.empty());
            EXPECT_TRUE(delegate_->reports.empty());
        }
    }
}

TEST_F(XAdManagerRelayTest, PrerollEndCarriesTheHostsPlayer) {
    const auto hostPlayer = platform::MoviePlayerController::create();
    // The manager is given a different player of its own, so the comparison below can tell that
    // the player passed with the report is the one handed on.
    manager().setMoviePlayerInstance(platform::MoviePlayerController::create());
    manager().prerollDidFinishWithPlayer(hostPlayer);
    EXPECT_EQ(delegate_->relays, Strings{"prerollDidFinishPlayingWithPlayer"});
    EXPECT_EQ(delegate_->players, std::vector<XAdManagerDelegate::MoviePlayerPtr>{hostPlayer});
}

// A player failure reaches the delegate as a normal end of the preroll, with the player but
// without the error. The failure operation only decides whether that happens.
TEST_F(XAdManagerRelayTest, PlayerFailureEndsThePrerollOnlyForADelegateThatHearsFailures) {
    const auto hostPlayer = platform::MoviePlayerController::create();
    const platform::Error failure = platform::Error::make("MediaPlayerErrorDomain", -11800, "failed");
    manager().playerDidFinishWithErrorWithPlayer(failure, hostPlayer);
    EXPECT_EQ(delegate_->relays, Strings{"prerollDidFinishPlayingWithPlayer"});
    EXPECT_EQ(delegate_->players, std::vector<XAdManagerDelegate::MoviePlayerPtr>{hostPlayer});
    EXPECT_TRUE(delegate_->reports.empty()) << "the error is not passed on";

    // Only the failure bit is cleared. The preroll operation is still implemented, so the empty
    // log shows that the manager chose not to call it.
    makeManager(kImplementsAll & ~kImplementsFailure);
    manager().playerDidFinishWithErrorWithPlayer(failure, hostPlayer);
    EXPECT_TRUE(delegate_->relays.empty());
}

TEST_F(XAdManagerRelayTest, RendererFailuresArePassedOnUnchanged) {
    platform::Error pageFailure = platform::Error::make(platform::kURLErrorDomain, -1009, "offline");
    pageFailure.userInfo = {{"NSErrorFailingURLStringKey", "http://cdn.example/"}};
    const platform::Error imageFailure = makeXAdError(XAdErrorMessage::InvalidImageData);
    manager().webViewAgentDidFailWithError(pageFailure);
    manager().xStandardBannerAdDidFailWithErrorBannerView(imageFailure);
    // The received errors are compared instead of the report strings, because those hold just
    // domain, code and description and would not show a lost userInfo.
    EXPECT_EQ(delegate_->errors, (std::vector<std::optional<platform::Error>>{pageFailure, imageFailure}));
}

TEST_F(XAdManagerRelayTest, CommunicatorsDismissalIsTheVideosDismissal) {
    const auto communicatorDelegate = manager().serverCommunicator()->delegate().lock();
    // The delegate comes from a weak pointer and the operation may be unset, so both are checked
    // before the call.
    ASSERT_TRUE(communicatorDelegate && communicatorDelegate->dismissVastViewController);
    communicatorDelegate->dismissVastViewController();
    EXPECT_EQ(delegate_->relays, Strings{"dismissVastVideoView"});
}

// The hook releases the view's manager while one of that manager's own methods is still running. A
// relay must therefore not touch its members after calling the delegate, unless it keeps itself
// alive for the length of the call.
TEST_F(XAdManagerRelayTest, DelegateMayDropTheManagerInsideARelay) {
    for (const RelayCase& c : relayCases()) {
        SCOPED_TRACE(c.name);
        makeManager(kImplementsAll);
        delegate_->during = [this] { view_->manager.reset(); };
        // A weak pointer watches the manager without owning it. A shared one would keep it alive,
        // and the case would no longer be tested.
        std::weak_ptr<XAdManager> watched = view_->manager;
        c.call(manager());
        EXPECT_TRUE(watched.expired());
    }
}

// The render permission: the delegate decides whether a rendered HTML ad is
// shown, and only an allowed ad fires the load's ad-server impression.
class XAdManagerRenderPermissionTest : public XAdManagerTest {
protected:
    void dispatchHtml(bool withImpression = true) {
        nlohmann::json ad = {{"AdType", "text/html"}, {"Text", "<p>ad</p>"}};
        if (withImpression) ad["ImpUrl"] = impressionUrl();
        dispatch(record(nlohmann::json{{"Ad", {ad}}}.dump()));
    }
    std::shared_ptr<platform::WebView> webView = platform::WebView::create();
};

// A delegate without the operation counts as a yes. The return value tells whether the ad is
// shown, and the impression needs both a yes and an ImpUrl: the last row is shown but fires
// nothing.
TEST_F(XAdManagerRenderPermissionTest, DecidesTheImpression) {
    struct Case {
        const char* name;
        unsigned implemented;
        bool answer;
        bool withImpression;
        bool shown;
        size_t impressions;
    };
    const Case cases[] = {
        {"NotAnsweredIsYes", kImplementsAll & ~kImplementsRenderPermission, true, true, true, 1},
        {"Yes", kImplementsAll, true, true, true, 1},
        {"No", kImplementsAll, false, true, false, 0},
        {"YesWithoutImpUrl", kImplementsAll, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(c.implemented);
        delegate_->renderAnswer = c.answer;
        // The server's log runs on across managers, so it is cleared for each row to make the
        // counts start at zero.
        server_.clearLog();
        dispatchHtml(c.withImpression);
        EXPECT_EQ(impressionsFired(), 0u) << "an HTML ad fires nothing before it is allowed";
        EXPECT_EQ(manager().webViewDidFinishRender(webView), c.shown);
        EXPECT_EQ(impressionsFired(), c.impressions);
        // Without the operation the recorder logs neither a web view nor a manager, and calling
        // back() on the empty list would be undefined.
        if (c.implemented & kImplementsRenderPermission) {
            EXPECT_EQ(delegate_->webViews, std::vector<XAdManagerDelegate::WebViewPtr>{webView});
            EXPECT_EQ(delegate_->managers.back(), &manager());
        }
        EXPECT_TRUE(delegate_->reports.empty()) << "the refusal comes back through the agent as 1007";
    }
}

// Starting a load drops the impression URL kept from the ad before it. A page that finishes
// rendering after that is still allowed, but the earlier ad's impression no longer fires.
TEST_F(XAdManagerRenderPermissionTest, NextLoadClearsTheCarriedImpression) {
    dispatchHtml();
    manager().loadAdWithDomainName(domain(), "p", "top", "", "");  // answered 404: a failure
    EXPECT_TRUE(manager().webViewDidFinishRender(webView));
    // The wait lets the failing load end and gives a stray impression time to reach the server
    // before the count.
    waitForLoads();
    EXPECT_EQ(server_.requestsTo("/imp").size(), 0u);
}

// With no record dispatched there is no impression URL to fire, yet the delegate's yes is still
// returned.
TEST_F(XAdManagerRenderPermissionTest, AskedBeforeAnyAnswerFiresNothing) {
    EXPECT_TRUE(manager().webViewDidFinishRender(webView));
    EXPECT_EQ(impressionsFired(), 0u);
}

TEST_F(XAdManagerRenderPermissionTest, DelegateMayDropTheManagerWhileDeciding) {
    dispatchHtml();
    delegate_->during = [this] { view_->manager.reset(); };
    // The shared pointer serves only to get the raw one and is released before the call. That
    // leaves the view as the last owner, so the hook really does give up the manager in the middle
    // of the decision.
    std::shared_ptr<XAdManager> kept = view_->manager;
    XAdManager* raw = kept.get();
    kept.reset();
    EXPECT_TRUE(raw->webViewDidFinishRender(webView));
    EXPECT_FALSE(view_->manager);
    // The impression must fire even though the delegate let go of the manager before answering, so
    // whatever firing it needs has to outlast that call.
    EXPECT_EQ(impressionsFired(), 1u);
}

}  // namespace
}  // namespace brontalzel::test
