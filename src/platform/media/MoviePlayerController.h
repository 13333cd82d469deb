#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"

namespace brontalzel::platform {

class Timer;
class View;

enum MoviePlaybackState : int {
    kMoviePlaybackStateStopped = 0,
    kMoviePlaybackStatePlaying = 1,
    kMoviePlaybackStatePaused = 2,
    kMoviePlaybackStateInterrupted = 3,
    kMoviePlaybackStateSeekingForward = 4,
    kMoviePlaybackStateSeekingBackward = 5,
};

enum MovieLoadState : unsigned {
    kMovieLoadStateUnknown = 0,
    kMovieLoadStatePlayable = 1 << 0,
    kMovieLoadStatePlaythroughOK = 1 << 1,
    kMovieLoadStateStalled = 1 << 2,
};

enum MovieControlStyle : int {
    kMovieControlStyleNone = 0,
    kMovieControlStyleEmbedded = 1,
    kMovieControlStyleFullscreen = 2,
    kMovieControlStyleDefault = kMovieControlStyleEmbedded,
};

enum MovieScalingMode : int {
    kMovieScalingModeNone = 0,
    kMovieScalingModeAspectFit = 1,
    kMovieScalingModeAspectFill = 2,
    kMovieScalingModeFill = 3,
};

enum MovieFinishReason : int {
    kMovieFinishReasonPlaybackEnded = 0,
    kMovieFinishReasonPlaybackError = 1,
    kMovieFinishReasonUserExited = 2,
};

// Posted on the default notification centre with the player as sender.
inline constexpr const char* kMovieDurationAvailableNotification = "MPMovieDurationAvailableNotification";
inline constexpr const char* kMoviePlayerLoadStateDidChangeNotification = "MPMoviePlayerLoadStateDidChangeNotification";
inline constexpr const char* kMoviePlayerNowPlayingMovieDidChangeNotification =
    "MPMoviePlayerNowPlayingMovieDidChangeNotification";
inline constexpr const char* kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* kMoviePlayerScalingModeDidChangeNotification =
    "MPMoviePlayerScalingModeDidChangeNotification";
inline constexpr const char* kMoviePlayerPlaybackStateDidChangeNotification =
    "MPMoviePlayerPlaybackStateDidChangeNotification";
inline constexpr const char* kMoviePlayerWillEnterFullscreenNotification = "MPMoviePlayerWillEnterFullscreenNotification";
inline constexpr const char* kMoviePlayerDidEnterFullscreenNotification = "MPMoviePlayerDidEnterFullscreenNotification";
inline constexpr const char* kMoviePlayerWillExitFullscreenNotification = "MPMoviePlayerWillExitFullscreenNotification";
inline constexpr const char* kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
// User-info keys of the finish notification: the reason (integer) and, for a
// failed playback, the error's description (text).
inline constexpr const char* kMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
inline constexpr const char* kMoviePlayerPlaybackDidFinishErrorUserInfoKey = "error";

// A simulated movie player. Nothing is decoded or shown: the playback
// position advances with the main loop's clock while playing, so the virtual
// clock drives it in tests. Every change is reported by a notification queued
// on the main loop (never posted from inside the call that caused it); a
// handler reads the player's state when it runs. Main thread only.
//
// Preparing finishes by itself for media registered in the catalogue below;
// otherwise the environment finishes it. Playing to the end pauses the player
// at the end and posts the finish notification with reason "ended". stop()
// rewinds without a finish notification.
class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController> {
public:
    static std::shared_ptr<MoviePlayerController> create(std::optional<Url> contentURL = std::nullopt);
    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    const std::optional<Url>& contentURL() const { return contentURL_; }
    // A new item: playback stops, the duration and preparation are forgotten.
    void setContentURL(std::optional<Url> url);

    int controlStyle() const { return controlStyle_; }
    void setControlStyle(int style) { controlStyle_ = style; }
    bool shouldAutoplay() const { return shouldAutoplay_; }
    void setShouldAutoplay(bool autoplay) { shouldAutoplay_ = autoplay; }
    int scalingMode() const { return scalingMode_; }
    void setScalingMode(int mode);
    bool isFullscreen() const { return fullscreen_; }
    // Posts the will- and did- notifications of the change; no change, no notification.
    void setFullscreen(bool fullscreen, bool animated = false);

    void prepareToPlay();
    // Prepares first when needed; plays from the start again at the end.
    void play();
    void pause();
    void stop();

    bool isPreparedToPlay() const { return prepared_; }
    int playbackState() const { return state_; }
    unsigned loadState() const { return loadState_; }
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    double duration() const { return duration_; }  // 0 until known
    const std::shared_ptr<View>& view() const { return view_; }

    // ---- Environment face (host shell, demo, tests) ----
    // Media the simulated device finds: preparing this URL finishes on the
    // loop with that duration.
    static void registerMedia(const std::string& urlText, double duration);
    static void resetMediaCatalogue();
    bool isPreparing() const { return preparing_; }
    // The media loaded: prepared, duration and load state known, playing
    // when autoplay is on or play() was asked for.
    void finishPreparing(double duration);
    // Plays to the end now.
    void endPlayback();
    // The media cannot be played: stopped, finish with reason "error".
    void failPlayback(const Error& error);
    // The user left the player (its Done control): stopped, finish with reason "user exited".
    void userExit();
    // The user drags to a position: a seeking state (forward or backward),
    // then, on the loop, the position and the state from before.
    void seekTo(double position);
    void interrupt();
    void endInterruption();
    // The system freed the prepared media while the app was away: stopped,
    // no longer prepared, duration and position forgotten; the content URL
    // stays, and prepareToPlay() loads it again.
    void dropPreparedMedia();

private:
    MoviePlayerController();

    void forgetPreparedMedia();
    void enterState(int state);
    void startPlaying();
    void freezePosition();
    void scheduleEnd();
    void reachEnd();
    void finish(int reason, const std::optional<Error>& error);
    void postLater(const char* name, std::map<std::string, int64_t> integers = {},
                   std::map<std::string, std::string> texts = {});

    std::optional<Url> contentURL_;
    int controlStyle_ = kMovieControlStyleDefault;
    bool shouldAutoplay_ = true;
    int scalingMode_ = kMovieScalingModeAspectFit;
    bool fullscreen_ = false;
    bool prepared_ = false;
    bool preparing_ = false;
    bool playWhenReady_ = false;
    int state_ = kMoviePlaybackStateStopped;
    unsigned loadState_ = kMovieLoadStateUnknown;
    double duration_ = 0;
    double position_ = 0;       // while not playing: the position; while playing: where it started
    double playStartedAt_ = 0;  // loop time of the start of the current play
    uint64_t seekGeneration_ = 0;  // a pending seek finishes only while this is unchanged
    int stateAfterSeek_ = kMoviePlaybackStateStopped;
    std::shared_ptr<Timer> endTimer_;
    std::shared_ptr<View> view_;
};

}  // namespace brontalzel::platform
