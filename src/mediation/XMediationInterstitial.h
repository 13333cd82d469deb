#pragma once

#include <memory>
#include <optional>
#include <string>

#include "mediation/XMediationInterface.h"
#include "platform/foundation/Error.h"
#include "platform/ui/Geometry.h"

namespace brontalzel {

namespace platform {
class ViewController;
}

class BRAdProtocol;
class BRInterstitialAd;
class XAdView;
struct BRInterstitialAdDelegate;

// Shows a full-screen ad of the sibling ad SDK in place of the library's own
// interstitial: makes the sibling's interstitial by its class name, hands it
// the targeting values the coordinator set, loads it, shows it from the root
// view controller of the load as soon as it has arrived, and passes the
// sibling's events on to the delegate (the coordinator), always naming the ad
// view of the current load.
//
// One load is served at a time: a new load replaces the interstitial, and
// the events of an earlier one that is still alive are not heard any more.
// Main thread only.
class XMediationInterstitial : public XMediationInterface {
public:
    // The process-wide adapter, made on first use; it lives for the rest of
    // the process.
    static const std::shared_ptr<XMediationInterstitial>& sharedInstance();

    // Called by the coordinator once it has set the delegate and the
    // targeting values; the size plays no part. A missing sibling class
    // reports error 1008 before this returns.
    void loadAdWithXAdView(const std::shared_ptr<XAdView>& adView, const std::optional<std::string>& placementId,
                           platform::Size size, const std::shared_ptr<platform::ViewController>& rootViewController);

    // The sibling's events, passed on to the delegate (its receiver calls them).
    void adDidReceiveAd(BRAdProtocol* ad);
    void adRequestFailedWithError(BRAdProtocol* ad, std::optional<platform::Error> error);
    void adWasClicked(BRAdProtocol* ad);
    void adWillClose(BRAdProtocol* ad);
    void adDidClose(BRAdProtocol* ad);
    void adWillPresent(BRAdProtocol* ad);
    void adDidPresent(BRAdProtocol* ad);
    void adWillLeaveApplication(BRAdProtocol* ad);

    // What the current load holds.
    const std::shared_ptr<platform::ViewController>& rootAdViewController() const { return rootAdViewController_; }
    const std::shared_ptr<BRInterstitialAd>& bRInterstitialAd() const { return bRInterstitialAd_; }
    const std::shared_ptr<XAdView>& adView() const { return adView_; }

    // Drops the root view controller, the interstitial, its event receiver
    // and the ad view.
    void releaseMemory();
    // Tests: releaseMemory, and every value back to its default.
    void reset();

private:
    XMediationInterstitial() = default;

    std::shared_ptr<BRInterstitialAdDelegate> makeSiblingDelegate();
    void configure(BRInterstitialAd& interstitial, const std::optional<std::string>& placementId);

    void reportForCurrentLoad(Report operation);

    std::shared_ptr<platform::ViewController> rootAdViewController_;
    std::shared_ptr<BRInterstitialAd> bRInterstitialAd_;
    std::shared_ptr<XAdView> adView_;
    // Made anew for each interstitial, which holds it weakly.
    std::shared_ptr<BRInterstitialAdDelegate> siblingDelegate_;
};

}  // namespace brontalzel
