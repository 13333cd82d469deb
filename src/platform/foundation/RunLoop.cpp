/*
 * Runs tasks on one thread out of two stores: a queue of posted tasks and a map of timed tasks
 * sorted by fire time. Threads add work under a mutex and wake the loop; the pumping calls take
 * one task out under that mutex and run it after letting go, so a task may itself post, cancel or
 * stop. Fire times follow a steady or a virtual clock, while waits and time-outs use real time. A
 * thread blocked on the main loop is released when its posted task is destroyed.
 */
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

namespace brontalzel::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kDonePollInterval = std::chrono::milliseconds(2);

// Negative, NaN: at once. Infinity stays (never due).
double sanitizedDelay(double seconds) {
    return seconds > 0 ? seconds : 0;
}

// Far enough for any wait, near enough for every clock conversion.
constexpr double kForever = 365.0 * 24 * 3600;

// NaN fails the comparison and counts as no wait. The cap comes before the cast, because infinity
// does not fit the clock's integer ticks; it becomes a wait of 365 days.
Clock::time_point realDeadline(double timeoutSeconds) {
    if (!(timeoutSeconds > 0)) return Clock::now();
    auto span = std::chrono::duration<double>(std::min(timeoutSeconds, kForever));
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(span);
}

// Releases a thread blocked in runOnMainAndWait once its task has run or was
// dropped unrun: the guard lives inside the posted task.
class CompletionSignal {
public:
    void set() {
        std::lock_guard lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }
    // The flag covers a set() that came before the wait, as well as spurious wake-ups.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

// Not copyable, since the destruction of a copy would release the waiting thread too early.
class CompletionGuard {
public:
    explicit CompletionGuard(std::shared_ptr<CompletionSignal> signal) : signal_(std::move(signal)) {}
    ~CompletionGuard() { signal_->set(); }
    CompletionGuard(const CompletionGuard&) = delete;
    CompletionGuard& operator=(const CompletionGuard&) = delete;

private:
    std::shared_ptr<CompletionSignal> signal_;
};

}  // namespace

// The mutex guards all changing fields except the two atomics. Methods ending in Locked expect the
// caller to hold it; the others that need it lock it themselves and must be called without it, as
// it is not recursive.
struct RunLoop::State {
    using TimedKey = std::pair<double, TaskId>;  // fire time, then insertion

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> posted;
    std::map<TimedKey, Task> timed;
    // Leads from an id to the other half of its key in `timed`. Both maps must hold the same ids,
    // so each insertion, removal or shift touches both.
    std::unordered_map<TaskId, double> fireTimeOf;
    // Starts at 1, because postAt() returns 0 for an empty task.
    TaskId nextId = 1;
    bool virtualClock = false;
    double virtualNow = 0;
    const Clock::time_point epoch = Clock::now();
    bool stopRequested = false;
    // Raised by stop(), so that a thread asleep in waitForWork() can tell a stop from a spurious
    // wake-up.
    uint64_t wakeups = 0;
    std::atomic<std::thread::id> loopThread{std::this_thread::get_id()};
    std::atomic<uint64_t> generation{0};

    double realNow() const {
        return std::chrono::duration<double>(Clock::now() - epoch).count();
    }
    double nowLocked() const { return virtualClock ? virtualNow : realNow(); }

    void claimThread() { loopThread.store(std::this_thread::get_id()); }

    // The task is handed out, not run here, so that it runs and is destroyed with the mutex free.
    std::optional<Task> popPosted() {
        std::lock_guard lock(mutex);
        if (posted.empty()) return std::nullopt;
        Task task = std::move(posted.front());
        posted.pop_front();
        return task;
    }

