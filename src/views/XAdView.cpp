/*
 * Runs an ad's life inside a view: asks a manager for an ad, refreshes banners on a timer, moves a
 * rich-media page between the banner, a full screen and a resized box, and opens what a tap asks
 * for. A load call stores the request texts, builds a manager and calls it; the answers come back
 * through closures that hold the view weakly. Flags for first request, running timer, device lock
 * and failed mediation steer the next load or refresh. Teardown drops the manager but keeps the
 * texts, so a later load call can start again.
 */
#include "views/XAdView.h"

#include <string_view>
#include <utility>
#include <vector>

#include "delivery/BrontalZelSDKVersion.h"
#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XAdManager.h"
#include "delivery/XAdManagerDelegate.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XAppStoreItem.h"
#include "delivery/XGlobalConfiguration.h"
#include "delivery/XNetworkManager.h"
#include "delivery/XViewFunctions.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "delivery/XBundleManager.h"
#include "platform/net/HttpClient.h"
#include "platform/services/ClassRegistry.h"
#include "platform/foundation/UrlEscape.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgent.h"
#include "views/XAdInterstitialViewController.h"
#include "views/XAdManagerSeam.h"
#include "views/XMRAIDBannerView.h"
#include "views/XExpandedViewController.h"
#include "views/XExpandedViewControllerDelegate.h"
#include "views/XInAppBrowser.h"
#include "views/XInAppBrowserDelegate.h"
#include "views/XAdViewMediationStarter.h"
#include "views/XClickToActionType.h"

