#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/XAdInterstitialOrientation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Url.h"
#include "platform/ui/View.h"
#include "platform/ui/WebRequest.h"
#include "richmedia/WebViewAgentDelegate.h"
#include "richmedia/XMRAIDExpandProperties.h"
#include "richmedia/XMRAIDOrientationProperties.h"
#include "richmedia/XMRAIDResizeProperties.h"
#include "richmedia/XMRAIDState.h"

namespace brontalzel {

namespace platform {
class TapGestureRecognizer;
class WebView;
struct GestureRecognizerDelegate;
struct WebViewDelegate;
}  // namespace platform

class XMRAIDEventEmitter;
class XPictureManager;
class XWebViewAgentAdView;
struct XPictureManagerDelegate;

// Hosts one HTML or MRAID ad: wraps a bare creative into a page, puts the
// MRAID script in its head, loads it into its own web view and, after every
// finished load, tells the page its MRAID environment. Once per HTML load it
// asks its delegate whether the rendered ad may be shown, and only then puts
// the web view into the ad view.
//
// It is also the page's way out: every navigation passes its policy, which
// carries out the page's "mraid://" commands, turns the user's clicks into
// the ad view's click actions or click-through, and lets the rest load.
//
// The ad view owns the agent (as a subview); the agent holds the ad view and
// its delegate weakly. Main thread only. Every web view callback keeps the
// agent alive until it returns, so whoever hears the agent may tear it down
// from inside.
class XWebViewAgent : public platform::View {
public:
    // The expansion flag is not used.
    static std::shared_ptr<XWebViewAgent> create(const platform::Rect& frame, bool allowExpansion,
                                                 std::weak_ptr<WebViewAgentDelegate> delegate);
    ~XWebViewAgent() override;

    // Builds the page around the creative and loads it; the outcome comes
    // later, through the delegate. A creative that names "mraid.js" loads
    // without the base URL. A missing or empty creative, or a missing MRAID
    // script, loads nothing and is reported as "no ads" on the next loop turn.
    void loadHTMLString(const std::optional<std::string>& html, const std::optional<platform::Url>& baseURL,
                        std::weak_ptr<XWebViewAgentAdView> adView);

    // --- Page building ---
    // The library's XMraid.js inside its "BrontalZelSDKMRAID.bundle"; none
    // when either is missing.
    static std::optional<std::string> MRAIDScriptPath();
    // True when the creative needs wrapping: it lacks "<html>" or "<head>".
    static bool isMRAIDScriptWrappedInHTML(const std::string& html);
    // The creative inside the library's page prefix and suffix.
    static std::string HTMLFromMRAIDScript(const std::string& html);
    // The page to load: wrapped when needed, with the script element for
    // `scriptPath` right after its first "<head>".
    static std::string HTMLWithJavaScriptBridge(const std::string& html, const std::string& scriptPath);

    // --- The MRAID start-up, after every finished load ---
    void initializeJavaScriptBridge(const std::shared_ptr<XMRAIDEventEmitter>& emitter,
                                    const std::shared_ptr<platform::WebView>& webView);
    void mraidSupportsFeatures(const std::shared_ptr<platform::WebView>& webView);
    // The main screen's size (less the status bar with true), width and
    // height exchanged while the interface is not in a portrait orientation.
    static platform::Size screenSizeIncludingStatusBar(bool includingStatusBar);

    // A case-insensitive expression of the pattern; none (with a system-log
    // line) when it does not compile.
    static std::optional<platform::Regex> regularExpressionWithString(const std::string& pattern);
    static bool isMatchingRegexFoundWithSearchText(const std::string& pattern, const std::string& text);

    // --- The web view's delegate operations ---
    // The navigation policy: "mraid" URLs are commands and never load; a
    // clicked web link, or the main document moved by script right after a
    // tap, is a click and never loads (a meta refresh is let through once);
    // everything else loads. A tap counts for one navigation at most.
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>& webView,
                                           const platform::WebRequest& request, int navigationType);
    void webViewDidStartLoad(const std::shared_ptr<platform::WebView>& webView);
    void webViewDidFinishLoad(const std::shared_ptr<platform::WebView>& webView);
    // Codes 101 and -999 are dropped, whatever the domain.
    void webViewDidFailLoadWithError(const std::shared_ptr<platform::WebView>& webView, const platform::Error& error);

