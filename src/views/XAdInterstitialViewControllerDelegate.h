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
class WebView;
}  // namespace platform

class XAdInterstitialViewController;

// What an interstitial controller tells its host. Every operation is
// optional: an empty member is one the host does not implement, and the
// controller skips it (the two questions then answer yes). The first argument
// is always the sending controller. The controller holds this object weakly.
struct XAdInterstitialViewControllerDelegate {
    using Controller = XAdInterstitialViewController;
    using WebViewPtr = std::shared_ptr<platform::WebView>;

    // After a dismissal caused by a memory warning has finished.
    std::function<void(Controller* controller)> xAdInterstitialDidDismissOnMemoryWarning;
    // On every dismissal but the one that follows a failure.
    std::function<void(Controller* controller)> xAdInterstitialDismissed;
    // No error when the ad view gave none.
    std::function<void(Controller* controller, std::optional<platform::Error> error)> xAdInterstitialDidFailWithError;
    // The ad is ready: the host's cue to present the controller. No
    // controller for an ad of the sibling SDK, which shows itself.
    std::function<void(Controller* controller)> xAdInterstitialDidLoad;
    std::function<void(Controller* controller)> xAdInterstitialDidClick;
    std::function<void(Controller* controller)> xAdInterstitialDidExitFullScreen;
    std::function<void(Controller* controller)> xAdInterstitialDidEnterFullScreen;
    // Seconds of playback.
    std::function<void(Controller* controller, double seconds)> xAdInterstitialDidSkipVideo;
    // 0 first quartile, 1 midpoint, 2 third quartile.
    std::function<void(Controller* controller, int quartile)> xAdInterstitialDidFinishQuartile;
    std::function<void(Controller* controller, double seconds)> xAdInterstitialDidPauseVideo;
    std::function<void(Controller* controller, double seconds)> xAdInterstitialDidResume;
    std::function<void(Controller* controller)> xAdInterstitialDidRewind;
    // May the rendered HTML ad be shown?
    std::function<bool(Controller* controller, WebViewPtr webView)>
        xAdInterstitialViewControllerShouldDisplayAdOnWebViewFinishRender;
    std::function<void(Controller* controller)> xAdInterstitialWillCloseInAppBrowser;
    std::function<void(Controller* controller)> xAdInterstitialWillOpenInInAppBrowser;
    std::function<void(Controller* controller)> xAdInterstitialWillLeaveApplication;
    // May the library carry the click-to-action out itself?
    std::function<bool(Controller* controller, unsigned actionType, const XClickToActionParameters& parameters)>
        xAdInterstitialViewControllerShouldHandleClickToActionParameters;
    // The ad's "app" link; the host handles it.
    std::function<void(Controller* controller, platform::Url url)> xAdInterstitialViewControllerShouldHandleCustomURL;
    // The ad's HTML, for a slot that shows it itself.
    std::function<void(Controller* controller, std::string html)>
        xAdInterstitialViewControllerHandleInstreamHTMLAdRequest;
};

}  // namespace brontalzel
