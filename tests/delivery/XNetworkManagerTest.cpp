/*
 * Tests how a change of reachability travels: a monitor's status change is queued on the main
 * loop, the shared manager hears it there and posts its own notification with the availability.
 * The fixture listens to that second notification and collects it, so tests force a status, drain
 * the loop and look at what was heard. Availability can also be asked for directly, which needs no
 * loop. The notification centre must know the manager before a change happens, so shareInstance()
 * is called first.
 */
#include "delivery/DeliveryNetworkTest.h"
#include "delivery/XNetworkManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"

#include <thread>
#include <vector>

namespace brontalzel::test {
namespace {

using platform::Reachability;
using platform::ReachabilityStatus;

class XNetworkManagerTest : public DeliveryNetworkTest {
protected:
    void SetUp() override {
        DeliveryNetworkTest::SetUp();
        // Brings the manager up and registers it. The drain then delivers whatever is already
        // queued, before the observer exists, so heard_ starts empty.
        XNetworkManager::shareInstance();
        platform::RunLoop::main().drain();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, XInternetAccessChangedNotification, nullptr,
            [this](const platform::Notification& notification) { heard_.push_back(notification); });
    }

    // Sets the status the monitors report and delivers the change they post.
    static void becomes(ReachabilityStatus status) {
        // Forcing the status alone reaches no observer; the change waits on the main loop until it
        // is drained.
        Reachability::forceStatus(status);
        platform::RunLoop::main().drain();
    }

    std::vector<platform::Notification> heard_;
};

TEST_F(XNetworkManagerTest, OneInstanceWithOnlyTheInternetMonitor) {
    XNetworkManager* fromOtherThread = nullptr;
    std::thread other([&] { fromOtherThread = &XNetworkManager::shareInstance(); });
    // The join also makes the pointer written by the other thread visible here.
    other.join();
    EXPECT_EQ(fromOtherThread, &XNetworkManager::shareInstance());
    EXPECT_TRUE(XNetworkManager::shareInstance().internetReach());
    EXPECT_FALSE(XNetworkManager::shareInstance().hostReach());
    EXPECT_FALSE(XNetworkManager::shareInstance().wifiReach());
}

TEST_F(XNetworkManagerTest, AvailabilityFollowsTheMonitorAtEveryRead) {
    // The loop is not drained in this test, so the answers cannot come from a notification; they
    // must be read from the monitor itself.
    Reachability::forceStatus(ReachabilityStatus::NotReachable);
    EXPECT_FALSE(XNetworkManager::shareInstance().internetAvailable());
    Reachability::forceStatus(ReachabilityStatus::ReachableViaCellular);
    bool fromOtherThread = false;
    std::thread other([&] { fromOtherThread = XNetworkManager::shareInstance().internetAvailable(); });
    other.join();
    EXPECT_TRUE(fromOtherThread);
}

TEST_F(XNetworkManagerTest, NothingIsPostedBeforeAChange) {
    // Asking for the availability must not count as a change.
    XNetworkManager::shareInstance().internetAvailable();
    platform::RunLoop::main().drain();
    EXPECT_TRUE(heard_.empty());
}

TEST_F(XNetworkManagerTest, EveryReportedChangeIsPostedWithItsAvailability) {
    becomes(ReachabilityStatus::NotReachable);
    becomes(ReachabilityStatus::ReachableViaCellular);
    becomes(ReachabilityStatus::ReachableViaLocalNetwork);  // still available, posted all the same
    ASSERT_EQ(heard_.size(), 3u);
    EXPECT_FALSE(heard_[0].userInfo.boolean(XInternetAccessAvailableKey));
    EXPECT_TRUE(heard_[1].userInfo.boolean(XInternetAccessAvailableKey));
    EXPECT_TRUE(heard_[2].userInfo.boolean(XInternetAccessAvailableKey));
    for (const auto& notification : heard_) {
        // The notification names no sender, so an observer has to register without a sender filter
        // to hear it.
        EXPECT_EQ(notification.sender, nullptr);
        // Tells a stored false from a key that is not there.
        EXPECT_TRUE(notification.userInfo.contains(XInternetAccessAvailableKey));
    }
    EXPECT_STREQ(XInternetAccessChangedNotification, "InternetAccessChanged");
    EXPECT_STREQ(XkReachabilityChangedNotification, "XkNetworkReachabilityChangedNotification");
}

TEST_F(XNetworkManagerTest, LosingTheNetworkIsTracedInTheDebugLog) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    becomes(ReachabilityStatus::NotReachable);
    // The status is logged as its number, 0 for NotReachable.
    EXPECT_TRUE(hasDebugText("\n\nNet Status: 0\n"));
    EXPECT_TRUE(hasDebugText("\n\nNo internet connection\n"));
}

TEST_F(XNetworkManagerTest, ChangeFromSomethingElseThanAMonitorPostsNothing) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    // Any address that belongs to no monitor will do as a sender. The manager must check it,
    // because using it as a monitor would read foreign memory.
    int notAMonitor = 0;
    platform::NotificationCenter::defaultCenter().post(XkReachabilityChangedNotification, &notAMonitor);
    platform::NotificationCenter::defaultCenter().post(XkReachabilityChangedNotification, nullptr);
    // Posting calls the observers directly, so no drain is needed before looking.
    EXPECT_TRUE(heard_.empty());
    EXPECT_TRUE(hasDebugText("\n\nAn Exception occured: "));
}

TEST_F(XNetworkManagerTest, ChangesStillArriveAfterTheCentreWasEmptied) {
    // What every test's set-up does: the manager registers again on next use.
    platform::RunLoop::main().reset();
    platform::NotificationCenter::defaultCenter().reset();
    XNetworkManager::shareInstance();
    // Emptying the centre removed the fixture's observer too, so it is added a second time.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, XInternetAccessChangedNotification, nullptr,
        [this](const platform::Notification& notification) { heard_.push_back(notification); });
    becomes(ReachabilityStatus::NotReachable);
    // Exactly one: the manager must be registered again, but not twice.
    EXPECT_EQ(heard_.size(), 1u);
}

}  // namespace
}  // namespace brontalzel::test
