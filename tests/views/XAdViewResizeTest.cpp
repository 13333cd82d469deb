/*
 * Checks how a rich media ad moves out of its banner into a container over the controller's view,
 * and back. resizeAd() refuses what cannot be shown; otherwise it fits the requested rectangle
 * into resizeViewMaxRect(), unless off-screen is allowed, and moves the web view there with a
 * close control. Results are read from frames and superviews, from the state, and from the scripts
 * heard() returns, through which the page learns of a resize or a refusal. Script lists are
 * compared whole, so earlier scripts have to be taken out first.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Screen.h"
#include "richmedia/XMRAIDResizeProperties.h"
#include "views/XAdViewRichMediaTest.h"

namespace brontalzel {
namespace {

using platform::Application;
using platform::Rect;
using test::Strings;

// Offsets count from the banner's position: with the banner at y 20, an offset of 100 puts the ad
// at y 120. The defaults keep the ad on screen with its close control at the top right.
XMRAIDResizeProperties sized(int64_t width, int64_t height, int64_t offsetX = 0, int64_t offsetY = 0,
                             bool allowOffscreen = false, int position = XMRAIDCustomClosePositionTopRight) {
    XMRAIDResizeProperties properties;
    properties.width = width;
    properties.height = height;
    properties.offsetX = offsetX;
    properties.offsetY = offsetY;
    properties.allowOffscreen = allowOffscreen;
    properties.customClosePosition = position;
    return properties;
}

// The message goes between single quotes unescaped, so it must not contain one itself.
std::string refusal(const std::string& message) {
    return "mraid.fireErrorEvent('" + message + "','resize');";
}

// A banner at y 20 in the root controller's view, on a 320 by 480 portrait
// screen under a 20-point status bar: the maximum rectangle is (0, 20, 320, 460).
class XAdViewResizeTest : public test::XAdViewRichMediaTest {
protected:
    void SetUp() override {
        XAdViewRichMediaTest::SetUp();
        useScreen(320, 480);
        adView->setFrame(Rect(0, 20, 320, 50));
        initialize();
    }

    // The maximum rectangle is measured on the controller's view, so that view has to be laid out
    // again after the screen and the window change.
    void useScreen(double width, double height) {
        platform::Screen::mainScreen().setBounds(Rect(0, 0, width, height));
        window->setFrame(Rect(0, 0, width, height));
        Application::sharedApplication().relayoutControllerViews();
    }

    // Nothing was moved: the ad is still in the banner and no container is up.
    void expectUnchanged(XMRAIDState before) {
        EXPECT_EQ(state(), before);
        EXPECT_EQ(webView->superview(), adView);
        EXPECT_EQ(adView->resizeView()->superview(), nullptr);
    }

    const platform::Size kScreen{320, 480};
    // Where the banner sits; the page hears its frame at construction as its default position.
    const Rect kBannerBelowStatusBar{0, 20, 320, 50};
};

// --- The maximum rectangle ---

TEST_F(XAdViewResizeTest, TheMaximumRectangleIsTheControllersViewBelowTheStatusBar) {
    EXPECT_EQ(adView->resizeViewMaxRect(), Rect(0, 20, 320, 460));

    Application::sharedApplication().setStatusBarHidden(true);
    EXPECT_EQ(adView->resizeViewMaxRect(), Rect(0, 0, 320, 480));
    // The application object is shared, so the bar is put back for the steps below.
    Application::sharedApplication().setStatusBarHidden(false);

    // In landscape the view's bounds turn, and the bar's width is its thickness.
    Application::sharedApplication().rotateInterfaceTo(platform::kInterfaceOrientationLandscapeRight, false);
    // The 320-point side is now the height, and 320 less the bar's 20 leaves 300.
    EXPECT_EQ(adView->resizeViewMaxRect(), Rect(0, 20, 480, 300));
    Application::sharedApplication().rotateInterfaceTo(platform::kInterfaceOrientationPortrait, false);

    // A view that does not fill the screen is taken as it is.
    root->view()->setFrame(Rect(0, 0, 320, 400));
    EXPECT_EQ(adView->resizeViewMaxRect(), Rect(0, 0, 320, 400));

    // Comes last, because an ad view outside the controller's view has nothing to measure and gets
    // an empty rectangle.
    adView->removeFromSuperview();
    EXPECT_EQ(adView->resizeViewMaxRect(), Rect());
}

// --- Refusals ---

struct RefusalCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; they receive the
    // round's ad view as an argument.
    void (*arrange)(XAdView& adView);
    std::optional<XMRAIDResizeProperties> properties;
    const char* message;
};

TEST_F(XAdViewResizeTest, EachRefusalIsReportedIntoThePageAndChangesNothing) {
    const auto nothing = [](XAdView&) {};
    // The maximum is 320 by 460, and a size is refused when neither side is smaller. A width of 0
    // with a height of 50 passes that test, but the 50-point close control at the top right would
    // start at x 0 - 50 = -50. With an offset of -100 the ad's top lies at 20 - 100 = -80, so the
    // control ends at -30, above the screen.
    const RefusalCase cases[] = {
        {"no properties", nothing, std::nullopt, "Size required in resizeProperties."},
        {"zero size", nothing, sized(0, 0, 10, 10), "Size required in resizeProperties."},
        {"interstitial", [](XAdView& v) { v.setPlacementType(XPlacementTypeInterstitial); }, sized(300, 250),
         "Cannot Resize Ad when PlacementType is Interstitial"},
        {"loading", [](XAdView& v) { v.eventEmitter()->setState(XMRAIDStateLoading, nullptr); }, sized(300, 250),
         "Can not resize while loading or hidden."},
        {"hidden", [](XAdView& v) { v.eventEmitter()->setState(XMRAIDStateHidden, nullptr); }, sized(300, 250),
         "Can not resize while loading or hidden."},
        {"expanded", [](XAdView& v) { v.eventEmitter()->setState(XMRAIDStateExpanded, nullptr); }, sized(300, 250),
         "Can not resize while view is Already expanded ."},
        {"the whole maximum", nothing, sized(320, 460), "Size must be smaller than the max size."},
        {"larger both ways", nothing, sized(1000, 1000), "Size must be smaller than the max size."},
        {"no width: the size passes, the close control is off screen", nothing, sized(0, 50),
         "Resize close control must remain on screen."},
        {"above the screen, allowed off screen", nothing, sized(300, 250, 0, -100, true),
         "Resize close control must remain on screen."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases leave the ad loading, hidden or expanded, so the next one needs a new banner.
        replaceBanner();
        adView->setFrame(kBannerBelowStatusBar);
        initialize();
        c.arrange(*adView);
        const XMRAIDState before = state();

        adView->resizeAd(c.properties);
        EXPECT_EQ(heard(), Strings{refusal(c.message)});
        expectUnchanged(before);
    }
}

TEST_F(XAdViewResizeTest, WithoutAnOwningControllerThereIsNoPlaceForTheContainer) {
    const auto loose = XAdView::create(kBanner);
    const auto looseAgent = XWebViewAgent::create(kBanner, true, {});
    loose->handleInitMRAIDAdWithWebView(looseAgent, looseAgent->eventEmitter());
    // In the default state no refusal about the state can come first. The scripts of this
    // preparation are then cleared, so the expected refusal stands alone.
    looseAgent->eventEmitter()->setState(XMRAIDStateDefault, nullptr);
    looseAgent->webView()->clearEvaluatedScripts();

    loose->resizeAd(sized(300, 250));
    EXPECT_EQ(looseAgent->webView()->evaluatedScripts(),
              Strings{refusal("Unable to determine superview for resize container view.")});
    EXPECT_EQ(looseAgent->eventEmitter()->state(), XMRAIDStateDefault);
}

// --- Showing the resized ad ---

TEST_F(XAdViewResizeTest, AnAcceptedResizeLaysTheAdOverTheControllersViewWithItsCloseControl) {
    // The width equals the maximum, but the height of 300 is below 460, so the size is accepted.
    adView->resizeAd(sized(320, 300));

    const auto container = adView->resizeView();
    EXPECT_EQ(container->superview(), root->view());
    EXPECT_EQ(container->frame(), Rect(0, 20, 320, 300));
    EXPECT_EQ(webView->superview(), container);
    EXPECT_EQ(webView->frame(), Rect(0, 0, 320, 300));
    const auto control = adView->resizeCloseControl();
    EXPECT_EQ(control->superview(), container);
    EXPECT_EQ(container->subviews().back(), control) << "above the web view";
    EXPECT_EQ(control->frame(), Rect(270, 0, 50, 50));
    EXPECT_EQ(state(), XMRAIDStateResized);
    EXPECT_EQ(adView->superview(), root->view()) << "the banner stays where it was";
    // The layout scripts come before the state script, so a page reacting to the new state already
    // has the new sizes.
    EXPECT_EQ(heard(), plus(layout(kScreen, kBanner, Rect(0, 0, 320, 300), true), {"mraid.setState('resized');"}));
    EXPECT_TRUE(host.events.empty()) << "the host hears nothing of a resize";
}

struct FitCase {
    const char* name;
    XMRAIDResizeProperties properties;
    Rect shown;
};

TEST_F(XAdViewResizeTest, UnlessAllowedOffScreenTheRectangleIsTrimmedAndMovedIntoTheMaximum) {
    // Trimming comes before moving: 400 wide at x 100 becomes 320 wide and then goes to x 0. At
    // the right edge 250 + 100 = 350 exceeds 320, so x becomes 220; at the bottom 20 + 420 + 100 =
    // 540 exceeds 480, so y becomes 380. One side may exceed the maximum as long as the other is
    // smaller.
    const FitCase cases[] = {
        {"moved down to the top of the maximum", sized(300, 250, 0, -100), Rect(0, 20, 300, 250)},
        {"allowed off screen, still on it", sized(300, 250, 10, 100, true), Rect(10, 120, 300, 250)},
        {"too wide: trimmed, then moved left", sized(400, 100, 100, 0), Rect(0, 20, 320, 100)},
        {"too tall: trimmed", sized(100, 600), Rect(0, 20, 100, 460)},
        {"left of the screen", sized(100, 100, -50, 0), Rect(0, 20, 100, 100)},
        {"past the right edge", sized(100, 100, 250, 0), Rect(220, 20, 100, 100)},
        {"past the bottom", sized(100, 100, 0, 420), Rect(0, 380, 100, 100)},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        replaceBanner();
        adView->setFrame(kBannerBelowStatusBar);
        initialize();
        adView->resizeAd(c.properties);
        EXPECT_EQ(state(), XMRAIDStateResized);
        EXPECT_EQ(adView->resizeView()->frame(), c.shown);
    }
}

struct ClosePositionCase {
    int position;
    platform::Point origin;
};

TEST_F(XAdViewResizeTest, TheCloseControlTakesTheCornerTheAdAsksFor) {
    // The control is 50 by 50 in an ad of 300 by 250. The right edge gives x 300 - 50 = 250, the
    // middle (300 - 50) / 2 = 125 and (250 - 50) / 2 = 100, the bottom y 250 - 50 = 200. The plain
    // 9 ends at the top right, like the default.
    const ClosePositionCase cases[] = {
        {XMRAIDCustomClosePositionTopLeft, {0, 0}},        {XMRAIDCustomClosePositionTopCenter, {125, 0}},
        {XMRAIDCustomClosePositionTopRight, {250, 0}},     {XMRAIDCustomClosePositionCenter, {125, 100}},
        {XMRAIDCustomClosePositionBottomLeft, {0, 200}},   {XMRAIDCustomClosePositionBottomCenter, {125, 200}},
        {XMRAIDCustomClosePositionBottomRight, {250, 200}}, {9, {250, 0}},
    };
    for (const ClosePositionCase& c : cases) {
        SCOPED_TRACE(c.position);
        // The ad stays resized between rounds, so later rounds also move the control of a
        // container already shown.
        adView->resizeAd(sized(300, 250, 0, 0, false, c.position));
        EXPECT_EQ(adView->resizeCloseControl()->frame(), Rect(c.origin, {50, 50}));
    }
}

TEST_F(XAdViewResizeTest, ASecondResizeReusesTheContainer) {
    adView->resizeAd(sized(300, 250));
    const auto container = adView->resizeView();
    const auto control = adView->resizeCloseControl();
    heard();

    adView->resizeAd(sized(200, 100, 0, 0, false, XMRAIDCustomClosePositionBottomLeft));
    EXPECT_EQ(adView->resizeView(), container);
    EXPECT_EQ(adView->resizeCloseControl(), control);
    EXPECT_EQ(container->frame(), Rect(0, 20, 200, 100));
    EXPECT_EQ(webView->frame(), Rect(0, 0, 200, 100));
    EXPECT_EQ(control->frame(), Rect(0, 50, 50, 50));
    // The web view and the control; a second resize must not add either again.
    EXPECT_EQ(container->subviews().size(), 2u);
    EXPECT_EQ(state(), XMRAIDStateResized);
    // The state script is sent again although the state was already resized, so the page hears of
    // the second resize too.
    EXPECT_EQ(heard(), plus(layout(kScreen, kBanner, Rect(0, 0, 200, 100), true), {"mraid.setState('resized');"}));
}

// --- Back from resized ---

TEST_F(XAdViewResizeTest, TheCloseCommandOrTheCloseControlPutTheAdBackInTheBanner) {
    // The second round resizes the same banner, which also shows that closing leaves it ready for
    // another resize.
    for (const bool byControl : {false, true}) {
        SCOPED_TRACE(byControl ? "close control" : "close command");
        adView->resizeAd(sized(300, 250));
        heard();
        if (byControl) {
            EXPECT_TRUE(adView->resizeCloseControl()->tap());
        } else {
            // The empty rectangle does not become the web view's frame; the view gets back the
            // banner's 320 by 50.
            adView->collapseToFrame(Rect());
        }
        EXPECT_EQ(adView->resizeView()->superview(), nullptr);
        EXPECT_EQ(webView->superview(), adView);
        EXPECT_EQ(webView->frame(), Rect(0, 0, 320, 50));
        EXPECT_EQ(state(), XMRAIDStateDefault);
        EXPECT_EQ(heard(), plus(layout(kScreen, kBanner, Rect(0, 0, 320, 50), true), {"mraid.setState('default');"}));
        EXPECT_TRUE(host.events.empty());
    }
}

TEST_F(XAdViewResizeTest, AResizedAdMayExpandAndTheTeardownRemovesTheContainer) {
    adView->resizeAd(sized(300, 250));
    adView->expandToFrame(Rect(), false, false, agent);
    EXPECT_EQ(state(), XMRAIDStateExpanded);
    EXPECT_EQ(webView->superview(), adView->expandView());

    // Teardown starts from the expanded state here and still has to leave no resize container over
    // the controller's view.
    adView->releaseMemory();
    EXPECT_EQ(adView->resizeView()->superview(), nullptr);
}

}  // namespace
}  // namespace brontalzel
