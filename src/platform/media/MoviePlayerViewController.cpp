/*
 * Wraps a movie player in a view controller that ties playback to visibility. Creation registers
 * for the player's finish notification, loading places the player's view over a black root, and
 * appearing and disappearing start and stop the movie. A finish leads back to dismissal, so
 * control passes from the player through the notification centre to this controller.
 */
#include "platform/media/MoviePlayerViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace brontalzel::platform {

MoviePlayerViewController::MoviePlayerViewController(std::optional<Url> contentURL)
    : moviePlayer_(MoviePlayerController::create(std::move(contentURL))) {}

// The observer is registered under this raw address, so it must be removed before the object goes.
MoviePlayerViewController::~MoviePlayerViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<MoviePlayerViewController> MoviePlayerViewController::create(std::optional<Url> contentURL) {
    std::shared_ptr<MoviePlayerViewController> controller(new MoviePlayerViewController(std::move(contentURL)));
    // Kept out of the constructor because it needs a shared pointer to the controller, which
    // exists only once the line above has run.
    controller->observeFinish();
    return controller;
}

void MoviePlayerViewController::observeFinish() {
    std::weak_ptr<MoviePlayerViewController> weak =
        std::static_pointer_cast<MoviePlayerViewController>(sharedController());
    // Passing the player as sender limits this to its own finishes. The weak capture keeps the
    // registration from holding the controller alive.
    NotificationCenter::defaultCenter().addObserver(
        this, kMoviePlayerPlaybackDidFinishNotification, moviePlayer_.get(), [weak](const Notification&) {
            auto self = weak.lock();
            // A finish can arrive when the controller is not presented or is already on its way
            // out; dismissing is then skipped.
            if (self && self->presentingViewController() && !self->isBeingDismissed()) {
                self->dismissViewControllerAnimated(true, {});
            }
        });
}

void MoviePlayerViewController::loadView() {
    auto root = View::create(Screen::mainScreen().bounds());
    root->setBackgroundColor(Color::blackColor());
    const auto& playerView = moviePlayer_->view();
    playerView->setFrame(root->bounds());
    playerView->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    root->addSubview(playerView);
    setView(root);
}

void MoviePlayerViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    moviePlayer_->setControlStyle(kMovieControlStyleFullscreen);
    moviePlayer_->play();
}

void MoviePlayerViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Rewinds without a finish notification, so disappearing does not trigger another dismissal.
    moviePlayer_->stop();
}

}  // namespace brontalzel::platform
