/*
 * Checks how an ad view starts out, hands its request texts to an ad manager, and reacts to
 * failures and connectivity changes. A load call makes a new manager through a fake seam, which
 * records what it was asked to load and answers as the test tells it. Many of the tests therefore
 * compare the seam's load count before and after one action, while the host records the failures
 * it is told of. Connectivity is simulated by posting a notification once a load has gone out.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XNetworkManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "views/ViewsTest.h"
#include "views/XMRAIDBaseView.h"
#include "views/XRichMediaView.h"
#include "views/XVASTBaseView.h"
#include "views/XVideoView.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;
using OptionalText = std::optional<std::string>;

class XAdViewLoadTest : public test::ViewsTest {
protected:
    // The value may be a bool, an integer or a text under the same key. Views react before post
    // returns, so callers can check timers and load counts on the next line without running the
    // loop.
    void postInternetAccess(platform::UserInfoValue available) {
        platform::UserInfo info;
        info.values[XInternetAccessAvailableKey] = std::move(available);
        platform::NotificationCenter::defaultCenter().post(XInternetAccessChangedNotification, nullptr, info);
    }
};

// The ASSERTs guard pointers that are dereferenced right after them. A failing one leaves only
// this helper, and the calling test goes on with its next line.
void expectFreshState(XAdView& view, const platform::Rect& frame) {
    ASSERT_NE(view.slotConfiguration(), nullptr);
    EXPECT_EQ(view.slotConfiguration()->bannerRefreshInterval, 120.0f);
    ASSERT_NE(view.eventEmitter(), nullptr);
    EXPECT_EQ(view.eventEmitter()->state(), XMRAIDStateLoading);
    EXPECT_TRUE(view.isFirstAdRequest());
    EXPECT_FALSE(view.isTimerFired());
    EXPECT_FALSE(view.isDeviceLocked());
    EXPECT_FALSE(view.isEnterBackground());
    EXPECT_EQ(view.defaultFrame(), frame);
    // Joining the five texts is enough, because the result is empty only if each of them is.
    EXPECT_EQ(view.gDomainName() + view.gPageName() + view.gAdPosition() + view.gKeywords() + view.gQueryString(),
              "");
    EXPECT_EQ(view.mobileAdTypes(), XMobileAdTypeBanner);
    EXPECT_EQ(view.mobileAdSubTypes(), XMobileAdSubTypeNone);
    EXPECT_EQ(view.placementType(), XPlacementTypeInline);
    // A manager exists only after a load and a timer only after a refresh decision, so a new view
    // has neither.
    EXPECT_EQ(view.adManager(), nullptr);
    EXPECT_EQ(view.adRefreshTimer(), nullptr);
    EXPECT_NE(view.expandedViewController(), nullptr);
}

TEST_F(XAdViewLoadTest, StartsAsAFreshSlotWithItsOwnSettingsAndEmitter) {
    const auto view = XAdView::create(platform::Rect(10, 20, 300, 250));
    expectFreshState(*view, platform::Rect(10, 20, 300, 250));
    EXPECT_EQ(XAdView::brontalZelSDKVersion(), "Ver 2.2.3");

    // The subclasses add nothing.
    const auto richMedia = XRichMediaView::create(platform::Rect(0, 0, 320, 50));
    expectFreshState(*richMedia, platform::Rect(0, 0, 320, 50));
    const auto video = XVideoView::create(platform::Rect(0, 0, 320, 50));
    expectFreshState(*video, platform::Rect(0, 0, 320, 50));
    EXPECT_EQ(XMRAIDBaseView::create(platform::Rect(0, 0, 5, 6))->frame(), platform::Rect(0, 0, 5, 6));
    EXPECT_EQ(XVASTBaseView::create(platform::Rect(0, 0, 7, 8))->frame(), platform::Rect(0, 0, 7, 8));
}

TEST_F(XAdViewLoadTest, KeepsTheSettingsObjectItIsHandedAgainAndAHostPlayerMakesAPrerollSlot) {
    const auto settings = XAdSlotConfiguration::create();
    adView->setSlotConfiguration(settings);
    EXPECT_EQ(adView->slotConfiguration(), settings);
    // Assigning the object that is already held must leave it in place, neither dropping nor
    // replacing it.
    adView->setSlotConfiguration(settings);
    EXPECT_EQ(adView->slotConfiguration(), settings);

    const auto player = platform::MoviePlayerController::create();
    adView->setMoviePlayerInstance(player);
    EXPECT_EQ(adView->mobileAdSubTypes(), XMobileAdSubTypePreroll);
    // Settings and player are both set before this call, because the manager it makes must carry
    // the same two objects, not copies.
    load();
    ASSERT_NE(adView->adManager(), nullptr);
    EXPECT_EQ(adView->adManager()->slotConfiguration(), settings);
    EXPECT_EQ(adView->adManager()->moviePlayerInstance(), player);
}

struct LoadFormCase {
    const char* name;
    std::function<void(XAdView&)> call;
    Strings stored;  // domain, page, position, keywords, query
};

// Every form ends in the same five stored texts. A text that the form lacks, or that is passed as
// nullopt, is stored as an empty string: the form with three texts gives "ads.example", "home",
// "@top", "", "".
TEST_F(XAdViewLoadTest, EveryLoadFormStoresItsTextsAndLoadsThroughANewManager) {
    const LoadFormCase cases[] = {
        {"all five",
         [](XAdView& v) { v.loadWithDomainName("ads.example", "home", "top", "k=v", "q=1"); },
         {"ads.example", "home", "top", "k=v", "q=1"}},
        {"missing ones are empty",
         [](XAdView& v) { v.loadWithDomainName(std::nullopt, "home", std::nullopt, std::nullopt, std::nullopt); },
         {"", "home", "", "", ""}},
        {"query string",
         [](XAdView& v) { v.loadWithDomainNamePageNameAdPositionQueryString("ads.example", "home", "top", "q=1"); },
         {"ads.example", "home", "top", "", "q=1"}},
        {"keywords",
         [](XAdView& v) { v.loadWithDomainNamePageNameAdPositionKeywords("ads.example", "home", "top", "k=v"); },
         {"ads.example", "home", "top", "k=v", ""}},
        {"three", [](XAdView& v) { v.loadWithDomainName("ads.example", "home", "@top"); },
         {"ads.example", "home", "@top", "", ""}},
    };
    for (const LoadFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Holding the previous manager keeps its address from being reused, so the inequality
        // below proves that a new object was made. In the first round it is null.
        const auto earlier = adView->adManager();
        const std::weak_ptr<XAdManager> weakEarlier = earlier;
        // Lines from earlier rounds would break the exact two-line comparison of the log below.
        platform::LogSink::clear();
        adView->setBackgroundColor(platform::Color::redColor());
        c.call(*adView);

        ASSERT_NE(adView->adManager(), nullptr);
        EXPECT_NE(adView->adManager(), earlier);
        ASSERT_FALSE(seam->loads.empty());
        const auto& sent = seam->loads.back();
        EXPECT_EQ(sent.manager, adView->adManager().get());
        EXPECT_EQ((Strings{sent.domainName, sent.pageName, sent.adPosition, sent.keywords, sent.queryString}),
                  c.stored);
        EXPECT_EQ((Strings{adView->gDomainName(), adView->gPageName(), adView->gAdPosition(), adView->gKeywords(),
                           adView->gQueryString()}),
                  c.stored);
        EXPECT_EQ(adView->userColor(), platform::Color::redColor());
        EXPECT_EQ(systemLines(), (Strings{"SDK Version: Ver 2.2.3", "Starting to load Ad..."}));
        // The manager serves the view and reports to it.
        EXPECT_EQ(adView->adManager()->delegate(), adView->adManagerDelegate());
        // The manager refers to the view through its XAdManagerAdView base, so the cast brings
        // both sides to the same pointer type before the addresses are compared.
        EXPECT_EQ(adView->adManager()->adView().get(), static_cast<XAdManagerAdView*>(adView.get()));
    }
    EXPECT_EQ(seam->loadCount(), 5u);
    // The strong references taken inside the loop are gone by now, so a manager that has not
    // expired is held by something else. Five were made, and only the view's current one may
    // remain.
    size_t alive = 0;
    for (const auto& manager : seam->managers) alive += manager.expired() ? 0 : 1;
    EXPECT_EQ(alive, 1u) << "only the last load's manager is kept";
}

struct GateCase {
    const char* name;
    XMRAIDState state;
    bool visible;
    bool firstRequest;
    bool loads;
};

// Two rules combine here. An expanded or resized ad is refused whatever else holds; in the other
// states a load passes if the view is visible or the request is the first. So "later, hidden" is
// refused, "first, hidden" passes as a first request, and "hidden state, on screen" passes because
// the view itself is visible.
TEST_F(XAdViewLoadTest, TheGateLetsAFirstRequestThroughOffScreenButNeverAnExpandedOrResizedAd) {
    const GateCase cases[] = {
        {"first, on screen", XMRAIDStateLoading, true, true, true},
        {"first, hidden", XMRAIDStateDefault, false, true, true},
        {"later, on screen", XMRAIDStateDefault, true, false, true},
        {"later, hidden", XMRAIDStateDefault, false, false, false},
        {"hidden state, on screen", XMRAIDStateHidden, true, false, true},
        {"expanded, first", XMRAIDStateExpanded, true, true, false},
        {"resized, first", XMRAIDStateResized, true, true, false},
        {"expanded, later", XMRAIDStateExpanded, true, false, false},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        replaceAdView();
        load();  // the first request of every case is let through
        if (!c.firstRequest) adView->refreshAd();  // a started timer ends the first request
        ASSERT_EQ(adView->isFirstAdRequest(), c.firstRequest);
        // State and visibility change only after the setup load, since the gate could otherwise
        // refuse that load too.
        adView->eventEmitter()->setState(c.state, nullptr);
        adView->setHidden(!c.visible);
        host.events.clear();
        // Taken after the setup, so that the difference counts only what loadAd does.
        const size_t before = seam->loadCount();

        adView->loadAd();
        EXPECT_EQ(seam->loadCount() - before, c.loads ? 1u : 0u);
        EXPECT_TRUE(host.events.empty()) << "the gate refuses silently";
        EXPECT_FALSE(adView->isAdLoaded());
        EXPECT_FALSE(adView->mediatedAdDidFailToLoad());
        EXPECT_FALSE(adView->isMediationAdServed());
    }
    // Not on screen at all: a first request still goes.
    const auto offScreen = makeAdView();
    offScreen->loadWithDomainName("ads.example", "home", "top");
    EXPECT_EQ(seam->loads.back().manager, offScreen->adManager().get());
}

TEST_F(XAdViewLoadTest, ReportsAFailureToTheHostThenDecidesOnTheTimer) {
    // This answer arrives inside load(), so the host's error, the log lines and the started timer
    // can all be checked without running the loop.
    seam->answer = test::FakeAdManagerSeam::Answer::failNow;
    load();
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], makeXAdError(XAdErrorMessage::NetworkNotAvailable));
    const Strings lines = systemLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ZelSDK: Failed to load ad from Server."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ZelSDK: " + host.failures[0]->localizedDescription), lines.end());
    EXPECT_TRUE(timerRuns());
    EXPECT_TRUE(adView->isTimerFired());

    // A failure without an error reaches the host as none.
    adView->adManagerDelegate()->adManagerDidFailWithError(std::nullopt);
    ASSERT_EQ(host.failures.size(), 2u);
    EXPECT_FALSE(host.failures[1].has_value());
}

// --- Connectivity ---

TEST_F(XAdViewLoadTest, LosingTheNetworkStopsTheTimerAndRegainingItReloadsAsAFirstRequest) {
    // A shown ad leads to a refresh decision, which starts the timer and ends the first request.
    // The steps below need both as their starting point.
    seam->answer = test::FakeAdManagerSeam::Answer::showAd;
    load();
    ASSERT_TRUE(timerRuns());
    ASSERT_FALSE(adView->isFirstAdRequest());
    const auto manager = adView->adManager();

    postInternetAccess(false);
    EXPECT_FALSE(timerRuns());
    EXPECT_FALSE(adView->isAdLoaded());
    EXPECT_TRUE(adView->isTimerFired()) << "kept until the next refresh decision";
    // 240 seconds cover two intervals of 120, so a timer that was still running would have raised
    // the load count.
    platform::RunLoop::main().advance(240);
    EXPECT_EQ(seam->loadCount(), 1u);

    // Without an answer no refresh decision follows the reload, so the first-request flag that
    // regaining the network sets can still be seen afterwards.
    seam->answer = test::FakeAdManagerSeam::Answer::nothing;
    postInternetAccess(true);
    EXPECT_EQ(seam->loadCount(), 2u);
    EXPECT_EQ(seam->loads.back().manager, manager.get()) << "the held manager reloads";
    EXPECT_TRUE(adView->isFirstAdRequest());

    // The gate registered once more and still only once.
    postInternetAccess(int64_t{1});
    // One post must give one load. A second registration left behind by the reload would answer
    // the same post again and bring the count to 4.
    EXPECT_EQ(seam->loadCount(), 3u);
}

struct ReachabilityTextCase {
    const char* name;
    // nullopt leaves the key out of the notification altogether, which is a different case from a
    // value of false.
    std::optional<platform::UserInfoValue> available;
    bool reloads;
};

// What counts is a nonzero integer, not exactly 1: true reads as 1, 2 stays 2 and the text "1"
// becomes 1, so all three reload. The text "yes" holds no number and is treated like false, and a
// missing key loads nothing either.
TEST_F(XAdViewLoadTest, ReadsTheAvailabilityAsAnInteger) {
    load();
    const ReachabilityTextCase cases[] = {
        {"true", platform::UserInfoValue(true), true},
        {"two", platform::UserInfoValue(int64_t{2}), true},
        {"text 1", platform::UserInfoValue(std::string("1")), true},
        {"text yes", platform::UserInfoValue(std::string("yes")), false},
        {"false", platform::UserInfoValue(false), false},
        {"missing", std::nullopt, false},
    };
    for (const ReachabilityTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = seam->loadCount();
        platform::UserInfo info;
        if (c.available) info.values[XInternetAccessAvailableKey] = *c.available;
        platform::NotificationCenter::defaultCenter().post(XInternetAccessChangedNotification, nullptr, info);
        EXPECT_EQ(seam->loadCount() - before, c.reloads ? 1u : 0u);
    }
}

struct KindCase {
    const char* name;
    XMobileAdType type;
    XMobileAdSubType subType;
    bool reloads;
};

// Both settings must allow the reload: the type has to be banner and the subtype none, image, rich
// media or redirect HTML. The last row shows that an interstitial type blocks it even with the
// subtype None, which passes for a banner.
TEST_F(XAdViewLoadTest, RegainingTheNetworkReloadsOnlyImageHtmlOrUnknownKindsOfBanners) {
    const KindCase cases[] = {
        {"unknown kind", XMobileAdTypeBanner, XMobileAdSubTypeNone, true},
        {"image", XMobileAdTypeBanner, XMobileAdSubTypeImage, true},
        {"rich media", XMobileAdTypeBanner, XMobileAdSubTypeRichMediaBanner, true},
        {"redirect html", XMobileAdTypeBanner, XMobileAdSubTypeRedirectHTMLBanner, true},
        {"video interstitial kind", XMobileAdTypeBanner, XMobileAdSubTypeVideoInterstitial, false},
        {"preroll slot", XMobileAdTypeBanner, XMobileAdSubTypePreroll, false},
        {"interstitial view", XMobileAdTypeInterstitial, XMobileAdSubTypeNone, false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each row keeps the kind and load state of one case out of the next.
        replaceAdView();
        adView->setMobileAdTypes(c.type);
        adView->setMobileAdSubTypes(c.subType);
        load();
        // Read after load(), whose own request would otherwise make every difference one too high.
        const size_t before = seam->loadCount();
        postInternetAccess(true);
        EXPECT_EQ(seam->loadCount() - before, c.reloads ? 1u : 0u);
    }
}

}  // namespace
}  // namespace brontalzel
