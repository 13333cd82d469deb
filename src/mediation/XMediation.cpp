/*
 * Checks a mediated load, prepares the shared banner or interstitial adapter for it and starts
 * that adapter. Events travel back in two steps: the adapter calls the receiver built here once,
 * whose closures call this object's event methods, and these forward to whatever delegate is set
 * at that moment. A refused load enters the same path at the second step, so the delegate hears
 * refusals and adapter failures through one operation. Targeting must be handed over before the
 * adapter's load, which reads it while it sets up the ad.
 */
#include "mediation/XMediation.h"

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XGlobalConfiguration.h"
#include "mediation/XMediationBanner.h"
#include "mediation/XMediationInterstitial.h"
#include "platform/foundation/Text.h"
#include "platform/ui/ViewController.h"
#include "views/XAdView.h"

namespace brontalzel {

const std::shared_ptr<XMediation>& XMediation::sharedInstance() {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    // Never destroyed: the coordinator outlives every ad view that uses it.
    static const auto* const instance = [] {
        // The shared pointer must own the object before the receiver is made, because
        // shared_from_this() has no owner to share inside the constructor. The static initialiser
        // runs once, so there is one receiver for the whole process.
        auto* made = new std::shared_ptr<XMediation>(new XMediation());
        (*made)->makeMediationInterfaceDelegate();
        return made;
    }();
    return *instance;
}

void XMediation::makeMediationInterfaceDelegate() {
    // The closures capture a weak pointer because the coordinator owns the receiver; a strong one
    // would make the two own each other.
    const std::weak_ptr<XMediation> weak = std::static_pointer_cast<XMediation>(shared_from_this());
    auto receiver = std::make_shared<XMediationInterfaceDelegate>();
    receiver->XMediationInterfaceAdDidReceiveWithXAdView = [weak](XMediationInterface* mediation, XAdView* adView) {
        if (const auto self = weak.lock()) self->XMediationInterfaceAdDidReceiveWithXAdView(mediation, adView);
    };
    receiver->XMediationInterfaceAdRequestFailedWithErrorXAdView =
        [weak](XMediationInterface* mediation, std::optional<platform::Error> error, XAdView* adView) {
            if (const auto self = weak.lock()) {
                self->XMediationInterfaceAdRequestFailedWithErrorXAdView(mediation, std::move(error), adView);
            }
        };
    receiver->XMediationInterfaceAdWasClickedWithXAdView = [weak](XMediationInterface* mediation, XAdView* adView) {
        if (const auto self = weak.lock()) self->XMediationInterfaceAdWasClickedWithXAdView(mediation, adView);
    };
    receiver->XMediationInterfaceAdDidCloseWithXAdView = [weak](XMediationInterface* mediation, XAdView* adView) {
        if (const auto self = weak.lock()) self->XMediationInterfaceAdDidCloseWithXAdView(mediation, adView);
    };
    receiver->XMediationInterfaceAdWillPresentWithXAdView = [weak](XMediationInterface* mediation, XAdView* adView) {
        if (const auto self = weak.lock()) self->XMediationInterfaceAdWillPresentWithXAdView(mediation, adView);
    };
    receiver->XMediationInterfaceAdWillLeaveApplicationWithXAdView =
        [weak](XMediationInterface* mediation, XAdView* adView) {
            if (const auto self = weak.lock()) {
                self->XMediationInterfaceAdWillLeaveApplicationWithXAdView(mediation, adView);
            }
        };
    // Will-close and did-present are heard and dropped: their members stay empty.
    mediationInterfaceDelegate_ = std::move(receiver);
}

// A slot value that is set wins over the application's, also when it is 0.
XMediationSwitch XMediation::mediationSwitch() const {
    // The mandate comes first and overrides even a slot that switches mediation off. Otherwise a
    // negative value means not set: slot 0 with application 1 gives 0, slot -1 with application 1
    // gives 1, and -1 for both gives off.
    if (isMediationMandate()) return XMediationSwitchOn;
    if (slotConfiguration_ && slotConfiguration_->canMediate >= 0) return slotConfiguration_->canMediate;
    const XMediationSwitch application = XGlobalConfiguration::sharedInstance().canMediate();
    return application >= 0 ? application : XMediationSwitchOff;
}

bool XMediation::canMediateWithPlacementId(const std::optional<std::string>& placementId, platform::Size size,
                                           std::string* error) const {
    // Each refusal goes through here, so a caller that wants only the yes or no may pass a null
    // error.
    auto refuse = [error](XAdErrorMessage message) {
        if (error) *error = xAdErrorEntry(message).text;
        return false;
    };
    // The checks run in a fixed order and the first that fails names the reason: with mediation
    // off and no placement, the message is about mediation being off.
    if (mediationSwitch() < XMediationSwitchOn) return refuse(XAdErrorMessage::MediationNotEnabled);
    // Trimming serves this test only: a placement of blanks is refused, but an accepted one
    // reaches the adapter with its surrounding blanks intact.
    if (!placementId || platform::trimWhitespaceAndNewlines(*placementId).empty()) {
        return refuse(XAdErrorMessage::MediationPlacementIdNotSet);
    }
    // One zero side is enough to refuse a banner, so 320 x 0 fails. The size of other types is not
    // checked.
    if (xMediationType() == XMediationTypeBanner && (size.width == 0 || size.height == 0)) {
        return refuse(XAdErrorMessage::MediationBannerSizeNotSet);
    }
    return true;
}

void XMediation::loadAdWithXAdView(const std::shared_ptr<XAdView>& adView,
                                   const std::optional<std::string>& placementId, platform::Size size,
                                   const std::shared_ptr<platform::ViewController>& rootViewController) {
    BZ_LOG_SCOPE();
    std::string message = xAdErrorEntry(XAdErrorMessage::MediationNotEnabled).text;
    if (!canMediateWithPlacementId(placementId, size, &message)) {
        // Called directly, with the coordinator itself as the reporting mediation, since no
        // adapter has been chosen yet. The delegate therefore runs inside this call, and the ad
        // view's mediation flag is not touched.
        XMediationInterfaceAdRequestFailedWithErrorXAdView(
            this, makeXAdError(XAdErrorCodeMediationFailed, message), adView.get());
        return;
    }
    // Set before the adapter starts, because an adapter can report from inside its own load, for
    // example when the sibling's banner class is not registered.
    if (adView) adView->setIsMediationAdServed(true);
    if (xMediationType() == XMediationTypeBanner) {
        const auto& banner = XMediationBanner::sharedInstance();
        // The adapter is shared by all banner loads, so its values are replaced each time;
        // otherwise this load would carry the targeting of the one before.
        handOverTargeting(*banner, adView.get());
        banner->loadAdWithXAdView(adView, placementId, size, rootViewController);
    } else if (xMediationType() == XMediationTypeInterstitial) {
        const auto& interstitial = XMediationInterstitial::sharedInstance();
        handOverTargeting(*interstitial, adView.get());
        interstitial->loadAdWithXAdView(adView, placementId, size, rootViewController);
    }
}

// Age, gender and keywords come from the ad view's own slot settings, the
// location from the application's.
void XMediation::handOverTargeting(XMediationInterface& adapter, const XAdView* adView) const {
    // Read from the ad view passed in, not from slotConfiguration_, which only the mediation
    // switch uses. Without an ad view or a slot, age and gender become -1 and the keywords empty,
    // which also clears what an earlier load left in the adapter.
    const std::shared_ptr<XAdSlotConfiguration> slot = adView ? adView->slotConfiguration() : nullptr;
    adapter.setDelegate(mediationInterfaceDelegate_);
    adapter.setMediationAge(slot ? slot->mediationTargetedAge : -1);
    adapter.setMediationGender(slot ? slot->mediationTargetedGender : -1);
    adapter.setMediationKeywords(slot ? slot->mediationTargetedKeywords : std::map<std::string, std::string>{});
    adapter.setUserLocation(XGlobalConfiguration::sharedInstance().mediationTargetedLocation());
    // The banner adapter inverts this for the sibling: true here becomes false for opening in the
    // native browser.
    adapter.setShouldOpenInAppBrowser(shouldOpenInAppBrowser());
}

// Takes the operation as a pointer to a delegate member, so one body serves the events that carry
// just the mediation and the ad view. An event is dropped without notice when there is no delegate
// or its member is empty.
void XMediation::passOn(XMediationInterface* mediation, XAdView* adView, Report operation) {
    const auto receiver = delegate();
    if (receiver && receiver.get()->*operation) (receiver.get()->*operation)(mediation, adView);
}

void XMediation::XMediationInterfaceAdDidReceiveWithXAdView(XMediationInterface* mediation, XAdView* adView) {
    BZ_LOG_SCOPE();
    passOn(mediation, adView, &XMediationInterfaceDelegate::XMediationInterfaceAdDidReceiveWithXAdView);
}

// The extra error argument does not fit the signature passOn() calls, so the same two tests are
// repeated here.
void XMediation::XMediationInterfaceAdRequestFailedWithErrorXAdView(XMediationInterface* mediation,
                                                                    std::optional<platform::Error> error,
                                                                    XAdView* adView) {
    BZ_LOG_SCOPE();
    const auto receiver = delegate();
    if (receiver && receiver->XMediationInterfaceAdRequestFailedWithErrorXAdView) {
        receiver->XMediationInterfaceAdRequestFailedWithErrorXAdView(mediation, std::move(error), adView);
    }
}

void XMediation::XMediationInterfaceAdWasClickedWithXAdView(XMediationInterface* mediation, XAdView* adView) {
    BZ_LOG_SCOPE();
    passOn(mediation, adView, &XMediationInterfaceDelegate::XMediationInterfaceAdWasClickedWithXAdView);
}

void XMediation::XMediationInterfaceAdDidCloseWithXAdView(XMediationInterface* mediation, XAdView* adView) {
    BZ_LOG_SCOPE();
    passOn(mediation, adView, &XMediationInterfaceDelegate::XMediationInterfaceAdDidCloseWithXAdView);
}

void XMediation::XMediationInterfaceAdWillPresentWithXAdView(XMediationInterface* mediation, XAdView* adView) {
    BZ_LOG_SCOPE();
    passOn(mediation, adView, &XMediationInterfaceDelegate::XMediationInterfaceAdWillPresentWithXAdView);
}

void XMediation::XMediationInterfaceAdWillLeaveApplicationWithXAdView(XMediationInterface* mediation,
                                                                      XAdView* adView) {
    BZ_LOG_SCOPE();
    passOn(mediation, adView, &XMediationInterfaceDelegate::XMediationInterfaceAdWillLeaveApplicationWithXAdView);
}

// The receiver stays, since it is made only together with the instance and adapters could not
// report without it. With the slot gone, the switch falls back to the application's value unless
// mediation is mandated.
void XMediation::releaseMemory() { slotConfiguration_.reset(); }

void XMediation::reset() {
    releaseMemory();
    resetValues();
}

}  // namespace brontalzel
