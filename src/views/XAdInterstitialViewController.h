#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/ui/ViewController.h"
#include "views/XAdInterstitialViewControllerDelegate.h"

namespace brontalzel {

namespace platform {
class Button;
class WebView;
}  // namespace platform

class ActivityIndicator;
class XAdManager;
class XAdView;
struct XAdManagerDelegate;
struct XAdSlotConfiguration;
struct XAdViewDelegate;
struct XAdViewOnlyForSubClassEyesDelegate;
struct XMRAIDExpandProperties;
struct XMRAIDOrientationProperties;

// The public full-screen ad. The host creates one, sets its delegate (and,
// if it wishes, its slot settings) and loads; the controller builds one
// full-screen interstitial ad view, loads through it and turns what the ad
// view reports into the host's callbacks. It never presents itself: the host
// presents it when it hears that the ad loaded. It dismisses itself on its
// close button, when the rich-media ad closes itself, when a video ad ends,
// on a memory warning and one second after a failed load.
//
// While it shows an ad it answers the platform's rotation questions from the
// orientation rules the ad set, tells the ad's views when it turns (the
// "XAdInterstitialOrientationDidChange" notification) and keeps a native
// close button on top unless the ad draws its own.
//
// Main thread only.
class XAdInterstitialViewController : public platform::ViewController {
public:
    using WebViewPtr = std::shared_ptr<platform::WebView>;
    using Parameters = XClickToActionParameters;

    static std::shared_ptr<XAdInterstitialViewController> create();
    ~XAdInterstitialViewController() override;

    std::shared_ptr<XAdInterstitialViewController> sharedInterstitialController() {
        return std::static_pointer_cast<XAdInterstitialViewController>(shared_from_this());
    }

    // "Ver 2.2.3", the ad view's text.
    static std::string brontalZelSDKVersion();

    // --- Loading (through the ad view; a missing text is the empty one) ---
    // Sets the view up on first use and puts the ad view back in front of it.
    // Does nothing once the ad view has been released.
    void loadWithDomainName(const std::optional<std::string>& domainName, const std::optional<std::string>& pageName,
                            const std::optional<std::string>& adPosition, const std::optional<std::string>& keywords,
                            const std::optional<std::string>& queryString);
    void loadWithDomainNamePageNameAdPositionKeywords(const std::optional<std::string>& domainName,
                                                      const std::optional<std::string>& pageName,
                                                      const std::optional<std::string>& adPosition,
                                                      const std::optional<std::string>& keywords);
    void loadWithDomainNamePageNameAdPositionQueryString(const std::optional<std::string>& domainName,
                                                         const std::optional<std::string>& pageName,
                                                         const std::optional<std::string>& adPosition,
                                                         const std::optional<std::string>& queryString);
    void loadWithDomainName(const std::optional<std::string>& domainName, const std::optional<std::string>& pageName,
                            const std::optional<std::string>& adPosition);

    // Runs a click-to-action the host declined earlier, with the code and
    // parameters it was offered.
    void performClickToAction(unsigned actionType, const Parameters& parameters);

    // Stops a playing video and drops the ad view, the slot settings and the
    // orientation rules; the delegate and the close button stay. The
    // controller then loads nothing more.
    void releaseMemory();

    // --- View controller hooks ---
    // Builds the full-screen ad view, unless the controller is being
    // dismissed.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Dismisses; once gone, releases everything and tells the host.
    void didReceiveMemoryWarning() override;
    bool prefersStatusBarHidden() const override;

    // --- Rotation: by the ad's orientation rules; a video always turns ---
    bool shouldAutorotate() override;
    unsigned supportedInterfaceOrientations() override;
    int preferredInterfaceOrientationForPresentation() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    // The ad hears its new layout.
    void didRotateFromInterfaceOrientation(int fromOrientation) override;
    // Leaves the screen and comes back at once, both without animation, so
    // that the rotation answers are asked again.
    void forceRotateToInterfaceOrientation();

