/*
 * Shows a full-screen ad inside a view controller of its own and passes what the ad does on to a
 * host delegate. Creation builds callback tables that hold the controller weakly; viewDidLoad
 * makes the ad view and hands it two of them, and a load runs through that ad view. Its reports
 * come back through the tables, where they drive close buttons, the status bar and dismissal, and
 * most go on through tellHost. A failed load schedules a delayed dismissal, which the next load
 * cancels. Rotation answers depend on the orientation properties last received and on whether the
 * ad is a video.
 */
#include "views/XAdInterstitialViewController.h"

#include <utility>
#include <vector>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XAdInterstitialOrientation.h"
#include "delivery/XAdManager.h"
#include "delivery/XAdManagerDelegate.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XBundleManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XMRAIDExpandProperties.h"
#include "richmedia/XMRAIDOrientationProperties.h"
#include "richmedia/XMRAIDState.h"
#include "richmedia/XWebViewAgent.h"
#include "vast/XMPMoviePlayer.h"
#include "vast/XVASTVideoView.h"
#include "views/ActivityIndicator.h"
#include "views/XAdView.h"
#include "views/XAdViewDelegate.h"
#include "views/XAdViewOnlyForSubClassEyesDelegate.h"

namespace brontalzel {
namespace {

// Both sizes and all four margins flex, so a view with this mask is rescaled along with its
// parent. The root view and the ad view both use it.
constexpr unsigned kFollowsEveryMargin = platform::kViewAutoresizingFlexibleLeftMargin |
                                         platform::kViewAutoresizingFlexibleWidth |
                                         platform::kViewAutoresizingFlexibleRightMargin |
                                         platform::kViewAutoresizingFlexibleTopMargin |
                                         platform::kViewAutoresizingFlexibleHeight |
                                         platform::kViewAutoresizingFlexibleBottomMargin;
// The close button keeps to the top-right corner.
constexpr unsigned kStaysTopRight =
    platform::kViewAutoresizingFlexibleLeftMargin | platform::kViewAutoresizingFlexibleBottomMargin;
// Side and top offset of the square tap area. On a root view 320 wide the button gets x = 320 - 40
// = 280, y = 8 and a size of 40 by 40.
constexpr double kCloseButtonSide = 40;
constexpr double kCloseButtonTop = 8;

// Seconds from a failed load to the dismissal. A load begun within that time cancels it, see
// cancelFailedLoadActions().
constexpr double kFailureDismissalDelay = 1.0;
constexpr double kManagerFailureCloseDelay = 3.0;
// The URL loading system's code for a cancelled request, which xAdViewDidFailWithError does not
// treat as a failure.
constexpr int64_t kCancelledCode = -999;

// Systems before this one learn of a rotation only from the page's own event.
constexpr int kFirstSystemWithPageOrientation = 5;

// The page's orientation in degrees for an interface orientation.
int degreesFor(int orientation) {
    // The two landscape sides differ in sign, as in window.orientation. Portrait and unknown
    // values both give 0.
    switch (orientation) {
        case platform::kInterfaceOrientationPortraitUpsideDown:
            return 180;
        case platform::kInterfaceOrientationLandscapeRight:
            return 90;
        case platform::kInterfaceOrientationLandscapeLeft:
            return -90;
        default:
            return 0;
    }
}

// Builds a script that first redefines window.orientation and then fires orientationchange. The
// order matters: a page handler that reads the property during the event must already get the new
// angle. For -90 the getter body becomes "return -90;".
std::string pageOrientationScript(int degrees) {
    return "window.__defineGetter__('orientation',function(){return " + std::to_string(degrees) +
           ";});"
           "(function(){var event = document.createEvent('Events'); event.initEvent('orientationchange',true, "
           "false); window.dispatchEvent(event);})();";
}

// These sub types get their close button from addCloseButton(), once the web view has rendered or
// the expand properties change.
bool isRichMedia(int32_t subType) {
    return subType == XMobileAdSubTypeRichMediaBanner || subType == XMobileAdSubTypeRichMediaInterstitial;
}

// These sub types get their close button from xAdViewDidLoad instead, as soon as the ad has
// loaded.
bool isImageOrRedirect(int32_t subType) {
    return subType == XMobileAdSubTypeRedirectInterstitial || subType == XMobileAdSubTypeRedirectImageBanner ||
           subType == XMobileAdSubTypeImage;
}

// A protocol member that runs `method` on the controller while it lives.
template <class Result, class... Arguments>
std::function<Result(Arguments...)> relay(const std::weak_ptr<XAdInterstitialViewController>& weak,
                                          Result (XAdInterstitialViewController::*method)(Arguments...)) {
    // The controller owns the tables these functions sit in, so a strong capture would be a cycle
    // and keep it alive for good. The locked pointer holds the controller for the length of the
    // call. Once it is gone, a bool member answers false and a void one does nothing.
    return [weak, method](Arguments... arguments) -> Result {
        if (const auto self = weak.lock()) return ((*self).*method)(std::forward<Arguments>(arguments)...);
        return Result();
    };
}

}  // namespace

// --- Construction ---

std::shared_ptr<XAdInterstitialViewController> XAdInterstitialViewController::create() {
    // Two steps, because the callback tables need a weak pointer to the controller, and that
    // exists only after a shared_ptr has taken ownership. The constructor could not do it.
    std::shared_ptr<XAdInterstitialViewController> controller(new XAdInterstitialViewController());
    controller->makeProtocolObjects();
    return controller;
}

XAdInterstitialViewController::XAdInterstitialViewController() {
    BZ_LOG_SCOPE();
}

XAdInterstitialViewController::~XAdInterstitialViewController() {
    BZ_LOG_SCOPE();
    // Stops a video that is still playing; dropping the members alone would not call stop() on the
    // player.
    releaseMemory();
}

void XAdInterstitialViewController::makeProtocolObjects() {
    using Self = XAdInterstitialViewController;
    // One weak pointer serves all three tables. They are filled before create() returns, so
    // viewDidLoad can rely on them.
    const std::weak_ptr<Self> weak = sharedInterstitialController();

    adViewDelegate_ = std::make_shared<XAdViewDelegate>();
    XAdViewDelegate& view = *adViewDelegate_;
    view.interstitialAdDismissed = relay(weak, &Self::interstitialAdDismissed);
    view.xAdViewDidLoad = relay(weak, &Self::xAdViewDidLoad);
    view.xAdViewDidFailWithError = relay(weak, &Self::xAdViewDidFailWithError);
    view.xAdViewDidClickOnAd = relay(weak, &Self::xAdViewDidClickOnAd);
    view.xAdViewWillLeaveApplication = relay(weak, &Self::xAdViewWillLeaveApplication);
    view.xAdViewWillOpenInInAppBrowser = relay(weak, &Self::xAdViewWillOpenInInAppBrowser);
    view.xAdViewWillCloseInAppBrowser = relay(weak, &Self::xAdViewWillCloseInAppBrowser);
    view.xAdViewDidDismissOnMemoryWarning = relay(weak, &Self::xAdViewDidDismissOnMemoryWarning);
    view.xAdViewDidPauseVideo = relay(weak, &Self::xAdViewDidPauseVideo);
    view.xAdViewDidResume = relay(weak, &Self::xAdViewDidResume);
    view.xAdViewDidSkipVideo = relay(weak, &Self::xAdViewDidSkipVideo);
    view.xAdViewDidFinishQuartile = relay(weak, &Self::xAdViewDidFinishQuartile);
    view.xAdViewDidEnterFullScreen = relay(weak, &Self::xAdViewDidEnterFullScreen);
    view.xAdViewDidExitFullScreen = relay(weak, &Self::xAdViewDidExitFullScreen);
    view.xAdViewDidRewind = relay(weak, &Self::xAdViewDidRewind);
    view.xAdViewShouldDisplayAdOnWebViewFinishRender = relay(weak, &Self::xAdViewShouldDisplayAdOnWebViewFinishRender);
    view.xAdViewShouldHandleClickToActionParameters = relay(weak, &Self::xAdViewShouldHandleClickToActionParameters);
    view.xAdViewShouldHandleCustomURL = relay(weak, &Self::xAdViewShouldHandleCustomURL);
    view.xAdViewHandleInstreamHTMLAdRequest = relay(weak, &Self::xAdViewHandleInstreamHTMLAdRequest);

    subClassEyesDelegate_ = std::make_shared<XAdViewOnlyForSubClassEyesDelegate>();
    subClassEyesDelegate_->XInterstitialAdDidClose = relay(weak, &Self::XInterstitialAdDidClose);
    subClassEyesDelegate_->expandPropertiesChnaged = relay(weak, &Self::expandPropertiesChnaged);
    subClassEyesDelegate_->setOrientationPropertiesWith = relay(weak, &Self::setOrientationPropertiesWith);
    // Written out because relay() accepts only non-const member functions and this one is const.
    // With the controller gone it answers false, as relay() would.
    subClassEyesDelegate_->isRequiredDelegateImplementedByPublisher = [weak] {
        const auto self = weak.lock();
        return self && self->isRequiredDelegateImplementedByPublisher();
    };

    adManagerDelegate_ = std::make_shared<XAdManagerDelegate>();
    adManagerDelegate_->adManagerDidLoad = relay(weak, &Self::adManagerDidLoad);
    adManagerDelegate_->adManagerDidFailWithError = relay(weak, &Self::adManagerDidFailWithError);
}

std::string XAdInterstitialViewController::brontalZelSDKVersion() {
    BZ_LOG_SCOPE();
    return XAdView::brontalZelSDKVersion();
}

// Calls one optional member of the host delegate, with this controller as the first argument. The
// member is picked by pointer, so the checks for a missing host and an unset callback stand in one
// place.
template <class Operation, class... Arguments>
void XAdInterstitialViewController::tellHost(Operation XAdInterstitialViewControllerDelegate::*operation,
                                             Arguments&&... arguments) {
    // The local shared_ptr keeps the host alive through its own callback, even if the callback
    // clears the delegate.
    const std::shared_ptr<XAdInterstitialViewControllerDelegate> host = delegate();
    if (!host || !((*host).*operation)) return;
    ((*host).*operation)(this, std::forward<Arguments>(arguments)...);
}

// --- View set-up ---

void XAdInterstitialViewController::viewDidLoad() {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nisBeingDismissed: %d", isBeingDismissed());
    // A controller on its way out gets no ad view, and so loads nothing.
    if (isBeingDismissed()) return;
    // The default close button applies until the ad asks for its own through
    // expandPropertiesChnaged().
    useCustomClose_ = false;
    ViewController::viewDidLoad();

    const platform::Rect screen = platform::Screen::mainScreen().bounds();
    const std::shared_ptr<platform::View> root = view();
    root->setAutoresizingMask(kFollowsEveryMargin);

    // Sized to the screen for now; viewDidAppear fits it to the real bounds of the root view. Both
    // delegates are set here, before a load can produce its first report.
    xadView_ = XAdView::create(screen);
    xadView_->setDelegate(adViewDelegate_);
    xadView_->setPDelegate(subClassEyesDelegate_);
    xadView_->setPlacementType(XPlacementTypeInterstitial);
    xadView_->setMobileAdTypes(XMobileAdTypeInterstitial);
    xadView_->setAutoresizingMask(kFollowsEveryMargin);
    root->addSubview(xadView_);

    // Gives the first viewDidAppear something to compare with, so it asks for a new layout only if
    // the interface has turned since the view loaded.
    orientationWhileLeaving_ = interfaceOrientation();
    // Until the ad sends properties of its own, rotation is free and no orientation is forced.
    orientationProp_ = std::make_shared<XMRAIDOrientationProperties>();
    orientationProp_->allowOrientationChange = true;
    orientationProp_->forceOrientation = XMRAIDForceOrientationNone;
    isFirstMRAIDAd_ = true;
}

// --- Loading ---

void XAdInterstitialViewController::loadWithDomainName(const std::optional<std::string>& domainName,
                                                       const std::optional<std::string>& pageName,
                                                       const std::optional<std::string>& adPosition,
                                                       const std::optional<std::string>& keywords,
                                                       const std::optional<std::string>& queryString) {
    // The ad view may report back during the load, and a host callback may then drop its last
    // reference. This one keeps the controller valid to the end of the method.
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    // Must come before xadView_ is read: asking for the view loads it on first use, and
    // viewDidLoad is what creates the ad view.
    const std::shared_ptr<platform::View> root = view();
    const std::shared_ptr<XAdView> adView = xadView_;
    // Empty when viewDidLoad stopped early because of a dismissal, or after releaseMemory(). The
    // request is then dropped without a report to the host.
    if (!adView) return;
    // An ad view a close took off the view goes back, in front.
    root->addSubview(adView);
    BZ_DEBUG_LOG("\n\nslotConfiguration: %p", static_cast<const void*>(slotConfiguration_.get()));
    // Without a configuration set on the controller, the ad view keeps the one it has.
    if (slotConfiguration_) adView->setSlotConfiguration(slotConfiguration_);
    // A dismissal still waiting from an earlier failure would otherwise close the controller on
    // top of the new ad. With a failure at second 10 and a new load at 10.5, the dismissal due at
    // 11 does not run.
    cancelFailedLoadActions();
    adView->loadWithDomainName(domainName, pageName, adPosition, keywords, queryString);
}

void XAdInterstitialViewController::afterFailedLoad(double seconds,
                                                    std::function<void(XAdInterstitialViewController&)> action) {
    // A waiting action does not prolong the controller's life; if the controller is gone when the
    // time comes, the action is skipped.
    const std::weak_ptr<XAdInterstitialViewController> weak = sharedInterstitialController();
    platform::RunLoop& loop = platform::RunLoop::main();
    // postAt takes a point in time, not a delay: at now() = 50 a delay of 1.0 is posted for 51.
    // The returned id is kept for cancelling and stays in the list after the action has run, until
    // the next load clears it.
    failedLoadActions_.push_back(loop.postAt(loop.now() + seconds, [weak, action = std::move(action)] {
        if (const auto self = weak.lock()) action(*self);
    }));
}

// Cancels and forgets every action posted by afterFailedLoad(), whichever kind of failure posted
// it.
void XAdInterstitialViewController::cancelFailedLoadActions() {
    for (const uint64_t task : failedLoadActions_) platform::RunLoop::main().cancel(task);
    failedLoadActions_.clear();
}

void XAdInterstitialViewController::loadWithDomainNamePageNameAdPositionKeywords(
    const std::optional<std::string>& domainName, const std::optional<std::string>& pageName,
    const std::optional<std::string>& adPosition, const std::optional<std::string>& keywords) {
    BZ_LOG_SCOPE();
    // The short forms all end in the five-argument load. A part the caller did not give goes on as
    // nullopt, which keeps it distinct from an empty text.
    loadWithDomainName(domainName, pageName, adPosition, keywords, std::nullopt);
}

void XAdInterstitialViewController::loadWithDomainNamePageNameAdPositionQueryString(
    const std::optional<std::string>& domainName, const std::optional<std::string>& pageName,
    const std::optional<std::string>& adPosition, const std::optional<std::string>& queryString) {
    BZ_LOG_SCOPE();
    loadWithDomainName(domainName, pageName, adPosition, std::nullopt, queryString);
}

void XAdInterstitialViewController::loadWithDomainName(const std::optional<std::string>& domainName,
                                                       const std::optional<std::string>& pageName,
                                                       const std::optional<std::string>& adPosition) {
    BZ_LOG_SCOPE();
    loadWithDomainName(domainName, pageName, adPosition, std::nullopt, std::nullopt);
}

// A controller whose ad view was released has nothing to run it on.
void XAdInterstitialViewController::performClickToAction(unsigned actionType, const Parameters& parameters) {
    BZ_LOG_SCOPE();
    if (xadView_) xadView_->performClickToAction(actionType, parameters);
}

// --- The ad view's reports ---

void XAdInterstitialViewController::xAdViewDidLoad(XAdView* adView) {
    // The host callback below may release the controller, and its members are still read
    // afterwards.
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    if (activityindicator_) activityindicator_->hide();
    // A null ad view counts as not mediated.
    const bool mediated = adView && adView->isMediationAdServed();
    const auto host = delegate();
    const bool hostHearsLoads = host && host->xAdInterstitialDidLoad;
    // A mediated ad reaches the host only through this callback. Without it the method ends here,
    // before the status bar is touched or a close button is added.
    if (mediated && !hostHearsLoads) {
        platform::systemLog("Required delegate xAdInterstitialDidLoad is not implemented.");
        return;
    }
    // The sibling SDK's interstitial shows itself and minds its own status bar.
    if (!mediated) platform::Application::sharedApplication().setStatusBarHidden(true);
    // For a mediated ad the host gets null in place of the controller, so it has nothing of this
    // class to present. A host must check the argument before using it.
    if (hostHearsLoads && isFirstMRAIDAd_) host->xAdInterstitialDidLoad(mediated ? nullptr : this);

    const int32_t subType = adSubType();
    BZ_DEBUG_LOG("\n\nMobileAdSubTypes: %d", subType);
    // Rich media is left out here; its button waits for
    // xAdViewShouldDisplayAdOnWebViewFinishRender.
    if (isImageOrRedirect(subType)) {
        BZ_DEBUG_LOG("\n\nAdding close button for redirect ad");
        addCloseButtonForRedirect();
    }
}

void XAdInterstitialViewController::xAdViewDidFailWithError(XAdView* /*adView*/,
                                                            std::optional<platform::Error> error) {
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    // A cancelled request ends without a dismissal and without a report, so a load that was
    // stopped or replaced does not take the controller down.
    if (error && error->code == kCancelledCode) return;
    BZ_DEBUG_LOG("\n\nDismiss view controller on error");
    // Scheduled before the host is told. A host that answers the failure with a new load then
    // cancels this dismissal; in the other order the dismissal would be posted after that load and
    // close the new ad.
    afterFailedLoad(kFailureDismissalDelay,
                    [error](XAdInterstitialViewController& self) { self.dismissViewControllerWithError(error); });
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidFailWithError, error);
}

