/*
 * Drives a full-screen controller through the simulated application and checks which orientations
 * it accepts, prefers and reports. With rotation allowed it follows the device; with rotation off,
 * the forced orientation decides the supported mask and the answer to a turn. The fixture joins a
 * recording delegate to a controller presented from root, and the tests then turn the device or
 * force a turn and read the status bar, the event log and the recorded rotations. Presentation
 * work is queued on the main run loop, so it has to be drained before results are read.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "views/ViewsTest.h"
#include "views/XExpandedViewController.h"
#include "views/XExpandedViewControllerDelegate.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;
using platform::Application;

class XExpandedViewControllerTest : public test::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        listener = std::make_shared<XExpandedViewControllerDelegate>();
        // The callback captures the fixture, which outlives the call because the test turns the
        // device itself. The raw pointers it stores serve for identity and count.
        listener->XExpandedViewControllerDidRotate = [this](XExpandedViewController* controller) {
            rotations.push_back(controller);
        };
    }

    // Presents without animation and drains the run loop, so the controller is on screen on
    // return. The log is cleared last; entries that a test finds there come from its own steps and
    // not from this presentation.
    std::shared_ptr<XExpandedViewController> presentedController() {
        auto controller = XExpandedViewController::create();
        controller->setDelegate(listener);
        root->presentViewController(controller, false, nullptr);
        platform::RunLoop::main().drain();
        log->clear();
        return controller;
    }

    std::shared_ptr<XExpandedViewControllerDelegate> listener;
    std::vector<XExpandedViewController*> rotations;
};

TEST_F(XExpandedViewControllerTest, ANewControllerFollowsTheDeviceAndPrefersTheStatusBarsOrientation) {
    Application::sharedApplication().setStatusBarOrientation(platform::kInterfaceOrientationLandscapeRight);
    const auto controller = XExpandedViewController::create();

    EXPECT_TRUE(controller->allowRotation());
    EXPECT_EQ(controller->forcedOrientation(), platform::kInterfaceOrientationLandscapeRight);
    EXPECT_TRUE(controller->shouldAutorotate());
    // The mask has one bit per orientation, 1 shifted left by its number: for 1 to 4 that is 2 + 4
    // + 8 + 16 = 30.
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 30u);
    EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(platform::kInterfaceOrientationPortrait));
    EXPECT_EQ(controller->modalPresentationStyle(), platform::kModalPresentationFullScreen);
    EXPECT_EQ(controller->modalTransitionStyle(), platform::kModalTransitionStyleCrossDissolve);

    // The preference follows the status bar as it is when asked.
    Application::sharedApplication().setStatusBarOrientation(platform::kInterfaceOrientationPortrait);
    EXPECT_EQ(controller->preferredInterfaceOrientationForPresentation(), platform::kInterfaceOrientationPortrait);
}

struct ForcedCase {
    int forced;
    unsigned mask;
};

TEST_F(XExpandedViewControllerTest, WithoutRotationOnlyTheForcedOrientationsFamilyIsSupported) {
    // The mask covers a family, not the exact orientation: either landscape gives 8 + 16 = 24,
    // while upside-down and unknown both fall back to plain portrait, 2. A number outside the
    // known orientations, such as 7, supports nothing.
    const ForcedCase cases[] = {
        {platform::kInterfaceOrientationLandscapeLeft, 24u},
        {platform::kInterfaceOrientationLandscapeRight, 24u},
        {platform::kInterfaceOrientationPortrait, 2u},
        {platform::kInterfaceOrientationPortraitUpsideDown, 2u},
        {platform::kInterfaceOrientationUnknown, 2u},
        {7, 0u},
    };
    const auto controller = XExpandedViewController::create();
    controller->setAllowRotation(false);
    for (const ForcedCase& c : cases) {
        SCOPED_TRACE(c.forced);
        controller->setForcedOrientation(c.forced);
        EXPECT_FALSE(controller->shouldAutorotate());
        EXPECT_EQ(controller->supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(controller->preferredInterfaceOrientationForPresentation(), c.forced);
        // This older question is stricter than the mask, since it accepts the forced orientation
        // alone. Forced to landscape left, the mask of 24 admits both landscapes, yet landscape
        // right is answered with false here. For unknown and 7 all four answers are false.
        for (int orientation = 1; orientation <= 4; ++orientation) {
            EXPECT_EQ(controller->shouldAutorotateToInterfaceOrientation(orientation), orientation == c.forced)
                << orientation;
        }
    }
}

TEST_F(XExpandedViewControllerTest, ItsViewIsAnOpaqueBlackScreenThatFollowsItsSuperview) {
    const auto view = XExpandedViewController::create()->view();
    EXPECT_TRUE(view->isOpaque());
    EXPECT_EQ(view->backgroundColor(), platform::Color::blackColor());
    EXPECT_EQ(view->frame(), platform::Screen::mainScreen().bounds());
    EXPECT_TRUE(view->autoresizesSubviews());
    // 63 is 1 + 2 + 4 + 8 + 16 + 32, so all six resizing flags are set.
    EXPECT_EQ(view->autoresizingMask(), 63u);
}

TEST_F(XExpandedViewControllerTest, AForcedTurnLeavesTheScreenAndComesBackAtOnceHeldInTheNewOrientation) {
    const auto controller = presentedController();
    controller->setAllowRotation(false);

    controller->forceRotateToInterfaceOrientation(platform::kInterfaceOrientationLandscapeLeft);
    platform::RunLoop::main().drain();

    EXPECT_EQ(controller->forcedOrientation(), platform::kInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(root->presentedViewController(), controller);
    // The log was empty before the turn. Root appears when the controller is taken down and
    // disappears when it is presented again, so this pair in this order shows one full round trip,
    // which is what makes the new orientation take effect.
    EXPECT_EQ(*log, (Strings{"root appears at once", "root disappears at once"}));
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), platform::kInterfaceOrientationLandscapeLeft);

    // The device turning to portrait now is refused.
    Application::sharedApplication().deviceDidRotate(platform::kInterfaceOrientationPortrait);
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), platform::kInterfaceOrientationLandscapeLeft);
}

// The controller is created but never presented, so there is no presenter to return to. The forced
// value is stored and nothing else moves: root's log stays empty and the status bar stays in
// portrait.
TEST_F(XExpandedViewControllerTest, AForcedTurnOffScreenOnlyKeepsTheOrientation) {
    const auto controller = XExpandedViewController::create();
    controller->setAllowRotation(false);
    controller->forceRotateToInterfaceOrientation(platform::kInterfaceOrientationLandscapeLeft);
    platform::RunLoop::main().drain();

    EXPECT_EQ(controller->forcedOrientation(), platform::kInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(controller->presentingViewController(), nullptr);
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), platform::kInterfaceOrientationPortrait);
}

TEST_F(XExpandedViewControllerTest, EachRotationOfThePresentedControllerIsToldOnce) {
    const auto controller = presentedController();

    Application::sharedApplication().deviceDidRotate(platform::kInterfaceOrientationLandscapeRight);
    // A single entry with this controller's address rules out both a double report and a wrong
    // sender.
    EXPECT_EQ(rotations, std::vector<XExpandedViewController*>{controller.get()});
    Application::sharedApplication().deviceDidRotate(platform::kInterfaceOrientationPortrait);
    EXPECT_EQ(rotations.size(), 2u);

    // Held in portrait, the device's turn is refused and nothing is told.
    controller->setAllowRotation(false);
    controller->setForcedOrientation(platform::kInterfaceOrientationPortrait);
    Application::sharedApplication().deviceDidRotate(platform::kInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(rotations.size(), 2u);

    // A delegate that has gone is skipped.
    controller->setAllowRotation(true);
    listener.reset();
    Application::sharedApplication().deviceDidRotate(platform::kInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(rotations.size(), 2u);
}

}  // namespace
}  // namespace brontalzel
