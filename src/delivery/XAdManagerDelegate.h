#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brontalzel {

namespace platform {
class MoviePlayerController;
class WebView;
}  // namespace platform

class XAdManager;
class XAdManagerAdView;

// What an ad manager reports to the ad view that owns it. Every operation is
// optional: an empty member is one the receiver does not implement. The
// manager holds this object weakly.
struct XAdManagerDelegate {
    using MoviePlayerPtr = std::shared_ptr<platform::MoviePlayerController>;
    using WebViewPtr = std::shared_ptr<platform::WebView>;

    // A video view asks to be dismissed (also on a memory warning).
    std::function<void()> dismissVastVideoView;
    std::function<void()> dismissVastVideoViewOnMemoryWarning;
    // A video started playing, an HTML ad finished loading or an image loaded.
    std::function<void(XAdManager* manager)> adManagerDidLoad;
    // The answer carried no ad.
    std::function<void(XAdManager* manager)> adManagerDidReceiveEmptyAd;
    // Any failure; no error when the transport gave none.
    std::function<void(std::optional<platform::Error> error)> adManagerDidFailWithError;
    std::function<void(platform::Rect frame)> adDidExpandToFrame;
    std::function<void(platform::Rect frame)> adDidCollapseToFrame;
    std::function<void(XAdManager* manager)> adManagerWillLeaveAppliation;
    std::function<void(XAdManager* manager)> adManagerWillOpenInAppBrowser;
    std::function<void(XAdManager* manager)> adManagerDidCloseInAppBrowser;
    // An image or HTML ad was handed to its view: decide on the refresh timer.
    std::function<void()> refreshAd;
    std::function<void(XAdManager* manager, std::optional<platform::Url> url)> adManagerDidClickOnAdWithURL;
    // Carries the host's own movie player.
    std::function<void(MoviePlayerPtr player)> prerollDidFinishPlayingWithPlayer;
    std::function<void(XAdManager* manager)> prerollDidFinishOnMemoryWarning;
    // Seconds of playback.
    std::function<void(XAdManager* manager, double seconds)> adManagerDidPauseVideo;
    std::function<void(XAdManager* manager, double seconds)> adManagerDidResume;
    std::function<void(XAdManager* manager, double seconds)> adManagerDidSkipVideo;
    // 0 first quartile, 1 midpoint, 2 third quartile.
    std::function<void(XAdManager* manager, int quartile)> adManagerDidFinishQuartile;
    std::function<void(XAdManager* manager)> adManagerDidEnterFullScreen;
    std::function<void(XAdManager* manager)> adManagerDidExitFullScreen;
    std::function<void(XAdManager* manager)> adManagerDidRewind;
    // May the rendered HTML ad be shown? Not implemented counts as yes.
    std::function<bool(XAdManager* manager, WebViewPtr webView)> adManagerWebViewDidFinishRender;
    // The answer is a client-side mediation marker; the manager does not use
    // the result.
    std::function<bool(std::shared_ptr<XAdManagerAdView> adView, std::string placementId, platform::Size size,
                       bool isMediationMandate)>
        startMediationWithAdView;
    // The HTML ad opened a link of scheme "app".
    std::function<void(XAdManager* manager, platform::Url url)> adManagerWebViewOpenCustomURL;
    // The slot hands HTML answers to the host instead of rendering them.
    std::function<void(XAdManager* manager, std::string html)> adManagerHandleInstreamHTMLAdRequest;
};

}  // namespace brontalzel
