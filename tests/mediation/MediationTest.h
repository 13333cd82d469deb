#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/DeliveryTest.h"
#include "mediation/FakeSiblingSDK.h"
#include "mediation/XMediation.h"
#include "mediation/XMediationBanner.h"
#include "views/XMediationInterfaceDelegate.h"
#include "mediation/XMediationInterstitial.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ClassRegistry.h"
#include "platform/ui/UserInterfaceReset.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "views/XAdView.h"

namespace brontalzel::test {

// One report a mediation object sent.
struct MediationReport {
    std::string operation;
    XMediationInterface* mediation = nullptr;
    XAdView* adView = nullptr;
    std::optional<platform::Error> error;
};

// Receives every mediation report and writes it down, also into the journal
// the fakes write to, so the order of both shows.
class RecordingMediationDelegate {
public:
    explicit RecordingMediationDelegate(std::shared_ptr<Journal> journal);
    std::weak_ptr<XMediationInterfaceDelegate> protocol() const { return protocol_; }
    // Runs after each failure is written down.
    std::function<void()> onFailure;

    std::vector<MediationReport> reports;

private:
    void note(std::string operation, XMediationInterface* mediation, XAdView* adView,
              std::optional<platform::Error> error = std::nullopt);

    std::shared_ptr<Journal> journal_;
    std::shared_ptr<XMediationInterfaceDelegate> protocol_;
};

// A 320 by 50 ad view at x = 10 in the root view of the key window, holding
// one view of its own; the coordinator reporting to a recording delegate; the
// three shared mediation objects back to their defaults and no sibling class
// registered.
class MediationTest : public DeliveryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers the fakes under the sibling's class names. Each one made is
    // kept in `banners` / `interstitials` (so it stays alive) unless
    // `keepSiblings` is off.
    void registerBanner();
    void registerInterstitial();

    // The ad view's part before a load: type, delegate, slot settings.
    void prepare(XMediationType type, bool mandate = false);
    // A coordinator load of this ad view with the root controller.
    void load(const std::optional<std::string>& placementId, platform::Size size);
    void loadBanner(const std::string& placementId = "placement-1") { load(placementId, {320, 50}); }

    // Only the reports with this operation name.
    std::vector<MediationReport> reportsOf(const std::string& operation) const;
    // The debug messages written since the test started, without their headers.
    static std::vector<std::string> debugMessages();

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    RecordingMediationDelegate recorder{journal};
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<XAdView> adView;
    std::shared_ptr<platform::View> ownContent;
    bool keepSiblings = true;
    std::vector<std::shared_ptr<FakeBannerAdView>> banners;
    std::vector<std::shared_ptr<FakeInterstitialAd>> interstitials;

    XMediation& coordinator() const { return *XMediation::sharedInstance(); }
};

// The error a sibling reports of its own.
platform::Error siblingError();

// `report` is a failure from `mediation` naming `adView`, with an error 1008
// of the library carrying `message`.
void expectError1008(const MediationReport& report, const XMediationInterface* mediation, const XAdView* adView,
                     const std::string& message);

}  // namespace brontalzel::test