void XAdInterstitialViewController::dismissViewControllerWithError(const std::optional<platform::Error>& /*error*/) {
    BZ_LOG_SCOPE();
    // No completion is passed: the host has already had the failure report, and this path adds no
    // dismissed report of its own.
    dismissViewControllerAnimated(true, nullptr);
}

bool XAdInterstitialViewController::xAdViewShouldDisplayAdOnWebViewFinishRender(XAdView* /*adView*/,
                                                                                 WebViewPtr webView) {
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    // The ad is displayed unless the host has the callback and answers false.
    bool answer = true;
    if (const auto host = delegate(); host && host->xAdInterstitialViewControllerShouldDisplayAdOnWebViewFinishRender) {
        BZ_DEBUG_LOG("\n\n\nEnd due to render permission: %s", __func__);
        answer = host->xAdInterstitialViewControllerShouldDisplayAdOnWebViewFinishRender(this, webView);
    }
    // Depends on the web view only, not on the host's answer. addCloseButton() itself checks the
    // sub type and whether a button is already there.
    if (webView) addCloseButton();
    return answer;
}

// This method and the playback and browser reports below pass the event straight on. The ad view
// argument is dropped, since the host is given the controller instead.
void XAdInterstitialViewController::xAdViewDidClickOnAd(XAdView* /*adView*/) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidClick);
}

