/*
 * Shows an ad's HTML in a web view and links the page with the native ad view. A load inserts the
 * MRAID script and hands the page over; when it finishes, the agent sends the page its properties
 * and state, then asks the delegate whether the ad may show. Navigations return through the
 * should-start callback, which turns mraid addresses into commands and clicks into openUrl, and
 * lets the rest load. A tap sets two flags, one read by navigations and one by the open and
 * playVideo commands. The weak references in the callbacks require setUp to run after
 * construction, as create does.
 */
#include "richmedia/XWebViewAgent.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <utility>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XBundleManager.h"
#include "delivery/XDeviceSupportProperties.h"
#include "delivery/XViewFunctions.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UrlEscape.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XPictureManager.h"
#include "richmedia/XPictureManagerDelegate.h"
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

// Must contain kHeadTag: HTMLWithJavaScriptBridge adds the tag's length to the position it finds
// here without testing for npos.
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

// The page's command words, compared exactly.
constexpr const char* createCalenderCommand = "createCalendarEvent";
// Used twice: to recognize the command, and to name it to the page when storing the picture fails.
constexpr const char* storePictureCommand = "storePicture";
constexpr const char* EXPAND_COMMAND = "expand";
constexpr const char* initCommand = "init";
constexpr const char* CLOSE_COMMAND = "close";
constexpr const char* expandPropCommand = "setExpandProperties";
constexpr const char* setResizePropCommand = "setResizeProperties";
constexpr const char* RESIZE_COMMAND = "resize";
constexpr const char* OPEN_COMMAND = "open";
constexpr const char* updateCurrentPositionCommand = "updateCurrentPosition";
constexpr const char* setOrientationPropCommand = "setOrientationProperties";
constexpr const char* playVideoCommand = "playVideo";

constexpr const char* MRAIDBridgeArgEvent = "event";
constexpr const char* kURLParameter = "url";
constexpr const char* kUnknownCommandMessage = "The command requested is unknown";
constexpr const char* kNoTapMessage = "The ad may open a link or play a video only after the user touched it.";
constexpr const char* kCannotExpandMessage = "The ad cannot be expanded now.";
constexpr const char* kCannotCloseMessage = "The ad cannot be closed now.";

constexpr const char* kMRAIDScheme = "mraid";
// Links of this scheme are the host app's own; the agent's delegate gets them.
constexpr const char* kCustomURLScheme = "app";
constexpr const char* kBlankPage = "about:blank";

// An "sms:" link whose body the query decoding has turned back into plain
// text; the body is escaped again so the link forms a URL.
constexpr std::string_view kSMSBodyMarker = "&body=";
constexpr std::string_view kSMSScheme = "sms:";

// A click on one of these goes to the ad view's click action; the App Store
// web links go to its click-through.
enum class ClickAction { Dialler, SMS, Email, Browser, FaceTime };
// One row of the click table: a link whose text starts with the prefix, letter case included, gets
// the action.
struct ClickPrefix {
    std::string_view prefix;
    ClickAction action;
};
// No prefix here begins another, so the order of the rows is free. The size must equal the number
// of rows: a missing row would be an empty prefix, which every text starts with, and would send
// any link to the dialler.
constexpr std::array<ClickPrefix, 8> kClickPrefixes = {{
    {"tel:", ClickAction::Dialler},
    {"sms:", ClickAction::SMS},
    {"mailto:", ClickAction::Email},
    {"https://itunes.apple.com/", ClickAction::Browser},
    {"https://apps.apple.com/", ClickAction::Browser},
    {"http://itunes.apple.com/", ClickAction::Browser},
    {"http://apps.apple.com/", ClickAction::Browser},
    {"facetime:", ClickAction::FaceTime},
}};

bool isWebAddress(std::string_view text) {
    return text.starts_with("http://") || text.starts_with("https://");
}

// The URL of a navigation. The page may hand over a text that forms no URL
// as it stands (a blank in a parameter); the engine escapes it, as a browser
// does before it navigates.
std::optional<platform::Url> navigationURL(const std::string& text) {
    // Only a text that fails to parse is escaped, so a URL that is already well formed is not
    // escaped a second time.
    if (std::optional<platform::Url> url = platform::Url::parse(text)) return url;
    return platform::Url::parse(platform::percentEscape(text));
}

// The scheme exactly as written (Url keeps it lower-cased).
std::string schemeAsWritten(const platform::Url& url) {
    const std::string& text = url.absoluteString();
    // Keeping the letter case matters to the custom scheme test: "App:x" gives "App", which does
    // not equal "app". A text without a colon gives an empty scheme.
    const size_t colon = text.find(':');
    return colon == std::string::npos ? std::string() : text.substr(0, colon);
}

// Keeps an absent key apart from an empty value: the first gives nullopt, the second an empty
// string.
std::optional<std::string> parameter(const std::map<std::string, std::string>& parameters, const char* key) {
    const auto found = parameters.find(key);
    if (found == parameters.end()) return std::nullopt;
    return found->second;
}

// A missing parameter and one that does not parse both give nullopt. Unlike navigationURL, this
// does not retry with an escaped text.
std::optional<platform::Url> urlParameter(const std::map<std::string, std::string>& parameters) {
    const std::optional<std::string> text = parameter(parameters, kURLParameter);
    return text ? platform::Url::parse(*text) : std::nullopt;
}

