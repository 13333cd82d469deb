/*
 * Checks timers against the main run loop's own clock, which moves when a test calls advance, so
 * due times are exact numbers and nothing sleeps. A test schedules a timer with an action that
 * records the time or a label, advances the clock and compares the record with the expected
 * schedule. Expected times count from 0, the clock's reading when a test starts.
 */
#include "platform/foundation/Timer.h"

#include "support/PlatformTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace brontalzel::platform {
namespace {

class TimerTest : public test::PlatformTest {
protected:
    static RunLoop& loop() { return RunLoop::main(); }

    // The task writes through this, so it may run only while the fixture is alive.
    Task recordFire() {
        return [this] { fireTimes.push_back(loop().now()); };
    }

    std::vector<double> fireTimes;
};

TEST_F(TimerTest, RepeatingTimerFiresOnItsScheduleUntilInvalidated) {
    auto timer = Timer::scheduled(1, true, recordFire());
    EXPECT_TRUE(timer->isValid());
    EXPECT_TRUE(timer->repeats());
    EXPECT_EQ(timer->interval(), 1);
    EXPECT_EQ(timer->fireDate(), 1);

    // Going from 0 to 3.5 passes the due times 1, 2 and 3. Each fire reads its own due time from
    // now(), not 3.5, and the next fire moves to 4.
    loop().advance(3.5);
    EXPECT_EQ(fireTimes, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(timer->fireDate(), 4);

    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    loop().advance(10);
    EXPECT_EQ(fireTimes.size(), 3u);
}

TEST_F(TimerTest, OneShotFiresOnceAndBecomesInvalid) {
    bool validDuringAction = false;
    // Declared before the assignment because the action captures it by reference and asks for its
    // validity while it runs.
    std::shared_ptr<Timer> timer;
    timer = Timer::scheduled(2, false, [&] {
        fireTimes.push_back(loop().now());
        validDuringAction = timer->isValid();
    });
    loop().advance(1.9);
    EXPECT_TRUE(fireTimes.empty());
    loop().advance(10);
    EXPECT_EQ(fireTimes, (std::vector<double>{2}));
    EXPECT_TRUE(validDuringAction);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, FireOnARepeatingTimerRunsNowAndKeepsTheSchedule) {
    auto timer = Timer::scheduled(1, true, recordFire());
    loop().advance(0.5);
    // A manual fire at 0.5 leaves the due time at 1, so advancing to 1.5 adds a fire at 1, not at
    // 1.5.
    timer->fire();
    EXPECT_EQ(fireTimes, (std::vector<double>{0.5}));
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(timer->fireDate(), 1);
    loop().advance(1);
    EXPECT_EQ(fireTimes, (std::vector<double>{0.5, 1}));
}

TEST_F(TimerTest, FireOnAOneShotRunsOnceAndCancelsTheScheduledFire) {
    auto timer = Timer::scheduled(1, false, recordFire());
    timer->fire();
    EXPECT_FALSE(timer->isValid());
    timer->fire();  // an invalid timer does nothing
    loop().advance(5);
    EXPECT_EQ(fireTimes, (std::vector<double>{0}));
}

TEST_F(TimerTest, InvalidateInsideItsOwnActionStopsItAndReleasesIt) {
    std::weak_ptr<Timer> watched;
    {
        std::shared_ptr<Timer> timer;
        timer = Timer::scheduled(1, true, [&] {
            fireTimes.push_back(loop().now());
            // The local pointer is gone by the second fire, so the action reaches its timer
            // through the weak one.
            if (fireTimes.size() == 2) watched.lock()->invalidate();
        });
        watched = timer;
    }
    EXPECT_FALSE(watched.expired());  // the loop keeps a scheduled timer alive
    loop().advance(10);
    EXPECT_EQ(fireTimes, (std::vector<double>{1, 2}));
    EXPECT_TRUE(watched.expired());
}

TEST_F(TimerTest, TimerWithAGoneTargetDoesNothingAndInvalidatesItself) {
    auto target = std::make_shared<std::string>("owner");
    auto timer = Timer::scheduled(1, true, recordFire(), target);
    loop().advance(1);
    EXPECT_EQ(fireTimes.size(), 1u);

    // The timer does not keep its target alive. With the target gone, neither the fire due at 2
    // nor a manual one runs the action.
    target.reset();
    loop().advance(1);
    timer->fire();
    EXPECT_EQ(fireTimes.size(), 1u);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, TimersAndDelayedTasksShareOneOrderByTimeThenInsertion) {
    std::vector<std::string> order;
    auto late = Timer::scheduled(2, false, [&] { order.push_back("timer@2"); });
    auto early = Timer::scheduled(1, false, [&] { order.push_back("timer@1"); });
    // Shares due time 1 with the early timer but was added after it, so it runs second.
    loop().postDelayed(1, [&] { order.push_back("task@1"); });
    loop().postDelayed(0.5, [&] { order.push_back("task@0.5"); });
    loop().advance(3);
    EXPECT_EQ(order, (std::vector<std::string>{"task@0.5", "timer@1", "task@1", "timer@2"}));
}

TEST_F(TimerTest, ResetDropsScheduledTimers) {
    auto timer = Timer::scheduled(1, true, recordFire());
    std::weak_ptr<Timer> watched = timer;
    // The test still holds the timer here, so reset must invalidate it as well as let go of it.
    loop().reset();
    EXPECT_FALSE(timer->isValid());
    timer.reset();
    EXPECT_TRUE(watched.expired());
    loop().advance(5);
    EXPECT_TRUE(fireTimes.empty());
}

}  // namespace
}  // namespace brontalzel::platform
