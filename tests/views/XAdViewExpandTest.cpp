/*
 * Checks how an ad moves between its banner and the full screen, and what its page is told on the
 * way. Initialising makes the view share the agent's emitter; expandToFrame then moves the web
 * view into a container on the expanded controller, presents that controller and hides the status
 * bar, and collapseToFrame or the close button undoes this. Each layout push sends five scripts
 * with the screen size, the default and current positions and, last, whether the ad is viewable.
 * The helper heard() hands over the scripts sent since its previous call, so tests also call it
 * just to discard earlier ones, and its place in a test matters. Dismissals finish on the main run
 * loop, which is drained before their result is checked.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "richmedia/XMRAIDOrientationProperties.h"
#include "views/XAdViewRichMediaTest.h"
#include "views/XExpandedViewController.h"
#include "views/XInAppBrowser.h"

namespace brontalzel {
namespace {

using platform::Application;
using platform::Rect;
using test::Strings;

class XAdViewExpandTest : public test::XAdViewRichMediaTest {
protected:
    // The frame passed here does not set the size of the expanded ad: on the 320 by 568 screen the
    // web view ends up at 320 by 568, not 320 by 460.
    bool expand(bool customClose = false) {
        return adView->expandToFrame(Rect(0, 20, 320, 460), customClose, false, agent);
    }
    // Takes everything pending and keeps only the last script, so a later heard() no longer sees
    // the others. The placeholder avoids calling back() on an empty list, which would be
    // undefined.
    std::string lastHeard() {
        const Strings sent = heard();
        return sent.empty() ? std::string("(nothing)") : sent.back();
    }
    // The expanded controller on screen, presented by the banner's controller.
    bool expandedOnScreen() const { return root->presentedViewController() == adView->expandedViewController(); }
};

// --- The layout push ---

TEST_F(XAdViewExpandTest, InitAdoptsThePagesEmitterAndTellsThePageItsLayout) {
    adView->setFrame(Rect(0, 100, 320, 50));  // the default position stays the frame at construction
    webView->setFrame(Rect(0, 0, 320, 50));
    // Kept so that the test can show that the view really changed emitters.
    const auto ownEmitter = adView->eventEmitter();

    adView->handleInitMRAIDAdWithWebView(agent, agent->eventEmitter());

    EXPECT_EQ(adView->eventEmitter(), agent->eventEmitter());
    EXPECT_NE(adView->eventEmitter(), ownEmitter);
    EXPECT_EQ(adView->webViewInstance(), webView);
    // The two positions come from different places: the default one is the view's frame at
    // construction, even though the view has moved to y 100 since, and the current one is the web
    // view's frame.
    EXPECT_EQ(heard(), layout(kPortraitScreen, kBanner, Rect(0, 0, 320, 50), true));
}

// `arrange` disturbs a freshly initialised banner just before the layout is pushed.
struct ViewableCase {
    const char* name;
    void (*arrange)(XAdView& adView, platform::WebView& webView);
    bool viewable;
};

TEST_F(XAdViewExpandTest, TheAdIsViewableOnlyInAWindowUnhiddenAndOnTheScreen) {
    // On a screen 568 high, a web view frame that starts at 600 lies wholly outside, while one
    // that starts at 540 and is 50 high still overlaps it. Any overlap of this kind is enough to
    // be viewable.
    const ViewableCase cases[] = {
        {"in the window, on the screen", [](XAdView&, platform::WebView&) {}, true},
        {"hidden", [](XAdView& view, platform::WebView&) { view.setHidden(true); }, false},
        {"below the screen", [](XAdView&, platform::WebView& web) { web.setFrame(Rect(0, 600, 320, 50)); }, false},
        {"partly on the screen", [](XAdView&, platform::WebView& web) { web.setFrame(Rect(0, 540, 320, 50)); },
         true},
        // Last: the banner's controller leaves the window for good.
        {"out of the window",
         [](XAdView& view, platform::WebView&) { view.superview()->removeFromSuperview(); }, false},
    };
    for (const ViewableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new banner for each case keeps a hidden view or a moved web view from affecting the
        // next one.
        replaceBanner();
        initialize();
        c.arrange(*adView, *webView);
        adView->updateLayOutForNewState(XMRAIDStateDefault);
        // The viewable flag closes the layout push, so the last script shows the outcome.
        EXPECT_EQ(lastHeard(), c.viewable ? "mraid.setViewable(true);" : "mraid.setViewable(false);");
    }
}

TEST_F(XAdViewExpandTest, TheAdIsNotViewableWhileTheInAppBrowserIsOnScreen) {
    initialize();
    const auto browser = XInAppBrowser::create();
    // Holding a browser must not count by itself; only one that is on screen covers the ad.
    adView->setAppBrowser(browser);
    adView->updateLayOutForNewState(XMRAIDStateDefault);
    EXPECT_EQ(lastHeard(), "mraid.setViewable(true);") << "held but not shown";

    root->presentViewController(browser, false, nullptr);
    adView->updateLayOutForNewState(XMRAIDStateDefault);
    EXPECT_EQ(lastHeard(), "mraid.setViewable(false);");
    // An expanded ad fills the screen and would otherwise be viewable, so the browser alone
    // explains the false.
    adView->updateLayOutForNewState(XMRAIDStateExpanded);
    EXPECT_EQ(lastHeard(), "mraid.setViewable(false);") << "whatever the geometry";
}

struct ScreenCase {
    const char* systemVersion;
    int statusBarOrientation;
    platform::Size sent;
};

TEST_F(XAdViewExpandTest, TheScreenSizeTurnsWithTheInterfaceBeforeSystemEight) {
    // Before system 8 the view swaps width and height itself when the interface is in landscape,
    // so 320 by 568 is sent as 568 by 320. From 8.0 on it passes the screen's size through, and
    // that size stays 320 by 568 in this test whichever way the interface is turned.
    const ScreenCase cases[] = {
        {"7.1", platform::kInterfaceOrientationPortrait, {320, 568}},
        {"7.1", platform::kInterfaceOrientationPortraitUpsideDown, {320, 568}},
        {"7.1", platform::kInterfaceOrientationLandscapeLeft, {568, 320}},
        {"7.1", platform::kInterfaceOrientationLandscapeRight, {568, 320}},
        {"8.0", platform::kInterfaceOrientationLandscapeLeft, {320, 568}},
        {"8.1", platform::kInterfaceOrientationLandscapeRight, {320, 568}},
    };
    initialize();
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(std::string(c.systemVersion) + " " + std::to_string(c.statusBarOrientation));
        platform::Device::currentDevice().setSystemVersion(c.systemVersion);
        Application::sharedApplication().setStatusBarOrientation(c.statusBarOrientation);
        EXPECT_EQ(adView->calculateScreenSizeIncludingStatusBar(false), c.sent);
        adView->updateLayOutForNewState(XMRAIDStateExpanded);
        // An expanded ad's current position is the whole screen from the origin, so it has to turn
        // together with the screen size.
        EXPECT_EQ(heard(), layout(c.sent, kBanner, Rect(0, 0, c.sent.width, c.sent.height), true));
    }
}

TEST_F(XAdViewExpandTest, AnInterstitialPlacementReportsTheViewsOwnFrame) {
    adView->setPlacementType(XPlacementTypeInterstitial);
    adView->setFrame(Rect(0, 0, 320, 568));
    initialize();
    adView->updateLayOutForNewState(XMRAIDStateDefault);
    // The current position is now the ad view's frame and no longer the web view's, while the
    // default position is still the banner's.
    EXPECT_EQ(heard(), layout(kPortraitScreen, kBanner, Rect(0, 0, 320, 568), true));

    // A placement the page cannot name: the whole screen by default and no position.
    adView->setPlacementType(static_cast<XPlacementType>(2));
    adView->updateLayOutForNewState(XMRAIDStateExpanded);
    // The empty current position goes with a viewable flag of false, even though the view is in
    // its window and the state is expanded.
    EXPECT_EQ(heard(), layout(kPortraitScreen, Rect(0, 0, 320, 568), Rect(), false));
}

TEST_F(XAdViewExpandTest, CurrentPositionAndRotationPushTheLayoutOfTheCurrentState) {
    initialize();
    adView->updateCurrentPositionOfWebView(agent);
    EXPECT_EQ(heard(), layout(kPortraitScreen, kBanner, kBanner, true));

    // The call comes from the expanded controller, but the state is still default, so the banner's
    // position is sent and not the full screen.
    adView->XExpandedViewControllerDidRotate(adView->expandedViewController().get());
    EXPECT_EQ(heard(), layout(kPortraitScreen, kBanner, kBanner, true)) << "no orientation script on 7.1";
}

struct AngleCase {
    int orientation;
    const char* angle;
};

TEST_F(XAdViewExpandTest, BeforeSystemFiveARotationAlsoTellsThePageItsAngle) {
    // The two landscape cases have opposite signs: right is 90 and left is -90. Swapping them
    // would make the page lay itself out for the wrong side.
    const AngleCase cases[] = {
        {platform::kInterfaceOrientationPortrait, "0"},
        {platform::kInterfaceOrientationPortraitUpsideDown, "180"},
        {platform::kInterfaceOrientationLandscapeRight, "90"},
        {platform::kInterfaceOrientationLandscapeLeft, "-90"},
    };
    initialize();
    platform::Device::currentDevice().setSystemVersion("4.3");
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.orientation);
        Application::sharedApplication().setStatusBarOrientation(c.orientation);
        adView->XExpandedViewControllerDidRotate(adView->expandedViewController().get());
        const Strings sent = heard();
        // Five layout scripts come first and the angle script follows them.
        ASSERT_EQ(sent.size(), 6u);
        // The getter is replaced before the event is fired, so a page handler that reads
        // window.orientation during the event gets the new angle.
        EXPECT_EQ(sent.back(), std::string("window.__defineGetter__('orientation',function(){return ") + c.angle +
                                   ";});(function(){var event = document.createEvent('Events'); "
                                   "event.initEvent('orientationchange',true, false); window.dispatchEvent(event);})();");
    }
}

// --- Expand and collapse ---

// A teardown while expanded (memory warning, background, removal) gives back
// the status bar the expansion hid, and leaves one the host hid itself hidden.
TEST_F(XAdViewExpandTest, ReleasingMemoryWhileExpandedRestoresTheStatusBar) {
    for (const bool hiddenByHost : {false, true}) {
        SCOPED_TRACE(hiddenByHost ? "hidden by the host" : "shown before");
        // Set before the expand, because what the view must give back is the bar as it was at that
        // moment.
        Application::sharedApplication().setStatusBarHidden(hiddenByHost);
        // releaseMemory drops the view's emitter, so the second pass has to initialise again
        // before it can expand.
        initialize();
        expand();
        ASSERT_TRUE(expandedOnScreen());
        // Without this check, the case of a bar hidden by the host would pass even if nothing had
        // expanded.
        ASSERT_TRUE(Application::sharedApplication().isStatusBarHidden());
        adView->releaseMemory();
        platform::RunLoop::main().drain();
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(Application::sharedApplication().isStatusBarHidden(), hiddenByHost);
    }
}

TEST_F(XAdViewExpandTest, ExpandingInPortraitShowsTheAdFullScreenAndClosingPutsItBack) {
    provideCloseButtonImage();
    // Differs from the banner's frame on purpose, so the check after the close can tell the
    // default position from the place the web view had before the expand.
    webView->setFrame(Rect(0, 0, 320, 50));
    initialize();

    expand();
    const auto container = adView->expandView();
    EXPECT_EQ(webView->superview(), container);
    EXPECT_EQ(webView->frame(), Rect(0, 0, 320, 568));
    EXPECT_EQ(container->superview(), adView->expandedViewController()->view());
    EXPECT_TRUE(expandedOnScreen());
    EXPECT_EQ(host.events, Strings{"didExpand"});
    EXPECT_EQ(state(), XMRAIDStateExpanded);
    EXPECT_TRUE(Application::sharedApplication().isStatusBarHidden());
    // The page hears the new state before the layout that belongs to it: one state script, then
    // the five of the push.
    EXPECT_EQ(heard(), plus({"mraid.setState('expanded');"}, layout(kPortraitScreen, kBanner,
                                                                      Rect(0, 0, 320, 568), true)));

    // Kept alive past the close, so the controller made afterwards can be compared with it.
    const auto expanded = adView->expandedViewController();
    // The empty rectangle has no effect on the result; the web view goes back to the default
    // position.
    adView->collapseToFrame(Rect());
    platform::RunLoop::main().drain();
    EXPECT_EQ(webView->superview(), adView);
    EXPECT_EQ(webView->frame(), kBanner);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(host.events, (Strings{"didExpand", "didCollapse"}));
    EXPECT_EQ(state(), XMRAIDStateDefault);
    EXPECT_FALSE(Application::sharedApplication().isStatusBarHidden());
    const Strings sent = heard();
    // Five scripts for the layout while still expanded, five for the default layout and one for
    // the state.
    ASSERT_EQ(sent.size(), 11u);
    // The view's own layout first (still expanded), then the default one and the state.
    EXPECT_EQ(Strings(sent.begin() + 5, sent.end()),
              plus(layout(kPortraitScreen, kBanner, kBanner, true), {"mraid.setState('default');"}));
    EXPECT_NE(adView->expandedViewController(), expanded) << "a close drops the controller";
    EXPECT_EQ(adView->expandedViewController()->delegate(), expanded->delegate()) << "the new one reports too";
}

struct CloseButtonCase {
    bool customClose;
    bool showsImage;
};

// The button is there in both cases. When the ad draws its own close mark, the library's button
// has no image and a clear background, but it keeps its place in front of the ad.
TEST_F(XAdViewExpandTest, TheCloseButtonSitsTopRightWithTheLibrarysImageUnlessTheAdDrawsItsOwn) {
    provideCloseButtonImage();
    const CloseButtonCase cases[] = {{false, true}, {true, false}};
    for (const CloseButtonCase& c : cases) {
        SCOPED_TRACE(c.customClose);
        replaceBanner();
        initialize();
        expand(c.customClose);

        const auto button = adView->closeButton();
        ASSERT_EQ(button->superview(), adView->expandView());
        EXPECT_EQ(adView->expandView()->subviews().back(), button) << "in front of the ad";
        EXPECT_EQ(button->imageForState(platform::kControlStateNormal) != nullptr, c.showsImage);
        const platform::Size size = button->frame().size;
        // The right edge touches the screen's right edge and the top is 8 down: a button 48 wide
        // starts at x 272.
        EXPECT_EQ(button->frame(), Rect(320 - size.width, 8, size.width, size.height));
        if (c.showsImage) {
            EXPECT_EQ(size, (platform::Size{48, 48})) << "sized to its image";
        } else {
            EXPECT_EQ(button->backgroundColor(), platform::Color::clearColor());
        }
        EXPECT_EQ(button->autoresizingMask(), 33u);
        EXPECT_EQ(button->accessibilityLabel(), "Close Interstitial Ad");
    }
}

TEST_F(XAdViewExpandTest, ExpandIsIgnoredWhileExpandedOrHiddenAndCloseWhileLoadingOrHidden) {
    initialize();
    EXPECT_TRUE(expand());
    // Discards the scripts of the accepted expand, so the check below sees only what the refused
    // one sent.
    heard();
    EXPECT_FALSE(expand()) << "the agent tells the page it was refused";
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(host.events, Strings{"didExpand"});

    for (const XMRAIDState ignored : {XMRAIDStateLoading, XMRAIDStateHidden}) {
        // Both states are set by hand on the agent's emitter, which the view shares once it is
        // initialised.
        SCOPED_TRACE(ignored);
        replaceBanner();
        adView->handleInitMRAIDAdWithWebView(agent, agent->eventEmitter());
        agent->eventEmitter()->setState(ignored, nullptr);
        heard();
        host.events.clear();
        EXPECT_FALSE(adView->collapseToFrame(Rect()));
        // Expanding is tried only while hidden; nothing is checked here about expanding while
        // loading.
        if (ignored == XMRAIDStateHidden) {
            EXPECT_FALSE(expand());
        }
        EXPECT_TRUE(heard().empty());
        EXPECT_TRUE(host.events.empty());
        EXPECT_EQ(state(), ignored);
        EXPECT_EQ(webView->superview(), adView);
    }
}

TEST_F(XAdViewExpandTest, ACloseInTheDefaultStateSendsTheLayoutAndTheStateAgain) {
    initialize();
    // Closing a banner that is not expanded is accepted, not refused. The page gets its layout and
    // state once more, but the host hears no collapse, because nothing collapsed.
    EXPECT_TRUE(adView->collapseToFrame(Rect()));
    EXPECT_EQ(heard(), plus(layout(kPortraitScreen, kBanner, kBanner, true), {"mraid.setState('default');"}));
    EXPECT_TRUE(host.events.empty());
}

TEST_F(XAdViewExpandTest, ACloseInAnInterstitialPlacementOnlyReachesTheHostingController) {
    adView->setPlacementType(XPlacementTypeInterstitial);
    adView->setPDelegate(hosting.protocol());
    initialize();
    // The hosting controller does the actual closing, so the view only reports it: it returns
    // true, but sends no script and leaves the state alone.
    EXPECT_TRUE(adView->collapseToFrame(Rect()));
    EXPECT_EQ(hosting.events, Strings{"didClose"});
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(state(), XMRAIDStateDefault);

    // Without a hosting controller nothing happens at all.
    adView->setPDelegate({});
    // The event list below still holds the single entry from the first close.
    EXPECT_FALSE(adView->collapseToFrame(Rect()));
    EXPECT_EQ(hosting.events, Strings{"didClose"});
}

TEST_F(XAdViewExpandTest, AStatusBarHiddenBeforeTheExpandStaysHiddenAfterTheClose) {
    Application::sharedApplication().setStatusBarHidden(true);
    initialize();
    expand();
    EXPECT_TRUE(expandedOnScreen());
    adView->collapseToFrame(Rect());
    platform::RunLoop::main().drain();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // A close restores the bar as it was before the expand instead of simply showing it, and the
    // view's own flag says the same.
    EXPECT_TRUE(Application::sharedApplication().isStatusBarHidden());
    EXPECT_TRUE(adView->statusBarHidden());
}

// The button's path differs from collapseToFrame in three ways: the page hears the state before
// the layout, the expanded controller is kept for the next expand, and the ad view is shown again
// if it was hidden.
TEST_F(XAdViewExpandTest, TheCloseButtonPutsTheAdBackAndIsMadeAnewAtTheNextExpand) {
    initialize();
    expand();
    const auto button = adView->closeButton();
    const auto expanded = adView->expandedViewController();
    heard();
    adView->setHidden(true);  // shown again only after the page heard the layout

    // The tap runs the whole close, but the dismissal of the controller still waits for the run
    // loop.
    EXPECT_TRUE(button->tap());
    platform::RunLoop::main().drain();
    EXPECT_EQ(webView->superview(), adView);
    EXPECT_EQ(webView->frame(), kBanner);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(Application::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(state(), XMRAIDStateDefault);
    EXPECT_FALSE(adView->isHidden());
    EXPECT_EQ(host.events, (Strings{"didExpand", "didCollapse"}));
    EXPECT_EQ(button->superview(), nullptr) << "the dropped button leaves the container";
    EXPECT_EQ(adView->expandedViewController(), expanded) << "the button keeps the controller";
    const Strings sent = heard();
    // Five scripts for the layout while still expanded, then the state, then five for the default
    // layout. That last push says not viewable because the view is still hidden when it is sent.
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(Strings(sent.begin() + 5, sent.end()),
              plus({"mraid.setState('default');"}, layout(kPortraitScreen, kBanner, kBanner, false)));

    // The next expand, with the ad's own close, shows no image at all.
    expand(true);
    EXPECT_NE(adView->closeButton(), button);
    // Counting buttons shows that the old one was not left in the container beside the new one.
    size_t buttons = 0;
    for (const auto& subview : adView->expandView()->subviews()) {
        if (subview->isKindOf<platform::Button>()) ++buttons;
    }
    EXPECT_EQ(buttons, 1u);
    EXPECT_TRUE(expandedOnScreen());
}

// Nothing could present the expanded ad: the banner keeps its web view, the
// host hears nothing and the page keeps its state (the agent tells it why).
TEST_F(XAdViewExpandTest, WithoutAnOwningControllerTheExpandIsRefusedAndNothingMoves) {
    // This view is never added to a window or to a controller's view, so there is no controller
    // that could present the expanded ad.
    const auto loose = XAdView::create(kBanner);
    loose->setDelegate(host.protocol());
    const auto looseAgent = XWebViewAgent::create(kBanner, true, {});
    loose->addSubview(looseAgent->webView());
    loose->handleInitMRAIDAdWithWebView(looseAgent, looseAgent->eventEmitter());
    looseAgent->eventEmitter()->setState(XMRAIDStateDefault, nullptr);
    // Drops the scripts sent by initialising, so the empty list checked below speaks for the
    // expand alone.
    looseAgent->webView()->clearEvaluatedScripts();

    EXPECT_FALSE(loose->expandToFrame(Rect(), false, false, looseAgent));
    // The refusal has to come before the web view is moved; otherwise the banner would be left
    // empty with nothing on screen in its place.
    EXPECT_EQ(looseAgent->webView()->superview(), loose);
    EXPECT_EQ(loose->expandedViewController()->presentingViewController(), nullptr);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(looseAgent->eventEmitter()->state(), XMRAIDStateDefault);
    EXPECT_TRUE(looseAgent->webView()->evaluatedScripts().empty());
    const Strings lines = systemLines();
    // The log line is compared as a whole, spelling and line breaks included, so changing the
    // message means changing it here too.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "\n\nUnable to present modal view controller becuase rootViewController is nil.  Be sure to "
                        "set the keyWindow's rootViewController or provide one with XAdViewPResentionController:."),
              lines.end());
    EXPECT_FALSE(Application::sharedApplication().isStatusBarHidden());
}

TEST_F(XAdViewExpandTest, TheHostMayTearTheViewDownFromInsideItsReports) {
    initialize();
    // The report arrives while expandToFrame is still running, so the view loses its emitter
    // halfway through that call and must not rely on it afterwards.
    host.onReport = [this] { adView->releaseMemory(); };
    expand();
    EXPECT_EQ(host.events, Strings{"didExpand"});
    EXPECT_EQ(adView->eventEmitter(), nullptr);
    // Runs the work the expand left queued, now that the view has been torn down.
    platform::RunLoop::main().drain();
}

// --- Properties ---

TEST_F(XAdViewExpandTest, ExpandPropertiesGoOnlyToAHostingController) {
    XMRAIDExpandProperties properties;
    properties.width = 300;
    properties.height = 250;
    properties.useCustomClose = true;
    // There is no hosting controller yet, so this first call leaves no trace: the list below holds
    // one event, from the second call.
    adView->setExpandPropertiesWithDict(properties);
    adView->setPDelegate(hosting.protocol());
    adView->setExpandPropertiesWithDict(properties);
    EXPECT_EQ(hosting.events, Strings{"expandProperties {width:300,height:250,useCustomClose:true}"});
}

struct OrientationCase {
    const char* name;
    int forceOrientation;
    XPlacementType placement;
    int heldOrientation;
};

TEST_F(XAdViewExpandTest, OrientationPropertiesSetTheRotationAndForceTheInlineAdsTurn) {
    // Forcing landscape settles on landscape left. Forcing nothing keeps the current portrait, and
    // so does an interstitial even when landscape is asked for.
    const OrientationCase cases[] = {
        {"landscape", XMRAIDForceOrientationLandscape, XPlacementTypeInline, platform::kInterfaceOrientationLandscapeLeft},
        {"portrait", XMRAIDForceOrientationPortrait, XPlacementTypeInline, platform::kInterfaceOrientationPortrait},
        {"none", XMRAIDForceOrientationNone, XPlacementTypeInline, platform::kInterfaceOrientationPortrait},
        {"interstitial", XMRAIDForceOrientationLandscape, XPlacementTypeInterstitial,
         platform::kInterfaceOrientationPortrait},
    };
    for (const OrientationCase& c : cases) {
        SCOPED_TRACE(c.name);
        replaceBanner();
        Application::sharedApplication().setStatusBarOrientation(platform::kInterfaceOrientationPortrait);
        adView->setPlacementType(c.placement);
        adView->setPDelegate(hosting.protocol());
        // The recorder is shared by the cases, so the events of the previous one must go first.
        hosting.events.clear();
        initialize();
        expand();
        heard();

        XMRAIDOrientationProperties properties;
        properties.allowOrientationChange = false;
        properties.forceOrientation = c.forceOrientation;
        adView->setOrientationPropertiesWith(properties, agent);
        platform::RunLoop::main().drain();

        const auto expanded = adView->expandedViewController();
        // The rotation lock applies in every case here, including the interstitial, which is not
        // turned.
        EXPECT_FALSE(expanded->allowRotation());
        EXPECT_EQ(expanded->forcedOrientation(), c.heldOrientation);
        EXPECT_TRUE(expandedOnScreen());
        EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), c.heldOrientation);
        // The hosting controller is told for inline ads too, not just for interstitials.
        EXPECT_EQ(hosting.events, Strings{"orientationProperties " + properties.description()});
        // Exactly one push, even in the case where the interface turns.
        EXPECT_EQ(heard().size(), 5u) << "the layout of the expanded state";
    }
}

TEST_F(XAdViewExpandTest, TheExpandedControllersRotationReachesThePage) {
    initialize();
    expand();
    heard();
    // The turn goes from the application to the controller on screen, which reports it to the ad
    // view, which pushes the layout.
    Application::sharedApplication().deviceDidRotate(platform::kInterfaceOrientationLandscapeRight);
    // The full-screen position turns with the screen to 568 by 320, while the default position
    // stays the upright banner's.
    EXPECT_EQ(heard(), layout({568, 320}, kBanner, Rect(0, 0, 568, 320), true));
}

}  // namespace
}  // namespace brontalzel