std::string withSMSBodyEscaped(const std::string& link) {
    // Everything after the first marker is the body, to the end of the link. In "sms:555&body=a b"
    // the marker is at 7 and is 6 long, so "sms:555" is kept as it is and the text from 13, "a b",
    // is escaped.
    const size_t body = link.find(kSMSBodyMarker);
    if (body == std::string::npos || link.find(kSMSScheme) == std::string::npos) return link;
    return link.substr(0, body) + std::string(kSMSBodyMarker) +
           platform::percentEscapeQueryValue(std::string_view(link).substr(body + kSMSBodyMarker.size()));
}

bool isRedirectContent(XMobileAdSubType subType) {
    return subType == XMobileAdSubTypeRedirectHTMLBanner || subType == XMobileAdSubTypeRedirectInterstitial;
}

// A feature the dictionary does not list counts as unavailable.
bool isFeatureAvailable(const XDeviceSupportProperties::Features& features, const char* key) {
    const auto found = features.find(key);
    return found != features.end() && found->second;
}

// Decides what a restart of the bridge keeps: any state not listed here is sent to the page as
// XMRAIDStateDefault.
bool holdsStateToKeep(XMRAIDState state) {
    return state == XMRAIDStateExpanded || state == XMRAIDStateHidden || state == XMRAIDStateResized;
}

}  // namespace

std::shared_ptr<XWebViewAgent> XWebViewAgent::create(const platform::Rect& frame, bool /*allowExpansion*/,
                                                     std::weak_ptr<WebViewAgentDelegate> delegate) {
    BZ_LOG_SCOPE();
    std::shared_ptr<XWebViewAgent> agent(new XWebViewAgent(frame));
    // Separate from the constructor because setUp calls shared_from_this, which works only once a
    // shared_ptr owns the object.
    agent->setUp(std::move(delegate));
    return agent;
}

XWebViewAgent::XWebViewAgent(const platform::Rect& frame) : View(frame) {}

XWebViewAgent::~XWebViewAgent() {
    BZ_LOG_SCOPE();
    // The observer was registered under this pointer, so it has to be removed before the address
    // becomes invalid.
    platform::NotificationCenter::defaultCenter().removeObserver(this, XAdInterstitialOrientationDidChangeNotification);
    if (webView_) {
        // The delegate is detached before loading stops, so the stop cannot report a cancelled
        // load through it.
        webView_->setDelegate({});
        webView_->stopLoading();
    }
}

void XWebViewAgent::setUp(std::weak_ptr<WebViewAgentDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The web view has to exist before makeTapRecognizer runs, since that attaches the recognizer
    // to it.
    makeWebView();
    eventEmitter_ = XMRAIDEventEmitter::create();
    makePictureManager();
    observeInterstitialOrientation();
    makeTapRecognizer();
    isMetaRefreshExist_ = false;
}

// The web view hears the agent through an object that holds it weakly and
// keeps it alive for the length of each callback.
void XWebViewAgent::makeWebView() {
    webView_ = platform::WebView::create(frame());
    webView_->setAutoresizingMask(platform::kViewAutoresizingFlexibleWidth | platform::kViewAutoresizingFlexibleHeight);
    // A clear background and the non-opaque setting below belong together: with both, what lies
    // behind the web view shows wherever the page paints nothing.
    webView_->setBackgroundColor(platform::Color::clearColor());
    webView_->setClipsToBounds(true);
    webView_->setOpaque(false);
    webView_->setAllowsInlineMediaPlayback(true);
    // Media inside the page may start without a tap. The tap rule in spendTapFor covers the page's
    // commands, not this.
    webView_->setMediaPlaybackRequiresUserAction(false);

    // The agent owns webViewDelegate_, which owns these lambdas; a strong capture would close a
    // cycle and the agent would never be destroyed.
    const std::weak_ptr<XWebViewAgent> weakSelf = std::static_pointer_cast<XWebViewAgent>(shared_from_this());
    webViewDelegate_ = std::make_shared<platform::WebViewDelegate>();
    webViewDelegate_->webViewShouldStartLoadWithRequestNavigationType =
        [weakSelf](const std::shared_ptr<platform::WebView>& webView, const platform::WebRequest& request,
                   int navigationType) {
            const auto self = weakSelf.lock();
            // Once the agent is gone there is nobody to interpret the address, so the navigation
            // is simply allowed.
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

// Needs a living shared_ptr owner: called from the constructor or the destructor, shared_from_this
// would throw std::bad_weak_ptr.
std::shared_ptr<XWebViewAgent> XWebViewAgent::sharedAgent() {
    return std::static_pointer_cast<XWebViewAgent>(shared_from_this());
}

void XWebViewAgent::makePictureManager() {
    const std::weak_ptr<XWebViewAgent> weakSelf = sharedAgent();
    // Kept in a member because the picture manager's hold on it is weak: a local object would be
    // gone when this method returns, and failures would no longer reach the page.
    pictureManagerDelegate_ = std::make_shared<XPictureManagerDelegate>();
    pictureManagerDelegate_->pictureManagerDidFailToStorePictureWithError =
        [weakSelf](XPictureManager* manager, const platform::Error& error) {
            if (const auto self = weakSelf.lock()) self->pictureManagerDidFailToStorePictureWithError(manager, error);
        };
    pictureManager_ = XPictureManager::create(pictureManagerDelegate_);
}

void XWebViewAgent::makeTapRecognizer() {
    const std::weak_ptr<XWebViewAgent> weakSelf = std::static_pointer_cast<XWebViewAgent>(shared_from_this());
    // The handler only records the tap. What the tap permits is decided later, when a navigation
    // or a command arrives.
    singleTap_ = platform::TapGestureRecognizer::create(weakSelf, [weakSelf](platform::TapGestureRecognizer& tap) {
        if (const auto self = weakSelf.lock()) self->handleTap(tap);
    });
    singleTap_->setNumberOfTapsRequired(1);
    // Its questions all answer yes, so the page's own taps go on working.
    gestureDelegate_ = std::make_shared<platform::GestureRecognizerDelegate>();
    gestureDelegate_->gestureRecognizerShouldReceiveTouch = [](platform::TapGestureRecognizer&,
                                                               const platform::Touch&) {
        BZ_LOG_SCOPE_NAMED("gestureRecognizerShouldReceiveTouch");
        return gestureRecognizerShouldReceiveTouch();
    };
    gestureDelegate_->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer =
        [](platform::TapGestureRecognizer&, platform::TapGestureRecognizer&) {
            BZ_LOG_SCOPE_NAMED("gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer");
            return gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer();
        };
    singleTap_->setDelegate(gestureDelegate_);
    webView_->addGestureRecognizer(singleTap_);
}

void XWebViewAgent::observeInterstitialOrientation() {
    const std::weak_ptr<XWebViewAgent> weakSelf = std::static_pointer_cast<XWebViewAgent>(shared_from_this());
    // The first argument is the key under which the destructor removes this observer; the two must
    // stay the same.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, XAdInterstitialOrientationDidChangeNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (const auto self = weakSelf.lock()) self->orientationDidChange();
        });
}

