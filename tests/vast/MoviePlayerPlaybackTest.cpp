/*
 * Drives an ad wrapper around a movie player, from set-up to destruction, and checks what it
 * reports to its delegate and how it leaves the player. Most tests start an ad with startAd, or
 * with makeWrapper and setUp, change the player, let the loop run and then compare the recorded
 * delegate calls. Draining the loop delivers pending notifications, while advancing it also moves
 * playback time and the half-second poll. Many tests clear the recorder after the start, so the
 * expected list holds just the effects of the step under test. Interstitials play in a player
 * inside the wrapper, prerolls in the host's own player, which must be given back.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XGlobalConfiguration.h"
#include "platform/foundation/Error.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "vast/MoviePlayerTest.h"

namespace brontalzel::test {
namespace {

using Calls = std::vector<std::string>;

class MoviePlayerPlaybackTest : public MoviePlayerTest {
protected:
    // Compares whole lines, so an expected text must carry its leading newlines and rows of
    // asterisks exactly as logged.
    bool heardSystemLine(const std::string& line) const {
        const auto lines = systemLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Needs a wrapper that has been set up, because set-up attaches the recognizer. A failed
    // ASSERT leaves just this helper, and the calling test runs on.
    void tapVideo() {
        const auto& recognizers = adPlayer->view()->gestureRecognizers();
        ASSERT_EQ(1u, recognizers.size());
        recognizers.front()->simulateTap();
    }
};

// --- Set-up ---

TEST_F(MoviePlayerPlaybackTest, SetUpPutsTheAdIntoTheInterstitialsOwnPlayer) {
    makeWrapper(kInterstitial);
    ASSERT_TRUE(adPlayer);
    ASSERT_EQ(1u, wrapper->subviews().size());
    EXPECT_EQ(adPlayer->view(), wrapper->subviews().front());
    EXPECT_EQ(platform::Rect(0, 0, 320, 240), adPlayer->view()->frame());
    // Before setUp the delay reads -1, which stays distinct from a delay of 0 seconds.
    EXPECT_FLOAT_EQ(-1.0f, wrapper->skipDelay());

    wrapper->setUp();
    EXPECT_EQ(kAdVideo, adPlayer->contentURL()->absoluteString());
    EXPECT_EQ(platform::kMovieControlStyleNone, adPlayer->controlStyle());
    EXPECT_EQ(1u, adPlayer->view()->gestureRecognizers().size());
    EXPECT_TRUE(adPlayer->isPreparing());
    EXPECT_TRUE(recorder->calls.empty()) << "nothing is reported before the player answers";
}

TEST_F(MoviePlayerPlaybackTest, PrerollTakesTheHostsPlayerOver) {
    makeWrapper(kPreroll);
    // Both names now point to one object, so the preroll tests below may use adPlayer and
    // hostPlayer interchangeably.
    EXPECT_EQ(hostPlayer, adPlayer);
    EXPECT_TRUE(wrapper->subviews().empty());

    wrapper->setUp();
    EXPECT_EQ(kAdVideo, hostPlayer->contentURL()->absoluteString());
    EXPECT_EQ(platform::kMovieControlStyleNone, hostPlayer->controlStyle());
    EXPECT_TRUE(platform::Device::currentDevice().isGeneratingDeviceOrientationNotifications());
}

// Describes the host's player before a preroll is set up. The ad stays out only if the player is
// both playing and set to autoplay; with either one missing it takes over.
struct HostStateCase {
    const char* name;
    bool playing;
    bool autoplay;
    bool adTakesOver;
};

class MoviePlayerHostStateTest : public MoviePlayerPlaybackTest, public ::testing::WithParamInterface<HostStateCase> {};

TEST_P(MoviePlayerHostStateTest, APlayingAutoplayingHostIsLeftAlone) {
    const HostStateCase& row = GetParam();
    // The host's video is long enough that it cannot run out by itself while the loop is drained
    // below.
    platform::MoviePlayerController::registerMedia(kHostVideo, 600);
    hostPlayer->prepareToPlay();
    loop().drain();
    if (!row.playing) hostPlayer->pause();
    // The flag changes after the preparing, since a player prepared with autoplay off would not
    // start, and the PlayingNoAutoplay row needs one that is already running.
    hostPlayer->setShouldAutoplay(row.autoplay);
    loop().drain();

    makeWrapper(kPreroll);
    wrapper->setUp();
    loop().drain();

    const std::string expectedURL = row.adTakesOver ? kAdVideo : kHostVideo;
    EXPECT_EQ(expectedURL, hostPlayer->contentURL()->absoluteString());
    // The tap recognizer is a second sign of the takeover: set-up adds one, and a host left alone
    // has none.
    EXPECT_EQ(row.adTakesOver ? 1u : 0u, hostPlayer->view()->gestureRecognizers().size());
    if (!row.adTakesOver) {
        EXPECT_TRUE(recorder->calls.empty());
        // Ending the host's video posts a finish. Had the wrapper registered for it, that would
        // show up as a dismissal in the recorder.
        hostPlayer->endPlayback();
        loop().drain();
        EXPECT_TRUE(recorder->calls.empty()) << "nothing was registered";
    }
}

INSTANTIATE_TEST_SUITE_P(HostStates, MoviePlayerHostStateTest,
                         ::testing::Values(HostStateCase{"PlayingAutoplay", true, true, false},
                                           HostStateCase{"PlayingNoAutoplay", true, false, true},
                                           HostStateCase{"PausedAutoplay", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoviePlayerPlaybackTest, PrerollOfflineAtSetUpGivesTheHostItsPlayerUntouched) {
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    makeWrapper(kPreroll);
    wrapper->setUp();
    loop().drain();

    // The in-app browser is closed before the host gets its player back, the same order as after
    // an ad that has played to its end.
    EXPECT_EQ((Calls{"closeInAppBrowser", "playerPrerollDidFinishWithPlayer"}), recorder->calls);
    ASSERT_EQ(1u, recorder->hostPlayers.size());
    EXPECT_EQ(hostPlayer, recorder->hostPlayers.front());
    EXPECT_EQ(kHostVideo, hostPlayer->contentURL()->absoluteString());
    EXPECT_EQ(platform::kMovieControlStyleEmbedded, hostPlayer->controlStyle());
    EXPECT_TRUE(hostPlayer->view()->gestureRecognizers().empty());
    EXPECT_FALSE(wrapper->bShowSkipAdLabel());

    // No notification of the host's player reaches the wrapper.
    platform::MoviePlayerController::registerMedia(kHostVideo, 20);
    hostPlayer->play();
    // 25 seconds run past the end of the 20 second video, so the host's start and finish both
    // happen here. The count stays at the two calls made by setUp.
    loop().advance(25);
    EXPECT_EQ(2u, recorder->calls.size());
}

TEST_F(MoviePlayerPlaybackTest, PrerollOfflineWithoutTheOptionalCloseReportsOnlyTheEnd) {
    // With false the recorder lacks the optional callbacks, here closeInAppBrowser and in the tap
    // tests playerDidClickVideo. It is replaced before the wrapper is made, so that the wrapper
    // reports to this one.
    recorder = std::make_unique<MoviePlayerDelegateRecorder>(false);
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    makeWrapper(kPreroll);
    wrapper->setUp();
    // The loop has not run since setUp, so the offline end is reported from within setUp itself. A
    // host must be ready for the callback before that call returns.
    EXPECT_EQ((Calls{"playerPrerollDidFinishWithPlayer"}), recorder->calls);
}

TEST_F(MoviePlayerPlaybackTest, InterstitialOfflineAtSetUpDropsItsPlayer) {
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    makeWrapper(kInterstitial);
    wrapper->setUp();
    loop().drain();

    EXPECT_EQ((Calls{"dismissVideo"}), recorder->calls);
    // The wrapper lets go of its player, but the fixture still holds adPlayer, which lets the next
    // check show that loading is not under way.
    EXPECT_EQ(nullptr, wrapper->moviePlayerController());
    EXPECT_FALSE(adPlayer->isPreparing());
}

// --- Playing through ---

TEST_F(MoviePlayerPlaybackTest, InterstitialPlayedThroughReportsEveryEventOnceInOrder) {
    startAd(kInterstitial);
    // The ad lasts 30 seconds, so 40 takes it past its end. The quarter marks at 7.5, 15 and 22.5
    // seconds give the event types 3, 2 and 4 in that order, and the end gives 5.
    loop().advance(40);

    // Slot defaults: skippable at once, so the close control comes at the first tick.
    EXPECT_EQ((Calls{"displayCloseButtonText:", "trackEventWithEventType:1", "playerDidPlayVideo", "displayCloseButton",
                     "trackEventWithEventType:3", "playerDidFinishQuartile:0", "trackEventWithEventType:2",
                     "playerDidFinishQuartile:1", "trackEventWithEventType:4", "playerDidFinishQuartile:2",
                     "trackEventWithEventType:5", "dismissVideo"}),
              recorder->calls);
    EXPECT_EQ(platform::kMoviePlaybackStateStopped, adPlayer->playbackState());
    EXPECT_EQ(nullptr, wrapper->moviePlayerController());
    // Delegate calls pass the wrapper as the sender, not the platform's player inside it.
    for (const XMPMoviePlayer* sender : recorder->senders) EXPECT_EQ(wrapper.get(), sender);

    // Another minute would expose a poll or a registration that had survived the dismissal.
    loop().advance(60);
    EXPECT_EQ(12u, recorder->calls.size()) << "nothing after the end";
}

TEST_F(MoviePlayerPlaybackTest, QuartilesComeAtTheFirstTickAtOrAfterEachMark) {
    startAd(kInterstitial);
    recorder->clear();
    loop().advance(7.0);
    EXPECT_EQ(0u, recorder->count("playerDidFinishQuartile:0"));
    loop().advance(0.5);  // 7.5 s: a quarter of 30
    EXPECT_EQ(1u, recorder->count("playerDidFinishQuartile:0"));
    // 7.5 and 7.0 make 14.5 seconds, one tick short of the midpoint at 15. The next half second
    // reaches it, while the third mark at 22.5 stays ahead.
    loop().advance(7.0);
    EXPECT_EQ(0u, recorder->count("playerDidFinishQuartile:1"));
    loop().advance(0.5);
    EXPECT_EQ(1u, recorder->count("playerDidFinishQuartile:1"));
    EXPECT_TRUE(wrapper->firstQuartile());
    EXPECT_TRUE(wrapper->midpoint());
    EXPECT_FALSE(wrapper->thirdQuartile());
}

TEST_F(MoviePlayerPlaybackTest, PrerollPlayedThroughGivesTheHostsContentBack) {
    startAd(kPreroll);
    ASSERT_EQ(1u, buttonsOn(*hostPlayer).size()) << "the countdown label";
    loop().advance(40);

    EXPECT_EQ((std::vector<int>{1, 3, 2, 4, 5}), recorder->trackedEvents());
    // Only the tail is compared, because the countdown adds calls of its own in between. The size
    // check must come first, as end() - 2 is invalid on a shorter list.
    const Calls calls = recorder->calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ((Calls{"closeInAppBrowser", "playerPrerollDidFinishWithPlayer"}), Calls(calls.end() - 2, calls.end()));
    ASSERT_EQ(1u, recorder->hostPlayers.size());
    EXPECT_EQ(hostPlayer, recorder->hostPlayers.front());
    EXPECT_EQ(kHostVideo, hostPlayer->contentURL()->absoluteString());
    EXPECT_EQ(platform::kMovieControlStyleEmbedded, hostPlayer->controlStyle());
    EXPECT_TRUE(buttonsOn(*hostPlayer).empty());
    EXPECT_TRUE(hostPlayer->view()->gestureRecognizers().empty());
    EXPECT_FALSE(wrapper->bShowSkipAdLabel());
}

// One way for playback to end. If complete is true, event 5 is expected before the dismissal; a
// failure or a user's exit gives the dismissal alone.
struct FinishCase {
    const char* name;
    std::function<void(platform::MoviePlayerController&)> end;
    bool complete;
};

class MoviePlayerFinishTest : public MoviePlayerPlaybackTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(MoviePlayerFinishTest, EveryFinishDismissesOnceAndOnlyTheEndIsComplete) {
    startAd(kInterstitial);
    // At 3 seconds the first quartile at 7.5 is still ahead, so no progress event can mix with the
    // finish.
    loop().advance(3);
    recorder->clear();
    GetParam().end(*adPlayer);
    // The wait goes well beyond the ad's 30 seconds, so a second dismissal from a leftover poll
    // would be caught too.
    loop().advance(60);

    const Calls expected =
        GetParam().complete ? Calls{"trackEventWithEventType:5", "dismissVideo"} : Calls{"dismissVideo"};
    EXPECT_EQ(expected, recorder->calls);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, MoviePlayerFinishTest,
    ::testing::Values(FinishCase{"Ended", [](platform::MoviePlayerController& p) { p.endPlayback(); }, true},
                      FinishCase{"Failed",
                                 [](platform::MoviePlayerController& p) {
                                     p.failPlayback(platform::Error::make(platform::kURLErrorDomain,
                                                                          platform::kURLErrorNotConnectedToInternet,
                                                                          "offline"));
                                 },
                                 false},
                      FinishCase{"UserExited", [](platform::MoviePlayerController& p) { p.userExit(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoviePlayerPlaybackTest, AFinishWithoutAReasonCountsAsTheEnd) {
    startAd(kInterstitial);
    recorder->clear();
    // The notification carries no reason, and its sender must be the ad's player or the wrapper
    // would ignore it. Observers run inside post, so the result can be checked without draining
    // the loop.
    platform::NotificationCenter::defaultCenter().post(platform::kMoviePlayerPlaybackDidFinishNotification,
                                                       adPlayer.get());
    EXPECT_EQ((Calls{"trackEventWithEventType:5", "dismissVideo"}), recorder->calls);
}

// --- Pause, resume and the poll ---

TEST_F(MoviePlayerPlaybackTest, PauseThenPlayReportsPauseAndResumeWithThePosition) {
    startAd(kInterstitial);
    loop().advance(10);
    recorder->clear();

    adPlayer->pause();
    // Draining delivers the pause without moving time, which keeps the reported position at
    // exactly 10.
    loop().drain();
    EXPECT_EQ((Calls{"trackEventWithEventType:8", "playerDidPauseVideo:10"}), recorder->calls);

    loop().advance(5);
    EXPECT_EQ(2u, recorder->calls.size()) << "no poll while paused";

    adPlayer->play();
    loop().drain();
    // Five seconds passed while the ad was paused, yet the resume still reports 10, because the
    // position is the player's and not the elapsed time.
    EXPECT_EQ((Calls{"trackEventWithEventType:8", "playerDidPauseVideo:10", "trackEventWithEventType:10",
                     "playerDidResume:10"}),
              recorder->calls);

    adPlayer->pause();
    loop().drain();
    adPlayer->play();
    loop().drain();
    EXPECT_EQ((std::vector<int>{8, 10, 8, 10}), recorder->trackedEvents()) << "they alternate";
}

TEST_F(MoviePlayerPlaybackTest, AnotherPlayingStateReportsNothingAndKeepsOnePoll) {
    // A skip offset of 20 seconds keeps the countdown running throughout the test, which makes the
    // ticks of the poll countable.
    startAd(kInterstitial, "00:00:20");
    loop().advance(2);
    adPlayer->interrupt();
    loop().drain();
    // This returns the player to playing without a pause before it, so no resume may be reported
    // and no second poll may start.
    adPlayer->endInterruption();
    loop().drain();
    EXPECT_TRUE(heardSystemLine("\n\n**************\nMPMoviePlaybackStateInterrupted\n**************"));
    recorder->clear();

    loop().advance(2);
    EXPECT_TRUE(recorder->callsWithoutCountdown().empty());
    // Two seconds at two ticks a second give 4 texts. A second poll beside the first would give 8.
    EXPECT_EQ(4u, recorder->countdownTexts().size()) << "one countdown per half second: a single poll";
}

// --- Seeking ---

TEST_F(MoviePlayerPlaybackTest, SeekingPastThreeQuartersReportsAllThreeAtTheNextTickOnly) {
    startAd(kInterstitial);
    loop().advance(1);
    recorder->clear();

    // 25 seconds lies beyond the last mark at 22.5 but before the end at 30, so one tick finds all
    // three quartiles due. They are still reported in their order, each with its tracking event
    // first.
    adPlayer->seekTo(25);
    loop().drain();
    EXPECT_TRUE(heardSystemLine("\n\n**************\nMPMoviePlaybackStateSeekingForward\n**************"));
    EXPECT_TRUE(recorder->calls.empty());

    loop().advance(0.5);
    EXPECT_EQ((Calls{"trackEventWithEventType:3", "playerDidFinishQuartile:0", "trackEventWithEventType:2",
                     "playerDidFinishQuartile:1", "trackEventWithEventType:4", "playerDidFinishQuartile:2"}),
              recorder->calls);

    // Crosses the marks a second time: back to 2, on to 4, then from 28 to 29. The recorder is not
    // cleared, so a count of 3 means the first pass alone has reported them. Counting by prefix
    // leaves out the rewind calls this seek causes.
    adPlayer->seekTo(2);
    loop().advance(2);
    adPlayer->seekTo(28);
    loop().advance(1);
    EXPECT_EQ(3, std::count_if(recorder->calls.begin(), recorder->calls.end(), [](const std::string& c) {
                  return platform::startsWith(c, "playerDidFinishQuartile");
              }));
}

TEST_F(MoviePlayerPlaybackTest, SeekingBackwardReportsARewind) {
    startAd(kInterstitial);
    loop().advance(12);
    recorder->clear();

    // Going from 12 back to 4 is reported at once, without waiting for a tick. A forward seek, by
    // contrast, causes no call of its own.
    adPlayer->seekTo(4);
    loop().drain();
    EXPECT_EQ((Calls{"trackEventWithEventType:9", "playerDidRewindWithVideo"}), recorder->calls);
    EXPECT_TRUE(heardSystemLine("\n\n**************\nMPMoviePlaybackStateSeekingBackward\n**************"));
}

// --- Full screen ---

TEST_F(MoviePlayerPlaybackTest, FullScreenChangesOfTheAdsPlayerAreReported) {
    startAd(kPreroll);
    recorder->clear();

    // Entering gives event 11 and leaving gives 16. The list below grows across both steps because
    // the recorder is not cleared in between.
    hostPlayer->setFullscreen(true);
    loop().drain();
    EXPECT_EQ((Calls{"trackEventWithEventType:11", "playerDidEnterFullScreen"}), recorder->calls);
    EXPECT_TRUE(hostPlayer->isFullscreen());

    hostPlayer->setFullscreen(false);
    loop().drain();
    EXPECT_EQ((Calls{"trackEventWithEventType:11", "playerDidEnterFullScreen", "trackEventWithEventType:16",
                     "playerDidExitFullScreen"}),
              recorder->calls);
}

TEST_F(MoviePlayerPlaybackTest, OtherPlayersAreNotHeard) {
    // The offset of ten seconds becomes a skip delay of 10, a value to compare after the other
    // player has announced its own length.
    startAd(kInterstitial, "00:00:10");
    loop().advance(1);
    recorder->clear();

    // This player posts the same kinds of notification as the ad's player. Only the sender tells
    // them apart, so the wrapper has to filter by it.
    const auto other = platform::MoviePlayerController::create(platform::Url::parse("http://other.example/v.mp4"));
    other->setFullscreen(true);
    other->prepareToPlay();
    other->finishPreparing(100);  // its duration and playing state
    loop().drain();
    other->endPlayback();
    loop().drain();

    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_FLOAT_EQ(10.0f, wrapper->skipDelay());
    EXPECT_EQ(platform::kMoviePlaybackStatePlaying, adPlayer->playbackState());
}

TEST_F(MoviePlayerPlaybackTest, TheFinishLeavesFullScreen) {
    startAd(kInterstitial);
    adPlayer->setFullscreen(true);
    loop().drain();
    // The finish both dismisses the ad and takes the player out of full screen. The exit is
    // announced after the wrapper has stopped listening, hence no call for it.
    adPlayer->endPlayback();
    loop().drain();
    EXPECT_FALSE(adPlayer->isFullscreen());
    EXPECT_EQ(0u, recorder->count("playerDidExitFullScreen")) << "heard after the dismissal: no more";
}

// --- Taps ---

enum class Before { Preparing, Paused, Stopped, Playing };

// One tap and its outcome. delegateTakesClicks chooses whether the recorder has the optional
// callbacks, and calls lists what follows the tap, countdown texts left out.
struct TapCase {
    const char* name;
    Before before;
    bool delegateTakesClicks;
    int stateAfter;
    Calls calls;
};

class MoviePlayerTapTest : public MoviePlayerPlaybackTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(MoviePlayerTapTest, ATapPreparesPlaysOrPausesForTheClick) {
    const TapCase& row = GetParam();
    recorder = std::make_unique<MoviePlayerDelegateRecorder>(row.delegateTakesClicks);
    if (row.before == Before::Preparing) {
        makeWrapper(kPreroll);
        hostPlayer->setShouldAutoplay(false);
        // With no media registered, the ad's preparing stays pending, so the tap arrives while it
        // is still under way.
        platform::MoviePlayerController::resetMediaCatalogue();  // the environment finishes the preparing
        wrapper->setUp();
    } else {
        startAd(kPreroll);
        loop().advance(5);
        if (row.before == Before::Paused) adPlayer->pause();
        if (row.before == Before::Stopped) adPlayer->stop();
        loop().drain();
    }
    recorder->clear();

    tapVideo();
    // The preparing may finish only after the tap, otherwise the tap would meet a player that is
    // already prepared.
    if (row.before == Before::Preparing) adPlayer->finishPreparing(30);
    loop().drain();

    EXPECT_EQ(row.stateAfter, adPlayer->playbackState());
    EXPECT_EQ(row.calls, recorder->callsWithoutCountdown());
}

// A resume is reported only after a pause, so a tap on the stopped player starts it silently.
// While playing, the click is reported before the pause it causes, at position 5. Without a click
// receiver the tap changes nothing and the ad plays on.
INSTANTIATE_TEST_SUITE_P(
    States, MoviePlayerTapTest,
    ::testing::Values(
        // Prepared only, not played: autoplay is off.
        TapCase{"Preparing", Before::Preparing, true, platform::kMoviePlaybackStateStopped, {}},
        TapCase{"Paused",
                Before::Paused,
                true,
                platform::kMoviePlaybackStatePlaying,
                {"trackEventWithEventType:10", "playerDidResume:5"}},
        TapCase{"Stopped", Before::Stopped, true, platform::kMoviePlaybackStatePlaying, {}},
        TapCase{"PlayingClicked",
                Before::Playing,
                true,
                platform::kMoviePlaybackStatePaused,
                {"playerDidClickVideo", "trackEventWithEventType:8", "playerDidPauseVideo:5"}},
        TapCase{"PlayingNoClickReceiver", Before::Playing, false, platform::kMoviePlaybackStatePlaying, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoviePlayerPlaybackTest, TheTapRecognizerAnswersYesToBothQuestions) {
    startAd(kInterstitial);
    const auto recognizer = adPlayer->view()->gestureRecognizers().front();
    const auto delegate = recognizer->delegate();
    ASSERT_TRUE(delegate);
    // The delegate's answers are callable members that may be unset, so both are checked before
    // they are called.
    ASSERT_TRUE(delegate->gestureRecognizerShouldReceiveTouch);
    ASSERT_TRUE(delegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer);
    EXPECT_TRUE(delegate->gestureRecognizerShouldReceiveTouch(*recognizer, platform::Touch{}));
    EXPECT_TRUE(
        delegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(*recognizer, *recognizer));
    EXPECT_EQ(1, recognizer->numberOfTapsRequired());
}

// --- Layout ---

struct LayoutCase {
    const char* name;
    int statusBarOrientation;
    platform::Rect playerFrame;
};

class MoviePlayerInterstitialLayoutTest : public MoviePlayerPlaybackTest,
                                          public ::testing::WithParamInterface<LayoutCase> {};

// In portrait the width of 320 is kept and the height is 320 * 3 / 4 = 240. In landscape the
// height of 568 is kept and the width is 568 / 3 * 4, about 757.3, wider than the wrapper. The
// centre is (160, 284) in both, half of 320 by 568.
TEST_P(MoviePlayerInterstitialLayoutTest, ThePlayersViewIsFourByThreeCentredOnTheWrapper) {
    const auto parent = platform::View::create(platform::Rect(0, 0, 320, 568));
    startAd(kInterstitial);
    // The wrapper takes its frame from its parent, so it must be in the parent before the
    // notification is posted.
    parent->addSubview(wrapper);
    platform::Application::sharedApplication().setStatusBarOrientation(GetParam().statusBarOrientation);

    // The layout runs inside post, so the orientation has to be set beforehand and no drain is
    // needed afterwards.
    platform::NotificationCenter::defaultCenter().post("XAdInterstitialOrientationDidChange");

    EXPECT_EQ(platform::Rect(0, 0, 320, 568), wrapper->frame());
    EXPECT_TRUE(heardSystemLine("frame: {{0, 0}, {320, 568}}"));
    const platform::Rect frame = adPlayer->view()->frame();
    EXPECT_DOUBLE_EQ(GetParam().playerFrame.width(), frame.width());
    EXPECT_DOUBLE_EQ(GetParam().playerFrame.height(), frame.height());
    EXPECT_EQ((platform::Point{160, 284}), adPlayer->view()->center());
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, MoviePlayerInterstitialLayoutTest,
    ::testing::Values(
        LayoutCase{"Portrait", platform::kInterfaceOrientationPortrait, {0, 0, 320, 240}},
        LayoutCase{"UpsideDown", platform::kInterfaceOrientationPortraitUpsideDown, {0, 0, 320, 240}},
        LayoutCase{"LandscapeRight", platform::kInterfaceOrientationLandscapeRight, {0, 0, 568.0 / 3 * 4, 568}},
        LayoutCase{"LandscapeLeft", platform::kInterfaceOrientationLandscapeLeft, {0, 0, 568.0 / 3 * 4, 568}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoviePlayerPlaybackTest, LeavingFullScreenLaysTheInterstitialOutFirst) {
    const auto parent = platform::View::create(platform::Rect(0, 0, 320, 480));
    startAd(kInterstitial);
    parent->addSubview(wrapper);
    adPlayer->setFullscreen(true);
    loop().drain();
    // Leaving full screen triggers the same layout as a turn, without the orientation
    // notification: the wrapper takes the parent's 320 by 480 and logs its frame.
    adPlayer->setFullscreen(false);
    loop().drain();
    EXPECT_EQ(platform::Rect(0, 0, 320, 480), wrapper->frame());
    EXPECT_TRUE(heardSystemLine("frame: {{0, 0}, {320, 480}}"));
}

TEST_F(MoviePlayerPlaybackTest, ThePrerollDoesNotHearTheInterstitialsTurn) {
    startAd(kPreroll);
    const platform::Rect before = wrapper->frame();
    platform::NotificationCenter::defaultCenter().post("XAdInterstitialOrientationDidChange");
    EXPECT_EQ(before, wrapper->frame());
    // The frame line is logged during an interstitial's layout, so its absence shows that none
    // ran, even one that would have kept the same frame.
    for (const auto& line : systemLines()) EXPECT_FALSE(platform::startsWith(line, "frame: ")) << line;
}

// --- Teardown and lifetime ---

TEST_F(MoviePlayerPlaybackTest, ReleaseMemoryClearsTheAdAndStopsListening) {
    startAd(kInterstitial, "00:00:05");
    wrapper->setPlayerInstance(std::make_shared<int>(1));
    recorder->clear();

    wrapper->releaseMemory();
    EXPECT_FALSE(wrapper->movieURL());
    EXPECT_FALSE(wrapper->skipOffset());
    EXPECT_FALSE(wrapper->playerInstance());
    EXPECT_EQ(nullptr, wrapper->moviePlayerController());
    EXPECT_EQ(platform::kMoviePlaybackStatePlaying, adPlayer->playbackState()) << "the player is not stopped";

    // The fixture keeps the player alive and playing after the release. Pausing and ending it
    // would each be reported if a registration were left.
    adPlayer->pause();
    loop().drain();
    adPlayer->endPlayback();
    loop().advance(10);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(MoviePlayerPlaybackTest, PrerollReleaseKeepsTheAdInTheHostsPlayer) {
    startAd(kPreroll);
    wrapper->releaseMemory();
    // Unlike an interstitial, which drops its player on release, a preroll keeps pointing at the
    // host's. The host's content returns when the ad ends, not here.
    EXPECT_EQ(hostPlayer, wrapper->moviePlayerController());
    EXPECT_EQ(kAdVideo, hostPlayer->contentURL()->absoluteString()) << "no content is given back";
}

TEST_F(MoviePlayerPlaybackTest, ADestroyedWrapperHearsNothingMore) {
    startAd(kPreroll);
    loop().advance(3);
    recorder->clear();
    // The host's player outlives the wrapper, so whatever the wrapper registered must go with it,
    // or the notifications below would reach a destroyed object.
    wrapper.reset();

    hostPlayer->pause();
    hostPlayer->setFullscreen(true);
    loop().drain();
    hostPlayer->endPlayback();
    platform::Application::sharedApplication().postSystemEvent(platform::kDeviceLockCompleteNotification);
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidReceiveMemoryWarningNotification);
    // 40 seconds would also let a poll that had outlived the wrapper fire many times.
    loop().advance(40);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(MoviePlayerPlaybackTest, TheDelegateMayDropTheWrapperInsideTheDismissal) {
    startAd(kInterstitial);
    recorder->afterCall = [this](const std::string& call) {
        // Destroys the wrapper while its own call to the delegate is still on the stack. After
        // reporting the dismissal, the wrapper must not touch its members unless something else
        // keeps it alive.
        if (call == "dismissVideo") wrapper.reset();
    };
    adPlayer->endPlayback();
    loop().advance(5);
    EXPECT_EQ(nullptr, wrapper);
    EXPECT_EQ(1u, recorder->count("dismissVideo"));
}

TEST_F(MoviePlayerPlaybackTest, TheDelegateMayDropTheWrapperInsideTheStart) {
    recorder->afterCall = [this](const std::string& call) {
        if (call == "playerDidPlayVideo") wrapper.reset();
    };
    // startAd would report the start before it returned and so lose the wrapper midway. The steps
    // are therefore taken singly, with the hook set before them.
    makeWrapper(kInterstitial);
    wrapper->setUp();
    loop().advance(5);
    EXPECT_EQ(nullptr, wrapper);
    EXPECT_EQ(1u, recorder->count("playerDidPlayVideo"));
    EXPECT_EQ(0u, recorder->count("displayCloseButton")) << "no poll outlives the wrapper";
}

TEST_F(MoviePlayerPlaybackTest, OperationsWriteTheirDebugLines) {
    // Debug lines are switched on before the wrapper is made, so that they are already active when
    // setUp runs.
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    makeWrapper(kInterstitial);
    wrapper->setUp();
    bool start = false;
    bool end = false;
    for (const auto& entry : debugLines()) {
        // Searches within each entry, because the marker may have other text around it. The flags
        // keep a match once found, so the two lines may be in different entries.
        start = start || entry.find("\n\n\nStart: setUp") != std::string::npos;
        end = end || entry.find("\n\n\nEnd: setUp") != std::string::npos;
    }
    EXPECT_TRUE(start);
    EXPECT_TRUE(end);
}

}  // namespace
}  // namespace brontalzel::test
