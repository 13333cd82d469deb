#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/View.h"
#include "vast/XVASTInAppBrowser.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

namespace platform {
class Button;
class MoviePlayerController;
class StoreProductViewController;
class ViewController;
struct StoreProductViewControllerDelegate;
}  // namespace platform

class XMPMoviePlayer;
struct XAdSlotConfiguration;
struct XMoviePlayerDelegate;
struct XTrackingEvent;
struct XVASTAd;
struct XVASTInAppBrowserDelegate;
struct XVASTVidoeViewDelegate;

// The media type of the only files a video view plays.
inline constexpr const char* kMPMovieVideoMP4Format = "video/mp4";

// Shows one VAST video ad. The ad manager creates it, lets it choose the
// media file, checks that file and starts it; the view then builds the
// movie-player wrapper that plays the file, fires the ad's tracking URLs for
// every event the wrapper reports, relays the events to its delegate and
// opens the click-through. Play mode (`mobileAdSubTypes`): 4, a full-screen
// video interstitial (the view draws the countdown and the close control);
// 5, a preroll in the host app's movie player.
//
// Set-up order: play mode; frame (4) or host player (5); slot settings;
// delegate; videoURLFromVASTAd; then startWithMediaFile (or the check, then
// setMovieURL, trackingArrayWithVASTResponse and setUpPlayer by hand).
//
// The synchronous checks (the media file's HEAD request and the
// click-through's redirect check) block the caller for at most
// kSynchronousCheckTimeout seconds, over http and https only.
//
// Main thread only.
class XVASTVideoView : public platform::View {
public:
    using MoviePlayerPtr = std::shared_ptr<platform::MoviePlayerController>;
    using ViewControllerPtr = std::shared_ptr<platform::ViewController>;
    using TrackingList = XVASTList<std::shared_ptr<XTrackingEvent>>;
    // How the synchronous checks load: the shared HTTP client's unless set.
    using SynchronousLoad = std::function<platform::HttpResult(const platform::HttpRequest& request)>;

    static constexpr double kSynchronousCheckTimeout = 10.0;

    static std::shared_ptr<XVASTVideoView> create();
    ~XVASTVideoView() override;

    // --- Media file ---
    // The MP4 media URL texts of every creative in document order, with the
    // best fit for the view's width put in front as well; empty when nothing
    // can be played.
    std::vector<std::string> videoURLFromVASTAd(const std::shared_ptr<XVASTAd>& root);
    // The HEAD request for the file: the transport's error, or 1012 "Invalid
    // Movie URL." for no answer or a 404; none when the file may be played.
    std::optional<platform::Error> checkMediaFile(const std::string& mediaURLText);
    // The check, then movieURL, the tracking list and the player; the error
    // that stopped it otherwise.
    std::optional<platform::Error> startWithMediaFile(const std::string& mediaURLText,
                                                      const std::shared_ptr<XVASTAd>& root);

    // --- Tracking ---
    // Keeps the root and builds the ad's tracking list: the first in-line
    // creative's events (only when its linear has a media file), then every
    // wrapper's. The list is the linear record's own, appended to.
    TrackingList trackingArrayWithVASTResponse(const std::shared_ptr<XVASTAd>& root);
    // Hits every URL of the event's code once, through a tracker of its own
    // with the slot's settings (child privacy filters the cookies sent).
    void trackEventWithEventType(int32_t eventType);
    // The URLs of the events of that code, in list order (texts escaped for a
    // URL; one that forms no URL is left out); none for an absent or empty list.
    std::optional<std::vector<platform::Url>> eventURLArrayWithTrackingEventArray(const TrackingList& events,
                                                                                 int32_t eventType);
    // The first in-line creative's skip offset and duration; none without a creative.
    XVASTText skipOffSetFromVASTAd(const std::shared_ptr<XVASTAd>& root);
    XVASTText durationFromVASTAd(const std::shared_ptr<XVASTAd>& root);

    // Builds the wrapper, observes the orientation and starts playback.
    void setUpPlayer();

    // --- Play mode 4: countdown label and close control ---
    void displayCloseButtonText(const std::string& text);
    void displayCloseButton();
    // Ends the ad once: the wrapper dismisses it (the delegate hears that
    // dismissal) and the skip event fires. Does nothing once the ad is over.
    void closeButtonClicked();
    platform::Rect closeButtonFrame() const;
    platform::Rect countdownButtonFrame() const;
    // The countdown label's frame for an XCountdownTimerPosition; also gives
    // the label the position's alignment.
    platform::Rect getCountdownTimerRect(uint64_t position);
    void rotateToOrientation();

    // Another video takes this one's place: its ad stops without a report
    // (a preroll's host player gets its content back), every observer goes
    // and the view leaves its superview.
    void retire();

    // Stops observing the orientation and drops the media and host player;
    // the wrapper, controls, tracking list and root stay.
    void releaseMemory();