void XWebViewAgent::orientationDidChange() {
    BZ_LOG_SCOPE();
    // Takes over the superview's whole frame, origin included. Outside a view tree the agent keeps
    // the frame it has.
    if (const auto superview = this->superview()) setFrame(superview->frame());
}

void XWebViewAgent::handleTap(platform::TapGestureRecognizer& recognizer) {
    BZ_LOG_SCOPE();
    // Other recognizer states are ignored, so one tap sets the flags once, when it is complete.
    if (recognizer.state() != platform::kGestureRecognizerStateEnded) return;
    // The two flags are spent apart: a navigation uses up userTappedWebView_, while open or
    // playVideo uses up tapAllowsAction_. Merging them would let a navigation take away the tap a
    // command still needs.
    userTappedWebView_ = true;
    tapAllowsAction_ = true;
}

// --- Load ---

void XWebViewAgent::loadHTMLString(const std::optional<std::string>& html,
                                   const std::optional<platform::Url>& baseURL,
                                   std::weak_ptr<XWebViewAgentAdView> adView) {
    BZ_LOG_SCOPE();
    const std::optional<std::string> scriptPath = MRAIDScriptPath();
    // Both checks come before any member changes, so a refused load leaves the ad view and page of
    // an earlier one in place.
    if (!scriptPath) {
        reportNothingToLoad("ZelSDK: The MRAID script resource is missing; the ad is not loaded.");
        return;
    }
    if (!html || html->empty()) {
        reportNothingToLoad("ZelSDK: The ad's HTML is empty; the ad is not loaded.");
        return;
    }
    std::optional<platform::Url> base = baseURL;
    // The name counts wherever it occurs in the creative, not only in a script tag.
    if (html->find(kMRAIDScriptName) != std::string::npos) base.reset();

    std::string page = HTMLWithJavaScriptBridge(*html, *scriptPath);
    BZ_DEBUG_LOG("\n\nHTML: %s\nbaseURL: %s\npage: %s", html->c_str(),
                 base ? base->absoluteString().c_str() : "(null)", page.c_str());
    // Set before the load begins, because the web view callbacks look up the ad view through this
    // member.
    xadViewInstance_ = std::move(adView);
    webView_->setDelegate(webViewDelegate_);
    webView_->loadHTMLString(std::move(page), base);
    // Marks a load whose rendering is still undecided. decideRendering clears it, so later
    // finishes, such as those of a frame, do not show or report the ad again.
    isHTMLRequest_ = true;
}

// Without a page no load ends, so the one who asked would never hear an
// outcome: it hears "no ads" instead, on the next turn like any load end.
void XWebViewAgent::reportNothingToLoad(const char* reason) {
    platform::systemLog("%s", reason);
    const std::weak_ptr<XWebViewAgent> weakSelf = std::static_pointer_cast<XWebViewAgent>(shared_from_this());
    // The agent is captured weakly because it may be destroyed before the next turn, and the
    // delegate is looked up only when the block runs, so one that has gone by then is not called.
    platform::RunLoop::main().post([weakSelf] {
        const auto self = weakSelf.lock();
        if (!self) return;
        const auto delegate = self->delegate();
        if (delegate && delegate->webViewAgentDidFailWithError) {
            delegate->webViewAgentDidFailWithError(makeXAdError(XAdErrorMessage::NoAdsAvailableFromServer));
        }
    });
}

