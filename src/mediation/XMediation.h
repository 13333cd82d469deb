#pragma once

#include <memory>
#include <optional>
#include <string>

#include "delivery/XMediationSwitch.h"
#include "mediation/XMediationInterface.h"
#include "platform/foundation/Error.h"
#include "platform/ui/Geometry.h"

namespace brontalzel {

namespace platform {
class ViewController;
}

class XAdView;
struct XAdSlotConfiguration;

// The single entry point of mediation: decides whether a mediated load may
// run (the slot's and the application's mediation switches, the server's
// mandate, the placement and, for a banner, the banner size), hands the
// targeting values to the banner or the interstitial adapter, starts it and
// passes the adapter's events on to its delegate, the ad view. Refusals come
// back as a failure (error 1008) before the load returns.
//
// The ad view sets, before each load: xMediationType, for a banner
// shouldOpenInAppBrowser, delegate, isMediationMandate and slotConfiguration.
// Every value stays until it is set again. Main thread only.
class XMediation : public XMediationInterface {
public:
    // The process-wide coordinator, made on first use; it lives for the rest
    // of the process.
    static const std::shared_ptr<XMediation>& sharedInstance();

    // The settings of the ad view that started the current load.
    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration() const { return slotConfiguration_; }
    void setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
        slotConfiguration_ = std::move(configuration);
    }

    // The mediated load. May report through the delegate before it returns.
    void loadAdWithXAdView(const std::shared_ptr<XAdView>& adView, const std::optional<std::string>& placementId,
                           platform::Size size, const std::shared_ptr<platform::ViewController>& rootViewController);

    // The admission check. On refusal `error` (when given) receives the
    // refusal message; on admission it is left as it was.
    bool canMediateWithPlacementId(const std::optional<std::string>& placementId, platform::Size size,
                                   std::string* error) const;

    // The coordinator's answers to its adapters. Made once; the adapters hold
    // it weakly.
    const std::shared_ptr<XMediationInterfaceDelegate>& mediationInterfaceDelegate() const {
        return mediationInterfaceDelegate_;
    }

    // The adapters' events passed on to the delegate, with the same arguments,
    // when it implements them. Will-close and did-present are not passed on.
    void XMediationInterfaceAdDidReceiveWithXAdView(XMediationInterface* mediation, XAdView* adView);
    void XMediationInterfaceAdRequestFailedWithErrorXAdView(XMediationInterface* mediation,
                                                            std::optional<platform::Error> error, XAdView* adView);
    void XMediationInterfaceAdWasClickedWithXAdView(XMediationInterface* mediation, XAdView* adView);
    void XMediationInterfaceAdDidCloseWithXAdView(XMediationInterface* mediation, XAdView* adView);
    void XMediationInterfaceAdWillPresentWithXAdView(XMediationInterface* mediation, XAdView* adView);
    void XMediationInterfaceAdWillLeaveApplicationWithXAdView(XMediationInterface* mediation, XAdView* adView);

    // Drops the slot configuration.
    void releaseMemory();
    // Tests: releaseMemory, and every value back to its default.
    void reset();

private:
    XMediation() = default;

    void makeMediationInterfaceDelegate();
    XMediationSwitch mediationSwitch() const;
    void handOverTargeting(XMediationInterface& adapter, const XAdView* adView) const;
    void passOn(XMediationInterface* mediation, XAdView* adView, Report operation);

    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
    std::shared_ptr<XMediationInterfaceDelegate> mediationInterfaceDelegate_;
};

}  // namespace brontalzel
