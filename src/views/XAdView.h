#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/XAdManagerAdView.h"
#include "delivery/XMobileAdSubType.h"
#include "delivery/XMobileAdType.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"
#include "richmedia/XMRAIDState.h"
#include "richmedia/XPlacementType.h"
#include "richmedia/XWebViewAgentAdView.h"
#include "views/XAdViewDelegate.h"
#include "views/XAdViewOnlyForSubClassEyesDelegate.h"

namespace brontalzel {

namespace platform {
class ActivityIndicatorView;
class Button;
class Control;
class EventEditViewController;
class MoviePlayerController;
class MoviePlayerViewController;
struct EventEditViewDelegate;
struct MailComposeViewControllerDelegate;
struct MessageComposeViewControllerDelegate;
class Timer;
class ViewController;
class WebView;
class Window;
struct Notification;
class StoreProductViewController;
struct StoreProductViewControllerDelegate;
}  // namespace platform

enum class XAdErrorMessage;
class XAdManager;
class XExpandedViewController;
class XInAppBrowser;
class XMRAIDEventEmitter;
struct XAdManagerDelegate;
struct XAdSlotConfiguration;
struct XExpandedViewControllerDelegate;
struct XInAppBrowserDelegate;
struct XMediationInterfaceDelegate;

// The public ad view: one ad slot the host places in its own views (or that
// the interstitial controller builds full screen). Each load call makes a new
// ad manager that the view owns and hears; refreshes reuse it. A banner then
// runs on its own: a refresh timer reloads it, losing the network stops the
// timer and regaining it reloads, going to the background tears the ad down
// and coming back loads anew.
//
// Main thread only, except the device-lock event, which may arrive on any
// thread and is handed to the main thread.
class XAdView : public platform::View, public XAdManagerAdView, public XWebViewAgentAdView {
public:
    static std::shared_ptr<XAdView> create(const platform::Rect& frame = {});
    ~XAdView() override;

    std::shared_ptr<XAdView> sharedAdView() { return std::static_pointer_cast<XAdView>(shared_from_this()); }

    // "Ver 2.2.3".
    static std::string brontalZelSDKVersion();

    // --- Loading (a missing text is stored as the empty one) ---
    void loadWithDomainName(const std::optional<std::string>& domainName, const std::optional<std::string>& pageName,
                            const std::optional<std::string>& adPosition, const std::optional<std::string>& keywords,
                            const std::optional<std::string>& queryString);
    void loadWithDomainNamePageNameAdPositionQueryString(const std::optional<std::string>& domainName,
                                                         const std::optional<std::string>& pageName,
                                                         const std::optional<std::string>& adPosition,
                                                         const std::optional<std::string>& queryString);
    void loadWithDomainNamePageNameAdPositionKeywords(const std::optional<std::string>& domainName,
                                                      const std::optional<std::string>& pageName,
                                                      const std::optional<std::string>& adPosition,
                                                      const std::optional<std::string>& keywords);
    void loadWithDomainName(const std::optional<std::string>& domainName, const std::optional<std::string>& pageName,
                            const std::optional<std::string>& adPosition);

    // The load gate: the held manager loads the stored parameters unless the
    // ad is expanded or resized, or the view is not visible and this is not a
    // first request.
    void loadAd();
    // The refresh decision: stops the timer where no timer may run, starts
    // (and fires at once) a new one where one may. One decision fires at most
    // once, also when the load it starts fails before it returns.
    void refreshAd();
    // The timer's action: loads unless the next request counts as a first one.
    void loadAdWithParameters();
    // An image or HTML kind (sub-types 1, 2, 3, 6, 7 and 8).
    bool isMRAID() const;
    // Tears the content down: subviews, presented controllers, browser,
    // connectivity observation, timer and manager. The view can load again.
    void releaseMemory();
    // Lays the view out and pushes the rich-media layout for the current state.
    void manipulateScreenSize();