// The script stays where it was found while the library's bundle stays in
// its place, so the file system is asked once per place, not once per ad.
// A script not found is looked for again next time. Main thread only.
std::optional<std::string> XWebViewAgent::MRAIDScriptPath() {
    BZ_LOG_SCOPE();
    static std::filesystem::path foundUnder;
    static std::optional<std::string> found;
    const std::filesystem::path bundlePlace = XBundleManager::bundlePath().resourcePath();
    // A kept path counts only for the place it was found under; when the bundle place changes, the
    // search runs again.
    if (found && foundUnder == bundlePlace) return found;

    // Cleared before the search, so a search that fails cannot leave a path from the former place
    // behind.
    found.reset();
    const std::optional<std::string> bundle = XBundleManager::bundlePathForResource(kMRAIDBundleName, kMRAIDBundleType);
    if (!bundle) return std::nullopt;
    const std::filesystem::path script = std::filesystem::path(*bundle) / kMRAIDScriptFile;
    std::error_code error;
    // The overload with an error code does not throw: a file system failure counts as a script
    // that was not found.
    if (!std::filesystem::is_regular_file(script, error)) return std::nullopt;
    // Both statics are set only after the file has been seen, so a failure is never remembered.
    foundUnder = bundlePlace;
    found = script.string();
    return found;
}

bool XWebViewAgent::isMRAIDScriptWrappedInHTML(const std::string& html) {
    BZ_LOG_SCOPE();
    // True means the page still needs the wrapper, that is, one of the two tags is missing. The
    // match is exact: an html tag with a lang attribute does not count, and such a page is
    // wrapped.
    return html.find("<html>") == std::string::npos || html.find(kHeadTag) == std::string::npos;
}

std::string XWebViewAgent::HTMLFromMRAIDScript(const std::string& html) {
    BZ_LOG_SCOPE();
    // Gives the wrapped page without the script element. It shares its prefix and suffix with the
    // wrapping branch of HTMLWithJavaScriptBridge, so a change to those constants reaches both.
    return kPagePrefix + html + kPageSuffix;
}

namespace {

// The script's file URL; every ad names the same script, so the last one is
// kept. Main thread only.
std::string scriptURLText(const std::string& scriptPath) {
    static std::string lastPath;
    static std::string lastURL;
    // An empty lastURL means nothing has been kept yet; without that test an empty path would
    // match the initial lastPath and return an empty URL.
    if (lastURL.empty() || lastPath != scriptPath) {
        lastURL = platform::Url::fileUrl(scriptPath).absoluteString();
        lastPath = scriptPath;
    }
    return lastURL;
}

}  // namespace

// Built in one piece: a creative can be large, and every copy or insertion
// into it would move all of it again.
std::string XWebViewAgent::HTMLWithJavaScriptBridge(const std::string& html, const std::string& scriptPath) {
    BZ_LOG_SCOPE();
    // The element goes directly behind the head tag, so the bridge script runs before the scripts
    // that follow it in the creative.
    const std::string element = "<script src=\"" + scriptURLText(scriptPath) + "\"></script>";
    const size_t headLength = std::char_traits<char>::length(kHeadTag);
    std::string page;
    if (isMRAIDScriptWrappedInHTML(html)) {
        // The wrapping is done here, in the same pass, but the log shows it
        // as the step it is.
        BZ_LOG_SCOPE_NAMED("HTMLFromMRAIDScript");
        // The wrapper's own head comes first.
        const std::string_view prefix = kPagePrefix;
        // The insertion point is just past the tag: in the prefix it is found at 6 and is 6 long,
        // so the first 12 characters come before the script element and the viewport meta comes
        // after it.
        const size_t head = prefix.find(kHeadTag) + headLength;
        // Reserves the exact sum of the parts, so none of the appends below has to move the page.
        page.reserve(prefix.size() + element.size() + html.size() + std::char_traits<char>::length(kPageSuffix));
        page.append(prefix.substr(0, head)).append(element).append(prefix.substr(head)).append(html).append(kPageSuffix);
        return page;
    }
    const size_t head = html.find(kHeadTag);
    // Guards the sum below: npos plus 6 would wrap round to 5 and cut the page there.
    if (head == std::string::npos) return html;
    page.reserve(html.size() + element.size());
    const std::string_view creative = html;
    page.append(creative.substr(0, head + headLength)).append(element).append(creative.substr(head + headLength));
    return page;
}

// --- Web view callbacks ---

bool XWebViewAgent::webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>&,
                                                      const platform::WebRequest& request, int navigationType) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nURL: %s, navigation type: %d", request.urlText.c_str(), navigationType);
    const std::string& address = request.urlText;
    // Tested first: a command is addressed to the agent, so it is carried out and the web view is
    // told not to navigate.
    if (request.scheme() == kMRAIDScheme) {
        handleCommandWithURL(navigationURL(address));
        return false;
    }
    // The engine has already classed this as a click on a link, so it goes to openUrl whether or
    // not the recognizer has reported the tap yet.
    if (isWebAddress(address) && navigationType == platform::kWebViewNavigationTypeLinkClicked) {
        openUrl(navigationURL(address));
        return false;
    }
    // Asked last because the question itself has an effect: it can use up the tap and the meta
    // refresh flag.
    if (isClickAfterTap(request, navigationType)) {
        openUrl(navigationURL(address));
        return false;
    }
    // Any navigation that is let through uses up the tap, so a later move by script is not taken
    // for a click. The permission for open and playVideo is untouched.
    userTappedWebView_ = false;
    return true;
}