    // --- The page's commands ("mraid://word?key=value&...") ---
    // Carries out the command the URL's host names, with the parameters of
    // its query; a word it does not know (or no word) is answered with the
    // page's error event. Container commands go to the ad view and are
    // skipped without one; "expand" and "close" set the page's state when
    // the ad view carried them out (or there is none), else the page hears an
    // error and keeps its state. "open" and "playVideo" each need a tap of
    // their own; without one the page hears an error and nothing happens.
    void handleCommandWithURL(const std::optional<platform::Url>& url);
    // Every "&" piece of the query: the key before its first "=" as written,
    // the value after its last "=" percent-decoded (a "+" stays; escapes that
    // do not decode as UTF-8 are kept as written). A later key wins; a piece
    // without "=" maps to itself. No query gives no parameters.
    static std::map<std::string, std::string> dictionaryFromQueryString(const std::optional<std::string>& query);
    // The commands that need the user's part (calendar, picture); true when
    // the command was one of them.
    bool handleUserInteractionCommand(const std::string& command,
                                      const std::map<std::string, std::string>& parameters);
    void handleInit();
    // The ad view is asked to expand to the page's expand size, no larger
    // than the application frame and centred in it. The URL is not used.
    // False when the ad view could not carry the expand out.
    bool expandToFrameWithUrl(const std::optional<platform::Url>& url);
    // Back to the frame the ad had when the last expand began. The URL is
    // not used. False when the ad view could not carry the close out.
    bool closeAdWithUrl(const std::optional<platform::Url>& url);
    void resizeAdWithUrl(const std::optional<XMRAIDResizeProperties>& properties);
    void setOrientationPropertiesWith(const XMRAIDOrientationProperties& properties);
    void updateCurrentPosition();
    void handlePlayVideoWithURL(const std::optional<platform::Url>& url);
    void createCalenderEvent(const std::optional<std::string>& event);

    // --- Clicks ---
    // A click out of the ad: a custom link or a click action when it is one,
    // else the ad view's click-through (only when the ad view has a slot
    // configuration). A missing URL still reaches the click-through, which
    // opens nothing.
    void openUrl(const std::optional<platform::Url>& url);
    // "app" links go to the delegate; "tel:", "sms:", "mailto:", App Store
    // and "facetime:" links to the ad view. True when the click was taken.
    bool handleClickCommandsWithUrl(const std::optional<platform::Url>& url);

    // --- The store-picture action's failures, told to the page ---
    void pictureManagerDidFailToStorePictureWithError(XPictureManager* manager, const platform::Error& error);

    // The interstitial turned: the agent takes its superview's frame.
    void orientationDidChange();
    // The recogniser's action: a tap that ended is remembered for the next
    // navigation decision, and allows the page one "open" or "playVideo".
    void handleTap(platform::TapGestureRecognizer& recognizer);
    // The tap recogniser sees every touch and works alongside the page's own.
    static bool gestureRecognizerShouldReceiveTouch() { return true; }
    static bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer() { return true; }