    // --- What the ad manager asks of the view ---
    void setOrientationNotification() override;
    void setEnterForegroundNotification() override;
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration() const override { return slotConfiguration_; }
    XMobileAdType mobileAdTypes() const override { return mobileAdTypes_; }
    XMobileAdSubType mobileAdSubTypes() const override { return mobileAdSubTypes_; }
    void setMobileAdSubTypes(XMobileAdSubType subType) override { mobileAdSubTypes_ = subType; }

    // --- What the web view agent asks of the view ---
    std::shared_ptr<platform::View> adHostView() override { return sharedView(); }
    XPlacementType placementType() const override { return placementType_; }
    // The page's commands to its container. The view adopts the page's
    // emitter on "init"; every later statement goes to the ad's web view.
    void handleInitMRAIDAdWithWebView(const AgentPtr& agent, const std::shared_ptr<XMRAIDEventEmitter>& emitter) override;
    // Moves the web view into the full-screen container and presents it.
    // Refused (false, nothing changed, the host told nothing) while the ad is
    // expanded or hidden, or when there is no controller to present from.
    bool expandToFrame(const platform::Rect& frame, bool isCustomClose, bool isOrientationAllowed,
                       const AgentPtr& agent) override;
    // Puts an expanded or resized ad back into the view; an interstitial's
    // close goes to its hosting controller. False when nothing could be
    // closed: loading or hidden, or an interstitial without its controller.
    bool collapseToFrame(const platform::Rect& frame) override;
    void setExpandPropertiesWithDict(const XMRAIDExpandProperties& properties) override;
    void setOrientationPropertiesWith(const XMRAIDOrientationProperties& properties, const AgentPtr& agent) override;
    void updateCurrentPositionOfWebView(const AgentPtr& agent) override;
    // Lays the ad over the owning controller's view at an offset from the
    // view; a refusal is reported into the page as an error of "resize".
    void resizeAd(const std::optional<XMRAIDResizeProperties>& properties) override;

    // --- The view's answers to its ad manager ---
    // Made once; the managers hold it weakly.
    const std::shared_ptr<XAdManagerDelegate>& adManagerDelegate() const { return adManagerDelegate_; }
    // Marks the load done and tells the host, unless a mediated load of this
    // load failed already (then only the background image is painted).
    void adManagerDidLoad();
    // Error 1002 to the host, or the preroll's end with the host's player.
    void adManagerDidReceiveEmptyAd();
    // Tries mediation when it is switched on; reports the failure unless a
    // mediated load failed meanwhile, then decides on the refresh timer.
    void adManagerDidFailWithError(std::optional<platform::Error> error);
    // The host's answer whether the rendered HTML ad may be shown; yes when
    // it does not ask.
    bool adManagerWebViewDidFinishRender(const std::shared_ptr<platform::WebView>& webView);
    void adManagerWebViewOpenCustomURL(const platform::Url& url);
    void adManagerHandleInstreamHTMLAdRequest(const std::string& html);
    // Starts a mediated load for this view through the registered starter;
    // refuses (error 1008 to the host) a kind that cannot be mediated or an
    // interstitial whose host lacks its load callback. True when started.
    bool startMediationWithAdView(const std::optional<std::string>& placementId, platform::Size size,
                                  bool isMediationMandate);

    // --- The view's answers to the mediation coordinator ---
    // Made once; the coordinator holds it weakly.
    const std::shared_ptr<XMediationInterfaceDelegate>& mediationInterfaceDelegate() const {
        return mediationInterfaceDelegate_;
    }
    void mediatedAdDidReceive();
    void mediatedAdDidFailWithError(std::optional<platform::Error> error);