// A script that moves the main document right after a tap stands for a
// link the user clicked; a frame's navigation does not. The tap is spent
// either way. Content reached by a redirect moves by itself and never counts.
bool XWebViewAgent::isClickAfterTap(const platform::WebRequest& request, int navigationType) {
    const auto adView = xadViewInstance();
    // Leaves before the flags are read: such content may move through several pages, and none of
    // those moves should open a browser.
    if (adView && isRedirectContent(adView->mobileAdSubTypes())) return false;
    if (!userTappedWebView_ || navigationType != platform::kWebViewNavigationTypeOther ||
        request.urlText == kBlankPage) {
        return false;
    }
    // Cleared before the frame test below, so a frame's navigation uses up the tap as well.
    userTappedWebView_ = false;
    // For the main document the two addresses are equal; a frame's own address differs from that
    // of the document around it.
    if (request.urlText != request.mainDocumentURLText) return false;
    // The flag was set when the current page finished loading.
    if (isMetaRefreshExist_) {
        // The page said it moves on by itself: let that through once.
        isMetaRefreshExist_ = false;
        return false;
    }
    // For example, a tap followed by a script that sets the page's location arrives here with type
    // Other and equal addresses; the caller then opens the address through openUrl and the ad page
    // stays.
    return true;
}

void XWebViewAgent::webViewDidStartLoad(const std::shared_ptr<platform::WebView>&) {
    BZ_LOG_SCOPE();
}

void XWebViewAgent::webViewDidFinishLoad(const std::shared_ptr<platform::WebView>& webView) {
    BZ_LOG_SCOPE();
    // Runs at every finish, before the early return below, so a refreshing page and a page reached
    // later get the bridge's values too.
    initializeJavaScriptBridge(eventEmitter_, webView);
    const std::string page = webView ? webView->evaluateJavaScript(kOuterHTMLScript) : std::string();
    // Overwritten at each finish, so it describes the latest page. Without a web view the text is
    // empty and the answer is no.
    isMetaRefreshExist_ = pageHasMetaRefresh(page);
    // A refreshing page is a step on the way: the page it leads to is judged.
    if (isMetaRefreshExist_ || !isHTMLRequest_) return;
    decideRendering(webView);
}

void XWebViewAgent::decideRendering(const std::shared_ptr<platform::WebView>& webView) {
    // Cleared before the delegate is called, so a finish that arrives during its callback does not
    // start a second decision.
    isHTMLRequest_ = false;
    // Showing is the default: without a delegate, or with one that leaves the question out, the ad
    // is shown.
    bool mayShow = true;
    if (const auto delegate = this->delegate(); delegate && delegate->webViewDidFinishRender) {
        mayShow = delegate->webViewDidFinishRender(webView);
    }
    if (!mayShow) {
        platform::systemLog("\n\nError: Rendering of ad interrupted by publisher");
        // Looked up again rather than kept from above, since the callback may have released the
        // delegate.
        const auto delegate = this->delegate();
        if (delegate && delegate->webViewAgentDidFailWithError) {
            delegate->webViewAgentDidFailWithError(makeXAdError(XAdErrorMessage::RenderingInterrupted));
        }
        return;
    }
    // The web view joins the host only after consent and before the finish is reported, so the
    // receiver finds it in place. Without an ad view or host this step is skipped and the finish
    // is still reported.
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
    // Returning here leaves isHTMLRequest_ set, so the load that replaced a cancelled one can
    // still reach decideRendering.
    if (error.code == kCannotShowURLCode || error.code == kCancelledCode) return;
    if (const auto delegate = this->delegate(); delegate && delegate->webViewAgentDidFailWithError) {
        delegate->webViewAgentDidFailWithError(error);
    }
}

// --- Meta refresh ---

std::optional<platform::Regex> XWebViewAgent::regularExpressionWithString(const std::string& pattern) {
    BZ_LOG_SCOPE();
    std::optional<platform::Regex> expression = platform::Regex::compile(pattern, /*caseInsensitive=*/true);
    if (!expression) platform::systemLog("Couldn't create regex with given string and options");
    return expression;
}

bool XWebViewAgent::isMatchingRegexFoundWithSearchText(const std::string& pattern, const std::string& text) {
    BZ_LOG_SCOPE();
    const std::optional<platform::Regex> expression = regularExpressionWithString(pattern);
    // A pattern that does not compile counts as no match.
    return expression && expression->matches(text);
}

// The patterns are compiled once: compiling them cost more than searching
// any page. Both need the words "http-equiv", and no other character folds
// onto any of their letters, so a page without them is not searched.
bool XWebViewAgent::pageHasMetaRefresh(const std::string& page) {
    if (!platform::containsIgnoreCase(page, "http-equiv")) return false;
    // Filled on the first page that passes the test above. The size 2 and the two indexes follow
    // kMetaRefreshPatterns, so a pattern added there must be added here too.
    static const std::array<std::optional<platform::Regex>, 2> expressions = {
        regularExpressionWithString(kMetaRefreshPatterns[0]),
        regularExpressionWithString(kMetaRefreshPatterns[1]),
    };
    for (const std::optional<platform::Regex>& expression : expressions) {
        // An expression that failed to compile is passed over. A content value of "0; url=next"
        // can match; "10; url=next" cannot, because the pattern takes one digit before the
        // semicolon.
        if (expression && expression->matches(page)) return true;
    }
    return false;
}

