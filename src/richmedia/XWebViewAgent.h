#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
class XWebViewAgentAdView;

// Posted by the interstitial controller when it turns; every agent then takes
// its superview's frame.
inline constexpr const char* XAdInterstitialOrientationDidChangeNotification = "XAdInterstitialOrientationDidChange";

// Hosts one HTML or MRAID ad: wraps a bare creative into a page, puts the
// MRAID script in its head, loads it into its own web view and, after every
// finished load, tells the page its MRAID environment. Once per HTML load it
// asks its delegate whether the rendered ad may be shown, and only then puts
// the web view into the ad view.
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
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>& webView,
                                           const platform::WebRequest& request, int navigationType);
    void webViewDidStartLoad(const std::shared_ptr<platform::WebView>& webView);
    void webViewDidFinishLoad(const std::shared_ptr<platform::WebView>& webView);
    // Codes 101 and -999 are dropped, whatever the domain.
    void webViewDidFailLoadWithError(const std::shared_ptr<platform::WebView>& webView, const platform::Error& error);

    // The interstitial turned: the agent takes its superview's frame.
    void orientationDidChange();
    // The recogniser's action: a tap that ended is remembered for the next
    // navigation decision.
    void handleTap(platform::TapGestureRecognizer& recognizer);

    // --- Properties ---
    std::shared_ptr<WebViewAgentDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewAgentDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    std::shared_ptr<XWebViewAgentAdView> xadViewInstance() const { return xadViewInstance_.lock(); }
    void setXadViewInstance(std::weak_ptr<XWebViewAgentAdView> adView) { xadViewInstance_ = std::move(adView); }
    const std::shared_ptr<XMRAIDEventEmitter>& eventEmitter() const { return eventEmitter_; }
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
    void observeInterstitialOrientation();

    void reportNothingToLoad(const char* reason);
    void decideRendering(const std::shared_ptr<platform::WebView>& webView);
    static bool pageHasMetaRefresh(const std::string& page);
    void sendSupportedFeatures(const std::shared_ptr<XMRAIDEventEmitter>& emitter,
                               const std::shared_ptr<platform::WebView>& webView);

    std::weak_ptr<WebViewAgentDelegate> delegate_;
    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::WebViewDelegate> webViewDelegate_;
    std::weak_ptr<XWebViewAgentAdView> xadViewInstance_;
    std::shared_ptr<XMRAIDEventEmitter> eventEmitter_;
    std::optional<XMRAIDExpandProperties> expandParametersDict_;
    std::optional<XMRAIDResizeProperties> resizeParametersDict_;
    std::optional<XMRAIDOrientationProperties> orientationParametersDict_;
    platform::Rect defaultFrame_;
    bool userTappedWebView_ = false;
    std::shared_ptr<platform::TapGestureRecognizer> singleTap_;
    std::shared_ptr<platform::GestureRecognizerDelegate> gestureDelegate_;
    bool isHTMLRequest_ = false;
    bool isMetaRefreshExist_ = false;
    std::vector<std::string> customURLArray_;
    std::map<std::string, std::string> parametersDict_;
};

}  // namespace brontalzel
