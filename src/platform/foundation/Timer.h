#pragma once

#include "platform/foundation/RunLoop.h"

#include <memory>
#include <mutex>

namespace brontalzel::platform {

// A repeating or one-shot timer on the main loop. The loop keeps a scheduled
// timer alive until it is invalidated (or the loop is reset). Use from the
// main thread; invalidate() and isValid() may be called from any thread.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    // Scheduled on the main loop at once; the action is weakly bound to
    // `target` when given: once the target is gone the timer does nothing and
    // invalidates itself.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Task action,
                                            std::weak_ptr<void> target = {});

    void fire();  // runs the action now, no reschedule (a one-shot then becomes invalid)
    void invalidate();
    bool isValid() const;
    double interval() const;
    double fireDate() const;  // the next fire time by the loop's clock
    bool repeats() const;

private:
    struct Key {
        explicit Key() = default;
    };

public:
    Timer(Key, double interval, bool repeats, Task action, std::weak_ptr<void> target);

private:
    void schedule(double fireTime);
    void fireFromLoop();
    bool runAction();  // false when the target is gone

    const double interval_;
    const bool repeats_;
    const Task action_;
    const std::weak_ptr<void> target_;
    const bool hasTarget_;
    mutable std::mutex mutex_;
    bool valid_ = true;
    uint64_t generation_ = 0;
    RunLoop::TaskId pending_ = 0;
    double fireDate_ = 0;
};

}  // namespace brontalzel::platform