    // --- Rich-media container ---
    // Pushes screen size, maximum size, positions and viewability for `state`.
    void updateLayOutForNewState(unsigned state);
    // The first view controller up the responder chain, or none.
    std::shared_ptr<platform::ViewController> currentViewController() const;
    // Presents the expanded ad, with the view as its delegate; made on first use.
    const std::shared_ptr<XExpandedViewController>& expandedViewController();
    // Puts `view` into the expanded controller and presents that controller
    // from the owning one, unless it is on screen already.
    void presentModalView(const std::shared_ptr<platform::View>& view);
    // Takes `view` out of the expanded controller and dismisses the
    // controller once nothing is left in it.
    void dismissModalView(const std::shared_ptr<platform::View>& view, bool animated);
    // An in-app browser is held and on screen.
    bool appBrowserOpen() const;
    // The main screen's size, width and height exchanged in landscape before
    // system 8 (the flag is not used).
    platform::Size calculateScreenSizeIncludingStatusBar(bool includingStatusBar) const;
    // Puts the close button at the top right of the expanded container: the
    // library's image, or none when the ad draws its own.
    void setCustomCloseButton(bool isCustomClose);
    void closeButtonPressed();
    // The expanded controller turned: the page hears the new layout.
    void XExpandedViewControllerDidRotate(XExpandedViewController* controller);
    // The named image of the host app on the close button, sized to fit.
    void setCloseButtonImageWithImageNamed(const std::string& name);
    // Removes every button placed directly in the view.
    void removeCloseButtonFromSuperView();
    // The area a resized ad may take, in the owning controller's view.
    platform::Rect resizeViewMaxRect();
    // The view of the window's root controller, else of the first window's,
    // else of the key window's.
    std::shared_ptr<platform::View> resizeViewSuperview() const;

    // --- Click-through ---
    // Opens an address the user tapped in the ad: outside the app, or (by
    // the slot setting) in the in-app browser or the store sheet after
    // following its redirects. A missing address opens nothing.
    void openUrlInBrowser(const std::optional<platform::Url>& url) override;
    // Presents the held browser from `controller` and gives it the address
    // ("http://" or "https://" put in front when the address alone cannot
    // be opened).
    void presentInAppBrowserWithViewController(const std::shared_ptr<platform::ViewController>& controller,
                                               const platform::Url& url);
    // Element 0 presents element 1 (the store sheet), animated; anything
    // else does nothing.
    void loadAfterADelayWithData(const std::vector<std::shared_ptr<platform::ViewController>>& data);
    // The user's Done on the store sheet: the sheet is dismissed, animated.
    void productViewControllerDidFinish(const std::shared_ptr<platform::StoreProductViewController>& sheet);
    // The root controller of the view's window, else of the first window,
    // else of the key window; none when all three have none.
    std::shared_ptr<platform::ViewController> getRootViewController() const;

    // --- Click-to-action ---
    using ClickToActionParameters = XClickToActionParameters;
    // The ad's links: each is offered to the host first and carried out
    // unless the host declines.
    void openDiallerWithUrl(const std::optional<platform::Url>& url) override;
    void sendSMSWithUrl(const std::optional<platform::Url>& url) override;
    void sendEmailWithUrl(const std::optional<platform::Url>& url) override;
    void makeFaceTimeCallWithUrl(const std::optional<platform::Url>& url) override;
    // Runs the action of `actionType` without asking the host; unknown codes
    // do nothing.
    void performClickToAction(unsigned actionType, const ClickToActionParameters& parameters);
    void makeCallWithParameters(const ClickToActionParameters& parameters);
    void sendSMSWithParamter(const ClickToActionParameters& parameters);
    void sendMailWithParameters(const ClickToActionParameters& parameters);
    void makeFaceTimeCallWithParameters(const ClickToActionParameters& parameters);
    void openStoreWithParameters(const ClickToActionParameters& parameters);
    // The percent-decoded text after the first body marker, or none.
    static std::optional<std::string> extractSMSBodyFromURL(const platform::Url& url);
    // "recipient" always, "subject" and "body" as found after "?".
    static std::map<std::string, std::string> parameterDictionaryFromURL(const platform::Url& url);
    // Plays the ad's video full screen over the expanded ad, the hosting
    // interstitial controller or the window's root controller.
    void handlePlayVideoWithURL(const std::optional<platform::Url>& url) override;
    // The player of the last play-video command.
    const std::shared_ptr<platform::MoviePlayerViewController>& mpMoviePlayerController() const {
        return mpMoviePlayerController_;
    }
    void messageComposeViewControllerDidFinishWithResult(int result);
    void mailComposeControllerDidFinishWithResultError(int result, const std::optional<platform::Error>& error);

