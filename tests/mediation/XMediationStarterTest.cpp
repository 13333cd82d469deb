/*
 * Checks how an ad view gets from a failed request of its own to the mediation coordinator, and
 * how sibling classes enter the class registry that this path depends on. registerMediation() puts
 * a starter under a fixed name, the ad view finds it by that name, and the starter copies the
 * request into the coordinator. The host delegate collects the failures that come back out.
 * Registry, log and coordinator are shared by the whole process, so the tests clear or reset the
 * entries they rely on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "delivery/XAdManagerDelegate.h"
#include "delivery/XAdSlotConfiguration.h"
#include "mediation/MediationTest.h"
#include "mediation/XMediationStarter.h"
#include "mediation/XSiblingAdClasses.h"
#include "platform/foundation/Log.h"
#include "views/XAdViewDelegate.h"
#include "views/XAdViewMediationStarter.h"

namespace brontalzel::test {
namespace {

class XMediationStarterTest : public MediationTest {
protected:
    void SetUp() override {
        MediationTest::SetUp();
        // An entry is added for every call, even one without an error, so the size of the list
        // tells how often the host was told of a failure.
        host->xAdViewDidFailWithError = [this](XAdView*, std::optional<platform::Error> error) {
            failures.push_back(std::move(error));
        };
        adView->setDelegate(host);
    }
    void TearDown() override {
        // The registry outlives the test. A starter left in it would break the first expectation
        // of the registration test, which needs the name to be free.
        platform::ClassRegistry::shared().unregisterClass(XAdViewMediationStarter::kRegisteredName);
        MediationTest::TearDown();
    }

    std::shared_ptr<XAdViewDelegate> host = std::make_shared<XAdViewDelegate>();
    std::vector<std::optional<platform::Error>> failures;
};

TEST_F(XMediationStarterTest, RegistrationMakesTheCoordinatorsStarterAvailableToTheAdView) {
    EXPECT_FALSE(platform::ClassRegistry::shared().hasClass(XAdViewMediationStarter::kRegisteredName));
    registerMediation();
    // Registering a second time must do no harm: the name still leads to a usable starter.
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
    // The request built above does not set this flag. It is turned on beforehand to show that
    // starting mediation leaves the coordinator's own value alone.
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
    // No sibling class is registered in this test, so the coordinator has nothing to load. The
    // host must then hear its 1008 once, and not the -1001 that set mediation off.
    adView->adManagerDelegate()->adManagerDidFailWithError(platform::Error::make("NSURLErrorDomain", -1001, "x"));
    ASSERT_EQ(failures.size(), 1u);
    ASSERT_TRUE(failures[0]);
    EXPECT_EQ(failures[0]->code, 1008);
    EXPECT_TRUE(adView->mediatedAdDidFailToLoad());
    // The ad view's own interface delegate sits in the coordinator, which proves that the failure
    // went through the real starter and not around it.
    EXPECT_EQ(coordinator().delegate(), adView->mediationInterfaceDelegate());
}

// The mistake a host makes most: registering its concrete sibling class.
// Each way of registering, and what the registry holds afterwards.
TEST_F(XMediationStarterTest, SiblingClassesRegisterUnderTheirInterfaceOrAreRefusedAtRegistration) {
    registerMediation();
    platform::ClassRegistry& registry = platform::ClassRegistry::shared();
    // One log line has to hold both the word and the type name; two separate lines with one each
    // do not count.
    const auto refusalNamed = [](const std::string& typeName) {
        for (const auto& line : platform::LogSink::systemLines()) {
            if (line.find("refused") != std::string::npos && line.find(typeName) != std::string::npos) return true;
        }
        return false;
    };
    struct Case {
        const char* name;
        std::function<void()> registerIt;
        const char* className;
        bool found;
    };
    // Order matters: for each class name the refused registration comes first and the helper's
    // comes last, so both names are filled when the loop ends and can be instantiated below.
    const std::vector<Case> cases = {
        {"banner as its concrete class",
         [this] {
             // The template argument fixes the type the entry is stored under. Here it is the fake
             // itself, while a lookup asks for the interface, so the registry turns it down at
             // once instead of failing at a later load.
             platform::ClassRegistry::shared().registerClass<FakeBannerAdView>(
                 kBRBannerAdViewClassName, [this] { return FakeBannerAdView::create(journal); });
         },
         kBRBannerAdViewClassName, false},
        {"interstitial as its concrete class",
         [this] {
             platform::ClassRegistry::shared().registerClass<FakeInterstitialAd>(
                 kBRInterstitialAdClassName, [this] { return std::make_shared<FakeInterstitialAd>(journal); });
         },
         kBRInterstitialAdClassName, false},
        {"banner through the helper",
         [this] {
             registerSiblingBannerAdView<FakeBannerAdView>([this] { return FakeBannerAdView::create(journal); });
         },
         kBRBannerAdViewClassName, true},
        {"interstitial through the helper", [this] { registerSiblingInterstitialAd<FakeInterstitialAd>(
                                                 [this] { return std::make_shared<FakeInterstitialAd>(journal); }); },
         kBRInterstitialAdClassName, true},
    };
    for (const Case& c : cases) {
        // Both are cleared for each case. A leftover entry would make hasClass true for a refused
        // registration, and an old log line would look like a refusal of the helper's.
        registry.unregisterClass(c.className);
        platform::LogSink::clear();
        c.registerIt();
        EXPECT_EQ(registry.hasClass(c.className), c.found) << c.name;
        // Exactly one of the two outcomes is allowed: the class is found and nothing is logged as
        // refused, or it is missing and the log names the interface type, for example brontalzel::
        // followed by the banner's class name.
        EXPECT_EQ(refusalNamed(std::string("brontalzel::") + c.className), !c.found) << c.name;
    }
    EXPECT_TRUE(registry.instantiate<BRBannerAdView>(kBRBannerAdViewClassName));
    EXPECT_TRUE(registry.instantiate<BRInterstitialAd>(kBRInterstitialAdClassName));
}

}  // namespace
}  // namespace brontalzel::test
