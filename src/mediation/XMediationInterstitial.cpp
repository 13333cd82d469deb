/*
 * Drives a full-screen sibling ad from its creation to its last event. A load keeps the view
 * controller, interstitial, event receiver and ad view in members and configures the interstitial
 * before telling it to load. The receiver then calls the event methods, which read those members
 * to name the ad view in each report to the delegate.
 */
#include "mediation/XMediationInterstitial.h"

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "mediation/BRInterstitialAd.h"
#include "mediation/BRInterstitialAdDelegate.h"
#include "mediation/XMediationSiblingEvents.h"
#include "mediation/XMediationTargeting.h"
#include "platform/services/ClassRegistry.h"
#include "platform/ui/ViewController.h"
#include "views/XAdView.h"

namespace brontalzel {

// The constructor is private, so std::make_shared cannot reach it and the object is made with new.
// The static pointer is initialised once, on the first call.
const std::shared_ptr<XMediationInterstitial>& XMediationInterstitial::sharedInstance() {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    // Never destroyed: the adapter outlives every ad view it may hold.
    static const auto* const instance = new std::shared_ptr<XMediationInterstitial>(new XMediationInterstitial());
    return *instance;
}

void XMediationInterstitial::loadAdWithXAdView(const std::shared_ptr<XAdView>& adView,
                                               const std::optional<std::string>& placementId, platform::Size,
                                               const std::shared_ptr<platform::ViewController>& rootViewController) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("Loading interstitial ad from Brontal Mediation Network for placementId: %s",
                 placementId ? placementId->c_str() : "(null)");
    rootAdViewController_ = rootViewController;
    const auto interstitial =
        platform::ClassRegistry::shared().instantiate<BRInterstitialAd>(kBRInterstitialAdClassName);
    if (!interstitial) {
        // Names the ad view passed in, because adView_ still holds that of the previous load here.
        reportFailure(makeXAdError(XAdErrorMessage::MediationClassesMissing), adView.get());
        return;
    }
    bRInterstitialAd_ = interstitial;
    // Replacing the receiver silences the previous interstitial, and it must come before
    // configure, which hands siblingDelegate_ to the new one.
    siblingDelegate_ = makeSiblingDelegate();
    configure(*interstitial, placementId);
    adView_ = adView;
    // Comes last, so an event raised from inside this call already finds the ad view of this load.
    // The local pointer keeps the interstitial alive even if such an event releases the member.
    interstitial->loadAd();
}

void XMediationInterstitial::configure(BRInterstitialAd& interstitial,
                                       const std::optional<std::string>& placementId) {
    // An absent placement id is sent as an empty string.
    interstitial.setPlacementId(placementId.value_or(""));
    interstitial.setDelegate(siblingDelegate_);
    // The two flags ask opposite questions: true for opening in the app becomes false for the
    // native browser.
    interstitial.setOpensInNativeBrowser(!shouldOpenInAppBrowser());
    sendMediationTargeting(interstitial, *this);
}

// The receiver holds the adapter weakly; it is dropped with its interstitial,
// so an earlier interstitial's events find nobody.
std::shared_ptr<BRInterstitialAdDelegate> XMediationInterstitial::makeSiblingDelegate() {
    auto receiver = std::make_shared<BRInterstitialAdDelegate>();
    // shared_from_this gives the base type, hence the cast, and it needs the adapter to be owned
    // by a shared pointer already, as sharedInstance arranges.
    const std::weak_ptr<XMediationInterstitial> adapter =
        std::static_pointer_cast<XMediationInterstitial>(shared_from_this());
    routeSiblingEvents(*receiver, adapter);
    return receiver;
}

// The interstitial and the ad view stay alive for the length of the report,
// even when the receiver starts a new load from inside it.
void XMediationInterstitial::reportForCurrentLoad(Report operation) {
    const auto interstitial = bRInterstitialAd_;
    const auto receiver = siblingDelegate_;
    const auto adView = adView_;
    // After releaseMemory the copy is empty, and the report then carries a null ad view.
    report(operation, adView.get());
}

// Shown before the arrival is reported.
void XMediationInterstitial::adDidReceiveAd(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    // The copy keeps the interstitial alive while it is being displayed, even if the member is
    // replaced or reset meanwhile.
    const auto interstitial = bRInterstitialAd_;
    if (interstitial) interstitial->displayAdFromViewController(rootAdViewController_);
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdDidReceiveWithXAdView);
}

void XMediationInterstitial::adRequestFailedWithError(BRAdProtocol*, std::optional<platform::Error> error) {
    BZ_LOG_SCOPE();
    // Holds the load alive as reportForCurrentLoad does, but cannot go through it, since a Report
    // callback has no room for the error.
    const auto interstitial = bRInterstitialAd_;
    const auto receiver = siblingDelegate_;
    const auto adView = adView_;
    reportFailure(std::move(error), adView.get());
}

void XMediationInterstitial::adWasClicked(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWasClickedWithXAdView);
}

void XMediationInterstitial::adWillClose(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWillCloseWithXAdView);
}

void XMediationInterstitial::adDidClose(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdDidCloseWithXAdView);
}

void XMediationInterstitial::adWillPresent(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWillPresentWithXAdView);
}

void XMediationInterstitial::adDidPresent(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdDidPresentWithXAdView);
}

void XMediationInterstitial::adWillLeaveApplication(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWillLeaveApplicationWithXAdView);
}

void XMediationInterstitial::releaseMemory() {
    rootAdViewController_.reset();
    bRInterstitialAd_.reset();
    siblingDelegate_.reset();
    adView_.reset();
}

void XMediationInterstitial::reset() {
    // Releasing the load leaves the delegate and targeting values alone; resetValues clears those.
    releaseMemory();
    resetValues();
}

}  // namespace brontalzel