    // --- Calendar event ---
    // The page's "createCalendarEvent" command: its event text goes on to
    // createCalendarEvent.
    void createCalenderEvent(const AgentPtr& agent, const std::optional<std::string>& event) override;
    // Reads the event text (a JavaScript object literal), fills in the
    // defaults and offers the event to the host as action 6. A text that
    // gives no members is refused into the page, and the host hears nothing.
    void createCalendarEvent(const std::optional<std::string>& event);
    // The runner of action 6: the calendar's editor prefilled with the event,
    // shown once the system grants calendar access, over the controller the
    // ad's state chooses when the answer arrives. Refused access shows and
    // tells nothing; a system without an access request is refused into the
    // page.
    void createCalendarEventWithParamter(const ClickToActionParameters& parameters);
    // The user is done with the editor: a save stores this occurrence (its
    // error reaches the page), a cancel or delete reaches the page as such;
    // then the editor goes.
    void eventEditViewControllerDidCompleteWithAction(const std::shared_ptr<platform::EventEditViewController>& editor,
                                                      int action);

    // --- Handlers of the notifications the view follows ---
    void didInternetAccessChange(const platform::Notification& notification);
    void orientatioDidChange();
    void onDeviceScreenLock();
    void didEnterBackground();
    void didEnterForeground();
    void didReceiveMemoryWarningNotification();
    // Removal from the superview tears the content down.
    void willMoveToSuperview(const std::shared_ptr<platform::View>& newSuperview) override;

    // --- Properties ---
    std::shared_ptr<XAdViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XAdViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The interstitial controller hosting the view, if any.
    std::shared_ptr<XAdViewOnlyForSubClassEyesDelegate> pDelegate() const { return pDelegate_.lock(); }
    void setPDelegate(std::weak_ptr<XAdViewOnlyForSubClassEyesDelegate> delegate) { pDelegate_ = std::move(delegate); }
    // Kept when it is the object already held.
    void setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration);
    const std::shared_ptr<platform::MoviePlayerController>& moviePlayerInstance() const { return moviePlayerInstance_; }
    // The host's player for a preroll slot; makes the view a preroll slot.
    void setMoviePlayerInstance(std::shared_ptr<platform::MoviePlayerController> player);
    void setPlacementType(XPlacementType placement) { placementType_ = placement; }
    void setMobileAdTypes(XMobileAdType type) { mobileAdTypes_ = type; }
    // Its state is the rich-media state of the view; none after a teardown.
    const std::shared_ptr<XMRAIDEventEmitter>& eventEmitter() const { return eventEmitter_; }
    void setEventEmitter(std::shared_ptr<XMRAIDEventEmitter> emitter) { eventEmitter_ = std::move(emitter); }
    std::shared_ptr<platform::WebView> webViewInstance() const { return webViewInstance_.lock(); }
    void setWebViewInstance(std::weak_ptr<platform::WebView> webView) { webViewInstance_ = std::move(webView); }
    bool isMediationAdServed() const { return isMediationAdServed_; }
    void setIsMediationAdServed(bool served) { isMediationAdServed_ = served; }
    const std::shared_ptr<platform::Timer>& adRefreshTimer() const { return adRefreshTimer_; }
    const std::shared_ptr<XAdManager>& adManager() const { return adManager_; }
    const std::optional<platform::Color>& userColor() const { return userColor_; }
    void setUserColor(std::optional<platform::Color> color) { userColor_ = std::move(color); }
    platform::Rect defaultFrame() const { return defaultFrame_; }
    // The browser of the last click-through.
    const std::shared_ptr<XInAppBrowser>& appBrowser() const { return appBrowser_; }
    void setAppBrowser(std::shared_ptr<XInAppBrowser> browser) { appBrowser_ = std::move(browser); }
    // The parts of the expanded and resized containers, each made on first
    // use and kept until dropped.
    const std::shared_ptr<platform::View>& expandView();
    void setExpandView(std::shared_ptr<platform::View> view) { expandView_ = std::move(view); }
    const std::shared_ptr<platform::View>& resizeView();
    // Its tap closes the resized ad.
    const std::shared_ptr<platform::Control>& resizeCloseControl();
    void setResizeCloseControl(std::shared_ptr<platform::Control> control) { resizeCloseControl_ = std::move(control); }
    // Its tap closes the expanded ad.
    const std::shared_ptr<platform::Button>& closeButton();
    void setCloseButton(std::shared_ptr<platform::Button> button) { closeButton_ = std::move(button); }
    bool statusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    // Declared for hosts; nothing gives them a value.
    bool isVastInterestitial() const { return isVastInterestitial_; }
    void setIsVastInterestitial(bool value) { isVastInterestitial_ = value; }
    bool calendarReExpand() const { return calendarReExpand_; }
    void setCalendarReExpand(bool value) { calendarReExpand_ = value; }
    const std::shared_ptr<platform::View>& adView() const { return adView_; }
    void setAdView(std::shared_ptr<platform::View> view) { adView_ = std::move(view); }
    const std::shared_ptr<platform::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    void setActivityIndicator(std::shared_ptr<platform::ActivityIndicatorView> indicator) {
        activityIndicator_ = std::move(indicator);
    }
    std::shared_ptr<platform::Window> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(std::weak_ptr<platform::Window> window) { keyWindow_ = std::move(window); }

