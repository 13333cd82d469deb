#include "vast/XMPMoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "delivery/XAdInterstitialOrientation.h"
#include "delivery/ExtendNSLog.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XBundleManager.h"
#include "delivery/XMobileAdSubType.h"
#include "delivery/XNetworkManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Device.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "vast/XCountdownTimerPosition.h"
#include "vast/XMoviePlayerDelegate.h"
#include "vast/XSkipOffsetType.h"
#include "vast/XTrackingEvent.h"
#include "vast/XVideoQuartile.h"

namespace brontalzel {
namespace {

constexpr double kPollInterval = 0.5;
constexpr double kSkipButtonSide = 44;
constexpr double kSkipButtonRightInset = 49;
constexpr const char* kCountdownFontName = "Helvetica";
constexpr double kCountdownFontSize = 12;
// How long the device may stay locked before the ad is ended.
constexpr double kLockGracePeriod = 30.0;

// Every observation the wrapper removes by name on its dismissal, besides
// the orientation and the foreground.
constexpr const char* kDeregisteredNotifications[] = {
    platform::kMovieDurationAvailableNotification,
    platform::kMoviePlayerLoadStateDidChangeNotification,
    platform::kMoviePlayerNowPlayingMovieDidChangeNotification,
    platform::kMoviePlayerPlaybackDidFinishNotification,
    platform::kMoviePlayerScalingModeDidChangeNotification,
    platform::kMoviePlayerDidEnterFullscreenNotification,
    platform::kMoviePlayerWillEnterFullscreenNotification,
    platform::kMoviePlayerPlaybackStateDidChangeNotification,
    platform::kMoviePlayerWillExitFullscreenNotification,
    platform::kMoviePlayerDidExitFullscreenNotification,
    XInternetAccessChangedNotification,
    platform::kApplicationDidReceiveMemoryWarningNotification,
};

using platform::Notification;
using NotificationHandler = void (XMPMoviePlayer::*)(const Notification&);

// A handler that runs the wrapper's member while the wrapper lives, keeping it alive meanwhile.
platform::NotificationCenter::Handler forwardingTo(std::weak_ptr<XMPMoviePlayer> weakSelf, NotificationHandler member) {
    return [weakSelf = std::move(weakSelf), member](const Notification& notification) {
        if (const auto strong = weakSelf.lock()) ((*strong).*member)(notification);
    };
}

// A main-loop timer that runs the wrapper's member while the wrapper lives.
std::shared_ptr<platform::Timer> scheduleTimer(const std::weak_ptr<XMPMoviePlayer>& weakSelf, double interval,
                                               bool repeats, void (XMPMoviePlayer::*member)()) {
    return platform::Timer::scheduled(
        interval, repeats,
        [weakSelf, member] {
            if (const auto strong = weakSelf.lock()) ((*strong).*member)();
        },
        weakSelf);
}

void invalidateAndDrop(std::shared_ptr<platform::Timer>& timer) {
    if (!timer) return;
    timer->invalidate();
    timer.reset();
}

// The delegate's operation when it has one; the delegate stays alive while it runs.
template <typename Operation, typename... Arguments>
void tell(const std::weak_ptr<XMoviePlayerDelegate>& weakDelegate, Operation XMoviePlayerDelegate::*operation,
          Arguments&&... arguments) {
    const std::shared_ptr<XMoviePlayerDelegate> delegate = weakDelegate.lock();
    if (delegate && (delegate.get()->*operation)) {
        (delegate.get()->*operation)(std::forward<Arguments>(arguments)...);
    }
}

// The whole part of a number of seconds, saturated to the 32-bit range; 0
// for a value that is no number.
int32_t wholeSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(seconds), lowest, highest));
}

