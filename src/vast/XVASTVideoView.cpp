/*
 * Plays a video ad from a parsed VAST response inside a view, reports its events and handles
 * clicks on it. videoURLFromVASTAd yields candidate addresses; startWithMediaFile checks one,
 * merges the tracking events and builds the player wrapper. From then on the wrapper drives the
 * view through moviePlayerDelegate_, and its calls become tracking hits, delegate reports, the
 * countdown label or the close control. A click leads to the store sheet, the in-app browser or
 * outside the application, and coming back may close or resume the video. The play mode, slot
 * configuration and a preroll's host player must be set before the start, because set-up reads
 * them.
 */
#include "vast/XVASTVideoView.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "delivery/XAdInterstitialOrientation.h"
#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XAdTracker.h"
#include "delivery/XAppStoreHostNames.h"
#include "delivery/XAppStoreItem.h"
#include "delivery/XBundleManager.h"
#include "delivery/XMobileAdSubType.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UrlEscape.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/HttpClient.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Device.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "vast/XCountdownTimerPosition.h"
#include "vast/XMPMoviePlayer.h"
#include "vast/XMoviePlayerDelegate.h"
#include "vast/XTrackingEvent.h"
#include "vast/XVASTAd.h"
#include "vast/XVASTInAppBrowserDelegate.h"
#include "vast/XVASTVidoeViewDelegate.h"