namespace brontalzel {
namespace {

// The delay that lets the interface finish turning before the layout is read.
constexpr double kOrientationLayoutDelay = 0.0001;

// Both sizes and all four margins flex, so a change in the parent's size is shared out among them
// when the expanded container is laid out again.
constexpr unsigned kFollowsEveryMargin = platform::kViewAutoresizingFlexibleLeftMargin |
                                         platform::kViewAutoresizingFlexibleWidth |
                                         platform::kViewAutoresizingFlexibleRightMargin |
                                         platform::kViewAutoresizingFlexibleTopMargin |
                                         platform::kViewAutoresizingFlexibleHeight |
                                         platform::kViewAutoresizingFlexibleBottomMargin;
// The close button keeps to the top right corner.
constexpr unsigned kStaysTopRight =
    platform::kViewAutoresizingFlexibleLeftMargin | platform::kViewAutoresizingFlexibleBottomMargin;
// Distance from the top of the expanded container to the close button; the button's right edge
// meets the container's right edge.
constexpr double kCloseButtonTop = 8;
// Used both to build the control and to test that it stays on screen, so the tested square and the
// tappable one have the same size.
constexpr double kResizeCloseControlSide = 50;
// Sent with each resize refusal so that the page can tell which of its commands failed.
constexpr const char* kResizeAction = "resize";
constexpr double kStoreSheetDelay = 0.5;
constexpr const char* kNoPresenterMessage =
    "\n\nUnable to present modal view controller becuase rootViewController is nil.  Be sure to set the "
    "keyWindow's rootViewController or provide one with XAdViewPResentionController:.";
constexpr const char* kMediationNotAvailableMessage =
    "ZelSDK: Mediation is not available: the mediation library is not linked in. Include BrontalZelSDK.h, "
    "link the shared library, or call registerMediation() before the first load.";
// The getter is defined before the event is dispatched, so a page handler that reads
// window.orientation during the event gets the new angle. The %li takes the long from
// orientationAngle.
constexpr const char* kOrientationScriptFormat =
    "window.__defineGetter__('orientation',function(){return %li;});"
    "(function(){var event = document.createEvent('Events'); event.initEvent('orientationchange',true, false); "
    "window.dispatchEvent(event);})();";

// An absent load argument and an empty one become the same text here, so nothing after this point
// can tell them apart.
std::string orEmpty(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

// The two states in which the page has left the banner. loadAd starts no load in them, and a
// device lock reports the in-app browser as closing.
bool isExpandedOrResized(XMRAIDState state) {
    return state == XMRAIDStateExpanded || state == XMRAIDStateResized;
}

// Runs on whatever thread the system delivers the lock on: the view, kept
// alive for the hop, handles it on the main thread; nothing waits.
void onDeviceLockcomplete(const std::weak_ptr<XAdView>& weakView) {
    std::shared_ptr<XAdView> view = weakView.lock();
    if (!view) return;
    platform::postToMain([view = std::move(view)] { view->onDeviceScreenLock(); });
}

// The default redirect check. It blocks the calling thread until the answer or the request's
// timeout, so the caller must set a short one.
platform::HttpResult loadSynchronously(const platform::HttpRequest& request) {
    return platform::HttpClient::shared().sendSync(request);
}

// Equal versions compare as 0 and pass: on a device running 8.0, asking for "8.0" gives true.
bool systemVersionAtLeast(const char* version) {
    return platform::Device::compareVersions(platform::Device::currentDevice().systemVersion(), version) >= 0;
}

// The whole host must equal a listed name; a longer host that merely ends in one does not match.
bool isAppStoreHostName(const std::string& host) {
    for (const std::string_view name : kAppStoreHostNames) {
        if (host == name) return true;
    }
    return false;
}

// The page's angle for an interface orientation.
long orientationAngle(int orientation) {
    switch (orientation) {
        case platform::kInterfaceOrientationPortrait: return 0;
        case platform::kInterfaceOrientationLandscapeRight: return 90;
        case platform::kInterfaceOrientationLandscapeLeft: return -90;
        // Upside-down portrait comes here, as does a value that none of the cases names.
        default: return 180;
    }
}

// Where the 50-point close control of a resized ad sits in a w by h container.
platform::Point resizeCloseControlOrigin(int position, double width, double height) {
    // The result is relative to the container, not to the screen. In a 320 by 250 container
    // centreX is 160 - 25 = 135, so the top centre is (135, 0), the centre (135, 100) and the
    // bottom right (270, 200).
    const double side = kResizeCloseControlSide;
    const double centreX = width / 2 - side / 2;
    switch (position) {
        case XMRAIDCustomClosePositionTopLeft: return {0, 0};
        case XMRAIDCustomClosePositionTopCenter: return {centreX, 0};
        case XMRAIDCustomClosePositionCenter: return {centreX, height / 2 - side / 2};
        case XMRAIDCustomClosePositionBottomLeft: return {0, height - side};
        case XMRAIDCustomClosePositionBottomCenter: return {centreX, height - side};
        case XMRAIDCustomClosePositionBottomRight: return {width - side, height - side};
        // The top right corner is also the answer for a position number that no case names; for
        // 320 by 250 it is (270, 0).
        default: return {width - side, 0};
    }
}

// Moves and trims a resize rectangle so it lies inside the maximum one:
// first the sizes, then each axis.
platform::Rect fittedInto(platform::Rect rectangle, const platform::Rect& area) {
    // Trimming comes first because it makes the moves below possible: a rectangle no larger than
    // the area can be pushed in at one edge without sticking out at the other. With an area
    // spanning 0 to 320 across and 20 to 480 down, a 200 by 100 rectangle at (200, 10) ends 80 too
    // far right and starts 10 too high, so it moves to (120, 20).
    if (rectangle.size.width > area.width()) rectangle.size.width = area.width();
    if (rectangle.size.height > area.height()) rectangle.size.height = area.height();
    // One branch per axis is enough: after the trim, a rectangle that starts before the area's
    // near edge and is moved to it cannot pass the far edge.
    if (rectangle.minX() < area.minX()) {
        rectangle.origin.x = area.minX();
    } else if (rectangle.maxX() > area.maxX()) {
        rectangle.origin.x -= rectangle.maxX() - area.maxX();
    }
    if (rectangle.minY() < area.minY()) {
        rectangle.origin.y = area.minY();
    } else if (rectangle.maxY() > area.maxY()) {
        rectangle.origin.y -= rectangle.maxY() - area.maxY();
    }
    return rectangle;
}

}  // namespace

// --- Construction ---

std::shared_ptr<XAdView> XAdView::create(const platform::Rect& frame) {
    // setUp hands out weak references to the view, and these need a shared owner, which does not
    // exist while the constructor runs. So the view is wrapped first and set up second.
    std::shared_ptr<XAdView> view(new XAdView(frame));
    view->setUp();
    return view;
}

// The redirect check is filled from the start, so openedInStoreSheet can call it without testing
// for an empty function; setRedirectCheck keeps that rule.
XAdView::XAdView(const platform::Rect& frame)
    : View(frame), redirectCheck_(loadSynchronously) {}

void XAdView::setUp() {
    BZ_LOG_SCOPE_NAMED("create");
    // The view starts with a configuration of its own, but a caller may later set none, so the
    // code that reads slotConfiguration_ still tests it.
    if (!slotConfiguration_) setSlotConfiguration(XAdSlotConfiguration::create());
    eventEmitter_ = XMRAIDEventEmitter::create();
    isDeviceLocked_ = false;
    isEnterBackground_ = false;
    // The frame at creation is kept because updateLayOutForNewState reports it to the page as the
    // ad's default position.
    defaultFrame_ = frame();
    // This must come before expandedViewController(), which gives expandedControllerDelegate_ to
    // the controller it makes.
    makeProtocolObjects();
    expandedViewController();
    gPageName_.clear();
    gAdPosition_.clear();
    gQueryString_.clear();
    gDomainName_.clear();
    gKeywords_.clear();
    isTimerFired_ = false;
    // A first request may load while the view is not yet visible, which lets a host call load
    // before it adds the view to a window.
    isFirstAdRequest_ = true;
}

// The view owns these delegate objects, and they own their closures. The closures therefore
// capture the view weakly: a strong capture would close a ring of ownership and the view would not
// be destroyed.
void XAdView::makeProtocolObjects() {
    makeAdManagerDelegate();
    const std::weak_ptr<XAdView> weak = weakSelf();
    expandedControllerDelegate_ = std::make_shared<XExpandedViewControllerDelegate>();
    expandedControllerDelegate_->XExpandedViewControllerDidRotate = [weak](XExpandedViewController* controller) {
        if (const auto self = weak.lock()) self->XExpandedViewControllerDidRotate(controller);
    };
    makeMediationInterfaceDelegate();
    makeInAppBrowserDelegate();
    makeComposeDelegates();
    makeEventEditDelegate();
    storeSheetDelegate_ = std::make_shared<platform::StoreProductViewControllerDelegate>();
    storeSheetDelegate_->productViewControllerDidFinish =
        [weak](const std::shared_ptr<platform::StoreProductViewController>& sheet) {
            if (const auto self = weak.lock()) self->productViewControllerDidFinish(sheet);
        };
}

// The managers hear the view through an object that holds it weakly and keeps
// it alive for the length of each callback.
void XAdView::makeAdManagerDelegate() {
    const std::weak_ptr<XAdView> weak = weakSelf();
    adManagerDelegate_ = std::make_shared<XAdManagerDelegate>();
    XAdManagerDelegate& d = *adManagerDelegate_;
    d.refreshAd = [weak] {
        if (const auto self = weak.lock()) self->refreshAd();
    };
    d.adManagerDidLoad = [weak](XAdManager*) {
        if (const auto self = weak.lock()) self->adManagerDidLoad();
    };
    d.adManagerDidReceiveEmptyAd = [weak](XAdManager*) {
        if (const auto self = weak.lock()) self->adManagerDidReceiveEmptyAd();
    };
    d.adManagerDidFailWithError = [weak](std::optional<platform::Error> error) {
        if (const auto self = weak.lock()) self->adManagerDidFailWithError(std::move(error));
    };
    d.adManagerWebViewDidFinishRender = [weak](XAdManager*, std::shared_ptr<platform::WebView> webView) {
        const auto self = weak.lock();
        // With the view gone the answer is true, the same as when the host does not implement the
        // question.
        return self ? self->adManagerWebViewDidFinishRender(webView) : true;
    };
    d.startMediationWithAdView = [weak](std::shared_ptr<XAdManagerAdView>, std::string placementId,
                                        platform::Size size, bool isMediationMandate) {
        const auto self = weak.lock();
        // False means that the view is gone or mediation was refused. True means an attempt was
        // made, including one that has already ended in failure.
        return self && self->startMediationWithAdView(placementId, size, isMediationMandate);
    };
    d.adManagerWebViewOpenCustomURL = [weak](XAdManager*, platform::Url url) {
        if (const auto self = weak.lock()) self->adManagerWebViewOpenCustomURL(url);
    };
    d.adManagerHandleInstreamHTMLAdRequest = [weak](XAdManager*, std::string html) {
        if (const auto self = weak.lock()) self->adManagerHandleInstreamHTMLAdRequest(html);
    };
    // Fills in the remaining operations of the object made above, so it cannot run before
    // adManagerDelegate_ exists.
    makeHostRelays();
}

// The manager's reports that reach the host one to one, each under the name
// of the manager's operation it answers; the manager, frame and click
// address are dropped.
void XAdView::makeHostRelays() {
    const std::weak_ptr<XAdView> weak = weakSelf();
    XAdManagerDelegate& d = *adManagerDelegate_;
    // The host's operation is passed as a pointer to member and looked up at the moment of the
    // report, so a host set or changed after setup is still the one told. The closure keeps the
    // bare name pointer, so the name must be a string literal or outlive the closure in some other
    // way.
    const auto relay = [weak](const char* name, std::function<void(XAdView*)> XAdViewDelegate::*operation) {
        return [weak, name, operation] {
            BZ_LOG_SCOPE_NAMED(name);
            if (const auto self = weak.lock()) self->tellHost(operation);
        };
    };
    const auto relayFromManager = [relay](const char* name,
                                          std::function<void(XAdView*)> XAdViewDelegate::*operation) {
        return [send = relay(name, operation)](XAdManager*) { send(); };
    };
    const auto relayFrame = [relay](const char* name, std::function<void(XAdView*)> XAdViewDelegate::*operation) {
        return [send = relay(name, operation)](platform::Rect) { send(); };
    };
    // tellHost passes the view and nothing else, so the reports that carry a playing time repeat
    // its lookup and its test for an empty operation here.
    const auto relaySeconds = [weak](const char* name,
                                     std::function<void(XAdView*, double)> XAdViewDelegate::*operation) {
        return [weak, name, operation](XAdManager*, double seconds) {
            BZ_LOG_SCOPE_NAMED(name);
            const auto self = weak.lock();
            const auto host = self ? self->delegate() : nullptr;
            // `self` is a strong pointer for the length of the call, so the view outlives a host
            // that lets go of it inside its own callback.
            if (host && (host.get()->*operation)) (host.get()->*operation)(self.get(), seconds);
        };
    };
    d.dismissVastVideoView = relay("dismissVastVideoView", &XAdViewDelegate::interstitialAdDismissed);
    d.dismissVastVideoViewOnMemoryWarning =
        relay("dismissVastVideoViewOnMemoryWarning", &XAdViewDelegate::interstitialAdDismissedOnMemoryWarning);
    d.adDidExpandToFrame = relayFrame("adDidExpandToFrame", &XAdViewDelegate::xAdDidExpand);
    d.adDidCollapseToFrame = relayFrame("adDidCollapseToFrame", &XAdViewDelegate::xAdDidCollapse);
    d.adManagerWillLeaveAppliation =
        relayFromManager("adManagerWillLeaveAppliation", &XAdViewDelegate::xAdViewWillLeaveApplication);
    d.adManagerWillOpenInAppBrowser =
        relayFromManager("adManagerWillOpenInAppBrowser", &XAdViewDelegate::xAdViewWillOpenInInAppBrowser);
    d.adManagerDidCloseInAppBrowser =
        relayFromManager("adManagerDidCloseInAppBrowser", &XAdViewDelegate::xAdViewWillCloseInAppBrowser);
    d.adManagerDidClickOnAdWithURL =
        [send = relay("adManagerDidClickOnAdWithURL", &XAdViewDelegate::xAdViewDidClickOnAd)](
            XAdManager*, std::optional<platform::Url>) { send(); };
    d.prerollDidFinishPlayingWithPlayer = [weak](std::shared_ptr<platform::MoviePlayerController> player) {
        BZ_LOG_SCOPE_NAMED("prerollDidFinishPlayingWithPlayer");
        const auto self = weak.lock();
        const auto host = self ? self->delegate() : nullptr;
        if (host && host->xAdViewPrerollDidFinishWithPlayer) host->xAdViewPrerollDidFinishWithPlayer(self.get(), player);
    };
    d.prerollDidFinishOnMemoryWarning =
        relayFromManager("prerollDidFinishOnMemoryWarning", &XAdViewDelegate::xAdViewDidDismissOnMemoryWarning);
    d.adManagerDidPauseVideo = relaySeconds("adManagerDidPauseVideo", &XAdViewDelegate::xAdViewDidPauseVideo);
    d.adManagerDidResume = relaySeconds("adManagerDidResume", &XAdViewDelegate::xAdViewDidResume);
    d.adManagerDidSkipVideo = relaySeconds("adManagerDidSkipVideo", &XAdViewDelegate::xAdViewDidSkipVideo);
    d.adManagerDidFinishQuartile = [weak](XAdManager*, int quartile) {
        BZ_LOG_SCOPE_NAMED("adManagerDidFinishQuartile");
        const auto self = weak.lock();
        const auto host = self ? self->delegate() : nullptr;
        if (host && host->xAdViewDidFinishQuartile) host->xAdViewDidFinishQuartile(self.get(), quartile);
    };
    d.adManagerDidEnterFullScreen =
        relayFromManager("adManagerDidEnterFullScreen", &XAdViewDelegate::xAdViewDidEnterFullScreen);
    d.adManagerDidExitFullScreen =
        relayFromManager("adManagerDidExitFullScreen", &XAdViewDelegate::xAdViewDidExitFullScreen);
    d.adManagerDidRewind = relayFromManager("adManagerDidRewind", &XAdViewDelegate::xAdViewDidRewind);
}

// The coordinator's reports. The coordinator has one delegate, the last view
// that mediated, while two views may mediate at once: a report naming another
// view goes on to that view, so each view acts only on its own loads. A
// report naming no view is this view's.
namespace {
std::shared_ptr<XAdView> mediationReportTarget(const std::weak_ptr<XAdView>& weak, XAdView* named) {
    const auto self = weak.lock();
    if (!self || !named || named == self.get()) return self;
    // The shared pointer comes back typed as a base class. The static cast down is sound because
    // `named` is already an XAdView pointer. If ownership has run out the lock gives null, and the
    // callers drop the report.
    return std::static_pointer_cast<XAdView>(named->weak_from_this().lock());
}
}  // namespace

// Receipt and failure change the view's own state through mediatedAdDidReceive and
// mediatedAdDidFailWithError. The other reports are sent through the view's manager delegate, so a
// mediated click or close reaches the host by the same path as a manager's.
void XAdView::makeMediationInterfaceDelegate() {
    const std::weak_ptr<XAdView> weak = weakSelf();
    mediationInterfaceDelegate_ = std::make_shared<XMediationInterfaceDelegate>();
    XMediationInterfaceDelegate& d = *mediationInterfaceDelegate_;
    d.XMediationInterfaceAdDidReceiveWithXAdView = [weak](XMediationInterface*, XAdView* named) {
        if (const auto view = mediationReportTarget(weak, named)) view->mediatedAdDidReceive();
    };
    d.XMediationInterfaceAdRequestFailedWithErrorXAdView = [weak](XMediationInterface*,
                                                                  std::optional<platform::Error> error, XAdView* named) {
        if (const auto view = mediationReportTarget(weak, named)) view->mediatedAdDidFailWithError(std::move(error));
    };
    const auto passOn = [weak](const char* name, const char* line,
                               std::function<void(XAdManager*)> XAdManagerDelegate::*operation) {
        // The operation is read from the target view's delegate, not from this view's, so that a
        // report naming another view reaches that view's host.
        return [weak, name, line, operation](XMediationInterface*, XAdView* named) {
            BZ_LOG_SCOPE_NAMED(name);
            const auto view = mediationReportTarget(weak, named);
            if (!view) return;
            BZ_DEBUG_LOG_AS(name, "%s", line);
            const std::function<void(XAdManager*)>& own = (*view->adManagerDelegate_).*operation;
            // The manager pointer may be null, since a teardown drops the manager while mediation
            // can still report. The relays named below ignore this argument.
            if (own) own(view->adManager_.get());
        };
    };
    d.XMediationInterfaceAdWasClickedWithXAdView = [weak](XMediationInterface*, XAdView* named) {
        BZ_LOG_SCOPE_NAMED("XMediationInterfaceAdWasClickedWithXAdView");
        const auto view = mediationReportTarget(weak, named);
        if (!view) return;
        BZ_DEBUG_LOG_AS("XMediationInterfaceAdWasClickedWithXAdView", "Brontal Mediation Network: ad clicked.");
        // Called without a test for empty because makeHostRelays fills this operation during
        // setup. The report carries no click address, hence the empty one.
        view->adManagerDelegate_->adManagerDidClickOnAdWithURL(view->adManager_.get(), std::nullopt);
    };
    d.XMediationInterfaceAdDidCloseWithXAdView =
        passOn("XMediationInterfaceAdDidCloseWithXAdView", "Brontal Mediation Network: ad closed.",
               &XAdManagerDelegate::adManagerDidCloseInAppBrowser);
    d.XMediationInterfaceAdWillPresentWithXAdView =
        passOn("XMediationInterfaceAdWillPresentWithXAdView", "Brontal Mediation Network: opening InAppBrowser.",
               &XAdManagerDelegate::adManagerWillOpenInAppBrowser);
    d.XMediationInterfaceAdWillLeaveApplicationWithXAdView =
        passOn("XMediationInterfaceAdWillLeaveApplicationWithXAdView",
               "Brontal Mediation Network: opening external browser.",
               &XAdManagerDelegate::adManagerWillLeaveAppliation);
}

void XAdView::makeInAppBrowserDelegate() {
    const std::weak_ptr<XAdView> weak = weakSelf();
    inAppBrowserDelegate_ = std::make_shared<XInAppBrowserDelegate>();
    // Needs no view, so it captures none. Presenting the browser can hide the status bar, and a
    // failed page must not leave it hidden.
    inAppBrowserDelegate_->XInAppBrowserDidFailLoadWithError = [](XInAppBrowser*, const platform::Error&) {
        BZ_LOG_SCOPE_NAMED("XInAppBrowserDidFailLoadWithError");
        platform::Application::sharedApplication().setStatusBarHidden(false, platform::kStatusBarAnimationFade);
    };
    inAppBrowserDelegate_->XInAppBrowserClose = [weak](XInAppBrowser*) {
        BZ_LOG_SCOPE_NAMED("XInAppBrowserClose");
        const auto self = weak.lock();
        if (!self) return;
        self->setHidden(false);
        // The browser is dropped before the host is told, so a host that starts something new in
        // its callback finds appBrowserOpen() false.
        self->appBrowser_.reset();
        self->tellHost(&XAdViewDelegate::xAdViewWillCloseInAppBrowser);
    };
    inAppBrowserDelegate_->XInAppBrowserWillLeaveApplication = [weak](XInAppBrowser*) {
        BZ_LOG_SCOPE_NAMED("XInAppBrowserWillLeaveApplication");
        if (const auto self = weak.lock()) self->tellHost(&XAdViewDelegate::xAdViewWillLeaveApplication);
    };
}

// Goes through a shared pointer to the view, which exists from create() until destruction begins.
// setUp is therefore the earliest place to call it.
std::weak_ptr<XAdView> XAdView::weakSelf() {
    return sharedAdView();
}

// The parts are taken down while the members still exist. The weak references held by timers and
// observers have expired by now, so a callback that comes late finds no view and does nothing.
XAdView::~XAdView() {
    BZ_LOG_SCOPE();
    releaseMemory();
    slotConfiguration_.reset();
    gPageName_.clear();
    gAdPosition_.clear();
    gQueryString_.clear();
    gDomainName_.clear();
    gKeywords_.clear();
    if (resizeView_) resizeView_->removeFromSuperview();
    stopEveryObservation();
}

std::string XAdView::brontalZelSDKVersion() {
    BZ_LOG_SCOPE();
    return std::string("Ver ") + BrontalZelSDKVersionString;
}

// Compares the pointer, not the contents. The refresh interval is read from the new configuration
// at once, but a manager already made keeps the one it was given until a load call builds the
// next.
void XAdView::setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
    if (slotConfiguration_ == configuration) return;
    slotConfiguration_ = std::move(configuration);
}

// Setting a player makes the view a preroll: refreshAd then runs no timer, loadAd does not watch
// the connection, and an empty answer is reported as a finished preroll.
void XAdView::setMoviePlayerInstance(std::shared_ptr<platform::MoviePlayerController> player) {
    moviePlayerInstance_ = std::move(player);
    mobileAdSubTypes_ = XMobileAdSubTypePreroll;
}

// An empty function brings back the real check, so redirectCheck_ can be called at all times.
void XAdView::setRedirectCheck(RedirectCheck check) {
    redirectCheck_ = check ? std::move(check) : RedirectCheck(loadSynchronously);
}

// Judged from the ad's subtype, not from whether a page is loaded; a view whose subtype is still
// unknown depends on what isImageOrHTMLSubType says of it.
bool XAdView::isMRAID() const {
    BZ_LOG_SCOPE();
    return isImageOrHTMLSubType(mobileAdSubTypes_);
}

// After a teardown there is no emitter and the state reads as loading. Resize and collapse refuse
// that state, while loadAd lets it pass.
XMRAIDState XAdView::emitterState() const {
    return eventEmitter_ ? eventEmitter_->state() : XMRAIDStateLoading;
}

// No configuration gives 0, which refreshAd treats as refresh switched off.
float XAdView::bannerRefreshInterval() const {
    return slotConfiguration_ ? slotConfiguration_->bannerRefreshInterval : 0.0f;
}

// --- Loading ---

void XAdView::loadWithDomainName(const std::optional<std::string>& domainName,
                                 const std::optional<std::string>& pageName,
                                 const std::optional<std::string>& adPosition,
                                 const std::optional<std::string>& keywords,
                                 const std::optional<std::string>& queryString) {
    // A manager may answer before the load returns, and the host may drop its last reference to
    // the view in that answer. This local pointer holds the view until the method ends; the same
    // line opens the other methods that can reach the host.
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    // Saved before the load because a failure may replace the colour with a background image;
    // adManagerDidLoad puts it back.
    userColor_ = backgroundColor();
    // A load call brings a new manager, whereas the timer and the connection handler go straight
    // to loadAd and reuse the present one.
    makeAdManager();
    // The texts are stored because later reloads, from the timer, a returning connection or a
    // return to the foreground, have no caller to supply them.
    gDomainName_ = orEmpty(domainName);
    gPageName_ = orEmpty(pageName);
    gAdPosition_ = orEmpty(adPosition);
    gKeywords_ = orEmpty(keywords);
    gQueryString_ = orEmpty(queryString);
    platform::systemLog("SDK Version: %s", brontalZelSDKVersion().c_str());
    loadAd();
}

// The shorter forms hand std::nullopt to the full one for what they lack, and the full one stores
// it as empty text.
void XAdView::loadWithDomainNamePageNameAdPositionQueryString(const std::optional<std::string>& domainName,
                                                              const std::optional<std::string>& pageName,
                                                              const std::optional<std::string>& adPosition,
                                                              const std::optional<std::string>& queryString) {
    BZ_LOG_SCOPE();
    loadWithDomainName(domainName, pageName, adPosition, std::nullopt, queryString);
}

void XAdView::loadWithDomainNamePageNameAdPositionKeywords(const std::optional<std::string>& domainName,
                                                           const std::optional<std::string>& pageName,
                                                           const std::optional<std::string>& adPosition,
                                                           const std::optional<std::string>& keywords) {
    BZ_LOG_SCOPE();
    loadWithDomainName(domainName, pageName, adPosition, keywords, std::nullopt);
}

void XAdView::loadWithDomainName(const std::optional<std::string>& domainName,
                                 const std::optional<std::string>& pageName,
                                 const std::optional<std::string>& adPosition) {
    BZ_LOG_SCOPE();
    loadWithDomainName(domainName, pageName, adPosition, std::nullopt, std::nullopt);
}

// The previous manager goes; one that is still inside a call of its own
// keeps itself alive until it returns.
void XAdView::makeAdManager() {
    // The seam is looked up for each new manager, so one set for this view takes effect at its
    // next load call.
    adManager_ = XAdManagerSeam::of(*this)->makeAdManager(sharedAdView(), adManagerDelegate_);
    // A replaced seam may return no manager. The load then stops in loadAd, which tests for that
    // too.
    if (!adManager_) return;
    // Configuration and player are set before the load starts, because the manager may answer
    // while the load call is still running.
    adManager_->setSlotConfiguration(slotConfiguration_);
    if (moviePlayerInstance_) adManager_->setMoviePlayerInstance(moviePlayerInstance_);
}

void XAdView::loadAd() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    platform::systemLog("Starting to load Ad...");
    // Cleared before the checks below, so a new attempt begins with mediation allowed again;
    // adManagerDidFailWithError starts none while mediatedAdDidFailToLoad_ is set.
    isMediationAdServed_ = false;
    mediatedAdDidFailToLoad_ = false;
    isAdLoaded_ = false;