int32_t saturatedDifference(int32_t a, int32_t b) {
    const int64_t difference = static_cast<int64_t>(a) - static_cast<int64_t>(b);
    return static_cast<int32_t>(
        std::clamp<int64_t>(difference, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The text form of a frame, as the platform writes rectangles.
std::string rectText(const platform::Rect& rect) {
    return platform::formatC("{{%.17g, %.17g}, {%.17g, %.17g}}", rect.x(), rect.y(), rect.width(), rect.height());
}

bool isKnownPosition(uint64_t position) { return position <= XCountdownTimerPositionBottomRight; }

// The "%.2d:%.2d:%.2d" text of a skip offset in whole seconds.
std::string skipOffsetText(int32_t seconds) {
    const int32_t hours = seconds / 3600;
    const int32_t minutes = (seconds - 3600 * hours) / 60;
    return platform::formatC("%.2d:%.2d:%.2d", hours, minutes, seconds % 60);
}

}  // namespace

std::shared_ptr<XMPMoviePlayer> XMPMoviePlayer::create(const platform::Rect& frame) {
    BZ_LOG_SCOPE();
    std::shared_ptr<XMPMoviePlayer> player(new XMPMoviePlayer(frame));
    player->isHibernationDone_ = false;
    return player;
}

XMPMoviePlayer::XMPMoviePlayer(const platform::Rect& frame) : View(frame) {}

XMPMoviePlayer::~XMPMoviePlayer() {
    releaseMemory();
    killTimer();
}

std::shared_ptr<XMPMoviePlayer> XMPMoviePlayer::self() {
    return std::static_pointer_cast<XMPMoviePlayer>(shared_from_this());
}

bool XMPMoviePlayer::isPreroll() const { return mobileAdSubTypes_ == XMobileAdSubTypePreroll; }

bool XMPMoviePlayer::isInterstitialMode() const { return mobileAdSubTypes_ == XMobileAdSubTypeVideoInterstitial; }

// --- Set-up ---

void XMPMoviePlayer::initWithMoviePlayerInstance(MoviePlayerPtr player) {
    BZ_LOG_SCOPE();
    iCounterForAdDisplay_ = 0;
    moviePlayerController_ = std::move(player);
    isHibernationDone_ = false;
    skipDelay_ = -1.0f;
}

void XMPMoviePlayer::initForInterstitial() {
    BZ_LOG_SCOPE();
    moviePlayerController_ = platform::MoviePlayerController::create();
    if (isInterstitialMode()) {
        moviePlayerController_->view()->setFrame(platform::Rect(0, 0, frame().width(), frame().height()));
        addSubview(moviePlayerController_->view());
    }
    isHibernationDone_ = false;
    skipDelay_ = -1.0f;
}

void XMPMoviePlayer::setUp() {
    BZ_LOG_SCOPE();
    const auto keepAlive = self();
    if (!checkForInternetConnectivity()) {
        dismissAdTapped();
        return;
    }
    const MoviePlayerPtr player = moviePlayerController_;
    if (isPreroll() && player && player->playbackState() == platform::kMoviePlaybackStatePlaying &&
        player->shouldAutoplay()) {
        return;
    }
    playAdWithPlayer();
}

bool XMPMoviePlayer::checkForInternetConnectivity() {
    BZ_LOG_SCOPE();
    return XNetworkManager::shareInstance().internetAvailable();
}

void XMPMoviePlayer::playAdWithPlayer() {
    BZ_LOG_SCOPE();
    observeOrientation();
    if (moviePlayerController_) moviePlayerController_->setControlStyle(platform::kMovieControlStyleNone);
    setContentForAd();
    registerForNotifications();
    isAdPlayedForFirstTime_ = true;
    makeTapRecognizer();
    if (moviePlayerController_) moviePlayerController_->prepareToPlay();
}

void XMPMoviePlayer::observeOrientation() {
    const std::weak_ptr<XMPMoviePlayer> weakSelf = self();
    const auto relayout = [weakSelf](const Notification&) {
        if (const auto strong = weakSelf.lock()) strong->rotateToOrientation();
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    if (isPreroll()) {
        auto& device = platform::Device::currentDevice();
        device.endGeneratingDeviceOrientationNotifications();
        device.beginGeneratingDeviceOrientationNotifications();
        center.addObserver(this, platform::kDeviceOrientationDidChangeNotification, nullptr, relayout);
    } else if (isInterstitialMode()) {
        center.addObserver(this, XAdInterstitialOrientationDidChangeNotification, nullptr, relayout);
    }
}

void XMPMoviePlayer::setContentForAd() {
    BZ_LOG_SCOPE();
    iCounterForAdDisplay_ = 1;
    if (!moviePlayerController_) return;
    // A restart keeps the host's URL of the first takeover.
    if (isPreroll() && !originalURL_) originalURL_ = moviePlayerController_->contentURL();
    moviePlayerController_->setContentURL(movieURL_);
}

void XMPMoviePlayer::registerForNotifications() {
    BZ_LOG_SCOPE();
    // A null sender would mean "any player": without a player of its own the
    // wrapper hears no player at all.
    if (moviePlayerController_) registerPlayerNotifications(moviePlayerController_.get());
    registerLifecycleNotifications();
}

void XMPMoviePlayer::registerPlayerNotifications(const void* player) {
    const std::weak_ptr<XMPMoviePlayer> weakSelf = self();
    const auto handler = [weakSelf](NotificationHandler member) { return forwardingTo(weakSelf, member); };
    const auto ignore = [](const Notification&) {};
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kMovieDurationAvailableNotification, player,
                       handler(&XMPMoviePlayer::durationAvailableNotification));
    center.addObserver(this, platform::kMoviePlayerLoadStateDidChangeNotification, nullptr,
                       handler(&XMPMoviePlayer::moviePlayerLoadStateDidChange));
    center.addObserver(this, platform::kMoviePlayerNowPlayingMovieDidChangeNotification, player, ignore);
    center.addObserver(this, platform::kMoviePlayerPlaybackDidFinishNotification, player,
                       handler(&XMPMoviePlayer::moviePlayerPlaybackDidFinish));
    center.addObserver(this, platform::kMoviePlayerScalingModeDidChangeNotification, player, ignore);
    center.addObserver(this, platform::kMoviePlayerPlaybackStateDidChangeNotification, player,
                       handler(&XMPMoviePlayer::moviePlayerPlaybackStateDidChange));
    center.addObserver(this, platform::kMoviePlayerDidEnterFullscreenNotification, player,
                       handler(&XMPMoviePlayer::moviePlayerDidEnterFullscreen));
    center.addObserver(this, platform::kMoviePlayerDidExitFullscreenNotification, player,
                       handler(&XMPMoviePlayer::moviePlayerDidExitFullscreen));
}

void XMPMoviePlayer::registerLifecycleNotifications() {
    const std::weak_ptr<XMPMoviePlayer> weakSelf = self();
    const auto handler = [weakSelf](NotificationHandler member) { return forwardingTo(weakSelf, member); };
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kApplicationWillEnterForegroundNotification, nullptr,
                       handler(&XMPMoviePlayer::didEnterForeground));
    center.addObserver(this, XInternetAccessChangedNotification, nullptr,
                       handler(&XMPMoviePlayer::internetAccessChanged));
    center.addObserver(this, platform::kApplicationDidReceiveMemoryWarningNotification, nullptr,
                       handler(&XMPMoviePlayer::didReceiveMemoryWarningNotification));
    auto& application = platform::Application::sharedApplication();
    application.addSystemObserver(this, platform::kDeviceLockCompleteNotification,
                                  [weakSelf] { onDeviceLockcomplete(weakSelf); });
}

void XMPMoviePlayer::makeTapRecognizer() {
    if (!moviePlayerController_) return;
    const std::weak_ptr<XMPMoviePlayer> weakSelf = self();
    doubleFingerTap_ = platform::TapGestureRecognizer::create(weakSelf, [weakSelf](platform::TapGestureRecognizer&) {
        if (const auto strong = weakSelf.lock()) strong->oneTap();
    });
    doubleFingerTap_->setNumberOfTapsRequired(1);
    // The player's own touches go on working beside the tap.
    tapDelegate_ = std::make_shared<platform::GestureRecognizerDelegate>();
    tapDelegate_->gestureRecognizerShouldReceiveTouch = [](platform::TapGestureRecognizer&, const platform::Touch&) {
        return true;
    };
    tapDelegate_->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer =
        [](platform::TapGestureRecognizer&, platform::TapGestureRecognizer&) { return true; };
    doubleFingerTap_->setDelegate(tapDelegate_);
    moviePlayerController_->view()->addGestureRecognizer(doubleFingerTap_);
}

void XMPMoviePlayer::deregisterNotifications() {
    BZ_LOG_SCOPE();
    if (moviePlayerController_ && doubleFingerTap_) {
        moviePlayerController_->view()->removeGestureRecognizer(doubleFingerTap_);
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : kDeregisteredNotifications) {
        center.removeObserver(this, name);
    }
    if (isPreroll()) center.removeObserver(this, platform::kDeviceOrientationDidChangeNotification);
    if (isInterstitialMode()) center.removeObserver(this, XAdInterstitialOrientationDidChangeNotification);
    // A wrapper the lock dismissed still waits for the return to the foreground.
    if (!isHibernationDone_) center.removeObserver(this, platform::kApplicationWillEnterForegroundNotification);
    platform::Application::sharedApplication().removeSystemObserver(this, platform::kDeviceLockCompleteNotification);
}

// --- Playback ---

void XMPMoviePlayer::moviePlayerPlaybackStateDidChange(const Notification&) {
    BZ_LOG_SCOPE();
    const MoviePlayerPtr player = moviePlayerController_;
    const int state = player ? player->playbackState() : platform::kMoviePlaybackStateStopped;
    const int previous = std::exchange(lastPlaybackState_, state);
    switch (state) {
        case platform::kMoviePlaybackStateStopped:
            killTimer();
            break;
        case platform::kMoviePlaybackStatePlaying:
            startTimer();
            reportPlaying(*player);
            break;
        case platform::kMoviePlaybackStatePaused:
            killTimer();
            if (previous == platform::kMoviePlaybackStatePlaying) reportPause(*player);
            break;
        case platform::kMoviePlaybackStateInterrupted:
            platform::systemLog("\n\n**************\nMPMoviePlaybackStateInterrupted\n**************");
            break;
        case platform::kMoviePlaybackStateSeekingForward:
            platform::systemLog("\n\n**************\nMPMoviePlaybackStateSeekingForward\n**************");
            break;
        case platform::kMoviePlaybackStateSeekingBackward:
            tell(delegate_, &XMoviePlayerDelegate::trackEventWithEventType, XTrackingEventTypeRewind);
            platform::systemLog("\n\n**************\nMPMoviePlaybackStateSeekingBackward\n**************");
            tell(delegate_, &XMoviePlayerDelegate::playerDidRewindWithVideo, this);
            break;
        default:
            break;
    }
}

// Start once; after a reported pause, resume; any other playing state only
// restarts the poll.
void XMPMoviePlayer::reportPlaying(platform::MoviePlayerController& player) {
    if (!isAdPlayedForFirstTime_ && isPaused_ && player.isPreparedToPlay()) {
        isPaused_ = false;
        tell(delegate_, &XMoviePlayerDelegate::trackEventWithEventType, XTrackingEventTypeResume);
        tell(delegate_, &XMoviePlayerDelegate::playerDidResume, this, player.currentPlaybackTime());
        return;
    }
    const bool first = isAdPlayedForFirstTime_;
    isAdPlayedForFirstTime_ = false;
    if (first) {
        tell(delegate_, &XMoviePlayerDelegate::trackEventWithEventType, XTrackingEventTypeStart);
        tell(delegate_, &XMoviePlayerDelegate::playerDidPlayVideo, this);
    }
}

// Called on the change from playing to paused only: a paused video that is
// scrubbed passes through a seeking state and comes back paused, which is no
// new pause. The player pauses by itself at the end of the video: that is no
// pause either.
void XMPMoviePlayer::reportPause(platform::MoviePlayerController& player) {
    const double position = player.currentPlaybackTime();
    if (!player.isPreparedToPlay() || position == player.duration()) return;
    isPaused_ = true;
    tell(delegate_, &XMoviePlayerDelegate::trackEventWithEventType, XTrackingEventTypePause);
    tell(delegate_, &XMoviePlayerDelegate::playerDidPauseVideo, this, position);
}

void XMPMoviePlayer::moviePlayerPlaybackDidFinish(const Notification& notification) {
    BZ_LOG_SCOPE();
    killTimer();
    const int64_t reason =
        notification.userInfo.integer(platform::kMoviePlayerPlaybackDidFinishReasonUserInfoKey).value_or(0);
    if (reason == platform::kMovieFinishReasonPlaybackEnded) {
        tell(delegate_, &XMoviePlayerDelegate::trackEventWithEventType, XTrackingEventTypeComplete);
    }
    if (moviePlayerController_) moviePlayerController_->setFullscreen(false);
    // Any other count: the ad never took the player, or is over already.
    if (iCounterForAdDisplay_ == 1) dismissAdTapped();
}

void XMPMoviePlayer::moviePlayerDidEnterFullscreen(const Notification&) {
    BZ_LOG_SCOPE();
    if (moviePlayerController_) moviePlayerController_->setFullscreen(true);
    tell(delegate_, &XMoviePlayerDelegate::trackEventWithEventType, XTrackingEventTypeFullscreen);
    tell(delegate_, &XMoviePlayerDelegate::playerDidEnterFullScreen, this);
}

void XMPMoviePlayer::moviePlayerDidExitFullscreen(const Notification&) {
    BZ_LOG_SCOPE();
    rotateToOrientation();
    tell(delegate_, &XMoviePlayerDelegate::trackEventWithEventType, XTrackingEventTypeExitFullscreen);
    tell(delegate_, &XMoviePlayerDelegate::playerDidExitFullScreen, this);
}

// Heard from every player; the load state changes nothing here.
void XMPMoviePlayer::moviePlayerLoadStateDidChange(const Notification&) { BZ_LOG_SCOPE(); }

// --- The poll ---

void XMPMoviePlayer::startTimer() {
    killTimer();
    timer_ = scheduleTimer(self(), kPollInterval, true, &XMPMoviePlayer::updatePlaybackTime);
}

void XMPMoviePlayer::killTimer() { invalidateAndDrop(timer_); }

void XMPMoviePlayer::updatePlaybackTime() {
    BZ_LOG_SCOPE();
    const MoviePlayerPtr player = moviePlayerController_;
    if (!player) return;
    updateCountdownAndSkipPoint(*player);
    reportQuartiles(*player);
}

void XMPMoviePlayer::updateCountdownAndSkipPoint(platform::MoviePlayerController& player) {
    if (!isSkipButtonAdded_ && skipDelay_ > 0) showCountdownText(convertIntToHHSS(secondsBeforeSkipPoint(player)));
    if (isSkipButtonAdded_ || skipDelay_ < 0 || player.currentPlaybackTime() < skipDelay_) return;
    if (isPreroll()) {
        displaySkipButton();
    } else if (isInterstitialMode()) {
        tell(delegate_, &XMoviePlayerDelegate::displayCloseButton);
    }
    isSkipButtonAdded_ = true;
    // From here on the user gets the player's own controls.
    player.setControlStyle(platform::kMovieControlStyleEmbedded);
}

// Several quartiles may be due in one tick (after a seek); always in order.
// Nothing is due while the duration is still unknown.
void XMPMoviePlayer::reportQuartiles(platform::MoviePlayerController& player) {
    struct Mark {
        double fraction;
        bool XMPMoviePlayer::*reported;
        int32_t event;
        int32_t quartile;
    };
    static constexpr Mark kMarks[] = {
        {0.25, &XMPMoviePlayer::firstQuartile_, XTrackingEventTypeFirstQuartile, XVideoQuartileFirst},
        {0.5, &XMPMoviePlayer::midpoint_, XTrackingEventTypeMidpoint, XVideoQuartileMidpoint},
        {0.75, &XMPMoviePlayer::thirdQuartile_, XTrackingEventTypeThirdQuartile, XVideoQuartileThird},
    };
    for (const Mark& mark : kMarks) {
        const double duration = player.duration();
        if (duration <= 0) return;
        if (this->*mark.reported || player.currentPlaybackTime() / duration < mark.fraction) continue;
        this->*mark.reported = true;
        tell(delegate_, &XMoviePlayerDelegate::trackEventWithEventType, mark.event);
        tell(delegate_, &XMoviePlayerDelegate::playerDidFinishQuartile, this, mark.quartile);
    }
}

// --- Skip point and countdown ---

void XMPMoviePlayer::durationAvailableNotification(const Notification&) {
    BZ_LOG_SCOPE();
    const MoviePlayerPtr player = moviePlayerController_;
    if (!player) return;
    const std::string durationText = platform::formatC("%f", player->duration());
    skipDelay_ = 0;
    if (!skipOffset_) skipOffset_ = skipOffsetFromSlotSettings(durationText);
    if (skipOffset_) {
        skipDelay_ = skipDelayFromText(*skipOffset_, durationText);
        showCountdownText(convertIntToHHSS(secondsBeforeSkipPoint(*player)));
        return;
    }
    // No offset anywhere: skippable at the end.
    skipDelay_ = static_cast<float>(player->duration());
    if (isPreroll()) {
        displaySkipButtonText(convertIntToHHSS(wholeSeconds(skipDelay_)));
    } else if (isInterstitialMode()) {
        tell(delegate_, &XMoviePlayerDelegate::displayCloseButtonText,
             convertIntToHHSS(secondsBeforeSkipPoint(*player)));
    }
}

std::optional<std::string> XMPMoviePlayer::skipOffsetFromSlotSettings(const std::string& durationText) const {
    const int64_t type = slotConfiguration_ ? slotConfiguration_->skipOffsetType : 0;
    const int64_t time = slotConfiguration_ ? slotConfiguration_->skipOffsetTime : 0;
    const int32_t wholeDuration = platform::intValue(durationText);
    if (type == XSkipOffsetTypeSeconds) {
        return skipOffsetText(static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(time, 0), wholeDuration)));
    }
    if (type == XSkipOffsetTypePercentage) {
        const int64_t percent = std::clamp<int64_t>(time, 0, 100);
        const float seconds = static_cast<float>(wholeDuration) * (static_cast<float>(percent) / 100.0f);
        return skipOffsetText(wholeSeconds(seconds));
    }
    return std::nullopt;
}

