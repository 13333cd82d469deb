/*
 * Plays the part of an app that hosts the ad library: it owns a window with one root view, puts ad
 * slots into it and reports what the library calls. The constructor builds the window, then one
 * delegate for ad views and one for interstitials, then the handlers for outside URLs. The slot
 * functions attach those ready delegates to new objects. Reports leave through a single callback
 * given at construction. Banner and preroll use the same member, and making a slot doesn't clear
 * the one before, so clear the slots before making the next.
 */
#include "HostApp.h"

#include <cstdio>
#include <iterator>
#include <utility>

namespace demo {

using namespace brontalzel;
using platform::Rect;

namespace {

// Serves both as the banner's height and as its distance from the bottom of the screen.
constexpr double kBannerHeight = 50;

// Rounds to one decimal, so 12.34 becomes "at 12.3 s". snprintf cuts off anything longer than the
// buffer instead of writing past it.
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "at %.1f s", value);
    return text;
}

// Quartiles count from 0, so 1 is the midpoint. Other numbers are shown as they are.
std::string quartileName(int quartile) {
    switch (quartile) {
        case 0: return "first quartile";
        case 1: return "midpoint";
        case 2: return "third quartile";
        default: return "quartile " + std::to_string(quartile);
    }
}

// What the library made of the answer, as the ad view's sub-type says it.
std::string describeSubType(XMobileAdSubType subType) {
    // The enum's value is the index into this table, so the names have to stay in the enum's
    // order.
    static const char* const kNames[] = {"no kind yet (a mediated ad)", "image", "rich-media banner",
                                         "rich-media interstitial", "video interstitial", "preroll video",
                                         "image through a redirect", "HTML through a redirect",
                                         "redirect content in an interstitial"};
    const auto index = static_cast<size_t>(subType);
    // A value past the end of the table is named "unknown". So is a negative one, because the cast
    // to size_t makes it huge.
    const std::string name = index < std::size(kNames) ? kNames[index] : "unknown";
    return "sub-type " + std::to_string(index) + ": " + name;
}

}  // namespace

std::string describeError(const std::optional<platform::Error>& error) {
    if (!error) return "no error";
    return std::to_string(error->code) + " " + error->localizedDescription;
}

// The callbacks are stored before anything that could report exists, and the delegates are ready
// before a slot can be made. The lambdas set up here keep a pointer to this object, so it must
// outlive the calls they receive.
HostApp::HostApp(Tell tell, WebViewSeen webViewSeen) : tell_(std::move(tell)), webViewSeen_(std::move(webViewSeen)) {
    window_ = platform::Window::create();
    root_ = platform::ViewController::create();
    root_->view()->setBackgroundColor(platform::Color::white(0.96));
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    makeBannerDelegate();
    makeInterstitialDelegate();
    registerURLHandlers();
}

// Members are destroyed only after this body, so a delegate call set off by the clearing still
// finds the callback and the delegates alive.
HostApp::~HostApp() { clearSlots(); }

void HostApp::heard(const std::string& call, const std::string& detail) {
    // The call's name is sent twice, as text to read and as a fact, so that a receiver can match
    // on it without parsing the text.
    tell_("host", call, detail, {{"call", call}});
}

void HostApp::heardFailure(const std::string& call, const std::optional<platform::Error>& error) {
    nlohmann::json facts = {{"call", call}};
    // The code and domain are added only when there is an error. Without one the facts hold just
    // the call's name, and the text says "no error".
    if (error) {
        facts["code"] = error->code;
        facts["domain"] = error->domain;
    }
    tell_("host", call, describeError(error), std::move(facts));
}

// Outside URLs go to the system's handlers; here each says what it would open.
void HostApp::registerURLHandlers() {
    platform::Application& application = platform::Application::sharedApplication();
    // Makes one handler for each kind of opener. The inner lambda copies the pointer, which stays
    // valid because the openers passed below are string literals.
    const auto handler = [this](const char* opener) {
        return [this, opener](const platform::Url& url) {
            tell_("handler", std::string("opens in ") + opener, url.absoluteString(),
                  {{"url", url.absoluteString()}});
            // Reports the URL as handled although nothing is opened; telling about it is the whole
            // effect.
            return true;
        };
    };
    // The scheme alone picks the opener, so http and https share one text. The handlers are
    // registered with the shared application, not with a slot, so they stay in place when the
    // slots are cleared.
    application.registerURLSchemeHandler("http", handler("the system browser"));
    application.registerURLSchemeHandler("https", handler("the system browser"));
    application.registerURLSchemeHandler("itms-apps", handler("the App Store"));
    application.registerURLSchemeHandler("tel", handler("the phone"));
    application.registerURLSchemeHandler("sms", handler("messages"));
    application.registerURLSchemeHandler("mailto", handler("mail"));
}

