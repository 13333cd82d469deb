#include "richmedia/XWebViewAgent.h"

#include <filesystem>
#include <utility>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XBundleManager.h"
#include "delivery/XDeviceSupportProperties.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgentAdView.h"

namespace brontalzel {
namespace {

// The keys of the device's feature dictionary.
constexpr const char* isSMSAvailableKey = "sms";
constexpr const char* isCalAvailableKey = "calendar";
constexpr const char* isInlineVideoAvailableKey = "inlineVideo";
constexpr const char* isTelAvailableKey = "tel";
constexpr const char* isStorePictAvailableKey = "storePicture";

constexpr const char* kMRAIDBundleName = "BrontalZelSDKMRAID";
constexpr const char* kMRAIDBundleType = "bundle";
constexpr const char* kMRAIDScriptFile = "XMraid.js";

constexpr const char* kPagePrefix =
    "<html><head><meta name='viewport' content='user-scalable=no; initial-scale=1.0'/></head>"
    "<body style='margin:0px; padding:0px;'>";
constexpr const char* kPageSuffix = "</body></html>";
constexpr const char* kHeadTag = "<head>";

// A page that names the script itself loads it from its own base, so the
// base URL would only point it elsewhere.
constexpr const char* kMRAIDScriptName = "mraid.js";

// A meta refresh with double-quoted values and a one-digit delay, in either
// attribute order.
constexpr const char* kMetaRefreshPatterns[] = {
    R"re(<\s*?meta\s+?http-equiv\s*?=\s*?"refresh"\s*?content\s*?=\s*?"[0-9]\s*?;\s*?url\s*?=\s*?(.+?)"\s*?>)re",
    R"re(<\s*?meta\s+?content\s*?=\s*?"[0-9]\s*?;\s*?url\s*?=\s*?(.+?)"\s*?http-equiv\s*?=\s*?"refresh"\s*?>)re",
};

constexpr const char* kOuterHTMLScript = "document.documentElement.outerHTML";

// Errors the web view reports for loads that were merely replaced or that it
// declined to show: neither is the ad failing.
constexpr int64_t kCannotShowURLCode = 101;
constexpr int64_t kCancelledCode = -999;

bool isFeatureAvailable(const XDeviceSupportProperties::Features& features, const char* key) {
    const auto found = features.find(key);
    return found != features.end() && found->second;
}

bool holdsStateToKeep(XMRAIDState state) {
    return state == XMRAIDStateExpanded || state == XMRAIDStateHidden || state == XMRAIDStateResized;
}

}  // namespace

std::shared_ptr<XWebViewAgent> XWebViewAgent::create(const platform::Rect& frame, bool /*allowExpansion*/,
                                                     std::weak_ptr<WebViewAgentDelegate> delegate) {
    std::shared_ptr<XWebViewAgent> agent(new XWebViewAgent(frame));
    agent->setUp(std::move(delegate));
    return agent;
}

XWebViewAgent::XWebViewAgent(const platform::Rect& frame) : View(frame) {}

XWebViewAgent::~XWebViewAgent() {
    BZ_LOG_SCOPE();
    platform::NotificationCenter::defaultCenter().removeObserver(this, XAdInterstitialOrientationDidChangeNotification);
    if (webView_) {
        webView_->setDelegate({});
        webView_->stopLoading();
    }
}

void XWebViewAgent::setUp(std::weak_ptr<WebViewAgentDelegate> delegate) {
    BZ_LOG_SCOPE();
    delegate_ = std::move(delegate);
    makeWebView();
    eventEmitter_ = XMRAIDEventEmitter::create();
    observeInterstitialOrientation();
    makeTapRecognizer();
    isMetaRefreshExist_ = false;
}

// The web view hears the agent through an object that holds it weakly and
// keeps it alive for the length of each callback.
void XWebViewAgent::makeWebView() {
    webView_ = platform::WebView::create(frame());
    webView_->setAutoresizingMask(platform::kViewAutoresizingFlexibleWidth | platform::kViewAutoresizingFlexibleHeight);
    webView_->setBackgroundColor(platform::Color::clearColor());
    webView_->setClipsToBounds(true);
    webView_->setOpaque(false);
    webView_->setAllowsInlineMediaPlayback(true);
    webView_->setMediaPlaybackRequiresUserAction(false);

    const std::weak_ptr<XWebViewAgent> weakSelf = std::static_pointer_cast<XWebViewAgent>(shared_from_this());
    webViewDelegate_ = std::make_shared<platform::WebViewDelegate>();
    webViewDelegate_->webViewShouldStartLoadWithRequestNavigationType =
        [weakSelf](const std::shared_ptr<platform::WebView>& webView, const platform::WebRequest& request,
                   int navigationType) {
            const auto self = weakSelf.lock();
            return !self || self->webViewShouldStartLoadWithRequest(webView, request, navigationType);
        };
    webViewDelegate_->webViewDidStartLoad = [weakSelf](const std::shared_ptr<platform::WebView>& webView) {
        if (const auto self = weakSelf.lock()) self->webViewDidStartLoad(webView);
    };
    webViewDelegate_->webViewDidFinishLoad = [weakSelf](const std::shared_ptr<platform::WebView>& webView) {
        if (const auto self = weakSelf.lock()) self->webViewDidFinishLoad(webView);
    };
    webViewDelegate_->webViewDidFailLoadWithError = [weakSelf](const std::shared_ptr<platform::WebView>& webView,
                                                               const platform::Error& error) {
        if (const auto self = weakSelf.lock()) self->webViewDidFailLoadWithError(webView, error);
    };
    webView_->setDelegate(webViewDelegate_);
}

void XWebViewAgent::makeTapRecognizer() {
    const std::weak_ptr<XWebViewAgent> weakSelf = std::static_pointer_cast<XWebViewAgent>(shared_from_this());
    singleTap_ = platform::TapGestureRecognizer::create(weakSelf, [weakSelf](platform::TapGestureRecognizer& tap) {
        if (const auto self = weakSelf.lock()) self->handleTap(tap);
    });
    singleTap_->setNumberOfTapsRequired(1);
    // Its questions all answer yes, so the page's own taps go on working.
    gestureDelegate_ = std::make_shared<platform::GestureRecognizerDelegate>();
    singleTap_->setDelegate(gestureDelegate_);
    webView_->addGestureRecognizer(singleTap_);
}

void XWebViewAgent::observeInterstitialOrientation() {
    const std::weak_ptr<XWebViewAgent> weakSelf = std::static_pointer_cast<XWebViewAgent>(shared_from_this());
    platform::NotificationCenter::defaultCenter().addObserver(
        this, XAdInterstitialOrientationDidChangeNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (const auto self = weakSelf.lock()) self->orientationDidChange();
        });
}

