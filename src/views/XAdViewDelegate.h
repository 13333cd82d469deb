#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "views/XClickToActionParameters.h"

namespace brontalzel {

namespace platform {
class MoviePlayerController;
class WebView;
}  // namespace platform

class XAdView;

// What an ad view tells its host. Every operation is optional: an empty
// member is one the host does not implement, and the ad view skips it (the
// two questions then answer yes). The first argument is always the sending
// ad view. The ad view holds this object weakly.
struct XAdViewDelegate {
    using MoviePlayerPtr = std::shared_ptr<platform::MoviePlayerController>;
    using WebViewPtr = std::shared_ptr<platform::WebView>;

    std::function<void(XAdView* adView)> interstitialAdDismissed;
    std::function<void(XAdView* adView)> interstitialAdDismissedOnMemoryWarning;
    std::function<void(XAdView* adView)> xAdViewDidLoad;
    // No error when the ad manager gave none.
    std::function<void(XAdView* adView, std::optional<platform::Error> error)> xAdViewDidFailWithError;
    std::function<void(XAdView* adView)> xAdViewDidClickOnAd;
    std::function<void(XAdView* adView)> xAdDidExpand;
    std::function<void(XAdView* adView)> xAdDidCollapse;
    // Carries the host's own movie player.
    std::function<void(XAdView* adView, MoviePlayerPtr player)> xAdViewPrerollDidFinishWithPlayer;
    std::function<void(XAdView* adView)> xAdViewWillLeaveApplication;
    std::function<void(XAdView* adView)> xAdViewWillOpenInInAppBrowser;
    std::function<void(XAdView* adView)> xAdViewWillCloseInAppBrowser;
    std::function<void(XAdView* adView)> xAdViewDidDismissOnMemoryWarning;
    // Seconds of playback.
    std::function<void(XAdView* adView, double seconds)> xAdViewDidPauseVideo;
    std::function<void(XAdView* adView, double seconds)> xAdViewDidResume;
    std::function<void(XAdView* adView, double seconds)> xAdViewDidSkipVideo;
    // 0 first quartile, 1 midpoint, 2 third quartile.
    std::function<void(XAdView* adView, int quartile)> xAdViewDidFinishQuartile;
    std::function<void(XAdView* adView)> xAdViewDidEnterFullScreen;
    std::function<void(XAdView* adView)> xAdViewDidExitFullScreen;
    std::function<void(XAdView* adView)> xAdViewDidRewind;
    // May the rendered HTML ad be shown?
    std::function<bool(XAdView* adView, WebViewPtr webView)> xAdViewShouldDisplayAdOnWebViewFinishRender;
    // May the library carry the click-to-action out itself? A host that
    // answers no may run it later with performClickToAction and the same
    // code and parameters.
    std::function<bool(XAdView* adView, unsigned actionType, const XClickToActionParameters& parameters)>
        xAdViewShouldHandleClickToActionParameters;
    // The ad's "app" link.
    std::function<void(XAdView* adView, platform::Url url)> xAdViewShouldHandleCustomURL;
    // The ad's HTML, for a slot that shows it itself.
    std::function<void(XAdView* adView, std::string html)> xAdViewHandleInstreamHTMLAdRequest;
};

}  // namespace brontalzel