void XAdInterstitialViewController::xAdViewDidExitFullScreen(XAdView* /*adView*/) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidExitFullScreen);
}

void XAdInterstitialViewController::xAdViewDidEnterFullScreen(XAdView* /*adView*/) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidEnterFullScreen);
}

void XAdInterstitialViewController::xAdViewDidSkipVideo(XAdView* /*adView*/, double seconds) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidSkipVideo, seconds);
}

void XAdInterstitialViewController::xAdViewDidFinishQuartile(XAdView* /*adView*/, int quartile) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidFinishQuartile, quartile);
}

void XAdInterstitialViewController::xAdViewDidPauseVideo(XAdView* /*adView*/, double seconds) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidPauseVideo, seconds);
}

void XAdInterstitialViewController::xAdViewDidResume(XAdView* /*adView*/, double seconds) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidResume, seconds);
}

void XAdInterstitialViewController::xAdViewDidRewind(XAdView* /*adView*/) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidRewind);
}

void XAdInterstitialViewController::xAdViewWillCloseInAppBrowser(XAdView* /*adView*/) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialWillCloseInAppBrowser);
}

void XAdInterstitialViewController::xAdViewWillOpenInInAppBrowser(XAdView* /*adView*/) {
    BZ_LOG_SCOPE();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialWillOpenInInAppBrowser);
}

