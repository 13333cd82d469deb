/*
 * Carries an ad view's request into the shared mediation coordinator, and registers the starter by
 * name so that it can be made through the class registry. The coordinator is settled first and
 * loads last.
 */
#include "mediation/XMediationStarter.h"

#include "mediation/BRBannerAdView.h"
#include "mediation/BRInterstitialAd.h"
#include "mediation/XMediation.h"
#include "mediation/XMediationType.h"
#include "platform/services/ClassRegistry.h"

namespace brontalzel {

void XMediationStarter::startMediation(const std::shared_ptr<XAdView>& adView, const Request& request) {
    const std::shared_ptr<XMediation>& coordinator = XMediation::sharedInstance();
    // The cast checks nothing: a 2 goes through as 2 and matches neither the banner nor the
    // interstitial type.
    coordinator->setXMediationType(static_cast<XMediationType>(request.xMediationType));
    // When the request leaves this out, the coordinator keeps the value it already had, which may
    // come from an earlier request.
    if (request.shouldOpenInAppBrowser) coordinator->setShouldOpenInAppBrowser(*request.shouldOpenInAppBrowser);
    coordinator->setDelegate(request.delegate);
    coordinator->setIsMediationMandate(request.isMediationMandate);
    coordinator->setSlotConfiguration(request.slotConfiguration);
    coordinator->loadAdWithXAdView(adView, request.placementId, request.size, request.rootViewController);
}

void registerMediation() {
    platform::ClassRegistry& registry = platform::ClassRegistry::shared();
    // A sibling class registered as its own concrete type would never be
    // found; refuse it where the host makes the mistake.
    registry.expectInterface<BRBannerAdView>(kBRBannerAdViewClassName, "brontalzel::BRBannerAdView");
    registry.expectInterface<BRInterstitialAd>(kBRInterstitialAdClassName, "brontalzel::BRInterstitialAd");
    registry.expectInterface<XAdViewMediationStarter>(XAdViewMediationStarter::kRegisteredName,
                                                      "brontalzel::XAdViewMediationStarter");
    // The factory returns the interface type, matching the type registered under this name. Each
    // call makes a new starter, which adds no fields of its own.
    registry.registerClass<XAdViewMediationStarter>(
        XAdViewMediationStarter::kRegisteredName,
        [] { return std::static_pointer_cast<XAdViewMediationStarter>(std::make_shared<XMediationStarter>()); });
}

}  // namespace brontalzel
