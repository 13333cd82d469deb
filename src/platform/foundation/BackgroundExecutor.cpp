/*
 * Runs posted tasks on a fixed pool of threads that share one queue under one mutex. post appends
 * a task and wakes a worker; the worker takes the oldest one, counts it as running, calls it
 * unlocked and then counts it down again. waitIdle sleeps until the queue is empty and that count
 * is zero, while destruction sets a stop flag, after which no further task is started or accepted.
 */
#include "platform/foundation/BackgroundExecutor.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brontalzel::platform {

namespace {

// hardware_concurrency may answer 0 when the count is unknown, which the clamp turns into 2; 16
// cores give 4.
unsigned defaultThreadCount() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 2u, 4u);
}

}  // namespace

struct BackgroundExecutor::State {
    std::mutex mutex;
    std::condition_variable workArrived;
    std::condition_variable becameIdle;
    std::deque<Task> queue;
    unsigned running = 0;
    bool stopping = false;
    std::vector<std::thread> threads;

    void work() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                workArrived.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) return;
                task = std::move(queue.front());
                queue.pop_front();
                ++running;
            }
            // Called without the lock, so a task may itself post. An exception leaving it would
            // end the process, so tasks must not let one out.
            task();
            task = nullptr;  // its captures go before the executor can read as idle
            std::lock_guard lock(mutex);
            --running;
            if (running == 0 && queue.empty()) becameIdle.notify_all();
        }
    }

    bool isWorkerThread() const {
        auto self = std::this_thread::get_id();
        return std::any_of(threads.begin(), threads.end(), [&](const std::thread& t) { return t.get_id() == self; });
    }
};

BackgroundExecutor& BackgroundExecutor::shared() {
    // The main loop outlives the executor, so a task finishing during exit can still post to it.
    RunLoop::main();
    static BackgroundExecutor executor;
    return executor;
}

BackgroundExecutor::BackgroundExecutor(unsigned threads) : state_(std::make_unique<State>()) {
    unsigned count = threads == 0 ? defaultThreadCount() : threads;
    std::lock_guard lock(state_->mutex);  // the workers wait for the whole list
    for (unsigned i = 0; i < count; ++i) state_->threads.emplace_back([state = state_.get()] { state->work(); });
}

BackgroundExecutor::~BackgroundExecutor() {
    // Takes the unstarted tasks out under the lock but destroys them after the joins, with the
    // mutex free, so a captured object whose destructor posts is refused rather than deadlocked.
    std::deque<Task> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->queue);
        state_->workArrived.notify_all();
    }
    for (auto& thread : state_->threads) thread.join();
}

void BackgroundExecutor::post(Task task) {
    if (!task) return;
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->queue.push_back(std::move(task));
    state_->workArrived.notify_one();
}

void BackgroundExecutor::waitIdle() {
    std::unique_lock lock(state_->mutex);
    if (state_->isWorkerThread()) return;
    state_->becameIdle.wait(lock, [&] { return state_->queue.empty() && state_->running == 0; });
}

unsigned BackgroundExecutor::threadCount() const {
    return static_cast<unsigned>(state_->threads.size());
}

}  // namespace brontalzel::platform