void XAdInterstitialViewController::xAdViewWillLeaveApplication(XAdView* /*adView*/) {
    BZ_LOG_SCOPE();
    // Drops only the controller's reference; nothing here takes the button off the view. With the
    // member empty, addCloseButton() is free to make a new one.
    closeButton_.reset();
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialWillLeaveApplication);
}

bool XAdInterstitialViewController::xAdViewShouldHandleClickToActionParameters(XAdView* /*adView*/,
                                                                               unsigned actionType,
                                                                               const Parameters& parameters) {
    BZ_LOG_SCOPE();
    const auto host = delegate();
    // Without an opinion from the host the answer is true, so the ad view carries out the action
    // itself. Only a host that has the callback can hold it back.
    if (!host || !host->xAdInterstitialViewControllerShouldHandleClickToActionParameters) return true;
    return host->xAdInterstitialViewControllerShouldHandleClickToActionParameters(this, actionType, parameters);
}

void XAdInterstitialViewController::xAdViewShouldHandleCustomURL(XAdView* /*adView*/, platform::Url url) {
    BZ_LOG_SCOPE();
    const auto host = delegate();
    // No handler means the URL goes nowhere beyond this log line; it is not opened by other means.
    if (!host || !host->xAdInterstitialViewControllerShouldHandleCustomURL) {
        platform::systemLog("Publisher did not handle the customURLScheme \"app://\". Ignoring the request.");
        return;
    }
    host->xAdInterstitialViewControllerShouldHandleCustomURL(this, std::move(url));
    platform::systemLog(
        "CustomURLScheme \"app://\" found. Publisher will handle customURL, Terminating SDK Flow.");
}

