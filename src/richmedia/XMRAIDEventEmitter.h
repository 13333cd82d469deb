#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "richmedia/XMRAIDExpandProperties.h"
#include "richmedia/XMRAIDFeature.h"
#include "richmedia/XMRAIDOrientationProperties.h"
#include "richmedia/XMRAIDResizeProperties.h"
#include "richmedia/XMRAIDState.h"
#include "richmedia/XPlacementType.h"

namespace brontalzel {

namespace platform {
class WebView;
}

// The words the page hears for the native side's codes.
inline constexpr const char* MRAIDBridgeSLoading = "loading";
inline constexpr const char* MRAIDBridgeSDefault = "default";
inline constexpr const char* MRAIDBridgeSExpanded = "expanded";
inline constexpr const char* MRAIDBridgeSHidden = "hidden";
inline constexpr const char* MRAIDBridgeSResized = "resized";
inline constexpr const char* MRAIDBridgePTypeInline = "inline";
inline constexpr const char* MRAIDBridgePTypeInterstitial = "interstitial";
inline constexpr const char* MRAIDBridgeFeatureSMS = "sms";
inline constexpr const char* MRAIDBridgeFeatureTel = "tel";
inline constexpr const char* MRAIDBridgeFeatureCalendar = "calendar";
inline constexpr const char* MRAIDBridgeFeatureStorePicture = "storePicture";
inline constexpr const char* MRAIDBridgeFeatureInlineVideo = "inlineVideo";
inline constexpr const char* MRAIDBridgeTrue = "true";
inline constexpr const char* MRAIDBridgeFalse = "false";
inline constexpr const char* MRAIDBridgeEReady = "ready";

// The native-to-page half of the MRAID bridge: every fact the page is told
// becomes one statement calling the page's `mraid` object, evaluated in the
// web view passed in (nothing is evaluated without one). It also holds the
// ad's MRAID state, shared by everyone who drives the same emitter.
//
// Main thread, except reportErrorMessage (any thread) and state (any thread).
class XMRAIDEventEmitter {
public:
    using WebViewPtr = std::shared_ptr<platform::WebView>;

    static std::shared_ptr<XMRAIDEventEmitter> create();

    // The stored state; XMRAIDStateLoading until the first setState.
    XMRAIDState state() const { return state_.load(); }

    void fireReadyEventForWebView(const WebViewPtr& webView);
    // The event text is sent as it stands.
    void fireEventForEvent(const std::string& event, const WebViewPtr& webView);
    void setViewable(bool viewable, const WebViewPtr& webView);
    // Both texts are escaped for the page's string literals. From any thread:
    // evaluated on the main thread, returning once it has been.
    void reportErrorMessage(const std::string& message, const std::string& action, const WebViewPtr& webView);
    // A feature outside XMRAIDFeature sends nothing.
    void setSupported(bool supported, int feature, const WebViewPtr& webView);
    void setPlacementType(int placementType, const WebViewPtr& webView);
    // Stores the state, also without a web view, then tells the page (every time).
    void setState(unsigned state, const WebViewPtr& webView);
    void setScreenSize(const platform::Size& size, const WebViewPtr& webView);
    void setMaxSize(const platform::Size& size, const WebViewPtr& webView);
    void setCurrentPosition(const platform::Rect& frame, const WebViewPtr& webView);
    void setDefaultPosition(const platform::Rect& frame, const WebViewPtr& webView);
    void setExpandProperties(const XMRAIDExpandProperties& properties, const WebViewPtr& webView);
    void setResizeProperties(const XMRAIDResizeProperties& properties, const WebViewPtr& webView);
    void setOrientationProperties(const XMRAIDOrientationProperties& properties, const WebViewPtr& webView);

private:
    XMRAIDEventEmitter() = default;

    std::atomic<XMRAIDState> state_{XMRAIDStateLoading};
};

}  // namespace brontalzel