    const XMRAIDState state = emitterState();
    const bool visible = XViewIsVisible(this);
    BZ_DEBUG_LOG("\n\neventEmitterState: %u, isVIewVisible: %d, isFirstAdRequest: %d", static_cast<unsigned>(state),
                 visible, isFirstAdRequest_);
    // An expanded or resized ad is not replaced under the user's finger. Otherwise a visible view
    // loads, and an invisible one loads if the request still counts as the first: visible 0 with
    // first 1 goes on, visible 0 with first 0 stops.
    if (isExpandedOrResized(state) || !(visible || isFirstAdRequest_)) return;

    // After a teardown there is no manager: only a load call brings one.
    const std::shared_ptr<XAdManager> manager = adManager_;
    if (!manager) return;
    // The local pointer keeps the manager alive through this call, even if an answer inside it
    // tears the view down and clears adManager_.
    XAdManagerSeam::of(*this)->loadAd(*manager, gDomainName_, gPageName_, gAdPosition_, gKeywords_, gQueryString_);
    BZ_DEBUG_LOG("\n\nMobileSubTypes: %d, MobileAdTypes: %d", static_cast<int>(mobileAdSubTypes_),
                 static_cast<int>(mobileAdTypes_));
    // Each load registers anew, so the old registration goes first; otherwise one change of
    // connection would start several reloads.
    stopObservingInternetAccess();
    // Prerolls and interstitials are left unwatched, so a returning connection does not replace
    // them.
    if (mobileAdSubTypes_ != XMobileAdSubTypePreroll && mobileAdTypes_ != XMobileAdTypeInterstitial) {
        observeInternetAccess();
    }
}

// The timer's tick. A tick while the request still counts as the first loads nothing; later ticks
// go on to loadAd, which still skips an invisible, expanded or resized ad.
void XAdView::loadAdWithParameters() {
    BZ_LOG_SCOPE();
    if (isFirstAdRequest_) return;
    platform::systemLog("Refreshing the Ad...");
    BZ_DEBUG_LOG("\n\nNot a first request, loading ad");
    loadAd();
}

// --- Refresh timer ---

void XAdView::refreshAd() {
    // Settles the refresh timer in three steps: stop it where refreshing is ruled out, start one
    // where a banner needs it, then clear the flag if no valid timer is left. For a visible banner
    // with an interval of 30 and no timer, the first step is passed over, startRefreshTimer(30)
    // runs, and the last step finds it valid. A second call then changes nothing, as the timer
    // counts as started and the request is no longer the first.
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    const bool visible = XViewIsVisible(this);
    const float interval = bannerRefreshInterval();
    BZ_DEBUG_LOG("\n\nisViewVisible: %d, MobileAdSubTypes: %d, isDeviceLocked: %d, bannerRefreshInterval: %f",
                 visible, static_cast<int>(mobileAdSubTypes_), isDeviceLocked_, static_cast<double>(interval));
    const bool preroll = mobileAdSubTypes_ == XMobileAdSubTypePreroll;
    const bool interstitial = mobileAdTypes_ == XMobileAdTypeInterstitial;

    if (!visible || preroll || interstitial || isDeviceLocked_ || interval == 0.0f) {
        BZ_DEBUG_LOG("\n\nInvalidate refresh timer");
        if (adRefreshTimer_) adRefreshTimer_->invalidate();
        isTimerFired_ = false;
        isDeviceLocked_ = false;
    }

    BZ_DEBUG_LOG("\n\nisTiemrFired: %d, isViewVisible: %d, isFirstAdRequest: %d, MobileAdTypes: %d, "
                 "bannerRefreshInterval: %f",
                 isTimerFired_, visible, isFirstAdRequest_, static_cast<int>(mobileAdTypes_),
                 static_cast<double>(interval));
    // A request marked as first restarts the timer even if one is running, so after a reconnect
    // the new ad gets a full interval. The test for more than 0 keeps a negative interval from
    // starting one.
    if ((!isTimerFired_ || isFirstAdRequest_) && visible && interval > 0.0f && !interstitial && !preroll) {
        BZ_DEBUG_LOG("\n\nstart refresh timer");
        startRefreshTimer(interval);
    }

    // A timer may also have been stopped elsewhere, as when the connection is lost. Checking the
    // timer itself keeps the flag honest; a dead timer that counted as running would block the
    // start of a new one.
    if (!adRefreshTimer_ || !adRefreshTimer_->isValid()) {
        BZ_DEBUG_LOG("\n\nInvalidating the refresh timer");
        isTimerFired_ = false;
    }
}

// The timer counts as started before its immediate fire: a load that fails
// inside the fire brings a refresh decision back here, which must find this
// timer running instead of starting and firing another, without end. The
// fire still sees whether the request counts as a first one, so the fire
// right after the first ad loads nothing.
void XAdView::startRefreshTimer(float interval) {
    // The run loop keeps a scheduled timer going even when its owner lets go, so the old one must
    // be stopped before the pointer is replaced, or both would tick.
    if (adRefreshTimer_) adRefreshTimer_->invalidate();
    const std::weak_ptr<XAdView> weak = weakSelf();
    adRefreshTimer_ = platform::Timer::scheduled(
        static_cast<double>(interval), /*repeats=*/true,
        [weak] {
            if (const auto self = weak.lock()) self->loadAdWithParameters();
        },
        weak);
    isTimerFired_ = true;
    // The fire can run a load whose answers tear the view down and clear adRefreshTimer_. This
    // copy keeps the timer alive until fire() returns.
    const std::shared_ptr<platform::Timer> timer = adRefreshTimer_;
    timer->fire();
    isFirstAdRequest_ = false;
}

// --- Connectivity ---

void XAdView::observeInternetAccess() {
    const std::weak_ptr<XAdView> weak = weakSelf();
    // Registered under the view's address, which stopObservingInternetAccess uses to find it
    // again, while the closure holds the view weakly.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, XInternetAccessChangedNotification, nullptr, [weak](const platform::Notification& notification) {
            if (const auto self = weak.lock()) self->didInternetAccessChange(notification);
        });
}

void XAdView::stopObservingInternetAccess() {
    // loadAd calls this before each registration, the first included, so finding nothing to remove
    // is an ordinary case.
    platform::NotificationCenter::defaultCenter().removeObserver(this, XInternetAccessChangedNotification);
}

void XAdView::didInternetAccessChange(const platform::Notification& notification) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    // A notification without the value gets a text that holds no number, which takes the path for
    // a lost connection.
    const std::string available = notification.userInfo.text(XInternetAccessAvailableKey).value_or("(null)");
    if (platform::intValue(available) != 0) {
        BZ_DEBUG_LOG("\n\nInternet Available");
        // A video kind is left alone; an image, HTML or unknown kind reloads.
        if (!isMRAID() && mobileAdSubTypes_ != XMobileAdSubTypeNone) return;
        BZ_DEBUG_LOG("\n\nInternet available, Reload Ad");
        // Marking the request as first lets the reload pass loadAd's visibility test, and makes
        // the next refresh decision start a new timer.
        isFirstAdRequest_ = true;
        loadAd();
        return;
    }
    BZ_DEBUG_LOG("\n\nInternet is not available, do not load any ad, Invalidate the refresh timer");
    // The stopped timer stays in its pointer. A returning connection marks the request as first,
    // and that is what lets refreshAd replace it.
    isAdLoaded_ = false;
    if (adRefreshTimer_) adRefreshTimer_->invalidate();
}

// --- Notification registrations ---

void XAdView::setOrientationNotification() {
    BZ_LOG_SCOPE();
    const std::weak_ptr<XAdView> weak = weakSelf();
    // The device counts begin and end calls, so the flag makes sure that this view begins once and
    // stopEveryObservation ends once, however often this method is called.
    if (!generatesOrientationNotifications_) {
        platform::Device::currentDevice().beginGeneratingDeviceOrientationNotifications();
        generatesOrientationNotifications_ = true;
    }
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Removing before adding keeps a single registration when the method is called again; two
    // would run the layout twice per turn.
    center.removeObserver(this, platform::kDeviceOrientationDidChangeNotification);
    center.addObserver(this, platform::kDeviceOrientationDidChangeNotification, nullptr,
                       [weak](const platform::Notification&) {
                           if (const auto self = weak.lock()) self->orientatioDidChange();
                       });

    platform::Application& application = platform::Application::sharedApplication();
    // The lock is a system observer with its own registry, apart from the notification center, so
    // it has its own removal here and in stopEveryObservation.
    application.removeSystemObserver(this, platform::kDeviceLockCompleteNotification);
    application.addSystemObserver(this, platform::kDeviceLockCompleteNotification,
                                  [weak] { onDeviceLockcomplete(weak); });
}

void XAdView::setEnterForegroundNotification() {
    BZ_LOG_SCOPE();
    // The kind of ad must be known before this is called: for a view that is not image or HTML at
    // this moment, none of the three events below is watched.
    if (!isMRAID()) return;
    const std::weak_ptr<XAdView> weak = weakSelf();
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Each of the three pairs removes before it adds, so repeated calls do not tear down or reload
    // twice for one event.
    center.removeObserver(this, platform::kApplicationDidEnterBackgroundNotification);
    center.addObserver(this, platform::kApplicationDidEnterBackgroundNotification, nullptr,
                       [weak](const platform::Notification&) {
                           if (const auto self = weak.lock()) self->didEnterBackground();
                       });
    center.removeObserver(this, platform::kApplicationWillEnterForegroundNotification);
    center.addObserver(this, platform::kApplicationWillEnterForegroundNotification, nullptr,
                       [weak](const platform::Notification&) {
                           if (const auto self = weak.lock()) self->didEnterForeground();
                       });
    center.removeObserver(this, platform::kApplicationDidReceiveMemoryWarningNotification);
    center.addObserver(this, platform::kApplicationDidReceiveMemoryWarningNotification, nullptr,
                       [weak](const platform::Notification&) {
                           if (const auto self = weak.lock()) self->didReceiveMemoryWarningNotification();
                       });
}

// Uses the view's address as a key and asks for no reference to the view, which is why the
// destructor can call it. The flag keeps the end call matched to a begin call that was really
// made.
void XAdView::stopEveryObservation() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::Application::sharedApplication().removeSystemObserver(this);
    if (generatesOrientationNotifications_) {
        platform::Device::currentDevice().endGeneratingDeviceOrientationNotifications();
        generatesOrientationNotifications_ = false;
    }
}

// --- Handlers ---

void XAdView::orientatioDidChange() {
    BZ_LOG_SCOPE();
    const std::weak_ptr<XAdView> weak = weakSelf();
    // The view is passed weakly both as the owner of the task and in the closure, so a view
    // destroyed during the short wait is not laid out.
    platform::RunLoop::main().postDelayed(kOrientationLayoutDelay, weak, [weak] {
        if (const auto self = weak.lock()) self->manipulateScreenSize();
    });
}

void XAdView::manipulateScreenSize() {
    BZ_LOG_SCOPE();
    // The subviews are laid out first, so that the frames reported to the page next are those
    // after the turn.
    layoutSubviews();
    updateLayOutForNewState(emitterState());
}

void XAdView::onDeviceScreenLock() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    // Read in three places: refreshAd stops the timer, didEnterForeground accepts it as a reason
    // to reload, and dismissModalView goes on even when the expanded screen has no superview.
    isDeviceLocked_ = true;
    setHidden(false);
    BZ_DEBUG_LOG("\n\nisVastAd: %d", !isMRAID());
    if (!isMRAID()) return;

    // Looks for a web page or an image banner directly inside this view, then tells the host that
    // the browser closes if the ad is also expanded or resized.
    if (firstSubviewOfKind<XWebViewAgent>() || firstSubviewOfKind<XMRAIDBannerView>()) {
        const XMRAIDState state = emitterState();
        BZ_DEBUG_LOG("\n\nEventEmitterState: %d", static_cast<int>(state));
        if (isExpandedOrResized(state) && appBrowser_) {
            BZ_DEBUG_LOG("\n\nClosing inAppBrowser as device is locked");
            // The browser itself stays; going to the background takes it down.
            if (const auto host = delegate(); host && host->xAdViewWillCloseInAppBrowser) {
                host->xAdViewWillCloseInAppBrowser(this);
            }
        }
    }
    if (const auto interstitial = hostingInterstitialController()) {
        BZ_DEBUG_LOG("\n\nDismissing Interstitialview Controller");
        interstitial->dismissViewControllerAnimated(false, nullptr);
    }
}

void XAdView::didEnterBackground() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    // Remembered so that didEnterForeground knows a teardown took place and a new ad is needed.
    isEnterBackground_ = true;
    platform::Application& application = platform::Application::sharedApplication();
    if (application.isStatusBarHidden()) application.setStatusBarHidden(false);
    // Drops the manager, the page and the timer but leaves the request texts, from which
    // didEnterForeground builds the next load.
    releaseMemory();
}