void XAdInterstitialViewController::xAdViewHandleInstreamHTMLAdRequest(XAdView* /*adView*/, std::string html) {
    BZ_LOG_SCOPE();
    const auto host = delegate();
    if (!host || !host->xAdInterstitialViewControllerHandleInstreamHTMLAdRequest) {
        platform::systemLog(
            "ZelSDK: Instream Ad Request detected. Please implement delegate - handleInstreamHTMLAdRequest to "
            "retrieve the html string. Terminating SDK flow.");
        return;
    }
    host->xAdInterstitialViewControllerHandleInstreamHTMLAdRequest(this, std::move(html));
}

// --- Dismissals ---

void XAdInterstitialViewController::showStatusBar() {
    // Counterpart of the hiding in xAdViewDidLoad. The closing paths that start in the ad view or
    // the close button call it first, so the bar is back before the dismissal begins.
    platform::Application::sharedApplication().setStatusBarHidden(false);
}

// The ad view, once off the view, tears its content down (and may start
// dismissing this controller itself).
void XAdInterstitialViewController::removeEverySubview() {
    // Asking for view() would create a view that is not loaded yet, and with it a new ad view, in
    // the middle of a teardown.
    if (!isViewLoaded()) return;
    // A copy of the list that also holds the subviews: removing one changes the parent's list,
    // which must not happen to a list being walked.
    const std::vector<std::shared_ptr<platform::View>> content = view()->subviews();
    for (const auto& subview : content) subview->removeFromSuperview();
}

void XAdInterstitialViewController::closeInterstitialAd() {
    // Taking the subviews off or telling the host may release the last outside reference while
    // this method still has steps to run.
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    showStatusBar();
    if (const std::shared_ptr<XAdView> adView = xadView_) {
        // The state is set to hidden, with the web view at hand, before the layout follows it and
        // while the ad view is still on screen.
        if (const std::shared_ptr<XMRAIDEventEmitter> emitter = adView->eventEmitter()) {
            emitter->setState(XMRAIDStateHidden, adView->webViewInstance());
        }
        adView->updateLayOutForNewState(XMRAIDStateHidden);
    }
    // Lets the next ad have a new button; the old one leaves the view with the other subviews just
    // below.
    closeButton_.reset();
    // The ad view is only taken off the view, not released: xadView_ stays set, and a later load
    // puts it back.
    removeEverySubview();
    BZ_DEBUG_LOG("\n\nisBeingDismissed: %d", isBeingDismissed());
    // Checked after the subviews are gone, because their removal can already have begun the
    // dismissal. A second one must not be started on top of it.
    if (!isBeingDismissed()) dismissViewControllerAnimated(true, nullptr);
    // Sent at once, without waiting for the animation, unlike interstitialAdDismissed(), which
    // reports from the completion.
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDismissed);
}

void XAdInterstitialViewController::XInterstitialAdDidClose(XAdView* /*adView*/) {
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    // The same course as closeInterstitialAd(), but for a close that the ad view reports itself,
    // so no hidden state is sent back to it.
    showStatusBar();
    removeEverySubview();
    BZ_DEBUG_LOG("\n\nisBeingDismissed: %d", isBeingDismissed());
    if (!isBeingDismissed()) {
        BZ_DEBUG_LOG("\n\ndismissing view controller");
        dismissViewControllerAnimated(true, nullptr);
    }
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDismissed);
}

// The completions hold the controller until they have run.
void XAdInterstitialViewController::interstitialAdDismissed(XAdView* /*adView*/) {
    const auto self = sharedInterstitialController();
    BZ_LOG_SCOPE();
    showStatusBar();
    const std::shared_ptr<platform::ViewController> presented = presentedViewController();
    BZ_DEBUG_LOG("\n\nmodalViewController: %p", static_cast<const void*>(presented.get()));
    BZ_DEBUG_LOG("\n\nDismiss view controller");
    // With another controller on top, that one goes first and this one follows in its completion,
    // so the two transitions do not overlap. The host hears of the dismissal once, after the last
    // of them.
    if (presented) {
        presented->dismissViewControllerAnimated(true, [self] {
            self->dismissViewControllerAnimated(true, [self] {
                BZ_DEBUG_LOG("\n\nDismiss Complete");
                self->tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDismissed);
            });
        });
        return;
    }
    dismissViewControllerAnimated(true, [self] {
        BZ_DEBUG_LOG("\n\nDismiss completed");
        self->tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDismissed);
    });
}

