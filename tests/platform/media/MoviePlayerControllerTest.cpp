/*
 * Checks the movie player's states, positions and notifications without real media or real time. A
 * registered address supplies a duration, the run loop's clock moves the position, and the
 * recorder keeps what the player posts. Calls on the player only queue their notifications, so a
 * test must drain or advance the loop before it looks at the events. Draining delivers what is
 * queued without moving the clock, while advancing also plays the movie.
 */
#include "platform/media/MoviePlayerController.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/media/MediaTest.h"

namespace brontalzel::platform {
namespace {

using test::PlayerRecorder;

constexpr const char* kAdVideo = "http://ads.example/video.mp4";

class MoviePlayerControllerTest : public test::MediaTest {
protected:
    // The medium is registered before a test can prepare the player, and the recorder comes last
    // because it subscribes to an existing player.
    void SetUp() override {
        MediaTest::SetUp();
        MoviePlayerController::registerMedia(kAdVideo, 30);
        player = MoviePlayerController::create(Url::parse(kAdVideo));
        recorder = std::make_unique<PlayerRecorder>(player);
    }
    void TearDown() override {
        // The recorder goes first, so its observers are removed while the player they name still
        // exists.
        recorder.reset();
        player.reset();
        MediaTest::TearDown();
    }

    static RunLoop& loop() { return RunLoop::main(); }
    // Prepared, playing from 0 and the start notifications delivered.
    void startPlaying() {
        player->prepareToPlay();
        loop().drain();
        ASSERT_EQ(kMoviePlaybackStatePlaying, player->playbackState());
        recorder->clear();
    }