void XAdView::didEnterForeground() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nisDeviceLocked: %d, isEnterBackground: %d", isDeviceLocked_, isEnterBackground_);
    // A reload needs all three: an image or HTML ad, not an interstitial, and a lock or a move to
    // the background before this.
    if (!isMRAID() || mobileAdTypes_ == XMobileAdTypeInterstitial || !(isDeviceLocked_ || isEnterBackground_)) {
        BZ_DEBUG_LOG("\n\n\nEnd not mraid: %d or type is interstitial: %d", isMRAID(),
                     static_cast<int>(mobileAdSubTypes_));
        return;
    }
    BZ_DEBUG_LOG("\n\nRequest for a new ad as applicaiton entered foregrond");
    // The view may not count as visible yet while the application returns; a first request is
    // loaded all the same.
    isFirstAdRequest_ = true;
    isEnterBackground_ = false;
    // Copies: the load stores them again.
    const std::string domainName = gDomainName_;
    const std::string pageName = gPageName_;
    const std::string adPosition = gAdPosition_;
    const std::string keywords = gKeywords_;
    const std::string queryString = gQueryString_;
    // This is the full load call, not loadAd, because the teardown dropped the manager and loadAd
    // stops without one.
    loadWithDomainName(domainName, pageName, adPosition, keywords, queryString);
}

// The teardown comes before the report, so the host hears of it when the parts are gone. The timer
// and the connection observer have gone as well, so nothing here reloads until the host calls load
// or the application returns from the background.
void XAdView::didReceiveMemoryWarningNotification() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    platform::systemLog("Device is low on memory");
    releaseMemory();
    if (const auto host = delegate(); host && host->xAdViewDidDismissOnMemoryWarning) {
        host->xAdViewDidDismissOnMemoryWarning(this);
    }
}

// A null superview means that the view is being taken out of its parent, and the ad is torn down.
// A host that puts the view back must call load again. A move to another parent leaves the ad
// alone.
void XAdView::willMoveToSuperview(const std::shared_ptr<platform::View>& newSuperview) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nMoving to new screen: %p", static_cast<const void*>(newSuperview.get()));
    View::willMoveToSuperview(newSuperview);
    if (newSuperview) return;
    BZ_DEBUG_LOG("\n\nrelease memory");
    releaseMemory();
}

// --- The ad manager's reports ---

// `announcingOperation`, when given, writes the line that the image is set.
void XAdView::applyBackgroundImageFallback(const char* announcingOperation) {
    const std::shared_ptr<platform::Image> image = slotConfiguration_ ? slotConfiguration_->backGroundImage : nullptr;
    // A loaded ad is not given the fallback, and without a configured image the host's colour
    // stays.
    if (!image || isAdLoaded_) return;
    if (announcingOperation) {
        BZ_DEBUG_LOG_AS(announcingOperation,
                        "ZelSDK: Identified background image on slot configuration. Setting it now.");
    }
    // A second failure finds the pattern shown already: the host's colour
    // saved the first time stays, so a later ad gets it back.
    const std::optional<platform::Color> current = backgroundColor();
    const bool patternShown = current && current->pattern() == image;
    if (!patternShown) userColor_ = current;
    setBackgroundColor(platform::Color::patternImage(image));
}

// Ends a successful load, whether the manager's own or a mediated one. If a mediated load has
// failed since loadAd last cleared the flag, success is not reported and the fallback image is
// shown instead.
void XAdView::adManagerDidLoad() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    if (mediatedAdDidFailToLoad_) {
        applyBackgroundImageFallback(__func__);
        return;
    }
    // Set before the host is told, so that anything the host's callback sets off already sees an
    // ad in place and leaves the background alone.
    isAdLoaded_ = true;
    setBackgroundColor(userColor_);
    tellHost(&XAdViewDelegate::xAdViewDidLoad);
    platform::systemLog("ZelSDK: Finished loading the ad successfully.");
}

// An answer without an ad. The fallback is applied last for both kinds, after the host has been
// told.
void XAdView::adManagerDidReceiveEmptyAd() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    platform::systemLog("ZelSDK: Identified an Empty ad response from server.");
    const platform::Error error = makeXAdError(XAdErrorMessage::NoAdRecievedFromServer);
    // A preroll host is waiting to play its own film, so it is told that the preroll has finished
    // and gets its player back. Other kinds get the error. The relay is called untested because
    // setup fills it.
    if (mobileAdSubTypes_ == XMobileAdSubTypePreroll) {
        adManagerDelegate_->prerollDidFinishPlayingWithPlayer(moviePlayerInstance_);
    } else if (const auto host = delegate(); host && host->xAdViewDidFailWithError) {
        host->xAdViewDidFailWithError(this, error);
    }
    applyBackgroundImageFallback(__func__);
}

// Either level switched on (1 or more) turns mediation on; not set and off
// both count as off.
bool XAdView::mediationSwitchIsOn() const {
    // The two levels are joined by "or": global 0 with slot 1 is on, and so is global 1 with slot
    // 0, so a slot cannot switch off what the global setting switches on.
    if (XGlobalConfiguration::sharedInstance().canMediate() >= 1) return true;
    return slotConfiguration_ && slotConfiguration_->canMediate >= 1;
}

// Tries mediation first where it is on, at most once until the next load clears the flag. The
// attempt may fail before startMediationWithAdView returns; that path has then told the host, and
// this one stops. If it is still open, the server's failure is reported as usual.
void XAdView::adManagerDidFailWithError(std::optional<platform::Error> error) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    platform::systemLog("ZelSDK: Failed to load ad from Server.");
    if (mediationSwitchIsOn() && !mediatedAdDidFailToLoad_) {
        // Without a configuration the attempt gets a zero size and no placement.
        const XAdSlotConfiguration* slot = slotConfiguration_.get();
        const platform::Size size = slot ? platform::Size{slot->mediationBannerWidth, slot->mediationBannerHeight}
                                         : platform::Size();
        // The last argument marks this attempt as not mandated; the manager passes its own value
        // when it asks for mediation itself.
        startMediationWithAdView(slot ? slot->mediationPlacementId : std::nullopt, size, false);
    }
    // A mediated failure during the attempt was reported in place of this one.
    if (mediatedAdDidFailToLoad_) return;
    applyBackgroundImageFallback(nullptr);
    if (error) platform::systemLog("ZelSDK: %s", error->localizedDescription.c_str());
    if (const auto host = delegate(); host && host->xAdViewDidFailWithError) {
        host->xAdViewDidFailWithError(this, error);
    }
    // A failed load still settles the timer, so a banner goes on trying at its interval.
    refreshAd();
}

bool XAdView::adManagerWebViewDidFinishRender(const std::shared_ptr<platform::WebView>& webView) {
    BZ_LOG_SCOPE();
    platform::systemLog("webViewDidFinishRender");
    // The host may hold back a page that has finished rendering. A host that does not implement
    // the question lets it be shown.
    const auto host = delegate();
    if (host && host->xAdViewShouldDisplayAdOnWebViewFinishRender) {
        return host->xAdViewShouldDisplayAdOnWebViewFinishRender(this, webView);
    }
    return true;
}

void XAdView::adManagerWebViewOpenCustomURL(const platform::Url& url) {
    BZ_LOG_SCOPE();
    // Having the operation is what counts here. What it returns is not read, and the view does
    // nothing more with the address.
    const auto host = delegate();
    if (host && host->xAdViewShouldHandleCustomURL) {
        host->xAdViewShouldHandleCustomURL(this, url);
        platform::systemLog(
            "CustomURLScheme \"app://\" found. Publisher will handle customURL, Terminating SDK Flow.");
        return;
    }
    platform::systemLog("Publisher did not handle the customURLScheme \"app://\". Ignoring the request.");
}

void XAdView::adManagerHandleInstreamHTMLAdRequest(const std::string& html) {
    BZ_LOG_SCOPE();
    // The view does not render this HTML itself: it goes to the host, and without a host operation
    // it is dropped with a log line.
    const auto host = delegate();
    if (host && host->xAdViewHandleInstreamHTMLAdRequest) {
        host->xAdViewHandleInstreamHTMLAdRequest(this, html);
        return;
    }
    platform::systemLog(
        "ZelSDK: Instream Ad Request detected. Please implement delegate - handleInstreamHTMLAdRequest to retrieve "
        "the html string. Terminating SDK flow.");
}

// --- Mediation ---

bool XAdView::mediatesAsBanner() const {
    // Type, subtype and placement must all agree. The subtype None is accepted here and in
    // mediatesAsInterstitial, so a view whose kind is not known yet is sorted by type and
    // placement alone.
    const bool bannerKind = mobileAdSubTypes_ == XMobileAdSubTypeNone || mobileAdSubTypes_ == XMobileAdSubTypeImage ||
                            mobileAdSubTypes_ == XMobileAdSubTypeRichMediaBanner ||
                            mobileAdSubTypes_ == XMobileAdSubTypeRedirectImageBanner ||
                            mobileAdSubTypes_ == XMobileAdSubTypeRedirectHTMLBanner;
    return mobileAdTypes_ == XMobileAdTypeBanner && bannerKind && placementType_ == XPlacementTypeInline;
}

// A mixture, such as the interstitial type with an inline placement, is neither this nor a banner,
// and startMediationWithAdView refuses it as its third case.
bool XAdView::mediatesAsInterstitial() const {
    const bool interstitialKind = mobileAdSubTypes_ == XMobileAdSubTypeNone ||
                                  mobileAdSubTypes_ == XMobileAdSubTypeRichMediaInterstitial ||
                                  mobileAdSubTypes_ == XMobileAdSubTypeVideoInterstitial ||
                                  mobileAdSubTypes_ == XMobileAdSubTypeRedirectInterstitial;
    return mobileAdTypes_ == XMobileAdTypeInterstitial && interstitialKind &&
           placementType_ == XPlacementTypeInterstitial;
}

// Tells the host why no attempt was made. mediatedAdDidFailToLoad_ is left alone, since that flag
// stands for an attempt that failed.
void XAdView::refuseMediation(XAdErrorMessage message) {
    if (const auto host = delegate(); host && host->xAdViewDidFailWithError) {
        host->xAdViewDidFailWithError(this, makeXAdError(message));
    }
}

// Sorts the view as banner or interstitial, finds the starter and hands it a filled request.
// Returns false when the attempt was refused and the host was given the reason, true when an
// attempt was made, even if it ended at once because the starter is missing.
bool XAdView::startMediationWithAdView(const std::optional<std::string>& placementId, platform::Size size,
                                       bool isMediationMandate) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    XAdViewMediationStarter::Request request;
    if (mediatesAsBanner()) {
        platform::systemLog("ZelSDK: Mediating for Banner AdRequest");
        // The starter gets 0 for a banner and 1 for an interstitial. The choice of browser is
        // filled in for banners alone.
        request.xMediationType = 0;
        request.shouldOpenInAppBrowser = slotConfiguration_ && slotConfiguration_->shouldOpenClickThroughURLInAppBrowser;
    } else if (mediatesAsInterstitial()) {
        const auto host = pDelegate();
        // An interstitial needs a hosting object, an operation to ask it with, and the answer yes.
        // If one of the three is lacking, the attempt is refused before anything is started.
        if (!host || !host->isRequiredDelegateImplementedByPublisher || !host->isRequiredDelegateImplementedByPublisher()) {
            const XAdErrorMessage refusal = XAdErrorMessage::MediationInterstitialDidLoadMissing;
            platform::systemLog("%s", xAdErrorEntry(refusal).text);
            refuseMediation(refusal);
            return false;
        }
        platform::systemLog("ZelSDK: Mediating for Interstitial AdRequest");
        request.xMediationType = 1;
    } else {
        refuseMediation(XAdErrorMessage::MediationPrerollNotSupported);
        return false;
    }
    // The starter is made through its registered name, so this code does not depend on the
    // mediation library being linked. An empty result means that the registry could not supply
    // one.
    const auto starter =
        platform::ClassRegistry::shared().instantiate<XAdViewMediationStarter>(XAdViewMediationStarter::kRegisteredName);
    if (!starter) {
        // The outcome of a sibling whose classes are missing, never silence.
        platform::systemLog("%s", kMediationNotAvailableMessage);
        // Takes the same path as a failure reported by the network, so the flag, the fallback
        // image, the timer and the host are all dealt with.
        mediatedAdDidFailWithError(makeXAdError(XAdErrorMessage::MediationClassesMissing));
        return true;
    }
    request.delegate = mediationInterfaceDelegate_;
    request.isMediationMandate = isMediationMandate;
    request.slotConfiguration = slotConfiguration_;
    request.placementId = placementId;
    request.size = size;
    // May be null when no window has a root controller; it is passed on as it is.
    request.rootViewController = getRootViewController();
    platform::systemLog("Initializing Mediation Network.");
    // The strong pointer that keeps the view alive here is also the one handed to the starter.
    starter->startMediation(keepAlive, request);
    return true;
}

// Settles the timer, then ends like a manager's own success: adManagerDidLoad sets the flag,
// restores the colour and tells the host.
void XAdView::mediatedAdDidReceive() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE_NAMED("XMediationInterfaceAdDidReceiveWithXAdView");
    platform::systemLog("Brontal Mediation Network: ad retrieved successfully.");
    refreshAd();
    adManagerDidLoad();
}

void XAdView::mediatedAdDidFailWithError(std::optional<platform::Error> error) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE_NAMED("XMediationInterfaceAdRequestFailedWithErrorXAdView");
    // Set before anything else, because adManagerDidFailWithError may be waiting for
    // startMediationWithAdView to return and reads this flag to learn that the host is being told
    // here.
    mediatedAdDidFailToLoad_ = true;
    platform::systemLog("Brontal Mediation Network: Failed to retrieve ad.");
    refreshAd();
    applyBackgroundImageFallback(nullptr);
    if (const auto host = delegate(); host && host->xAdViewDidFailWithError) {
        host->xAdViewDidFailWithError(this, std::move(error));
    }
}

// --- Rich-media container: layout ---

platform::Size XAdView::calculateScreenSizeIncludingStatusBar(bool /*includingStatusBar*/) const {
    BZ_LOG_SCOPE();
    // The argument is not read: either value gives the size of the full screen.
    platform::Size size = platform::Screen::mainScreen().bounds().size;
    const bool landscape = platform::isLandscape(platform::Application::sharedApplication().statusBarOrientation());
    // Before 8.0 the system gives the screen's bounds for portrait whichever way the device is
    // held, so the sides are swapped in landscape: 320 by 480 becomes 480 by 320. From 8.0 on the
    // bounds already follow the turn.
    if (!systemVersionAtLeast("8.0") && landscape) std::swap(size.width, size.height);
    return size;
}

