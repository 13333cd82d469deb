#pragma once

#include <memory>

namespace brontalzel::platform {

// The target of a target/action pair, held weakly. A target that was never given (an empty
// weak pointer) means the action needs none; one that is gone silences the action.
class WeakTarget {
public:
    WeakTarget() = default;
    explicit WeakTarget(std::weak_ptr<void> target)
        : target_(std::move(target)),
          given_(target_.owner_before(std::weak_ptr<void>{}) || std::weak_ptr<void>{}.owner_before(target_)) {}

    // True while the action may run.
    bool alive() const { return !given_ || !target_.expired(); }
    // The target itself, kept alive while the action runs (none when no target was given).
    std::shared_ptr<void> lock() const { return target_.lock(); }
    bool refersTo(const void* object) const { auto t = target_.lock(); return t && t.get() == object; }

private:
    std::weak_ptr<void> target_;
    bool given_ = false;
};

}  // namespace brontalzel::platform