// --- MRAID start-up ---

void XWebViewAgent::initializeJavaScriptBridge(const std::shared_ptr<XMRAIDEventEmitter>& emitter,
                                               const std::shared_ptr<platform::WebView>& webView) {
    BZ_LOG_SCOPE();
    if (!emitter) return;
    // Everything from here on is sent before the ready event at the end, so a page that waits for
    // that event finds the values already set.
    mraidSupportsFeatures(emitter, webView);
    const platform::Size screen = screenSizeIncludingStatusBar(false);
    emitter->setExpandProperties(XMRAIDExpandProperties::initWithSize(screen), webView);
    emitter->setResizeProperties(XMRAIDResizeProperties{}, webView);
    emitter->setOrientationProperties(XMRAIDOrientationProperties{}, webView);

    const auto adView = xadViewInstance();
    const auto host = adView ? adView->adHostView() : nullptr;
    // Without an ad view the page is told it is inline.
    emitter->setPlacementType(adView ? adView->placementType() : XPlacementTypeInline, webView);
    // A frame that finishes while the ad is expanded, hidden or resized must
    // not drop that state: the container still shows it, and "close" needs it.
    const XMRAIDState current = emitter->state();
    emitter->setState(holdsStateToKeep(current) ? current : XMRAIDStateDefault, webView);
    // Without a host the page gets an empty rectangle as its position.
    emitter->setCurrentPosition(host ? host->frame() : platform::Rect(), webView);
    emitter->setViewable(true, webView);
    emitter->setScreenSize(screen, webView);
    // As "%f" writes the numbers.
    emitter->fireEventForEvent(platform::concat({"sizeChange:width=", platform::fixedText(screen.width, 6),
                                                 ",height=", platform::fixedText(screen.height, 6)}),
                               webView);
    // Has to stay last: it tells the page that it may start using the bridge, and a value sent
    // after it could come too late for the page's ready listener.
    emitter->fireReadyEventForWebView(webView);
}

void XWebViewAgent::mraidSupportsFeatures(const std::shared_ptr<platform::WebView>& webView) {
    mraidSupportsFeatures(eventEmitter_, webView);
}

// The start-up sends the features through the emitter it was given.
void XWebViewAgent::mraidSupportsFeatures(const std::shared_ptr<XMRAIDEventEmitter>& emitter,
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
    BZ_LOG_SCOPE();
    const platform::Screen& screen = platform::Screen::mainScreen();
    // True selects the application frame, false the full bounds. The start-up passes false, so the
    // page hears the full bounds.
    platform::Size size = includingStatusBar ? screen.applicationFrame().size : screen.bounds().size;
    // The screen's size is taken as the upright one and turned when the status bar is not in
    // portrait: 320 by 480 becomes 480 by 320.
    if (!platform::isPortrait(platform::Application::sharedApplication().statusBarOrientation())) {
        std::swap(size.width, size.height);
    }
    return size;
}

// --- The page's commands ---

void XWebViewAgent::handleCommandWithURL(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    // The ad view or the delegate may drop its last reference to the agent while a command runs;
    // this one keeps the object alive until the method returns.
    const auto keepAlive = sharedAgent();
    // The host part of the address is the command word and the query holds its parameters. Without
    // a URL the command is empty and ends as an unknown one.
    const std::string command = url ? url->host().value_or("") : std::string();
    const std::map<std::string, std::string> parameters =
        dictionaryFromQueryString(url ? url->query() : std::nullopt);
    BZ_DEBUG_LOG("\n\nCommand: %s, parameters: %zu", command.c_str(), parameters.size());
    if (handleUserInteractionCommand(command, parameters)) return;
    dispatchCommand(command, parameters);
}

std::map<std::string, std::string> XWebViewAgent::dictionaryFromQueryString(const std::optional<std::string>& query) {
    BZ_LOG_SCOPE();
    std::map<std::string, std::string> parameters;
    if (!query) return parameters;
    // Splitting comes before decoding, so an escaped "&" or "=" inside a value does not break it:
    // "url=a%26b" gives the key "url" with the value "a&b".
    for (const std::string& piece : platform::split(*query, "&")) {
        const std::vector<std::string> parts = platform::split(piece, "=");
        // Keys are stored undecoded. A piece without "=" becomes its own value, a repeated key
        // keeps its last value, and a value that cannot be decoded stays as it was.
        parameters[parts.front()] = platform::percentDecode(parts.back()).value_or(parts.back());
    }
    return parameters;
}