// Works out where the ad is and whether it can be seen, and sends that to the page through the
// emitter. The state given is used for the sums alone; callers change the emitter's own state
// themselves.
void XAdView::updateLayOutForNewState(unsigned state) {
    BZ_LOG_SCOPE();
    const platform::Size screen = calculateScreenSizeIncludingStatusBar(false);
    const platform::Size maxSize = screen;
    const std::shared_ptr<platform::WebView> webView = webViewInstance();
    platform::Rect defaultPosition = defaultFrame_;
    // An inline ad is measured by its web view, an interstitial by this whole view. Without a web
    // view the inline position is empty.
    platform::Rect currentPosition = webView ? webView->frame() : platform::Rect::zero();
    if (placementType_ == XPlacementTypeInterstitial) currentPosition = frame();
    bool viewable = false;

    BZ_DEBUG_LOG("\n\nPlacementType: %d", static_cast<int>(placementType_));
    if (placementType_ == XPlacementTypeInline || placementType_ == XPlacementTypeInterstitial) {
        // An expanded ad covers the screen, so its position is the screen and it counts as
        // viewable without further tests.
        if (state == XMRAIDStateExpanded) {
            currentPosition = platform::Rect(0, 0, screen.width, screen.height);
            viewable = true;
        } else {
            const platform::Rect screenArea(0, 0, maxSize.width, maxSize.height);
            // Being in a window and not hidden is not enough: on a 320 by 480 screen, a position
            // of (0, 500) with size 320 by 50 lies below the edge and is not viewable.
            viewable = window() && !isHidden() && screenArea.intersects(currentPosition);
        }
    } else {
        // A placement that is neither inline nor interstitial reports the screen as its default,
        // nothing as its current position, and stays not viewable.
        defaultPosition = platform::Rect(0, 0, screen.width, screen.height);
        currentPosition = platform::Rect::zero();
    }
    // The browser lies over the ad, so this overrides every case above, expanded included.
    if (appBrowserOpen()) viewable = false;
    BZ_DEBUG_LOG("\n\ncan open app browser: %d", viewable);

    // The copy keeps the emitter alive through the calls below should one of them lead to a
    // teardown. After a teardown there is none, and nothing is sent.
    const std::shared_ptr<XMRAIDEventEmitter> emitter = eventEmitter_;
    if (!emitter) return;
    BZ_DEBUG_LOG("\n\nSetting screen size");
    emitter->setScreenSize(screen, webView);
    BZ_DEBUG_LOG("\n\nSetting maxSize");
    emitter->setMaxSize(maxSize, webView);
    BZ_DEBUG_LOG("\n\nSetting default frame");
    emitter->setDefaultPosition(defaultPosition, webView);
    BZ_DEBUG_LOG("\n\nSetting current Frame");
    emitter->setCurrentPosition(currentPosition, webView);
    BZ_DEBUG_LOG("\n\nSetting viewable");
    // Sent last, so a page that reacts to becoming viewable can already read the sizes and
    // positions that go with it.
    emitter->setViewable(viewable, webView);
}

// Tells whether the browser is on screen now. An instance alone proves nothing, since
// openUrlInBrowser makes one before it knows where the address will open.
bool XAdView::appBrowserOpen() const {
    BZ_LOG_SCOPE();
    if (!appBrowser_) {
        BZ_DEBUG_LOG("\n\ncannot Open AppBrowser as appBrowser instance is nil");
        return false;
    }
    // Asking a controller for its view loads the view, so isViewLoaded() must be tested first;
    // otherwise this question would build the browser's interface.
    if (!appBrowser_->isViewLoaded() || !appBrowser_->view()->superview()) {
        BZ_DEBUG_LOG("\n\nCannot open appBrowser as superview is not available");
        return false;
    }
    BZ_DEBUG_LOG("\n\nAppBrowser is good to open");
    return true;
}

// Climbs the responder chain from this view and takes the first controller it meets. The view
// itself stays in the banner while its page is expanded, so the result is the banner's controller,
// not the expanded one. Null when the chain holds no controller.
std::shared_ptr<platform::ViewController> XAdView::currentViewController() const {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    for (std::shared_ptr<platform::Responder> next = nextResponder(); next; next = next->nextResponder()) {
        if (auto controller = std::dynamic_pointer_cast<platform::ViewController>(next)) {
            BZ_DEBUG_LOG("\n\n\nEnd as view controller found and returning view controller: %s", __func__);
            return controller;
        }
    }
    BZ_DEBUG_LOG("\n\n\nEnd: %s", __func__);
    return nullptr;
}

// --- Rich-media container: the parts, made on first use ---

const std::shared_ptr<XExpandedViewController>& XAdView::expandedViewController() {
    // Asking makes a new controller if a collapse or a teardown has dropped the last. Code that
    // must not create one, such as the teardown, reads expandedViewController_ directly.
    if (!expandedViewController_) {
        expandedViewController_ = XExpandedViewController::create();
        expandedViewController_->setDelegate(expandedControllerDelegate_);
    }
    return expandedViewController_;
}

// The opaque black ground hides what lies behind the page. The container outlives a collapse and
// is used again by the next expand; a teardown drops it.
const std::shared_ptr<platform::View>& XAdView::expandView() {
    if (!expandView_) {
        expandView_ = platform::View::create(platform::Screen::mainScreen().bounds());
        expandView_->setAutoresizesSubviews(true);
        expandView_->setAutoresizingMask(kFollowsEveryMargin);
        expandView_->setBackgroundColor(platform::Color::blackColor());
        expandView_->setOpaque(true);
        expandView_->setUserInteractionEnabled(true);
        BZ_DEBUG_LOG("\n\nExpand view Created");
    }
    return expandView_;
}

// The view owns the button, so the button's action holds the view weakly. The size taken here is
// provisional: setCustomCloseButton measures again once the image is set or removed.
const std::shared_ptr<platform::Button>& XAdView::closeButton() {
    if (!closeButton_) {
        closeButton_ = platform::Button::buttonWithType(platform::kButtonTypeCustom);
        closeButton_->setAutoresizingMask(kStaysTopRight);
        closeButton_->sizeToFit();
        const std::weak_ptr<XAdView> weak = weakSelf();
        closeButton_->addTarget(
            weak,
            [weak](platform::Control&) {
                if (const auto self = weak.lock()) self->closeButtonPressed();
            },
            platform::kControlEventTouchUpInside);
        closeButton_->setAccessibilityLabel("Close Interstitial Ad");
    }
    BZ_DEBUG_LOG("\n\nClose Button Instance: %p", static_cast<const void*>(closeButton_.get()));
    return closeButton_;
}

// With no autoresizing the box keeps the rectangle that resizeAd worked out when its parent
// changes size. It is made once and kept: collapse and teardown detach it but do not drop it.
const std::shared_ptr<platform::View>& XAdView::resizeView() {
    BZ_DEBUG_LOG("\n\nresizeView: %p", static_cast<const void*>(resizeView_.get()));
    if (!resizeView_) {
        resizeView_ = platform::View::create();
        resizeView_->setBackgroundColor(platform::Color::clearColor());
        resizeView_->setOpaque(false);
        resizeView_->setAutoresizesSubviews(true);
        resizeView_->setAutoresizingMask(platform::kViewAutoresizingNone);
        BZ_DEBUG_LOG("\n\nResizeView created");
    }
    return resizeView_;
}

// Transparent, so it takes the taps while the page draws whatever close mark the user sees.
const std::shared_ptr<platform::Control>& XAdView::resizeCloseControl() {
    BZ_DEBUG_LOG("\n\nResizeCloseControl: %p", static_cast<const void*>(resizeCloseControl_.get()));
    if (!resizeCloseControl_) {
        resizeCloseControl_ =
            platform::Control::create(platform::Rect(0, 0, kResizeCloseControlSide, kResizeCloseControlSide));
        resizeCloseControl_->setBackgroundColor(platform::Color::clearColor());
        resizeCloseControl_->setOpaque(false);
        const std::weak_ptr<XAdView> weak = weakSelf();
        resizeCloseControl_->addTarget(
            weak,
            [weak](platform::Control&) {
                // The empty rectangle is a placeholder, as collapseToFrame does not read its
                // frame.
                if (const auto self = weak.lock()) self->collapseToFrame(platform::Rect::zero());
            },
            platform::kControlEventTouchUpInside);
        BZ_DEBUG_LOG("\n\nClose Control created");
    }
    return resizeCloseControl_;
}

// --- Rich-media container: the page's commands ---

std::shared_ptr<platform::WebView> XAdView::adoptWebViewOf(const AgentPtr& agent) {
    // The page that sent the command becomes the one that later layout reports and scripts go to.
    // Without an agent the view has no web view.
    webViewInstance_ = agent ? agent->webView() : nullptr;
    return webViewInstance();
}

void XAdView::handleInitMRAIDAdWithWebView(const AgentPtr& agent,
                                           const std::shared_ptr<XMRAIDEventEmitter>& emitter) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    // Emitter and web view must be stored before the layout call, which reads both from the
    // members. The emitter made in setUp is replaced by the one that belongs to this page.
    eventEmitter_ = emitter;
    adoptWebViewOf(agent);
    updateLayOutForNewState(XMRAIDStateDefault);
}

void XAdView::setExpandPropertiesWithDict(const XMRAIDExpandProperties& properties) {
    BZ_LOG_SCOPE();
    // The properties are meant for the object that hosts this view; the view keeps no copy, and
    // without such an object they are dropped.
    if (const auto hosting = pDelegate(); hosting && hosting->expandPropertiesChnaged) {
        hosting->expandPropertiesChnaged(properties);
    }
}

// With nothing to present the expanded container from, an expand would take
// the ad out of the banner and show nothing: it is refused before anything moves.
bool XAdView::canPresentExpandedView() {
    // These are the two cases presentModalView can deal with: the expanded screen is already up,
    // or there is a controller to present it from.
    if (expandedViewController()->view()->superview() || currentViewController()) return true;
    platform::systemLog("%s", kNoPresenterMessage);
    return false;
}

// Moves the page out of the banner into the full-screen container, presents that, then tells the
// host and the page. The frame and the orientation flag are not read. False means that nothing was
// moved. A resized ad may be expanded directly.
bool XAdView::expandToFrame(const platform::Rect& /*frame*/, bool isCustomClose, bool /*isOrientationAllowed*/,
                            const AgentPtr& agent) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    const XMRAIDState state = emitterState();
    if (state == XMRAIDStateHidden || state == XMRAIDStateExpanded) return false;
    if (!canPresentExpandedView()) return false;

    const std::shared_ptr<platform::WebView> webView = adoptWebViewOf(agent);
    const std::shared_ptr<platform::View> container = expandView();
    if (webView) {
        // Adding a view to a new parent takes it out of the old one, so the banner or the resize
        // box needs no separate step. The frame is set afterwards because it is measured in the
        // new parent.
        container->addSubview(webView);
        webView->setFrame(container->bounds());
    }
    container->setFrame(expandedViewController()->view()->bounds());
    // The button is placed from the container's width, so this must follow the line that sets the
    // container's frame.
    setCustomCloseButton(isCustomClose);
    BZ_DEBUG_LOG("\n\npresenting expand view modally");
    presentModalView(container);
    tellHost(&XAdViewDelegate::xAdDidExpand);
    // Closing, clicking and loading all read the state from the emitter, so from here on they
    // treat the ad as expanded.
    if (const auto emitter = eventEmitter_) emitter->setState(XMRAIDStateExpanded, webView);
    updateLayOutForNewState(XMRAIDStateExpanded);
    return true;
}

void XAdView::setCustomCloseButton(bool isCustomClose) {
    BZ_LOG_SCOPE();
    const std::shared_ptr<platform::Button> button = closeButton();
    const std::shared_ptr<platform::View> container = expandView();
    BZ_DEBUG_LOG("\n\nCustomClose: %d", isCustomClose);
    // A page that draws its own close mark takes the image away, not the button: it stays in the
    // container in front of the page and still takes taps.
    if (isCustomClose) {
        BZ_DEBUG_LOG("\n\nSDK will not provide the close button");
        button->setBackgroundColor(platform::Color::clearColor());
        button->setImage(nullptr, platform::kControlStateNormal);
    } else {
        BZ_DEBUG_LOG("\n\nSDK will provide the close button");
        button->setImage(XBundleManager::closeButtonImage(), platform::kControlStateNormal);
    }
    button->sizeToFit();
    const platform::Size size = button->frame().size;
    // Set after sizeToFit, since the position depends on the final width: in a container 320 wide,
    // a button 30 wide goes to x 290, y 8.
    button->setFrame(platform::Rect(container->bounds().width() - size.width, kCloseButtonTop, size.width,
                                    size.height));
    BZ_DEBUG_LOG("\n\nAdding close button to expandedView");
    container->addSubview(button);
    BZ_DEBUG_LOG("\n\nBringing SubView to topmost layer");
    container->bringSubviewToFront(button);
}

void XAdView::presentModalView(const std::shared_ptr<platform::View>& view) {
    BZ_LOG_SCOPE();
    const std::shared_ptr<XExpandedViewController> controller = expandedViewController();
    const std::shared_ptr<platform::View> controllerView = controller->view();
    controllerView->addSubview(view);
    BZ_DEBUG_LOG("\n\nExpanded view controller - superview: %p",
                 static_cast<const void*>(controllerView->superview().get()));
    // If the expanded screen is already up, adding the view was all there was to do. Stopping here
    // avoids a second presentation and keeps statusBarHidden_ from being overwritten with the
    // hidden state that the first one caused.
    if (controllerView->superview()) return;

    platform::Application& application = platform::Application::sharedApplication();
    // Remembered so that the way back shows the status bar again where it was showing before.
    statusBarHidden_ = application.isStatusBarHidden();
    const std::shared_ptr<platform::ViewController> owner = currentViewController();
    if (!owner) {
        platform::systemLog("%s", kNoPresenterMessage);
        return;
    }
    if (!statusBarHidden_) {
        BZ_DEBUG_LOG("\n\nHide the status bar");
        application.setStatusBarHidden(true, platform::kStatusBarAnimationFade);
    }
    // The presenting call with a completion is used from 6.0 on, the older modal call below that.
    if (systemVersionAtLeast("6.0")) {
        owner->presentViewController(controller, true, nullptr);
    } else {
        owner->presentModalViewController(controller, true);
    }
    BZ_DEBUG_LOG("\n\nexpandedviewcontroller presented modally on rootviewcontroller");
}