void XAdInterstitialViewController::xAdViewDidDismissOnMemoryWarning(XAdView* /*adView*/) {
    const auto self = sharedInterstitialController();
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nDismiss view Controller due to memory warning");
    // The reports wait for the end of the dismissal, so the host can let go of the controller in
    // either of them; the captured pointer holds it until both are out.
    dismissViewControllerAnimated(true, [self] {
        BZ_DEBUG_LOG("\n\nDismiss Complete");
        self->tellHostOfMemoryWarningDismissal();
    });
}

void XAdInterstitialViewController::didReceiveMemoryWarning() {
    const auto self = sharedInterstitialController();
    BZ_LOG_SCOPE();
    platform::systemLog("Device is low on memory");
    // Memory is released only in the completion: the ad view and its video stay intact while the
    // controller is still animating off the screen.
    dismissViewControllerAnimated(true, [self] {
        self->releaseMemory();
        self->tellHostOfMemoryWarningDismissal();
    });
    ViewController::didReceiveMemoryWarning();
}

void XAdInterstitialViewController::tellHostOfMemoryWarningDismissal() {
    // The cause goes first, then the general report, so a host that listens only for the second
    // still learns that the ad is gone.
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidDismissOnMemoryWarning);
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDismissed);
}

// --- Teardown ---

// Also runs from the destructor: nothing here may ask for the controller
// itself.
void XAdInterstitialViewController::releaseMemory() {
    BZ_LOG_SCOPE();
    // Must come first, since the player is reached through xadView_. A repeated call, such as the
    // destructor's after a memory warning, finds the pointers empty and has nothing left to stop
    // or drop.
    stopVideo();
    xadView_.reset();
    slotConfiguration_.reset();
    adManager_.reset();
    activityindicator_.reset();
    orientationProp_.reset();
    viewController_.reset();
}

void XAdInterstitialViewController::stopVideo() {
    if (!xadView_) return;
    // The player sits three levels down: ad view, video view, player wrapper, player. A level that
    // is missing ends the search, and the levels found above it are still released.
    const std::shared_ptr<XVASTVideoView> videoView = xadView_->firstSubviewOfKind<XVASTVideoView>();
    if (!videoView) return;
    if (const std::shared_ptr<XMPMoviePlayer> wrapper = videoView->firstSubviewOfKind<XMPMoviePlayer>()) {
        // Playback stops before the wrapper releases what it holds.
        if (const auto player = wrapper->moviePlayerController()) player->stop();
        wrapper->releaseMemory();
    }
    videoView->releaseMemory();
}

// --- What only a hosting controller hears ---

bool XAdInterstitialViewController::isRequiredDelegateImplementedByPublisher() const {
    BZ_LOG_SCOPE();
    // The same test that xAdViewDidLoad makes before it reports a mediated ad, so the two stay in
    // agreement.
    const auto host = delegate();
    return host && host->xAdInterstitialDidLoad;
}

void XAdInterstitialViewController::setOrientationPropertiesWith(const XMRAIDOrientationProperties& properties) {
    BZ_LOG_SCOPE();
    // Replaces the whole set with a copy, so later changes to the caller's object have no effect.
    // It does not turn anything by itself; the rotation methods read it when they are next asked.
    orientationProp_ = std::make_shared<XMRAIDOrientationProperties>(properties);
}

void XAdInterstitialViewController::expandPropertiesChnaged(const XMRAIDExpandProperties& properties) {
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    useCustomClose_ = properties.useCustomClose;
    BZ_DEBUG_LOG("\n\nCloseButton: %p, useCustomClose: %d", static_cast<const void*>(closeButton_.get()),
                 useCustomClose_);
    // Two of the four combinations need work. A button with custom close is swapped for an
    // invisible one, and no button without custom close gets the standard one. In the other two
    // the view stays as it is.
    if (closeButton_ && useCustomClose_) {
        // The ad draws its own control now: the tap area stays, unseen.
        closeButton_->removeFromSuperview();
        // Overwrites closeButton_ with the new button, which is why the old one had to leave the
        // view first.
        addCloseButtonWithoutImage();
    } else if (!closeButton_ && !useCustomClose_) {
        addCloseButton();
    }
}

// --- Close buttons ---

int32_t XAdInterstitialViewController::adSubType() const {
    // Without an ad view the sub type is none, so the rich media and video tests answer false even
    // after releaseMemory().
    return xadView_ ? static_cast<int32_t>(xadView_->mobileAdSubTypes()) : XMobileAdSubTypeNone;
}

bool XAdInterstitialViewController::isVideoInterstitial() const {
    return adSubType() == XMobileAdSubTypeVideoInterstitial;
}

std::shared_ptr<platform::Button> XAdInterstitialViewController::makeCloseButton(bool withImage) {
    const std::shared_ptr<platform::View> root = view();
    // Read when the button is made; later changes of width are followed by the mask, which lets
    // the left margin stretch and keeps the right one fixed.
    const double width = root->bounds().width();
    auto button = platform::Button::create(
        platform::Rect(width - kCloseButtonSide, kCloseButtonTop, kCloseButtonSide, kCloseButtonSide));
    button->setAutoresizingMask(kStaysTopRight);
    if (withImage) {
        // If the image cannot be found, the button stays without a picture but still takes taps.
        if (const auto image = XBundleManager::closeButtonImage()) button->setImage(image, platform::kControlStateNormal);
    }
    // The controller holds the button and the button holds this action, so the action may hold the
    // controller only weakly.
    const std::weak_ptr<XAdInterstitialViewController> weak = sharedInterstitialController();
    button->addTarget(
        weak,
        [weak](platform::Control&) {
            if (const auto self = weak.lock()) self->closeInterstitialAd();
        },
        platform::kControlEventTouchUpInside);
    root->addSubview(button);
    return button;
}