    // The earliest timed task due by `limit`; the virtual clock moves to its
    // fire time, so the task sees the time it was meant for.
    std::optional<Task> popDue(std::optional<double> limit = std::nullopt) {
        std::lock_guard lock(mutex);
        if (timed.empty()) return std::nullopt;
        auto first = timed.begin();
        double fireTime = first->first.first;
        // A task due exactly at the limit runs. Under advance() the limit may lie ahead of the
        // virtual time.
        if (fireTime > limit.value_or(nowLocked())) return std::nullopt;
        // Moves the clock forward only: an overdue task leaves it where it is.
        if (virtualClock && fireTime > virtualNow) virtualNow = fireTime;
        Task task = std::move(first->second);
        fireTimeOf.erase(first->first.second);
        timed.erase(first);
        return task;
    }

    // Posted tasks first, then the earliest due timed task. True when one ran.
    bool runOneReady(std::optional<double> limit = std::nullopt) {
        // Checked before the timers on each call, so what a timer posts runs before the next timer
        // does.
        if (auto task = popPosted()) {
            (*task)();
            return true;
        }
        if (auto task = popDue(limit)) {
            (*task)();
            return true;
        }
        return false;
    }

    // Runs what is ready now, without what those tasks post.
    bool runOnePass() {
        size_t queued;
        double passTime;
        {
            // Count and time are fixed up front. A task posted during the pass waits for the next
            // one; a timer added meanwhile runs in this one only if its fire time is not after
            // `passTime`.
            std::lock_guard lock(mutex);
            queued = posted.size();
            passTime = nowLocked();
        }
        bool ran = false;
        for (size_t i = 0; i < queued; ++i) {
            auto task = popPosted();
            // A task may have emptied the queue through reset(), so the count can be too high.
            if (!task) break;
            (*task)();
            ran = true;
        }
        while (auto task = popDue(passTime)) {
            (*task)();
            ran = true;
        }
        return ran;
    }

    bool hasReadyWorkLocked() const {
        if (!posted.empty()) return true;
        return !timed.empty() && timed.begin()->first.first <= nowLocked();
    }

    // Sleeps until something is posted, a real-clock timer comes due, stop()
    // is called or the deadline passes.
    void waitForWork(Clock::time_point deadline) {
        std::unique_lock lock(mutex);
        uint64_t wakeupsAtStart = wakeups;
        while (!hasReadyWorkLocked() && wakeups == wakeupsAtStart) {
            Clock::time_point until = deadline;
            // Waiting does not bring a virtual timer closer, so only the real clock shortens the
            // sleep.
            if (!virtualClock && !timed.empty()) {
                double wait = timed.begin()->first.first - realNow();
                auto span = std::chrono::duration<double>(std::max(wait, 0.0));
                until = std::min(until, Clock::now() + std::chrono::duration_cast<Clock::duration>(span));
            }
            if (until <= Clock::now()) break;
            // Gives up the mutex while asleep, which lets other threads post; the loop condition
            // is then checked anew.
            wake.wait_until(lock, until);
            if (Clock::now() >= deadline) break;
        }
    }

    // Moves the remaining delays of pending work onto a new clock reading.
    void rebaseLocked(double shift) {
        // Map keys cannot be changed in place, so the map is rebuilt. `fireTimeOf` gets the same
        // new times, or cancel() would look for a key that is gone.
        if (shift == 0 || timed.empty()) return;
        std::map<TimedKey, Task> moved;
        for (auto& [key, task] : timed) {
            double fireTime = key.first + shift;
            fireTimeOf[key.second] = fireTime;
            moved.emplace(TimedKey{fireTime, key.second}, std::move(task));
        }
        timed.swap(moved);
    }

    // Drops every task; their destructors run with no lock held, as they may
    // post again.
    void dropAll() {
        // A destructor that posts refills the stores, so rounds go on until one finds both empty.
        // The swapped-out containers die at the end of each round, after the inner lock is
        // released.
        for (;;) {
            std::deque<Task> droppedPosted;
            std::map<TimedKey, Task> droppedTimed;
            {
                std::lock_guard lock(mutex);
                droppedPosted.swap(posted);
                droppedTimed.swap(timed);
                fireTimeOf.clear();
            }
            if (droppedPosted.empty() && droppedTimed.empty()) return;
        }
    }
};