// Undoes presentModalView: takes the view out of the expanded screen and, if that leaves the
// screen empty, brings back the status bar and dismisses the controller.
void XAdView::dismissModalView(const std::shared_ptr<platform::View>& view, bool animated) {
    BZ_LOG_SCOPE();
    const std::shared_ptr<XExpandedViewController> controller = expandedViewController();
    const std::shared_ptr<platform::View> controllerView = controller->view();
    // An expanded screen that is not up needs no dismissal. After a device lock the missing
    // superview is not taken as proof, and the dismissal goes on.
    if (!controllerView->superview() && !isDeviceLocked_) {
        BZ_DEBUG_LOG("\n\n\nEnd expanded view is nil when device is unlocked: %s", __func__);
        return;
    }
    // The view is removed only if it sits in this controller, so a container that was never
    // presented, or sits elsewhere, is left where it is.
    if (view && view->superview() == controllerView) {
        BZ_DEBUG_LOG("\n\nremoving expandedviewcontroller from superview");
        view->removeFromSuperview();
    }
    // While another view is still inside, the screen must stay up for it, so the last view to
    // leave is the one that closes it.
    if (!controllerView->subviews().empty()) {
        BZ_DEBUG_LOG("\n\n\nEnd Expanded view controller has child views: %s", __func__);
        return;
    }
    // The flag holds what presentModalView found, so a bar the application had hidden itself stays
    // hidden.
    if (!statusBarHidden_) {
        BZ_DEBUG_LOG("\n\nHide the status bar");
        platform::Application::sharedApplication().setStatusBarHidden(false, platform::kStatusBarAnimationFade);
    }
    controller->dismissViewControllerAnimated(animated, nullptr);
    BZ_DEBUG_LOG("\n\nDismissing modally presented expandedviewcontroller");
}

// Returns the page to the banner at the banner's full size. Adding it here also removes it from
// the expanded container or the resize box.
void XAdView::putWebViewBack() {
    const std::shared_ptr<platform::WebView> webView = webViewInstance();
    if (!webView) return;
    webView->setFrame(bounds());
    addSubview(webView);
}

// Returns true when the ad was closed or put back. An inline ad is handled here, an interstitial
// is handed to the object that hosts it, and another placement gives false.
bool XAdView::collapseToFrame(const platform::Rect& /*frame*/) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nPlacementType: %d", static_cast<int>(placementType_));
    if (placementType_ == XPlacementTypeInterstitial) {
        // The view cannot close the controller it sits in as a collapse, so without a host
        // operation to do it the answer is false.
        const auto hosting = pDelegate();
        if (!hosting || !hosting->XInterstitialAdDidClose) return false;
        hosting->XInterstitialAdDidClose(this);
        return true;
    }
    return placementType_ == XPlacementTypeInline && collapseInline();
}

// Puts an expanded or resized page back into the banner and resets the state. In the default state
// no view moves, but layout and state are sent to the page again and the result is still true.
bool XAdView::collapseInline() {
    const XMRAIDState state = emitterState();
    // A view that has been torn down has no emitter and reads as loading, so a late close command
    // ends here.
    if (state == XMRAIDStateLoading || state == XMRAIDStateHidden) return false;
    if (state == XMRAIDStateExpanded) {
        manipulateScreenSize();
        putWebViewBack();
        dismissModalView(expandView(), false);
        tellHost(&XAdViewDelegate::xAdDidCollapse);
        // The next expand gets a new controller, without the rotation settings that
        // setOrientationPropertiesWith gave this one. The container in expandView_ is kept.
        expandedViewController_.reset();
        BZ_DEBUG_LOG_AS("collapseToFrame", "\n\nRemoved expanded view controller");
    } else if (state == XMRAIDStateResized) {
        // The box is only detached, and the next resize uses it again with a new frame.
        resizeView()->removeFromSuperview();
        putWebViewBack();
        BZ_DEBUG_LOG_AS("collapseToFrame",
                        "\n\nRemoved the resized view from webview and readded the webview to xadview");
    }
    updateLayOutForNewState(XMRAIDStateDefault);
    if (const auto emitter = eventEmitter_) emitter->setState(XMRAIDStateDefault, webViewInstance());
    BZ_DEBUG_LOG_AS("collapseToFrame", "\n\nResetted the xadview to default state");
    return true;
}

// The button is taken out of the container as it is dropped, so the next
// expand shows only the button it makes.
void XAdView::closeButtonPressed() {
    // Serves the button on the expanded screen, while collapseToFrame serves the page's command.
    // This path keeps the expanded controller for the next expand and drops the button instead.
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nDismissing the expandView");
    dismissModalView(expandView(), false);
    BZ_DEBUG_LOG("\n\nAdding the webview back to the controller");
    manipulateScreenSize();
    putWebViewBack();
    BZ_DEBUG_LOG("\n\nSetting default state for the webview");
    if (const auto emitter = eventEmitter_) emitter->setState(XMRAIDStateDefault, webViewInstance());
    updateLayOutForNewState(XMRAIDStateDefault);
    // The member is read directly, because closeButton() would make a new button just to remove
    // it.
    if (closeButton_) closeButton_->removeFromSuperview();
    closeButton_.reset();
    setHidden(false);
    tellHost(&XAdViewDelegate::xAdDidCollapse);
}

void XAdView::setOrientationPropertiesWith(const XMRAIDOrientationProperties& properties, const AgentPtr& agent) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    adoptWebViewOf(agent);
    const std::shared_ptr<XExpandedViewController> controller = expandedViewController();
    // Applies to the expanded controller, which this call creates if need be, so a page may set
    // its orientation rules before it expands.
    controller->setAllowRotation(properties.allowOrientationChange);
    if (placementType_ == XPlacementTypeInline) {
        if (properties.forceOrientation == XMRAIDForceOrientationPortrait) {
            controller->forceRotateToInterfaceOrientation(platform::kInterfaceOrientationPortrait);
        } else if (properties.forceOrientation == XMRAIDForceOrientationLandscape) {
            // The property does not say which landscape, so one side has to be picked. A value
            // that is neither portrait nor landscape forces nothing.
            controller->forceRotateToInterfaceOrientation(platform::kInterfaceOrientationLandscapeLeft);
        }
    }
    if (const auto hosting = pDelegate(); hosting && hosting->setOrientationPropertiesWith) {
        hosting->setOrientationPropertiesWith(properties);
    }
    updateLayOutForNewState(emitterState());
}

// The agent is not read: the web view adopted by an earlier command is the one measured.
void XAdView::updateCurrentPositionOfWebView(const AgentPtr& /*agent*/) {
    BZ_LOG_SCOPE();
    updateLayOutForNewState(emitterState());
}

void XAdView::XExpandedViewControllerDidRotate(XExpandedViewController* controller) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    const long angle = orientationAngle(controller ? controller->interfaceOrientation() : 0);
    if (eventEmitter_) updateLayOutForNewState(emitterState());
    // From version 5 on the script is not run. On older systems the page is given the angle by
    // hand: landscape right gives 90, so window.orientation reads 90 and the page then gets its
    // event.
    if (platform::Device::currentDevice().systemMajorVersion() >= 5) return;
    if (const auto webView = webViewInstance()) webView->evaluateJavaScript(platform::formatC(kOrientationScriptFormat, angle));
}

void XAdView::setCloseButtonImageWithImageNamed(const std::string& name) {
    BZ_LOG_SCOPE();
    const std::shared_ptr<platform::Button> button = closeButton();
    button->setImage(platform::Image::named(name), platform::kControlStateNormal);
    button->sizeToFit();
}

void XAdView::removeCloseButtonFromSuperView() {
    BZ_LOG_SCOPE();
    // Works on its own list, since removing a subview changes the view's list. Every button placed
    // directly in this view goes, not just a close button.
    const std::vector<std::shared_ptr<platform::View>> content = subviews();
    for (const auto& subview : content) {
        if (subview->isKindOf<platform::Button>()) subview->removeFromSuperview();
    }
}

// Runs one of the host's operations if there is a host and it has filled that operation in. The
// local pointer keeps the host's delegate alive during the call; the view's own life is the
// caller's concern, which is why callers hold keepAlive.
void XAdView::tellHost(std::function<void(XAdView*)> XAdViewDelegate::*operation) {
    const std::shared_ptr<XAdViewDelegate> host = delegate();
    if (host && (host.get()->*operation)) (host.get()->*operation)(this);
}

// --- Resize ---

platform::Rect XAdView::resizeViewMaxRect() {
    BZ_LOG_SCOPE();
    const platform::Size screen = calculateScreenSizeIncludingStatusBar(false);
    const std::shared_ptr<platform::ViewController> owner = currentViewController();
    // Without a controller the area is empty.
    platform::Rect area = owner ? owner->view()->bounds() : platform::Rect::zero();
    const platform::Application& application = platform::Application::sharedApplication();
    const platform::Rect statusBar = application.statusBarFrame();
    // The status bar is taken off when the controller's view fills the screen and a bar is
    // showing; a smaller view is taken as it is. In portrait, an area of 320 by 480 with a bar 20
    // high becomes 320 by 460 starting at y 20.
    if (area.size == screen && !(statusBar == platform::Rect::zero())) {
        const bool portrait = platform::isPortrait(application.statusBarOrientation());
        const double inset = portrait ? statusBar.height() : statusBar.width();
        area.origin.y += inset;
        area.size.height -= inset;
    }
    return area;
}

std::shared_ptr<platform::View> XAdView::resizeViewSuperview() const {
    BZ_LOG_SCOPE();
    const std::shared_ptr<platform::ViewController> root = getRootViewController();
    return root ? root->view() : nullptr;
}

// Refusals go to the page that asked, not to the host. With no emitter there is no page to tell.
void XAdView::reportResizeError(const char* message) {
    if (const auto emitter = eventEmitter_) emitter->reportErrorMessage(message, kResizeAction, webViewInstance());
}

// A refusal writes its own exit line in place of the plain one.
void XAdView::resizeAd(const std::optional<XMRAIDResizeProperties>& properties) {
    // Works through the refusals first and moves nothing until all of them are passed, so a page
    // that gets an error still sits where it was.
    const auto keepAlive = sharedAdView();
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    const std::shared_ptr<platform::ViewController> owner = currentViewController();
    const std::shared_ptr<platform::View> host = owner ? owner->view() : nullptr;
    BZ_DEBUG_LOG("\n\nResizeViewSuperView: %p", static_cast<const void*>(host.get()));
    if (!host) {
        BZ_DEBUG_LOG("\n\n\nEnd Unable to determine superview for resize container view: %s", __func__);
        reportResizeError("Unable to determine superview for resize container view.");
        return;
    }
    BZ_DEBUG_LOG("\n\nPlacementType: %d", static_cast<int>(placementType_));
    if (placementType_ == XPlacementTypeInterstitial) {
        BZ_DEBUG_LOG("\n\n\nEnd Cannot Resize Ad when PlacementType is Interstitial: %s", __func__);
        reportResizeError("Cannot Resize Ad when PlacementType is Interstitial");
        return;
    }
    const XMRAIDState state = emitterState();
    BZ_DEBUG_LOG("\n\nEventEmitter State: %d", static_cast<int>(state));
    // The resized state is not refused here or below, so a page may resize again; the same box is
    // given a new frame.
    if (state == XMRAIDStateLoading || state == XMRAIDStateHidden) {
        BZ_DEBUG_LOG("\n\n\nEnd Can not resize while loading or hidden: %s", __func__);
        reportResizeError("Can not resize while loading or hidden.");
        return;
    }
    if (state == XMRAIDStateExpanded) {
        BZ_DEBUG_LOG("\n\n\nEnd Can not resize while view is Already expanded: %s", __func__);
        reportResizeError("Can not resize while view is Already expanded .");
        return;
    }

    // Without properties every value reads as zero.
    XMRAIDResizeProperties asked{0, 0, 0, 0, 0, false};
    if (properties) asked = *properties;
    const platform::Size size{static_cast<double>(asked.width), static_cast<double>(asked.height)};
    if (size.width == 0 && size.height == 0) {
        BZ_DEBUG_LOG("\n\n\nEnd Size required in resizeProperties: %s", __func__);
        reportResizeError("Size required in resizeProperties.");
        return;
    }
    const platform::Rect area = resizeViewMaxRect();
    // Both sides must reach the area for a refusal. With an area of 320 by 460, a request for 320
    // by 460 is refused, while 400 by 100 goes on and is trimmed to 320 by 100 unless it may lie
    // off screen.
    if (size.width >= area.width() && size.height >= area.height()) {
        BZ_DEBUG_LOG("\n\n\nEnd Size must be smaller than the max size: %s", __func__);
        reportResizeError("Size must be smaller than the max size.");
        return;
    }

    // Turns the banner's top left corner into the controller view's coordinates, so the page's
    // offsets count from the banner. A banner at (0, 430) with offsets 10 and -200 and a size of
    // 300 by 250 gives a rectangle at (10, 230). The banner stays in place during a resize, so a
    // second resize counts from the same corner.
    const platform::Point origin = convertPointToView(bounds().origin, host.get());
    platform::Rect rectangle(origin.x + static_cast<double>(asked.offsetX),
                             origin.y + static_cast<double>(asked.offsetY), size.width, size.height);
    BZ_DEBUG_LOG("\n\nAllowOffScreen: %d", asked.allowOffscreen);
    if (!asked.allowOffscreen) rectangle = fittedInto(rectangle, area);
    BZ_DEBUG_LOG("\n\nCustomClosePosition: %d", asked.customClosePosition);
    // Must follow the fitting, because the control's place depends on the final width and height.
    const platform::Rect closeControl(
        resizeCloseControlOrigin(asked.customClosePosition, rectangle.width(), rectangle.height()),
        {kResizeCloseControlSide, kResizeCloseControlSide});
    // The control's frame is relative to the box, so it is shifted by the box's origin before it
    // is compared with the area. This holds for off-screen ads too: a box 300 wide at x 200 in an
    // area 320 wide has its top right control at 450 to 500 and is refused, while a top left one
    // at 200 to 250 can pass.
    if (!area.contains(closeControl.offsetBy(rectangle.x(), rectangle.y()))) {
        BZ_DEBUG_LOG("\n\n\nEnd Resize close control must remain on screen: %s", __func__);
        reportResizeError("Resize close control must remain on screen.");
        return;
    }
    showResized(rectangle, closeControl, host);
    BZ_DEBUG_LOG("\n\n\nEnd: %s", __func__);
}