    // --- What the ad view tells the controller, as its delegate ---
    void xAdViewDidLoad(XAdView* adView);
    // A cancelled load (-999) is dropped; any other failure reaches the host
    // at once and dismisses the controller one second later.
    void xAdViewDidFailWithError(XAdView* adView, std::optional<platform::Error> error);
    // Asks the host; a rendered ad gets the close button whatever it answers.
    bool xAdViewShouldDisplayAdOnWebViewFinishRender(XAdView* adView, WebViewPtr webView);
    // A video interstitial ended or was closed.
    void interstitialAdDismissed(XAdView* adView);
    void xAdViewDidDismissOnMemoryWarning(XAdView* adView);
    void xAdViewDidClickOnAd(XAdView* adView);
    void xAdViewDidExitFullScreen(XAdView* adView);
    void xAdViewDidEnterFullScreen(XAdView* adView);
    void xAdViewDidSkipVideo(XAdView* adView, double seconds);
    void xAdViewDidFinishQuartile(XAdView* adView, int quartile);
    void xAdViewDidPauseVideo(XAdView* adView, double seconds);
    void xAdViewDidResume(XAdView* adView, double seconds);
    void xAdViewDidRewind(XAdView* adView);
    void xAdViewWillCloseInAppBrowser(XAdView* adView);
    void xAdViewWillOpenInInAppBrowser(XAdView* adView);
    // Forgets the close button (it stays on screen), then tells the host.
    void xAdViewWillLeaveApplication(XAdView* adView);
    bool xAdViewShouldHandleClickToActionParameters(XAdView* adView, unsigned actionType,
                                                    const Parameters& parameters);
    void xAdViewShouldHandleCustomURL(XAdView* adView, platform::Url url);
    void xAdViewHandleInstreamHTMLAdRequest(XAdView* adView, std::string html);

    // --- What only a hosting controller hears from its ad view ---
    // The rich-media ad closed itself.
    void XInterstitialAdDidClose(XAdView* adView);
    // The ad's custom-close wish: the native button turns invisible, or
    // appears.
    void expandPropertiesChnaged(const XMRAIDExpandProperties& properties);
    // The rules apply the next time the platform asks.
    void setOrientationPropertiesWith(const XMRAIDOrientationProperties& properties);
    // The host implements its load callback.
    bool isRequiredDelegateImplementedByPublisher() const;

    // --- Declared for hosts; nothing in the library sends these ---
    void adManagerDidLoad(XAdManager* manager);
    void adManagerDidFailWithError(std::optional<platform::Error> error);
    void xAdViewDidReceiveNoAd(XAdView* adView);
    // Of the controller's own sub-type, which nothing sets.
    bool isMRAID() const;

    // --- Dismissal and close button ---
    // The close button's action: the ad is hidden, taken off the view and
    // the controller dismissed.
    void closeInterstitialAd();
    // Dismisses, animated; the error is not read.
    void dismissViewControllerWithError(const std::optional<platform::Error>& error);
    // The imaged button, for a rich-media ad, unless one is held or the ad
    // draws its own.
    void addCloseButton();
    // An invisible tap area at the same place, for a rich-media ad.
    void addCloseButtonWithoutImage();
    // The imaged button for anything but a video, added every time.
    void addCloseButtonForRedirect();

    // --- The protocol objects the controller hands out (held weakly) ---
    const std::shared_ptr<XAdViewDelegate>& adViewDelegate() const { return adViewDelegate_; }
    const std::shared_ptr<XAdViewOnlyForSubClassEyesDelegate>& subClassEyesDelegate() const {
        return subClassEyesDelegate_;
    }
    const std::shared_ptr<XAdManagerDelegate>& adManagerDelegate() const { return adManagerDelegate_; }

