#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Url.h"
#include "platform/ui/View.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

namespace platform {
class Button;
class MoviePlayerController;
class TapGestureRecognizer;
class Timer;
struct GestureRecognizerDelegate;
struct Notification;
}  // namespace platform

struct XAdSlotConfiguration;
struct XMoviePlayerDelegate;
struct XTrackingEvent;
struct XVASTAd;

// Plays the media file of one VAST video ad and turns what the movie player
// reports into tracking events and callbacks for its delegate, the video
// view. Two play modes (`mobileAdSubTypes`):
//  - 4, video interstitial: a movie player of the wrapper's own, inside the
//    wrapper; at the end it is stopped and dropped and the delegate is told
//    to dismiss the video. The delegate draws the countdown and close button.
//  - 5, preroll: the host app's own movie player plays the ad before the
//    host's content; at the end the host's content URL goes back into it and
//    the end of the preroll is reported. The wrapper draws the countdown
//    label, which becomes the skip button, on the player's view.
//
// Set the play mode before initForInterstitial. The skip point is worked
// out once the duration is known, from `skipOffset` ("25%", "00:00:05.50",
// anything else: at once) or, without one, from the slot's settings.
//
// The ad also ends when the device stays locked for 30 seconds, on a memory
// warning, and when the network goes before the video is prepared. An ad
// that ends while the device is locked gives a preroll's content back only
// on the return to the foreground, which also resumes or restarts an ad that
// is still running.
//
// Main thread only; the device-lock event may come on any thread and is
// handed to the main thread. Every notification, timer and control callback
// keeps the wrapper alive until it returns, so the delegate may drop it from
// inside.
class XMPMoviePlayer : public platform::View {
public:
    using MoviePlayerPtr = std::shared_ptr<platform::MoviePlayerController>;

    static std::shared_ptr<XMPMoviePlayer> create(const platform::Rect& frame = {});
    ~XMPMoviePlayer() override;

    // --- Set-up, in this order: play mode, player, skip offset and delegate, setUp ---
    // Preroll: the host's player is used for the ad.
    void initWithMoviePlayerInstance(MoviePlayerPtr player);
    // Video interstitial: a new player, whose view fills the wrapper.
    void initForInterstitial();
    // Offline: dismissed at once. Preroll whose host player is already
    // playing and autoplaying: nothing at all. Otherwise the ad's URL goes
    // into the player, which prepares it and plays by its own autoplay.
    void setUp();

    // The end of the ad, whatever ended it: notifications removed, the poll
    // stopped, the host's content back (preroll) or the player stopped and
    // dropped (interstitial), and the delegate told.
    void dismissAdTapped();
    // The ad is taken away before its end (another ad takes its place): the
    // poll, the lock timer and every observer stop; an interstitial's player
    // stops and goes; a preroll's host player gets its content back.
    void abandonAd();
    // The ad holds the player and has not been dismissed: false before
    // set-up and once any dismissal has ended it.
    bool isAdRunning() const;
    // Teardown; neither stops the player nor gives the host's content back.
    void releaseMemory();
    // Lays the player's view (interstitial) or the countdown label and skip
    // button (preroll) out again for the current orientation.
    void rotateToOrientation();

    // --- Skip point, countdown and controls ---
    // The percentage's number / 100 x the duration's number.
    static float skipOffsetVideoDuration(const std::string& percentage, const std::string& duration);
    // "HH:MM:SS" with an optional ".FF" in hundredths of a second (".5" is
    // 0.05 s). A text of fewer than three ":" pieces counts from the right:
    // "01:15" is 75 s. What does not read as a number counts 0.
    static float secondsWithString(const std::string& text);
    // "MM:SS" (hours dropped); the empty text for less than one second.
    static std::string convertIntToHHSS(int32_t seconds);
    // The countdown label's frame on the player's view for an
    // XCountdownTimerPosition, the size taken from the skip button's place.
    platform::Rect getCountdownTimerRect(uint64_t position);
    // Top right of the player's view, 44 by 44 points, 5 from the edge.
    static platform::Rect skipButtonFrameWithPlayer(const MoviePlayerPtr& player);
    // Preroll: shows or updates the countdown label.
    void displaySkipButtonText(const std::string& text);
    // Preroll: the countdown label becomes the skip button.
    void displaySkipButton();
    // The skip button's action: acts only while `bShowSkipAdLabel` holds.
    void skipButtonTapped();
    // A button titled with the whole seconds of the skip delay; nothing in
    // the library uses it.
    void addSkipButton();

