/*
 * Checks that the worker pool runs tasks off the main thread, that waitIdle() covers tasks posted
 * by other tasks, and that workers and the main loop can wait for each other without locking up.
 */
#include "platform/foundation/BackgroundExecutor.h"

#include "support/PlatformTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace brontalzel::platform {
namespace {

class BackgroundExecutorTest : public test::PlatformTest {};

TEST_F(BackgroundExecutorTest, SharedPoolIsSmall) {
    unsigned threads = BackgroundExecutor::shared().threadCount();
    EXPECT_GE(threads, 2u);
    EXPECT_LE(threads, 4u);
}

TEST_F(BackgroundExecutorTest, WaitIdleWaitsForEveryTaskAndTheTasksTheyPost) {
    BackgroundExecutor executor(3);
    std::atomic<int> ran{0};
    // Up to three workers insert into the set at once, so it needs the lock; the counter is atomic
    // instead.
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 50; ++i) {
        executor.post([&] {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            // Posted from inside a running task: 50 outer and 50 inner tasks make the 100 expected
            // below. A waitIdle() that counted only the tasks known when it was called could
            // return too early.
            executor.post([&] { ++ran; });
            ++ran;
        });
    }
    executor.waitIdle();
    EXPECT_EQ(ran, 100);
    EXPECT_LE(threads.size(), 3u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(BackgroundExecutorTest, WorkDoneOffMainCompletesOnMain) {
    bool completedOnMain = false;
    std::atomic<bool> ranOffMain{false};
    BackgroundExecutor::shared().post([&] {
        ranOffMain = !isMainThread();
        postToMain([&] { completedOnMain = isMainThread(); });
    });
    BackgroundExecutor::shared().waitIdle();
    // Waiting first makes sure the completion has been queued; draining then runs it on this
    // thread. The other way round, the loop could be empty when drained.
    RunLoop::main().drain();
    EXPECT_TRUE(ranOffMain);
    EXPECT_TRUE(completedOnMain);
}

TEST_F(BackgroundExecutorTest, WaitIdleFromItsOwnThreadDoesNotDeadlock) {
    BackgroundExecutor executor(2);
    std::atomic<bool> returned{false};
    executor.post([&] {
        // The calling task is itself unfinished, so waiting for it here would never end.
        executor.waitIdle();
        returned = true;
    });
    executor.waitIdle();
    EXPECT_TRUE(returned);
}

TEST_F(BackgroundExecutorTest, WorkerCanWaitForMainWhileMainPumps) {
    std::atomic<bool> done{false};
    int value = 0;
    BackgroundExecutor::shared().post([&] {
        runOnMainAndWait([&] { value = 7; });
        done = true;
    });
    // The main thread has to run its loop while it waits. A waitIdle() here would block it, and
    // the worker would wait forever for its block to run.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 30));
    EXPECT_EQ(value, 7);
}

}  // namespace
}  // namespace brontalzel::platform
