/*
 * Checks how an ad view suspends, tears down and reloads when its surroundings change: device
 * lock, background and foreground, memory warnings, removal from its superview and destruction.
 * Events are posted through the shared application, device and notification centre, and work the
 * view defers to the main run loop happens only when a test drains or advances that loop. The
 * seam's loadCount() and its list of managers show whether a reload took place and whether it used
 * a new manager. Where order matters, content views and controllers write into one shared log,
 * which tests clear after their set-up.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XGlobalConfiguration.h"
#include "delivery/XNetworkManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgent.h"
#include "views/ViewsTest.h"
#include "views/XAdInterstitialViewController.h"
#include "views/XMRAIDBannerView.h"
#include "views/XExpandedViewController.h"
#include "views/XInAppBrowser.h"

namespace brontalzel {
namespace {

using Answer = test::FakeAdManagerSeam::Answer;
using Strings = std::vector<std::string>;

// A content view that writes down when it leaves its superview.
class LeavingView : public platform::View {
public:
    // The constructor is private, so std::make_shared cannot reach it and the pointer is built
    // from new.
    static std::shared_ptr<LeavingView> create(std::shared_ptr<Strings> log) {
        return std::shared_ptr<LeavingView>(new LeavingView(std::move(log)));
    }
    void willMoveToSuperview(const std::shared_ptr<platform::View>& superview) override {
        // A null superview means removal; being added to a parent is not logged. The log is shared
        // with the recording controllers, so the removal can be placed before or after their
        // appearances.
        if (!superview) log_->push_back("content leaves");
    }

private:
    explicit LeavingView(std::shared_ptr<Strings> log) : View(platform::Rect(0, 0, 320, 50)), log_(std::move(log)) {}
    std::shared_ptr<Strings> log_;
};

class XAdViewLifecycleTest : public test::ViewsTest {
protected:
    // A banner showing an HTML ad: its kind known, its notifications
    // registered and its timer running.
    void showBanner() {
        // The first load is answered with an ad, and the seam is then set back to silence, so a
        // later load brings an ad only where a test asks for it. A failed ASSERT in here leaves
        // this helper, not the test that called it.
        seam->answer = Answer::showAd;
        load();
        seam->answer = Answer::nothing;
        ASSERT_TRUE(timerRuns());
        ASSERT_TRUE(adView->isMRAID());
    }

    // The device locks; the system tells the app on a thread of its own.
    static void lockDeviceFromAnotherThread() {
        std::thread system([] {
            platform::Application::sharedApplication().postSystemEvent(platform::kDeviceLockCompleteNotification);
        });
        // After join() the event has been posted, but the view has not handled it yet: the main
        // run loop still has to run. Tests rely on that gap.
        system.join();
    }

    // Counts lines, not occurrences, so two observers reacting to one event show up as 2.
    size_t debugLinesContaining(const std::string& text) const {
        const Strings lines = debugLines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    void postInternetAccess(bool available) {
        platform::UserInfo info;
        info.values[XInternetAccessAvailableKey] = available;
        platform::NotificationCenter::defaultCenter().post(XInternetAccessChangedNotification, nullptr, info);
    }

    // A controller presented from the root, holding the ad view, as the
    // interstitial controller holds its own.
    // The view inside a real interstitial controller, presented from the root.
    std::shared_ptr<XAdInterstitialViewController> presentAdViewInInterstitial() {
        auto controller = XAdInterstitialViewController::create();
        root->presentViewController(controller, false, nullptr);
        // Finishes the presentation before the ad view is moved in, so the tests start from a
        // settled hierarchy.
        platform::RunLoop::main().drain();
        controller->view()->addSubview(adView);
        return controller;
    }
    // This controller writes its appearances to the log under the given name. To the view it is a
    // controller of the host's own, not an interstitial one.
    std::shared_ptr<test::RecordingController> presentAdViewInController(const std::string& name) {
        auto controller = test::RecordingController::create(name, log);
        root->presentViewController(controller, false, nullptr);
        platform::RunLoop::main().drain();
        controller->view()->addSubview(adView);
        return controller;
    }
};

TEST_F(XAdViewLifecycleTest, RegistersEachObservationOnceHoweverOftenItIsAskedFor) {
    // The banner has already registered its notifications, so the four calls below are repeats and
    // must add nothing.
    showBanner();
    adView->setOrientationNotification();
    adView->setOrientationNotification();
    adView->setEnterForegroundNotification();
    adView->setEnterForegroundNotification();
    // Debug lines are switched on after the set-up, so the counts below concern the events that
    // follow.
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);

    // Orientation: the layout is pushed once, a moment after the turn.
    platform::Device::currentDevice().setOrientation(platform::kDeviceOrientationLandscapeLeft);
    EXPECT_TRUE(platform::Device::currentDevice().isGeneratingDeviceOrientationNotifications());
    // Nothing is laid out during the turn itself. The work waits on the run loop, and one
    // millisecond is enough to let it happen.
    EXPECT_EQ(debugLinesContaining("Start: updateLayOutForNewState"), 0u);
    platform::RunLoop::main().advance(0.001);
    EXPECT_EQ(debugLinesContaining("Start: manipulateScreenSize"), 1u);
    EXPECT_EQ(debugLinesContaining("Start: updateLayOutForNewState"), 1u);

    // The device lock: once.
    lockDeviceFromAnotherThread();
    // Waits up to five seconds for the first handling. The drain that follows lets a doubled
    // handler run too, so that it would be counted.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([this] { return adView->isDeviceLocked(); }, 5.0));
    platform::RunLoop::main().drain();
    EXPECT_EQ(debugLinesContaining("isVastAd: 0"), 1u);

    // The memory warning: once.
    platform::Application::sharedApplication().simulateMemoryWarning();
    EXPECT_EQ(host.events, Strings{"dismissOnMemoryWarning"});
    const Strings lines = systemLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Device is low on memory"), 1);
}

TEST_F(XAdViewLifecycleTest, OnlyAnImageOrHtmlAdFollowsTheApplicationState) {
    // Nothing answers this load, so the view does not know its ad's kind and lets background and
    // memory warnings pass: same manager, no teardown, no event for the host.
    load();  // the kind is still open
    adView->setEnterForegroundNotification();
    const auto manager = adView->adManager();
    platform::Application::sharedApplication().enterBackground();
    EXPECT_FALSE(adView->isEnterBackground());
    EXPECT_EQ(adView->adManager(), manager);
    platform::Application::sharedApplication().simulateMemoryWarning();
    EXPECT_TRUE(host.events.empty());
}

TEST_F(XAdViewLifecycleTest, ALockHandledOnTheMainThreadKeepsTheViewAliveForTheHop) {
    showBanner();
    adView->setHidden(true);
    lockDeviceFromAnotherThread();
    EXPECT_FALSE(adView->isDeviceLocked()) << "handled on the main thread only";
    ASSERT_TRUE(platform::RunLoop::main().runUntil([this] { return adView->isDeviceLocked(); }, 5.0));
    // The lock also shows a view that was hidden.
    EXPECT_FALSE(adView->isHidden());

    // The host lets go of the view while the hop is on its way.
    lockDeviceFromAnotherThread();
    // The test gives up its own reference while the second lock is still queued. The queued work
    // has to own the view, or it would run on a destroyed object; once it has run, nothing else
    // may keep the view alive.
    const std::weak_ptr<XAdView> weakView = adView;
    adView->removeFromSuperview();
    adView.reset();
    EXPECT_FALSE(weakView.expired());
    platform::RunLoop::main().drain();
    EXPECT_TRUE(weakView.expired());
}

TEST_F(XAdViewLifecycleTest, LockThenUnlockLoadsANewAdWithANewManager) {
    showBanner();
    const auto firstTimer = adView->adRefreshTimer();
    lockDeviceFromAnotherThread();
    ASSERT_TRUE(platform::RunLoop::main().runUntil([this] { return adView->isDeviceLocked(); }, 5.0));

    seam->answer = Answer::showAd;
    // Posted without going to the background first, so the lock alone is the reason for the
    // reload.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillEnterForegroundNotification);
    EXPECT_EQ(seam->managers.size(), 2u);
    EXPECT_EQ(seam->loadCount(), 2u) << "the new timer's immediate fire loads nothing after the reload";
    EXPECT_FALSE(adView->isDeviceLocked());
    // A reload after a lock does not count as a first request, whereas the reload after a
    // background teardown below does.
    EXPECT_FALSE(adView->isFirstAdRequest());
    EXPECT_TRUE(timerRuns());
    EXPECT_NE(adView->adRefreshTimer(), firstTimer);
    // The old timer has to be stopped when the new one starts, or two timers would refresh the
    // same view.
    EXPECT_FALSE(firstTimer->isValid());
}

TEST_F(XAdViewLifecycleTest, BackgroundTearsTheAdDownAndForegroundLoadsItAnew) {
    showBanner();
    adView->addSubview(XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, {}));
    platform::Application& application = platform::Application::sharedApplication();
    // Hidden by hand, so that the check below shows the view bringing the status bar back on its
    // way to the background.
    application.setStatusBarHidden(true);

    application.enterBackground();
    EXPECT_TRUE(adView->isEnterBackground());
    EXPECT_FALSE(application.isStatusBarHidden());
    EXPECT_TRUE(adView->subviews().empty());
    EXPECT_EQ(adView->adManager(), nullptr);
    EXPECT_EQ(adView->adRefreshTimer(), nullptr);
    // Lets 240 seconds pass: with the timer gone, a view in the background asks for no ads.
    platform::RunLoop::main().advance(240);
    EXPECT_EQ(seam->loadCount(), 1u);

    application.enterForeground();
    EXPECT_FALSE(adView->isEnterBackground());
    EXPECT_EQ(seam->loadCount(), 2u);
    EXPECT_EQ(seam->managers.size(), 2u);
    // The reload has to go through the manager the view now holds, with the page name kept from
    // the first load, since nobody passes it again.
    EXPECT_EQ(seam->loads.back().manager, adView->adManager().get());
    EXPECT_EQ(seam->loads.back().pageName, "home");
    EXPECT_TRUE(adView->isFirstAdRequest());
}

TEST_F(XAdViewLifecycleTest, AnInterstitialViewDoesNotReloadOnReturningToTheForeground) {
    adView->setMobileAdTypes(XMobileAdTypeInterstitial);
    adView->setMobileAdSubTypes(XMobileAdSubTypeRichMediaInterstitial);
    seam->answer = Answer::showAd;
    load();
    platform::Application::sharedApplication().enterBackground();
    // The interstitial is torn down like a banner, but loadCount() stays at 1 on return: a
    // full-screen ad is not brought back unasked.
    EXPECT_EQ(adView->adManager(), nullptr);
    platform::Application::sharedApplication().enterForeground();
    EXPECT_EQ(seam->loadCount(), 1u);
}

// agentShown says whether rich-media content is in the view, and browserHeld whether the view has
// a browser when the lock comes.
struct LockCase {
    const char* name;
    XMobileAdSubType subType;
    XMRAIDState state;
    bool agentShown;
    bool browserHeld;
    bool hostHearsBrowserClosing;
};

TEST_F(XAdViewLifecycleTest, ALockWhileExpandedOrResizedReportsTheBrowserClosingAndKeepsIt) {
    // The host hears of a closing browser only when the state is expanded or resized, content is
    // shown, a browser is held and the kind is not video. The rows for default, no browser, no
    // content and video each break one of these and expect silence.
    const LockCase cases[] = {
        {"expanded", XMobileAdSubTypeRichMediaBanner, XMRAIDStateExpanded, true, true, true},
        {"resized", XMobileAdSubTypeRichMediaBanner, XMRAIDStateResized, true, true, true},
        {"default", XMobileAdSubTypeRichMediaBanner, XMRAIDStateDefault, true, true, false},
        {"no browser", XMobileAdSubTypeRichMediaBanner, XMRAIDStateExpanded, true, false, false},
        {"no rich-media content", XMobileAdSubTypeRichMediaBanner, XMRAIDStateExpanded, false, true, false},
        {"image banner", XMobileAdSubTypeImage, XMRAIDStateResized, true, true, true},
        {"video", XMobileAdSubTypeVideoInterstitial, XMRAIDStateExpanded, true, true, false},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        replaceAdView();
        host.events.clear();
        adView->setMobileAdSubTypes(c.subType);
        // An image ad has a different content class from a web ad, and the view has to recognise
        // either one as shown.
        if (c.agentShown && c.subType == XMobileAdSubTypeImage) {
            adView->addSubview(XMRAIDBannerView::create(platform::Rect(0, 0, 320, 50)));
        } else if (c.agentShown) {
            adView->addSubview(XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, {}));
        }
        adView->eventEmitter()->setState(c.state, nullptr);
        const auto browser = XInAppBrowser::create();
        if (c.browserHeld) adView->setAppBrowser(browser);

        // Called directly on the main thread, so the effects can be checked without running the
        // loop.
        adView->onDeviceScreenLock();
        EXPECT_TRUE(adView->isDeviceLocked());
        EXPECT_EQ(host.events, c.hostHearsBrowserClosing ? Strings{"willCloseInAppBrowser"} : Strings{});
        if (c.browserHeld) {
            // The browser is reported as closing but stays with the view, unlike in
            // releaseMemory(), which drops it.
            EXPECT_EQ(adView->appBrowser(), browser);
        }
    }
}

TEST_F(XAdViewLifecycleTest, ALockDismissesTheInterstitialControllerHoldingTheView) {
    adView->setMobileAdTypes(XMobileAdTypeInterstitial);
    adView->setMobileAdSubTypes(XMobileAdSubTypeRichMediaInterstitial);
    const auto interstitial = presentAdViewInInterstitial();
    log->clear();

    adView->onDeviceScreenLock();
    platform::RunLoop::main().drain();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // "at once" means without animation. The interstitial controller does not write to this log,
    // so the root's return is the one entry.
    EXPECT_EQ(*log, (Strings{"root appears at once"}));

    // An interstitial-typed view in a controller of the host's own: the
    // controller is not an interstitial controller and stays.
    replaceAdView();
    adView->setMobileAdTypes(XMobileAdTypeInterstitial);
    adView->setMobileAdSubTypes(XMobileAdSubTypeRichMediaInterstitial);
    // Same view type as before, but held by a recording controller. What decides is the class of
    // the controller, so the view must not dismiss a screen that belongs to the host.
    const auto hosts = presentAdViewInController("host's own");
    adView->onDeviceScreenLock();
    platform::RunLoop::main().drain();
    EXPECT_EQ(root->presentedViewController(), hosts);
    // Clears the root, so that the next case can present from it.
    root->dismissViewControllerAnimated(false, nullptr);
    platform::RunLoop::main().drain();

    // A banner in a presented controller leaves that controller alone.
    replaceAdView();
    adView->setMobileAdSubTypes(XMobileAdSubTypeRichMediaBanner);
    const auto other = presentAdViewInController("other");
    adView->onDeviceScreenLock();
    platform::RunLoop::main().drain();
    EXPECT_EQ(root->presentedViewController(), other);
}

TEST_F(XAdViewLifecycleTest, ReleaseMemoryRemovesTheContentFirstThenDismissesTheExpandedChain) {
    showBanner();
    // The getter makes a controller when there is none, so this one is kept for the comparison at
    // the end.
    const auto expanded = adView->expandedViewController();
    const auto inner = test::RecordingController::create("inner", log);
    root->presentViewController(expanded, false, nullptr);
    platform::RunLoop::main().drain();
    expanded->presentViewController(inner, false, nullptr);
    platform::RunLoop::main().drain();
    adView->addSubview(LeavingView::create(log));
    // The chain is now root, expanded, inner, with content in the view and the state to match.
    // Clearing the log afterwards leaves only what the teardown does.
    adView->eventEmitter()->setState(XMRAIDStateExpanded, nullptr);
    log->clear();

    adView->releaseMemory();
    // The content has to leave before the controllers go. Both happen inside the call, while the
    // root appears only once the run loop has run.
    EXPECT_EQ(*log, (Strings{"content leaves", "inner disappears at once"}));
    platform::RunLoop::main().drain();
    EXPECT_EQ(*log, (Strings{"content leaves", "inner disappears at once", "root appears at once"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_NE(adView->expandedViewController(), expanded) << "the expanded controller was dropped";
}

TEST_F(XAdViewLifecycleTest, ReleaseMemoryDismissesTheHostingInterstitialAndTheBrowser) {
    adView->setMobileAdTypes(XMobileAdTypeInterstitial);
    // The browser is then presented on top of this controller, so the teardown has two layers to
    // take down and has to begin with the upper one.
    const auto interstitial = presentAdViewInInterstitial();
    const auto browser = XInAppBrowser::create();
    interstitial->presentViewController(browser, false, nullptr);
    platform::RunLoop::main().drain();
    adView->setAppBrowser(browser);
    log->clear();

    adView->releaseMemory();
    platform::RunLoop::main().drain();
    // The browser goes first, at once, then the interstitial, at once.
    EXPECT_EQ(*log, (Strings{"root appears at once"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(interstitial->presentedViewController(), nullptr);
    EXPECT_EQ(adView->appBrowser(), nullptr);

    // Nothing presented above it: the interstitial goes animated.
    const auto again = presentAdViewInInterstitial();
    log->clear();
    // The same view is released a second time, now with no browser above the interstitial, so the
    // dismissal can be animated.
    adView->releaseMemory();
    EXPECT_EQ(*log, (Strings{"root appears animated"}));
    platform::RunLoop::main().drain();

    // A banner's browser goes animated.
    replaceAdView();
    const auto bannerBrowser = XInAppBrowser::create();
    root->presentViewController(bannerBrowser, false, nullptr);
    platform::RunLoop::main().drain();
    adView->setAppBrowser(bannerBrowser);
    log->clear();
    adView->releaseMemory();
    EXPECT_EQ(*log, (Strings{"root appears animated"}));
    platform::RunLoop::main().drain();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(XAdViewLifecycleTest, ReleaseMemoryDropsTheContentButKeepsTheApplicationObservations) {
    showBanner();
    const auto webView = platform::WebView::create();
    // Each of these is handed in by the test, so a getter that later returns something else, or
    // nothing, proves that the view let go of it.
    adView->setWebViewInstance(webView);
    const auto button = platform::Button::create();
    adView->setCloseButton(button);
    const auto container = platform::View::create();
    adView->setExpandView(container);
    adView->setAppBrowser(XInAppBrowser::create());

    adView->releaseMemory();
    EXPECT_TRUE(adView->subviews().empty());
    EXPECT_EQ(adView->adManager(), nullptr);
    EXPECT_EQ(adView->adRefreshTimer(), nullptr);
    EXPECT_EQ(adView->eventEmitter(), nullptr);
    EXPECT_EQ(adView->webViewInstance(), nullptr);
    EXPECT_EQ(adView->appBrowser(), nullptr);
    // Dropped: the next use makes new ones.
    EXPECT_NE(adView->closeButton(), button);
    EXPECT_NE(adView->expandView(), container);

    // Connectivity is no longer followed, and with no manager nothing could load.
    postInternetAccess(true);
    // Connectivity returning, a direct loadAd() and 240 seconds of waiting are the ways a load
    // might start by itself. The count stays at 1 because the manager and the timer are gone.
    adView->loadAd();
    platform::RunLoop::main().advance(240);
    EXPECT_EQ(seam->loadCount(), 1u);
    // The application observations stay.
    platform::Application::sharedApplication().enterBackground();
    // The view still reacts to the background, so a release is not the end of it, and the load
    // that follows builds a new manager.
    EXPECT_TRUE(adView->isEnterBackground());

    // A load call brings the view back.
    load();
    EXPECT_EQ(seam->loadCount(), 2u);
    EXPECT_NE(adView->adManager(), nullptr);
}

TEST_F(XAdViewLifecycleTest, RemovalFromTheSuperviewTearsDownAndTheViewCanLoadAgain) {
    showBanner();
    // Held by the test because the view gives up its own reference during the teardown. A timer
    // that was dropped but not stopped could still fire.
    const auto timer = adView->adRefreshTimer();
    adView->removeFromSuperview();
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(adView->adManager(), nullptr);

    // The view itself survives the removal; put back under the root, it loads with a new manager,
    // as the count of 2 shows.
    root->view()->addSubview(adView);
    load();
    EXPECT_EQ(seam->loadCount(), 2u);
    EXPECT_NE(adView->adManager(), nullptr);
}

TEST_F(XAdViewLifecycleTest, ADestroyedViewHearsNothingMore) {
    showBanner();
    adView->setEnterForegroundNotification();
    adView->removeFromSuperview();
    const std::weak_ptr<XAdView> weakView = adView;
    adView.reset();
    // The test held the last reference, so expiry here shows that neither a timer nor an
    // observation owns the view.
    ASSERT_TRUE(weakView.expired());
    // Generating orientation events is a setting of the shared device, so the view has to switch
    // off what it switched on or it would outlast the view.
    EXPECT_FALSE(platform::Device::currentDevice().isGeneratingDeviceOrientationNotifications());

    platform::Application& application = platform::Application::sharedApplication();
    // From here on, the events the view used to observe are sent once more. A leftover observer or
    // timer would add a load or a host event, and both records have to stay as they were.
    application.postSystemEvent(platform::kDeviceLockCompleteNotification);
    platform::Device::currentDevice().setOrientation(platform::kDeviceOrientationLandscapeRight);
    postInternetAccess(true);
    application.enterBackground();
    application.enterForeground();
    application.simulateMemoryWarning();
    platform::RunLoop::main().advance(240);
    EXPECT_EQ(seam->loadCount(), 1u);
    EXPECT_TRUE(host.events.empty());
}

}  // namespace
}  // namespace brontalzel
