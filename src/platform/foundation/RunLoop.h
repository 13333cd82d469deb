#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace brontalzel::platform {

using Task = std::function<void()>;

// The main loop. Everything the library does runs here: posted tasks (FIFO),
// delayed tasks and timers, ordered by fire time and then by insertion.
//
// The main thread is the thread that first called RunLoop::main(); any thread
// that later pumps the loop (run, runOnce, runUntil, drain, advance) or calls
// reset() becomes the main thread from then on. Pump the loop from one thread.
//
// The clock is real (steady, seconds since the loop was made) by default.
// Tests use the virtual clock, which moves only through advance().
class RunLoop {
public:
    using TaskId = uint64_t;

    static RunLoop& main();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    void post(Task task);                                         // FIFO, any thread
    void postDelayed(double seconds, Task task);                  // by the loop's clock
    void postDelayed(double seconds, std::weak_ptr<void> target, Task task);  // skipped when target gone
    // Runs `task` when the loop's clock reaches `fireTime`; cancel() drops it unrun.
    TaskId postAt(double fireTime, Task task);
    bool cancel(TaskId id);                                       // false when already run or dropped

    // Runs until stop() (from any thread, or from a task). A stop() while
    // no run() is under way has no effect on the next run().
    void run();
    void stop();
    // One pass over the ready work; waits up to maxWaitSeconds (real time)
    // for some when none is ready. True when anything ran.
    bool runOnce(double maxWaitSeconds = 0);
    // Pumps ready work until done() or the real time-out; between tasks it
    // sleeps until a post, checking done() every few milliseconds. For tests
    // that wait for work of other threads. True when done() held.
    bool runUntil(std::function<bool()> done, double realTimeoutSeconds);

    double now() const;                                           // seconds; real or virtual
    void useVirtualClock(double start = 0);                       // pending work keeps its remaining delay
    void useRealClock();
    bool isVirtual() const;
    // Virtual clock: runs due delayed tasks and timers in time order, moving
    // now to each fire time as it runs it, with the posted tasks they make,
    // then sets now to now + seconds. Real clock: drains only.
    void advance(double seconds);
    // Runs everything ready (posted tasks, due timers) until quiet; it does
    // not wait for other threads. A task that always posts itself again
    // keeps it running.
    void drain();
    // Tests: drops every task and timer, virtual clock at 0, the caller
    // becomes the main thread. Safe from a fixture's SetUp or TearDown.
    void reset();

    bool isLoopThread() const;
    // Bumped by reset(); timers scheduled before it read as invalid.
    uint64_t generation() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

bool isMainThread();
void postToMain(Task task);
// Inline when already on main; otherwise posts and blocks until the task has
// run (or was dropped by reset()). Main must be pumping the loop meanwhile
// (runUntil does; BackgroundExecutor::waitIdle does not), or both wait forever.
void runOnMainAndWait(Task task);

}  // namespace brontalzel::platform
