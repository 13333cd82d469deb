/*
 * Follows age, gender, keywords, location and the in-app flag from the places where an application
 * sets them to the calls a sibling ad receives. Slot values are read from the ad view's slot
 * configuration and the location from the global configuration; the adapter keeps them and
 * translates them for the sibling. Banner and interstitial are both registered in the fixture, so
 * a test can load either and compare what the two fakes recorded.
 */
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XGlobalConfiguration.h"
#include "mediation/MediationTest.h"
#include "mediation/XMediationTargeting.h"

namespace brontalzel {
namespace {

using test::SiblingLocation;

// What the coordinator hands an adapter, and what the adapter then sends the
// sibling, the same for both kinds of ad.
class XMediationTargetingTest : public test::MediationTest {
protected:
    void SetUp() override {
        MediationTest::SetUp();
        registerBanner();
        registerInterstitial();
        XGlobalConfiguration::sharedInstance().setCanMediate(1);
    }
    void loadInterstitial() {
        prepare(XMediationTypeInterstitial);
        load("placement-2", {0, 0});
    }
    // Needs at least one earlier load that made a banner, since back() on an empty list is
    // undefined. The same holds for the interstitial below.
    test::FakeSiblingAd<BRBannerAdView>& lastBanner() { return *banners.back(); }
    test::FakeSiblingAd<BRInterstitialAd>& lastInterstitial() { return *interstitials.back(); }
};

TEST_F(XMediationTargetingTest, GenderAndAgeBecomeTheSiblingsCodes) {
    struct Case {
        int32_t gender;
        int64_t siblingGender;
    };
    // Only two inputs have a code of their own: -1 becomes 0 and 0 becomes 2. Everything else
    // becomes 1, which the out-of-range values 7 and -2 pin down.
    for (const Case c : {Case{-1, 0}, Case{0, 2}, Case{1, 1}, Case{2, 1}, Case{7, 1}, Case{-2, 1}}) {
        EXPECT_EQ(xMediationGenderCode(c.gender), c.siblingGender) << c.gender;
    }
    EXPECT_EQ(xMediationAgeText(-1), "-1");
    EXPECT_EQ(xMediationAgeText(0), "0");
    EXPECT_EQ(xMediationAgeText(34), "34");
}

// A template, because the two fakes are different types that record the same fields.
template <class Ad>
void expectNothingGiven(const Ad& ad) {
    EXPECT_EQ(ad.age, "-1");
    EXPECT_EQ(ad.gender, 0);
    EXPECT_EQ(ad.keywords, (std::map<std::string, std::string>{}));
    // The missing third value is an empty optional, not a zero, so a location that was never set
    // can be told from one with a time of 0.
    EXPECT_EQ(ad.location, (SiblingLocation{0, 0, std::nullopt, 0}));
}

TEST_F(XMediationTargetingTest, NothingGivenReachesBothSiblingsAsNotGiven) {
    prepare(XMediationTypeBanner);
    loadBanner();
    loadInterstitial();
    expectNothingGiven(lastBanner());
    expectNothingGiven(lastInterstitial());
}

TEST_F(XMediationTargetingTest, TheAdViewsSlotAndTheApplicationsLocationReachTheSibling) {
    const auto slot = adView->slotConfiguration();
    slot->mediationTargetedAge = 27;
    slot->mediationTargetedGender = 0;
    slot->mediationTargetedKeywords = {{"sport", "tennis"}, {"city", "Oslo"}};
    XGlobalConfiguration::sharedInstance().setMediationTargetedLocation(
        platform::Location{59.91, 10.75, 65.0, 1700000000.5});
    prepare(XMediationTypeBanner);
    // The values come from the ad view's own settings, whatever the
    // coordinator was handed.
    coordinator().setSlotConfiguration(XAdSlotConfiguration::create());
    // The replacement slot has mediation switched on but no targeting. If the adapter read it
    // instead of the ad view's slot, the age would arrive as -1 and not 27.
    coordinator().slotConfiguration()->canMediate = 1;
    loadBanner();
    loadInterstitial();

    // The last two fields change places between the types: platform::Location has 65.0 third and
    // the time fourth, SiblingLocation the other way round.
    const SiblingLocation expected{59.91, 10.75, 1700000000.5, 65.0};
    EXPECT_EQ(lastBanner().age, "27");
    EXPECT_EQ(lastBanner().gender, 2);
    EXPECT_EQ(lastBanner().keywords, slot->mediationTargetedKeywords);
    EXPECT_EQ(lastBanner().location, expected);
    EXPECT_EQ(lastInterstitial().age, "27");
    EXPECT_EQ(lastInterstitial().gender, 2);
    EXPECT_EQ(lastInterstitial().keywords, slot->mediationTargetedKeywords);
    EXPECT_EQ(lastInterstitial().location, expected);

    // The adapter keeps the raw values. Gender stays 0 here although the sibling was sent 2, so
    // the translation happens only on the way out.
    const XMediationBanner& adapter = *XMediationBanner::sharedInstance();
    EXPECT_EQ(adapter.mediationAge(), 27);
    EXPECT_EQ(adapter.mediationGender(), 0);
    EXPECT_EQ(adapter.userLocation(), (platform::Location{59.91, 10.75, 65.0, 1700000000.5}));
}

TEST_F(XMediationTargetingTest, ALaterChangeOfTheSlotReachesTheNextLoad) {
    prepare(XMediationTypeBanner);
    adView->slotConfiguration()->mediationTargetedGender = 1;
    loadBanner();
    // Nothing is prepared again between the loads, so the second banner can get 0 and 40 only if
    // the slot is read afresh for each load.
    adView->slotConfiguration()->mediationTargetedGender = -1;
    adView->slotConfiguration()->mediationTargetedAge = 40;
    loadBanner();
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0]->gender, 1);
    EXPECT_EQ(banners[1]->gender, 0);
    EXPECT_EQ(banners[1]->age, "40");
}

// The ad view sets the in-app flag only for banners; the coordinator keeps it.
TEST_F(XMediationTargetingTest, TheInAppFlagOfABannerStaysForTheNextInterstitial) {
    prepare(XMediationTypeBanner);
    loadBanner();
    EXPECT_EQ(lastBanner().opensInNativeBrowser, true);

    // The sibling's setting is the reverse of the flag: in-app true is sent as native browser
    // false, and the untouched flag above as true.
    coordinator().setShouldOpenInAppBrowser(true);
    loadBanner();
    EXPECT_EQ(lastBanner().opensInNativeBrowser, false);

    loadInterstitial();
    EXPECT_TRUE(XMediationInterstitial::sharedInstance()->shouldOpenInAppBrowser());
    EXPECT_EQ(lastInterstitial().opensInNativeBrowser, false);
}

}  // namespace
}  // namespace brontalzel
