/*
 * Checks how the network status is read and how changes to it are announced. forceStatus overrides
 * the status for all monitors, and a started monitor turns a changed value into a notification
 * queued on the main loop. The notification tests therefore force a first status, start a monitor,
 * force further ones, drain the loop and count what the fixture's observer collected. The first
 * status has to be forced before the monitor starts, because later ones are compared with it.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "NetTest.h"
#include "platform/foundation/NotificationCenter.h"

namespace brontalzel::test {
namespace {

using platform::NotificationCenter;
using platform::Reachability;
using platform::ReachabilityStatus;

class ReachabilityTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        NotificationCenter::defaultCenter().addObserver(
            this, platform::kReachabilityChangedNotification, nullptr,
            [this](const platform::Notification& notification) {
                senders.push_back(notification.sender);
                onMain = onMain && platform::isMainThread();
            });
    }

    // One entry for each notification delivered. The pointers serve only for comparing identities
    // and are not followed, as a monitor may be gone by then.
    std::vector<const void*> senders;
    // A single delivery off the main thread turns this false for good. It is also true when
    // nothing arrived, so it means something only together with the count.
    bool onMain = true;
};

TEST_F(ReachabilityTest, StatusComesFromTheRouteTableUnlessForced) {
    auto monitor = Reachability::forInternetConnection();
    // Compared with the live system status and not a fixed value, since the machine running the
    // test may be online or offline.
    EXPECT_EQ(monitor->currentStatus(), Reachability::systemStatus());

    Reachability::forceStatus(ReachabilityStatus::NotReachable);
    EXPECT_EQ(monitor->currentStatus(), ReachabilityStatus::NotReachable);
    Reachability::forceStatus(ReachabilityStatus::ReachableViaCellular);
    EXPECT_EQ(monitor->currentStatus(), ReachabilityStatus::ReachableViaCellular);
    Reachability::forceStatus(std::nullopt);
    EXPECT_EQ(monitor->currentStatus(), Reachability::systemStatus());
}

TEST_F(ReachabilityTest, StartedMonitorPostsEachChangeOnTheMainLoopAndNothingAtStart) {
    Reachability::forceStatus(ReachabilityStatus::ReachableViaLocalNetwork);
    auto monitor = Reachability::forInternetConnection();
    monitor->startNotifier();
    // Gives a notification queued by the start itself the chance to arrive, so the empty list
    // shows that there was none.
    platform::RunLoop::main().drain();
    EXPECT_TRUE(senders.empty());

    Reachability::forceStatus(ReachabilityStatus::NotReachable);
    EXPECT_TRUE(senders.empty());  // queued, not delivered inline
    platform::RunLoop::main().drain();
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], monitor.get());
    EXPECT_TRUE(onMain);

    Reachability::forceStatus(ReachabilityStatus::NotReachable);  // no change
    platform::RunLoop::main().drain();
    EXPECT_EQ(senders.size(), 1u);

    Reachability::forceStatus(ReachabilityStatus::ReachableViaLocalNetwork);
    Reachability::forceStatus(ReachabilityStatus::ReachableViaCellular);  // still reachable, but another way
    platform::RunLoop::main().drain();
    // One from before plus two new ones: changes made between two drains are delivered separately,
    // not merged into the latest.
    EXPECT_EQ(senders.size(), 3u);
}

TEST_F(ReachabilityTest, UnstartedOrStoppedMonitorsStayQuiet) {
    Reachability::forceStatus(ReachabilityStatus::ReachableViaLocalNetwork);
    auto silent = Reachability::forInternetConnection();
    auto stopped = Reachability::forInternetConnection();
    stopped->startNotifier();
    stopped->stopNotifier();

    Reachability::forceStatus(ReachabilityStatus::NotReachable);
    platform::RunLoop::main().drain();

    EXPECT_TRUE(senders.empty());
}

TEST_F(ReachabilityTest, SenderIdentifiesLiveMonitorsOnly) {
    auto monitor = Reachability::forInternetConnection();
    const void* address = monitor.get();
    int other = 0;

    // Looks the address up among the living monitors and hands back a shared pointer, so an
    // observer can turn a notification's sender into a monitor it may use.
    EXPECT_EQ(Reachability::fromSender(address), monitor);
    EXPECT_EQ(Reachability::fromSender(&other), nullptr);
    EXPECT_EQ(Reachability::fromSender(nullptr), nullptr);
    // Drops the last reference, as the pointer returned above lived only to the end of its
    // statement. From here on address may be compared but not followed.
    monitor.reset();
    EXPECT_EQ(Reachability::fromSender(address), nullptr);
}

TEST_F(ReachabilityTest, ChangeQueuedForAMonitorThatIsGoneIsDropped) {
    Reachability::forceStatus(ReachabilityStatus::ReachableViaLocalNetwork);
    auto monitor = Reachability::forInternetConnection();
    monitor->startNotifier();
    Reachability::forceStatus(ReachabilityStatus::NotReachable);
    // The change is already queued when the monitor goes away, so delivery has to notice that its
    // sender no longer exists.
    monitor.reset();
    platform::RunLoop::main().drain();
    EXPECT_TRUE(senders.empty());
}

TEST_F(ReachabilityTest, StatusIsReadableFromAnyThread) {
    Reachability::forceStatus(ReachabilityStatus::NotReachable);
    auto monitor = Reachability::forInternetConnection();
    monitor->startNotifier();
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                (void)monitor->currentStatus();
                ++reads;
            }
        });
    }
    // Begins with the local network, since i = 0 is even, and the status before was NotReachable.
    // Every one of the 50 calls is therefore a real change, which the last check counts.
    for (int i = 0; i < 50; ++i) {
        Reachability::forceStatus(i % 2 ? ReachabilityStatus::NotReachable
                                        : ReachabilityStatus::ReachableViaLocalNetwork);
    }
    // The threads use the monitor and the counter by reference, so they must end before those do.
    // 4 threads with 500 reads each make 2000.
    for (auto& reader : readers) reader.join();
    platform::RunLoop::main().drain();
    EXPECT_EQ(reads.load(), 2000);
    EXPECT_EQ(senders.size(), 50u);
}

}  // namespace
}  // namespace brontalzel::test
