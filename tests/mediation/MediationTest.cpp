/*
 * Builds the scene the mediation tests share and records what happens in it. A test registers fake
 * sibling classes, prepares the coordinator and starts a load. The fakes and the recorder then
 * write to one journal, which shows the order across both. The recorder also keeps each report in
 * full for closer checks. The mediation objects and the class registry outlive a test, so both
 * ends of the fixture bring them back to a known state.
 */
#include "mediation/MediationTest.h"

#include "delivery/XAdError.h"
#include "delivery/XAdSlotConfiguration.h"

namespace brontalzel::test {
namespace {

// These objects are shared by the whole process, so a delegate or ad view left in one would carry
// over into the next test.
void resetMediationObjects() {
    XMediation::sharedInstance()->reset();
    XMediationBanner::sharedInstance()->reset();
    XMediationInterstitial::sharedInstance()->reset();
}

}  // namespace

// The callbacks capture this recorder, so a copy of it would share the protocol object and still
// have its reports written to the original.
RecordingMediationDelegate::RecordingMediationDelegate(std::shared_ptr<Journal> journal)
    : journal_(std::move(journal)), protocol_(std::make_shared<XMediationInterfaceDelegate>()) {
    protocol_->XMediationInterfaceAdDidReceiveWithXAdView = [this](XMediationInterface* m, XAdView* v) {
        note("didReceive", m, v);
    };
    protocol_->XMediationInterfaceAdRequestFailedWithErrorXAdView =
        [this](XMediationInterface* m, std::optional<platform::Error> error, XAdView* v) {
            // Written down before onFailure runs, because onFailure may start another load whose
            // own reports must come after this one.
            note("failed", m, v, std::move(error));
            if (onFailure) onFailure();
        };
    protocol_->XMediationInterfaceAdWasClickedWithXAdView = [this](XMediationInterface* m, XAdView* v) {
        note("wasClicked", m, v);
    };
    protocol_->XMediationInterfaceAdWillCloseWithXAdView = [this](XMediationInterface* m, XAdView* v) {
        note("willClose", m, v);
    };
    protocol_->XMediationInterfaceAdDidCloseWithXAdView = [this](XMediationInterface* m, XAdView* v) {
        note("didClose", m, v);
    };
    protocol_->XMediationInterfaceAdWillPresentWithXAdView = [this](XMediationInterface* m, XAdView* v) {
        note("willPresent", m, v);
    };
    protocol_->XMediationInterfaceAdDidPresentWithXAdView = [this](XMediationInterface* m, XAdView* v) {
        note("didPresent", m, v);
    };
    protocol_->XMediationInterfaceAdWillLeaveApplicationWithXAdView = [this](XMediationInterface* m, XAdView* v) {
        note("willLeaveApplication", m, v);
    };
}

void RecordingMediationDelegate::note(std::string operation, XMediationInterface* mediation, XAdView* adView,
                                      std::optional<platform::Error> error) {
    // The journal line is built first, since the next line moves the operation name away.
    journal_->push_back("report " + operation);
    reports.push_back({std::move(operation), mediation, adView, std::move(error)});
}

void MediationTest::SetUp() {
    DeliveryTest::SetUp();
    platform::resetUserInterfaceForTests();
    resetMediationObjects();
    window = platform::Window::create();
    root = platform::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // The offset of 10 tells frame from bounds: content placed with the ad view's frame would sit
    // at x = 10 instead of 0.
    adView = XAdView::create(platform::Rect(10, 0, 320, 50));
    ownContent = platform::View::create(platform::Rect(0, 0, 320, 50));
    adView->addSubview(ownContent);
    root->view()->addSubview(adView);
}

void MediationTest::TearDown() {
    // The registered creators capture this fixture, so they have to go before it does.
    platform::ClassRegistry::shared().unregisterClass(kBRBannerAdViewClassName);
    platform::ClassRegistry::shared().unregisterClass(kBRInterstitialAdClassName);
    resetMediationObjects();
    banners.clear();
    interstitials.clear();
    adView.reset();
    ownContent.reset();
    root.reset();
    window.reset();
    // Drained once the fixture has let go of its views and fakes, and before the base class takes
    // down its own part.
    platform::RunLoop::main().drain();
    platform::resetUserInterfaceForTests();
    DeliveryTest::TearDown();
}

void MediationTest::registerBanner() {
    platform::ClassRegistry::shared().registerClass<BRBannerAdView>(
        kBRBannerAdViewClassName, [this]() -> std::shared_ptr<BRBannerAdView> {
            auto banner = FakeBannerAdView::create(journal);
            // With keepSiblings off, the returned pointer is the only one the fixture hands out,
            // so the fake lives only as long as the mediation code holds it.
            if (keepSiblings) banners.push_back(banner);
            return banner;
        });
}

void MediationTest::registerInterstitial() {
    platform::ClassRegistry::shared().registerClass<BRInterstitialAd>(
        kBRInterstitialAdClassName, [this]() -> std::shared_ptr<BRInterstitialAd> {
            auto interstitial = std::make_shared<FakeInterstitialAd>(journal);
            if (keepSiblings) interstitials.push_back(interstitial);
            return interstitial;
        });
}

// Needs the ad view from SetUp. The coordinator gets only a weak pointer to the delegate, and the
// recorder keeps it alive.
void MediationTest::prepare(XMediationType type, bool mandate) {
    coordinator().setXMediationType(type);
    coordinator().setDelegate(recorder.protocol());
    coordinator().setIsMediationMandate(mandate);
    coordinator().setSlotConfiguration(adView->slotConfiguration());
}

void MediationTest::load(const std::optional<std::string>& placementId, platform::Size size) {
    coordinator().loadAdWithXAdView(adView, placementId, size, root);
}

// Returns copies in order of arrival, so the result stays valid when later reports are added or
// the recorder is cleared.
std::vector<MediationReport> MediationTest::reportsOf(const std::string& operation) const {
    std::vector<MediationReport> found;
    for (const auto& report : recorder.reports)
        if (report.operation == operation) found.push_back(report);
    return found;
}

// An entry reads "\nDebug:\n<file>:<line>\n<function> \n<message>".
std::vector<std::string> MediationTest::debugMessages() {
    std::vector<std::string> messages;
    for (const std::string& entry : debugLines()) {
        // The search starts after the 8 characters of the header, whose own newlines would match
        // otherwise. In "\nDebug:\nA.cpp:12\nload \nStart: x" the location ends at index 16, the "
        // \n" after the function is at 21 and the message starts at 23.
        const size_t location = entry.find('\n', std::string("\nDebug:\n").size());
        const size_t function = entry.find(" \n", location);
        std::string message = entry.substr(function + 2);
        while (!message.empty() && message.front() == '\n') message.erase(0, 1);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        messages.push_back(message);
    }
    return messages;
}

// Domain and code differ from the library's own error 1008, so a test can tell a passed-on error
// from one the library made.
platform::Error siblingError() { return platform::Error::make("BRErrorDomain", 204, "No fill."); }

void expectError1008(const MediationReport& report, const XMediationInterface* mediation, const XAdView* adView,
                     const std::string& message) {
    EXPECT_EQ(report.operation, "failed");
    EXPECT_EQ(report.mediation, mediation);
    EXPECT_EQ(report.adView, adView);
    // A failed ASSERT leaves only this helper, not the calling test; it stops here because the
    // lines below read the error.
    ASSERT_TRUE(report.error.has_value());
    EXPECT_EQ(report.error->domain, XAdErrorDomain);
    EXPECT_EQ(report.error->code, 1008);
    EXPECT_EQ(report.error->localizedDescription, message);
    const auto entry = report.error->userInfo.find(kXAdLocalizedDescriptionKey);
    ASSERT_NE(entry, report.error->userInfo.end());
    EXPECT_EQ(entry->second, message);
}

}  // namespace brontalzel::test
