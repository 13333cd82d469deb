#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "delivery/XAppStoreHostNames.h"
#include "delivery/XBrowserConfiguration.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"
#include "views/XInAppBrowserDelegate.h"

namespace brontalzel {

namespace platform {
class BarButtonItem;
class StoreProductViewController;
class Toolbar;
class WebView;
struct StoreProductViewControllerDelegate;
struct WebRequest;
struct WebViewDelegate;
}  // namespace platform

// The full-screen browser in which click-through URLs open: a web view and a
// toolbar of up to five buttons (0 close, 1 back, 2 forward, 3 reload, 4 open
// outside), laid out and styled by the shared global configuration's browser
// settings as they are when the view is set up. App Store links never load in
// it; they open in the store product sheet on top of it.
//
// The opener presents the browser first and gives it the URL afterwards:
// before the view is loaded a URL is only kept. Main thread only.
class XInAppBrowser : public platform::ViewController {
public:
    // The plain initialisation with the opener as delegate (held weakly).
    static std::shared_ptr<XInAppBrowser> create(std::weak_ptr<XInAppBrowserDelegate> delegate = {});
    ~XInAppBrowser() override;

    std::shared_ptr<XInAppBrowser> sharedBrowser() {
        return std::static_pointer_cast<XInAppBrowser>(shared_from_this());
    }

    std::shared_ptr<XInAppBrowserDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XInAppBrowserDelegate> delegate) { delegate_ = std::move(delegate); }

    // Keeps the URL, then loads it when the view is loaded.
    void setURL(std::optional<platform::Url> url);
    const std::optional<platform::Url>& URL() const { return URL_; }
    // Loads the URL in the web view (reloading past the local cache, 10-second
    // time-out); nothing before the view is loaded.
    void load();

    // --- The view's parts (a button the settings hide is never made) ---
    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    void setWebView(std::shared_ptr<platform::WebView> webView) { webView_ = std::move(webView); }
    const std::shared_ptr<platform::Toolbar>& toolbar() const { return toolbar_; }
    void setToolbar(std::shared_ptr<platform::Toolbar> toolbar) { toolbar_ = std::move(toolbar); }
    const std::shared_ptr<platform::BarButtonItem>& backButton() const { return backButton_; }
    void setBackButton(std::shared_ptr<platform::BarButtonItem> item) { backButton_ = std::move(item); }
    const std::shared_ptr<platform::BarButtonItem>& forwardButton() const { return forwardButton_; }
    void setForwardButton(std::shared_ptr<platform::BarButtonItem> item) { forwardButton_ = std::move(item); }
    const std::shared_ptr<platform::BarButtonItem>& stopButton() const { return stopButton_; }
    void setStopButton(std::shared_ptr<platform::BarButtonItem> item) { stopButton_ = std::move(item); }
    const std::shared_ptr<platform::BarButtonItem>& reloadButton() const { return reloadButton_; }
    void setReloadButton(std::shared_ptr<platform::BarButtonItem> item) { reloadButton_ = std::move(item); }
    const std::shared_ptr<platform::BarButtonItem>& actionButton() const { return actionButton_; }
    void setActionButton(std::shared_ptr<platform::BarButtonItem> item) { actionButton_ = std::move(item); }
    const std::shared_ptr<XBrowserConfiguration>& browserConfig() const { return browserConfig_; }
    void setBrowserConfig(std::shared_ptr<XBrowserConfiguration> config) { browserConfig_ = std::move(config); }

    // --- Toolbar buttons, read from `browserConfig` (none reads as no entries) ---
    // Buttons 0 to 3 show unless an entry hides them; button 4 shows only when
    // an entry asks for it.
    bool canShowToolBarButton(int32_t button) const;
    // The button's "Image" entries with a name, in order; none when there are none.
    std::optional<std::vector<XBrowserConfiguration::ToolbarDetail>> hasPublisherSetImage(int32_t button) const;
    // The items of the buttons shown, in button order; sets their fields, back
    // and forward disabled.
    std::vector<std::shared_ptr<platform::BarButtonItem>> createToolbarItems();

    // --- Button actions ---
    void closeButtonItemClicked(platform::BarButtonItem& item);
    void backButtonItemClicked(platform::BarButtonItem& item);
    void forwardButtonItemClicked(platform::BarButtonItem& item);
    void reloadButtonItemClicked(platform::BarButtonItem& item);
    void actionButtonItemClicked(platform::BarButtonItem& item);

    // --- The web view's and the store sheet's callbacks ---
    void webViewDidFinishLoad(const std::shared_ptr<platform::WebView>& webView);
    void webViewDidFailLoadWithError(const std::shared_ptr<platform::WebView>& webView, const platform::Error& error);
    // Every navigation loads except App Store links, which go to the store sheet.
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>& webView,
                                           const platform::WebRequest& request, int navigationType);
    // The sheet is dismissed, then the browser.
    void productViewControllerDidFinish(const std::shared_ptr<platform::StoreProductViewController>& sheet);
    // Element 0 presents element 1, animated; anything else does nothing.
    void loadAfterADelayWithData(const std::vector<std::shared_ptr<platform::ViewController>>& data);

    // --- View controller hooks ---
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    void didRotateFromInterfaceOrientation(int fromOrientation) override;

private:
    XInAppBrowser() = default;
    void makeProtocolObjects();
    bool isToolbarAtTop() const;
    void attachToolbar(platform::Rect bounds);
    static void styleEveryToolbar(const XBrowserConfiguration* settings);
    void attachWebView(platform::Rect bounds);
    std::shared_ptr<platform::BarButtonItem> makeButtonItem(int32_t button);
    std::shared_ptr<platform::BarButtonItem>* buttonField(int32_t button);
    void buttonTapped(int32_t button, platform::BarButtonItem& item);
    void updateButtonStates();
    void openAppStoreLink(const platform::Url& url);
    // `operation` names the user's action in the debug line written once dismissed.
    void dismissAndReportClose(const char* operation);
    void leaveApplicationWith(const platform::Url& url);
    void handOverToURLHandlers(const platform::Url& url);
    void tellWillLeaveApplication();

    std::weak_ptr<XInAppBrowserDelegate> delegate_;
    std::optional<platform::Url> URL_;
    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::Toolbar> toolbar_;
    std::shared_ptr<platform::BarButtonItem> backButton_;
    std::shared_ptr<platform::BarButtonItem> forwardButton_;
    std::shared_ptr<platform::BarButtonItem> stopButton_;
    std::shared_ptr<platform::BarButtonItem> reloadButton_;
    std::shared_ptr<platform::BarButtonItem> actionButton_;
    std::shared_ptr<XBrowserConfiguration> browserConfig_;

    // What the web view and the store sheet hear; they hold these weakly.
    std::shared_ptr<platform::WebViewDelegate> webViewDelegate_;
    std::shared_ptr<platform::StoreProductViewControllerDelegate> storeSheetDelegate_;
};

}  // namespace brontalzel
