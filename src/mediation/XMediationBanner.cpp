#include "mediation/XMediationBanner.h"

#include <vector>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "mediation/BRBannerAdView.h"
#include "mediation/BRBannerAdViewDelegate.h"
#include "mediation/XMediationSiblingEvents.h"
#include "mediation/XMediationTargeting.h"
#include "platform/services/ClassRegistry.h"
#include "platform/ui/ViewController.h"
#include "views/XAdView.h"

namespace brontalzel {

const std::shared_ptr<XMediationBanner>& XMediationBanner::sharedInstance() {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    // Never destroyed: the adapter outlives every ad view it may hold.
    static const auto* const instance = new std::shared_ptr<XMediationBanner>(new XMediationBanner());
    return *instance;
}

void XMediationBanner::loadAdWithXAdView(const std::shared_ptr<XAdView>& adView,
                                         const std::optional<std::string>& placementId, platform::Size size,
                                         const std::shared_ptr<platform::ViewController>& rootViewController) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("Loading banner ad from Brontal Mediation Network for placementId: %s",
                 placementId ? placementId->c_str() : "(null)");
    const auto banner = platform::ClassRegistry::shared().instantiate<BRBannerAdView>(kBRBannerAdViewClassName);
    if (!banner) {
        adView_ = adView;
        reportFailure(makeXAdError(XAdErrorMessage::MediationClassesMissing), adView.get());
        return;
    }
    bRBannerAdView_ = banner;
    siblingDelegate_ = makeSiblingDelegate();
    configure(*banner, adView.get(), placementId, size, rootViewController);
    showInAdView(banner, adView.get());
    // Known before the load starts: a sibling that answers at once reports
    // this load's ad view.
    adView_ = adView;
    banner->loadAd();
}

void XMediationBanner::configure(BRBannerAdView& banner, const XAdView* adView,
                                 const std::optional<std::string>& placementId, platform::Size size,
                                 const std::shared_ptr<platform::ViewController>& rootViewController) {
    const platform::Size area = adView ? adView->frame().size : platform::Size{};
    banner.setFrame(platform::Rect(0, 0, area.width, area.height));
    banner.setCenter(platform::Point{area.width / 2, area.height / 2});
    banner.setPlacementId(placementId.value_or(""));
    banner.setRootViewController(rootViewController);
    bannerWidth_ = static_cast<float>(size.width);
    bannerHeight_ = static_cast<float>(size.height);
    banner.setAdSize(platform::Size{bannerWidth_, bannerHeight_});
    banner.setOpensInNativeBrowser(!shouldOpenInAppBrowser());
    banner.setDelegate(siblingDelegate_);
    banner.setAutoRefreshInterval(0.0);
    sendMediationTargeting(banner, *this);
}

// The ad view shows nothing of its own any more, only the banner.
void XMediationBanner::showInAdView(const std::shared_ptr<BRBannerAdView>& banner, XAdView* adView) {
    if (!adView) return;
    const std::vector<std::shared_ptr<platform::View>> shown = adView->subviews();
    for (const auto& view : shown) view->removeFromSuperview();
    adView->addSubview(banner);
}

// The receiver holds the adapter weakly; it is dropped with its banner view,
// so an earlier banner view's events find nobody.
std::shared_ptr<BRBannerAdViewDelegate> XMediationBanner::makeSiblingDelegate() {
    auto receiver = std::make_shared<BRBannerAdViewDelegate>();
    const std::weak_ptr<XMediationBanner> adapter = std::static_pointer_cast<XMediationBanner>(shared_from_this());
    routeSiblingEvents(*receiver, adapter);
    return receiver;
}

// The banner view and the ad view stay alive for the length of the report,
// even when the receiver starts a new load from inside it.
void XMediationBanner::reportForCurrentLoad(Report operation) {
    const auto banner = bRBannerAdView_;
    const auto receiver = siblingDelegate_;
    const auto adView = adView_;
    report(operation, adView.get());
}

void XMediationBanner::adDidReceiveAd(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdDidReceiveWithXAdView);
}

void XMediationBanner::adRequestFailedWithError(BRAdProtocol*, std::optional<platform::Error> error) {
    BZ_LOG_SCOPE();
    const auto banner = bRBannerAdView_;
    const auto receiver = siblingDelegate_;
    const auto adView = adView_;
    if (banner) banner->removeFromSuperview();
    reportFailure(std::move(error), adView.get());
}

void XMediationBanner::adWasClicked(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWasClickedWithXAdView);
}

void XMediationBanner::adWillClose(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWillCloseWithXAdView);
}

void XMediationBanner::adDidClose(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdDidCloseWithXAdView);
}

void XMediationBanner::adWillPresent(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWillPresentWithXAdView);
}

void XMediationBanner::adDidPresent(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdDidPresentWithXAdView);
}

void XMediationBanner::adWillLeaveApplication(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForCurrentLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWillLeaveApplicationWithXAdView);
}

void XMediationBanner::releaseMemory() {
    bRBannerAdView_.reset();
    siblingDelegate_.reset();
    adView_.reset();
}

void XMediationBanner::reset() {
    releaseMemory();
    resetValues();
    bannerWidth_ = 0;
    bannerHeight_ = 0;
}

}  // namespace brontalzel