// True means the command has been dealt with and dispatchCommand must not see it; otherwise it
// would be reported as unknown.
bool XWebViewAgent::handleUserInteractionCommand(const std::string& command,
                                                 const std::map<std::string, std::string>& parameters) {
    BZ_LOG_SCOPE();
    if (command == createCalenderCommand) {
        createCalenderEvent(parameter(parameters, MRAIDBridgeArgEvent));
        return true;
    }
    if (command == storePictureCommand) {
        // The outcome is not known here: a failure arrives later through
        // pictureManagerDidFailToStorePictureWithError.
        if (pictureManager_) pictureManager_->storePicture(parameters);
        return true;
    }
    return false;
}

void XWebViewAgent::dispatchCommand(const std::string& command,
                                    const std::map<std::string, std::string>& parameters) {
    const auto adView = xadViewInstance();
    if (command == EXPAND_COMMAND) {
        // The expansion runs while the arguments are evaluated, so the ad view has already acted
        // when the page hears the new state.
        carryOutContainerCommand(expandToFrameWithUrl(std::nullopt), XMRAIDStateExpanded, EXPAND_COMMAND);
    } else if (command == initCommand) {
        handleInit();
    } else if (command == CLOSE_COMMAND) {
        carryOutContainerCommand(closeAdWithUrl(std::nullopt), XMRAIDStateDefault, CLOSE_COMMAND);
    } else if (command == expandPropCommand) {
        // Kept for a later expand, which reads the size and the custom close setting from here;
        // nothing expands yet.
        expandParametersDict_ = XMRAIDExpandProperties::propertiesFromArgs(parameters);
        if (adView) adView->setExpandPropertiesWithDict(*expandParametersDict_);
    } else if (command == setResizePropCommand) {
        // Only stored: the next resize command passes these values on, and a resize that comes
        // before them passes nullopt.
        resizeParametersDict_ = XMRAIDResizeProperties::propertiesFromArgs(parameters);
    } else if (command == RESIZE_COMMAND) {
        // Unlike expand and close, this branch sends the page no state itself.
        resizeAdWithUrl(resizeParametersDict_);
    } else if (command == OPEN_COMMAND) {
        // The tap is spent before the link is read, so an open without a usable url uses it up
        // too.
        if (!spendTapFor(OPEN_COMMAND)) return;
        const std::optional<std::string> link = parameter(parameters, kURLParameter);
        openUrl(link ? platform::Url::parse(withSMSBodyEscaped(*link)) : std::nullopt);
    } else if (command == updateCurrentPositionCommand) {
        updateCurrentPosition();
    } else if (command == setOrientationPropCommand) {
        // Stored as well as applied, because a later expand reads from here whether turning is
        // allowed.
        orientationParametersDict_ = XMRAIDOrientationProperties::propertiesFromArgs(parameters);
        setOrientationPropertiesWith(*orientationParametersDict_);
    } else if (command == playVideoCommand) {
        if (!spendTapFor(playVideoCommand)) return;
        handlePlayVideoWithURL(urlParameter(parameters));
    } else {
        reportUnknownCommand(command);
    }
}

// The page hears the state only of what the ad view carried out (or of
// what it said with no ad view to carry it out); a refusal leaves the page's
// state as it was and tells the page, not the host.
void XWebViewAgent::carryOutContainerCommand(bool carriedOut, XMRAIDState state, const char* command) {
    if (carriedOut) {
        eventEmitter_->setState(state, webView_);
        return;
    }
    BZ_DEBUG_LOG("\n\nThe ad view did not carry out: %s", command);
    // Wrapped in a string_view so that the texts are compared, not the pointers. Any command other
    // than expand gets the message about closing.
    eventEmitter_->reportErrorMessage(command == std::string_view(EXPAND_COMMAND) ? kCannotExpandMessage
                                                                                  : kCannotCloseMessage,
                                      command, webView_);
}

// Leaving the app or covering it with a player is the user's decision: a
// script alone may not do it. Each tap allows one such command.
bool XWebViewAgent::spendTapFor(const char* command) {
    if (!tapAllowsAction_) {
        BZ_DEBUG_LOG("\n\nRefused without a tap: %s", command);
        eventEmitter_->reportErrorMessage(kNoTapMessage, command, webView_);
        return false;
    }
    // After one tap, an open goes through and a playVideo right behind it is refused until the
    // next tap.
    tapAllowsAction_ = false;
    return true;
}

void XWebViewAgent::reportUnknownCommand(const std::string& command) {
    BZ_DEBUG_LOG("\n\nUnknown command: %s", command.c_str());
    eventEmitter_->reportErrorMessage(kUnknownCommandMessage, command, webView_);
}

void XWebViewAgent::handleInit() {
    BZ_LOG_SCOPE();
    // The ad view gets the emitter along with the agent, so it can answer the page itself.
    if (const auto adView = xadViewInstance()) adView->handleInitMRAIDAdWithWebView(sharedAgent(), eventEmitter_);
}

