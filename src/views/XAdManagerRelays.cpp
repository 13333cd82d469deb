#include "views/XAdManagerRelays.h"

#include <optional>
#include <utility>

#include "delivery/XAdManager.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Geometry.h"
#include "richmedia/WebViewAgentDelegate.h"
#include "vast/XVASTVidoeViewDelegate.h"
#include "views/XMRAIDBannerViewDelegate.h"

namespace brontalzel {
namespace {

// A callback that runs `relay` on the manager while it lives. The sender
// argument of every callback is dropped: the manager passes itself on.
template <typename Relay>
auto toManager(const std::weak_ptr<XAdManager>& manager, Relay relay) {
    return [manager, relay](auto&&... arguments) {
        if (const std::shared_ptr<XAdManager> kept = manager.lock()) {
            ((*kept).*relay)(std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

// The same for a callback whose first argument names the sender.
template <typename Relay>
auto fromSenderToManager(const std::weak_ptr<XAdManager>& manager, Relay relay) {
    return [manager, relay](auto* /*sender*/, auto&&... arguments) {
        if (const std::shared_ptr<XAdManager> kept = manager.lock()) {
            ((*kept).*relay)(std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

}  // namespace

XAdManagerRelays::XAdManagerRelays(std::weak_ptr<XAdManager> manager) : manager_(std::move(manager)) {}

const std::shared_ptr<WebViewAgentDelegate>& XAdManagerRelays::webViewAgentDelegate() const {
    if (!webViewAgentDelegate_) makeWebViewAgentDelegate();
    return webViewAgentDelegate_;
}

const std::shared_ptr<XVASTVidoeViewDelegate>& XAdManagerRelays::videoViewDelegate() const {
    if (!videoViewDelegate_) makeVideoViewDelegate();
    return videoViewDelegate_;
}

const std::shared_ptr<XMRAIDBannerViewDelegate>& XAdManagerRelays::bannerViewDelegate() const {
    if (!bannerViewDelegate_) makeBannerViewDelegate();
    return bannerViewDelegate_;
}

// The agent never sends expand and collapse; they are answered all the same.
void XAdManagerRelays::makeWebViewAgentDelegate() const {
    const std::weak_ptr<XAdManager>& manager = manager_;
    webViewAgentDelegate_ = std::make_shared<WebViewAgentDelegate>();
    auto& agent = *webViewAgentDelegate_;
    agent.webViewAgentDidFinishLoad = fromSenderToManager(manager, &XAdManager::webViewAgentDidFinishLoad);
    agent.webViewAgentDidFailWithError = toManager(manager, &XAdManager::webViewAgentDidFailWithError);
    agent.webViewAgentDidExpandAdToFrame = toManager(manager, &XAdManager::webViewAgentDidExpandAdToFrame);
    agent.webViewAgentDidCollapseAdToFrame = toManager(manager, &XAdManager::webViewAgentDidCollapseAdToFrame);
    // Asked while the manager is gone, the page is not shown.
    agent.webViewDidFinishRender = [manager](const std::shared_ptr<platform::WebView>& webView) {
        const std::shared_ptr<XAdManager> kept = manager.lock();
        return kept && kept->webViewDidFinishRender(webView);
    };
    agent.webViewOpenCustomURL = toManager(manager, &XAdManager::webViewOpenCustomURL);
}

void XAdManagerRelays::makeVideoViewDelegate() const {
    const std::weak_ptr<XAdManager>& manager = manager_;
    videoViewDelegate_ = std::make_shared<XVASTVidoeViewDelegate>();
    auto& video = *videoViewDelegate_;
    video.dismissVastViewController = toManager(manager, &XAdManager::dismissVastViewController);
    video.dismissVastViewControllerOnMemoryWarning =
        toManager(manager, &XAdManager::dismissVastViewControllerOnMemoryWarning);
    video.vastVideoAdDidLoad = fromSenderToManager(manager, &XAdManager::vastVideoAdDidLoad);
    video.vastVideoViewDidClickVideoWithURL =
        fromSenderToManager(manager, &XAdManager::vastVideoViewDidClickVideoWithURL);
    video.vastVideoViewDismissOnMemoryWarning =
        fromSenderToManager(manager, &XAdManager::vastVideoViewDismissOnMemoryWarning);
    video.prerollDidFinishWithPlayer = toManager(manager, &XAdManager::prerollDidFinishWithPlayer);
    video.vastVideoViewDidPauseVideo = fromSenderToManager(manager, &XAdManager::vastVideoViewDidPauseVideo);
    video.vastVideoViewDidResume = fromSenderToManager(manager, &XAdManager::vastVideoViewDidResume);
    video.vastVideoViewDidSkipVideo = fromSenderToManager(manager, &XAdManager::vastVideoViewDidSkipVideo);
    video.vastVideoViewDidFinishQuartile = fromSenderToManager(manager, &XAdManager::vastVideoViewDidFinishQuartile);
    video.VASTVideoViewDidEnterFullScreen = fromSenderToManager(manager, &XAdManager::VASTVideoViewDidEnterFullScreen);
    video.VASTVideoViewDidExitFullScreen = fromSenderToManager(manager, &XAdManager::VASTVideoViewDidExitFullScreen);
    video.vastVideoViewDidRewind = fromSenderToManager(manager, &XAdManager::vastVideoViewDidRewind);
    video.vastVideoViewWillOpenInAppBrowser =
        fromSenderToManager(manager, &XAdManager::vastVideoViewWillOpenInAppBrowser);
    video.vastVideoViewWillLeaveApplication =
        fromSenderToManager(manager, &XAdManager::vastVideoViewWillLeaveApplication);
    video.vastVideoViewDidCloseInAppBrowser =
        fromSenderToManager(manager, &XAdManager::vastVideoViewDidCloseInAppBrowser);
    video.playerDidFinishWithErrorWithPlayer = toManager(manager, &XAdManager::playerDidFinishWithErrorWithPlayer);
}

// The banner's other four operations are never sent; the manager answers
// only these two.
void XAdManagerRelays::makeBannerViewDelegate() const {
    const std::weak_ptr<XAdManager>& manager = manager_;
    bannerViewDelegate_ = std::make_shared<XMRAIDBannerViewDelegate>();
    bannerViewDelegate_->xStandardBannerAdDidLoad = fromSenderToManager(manager, &XAdManager::xStandardBannerAdDidLoad);
    bannerViewDelegate_->xStandardBannerAdDidFailWithErrorBannerView =
        [manager](const platform::Error& error, XMRAIDBannerView* /*bannerView*/) {
            if (const std::shared_ptr<XAdManager> kept = manager.lock()) {
                kept->xStandardBannerAdDidFailWithErrorBannerView(error);
            }
        };
}

}  // namespace brontalzel
