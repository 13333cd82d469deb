#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "delivery/XAdManagerDelegate.h"
#include "delivery/XAdSlotConfiguration.h"
#include "mediation/MediationTest.h"
#include "mediation/XMediationStarter.h"
#include "views/XAdViewDelegate.h"
#include "views/XAdViewMediationStarter.h"

namespace brontalzel::test {
namespace {

class XMediationStarterTest : public MediationTest {
protected:
    void SetUp() override {
        MediationTest::SetUp();
        host->xAdViewDidFailWithError = [this](XAdView*, std::optional<platform::Error> error) {
            failures.push_back(std::move(error));
        };
        adView->setDelegate(host);
    }
    void TearDown() override {
        platform::ClassRegistry::shared().unregisterClass(XAdViewMediationStarter::kRegisteredName);
        MediationTest::TearDown();
    }

    std::shared_ptr<XAdViewDelegate> host = std::make_shared<XAdViewDelegate>();
    std::vector<std::optional<platform::Error>> failures;
};

TEST_F(XMediationStarterTest, RegistrationMakesTheCoordinatorsStarterAvailableToTheAdView) {
    EXPECT_FALSE(platform::ClassRegistry::shared().hasClass(XAdViewMediationStarter::kRegisteredName));
    registerMediation();
    registerMediation();
    EXPECT_TRUE(platform::ClassRegistry::shared().instantiate<XAdViewMediationStarter>(
        XAdViewMediationStarter::kRegisteredName));
}

TEST_F(XMediationStarterTest, StartSettlesTheCoordinatorFromTheRequest) {
    const auto slot = XAdSlotConfiguration::create();
    XAdViewMediationStarter::Request request;
    request.xMediationType = XMediationTypeInterstitial;
    request.delegate = recorder.protocol();
    request.isMediationMandate = true;
    request.slotConfiguration = slot;
    request.placementId = "placement-1";
    request.rootViewController = root;
    coordinator().setShouldOpenInAppBrowser(true);
    XMediationStarter().startMediation(adView, request);
    EXPECT_EQ(coordinator().xMediationType(), XMediationTypeInterstitial);
    EXPECT_TRUE(coordinator().shouldOpenInAppBrowser());
    EXPECT_TRUE(coordinator().isMediationMandate());
    EXPECT_EQ(coordinator().slotConfiguration(), slot);
    EXPECT_EQ(coordinator().delegate(), recorder.protocol().lock());
}

// The ad view's failure path through the real coordinator: a refusal there
// comes back as the only failure the host hears.
TEST_F(XMediationStarterTest, CoordinatorRefusalIsTheOnlyFailureTheHostHears) {
    registerMediation();
    adView->slotConfiguration()->canMediate = XMediationSwitchOn;
    adView->adManagerDelegate()->adManagerDidFailWithError(platform::Error::make("NSURLErrorDomain", -1001, "x"));
    ASSERT_EQ(failures.size(), 1u);
    ASSERT_TRUE(failures[0]);
    EXPECT_EQ(failures[0]->code, 1008);
    EXPECT_TRUE(adView->mediatedAdDidFailToLoad());
    EXPECT_EQ(coordinator().delegate(), adView->mediationInterfaceDelegate());
}

}  // namespace
}  // namespace brontalzel::test
