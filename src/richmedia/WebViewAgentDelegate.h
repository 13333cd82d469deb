#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Geometry.h"

namespace brontalzel {

namespace platform {
class WebView;
}

class XWebViewAgent;

// What a web view agent tells the one who made it (the ad manager). Every
// operation is optional: an empty member is one the receiver does not
// implement, and the agent skips it. The agent holds this object weakly.
struct WebViewAgentDelegate {
    // The page finished loading and may be shown; it is on screen now.
    std::function<void(XWebViewAgent* agent)> webViewAgentDidFinishLoad;
    // The page failed to load, or the render question was answered no (1007).
    std::function<void(const platform::Error& error)> webViewAgentDidFailWithError;
    // Never sent: the ad view reports expand and collapse to the host itself.
    std::function<void(platform::Rect frame)> webViewAgentDidExpandAdToFrame;
    std::function<void(platform::Rect frame)> webViewAgentDidCollapseAdToFrame;
    // Asked once per HTML load: may the rendered ad be shown? Not implemented
    // counts as yes.
    std::function<bool(const std::shared_ptr<platform::WebView>& webView)> webViewDidFinishRender;
    // The page opened a link of a custom scheme.
    std::function<void(const platform::Url& url)> webViewOpenCustomURL;
};

}  // namespace brontalzel
