/*
 * Checks which loads the coordinator admits and what follows from a refusal. Some tests ask
 * canMediateWithPlacementId directly, while others run a whole load and look at the reports, the
 * ad view's served mark and the fakes. A load must pass the switch, the placement and the size, in
 * that order, and the first one missed decides the message. An admitted load marks the ad view
 * served and then goes to the adapter for its type.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XGlobalConfiguration.h"
#include "mediation/MediationTest.h"

namespace brontalzel {
namespace {

const std::string kNotEnabled = "Cannot mediate. Please enable mediation at slot level or application level.";
const std::string kNoPlacement = "Cannot Mediate: PlacementId not set.";
const std::string kNoBannerSize = "Cannot Mediate: BannerWidth or BannerHeight not set.";

class XMediationAdmissionTest : public test::MediationTest {
protected:
    // The slot switch belongs to this ad view, the other to the whole application; the fixture's
    // configuration holds both until they are set again.
    void switches(XMediationSwitch slot, XMediationSwitch application) {
        adView->slotConfiguration()->canMediate = slot;
        XGlobalConfiguration::sharedInstance().setCanMediate(application);
    }
    // The refusal message, or none when admitted.
    std::optional<std::string> check(const std::optional<std::string>& placementId, platform::Size size) {
        // The marker shows that an admitted check leaves the caller's message alone, which an
        // empty start value could not tell from a cleared one.
        std::string message = "untouched";
        if (coordinator().canMediateWithPlacementId(placementId, size, &message)) {
            EXPECT_EQ(message, "untouched");
            return std::nullopt;
        }
        return message;
    }
};

struct SwitchCase {
    XMediationSwitch slot;
    XMediationSwitch application;
    bool mandate;
    bool admitted;
};

TEST_F(XMediationAdmissionTest, TheSlotSwitchWinsWhenSetAndTheMandateOverridesBoth) {
    // A slot value of -1 leaves the choice to the application: {-1, 1} is admitted and {-1, 0} is
    // not. A slot value of 0 refuses even when the application says 1, and a slot value of 1
    // admits even when it says 0. An application value of -1 does not admit by itself. With the
    // mandate on, even {0, 0} passes.
    const std::vector<SwitchCase> cases{
        {-1, -1, false, false}, {-1, 0, false, false}, {0, 1, false, false}, {0, -1, false, false},
        {-1, 1, false, true},   {1, 0, false, true},   {2, -1, false, true}, {-5, 3, false, true},
        {0, -1, true, true},    {-1, -1, true, true},  {0, 0, true, true},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << ", application " << c.application << ", mandate "
                                        << c.mandate);
        switches(c.slot, c.application);
        prepare(XMediationTypeBanner, c.mandate);
        // Placement and size are valid in every row, so only the switches can cause a refusal.
        EXPECT_EQ(check("placement-1", {320, 50}), c.admitted ? std::nullopt : std::optional(kNotEnabled));
    }
}

TEST_F(XMediationAdmissionTest, ThePlacementMustHoldMoreThanWhitespace) {
    switches(1, -1);
    prepare(XMediationTypeBanner);
    EXPECT_EQ(check(std::nullopt, {320, 50}), kNoPlacement);
    EXPECT_EQ(check("", {320, 50}), kNoPlacement);
    EXPECT_EQ(check("  \n\t \r\n", {320, 50}), kNoPlacement);
    // One character other than whitespace is enough, and the whitespace around it does not matter.
    EXPECT_EQ(check(" p \n", {320, 50}), std::nullopt);
}

TEST_F(XMediationAdmissionTest, ABannerNeedsBothSidesAndAnInterstitialNeither) {
    switches(1, -1);
    prepare(XMediationTypeBanner);
    EXPECT_EQ(check("p", {320, 0}), kNoBannerSize);
    EXPECT_EQ(check("p", {0, 50}), kNoBannerSize);
    EXPECT_EQ(check("p", {0, 0}), kNoBannerSize);
    // Only a side of exactly zero counts as not set, so a negative one passes.
    EXPECT_EQ(check("p", {-1, 50}), std::nullopt);
    // Sides below 1 pass too, so they must not be cut to whole numbers before the check: 0.5 would
    // become 0.
    EXPECT_EQ(check("p", {0.5, 0.25}), std::nullopt);
    prepare(XMediationTypeInterstitial);
    EXPECT_EQ(check("p", {0, 0}), std::nullopt);
}

TEST_F(XMediationAdmissionTest, TheChecksRunInOrderSwitchPlacementSize) {
    switches(0, 1);
    prepare(XMediationTypeBanner);
    // All three conditions fail here, and only the first is reported.
    EXPECT_EQ(check("", {0, 0}), kNotEnabled);
    // There is no second prepare, so the coordinator has to see a switch changed after it was
    // given the slot configuration.
    switches(1, 1);
    EXPECT_EQ(check("", {0, 0}), kNoPlacement);
}

TEST_F(XMediationAdmissionTest, ARefusedLoadReportsError1008NamingTheCoordinatorAndTheAdView) {
    // With a class registered, a refused load that still reached the adapter would leave a fake in
    // banners.
    registerBanner();
    struct RefusedLoad {
        XMediationSwitch slot;
        std::optional<std::string> placementId;
        platform::Size size;
        std::string message;
    };
    // Each row breaks one condition and meets those checked before it, so each gives a different
    // message.
    const std::vector<RefusedLoad> loads{
        {-1, "p", {320, 50}, kNotEnabled},
        {1, " \n", {320, 50}, kNoPlacement},
        {1, "p", {320, 0}, kNoBannerSize},
    };
    for (const RefusedLoad& refused : loads) {
        SCOPED_TRACE(refused.message);
        recorder.reports.clear();
        switches(refused.slot, -1);
        prepare(XMediationTypeBanner);
        load(refused.placementId, refused.size);
        ASSERT_EQ(recorder.reports.size(), 1u);
        test::expectError1008(recorder.reports[0], &coordinator(), adView.get(), refused.message);
    }
    EXPECT_FALSE(adView->isMediationAdServed());
    EXPECT_TRUE(banners.empty());
    // The one subview is the ad view's own content, which a refusal must leave in place.
    EXPECT_EQ(adView->subviews().size(), 1u);
}

TEST_F(XMediationAdmissionTest, ARefusalReachesNobodyWhenTheDelegateDoesNotHearFailures) {
    switches(-1, -1);
    prepare(XMediationTypeBanner);
    // None of its callbacks is set. Calling an empty std::function throws, so the coordinator has
    // to test the callback before using it.
    auto deaf = std::make_shared<XMediationInterfaceDelegate>();
    coordinator().setDelegate(deaf);
    load("p", {320, 50});
    // An empty weak pointer locks to null, which covers the case of a delegate that is gone.
    coordinator().setDelegate(std::weak_ptr<XMediationInterfaceDelegate>());
    load("p", {320, 50});
    EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(XMediationAdmissionTest, AnUnknownTypeMarksTheAdViewServedAndDoesNothingElse) {
    registerBanner();
    registerInterstitial();
    switches(1, -1);
    // Type 2 is neither banner nor interstitial. Admission does not look for a known type, so the
    // load passes it and then finds no adapter.
    prepare(2);
    load("p", {320, 50});
    EXPECT_TRUE(adView->isMediationAdServed());
    EXPECT_TRUE(banners.empty());
    EXPECT_TRUE(interstitials.empty());
    EXPECT_TRUE(recorder.reports.empty());
    // An adapter keeps the ad view of its load, so null here shows that neither one was started.
    EXPECT_EQ(XMediationBanner::sharedInstance()->adView(), nullptr);
    EXPECT_EQ(XMediationInterstitial::sharedInstance()->adView(), nullptr);
}

TEST_F(XMediationAdmissionTest, AnAdmittedLoadMarksTheAdViewServedBeforeTheAdapterStarts) {
    switches(-1, 1);
    prepare(XMediationTypeBanner);
    bool servedAtLoad = false;
    platform::ClassRegistry::shared().registerClass<BRBannerAdView>(kBRBannerAdViewClassName, [&] {
        // Read while the adapter is creating its banner, which comes before loadAd; checking after
        // the load could not show the order.
        servedAtLoad = adView->isMediationAdServed();
        auto banner = test::FakeBannerAdView::create(journal);
        banners.push_back(banner);
        return std::shared_ptr<BRBannerAdView>(banner);
    });
    loadBanner();
    EXPECT_TRUE(servedAtLoad);
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0]->loadCount, 1);
}

// The load writes its entry and exit lines around everything it causes; the
// check itself writes nothing, and neither do the relays it drops.
TEST_F(XMediationAdmissionTest, DebugLinesFrameTheLoadAndThePassingRelaysOnly) {
    registerBanner();
    switches(1, -1);
    prepare(XMediationTypeBanner);
    // Fetched before logging is turned on, because sharedInstance writes a debug line of its own
    // that would upset the lists below.
    XMediation& mediation = coordinator();
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);

    std::string message;
    mediation.canMediateWithPlacementId("p", {320, 50}, &message);
    EXPECT_TRUE(debugMessages().empty());

    mediation.loadAdWithXAdView(adView, "p-7", {320, 50}, root);
    // The outer pair comes from the coordinator and the inner pair from the banner adapter, whose
    // sharedInstance call writes the line between the two starts.
    EXPECT_EQ(debugMessages(), (std::vector<std::string>{
                                   "Start: loadAdWithXAdView",
                                   "Start: sharedInstance",
                                   "Start: loadAdWithXAdView",
                                   "Loading banner ad from Brontal Mediation Network for placementId: p-7",
                                   "End: loadAdWithXAdView",
                                   "End: loadAdWithXAdView",
                               }));
    // debugMessages returns everything since the test began, so this count marks where the lines
    // of the events start.
    const size_t afterLoad = debugMessages().size();
    // The coordinator drops this event, which leaves the adapter's two lines. The click below is
    // passed on, so the coordinator's pair appears inside the adapter's.
    banners[0]->play("adWillClose");
    banners[0]->play("adWasClicked");
    const std::vector<std::string> all = debugMessages();
    EXPECT_EQ(std::vector<std::string>(all.begin() + afterLoad, all.end()),
              (std::vector<std::string>{"Start: adWillClose", "End: adWillClose", "Start: adWasClicked",
                                        "Start: XMediationInterfaceAdWasClickedWithXAdView",
                                        "End: XMediationInterfaceAdWasClickedWithXAdView", "End: adWasClicked"}));
}

}  // namespace
}  // namespace brontalzel