    // --- State of the current load ---
    const std::string& gDomainName() const { return gDomainName_; }
    const std::string& gPageName() const { return gPageName_; }
    const std::string& gAdPosition() const { return gAdPosition_; }
    const std::string& gKeywords() const { return gKeywords_; }
    const std::string& gQueryString() const { return gQueryString_; }
    // The refresh timer was started and no stop has been noticed since.
    bool isTimerFired() const { return isTimerFired_; }
    // The next request counts as a first one.
    bool isFirstAdRequest() const { return isFirstAdRequest_; }
    bool isDeviceLocked() const { return isDeviceLocked_; }
    bool isEnterBackground() const { return isEnterBackground_; }
    bool isAdLoaded() const { return isAdLoaded_; }
    bool mediatedAdDidFailToLoad() const { return mediatedAdDidFailToLoad_; }

    // --- Environment face ---
    // How a click-through learns where its address ends up: a synchronous
    // load, the shared HTTP client's unless set (an empty one restores it).
    // The request carries kRedirectCheckTimeout and asks for no body.
    using RedirectCheck = std::function<platform::HttpResult(const platform::HttpRequest& request)>;
    static constexpr double kRedirectCheckTimeout = 10.0;
    void setRedirectCheck(RedirectCheck check);

protected:
    explicit XAdView(const platform::Rect& frame);
    // The second half of every kind of ad view's creation, once it is shared.
    void setUp();

private:
    void makeAdManagerDelegate();
    void makeHostRelays();
    void makeMediationInterfaceDelegate();
    void makeInAppBrowserDelegate();
    void applyBackgroundImageFallback(const char* announcingOperation);
    bool mediationSwitchIsOn() const;
    bool mediatesAsBanner() const;
    bool mediatesAsInterstitial() const;
    void refuseMediation(XAdErrorMessage message);
    bool hostAllowsClickToAction(unsigned actionType, const ClickToActionParameters& parameters);
    void offerClickToAction(unsigned actionType, const ClickToActionParameters& parameters);
    // The action's runner, without the host's question or the debug line of
    // performClickToAction.
    void runClickToAction(unsigned actionType, const ClickToActionParameters& parameters);
    void makeEventEditDelegate();
    void reportCalendarError(const std::string& message);
    void openThroughSystem(const ClickToActionParameters& parameters, const char* requiredScheme);
    std::shared_ptr<platform::ViewController> composeSheetPresenter();
    void makeComposeDelegates();
    void makeProtocolObjects();
    std::weak_ptr<XAdView> weakSelf();

