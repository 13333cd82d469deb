#include "views/XAdView.h"

#include <utility>
#include <vector>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdManager.h"
#include "delivery/XAdManagerDelegate.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XNetworkManager.h"
#include "delivery/XViewFunctions.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgent.h"
#include "views/XAdManagerSeam.h"

namespace brontalzel {
namespace {

constexpr const char* kSDKVersion = "Ver 2.2.3";
// The delay that lets the interface finish turning before the layout is read.
constexpr double kOrientationLayoutDelay = 0.0001;

std::string orEmpty(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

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

}  // namespace

// --- Construction ---

std::shared_ptr<XAdView> XAdView::create(const platform::Rect& frame) {
    std::shared_ptr<XAdView> view(new XAdView(frame));
    view->setUp();
    return view;
}

XAdView::XAdView(const platform::Rect& frame) : View(frame), adManagerSeam_(XAdManagerSeam::standard()) {}

void XAdView::setUp() {
    BZ_LOG_SCOPE();
    if (!slotConfiguration_) setSlotConfiguration(XAdSlotConfiguration::create());
    eventEmitter_ = XMRAIDEventEmitter::create();
    isDeviceLocked_ = false;
    isEnterBackground_ = false;
    defaultFrame_ = frame();
    expandedViewController();
    gPageName_.clear();
    gAdPosition_.clear();
    gQueryString_.clear();
    gDomainName_.clear();
    gKeywords_.clear();
    isTimerFired_ = false;
    isFirstAdRequest_ = true;
    makeAdManagerDelegate();
}

// The managers hear the view through an object that holds it weakly and keeps
// it alive for the length of each callback.
void XAdView::makeAdManagerDelegate() {
    const std::weak_ptr<XAdView> weak = weakSelf();
    adManagerDelegate_ = std::make_shared<XAdManagerDelegate>();
    adManagerDelegate_->refreshAd = [weak] {
        if (const auto self = weak.lock()) self->refreshAd();
    };
    adManagerDelegate_->adManagerDidFailWithError = [weak](std::optional<platform::Error> error) {
        if (const auto self = weak.lock()) self->adManagerDidFailWithError(std::move(error));
    };
}

std::weak_ptr<XAdView> XAdView::weakSelf() {
    return sharedAdView();
}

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
    return kSDKVersion;
}

void XAdView::setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
    if (slotConfiguration_ == configuration) return;
    slotConfiguration_ = std::move(configuration);
}

void XAdView::setMoviePlayerInstance(std::shared_ptr<platform::MoviePlayerController> player) {
    moviePlayerInstance_ = std::move(player);
    mobileAdSubTypes_ = XMobileAdSubTypePreroll;
}

void XAdView::setAdManagerSeam(std::shared_ptr<XAdManagerSeam> seam) {
    adManagerSeam_ = seam ? std::move(seam) : XAdManagerSeam::standard();
}

bool XAdView::isMRAID() const {
    switch (mobileAdSubTypes_) {
        case XMobileAdSubTypeImage:
        case XMobileAdSubTypeRichMediaBanner:
        case XMobileAdSubTypeRichMediaInterstitial:
        case XMobileAdSubTypeRedirectImageBanner:
        case XMobileAdSubTypeRedirectHTMLBanner:
        case XMobileAdSubTypeRedirectInterstitial:
            return true;
        default:
            return false;
    }
}

XMRAIDState XAdView::emitterState() const {
    return eventEmitter_ ? eventEmitter_->state() : XMRAIDStateLoading;
}

float XAdView::bannerRefreshInterval() const {
    return slotConfiguration_ ? slotConfiguration_->bannerRefreshInterval : 0.0f;
}

// --- Loading ---

void XAdView::loadWithDomainName(const std::optional<std::string>& domainName,
                                 const std::optional<std::string>& pageName,
                                 const std::optional<std::string>& adPosition,
                                 const std::optional<std::string>& keywords,
                                 const std::optional<std::string>& queryString) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    userColor_ = backgroundColor();
    makeAdManager();
    gDomainName_ = orEmpty(domainName);
    gPageName_ = orEmpty(pageName);
    gAdPosition_ = orEmpty(adPosition);
    gKeywords_ = orEmpty(keywords);
    gQueryString_ = orEmpty(queryString);
    platform::systemLog("SDK Version: %s", kSDKVersion);
    loadAd();
}

