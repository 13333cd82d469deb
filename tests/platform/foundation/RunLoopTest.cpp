/*
 * Drives the main run loop from the test thread, which counts as the main thread here. The
 * single-threaded tests use a virtual clock that starts at zero and moves when told to, so delays
 * are checked without real waiting. Tasks record their name and the clock reading they ran at, and
 * the tests compare these records. The later tests add worker threads that post to the main thread
 * or wait for it, and there the test thread has to keep the loop running for the workers to make
 * progress.
 */
#include "platform/foundation/RunLoop.h"

#include "support/PlatformTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brontalzel::platform {
namespace {

class RunLoopTest : public test::PlatformTest {
protected:
    static RunLoop& loop() { return RunLoop::main(); }

    // Records a step together with the clock reading it ran at.
    Task step(std::string name) {
        // Building the task records nothing; the entry is made when it runs. That is why some
        // tests call step("a")() inside another task to record at that moment.
        return [this, name = std::move(name)] { steps.push_back({name, loop().now()}); };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& s : steps) result.push_back(s.first);
        return result;
    }

    std::vector<std::pair<std::string, double>> steps;
};

using Steps = std::vector<std::string>;

TEST_F(RunLoopTest, ResetGivesAnEmptyVirtualLoopAtZeroOnThisThread) {
    loop().postDelayed(1, step("dropped timed"));
    loop().post(step("dropped posted"));
    // Runs the posted task and moves the clock off zero, so reset() has a reading to put back. The
    // list is then cleared so that anything found later must come from a task that reset() failed
    // to drop.
    loop().advance(0.25);
    steps.clear();
    loop().postDelayed(1, step("dropped timed"));
    loop().post(step("dropped posted"));
    loop().reset();
    EXPECT_TRUE(loop().isVirtual());
    EXPECT_EQ(loop().now(), 0);
    EXPECT_TRUE(isMainThread());
    loop().advance(10);
    EXPECT_TRUE(steps.empty());
}

TEST_F(RunLoopTest, PostedTasksRunInOrderAndDrainRunsWhatTheyPost) {
    loop().post([this] {
        step("a")();
        // "c" is queued behind "b", which is already waiting by the time "a" runs, and the same
        // drain() still reaches it.
        loop().post(step("c"));
    });
    loop().post(step("b"));
    loop().drain();
    EXPECT_EQ(names(), (Steps{"a", "b", "c"}));
}

TEST_F(RunLoopTest, DrainRunsDueWorkButDoesNotMoveTheClock) {
    loop().postDelayed(0, step("due now"));
    loop().postDelayed(-3, step("negative delay is now"));
    // Not due at time zero, and drain() leaves the clock where it is, so this task stays pending.
    loop().postDelayed(0.001, step("later"));
    loop().drain();
    EXPECT_EQ(names(), (Steps{"due now", "negative delay is now"}));
    EXPECT_EQ(loop().now(), 0);
}

TEST_F(RunLoopTest, AdvanceRunsDelayedTasksByFireTimeThenInsertionAtTheirOwnTime) {
    loop().postDelayed(2, step("a@2"));
    loop().postDelayed(1, [this] {
        step("b@1")();
        loop().post(step("posted by b"));           // before anything later
        // The delay counts from the time the running task was due, 1, not from the target of the
        // advance, so it fires at 1.5.
        loop().postDelayed(0.5, step("made by b@1.5"));
    });
    loop().postDelayed(1, step("c@1"));
    loop().post(step("ready"));

    loop().advance(0.5);
    EXPECT_EQ(names(), (Steps{"ready"}));
    loop().advance(5);

    std::vector<std::pair<std::string, double>> expected{
        {"ready", 0}, {"b@1", 1}, {"posted by b", 1}, {"c@1", 1}, {"made by b@1.5", 1.5}, {"a@2", 2}};
    EXPECT_EQ(steps, expected);
    // The clock ends at the requested target, 0.5 + 5, not at the time of the last task, 2.
    EXPECT_DOUBLE_EQ(loop().now(), 5.5);
}

TEST_F(RunLoopTest, DelayedTaskWithAWeakTargetRunsOnlyWhileTheTargetLives) {
    auto kept = std::make_shared<int>(1);
    auto gone = std::make_shared<int>(2);
    loop().postDelayed(1, kept, step("kept"));
    loop().postDelayed(1, gone, step("gone"));
    // This drops the last owner. The loop keeps no ownership of the target, so the task is skipped
    // when its time comes.
    gone.reset();
    loop().advance(1);
    EXPECT_EQ(names(), (Steps{"kept"}));
}

TEST_F(RunLoopTest, CancelDropsAPendingTaskOnce) {
    auto id = loop().postAt(1, step("cancelled"));
    loop().postAt(1, step("kept"));
    EXPECT_TRUE(loop().cancel(id));
    // The id is no longer pending after the first cancel, so the second reports false.
    EXPECT_FALSE(loop().cancel(id));
    loop().advance(2);
    EXPECT_EQ(names(), (Steps{"kept"}));
}

