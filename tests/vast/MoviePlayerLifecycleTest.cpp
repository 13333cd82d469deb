/*
 * Checks how the movie player wrapper behaves when the world around it changes while an ad is
 * preparing or playing. Each test starts an ad, causes an event through the simulated application,
 * loop or network, and compares the delegate calls in `recorder` and the player's state with what
 * is expected. Time is the main loop's virtual clock, so a 30-second grace period passes in one
 * advance() call and its edge can be tested exactly. Prerolls run in the host's own player and
 * must give its content back; interstitials have a player that the wrapper drops.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XNetworkManager.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "vast/MoviePlayerTest.h"

namespace brontalzel::test {
namespace {

using Calls = std::vector<std::string>;

// The play modes, for the case tables.
constexpr int kInterstitialMode = 4;
constexpr int kPrerollMode = 5;

// The wrapper through device locks, trips to the background, memory warnings
// and network changes. The ad's video lasts ten minutes here, so it neither
// ends nor reaches a quartile while a test keeps the device locked.
class MoviePlayerLifecycleTest : public MoviePlayerTest {
protected:
    // Media the simulated device never finishes preparing by itself.
    static constexpr const char* kSlowVideo = "http://ads.example/slow.mp4";

    void SetUp() override {
        MoviePlayerTest::SetUp();
        // A quarter of 600 seconds is 150, and the longest test here advances the clock by 70.
        platform::MoviePlayerController::registerMedia(kAdVideo, 600);
    }

    static platform::Application& application() { return platform::Application::sharedApplication(); }

    // The system reports the lock on a thread of its own, and the report
    // returns before the main loop has heard anything.
    static void reportLockFromAnotherThread() {
        std::thread system([] { application().postSystemEvent(platform::kDeviceLockCompleteNotification); });
        // The join guarantees that the report has been posted before the caller drains the loop.
        system.join();
    }

    // The device locks: the app goes to the background and the main loop
    // hears the lock.
    static void lockDevice() {
        application().enterBackground();
        reportLockFromAnotherThread();
        // Until this drain the lock is merely queued, and no grace period has begun.
        loop().drain();
    }

    static void returnToForeground() {
        // Some tests call this with the app still in front, so it goes to the background first;
        // the return then always has a departure before it.
        application().enterBackground();
        application().enterForeground();
        loop().drain();
    }

    static std::string contentOf(const platform::MoviePlayerController& player) {
        return player.contentURL() ? player.contentURL()->absoluteString() : "(none)";
    }

    // An ad whose video the player is still preparing.
    void startSlowAd(int mode) {
        makeWrapper(mode);
        wrapper->setMovieURL(platform::Url::parse(kSlowVideo));
        wrapper->setUp();
        loop().drain();
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(adPlayer->isPreparing());
    }

    static void postInternetAccess(bool available) {
        platform::UserInfo info;
        // Posts the notification directly, so a test can choose either value without touching the
        // simulated network.
        info.values[XInternetAccessAvailableKey] = available;
        platform::NotificationCenter::defaultCenter().post(XInternetAccessChangedNotification, nullptr, info);
    }

    void tapVideo() {
        const auto& recognizers = adPlayer->view()->gestureRecognizers();
        // Guards front() against an empty list, and also fails if a second set-up left a second
        // recognizer behind.
        ASSERT_EQ(1u, recognizers.size());
        recognizers.front()->simulateTap();
        loop().drain();
    }

    // Records, for every delegate call, whether it came on the main thread.
    void recordThreadOfEachCall() {
        recorder->afterCall = [this](const std::string&) { callsOnMain.push_back(platform::isMainThread()); };
    }
    bool everyCallOnMain() const {
        // True for an empty list as well, so tests that use it also check that calls were made.
        return std::all_of(callsOnMain.begin(), callsOnMain.end(), [](bool onMain) { return onMain; });
    }

    std::vector<bool> callsOnMain;
};

// --- Device lock ---

TEST_F(MoviePlayerLifecycleTest, PrerollLockedPastTheGracePeriodEndsThenGivesTheHostItsContentOnReturn) {
    // The lock comes at 5 s. At 34.5 s the ad must still be playing; at 35 s, 30 seconds after the
    // lock, it ends. The host's content is held back until the return to the foreground, so the
    // ending shows up in two steps.
    startAd(kPreroll);
    loop().advance(5);
    recorder->clear();
    recordThreadOfEachCall();

    lockDevice();
    EXPECT_EQ(1u, application().runningBackgroundTaskCount());
    loop().advance(29.5);
    EXPECT_TRUE(recorder->calls.empty()) << "still within the grace period";
    EXPECT_EQ(platform::kMoviePlaybackStatePlaying, hostPlayer->playbackState());

    loop().advance(0.5);
    EXPECT_EQ(Calls{"closeInAppBrowser"}, recorder->calls) << "ended, with the hand-back held";
    // The player still holds the ad's URL, but the buttons, the tap recognizer and the skip label
    // have to be gone already.
    EXPECT_EQ(kAdVideo, contentOf(*hostPlayer));
    EXPECT_TRUE(buttonsOn(*hostPlayer).empty());
    EXPECT_TRUE(hostPlayer->view()->gestureRecognizers().empty());
    EXPECT_FALSE(wrapper->bShowSkipAdLabel());

    loop().advance(10);
    EXPECT_EQ(1u, recorder->calls.size()) << "nothing more while the device stays locked";

    returnToForeground();
    EXPECT_EQ((Calls{"closeInAppBrowser", "playerPrerollDidFinishWithPlayer"}), recorder->calls);
    // The hand-back must name the very player the host lent, once.
    EXPECT_EQ((std::vector<std::shared_ptr<platform::MoviePlayerController>>{hostPlayer}), recorder->hostPlayers);
    EXPECT_EQ(kHostVideo, contentOf(*hostPlayer));
    EXPECT_EQ(platform::kMovieControlStyleEmbedded, hostPlayer->controlStyle());
    EXPECT_TRUE(everyCallOnMain());

    // The foreground observer is gone: another return neither restarts the
    // ad in the host's unprepared player nor reports anything.
    recorder->clear();
    returnToForeground();
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(kHostVideo, contentOf(*hostPlayer));
    EXPECT_TRUE(hostPlayer->view()->gestureRecognizers().empty());
}

// Unlike a preroll, an interstitial has no host content to return, so its dismissal is reported
// while the device is still locked.
TEST_F(MoviePlayerLifecycleTest, InterstitialLockedPastTheGracePeriodIsStoppedDroppedAndForgotten) {
    startAd(kInterstitial);
    loop().advance(5);
    recorder->clear();

    lockDevice();
    loop().advance(30);
    EXPECT_EQ(Calls{"dismissVideo"}, recorder->callsWithoutCountdown());
    EXPECT_EQ(nullptr, wrapper->moviePlayerController());
    // The fixture's own pointer still reaches the player after the wrapper let go of it, so its
    // final state can be checked.
    EXPECT_EQ(platform::kMoviePlaybackStateStopped, adPlayer->playbackState());

    loop().advance(10);
    recorder->clear();
    // From here on come the events a live wrapper would react to: a return, a memory warning, a
    // lost network and the old player starting to play. Silence shows that the wrapper no longer
    // observes any of them.
    returnToForeground();
    application().simulateMemoryWarning();
    postInternetAccess(false);
    adPlayer->play();
    loop().advance(5);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(adPlayer->view()->gestureRecognizers().empty()) << "nothing is registered again";
}

// The lock at 5 s would end the ad at 35 s. The return at 15 s has to cancel that, and the next 40
// seconds carry the clock to 55 s to prove it.
TEST_F(MoviePlayerLifecycleTest, ALockShorterThanTheGracePeriodLeavesTheAdPlaying) {
    startAd(kPreroll);
    loop().advance(5);
    recorder->clear();

    lockDevice();
    loop().advance(10);
    returnToForeground();
    loop().advance(40);  // past the time the lock timer was set for
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(kAdVideo, contentOf(*hostPlayer));
    EXPECT_EQ(platform::kMoviePlaybackStatePlaying, hostPlayer->playbackState());
    EXPECT_EQ(1u, hostPlayer->view()->gestureRecognizers().size()) << "not set up a second time";

    // Ending the video now checks that the return also cleared the locked state: the host gets its
    // content at once instead of at some later return.
    hostPlayer->endPlayback();
    loop().drain();
    EXPECT_EQ(1u, recorder->count("playerPrerollDidFinishWithPlayer")) << "unlocked again: nothing is held";
    EXPECT_EQ(kHostVideo, contentOf(*hostPlayer));
}

// The first lock, at 5 s, would be due at 35 s, and its repeated report at 10 s, if it counted, at
// 40 s. The second lock, at 25 s, is due at 55 s. The check at 54.5 s therefore passes both stale
// times, and the ad must end half a second later.
TEST_F(MoviePlayerLifecycleTest, EachLockGetsItsOwnGracePeriod) {
    startAd(kInterstitial);
    loop().advance(5);
    recorder->clear();

    lockDevice();  // at 5 s
    loop().advance(5);
    reportLockFromAnotherThread();  // the same lock reported again
    loop().drain();
    loop().advance(5);
    returnToForeground();  // at 15 s, 10 s into the first lock
    loop().advance(10);
    lockDevice();  // at 25 s
    loop().advance(29.5);
    EXPECT_TRUE(recorder->callsWithoutCountdown().empty()) << "no earlier lock's timer ends the ad";
    loop().advance(0.5);
    EXPECT_EQ(Calls{"dismissVideo"}, recorder->callsWithoutCountdown());
}

// The lock is at 5 s and the repeat at 20 s. Ending at 35 s shows that the first timer held; a
// restarted one would run until 50 s.
TEST_F(MoviePlayerLifecycleTest, ARepeatedLockReportKeepsTheFirstGracePeriod) {
    startAd(kInterstitial);
    loop().advance(5);
    recorder->clear();

    lockDevice();
    loop().advance(15);
    reportLockFromAnotherThread();
    loop().drain();
    EXPECT_EQ(1u, application().runningBackgroundTaskCount()) << "no second task for the same lock";
    loop().advance(15);
    EXPECT_EQ(Calls{"dismissVideo"}, recorder->callsWithoutCountdown()) << "30 seconds after the first report";
    EXPECT_EQ(0u, application().runningBackgroundTaskCount()) << "ended once the timer acted";
}

// The background task count serves as the sign that the lock was handled: 0 right after the
// report, 1 once the main loop has run.
TEST_F(MoviePlayerLifecycleTest, TheLockReportReturnsBeforeTheMainThreadHearsIt) {
    startAd(kPreroll);
    reportLockFromAnotherThread();
    EXPECT_EQ(0u, application().runningBackgroundTaskCount()) << "nothing ran on the reporting thread";
    loop().drain();
    EXPECT_EQ(1u, application().runningBackgroundTaskCount());
}

TEST_F(MoviePlayerLifecycleTest, ALockReportedWhileTheMainLoopRunsIsHandledOnTheMainThread) {
    startAd(kPreroll);
    recorder->clear();
    recordThreadOfEachCall();

    // Atomic because the reporting thread writes it while the main thread reads it inside
    // runUntil.
    std::atomic<bool> reported{false};
    std::thread system([&reported] {
        application().postSystemEvent(platform::kDeviceLockCompleteNotification);
        reported = true;
    });
    // Waits for both conditions, since the post may be handled on the main loop before the
    // reporting thread has set its flag.
    const bool heard = loop().runUntil(
        [&reported] { return reported.load() && application().runningBackgroundTaskCount() == 1; }, 30);
    // Joined before the ASSERT: leaving the test with a joinable thread would end the whole
    // process through std::terminate.
    system.join();
    ASSERT_TRUE(heard);

    loop().advance(30);
    EXPECT_EQ(Calls{"closeInAppBrowser"}, recorder->calls);
    EXPECT_TRUE(everyCallOnMain());
}

// The report is queued, then the user dismisses the ad, and just then does the loop deliver the
// lock. It must start no background task, and 40 seconds later the one dismissal is still the
// user's.
TEST_F(MoviePlayerLifecycleTest, ALockHeardAfterTheAdEndedEndsNothing) {
    startAd(kInterstitial);
    recorder->clear();
    reportLockFromAnotherThread();  // on its way to the main thread
    wrapper->dismissAdTapped();
    loop().drain();
    EXPECT_EQ(0u, application().runningBackgroundTaskCount());

    loop().advance(40);
    EXPECT_EQ(Calls{"dismissVideo"}, recorder->callsWithoutCountdown());
}

struct TeardownCase {
    const char* name;
    // Takes the fixture's own pointer by reference, so that a case can reset it and not merely a
    // copy.
    std::function<void(std::shared_ptr<XMPMoviePlayer>&)> tearDown;
};

class MoviePlayerLockTeardownTest : public MoviePlayerLifecycleTest,
                                    public ::testing::WithParamInterface<TeardownCase> {};

// The timer set at 5 s is due at 35 s, after the wrapper was released or destroyed. Advancing to
// 45 s and then returning to the foreground must reach no delegate.
TEST_P(MoviePlayerLockTeardownTest, APendingLockTimerEndsNothingAfterTheTeardown) {
    startAd(kPreroll);
    loop().advance(5);
    lockDevice();
    recorder->clear();

    GetParam().tearDown(wrapper);
    loop().advance(40);
    returnToForeground();
    EXPECT_TRUE(recorder->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Teardowns, MoviePlayerLockTeardownTest,
    ::testing::Values(TeardownCase{"Released", [](std::shared_ptr<XMPMoviePlayer>& w) { w->releaseMemory(); }},
                      TeardownCase{"Destroyed", [](std::shared_ptr<XMPMoviePlayer>& w) { w.reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A preroll that ends while the device is locked, whatever ends it, keeps
// the host's content until the return to the foreground.
struct LockedEndingCase {
    const char* name;
    std::function<void(platform::MoviePlayerController& host)> end;
    // The calls expected before the return. The test appends the hand-back itself, as it is the
    // same for every case.
    Calls heardWhileLocked;
};

class MoviePlayerLockedEndingTest : public MoviePlayerLifecycleTest,
                                    public ::testing::WithParamInterface<LockedEndingCase> {};

// The lock is at 5 s and the ending at 10 s. The advance to 70 s passes the lock timer's time of
// 35 s, which must not end the ad a second time; the return then adds exactly one hand-back.
TEST_P(MoviePlayerLockedEndingTest, ThePrerollGivesTheHostItsContentOnceOnReturn) {
    startAd(kPreroll);
    loop().advance(5);
    recorder->clear();
    lockDevice();
    loop().advance(5);

    GetParam().end(*hostPlayer);
    loop().drain();
    EXPECT_EQ(GetParam().heardWhileLocked, recorder->calls);
    EXPECT_EQ(kAdVideo, contentOf(*hostPlayer));
    loop().advance(60);
    EXPECT_EQ(GetParam().heardWhileLocked, recorder->calls) << "the lock timer does not end the ad again";

    returnToForeground();
    Calls expected = GetParam().heardWhileLocked;
    expected.push_back("playerPrerollDidFinishWithPlayer");
    EXPECT_EQ(expected, recorder->calls);
    EXPECT_EQ(kHostVideo, contentOf(*hostPlayer));
    EXPECT_EQ(platform::kMovieControlStyleEmbedded, hostPlayer->controlStyle());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, MoviePlayerLockedEndingTest,
    ::testing::Values(
        LockedEndingCase{"VideoEnds", [](platform::MoviePlayerController& host) { host.endPlayback(); },
                         {"trackEventWithEventType:5", "closeInAppBrowser"}},
        LockedEndingCase{"MemoryWarning",
                         [](platform::MoviePlayerController&) {
                             // No calls are expected here while locked, although the same warning
                             // on an unlocked preroll reports playerDismissOnMemoryWarning.
                             platform::Application::sharedApplication().simulateMemoryWarning();
                         },
                         {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Background and foreground ---

struct ReturnCase {
    const char* name;
    bool locked;
    bool dismissVideoOnClickThrough;
    // The table pairs both values of `locked` with both of `dismissVideoOnClickThrough`; the
    // expected result follows the second alone.
    bool resumes;
};

class MoviePlayerReturnTest : public MoviePlayerLifecycleTest, public ::testing::WithParamInterface<ReturnCase> {};

// The ad is paused at 5 s and the app is away for 10 seconds, well inside the grace period, so a
// locked case must behave like a plain trip to the background.
TEST_P(MoviePlayerReturnTest, APausedAdPlaysOnOnlyWhenClickThroughsKeepVideosOpen) {
    startAd(kPreroll);
    loop().advance(5);
    hostPlayer->pause();
    loop().drain();
    recorder->clear();
    slot->dismissVideoOnClickThrough = GetParam().dismissVideoOnClickThrough;

    if (GetParam().locked) {
        lockDevice();
    } else {
        application().enterBackground();
    }
    loop().advance(10);
    returnToForeground();
    if (GetParam().resumes) {
        EXPECT_EQ((Calls{"trackEventWithEventType:10", "playerDidResume:5"}), recorder->calls);
        EXPECT_EQ(platform::kMoviePlaybackStatePlaying, hostPlayer->playbackState());
    } else {
        EXPECT_TRUE(recorder->calls.empty());
        EXPECT_EQ(platform::kMoviePlaybackStatePaused, hostPlayer->playbackState());
    }
    // Moves on to 45 s, past the 35 s at which a timer left over from the short lock would have
    // closed the ad.
    loop().advance(30);
    EXPECT_EQ(0u, recorder->count("closeInAppBrowser"));
}

INSTANTIATE_TEST_SUITE_P(Returns, MoviePlayerReturnTest,
                         ::testing::Values(ReturnCase{"BackgroundDismissingOnClickThrough", false, true, false},
                                           ReturnCase{"BackgroundKeepingVideosOpen", false, false, true},
                                           ReturnCase{"ShortLockDismissingOnClickThrough", true, true, false},
                                           ReturnCase{"ShortLockKeepingVideosOpen", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Returning while the video is still preparing makes the wrapper set the player up again, now
// without autoplay. The rest of the test shows what follows: the prepared video waits for a tap,
// and each event is reported once even though the player was set up twice.
TEST_F(MoviePlayerLifecycleTest, AnUnpreparedAdGoesIntoThePlayerAgainWithoutAutoplay) {
    startSlowAd(kPreroll);
    returnToForeground();
    EXPECT_FALSE(hostPlayer->shouldAutoplay());
    EXPECT_TRUE(hostPlayer->isPreparing()) << "asked to prepare again";
    EXPECT_EQ(kSlowVideo, contentOf(*hostPlayer));
    EXPECT_EQ(1u, hostPlayer->view()->gestureRecognizers().size());

    hostPlayer->finishPreparing(30);
    loop().drain();
    // Being ready is not enough to start it; the tap below is what does.
    EXPECT_EQ(platform::kMoviePlaybackStateStopped, hostPlayer->playbackState());
    EXPECT_TRUE(recorder->calls.empty());

    tapVideo();
    EXPECT_EQ(platform::kMoviePlaybackStatePlaying, hostPlayer->playbackState());
    EXPECT_EQ((Calls{"trackEventWithEventType:1", "playerDidPlayVideo"}), recorder->calls);

    recorder->clear();
    hostPlayer->endPlayback();
    loop().drain();
    EXPECT_EQ((Calls{"trackEventWithEventType:5", "closeInAppBrowser", "playerPrerollDidFinishWithPlayer"}),
              recorder->calls)
        << "heard once: the observers were not doubled";
    // At the second set-up the player already held the ad. Had its content been saved again then,
    // the hand-back would restore kSlowVideo instead of the host's video.
    EXPECT_EQ(kHostVideo, contentOf(*hostPlayer)) << "the host's URL of the first takeover";
}

// --- Memory warning ---

TEST_F(MoviePlayerLifecycleTest, AMemoryWarningEndsThePrerollAndGivesTheHostItsContent) {
    startAd(kPreroll);
    loop().advance(5);
    recorder->clear();

    application().simulateMemoryWarning();
    // Checked without draining the loop, so the ending has to happen within the warning itself,
    // with the memory call ahead of the hand-back.
    EXPECT_EQ((Calls{"playerDismissOnMemoryWarning", "playerPrerollDidFinishWithPlayer"}), recorder->calls);
    EXPECT_EQ(kHostVideo, contentOf(*hostPlayer));
    EXPECT_EQ(platform::kMovieControlStyleEmbedded, hostPlayer->controlStyle());
    EXPECT_TRUE(buttonsOn(*hostPlayer).empty());
    EXPECT_TRUE(hostPlayer->view()->gestureRecognizers().empty());
    EXPECT_FALSE(wrapper->bShowSkipAdLabel());

    // A second warning, a lock held past its grace period and a return must all pass unnoticed
    // once the host has its content back.
    recorder->clear();
    application().simulateMemoryWarning();
    lockDevice();
    loop().advance(40);
    returnToForeground();
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(MoviePlayerLifecycleTest, AMemoryWarningStopsAndDropsTheInterstitial) {
    startAd(kInterstitial);
    loop().advance(5);
    recorder->clear();

    application().simulateMemoryWarning();
    EXPECT_EQ(Calls{"dismissVideoOnMemoryWarning"}, recorder->calls);
    EXPECT_EQ(nullptr, wrapper->moviePlayerController());
    EXPECT_EQ(platform::kMoviePlaybackStateStopped, adPlayer->playbackState());

    recorder->clear();
    // Plays the dropped player again to show that its events no longer reach the wrapper.
    adPlayer->play();
    loop().advance(5);
    application().simulateMemoryWarning();
    EXPECT_TRUE(recorder->callsWithoutCountdown().empty());
}

// --- Connectivity ---

struct AccessCase {
    const char* name;
    int mode;
    // Chooses the start: true plays the registered video, false uses the slow one, which is still
    // preparing when the change comes.
    bool prepared;
    bool available;
    Calls heard;
};

class MoviePlayerAccessTest : public MoviePlayerLifecycleTest, public ::testing::WithParamInterface<AccessCase> {};

// A lost network matters just while the video is preparing: the interstitial is dismissed and the
// preroll hands back. A playing ad carries on, and news that the network is available changes
// nothing even during preparation.
TEST_P(MoviePlayerAccessTest, OnlyALossBeforeThePlayerIsPreparedEndsTheAd) {
    if (GetParam().prepared) {
        startAd(GetParam().mode);
    } else {
        startSlowAd(GetParam().mode);
    }
    recorder->clear();
    postInternetAccess(GetParam().available);
    // No drain comes before this check, so the wrapper has to react while the notification is
    // being posted.
    EXPECT_EQ(GetParam().heard, recorder->callsWithoutCountdown());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MoviePlayerAccessTest,
    ::testing::Values(AccessCase{"LostWhileTheInterstitialPrepares", kInterstitialMode, false, false,
                                 {"dismissVideo"}},
                      AccessCase{"LostWhileThePrerollPrepares", kPrerollMode, false, false,
                                 {"closeInAppBrowser", "playerPrerollDidFinishWithPlayer"}},
                      AccessCase{"LostWhilePlaying", kInterstitialMode, true, false, {}},
                      AccessCase{"BackWhilePreparing", kInterstitialMode, false, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through Reachability rather than posting the notification by hand, so it covers the whole
// path from a status change to the end of the ad.
TEST_F(MoviePlayerLifecycleTest, TheNetworkGoingAndComingBackEndsAPreparingPrerollOnce) {
    startSlowAd(kPreroll);
    recorder->clear();

    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    loop().drain();
    EXPECT_EQ((Calls{"closeInAppBrowser", "playerPrerollDidFinishWithPlayer"}), recorder->calls);
    EXPECT_EQ(kHostVideo, contentOf(*hostPlayer));

    recorder->clear();
    // The network returns after the hand-back, when the player belongs to the host again; the ad
    // must not be put back into it.
    platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
    loop().drain();
    EXPECT_TRUE(recorder->calls.empty()) << "regaining the network does nothing";
    EXPECT_EQ(kHostVideo, contentOf(*hostPlayer));
    EXPECT_TRUE(hostPlayer->view()->gestureRecognizers().empty());
}

}  // namespace
}  // namespace brontalzel::test
