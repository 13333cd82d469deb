/*
 * Drives the interstitial controller through its ad view's delegates and checks which close
 * button, if any, lies on its view. Load, render and custom-close reports go in through the
 * fixture, and the outcome is read from the view's direct button subviews, from closeButton() and
 * from the host's recorded events. A kind of ad must be set on the ad view before a custom-close
 * wish is sent, because the answer to the wish differs by kind. Buttons add up over repeated
 * loads, so the table test starts afresh for each case.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDExpandProperties.h"
#include "views/XAdInterstitialTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;
using platform::RunLoop;

// The autoresizing mask expected of the imaged button and of the invisible one that replaces it.
constexpr unsigned kStaysTopRight = 33;

class XAdInterstitialCloseButtonTest : public test::XAdInterstitialTest {
protected:
    // Goes in through the ad view's pDelegate(), with the other expand properties left at their
    // defaults.
    void wishCustomClose(bool useCustomClose) {
        XMRAIDExpandProperties properties;
        properties.useCustomClose = useCustomClose;
        hostingReports()->expandPropertiesChnaged(properties);
    }
    // The host's render question is forgotten, so that what follows shows.
    void renderRichMedia() {
        reportRender(XMobileAdSubTypeRichMediaInterstitial, platform::WebView::create());
        // Rendering leaves a "shouldDisplay(webView)" event; with it gone, a later close can be
        // compared with exactly one "dismissed".
        interstitialHost.events.clear();
    }
    // A finger on the top-right corner of the controller's view.
    bool tapTopRight() {
        // The centre of a 40 by 40 button at y 8 against the right edge: at width 320 the button
        // starts at x 280, so the tap lands at (300, 28).
        const double width = controller->view()->bounds().width();
        return controller->view()->tapAt(platform::Point{width - 20, 28});
    }
    static bool hasImage(const platform::Button& button) {
        return button.imageForState(platform::kControlStateNormal) != nullptr;
    }
};

// Both counts are totals on the view, so 1 and 1 means that rendering added no second button.
struct KindCase {
    XMobileAdSubType subType;
    size_t afterLoad;
    size_t afterRender;
};

TEST_F(XAdInterstitialCloseButtonTest, ImageAndRedirectAdsGetTheButtonAtLoadRichMediaWhenRenderedVideoNever) {
    const KindCase cases[] = {
        {XMobileAdSubTypeNone, 0, 0},
        {XMobileAdSubTypeImage, 1, 1},
        {XMobileAdSubTypeRichMediaBanner, 0, 1},
        {XMobileAdSubTypeRichMediaInterstitial, 0, 1},
        {XMobileAdSubTypeVideoInterstitial, 0, 0},
        {XMobileAdSubTypePreroll, 0, 0},
        {XMobileAdSubTypeRedirectImageBanner, 1, 1},
        {XMobileAdSubTypeRedirectHTMLBanner, 0, 0},
        {XMobileAdSubTypeRedirectInterstitial, 1, 1},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.subType));
        // Without a fresh controller, the buttons of the earlier kinds would be counted again.
        restart();
        reportLoad(c.subType);
        EXPECT_EQ(closeButtons().size(), c.afterLoad);
        reportRender(c.subType, platform::WebView::create());
        EXPECT_EQ(closeButtons().size(), c.afterRender);
        EXPECT_EQ(controller->closeButton() != nullptr, c.afterRender != 0);
    }
}

TEST_F(XAdInterstitialCloseButtonTest, TheButtonSitsInTheTopRightCornerWithTheLibrarysImageAndCloses) {
    present();
    renderRichMedia();
    const auto button = controller->closeButton();
    ASSERT_TRUE(button);
    // 320 minus the button's width of 40 gives x 280.
    EXPECT_EQ(button->frame(), platform::Rect(280, 8, 40, 40));
    EXPECT_EQ(button->autoresizingMask(), kStaysTopRight);
    EXPECT_TRUE(hasImage(*button));
    EXPECT_EQ(button->actionCount(platform::kControlEventTouchUpInside), 1u);
    // The last subview lies on top, so the ad's content cannot cover the button or take its taps.
    EXPECT_EQ(controller->view()->subviews().back(), button);

    ASSERT_TRUE(tapTopRight());
    // The host must have heard by the time the tap returns; the presentation itself is only
    // checked after the run loop has drained.
    EXPECT_EQ(interstitialHost.events, Strings{"dismissed"});
    RunLoop::main().drain();
    EXPECT_FALSE(presented());
}

TEST_F(XAdInterstitialCloseButtonTest, TheButtonTakesTheWidthTheViewHasWhenItIsMade) {
    present();
    // The turn must come before rendering, since the frame is worked out when the button is made:
    // 568 - 40 = 528.
    platform::Application::sharedApplication().deviceDidRotate(platform::kInterfaceOrientationLandscapeRight);
    ASSERT_EQ(controller->view()->bounds().width(), 568);
    renderRichMedia();
    ASSERT_TRUE(controller->closeButton());
    EXPECT_EQ(controller->closeButton()->frame(), platform::Rect(528, 8, 40, 40));
}

TEST_F(XAdInterstitialCloseButtonTest, ARichMediaAdThatWantsItsOwnCloseBeforeRenderingGetsNoNativeButton) {
    interstitialView()->setMobileAdSubTypes(XMobileAdSubTypeRichMediaInterstitial);
    // The wish comes before any button exists, so it has to be remembered until the render report.
    wishCustomClose(true);
    EXPECT_TRUE(controller->useCustomClose());
    renderRichMedia();
    EXPECT_TRUE(closeButtons().empty());
    EXPECT_FALSE(controller->closeButton());
}

TEST_F(XAdInterstitialCloseButtonTest, AskingForItsOwnCloseLaterTurnsTheButtonIntoAnInvisibleOneThatStillCloses) {
    present();
    renderRichMedia();
    // Holding the old button keeps its frame readable after it has left the view.
    const auto imaged = controller->closeButton();
    ASSERT_TRUE(imaged);

    wishCustomClose(true);

    EXPECT_FALSE(imaged->superview());
    const auto invisible = controller->closeButton();
    ASSERT_TRUE(invisible);
    EXPECT_NE(invisible, imaged);
    // The swap must leave exactly one button, not an invisible one above the imaged one.
    EXPECT_EQ(closeButtons(), std::vector<std::shared_ptr<platform::Button>>{invisible});
    EXPECT_EQ(invisible->frame(), imaged->frame());
    EXPECT_EQ(invisible->autoresizingMask(), kStaysTopRight);
    EXPECT_FALSE(hasImage(*invisible));

    ASSERT_TRUE(tapTopRight());
    EXPECT_EQ(interstitialHost.events, Strings{"dismissed"});
}

TEST_F(XAdInterstitialCloseButtonTest, GivingUpItsOwnCloseBringsTheImagedButtonOnlyWhenNoneIsThere) {
    interstitialView()->setMobileAdSubTypes(XMobileAdSubTypeRichMediaInterstitial);
    // No load or render is reported here, so the wish alone must bring the button.
    wishCustomClose(false);
    ASSERT_EQ(closeButtons().size(), 1u);
    EXPECT_TRUE(hasImage(*closeButtons().front()));

    wishCustomClose(false);
    EXPECT_EQ(closeButtons().size(), 1u);
}

TEST_F(XAdInterstitialCloseButtonTest, AVideoInterstitialGetsNoButtonWhateverTheAdWishes) {
    reportLoad(XMobileAdSubTypeVideoInterstitial);
    // On a rich-media ad the first wish would bring an imaged button and the second an invisible
    // one; here both must do nothing.
    wishCustomClose(false);
    wishCustomClose(true);
    EXPECT_TRUE(closeButtons().empty());
}

TEST_F(XAdInterstitialCloseButtonTest, LoadingAnImageAdAgainAddsASecondButtonOnTopOfTheFirst) {
    reportLoad(XMobileAdSubTypeImage);
    const auto first = controller->closeButton();
    reportLoad(XMobileAdSubTypeImage);
    const auto buttons = closeButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // The first button stays underneath, while closeButton() moves on to the newest.
    EXPECT_EQ(buttons.front(), first);
    EXPECT_EQ(buttons.back(), controller->closeButton());
    EXPECT_TRUE(hasImage(*buttons.back()));
}

TEST_F(XAdInterstitialCloseButtonTest, OnlyANewViewSetUpClearsTheCustomCloseWish) {
    present();
    renderRichMedia();
    wishCustomClose(true);
    controller->closeInterstitialAd();
    RunLoop::main().drain();
    // Closing drops the button but not the wish, so the two must not be assumed to reset together.
    EXPECT_FALSE(controller->closeButton());
    EXPECT_TRUE(controller->useCustomClose());
}

}  // namespace
}  // namespace brontalzel
