#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/Log.h"
#include "platform/net/Reachability.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "views/ViewsTest.h"

namespace brontalzel {
namespace {

using Answer = test::FakeAdManagerSeam::Answer;

class XAdViewRefreshTest : public test::ViewsTest {
protected:
    void TearDown() override {
        platform::Reachability::forceStatus(std::nullopt);
        ViewsTest::TearDown();
    }

    // One refresh decision; the loads its immediate fire made.
    size_t decide() {
        const size_t before = seam->loadCount();
        adView->refreshAd();
        return seam->loadCount() - before;
    }
};

struct DecisionCase {
    const char* name;
    bool visible = true;
    float interval = 120.0f;
    XMobileAdType type = XMobileAdTypeBanner;
    XMobileAdSubType subType = XMobileAdSubTypeRichMediaBanner;
    bool locked = false;
    bool timerBefore = false;  // an earlier decision started a timer
    // After the decision:
    bool timerRuns = false;
    bool newTimer = false;
    size_t loadsAtOnce = 0;
    bool firstRequestAfter = true;
};

TEST_F(XAdViewRefreshTest, TheRefreshDecisionTable) {
    const DecisionCase cases[] = {
        {.name = "first ad, on screen", .timerRuns = true, .newTimer = true, .firstRequestAfter = false},
        {.name = "timer running", .timerBefore = true, .timerRuns = true, .firstRequestAfter = false},
        {.name = "not visible", .visible = false},
        {.name = "not visible, timer running", .visible = false, .timerBefore = true, .firstRequestAfter = false},
        {.name = "interval 0", .interval = 0.0f},
        {.name = "interstitial", .type = XMobileAdTypeInterstitial},
        {.name = "preroll", .subType = XMobileAdSubTypePreroll},
        // A lock stops the timer and starts a fresh one in the same call; its
        // immediate fire loads, since the request is no first one.
        {.name = "locked, timer running",
         .locked = true,
         .timerBefore = true,
         .timerRuns = true,
         .newTimer = true,
         .loadsAtOnce = 1,
         .firstRequestAfter = false},
        {.name = "locked, first request",
         .locked = true,
         .timerRuns = true,
         .newTimer = true,
         .loadsAtOnce = 0,
         .firstRequestAfter = false},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        replaceAdView();
        adView->slotConfiguration()->bannerRefreshInterval = c.timerBefore ? 120.0f : c.interval;
        adView->setMobileAdSubTypes(XMobileAdSubTypeRichMediaBanner);
        load();
        if (c.timerBefore) {
            ASSERT_EQ(decide(), 0u);
        }
        const auto timerBefore = adView->adRefreshTimer();
        adView->slotConfiguration()->bannerRefreshInterval = c.interval;
        adView->setMobileAdTypes(c.type);
        adView->setMobileAdSubTypes(c.subType);
        if (c.locked) adView->onDeviceScreenLock();
        adView->setHidden(!c.visible);

        EXPECT_EQ(decide(), c.loadsAtOnce);
        EXPECT_EQ(timerRuns(), c.timerRuns);
        EXPECT_EQ(adView->isTimerFired(), c.timerRuns);
        EXPECT_EQ(adView->adRefreshTimer() != timerBefore, c.newTimer);
        EXPECT_EQ(adView->isFirstAdRequest(), c.firstRequestAfter);
        EXPECT_FALSE(adView->isDeviceLocked()) << "every decision clears the lock";
        if (c.timerRuns) {
            EXPECT_EQ(adView->adRefreshTimer()->interval(), 120.0);
        }
        if (timerBefore && adView->adRefreshTimer() != timerBefore) {
            EXPECT_FALSE(timerBefore->isValid());
        }
    }
}

TEST_F(XAdViewRefreshTest, TheTimerReloadsThroughTheSameManagerEveryInterval) {
    adView->slotConfiguration()->bannerRefreshInterval = 30.0f;
    load();
    const auto manager = adView->adManager();
    adView->refreshAd();
    EXPECT_EQ(seam->loadCount(), 1u) << "the immediate fire after the first ad loads nothing";

    platform::LogSink::clear();
    platform::RunLoop::main().advance(29.9);
    EXPECT_EQ(seam->loadCount(), 1u);
    platform::RunLoop::main().advance(0.1);
    EXPECT_EQ(seam->loadCount(), 2u);
    platform::RunLoop::main().advance(30);
    EXPECT_EQ(seam->loadCount(), 3u);
    EXPECT_EQ(seam->loads.back().manager, manager.get());
    const auto lines = systemLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Refreshing the Ad..."), 2);

    // A fire while the view is hidden does not load.
    adView->setHidden(true);
    platform::RunLoop::main().advance(30);
    EXPECT_EQ(seam->loadCount(), 3u);
    // Nor while the ad is expanded.
    adView->setHidden(false);
    adView->eventEmitter()->setState(XMRAIDStateExpanded, nullptr);
    platform::RunLoop::main().advance(30);
    EXPECT_EQ(seam->loadCount(), 3u);
}

TEST_F(XAdViewRefreshTest, ALoadCallStartsANewManagerThatTheTimerThenUses) {
    load();
    adView->refreshAd();
    load();
    const auto second = adView->adManager();
    ASSERT_TRUE(seam->managers[0].expired());
    adView->refreshAd();  // the second ad: the timer runs on
    platform::RunLoop::main().advance(120);
    EXPECT_EQ(seam->loads.back().manager, second.get());
}

// A load that fails before it returns runs the failure path, whose refresh
// decision must not fire again: one decision, at most one fire.
struct FailureCase {
    const char* name;
    Answer answer;
};

TEST_F(XAdViewRefreshTest, ALoadThatFailsInsideTheFireDoesNotFireAgain) {
    const FailureCase cases[] = {{"fails at once", Answer::failNow}, {"fails later", Answer::failLater}};
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        replaceAdView();
        host.failures.clear();
        seam->loads.clear();
        seam->answer = c.answer;

        load();
        platform::RunLoop::main().drain();
        EXPECT_EQ(seam->loadCount(), 1u);
        ASSERT_EQ(host.failures.size(), 1u);
        ASSERT_TRUE(timerRuns());
        const auto timer = adView->adRefreshTimer();

        platform::RunLoop::main().advance(120);
        EXPECT_EQ(seam->loadCount(), 2u);
        EXPECT_EQ(host.failures.size(), 2u);
        EXPECT_EQ(adView->adRefreshTimer(), timer) << "the running timer is kept";

        // A lock makes the next decision start a fresh timer and fire it: the
        // load it fires fails, and that is the end of it.
        adView->onDeviceScreenLock();
        EXPECT_EQ(decide(), 1u);
        platform::RunLoop::main().drain();
        EXPECT_EQ(seam->loadCount(), 3u);
        EXPECT_EQ(host.failures.size(), 3u);
        EXPECT_TRUE(timerRuns());
    }
}

// The same through a real ad manager: offline, the request fails with 1003
// from inside the load.
TEST_F(XAdViewRefreshTest, AnOfflineBannerRetriesOncePerInterval) {
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    platform::RunLoop::main().drain();  // a change the forcing made is heard before the view follows changes
    XAdManagerSeam::setFor(adView, nullptr);
    load();
    ASSERT_EQ(host.failures.size(), 1u);
    ASSERT_TRUE(host.failures[0].has_value());
    EXPECT_EQ(host.failures[0]->code, 1003);
    EXPECT_TRUE(timerRuns());

    platform::RunLoop::main().advance(120);
    EXPECT_EQ(host.failures.size(), 2u);
    platform::RunLoop::main().advance(120);
    EXPECT_EQ(host.failures.size(), 3u);
    const auto lines = systemLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\n\nInternet Not Available"), 3);

    // Locked meanwhile: the fire fails, the failure's decision restarts the
    // timer and fires it once, and that load's failure ends it.
    adView->onDeviceScreenLock();
    platform::RunLoop::main().advance(120);
    EXPECT_EQ(host.failures.size(), 5u);
    EXPECT_TRUE(timerRuns());
    EXPECT_FALSE(adView->isDeviceLocked());
}

}  // namespace
}  // namespace brontalzel