void XAdView::loadWithDomainNamePageNameAdPositionQueryString(const std::optional<std::string>& domainName,
                                                              const std::optional<std::string>& pageName,
                                                              const std::optional<std::string>& adPosition,
                                                              const std::optional<std::string>& queryString) {
    loadWithDomainName(domainName, pageName, adPosition, std::nullopt, queryString);
}

void XAdView::loadWithDomainNamePageNameAdPositionKeywords(const std::optional<std::string>& domainName,
                                                           const std::optional<std::string>& pageName,
                                                           const std::optional<std::string>& adPosition,
                                                           const std::optional<std::string>& keywords) {
    loadWithDomainName(domainName, pageName, adPosition, keywords, std::nullopt);
}

void XAdView::loadWithDomainName(const std::optional<std::string>& domainName,
                                 const std::optional<std::string>& pageName,
                                 const std::optional<std::string>& adPosition) {
    loadWithDomainName(domainName, pageName, adPosition, std::nullopt, std::nullopt);
}

// The previous manager goes; one that is still inside a call of its own
// keeps itself alive until it returns.
void XAdView::makeAdManager() {
    adManager_ = adManagerSeam_->makeAdManager(sharedAdView(), adManagerDelegate_);
    if (!adManager_) return;
    adManager_->setSlotConfiguration(slotConfiguration_);
    if (moviePlayerInstance_) adManager_->setMoviePlayerInstance(moviePlayerInstance_);
}

void XAdView::loadAd() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    platform::systemLog("Starting to load Ad...");
    isMediationAdServed_ = false;
    mediatedAdDidFailToLoad_ = false;
    isAdLoaded_ = false;

    const XMRAIDState state = emitterState();
    const bool visible = XViewIsVisible(this);
    BZ_DEBUG_LOG("\n\neventEmitterState: %u, isVIewVisible: %d, isFirstAdRequest: %d", static_cast<unsigned>(state),
                 visible, isFirstAdRequest_);
    if (isExpandedOrResized(state) || !(visible || isFirstAdRequest_)) return;

    // After a teardown there is no manager: only a load call brings one.
    const std::shared_ptr<XAdManager> manager = adManager_;
    if (!manager) return;
    adManagerSeam_->loadAd(*manager, gDomainName_, gPageName_, gAdPosition_, gKeywords_, gQueryString_);
    BZ_DEBUG_LOG("\n\nMobileSubTypes: %d, MobileAdTypes: %d", static_cast<int>(mobileAdSubTypes_),
                 static_cast<int>(mobileAdTypes_));
    stopObservingInternetAccess();
    if (mobileAdSubTypes_ != XMobileAdSubTypePreroll && mobileAdTypes_ != XMobileAdTypeInterstitial) {
        observeInternetAccess();
    }
}

void XAdView::loadAdWithParameters() {
    if (isFirstAdRequest_) return;
    platform::systemLog("Refreshing the Ad...");
    BZ_DEBUG_LOG("\n\nNot a first request, loading ad");
    loadAd();
}

// --- Refresh timer ---

void XAdView::refreshAd() {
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
    if ((!isTimerFired_ || isFirstAdRequest_) && visible && interval > 0.0f && !interstitial && !preroll) {
        BZ_DEBUG_LOG("\n\nstart refresh timer");
        startRefreshTimer(interval);
    }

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
    if (adRefreshTimer_) adRefreshTimer_->invalidate();
    const std::weak_ptr<XAdView> weak = weakSelf();
    adRefreshTimer_ = platform::Timer::scheduled(
        static_cast<double>(interval), /*repeats=*/true,
        [weak] {
            if (const auto self = weak.lock()) self->loadAdWithParameters();
        },
        weak);
    isTimerFired_ = true;
    const std::shared_ptr<platform::Timer> timer = adRefreshTimer_;
    timer->fire();
    isFirstAdRequest_ = false;
}

// --- Connectivity ---

void XAdView::observeInternetAccess() {
    const std::weak_ptr<XAdView> weak = weakSelf();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, XInternetAccessChangedNotification, nullptr, [weak](const platform::Notification& notification) {
            if (const auto self = weak.lock()) self->didInternetAccessChange(notification);
        });
}