RunLoop& RunLoop::main() {
    // Never destroyed: worker threads may still post while the process exits.
    static RunLoop* const loop = new RunLoop();
    return *loop;
}

RunLoop::RunLoop() : state_(std::make_unique<State>()) {}

RunLoop::~RunLoop() {
    // Runs while `state_` still exists, since the destructors of dropped tasks may call back into
    // this loop.
    state_->dropAll();
}

void RunLoop::post(Task task) {
    if (!task) return;
    std::lock_guard lock(state_->mutex);
    state_->posted.push_back(std::move(task));
    state_->wake.notify_all();
}

void RunLoop::postDelayed(double seconds, Task task) {
    if (!task) return;
    postAt(now() + sanitizedDelay(seconds), std::move(task));
}

void RunLoop::postDelayed(double seconds, std::weak_ptr<void> target, Task task) {
    if (!task) return;
    // The strong reference is held for the length of the call, so the target cannot be destroyed
    // halfway through its task. The task and its captures stay stored until the fire time even if
    // the target goes earlier.
    postDelayed(seconds, [target = std::move(target), task = std::move(task)] {
        auto alive = target.lock();
        if (alive) task();
    });
}

RunLoop::TaskId RunLoop::postAt(double fireTime, Task task) {
    if (!task) return 0;
    std::lock_guard lock(state_->mutex);
    // NaN has no place in the map's ordering and would corrupt it, so such a task becomes due now.
    // A time in the past is kept and is due at once.
    if (std::isnan(fireTime)) fireTime = state_->nowLocked();
    TaskId id = state_->nextId++;
    state_->timed.emplace(State::TimedKey{fireTime, id}, std::move(task));
    state_->fireTimeOf.emplace(id, fireTime);
    state_->wake.notify_all();
    return id;
}

bool RunLoop::cancel(TaskId id) {
    // Declared outside the locked block, so the task's destructor runs with the mutex free and may
    // use the loop.
    Task dropped;
    {
        std::lock_guard lock(state_->mutex);
        auto found = state_->fireTimeOf.find(id);
        // Also the answer for a task that cancels itself while running: popDue() removed its id
        // beforehand.
        if (found == state_->fireTimeOf.end()) return false;
        auto entry = state_->timed.find(State::TimedKey{found->second, id});
        dropped = std::move(entry->second);
        state_->timed.erase(entry);
        state_->fireTimeOf.erase(found);
    }
    return true;
}

void RunLoop::run() {
    state_->claimThread();
    {
        std::lock_guard lock(state_->mutex);
        state_->stopRequested = false;
    }
    for (;;) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->stopRequested) break;
        }
        // One task per round, so a stop() made by a task takes effect before the next one starts.
        if (state_->runOneReady()) continue;
        state_->waitForWork(realDeadline(kForever));
    }
    std::lock_guard lock(state_->mutex);
    state_->stopRequested = false;
}

void RunLoop::stop() {
    std::lock_guard lock(state_->mutex);
    state_->stopRequested = true;
    ++state_->wakeups;
    state_->wake.notify_all();
}

bool RunLoop::runOnce(double maxWaitSeconds) {
    state_->claimThread();
    if (state_->runOnePass()) return true;
    if (!(maxWaitSeconds > 0)) return false;
    // May return with nothing ready, at the time-out or after a stop(); the second pass then gives
    // false.
    state_->waitForWork(realDeadline(maxWaitSeconds));
    return state_->runOnePass();
}

