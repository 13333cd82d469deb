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
    if (action) recognizer->targets_.push_back({{}, false, std::move(action)});
    return recognizer;
}

void TapGestureRecognizer::addTarget(std::weak_ptr<void> target, Action action) {
    if (!action) return;
    // A weak pointer that never pointed anywhere means "no target".
    const bool needsTarget = target.owner_before(std::weak_ptr<void>{}) || std::weak_ptr<void>{}.owner_before(target);
    targets_.push_back({std::move(target), needsTarget, std::move(action)});
}

bool TapGestureRecognizer::simulateTap() {
    if (!enabled_ || !view()) return false;
    auto self = shared_from_this();
    if (auto d = delegate()) {
        if (d->gestureRecognizerShouldReceiveTouch && !d->gestureRecognizerShouldReceiveTouch(*this)) return false;
        if (d->gestureRecognizerShouldBegin && !d->gestureRecognizerShouldBegin(*this)) {
            state_ = kGestureRecognizerStateFailed;
            state_ = kGestureRecognizerStatePossible;
            return false;
        }
    }
    state_ = kGestureRecognizerStateEnded;
    const auto targets = targets_;
    for (const auto& t : targets) {
        if (t.needsTarget) {
            auto alive = t.target.lock();
            if (!alive) continue;
            t.action(*this);
        } else {
            t.action(*this);
        }
    }
    state_ = kGestureRecognizerStatePossible;
    return true;
}

}  // namespace brontalzel::platform