void XAdView::stopObservingInternetAccess() {
    platform::NotificationCenter::defaultCenter().removeObserver(this, XInternetAccessChangedNotification);
}

void XAdView::didInternetAccessChange(const platform::Notification& notification) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    const std::string available = notification.userInfo.text(XInternetAccessAvailableKey).value_or("(null)");
    if (platform::intValue(available) != 0) {
        BZ_DEBUG_LOG("\n\nInternet Available");
        // A video kind is left alone; an image, HTML or unknown kind reloads.
        if (!isMRAID() && mobileAdSubTypes_ != XMobileAdSubTypeNone) return;
        BZ_DEBUG_LOG("\n\nInternet available, Reload Ad");
        isFirstAdRequest_ = true;
        loadAd();
        return;
    }
    BZ_DEBUG_LOG("\n\nInternet is not available, do not load any ad, Invalidate the refresh timer");
    isAdLoaded_ = false;
    if (adRefreshTimer_) adRefreshTimer_->invalidate();
}

// --- Notification registrations ---

void XAdView::setOrientationNotification() {
    BZ_LOG_SCOPE();
    const std::weak_ptr<XAdView> weak = weakSelf();
    if (!generatesOrientationNotifications_) {
        platform::Device::currentDevice().beginGeneratingDeviceOrientationNotifications();
        generatesOrientationNotifications_ = true;
    }
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, platform::kDeviceOrientationDidChangeNotification);
    center.addObserver(this, platform::kDeviceOrientationDidChangeNotification, nullptr,
                       [weak](const platform::Notification&) {
                           if (const auto self = weak.lock()) self->orientatioDidChange();
                       });

    platform::Application& application = platform::Application::sharedApplication();
    application.removeSystemObserver(this, platform::kDeviceLockCompleteNotification);
    application.addSystemObserver(this, platform::kDeviceLockCompleteNotification,
                                  [weak] { onDeviceLockcomplete(weak); });
}

void XAdView::setEnterForegroundNotification() {
    BZ_LOG_SCOPE();
    if (!isMRAID()) return;
    const std::weak_ptr<XAdView> weak = weakSelf();
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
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
    const std::weak_ptr<XAdView> weak = weakSelf();
    platform::RunLoop::main().postDelayed(kOrientationLayoutDelay, weak, [weak] {
        if (const auto self = weak.lock()) self->manipulateScreenSize();
    });
}

void XAdView::manipulateScreenSize() {
    BZ_LOG_SCOPE();
    layoutSubviews();
    updateLayOutForNewState(emitterState());
}

void XAdView::onDeviceScreenLock() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    isDeviceLocked_ = true;
    setHidden(false);
    BZ_DEBUG_LOG("\n\nisVastAd: %d", !isMRAID());
    if (!isMRAID()) return;

    if (firstSubviewOfKind<XWebViewAgent>()) {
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
    isEnterBackground_ = true;
    platform::Application& application = platform::Application::sharedApplication();
    if (application.isStatusBarHidden()) application.setStatusBarHidden(false);
    releaseMemory();
}

void XAdView::didEnterForeground() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nisDeviceLocked: %d, isEnterBackground: %d", isDeviceLocked_, isEnterBackground_);
    if (!isMRAID() || mobileAdTypes_ == XMobileAdTypeInterstitial || !(isDeviceLocked_ || isEnterBackground_)) {
        BZ_DEBUG_LOG("\n\n\nEnd not mraid: %d or type is interstitial: %d", isMRAID(),
                     static_cast<int>(mobileAdSubTypes_));
        return;
    }
    BZ_DEBUG_LOG("\n\nRequest for a new ad as applicaiton entered foregrond");
    isFirstAdRequest_ = true;
    isEnterBackground_ = false;
    // Copies: the load stores them again.
    const std::string domainName = gDomainName_;
    const std::string pageName = gPageName_;
    const std::string adPosition = gAdPosition_;
    const std::string keywords = gKeywords_;
    const std::string queryString = gQueryString_;
    loadWithDomainName(domainName, pageName, adPosition, keywords, queryString);
}

void XAdView::didReceiveMemoryWarningNotification() {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    platform::systemLog("Device is low on memory");
    releaseMemory();
    if (const auto host = delegate(); host && host->xAdViewDidDismissOnMemoryWarning) {
        host->xAdViewDidDismissOnMemoryWarning(this);
    }
}

