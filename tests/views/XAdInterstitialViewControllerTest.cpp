/*
 * These tests pin down how an interstitial view controller stands between its ad view and the app
 * that hosts it. A test pushes an event in through the ad view's delegate, the ad manager's
 * delegate or the controller itself, then reads what came out: the strings recorded in
 * interstitialHost.events, the system log, the view hierarchy and the status bar. Loads end at a
 * fake manager seam that records their arguments. Time is driven by hand: drain() finishes work
 * that is pending, such as a dismissal, and advance() moves the clock past a delay. What is
 * checked before the loop runs is therefore synchronous behaviour. The status bar, log sink and
 * media catalogue are shared state, so looping tests reset what they compare.
 */
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdError.h"
#include "delivery/XAdManagerDelegate.h"
#include "delivery/XAdSlotConfiguration.h"
#include "views/XClickToActionType.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XMRAIDExpandProperties.h"
#include "richmedia/XMRAIDOrientationProperties.h"
#include "vast/XMPMoviePlayer.h"
#include "vast/XVASTVideoView.h"
#include "views/XAdInterstitialTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;
using platform::Application;
using platform::RunLoop;

// Both the ad view and the controller's own view are compared with this value, so changing the
// mask of one of them alone fails the set-up test.
constexpr unsigned kEveryMargin = 63;

// The base fixture supplies the controller, the recording host and the seam; this class adds
// shortcuts for reporting failures.
class XAdInterstitialViewControllerTest : public test::XAdInterstitialTest {
protected:
    // The code is what varies, because the host recorder prints it, as in "didFail(-1009)". The
    // fixed text "failed" matters too: a manager failure is expected to log it as "ZelSDK:
    // failed".
    platform::Error error(int64_t code) { return platform::Error{"NSURLErrorDomain", code, "failed", {}}; }
    // Enters by the ad view's delegate, so a test exercises the same callback as a real failure.
    // The optional lets a test report a failure that carries no error.
    void reportFailure(std::optional<platform::Error> failure) {
        adViewReports()->xAdViewDidFailWithError(interstitialView().get(), std::move(failure));
    }
};

// --- View set-up and loading ---

TEST_F(XAdInterstitialViewControllerTest, TheViewSetUpBuildsOneFullScreenInterstitialAdViewThatReportsToIt) {
    const auto& adView = interstitialView();
    // Fatal on purpose: the lines below read through the pointer and would crash on null.
    ASSERT_TRUE(adView);
    EXPECT_EQ(adView->frame(), platform::Screen::mainScreen().bounds());
    EXPECT_EQ(adView->placementType(), XPlacementTypeInterstitial);
    EXPECT_EQ(adView->mobileAdTypes(), XMobileAdTypeInterstitial);
    EXPECT_EQ(adView->autoresizingMask(), kEveryMargin);
    EXPECT_EQ(controller->view()->autoresizingMask(), kEveryMargin);
    EXPECT_EQ(adView->superview(), controller->view());
    // The ad view holds two delegates, and each must be the controller's own object, or the events
    // sent through it would end up elsewhere.
    EXPECT_EQ(adView->delegate(), controller->adViewDelegate());
    EXPECT_EQ(adView->pDelegate(), controller->subClassEyesDelegate());

    ASSERT_TRUE(controller->orientationProp());
    EXPECT_TRUE(controller->orientationProp()->allowOrientationChange);
    EXPECT_EQ(controller->orientationProp()->forceOrientation, XMRAIDForceOrientationNone);
    EXPECT_FALSE(controller->useCustomClose());
    EXPECT_FALSE(controller->closeButton());
    EXPECT_EQ(controller->orientationWhileLeaving(), platform::kInterfaceOrientationPortrait);
    EXPECT_TRUE(controller->prefersStatusBarHidden());
    EXPECT_EQ(Controller::brontalZelSDKVersion(), "Ver 2.2.3");
}

TEST_F(XAdInterstitialViewControllerTest, TheControllerLeavesTheEventsNoInterstitialHostHearsUnimplemented) {
    const auto reports = adViewReports();
    // A delegate's callbacks are slots that test false while unset. Leaving these four empty is
    // how the controller declares that it does not take part in those events.
    EXPECT_FALSE(reports->interstitialAdDismissedOnMemoryWarning);
    EXPECT_FALSE(reports->xAdDidExpand);
    EXPECT_FALSE(reports->xAdDidCollapse);
    EXPECT_FALSE(reports->xAdViewPrerollDidFinishWithPlayer);
}

TEST_F(XAdInterstitialViewControllerTest, AClickToActionTheHostPassesBackRunsOnTheControllersAdView) {
    auto& application = platform::Application::sharedApplication();
    application.registerURLSchemeHandler("itms-apps", [](const platform::Url&) { return true; });
    // The address travels in the parameter map under XParameterCommandURL and has to come out of
    // the shared application unchanged.
    controller->performClickToAction(XClickToActionTypeStore, {{XParameterCommandURL, "itms-apps://app/42"}});
    EXPECT_EQ(application.openedURLs(), std::vector<std::string>{"itms-apps://app/42"});
}