void XAdInterstitialViewController::addCloseButton() {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nMobileAdSubTypes: %d", adSubType());
    // Safe to call repeatedly: an existing button, custom close or a sub type other than rich
    // media each end it. It can be called both after rendering and after a change of expand
    // properties without doubling the button.
    if (closeButton_ || useCustomClose_ || !isRichMedia(adSubType())) return;
    closeButton_ = makeCloseButton(/*withImage=*/true);
    // A button under the ad content would get no taps.
    view()->bringSubviewToFront(closeButton_);
}

void XAdInterstitialViewController::addCloseButtonWithoutImage() {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nMobileAdSubTypes: %d", adSubType());
    // Does not look at closeButton_, which the caller has just taken off the view and which is
    // replaced here.
    if (!isRichMedia(adSubType())) return;
    closeButton_ = makeCloseButton(/*withImage=*/false);
}

// Each load of an image or redirect ad adds a button of its own.
void XAdInterstitialViewController::addCloseButtonForRedirect() {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nMobileAdSubTypes: %d", adSubType());
    if (isVideoInterstitial()) return;
    closeButton_ = makeCloseButton(/*withImage=*/true);
}

// --- Appearance ---

void XAdInterstitialViewController::viewWillAppear(bool animated) {
    BZ_LOG_SCOPE();
    ViewController::viewWillAppear(animated);
    // In landscape the listeners are told before the view shows, so they can lay out for it. In
    // portrait nothing is posted.
    if (platform::isLandscape(platform::Application::sharedApplication().statusBarOrientation())) {
        postOrientationDidChange();
    }
}

void XAdInterstitialViewController::viewDidAppear(bool animated) {
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    ViewController::viewDidAppear(animated);
    BZ_DEBUG_LOG("\n\nisBeingDismissed: %d", isBeingDismissed());
    if (isBeingDismissed()) return;
    // The view has its final size only by now; the ad view was created with the screen's bounds,
    // which may differ.
    if (xadView_) xadView_->setFrame(view()->bounds());
    // Turned while away: the ad view lays itself out again.
    if (orientationWhileLeaving_ != interfaceOrientation()) {
        // Sent as if the device itself had turned, with this controller as the sender.
        platform::NotificationCenter::defaultCenter().post(platform::kDeviceOrientationDidChangeNotification, this);
    }
    if (activityindicator_) activityindicator_->show();
}

void XAdInterstitialViewController::viewDidDisappear(bool animated) {
    BZ_LOG_SCOPE();
    ViewController::viewDidDisappear(animated);
    // Taken after the view has gone; the next viewDidAppear compares it with the orientation at
    // its return.
    orientationWhileLeaving_ = interfaceOrientation();
}

bool XAdInterstitialViewController::prefersStatusBarHidden() const {
    BZ_LOG_SCOPE();
    return true;
}

void XAdInterstitialViewController::postOrientationDidChange() {
    platform::UserInfo info;
    // The orientation travels as a 64-bit integer, so listeners must read it back as that type.
    info.values[XAdInterstitialOrientationKey] = static_cast<int64_t>(interfaceOrientation());
    platform::NotificationCenter::defaultCenter().post(XAdInterstitialOrientationDidChangeNotification, nullptr,
                                                       std::move(info));
}

// --- Rotation ---

// A video re-lays itself on every rotation question, even one only asked.
void XAdInterstitialViewController::fitAdViewAndPostOrientation() {
    // The frame is set before the notification, so a listener that measures the ad view gets the
    // new size.
    if (xadView_) xadView_->setFrame(view()->bounds());
    postOrientationDidChange();
}

bool XAdInterstitialViewController::shouldAutorotate() {
    BZ_LOG_SCOPE();
    // A video ignores the orientation properties: it turns every way, whatever the ad has asked
    // for.
    if (isVideoInterstitial()) {
        fitAdViewAndPostOrientation();
        return true;
    }
    // Missing properties, as after releaseMemory(), mean no rotation here, while
    // supportedInterfaceOrientations() then allows everything.
    return orientationProp_ && orientationProp_->allowOrientationChange;
}

unsigned XAdInterstitialViewController::supportedInterfaceOrientations() {
    BZ_LOG_SCOPE();
    // A forced orientation counts only while rotation is locked. With allowOrientationChange true,
    // a forced portrait still gives the full mask.
    if (!orientationProp_ || orientationProp_->allowOrientationChange) return platform::kInterfaceOrientationMaskAll;
    switch (orientationProp_->forceOrientation) {
        case XMRAIDForceOrientationPortrait:
            return platform::kInterfaceOrientationMaskPortrait;
        case XMRAIDForceOrientationLandscape:
            return platform::kInterfaceOrientationMaskLandscape;
        default:
            return platform::kInterfaceOrientationMaskAll;
    }
}