void XWebViewAgent::orientationDidChange() {
    BZ_LOG_SCOPE();
    if (const auto superview = this->superview()) setFrame(superview->frame());
}

void XWebViewAgent::handleTap(platform::TapGestureRecognizer& recognizer) {
    if (recognizer.state() == platform::kGestureRecognizerStateEnded) userTappedWebView_ = true;
}

// --- Load ---

void XWebViewAgent::loadHTMLString(const std::optional<std::string>& html,
                                   const std::optional<platform::Url>& baseURL,
                                   std::weak_ptr<XWebViewAgentAdView> adView) {
    BZ_LOG_SCOPE();
    const std::optional<std::string> scriptPath = MRAIDScriptPath();
    if (!scriptPath) {
        reportNothingToLoad("ZelSDK: The MRAID script resource is missing; the ad is not loaded.");
        return;
    }
    if (!html || html->empty()) {
        reportNothingToLoad("ZelSDK: The ad's HTML is empty; the ad is not loaded.");
        return;
    }
    std::optional<platform::Url> base = baseURL;
    if (html->find(kMRAIDScriptName) != std::string::npos) base.reset();

    const std::string page = HTMLWithJavaScriptBridge(*html, *scriptPath);
    BZ_DEBUG_LOG("\n\nHTML: %s\nbaseURL: %s\npage: %s", html->c_str(),
                 base ? base->absoluteString().c_str() : "(null)", page.c_str());
    xadViewInstance_ = std::move(adView);
    webView_->setDelegate(webViewDelegate_);
    webView_->loadHTMLString(page, base);
    isHTMLRequest_ = true;
}