float XMPMoviePlayer::skipDelayFromText(const std::string& offset, const std::string& durationText) {
    if (offset.find('%') != std::string::npos) return skipOffsetVideoDuration(offset, durationText);
    if (offset.find(':') != std::string::npos) return secondsWithString(offset);
    return 0;
}

int32_t XMPMoviePlayer::secondsBeforeSkipPoint(const platform::MoviePlayerController& player) const {
    return saturatedDifference(wholeSeconds(skipDelay_), wholeSeconds(player.currentPlaybackTime()));
}

void XMPMoviePlayer::showCountdownText(const std::string& text) {
    if (isPreroll()) {
        displaySkipButtonText(text);
    } else if (isInterstitialMode()) {
        tell(delegate_, &XMoviePlayerDelegate::displayCloseButtonText, text);
    }
}

float XMPMoviePlayer::skipOffsetVideoDuration(const std::string& percentage, const std::string& duration) {
    BZ_LOG_SCOPE();
    return platform::floatValue(percentage) / 100.0f * platform::floatValue(duration);
}

float XMPMoviePlayer::secondsWithString(const std::string& text) {
    BZ_LOG_SCOPE();
    const std::vector<std::string> fractionPieces = platform::split(text, ".");
    const float hundredths = fractionPieces.size() >= 2 ? platform::floatValue(fractionPieces[1]) : 0.0f;
    const std::vector<std::string> pieces = platform::split(text, ":");
    // Hours, minutes and seconds from the first three pieces; a shorter
    // text fills from the right, so "01:15" is one minute and 15 seconds.
    const size_t count = std::min<size_t>(pieces.size(), 3);
    float parts[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i) parts[3 - count + i] = static_cast<float>(platform::intValue(pieces[i]));
    return hundredths / 100.0f + parts[2] + parts[1] * 60.0f + parts[0] * 3600.0f;
}