// One way to call load. The last two fields hold what the manager should receive, so a keyword
// that slipped into the query string, or the reverse, would fail the case.
struct LoadCase {
    const char* form;
    std::function<void(XAdInterstitialViewController&)> load;
    const char* keywords;
    const char* queryString;
};

TEST_F(XAdInterstitialViewControllerTest, EveryLoadFormLoadsThroughTheControllersOwnAdView) {
    const LoadCase cases[] = {
        {"three", [](auto& c) { c.loadWithDomainName("ads.example", "page", "pos"); }, "", ""},
        {"keywords", [](auto& c) { c.loadWithDomainNamePageNameAdPositionKeywords("ads.example", "page", "pos", "k"); },
         "k", ""},
        {"query",
         [](auto& c) { c.loadWithDomainNamePageNameAdPositionQueryString("ads.example", "page", "pos", "q=1"); }, "",
         "q=1"},
        {"five", [](auto& c) { c.loadWithDomainName("ads.example", "page", "pos", "k", "q=1"); }, "k", "q=1"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.form);
        // Without this the second case would count two loads, and front() would still be the
        // record of the first.
        seam->loads.clear();
        c.load(*controller);
        ASSERT_EQ(seam->loadCount(), 1u);
        const auto& load = seam->loads.front();
        // Comparing pointers proves that the load went through the manager of the controller's ad
        // view and not through one made for the call.
        EXPECT_EQ(load.manager, interstitialView()->adManager().get());
        EXPECT_EQ(load.domainName, "ads.example");
        EXPECT_EQ(load.pageName, "page");
        EXPECT_EQ(load.adPosition, "pos");
        EXPECT_EQ(load.keywords, c.keywords);
        EXPECT_EQ(load.queryString, c.queryString);
    }
}

TEST_F(XAdInterstitialViewControllerTest, AnInterstitialKeepsNoRefreshTimerAfterItsAd) {
    // Chosen before the load, because the seam needs to know its answer when the load arrives. The
    // timer check means something only once an ad has been shown.
    seam->answer = test::FakeAdManagerSeam::Answer::showAd;
    controller->loadWithDomainName("ads.example", "page", "pos");
    EXPECT_FALSE(interstitialView()->adRefreshTimer());
}

TEST_F(XAdInterstitialViewControllerTest, TheHostsSlotSettingsReachTheAdViewAtEachLoadAndNoneLeaveItsOwn) {
    const auto own = interstitialView()->slotConfiguration();
    ASSERT_TRUE(own);
    // The host has set no configuration yet, so this load must leave the ad view's own one in
    // place instead of overwriting it with nothing.
    controller->loadWithDomainName("ads.example", "page", "pos");
    EXPECT_EQ(interstitialView()->slotConfiguration(), own);

    const auto hosts = XAdSlotConfiguration::create();
    // The test loads again before looking, since the hand-over is promised at a load. The
    // comparison is by identity: the ad view has to hold the host's object itself.
    controller->setSlotConfiguration(hosts);
    controller->loadWithDomainName("ads.example", "page", "pos");
    EXPECT_EQ(interstitialView()->slotConfiguration(), hosts);
}

TEST_F(XAdInterstitialViewControllerTest, LoadingAgainAfterACloseTapPutsTheSameAdViewBackInFrontAndLoads) {
    present();
    const auto adView = interstitialView();
    reportLoad(XMobileAdSubTypeImage);
    controller->closeInterstitialAd();
    // Lets the dismissal finish. The assertion after it is the precondition of this test: if the
    // ad view were still in the hierarchy, finding it there later would prove nothing.
    RunLoop::main().drain();
    ASSERT_FALSE(adView->superview());

    controller->loadWithDomainName("ads.example", "page", "pos");
    EXPECT_EQ(interstitialView(), adView);
    EXPECT_EQ(adView->superview(), controller->view());
    // The last subview is drawn on top, so being at the back of the list means that nothing left
    // over from the first ad covers this one.
    EXPECT_EQ(controller->view()->subviews().back(), adView);
    // The earlier reportLoad() call does not pass through the seam, so the single load counted is
    // the one made after the close.
    EXPECT_EQ(seam->loadCount(), 1u);
}

// --- Did-load: the host's cue to present ---

struct DidLoadCase {
    // A mediated load is expected to give the host nil in place of the controller and to leave the
    // status bar visible.
    bool mediated;
    const char* heard;
    bool statusBarHidden;
};

TEST_F(XAdInterstitialViewControllerTest, ALoadGivesTheHostTheControllerAndHidesTheStatusBarUnlessMediated) {
    const DidLoadCase cases[] = {
        {false, "didLoad(controller)", true},
        {true, "didLoad(nil)", false},
    };
    for (const DidLoadCase& c : cases) {
        SCOPED_TRACE(c.mediated);
        // The first case ends with the bar hidden. Unless it is shown again, the mediated case
        // would find it hidden and fail for the wrong reason.
        Application::sharedApplication().setStatusBarHidden(false);
        interstitialHost.events.clear();
        reportLoad(XMobileAdSubTypeRichMediaInterstitial, c.mediated);
        EXPECT_EQ(interstitialHost.events, Strings{c.heard});
        EXPECT_EQ(Application::sharedApplication().isStatusBarHidden(), c.statusBarHidden);
    }
    EXPECT_EQ(interstitialHost.strangers, 0);
}

