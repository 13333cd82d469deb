/*
 * Follows a banner from the load through the sibling's events to its removal. A load goes through
 * the coordinator to the shared adapter, which creates the registered banner, sets it up, puts it
 * in the ad view and calls loadAd. Events played on the fake travel back through the adapter and
 * the coordinator to the recorder. The adapter holds one current banner, yet an earlier one still
 * shown in another ad view must keep reporting for that view. Several tests therefore answer or
 * load again while a call is still running.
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

class XMediationBannerTest : public test::MediationTest {
protected:
    // The base SetUp comes first because prepare reads the ad view it creates. Mediation is
    // enabled for the application, so the tests can load without touching the slot switch.
    void SetUp() override {
        MediationTest::SetUp();
        XGlobalConfiguration::sharedInstance().setCanMediate(1);
        prepare(XMediationTypeBanner);
    }
    XMediationBanner& adapter() const { return *XMediationBanner::sharedInstance(); }
    // Compares pointers, so it finds this very view among the direct subviews and not one that
    // merely looks alike.
    bool shows(const std::shared_ptr<platform::View>& view) const {
        for (const auto& subview : adView->subviews())
            if (subview == view) return true;
        return false;
    }
};

TEST_F(XMediationBannerTest, TheBannerViewIsSetUpInOrderThenShownInPlaceOfTheAdViewsContent) {
    registerBanner();
    loadBanner("placement-1");
    ASSERT_EQ(banners.size(), 1u);
    const test::FakeBannerAdView& banner = *banners[0];
    // The delegate is set before loadAd because a sibling may answer inside that call. All the
    // other values have to be there by then too.
    EXPECT_EQ(*journal, (Lines{"setFrame", "setPlacementId", "setRootViewController", "setAdSize",
                               "setOpensInNativeBrowser", "setDelegate", "setAutoRefreshInterval", "setAge",
                               "setGender", "setCustomKeywords", "setLocationWithLatitude", "loadAd"}));
    // An ad view at x = 10, 320 by 50: the banner fills it in its own coordinates.
    EXPECT_EQ(banner.frame(), platform::Rect(0, 0, 320, 50));
    // Half of 320 by 50. The ad view's own centre in its parent is (170, 25), so using that one
    // would shift the banner by 10.
    EXPECT_EQ(banner.center(), (platform::Point{160, 25}));
    EXPECT_EQ(banner.adSize, (platform::Size{320, 50}));
    EXPECT_EQ(banner.placementId, "placement-1");
    EXPECT_EQ(banner.rootViewController.lock(), root);
    EXPECT_EQ(banner.autoRefreshInterval, 0.0);
    EXPECT_FALSE(banner.delegate.expired());
    // Recorded inside loadAd, so it proves that the banner was already in the ad view when its
    // load began.
    EXPECT_EQ(banner.superviewAtLoad.lock(), adView);
    EXPECT_EQ(adView->subviews(), (std::vector<std::shared_ptr<platform::View>>{banners[0]}));
    // The earlier content is taken out of the ad view, not just covered by the banner.
    EXPECT_EQ(ownContent->superview(), nullptr);
    EXPECT_EQ(adapter().bannerWidth(), 320.0f);
    EXPECT_EQ(adapter().bannerHeight(), 50.0f);
    EXPECT_EQ(adapter().adView(), adView);
    EXPECT_EQ(adapter().bRBannerAdView(), banners[0]);
}

TEST_F(XMediationBannerTest, TheRequestedSizeIsSentAsTheAdSizeWhateverTheAdViewsSize) {
    registerBanner();
    // The ad size goes to the sibling as requested, while the frame follows the ad view: 300 by
    // 250 is asked for and the banner still fills 320 by 50.
    load("p", {300, 250});
    EXPECT_EQ(banners[0]->adSize, (platform::Size{300, 250}));
    EXPECT_EQ(banners[0]->frame(), platform::Rect(0, 0, 320, 50));
}

TEST_F(XMediationBannerTest, AMissingClassReportsError1008AndLeavesTheAdViewAsItWas) {
    // Nothing is registered here. The load is admitted first, so the failure names the adapter and
    // not the coordinator.
    loadBanner();
    ASSERT_EQ(recorder.reports.size(), 1u);
    test::expectError1008(recorder.reports[0], &adapter(), adView.get(), "Missing required mediation classes.");
    EXPECT_TRUE(shows(ownContent));
    EXPECT_EQ(adView->subviews().size(), 1u);
    // The adapter has taken the ad view by this point, although it made no banner and left the
    // view's content alone.
    EXPECT_EQ(adapter().adView(), adView);
    EXPECT_EQ(adapter().bRBannerAdView(), nullptr);
}

// Registered under the name but as another interface: not the class asked for.
TEST_F(XMediationBannerTest, AClassOfTheNameButAnotherKindCountsAsMissing) {
    platform::ClassRegistry::shared().registerClass<BRInterstitialAd>(
        kBRBannerAdViewClassName, [this] { return std::make_shared<test::FakeInterstitialAd>(journal); });
    loadBanner();
    ASSERT_EQ(reportsOf("failed").size(), 1u);
    EXPECT_EQ(reportsOf("failed")[0].error->localizedDescription, "Missing required mediation classes.");
    // The single line is the recorder's own, so no setter or load was called on the object of the
    // wrong kind.
    EXPECT_TRUE(journal->size() == 1 && (*journal)[0] == "report failed");
}

struct Relay {
    const char* event;
    const char* reportThroughCoordinator;  // null: dropped there
};

const std::vector<Relay> kRelays{
    {"adDidReceiveAd", "didReceive"}, {"adWasClicked", "wasClicked"},   {"adWillClose", nullptr},
    {"adDidClose", "didClose"},       {"adWillPresent", "willPresent"}, {"adDidPresent", nullptr},
    {"adWillLeaveApplication", "willLeaveApplication"},
};

TEST_F(XMediationBannerTest, TheSiblingsEventsReachTheAdViewThroughTheCoordinatorNamingTheAdapter) {
    registerBanner();
    loadBanner();
    // The reports are cleared for each event, so a relay that sends twice or under another name
    // fails on its own row.
    for (const Relay& relay : kRelays) {
        SCOPED_TRACE(relay.event);
        recorder.reports.clear();
        banners[0]->play(relay.event);
        if (!relay.reportThroughCoordinator) {
            EXPECT_TRUE(recorder.reports.empty());
            continue;
        }
        ASSERT_EQ(recorder.reports.size(), 1u);
        EXPECT_EQ(recorder.reports[0].operation, relay.reportThroughCoordinator);
        EXPECT_EQ(recorder.reports[0].mediation, &adapter());
        EXPECT_EQ(recorder.reports[0].adView, adView.get());
    }
    // None of these events takes the banner out, not even adDidClose; only a failure does.
    EXPECT_TRUE(shows(banners[0]));
}

// The adapter itself passes all eight on; the coordinator is the one that
// drops two.
TEST_F(XMediationBannerTest, TheAdapterPassesEveryEventToADelegateThatHearsIt) {
    registerBanner();
    // Puts the recorder straight on the adapter and skips the coordinator, so the two events it
    // drops become visible.
    adapter().setDelegate(recorder.protocol());
    adapter().loadAdWithXAdView(adView, "p", {320, 50}, root);
    for (const char* event : {"adDidReceiveAd", "adWasClicked", "adWillClose", "adDidClose", "adWillPresent",
                              "adDidPresent", "adWillLeaveApplication"}) {
        banners[0]->play(event);
    }
    banners[0]->play("adRequestFailedWithError", test::siblingError());
    Lines heard;
    for (const auto& report : recorder.reports) heard.push_back(report.operation);
    EXPECT_EQ(heard, (Lines{"didReceive", "wasClicked", "willClose", "didClose", "willPresent", "didPresent",
                            "willLeaveApplication", "failed"}));
}

TEST_F(XMediationBannerTest, ASiblingFailureTakesTheBannerOutAndPassesTheSiblingsErrorOn) {
    registerBanner();
    loadBanner();
    banners[0]->play("adRequestFailedWithError", test::siblingError());
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].operation, "failed");
    EXPECT_EQ(recorder.reports[0].mediation, &adapter());
    EXPECT_EQ(recorder.reports[0].adView, adView.get());
    // The sibling's domain, code and text arrive unchanged and are not wrapped in the library's
    // error 1008.
    EXPECT_EQ(recorder.reports[0].error, test::siblingError());
    EXPECT_EQ(banners[0]->superview(), nullptr);
    // The ad view's own content went at the load and does not come back.
    EXPECT_TRUE(adView->subviews().empty());
}

TEST_F(XMediationBannerTest, ASiblingFailureWithoutAnErrorIsPassedOnWithout) {
    registerBanner();
    loadBanner();
    // A missing error stays missing: the adapter must neither invent one nor hold the report back.
    banners[0]->play("adRequestFailedWithError", std::nullopt);
    ASSERT_EQ(reportsOf("failed").size(), 1u);
    EXPECT_FALSE(reportsOf("failed")[0].error.has_value());
}

// A sibling that fails inside loadAd already names the ad view of this load,
// not that of the one before.
TEST_F(XMediationBannerTest, AnAnswerInsideTheLoadNamesThisLoadsAdView) {
    registerBanner();
    const auto firstView = XAdView::create(platform::Rect(0, 0, 320, 50));
    // Gives the adapter an earlier ad view, so a load that updates it too late would name
    // firstView in its failure.
    coordinator().loadAdWithXAdView(firstView, "p", {320, 50}, root);
    platform::ClassRegistry::shared().registerClass<BRBannerAdView>(kBRBannerAdViewClassName, [this] {
        auto banner = test::FakeBannerAdView::create(journal);
        // Captures a raw pointer because a shared one would make the banner own itself through its
        // callback. The banner is alive whenever its own loadAd runs.
        banner->onLoadAd = [raw = banner.get()] { raw->play("adRequestFailedWithError", test::siblingError()); };
        banners.push_back(banner);
        return std::shared_ptr<BRBannerAdView>(banner);
    });
    loadBanner();
    ASSERT_EQ(reportsOf("failed").size(), 1u);
    EXPECT_EQ(reportsOf("failed")[0].adView, adView.get());
    EXPECT_EQ(banners.back()->superview(), nullptr);
}

// Two slots mediating at once: the first slot's banner view, still shown in
// its ad view, keeps reporting for that ad view after the second load began.
TEST_F(XMediationBannerTest, ANewLoadReplacesTheBannerAndAnEarlierOneStillReportsForItsOwnAdView) {
    registerBanner();
    loadBanner();
    const auto secondView = XAdView::create(platform::Rect(0, 0, 300, 250));
    coordinator().loadAdWithXAdView(secondView, "p", {300, 250}, root);
    ASSERT_EQ(banners.size(), 2u);
    // The adapter moves on to the second banner, but the first stays in its ad view because the
    // second load is for another one.
    EXPECT_EQ(adapter().bRBannerAdView(), banners[1]);
    EXPECT_TRUE(shows(banners[0]));

    banners[0]->play("adWasClicked");
    banners[1]->play("adWasClicked");
    // A failure of the earlier banner must clean up in the ad view that shows it. Acting on the
    // adapter's current ad view would take out the second banner instead.
    banners[0]->play("adRequestFailedWithError", test::siblingError());
    ASSERT_EQ(recorder.reports.size(), 3u);
    EXPECT_EQ(recorder.reports[0].adView, adView.get());
    EXPECT_EQ(recorder.reports[1].adView, secondView.get());
    EXPECT_EQ(recorder.reports[2].adView, adView.get());
    EXPECT_FALSE(shows(banners[0])) << "the failing banner leaves its own ad view";
    EXPECT_EQ(banners[1]->superview().get(), secondView.get());

    // Once it has left its ad view, it is not heard any more.
    banners[0]->play("adWasClicked");
    // Still three: the click after the removal adds nothing, although the fixture keeps that
    // banner alive.
    EXPECT_EQ(recorder.reports.size(), 3u);
}

TEST_F(XMediationBannerTest, ANewLoadInTheSameAdViewTakesTheEarlierBannerOut) {
    registerBanner();
    loadBanner();
    loadBanner();
    ASSERT_EQ(banners.size(), 2u);
    // One ad view shows one mediated banner at a time, so the second load clears the first out as
    // it does the view's own content.
    EXPECT_EQ(banners[0]->superview(), nullptr);
    EXPECT_EQ(adView->subviews(), (std::vector<std::shared_ptr<platform::View>>{banners[1]}));
}

// The ad view answers a mediated failure with a refresh that may mediate at
// once again: the failing banner is replaced while it is still reporting.
TEST_F(XMediationBannerTest, ANewLoadFromInsideTheFailureReportIsSafe) {
    int loads = 0;
    recorder.onFailure = [&] {
        // Each banner fails at once, so the loads nest: the first and second failures start
        // another load, the third makes the count 3 and stops. That gives three reports in all.
        if (++loads < 3) loadBanner();
    };
    platform::ClassRegistry::shared().registerClass<BRBannerAdView>(kBRBannerAdViewClassName, [this] {
        auto banner = test::FakeBannerAdView::create(journal);
        banner->onLoadAd = [weak = std::weak_ptr<test::FakeBannerAdView>(banner)] {
            // The lock keeps the banner alive through its own report. Nothing in the fixture holds
            // it, and the nested load makes the adapter replace it.
            if (const auto self = weak.lock()) self->play("adRequestFailedWithError", test::siblingError());
        };
        return std::shared_ptr<BRBannerAdView>(banner);
    });
    loadBanner();
    EXPECT_EQ(reportsOf("failed").size(), 3u);
    for (const auto& report : reportsOf("failed")) EXPECT_EQ(report.adView, adView.get());
    // The adapter keeps the last banner even after its failure; the failure only takes it out of
    // the ad view.
    ASSERT_NE(adapter().bRBannerAdView(), nullptr);
    EXPECT_EQ(adapter().bRBannerAdView()->superview(), nullptr);
}

TEST_F(XMediationBannerTest, ReleaseMemoryDropsTheBannerAndTheAdView) {
    registerBanner();
    loadBanner();
    adapter().releaseMemory();
    EXPECT_EQ(adapter().bRBannerAdView(), nullptr);
    EXPECT_EQ(adapter().adView(), nullptr);
    // The fixture still holds the banner, so a late event can be played; after the release it must
    // not reach the recorder.
    banners[0]->play("adDidReceiveAd");
    EXPECT_TRUE(recorder.reports.empty());
}

}  // namespace
}  // namespace brontalzel