namespace brontalzel {
namespace {

// The one HTTP status that fails the media check; a reply with any other status, 500 included,
// passes it.
constexpr int kHttpNotFound = 404;
// Time between asking the store sheet for its product and presenting it.
constexpr double kStoreSheetDelay = 0.5;
constexpr const char* kFirstStoreSheetSystemVersion = "6";
// The one system whose status bar the browser has to hide by hand.
constexpr const char* kStatusBarSystemVersion = "7.0";
// "/id" (three bytes in any case) and the digits after it.

constexpr double kCountdownWidth = 60;
constexpr double kCountdownHeight = 40;
// Bottom labels are half as high as the top ones, yet getCountdownTimerRect still places them by
// the full 40.
constexpr double kBottomCountdownHeight = 20;
constexpr double kCountdownTopOffset = 30;
constexpr double kCloseButtonSide = 50;
constexpr double kPlayerOffsetAboveCentre = 100;
constexpr const char* kCountdownFontName = "Helvetica";
constexpr double kCountdownFontSize = 12;
constexpr double kCountdownBackgroundAlpha = 0.1;

// The delegate's operation when it has one; the delegate stays alive while it runs.
template <typename Operation, typename... Arguments>
void tell(const std::weak_ptr<XVASTVidoeViewDelegate>& weakDelegate, Operation XVASTVidoeViewDelegate::*operation,
          Arguments&&... arguments) {
    // Locked once and held to the end of the call, so the operation may drop the last outside
    // owner of the delegate.
    const std::shared_ptr<XVASTVidoeViewDelegate> delegate = weakDelegate.lock();
    // An operation left unset is skipped silently.
    if (delegate && (delegate.get()->*operation)) {
        (delegate.get()->*operation)(std::forward<Arguments>(arguments)...);
    }
}

// A null file, a file without a type and a type in other letter case are all refused. What passes
// is therefore never null, which widthOf relies on.
bool isMP4(const std::shared_ptr<XMediaFile>& file) {
    return file && file->type && *file->type == kMPMovieVideoMP4Format;
}

// A missing width counts as 0, so such a file sorts first. The file itself must not be null.
int widthOf(const std::shared_ptr<XMediaFile>& file) { return file->width ? platform::intValue(*file->width) : 0; }

// Lets callers loop over an absent list as if it were empty. The result is a reference into the
// list, so some owner must keep the list alive while it is used.
template <typename T>
const std::vector<T>& itemsOf(const XVASTList<T>& list) {
    static const std::vector<T> none;
    return list ? *list : none;
}

// The in-line ad's creatives; none when the ad or its list is absent.
const std::vector<std::shared_ptr<XCreative>>& inlineCreatives(const std::shared_ptr<XVASTAd>& root) {
    // Static so that the reference bound here refers to something that outlives the call.
    static const XVASTList<std::shared_ptr<XCreative>> none;
    return itemsOf(root && root->inlineAd ? root->inlineAd->creativesArray : none);
}

// Accepts a null creative, which spares the loops over creatives a check of their own.
std::shared_ptr<XLinear> linearOf(const std::shared_ptr<XCreative>& creative) {
    return creative ? creative->linearAds : nullptr;
}

// The linear record of the in-line ad's first creative; none without a creative.
std::shared_ptr<XLinear> firstInlineLinear(const std::shared_ptr<XVASTAd>& root) {
    const auto& creatives = inlineCreatives(root);
    return creatives.empty() ? nullptr : linearOf(creatives.front());
}

// The returned reference stays valid after the local `linear` is gone, because the creative still
// owns that record.
const std::vector<std::shared_ptr<XMediaFile>>& mediaFilesOf(const std::shared_ptr<XCreative>& creative) {
    static const XVASTList<std::shared_ptr<XMediaFile>> none;
    const auto linear = linearOf(creative);
    return itemsOf(linear ? linear->mediaFilesArray : none);
}

// The MP4 files of the last creative, narrowest first (equal widths in document order).
std::vector<std::shared_ptr<XMediaFile>> sortedCandidates(const std::shared_ptr<XVASTAd>& root) {
    const auto& creatives = inlineCreatives(root);
    std::vector<std::shared_ptr<XMediaFile>> candidates;
    if (creatives.empty()) return candidates;
    // Only the last creative competes for the best fit, whereas the skip offset, the duration and
    // the in-line tracking events come from the first one.
    for (const auto& file : mediaFilesOf(creatives.back())) {
        if (isMP4(file)) candidates.push_back(file);
    }
    // Ascending order is what bestFit depends on: it stops at the first file wider than the
    // target.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return widthOf(a) < widthOf(b); });
    return candidates;
}

// The one that fits exactly, else the first wider, else the widest narrower.
std::shared_ptr<XMediaFile> bestFit(const std::vector<std::shared_ptr<XMediaFile>>& sorted, double targetWidth) {
    // With widths 320, 640 and 1280, a target of 640 ends with 640 and 1280 and takes 640 as the
    // exact fit. A target of 700 ends with the same pair and takes 1280. A target of 2000 finds
    // nothing wider and takes 1280, and a target of 200 finds nothing narrower and takes 320.
    std::shared_ptr<XMediaFile> lastNotWider;
    std::shared_ptr<XMediaFile> firstWider;
    for (const auto& file : sorted) {
        if (widthOf(file) > targetWidth) {
            firstWider = file;
            break;
        }
        // Overwritten on each pass, so among files of equal width that are not wider than the
        // target the last one stays.
        lastNotWider = file;
    }
    if (lastNotWider && firstWider) return widthOf(lastNotWider) == targetWidth ? lastNotWider : firstWider;
    return lastNotWider ? lastNotWider : firstWider;
}

// The whole host has to equal a listed name; a subdomain or another spelling counts only if it is
// listed itself.
bool isAppStoreHost(const std::optional<std::string>& host) {
    return host && std::find(kAppStoreHostNames.begin(), kAppStoreHostNames.end(), *host) != kAppStoreHostNames.end();
}

// The item number after "/id" (0 when no digit follows); none without "/id".
bool systemVersionIs(const char* version) {
    return platform::Device::compareVersions(platform::Device::currentDevice().systemVersion(), version) == 0;
}

// A version comparison, not a text one, so that system "10.0" ranks after "6".
bool storeSheetAvailable() {
    return platform::Device::compareVersions(platform::Device::currentDevice().systemVersion(),
                                             kFirstStoreSheetSystemVersion) >= 0;
}

}  // namespace

// Construction takes two steps because the protocol objects need weak references to the view, and
// shared_from_this works only once a shared_ptr owns it. The constructor could not do this itself.
std::shared_ptr<XVASTVideoView> XVASTVideoView::create() {
    BZ_LOG_SCOPE();
    std::shared_ptr<XVASTVideoView> view(new XVASTVideoView());
    view->makeProtocolObjects();
    return view;
}

XVASTVideoView::XVASTVideoView() : View(platform::Rect::zero()) {}

// releaseMemory asks nothing of the view's shared self, so it may run here.
XVASTVideoView::~XVASTVideoView() {
    releaseMemory();
    // releaseMemory removes just the notification of the current play mode; this drops whatever
    // else is still registered for the view.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Needs a living shared owner, so it must not be called from the constructor or the destructor.
// Methods that call out hold the result as `keepAlive`, because a receiver may release the view
// before they have finished.
std::shared_ptr<XVASTVideoView> XVASTVideoView::self() {
    return std::static_pointer_cast<XVASTVideoView>(shared_from_this());
}

// Chooses between the two ways of playing: the interstitial sizes itself by its own frame and
// parent, and otherwise the host's player instance is used.
bool XVASTVideoView::isInterstitialMode() const { return mobileAdSubTypes_ == XMobileAdSubTypeVideoInterstitial; }

// Each protocol object holds the view weakly and keeps it alive for the
// length of a call, so a receiver may drop the view from inside.
void XVASTVideoView::makeProtocolObjects() {
    // Weak, since the view owns these objects; a strong capture would form a cycle and the view
    // would never be destroyed.
    const std::weak_ptr<XVASTVideoView> weakSelf = self();
    makeMoviePlayerDelegate();

    inAppBrowserDelegate_ = std::make_shared<XVASTInAppBrowserDelegate>();
    inAppBrowserDelegate_->XInAppBrowserClose = [weakSelf] {
        if (const auto view = weakSelf.lock()) view->XInAppBrowserClose();
    };
    inAppBrowserDelegate_->XInAppBrowserWillLeaveApplication = [weakSelf] {
        if (const auto view = weakSelf.lock()) view->XInAppBrowserWillLeaveApplication();
    };
    inAppBrowserDelegate_->XInAppBrowserDidFailLoadWithError = [weakSelf](const platform::Error& error) {
        if (const auto view = weakSelf.lock()) view->XInAppBrowserDidFailLoadWithError(error);
    };

    storeSheetDelegate_ = std::make_shared<platform::StoreProductViewControllerDelegate>();
    storeSheetDelegate_->productViewControllerDidFinish =
        [weakSelf](const std::shared_ptr<platform::StoreProductViewController>& sheet) {
            if (const auto view = weakSelf.lock()) view->productViewControllerDidFinish(sheet);
        };
}

// Fills in the callbacks through which the player wrapper reaches the view. Most go straight on to
// the view's delegate, with the view in place of the wrapper as the sender. Tracking, clicks, the
// close control and closing the browser go to the view's own methods instead.
void XVASTVideoView::makeMoviePlayerDelegate() {
    const std::weak_ptr<XVASTVideoView> weakSelf = self();
    // Runs `relay` with the view while it lives.
    const auto withView = [weakSelf](auto relay) {
        // The lock lasts for the whole relay, and a call that arrives after the view is gone does
        // nothing.
        return [weakSelf, relay](auto&&... arguments) {
            if (const auto view = weakSelf.lock()) relay(*view, std::forward<decltype(arguments)>(arguments)...);
        };
    };
    // The same for a plain relay to the view's delegate, which writes its
    // own Start and End debug lines under the operation's name.
    const auto relayAs = [withView](const char* operation, auto relay) {
        // Built on withView, so the log lines too appear only while the view lives.
        return withView([operation, relay](XVASTVideoView& view, auto&&... arguments) {
            BZ_LOG_SCOPE_NAMED(operation);
            relay(view, std::forward<decltype(arguments)>(arguments)...);
        });
    };
    auto& d = *(moviePlayerDelegate_ = std::make_shared<XMoviePlayerDelegate>());
    // The start of playback is what the delegate receives as "did load".
    d.playerDidPlayVideo = relayAs("playerDidPlayVideo", [](XVASTVideoView& v, XMPMoviePlayer*) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::vastVideoAdDidLoad, &v);
    });
    d.playerDidPauseVideo = relayAs("playerDidPauseVideo", [](XVASTVideoView& v, XMPMoviePlayer*, double time) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::vastVideoViewDidPauseVideo, &v, time);
    });
    d.playerDidResume = relayAs("playerDidResume", [](XVASTVideoView& v, XMPMoviePlayer*, double time) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::vastVideoViewDidResume, &v, time);
    });
    d.playerDidSkipVideo = relayAs("playerDidSkipVideo", [](XVASTVideoView& v, XMPMoviePlayer*, double time) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::vastVideoViewDidSkipVideo, &v, time);
    });
    d.playerDidFinishQuartile = relayAs("playerDidFinishQuartile", [](XVASTVideoView& v, XMPMoviePlayer*, int32_t quartile) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::vastVideoViewDidFinishQuartile, &v, quartile);
    });
    d.playerDidEnterFullScreen = relayAs("playerDidEnterFullScreen", [](XVASTVideoView& v, XMPMoviePlayer*) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::VASTVideoViewDidEnterFullScreen, &v);
    });
    d.playerDidExitFullScreen = relayAs("playerDidExitFullScreen", [](XVASTVideoView& v, XMPMoviePlayer*) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::VASTVideoViewDidExitFullScreen, &v);
    });
    d.playerDidRewindWithVideo = relayAs("playerDidRewindWithVideo", [](XVASTVideoView& v, XMPMoviePlayer*) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::vastVideoViewDidRewind, &v);
    });
    // Uses withView without a named scope, because trackEventWithEventType writes its own log
    // lines.
    d.trackEventWithEventType = withView([](XVASTVideoView& v, int32_t code) { v.trackEventWithEventType(code); });
    d.dismissVideo = relayAs("dismissVideo", [](XVASTVideoView& v) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::dismissVastViewController);
    });
    d.dismissVideoOnMemoryWarning = relayAs("dismissVideoOnMemoryWarning", [](XVASTVideoView& v) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::dismissVastViewControllerOnMemoryWarning);
    });
    d.playerDidClickVideo = withView([](XVASTVideoView& v, XMPMoviePlayer* player) { v.playerDidClickVideo(player); });
    // Passes on the host's player rather than the view, so the host gets back the object it
    // supplied.
    d.playerPrerollDidFinishWithPlayer = relayAs("playerPrerollDidFinishWithPlayer", [](XVASTVideoView& v, XMPMoviePlayer*, MoviePlayerPtr host) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::prerollDidFinishWithPlayer, std::move(host));
    });
    d.playerDismissOnMemoryWarning = relayAs("playerDismissOnMemoryWarning", [](XVASTVideoView& v, XMPMoviePlayer*) {
        tell(v.delegate_, &XVASTVidoeViewDelegate::vastVideoViewDismissOnMemoryWarning, &v);
    });
    d.displayCloseButton = withView([](XVASTVideoView& v) { v.displayCloseButton(); });
    d.displayCloseButtonText = withView([](XVASTVideoView& v, const std::string& text) {
        v.displayCloseButtonText(text);
    });
    d.closeInAppBrowser = withView([](XVASTVideoView& v) { v.closeInAppBrowser(); });
    d.playerDidFinishWithErrorWithPlayer =
        relayAs("playerDidFinishWithErrorWithPlayer", [](XVASTVideoView& v, XMPMoviePlayer*, platform::Error error, MoviePlayerPtr player) {
            tell(v.delegate_, &XVASTVidoeViewDelegate::playerDidFinishWithErrorWithPlayer, std::move(error),
                 std::move(player));
        });
}