TEST_F(XAdInterstitialViewControllerTest, AHostPresentsTheControllerWhenItHearsTheLoad) {
    // The host presents from inside the callback, so the presentation begins while the load report
    // is still on the stack. The controller has to cope with that re-entry; the drain afterwards
    // completes the presentation.
    interstitialHost.onLoad = [this](XAdInterstitialViewController* loaded) {
        root->presentViewController(loaded->sharedInterstitialController(), true, nullptr);
    };
    reportLoad(XMobileAdSubTypeRichMediaInterstitial);
    RunLoop::main().drain();
    EXPECT_TRUE(presented());
}

TEST_F(XAdInterstitialViewControllerTest, AMediatedAdForAHostWithoutTheLoadCallbackOnlyWritesTheSystemLog) {
    // Dropping takes a pointer to one callback member, so this host lacks the load callback and
    // keeps its others.
    interstitialHost.drop(&test::RecordingInterstitialHost::Protocol::xAdInterstitialDidLoad);
    EXPECT_FALSE(hostingReports()->isRequiredDelegateImplementedByPublisher());
    reportLoad(XMobileAdSubTypeImage, /*mediated=*/true);

    // With nobody to receive the mediated ad, handling ends at this log line: the status bar
    // stays, no close button is added and the host hears nothing.
    EXPECT_EQ(systemLines(), Strings{"Required delegate xAdInterstitialDidLoad is not implemented."});
    EXPECT_FALSE(Application::sharedApplication().isStatusBarHidden());
    EXPECT_TRUE(closeButtons().empty());
    EXPECT_TRUE(interstitialHost.events.empty());
}

TEST_F(XAdInterstitialViewControllerTest, TheRequiredDelegateQuestionFollowsTheHostsLoadCallback) {
    // The answer has to be worked out at the time of asking. Here it changes from yes to no when
    // the callback goes, with no new setDelegate() call in between, and a missing delegate also
    // means no.
    EXPECT_TRUE(hostingReports()->isRequiredDelegateImplementedByPublisher());
    interstitialHost.drop(&test::RecordingInterstitialHost::Protocol::xAdInterstitialDidLoad);
    EXPECT_FALSE(hostingReports()->isRequiredDelegateImplementedByPublisher());
    controller->setDelegate({});
    EXPECT_FALSE(hostingReports()->isRequiredDelegateImplementedByPublisher());
}

// --- Failure ---

TEST_F(XAdInterstitialViewControllerTest, ACancelledLoadIsDroppedWithoutTrace) {
    present();
    // On Apple platforms -999 in this domain means that the request was cancelled, which the
    // controller treats as no failure at all.
    reportFailure(error(-999));
    // Five seconds is longer than the one and three second dismissal delays used elsewhere in
    // these tests, so a dismissal scheduled by mistake would have happened by now.
    RunLoop::main().advance(5.0);
    EXPECT_TRUE(interstitialHost.events.empty());
    EXPECT_TRUE(presented());
}

TEST_F(XAdInterstitialViewControllerTest, AFailureReachesTheHostAtOnceAndDismissesOneSecondLaterWithoutADismissedCall) {
    present();
    reportFailure(makeXAdError(XAdErrorMessage::NoAdRecievedFromServer));
    // Checked before the loop runs, so the host must be told inside the failure call itself.
    EXPECT_EQ(interstitialHost.events, Strings{"didFail(1002)"});

    // The two steps bracket the delay: at 0.99 s the controller is still up, and 0.99 + 0.01 =
    // 1.00 s is when the dismissal starts. The drain then lets it finish.
    RunLoop::main().advance(0.99);
    EXPECT_TRUE(presented());
    RunLoop::main().advance(0.01);
    RunLoop::main().drain();
    EXPECT_FALSE(presented());
    // The list is unchanged after the dismissal: on this path the failure is the host's notice,
    // and no "dismissed" follows.
    EXPECT_EQ(interstitialHost.events, Strings{"didFail(1002)"});
}