    // --- Properties ---
    std::shared_ptr<XMoviePlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XMoviePlayerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<platform::Url>& movieURL() const { return movieURL_; }
    void setMovieURL(std::optional<platform::Url> url) { movieURL_ = std::move(url); }
    const std::shared_ptr<void>& playerInstance() const { return playerInstance_; }
    void setPlayerInstance(std::shared_ptr<void> instance) { playerInstance_ = std::move(instance); }
    // The skip button acts only while this holds; every dismissal clears it.
    bool bShowSkipAdLabel() const { return bShowSkipAdLabel_; }
    void setBShowSkipAdLabel(bool show) { bShowSkipAdLabel_ = show; }
    bool isVastInterestitial() const { return isVastInterestitial_; }
    void setIsVastInterestitial(bool value) { isVastInterestitial_ = value; }
    int32_t mobileAdSubTypes() const { return mobileAdSubTypes_; }
    void setMobileAdSubTypes(int32_t subType) { mobileAdSubTypes_ = subType; }
    const std::optional<std::string>& skipOffset() const { return skipOffset_; }
    void setSkipOffset(std::optional<std::string> offset) { skipOffset_ = std::move(offset); }
    const MoviePlayerPtr& moviePlayerController() const { return moviePlayerController_; }
    void setMoviePlayerController(MoviePlayerPtr player) { moviePlayerController_ = std::move(player); }
    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration() const { return slotConfiguration_; }
    void setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
        slotConfiguration_ = std::move(configuration);
    }
    const std::shared_ptr<XVASTAd>& VASTResponse() const { return VASTResponse_; }
    void setVAStResponse(std::shared_ptr<XVASTAd> response) { VASTResponse_ = std::move(response); }
    const XVASTList<std::shared_ptr<XTrackingEvent>>& VASTResponseEventTrackingArray() const {
        return VASTResponseEventTrackingArray_;
    }
    void setVASTResponseEventTrackingArray(XVASTList<std::shared_ptr<XTrackingEvent>> events) {
        VASTResponseEventTrackingArray_ = std::move(events);
    }
    // The quartile has been reported.
    bool firstQuartile() const { return firstQuartile_; }
    void setFirstQuartile(bool reported) { firstQuartile_ = reported; }
    bool midpoint() const { return midpoint_; }
    void setMidpoint(bool reported) { midpoint_ = reported; }
    bool thirdQuartile() const { return thirdQuartile_; }
    void setThirdQuartile(bool reported) { thirdQuartile_ = reported; }
    // The skip point was reached and its control shown.
    bool isSkipButtonAdded() const { return isSkipButtonAdded_; }
    void setIsSkipButtonAdded(bool added) { isSkipButtonAdded_ = added; }
    const std::shared_ptr<platform::Timer>& skipTimer() const { return skipTimer_; }
    void setSkipTimer(std::shared_ptr<platform::Timer> timer) { skipTimer_ = std::move(timer); }
    // Seconds of playback from which the ad may be skipped or closed; -1
    // until the duration is known.
    float skipDelay() const { return skipDelay_; }
    void setSkipDelay(float seconds) { skipDelay_ = seconds; }

protected:
    explicit XMPMoviePlayer(const platform::Rect& frame);