void XVASTVideoView::setSynchronousLoad(SynchronousLoad load) { synchronousLoad_ = std::move(load); }

// Blocks the calling thread until a reply or the timeout. The media check and the click-through
// check both go through here.
platform::HttpResult XVASTVideoView::loadSynchronously(platform::HttpRequest request) const {
    // Set before the branch, so a supplied loader sees the same limit as the shared client.
    request.timeoutInterval = kSynchronousCheckTimeout;
    if (synchronousLoad_) return synchronousLoad_(request);
    return platform::HttpClient::shared().sendSync(std::move(request));
}

// --- Media file ---

// Play mode 4 fills the view; a preroll plays in the host's player.
double XVASTVideoView::mediaTargetWidth() const {
    if (isInterstitialMode()) return frame().width();
    if (moviePlayerInstance_ && moviePlayerInstance_->view()) return moviePlayerInstance_->view()->frame().width();
    // With no player to measure, the target is 0: a file without a width then counts as an exact
    // fit, and otherwise the narrowest file is chosen.
    return 0;
}

// Lists the MP4 addresses of every in-line creative in document order and puts the best fit in
// front of them. The best fit is not taken out of its old place: from A (320), B (640) and C
// (1280) in one creative, a target of 640 gives B, A, B, C. Without a root or a usable file the
// list is empty.
std::vector<std::string> XVASTVideoView::videoURLFromVASTAd(const std::shared_ptr<XVASTAd>& root) {
    BZ_LOG_SCOPE();
    std::vector<std::string> urls;
    if (!root) return urls;
    for (const auto& creative : inlineCreatives(root)) {
        for (const auto& file : mediaFilesOf(creative)) {
            if (isMP4(file) && file->mediaFileURL) urls.push_back(*file->mediaFileURL);
        }
    }
    const auto chosen = bestFit(sortedCandidates(root), mediaTargetWidth());
    // A chosen file that has no address adds nothing, and the list then starts with the first
    // address in the document.
    if (chosen && chosen->mediaFileURL) urls.insert(urls.begin(), *chosen->mediaFileURL);
    return urls;
}

