#pragma once

#include "delivery/XAdManagerAdView.h"
#include "delivery/XAdManagerDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel {

namespace platform {
class MoviePlayerController;
class WebView;
}  // namespace platform

class XAdManagerRenderer;
class XAdTracker;
class XServerCommunicator;
struct XServerCommunicatorDelegate;
struct XAdInfo;
struct XAdSlotConfiguration;

// The controller of one load of one ad view: builds the ad request, sends it
// through its own communicator, follows a redirect (one per load), decides
// what kind of ad each answer holds, hands it to a renderer, fires the ad
// server's impression and reports empty answers and failures to its delegate.
//
// Main thread only. Every entry point keeps the manager alive until it
// returns, so the ad view may drop or reload it from inside any callback.
class XAdManager : public std::enable_shared_from_this<XAdManager> {
public:
    static std::shared_ptr<XAdManager> create(std::weak_ptr<XAdManagerAdView> adView,
                                              std::weak_ptr<XAdManagerDelegate> delegate);
    // A manager without an ad view.
    static std::shared_ptr<XAdManager> create(std::weak_ptr<XAdManagerDelegate> delegate);
    ~XAdManager();

    XAdManager(const XAdManager&) = delete;
    XAdManager& operator=(const XAdManager&) = delete;

    // Sends the ad request: "sdkl" when the slot requires real-time bidding,
    // else "sdk". Any text may be empty. The answer comes back through the
    // communicator.
    void loadAdWithDomainName(const std::string& domainName, const std::string& pageName,
                              const std::string& adPosition, const std::string& keywords,
                              const std::string& queryString);

    // --- The communicator's delegate operations (main thread) ---
    // The dispatcher: one answer of this manager's communicator.
    void serverCommunicatorDidReceiveAdInfo(XServerCommunicator* communicator, std::shared_ptr<XAdInfo> adInfo);
    // 306: nothing; 1001: an empty ad; anything else, no error included,
    // passed on as received.
    void serverCommunicatorDidFailWithError(XServerCommunicator* communicator, std::optional<platform::Error> error);
    void serverCommunicatorDidReceiveEmptyAd(XServerCommunicator* communicator);

    // --- Renderer hand-offs ---
    // Each writes what the ad view must know (kind, registrations) and asks
    // the renderer to put the ad on screen; an image or HTML ad then asks the
    // delegate for its refresh decision.
    // An image named by an ordinary answer: its "FileUrl", its "ClkUrl".
    void loadImageAdTypeWithAdInfo(const std::shared_ptr<XAdInfo>& adInfo);
    // An image reached by a redirect: `url` is the redirect request's own;
    // the click-through is the load's carried click URL.
    void loadImageAdTypeWithURL(const std::optional<platform::Url>& url);
    // A VAST video ad read from the record's text.
    void loadVastAdWithAdInfo(const std::shared_ptr<XAdInfo>& adInfo);
    // With the manager's current base URL.
    void loadRichMediaAdWithAdInfo(const std::shared_ptr<XAdInfo>& adInfo, const std::optional<std::string>& html);
    // HTML or MRAID in a web view; for an instream slot, the HTML goes to the
    // host instead; the server's empty marker is reported as no ad.
    void loadRichMediaAdWithAdInfo(const std::shared_ptr<XAdInfo>& adInfo, const std::optional<std::string>& html,
                                   const std::optional<platform::Url>& baseUrl);

    // The HTML with a 1x1 image of the carried impression URL appended, when
    // the load carries one; else the HTML unchanged.
    std::optional<std::string> getHTMLWithImpressionURLEmbeddedInImage(const std::optional<std::string>& html) const;
    // The ad server's empty marker: one link around one image whose source
    // names "/default/empty.gif" (once or twice), in any case.
    static bool isEmptyGifString(const std::optional<std::string>& html);
    // Error 1002 "empty.gif file response received.".
    void sendFailDelegateForEmptyGif();

    // --- For the renderers ---
    // Sends the failure when the delegate implements it.
    void reportFailure(std::optional<platform::Error> error);
    // Fires the URLs through the tracker of the current answer, with the
    // manager's slot settings (a video ad's own impressions).
    void trackImpressionURLs(std::vector<platform::Url> urls);

