#include "mediation/XMediationBanner.h"

#include <algorithm>
#include <functional>
#include <utility>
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
    keepCurrentLoadAsEarlier();
    bRBannerAdView_ = banner;
    siblingDelegate_ = makeSiblingDelegate(banner);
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

// While one banner view's event is handled, the adapter knows which load it
// speaks for; nested events (a report that starts a new load, whose sibling
// answers at once) restore the outer one.
class XMediationBanner::ReportScope {
public:
    ReportScope(XMediationBanner& adapter, const BRBannerAdView* banner)
        : adapter_(adapter), outer_(std::exchange(adapter.reportingBanner_, banner)) {}
    ~ReportScope() { adapter_.reportingBanner_ = outer_; }
    ReportScope(const ReportScope&) = delete;
    ReportScope& operator=(const ReportScope&) = delete;

private:
    XMediationBanner& adapter_;
    const BRBannerAdView* outer_;
};

// Wraps one of the receiver's events so that it runs knowing its banner view.
// The receiver is kept alive for the length of the event: a new load started
// from inside it may drop the receiver.
template <class... Args>
void XMediationBanner::speakFor(std::function<void(Args...)>& event, std::weak_ptr<XMediationBanner> adapter,
                                std::weak_ptr<BRBannerAdViewDelegate> receiver, const BRBannerAdView* banner) {
    event = [inner = std::move(event), adapter, receiver, banner](Args... args) {
        const auto self = adapter.lock();
        const auto keep = receiver.lock();
        if (!self || !keep) return;
        const ReportScope scope(*self, banner);
        inner(std::forward<Args>(args)...);
    };
}

// The receiver holds the adapter weakly; it lives as long as its load is
// current or its banner view is still shown in its ad view.
std::shared_ptr<BRBannerAdViewDelegate> XMediationBanner::makeSiblingDelegate(
    const std::shared_ptr<BRBannerAdView>& banner) {
    auto receiver = std::make_shared<BRBannerAdViewDelegate>();
    const std::weak_ptr<XMediationBanner> adapter = std::static_pointer_cast<XMediationBanner>(shared_from_this());
    routeSiblingEvents(*receiver, adapter);
    const std::weak_ptr<BRBannerAdViewDelegate> self = receiver;
    speakFor(receiver->adDidReceiveAd, adapter, self, banner.get());
    speakFor(receiver->adRequestFailedWithError, adapter, self, banner.get());
    speakFor(receiver->adWasClicked, adapter, self, banner.get());
    speakFor(receiver->adWillClose, adapter, self, banner.get());
    speakFor(receiver->adDidClose, adapter, self, banner.get());
    speakFor(receiver->adWillPresent, adapter, self, banner.get());
    speakFor(receiver->adDidPresent, adapter, self, banner.get());
    speakFor(receiver->adWillLeaveApplication, adapter, self, banner.get());
    return receiver;
}

// The load being replaced stays heard while its banner view is shown;
// earlier loads whose banner view has left its ad view are forgotten.
void XMediationBanner::keepCurrentLoadAsEarlier() {
    if (bRBannerAdView_ && siblingDelegate_ && adView_)
        earlierLoads_.push_back({bRBannerAdView_, siblingDelegate_, adView_});
    std::erase_if(earlierLoads_, [](const EarlierLoad& load) {
        const auto banner = load.banner.lock();
        return !banner || !banner->superview() || load.adView.expired();
    });
}

// An event of the current banner view, or one the host's tests send the
// adapter directly, names the current load.
std::optional<XMediationBanner::ReportingLoad> XMediationBanner::reportingLoad() const {
    if (!reportingBanner_ || reportingBanner_ == bRBannerAdView_.get())
        return ReportingLoad{bRBannerAdView_, adView_};
    for (const EarlierLoad& load : earlierLoads_) {
        auto banner = load.banner.lock();
        if (banner.get() != reportingBanner_) continue;
        auto adView = load.adView.lock();
        if (!adView || !banner->superview()) return std::nullopt;
        return ReportingLoad{std::move(banner), std::move(adView)};
    }
    return std::nullopt;
}

// The banner view and the ad view stay alive for the length of the report
// (the load holds them), even when the receiver starts a new load from
// inside it; the receiver is kept alive by the event that runs.
void XMediationBanner::reportForItsLoad(Report operation) {
    const std::optional<ReportingLoad> load = reportingLoad();
    if (!load) return;
    report(operation, load->adView.get());
}

void XMediationBanner::adDidReceiveAd(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForItsLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdDidReceiveWithXAdView);
}

void XMediationBanner::adRequestFailedWithError(BRAdProtocol*, std::optional<platform::Error> error) {
    BZ_LOG_SCOPE();
    const std::optional<ReportingLoad> load = reportingLoad();
    if (!load) return;
    if (load->banner) load->banner->removeFromSuperview();
    reportFailure(std::move(error), load->adView.get());
}

void XMediationBanner::adWasClicked(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForItsLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWasClickedWithXAdView);
}

void XMediationBanner::adWillClose(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForItsLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWillCloseWithXAdView);
}

void XMediationBanner::adDidClose(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForItsLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdDidCloseWithXAdView);
}

void XMediationBanner::adWillPresent(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForItsLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWillPresentWithXAdView);
}

void XMediationBanner::adDidPresent(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForItsLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdDidPresentWithXAdView);
}

void XMediationBanner::adWillLeaveApplication(BRAdProtocol*) {
    BZ_LOG_SCOPE();
    reportForItsLoad(&XMediationInterfaceDelegate::XMediationInterfaceAdWillLeaveApplicationWithXAdView);
}

void XMediationBanner::releaseMemory() {
    bRBannerAdView_.reset();
    siblingDelegate_.reset();
    adView_.reset();
    earlierLoads_.clear();
}

void XMediationBanner::reset() {
    releaseMemory();
    resetValues();
    bannerWidth_ = 0;
    bannerHeight_ = 0;
}

}  // namespace brontalzel