std::string XMPMoviePlayer::convertIntToHHSS(int32_t seconds) {
    BZ_LOG_SCOPE();
    const int32_t hours = seconds / 3600;
    const int32_t minutes = (seconds - 3600 * hours) / 60;
    const int32_t rest = seconds - 3600 * hours - 60 * minutes;
    if (minutes > 0 || rest >= 1) return platform::formatC("%02d:%02d", minutes, rest);
    return "";
}

platform::Rect XMPMoviePlayer::getCountdownTimerRect(uint64_t position) {
    const platform::Rect view = moviePlayerController_ ? moviePlayerController_->view()->frame() : platform::Rect();
    const double width = view.width();
    const double height = view.height();
    const double labelWidth = skipButtonPlacementRect_.width();
    const double labelHeight = skipButtonPlacementRect_.height();
    const double centred = std::trunc(width / 2) - std::trunc(labelWidth / 2);
    const double right = width - labelWidth;
    const double bottom = height - labelHeight;
    if (btnSkip_ && isKnownPosition(position)) {
        btnSkip_->setContentHorizontalAlignment(countdownHorizontalAlignment(position));
    }
    switch (position) {
        case XCountdownTimerPositionTopRight:
            return {right, 0, labelWidth, labelHeight};
        case XCountdownTimerPositionTopCenter:
            return {centred, 0, labelWidth, labelHeight};
        case XCountdownTimerPositionTopLeft:
            return {0, 0, labelWidth, labelHeight};
        case XCountdownTimerPositionBottomLeft:
            return {0, bottom, labelWidth, labelHeight};
        case XCountdownTimerPositionBottomCenter:
            return {centred, bottom, labelWidth, labelHeight};
        case XCountdownTimerPositionBottomRight:
            return {right, bottom, labelWidth, labelHeight};
        default:
            return skipButtonPlacementRect_;
    }
}