// Each delayed action of a failed load, and a new load inside its delay:
// the next ad must not go with the failed one.
TEST_F(XAdInterstitialViewControllerTest, ANewLoadCancelsTheFailedLoadsDelayedDismissal) {
    // Each case pairs a way to fail with the delay that path waits before dismissing: one second
    // for the two ad view reports, three for the ad manager.
    struct Case {
        const char* name;
        std::function<void()> fail;
        double delay;
    };
    const std::vector<Case> cases = {
        {"ad view failure", [this] { reportFailure(error(-1001)); }, 1.0},
        {"no ad", [this] { controller->xAdViewDidReceiveNoAd(interstitialView().get()); }, 1.0},
        {"ad manager failure",
         [this] { controller->adManagerDelegate()->adManagerDidFailWithError(error(-1001)); }, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        present();
        // Emptied for each case so that the count of one below covers this failure and not those
        // of earlier cases.
        interstitialHost.events.clear();
        c.fail();
        // Arrives with no time passed since the failure, so the dismissal is still pending and has
        // to be cancelled by the load.
        controller->loadWithDomainName("ads.example", "page", "pos");
        // Runs half a second past the delay, to 1.5 s, 1.5 s and 3.5 s in turn. A dismissal that
        // survived the new load would fire within that time.
        RunLoop::main().advance(c.delay + 0.5);
        RunLoop::main().drain();
        EXPECT_TRUE(presented());
        EXPECT_EQ(interstitialHost.events.size(), 1u) << "only the failure";
        // The controller is still presented at this point, so it is taken down through root;
        // otherwise the next case could not present it afresh.
        root->dismissViewControllerAnimated(false, nullptr);
        RunLoop::main().drain();
    }
}

TEST_F(XAdInterstitialViewControllerTest, AFailureWithoutAnErrorReachesTheHostAsNone) {
    // A missing error has its own recorded form, "nil", which shows that the controller passes the
    // absence on and does not invent an error.
    reportFailure(std::nullopt);
    EXPECT_EQ(interstitialHost.events, Strings{"didFail(nil)"});
}

TEST_F(XAdInterstitialViewControllerTest, AFailureBeforeAnyPresentationDismissesNothing) {
    reportFailure(error(-1009));
    // The delayed step runs here although there is nothing to dismiss, and must do nothing. Both
    // ends of the presentation link are checked, the controller's and root's.
    RunLoop::main().advance(1.0);
    EXPECT_FALSE(controller->presentingViewController());
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(interstitialHost.events, Strings{"didFail(-1009)"});
}

// --- Render permission ---

struct RenderCase {
    // With hostAsks false the callback is removed, so hostAnswer has no one to give it. The
    // expected button follows the web view and not the host's answer: "host says no" returns false
    // yet still gets a button, while "no web view" returns true and gets none.
    const char* name;
    bool hostAsks;
    bool hostAnswer;
    bool withWebView;
    bool answer;
    bool button;
};

TEST_F(XAdInterstitialViewControllerTest, TheHostDecidesWhetherTheRenderedAdShowsAndARenderedAdGetsItsCloseButton) {
    const RenderCase cases[] = {
        {"host says yes", true, true, true, true, true},
        {"host says no", true, false, true, false, true},
        {"host does not ask", false, false, true, true, true},
        {"no web view", true, true, false, true, false},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases must not inherit from one another: a callback dropped for "host does not ask" or a
        // close button already added would spoil the case after it.
        restart();
        if (!c.hostAsks) {
            interstitialHost.drop(
                &test::RecordingInterstitialHost::Protocol::xAdInterstitialViewControllerShouldDisplayAdOnWebViewFinishRender);
        }
        interstitialHost.displayAnswer = c.hostAnswer;
        const auto webView = c.withWebView ? platform::WebView::create() : nullptr;
        EXPECT_EQ(reportRender(XMobileAdSubTypeRichMediaInterstitial, webView), c.answer);
        EXPECT_EQ(closeButtons().size(), c.button ? 1u : 0u);
    }
}

// --- Dismissal paths ---

TEST_F(XAdInterstitialViewControllerTest, TheCloseButtonHidesTheAdEmptiesTheViewAndTellsTheHostBeforeTheDismissalEnds) {
    present();
    reportRender(XMobileAdSubTypeRichMediaInterstitial, platform::WebView::create());
    // The ad view and its emitter are fetched before the tap, so that the checks after it look at
    // the very objects that were on screen.
    const auto adView = interstitialView();
    const auto emitter = adView->eventEmitter();
    ASSERT_EQ(closeButtons().size(), 1u);
    // Discards what the steps so far may have recorded, leaving the tap as the source of what is
    // compared.
    interstitialHost.events.clear();

    closeButtons().front()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);

    EXPECT_FALSE(Application::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(emitter->state(), XMRAIDStateHidden);
    EXPECT_TRUE(controller->view()->subviews().empty());
    EXPECT_FALSE(controller->closeButton());
    EXPECT_EQ(interstitialHost.events, Strings{"dismissed"});
    // One flag is kept for each "dismissed" call. True means that the controller was still
    // presented when the host was told; the tests of a video's end expect false here.
    EXPECT_EQ(interstitialHost.dismissedWhilePresented, std::vector<bool>{true});
    EXPECT_TRUE(controller->isBeingDismissed());
    RunLoop::main().drain();
    EXPECT_FALSE(presented());
    // The ad view stays with the controller for the next load.
    EXPECT_EQ(interstitialView(), adView);
}

TEST_F(XAdInterstitialViewControllerTest, TheAdsOwnCloseEmptiesTheViewAndDismissesWithoutTouchingTheState) {
    present();
    Application::sharedApplication().setStatusBarHidden(true);
    const auto emitter = interstitialView()->eventEmitter();
    // Gives the state a known value first, so that it can be seen to stay put. The close button,
    // by contrast, moves the state to hidden.
    emitter->setState(XMRAIDStateDefault, nullptr);

    hostingReports()->XInterstitialAdDidClose(interstitialView().get());

    EXPECT_FALSE(Application::sharedApplication().isStatusBarHidden());
    EXPECT_TRUE(controller->view()->subviews().empty());
    EXPECT_EQ(emitter->state(), XMRAIDStateDefault);
    // Already recorded before the drain, so on this path as well the host hears of the close while
    // the dismissal is still running.
    EXPECT_EQ(interstitialHost.events, Strings{"dismissed"});
    RunLoop::main().drain();
    EXPECT_FALSE(presented());
}

TEST_F(XAdInterstitialViewControllerTest, AVideoEndTellsTheHostOnlyOnceTheDismissalHasFinished) {
    present();
    Application::sharedApplication().setStatusBarHidden(true);
    adViewReports()->interstitialAdDismissed(interstitialView().get());

    EXPECT_FALSE(Application::sharedApplication().isStatusBarHidden());
    // Still empty here, because the call to the host waits for the dismissal to complete. The
    // status bar does not wait and is back already.
    EXPECT_TRUE(interstitialHost.events.empty());
    RunLoop::main().drain();
    EXPECT_FALSE(presented());
    EXPECT_EQ(interstitialHost.events, Strings{"dismissed"});
    EXPECT_EQ(interstitialHost.dismissedWhilePresented, std::vector<bool>{false});
}

TEST_F(XAdInterstitialViewControllerTest, AVideoEndDismissesWhatTheControllerPresentsFirstThenTheController) {
    present();
    const auto sheet = test::RecordingController::create("sheet", log);
    controller->presentViewController(sheet, false, nullptr);
    RunLoop::main().drain();
    // Removes the entries written while the sheet was being presented, so the log compared below
    // holds the dismissals alone.
    log->clear();

    adViewReports()->interstitialAdDismissed(interstitialView().get());
    RunLoop::main().drain();

    EXPECT_FALSE(sheet->presentingViewController());
    EXPECT_FALSE(presented());
    // The order is the point of the test: the sheet goes first, and root appears once the
    // controller beneath the sheet has gone too.
    EXPECT_EQ(*log, (Strings{"sheet disappears animated", "root appears animated"}));
    EXPECT_EQ(interstitialHost.events, Strings{"dismissed"});
    EXPECT_EQ(interstitialHost.dismissedWhilePresented, std::vector<bool>{false});
}

struct MemoryWarningCase {
    // The two flags say which callbacks the host keeps, and heard lists the calls in order. A host
    // with both hears the memory warning before the dismissal; one with neither is still
    // dismissed, silently.
    const char* name;
    bool hearsMemoryWarning;
    bool hearsDismissed;
    Strings heard;
};

TEST_F(XAdInterstitialViewControllerTest, TheAdViewsMemoryWarningTellsTheHostWhatItImplementsOnceDismissed) {
    const MemoryWarningCase cases[] = {
        {"both", true, true, {"didDismissOnMemoryWarning", "dismissed"}},
        {"memory warning only", true, false, {"didDismissOnMemoryWarning"}},
        {"dismissed only", false, true, {"dismissed"}},
        {"neither", false, false, {}},
    };
    using Protocol = test::RecordingInterstitialHost::Protocol;
    for (const MemoryWarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (!c.hearsMemoryWarning) interstitialHost.drop(&Protocol::xAdInterstitialDidDismissOnMemoryWarning);
        if (!c.hearsDismissed) interstitialHost.drop(&Protocol::xAdInterstitialDismissed);
        present();
        adViewReports()->xAdViewDidDismissOnMemoryWarning(interstitialView().get());
        // Nothing may reach the host before the loop has finished the dismissal.
        EXPECT_TRUE(interstitialHost.events.empty());
        RunLoop::main().drain();
        EXPECT_FALSE(presented());
        EXPECT_EQ(interstitialHost.events, c.heard);
    }
}

TEST_F(XAdInterstitialViewControllerTest, TheDevicesMemoryWarningDismissesReleasesAndTellsTheHostOnce) {
    present();
    interstitialView()->setMobileAdSubTypes(XMobileAdSubTypeRichMediaInterstitial);
    interstitialView()->setEnterForegroundNotification();
    const std::weak_ptr<XAdView> adView = interstitialView();

    // Goes in through the application, not through the ad view's delegate, so the controller's own
    // reaction to the warning is what runs.
    Application::sharedApplication().simulateMemoryWarning();
    EXPECT_EQ(systemLines().front(), "Device is low on memory");
    RunLoop::main().drain();

    EXPECT_FALSE(presented());
    // Comparing the whole list also rules out a second round of calls, which could arise if the ad
    // view and the controller both reported the same warning.
    EXPECT_EQ(interstitialHost.events, (Strings{"didDismissOnMemoryWarning", "dismissed"}));
    EXPECT_FALSE(controller->xadView());
    EXPECT_FALSE(controller->orientationProp());

    // An empty controller: loads go nowhere.
    controller->loadWithDomainName("ads.example", "page", "pos");
    // After the release there is no ad view to load through. The call must return quietly, without
    // a crash and without reaching a manager.
    EXPECT_EQ(seam->loadCount(), 0u);
}

// --- What the ad view itself sends ---

TEST_F(XAdInterstitialViewControllerTest, TheAdsCommandsReachTheControllerThroughItsAdView) {
    present();
    interstitialView()->setMobileAdSubTypes(XMobileAdSubTypeRichMediaInterstitial);
    XMRAIDOrientationProperties rules;
    rules.allowOrientationChange = false;
    rules.forceOrientation = XMRAIDForceOrientationLandscape;
    interstitialView()->setOrientationPropertiesWith(rules, nullptr);
    // The rules were set on the ad view and are read back from the controller, so they must have
    // crossed between the two.
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 24u);

    interstitialView()->setExpandPropertiesWithDict(XMRAIDExpandProperties{});
    EXPECT_TRUE(controller->closeButton());

    interstitialView()->collapseToFrame(platform::Rect());
    // Collapsing acts as a close for an interstitial. That the list holds a single entry also
    // shows that the orientation and expand commands told the host nothing.
    EXPECT_EQ(interstitialHost.events, Strings{"dismissed"});
    RunLoop::main().drain();
    EXPECT_FALSE(presented());
}