// Carries out a resize that resizeAd has already checked; the rectangle is in the host view's
// coordinates, the control's frame in the box's. The box's frame comes first because the web view
// is sized from the box's bounds.
void XAdView::showResized(const platform::Rect& rectangle, const platform::Rect& closeControlFrame,
                          const std::shared_ptr<platform::View>& host) {
    const std::shared_ptr<platform::View> container = resizeView();
    container->setFrame(rectangle);
    const std::shared_ptr<platform::WebView> webView = webViewInstance();
    if (webView) {
        container->addSubview(webView);
        webView->setFrame(container->bounds());
    }
    host->addSubview(container);
    updateLayOutForNewState(XMRAIDStateResized);
    if (const auto emitter = eventEmitter_) emitter->setState(XMRAIDStateResized, webView);
    // Added after the page so that it lies on top and gets the taps. On a repeated resize, adding
    // it again brings it back in front of the web view.
    const std::shared_ptr<platform::Control> control = resizeCloseControl();
    control->setFrame(closeControlFrame);
    container->addSubview(control);
}

// --- Click-through ---

bool XAdView::opensClickThroughInApp() const {
    // Without a configuration, taps open outside the application.
    return slotConfiguration_ && slotConfiguration_->shouldOpenClickThroughURLInAppBrowser;
}

// While the ad is expanded, the banner's controller is already presenting the expanded one and
// cannot present a second, so the expanded controller must do it.
std::shared_ptr<platform::ViewController> XAdView::clickThroughPresenter() {
    if (emitterState() == XMRAIDStateExpanded) return expandedViewController();
    return currentViewController();
}

// Chooses where a tapped address opens: outside the application if the configuration says so, else
// in a store sheet if the address leads to the store, else in the in-app browser.
void XAdView::openUrlInBrowser(const std::optional<platform::Url>& url) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    if (!url) return;
    // Made before the route is known, so appBrowser_ can be set while no browser is on screen;
    // appBrowserOpen() looks at the superview for that reason.
    appBrowser_ = XInAppBrowser::create(inAppBrowserDelegate_);
    const std::shared_ptr<platform::ViewController> presenter = clickThroughPresenter();
    BZ_DEBUG_LOG("\n\nClick to open in appBrowser: %d", opensClickThroughInApp());
    if (!opensClickThroughInApp()) {
        openOutsideApplication(*url);
        return;
    }
    if (openedInStoreSheet(*url, presenter)) return;

    const XMRAIDState state = emitterState();
    BZ_DEBUG_LOG("\n\nEvent Emitter State: %d", static_cast<int>(state));
    // These branches choose a log line and nothing more; the presenter was settled above by
    // clickThroughPresenter.
    if (state == XMRAIDStateResized) {
        BZ_DEBUG_LOG("\n\npresent app browser inside resizeviewcontroller");
    } else if (state == XMRAIDStateExpanded) {
        BZ_DEBUG_LOG("\n\nPresent app browser inside expandedviewcontroller");
    } else if (placementType_ == XPlacementTypeInterstitial) {
        BZ_DEBUG_LOG("\n\npresent app browser inside current view controller");
    } else {
        BZ_DEBUG_LOG("\n\npresent app browser inside root view controller");
    }
    presentInAppBrowserWithViewController(presenter, *url);
}

// The host is told that the user leaves only when the system can open the address. The result of
// openURL itself is not read.
void XAdView::openOutsideApplication(const platform::Url& url) {
    platform::Application& application = platform::Application::sharedApplication();
    if (!application.canOpenURLReportingMissingHandler(url)) return;
    application.openURL(url);
    BZ_DEBUG_LOG_AS("openUrlInBrowser", "\n\nOpen URL in app browser");
    tellHost(&XAdViewDelegate::xAdViewWillLeaveApplication);
}

// Follows the tapped address's redirects; one that ends on the App Store
// with a product number opens the store sheet half a second later.
bool XAdView::openedInStoreSheet(const platform::Url& url, const std::shared_ptr<platform::ViewController>& presenter) {
    // Returns true once the sheet has been scheduled. False covers a failed check, another host,
    // an old system and a missing product number, and sends the caller on to the in-app browser.
    platform::HttpRequest check(url.absoluteString());
    // The main thread waits for the check: bounded as the video view bounds
    // its own, and the body is never read.
    check.timeoutInterval = kRedirectCheckTimeout;
    check.discardBody = true;
    const platform::HttpResult result = redirectCheck_(check);
    if (!result.succeeded()) return false;
    // The response carries the address reached after the redirects, and this is the one tested,
    // since an ad's link often passes through counting servers first.
    const std::string& finalText = result.response->url;
    platform::systemLog("%s", finalText.c_str());
    const std::optional<platform::Url> finalUrl = platform::Url::parse(finalText);
    const std::optional<std::string> host = finalUrl ? finalUrl->host() : std::nullopt;
    // The store sheet exists from version 6 on; on older systems a store address goes to the
    // in-app browser.
    if (!host || !isAppStoreHostName(*host) || !systemVersionAtLeast("6")) return false;

    const std::shared_ptr<platform::StoreProductViewController> sheet = platform::StoreProductViewController::create();
    const std::optional<int64_t> item = XAppStoreItemIdentifier(finalText);
    if (!item) {
        platform::systemLog("ZelSDK: %s error: couldn't locate id.", host->c_str());
        return false;
    }
    platform::systemLog("AppId: %ld", static_cast<long>(*item));
    // Loading begins before the delay, so the product can already be on its way when the sheet
    // appears.
    sheet->loadProductWithParameters({{platform::kStoreProductParameterITunesItemIdentifier, *item}});
    sheet->setDelegate(storeSheetDelegate_);
    const std::weak_ptr<XAdView> weak = weakSelf();
    // The closure holds presenter and sheet strongly so that they last through the delay, and the
    // view weakly: if it is gone by then, no sheet is shown.
    platform::RunLoop::main().postDelayed(kStoreSheetDelay, weak, [weak, presenter, sheet] {
        if (const auto self = weak.lock()) self->loadAfterADelayWithData({presenter, sheet});
    });
    return true;
}

// Nothing is told or shown without a presenter.
void XAdView::presentInAppBrowserWithViewController(const std::shared_ptr<platform::ViewController>& controller,
                                                    const platform::Url& url) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nAppBrowser: %p", static_cast<const void*>(appBrowser_.get()));
    // The host is told before the browser is presented and may tear the view down in its callback,
    // which clears appBrowser_; the copy is what gets presented.
    const std::shared_ptr<XInAppBrowser> browser = appBrowser_;
    if (!browser) return;
    platform::Application& application = platform::Application::sharedApplication();
    platform::Url address = url;
    bool canOpen = application.canOpenURL(address);
    for (const char* scheme : {"http://", "https://"}) {
        if (canOpen) break;
        const std::optional<platform::Url> prefixed = platform::Url::parse(scheme + url.absoluteString());
        if (prefixed && application.canOpenURL(*prefixed)) {
            address = *prefixed;
            canOpen = true;
        }
    }
    platform::systemLog("Can Open URL: %s, %d", address.absoluteString().c_str(), canOpen);
    if (!canOpen || !controller) return;

    tellHost(&XAdViewDelegate::xAdViewWillOpenInInAppBrowser);
    // On exactly 7.0 the status bar is hidden for the browser; if the page then fails to load, the
    // browser's delegate shows the bar again.
    if (platform::Device::compareVersions(platform::Device::currentDevice().systemVersion(), "7.0") == 0) {
        application.setStatusBarHidden(true, platform::kStatusBarAnimationFade);
    }
    BZ_DEBUG_LOG("\n\nPresent appbrowser on view controller");
    controller->presentViewController(browser, true, nullptr);
    browser->setURL(address);
}

// The order of the list is the contract: the first controller presents the second. A short list or
// an empty entry shows nothing.
void XAdView::loadAfterADelayWithData(const std::vector<std::shared_ptr<platform::ViewController>>& data) {
    BZ_LOG_SCOPE();
    if (data.size() < 2 || !data[0] || !data[1]) return;
    data[0]->presentViewController(data[1], true, nullptr);
}

// The store sheet does not close itself when the user is done; its delegate has to dismiss it.
void XAdView::productViewControllerDidFinish(const std::shared_ptr<platform::StoreProductViewController>& sheet) {
    BZ_LOG_SCOPE();
    if (sheet) sheet->dismissViewControllerAnimated(true, nullptr);
}

// Tries the view's own window, then the application's first window, then the key window, and takes
// the first root controller it finds. Null is possible, so callers must test for it.
std::shared_ptr<platform::ViewController> XAdView::getRootViewController() const {
    BZ_LOG_SCOPE();
    std::shared_ptr<platform::ViewController> root;
    if (const auto own = window()) root = own->rootViewController();
    const platform::Application& application = platform::Application::sharedApplication();
    if (!root) {
        const auto windows = application.windows();
        if (!windows.empty()) root = windows.front()->rootViewController();
    }
    if (!root) {
        if (const auto key = application.keyWindow()) root = key->rootViewController();
    }
    BZ_DEBUG_LOG("\n\nrootViewController: %p", static_cast<const void*>(root.get()));
    return root;
}

// The owning controller when it is an interstitial controller; a view of ad
// type 1 that a host placed in a controller of its own leaves it alone.
std::shared_ptr<platform::ViewController> XAdView::hostingInterstitialController() const {
    return std::dynamic_pointer_cast<XAdInterstitialViewController>(currentViewController());
}

// --- Teardown ---

// Also runs from the destructor: nothing here may ask for the view itself.
void XAdView::releaseMemory() {
    BZ_LOG_SCOPE();
    // A copy of the list, because each removal changes the view's own.
    const std::vector<std::shared_ptr<platform::View>> content = subviews();
    for (const auto& subview : content) subview->removeFromSuperview();

    // The state lives in the emitter, so this must come before eventEmitter_ is dropped;
    // afterwards the state would read as loading and the expanded screen would stay up.
    if (emitterState() == XMRAIDStateExpanded) dismissExpandedViewController();
    // Finds the controller through the responder chain. When the view is being removed,
    // willMoveToSuperview runs before it leaves its parent, so the chain is still whole.
    dismissHostingInterstitialController();
    if (appBrowser_) {
        BZ_DEBUG_LOG("\n\ndismiss modal view controller");
        appBrowser_->dismissViewControllerAnimated(true, nullptr);
    }
    stopObservingInternetAccess();
    if (resizeView_) resizeView_->removeFromSuperview();
    // Stopped before it is dropped, since the run loop would keep a live timer ticking without
    // this pointer.
    if (adRefreshTimer_) adRefreshTimer_->invalidate();
    adRefreshTimer_.reset();

    // From here on the parts go, and the getters above make most of them anew on demand. The
    // request texts, the configuration and the delegate objects are kept, which is what makes a
    // later load possible.
    eventEmitter_.reset();
    appBrowser_.reset();
    resizeCloseControl_.reset();
    expandedViewController_.reset();
    expandView_.reset();
    webViewInstance_.reset();
    closeButton_.reset();
    adManager_.reset();
    adView_.reset();
    activityIndicator_.reset();
}

// Reads the member and not the getter, so a teardown does not create a controller only to dismiss
// it.
void XAdView::dismissExpandedViewController() {
    const std::shared_ptr<platform::ViewController> expanded = expandedViewController_;
    if (!expanded) return;
    // The expansion hid a shown status bar; the teardown gives it back, as
    // the collapse would.
    if (expanded->presentingViewController() && !statusBarHidden_) {
        platform::Application::sharedApplication().setStatusBarHidden(false, platform::kStatusBarAnimationFade);
    }
    if (const auto presented = expanded->presentedViewController()) {
        BZ_DEBUG_LOG_AS("releaseMemory", "\n\nDismiss Modal view Controller");
        // Something shown on top of the expanded screen must leave first, and the expanded screen
        // follows when that is complete. The closure owns the controller because the member is
        // cleared below, possibly before the completion runs.
        presented->dismissViewControllerAnimated(false, [expanded] {
            BZ_DEBUG_LOG_AS("releaseMemory", "\n\ndismiss complete");
            BZ_DEBUG_LOG_AS("releaseMemory", "\n\nNow, dismiss expanded view controller");
            expanded->dismissViewControllerAnimated(false, nullptr);
        });
    } else {
        BZ_DEBUG_LOG_AS("releaseMemory", "\n\nDismiss expanded view controller");
        expanded->dismissViewControllerAnimated(false, nullptr);
    }
    expandedViewController_.reset();
}

// Closes the interstitial controller this view sits in, if there is one, so that tearing down the
// ad does not leave an empty screen behind.
void XAdView::dismissHostingInterstitialController() {
    const std::shared_ptr<platform::ViewController> interstitial = hostingInterstitialController();
    if (!interstitial) return;
    if (const auto presented = interstitial->presentedViewController()) {
        BZ_DEBUG_LOG_AS("releaseMemory", "\n\nDismiss modalview controller");
        // The same two steps as for the expanded screen: the upper controller goes first, and the
        // closure keeps the lower one alive until its turn. The view is not captured, since this
        // may run during its destruction.
        presented->dismissViewControllerAnimated(false, [interstitial] {
            BZ_DEBUG_LOG_AS("releaseMemory", "\n\ndismiss complete, Now dismiss interstitial view controller");
            interstitial->dismissViewControllerAnimated(false, nullptr);
        });
    } else {
        BZ_DEBUG_LOG_AS("releaseMemory", "\n\nDismiss view controller");
        interstitial->dismissViewControllerAnimated(true, nullptr);
    }
}

}  // namespace brontalzel