platform::Rect XMPMoviePlayer::skipButtonFrameWithPlayer(const MoviePlayerPtr& player) {
    const double width = player ? player->view()->frame().width() : 0;
    return {width - kSkipButtonRightInset, 0, kSkipButtonSide, kSkipButtonSide};
}

void XMPMoviePlayer::displaySkipButtonText(const std::string& text) {
    BZ_LOG_SCOPE();
    if (btnSkip_) btnSkip_->setUserInteractionEnabled(false);
    skipButtonPlacementRect_ = skipButtonFrameWithPlayer(moviePlayerController_);
    if (slotConfiguration_) {
        skipButtonPlacementRect_ = getCountdownTimerRect(slotConfiguration_->countdownTimerPosition);
    }
    if (!btnSkip_) makeCountdownLabel();
    btnSkip_->setTitle(text, platform::kControlStateNormal);
    btnSkip_->setBackgroundColor(platform::Color::blackColor().withAlpha(0.1));
}

// An existing label keeps its frame; only the layout moves it.
void XMPMoviePlayer::makeCountdownLabel() {
    btnSkip_ = platform::Button::create(skipButtonPlacementRect_);
    const uint64_t position = slotConfiguration_ ? slotConfiguration_->countdownTimerPosition : 0;
    btnSkip_->setContentHorizontalAlignment(countdownHorizontalAlignment(position));
    btnSkip_->setTitleFont(platform::Font::fontWithName(kCountdownFontName, kCountdownFontSize));
    btnSkip_->setTitleColor(platform::Color::whiteColor(), platform::kControlStateNormal);
    if (moviePlayerController_) moviePlayerController_->view()->addSubview(btnSkip_);
}