// Returns nothing when the address may be played. HEAD asks for the headers alone, so the video is
// not downloaded twice.
std::optional<platform::Error> XVASTVideoView::checkMediaFile(const std::string& mediaURLText) {
    platform::HttpRequest request(mediaURLText);
    request.method = platform::HttpMethod::Head;
    const platform::HttpResult result = loadSynchronously(std::move(request));
    // A transport failure is returned as it is; only a missing reply or a 404 becomes the
    // library's own error.
    if (result.error) return result.error;
    if (!result.response || result.response->statusCode == kHttpNotFound) {
        return makeXAdError(XAdErrorMessage::InvalidMovieURL);
    }
    return std::nullopt;
}

// On failure the view is left as it was: no address stored, no events merged, no player made.
std::optional<platform::Error> XVASTVideoView::startWithMediaFile(const std::string& mediaURLText,
                                                                  const std::shared_ptr<XVASTAd>& root) {
    const auto keepAlive = self();
    if (auto failure = checkMediaFile(mediaURLText)) return failure;
    // The address and the response must be stored before setUpPlayer, which reads movieURL_ and
    // takes the skip offset from VASTResponse_.
    setMovieURL(platform::Url::parse(mediaURLText));
    trackingArrayWithVASTResponse(root);
    setUpPlayer();
    return std::nullopt;
}

// --- Tracking ---

XVASTVideoView::TrackingList XVASTVideoView::trackingArrayWithVASTResponse(const std::shared_ptr<XVASTAd>& root) {
    BZ_LOG_SCOPE();
    VASTResponse_ = root;
    const auto& creatives = inlineCreatives(root);
    if (!creatives.empty() && !mediaFilesOf(creatives.front()).empty()) {
        // The list is shared, not copied, so the events appended below also show up in the in-line
        // ad's own record. A first creative without media files leaves the previous list in place.
        VASTResponseEventTrackingArray_ = linearOf(creatives.front())->trackingEventsArray;
    }
    // Without an in-line list there is nothing to append to, so wrapper events are not collected
    // either.
    if (!VASTResponseEventTrackingArray_ || !root) return VASTResponseEventTrackingArray_;
    for (const auto& wrapper : itemsOf(root->wrapperAd)) {
        if (!wrapper) continue;
        for (const auto& creative : itemsOf(wrapper->creativesArray)) {
            const auto linear = linearOf(creative);
            if (!linear) continue;
            const auto& events = itemsOf(linear->trackingEventsArray);
            // Copied first: a wrapper may share the very list appended to.
            const std::vector<std::shared_ptr<XTrackingEvent>> added(events.begin(), events.end());
            VASTResponseEventTrackingArray_->insert(VASTResponseEventTrackingArray_->end(), added.begin(), added.end());
        }
    }
    return VASTResponseEventTrackingArray_;
}

// Gives none when there are no events at all, but an empty vector when events exist and none has
// this type.
std::optional<std::vector<platform::Url>> XVASTVideoView::eventURLArrayWithTrackingEventArray(
    const TrackingList& events, int32_t eventType) {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    if (!events || events->empty()) {
        BZ_DEBUG_LOG("\n\n\nEnd tracking array is nil: %s", __func__);
        return std::nullopt;
    }
    std::vector<platform::Url> urls;
    for (const auto& event : *events) {
        // Several events of one type are all kept, so the in-line ad and each wrapper get their
        // own hit.
        if (!event || event->eventType != eventType || !event->eventURL) continue;
        // Escaped before parsing, as the text comes unchanged from the document; an address that
        // still does not parse is left out.
        if (auto url = platform::Url::parse(platform::percentEscape(*event->eventURL))) urls.push_back(std::move(*url));
    }
    BZ_DEBUG_LOG("\n\n\nEnd: %s", __func__);
    return urls;
}

void XVASTVideoView::trackEventWithEventType(int32_t eventType) {
    BZ_LOG_SCOPE();
    auto urls = eventURLArrayWithTrackingEventArray(VASTResponseEventTrackingArray_, eventType);
    // Only a missing or empty event list stops here; an empty set of matches still goes to the
    // tracker.
    if (!urls) return;
    const auto tracker = XAdTracker::create();
    // The slot's settings decide which stored cookies go with the hits.
    tracker->setSlotConfiguration(slotConfiguration_);
    tracker->setImpressionURLs(std::move(*urls));
    tracker->trackImpressions();
}

