#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Error.h"

namespace brontalzel {

namespace platform {
class MoviePlayerController;
}

class XMPMoviePlayer;

// What the movie-player wrapper reports to the video view that owns it. The
// video view implements every operation; the wrapper still skips one that is
// empty, and it tests for the two marked "optional" before acting on them.
// The wrapper holds this object weakly.
struct XMoviePlayerDelegate {
    using MoviePlayerPtr = std::shared_ptr<platform::MoviePlayerController>;

    // The first playing state after set-up.
    std::function<void(XMPMoviePlayer* player)> playerDidPlayVideo;
    // Playback positions in seconds.
    std::function<void(XMPMoviePlayer* player, double time)> playerDidPauseVideo;
    std::function<void(XMPMoviePlayer* player, double time)> playerDidResume;
    // The position at the tap of the skip button.
    std::function<void(XMPMoviePlayer* player, double time)> playerDidSkipVideo;
    // An XVideoQuartile.
    std::function<void(XMPMoviePlayer* player, int32_t quartile)> playerDidFinishQuartile;
    std::function<void(XMPMoviePlayer* player)> playerDidEnterFullScreen;
    std::function<void(XMPMoviePlayer* player)> playerDidExitFullScreen;
    // Seeking backward began.
    std::function<void(XMPMoviePlayer* player)> playerDidRewindWithVideo;
    // An XTrackingEventType whose URLs are due now.
    std::function<void(int32_t eventType)> trackEventWithEventType;
    // Video interstitial: the ad is over (also on a memory warning).
    std::function<void()> dismissVideo;
    std::function<void()> dismissVideoOnMemoryWarning;
    // Optional: the user tapped the playing video; the wrapper pauses it only
    // when this is implemented.
    std::function<void(XMPMoviePlayer* player)> playerDidClickVideo;
    // Preroll: the ad is over and the host's content is back in its player.
    std::function<void(XMPMoviePlayer* player, MoviePlayerPtr hostPlayer)> playerPrerollDidFinishWithPlayer;
    std::function<void(XMPMoviePlayer* player)> playerDismissOnMemoryWarning;
    // Video interstitial: the ad may be closed now; before that, each
    // countdown text (the empty text once nothing is left to count).
    std::function<void()> displayCloseButton;
    std::function<void(const std::string& text)> displayCloseButtonText;
    // Optional: preroll, the first step of every dismissal.
    std::function<void()> closeInAppBrowser;
    // Never sent by the wrapper.
    std::function<void(XMPMoviePlayer* player, platform::Error error, MoviePlayerPtr moviePlayer)>
        playerDidFinishWithErrorWithPlayer;
};

}  // namespace brontalzel
