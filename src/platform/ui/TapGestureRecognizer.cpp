/*
 * Runs a recogniser's actions for a tap that the caller has already matched to it. simulateTap
 * passes through the enabled flag, the attached view and the delegate in that order, and a refusal
 * at any of them runs no action.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include "platform/ui/View.h"

namespace brontalzel::platform {

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create(std::weak_ptr<void> target, Action action) {
    auto recognizer = std::shared_ptr<TapGestureRecognizer>(new TapGestureRecognizer());
    recognizer->addTarget(std::move(target), std::move(action));
    return recognizer;
}

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create(Action action) {
    auto recognizer = std::shared_ptr<TapGestureRecognizer>(new TapGestureRecognizer());
    if (action) recognizer->targets_.push_back({WeakTarget(), std::move(action)});
    return recognizer;
}

void TapGestureRecognizer::addTarget(std::weak_ptr<void> target, Action action) {
    if (!action) return;
    targets_.push_back({WeakTarget(std::move(target)), std::move(action)});
}

bool TapGestureRecognizer::simulateTap(const Touch& touch) {
    auto attached = view();
    if (!enabled_ || !attached) return false;
    // Holds the recogniser until the end, since an action may drop its last other owner.
    auto self = shared_from_this();
    Touch landed = touch;
    // An absent touch becomes one at the centre of the attached view.
    if (!landed.view) landed = {attached, attached->bounds().center()};
    if (auto d = delegate()) {
        if (d->gestureRecognizerShouldReceiveTouch && !d->gestureRecognizerShouldReceiveTouch(*this, landed)) return false;
        if (d->gestureRecognizerShouldBegin && !d->gestureRecognizerShouldBegin(*this)) {
            state_ = kGestureRecognizerStateFailed;
            state_ = kGestureRecognizerStatePossible;
            return false;
        }
    }
    state_ = kGestureRecognizerStateEnded;
    // A copy, so an action may add targets without disturbing this loop; they are first called on
    // the next tap.
    const auto targets = targets_;
    for (const auto& t : targets) {
        if (!t.target.alive()) continue;
        // Keeps the target from being destroyed while its action runs.
        auto keepAlive = t.target.lock();
        t.action(*this);
    }
    state_ = kGestureRecognizerStatePossible;
    return true;
}

}  // namespace brontalzel::platform