    // --- Properties ---
    std::shared_ptr<XAdInterstitialViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XAdInterstitialViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Handed to the ad view at each load; none unless the host sets it.
    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration() const { return slotConfiguration_; }
    void setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
        slotConfiguration_ = std::move(configuration);
    }
    const std::shared_ptr<XAdView>& xadView() const { return xadView_; }
    void setXadView(std::shared_ptr<XAdView> view) { xadView_ = std::move(view); }
    // The ad draws its own close control.
    bool useCustomClose() const { return useCustomClose_; }
    void setUseCustomClose(bool value) { useCustomClose_ = value; }
    const std::shared_ptr<platform::Button>& closeButton() const { return closeButton_; }
    void setCloseButton(std::shared_ptr<platform::Button> button) { closeButton_ = std::move(button); }
    // The orientation rules of the ad shown; none after releaseMemory.
    const std::shared_ptr<XMRAIDOrientationProperties>& orientationProp() const { return orientationProp_; }
    void setOrientationProp(std::shared_ptr<XMRAIDOrientationProperties> properties) {
        orientationProp_ = std::move(properties);
    }
    // The interface orientation when the view last disappeared.
    int orientationWhileLeaving() const { return orientationWhileLeaving_; }
    void setOrientationWhileLeaving(int orientation) { orientationWhileLeaving_ = orientation; }
    // Shown while loading when the host sets one; the library makes none.
    const std::shared_ptr<ActivityIndicator>& activityindicator() const { return activityindicator_; }
    void setActivityindicator(std::shared_ptr<ActivityIndicator> indicator) {
        activityindicator_ = std::move(indicator);
    }
    // Declared for hosts; the library neither fills nor reads them.
    bool isVastInterestitial() const { return isVastInterestitial_; }
    void setIsVastInterestitial(bool value) { isVastInterestitial_ = value; }
    const std::shared_ptr<XAdManager>& adManager() const { return adManager_; }
    void setAdManager(std::shared_ptr<XAdManager> manager) { adManager_ = std::move(manager); }
    int32_t mobileAdSubTypes() const { return mobileAdSubTypes_; }
    void setMobileAdSubTypes(int32_t subType) { mobileAdSubTypes_ = subType; }
    const std::shared_ptr<platform::ViewController>& viewController() const { return viewController_; }
    void setViewController(std::shared_ptr<platform::ViewController> controller) {
        viewController_ = std::move(controller);
    }

private:
    XAdInterstitialViewController();
    void makeProtocolObjects();

    template <class Operation, class... Arguments>
    void tellHost(Operation XAdInterstitialViewControllerDelegate::*operation, Arguments&&... arguments);
    void tellHostOfMemoryWarningDismissal();
    void showStatusBar();
    void removeEverySubview();
    void stopVideo();
    int32_t adSubType() const;
    bool isVideoInterstitial() const;
    void fitAdViewAndPostOrientation();
    void postOrientationDidChange();
    std::shared_ptr<platform::Button> makeCloseButton(bool withImage);
    // What a failed load does a moment later (its dismissal); a new load
    // cancels what is still pending, so the next ad is not dismissed with it.
    void afterFailedLoad(double seconds, std::function<void(XAdInterstitialViewController&)> action);
    void cancelFailedLoadActions();

    bool isFirstMRAIDAd_ = false;
    bool isVastInterestitial_ = false;
    bool useCustomClose_ = false;
    std::shared_ptr<XAdView> xadView_;
    std::shared_ptr<ActivityIndicator> activityindicator_;
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
    std::shared_ptr<platform::Button> closeButton_;
    std::weak_ptr<XAdInterstitialViewControllerDelegate> delegate_;
    std::shared_ptr<XAdManager> adManager_;
    std::shared_ptr<XMRAIDOrientationProperties> orientationProp_;
    int32_t mobileAdSubTypes_ = 0;
    std::shared_ptr<platform::ViewController> viewController_;
    int orientationWhileLeaving_ = 0;
    std::vector<uint64_t> failedLoadActions_;

    std::shared_ptr<XAdViewDelegate> adViewDelegate_;
    std::shared_ptr<XAdViewOnlyForSubClassEyesDelegate> subClassEyesDelegate_;
    std::shared_ptr<XAdManagerDelegate> adManagerDelegate_;
};

}  // namespace brontalzel