void XMPMoviePlayer::displaySkipButton() {
    BZ_LOG_SCOPE();
    if (btnSkip_) btnSkip_->setUserInteractionEnabled(true);
    skipButtonPlacementRect_ = skipButtonFrameWithPlayer(moviePlayerController_);
    if (btnSkip_) {
        btnSkip_->setContentHorizontalAlignment(platform::kControlContentHorizontalAlignmentRight);
        btnSkip_->setContentVerticalAlignment(platform::kControlContentVerticalAlignmentTop);
        btnSkip_->setFrame(skipButtonPlacementRect_);
    } else {
        btnSkip_ = platform::Button::create(skipButtonPlacementRect_);
        btnSkip_->setContentHorizontalAlignment(platform::kControlContentHorizontalAlignmentRight);
        btnSkip_->setTitleFont(platform::Font::fontWithName(kCountdownFontName, kCountdownFontSize));
        if (moviePlayerController_) moviePlayerController_->view()->addSubview(btnSkip_);
    }
    // Without its image the button still acts.
    btnSkip_->setImage(XBundleManager::closeButtonImage(), platform::kControlStateNormal);
    btnSkip_->setTitle(std::string(), platform::kControlStateNormal);
    btnSkip_->setBackgroundColor(platform::Color::clearColor());
    const std::weak_ptr<XMPMoviePlayer> weakSelf = self();
    btnSkip_->addTarget(
        weakSelf,
        [weakSelf](platform::Control&) {
            if (const auto strong = weakSelf.lock()) strong->skipButtonTapped();
        },
        platform::kControlEventTouchUpInside);
    isCloseButtonAdded_ = true;
}

void XMPMoviePlayer::skipButtonTapped() {
    BZ_LOG_SCOPE();
    if (!bShowSkipAdLabel_) return;
    const auto keepAlive = self();
    const double position = moviePlayerController_ ? moviePlayerController_->currentPlaybackTime() : 0;
    dismissAdTapped();
    tell(delegate_, &XMoviePlayerDelegate::trackEventWithEventType, XTrackingEventTypeSkip);
    tell(delegate_, &XMoviePlayerDelegate::playerDidSkipVideo, this, position);
}

void XMPMoviePlayer::addSkipButton() {
    BZ_LOG_SCOPE();
    if (!moviePlayerController_) return;
    const auto button = platform::Button::create(skipButtonFrameWithPlayer(moviePlayerController_));
    button->setTitle(platform::formatC("%d", wholeSeconds(skipDelay_)), platform::kControlStateNormal);
    moviePlayerController_->view()->addSubview(button);
}

// --- Taps, dismissal, layout and teardown ---

void XMPMoviePlayer::oneTap() {
    BZ_LOG_SCOPE();
    const MoviePlayerPtr player = moviePlayerController_;
    if (!player) return;
    if (!player->isPreparedToPlay()) {
        player->prepareToPlay();
        return;
    }
    const int state = player->playbackState();
    if (state == platform::kMoviePlaybackStatePaused || state == platform::kMoviePlaybackStateStopped) {
        player->play();
        return;
    }
    const std::shared_ptr<XMoviePlayerDelegate> delegate = delegate_.lock();
    if (!delegate || !delegate->playerDidClickVideo) return;
    player->pause();
    delegate->playerDidClickVideo(this);
}

void XMPMoviePlayer::dismissAdTapped() {
    BZ_LOG_SCOPE();
    const auto keepAlive = self();
    if (isPreroll()) tell(delegate_, &XMoviePlayerDelegate::closeInAppBrowser);
    stopObservingEndedAd();
    if (isPreroll()) {
        if (!isHandBackHeld()) giveHostContentBack();
    } else if (isInterstitialMode()) {
        stopAndDropPlayer();
        tell(delegate_, &XMoviePlayerDelegate::dismissVideo);
    }
    clearEndedAd();
}

// The ad holds the player and has not been dismissed.
bool XMPMoviePlayer::isAdRunning() const { return iCounterForAdDisplay_ == 1; }

