/*
 * Pins the starting values of the configuration objects and the little behaviour they have beyond
 * holding values: the process-wide instance, its reset, a switch read across threads and the
 * append-only toolbar list. The fixture resets the shared global configuration before and after
 * each test, so a test may change it and leave it changed. The other objects are built inside the
 * test that checks them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "delivery/DeliveryTest.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XBrowserConfiguration.h"
#include "delivery/XGlobalConfiguration.h"
#include "delivery/XMediationConfiguration.h"
#include "delivery/XPrefetchConfiguration.h"
#include "delivery/XUserConfiguration.h"

namespace brontalzel {
namespace {

using test::DeliveryTest;
using Detail = XBrowserConfiguration::ToolbarDetail;

class ConfigurationTest : public DeliveryTest {};

// Shared by reference with every reader of the slot: a copy would hide the
// host's later changes from them.
static_assert(!std::is_copy_constructible_v<XAdSlotConfiguration>);
// Checked apart from the constructor because a deleted copy constructor does not by itself remove
// the copy assignment.
static_assert(!std::is_copy_assignable_v<XAdSlotConfiguration>);

TEST_F(ConfigurationTest, SlotDefaults) {
    const auto slot = XAdSlotConfiguration::create();
    EXPECT_EQ(slot->bannerRefreshInterval, 120.0f);
    EXPECT_FALSE(slot->canShowCompanionAd);
    EXPECT_FALSE(slot->maintainAspectRatio);
    EXPECT_FALSE(slot->scalingAllowed);
    EXPECT_EQ(slot->backGroundImage, nullptr);
    EXPECT_FALSE(slot->accessToGeoLocation);
    EXPECT_FALSE(slot->COPPAPermissions);
    EXPECT_FALSE(slot->RTBRequired);
    EXPECT_FALSE(slot->shouldOpenClickThroughURLInAppBrowser);
    // -1 is neither 0 nor 1, so a slot that was left alone can be told from one that was given
    // either answer.
    EXPECT_EQ(slot->canMediate, -1);
    EXPECT_EQ(slot->mediationPlacementId, std::nullopt);
    EXPECT_EQ(slot->mediationBannerWidth, 0.0f);
    EXPECT_EQ(slot->mediationBannerHeight, 0.0f);
    EXPECT_EQ(slot->mediationTargetedAge, -1);
    EXPECT_EQ(slot->mediationTargetedGender, -1);
    EXPECT_TRUE(slot->mediationTargetedKeywords.empty());
    EXPECT_EQ(slot->countdownTimerPosition, 0u);
    // Unlike the other flags checked here, this one starts switched on.
    EXPECT_TRUE(slot->dismissVideoOnClickThrough);
    EXPECT_EQ(slot->skipOffsetTime, -1);
    EXPECT_EQ(slot->skipOffsetType, 0);
    EXPECT_FALSE(slot->instreamHTMLAd);
}

TEST_F(ConfigurationTest, BrowserAndGlobalDefaults) {
    const XBrowserConfiguration browser;
    EXPECT_EQ(browser.toolbarPosition, 1u);
    EXPECT_EQ(browser.toolbarBGColor, std::nullopt);
    EXPECT_EQ(browser.toolbarBGImageName, std::nullopt);
    EXPECT_EQ(browser.barStyle, 1);
    EXPECT_TRUE(browser.toolbarDetails.empty());

    const XGlobalConfiguration global;
    EXPECT_EQ(global.canMediate(), -1);
    EXPECT_FALSE(global.enableDebugLogs());
    EXPECT_EQ(global.mediationTargetedLocation(), std::nullopt);
    // Ends the test on null, since the next line dereferences the pointer.
    ASSERT_NE(global.browserConfiguration(), nullptr);
    EXPECT_TRUE(global.browserConfiguration()->toolbarDetails.empty());
}

TEST_F(ConfigurationTest, SharedInstanceIsOneObjectWithABrowserConfiguration) {
    XGlobalConfiguration& shared = XGlobalConfiguration::sharedInstance();
    EXPECT_EQ(&shared, &XGlobalConfiguration::sharedInstance());
    EXPECT_NE(shared.browserConfiguration(), nullptr);

    const XGlobalConfiguration other;  // a host's own instance is not the shared one
    EXPECT_NE(&other, &shared);
    // Each global configuration brings its own browser configuration, so toolbar entries added
    // through one instance do not show up in the other.
    EXPECT_NE(other.browserConfiguration(), shared.browserConfiguration());
}

TEST_F(ConfigurationTest, ResetRestoresEverySharedSetting) {
    XGlobalConfiguration& shared = XGlobalConfiguration::sharedInstance();
    const auto before = shared.browserConfiguration();
    // Marks the old object: if the reset handed it out again, the toolbar list checked at the end
    // would hold this entry.
    before->setToolbarButton(1, "kept by the old object");
    shared.setCanMediate(1);
    shared.setEnableDebugLogs(true);
    shared.setMediationTargetedLocation(platform::Location{52.5, 13.4, 10, std::nullopt});
    // With null in place there is no object to clear, so the reset has to supply a new one.
    shared.setBrowserConfiguration(nullptr);

    shared.reset();
    EXPECT_EQ(shared.canMediate(), -1);
    EXPECT_FALSE(shared.enableDebugLogs());
    EXPECT_EQ(shared.mediationTargetedLocation(), std::nullopt);
    ASSERT_NE(shared.browserConfiguration(), nullptr);
    EXPECT_NE(shared.browserConfiguration(), before);
    EXPECT_TRUE(shared.browserConfiguration()->toolbarDetails.empty());
}

TEST_F(ConfigurationTest, DebugSwitchIsSafeToReadFromOtherThreads) {
    XGlobalConfiguration& shared = XGlobalConfiguration::sharedInstance();
    // The value read is dropped because both answers are right while the other loop is toggling;
    // what counts is that reads and writes overlap.
    std::thread reader([&shared] {
        for (int i = 0; i < 10000; ++i) {
            (void)shared.enableDebugLogs();
        }
    });
    // The last round has i = 9999, which is odd, so the switch ends up off, as checked after the
    // join.
    for (int i = 0; i < 10000; ++i) {
        shared.setEnableDebugLogs(i % 2 == 0);
    }
    reader.join();
    EXPECT_FALSE(shared.enableDebugLogs());
}

// The list is a log of calls, not a state per button: two calls for button 2 leave two entries.
// Hiding is stored as the text "YES" or "NO", and an empty image name is recorded like any other.
TEST_F(ConfigurationTest, ToolbarEntriesAreAppendedInOrderAndNeverReplaced) {
    XBrowserConfiguration browser;
    browser.setToolbarButton(2, "first");
    browser.hideToolbarButton(4, false);
    browser.setToolbarButton(2, "second");
    browser.hideToolbarButton(4, true);
    browser.setToolbarButton(3, "");
    EXPECT_EQ(browser.toolbarDetails, (std::vector<Detail>{{"Image", "first", 2},
                                                           {"Visibility", "NO", 4},
                                                           {"Image", "second", 2},
                                                           {"Visibility", "YES", 4},
                                                           {"Image", "", 3}}));
}

TEST_F(ConfigurationTest, UnreadConfigurationsKeepTheirFixedAnswers) {
    XMediationConfiguration mediation;
    mediation.setSecondaryServerPreference(nlohmann::json::array({"a", "b"}));
    // The value just set does not come back: the getter answers nullopt whatever was stored.
    EXPECT_EQ(mediation.secondaryServerPreference(), std::nullopt);
    EXPECT_EQ(mediation.ZelURLTemplateWithDomainName("ads.example.com", "page", "top"), std::nullopt);

    const XPrefetchConfiguration prefetch;
    EXPECT_FALSE(prefetch.bannerPrefetchRequired);
    EXPECT_EQ(prefetch.numberOfAdsToPrefetch, 0);
    const XUserConfiguration user;
    EXPECT_EQ(user.userGender, std::nullopt);
    EXPECT_EQ(user.userAge, std::nullopt);
}

}  // namespace
}  // namespace brontalzel
