#pragma once

// BrontalZelSDK: the one header a host includes.
//
// The smallest host: a window with a root controller, one ad slot in it, a
// delegate that hears the outcome, one load, and the main loop pumped.
//
//   #include "BrontalZelSDK.h"
//   using namespace brontalzel;
//
//   int main() {
//       auto window = platform::Window::create();  // the main screen's bounds
//       window->setRootViewController(platform::ViewController::create());
//       window->makeKeyAndVisible();
//
//       auto host = std::make_shared<XAdViewDelegate>();
//       host->xAdViewDidLoad = [](XAdView*) { /* the ad is showing */ };
//       host->xAdViewDidFailWithError = [](XAdView*, std::optional<platform::Error> error) { /* error->code */ };
//
//       auto slot = XAdView::create(platform::Rect{0, 0, 320, 50});
//       slot->setDelegate(host);  // held weakly: the host keeps it
//       window->rootViewController()->view()->addSubview(slot);
//       slot->loadWithDomainName("ads.example.com", "home", "top");
//
//       platform::RunLoop::main().run();  // or runOnce() from the host's own loop
//   }
//
// An interstitial: create an XAdInterstitialViewController, give it an
// XAdInterstitialViewControllerDelegate whose xAdInterstitialDidLoad presents
// the controller from the host's own one, and load it the same way.
//
// Leaving the app: a tap that opens an outside URL goes to the handler the
// host registered for its scheme, and does nothing without one:
//   platform::Application::sharedApplication().registerURLSchemeHandler("https", handler);
//
// Mediation is on for every host that includes this header or links the
// shared library; nothing needs to be called. The sibling ad SDK's classes are
// registered as mediation/XSiblingAdClasses.h shows.
//
// Everything runs on the main loop (platform::RunLoop::main()).

// The ad slot and the full-screen ad.
#include "views/XAdView.h"
#include "views/XAdViewDelegate.h"
#include "views/XAdInterstitialViewController.h"
#include "views/XAdInterstitialViewControllerDelegate.h"
#include "views/XClickToActionParameters.h"
#include "views/XClickToActionType.h"

// Settings, errors and the exported constants.
#include "delivery/BrontalZelSDKVersion.h"
#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XAdInfo.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XBrowserConfiguration.h"
#include "delivery/XGlobalConfiguration.h"
#include "delivery/XMediationConfiguration.h"
#include "delivery/XMediationSwitch.h"
#include "delivery/XNetworkManager.h"
#include "delivery/XPrefetchConfiguration.h"
#include "delivery/XURLBuilder.h"
#include "delivery/XUserAgent.h"
#include "delivery/XUserConfiguration.h"
#include "delivery/XViewFunctions.h"

// Mediation and the sibling ad SDK's classes.
#include "mediation/BRAdDelegate.h"
#include "mediation/BRBannerAdViewDelegate.h"
#include "mediation/BRInterstitialAdDelegate.h"
#include "mediation/XMediationStarter.h"
#include "mediation/XSiblingAdClasses.h"

// The platform faces a host drives.
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
// The platform types the headers here hand to a host or take from it (the
// ad view's parts), so a host can use every type it is given; the rendered
// ad's web view and the slot's background image come with the faces below.
#include "platform/foundation/Timer.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Control.h"
#include "platform/ui/TapGestureRecognizer.h"

// The environment's faces: what a host shell, a test or the demo drives in
// the user's place on this headless platform (taps, pages, the store sheet,
// the browser, the network, the logs), and the views it looks at.
#include "platform/foundation/Log.h"
#include "platform/net/Reachability.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "views/XInAppBrowser.h"

namespace brontalzel::detail {
// Naming the registration here keeps mediation in a host that links the
// static libraries (an archive drops what nothing names) and makes it
// available before the host's first load. Registering twice does no harm.
[[maybe_unused]] inline const bool kMediationRegisteredByHeader = (registerMediation(), true);
}  // namespace brontalzel::detail
