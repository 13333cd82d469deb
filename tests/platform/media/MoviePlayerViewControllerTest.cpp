/*
 * Drives a full-screen movie controller with a registered clip and checks three ways its playback
 * can end: the clip runs out, the presenter dismisses it, or the user leaves. The fixture builds a
 * visible window with a root controller, and the tests present the movie controller from that
 * root. Time passes only as the tests advance the main run loop.
 */
#include "platform/media/MoviePlayerViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/media/MediaTest.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace brontalzel::platform {
namespace {

constexpr const char* kVideo = "http://ads.example/clip.mp4";

class MoviePlayerViewControllerTest : public test::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // The clip is 20 long, in the unit that advance() and currentPlaybackTime() use.
        MoviePlayerController::registerMedia(kVideo, 20);
        window = Window::create();
        root = ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        controller = MoviePlayerViewController::create(Url::parse(kVideo));
    }
    void TearDown() override {
        // Drops the fixture's references before the base class tears down.
        controller.reset();
        root.reset();
        window.reset();
        MediaTest::TearDown();
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<MoviePlayerViewController> controller;
};

TEST_F(MoviePlayerViewControllerTest, PlaysOnceShownAndDismissesItselfAtTheEnd) {
    const auto player = controller->moviePlayer();
    EXPECT_EQ(kMoviePlaybackStateStopped, player->playbackState());
    root->presentViewController(controller, true, {});
    EXPECT_TRUE(player->view()->isDescendantOfView(window.get()));

    RunLoop::main().advance(5);
    EXPECT_EQ(kMoviePlaybackStatePlaying, player->playbackState());
    EXPECT_DOUBLE_EQ(5, player->currentPlaybackTime());
    EXPECT_EQ(controller, root->presentedViewController());

    // 5 + 20 = 25 is past the clip's end at 20, so the controller must have dismissed itself.
    RunLoop::main().advance(20);
    EXPECT_EQ(nullptr, root->presentedViewController());
    EXPECT_FALSE(player->view()->isDescendantOfView(window.get()));
}

TEST_F(MoviePlayerViewControllerTest, DismissedByItsPresenterItStops) {
    const auto player = controller->moviePlayer();
    root->presentViewController(controller, false, {});
    RunLoop::main().advance(3);
    root->dismissViewControllerAnimated(false, {});
    // Longer than the whole clip, so a player still running would show up in the state.
    RunLoop::main().advance(30);
    EXPECT_EQ(kMoviePlaybackStateStopped, player->playbackState());
    EXPECT_DOUBLE_EQ(0, player->currentPlaybackTime());
}

TEST_F(MoviePlayerViewControllerTest, TheUsersDoneClosesIt) {
    root->presentViewController(controller, false, {});
    RunLoop::main().advance(2);
    controller->moviePlayer()->userExit();
    // Runs the work queued by the exit before looking at the result.
    RunLoop::main().drain();
    EXPECT_EQ(nullptr, root->presentedViewController());
}

}  // namespace
}  // namespace brontalzel::platform
