/*
 * Drives the shared interstitial adapter with fake sibling ads and checks both directions of its
 * traffic. On the way out, a load is started through the fixture, the coordinator or the adapter
 * itself, and the calls it makes on the sibling are read from the journal. On the way back, play()
 * fires a sibling event, and the recorder's reports show what reached the delegate and for which
 * ad view. Each test registers the sibling class before its first load, since a load without that
 * class ends in error 1008.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XGlobalConfiguration.h"
#include "mediation/MediationTest.h"

namespace brontalzel {
namespace {

using Lines = std::vector<std::string>;

class XMediationInterstitialTest : public test::MediationTest {
protected:
    void SetUp() override {
        MediationTest::SetUp();
        // The adapter and the global configuration are shared instances, so the switch is set
        // again for each test instead of relying on what an earlier one left.
        XGlobalConfiguration::sharedInstance().setCanMediate(1);
        prepare(XMediationTypeInterstitial);
    }
    XMediationInterstitial& adapter() const { return *XMediationInterstitial::sharedInstance(); }
    void loadInterstitial(platform::Size size = {0, 0}) { load("placement-9", size); }
};

// The journal is compared with this list as a whole, so a missing, extra or reordered call fails
// the test. loadAd stands last because the settings have to be in place when the request goes out.
const Lines kSetUp{"setPlacementId",   "setDelegate",       "setOpensInNativeBrowser", "setAge",
                   "setGender",        "setCustomKeywords", "setLocationWithLatitude", "loadAd"};

TEST_F(XMediationInterstitialTest, TheInterstitialIsSetUpInOrderAndLoaded) {
    registerInterstitial();
    loadInterstitial();
    ASSERT_EQ(interstitials.size(), 1u);
    EXPECT_EQ(*journal, kSetUp);
    EXPECT_EQ(interstitials[0]->placementId, "placement-9");
    EXPECT_FALSE(interstitials[0]->delegate.expired());
    EXPECT_TRUE(interstitials[0]->displayedFrom.empty());
    EXPECT_EQ(adapter().rootAdViewController(), root);
    EXPECT_EQ(adapter().adView(), adView);
    // Nothing of the ad view changes for an interstitial.
    EXPECT_EQ(adView->subviews(), (std::vector<std::shared_ptr<platform::View>>{ownContent}));
}

TEST_F(XMediationInterstitialTest, TheSizeOfTheLoadHasNoEffect) {
    registerInterstitial();
    loadInterstitial({0, 0});
    // A copy is needed here, because the journal is emptied before the second load writes to it.
    const Lines first = *journal;
    journal->clear();
    loadInterstitial({1024, 768});
    EXPECT_EQ(*journal, first);
    EXPECT_EQ(interstitials[0]->placementId, interstitials[1]->placementId);
}

TEST_F(XMediationInterstitialTest, OnArrivalItIsShownFromTheRootControllerBeforeTheArrivalIsReported) {
    registerInterstitial();
    loadInterstitial();
    // Without this the eight set-up entries would stand in front of the two that the arrival
    // causes.
    journal->clear();
    interstitials[0]->play("adDidReceiveAd");
    // The ad's calls and the recorder's reports land in the same journal, which is what makes
    // their relative order testable.
    EXPECT_EQ(*journal, (Lines{"displayAdFromViewController", "report didReceive"}));
    EXPECT_EQ(interstitials[0]->displayedFrom, (std::vector<std::shared_ptr<platform::ViewController>>{root}));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].mediation, &adapter());
    EXPECT_EQ(recorder.reports[0].adView, adView.get());
}

TEST_F(XMediationInterstitialTest, AMissingClassReportsError1008NamingThisLoadsAdView) {
    registerInterstitial();
    loadInterstitial();
    // The first load has succeeded, so the adapter already holds an ad and an ad view. Taking the
    // class away now shows that the next load looks it up again and that its error names the new
    // view, not the one still held.
    platform::ClassRegistry::shared().unregisterClass(kBRInterstitialAdClassName);
    const auto otherView = XAdView::create(platform::Rect(0, 0, 320, 480));
    coordinator().loadAdWithXAdView(otherView, "p", {0, 0}, root);
    ASSERT_EQ(recorder.reports.size(), 1u);
    test::expectError1008(recorder.reports[0], &adapter(), otherView.get(), "Missing required mediation classes.");
    // Still the one ad of the first load: the failed load made none.
    EXPECT_EQ(interstitials.size(), 1u);
}

TEST_F(XMediationInterstitialTest, ASiblingFailureIsPassedOnUnchangedAndNothingIsShown) {
    registerInterstitial();
    loadInterstitial();
    interstitials[0]->play("adRequestFailedWithError", test::siblingError());
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].operation, "failed");
    EXPECT_EQ(recorder.reports[0].error, test::siblingError());
    EXPECT_EQ(recorder.reports[0].adView, adView.get());
    EXPECT_TRUE(interstitials[0]->displayedFrom.empty());
}

TEST_F(XMediationInterstitialTest, TheSiblingsEventsReachTheAdViewThroughTheCoordinator) {
    registerInterstitial();
    loadInterstitial();
    interstitials[0]->play("adDidReceiveAd");
    // Together with the arrival above, seven events are played but only five reports are expected:
    // adDidPresent and adWillClose do not come out of the coordinator. The test after this one
    // shows that the adapter itself does pass them on.
    for (const char* event : {"adWillPresent", "adDidPresent", "adWasClicked", "adWillLeaveApplication",
                              "adWillClose", "adDidClose"}) {
        interstitials[0]->play(event);
    }
    Lines heard;
    for (const auto& report : recorder.reports) {
        heard.push_back(report.operation);
        EXPECT_EQ(report.mediation, &adapter());
        EXPECT_EQ(report.adView, adView.get());
    }
    EXPECT_EQ(heard, (Lines{"didReceive", "willPresent", "wasClicked", "willLeaveApplication", "didClose"}));
}

TEST_F(XMediationInterstitialTest, TheAdapterPassesWillCloseAndDidPresentToADelegateThatHearsThem) {
    registerInterstitial();
    // The recorder takes the place of the adapter's delegate and the load skips the coordinator,
    // so the reports show what the adapter sends before the coordinator filters it.
    adapter().setDelegate(recorder.protocol());
    adapter().loadAdWithXAdView(adView, "p", {0, 0}, root);
    interstitials[0]->play("adDidPresent");
    interstitials[0]->play("adWillClose");
    ASSERT_EQ(recorder.reports.size(), 2u);
    EXPECT_EQ(recorder.reports[0].operation, "didPresent");
    EXPECT_EQ(recorder.reports[1].operation, "willClose");
}

TEST_F(XMediationInterstitialTest, ANewLoadReplacesTheInterstitialAndItsRootController) {
    registerInterstitial();
    loadInterstitial();
    const auto otherRoot = platform::ViewController::create();
    const auto otherView = XAdView::create(platform::Rect(0, 0, 320, 480));
    coordinator().loadAdWithXAdView(otherView, "p", {0, 0}, otherRoot);
    ASSERT_EQ(interstitials.size(), 2u);
    // The replaced ad is still alive because the fixture keeps every fake in its list, so it can
    // deliver a late event. That event must neither show the old ad nor be reported as an arrival
    // for the new view.
    interstitials[0]->play("adDidReceiveAd");
    EXPECT_TRUE(interstitials[0]->displayedFrom.empty());
    EXPECT_TRUE(recorder.reports.empty());

    interstitials[1]->play("adDidReceiveAd");
    // The list holds one entry, so the ad was shown once, and from the controller of the second
    // load.
    EXPECT_EQ(interstitials[1]->displayedFrom, (std::vector<std::shared_ptr<platform::ViewController>>{otherRoot}));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].adView, otherView.get());
}

TEST_F(XMediationInterstitialTest, ReleaseMemoryDropsWhatTheLoadHeld) {
    registerInterstitial();
    loadInterstitial();
    // The adapter is a shared instance that outlives a single load, so it has to let go of the
    // controller, the ad and the ad view explicitly.
    adapter().releaseMemory();
    EXPECT_EQ(adapter().rootAdViewController(), nullptr);
    EXPECT_EQ(adapter().bRInterstitialAd(), nullptr);
    EXPECT_EQ(adapter().adView(), nullptr);
}

}  // namespace
}  // namespace brontalzel
