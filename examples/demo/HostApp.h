#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "BrontalZelSDK.h"

namespace demo {

// The demo's host application, written against the library's public face
// the way a host developer writes one: a window with its root controller, a
// banner slot at the bottom of the screen, an interstitial through the
// interstitial controller, a preroll before its own video, and URL handlers
// that say what would be opened outside the app. Everything the library
// tells it goes to `tell`.
class HostApp {
public:
    using Tell = std::function<void(const std::string& who, const std::string& what, const std::string& detail,
                                    nlohmann::json facts)>;
    // The rendered page's web view, as the host is asked about it.
    using WebViewSeen = std::function<void(const std::shared_ptr<brontalzel::platform::WebView>&)>;

    HostApp(Tell tell, WebViewSeen webViewSeen);
    ~HostApp();

    const std::shared_ptr<brontalzel::platform::Window>& window() const { return window_; }
    const std::shared_ptr<brontalzel::platform::ViewController>& rootController() const { return root_; }

    // A banner slot of 320 by 50 at the bottom of the root controller's view.
    std::shared_ptr<brontalzel::XAdView> makeBannerSlot(std::shared_ptr<brontalzel::XAdSlotConfiguration> slot);
    // An interstitial, presented from the root controller once it loaded.
    std::shared_ptr<brontalzel::XAdInterstitialViewController> makeInterstitialSlot(
        std::shared_ptr<brontalzel::XAdSlotConfiguration> slot);
    // A slot that plays a video ad in the host's own movie player, shown at
    // the top of the screen, before the host's feature `featureURL`.
    std::shared_ptr<brontalzel::XAdView> makePrerollSlot(const std::string& featureURL);
    const std::shared_ptr<brontalzel::platform::MoviePlayerController>& moviePlayer() const { return player_; }

    // Everything the slots hold goes; the window and its controller stay.
    void clearSlots();

private:
    void makeBannerDelegate();
    void makeInterstitialDelegate();
    void registerURLHandlers();
    void heard(const std::string& call, const std::string& detail = {});
    void heardFailure(const std::string& call, const std::optional<brontalzel::platform::Error>& error);

    Tell tell_;
    WebViewSeen webViewSeen_;
    std::shared_ptr<brontalzel::platform::Window> window_;
    std::shared_ptr<brontalzel::platform::ViewController> root_;
    std::shared_ptr<brontalzel::XAdViewDelegate> bannerDelegate_;
    std::shared_ptr<brontalzel::XAdInterstitialViewControllerDelegate> interstitialDelegate_;
    std::shared_ptr<brontalzel::XAdView> banner_;
    std::shared_ptr<brontalzel::XAdInterstitialViewController> interstitial_;
    std::shared_ptr<brontalzel::platform::MoviePlayerController> player_;
};

// "1002 No ads available from Zel server." for an error, "no error" for none.
std::string describeError(const std::optional<brontalzel::platform::Error>& error);

}  // namespace demo
