/*
 * Simulates movie playback as a state machine whose position is computed from the main loop's
 * clock rather than stored on each tick. Operations that leave the playing state first freeze the
 * position, then enter the new state, which queues a notification. Preparation, seeks and
 * notifications finish in later loop turns through weak pointers, so a player that has gone is
 * skipped. A generation counter cancels pending seeks, and a one-shot timer detects the end. The
 * catalogue of known durations is shared by all players.
 */
#include "platform/media/MoviePlayerController.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

namespace brontalzel::platform {
namespace {

// Durations in seconds, keyed by the URL's absolute string. The mutex guards the map, so access it
// only with the lock held.
struct MediaCatalogue {
    std::mutex mutex;
    std::map<std::string, double> durations;
};

MediaCatalogue& catalogue() {
    static MediaCatalogue media;
    return media;
}

std::optional<double> catalogueDuration(const Url& url) {
    auto& media = catalogue();
    std::lock_guard lock(media.mutex);
    auto found = media.durations.find(url.absoluteString());
    if (found == media.durations.end()) return std::nullopt;
    return found->second;
}

bool isSeeking(int state) {
    return state == kMoviePlaybackStateSeekingForward || state == kMoviePlaybackStateSeekingBackward;
}

}  // namespace

MoviePlayerController::MoviePlayerController() : view_(View::create()) {}

MoviePlayerController::~MoviePlayerController() {
    if (endTimer_) endTimer_->invalidate();
}

std::shared_ptr<MoviePlayerController> MoviePlayerController::create(std::optional<Url> contentURL) {
    std::shared_ptr<MoviePlayerController> player(new MoviePlayerController());
    player->contentURL_ = std::move(contentURL);
    return player;
}

void MoviePlayerController::setContentURL(std::optional<Url> url) {
    // Must run before the state changes, because freezing looks at the old state. It also cancels
    // a pending preparation or seek of the previous item.
    forgetPreparedMedia();
    contentURL_ = std::move(url);
    if (state_ != kMoviePlaybackStateStopped) enterState(kMoviePlaybackStateStopped);
    postLater(kMoviePlayerNowPlayingMovieDidChangeNotification);
}

void MoviePlayerController::setScalingMode(int mode) {
    if (mode == scalingMode_) return;
    scalingMode_ = mode;
    postLater(kMoviePlayerScalingModeDidChangeNotification);
}

void MoviePlayerController::setFullscreen(bool fullscreen, bool) {
    if (fullscreen == fullscreen_) return;
    // Set before either notification is delivered, so a handler of the "will" notification already
    // sees the new value.
    fullscreen_ = fullscreen;
    if (fullscreen) {
        postLater(kMoviePlayerWillEnterFullscreenNotification);
        postLater(kMoviePlayerDidEnterFullscreenNotification);
    } else {
        postLater(kMoviePlayerWillExitFullscreenNotification);
        postLater(kMoviePlayerDidExitFullscreenNotification);
    }
}

void MoviePlayerController::prepareToPlay() {
    if (!contentURL_ || prepared_ || preparing_) return;
    preparing_ = true;
    const auto known = catalogueDuration(*contentURL_);
    // preparing_ stays true here, so further calls do nothing until preparation is finished, fails
    // or is forgotten.
    if (!known) return;  // the environment finishes it
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    RunLoop::main().post([weak, url = *contentURL_, duration = *known] {
        auto self = weak.lock();
        // The preparation may have been finished, cancelled or moved to another URL while this
        // task waited. Each of these makes the looked-up duration irrelevant.
        if (self && self->preparing_ && self->contentURL_ == url) self->finishPreparing(duration);
    });
}

void MoviePlayerController::play() {
    if (!contentURL_) return;
    if (!prepared_) {
        // Remembered so that finishPreparing() starts playback even with autoplay off.
        playWhenReady_ = true;
        prepareToPlay();
        return;
    }
    if (state_ == kMoviePlaybackStatePlaying) return;
    // Cancels a pending seek, which would otherwise move the position and state after playback has
    // started.
    ++seekGeneration_;
    if (duration_ > 0 && currentPlaybackTime() >= duration_) position_ = 0;
    startPlaying();
}

void MoviePlayerController::pause() {
    // Withdraws a play() that is waiting for preparation. The preparation itself goes on, and
    // autoplay can still start the movie when it completes.
    playWhenReady_ = false;
    if (state_ == kMoviePlaybackStateStopped || state_ == kMoviePlaybackStatePaused) return;
    // Must come before enterState(), since the elapsed time is only counted while the state is
    // still playing.
    freezePosition();
    ++seekGeneration_;
    enterState(kMoviePlaybackStatePaused);
}

void MoviePlayerController::stop() {
    playWhenReady_ = false;
    freezePosition();
    ++seekGeneration_;
    position_ = 0;
    if (state_ != kMoviePlaybackStateStopped) enterState(kMoviePlaybackStateStopped);
}

double MoviePlayerController::currentPlaybackTime() const {
    if (state_ != kMoviePlaybackStatePlaying) return position_;
    // With position_ 4, a start at loop time 100 and a clock now at 103, the result is 7. A
    // duration of 6 caps it at 6.
    const double position = position_ + (RunLoop::main().now() - playStartedAt_);
    return duration_ > 0 ? std::min(position, duration_) : position;
}

void MoviePlayerController::setCurrentPlaybackTime(double seconds) {
    // With a duration of 10, a request for 12 gives 10. With an unknown duration the upper bound
    // follows the request, so 12 stays 12 and -3 becomes 0.
    const double target = std::clamp(seconds, 0.0, duration_ > 0 ? duration_ : std::max(seconds, 0.0));
    const bool playing = state_ == kMoviePlaybackStatePlaying;
    freezePosition();
    position_ = target;
    if (playing) {
        // The clock restarts with the new position; otherwise the time already played would be
        // added to it again. The end timer is then set for the new remainder.
        playStartedAt_ = RunLoop::main().now();
        scheduleEnd();
    }
}

void MoviePlayerController::registerMedia(const std::string& urlText, double duration) {
    auto& media = catalogue();
    std::lock_guard lock(media.mutex);
    // Registering a URL again replaces its duration. A negative one becomes 0, which the player
    // treats as an unknown length.
    media.durations[urlText] = std::max(duration, 0.0);
}

void MoviePlayerController::resetMediaCatalogue() {
    auto& media = catalogue();
    std::lock_guard lock(media.mutex);
    media.durations.clear();
}

void MoviePlayerController::finishPreparing(double duration) {
    if (!contentURL_) return;
    preparing_ = false;
    prepared_ = true;
    duration_ = std::max(duration, 0.0);
    loadState_ = kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK;
    postLater(kMovieDurationAvailableNotification);
    postLater(kMoviePlayerLoadStateDidChangeNotification);
    // Starting last queues the duration and load state notifications ahead of the playback state
    // change.
    if ((shouldAutoplay_ || playWhenReady_) && state_ == kMoviePlaybackStateStopped) {
        playWhenReady_ = false;
        startPlaying();
    }
}

void MoviePlayerController::endPlayback() {
    if (!prepared_) return;
    // Stops the end timer as well, so the same end is not reported a second time.
    freezePosition();
    ++seekGeneration_;
    reachEnd();
}

void MoviePlayerController::failPlayback(const Error& error) {
    freezePosition();
    ++seekGeneration_;
    playWhenReady_ = false;
    preparing_ = false;
    if (state_ != kMoviePlaybackStateStopped) enterState(kMoviePlaybackStateStopped);
    // Queued after the state change. The finish notification is sent even when the player was
    // already stopped.
    finish(kMovieFinishReasonPlaybackError, error);
}

void MoviePlayerController::userExit() {
    freezePosition();
    ++seekGeneration_;
    playWhenReady_ = false;
    if (state_ != kMoviePlaybackStateStopped) enterState(kMoviePlaybackStateStopped);
    finish(kMovieFinishReasonUserExited, std::nullopt);
}

void MoviePlayerController::seekTo(double position) {
    if (!prepared_) return;
    const double target = std::clamp(position, 0.0, duration_);
    // During a seek the state to return to is the one saved by the earlier seek. Playing, then
    // seekTo(5), then seekTo(8) therefore resumes playing at 8, not in a seeking state.
    const int resume = isSeeking(state_) ? stateAfterSeek_ : state_;
    freezePosition();
    stateAfterSeek_ = resume;
    const uint64_t generation = ++seekGeneration_;
    // The direction compares with the position just frozen, and an equal target counts as forward.
    // Until the task below runs, currentPlaybackTime() still reports the old position.
    enterState(target >= position_ ? kMoviePlaybackStateSeekingForward : kMoviePlaybackStateSeekingBackward);
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    RunLoop::main().post([weak, generation, target, resume] {
        auto self = weak.lock();
        // A newer seek, or a play, pause or stop made meanwhile, has changed the generation and so
        // overrides this one.
        if (!self || self->seekGeneration_ != generation) return;
        self->position_ = target;
        if (resume == kMoviePlaybackStatePlaying) {
            self->startPlaying();
        } else {
            self->enterState(resume);
        }
    });
}

void MoviePlayerController::interrupt() {
    if (state_ != kMoviePlaybackStatePlaying) return;
    freezePosition();
    enterState(kMoviePlaybackStateInterrupted);
}

void MoviePlayerController::endInterruption() {
    if (state_ == kMoviePlaybackStateInterrupted) startPlaying();
}

void MoviePlayerController::dropPreparedMedia() {
    forgetPreparedMedia();
    if (state_ != kMoviePlaybackStateStopped) enterState(kMoviePlaybackStateStopped);
}

// Leaves the state alone, so callers must enter the stopped state afterwards if the player was in
// another.
void MoviePlayerController::forgetPreparedMedia() {
    freezePosition();
    ++seekGeneration_;
    prepared_ = false;
    preparing_ = false;
    playWhenReady_ = false;
    duration_ = 0;
    position_ = 0;
    loadState_ = kMovieLoadStateUnknown;
}

void MoviePlayerController::enterState(int state) {
    state_ = state;
    postLater(kMoviePlayerPlaybackStateDidChangeNotification);
}

void MoviePlayerController::startPlaying() {
    // position_ must already hold the starting point, because both the clock reading and the end
    // timer are measured from it.
    playStartedAt_ = RunLoop::main().now();
    enterState(kMoviePlaybackStatePlaying);
    scheduleEnd();
}

// Takes the position out of the running clock and stops the end timer.
void MoviePlayerController::freezePosition() {
    // The start time is not reset here, so the caller must leave the playing state, overwrite the
    // position or restart the clock. A second freeze 3 seconds into a play from 4 would give 10
    // instead of 7.
    if (state_ == kMoviePlaybackStatePlaying) position_ = currentPlaybackTime();
    if (endTimer_) {
        endTimer_->invalidate();
        endTimer_.reset();
    }
}

void MoviePlayerController::scheduleEnd() {
    if (endTimer_) endTimer_->invalidate();
    endTimer_.reset();
    if (duration_ <= 0) return;  // an unknown length plays on
    // The player owns the timer, so a strong capture in its callback could keep the player alive
    // through a cycle.
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    // Fires once after the remaining time: a duration of 10 and a position of 4 give 6 seconds.
    endTimer_ = Timer::scheduled(
        std::max(duration_ - position_, 0.0), false,
        [weak] {
            if (auto self = weak.lock()) {
                self->endTimer_.reset();
                self->reachEnd();
            }
        },
        weak);
}

void MoviePlayerController::reachEnd() {
    // Set to exactly the duration, so that a later play() recognises the end and rewinds.
    position_ = duration_;
    if (state_ != kMoviePlaybackStatePaused) enterState(kMoviePlaybackStatePaused);
    finish(kMovieFinishReasonPlaybackEnded, std::nullopt);
}

void MoviePlayerController::finish(int reason, const std::optional<Error>& error) {
    std::map<std::string, std::string> texts;
    if (error) texts[kMoviePlayerPlaybackDidFinishErrorUserInfoKey] = error->localizedDescription;
    postLater(kMoviePlayerPlaybackDidFinishNotification, {{kMoviePlayerPlaybackDidFinishReasonUserInfoKey, reason}},
              std::move(texts));
}

void MoviePlayerController::postLater(const char* name, std::map<std::string, int64_t> integers,
                                      std::map<std::string, std::string> texts) {
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    // The name is copied into the task, and self is held during delivery so that handlers cannot
    // destroy the sender midway.
    RunLoop::main().post([weak, name = std::string(name), integers = std::move(integers), texts = std::move(texts)] {
        auto self = weak.lock();
        if (!self) return;
        UserInfo info;
        for (const auto& [key, value] : integers) info.values[key] = value;
        for (const auto& [key, value] : texts) info.values[key] = value;
        NotificationCenter::defaultCenter().post(name, self.get(), std::move(info));
    });
}

}  // namespace brontalzel::platform