private:
    std::shared_ptr<XMPMoviePlayer> self();
    bool isPreroll() const;
    bool isInterstitialMode() const;

    // Set-up.
    bool checkForInternetConnectivity();
    void playAdWithPlayer();
    void observeOrientation();
    void setContentForAd();
    void registerForNotifications();
    void registerPlayerNotifications(const void* player);
    void registerLifecycleNotifications();
    void makeTapRecognizer();
    void deregisterNotifications();

    // The movie player's notifications.
    void moviePlayerPlaybackStateDidChange(const platform::Notification& notification);
    void reportPlaying(platform::MoviePlayerController& player);
    void reportPause(platform::MoviePlayerController& player);
    void moviePlayerPlaybackDidFinish(const platform::Notification& notification);
    void moviePlayerDidEnterFullscreen(const platform::Notification& notification);
    void moviePlayerDidExitFullscreen(const platform::Notification& notification);
    void moviePlayerLoadStateDidChange(const platform::Notification& notification);
    void durationAvailableNotification(const platform::Notification& notification);

    // The 0.5-second poll.
    void startTimer();
    void killTimer();
    void updatePlaybackTime();
    void updateCountdownAndSkipPoint(platform::MoviePlayerController& player);
    void reportQuartiles(platform::MoviePlayerController& player);

    // Skip point and countdown.
    std::optional<std::string> skipOffsetFromSlotSettings(const std::string& durationText) const;
    static float skipDelayFromText(const std::string& offset, const std::string& durationText);
    int32_t secondsBeforeSkipPoint(const platform::MoviePlayerController& player) const;
    void showCountdownText(const std::string& text);
    void makeCountdownLabel();
    void layOutSkipControl();

    void oneTap();
    void layOutInterstitialPlayer();

    // Dismissal.
    bool isHandBackHeld() const;
    void stopObservingEndedAd();
    void stopAndDropPlayer();
    void restoreHostContent();
    void giveHostContentBack();
    void clearEndedAd();
    void removeButtonsFromPlayerView();
    void dismissAdOnMemoryWarning();

    // Device lock, return to the foreground, memory warning, connectivity:
    // registered and removed with the other observers.
    static void onDeviceLockcomplete(const std::weak_ptr<XMPMoviePlayer>& observer);
    void onDeviceScreenLock();
    void beginLockBackgroundTask();
    void endLockBackgroundTask();
    void startLockTimer();
    void cancelLockTimer();
    void afterDeviceScreenLockTimerFinish();
    void didEnterForeground(const platform::Notification& notification);
    void giveHostContentBackAfterLock();
    void restartIfUnprepared();
    void resumeIfAllowed();
    void didReceiveMemoryWarningNotification(const platform::Notification& notification);
    void internetAccessChanged(const platform::Notification& notification);

    std::weak_ptr<XMoviePlayerDelegate> delegate_;
    std::optional<platform::Url> movieURL_;
    std::shared_ptr<void> playerInstance_;
    bool bShowSkipAdLabel_ = false;
    bool isVastInterestitial_ = false;
    int32_t mobileAdSubTypes_ = 0;
    std::optional<std::string> skipOffset_;
    MoviePlayerPtr moviePlayerController_;
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
    std::shared_ptr<XVASTAd> VASTResponse_;
    XVASTList<std::shared_ptr<XTrackingEvent>> VASTResponseEventTrackingArray_;
    bool firstQuartile_ = false;
    bool midpoint_ = false;
    bool thirdQuartile_ = false;
    bool isSkipButtonAdded_ = false;
    std::shared_ptr<platform::Timer> skipTimer_;
    float skipDelay_ = -1.0f;

    // Preroll: the host's content URL, recorded at the first takeover.
    std::optional<platform::Url> originalURL_;
    // 1 while the ad holds the player and is not yet dismissed; every
    // dismissal raises it.
    int32_t iCounterForAdDisplay_ = 0;
    // Preroll: the countdown label, later the skip button.
    std::shared_ptr<platform::Button> btnSkip_;
    platform::Rect skipButtonPlacementRect_;
    bool isAdPlayedForFirstTime_ = false;
    bool isPaused_ = false;
    // The playback state the last state change showed.
    int lastPlaybackState_ = 0;  // a platform::MoviePlaybackState, stopped at first
    // A lock was heard and the app has not yet come back to the foreground.
    // Kept atomic: the lock event starts off the main thread.
    std::atomic<bool> isDeviceLocked_{false};
    // The ad ended while the device was locked: the preroll's hand-back
    // waits for the return to the foreground.
    std::atomic<bool> isHibernationDone_{false};
    std::shared_ptr<platform::Timer> timer_;
    // The pending 30-second lock timer.
    std::shared_ptr<platform::Timer> hibernationTimer_;
    // The background task taken for the lock timer, shared with its expiry
    // handler (a platform::BackgroundTaskIdentifier); invalid once ended.
    std::shared_ptr<uint64_t> lockBackgroundTask_;
    std::shared_ptr<platform::TapGestureRecognizer> doubleFingerTap_;
    std::shared_ptr<platform::GestureRecognizerDelegate> tapDelegate_;
    // Preroll: the countdown label has become the skip button.
    bool isCloseButtonAdded_ = false;
};

}  // namespace brontalzel