void XAdView::willMoveToSuperview(const std::shared_ptr<platform::View>& newSuperview) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nMoving to new screen: %p", static_cast<const void*>(newSuperview.get()));
    View::willMoveToSuperview(newSuperview);
    if (newSuperview) return;
    BZ_DEBUG_LOG("\n\nrelease memory");
    releaseMemory();
}

// --- The ad manager's reports ---

void XAdView::adManagerDidFailWithError(std::optional<platform::Error> error) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    platform::systemLog("ZelSDK: Failed to load ad from Server.");
    if (error) platform::systemLog("ZelSDK: %s", error->localizedDescription.c_str());
    if (const auto host = delegate(); host && host->xAdViewDidFailWithError) {
        host->xAdViewDidFailWithError(this, error);
    }
    refreshAd();
}

// --- Rich-media container ---

void XAdView::updateLayOutForNewState(unsigned state) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nPlacementType: %d, state: %u", static_cast<int>(placementType_), state);
}

std::shared_ptr<platform::ViewController> XAdView::currentViewController() const {
    for (std::shared_ptr<platform::Responder> next = nextResponder(); next; next = next->nextResponder()) {
        if (auto controller = std::dynamic_pointer_cast<platform::ViewController>(next)) return controller;
    }
    return nullptr;
}

const std::shared_ptr<platform::ViewController>& XAdView::expandedViewController() {
    if (!expandedViewController_) expandedViewController_ = platform::ViewController::create();
    return expandedViewController_;
}

// --- Click-through ---

void XAdView::openUrlInBrowser(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    if (!url) return;
}

// Only the interstitial controller builds a view of the interstitial type,
// for itself: such a view's owning controller is that controller.
std::shared_ptr<platform::ViewController> XAdView::hostingInterstitialController() const {
    if (mobileAdTypes_ != XMobileAdTypeInterstitial) return nullptr;
    return currentViewController();
}

// --- Teardown ---

// Also runs from the destructor: nothing here may ask for the view itself.
void XAdView::releaseMemory() {
    BZ_LOG_SCOPE();
    const std::vector<std::shared_ptr<platform::View>> content = subviews();
    for (const auto& subview : content) subview->removeFromSuperview();

    if (emitterState() == XMRAIDStateExpanded) dismissExpandedViewController();
    dismissHostingInterstitialController();
    if (appBrowser_) {
        BZ_DEBUG_LOG("\n\ndismiss modal view controller");
        appBrowser_->dismissViewControllerAnimated(true, nullptr);
    }
    stopObservingInternetAccess();
    if (resizeView_) resizeView_->removeFromSuperview();
    if (adRefreshTimer_) adRefreshTimer_->invalidate();
    adRefreshTimer_.reset();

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

void XAdView::dismissExpandedViewController() {
    const std::shared_ptr<platform::ViewController> expanded = expandedViewController_;
    if (!expanded) return;
    if (const auto presented = expanded->presentedViewController()) {
        BZ_DEBUG_LOG("\n\nDismiss Modal view Controller");
        presented->dismissViewControllerAnimated(false, [expanded] {
            BZ_DEBUG_LOG("\n\ndismiss complete");
            BZ_DEBUG_LOG("\n\nNow, dismiss expanded view controller");
            expanded->dismissViewControllerAnimated(false, nullptr);
        });
    } else {
        BZ_DEBUG_LOG("\n\nDismiss expanded view controller");
        expanded->dismissViewControllerAnimated(false, nullptr);
    }
    expandedViewController_.reset();
}

void XAdView::dismissHostingInterstitialController() {
    const std::shared_ptr<platform::ViewController> interstitial = hostingInterstitialController();
    if (!interstitial) return;
    if (const auto presented = interstitial->presentedViewController()) {
        BZ_DEBUG_LOG("\n\nDismiss modalview controller");
        presented->dismissViewControllerAnimated(false, [interstitial] {
            BZ_DEBUG_LOG("\n\ndismiss complete, Now dismiss interstitial view controller");
            interstitial->dismissViewControllerAnimated(false, nullptr);
        });
    } else {
        BZ_DEBUG_LOG("\n\nDismiss view controller");
        interstitial->dismissViewControllerAnimated(true, nullptr);
    }
}

}  // namespace brontalzel