bool XWebViewAgent::expandToFrameWithUrl(const std::optional<platform::Url>& /*url*/) {
    BZ_LOG_SCOPE();
    const auto adView = xadViewInstance();
    const auto host = adView ? adView->adHostView() : nullptr;
    // Remembered before the ad view changes anything, because closeAdWithUrl hands this frame back
    // to collapse to.
    defaultFrame_ = host ? host->frame() : platform::Rect();

    const platform::Rect area = XApplicationFrame();
    // Before any setExpandProperties both sizes are 0, and the frame becomes an empty one at the
    // middle of the area.
    double width = expandParametersDict_ ? static_cast<double>(expandParametersDict_->width) : 0.0;
    double height = expandParametersDict_ ? static_cast<double>(expandParametersDict_->height) : 0.0;
    // Capped at the area, so the differences below are not negative and the frame does not start
    // outside it.
    if (width > area.width()) width = area.width();
    if (height > area.height()) height = area.height();
    // Centres the frame and rounds the offset down to a whole number: in an area 320 wide starting
    // at 0, a width of 301 leaves 19, half of that is 9.5, and the frame starts at 9.
    const platform::Rect frame(area.x() + std::floor((area.width() - width) / 2),
                               area.y() + std::floor((area.height() - height) / 2), width, height);
    // Without orientation properties the page has not allowed turning.
    const bool isCustomClose = expandParametersDict_ && expandParametersDict_->useCustomClose;
    const bool isOrientationAllowed = orientationParametersDict_ && orientationParametersDict_->allowOrientationChange;
    BZ_DEBUG_LOG("\n\nExpand frame: %.0f %.0f %.0f %.0f", frame.x(), frame.y(), frame.width(), frame.height());
    return !adView || adView->expandToFrame(frame, isCustomClose, isOrientationAllowed, sharedAgent());
}

bool XWebViewAgent::closeAdWithUrl(const std::optional<platform::Url>& /*url*/) {
    BZ_LOG_SCOPE();
    const auto adView = xadViewInstance();
    // The frame is the one the last expand saved. Without an ad view the close counts as carried
    // out, so the page still returns to its default state.
    return !adView || adView->collapseToFrame(defaultFrame_);
}

void XWebViewAgent::resizeAdWithUrl(const std::optional<XMRAIDResizeProperties>& properties) {
    BZ_LOG_SCOPE();
    if (const auto adView = xadViewInstance()) adView->resizeAd(properties);
}

void XWebViewAgent::setOrientationPropertiesWith(const XMRAIDOrientationProperties& properties) {
    BZ_LOG_SCOPE();
    if (const auto adView = xadViewInstance()) adView->setOrientationPropertiesWith(properties, sharedAgent());
}

void XWebViewAgent::updateCurrentPosition() {
    BZ_LOG_SCOPE();
    if (const auto adView = xadViewInstance()) adView->updateCurrentPositionOfWebView(sharedAgent());
}

void XWebViewAgent::handlePlayVideoWithURL(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    if (const auto adView = xadViewInstance()) adView->handlePlayVideoWithURL(url);
}

void XWebViewAgent::createCalenderEvent(const std::optional<std::string>& event) {
    BZ_LOG_SCOPE();
    // The event text is passed on as the page gave it, and a missing one as nullopt; it is not
    // parsed here.
    if (const auto adView = xadViewInstance()) adView->createCalenderEvent(sharedAgent(), event);
}

// --- Clicks ---

void XWebViewAgent::openUrl(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    // The calls below leave the agent, and a receiver may release it before they return.
    const auto keepAlive = sharedAgent();
    if (handleClickCommandsWithUrl(url)) return;
    const auto adView = xadViewInstance();
    // Reached by links without a special action, which need an ad view with a slot configuration;
    // otherwise the click has no effect. An absent url is passed on as it is.
    if (adView && adView->slotConfiguration()) adView->openUrlInBrowser(url);
}

// Returns true when the link needs no further handling; on false, openUrl tries the browser.
bool XWebViewAgent::handleClickCommandsWithUrl(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    customURLArray_ = {kCustomURLScheme};
    if (url && schemeAsWritten(*url) == kCustomURLScheme) {
        if (const auto delegate = this->delegate(); delegate && delegate->webViewOpenCustomURL) {
            delegate->webViewOpenCustomURL(*url);
        }
        // True even when no delegate took the link, so a link of the host app's scheme does not
        // fall through to the browser.
        return true;
    }
    const auto adView = xadViewInstance();
    return adView && url && openClickAction(adView, *url);
}

bool XWebViewAgent::openClickAction(const std::shared_ptr<XWebViewAgentAdView>& adView, const platform::Url& url) {
    const std::string& text = url.absoluteString();
    for (const ClickPrefix& click : kClickPrefixes) {
        // The first prefix that fits decides, and the loop ends with it.
        if (!text.starts_with(click.prefix)) continue;
        switch (click.action) {
            case ClickAction::Dialler: adView->openDiallerWithUrl(url); break;
            case ClickAction::SMS: adView->sendSMSWithUrl(url); break;
            case ClickAction::Email: adView->sendEmailWithUrl(url); break;
            // App Store links open from here directly, without the test for a slot configuration
            // that openUrl makes for other links.
            case ClickAction::Browser: adView->openUrlInBrowser(url); break;
            case ClickAction::FaceTime: adView->makeFaceTimeCallWithUrl(url); break;
        }
        return true;
    }
    return false;
}

// --- Store picture ---

void XWebViewAgent::pictureManagerDidFailToStorePictureWithError(XPictureManager* /*manager*/,
                                                                 const platform::Error& error) {
    BZ_LOG_SCOPE();
    // The page alone is told, under the name of the command it sent; the agent's delegate is not
    // called.
    eventEmitter_->reportErrorMessage(error.localizedDescription, storePictureCommand, webView_);
}

}  // namespace brontalzel
