/*
 * Clears the mediation values to their defaults and passes reports to a delegate that is held
 * weakly. A report goes nowhere when the delegate has gone or left that callback empty.
 */
#include "mediation/XMediationInterface.h"

namespace brontalzel {

XMediationInterface::~XMediationInterface() = default;

void XMediationInterface::resetValues() {
    delegate_.reset();
    xMediationType_ = XMediationTypeBanner;
    shouldOpenInAppBrowser_ = false;
    mediationAge_ = -1;
    mediationGender_ = -1;
    mediationKeywords_.clear();
    userLocation_.reset();
    isMediationMandate_ = false;
}

void XMediationInterface::report(Report operation, XAdView* adView) {
    // The locked pointer keeps the delegate alive until its callback returns.
    const auto receiver = delegate();
    if (receiver && receiver.get()->*operation) (receiver.get()->*operation)(this, adView);
}

void XMediationInterface::reportFailure(std::optional<platform::Error> error, XAdView* adView) {
    const auto receiver = delegate();
    if (receiver && receiver->XMediationInterfaceAdRequestFailedWithErrorXAdView) {
        receiver->XMediationInterfaceAdRequestFailedWithErrorXAdView(this, std::move(error), adView);
    }
}

}  // namespace brontalzel