// The raw text of the first in-line creative, not yet interpreted; setUpPlayer hands it to the
// wrapper as it is.
XVASTText XVASTVideoView::skipOffSetFromVASTAd(const std::shared_ptr<XVASTAd>& root) {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    const auto linear = firstInlineLinear(root);
    XVASTText offset = linear ? linear->skipOffset : std::nullopt;
    if (offset) BZ_DEBUG_LOG("\n\n\nEnd as skipOffSet found: %s", __func__);
    else BZ_DEBUG_LOG("\n\n\nEnd: %s", __func__);
    return offset;
}

// Reads the same first linear record as skipOffSetFromVASTAd, so the two values belong to one
// video.
XVASTText XVASTVideoView::durationFromVASTAd(const std::shared_ptr<XVASTAd>& root) {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    const auto linear = firstInlineLinear(root);
    XVASTText duration = linear ? linear->duration : std::nullopt;
    if (duration) BZ_DEBUG_LOG("\n\n\nEnd as duration determined: %s", __func__);
    else BZ_DEBUG_LOG("\n\n\nEnd: %s", __func__);
    return duration;
}

// --- Set-up ---

void XVASTVideoView::setUpPlayer() {
    BZ_LOG_SCOPE();
    const auto keepAlive = self();
    const double screenWidth = platform::Screen::mainScreen().bounds().width();
    const platform::Rect own = frame();
    // On a screen 320 wide, a view of 320 by 480 gives an initial rectangle at y 60, 320 wide and
    // 240 high.
    const auto wrapper = XMPMoviePlayer::create(
        platform::Rect(0, screenWidth / 2 - kPlayerOffsetAboveCentre, own.width(), own.height() / 2));
    mpMoviePlayer_ = wrapper;
    wrapper->setSlotConfiguration(slotConfiguration_);
    wrapper->setCenter(center());
    wrapper->setMobileAdSubTypes(mobileAdSubTypes_);

    setBackgroundColor(platform::Color::whiteColor());
    addSubview(wrapper);

    XVASTText skipOffset = skipOffSetFromVASTAd(VASTResponse_);
    if (isInterstitialMode()) {
        wrapper->initForInterstitial();
        wrapper->setBShowSkipAdLabel(false);
    } else {
        // A preroll plays in the player the host supplied, the same one mediaTargetWidth measures.
        wrapper->initWithMoviePlayerInstance(moviePlayerInstance_);
        wrapper->setBShowSkipAdLabel(true);
    }
    wrapper->setSkipOffset(std::move(skipOffset));

    observeOrientation();

    wrapper->setSlotConfiguration(slotConfiguration_);
    wrapper->setMovieURL(movieURL_);
    // The wrapper has to know its delegate before setUp, or events raised during set-up would
    // reach nobody.
    wrapper->setDelegate(moviePlayerDelegate_);
    wrapper->setUp();
}

