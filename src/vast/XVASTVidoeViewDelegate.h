#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"

namespace brontalzel {

namespace platform {
class MoviePlayerController;
}

class XVASTVideoView;

// What a VAST video view reports to its owner (the ad manager). Every
// operation is optional: an empty member is one the receiver does not
// implement, and the view skips it. The view holds this object weakly.
struct XVASTVidoeViewDelegate {
    using MoviePlayerPtr = std::shared_ptr<platform::MoviePlayerController>;

    // Video interstitial: the ad is over; also once more after a tap on the
    // close control.
    std::function<void()> dismissVastViewController;
    std::function<void()> dismissVastViewControllerOnMemoryWarning;
    // The video started playing for the first time.
    std::function<void(XVASTVideoView* view)> vastVideoAdDidLoad;
    // The user tapped the playing video; the click-through URL, none when the
    // ad has none.
    std::function<void(XVASTVideoView* view, std::optional<platform::Url> url)> vastVideoViewDidClickVideoWithURL;
    // Preroll: dismissed on a memory warning.
    std::function<void(XVASTVideoView* view)> vastVideoViewDismissOnMemoryWarning;
    // Preroll: the ad is over and the host's content is back in its player.
    std::function<void(MoviePlayerPtr player)> prerollDidFinishWithPlayer;
    // Playback positions in seconds.
    std::function<void(XVASTVideoView* view, double time)> vastVideoViewDidPauseVideo;
    std::function<void(XVASTVideoView* view, double time)> vastVideoViewDidResume;
    std::function<void(XVASTVideoView* view, double time)> vastVideoViewDidSkipVideo;
    // An XVideoQuartile.
    std::function<void(XVASTVideoView* view, int32_t quartile)> vastVideoViewDidFinishQuartile;
    std::function<void(XVASTVideoView* view)> VASTVideoViewDidEnterFullScreen;
    std::function<void(XVASTVideoView* view)> VASTVideoViewDidExitFullScreen;
    // Seeking backward began.
    std::function<void(XVASTVideoView* view)> vastVideoViewDidRewind;
    // The click-through is about to show the in-app browser, leaves the app,
    // or the browser was closed.
    std::function<void(XVASTVideoView* view)> vastVideoViewWillOpenInAppBrowser;
    std::function<void(XVASTVideoView* view)> vastVideoViewWillLeaveApplication;
    std::function<void(XVASTVideoView* view)> vastVideoViewDidCloseInAppBrowser;
    // The movie player failed (the wrapper never reports it).
    std::function<void(platform::Error error, MoviePlayerPtr player)> playerDidFinishWithErrorWithPlayer;
};

}  // namespace brontalzel