    // --- Click-through ---
    // The tap on the playing video (the wrapper has paused it).
    void playerDidClickVideo(XMPMoviePlayer* player);
    // Made from the last ClickThrough text of the in-line ad; none without one.
    std::optional<platform::Url> clickThroughURL() const;
    // Outside the app, or (slot setting) in the store sheet for an App Store
    // link and in the in-app browser for any other.
    void openUrlInBrowser(const std::optional<platform::Url>& url);
    // Element 0 presents element 1, animated; anything else does nothing.
    void loadAfterADelayWithData(const std::vector<ViewControllerPtr>& data);
    void productViewControllerDidFinish(const std::shared_ptr<platform::StoreProductViewController>& sheet);
    // The in-app browser's reports.
    void XInAppBrowserClose();
    void XInAppBrowserWillLeaveApplication();
    void XInAppBrowserDidFailLoadWithError(const platform::Error& error);
    // The wrapper's first step of a preroll dismissal.
    void closeInAppBrowser();
    ViewControllerPtr getRootViewController() const;
    ViewControllerPtr currentViewController() const;
    // Opens the URL outside the app when the app can; nothing in the library uses it.
    void openBrowserWithURL(const std::optional<platform::Url>& url);

    // --- Properties ---
    std::shared_ptr<XVASTVidoeViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XVASTVidoeViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<platform::Url>& movieURL() const { return movieURL_; }
    void setMovieURL(std::optional<platform::Url> url) { movieURL_ = std::move(url); }
    const MoviePlayerPtr& moviePlayerInstance() const { return moviePlayerInstance_; }
    void setMoviePlayerInstance(MoviePlayerPtr player) { moviePlayerInstance_ = std::move(player); }
    bool isVastInterestitial() const { return isVastInterestitial_; }
    void setIsVastInterestitial(bool value) { isVastInterestitial_ = value; }
    int32_t mobileAdSubTypes() const { return mobileAdSubTypes_; }
    void setMobileAdSubTypes(int32_t subType) { mobileAdSubTypes_ = subType; }
    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration() const { return slotConfiguration_; }
    void setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
        slotConfiguration_ = std::move(configuration);
    }
    const std::shared_ptr<XVASTAd>& VASTResponse() const { return VASTResponse_; }
    void setVAStResponse(std::shared_ptr<XVASTAd> response) { VASTResponse_ = std::move(response); }
    const TrackingList& VASTResponseEventTrackingArray() const { return VASTResponseEventTrackingArray_; }
    void setVASTResponseEventTrackingArray(TrackingList events) { VASTResponseEventTrackingArray_ = std::move(events); }

    // The wrapper (after setUpPlayer), the countdown label or close control,
    // the in-app browser (after the first click-through to it).
    const std::shared_ptr<XMPMoviePlayer>& mpMoviePlayer() const { return mpMoviePlayer_; }
    const std::shared_ptr<platform::Button>& adCloseButton() const { return adCloseButton_; }
    bool isCloseButtonDisplayed() const { return isCloseButtonDisplayed_; }
    const std::shared_ptr<XVASTInAppBrowser>& appBrowser() const { return appBrowser_; }

    // What the wrapper, the in-app browser and the store sheet hear.
    const std::shared_ptr<XMoviePlayerDelegate>& moviePlayerDelegate() const { return moviePlayerDelegate_; }
    const std::shared_ptr<XVASTInAppBrowserDelegate>& inAppBrowserDelegate() const { return inAppBrowserDelegate_; }

    // --- Supplied by the creator ---
    // Makes the in-app browser. Without one, a click-through meant for the
    // browser opens outside the app instead.
    void setInAppBrowserOpener(XVASTInAppBrowserOpener opener) { inAppBrowserOpener_ = std::move(opener); }
    // An empty load restores the shared HTTP client's.
    void setSynchronousLoad(SynchronousLoad load);

protected:
    XVASTVideoView();

private:
    std::shared_ptr<XVASTVideoView> self();
    void makeProtocolObjects();
    void makeMoviePlayerDelegate();
    bool isInterstitialMode() const;
    // No wrapper yet, or its ad ended.
    bool isAdOver() const;
    platform::HttpResult loadSynchronously(platform::HttpRequest request) const;

    double mediaTargetWidth() const;
    void observeOrientation();
    void stopObservingOrientation();
    void makeCountdownLabel();

    ViewControllerPtr presentingController() const;
    bool opensInAppBrowser() const;
    void leaveApplicationWith(const platform::Url& url);
    void openInApp(const platform::Url& url, const ViewControllerPtr& presenter);
    bool showStoreSheetFor(const platform::Url& finalURL, const ViewControllerPtr& presenter);
    void showInAppBrowser(const platform::Url& url, const ViewControllerPtr& presenter);
    void closeOrResumeAfterClickThrough();
    void tellDidCloseInAppBrowser();

    std::weak_ptr<XVASTVidoeViewDelegate> delegate_;
    std::optional<platform::Url> movieURL_;
    MoviePlayerPtr moviePlayerInstance_;
    bool isVastInterestitial_ = false;
    int32_t mobileAdSubTypes_ = 0;
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
    std::shared_ptr<XVASTAd> VASTResponse_;
    TrackingList VASTResponseEventTrackingArray_;

    std::shared_ptr<XMPMoviePlayer> mpMoviePlayer_;
    std::shared_ptr<platform::Button> adCloseButton_;
    std::shared_ptr<XVASTInAppBrowser> appBrowser_;
    bool isCloseButtonDisplayed_ = false;

    std::shared_ptr<XMoviePlayerDelegate> moviePlayerDelegate_;
    std::shared_ptr<XVASTInAppBrowserDelegate> inAppBrowserDelegate_;
    std::shared_ptr<platform::StoreProductViewControllerDelegate> storeSheetDelegate_;
    XVASTInAppBrowserOpener inAppBrowserOpener_;
    SynchronousLoad synchronousLoad_;
};

}  // namespace brontalzel