TEST_F(RunLoopTest, SwitchingClocksKeepsTheRemainingDelay) {
    loop().postDelayed(10, step("fires"));
    loop().advance(4);
    // Of the 10 seconds 4 have passed, so 6 remain, and on the new clock the task is due at 100 +
    // 6 = 106. Advancing to 105.9 must not fire it yet.
    loop().useVirtualClock(100);
    loop().advance(5.9);
    EXPECT_TRUE(steps.empty());
    loop().advance(0.1);
    ASSERT_EQ(names(), (Steps{"fires"}));
    EXPECT_DOUBLE_EQ(steps[0].second, 106);
}

TEST_F(RunLoopTest, RunReturnsOnStopFromATask) {
    loop().post(step("first"));
    loop().post([] { RunLoop::main().stop(); });
    loop().post(step("after stop"));
    loop().run();
    EXPECT_EQ(names(), (Steps{"first"}));
    // stop() ended run() with this task still queued. The next pass runs it and returns true; the
    // pass after that finds nothing and returns false.
    EXPECT_TRUE(loop().runOnce());
    EXPECT_FALSE(loop().runOnce());
    EXPECT_EQ(names(), (Steps{"first", "after stop"}));
}

TEST_F(RunLoopTest, RunOnceRunsOnlyWhatWasReadyWhenItStarted) {
    loop().post([this] {
        step("ready")();
        loop().post(step("next pass"));
    });
    EXPECT_TRUE(loop().runOnce());
    EXPECT_EQ(names(), (Steps{"ready"}));
    EXPECT_TRUE(loop().runOnce());
    EXPECT_EQ(names(), (Steps{"ready", "next pass"}));
}

TEST_F(RunLoopTest, TasksPostedFromManyThreadsKeepEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kTasks = 200;
    // Neither vector has a lock: the workers just post, and the writes happen in tasks on the main
    // thread, which ranOnMain confirms. Order is checked per poster, since the threads may
    // interleave freely.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<bool> ranOnMain;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            EXPECT_FALSE(isMainThread());
            for (int i = 0; i < kTasks; ++i) {
                postToMain([&, t, i] {
                    seen[t].push_back(i);
                    ranOnMain.push_back(isMainThread());
                });
            }
        });
    }
    bool done = loop().runUntil([&] { return ranOnMain.size() == kThreads * kTasks; }, 30);
    // Join before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the process.
    for (auto& poster : posters) poster.join();
    ASSERT_TRUE(done);
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), static_cast<size_t>(kTasks));
        for (int i = 0; i < kTasks; ++i) EXPECT_EQ(order[i], i);
    }
    EXPECT_EQ(std::count(ranOnMain.begin(), ranOnMain.end(), false), 0);
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterTheTimeOut) {
    EXPECT_FALSE(loop().runUntil([] { return false; }, 0.01));
    // The condition is tested even with no time to wait, so one that already holds succeeds.
    EXPECT_TRUE(loop().runUntil([] { return true; }, 0));
}

TEST_F(RunLoopTest, StopFromAnotherThreadEndsRun) {
    std::atomic<bool> ran{false};
    std::thread other([&] {
        postToMain([&] { ran = true; });
        // Waiting for an empty task proves that run() has started and that the task posted before
        // it has run, so stop() cannot come too early.
        runOnMainAndWait([] {});  // run() is pumping by now
        RunLoop::main().stop();
    });
    loop().run();
    other.join();
    EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, RunOnMainAndWaitRunsInlineOnMain) {
    bool ran = false;
    // Nothing pumps the loop here, so a call that queued its work and waited would never return.
    runOnMainAndWait([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, RunOnMainAndWaitFromAWorkerRunsOnMainAndReturnsAfterIt) {
    std::atomic<bool> workerDone{false};
    bool ranOnMain = false;
    bool finishedBeforeReturn = false;
    std::thread worker([&] {
        runOnMainAndWait([&] { ranOnMain = isMainThread(); });
        // Copied as soon as the call returns, so it is true just if the task had finished by then.
        finishedBeforeReturn = ranOnMain;
        workerDone = true;
    });
    bool done = loop().runUntil([&] { return workerDone.load(); }, 30);
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(finishedBeforeReturn);
}

TEST_F(RunLoopTest, RunOnMainAndWaitIsReleasedWhenResetDropsItsTask) {
    std::atomic<bool> posting{false};
    std::atomic<bool> returned{false};
    bool ran = false;
    std::thread worker([&] {
        posting = true;
        runOnMainAndWait([&] { ran = true; });
        returned = true;
    });
    // Wait (pumping nothing) until the worker's task is queued: the flag goes
    // up just before the post, so keep resetting until the worker is free.
    while (!posting) std::this_thread::yield();
    while (!returned) {
        // Dropping the queued task must release the waiting worker without running the task, so
        // ran stays false.
        loop().reset();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace brontalzel::platform