    std::shared_ptr<MoviePlayerController> player;
    std::unique_ptr<PlayerRecorder> recorder;
};

TEST_F(MoviePlayerControllerTest, PreparingKnownMediaReportsDurationThenPlays) {
    // The duration is unknown until preparation ends, even for registered media.
    EXPECT_EQ(0, player->duration());
    player->prepareToPlay();
    EXPECT_TRUE(recorder->events().empty()) << "nothing is posted from inside the call";
    loop().drain();

    EXPECT_EQ((std::vector<std::string>{kMovieDurationAvailableNotification, kMoviePlayerLoadStateDidChangeNotification,
                                        kMoviePlayerPlaybackStateDidChangeNotification}),
              recorder->names());
    EXPECT_TRUE(player->isPreparedToPlay());
    EXPECT_EQ(30, player->duration());
    // The load state is a set of bits, and both must be set.
    EXPECT_EQ(kMovieLoadStatePlayable | kMovieLoadStatePlaythroughOK, player->loadState());
    EXPECT_EQ(std::vector<int>{kMoviePlaybackStatePlaying}, recorder->states());
}

TEST_F(MoviePlayerControllerTest, PositionFollowsTheVirtualClockAndTheEndFinishesOnce) {
    startPlaying();
    loop().advance(10);
    EXPECT_DOUBLE_EQ(10, player->currentPlaybackTime());

    player->pause();
    // Paused time does not count: 10 seconds before the pause and 7.5 after it give 17.5, although
    // the clock has moved 22.5.
    loop().advance(5);
    EXPECT_DOUBLE_EQ(10, player->currentPlaybackTime());
    player->play();
    loop().advance(7.5);
    EXPECT_DOUBLE_EQ(17.5, player->currentPlaybackTime());

    // The end comes 12.5 seconds into this step. The remaining 87.5 must not move the position
    // past 30 or post a second finish.
    loop().advance(100);
    const auto& events = recorder->events();
    // Pause, play, the pause at the end and the finish.
    ASSERT_EQ(4u, events.size());
    EXPECT_EQ(kMoviePlaybackStatePaused, events[0].state);
    EXPECT_EQ(kMoviePlaybackStatePlaying, events[1].state);
    // At the end: paused exactly at the duration, then the finish with reason "ended".
    EXPECT_EQ(kMoviePlayerPlaybackStateDidChangeNotification, events[2].name);
    EXPECT_EQ(kMoviePlaybackStatePaused, events[2].state);
    EXPECT_DOUBLE_EQ(30, events[2].position);
    EXPECT_EQ(kMoviePlayerPlaybackDidFinishNotification, events[3].name);
    EXPECT_EQ(kMovieFinishReasonPlaybackEnded, events[3].reason);
    EXPECT_DOUBLE_EQ(30, player->currentPlaybackTime());
}

TEST_F(MoviePlayerControllerTest, PlayAtTheEndStartsAgainFromTheBeginning) {
    startPlaying();
    // Leaves the player at its end. Without a restart from 0, the next play would have nothing
    // left to run and could not reach position 2.
    player->endPlayback();
    loop().drain();
    recorder->clear();

    player->play();
    loop().advance(2);
    EXPECT_DOUBLE_EQ(2, player->currentPlaybackTime());
    EXPECT_EQ(std::vector<int>{kMoviePlaybackStatePlaying}, recorder->states());
}

TEST_F(MoviePlayerControllerTest, WithoutAutoplayPreparingWaitsForPlay) {
    player->setShouldAutoplay(false);
    player->prepareToPlay();
    // Preparation completes during this step, but the 5 seconds do not count as playing time, so
    // one second after play the position is 1.
    loop().advance(5);
    EXPECT_TRUE(player->isPreparedToPlay());
    EXPECT_EQ(kMoviePlaybackStateStopped, player->playbackState());
    EXPECT_TRUE(recorder->states().empty());

    player->play();
    loop().advance(1);
    EXPECT_EQ(std::vector<int>{kMoviePlaybackStatePlaying}, recorder->states());
    EXPECT_DOUBLE_EQ(1, player->currentPlaybackTime());
}

TEST_F(MoviePlayerControllerTest, UnknownMediaWaitsForTheEnvironment) {
    // This address is not registered, so the player has no duration to prepare with.
    auto other = MoviePlayerController::create(Url::parse("http://ads.example/unknown.mp4"));
    PlayerRecorder otherRecorder(other);
    other->setShouldAutoplay(false);
    // The request is remembered through the wait. It makes the movie start once ready although
    // autoplay is off.
    other->play();  // asks for preparation and playback once ready
    // Waiting does not time out: after 60 seconds the player is still preparing and has posted
    // nothing.
    loop().advance(60);
    EXPECT_TRUE(other->isPreparing());
    EXPECT_FALSE(other->isPreparedToPlay());
    EXPECT_TRUE(otherRecorder.events().empty());

    // Stands in for the environment and supplies the missing duration.
    other->finishPreparing(12);
    loop().drain();
    EXPECT_EQ(12, other->duration());
    EXPECT_EQ(std::vector<int>{kMoviePlaybackStatePlaying}, otherRecorder.states());
    // The other player's notifications are not this one's.
    EXPECT_TRUE(recorder->events().empty());
}

TEST_F(MoviePlayerControllerTest, SeekingShowsItsDirectionThenTheStateBefore) {
    startPlaying();
    loop().advance(5);
    // Going from 5 to 25 is forward. The drain completes the seek without moving the clock, so the
    // position read with the next event is exactly 25.
    player->seekTo(25);
    loop().drain();
    // From 25 back to 2, so the direction turns.
    player->seekTo(2);
    loop().drain();
    player->pause();
    loop().drain();
    // A seek while paused shows its direction as well, then returns to paused rather than to
    // playing.
    player->seekTo(20);
    loop().drain();

    const auto& events = recorder->events();
    // Two events for each of the three seeks and one for the pause between them.
    ASSERT_EQ(7u, events.size());
    EXPECT_EQ(kMoviePlaybackStateSeekingForward, events[0].state);
    EXPECT_EQ(kMoviePlaybackStatePlaying, events[1].state);
    EXPECT_DOUBLE_EQ(25, events[1].position);
    EXPECT_EQ(kMoviePlaybackStateSeekingBackward, events[2].state);
    EXPECT_EQ(kMoviePlaybackStatePlaying, events[3].state);
    EXPECT_DOUBLE_EQ(2, events[3].position);
    EXPECT_EQ(kMoviePlaybackStatePaused, events[4].state);
    EXPECT_EQ(kMoviePlaybackStateSeekingForward, events[5].state);
    EXPECT_EQ(kMoviePlaybackStatePaused, events[6].state);
    EXPECT_DOUBLE_EQ(20, player->currentPlaybackTime());
}

TEST_F(MoviePlayerControllerTest, APauseDuringASeekWins) {
    startPlaying();
    player->seekTo(20);
    // Comes before the loop has run, so the seek is still pending. The pause cancels it: the
    // player neither lands on 20 nor resumes, and the position stays 0.
    player->pause();
    loop().drain();
    EXPECT_EQ(kMoviePlaybackStatePaused, player->playbackState());
    loop().advance(5);
    EXPECT_DOUBLE_EQ(0, player->currentPlaybackTime());
}

TEST_F(MoviePlayerControllerTest, FinishReasonsForErrorAndUserExit) {
    startPlaying();
    // The message travels in the finish notification's user info, where the recorder reads it as
    // the event's error.
    player->failPlayback(Error::make(kURLErrorDomain, kURLErrorCannotFindHost, "A server with the specified hostname could not be found."));
    loop().drain();
    ASSERT_EQ(1u, recorder->finishes().size());
    EXPECT_EQ(kMovieFinishReasonPlaybackError, recorder->finishes()[0].reason);
    EXPECT_EQ("A server with the specified hostname could not be found.", recorder->finishes()[0].error);
    // A failure leaves the player stopped, while reaching the end leaves it paused.
    EXPECT_EQ(kMoviePlaybackStateStopped, player->playbackState());

    recorder->clear();
    // Playing again after a failure is allowed, which gives the user exit something to end.
    player->play();
    loop().drain();
    player->userExit();
    loop().drain();
    ASSERT_EQ(1u, recorder->finishes().size());
    EXPECT_EQ(kMovieFinishReasonUserExited, recorder->finishes()[0].reason);
    EXPECT_FALSE(recorder->finishes()[0].error.has_value());
}

TEST_F(MoviePlayerControllerTest, StopRewindsWithoutFinishing) {
    startPlaying();
    loop().advance(8);
    player->stop();
    // Longer than the 22 seconds that were left, so an end still scheduled from before the stop
    // would show up as a finish.
    loop().advance(60);
    EXPECT_EQ(std::vector<int>{kMoviePlaybackStateStopped}, recorder->states());
    EXPECT_TRUE(recorder->finishes().empty());
    EXPECT_DOUBLE_EQ(0, player->currentPlaybackTime());
    // Stopping keeps the preparation, unlike setting a new item.
    EXPECT_TRUE(player->isPreparedToPlay());
}

TEST_F(MoviePlayerControllerTest, ANewItemStopsPlaybackAndForgetsTheOldOne) {
    startPlaying();
    loop().advance(8);
    player->setContentURL(Url::parse("http://host.example/feature.mp4"));
    // Duration, preparation and load state are cleared inside the call, before the loop delivers
    // any notification.
    EXPECT_EQ(0, player->duration());
    EXPECT_FALSE(player->isPreparedToPlay());
    EXPECT_EQ(kMovieLoadStateUnknown, player->loadState());
    // Outlasts the old movie's remaining 22 seconds to show that its end no longer arrives. The
    // new item is not prepared by being set, so no duration or load state follows.
    loop().advance(60);
    EXPECT_EQ((std::vector<std::string>{kMoviePlayerPlaybackStateDidChangeNotification,
                                        kMoviePlayerNowPlayingMovieDidChangeNotification}),
              recorder->names());
    // The stop of the old item is announced before the change of item.
    EXPECT_EQ(kMoviePlaybackStateStopped, recorder->events()[0].state);
}

TEST_F(MoviePlayerControllerTest, FullScreenChangesPostWillThenDid) {
    player->setFullscreen(true, true);
    // Asking for the mode already requested posts nothing, so the two calls give one will and did
    // pair.
    player->setFullscreen(true);
    loop().drain();
    player->setFullscreen(false);
    loop().drain();
    EXPECT_EQ((std::vector<std::string>{kMoviePlayerWillEnterFullscreenNotification,
                                        kMoviePlayerDidEnterFullscreenNotification,
                                        kMoviePlayerWillExitFullscreenNotification,
                                        kMoviePlayerDidExitFullscreenNotification}),
              recorder->names());
    EXPECT_FALSE(player->isFullscreen());
}

TEST_F(MoviePlayerControllerTest, InterruptionHoldsThePosition) {
    startPlaying();
    loop().advance(3);
    player->interrupt();
    // The clock runs on, but interrupted time does not count. One second after the interruption
    // ends, the position is 4 and not 14.
    loop().advance(10);
    EXPECT_DOUBLE_EQ(3, player->currentPlaybackTime());
    // Resumes by itself, without a call to play.
    player->endInterruption();
    loop().advance(1);
    EXPECT_DOUBLE_EQ(4, player->currentPlaybackTime());
    EXPECT_EQ((std::vector<int>{kMoviePlaybackStateInterrupted, kMoviePlaybackStatePlaying}), recorder->states());
}

TEST_F(MoviePlayerControllerTest, AGonePlayerPostsNothingMore) {
    // The loop now holds pending work for this player.
    player->prepareToPlay();
    auto weak = std::weak_ptr<MoviePlayerController>(player);
    // Moving the pointer keeps the recorder alive and subscribed at the same address, so a late
    // notification would still be caught.
    auto keptRecorder = std::move(recorder);
    player.reset();
    // Shows that neither the pending work nor the recorder owns the player. Otherwise it would
    // live on and start playing during the 60 seconds.
    EXPECT_TRUE(weak.expired());
    loop().advance(60);
    EXPECT_TRUE(keptRecorder->events().empty());
}

TEST_F(MoviePlayerControllerTest, WithoutContentNothingHappens) {
    auto empty = MoviePlayerController::create();
    PlayerRecorder emptyRecorder(empty);
    empty->prepareToPlay();
    empty->play();
    // With no item to prepare, even a supplied duration is ignored, and the earlier play request
    // does not take effect.
    empty->finishPreparing(10);
    loop().advance(30);
    EXPECT_FALSE(empty->isPreparedToPlay());
    EXPECT_EQ(kMoviePlaybackStateStopped, empty->playbackState());
    EXPECT_TRUE(emptyRecorder.events().empty());
    // The view does not depend on content, so it can be placed before a URL is set.
    ASSERT_NE(nullptr, empty->view());
}

}  // namespace
}  // namespace brontalzel::platform