// Fills in the delegate that both banner and preroll slots use. Most entries only pass on their
// own name; those that return a value also decide something for the library.
void HostApp::makeBannerDelegate() {
    auto d = std::make_shared<XAdViewDelegate>();
    d->interstitialAdDismissed = [this](XAdView*) { heard("interstitialAdDismissed"); };
    d->interstitialAdDismissedOnMemoryWarning = [this](XAdView*) { heard("interstitialAdDismissedOnMemoryWarning"); };
    d->xAdViewDidLoad = [this](XAdView* view) {
        // The view may be null, and then the load is reported without a sub-type.
        heard("xAdViewDidLoad", view ? describeSubType(view->mobileAdSubTypes()) : "");
    };
    d->xAdViewDidFailWithError = [this](XAdView*, std::optional<platform::Error> error) {
        heardFailure("xAdViewDidFailWithError", error);
    };
    d->xAdViewDidClickOnAd = [this](XAdView*) { heard("xAdViewDidClickOnAd"); };
    d->xAdDidExpand = [this](XAdView*) { heard("xAdDidExpand"); };
    d->xAdDidCollapse = [this](XAdView*) { heard("xAdDidCollapse"); };
    d->xAdViewPrerollDidFinishWithPlayer = [this](XAdView*, XAdViewDelegate::MoviePlayerPtr player) {
        // Comparing with player_ shows whether the library gave back the player that
        // makePrerollSlot passed in.
        heard("xAdViewPrerollDidFinishWithPlayer", player == player_ ? "the host's own player" : "another player");
        if (player) {
            // Told before play is called, so this entry comes ahead of whatever playing sets off.
            // The facts stay empty because this is the host's own action, not a call from the
            // library. A player without a URL is reported with empty text.
            tell_("host", "plays its feature", player->contentURL() ? player->contentURL()->absoluteString() : "",
                  nlohmann::json::object());
            player->play();
        }
    };
    d->xAdViewWillLeaveApplication = [this](XAdView*) { heard("xAdViewWillLeaveApplication"); };
    d->xAdViewWillOpenInInAppBrowser = [this](XAdView*) { heard("xAdViewWillOpenInInAppBrowser"); };
    d->xAdViewWillCloseInAppBrowser = [this](XAdView*) { heard("xAdViewWillCloseInAppBrowser"); };
    d->xAdViewDidDismissOnMemoryWarning = [this](XAdView*) { heard("xAdViewDidDismissOnMemoryWarning"); };
    d->xAdViewDidPauseVideo = [this](XAdView*, double s) { heard("xAdViewDidPauseVideo", seconds(s)); };
    d->xAdViewDidResume = [this](XAdView*, double s) { heard("xAdViewDidResume", seconds(s)); };
    d->xAdViewDidSkipVideo = [this](XAdView*, double s) { heard("xAdViewDidSkipVideo", seconds(s)); };
    d->xAdViewDidFinishQuartile = [this](XAdView*, int q) { heard("xAdViewDidFinishQuartile", quartileName(q)); };
    d->xAdViewDidEnterFullScreen = [this](XAdView*) { heard("xAdViewDidEnterFullScreen"); };
    d->xAdViewDidExitFullScreen = [this](XAdView*) { heard("xAdViewDidExitFullScreen"); };
    d->xAdViewDidRewind = [this](XAdView*) { heard("xAdViewDidRewind"); };
    d->xAdViewShouldDisplayAdOnWebViewFinishRender = [this](XAdView*, XAdViewDelegate::WebViewPtr webView) {
        // The web view is passed on before the call is reported, so whoever listens already has it
        // when the report arrives. The callback is optional.
        if (webViewSeen_) webViewSeen_(webView);
        heard("xAdViewShouldDisplayAdOnWebViewFinishRender", "answers yes");
        return true;
    };
    d->xAdViewShouldHandleClickToActionParameters = [this](XAdView*, unsigned action,
                                                           const XClickToActionParameters&) {
        // The answer is yes whatever the action is. The report gives its number and leaves out the
        // parameters.
        heard("xAdViewShouldHandleClickToActionParameters", "action " + std::to_string(action) + ", answers yes");
        return true;
    };
    d->xAdViewShouldHandleCustomURL = [this](XAdView*, platform::Url url) {
        heard("xAdViewShouldHandleCustomURL", url.absoluteString());
    };
    d->xAdViewHandleInstreamHTMLAdRequest = [this](XAdView*, std::string html) {
        // Only the length is reported, not the markup itself.
        heard("xAdViewHandleInstreamHTMLAdRequest", std::to_string(html.size()) + " bytes of HTML");
    };
    bannerDelegate_ = std::move(d);
}