TEST_F(XAdInterstitialViewControllerTest, ADeviceLockMakesTheAdViewDismissTheControllerShowingIt) {
    present();
    interstitialView()->setMobileAdSubTypes(XMobileAdSubTypeRichMediaInterstitial);
    interstitialView()->onDeviceScreenLock();
    RunLoop::main().drain();
    EXPECT_FALSE(presented());
    // Unlike the other dismissals of a shown ad, this one goes without any call to the host.
    EXPECT_TRUE(interstitialHost.events.empty());
}

// --- Relays ---

struct RelayCase {
    // heard is the recorder's text with the arguments included, so a changed value fails as surely
    // as a missing call. Taking the delegate and view as parameters lets one table serve a full
    // host, an empty one and no delegate.
    const char* heard;
    std::function<void(XAdViewDelegate&, XAdView*)> report;
};

// The lambda that needs the URL captures it by value, because the table outlives this function.
// The arguments differ between cases, such as 4.5 for a skip and 2.25 for a pause, so a mix-up of
// two relays shows.
std::vector<RelayCase> relayCases() {
    const auto url = *platform::Url::parse("app://open/thing");
    return {
        {"didClick", [](auto& d, auto* v) { d.xAdViewDidClickOnAd(v); }},
        {"didExitFullScreen", [](auto& d, auto* v) { d.xAdViewDidExitFullScreen(v); }},
        {"didEnterFullScreen", [](auto& d, auto* v) { d.xAdViewDidEnterFullScreen(v); }},
        {"didSkipVideo(4.5)", [](auto& d, auto* v) { d.xAdViewDidSkipVideo(v, 4.5); }},
        {"didFinishQuartile(1)", [](auto& d, auto* v) { d.xAdViewDidFinishQuartile(v, 1); }},
        {"didPauseVideo(2.25)", [](auto& d, auto* v) { d.xAdViewDidPauseVideo(v, 2.25); }},
        {"didResume(3)", [](auto& d, auto* v) { d.xAdViewDidResume(v, 3.0); }},
        {"didRewind", [](auto& d, auto* v) { d.xAdViewDidRewind(v); }},
        {"willCloseInAppBrowser", [](auto& d, auto* v) { d.xAdViewWillCloseInAppBrowser(v); }},
        {"willOpenInInAppBrowser", [](auto& d, auto* v) { d.xAdViewWillOpenInInAppBrowser(v); }},
        {"willLeaveApplication", [](auto& d, auto* v) { d.xAdViewWillLeaveApplication(v); }},
        {"shouldHandleClickToAction(3,number=555)",
         [](auto& d, auto* v) { d.xAdViewShouldHandleClickToActionParameters(v, 3, {{"number", "555"}}); }},
        {"shouldHandleCustomURL(app://open/thing)", [url](auto& d, auto* v) { d.xAdViewShouldHandleCustomURL(v, url); }},
        {"handleInstreamHTML(<p>ad</p>)", [](auto& d, auto* v) { d.xAdViewHandleInstreamHTMLAdRequest(v, "<p>ad</p>"); }},
    };
}