// Without a page no load ends, so the one who asked would never hear an
// outcome: it hears "no ads" instead, on the next turn like any load end.
void XWebViewAgent::reportNothingToLoad(const char* reason) {
    platform::systemLog("%s", reason);
    const std::weak_ptr<XWebViewAgent> weakSelf = std::static_pointer_cast<XWebViewAgent>(shared_from_this());
    platform::RunLoop::main().post([weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        const auto delegate = self->delegate();
        if (delegate && delegate->webViewAgentDidFailWithError) {
            delegate->webViewAgentDidFailWithError(makeXAdError(XAdErrorMessage::NoAdsAvailableFromServer));
        }
    });
}

std::optional<std::string> XWebViewAgent::MRAIDScriptPath() {
    const std::optional<std::string> bundle = XBundleManager::bundlePathForResource(kMRAIDBundleName, kMRAIDBundleType);
    if (!bundle) return std::nullopt;
    const std::filesystem::path script = std::filesystem::path(*bundle) / kMRAIDScriptFile;
    std::error_code error;
    if (!std::filesystem::is_regular_file(script, error)) return std::nullopt;
    return script.string();
}

bool XWebViewAgent::isMRAIDScriptWrappedInHTML(const std::string& html) {
    return html.find("<html>") == std::string::npos || html.find(kHeadTag) == std::string::npos;
}

std::string XWebViewAgent::HTMLFromMRAIDScript(const std::string& html) {
    return kPagePrefix + html + kPageSuffix;
}

std::string XWebViewAgent::HTMLWithJavaScriptBridge(const std::string& html, const std::string& scriptPath) {
    std::string page = isMRAIDScriptWrappedInHTML(html) ? HTMLFromMRAIDScript(html) : html;
    const std::string element =
        "<script src=\"" + platform::Url::fileUrl(scriptPath).absoluteString() + "\"></script>";
    const size_t head = page.find(kHeadTag);
    if (head != std::string::npos) page.insert(head + std::char_traits<char>::length(kHeadTag), element);
    return page;
}

// --- Web view callbacks ---

bool XWebViewAgent::webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>&,
                                                      const platform::WebRequest& request, int navigationType) {
    BZ_DEBUG_LOG("\n\nURL: %s, navigation type: %d", request.urlText.c_str(), navigationType);
    userTappedWebView_ = false;
    return true;
}

void XWebViewAgent::webViewDidStartLoad(const std::shared_ptr<platform::WebView>&) {
    BZ_LOG_SCOPE();
}

void XWebViewAgent::webViewDidFinishLoad(const std::shared_ptr<platform::WebView>& webView) {
    BZ_LOG_SCOPE();
    initializeJavaScriptBridge(eventEmitter_, webView);
    const std::string page = webView ? webView->evaluateJavaScript(kOuterHTMLScript) : std::string();
    isMetaRefreshExist_ = pageHasMetaRefresh(page);
    BZ_DEBUG_LOG("\n\nisMetaRefreshExist: %d, isHTMLRequest: %d", isMetaRefreshExist_, isHTMLRequest_);
    // A refreshing page is a step on the way: the page it leads to is judged.
    if (isMetaRefreshExist_ || !isHTMLRequest_) return;
    decideRendering(webView);
}

void XWebViewAgent::decideRendering(const std::shared_ptr<platform::WebView>& webView) {
    isHTMLRequest_ = false;
    bool mayShow = true;
    if (const auto delegate = this->delegate(); delegate && delegate->webViewDidFinishRender) {
        mayShow = delegate->webViewDidFinishRender(webView);
    }
    if (!mayShow) {
        platform::systemLog("\n\nError: Rendering of ad interrupted by publisher");
        const auto delegate = this->delegate();
        if (delegate && delegate->webViewAgentDidFailWithError) {
            delegate->webViewAgentDidFailWithError(makeXAdError(XAdErrorMessage::RenderingInterrupted));
        }
        return;
    }
    if (const auto adView = xadViewInstance()) {
        if (const auto host = adView->adHostView()) host->addSubview(webView);
    }
    if (const auto delegate = this->delegate(); delegate && delegate->webViewAgentDidFinishLoad) {
        delegate->webViewAgentDidFinishLoad(this);
    }
}