namespace brontalzel {

// --- Click-to-action ---

namespace {

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece, so
// the result has at least one entry.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// The first of "&body", "?body", ";body" the text holds, in that order.
std::optional<std::string> smsBodyMarker(const std::string& text) {
    // The order of the list decides, not the place in the text. The search is made without "=" but
    // the result has it: "?bodyguard" yields "?body=", which the text does not hold, so callers
    // search again and must allow for finding nothing.
    for (const char* marker : {"&body", "?body", ";body"}) {
        if (text.find(marker) != std::string::npos) return std::string(marker) + "=";
    }
    return std::nullopt;
}

}  // namespace

// The closures drop the sheet they are given, because the finish handlers dismiss through the
// presenter from composeSheetPresenter().
void XAdView::makeComposeDelegates() {
    const std::weak_ptr<XAdView> weak = weakSelf();
    messageComposeDelegate_ = std::make_shared<platform::MessageComposeViewControllerDelegate>();
    messageComposeDelegate_->messageComposeViewControllerDidFinishWithResult =
        [weak](const std::shared_ptr<platform::MessageComposeViewController>&, int result) {
            if (const auto self = weak.lock()) self->messageComposeViewControllerDidFinishWithResult(result);
        };
    mailComposeDelegate_ = std::make_shared<platform::MailComposeViewControllerDelegate>();
    mailComposeDelegate_->mailComposeControllerDidFinishWithResultError =
        [weak](const std::shared_ptr<platform::MailComposeViewController>&, int result,
               const std::optional<platform::Error>& error) {
            if (const auto self = weak.lock()) self->mailComposeControllerDidFinishWithResultError(result, error);
        };
}

// A host that does not implement the question allows the action.
bool XAdView::hostAllowsClickToAction(unsigned actionType, const ClickToActionParameters& parameters) {
    const auto host = delegate();
    if (!host || !host->xAdViewShouldHandleClickToActionParameters) return true;
    return host->xAdViewShouldHandleClickToActionParameters(this, actionType, parameters);
}

// The page's own commands come through here, so the host can stop them. performClickToAction skips
// the question.
void XAdView::offerClickToAction(unsigned actionType, const ClickToActionParameters& parameters) {
    const auto keepAlive = sharedAdView();
    if (hostAllowsClickToAction(actionType, parameters)) runClickToAction(actionType, parameters);
}

// A missing address still reaches the host as an empty command URL, so the host is asked in either
// case. The SMS and FaceTime forms below do the same.
void XAdView::openDiallerWithUrl(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    offerClickToAction(XClickToActionTypeCall, {{XParameterCommandURL, url ? url->absoluteString() : ""}});
}

void XAdView::sendSMSWithUrl(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    offerClickToAction(XClickToActionTypeSMS, {{XParameterCommandURL, url ? url->absoluteString() : ""}});
}

void XAdView::makeFaceTimeCallWithUrl(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    offerClickToAction(XClickToActionTypeFaceTime, {{XParameterCommandURL, url ? url->absoluteString() : ""}});
}

// Takes the mail address apart first, so the host sees recipient, subject and body as separate
// parameters. A field the address lacks becomes empty text.
void XAdView::sendEmailWithUrl(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    const std::map<std::string, std::string> fields =
        url ? parameterDictionaryFromURL(*url) : std::map<std::string, std::string>{};
    const auto field = [&fields](const char* key) {
        const auto found = fields.find(key);
        return found == fields.end() ? std::string() : found->second;
    };
    offerClickToAction(XClickToActionTypeMail, {{XParameterMailRecipient, field("recipient")},
                                                {XParameterMailSubject, field("subject")},
                                                {XParameterMailBody, field("body")}});
}

// Runs the action at once, without asking the host, for a caller that has already decided.
void XAdView::performClickToAction(unsigned actionType, const ClickToActionParameters& parameters) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nactionType: %lu", static_cast<unsigned long>(actionType));
    runClickToAction(actionType, parameters);
}

void XAdView::runClickToAction(unsigned actionType, const ClickToActionParameters& parameters) {
    switch (actionType) {
        case XClickToActionTypeCall: makeCallWithParameters(parameters); break;
        case XClickToActionTypeSMS: sendSMSWithParamter(parameters); break;
        case XClickToActionTypeMail: sendMailWithParameters(parameters); break;
        case XClickToActionTypeFaceTime: makeFaceTimeCallWithParameters(parameters); break;
        case XClickToActionTypeStore: openStoreWithParameters(parameters); break;
        case XClickToActionTypeCalendar: createCalendarEventWithParamter(parameters); break;
        // An action type not listed above does nothing.
        default: break;
    }
}

// Opens the command URL outside the app when the system handles
// `requiredScheme` (or, with none, the URL itself).
void XAdView::openThroughSystem(const ClickToActionParameters& parameters, const char* requiredScheme) {
    const std::optional<platform::Url> url = platform::Url::parse(textParameter(parameters, XParameterCommandURL));
    if (!url) return;
    platform::Application& application = platform::Application::sharedApplication();
    // With a required scheme the question is whether the device can make such calls at all, so the
    // bare scheme is tested and the full command URL is opened.
    const std::optional<platform::Url> test = requiredScheme ? platform::Url::parse(requiredScheme) : url;
    if (test && application.canOpenURLReportingMissingHandler(*test)) application.openURL(*url);
}

void XAdView::makeCallWithParameters(const ClickToActionParameters& parameters) {
    BZ_LOG_SCOPE();
    openThroughSystem(parameters, "tel:");
}

void XAdView::makeFaceTimeCallWithParameters(const ClickToActionParameters& parameters) {
    BZ_LOG_SCOPE();
    openThroughSystem(parameters, "facetime:");
}

// Store links have no single scheme to ask about, so the address itself is tested.
void XAdView::openStoreWithParameters(const ClickToActionParameters& parameters) {
    BZ_LOG_SCOPE();
    openThroughSystem(parameters, nullptr);
}

// Picks who shows a mail or message sheet: the expanded controller while expanded, the view's own
// controller in the default and resized states, and the view's own controller for an interstitial
// whatever its state. An inline ad that is loading or hidden gives null, and no sheet appears. The
// finish handlers ask here again to learn who must dismiss.
std::shared_ptr<platform::ViewController> XAdView::composeSheetPresenter() {
    std::shared_ptr<platform::ViewController> presenter;
    const XMRAIDState state = emitterState();
    if (state == XMRAIDStateDefault || state == XMRAIDStateResized) presenter = currentViewController();
    if (state == XMRAIDStateExpanded) presenter = expandedViewController();
    if (placementType_ == XPlacementTypeInterstitial) presenter = currentViewController();
    return presenter;
}

void XAdView::sendSMSWithParamter(const ClickToActionParameters& parameters) {
    BZ_LOG_SCOPE();
    const std::string text = textParameter(parameters, XParameterCommandURL);
    const std::string::size_type prefix = text.find("sms://") != std::string::npos ? 6 : 4;
    const std::string rest = text.size() > prefix ? text.substr(prefix) : std::string();
    const std::optional<std::string> marker = smsBodyMarker(rest);
    // Recipients end where the body begins: "sms:123,456?body=Hi" leaves "123,456?body=Hi", the
    // marker "?body=" is found at 7, and the part before it splits into "123" and "456". Without a
    // marker the whole rest is taken as recipients.
    const std::string::size_type end = marker ? rest.find(*marker) : std::string::npos;
    const std::vector<std::string> recipients = splitAt(rest.substr(0, end), ',');
    if (!platform::MessageComposeViewController::canSendText()) return;
    const auto sheet = platform::MessageComposeViewController::create();
    const std::optional<platform::Url> url = platform::Url::parse(text);
    // A command that does not parse as a URL gives a sheet without a body; the recipients are
    // still filled in.
    sheet->setBody(url ? extractSMSBodyFromURL(*url) : std::nullopt);
    sheet->setRecipients(recipients);
    sheet->setMessageComposeDelegate(messageComposeDelegate_);
    if (const auto presenter = composeSheetPresenter()) presenter->presentViewController(sheet, true, nullptr);
}

// Takes everything after the marker, any later "&" included, and decodes it:
// "sms:123?body=Hi%20there" gives "Hi there". No marker gives no body.
std::optional<std::string> XAdView::extractSMSBodyFromURL(const platform::Url& url) {
    BZ_LOG_SCOPE();
    const std::string& text = url.absoluteString();
    const std::optional<std::string> marker = smsBodyMarker(text);
    const std::string::size_type at = marker ? text.find(*marker) : std::string::npos;
    if (at == std::string::npos) return std::nullopt;
    return platform::percentDecode(text.substr(at + marker->size()));
}

// Splits a mail command into recipient and fields: "mailto:box?subject=Hi&body=Yo" gives recipient
// "box", subject "Hi" and body "Yo". The recipient is always present, if need be as empty text.
std::map<std::string, std::string> XAdView::parameterDictionaryFromURL(const platform::Url& url) {
    BZ_LOG_SCOPE();
    const std::string& text = url.absoluteString();
    // "mailto:" has 7 characters. The prefix is cut by length and not compared, so the caller must
    // pass a mail address of that form.
    const std::string rest = text.size() > 7 ? text.substr(7) : std::string();
    std::map<std::string, std::string> fields;
    const std::string::size_type question = rest.find('?');
    fields["recipient"] = rest.substr(0, question);
    if (question == std::string::npos) return fields;
    for (const std::string& piece : splitAt(rest.substr(question + 1), '&')) {
        const std::vector<std::string> sides = splitAt(piece, '=');
        // A piece must have exactly one "=" to count as a field; others are passed over. If a name
        // comes twice, the later value stays.
        if (sides.size() == 2) fields[sides[0]] = sides[1];
    }
    return fields;
}

void XAdView::sendMailWithParameters(const ClickToActionParameters& parameters) {
    BZ_LOG_SCOPE();
    const std::shared_ptr<platform::ViewController> presenter = composeSheetPresenter();
    // Compared with the member, because the getter would create a controller for the sake of a log
    // line.
    if (presenter && presenter == expandedViewController_) {
        BZ_DEBUG_LOG("\n\nPresenting Email Client on ExpandedViewController");
    } else {
        BZ_DEBUG_LOG("\n\nPresenting email client on currentViewController or rootViewController");
    }
    if (!platform::MailComposeViewController::canSendMail()) return;
    const auto sheet = platform::MailComposeViewController::create();
    sheet->setMailComposeDelegate(mailComposeDelegate_);
    sheet->setSubject(textParameter(parameters, XParameterMailSubject));
    // The last argument says that the body is plain text, not HTML.
    sheet->setMessageBody(textParameter(parameters, XParameterMailBody), false);
    const auto recipient = parameters.find(XParameterMailRecipient);
    // A recipient that is missing or is not text gives an empty list, so the sheet opens with that
    // field left for the user.
    const std::string* address = recipient == parameters.end() ? nullptr : recipient->second.text();
    sheet->setToRecipients(address ? std::vector<std::string>{*address} : std::vector<std::string>{});
    if (presenter) presenter->presentViewController(sheet, true, nullptr);
}

// The sheet is dismissed through the controller that presented it. A result outside the three
// known ones leaves it as it is.
void XAdView::messageComposeViewControllerDidFinishWithResult(int result) {
    BZ_LOG_SCOPE();
    const std::shared_ptr<platform::ViewController> presenter = composeSheetPresenter();
    BZ_DEBUG_LOG("\n\nDismissing SMS Controller");
    const bool known = result == platform::kMessageComposeResultCancelled ||
                       result == platform::kMessageComposeResultSent || result == platform::kMessageComposeResultFailed;
    if (known && presenter) presenter->dismissViewControllerAnimated(true, nullptr);
}

// The switch writes log lines and nothing else; whatever the result, the presenter dismisses the
// sheet.
void XAdView::mailComposeControllerDidFinishWithResultError(int result, const std::optional<platform::Error>& error) {
    BZ_LOG_SCOPE();
    switch (result) {
        case platform::kMailComposeResultCancelled: BZ_DEBUG_LOG("\n\nMail cancelled"); break;
        case platform::kMailComposeResultSaved: BZ_DEBUG_LOG("\n\nMail saved"); break;
        case platform::kMailComposeResultSent: BZ_DEBUG_LOG("\n\nMail sent"); break;
        case platform::kMailComposeResultFailed:
            BZ_DEBUG_LOG("\n\nMail sent failure: %s", error ? error->localizedDescription.c_str() : "(null)");
            break;
        default: break;
    }
    BZ_DEBUG_LOG("\n\nDismissing Email Client Controller");
    if (const auto presenter = composeSheetPresenter()) presenter->dismissViewControllerAnimated(true, nullptr);
}

// Plays a video the page asked for in a player of its own, shown by the expanded controller while
// expanded, by the view's own controller inside an interstitial, and otherwise by the root
// controller of the view's window.
void XAdView::handlePlayVideoWithURL(const std::optional<platform::Url>& url) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    // Kept in a member, so the player stays alive after this method returns.
    mpMoviePlayerController_ = platform::MoviePlayerViewController::create(url);
    mpMoviePlayerController_->view()->setFrame(frame());
    std::shared_ptr<platform::ViewController> presenter;
    if (emitterState() == XMRAIDStateExpanded) {
        BZ_DEBUG_LOG("\n\nPresenting video on expandedViewController");
        presenter = expandedViewController();
    } else {
        BZ_DEBUG_LOG("\n\nPresenting video on rootViewController");
        // Both the placement and the ad type must say interstitial; if one differs, the window's
        // root controller presents.
        const bool inInterstitial =
            placementType_ == XPlacementTypeInterstitial && mobileAdTypes_ == XMobileAdTypeInterstitial;
        if (inInterstitial) {
            presenter = currentViewController();
        } else if (const auto host = window()) {
            presenter = host->rootViewController();
        }
    }
    // A view outside a window has no root controller to turn to, and then nothing is shown.
    if (presenter) presenter->presentModalViewController(mpMoviePlayerController_, true);
}

}  // namespace brontalzel