TEST_F(XAdInterstitialViewControllerTest, EveryRelayReachesTheHostWithTheControllerAndTheValuesUnchanged) {
    for (const RelayCase& c : relayCases()) {
        SCOPED_TRACE(c.heard);
        interstitialHost.events.clear();
        c.report(*adViewReports(), interstitialView().get());
        EXPECT_EQ(interstitialHost.events, Strings{c.heard});
    }
    EXPECT_EQ(interstitialHost.strangers, 0);
}

TEST_F(XAdInterstitialViewControllerTest, ARelayTheHostDoesNotImplementIsDroppedAndTheOthersStillArrive) {
    interstitialHost.drop(&test::RecordingInterstitialHost::Protocol::xAdInterstitialDidExitFullScreen);
    adViewReports()->xAdViewDidEnterFullScreen(interstitialView().get());
    adViewReports()->xAdViewDidExitFullScreen(interstitialView().get());
    adViewReports()->xAdViewDidEnterFullScreen(interstitialView().get());
    // Three reports go in and two come out: the dropped exit in the middle leaves no entry and
    // does not stop the enter that follows it.
    EXPECT_EQ(interstitialHost.events, (Strings{"didEnterFullScreen", "didEnterFullScreen"}));
}

TEST_F(XAdInterstitialViewControllerTest, AHostThatImplementsNothingHearsNothingAndTheQuestionsAnswerYes) {
    interstitialHost.dropAll();
    for (const RelayCase& c : relayCases()) c.report(*adViewReports(), interstitialView().get());
    reportLoad(XMobileAdSubTypeRichMediaInterstitial);
    reportFailure(error(-1001));
    // With no callback to ask, the answer falls back to yes, so an ad is shown and a click is
    // acted on unless a host objects.
    EXPECT_TRUE(reportRender(XMobileAdSubTypeRichMediaInterstitial, platform::WebView::create()));
    EXPECT_TRUE(adViewReports()->xAdViewShouldHandleClickToActionParameters(interstitialView().get(), 1, {}));
    // Covers the one-second dismissal that the failure above has scheduled, so its delayed step is
    // also shown to call nobody.
    RunLoop::main().advance(1.0);
    EXPECT_TRUE(interstitialHost.events.empty());
}