void XWebViewAgent::webViewDidFailLoadWithError(const std::shared_ptr<platform::WebView>&,
                                                const platform::Error& error) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nError: %s %lld %s", error.domain.c_str(), static_cast<long long>(error.code),
                 error.localizedDescription.c_str());
    if (error.code == kCannotShowURLCode || error.code == kCancelledCode) return;
    if (const auto delegate = this->delegate(); delegate && delegate->webViewAgentDidFailWithError) {
        delegate->webViewAgentDidFailWithError(error);
    }
}

// --- Meta refresh ---

std::optional<platform::Regex> XWebViewAgent::regularExpressionWithString(const std::string& pattern) {
    std::optional<platform::Regex> expression = platform::Regex::compile(pattern, /*caseInsensitive=*/true);
    if (!expression) platform::systemLog("Couldn't create regex with given string and options");
    return expression;
}

bool XWebViewAgent::isMatchingRegexFoundWithSearchText(const std::string& pattern, const std::string& text) {
    const std::optional<platform::Regex> expression = regularExpressionWithString(pattern);
    return expression && expression->matches(text);
}

bool XWebViewAgent::pageHasMetaRefresh(const std::string& page) {
    for (const char* pattern : kMetaRefreshPatterns) {
        if (isMatchingRegexFoundWithSearchText(pattern, page)) return true;
    }
    return false;
}

// --- MRAID start-up ---

void XWebViewAgent::initializeJavaScriptBridge(const std::shared_ptr<XMRAIDEventEmitter>& emitter,
                                               const std::shared_ptr<platform::WebView>& webView) {
    BZ_LOG_SCOPE();
    if (!emitter) return;
    sendSupportedFeatures(emitter, webView);
    const platform::Size screen = screenSizeIncludingStatusBar(false);
    emitter->setExpandProperties(XMRAIDExpandProperties::initWithSize(screen), webView);
    emitter->setResizeProperties(XMRAIDResizeProperties{}, webView);
    emitter->setOrientationProperties(XMRAIDOrientationProperties{}, webView);

    const auto adView = xadViewInstance();
    const auto host = adView ? adView->adHostView() : nullptr;
    emitter->setPlacementType(adView ? adView->placementType() : XPlacementTypeInline, webView);
    // A frame that finishes while the ad is expanded, hidden or resized must
    // not drop that state: the container still shows it, and "close" needs it.
    const XMRAIDState current = emitter->state();
    emitter->setState(holdsStateToKeep(current) ? current : XMRAIDStateDefault, webView);
    emitter->setCurrentPosition(host ? host->frame() : platform::Rect(), webView);
    emitter->setViewable(true, webView);
    emitter->setScreenSize(screen, webView);
    emitter->fireEventForEvent(platform::formatC("sizeChange:width=%f,height=%f", screen.width, screen.height),
                               webView);
    emitter->fireReadyEventForWebView(webView);
}

void XWebViewAgent::mraidSupportsFeatures(const std::shared_ptr<platform::WebView>& webView) {
    sendSupportedFeatures(eventEmitter_, webView);
}

void XWebViewAgent::sendSupportedFeatures(const std::shared_ptr<XMRAIDEventEmitter>& emitter,
                                          const std::shared_ptr<platform::WebView>& webView) {
    BZ_LOG_SCOPE();
    if (!emitter) return;
    const XDeviceSupportProperties::Features features = XDeviceSupportProperties::deviceSupportFeatures();
    emitter->setSupported(isFeatureAvailable(features, isSMSAvailableKey), XMRAIDFeatureSMS, webView);
    emitter->setSupported(isFeatureAvailable(features, isCalAvailableKey), XMRAIDFeatureCalendar, webView);
    emitter->setSupported(isFeatureAvailable(features, isInlineVideoAvailableKey), XMRAIDFeatureInlineVideo, webView);
    emitter->setSupported(isFeatureAvailable(features, isTelAvailableKey), XMRAIDFeatureTel, webView);
    emitter->setSupported(isFeatureAvailable(features, isStorePictAvailableKey), XMRAIDFeatureStorePicture, webView);
}

platform::Size XWebViewAgent::screenSizeIncludingStatusBar(bool includingStatusBar) {
    const platform::Screen& screen = platform::Screen::mainScreen();
    platform::Size size = includingStatusBar ? screen.applicationFrame().size : screen.bounds().size;
    if (!platform::isPortrait(platform::Application::sharedApplication().statusBarOrientation())) {
        std::swap(size.width, size.height);
    }
    return size;
}

}  // namespace brontalzel