// Nothing is reported: whoever abandons the ad knows. A preroll that still
// holds the host's player, or waits to hand it back after a lock, stops it
// and gives the host its content back, so a later ad in the same player
// records the host's URL and not this ad's.
void XMPMoviePlayer::abandonAd() {
    const auto keepAlive = self();
    const bool running = isAdRunning();
    const bool holdsHostPlayer = isPreroll() && (running || isHibernationDone_);
    isHibernationDone_ = false;
    cancelLockTimer();
    endLockBackgroundTask();
    deregisterNotifications();
    if (isInterstitialMode()) {
        stopAndDropPlayer();
    } else if (holdsHostPlayer && moviePlayerController_) {
        moviePlayerController_->stop();
        restoreHostContent();
    }
    if (running) clearEndedAd();
    killTimer();
}

// While the device is locked the host's content waits for the return to the
// foreground, so the host's own video does not start behind the lock screen.
bool XMPMoviePlayer::isHandBackHeld() const { return isDeviceLocked_ || isHibernationDone_; }

// An ad that ends while the device is locked, whatever ended it, keeps
// hearing the return to the foreground, which gives the host its content
// back; its lock timer has nothing left to end.
void XMPMoviePlayer::stopObservingEndedAd() {
    if (isDeviceLocked_) isHibernationDone_ = true;
    cancelLockTimer();
    deregisterNotifications();
}

void XMPMoviePlayer::stopAndDropPlayer() {
    const MoviePlayerPtr player = std::exchange(moviePlayerController_, nullptr);
    if (player) player->stop();
}

// Without a recorded URL the ad never took the player, whose content stays.
void XMPMoviePlayer::restoreHostContent() {
    const MoviePlayerPtr player = moviePlayerController_;
    if (!player) return;
    if (originalURL_) {
        player->setContentURL(std::nullopt);
        player->setContentURL(originalURL_);
    }
    player->setControlStyle(platform::kMovieControlStyleEmbedded);
}

void XMPMoviePlayer::giveHostContentBack() {
    restoreHostContent();
    tell(delegate_, &XMoviePlayerDelegate::playerPrerollDidFinishWithPlayer, this, moviePlayerController_);
}

void XMPMoviePlayer::clearEndedAd() {
    ++iCounterForAdDisplay_;
    bShowSkipAdLabel_ = false;
    removeButtonsFromPlayerView();
    killTimer();
}

void XMPMoviePlayer::removeButtonsFromPlayerView() {
    if (!moviePlayerController_) return;
    const std::vector<std::shared_ptr<platform::View>> subviews = moviePlayerController_->view()->subviews();
    for (const auto& subview : subviews) {
        if (std::dynamic_pointer_cast<platform::Button>(subview)) subview->removeFromSuperview();
    }
}

void XMPMoviePlayer::rotateToOrientation() {
    BZ_LOG_SCOPE();
    if (isPreroll()) {
        if (btnSkip_) layOutSkipControl();
    } else if (isInterstitialMode()) {
        layOutInterstitialPlayer();
    }
}

void XMPMoviePlayer::layOutSkipControl() {
    skipButtonPlacementRect_ = skipButtonFrameWithPlayer(moviePlayerController_);
    if (slotConfiguration_ && !isCloseButtonAdded_) {
        skipButtonPlacementRect_ = getCountdownTimerRect(slotConfiguration_->countdownTimerPosition);
    }
    btnSkip_->setFrame(skipButtonPlacementRect_);
}

// The video area is 4:3 whatever the orientation.
void XMPMoviePlayer::layOutInterstitialPlayer() {
    const auto parent = superview();
    setFrame(parent ? parent->frame() : platform::Rect());
    platform::systemLog("frame: %s", rectText(frame()).c_str());
    if (!moviePlayerController_) return;
    const platform::Rect screen = platform::Screen::mainScreen().bounds();
    const auto& playerView = moviePlayerController_->view();
    if (platform::isLandscape(platform::Application::sharedApplication().statusBarOrientation())) {
        playerView->setFrame(platform::Rect(0, 0, screen.height() / 3 * 4, screen.height()));
    } else {
        playerView->setFrame(platform::Rect(0, 0, screen.width(), screen.width() / 4 * 3));
    }
    playerView->setCenter(center());
}