TEST_F(XAdInterstitialViewControllerTest, WithoutADelegateEveryCallbackIsDroppedAndTheQuestionsAnswerYes) {
    // Differs from the host that implements nothing: there a delegate exists with its callbacks
    // unset, here there is none to look at. Both have to give the same result.
    controller->setDelegate({});
    for (const RelayCase& c : relayCases()) c.report(*adViewReports(), interstitialView().get());
    EXPECT_TRUE(reportRender(XMobileAdSubTypeRichMediaInterstitial, platform::WebView::create()));
    EXPECT_TRUE(adViewReports()->xAdViewShouldHandleClickToActionParameters(interstitialView().get(), 1, {}));
    EXPECT_TRUE(interstitialHost.events.empty());
}

TEST_F(XAdInterstitialViewControllerTest, TheHostsClickToActionAnswerIsTheAdViews) {
    // No is tried first because yes is also the default answer; a controller that ignored the host
    // would pass with yes alone.
    interstitialHost.clickToActionAnswer = false;
    EXPECT_FALSE(adViewReports()->xAdViewShouldHandleClickToActionParameters(interstitialView().get(), 2, {}));
    interstitialHost.clickToActionAnswer = true;
    EXPECT_TRUE(adViewReports()->xAdViewShouldHandleClickToActionParameters(interstitialView().get(), 2, {}));
}

struct HandOverCase {
    const char* name;
    bool implemented;
    const char* logLine;
};

TEST_F(XAdInterstitialViewControllerTest, ACustomLinkWritesItsSystemLogLineWhetherOrNotTheHostHandlesIt) {
    // The order matters. The callback is dropped inside the loop and not restored, so the case
    // that needs it has to come first.
    const HandOverCase cases[] = {
        {"handled", true, "CustomURLScheme \"app://\" found. Publisher will handle customURL, Terminating SDK Flow."},
        {"not handled", false, "Publisher did not handle the customURLScheme \"app://\". Ignoring the request."},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.implemented) {
            interstitialHost.drop(
                &test::RecordingInterstitialHost::Protocol::xAdInterstitialViewControllerShouldHandleCustomURL);
        }
        platform::LogSink::clear();
        interstitialHost.events.clear();
        adViewReports()->xAdViewShouldHandleCustomURL(interstitialView().get(), *platform::Url::parse("app://x"));
        EXPECT_EQ(systemLines(), Strings{c.logLine});
        EXPECT_EQ(interstitialHost.events.size(), c.implemented ? 1u : 0u);
    }
}

TEST_F(XAdInterstitialViewControllerTest, InstreamHTMLForAHostWithoutTheCallbackWritesTheSystemLogOnly) {
    adViewReports()->xAdViewHandleInstreamHTMLAdRequest(interstitialView().get(), "<b>");
    // A host with the callback gets the HTML and no log line; the same request is then repeated
    // after the callback is gone.
    EXPECT_TRUE(systemLines().empty());

    interstitialHost.drop(
        &test::RecordingInterstitialHost::Protocol::xAdInterstitialViewControllerHandleInstreamHTMLAdRequest);
    adViewReports()->xAdViewHandleInstreamHTMLAdRequest(interstitialView().get(), "<b>");
    EXPECT_EQ(systemLines(), Strings{"ZelSDK: Instream Ad Request detected. Please implement delegate - "
                                     "handleInstreamHTMLAdRequest to retrieve the html string. Terminating SDK flow."});
}