int XAdInterstitialViewController::preferredInterfaceOrientationForPresentation() {
    BZ_LOG_SCOPE();
    const int statusBar = platform::Application::sharedApplication().statusBarOrientation();
    // With rotation free, the ad appears the way the interface already stands, so presenting it
    // causes no turn.
    if (!orientationProp_ || orientationProp_->allowOrientationChange) return statusBar;
    switch (orientationProp_->forceOrientation) {
        case XMRAIDForceOrientationPortrait:
            return platform::kInterfaceOrientationPortrait;
        case XMRAIDForceOrientationLandscape:
            // One side has to be named; this one lies within the landscape mask that
            // supportedInterfaceOrientations() returns for the same setting. The system expects
            // the preferred orientation to be among the supported ones.
            return platform::kInterfaceOrientationLandscapeLeft;
        default:
            return statusBar;
    }
}

bool XAdInterstitialViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    BZ_LOG_SCOPE();
    if (isVideoInterstitial()) {
        fitAdViewAndPostOrientation();
        return true;
    }
    if (orientationProp_ && orientationProp_->allowOrientationChange) return true;
    // Reached with rotation locked or properties missing. Forced portrait accepts portrait and
    // refuses landscape left; with nothing forced the mask is full and every interface orientation
    // passes.
    return platform::maskContains(supportedInterfaceOrientations(), orientation);
}

void XAdInterstitialViewController::didRotateFromInterfaceOrientation(int /*fromOrientation*/) {
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    // Computed from the orientation after the turn; the one the interface came from is not needed.
    const int degrees = degreesFor(interfaceOrientation());
    const std::shared_ptr<XAdView> adView = xadView_;
    if (!adView) return;
    // The state does not change. Applying it again makes the ad view lay itself out for the new
    // bounds.
    if (const auto emitter = adView->eventEmitter()) adView->updateLayOutForNewState(emitter->state());
    // Major version 4 goes on to the script, 5 and later stop here. The layout above is done for
    // both.
    if (platform::Device::currentDevice().systemMajorVersion() >= kFirstSystemWithPageOrientation) return;
    if (const auto webView = adView->webViewInstance()) webView->evaluateJavaScript(pageOrientationScript(degrees));
}

void XAdInterstitialViewController::forceRotateToInterfaceOrientation() {
    BZ_LOG_SCOPE();
    // The controller that presented this one is preferred; the parent is the fallback. Both may be
    // missing.
    std::shared_ptr<platform::ViewController> presenter = presentingViewController();
    if (!presenter) presenter = parentViewController();
    // The completion must not keep the controller alive by itself: if the dismissal drops its last
    // reference, it is not presented again.
    const std::weak_ptr<XAdInterstitialViewController> weak = sharedInterstitialController();
    // The presenter takes it back only once the dismissal has finished.
    dismissViewControllerAnimated(false, [weak, presenter] {
        const auto self = weak.lock();
        if (!self) return;
        // Presenting anew makes the system ask for the supported and preferred orientations again,
        // which is how a forced orientation takes effect. Without a presenter the controller stays
        // dismissed.
        if (presenter) presenter->presentViewController(self, false, nullptr);
        if (const std::shared_ptr<XAdView> adView = self->xadView_) {
            // Lays the ad out again in its current state, now under the new orientation.
            if (const auto emitter = adView->eventEmitter()) adView->updateLayOutForNewState(emitter->state());
        }
    });
}

// --- Declared for hosts ---

void XAdInterstitialViewController::adManagerDidLoad(XAdManager* /*manager*/) {
    BZ_LOG_SCOPE();
    // The host gets the controller itself here, with no distinction for mediated ads as in
    // xAdViewDidLoad.
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidLoad);
}

void XAdInterstitialViewController::adManagerDidFailWithError(std::optional<platform::Error> error) {
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    // A missing error still gives a text, so the %s in the log calls below has a valid string.
    const std::string description = error ? error->localizedDescription : std::string("(null)");
    BZ_DEBUG_LOG("\n\nError: %s", description.c_str());
    platform::systemLog("ZelSDK: %s", description.c_str());
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidFailWithError, error);
    // Goes through the full close, with hidden state, subviews and dismissed report, rather than
    // the bare dismissal that follows an ad view failure.
    afterFailedLoad(kManagerFailureCloseDelay, [](XAdInterstitialViewController& self) { self.closeInterstitialAd(); });
}

void XAdInterstitialViewController::xAdViewDidReceiveNoAd(XAdView* /*adView*/) {
    const auto keepAlive = sharedInterstitialController();
    BZ_LOG_SCOPE();
    platform::systemLog("\n\nNo Ad Received");
    tellHost(&XAdInterstitialViewControllerDelegate::xAdInterstitialDidFailWithError,
             std::optional<platform::Error>(makeXAdError(XAdErrorMessage::NoAdReceivedFromServer)));
    // The ad view is looked up when the action runs, not when it is posted, so one released in
    // between is passed as null. interstitialAdDismissed() does not use the argument.
    afterFailedLoad(kFailureDismissalDelay,
                    [](XAdInterstitialViewController& self) { self.interstitialAdDismissed(self.xadView_.get()); });
}

bool XAdInterstitialViewController::isMRAID() const {
    BZ_LOG_SCOPE();
    // Tests the controller's own mobileAdSubTypes_, not the ad view's sub type that adSubType()
    // reads.
    return isImageOrHTMLSubType(static_cast<XMobileAdSubType>(mobileAdSubTypes_));
}

}  // namespace brontalzel