    // --- Properties ---
    std::shared_ptr<WebViewAgentDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewAgentDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    std::shared_ptr<XWebViewAgentAdView> xadViewInstance() const { return xadViewInstance_.lock(); }
    void setXadViewInstance(std::weak_ptr<XWebViewAgentAdView> adView) { xadViewInstance_ = std::move(adView); }
    const std::shared_ptr<XMRAIDEventEmitter>& eventEmitter() const { return eventEmitter_; }
    const std::shared_ptr<XPictureManager>& pictureManager() const { return pictureManager_; }
    const std::optional<XMRAIDExpandProperties>& expandParametersDict() const { return expandParametersDict_; }
    void setExpandParametersDict(std::optional<XMRAIDExpandProperties> p) { expandParametersDict_ = std::move(p); }
    const std::optional<XMRAIDResizeProperties>& resizeParametersDict() const { return resizeParametersDict_; }
    void setResizeParametersDict(std::optional<XMRAIDResizeProperties> p) { resizeParametersDict_ = std::move(p); }
    const std::optional<XMRAIDOrientationProperties>& orientationParametersDict() const {
        return orientationParametersDict_;
    }
    void setOrientationParametersDict(std::optional<XMRAIDOrientationProperties> p) {
        orientationParametersDict_ = std::move(p);
    }
    platform::Rect defaultFrame() const { return defaultFrame_; }
    void setDefaultFrame(const platform::Rect& frame) { defaultFrame_ = frame; }
    bool userTappedWebView() const { return userTappedWebView_; }
    void setUserTappedWebView(bool tapped) { userTappedWebView_ = tapped; }
    const std::shared_ptr<platform::TapGestureRecognizer>& singleTap() const { return singleTap_; }
    // An HTML load was started and its render decision is still due.
    bool isHTMLRequest() const { return isHTMLRequest_; }
    // The last finished page carries a meta refresh.
    bool isMetaRefreshExist() const { return isMetaRefreshExist_; }
    void setIsMetaRefreshExist(bool exists) { isMetaRefreshExist_ = exists; }
    const std::vector<std::string>& customURLArray() const { return customURLArray_; }
    void setCustomURLArray(std::vector<std::string> schemes) { customURLArray_ = std::move(schemes); }
    // Nothing sets these.
    const std::map<std::string, std::string>& parametersDict() const { return parametersDict_; }
    void setParametersDict(std::map<std::string, std::string> parameters) { parametersDict_ = std::move(parameters); }
    unsigned state() const { return 0; }

protected:
    explicit XWebViewAgent(const platform::Rect& frame);

private:
    void setUp(std::weak_ptr<WebViewAgentDelegate> delegate);
    void makeWebView();
    void makeTapRecognizer();
    void makePictureManager();
    void observeInterstitialOrientation();
    std::shared_ptr<XWebViewAgent> sharedAgent();

    bool isClickAfterTap(const platform::WebRequest& request, int navigationType);
    void dispatchCommand(const std::string& command, const std::map<std::string, std::string>& parameters);
    void reportUnknownCommand(const std::string& command);
    void carryOutContainerCommand(bool carriedOut, XMRAIDState state, const char* command);
    bool spendTapFor(const char* command);
    bool openClickAction(const std::shared_ptr<XWebViewAgentAdView>& adView, const platform::Url& url);

    void reportNothingToLoad(const char* reason);
    void decideRendering(const std::shared_ptr<platform::WebView>& webView);
    static bool pageHasMetaRefresh(const std::string& page);
    void mraidSupportsFeatures(const std::shared_ptr<XMRAIDEventEmitter>& emitter,
                               const std::shared_ptr<platform::WebView>& webView);

    std::weak_ptr<WebViewAgentDelegate> delegate_;
    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::WebViewDelegate> webViewDelegate_;
    std::weak_ptr<XWebViewAgentAdView> xadViewInstance_;
    std::shared_ptr<XMRAIDEventEmitter> eventEmitter_;
    std::shared_ptr<XPictureManager> pictureManager_;
    std::shared_ptr<XPictureManagerDelegate> pictureManagerDelegate_;
    std::optional<XMRAIDExpandProperties> expandParametersDict_;
    std::optional<XMRAIDResizeProperties> resizeParametersDict_;
    std::optional<XMRAIDOrientationProperties> orientationParametersDict_;
    platform::Rect defaultFrame_;
    bool userTappedWebView_ = false;
    // A tap the page has not yet spent on leaving the app or playing a video.
    bool tapAllowsAction_ = false;
    std::shared_ptr<platform::TapGestureRecognizer> singleTap_;
    std::shared_ptr<platform::GestureRecognizerDelegate> gestureDelegate_;
    bool isHTMLRequest_ = false;
    bool isMetaRefreshExist_ = false;
    std::vector<std::string> customURLArray_;
    std::map<std::string, std::string> parametersDict_;
};

}  // namespace brontalzel