bool RunLoop::runUntil(std::function<bool()> done, double realTimeoutSeconds) {
    if (!done) return false;
    state_->claimThread();
    Clock::time_point deadline = realDeadline(realTimeoutSeconds);
    for (;;) {
        // Asked before each task, so a condition that already holds runs nothing.
        if (done()) return true;
        // The deadline is looked at only when nothing is ready.
        if (state_->runOneReady()) continue;
        auto current = Clock::now();
        // Asked once more, as another thread may have finished its work since the last check.
        if (current >= deadline) return done();
        // done() may turn on work of other threads that posts nothing: look again soon.
        state_->waitForWork(std::min(deadline, current + kDonePollInterval));
    }
}

double RunLoop::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->nowLocked();
}

void RunLoop::useVirtualClock(double start) {
    std::lock_guard lock(state_->mutex);
    if (!std::isfinite(start)) start = 0;
    // Must come before the two assignments, as it needs the old clock's reading. With the old
    // clock at 10, a timer at 12 and a start of 0, the shift is -10 and the timer moves to 2,
    // still two seconds away.
    state_->rebaseLocked(start - state_->nowLocked());
    state_->virtualClock = true;
    state_->virtualNow = start;
}

void RunLoop::useRealClock() {
    std::lock_guard lock(state_->mutex);
    if (!state_->virtualClock) return;
    state_->rebaseLocked(state_->realNow() - state_->virtualNow);
    state_->virtualClock = false;
    // A sleeping loop left the timers out of its wait under the virtual clock and has to work out
    // its wake time again.
    state_->wake.notify_all();
}

bool RunLoop::isVirtual() const {
    std::lock_guard lock(state_->mutex);
    return state_->virtualClock;
}

void RunLoop::advance(double seconds) {
    state_->claimThread();
    double target;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->virtualClock) {
            // An infinite or NaN step counts as 0, so the clock stays finite.
            target = state_->virtualNow + (std::isfinite(seconds) ? sanitizedDelay(seconds) : 0);
        } else {
            // NaN marks the real clock for the test below.
            target = std::nan("");
        }
    }
    if (std::isnan(target)) {
        drain();
        return;
    }
    // From 0 with timers at 1 and 3, advance(2) runs the first with the clock at 1, then sets it
    // to 2 and leaves the other. A timer that the first one adds for 1.5 runs too.
    while (state_->runOneReady(target)) {
    }
    {
        std::lock_guard lock(state_->mutex);
        // Checked again because a task may have switched clocks or moved the time past the target.
        if (state_->virtualClock && state_->virtualNow < target) state_->virtualNow = target;
    }
    drain();
}

void RunLoop::drain() {
    state_->claimThread();
    while (state_->runOneReady()) {
    }
}

void RunLoop::reset() {
    // Comes first, so no pending fire time needs shifting to the new clock. `nextId` is not reset,
    // so an id from before cannot cancel a later timer.
    state_->dropAll();
    {
        std::lock_guard lock(state_->mutex);
        state_->virtualClock = true;
        state_->virtualNow = 0;
        state_->stopRequested = false;
        state_->generation.fetch_add(1);
    }
    state_->claimThread();
}

bool RunLoop::isLoopThread() const {
    return state_->loopThread.load() == std::this_thread::get_id();
}

uint64_t RunLoop::generation() const {
    return state_->generation.load();
}

bool isMainThread() {
    return RunLoop::main().isLoopThread();
}

void postToMain(Task task) {
    RunLoop::main().post(std::move(task));
}

void runOnMainAndWait(Task task) {
    if (!task) return;
    // Posting from the main thread would block the very thread that has to run the task.
    if (isMainThread()) {
        task();
        return;
    }
    auto signal = std::make_shared<CompletionSignal>();
    // Held by shared_ptr because std::function needs a copyable callable and the guard is not one.
    auto guard = std::make_shared<CompletionGuard>(signal);
    // The guard is moved in, leaving no reference here; one kept in this frame would stop the
    // guard from being destroyed, and wait() would not return.
    RunLoop::main().post([task = std::move(task), guard = std::move(guard)] { task(); });
    signal->wait();
}

}  // namespace brontalzel::platform
