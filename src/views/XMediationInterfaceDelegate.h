#pragma once

#include <functional>
#include <optional>

#include "platform/foundation/Error.h"

namespace brontalzel {

class XAdView;
class XMediationInterface;

// What a mediated load reports: an adapter to the coordinator, the
// coordinator to the ad view. Every operation is optional: an empty member is
// one the receiver does not implement. Each carries the sending mediation
// object first and the ad view of the load last. Senders hold this object
// weakly.
//
// Declared beside the ad view, which receives it: mediation builds on the
// views and implements what they declare.
struct XMediationInterfaceDelegate {
    std::function<void(XMediationInterface* mediation, XAdView* adView)> XMediationInterfaceAdDidReceiveWithXAdView;
    // The load failed or was refused: the sibling's own error as it came, or
    // an error 1008 of the library.
    std::function<void(XMediationInterface* mediation, std::optional<platform::Error> error, XAdView* adView)>
        XMediationInterfaceAdRequestFailedWithErrorXAdView;
    std::function<void(XMediationInterface* mediation, XAdView* adView)> XMediationInterfaceAdWasClickedWithXAdView;
    std::function<void(XMediationInterface* mediation, XAdView* adView)> XMediationInterfaceAdWillCloseWithXAdView;
    std::function<void(XMediationInterface* mediation, XAdView* adView)> XMediationInterfaceAdDidCloseWithXAdView;
    std::function<void(XMediationInterface* mediation, XAdView* adView)> XMediationInterfaceAdWillPresentWithXAdView;
    std::function<void(XMediationInterface* mediation, XAdView* adView)> XMediationInterfaceAdDidPresentWithXAdView;
    std::function<void(XMediationInterface* mediation, XAdView* adView)>
        XMediationInterfaceAdWillLeaveApplicationWithXAdView;
};

}  // namespace brontalzel
