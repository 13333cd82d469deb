/*
 * Keeps a list of actions, each with a target and an event mask, and runs the matching ones in the
 * order they were added. A touch-up-inside goes through the same sending path, but only while the
 * control is enabled. The state value is computed from three flags on demand.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace brontalzel::platform {

std::shared_ptr<Control> Control::create(const Rect& frame) { return std::shared_ptr<Control>(new Control(frame)); }

Control::Control(const Rect& frame) : View(frame) {}

void Control::addTarget(std::weak_ptr<void> target, Action action, unsigned events) {
    if (!action || events == 0) return;
    // Taken before the move below empties the weak pointer; removal later matches on this address.
    const void* key = target.lock().get();
    actions_.push_back({WeakTarget(std::move(target)), key, std::move(action), events});
}

void Control::removeTarget(const void* target, unsigned events) {
    // Clears bits first: an entry for 65 (64 + 1) that loses 64 stays for 1, and goes once its
    // mask is 0.
    for (auto& entry : actions_)
        if (entry.targetKey == target) entry.events &= ~events;
    std::erase_if(actions_, [](const Entry& e) { return e.events == 0; });
}

size_t Control::actionCount(unsigned events) const {
    return static_cast<size_t>(std::count_if(actions_.begin(), actions_.end(), [&](const Entry& e) {
        return (e.events & events) != 0 && e.target.alive();
    }));
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto self = sharedView();  // an action may drop the last other reference
    // Iterates over a copy because an action may add or remove targets, which would invalidate
    // iterators into the member list.
    const auto entries = actions_;
    for (const auto& entry : entries) {
        if ((entry.events & events) == 0 || !entry.target.alive()) continue;
        auto keepAlive = entry.target.lock();
        entry.action(*this);
    }
}

unsigned Control::state() const {
    unsigned s = kControlStateNormal;
    if (highlighted_) s |= kControlStateHighlighted;
    if (!enabled_) s |= kControlStateDisabled;
    if (selected_) s |= kControlStateSelected;
    return s;
}

bool Control::handleTouchUpInside() {
    if (!enabled_) return false;
    sendActionsForControlEvents(kControlEventTouchUpInside);
    return true;
}

}  // namespace brontalzel::platform
