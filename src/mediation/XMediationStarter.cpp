#include "mediation/XMediationStarter.h"

#include "mediation/XMediation.h"
#include "mediation/XMediationType.h"
#include "platform/services/ClassRegistry.h"

namespace brontalzel {

void XMediationStarter::startMediation(const std::shared_ptr<XAdView>& adView, const Request& request) {
    const std::shared_ptr<XMediation>& coordinator = XMediation::sharedInstance();
    coordinator->setXMediationType(static_cast<XMediationType>(request.xMediationType));
    if (request.shouldOpenInAppBrowser) coordinator->setShouldOpenInAppBrowser(*request.shouldOpenInAppBrowser);
    coordinator->setDelegate(request.delegate);
    coordinator->setIsMediationMandate(request.isMediationMandate);
    coordinator->setSlotConfiguration(request.slotConfiguration);
    coordinator->loadAdWithXAdView(adView, request.placementId, request.size, request.rootViewController);
}

void registerMediation() {
    platform::ClassRegistry::shared().registerClass<XAdViewMediationStarter>(
        XAdViewMediationStarter::kRegisteredName,
        [] { return std::static_pointer_cast<XAdViewMediationStarter>(std::make_shared<XMediationStarter>()); });
}

}  // namespace brontalzel