    // --- Relays of the video view's reports (the sender is not passed on) ---
    void dismissVastViewController();
    void dismissVastViewControllerOnMemoryWarning();
    // Nothing in the library calls it.
    void dismissVastInterstitialView();
    void vastVideoAdDidLoad();
    void vastVideoViewDidClickVideoWithURL(std::optional<platform::Url> url);
    void vastVideoViewDismissOnMemoryWarning();
    // Carries the host's own player.
    void prerollDidFinishWithPlayer(std::shared_ptr<platform::MoviePlayerController> player);
    void vastVideoViewDidPauseVideo(double time);
    void vastVideoViewDidResume(double time);
    void vastVideoViewDidSkipVideo(double time);
    void vastVideoViewDidFinishQuartile(int32_t quartile);
    void VASTVideoViewDidEnterFullScreen();
    void VASTVideoViewDidExitFullScreen();
    void vastVideoViewDidRewind();
    void vastVideoViewWillOpenInAppBrowser();
    void vastVideoViewWillLeaveApplication();
    void vastVideoViewDidCloseInAppBrowser();
    // Tells the delegate the preroll is over, with the player, when it hears
    // failures; the error is not passed on.
    void playerDidFinishWithErrorWithPlayer(const platform::Error& error,
                                            std::shared_ptr<platform::MoviePlayerController> player);

    // --- Relays of the web view agent's reports ---
    void webViewAgentDidFinishLoad();
    void webViewAgentDidFailWithError(const platform::Error& error);
    void webViewAgentDidExpandAdToFrame(platform::Rect frame);
    void webViewAgentDidCollapseAdToFrame(platform::Rect frame);
    // The render permission: the delegate's answer (yes when it does not
    // answer); yes also fires the load's carried impression URL.
    bool webViewDidFinishRender(const std::shared_ptr<platform::WebView>& webView);
    void webViewOpenCustomURL(const platform::Url& url);

    // --- Relays of the image banner view's reports ---
    void xStandardBannerAdDidLoad();
    void xStandardBannerAdDidFailWithErrorBannerView(const platform::Error& error);

    // No value: nil, or "(null)" in any case. The empty text and "<null>"
    // are values.
    static bool isNilString(const std::optional<std::string>& text);

    // --- Properties ---
    std::shared_ptr<XAdManagerAdView> adView() const { return adView_.lock(); }
    void setAdView(std::weak_ptr<XAdManagerAdView> adView) { adView_ = std::move(adView); }
    std::shared_ptr<XAdManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XAdManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration() const { return slotConfiguration_; }
    // Keeps the object held when it is the same one.
    void setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration);
    const std::shared_ptr<XServerCommunicator>& serverCommunicator() const { return serverCommunicator_; }
    // The host's own player for a preroll slot.
    const std::shared_ptr<platform::MoviePlayerController>& moviePlayerInstance() const { return moviePlayerInstance_; }
    void setMoviePlayerInstance(std::shared_ptr<platform::MoviePlayerController> player) {
        moviePlayerInstance_ = std::move(player);
    }
    // Set once this load followed a redirect; cleared by the next load.
    bool isRequestRedirected() const { return isRequestRedirected_; }
    void setIsRequestRedirected(bool redirected) { isRequestRedirected_ = redirected; }
    // The file URL of the last answer that carried one; kept across loads.
    const std::optional<platform::Url>& baseUrl() const { return baseUrl_; }
    void setBaseUrl(std::optional<platform::Url> url) { baseUrl_ = std::move(url); }
    bool isVastInterestitial() const { return isVastInterestitial_; }
    void setIsVastInterestitial(bool value) { isVastInterestitial_ = value; }
    // Where the renderers live; without one nothing is shown.
    const std::shared_ptr<XAdManagerRenderer>& renderer() const { return renderer_; }
    void setRenderer(std::shared_ptr<XAdManagerRenderer> renderer) { renderer_ = std::move(renderer); }

    // For the renderers: the click and impression URLs carried from the
    // first answer of a load to its redirect answer, and the tracker of the
    // last answer.
    const std::optional<std::string>& carriedClickThroughURL() const { return clickThroughURL_; }
    const std::optional<std::string>& carriedImpressionTrackingURL() const { return impressionTrackingURL_; }
    const std::shared_ptr<XAdTracker>& tracker() const { return tracker_; }