void XMPMoviePlayer::releaseMemory() {
    BZ_LOG_SCOPE();
    movieURL_.reset();
    playerInstance_.reset();
    skipOffset_.reset();
    if (isInterstitialMode()) moviePlayerController_.reset();
    cancelLockTimer();
    endLockBackgroundTask();
    deregisterNotifications();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// --- Device lock, return to the foreground, memory warning, connectivity ---

// The system calls this at once, on the thread that reports the lock: it
// hands the lock to the main thread and returns without waiting.
void XMPMoviePlayer::onDeviceLockcomplete(const std::weak_ptr<XMPMoviePlayer>& observer) {
    platform::postToMain([observer] {
        if (const auto strong = observer.lock()) strong->onDeviceScreenLock();
    });
}

// A lock that reaches the main thread after the ad ended has nothing to end;
// a repeated lock keeps the grace period already running.
void XMPMoviePlayer::onDeviceScreenLock() {
    if (!isAdRunning()) return;
    if (isDeviceLocked_ && hibernationTimer_ && hibernationTimer_->isValid()) return;
    isDeviceLocked_ = true;
    beginLockBackgroundTask();
    startLockTimer();
}

// Keeps the app running while the lock timer waits. The task ends when the
// lock is over (the return to the foreground), once the timer has acted, at
// teardown, or when the system lets it expire, whichever comes first.
void XMPMoviePlayer::beginLockBackgroundTask() {
    endLockBackgroundTask();
    auto& application = platform::Application::sharedApplication();
    const auto task = std::make_shared<platform::BackgroundTaskIdentifier>(platform::kBackgroundTaskInvalid);
    *task = application.beginBackgroundTaskWithExpirationHandler([task] {
        platform::Application::sharedApplication().endBackgroundTask(*task);
        *task = platform::kBackgroundTaskInvalid;
    });
    lockBackgroundTask_ = task;
}

void XMPMoviePlayer::endLockBackgroundTask() {
    const auto task = std::exchange(lockBackgroundTask_, nullptr);
    if (!task || *task == platform::kBackgroundTaskInvalid) return;
    platform::Application::sharedApplication().endBackgroundTask(*task);
    *task = platform::kBackgroundTaskInvalid;
}

// A one-shot on the main loop, so the dismissal it may make runs on the main
// thread like every other.
void XMPMoviePlayer::startLockTimer() {
    cancelLockTimer();
    hibernationTimer_ =
        scheduleTimer(self(), kLockGracePeriod, false, &XMPMoviePlayer::afterDeviceScreenLockTimerFinish);
}

void XMPMoviePlayer::cancelLockTimer() { invalidateAndDrop(hibernationTimer_); }

// Still locked: the ad ends, and a preroll waits for the return to the
// foreground to give the host its content back.
void XMPMoviePlayer::afterDeviceScreenLockTimerFinish() {
    if (!isDeviceLocked_ || !isAdRunning()) return;
    isHibernationDone_ = true;
    dismissAdTapped();
    endLockBackgroundTask();
}

void XMPMoviePlayer::didEnterForeground(const Notification&) {
    BZ_LOG_SCOPE();
    const auto keepAlive = self();
    if (isDeviceLocked_ && isHibernationDone_) {
        giveHostContentBackAfterLock();
    } else {
        restartIfUnprepared();
    }
    resumeIfAllowed();
    // Cleared before the timer is cancelled: a timer that fires regardless finds the device unlocked.
    isDeviceLocked_ = false;
    cancelLockTimer();
    endLockBackgroundTask();
}

// The ad is over; only the hand-back held for this moment is left to do.
void XMPMoviePlayer::giveHostContentBackAfterLock() {
    platform::NotificationCenter::defaultCenter().removeObserver(this,
                                                                 platform::kApplicationWillEnterForegroundNotification);
    isHibernationDone_ = false;
    if (isPreroll()) giveHostContentBack();
}

// The system may have dropped the prepared video meanwhile: the ad goes into
// the player again, without playing by itself. The host's URL recorded at
// the first takeover stays, and so does a start already reported: one ad is
// one start and one load report, however often it goes into the player.
void XMPMoviePlayer::restartIfUnprepared() {
    const MoviePlayerPtr player = moviePlayerController_;
    if (player && player->isPreparedToPlay()) return;
    deregisterNotifications();
    if (player) player->setShouldAutoplay(false);
    const bool startStillDue = isAdPlayedForFirstTime_;
    playAdWithPlayer();
    isAdPlayedForFirstTime_ = startStillDue;
}

// A video paused by a click-through plays on only when the slot keeps video
// ads open after one.
void XMPMoviePlayer::resumeIfAllowed() {
    const MoviePlayerPtr player = moviePlayerController_;
    if (!player) return;
    const int state = player->playbackState();
    if (state != platform::kMoviePlaybackStatePaused && state != platform::kMoviePlaybackStateStopped) return;
    const bool dismissOnClickThrough = slotConfiguration_ && slotConfiguration_->dismissVideoOnClickThrough;
    if (!dismissOnClickThrough) player->play();
}

void XMPMoviePlayer::didReceiveMemoryWarningNotification(const Notification&) {
    BZ_LOG_SCOPE();
    dismissAdOnMemoryWarning();
}

// The ordinary dismissal with its own reports, leaving the in-app browser alone.
void XMPMoviePlayer::dismissAdOnMemoryWarning() {
    BZ_LOG_SCOPE();
    const auto keepAlive = self();
    stopObservingEndedAd();
    if (isPreroll()) {
        if (!isHandBackHeld()) {
            restoreHostContent();
            tell(delegate_, &XMoviePlayerDelegate::playerDismissOnMemoryWarning, this);
            tell(delegate_, &XMoviePlayerDelegate::playerPrerollDidFinishWithPlayer, this, moviePlayerController_);
        }
    } else if (isInterstitialMode()) {
        stopAndDropPlayer();
        tell(delegate_, &XMoviePlayerDelegate::dismissVideoOnMemoryWarning);
    }
    clearEndedAd();
}

// A prepared video plays on without the network; one still being prepared
// cannot arrive and the ad ends. Regaining the network changes nothing.
void XMPMoviePlayer::internetAccessChanged(const Notification& notification) {
    BZ_LOG_SCOPE();
    // Read as text and then as a number, so a missing value counts as no access.
    const std::string available = notification.userInfo.text(XInternetAccessAvailableKey).value_or("(null)");
    const bool prepared = moviePlayerController_ && moviePlayerController_->isPreparedToPlay();
    if (platform::intValue(available) == 0 && !prepared) dismissAdTapped();
}

}  // namespace brontalzel