TEST_F(XAdInterstitialViewControllerTest, LeavingTheApplicationForgetsTheCloseButtonButLeavesItOnScreen) {
    reportLoad(XMobileAdSubTypeImage);
    // The test keeps its own reference, since the controller's becomes null below and the button's
    // place in the hierarchy must still be checked.
    const auto button = controller->closeButton();
    ASSERT_TRUE(button);
    adViewReports()->xAdViewWillLeaveApplication(interstitialView().get());
    EXPECT_FALSE(controller->closeButton());
    EXPECT_EQ(button->superview(), controller->view());
}

// --- Release ---

TEST_F(XAdInterstitialViewControllerTest, ReleasingStopsAPlayingVideoAndDropsAllButTheDelegateAndTheCloseButton) {
    // The player needs a known medium to play, here one of 30 seconds. The catalogue is static, so
    // the last line of this test clears it again for others.
    platform::MoviePlayerController::registerMedia("http://ads.example/ad.mp4", 30.0);
    const auto player = platform::MoviePlayerController::create(platform::Url::parse("http://ads.example/ad.mp4"));
    player->play();
    RunLoop::main().drain();
    // Playback has to be running at this point; a player that had not started could not show that
    // the release stops it.
    ASSERT_EQ(player->playbackState(), platform::kMoviePlaybackStatePlaying);
    const auto wrapper = XMPMoviePlayer::create();
    wrapper->setMobileAdSubTypes(XMobileAdSubTypeVideoInterstitial);
    wrapper->setMoviePlayerController(player);
    const auto videoView = XVASTVideoView::create();
    videoView->addSubview(wrapper);
    // A plain view goes in ahead of the video view, so the release has to get past a subview
    // without video. The player then sits three levels down: ad view, video view, wrapper, player.
    interstitialView()->addSubview(platform::View::create());
    interstitialView()->addSubview(videoView);
    reportLoad(XMobileAdSubTypeImage);
    controller->setSlotConfiguration(XAdSlotConfiguration::create());
    const auto button = controller->closeButton();

    controller->releaseMemory();

    // The test's own reference keeps the player alive, so its state can still be read after the
    // wrapper has let go of it.
    EXPECT_EQ(player->playbackState(), platform::kMoviePlaybackStateStopped);
    EXPECT_FALSE(wrapper->moviePlayerController());
    EXPECT_FALSE(controller->xadView());
    EXPECT_FALSE(controller->slotConfiguration());
    EXPECT_FALSE(controller->orientationProp());
    EXPECT_TRUE(controller->delegate());
    EXPECT_EQ(controller->closeButton(), button);
    platform::MoviePlayerController::resetMediaCatalogue();
}

TEST_F(XAdInterstitialViewControllerTest, ADestroyedControllerTakesItsAdViewWithItAndItsDelayedDismissalIsDropped) {
    // Weak, so that the test does not keep the ad view alive itself; its expiry then shows that
    // nothing else holds it once the controller is gone.
    const std::weak_ptr<XAdView> adView = interstitialView();
    reportFailure(error(-1001));
    controller.reset();
    EXPECT_TRUE(adView.expired());
    // Passes the moment when the failure's dismissal was due. There is nothing left to compare:
    // the test passes if that step does not touch the destroyed controller.
    RunLoop::main().advance(1.0);
}

// --- Operations nothing in the library sends ---

TEST_F(XAdInterstitialViewControllerTest, TheUnusedManagerAndNoAdReportsStillActAsDeclared) {
    present();
    controller->adManagerDidLoad(nullptr);
    controller->xAdViewDidReceiveNoAd(interstitialView().get());
    // A missing ad reaches the host as an ordinary failure, with the same code 1002 that the
    // NoAdRecievedFromServer error produced earlier.
    EXPECT_EQ(interstitialHost.events, (Strings{"didLoad(controller)", "didFail(1002)"}));
    EXPECT_EQ(systemLines(), Strings{"\n\nNo Ad Received"});
    RunLoop::main().advance(1.0);
    RunLoop::main().drain();
    EXPECT_FALSE(presented());
    // This path does end in a "dismissed" call, in contrast to a failure reported by the ad view.
    EXPECT_EQ(interstitialHost.events.back(), "dismissed");

    interstitialHost.events.clear();
    platform::LogSink::clear();
    present();
    controller->adManagerDidFailWithError(error(-1001));
    EXPECT_EQ(systemLines(), Strings{"ZelSDK: failed"});
    // A manager failure waits three seconds, not one, before it dismisses and tells the host.
    RunLoop::main().advance(3.0);
    EXPECT_EQ(interstitialHost.events, (Strings{"didFail(-1001)", "dismissed"}));
    // The answer depends on the controller's sub-type: no before one is set, and yes for the
    // redirect banner set next.
    EXPECT_FALSE(controller->isMRAID());
    controller->setMobileAdSubTypes(XMobileAdSubTypeRedirectHTMLBanner);
    EXPECT_TRUE(controller->isMRAID());
}

}  // namespace
}  // namespace brontalzel