// One observation at a time, also when the player is set up again.
void XVASTVideoView::observeOrientation() {
    stopObservingOrientation();
    const std::weak_ptr<XVASTVideoView> weakSelf = self();
    const auto relayout = [weakSelf](const platform::Notification&) {
        if (const auto view = weakSelf.lock()) view->rotateToOrientation();
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    if (isInterstitialMode()) {
        center.addObserver(this, XAdInterstitialOrientationDidChangeNotification, nullptr, relayout);
    } else {
        platform::Device::currentDevice().beginGeneratingDeviceOrientationNotifications();
        center.addObserver(this, platform::kDeviceOrientationDidChangeNotification, nullptr, relayout);
    }
}

// Picks the notification by the current play mode, so the mode must stay the same between
// observing and stopping.
void XVASTVideoView::stopObservingOrientation() {
    platform::NotificationCenter::defaultCenter().removeObserver(
        this, isInterstitialMode() ? XAdInterstitialOrientationDidChangeNotification : platform::kDeviceOrientationDidChangeNotification);
}

// --- Play mode 4: countdown label and close control ---

platform::Rect XVASTVideoView::countdownButtonFrame() const {
    const platform::Rect f = frame();
    return {f.width() - kCountdownWidth, f.y() + kCountdownTopOffset, kCountdownWidth, kCountdownHeight};
}

// The top right corner, 50 by 50; a frame 320 wide puts it at x 270.
platform::Rect XVASTVideoView::closeButtonFrame() const {
    const platform::Rect f = frame();
    return {f.width() - kCloseButtonSide, f.y(), kCloseButtonSide, kCloseButtonSide};
}

// Works out the label's rectangle and, for a known position, also sets the text alignment of an
// existing button. A frame of 320 by 480 at the origin gives right 260, centre 130 and bottom 440,
// so a bottom label covers y 440 to 460.
platform::Rect XVASTVideoView::getCountdownTimerRect(uint64_t position) {
    const platform::Rect f = frame();
    const double x = f.x();
    const double y = f.y();
    const double right = x + f.width() - kCountdownWidth;
    const double bottom = y + f.height() - kCountdownHeight;
    // The integer division drops a half point: a width of 375 gives 187, and the label starts at
    // 157.
    const double centre = static_cast<double>(static_cast<int64_t>(x + f.width()) / 2) - kCountdownWidth / 2;
    platform::Rect rect;
    switch (position) {
        case XCountdownTimerPositionTopRight: rect = {right, y, kCountdownWidth, kCountdownHeight}; break;
        case XCountdownTimerPositionTopCenter: rect = {centre, y, kCountdownWidth, kCountdownHeight}; break;
        case XCountdownTimerPositionTopLeft: rect = {x, y, kCountdownWidth, kCountdownHeight}; break;
        case XCountdownTimerPositionBottomLeft: rect = {x, bottom, kCountdownWidth, kBottomCountdownHeight}; break;
        case XCountdownTimerPositionBottomCenter: rect = {centre, bottom, kCountdownWidth, kBottomCountdownHeight}; break;
        case XCountdownTimerPositionBottomRight: rect = {right, bottom, kCountdownWidth, kBottomCountdownHeight}; break;
        // Returns early, so an unknown position leaves the button's alignment alone.
        default: return countdownButtonFrame();
    }
    if (adCloseButton_) adCloseButton_->setContentHorizontalAlignment(countdownHorizontalAlignment(position));
    return rect;
}

void XVASTVideoView::makeCountdownLabel() {
    // Assigned before the position is computed, because getCountdownTimerRect aligns the text
    // through this member.
    adCloseButton_ = platform::Button::create(countdownButtonFrame());
    adCloseButton_->setTitleFont(platform::Font::fontWithName(kCountdownFontName, kCountdownFontSize));
    if (slotConfiguration_) adCloseButton_->setFrame(getCountdownTimerRect(slotConfiguration_->countdownTimerPosition));
    addSubview(adCloseButton_);
}

// Called with each new countdown text; the button is made on the first call and only restyled
// later. The same button turns into the close control in displayCloseButton.
void XVASTVideoView::displayCloseButtonText(const std::string& text) {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    if (!adCloseButton_) makeCountdownLabel();
    adCloseButton_->setBackgroundColor(platform::Color::white(1, kCountdownBackgroundAlpha));
    adCloseButton_->setTitleColor(platform::Color::blackColor(), platform::kControlStateNormal);
    adCloseButton_->setTitle(text, platform::kControlStateNormal);
    // Tells rotateToOrientation to place the button as a countdown.
    isCloseButtonDisplayed_ = false;
}

// Turns the countdown label into the close control, or makes the control when no countdown was
// shown.
void XVASTVideoView::displayCloseButton() {
    if (!adCloseButton_) {
        adCloseButton_ = platform::Button::create(closeButtonFrame());
        addSubview(adCloseButton_);
    }
    const auto& button = adCloseButton_;
    // An existing label still has its countdown rectangle, so the frame is set here as well.
    button->setFrame(closeButtonFrame());
    // Once only, however often the close control is asked for.
    button->removeTarget(this, platform::kControlEventTouchUpInside);
    const std::weak_ptr<XVASTVideoView> weakSelf = self();
    button->addTarget(
        weakSelf,
        [weakSelf](platform::Control&) {
            if (const auto view = weakSelf.lock()) view->closeButtonClicked();
        },
        platform::kControlEventTouchUpInside);
    button->setBackgroundColor(platform::Color::clearColor());
    // Clears the last countdown text, which would otherwise stay on top of the image.
    button->setTitle(std::string(), platform::kControlStateNormal);
    button->setBackgroundImage(XBundleManager::closeButtonImage(), platform::kControlStateNormal);
    isCloseButtonDisplayed_ = true;
    BZ_DEBUG_LOG("\n\n\nEnd: %s", __func__);
}

// Acts once per ad: a second tap, or a tap while an ad that is already over
// is being taken off the screen, neither hits skip nor dismisses again. The
// wrapper's dismissal is the one report of the end (an interstitial's
// dismissVideo, relayed as dismissVastViewController; a preroll's hand-back).
void XVASTVideoView::closeButtonClicked() {
    BZ_LOG_SCOPE();
    // The dismissal below may make the delegate drop the view, and the skip hit still has to go
    // out after it.
    const auto keepAlive = self();
    if (isAdOver()) return;
    mpMoviePlayer_->dismissAdTapped();
    // Works after the dismissal because releaseMemory leaves the event list and the slot
    // configuration untouched.
    trackEventWithEventType(XTrackingEventTypeSkip);
}

// Also true before any player has been set up. Callers may use mpMoviePlayer_ without a null check
// once this has returned false.
bool XVASTVideoView::isAdOver() const { return !mpMoviePlayer_ || !mpMoviePlayer_->isAdRunning(); }

void XVASTVideoView::rotateToOrientation() {
    BZ_LOG_SCOPE();
    if (!isInterstitialMode()) return;
    // Resized first, as both button rectangles are computed from the view's own frame.
    if (const auto parent = superview()) setFrame(parent->frame());
    if (!adCloseButton_) return;
    if (isCloseButtonDisplayed_) {
        adCloseButton_->setFrame(closeButtonFrame());
        return;
    }
    // The default place, kept only when there is no slot configuration to name another.
    adCloseButton_->setFrame(countdownButtonFrame());
    if (slotConfiguration_) adCloseButton_->setFrame(getCountdownTimerRect(slotConfiguration_->countdownTimerPosition));
}

// Ends the ad from outside: the wrapper gives up the ad, then the view lets go of its resources
// and leaves its parent. Leaving the parent may release the last other owner, hence keepAlive.
void XVASTVideoView::retire() {
    const auto keepAlive = self();
    if (const auto wrapper = mpMoviePlayer_) wrapper->abandonAd();
    releaseMemory();
    removeFromSuperview();
}

// Also runs in the destructor, so nothing here may call self(). A second call is harmless, and the
// wrapper itself is kept because isAdOver still asks it.
void XVASTVideoView::releaseMemory() {
    BZ_LOG_SCOPE();
    stopObservingOrientation();
    movieURL_.reset();
    moviePlayerInstance_.reset();
}

// --- Click-through ---

void XVASTVideoView::playerDidClickVideo(XMPMoviePlayer* /*player*/) {
    BZ_LOG_SCOPE();
    const auto keepAlive = self();
    const std::optional<platform::Url> url = clickThroughURL();
    tell(delegate_, &XVASTVidoeViewDelegate::vastVideoViewDidClickVideoWithURL, this, url);
    openUrlInBrowser(url);
}

// Goes through all in-line creatives without stopping, so the last address in the document wins:
// with A in the first creative and B in the second, B is opened.
std::optional<platform::Url> XVASTVideoView::clickThroughURL() const {
    BZ_LOG_SCOPE();
    std::optional<platform::Url> url;
    for (const auto& creative : inlineCreatives(VASTResponse_)) {
        const auto linear = linearOf(creative);
        if (!linear) continue;
        for (const auto& click : itemsOf(linear->videoClicksArray)) {
            if (click && click->clickThroughgURL) url = platform::Url::parse(*click->clickThroughgURL);
        }
    }
    return url;
}

// A preroll presents from the window's root controller, an interstitial from the controller that
// contains it. In any other mode there is none, and neither the browser nor the store sheet is
// presented.
XVASTVideoView::ViewControllerPtr XVASTVideoView::presentingController() const {
    if (mobileAdSubTypes_ == XMobileAdSubTypePreroll) return getRootViewController();
    if (isInterstitialMode()) return currentViewController();
    return nullptr;
}

bool XVASTVideoView::opensInAppBrowser() const {
    return slotConfiguration_ && slotConfiguration_->shouldOpenClickThroughURLInAppBrowser;
}

// Decides where a click goes. Unless the slot asks for the in-app browser, the address leaves the
// application at once, without the network check that openInApp makes.
void XVASTVideoView::openUrlInBrowser(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    if (!url) return;
    const auto keepAlive = self();
    // Made at the first click with an address, whichever way that click then opens, and reused
    // afterwards.
    if (!appBrowser_ && inAppBrowserOpener_) appBrowser_ = inAppBrowserOpener_(inAppBrowserDelegate_);
    const ViewControllerPtr presenter = presentingController();
    if (!opensInAppBrowser()) {
        if (platform::Application::sharedApplication().canOpenURLReportingMissingHandler(*url)) {
            leaveApplicationWith(*url);
        }
        return;
    }
    openInApp(*url, presenter);
}

// The delegate is told first, while the application is still in front.
void XVASTVideoView::leaveApplicationWith(const platform::Url& url) {
    tell(delegate_, &XVASTVidoeViewDelegate::vastVideoViewWillLeaveApplication, this);
    platform::Application::sharedApplication().openURL(url);
}

// Where the address ends up decides: the store sheet for an App Store page,
// the in-app browser for anything else (also when the check fails).
void XVASTVideoView::openInApp(const platform::Url& url, const ViewControllerPtr& presenter) {
    // Waits for the reply, so the decision is made on the address the server finally answered
    // from.
    const platform::HttpResult result = loadSynchronously(platform::HttpRequest(url.absoluteString()));
    if (result.succeeded()) {
        platform::systemLog("%s", result.response->url.c_str());
        if (const auto finalURL = platform::Url::parse(result.response->url)) {
            if (showStoreSheetFor(*finalURL, presenter)) return;
        }
    }
    // From here on the original address is used again; the final one served only to recognise the
    // store.
    if (!platform::Application::sharedApplication().canOpenURLReportingMissingHandler(url)) return;
    if (!appBrowser_) {
        // Nobody supplied a browser: the page opens outside the app instead.
        leaveApplicationWith(url);
        return;
    }
    showInAppBrowser(url, presenter);
}

// True when the store sheet takes the click.
bool XVASTVideoView::showStoreSheetFor(const platform::Url& finalURL, const ViewControllerPtr& presenter) {
    if (!isAppStoreHost(finalURL.host()) || !storeSheetAvailable()) return false;
    const auto item = XAppStoreItemIdentifier(finalURL.absoluteString());
    if (!item) {
        platform::systemLog("ZelSDK: %s error: couldn't locate id.", finalURL.host().value_or("(null)").c_str());
        return false;
    }
    BZ_DEBUG_LOG("AppId: %ld", static_cast<long>(*item));
    const auto sheet = platform::StoreProductViewController::create();
    // Loading starts before the presentation, which gives the product the length of the delay to
    // arrive.
    sheet->loadProductWithParameters({{platform::kStoreProductParameterITunesItemIdentifier, *item}});
    sheet->setDelegate(storeSheetDelegate_);
    const std::weak_ptr<XVASTVideoView> weakSelf = self();
    const std::weak_ptr<platform::ViewController> weakPresenter = presenter;
    // The task holds the sheet strongly, since nothing else here keeps it during the delay. The
    // presenter is held weakly and may be gone by then, in which case nothing is shown.
    platform::RunLoop::main().postDelayed(kStoreSheetDelay, weakSelf, [weakSelf, weakPresenter, sheet] {
        if (const auto view = weakSelf.lock()) view->loadAfterADelayWithData({weakPresenter.lock(), sheet});
    });
    return true;
}

void XVASTVideoView::showInAppBrowser(const platform::Url& url, const ViewControllerPtr& presenter) {
    const std::shared_ptr<XVASTInAppBrowser> browser = appBrowser_;
    if (presenter) presenter->presentViewController(browser->viewController(), true, nullptr);
    // Follows the presentation because a browser that is not yet presented only stores the
    // address.
    browser->setURL(url);
    // XInAppBrowserClose makes the same version check to bring the status bar back, so the two
    // must stay in step.
    if (systemVersionIs(kStatusBarSystemVersion)) {
        platform::Application::sharedApplication().setStatusBarHidden(true, platform::kStatusBarAnimationFade);
    }
    tell(delegate_, &XVASTVidoeViewDelegate::vastVideoViewWillOpenInAppBrowser, this);
}

// Expects the presenter first and the sheet second; if either is missing, the click ends without a
// sheet.
void XVASTVideoView::loadAfterADelayWithData(const std::vector<ViewControllerPtr>& data) {
    BZ_LOG_SCOPE();
    if (data.size() < 2 || !data[0] || !data[1]) return;
    data[0]->presentViewController(data[1], true, nullptr);
}

// The sheet is dismissed first, so that the video closes or resumes once nothing is being
// presented over it.
void XVASTVideoView::productViewControllerDidFinish(const std::shared_ptr<platform::StoreProductViewController>& sheet) {
    BZ_LOG_SCOPE();
    const auto keepAlive = self();
    if (sheet) sheet->dismissViewControllerAnimated(true, nullptr);
    closeOrResumeAfterClickThrough();
}

// Back from the browser or the sheet: a paused or stopped video closes, or
// plays on when the slot keeps it. An ad that ended meanwhile (a memory
// warning, a long lock) is left alone in both play modes: a preroll's player
// is the host's, never dropped, and now holds the host's own content.
void XVASTVideoView::closeOrResumeAfterClickThrough() {
    if (isAdOver()) return;
    const MoviePlayerPtr player = mpMoviePlayer_->moviePlayerController();
    if (!player) return;
    const int state = player->playbackState();
    // A video in any other state, such as one already playing, needs neither closing nor resuming.
    if (state != platform::kMoviePlaybackStatePaused && state != platform::kMoviePlaybackStateStopped) return;
    if (slotConfiguration_ && slotConfiguration_->dismissVideoOnClickThrough) {
        // Takes the same path as a tap on the close control, so the skip event is tracked here
        // too.
        closeButtonClicked();
        return;
    }
    const std::weak_ptr<platform::MoviePlayerController> weakPlayer = player;
    // Posted rather than called, so play runs after the current callback has returned; the weak
    // reference lets the player disappear before that.
    platform::RunLoop::main().post([weakPlayer] {
        if (const auto resumed = weakPlayer.lock()) resumed->play();
    });
}

// The browser has already dismissed itself when this arrives. The video is dealt with before the
// delegate is told, and keepAlive covers the case where closing it drops the view.
void XVASTVideoView::XInAppBrowserClose() {
    BZ_LOG_SCOPE();
    const auto keepAlive = self();
    if (systemVersionIs(kStatusBarSystemVersion)) {
        platform::Application::sharedApplication().setStatusBarHidden(false, platform::kStatusBarAnimationFade);
    }
    closeOrResumeAfterClickThrough();
    tellDidCloseInAppBrowser();
}

void XVASTVideoView::XInAppBrowserWillLeaveApplication() {
    BZ_LOG_SCOPE();
    tell(delegate_, &XVASTVidoeViewDelegate::vastVideoViewWillLeaveApplication, this);
}

// The failure is only logged; neither the delegate nor the video is affected.
void XVASTVideoView::XInAppBrowserDidFailLoadWithError(const platform::Error& /*error*/) { BZ_LOG_SCOPE(); }

void XVASTVideoView::tellDidCloseInAppBrowser() {
    tell(delegate_, &XVASTVidoeViewDelegate::vastVideoViewDidCloseInAppBrowser, this);
}

// Dismisses the browser on the wrapper's request, and the delegate hears of it only when the
// dismissal has completed. Unlike XInAppBrowserClose, this neither closes nor resumes the video.
// Without a browser or a controller nothing is reported.
void XVASTVideoView::closeInAppBrowser() {
    BZ_LOG_SCOPE();
    const std::shared_ptr<XVASTInAppBrowser> browser = appBrowser_;
    const ViewControllerPtr controller = browser ? browser->viewController() : nullptr;
    if (!controller) return;
    const std::weak_ptr<XVASTVideoView> weakSelf = self();
    controller->dismissViewControllerAnimated(true, [weakSelf] {
        if (const auto view = weakSelf.lock()) view->tellDidCloseInAppBrowser();
    });
}

// Tries the view's own window, then the application's first window, then its key window, and moves
// on whenever one has no root controller. The result may still be null.
XVASTVideoView::ViewControllerPtr XVASTVideoView::getRootViewController() const {
    BZ_LOG_SCOPE();
    if (const auto own = window()) {
        if (auto root = own->rootViewController()) return root;
    }
    auto& application = platform::Application::sharedApplication();
    const auto windows = application.windows();
    if (!windows.empty() && windows.front()) {
        if (auto root = windows.front()->rootViewController()) return root;
    }
    const auto key = application.keyWindow();
    return key ? key->rootViewController() : nullptr;
}

// Climbs the responder chain and returns the nearest controller above the view. A view that is not
// inside any controller gets null.
XVASTVideoView::ViewControllerPtr XVASTVideoView::currentViewController() const {
    BZ_DEBUG_LOG("\n\n\nStart: %s", __func__);
    for (std::shared_ptr<platform::Responder> next = nextResponder(); next; next = next->nextResponder()) {
        if (auto controller = std::dynamic_pointer_cast<platform::ViewController>(next)) {
            BZ_DEBUG_LOG("\n\n\nEnd as ViewController found: %s", __func__);
            return controller;
        }
    }
    BZ_DEBUG_LOG("\n\n\nEnd: %s", __func__);
    return nullptr;
}

// Opens the address outside the application directly, without the delegate report that
// leaveApplicationWith makes. A missing address or one no application can open is ignored.
void XVASTVideoView::openBrowserWithURL(const std::optional<platform::Url>& url) {
    BZ_LOG_SCOPE();
    auto& application = platform::Application::sharedApplication();
    if (url && application.canOpenURLReportingMissingHandler(*url)) application.openURL(*url);
}

}  // namespace brontalzel
