#include "platform/foundation/Timer.h"

#include <cmath>
#include <utility>

namespace brontalzel::platform {

namespace {

// As on the phone platform: a non-positive interval means a tenth of a millisecond.
constexpr double kShortestInterval = 0.0001;

double sanitizedInterval(double interval) {
    return interval > 0 ? interval : kShortestInterval;
}

bool isBound(const std::weak_ptr<void>& target) {
    std::weak_ptr<void> unbound;
    return target.owner_before(unbound) || unbound.owner_before(target);
}

// The next fire time after `now` on the grid of `fireDate` + k * interval,
// so a late repeating timer skips what it missed instead of bursting.
double nextFireDate(double fireDate, double interval, double now) {
    double next = fireDate + interval;
    if (next > now || !std::isfinite(next)) return next;
    double missed = std::floor((now - fireDate) / interval);
    next = fireDate + (missed + 1) * interval;
    return next > now ? next : now + interval;
}

}  // namespace

Timer::Timer(Key, double interval, bool repeats, Task action, std::weak_ptr<void> target)
    : interval_(sanitizedInterval(interval)),
      repeats_(repeats),
      action_(std::move(action)),
      target_(std::move(target)),
      hasTarget_(isBound(target_)) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Task action,
                                        std::weak_ptr<void> target) {
    auto timer = std::make_shared<Timer>(Key{}, interval, repeats, std::move(action), std::move(target));
    RunLoop& loop = RunLoop::main();
    {
        std::lock_guard lock(timer->mutex_);
        timer->generation_ = loop.generation();
    }
    timer->schedule(loop.now() + timer->interval_);
    return timer;
}

void Timer::schedule(double fireTime) {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    fireDate_ = fireTime;
    // The loop keeps the timer alive while it is scheduled.
    pending_ = RunLoop::main().postAt(fireTime, [self = shared_from_this()] { self->fireFromLoop(); });
}

void Timer::fireFromLoop() {
    {
        std::lock_guard lock(mutex_);
        pending_ = 0;
    }
    if (!isValid()) return;
    if (!runAction() || !repeats_) {
        invalidate();
        return;
    }
    double next;
    {
        std::lock_guard lock(mutex_);
        next = nextFireDate(fireDate_, interval_, RunLoop::main().now());
    }
    schedule(next);
}

void Timer::fire() {
    auto keepAlive = shared_from_this();
    if (!isValid()) return;
    if (!runAction() || !repeats_) invalidate();
}

bool Timer::runAction() {
    auto alive = target_.lock();  // holds the target through the action
    if (hasTarget_ && !alive) return false;
    if (action_) action_();
    return true;
}

void Timer::invalidate() {
    auto keepAlive = weak_from_this().lock();
    RunLoop::TaskId pending;
    {
        std::lock_guard lock(mutex_);
        valid_ = false;
        pending = pending_;
        pending_ = 0;
    }
    // Outside the lock: dropping the loop's entry may release this timer.
    if (pending) RunLoop::main().cancel(pending);
}

bool Timer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_ && generation_ == RunLoop::main().generation();
}

double Timer::interval() const {
    return interval_;
}

double Timer::fireDate() const {
    std::lock_guard lock(mutex_);
    return fireDate_;
}

bool Timer::repeats() const {
    return repeats_;
}

}  // namespace brontalzel::platform