// The interstitial's counterpart of makeBannerDelegate. The callbacks receive a controller instead
// of an ad view and report their own names, so the two kinds of slot stay distinct in the reports.
void HostApp::makeInterstitialDelegate() {
    using Controller = XAdInterstitialViewController;
    auto d = std::make_shared<XAdInterstitialViewControllerDelegate>();
    d->xAdInterstitialDidDismissOnMemoryWarning = [this](Controller*) {
        heard("xAdInterstitialDidDismissOnMemoryWarning");
    };
    d->xAdInterstitialDismissed = [this](Controller*) { heard("xAdInterstitialDismissed"); };
    d->xAdInterstitialDidFailWithError = [this](Controller*, std::optional<platform::Error> error) {
        heardFailure("xAdInterstitialDidFailWithError", error);
    };
    d->xAdInterstitialDidLoad = [this](Controller* controller) {
        // A null controller is reported as an ad that the sibling SDK shows by itself, and the
        // host then presents nothing.
        heard("xAdInterstitialDidLoad", controller ? "presents it" : "the sibling SDK shows its own");
        // Only the controller held now is presented. Once clearSlots has reset interstitial_, a
        // late load from the old one no longer matches and puts nothing on the screen.
        if (controller && controller == interstitial_.get()) root_->presentViewController(interstitial_, true, nullptr);
    };
    d->xAdInterstitialDidClick = [this](Controller*) { heard("xAdInterstitialDidClick"); };
    d->xAdInterstitialDidExitFullScreen = [this](Controller*) { heard("xAdInterstitialDidExitFullScreen"); };
    d->xAdInterstitialDidEnterFullScreen = [this](Controller*) { heard("xAdInterstitialDidEnterFullScreen"); };
    d->xAdInterstitialDidSkipVideo = [this](Controller*, double s) { heard("xAdInterstitialDidSkipVideo", seconds(s)); };
    d->xAdInterstitialDidFinishQuartile = [this](Controller*, int q) {
        heard("xAdInterstitialDidFinishQuartile", quartileName(q));
    };
    d->xAdInterstitialDidPauseVideo = [this](Controller*, double s) { heard("xAdInterstitialDidPauseVideo", seconds(s)); };
    d->xAdInterstitialDidResume = [this](Controller*, double s) { heard("xAdInterstitialDidResume", seconds(s)); };
    d->xAdInterstitialDidRewind = [this](Controller*) { heard("xAdInterstitialDidRewind"); };
    d->xAdInterstitialViewControllerShouldDisplayAdOnWebViewFinishRender =
        [this](Controller*, XAdInterstitialViewControllerDelegate::WebViewPtr webView) {
            // As for ad views, the web view is handed over first and the answer is yes.
            if (webViewSeen_) webViewSeen_(webView);
            heard("xAdInterstitialViewControllerShouldDisplayAdOnWebViewFinishRender", "answers yes");
            return true;
        };
    d->xAdInterstitialWillCloseInAppBrowser = [this](Controller*) { heard("xAdInterstitialWillCloseInAppBrowser"); };
    d->xAdInterstitialWillOpenInInAppBrowser = [this](Controller*) { heard("xAdInterstitialWillOpenInInAppBrowser"); };
    d->xAdInterstitialWillLeaveApplication = [this](Controller*) { heard("xAdInterstitialWillLeaveApplication"); };
    d->xAdInterstitialViewControllerShouldHandleClickToActionParameters =
        [this](Controller*, unsigned action, const XClickToActionParameters&) {
            heard("xAdInterstitialViewControllerShouldHandleClickToActionParameters",
                  "action " + std::to_string(action) + ", answers yes");
            return true;
        };
    d->xAdInterstitialViewControllerShouldHandleCustomURL = [this](Controller*, platform::Url url) {
        heard("xAdInterstitialViewControllerShouldHandleCustomURL", url.absoluteString());
    };
    d->xAdInterstitialViewControllerHandleInstreamHTMLAdRequest = [this](Controller*, std::string html) {
        heard("xAdInterstitialViewControllerHandleInstreamHTMLAdRequest", std::to_string(html.size()) + " bytes");
    };
    interstitialDelegate_ = std::move(d);
}

