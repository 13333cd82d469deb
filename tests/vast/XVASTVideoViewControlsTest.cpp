/*
 * Checks the single button that serves first as countdown label and later as close control, then
 * the view's set-up, turning and release. The geometry tests build a view of a known frame without
 * playing anything. The timed ones start an ad and move the loop, because the switch from label to
 * control comes from playback time. Both roles share adCloseButton(), so each change has to reset
 * title, frame and background, and isCloseButtonDisplayed() tells which role is current.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "vast/XVASTVideoViewTest.h"

namespace brontalzel::test {
namespace {

using Texts = std::vector<std::string>;
using platform::Rect;
// The tests post this notification themselves, after resizing the root controller's view, because
// the view reads its new size when the notification arrives.
constexpr const char* kInterstitialTurn = "XAdInterstitialOrientationDidChange";

class XVASTVideoViewControlsTest : public XVASTVideoViewTest {
protected:
    std::string document() const {
        return inlineDocument(linearCreative(
            {{{"video/mp4", "320", adVideo()}}, {{"skip", at("/t/skip")}}, std::nullopt, std::nullopt}));
    }
    // A play-mode-4 view, not started, of the given frame.
    void makeInterstitialView(const Rect& frame) {
        makeView(kInterstitial);
        // The frame comes before any label or control is shown, since their places are worked out
        // from it at that moment.
        view->setFrame(frame);
    }
};

// A position number with the rectangle and text alignment it must give. Values from 0 to 5 are
// places; others fall back.
struct PositionCase {
    uint64_t position;
    Rect rect;
    int alignment;
};

class XVASTVideoViewCountdownPlaceTest : public XVASTVideoViewControlsTest,
                                         public ::testing::WithParamInterface<PositionCase> {};

// The view at (10, 20), 375 by 667: the centre is 385 halved by integer division, less 30.
TEST_P(XVASTVideoViewCountdownPlaceTest, EachPositionHasItsRectangleAndAlignment) {
    const PositionCase& row = GetParam();
    makeInterstitialView(Rect(10, 20, 375, 667));
    // Asking for the rectangle also sets the button's alignment, so a button has to exist first.
    // Fill is used as the starting value because none of the six places gives it, which makes an
    // untouched alignment visible.
    view->displayCloseButtonText("00:05");
    view->adCloseButton()->setContentHorizontalAlignment(platform::kControlContentHorizontalAlignmentFill);

    EXPECT_EQ(row.rect, view->getCountdownTimerRect(row.position));
    EXPECT_EQ(row.alignment, view->adCloseButton()->contentHorizontalAlignment());
}

// The right edge is 10 + 375 = 385 and the bottom is 20 + 667 = 687. Position 5 is then at 385 -
// 60 = 325 and 687 - 40 = 647, and position 4 at 385 / 2 = 192, less 30, which is 162. Top places
// are 40 high and bottom ones 20.
INSTANTIATE_TEST_SUITE_P(
    Positions, XVASTVideoViewCountdownPlaceTest,
    ::testing::Values(PositionCase{0, Rect(325, 20, 60, 40), platform::kControlContentHorizontalAlignmentRight},
                      PositionCase{1, Rect(162, 20, 60, 40), platform::kControlContentHorizontalAlignmentCenter},
                      PositionCase{2, Rect(10, 20, 60, 40), platform::kControlContentHorizontalAlignmentLeft},
                      PositionCase{3, Rect(10, 647, 60, 20), platform::kControlContentHorizontalAlignmentLeft},
                      PositionCase{4, Rect(162, 647, 60, 20), platform::kControlContentHorizontalAlignmentCenter},
                      PositionCase{5, Rect(325, 647, 60, 20), platform::kControlContentHorizontalAlignmentRight},
                      // Anything else: the countdown frame, the alignment untouched.
                      PositionCase{6, Rect(315, 50, 60, 40), platform::kControlContentHorizontalAlignmentFill}),
    [](const auto& info) { return "Position" + std::to_string(info.param.position); });

TEST_F(XVASTVideoViewControlsTest, TheCentreIsTakenFromTheWholePointsOfTheRightEdge) {
    makeInterstitialView(Rect(0, 0, 375, 667));
    EXPECT_EQ(157, view->getCountdownTimerRect(1).x());
    makeInterstitialView(Rect(0.7, 0, 375.6, 667));
    // The edge is 0.7 + 375.6 = 376.3, cut to 376; half is 188, less 30 gives 158. Halving before
    // cutting, or leaving out the 0.7, would give another number.
    EXPECT_EQ(158, view->getCountdownTimerRect(4).x());
}

TEST_F(XVASTVideoViewControlsTest, TheCountdownAndCloseFramesHangFromTheRightEdge) {
    makeInterstitialView(Rect(10, 20, 375, 667));
    EXPECT_EQ(Rect(315, 50, 60, 40), view->countdownButtonFrame());
    // The close frame's x is the width less its own 50 points, 375 - 50 = 325, and its y is the
    // view's top.
    EXPECT_EQ(Rect(325, 20, 50, 50), view->closeButtonFrame());
}

TEST_F(XVASTVideoViewControlsTest, TheCountdownLabelIsMadeOnceAndRetitledEachTime) {
    slot->countdownTimerPosition = 4;
    makeInterstitialView(Rect(0, 0, 320, 568));

    view->displayCloseButtonText("00:10");
    const auto label = view->adCloseButton();
    view->displayCloseButtonText("00:09");

    ASSERT_TRUE(label);
    // The second text has to reuse the button. A new one for each countdown step would pile up
    // subviews over the video.
    EXPECT_EQ(label, view->adCloseButton());
    EXPECT_EQ(view.get(), label->superview().get());
    // Position 4 in a 320 by 568 view: 320 / 2 - 30 = 130 across and 568 - 40 = 528 down.
    EXPECT_EQ(Rect(130, 528, 60, 20), label->frame());
    EXPECT_EQ(platform::kControlContentHorizontalAlignmentCenter, label->contentHorizontalAlignment());
    EXPECT_EQ("Helvetica", label->titleFont().name);
    EXPECT_EQ(12, label->titleFont().pointSize);
    EXPECT_EQ(std::optional<std::string>("00:09"), label->titleForState(platform::kControlStateNormal));
    EXPECT_EQ(platform::Color::blackColor(), label->titleColorForState(platform::kControlStateNormal));
    EXPECT_EQ(platform::Color::white(1, 0.1), label->backgroundColor());
    EXPECT_FALSE(view->isCloseButtonDisplayed());
}

TEST_F(XVASTVideoViewControlsTest, WithoutSlotSettingsTheLabelTakesTheCountdownFrame) {
    makeInterstitialView(Rect(0, 0, 320, 568));
    // Without settings there is no position to read, so the label goes to the same frame as an
    // unknown position number.
    view->setSlotConfiguration(nullptr);
    view->displayCloseButtonText("");
    EXPECT_EQ(view->countdownButtonFrame(), view->adCloseButton()->frame());
}

TEST_F(XVASTVideoViewControlsTest, TheLabelBecomesTheCloseControlWithOneAction) {
    makeInterstitialView(Rect(0, 0, 320, 568));
    view->displayCloseButtonText("00:01");
    const auto label = view->adCloseButton();

    view->displayCloseButton();
    // The repeated call is deliberate: the action count below must stay at one, or a single tap
    // would run the close action twice.
    view->displayCloseButton();

    EXPECT_EQ(label, view->adCloseButton());
    EXPECT_EQ(view->closeButtonFrame(), label->frame());
    EXPECT_EQ(std::optional<std::string>(""), label->titleForState(platform::kControlStateNormal));
    EXPECT_EQ(platform::Color::clearColor(), label->backgroundColor());
    EXPECT_TRUE(label->backgroundImageForState(platform::kControlStateNormal));
    EXPECT_EQ(1u, label->actionCount(platform::kControlEventTouchUpInside));
    EXPECT_TRUE(view->isCloseButtonDisplayed());
    // A later countdown text turns it back into the label.
    view->displayCloseButtonText("00:02");
    EXPECT_FALSE(view->isCloseButtonDisplayed());
}

TEST_F(XVASTVideoViewControlsTest, ACloseControlWithoutALabelIsMadeAtItsPlace) {
    makeInterstitialView(Rect(0, 0, 320, 568));
    view->displayCloseButton();
    ASSERT_TRUE(view->adCloseButton());
    // With no earlier label the button is created here, at 320 - 50 = 270 from the left.
    EXPECT_EQ(Rect(270, 0, 50, 50), view->adCloseButton()->frame());
    EXPECT_EQ(view.get(), view->adCloseButton()->superview().get());
}

// Slot defaults: the ad may be closed from the first poll tick. The control
// acts once per ad: the second tap finds the ad over.
TEST_F(XVASTVideoViewControlsTest, TheCloseControlDismissesOnceAndFiresTheSkipOnce) {
    startAd(kInterstitial, document());
    loop().advance(0.5);
    ASSERT_TRUE(view->isCloseButtonDisplayed());
    // Kept because the view lets go of its player when the ad ends, and the stopped state is read
    // afterwards.
    const auto player = adPlayer();

    ASSERT_TRUE(view->adCloseButton()->tap());
    loop().drain();
    view->adCloseButton()->tap();
    loop().drain();

    EXPECT_EQ((Texts{"vastVideoAdDidLoad", "dismissVastViewController"}), recorder->calls);
    EXPECT_FALSE(adPlayer());
    EXPECT_EQ(platform::kMoviePlaybackStateStopped, player->playbackState());
    EXPECT_EQ((Texts{"/t/skip"}), trackingPaths());
}

TEST_F(XVASTVideoViewControlsTest, TheOwnerMayDropTheViewInsideTheDismissal) {
    startAd(kInterstitial, document());
    loop().advance(0.5);
    // A weak pointer watches the view without keeping it alive, so the test can tell whether it
    // was really destroyed.
    const std::weak_ptr<XVASTVideoView> watched = view;
    // The owner's reference goes away while the view is still inside its own dismissal. The view
    // has to last until that work is done, and the skip tracker must still be requested.
    recorder->afterCall = [this](const std::string& call) {
        if (call == "dismissVastViewController" && view) {
            view->removeFromSuperview();
            view.reset();
        }
    };
    // The button is held on its own, so it outlives the view whose action it triggers.
    const auto close = watched.lock()->adCloseButton();

    close->tap();
    loop().drain();

    // A strong reference left behind in a timer, a queued task or a callback would keep the view
    // alive and fail here.
    EXPECT_FALSE(watched.lock());
    EXPECT_EQ(1u, recorder->count("dismissVastViewController"));
    EXPECT_EQ((Texts{"/t/skip"}), trackingPaths());
}

TEST_F(XVASTVideoViewControlsTest, TheCountdownRunsOnTheLabelUntilTheCloseControl) {
    // With a skip offset of 3 the label shows 00:03 at once. After 1.5 seconds the remaining 1.5
    // reads as 00:02, and at 3 seconds the close control takes over.
    slot->skipOffsetTime = 3;
    startAd(kInterstitial, document());
    EXPECT_EQ(std::optional<std::string>("00:03"),
              view->adCloseButton()->titleForState(platform::kControlStateNormal));
    loop().advance(1.5);
    EXPECT_EQ(std::optional<std::string>("00:02"),
              view->adCloseButton()->titleForState(platform::kControlStateNormal));
    EXPECT_FALSE(view->isCloseButtonDisplayed());
    loop().advance(1.5);
    EXPECT_TRUE(view->isCloseButtonDisplayed());
}

// --- Set-up, orientation, teardown ---

TEST_F(XVASTVideoViewControlsTest, AnInterstitialPlaysInAWrapperOfItsOwnPlayer) {
    startAd(kInterstitial, document());
    const auto wrapper = view->mpMoviePlayer();

    EXPECT_EQ(view.get(), wrapper->superview().get());
    // The wrapper is as wide as the view and half as high, 568 / 2 = 284, and shares its centre.
    EXPECT_EQ((platform::Size{320, 284}), wrapper->bounds().size);
    EXPECT_EQ(view->center(), wrapper->center());
    EXPECT_EQ(platform::Color::whiteColor(), view->backgroundColor());
    EXPECT_EQ(kInterstitial, wrapper->mobileAdSubTypes());
    EXPECT_EQ(slot, wrapper->slotConfiguration());
    EXPECT_FALSE(wrapper->bShowSkipAdLabel());
    EXPECT_NE(hostPlayer, adPlayer());
    EXPECT_EQ(view->moviePlayerDelegate(), wrapper->delegate());
}

TEST_F(XVASTVideoViewControlsTest, APrerollPlaysInTheHostsPlayerAndWatchesTheDevice) {
    startAd(kPreroll, document());
    // Unlike an interstitial, a preroll borrows the host's player and shows the skip label on the
    // wrapper.
    EXPECT_EQ(hostPlayer, adPlayer());
    EXPECT_TRUE(view->mpMoviePlayer()->bShowSkipAdLabel());
    EXPECT_TRUE(platform::Device::currentDevice().isGeneratingDeviceOrientationNotifications());
}

TEST_F(XVASTVideoViewControlsTest, TheInterstitialsTurnLaysTheViewAndItsLabelOutAgain) {
    slot->countdownTimerPosition = 5;
    slot->skipOffsetTime = 10;
    startAd(kInterstitial, document());
    // The root view is resized before the notification is posted, since the view copies that size.
    // The label at position 5 then lands at 568 - 60 = 508 and 320 - 40 = 280.
    rootController->view()->setFrame(Rect(0, 0, 568, 320));

    platform::NotificationCenter::defaultCenter().post(kInterstitialTurn);

    EXPECT_EQ(Rect(0, 0, 568, 320), view->frame());
    EXPECT_EQ(Rect(508, 280, 60, 20), view->adCloseButton()->frame());
    // After the 10-second offset the button is a close control, so the next turn must use the
    // close frame, 320 - 50 = 270, and not the countdown position.
    loop().advance(10);
    ASSERT_TRUE(view->isCloseButtonDisplayed());
    rootController->view()->setFrame(Rect(0, 0, 320, 568));
    platform::NotificationCenter::defaultCenter().post(kInterstitialTurn);
    EXPECT_EQ(Rect(270, 0, 50, 50), view->adCloseButton()->frame());
}

TEST_F(XVASTVideoViewControlsTest, APrerollKeepsItsFrameWhenTheDeviceTurns) {
    startAd(kPreroll, document());
    // A preroll's frame is set from outside, so a turn of the device must not replace it with the
    // root view's size.
    view->setFrame(Rect(0, 0, 320, 180));
    platform::Device::currentDevice().setOrientation(platform::kDeviceOrientationLandscapeLeft);
    EXPECT_EQ(Rect(0, 0, 320, 180), view->frame());
}

TEST_F(XVASTVideoViewControlsTest, ReleaseMemoryStopsWatchingAndDropsTheMediaOnly) {
    startAd(kInterstitial, document());
    view->releaseMemory();
    rootController->view()->setFrame(Rect(0, 0, 568, 320));
    platform::NotificationCenter::defaultCenter().post(kInterstitialTurn);

    // The old size shows that the notification no longer reaches the view; had it still been
    // watching, the frame would be 568 by 320. The media address and player are gone, while the
    // wrapper and parsed response stay.
    EXPECT_EQ(Rect(0, 0, 320, 568), view->frame());
    EXPECT_FALSE(view->movieURL());
    EXPECT_FALSE(view->moviePlayerInstance());
    EXPECT_TRUE(view->mpMoviePlayer());
    EXPECT_TRUE(view->VASTResponse());
}

}  // namespace
}  // namespace brontalzel::test