    void makeAdManager();
    XMRAIDState emitterState() const;
    float bannerRefreshInterval() const;
    void startRefreshTimer(float interval);
    void observeInternetAccess();
    void stopObservingInternetAccess();
    void dismissExpandedViewController();
    void dismissHostingInterstitialController();
    std::shared_ptr<platform::ViewController> hostingInterstitialController() const;
    void stopEveryObservation();

    std::shared_ptr<platform::WebView> adoptWebViewOf(const AgentPtr& agent);
    void putWebViewBack();
    bool collapseInline();
    bool canPresentExpandedView();
    void reportResizeError(const char* message);
    void showResized(const platform::Rect& rectangle, const platform::Rect& closeControlFrame,
                     const std::shared_ptr<platform::View>& host);
    void tellHost(std::function<void(XAdView*)> XAdViewDelegate::*operation);
    bool opensClickThroughInApp() const;
    void openOutsideApplication(const platform::Url& url);
    bool openedInStoreSheet(const platform::Url& url, const std::shared_ptr<platform::ViewController>& presenter);
    std::shared_ptr<platform::ViewController> clickThroughPresenter();

    std::weak_ptr<XAdViewDelegate> delegate_;
    std::weak_ptr<XAdViewOnlyForSubClassEyesDelegate> pDelegate_;
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
    std::shared_ptr<platform::MoviePlayerController> moviePlayerInstance_;
    XPlacementType placementType_ = XPlacementTypeInline;
    XMobileAdType mobileAdTypes_ = XMobileAdTypeBanner;
    XMobileAdSubType mobileAdSubTypes_ = XMobileAdSubTypeNone;
    std::shared_ptr<XMRAIDEventEmitter> eventEmitter_;
    std::weak_ptr<platform::WebView> webViewInstance_;
    bool isMediationAdServed_ = false;
    std::shared_ptr<platform::Timer> adRefreshTimer_;
    std::shared_ptr<XAdManager> adManager_;
    std::shared_ptr<XAdManagerDelegate> adManagerDelegate_;
    std::optional<platform::Color> userColor_;
    platform::Rect defaultFrame_;
    std::shared_ptr<XInAppBrowser> appBrowser_;
    std::shared_ptr<platform::View> expandView_;
    std::shared_ptr<platform::View> resizeView_;
    std::shared_ptr<platform::Control> resizeCloseControl_;
    std::shared_ptr<platform::Button> closeButton_;
    std::shared_ptr<XExpandedViewController> expandedViewController_;
    // What the expanded controller, the browser and the store sheet hear;
    // each holds its object weakly.
    std::shared_ptr<XExpandedViewControllerDelegate> expandedControllerDelegate_;
    std::shared_ptr<XInAppBrowserDelegate> inAppBrowserDelegate_;
    std::shared_ptr<XMediationInterfaceDelegate> mediationInterfaceDelegate_;
    std::shared_ptr<platform::MessageComposeViewControllerDelegate> messageComposeDelegate_;
    std::shared_ptr<platform::MailComposeViewControllerDelegate> mailComposeDelegate_;
    std::shared_ptr<platform::EventEditViewDelegate> eventEditDelegate_;
    std::shared_ptr<platform::MoviePlayerViewController> mpMoviePlayerController_;
    std::shared_ptr<platform::StoreProductViewControllerDelegate> storeSheetDelegate_;
    RedirectCheck redirectCheck_;
    bool statusBarHidden_ = false;
    bool isVastInterestitial_ = false;
    bool calendarReExpand_ = false;
    std::shared_ptr<platform::View> adView_;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
    std::weak_ptr<platform::Window> keyWindow_;

    std::string gPageName_;
    std::string gAdPosition_;
    std::string gQueryString_;
    std::string gDomainName_;
    std::string gKeywords_;
    bool isTimerFired_ = false;
    bool isFirstAdRequest_ = true;
    bool isDeviceLocked_ = false;
    bool isEnterBackground_ = false;
    bool isAdLoaded_ = false;
    bool mediatedAdDidFailToLoad_ = false;
    bool generatesOrientationNotifications_ = false;
};

}  // namespace brontalzel