std::shared_ptr<XAdView> HostApp::makeBannerSlot(std::shared_ptr<XAdSlotConfiguration> slot) {
    const Rect screen = root_->view()->bounds();
    // Full width along the bottom edge: on a screen 480 high the banner starts at 430.
    banner_ = XAdView::create(Rect(0, screen.height() - kBannerHeight, screen.width(), kBannerHeight));
    // The delegate and any configuration are set before the view joins the window, so it is fully
    // set up by the time it is on screen.
    banner_->setDelegate(bannerDelegate_);
    // With no configuration given, the library's own stays in force.
    if (slot) banner_->setSlotConfiguration(std::move(slot));
    root_->view()->addSubview(banner_);
    return banner_;
}

std::shared_ptr<XAdInterstitialViewController> HostApp::makeInterstitialSlot(
    std::shared_ptr<XAdSlotConfiguration> slot) {
    interstitial_ = XAdInterstitialViewController::create();
    interstitial_->setDelegate(interstitialDelegate_);
    if (slot) interstitial_->setSlotConfiguration(std::move(slot));
    // The controller isn't added to the root view. It appears when its load callback presents it,
    // and until then this object and the caller share it.
    return interstitial_;
}

// The feature's player is added first and the ad view second, with the same frame, so the ad lies
// over the film it precedes.
std::shared_ptr<XAdView> HostApp::makePrerollSlot(const std::string& featureURL) {
    player_ = platform::MoviePlayerController::create(platform::Url::parse(featureURL));
    const Rect screen = root_->view()->bounds();
    player_->view()->setFrame(Rect(0, 20, screen.width(), 180));
    player_->view()->setBackgroundColor(platform::Color::blackColor());
    root_->view()->addSubview(player_->view());
    banner_ = XAdView::create(Rect(0, 20, screen.width(), 180));
    banner_->setDelegate(bannerDelegate_);
    // Gives the ad view the host's player. It is kept in player_ as well, so that the finish
    // callback can recognise it.
    banner_->setMoviePlayerInstance(player_);
    root_->view()->addSubview(banner_);
    return banner_;
}

// Takes down whatever slots exist and may be called when there are none. The pointers are reset as
// it goes, so a second call finds nothing left to release.
void HostApp::clearSlots() {
    if (interstitial_) {
        // The controller leaves the screen before its memory is released. There is no animation,
        // so the dismissal isn't left running while the slot is torn down.
        if (root_->presentedViewController()) root_->dismissViewControllerAnimated(false, nullptr);
        interstitial_->releaseMemory();
        interstitial_.reset();
    }
    if (banner_) {
        // The ad view goes before the player, because a preroll's ad view was given that player.
        banner_->releaseMemory();
        banner_->removeFromSuperview();
        banner_.reset();
    }
    if (player_) {
        player_->stop();
        player_->view()->removeFromSuperview();
        player_.reset();
    }
    // The check in the first block runs only when there is an interstitial. This one covers the
    // other cases, where something else is still presented over the root controller, and leaves
    // the screen clear for the next slot.
    if (root_->presentedViewController()) root_->dismissViewControllerAnimated(false, nullptr);
}

}  // namespace demo