private:
    XAdManager(std::weak_ptr<XAdManagerAdView> adView, std::weak_ptr<XAdManagerDelegate> delegate);
    void makeCommunicator();

    // Dispatch, in the order the dispatcher runs it.
    void beginResponse();
    void takeCarriedValues(XAdInfo& adInfo);
    void dispatchRealTimeBiddingAnswer(const std::shared_ptr<XAdInfo>& adInfo, XServerCommunicator* communicator);
    void dispatchOrdinaryAnswer(const std::shared_ptr<XAdInfo>& adInfo, XServerCommunicator* communicator);
    void dispatchRedirectAnswer(const std::shared_ptr<XAdInfo>& adInfo);
    void dispatchAnswerToRedirectRequest(const std::shared_ptr<XAdInfo>& adInfo);
    void closeResponse(const std::shared_ptr<XAdInfo>& adInfo);

    // The classifier of ordinary answers.
    void processResponseSuccessWithAdInfo(const std::shared_ptr<XAdInfo>& adInfo, XServerCommunicator* communicator);
    void startClientSideMediation(const XAdInfo& adInfo);

    void loadAdWithRedirectURL(const std::string& fileURL);
    void loadURL(const std::optional<platform::Url>& url, const std::string& text);
    void showRedirectImage(const XAdInfo& adInfo);
    void showRedirectHTML(const std::shared_ptr<XAdInfo>& adInfo, const std::optional<std::string>& html);
    void reportRedirectEmptyAd();
    void setRedirectSubType(XMobileAdSubType bannerSubType);
    void setMRAIDNotifications();
    void setSubType(XMobileAdSubType subType);
    bool isInterstitial() const;
    bool canPlayVideo() const;
    void processImpressionTracking(const std::optional<std::string>& text);

    bool delegateImplementsEmptyAd() const;
    void reportEmptyAd();
    // The delegate operation, when the delegate implements it, with the
    // manager kept alive for the call.
    template <typename Operation, typename... Arguments>
    void tellDelegate(Operation XAdManagerDelegate::*operation, Arguments&&... arguments);

    // Parts of the hand-offs.
    void showImage(const std::optional<platform::Url>& imageURL, const std::optional<platform::Url>& clickThroughURL);
    void handInstreamHTMLToHost(const std::optional<std::string>& html);
    void setRichMediaSubType();
    void observeForegroundThenOrientation();

    std::weak_ptr<XAdManagerAdView> adView_;
    std::weak_ptr<XAdManagerDelegate> delegate_;
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
    std::shared_ptr<XServerCommunicatorDelegate> communicatorDelegate_;
    std::shared_ptr<XServerCommunicator> serverCommunicator_;
    std::shared_ptr<platform::MoviePlayerController> moviePlayerInstance_;
    std::shared_ptr<XAdManagerRenderer> renderer_;
    std::optional<platform::Url> baseUrl_;
    bool isRequestRedirected_ = false;
    bool isVastInterestitial_ = false;

    std::optional<std::string> clickThroughURL_;
    std::optional<std::string> impressionTrackingURL_;
    std::shared_ptr<XAdTracker> tracker_;

    // Per answer, cleared when the dispatcher starts on it.
    bool isUseCaseHandled_ = false;
    bool isWaitingForCompletion_ = false;
    bool isMediationUseCase_ = false;
    bool startedRedirectRequest_ = false;   // this answer sent the load's redirect request
    bool refusedFurtherRedirect_ = false;   // this answer asked for a second redirect
    bool reportedRedirectEmptyAd_ = false;  // this answer was reported as an empty redirect
    bool reportedEmptyMarker_ = false;      // this answer was the server's empty marker
};

}  // namespace brontalzel
