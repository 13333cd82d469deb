/*
 * Shows a click-through page in a web view with a toolbar, and decides for each navigation whether
 * it loads here, opens in the store sheet, goes to the platform's URL handlers or is refused. When
 * the view loads, the shared configuration is read first, because the toolbar's buttons, place and
 * style all depend on it. Toolbar taps and web view callbacks enter through objects that hold the
 * browser weakly. Loading needs a finished view: a URL set earlier is only kept, and setting up
 * the view does not start it. The opener hears of failures, of leaving the application and of the
 * close through its delegate.
 */
#include "views/XInAppBrowser.h"

#include <cmath>
#include <utility>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAppStoreItem.h"
#include "delivery/XGlobalConfiguration.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/WebRequest.h"
#include "platform/ui/WebView.h"
#include "views/XInAppBrowserImages.h"

namespace brontalzel {
namespace {

// These numbers are shared by several places: the settings' entries are matched against them, they
// index the built-in images, and counting upwards gives the order on the toolbar. Renumbering one
// means changing all of these together.
enum ToolbarButton : int32_t {
    kCloseButton = 0,
    kBackButton = 1,
    kForwardButton = 2,
    kReloadButton = 3,
    kActionButton = 4,
    kButtonCount = 5,
};

// Also taken off the web view's height and used to place a bottom toolbar again after a rotation,
// so the three stay in step.
constexpr double kToolbarHeight = 44.0;
// The page starts one point below a top toolbar.
constexpr double kWebViewTopBelowToolbar = 45.0;
constexpr unsigned kFlexibleEverything = 63;
// The flexible top margin lets a bottom toolbar follow the lower edge when the view changes
// height.
constexpr unsigned kToolbarAutoresizing =
    platform::kViewAutoresizingFlexibleWidth | platform::kViewAutoresizingFlexibleTopMargin;
constexpr unsigned kWebViewAutoresizing =
    platform::kViewAutoresizingFlexibleWidth | platform::kViewAutoresizingFlexibleHeight;
constexpr int kToolbarBarStyle = 1;
// At scale 2 a built-in icon of 48 by 48 pixels measures 24 by 24 points.
constexpr double kBuiltInImageScale = 2.0;
constexpr double kLoadTimeout = 10.0;
constexpr double kStoreSheetDelay = 0.5;
constexpr const char* kFirstStoreSheetSystemVersion = "6";

// Kinds of settings entry, compared exactly, including upper and lower case.
constexpr const char* kImageEntry = "Image";
constexpr const char* kVisibilityEntry = "Visibility";

// The length is kept as a pointer because the lengths are variables defined in another source
// file; their values are not constants this table could copy at compile time.
struct BuiltInImage {
    const unsigned char* bytes;
    const unsigned int* length;
};

// By button number.
const BuiltInImage kBuiltInImages[kButtonCount] = {
    {XInAppBrowserStopButtonImage_png, &XInAppBrowserStopButtonImage_png_len},
    {XInAppBrowserBackButtonImage_png, &XInAppBrowserBackButtonImage_png_len},
    {XInAppBrowserForwardButtonImage_png, &XInAppBrowserForwardButtonImage_png_len},
    {XInAppBrowserReloadButtonImage_png, &XInAppBrowserReloadButtonImage_png_len},
    {XInAppBrowserActionButtonImage_png, &XInAppBrowserActionButtonImage_png_len},
};

// The number is used as an index without a check, so it must be 0 to 4; the toolbar loop passes no
// other.
std::shared_ptr<platform::Image> builtInImage(int32_t button) {
    const BuiltInImage& png = kBuiltInImages[button];
    return platform::Image::fromData(png.bytes, *png.length, kBuiltInImageScale);
}

// The sign is tested before the cast: as an unsigned 64-bit number, -1 would become a huge value
// and could equal an entry's number.
bool isEntryFor(const XBrowserConfiguration::ToolbarDetail& entry, const char* kind, int32_t button) {
    return entry.kind == kind && button >= 0 && entry.button == static_cast<uint64_t>(button);
}

// A flexible space between every two buttons: at index 1, 3, 5 and so on
// while the index is below the growing count.
void separateWithFlexibleSpaces(std::vector<std::shared_ptr<platform::BarButtonItem>>& items) {
    // The step of 2 jumps over the space just inserted and the button after it. With three
    // buttons, spaces go in at 1 (count now 4) and at 3 (count now 5), and index 5 ends the loop:
    // button, space, button, space, button. No buttons or a single one get no space.
    for (size_t index = 1; index < items.size(); index += 2) {
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(index),
                     platform::BarButtonItem::createWithSystemItem(platform::kBarButtonSystemItemFlexibleSpace));
    }
}

// Host names do not depend on case, so the host is lowered first. The match is on the ending, so a
// subdomain of a listed name counts as well.
bool isAppStoreHost(const std::string& host) {
    const std::string lowered = platform::toLower(host);
    for (const std::string_view name : kAppStoreHostNames) {
        if (platform::endsWith(lowered, name)) return true;
    }
    return false;
}

// An equal version counts too, so the sheet is used from system version 6 on. Older systems open
// the store link outside the application.
bool storeSheetAvailable() {
    const std::string version = platform::Device::currentDevice().systemVersion();
    return platform::Device::compareVersions(version, kFirstStoreSheetSystemVersion) >= 0;
}

}  // namespace

// The callback objects are made after the constructor has returned, because they need a weak
// pointer to the browser, and shared_from_this works only once a shared_ptr owns the object.
std::shared_ptr<XInAppBrowser> XInAppBrowser::create(std::weak_ptr<XInAppBrowserDelegate> delegate) {
    BZ_LOG_SCOPE();
    std::shared_ptr<XInAppBrowser> browser(new XInAppBrowser());
    browser->makeProtocolObjects();
    browser->delegate_ = std::move(delegate);
    return browser;
}

// The web view may outlive the browser (a page callback already posted), so
// it is cut off here; its delegate object holds the browser only weakly anyway.
XInAppBrowser::~XInAppBrowser() {
    if (webView_) {
        webView_->setDelegate({});
        webView_->stopLoading();
    }
}

// The web view and the store sheet hear the browser through objects that hold
// it weakly and keep it alive for the length of each callback.
void XInAppBrowser::makeProtocolObjects() {
    // The browser owns these delegate objects, so a strong pointer in their callbacks would form a
    // cycle and the browser would never be destroyed.
    const std::weak_ptr<XInAppBrowser> weakSelf = sharedBrowser();
    webViewDelegate_ = std::make_shared<platform::WebViewDelegate>();
    webViewDelegate_->webViewShouldStartLoadWithRequestNavigationType =
        [weakSelf](const std::shared_ptr<platform::WebView>& webView, const platform::WebRequest& request,
                   int navigationType) {
            const auto self = weakSelf.lock();
            // With the browser already gone nobody is left to judge the request, and the answer is
            // yes.
            return !self || self->webViewShouldStartLoadWithRequest(webView, request, navigationType);
        };
    webViewDelegate_->webViewDidFinishLoad = [weakSelf](const std::shared_ptr<platform::WebView>& webView) {
        if (const auto self = weakSelf.lock()) self->webViewDidFinishLoad(webView);
    };
    webViewDelegate_->webViewDidFailLoadWithError = [weakSelf](const std::shared_ptr<platform::WebView>& webView,
                                                               const platform::Error& error) {
        if (const auto self = weakSelf.lock()) self->webViewDidFailLoadWithError(webView, error);
    };
    storeSheetDelegate_ = std::make_shared<platform::StoreProductViewControllerDelegate>();
    storeSheetDelegate_->productViewControllerDidFinish =
        [weakSelf](const std::shared_ptr<platform::StoreProductViewController>& sheet) {
            if (const auto self = weakSelf.lock()) self->productViewControllerDidFinish(sheet);
        };
}

// --- URL and loading ---

void XInAppBrowser::setURL(std::optional<platform::Url> url) {
    // An empty URL replaces the kept one and loads nothing, so a page already shown stays.
    BZ_LOG_SCOPE();
    URL_ = std::move(url);
    load();
}

void XInAppBrowser::load() {
    BZ_LOG_SCOPE();
    // All three are needed: the web view is normally made during view set-up, and the URL may come
    // before or after that. A call that comes too early is dropped, not queued.
    if (!isViewLoaded() || !webView_ || !URL_) return;
    webView_->loadRequest(
        platform::WebRequest(*URL_, platform::kURLRequestReloadIgnoringLocalCacheData, kLoadTimeout));
    BZ_DEBUG_LOG("\n\nURL loaded in the webview");
}

// --- Toolbar buttons ---

bool XInAppBrowser::canShowToolBarButton(int32_t button) const {
    BZ_LOG_SCOPE();
    // Without entries the defaults hold: buttons 0 to 3 show and button 4 does not.
    if (!browserConfig_ || browserConfig_->toolbarDetails.empty()) return button < kActionButton;
    for (const auto& entry : browserConfig_->toolbarDetails) {
        if (!isEntryFor(entry, kVisibilityEntry, button)) continue;
        // A true value means hide, a false one means show.
        const bool hide = platform::boolValue(entry.value);
        // Any showing entry shows the open-outside button; any hiding entry hides the others.
        if (button == kActionButton && !hide) return true;
        // The two kinds of button read several entries differently. With one true and one false
        // entry, in either order, button 2 is hidden but button 4 is shown.
        if (button != kActionButton && hide) return false;
    }
    // No entry settled it, so the button gets its default.
    return button != kActionButton;
}

// An empty list is turned into no value, so a caller that gets a list may take its first element
// without checking.
std::optional<std::vector<XBrowserConfiguration::ToolbarDetail>> XInAppBrowser::hasPublisherSetImage(
    int32_t button) const {
    BZ_LOG_SCOPE();
    if (!browserConfig_) return std::nullopt;
    std::vector<XBrowserConfiguration::ToolbarDetail> images;
    for (const auto& entry : browserConfig_->toolbarDetails) {
        if (isEntryFor(entry, kImageEntry, button) && !entry.value.empty()) images.push_back(entry);
    }
    if (images.empty()) return std::nullopt;
    return images;
}

std::vector<std::shared_ptr<platform::BarButtonItem>> XInAppBrowser::createToolbarItems() {
    BZ_LOG_SCOPE();
    std::vector<std::shared_ptr<platform::BarButtonItem>> items;
    // A button that is not shown has its field left alone, which is null in a new browser. Code
    // that uses the fields therefore has to check them.
    for (int32_t button = 0; button < kButtonCount; ++button) {
        if (!canShowToolBarButton(button)) continue;
        auto item = makeButtonItem(button);
        // There is no page history yet; updateButtonStates enables these two once the web view
        // reports that it can move.
        if (button == kBackButton || button == kForwardButton) item->setEnabled(false);
        *buttonField(button) = item;
        items.push_back(std::move(item));
    }
    return items;
}

// The host's image named by the first image entry (none when its resources
// lack it: the built-in one does not stand in), else the built-in one.
std::shared_ptr<platform::BarButtonItem> XInAppBrowser::makeButtonItem(int32_t button) {
    // Several image entries may name the same button; the first in the settings' order wins.
    const auto publisherImages = hasPublisherSetImage(button);
    auto image = publisherImages ? platform::Image::named(publisherImages->front().value) : builtInImage(button);
    const std::weak_ptr<XInAppBrowser> weakSelf = sharedBrowser();
    // The tap handler holds the browser weakly, since the browser owns the item and a strong
    // pointer would keep both alive for good.
    return platform::BarButtonItem::createWithImage(
        std::move(image), platform::kBarButtonItemStylePlain, weakSelf,
        [weakSelf, button](platform::BarButtonItem& item) {
            if (const auto self = weakSelf.lock()) self->buttonTapped(button, item);
        });
}

// Gives the address of the field, so that the toolbar loop can store each new item without a
// switch of its own. Any number other than 0 to 3 lands on the action button.
std::shared_ptr<platform::BarButtonItem>* XInAppBrowser::buttonField(int32_t button) {
    switch (button) {
        case kCloseButton: return &stopButton_;
        case kBackButton: return &backButton_;
        case kForwardButton: return &forwardButton_;
        case kReloadButton: return &reloadButton_;
        default: return &actionButton_;
    }
}

void XInAppBrowser::buttonTapped(int32_t button, platform::BarButtonItem& item) {
    switch (button) {
        case kCloseButton: closeButtonItemClicked(item); break;
        case kBackButton: backButtonItemClicked(item); break;
        case kForwardButton: forwardButtonItemClicked(item); break;
        case kReloadButton: reloadButtonItemClicked(item); break;
        default: actionButtonItemClicked(item); break;
    }
}

// Runs after each history action and at the end of each page load, whether it succeeded or failed.
// Without a web view both buttons are disabled; a button that was never made is skipped.
void XInAppBrowser::updateButtonStates() {
    const bool canGoBack = webView_ && webView_->canGoBack();
    const bool canGoForward = webView_ && webView_->canGoForward();
    if (backButton_) backButton_->setEnabled(canGoBack);
    if (forwardButton_) forwardButton_->setEnabled(canGoForward);
}

// --- View set-up ---

void XInAppBrowser::viewDidLoad() {
    BZ_LOG_SCOPE();
    ViewController::viewDidLoad();
    // Must come before the toolbar and the web view are made, as their buttons and positions are
    // read from it. It replaces a configuration set on the browser before the view loaded.
    browserConfig_ = XGlobalConfiguration::sharedInstance().browserConfiguration();

    const auto root = view();
    root->setAutoresizesSubviews(true);
    root->setAutoresizingMask(kFlexibleEverything);
    root->setBackgroundColor(platform::Color::whiteColor());
    const platform::Rect bounds = root->bounds();

    // A toolbar or web view given to the browser beforehand is kept as it is; only a missing one
    // is built.
    if (!toolbar_) attachToolbar(bounds);
    styleEveryToolbar(browserConfig_.get());
    if (!webView_) attachWebView(bounds);

    // The web view goes in first, so the toolbar lies above it wherever the two overlap.
    root->addSubview(webView_);
    root->addSubview(toolbar_);
    // When the settings hide buttons 0 to 3 and do not ask for button 4, there are no items. The
    // bar is then taken out and the page gets the full bounds, for example 320 by 480 instead of
    // 320 by 436.
    if (toolbar_ && toolbar_->items().empty()) {
        toolbar_->removeFromSuperview();
        if (webView_) webView_->setFrame(platform::Rect(0, 0, bounds.width(), bounds.height()));
    }
}

void XInAppBrowser::attachToolbar(platform::Rect bounds) {
    BZ_DEBUG_LOG("\n\nToolbar not found, so attaching toolbar...");
    // In bounds 480 points high a bottom toolbar starts at 480 - 44 = 436. Truncation keeps the
    // edge on a whole point: a height of 480.5 also gives 436.
    const double y = isToolbarAtTop() ? 0 : std::trunc(bounds.maxY() - kToolbarHeight);
    toolbar_ = platform::Toolbar::create(platform::Rect(0, y, bounds.width(), kToolbarHeight));
    toolbar_->setAutoresizingMask(kToolbarAutoresizing);
    toolbar_->setBarStyle(kToolbarBarStyle);
    // The items are made before the spaces are put in, so the spaces depend only on the buttons
    // really shown.
    auto items = createToolbarItems();
    separateWithFlexibleSpaces(items);
    toolbar_->setItems(std::move(items));
}

// Through the app-wide appearance, so every toolbar the host shows from now
// on carries the look, not only the browser's. Missing settings read as
// style 0 and no colour or image.
void XInAppBrowser::styleEveryToolbar(const XBrowserConfiguration* settings) {
    // All three properties are set on every call, so without settings the values of an earlier
    // browser are reset and do not linger.
    platform::ToolbarAppearance& appearance = platform::Toolbar::appearance();
    appearance.setBarStyle(settings ? static_cast<int>(settings->barStyle) : platform::kBarStyleDefault);
    appearance.setBackgroundColor(settings ? settings->toolbarBGColor : std::nullopt);
    const auto background =
        settings ? platform::Image::named(settings->toolbarBGImageName.value_or("")) : nullptr;
    appearance.setBackgroundImage(background, platform::kBarPositionAny, platform::kBarMetricsDefault);
}

void XInAppBrowser::attachWebView(platform::Rect bounds) {
    // With a bottom toolbar and bounds 480 points high, the page covers 0 to 436 and ends where
    // the toolbar begins.
    const double top = isToolbarAtTop() ? kWebViewTopBelowToolbar : 0;
    webView_ = platform::WebView::create(
        platform::Rect(0, top, bounds.width(), bounds.height() - kToolbarHeight));
    webView_->setAutoresizingMask(kWebViewAutoresizing);
    // Set before any load can start, so the very first navigation already passes the check for
    // store links and other schemes.
    webView_->setDelegate(webViewDelegate_);
    webView_->setAllowsInlineMediaPlayback(true);
    webView_->setMediaPlaybackRequiresUserAction(true);
    BZ_DEBUG_LOG("\n\nInitialized webview..");
}

// --- Buttons ---

void XInAppBrowser::closeButtonItemClicked(platform::BarButtonItem&) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nClose button clicked. Dismissing the app browser");
    // The function's name can be handed to a callback that runs later, because __func__ has static
    // storage and outlives the call.
    dismissAndReportClose(__func__);
}

void XInAppBrowser::backButtonItemClicked(platform::BarButtonItem&) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nMoving to previous page");
    if (webView_) webView_->goBack();
    // Refreshes the buttons at once; the end of the page load refreshes them again, when the
    // history may have changed.
    updateButtonStates();
}

void XInAppBrowser::forwardButtonItemClicked(platform::BarButtonItem&) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nMoving to next page");
    if (webView_) webView_->goForward();
    updateButtonStates();
}

void XInAppBrowser::reloadButtonItemClicked(platform::BarButtonItem&) {
    BZ_LOG_SCOPE();
    BZ_DEBUG_LOG("\n\nReloading the page");
    if (webView_) webView_->reload();
    updateButtonStates();
}

// Opens the page shown, which may not be the URL that was set.
void XInAppBrowser::actionButtonItemClicked(platform::BarButtonItem&) {
    BZ_LOG_SCOPE();
    // The delegate may drop its last reference to the browser while being told; this one keeps the
    // object valid until the function ends.
    const auto keepAlive = sharedBrowser();
    // Told before the URL is opened, so the opener can react while the application is still in
    // front.
    tellWillLeaveApplication();
    BZ_DEBUG_LOG("\n\nOpening the action URL in an external browser");
    const auto request = webView_ ? webView_->request() : std::nullopt;
    platform::systemLog("Webview URL: %s", request ? request->absoluteString().c_str() : "(null)");
    if (const auto url = request ? request->url() : std::nullopt) platform::Application::sharedApplication().openURL(*url);
}

void XInAppBrowser::dismissAndReportClose(const char* operation) {
    // The completion owns the browser until the dismissal has ended, so the pointer given to the
    // delegate is valid even if the opener has let go. The delegate is looked up only then, so one
    // that has died in the meantime is skipped.
    dismissViewControllerAnimated(true, [self = sharedBrowser(), operation] {
        BZ_DEBUG_LOG_AS(operation, "\n\nApp Browser dismissed");
        if (const auto d = self->delegate(); d && d->XInAppBrowserClose) d->XInAppBrowserClose(self.get());
    });
}

// Passes a bare pointer and may cause the opener to release the browser, so the callers hold a
// shared pointer around this call.
void XInAppBrowser::tellWillLeaveApplication() {
    if (const auto d = delegate(); d && d->XInAppBrowserWillLeaveApplication) d->XInAppBrowserWillLeaveApplication(this);
}

// --- Page events ---

void XInAppBrowser::webViewDidFinishLoad(const std::shared_ptr<platform::WebView>&) {
    BZ_LOG_SCOPE();
    updateButtonStates();
}

void XInAppBrowser::webViewDidFailLoadWithError(const std::shared_ptr<platform::WebView>&,
                                                const platform::Error& error) {
    BZ_LOG_SCOPE();
    // Needed because the failure callback may make the opener release the browser.
    const auto keepAlive = sharedBrowser();
    // Done before the delegate is told, so the buttons are already right if it looks at them.
    updateButtonStates();
    if (const auto d = delegate(); d && d->XInAppBrowserDidFailLoadWithError) {
        d->XInAppBrowserDidFailLoadWithError(this, error);
    }
}

// Only web pages load here. Scripts and local files never do; any other
// scheme (tel:, an app's own) is the host's URL handlers' business.
bool XInAppBrowser::webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>&,
                                                      const platform::WebRequest& request, int) {
    BZ_LOG_SCOPE();
    // A request whose text does not parse as a URL has no scheme to judge, so it is refused and
    // its text logged.
    const auto url = request.url();
    if (!url) {
        platform::systemLog("In-app browser: refused to load %s", request.urlText.c_str());
        return false;
    }
    const std::string scheme = url->scheme();
    if (scheme == "http" || scheme == "https") {
        const auto host = url->host();
        // A web URL without a host cannot be a store link and is left to the web view.
        if (!host || !isAppStoreHost(*host)) return true;
        // The link is opened elsewhere and the navigation cancelled, so the page that held the
        // link stays on screen.
        openAppStoreLink(*url);
        return false;
    }
    if (scheme == "javascript" || scheme == "file") {
        platform::systemLog("In-app browser: refused to load a %s: URL", scheme.c_str());
        return false;
    }
    // For example, a tel: link reaches this point: the web view never loads it, and the
    // application is left only if something can open it.
    handOverToURLHandlers(*url);
    return false;
}

void XInAppBrowser::handOverToURLHandlers(const platform::Url& url) {
    const auto keepAlive = sharedBrowser();
    // Asked first, so the delegate is not told of leaving the application for a URL that nothing
    // handles.
    if (!platform::Application::sharedApplication().canOpenURLReportingMissingHandler(url)) return;
    leaveApplicationWith(url);
}

// --- App Store links ---

void XInAppBrowser::openAppStoreLink(const platform::Url& url) {
    const auto keepAlive = sharedBrowser();
    if (!storeSheetAvailable()) {
        leaveApplicationWith(url);
        return;
    }
    const auto item = XAppStoreItemIdentifier(url.absoluteString());
    // The sheet needs the numeric item identifier from the link. Without one nothing opens, and
    // the navigation has been refused as well, so only the log line remains.
    if (!item) {
        platform::systemLog("ZelSDK: %s error: couldn't locate id.", url.host().value_or("(null)").c_str());
        return;
    }
    BZ_DEBUG_LOG("AppId: %ld", static_cast<long>(*item));
    const auto sheet = platform::StoreProductViewController::create();
    // The product starts loading before the sheet is presented, which gives it the delay as a head
    // start.
    sheet->loadProductWithParameters({{platform::kStoreProductParameterITunesItemIdentifier, *item}});
    sheet->setDelegate(storeSheetDelegate_);
    const std::weak_ptr<XInAppBrowser> weakSelf = keepAlive;
    // The pending task owns the sheet, which nothing else here keeps, but holds the browser
    // weakly. If the browser is destroyed during the delay, the sheet is never shown and is
    // released with the task.
    platform::RunLoop::main().postDelayed(kStoreSheetDelay, weakSelf, [weakSelf, sheet] {
        if (const auto self = weakSelf.lock()) self->loadAfterADelayWithData({self, sheet});
    });
}

// Shared by store links on older systems and by other schemes, so both tell the delegate before
// opening the URL.
void XInAppBrowser::leaveApplicationWith(const platform::Url& url) {
    tellWillLeaveApplication();
    platform::Application::sharedApplication().openURL(url);
}

void XInAppBrowser::loadAfterADelayWithData(const std::vector<std::shared_ptr<platform::ViewController>>& data) {
    BZ_LOG_SCOPE();
    // Checked before indexing: fewer than two elements, or a null among the first two, presents
    // nothing.
    if (data.size() < 2 || !data[0] || !data[1]) return;
    data[0]->presentViewController(data[1], true, nullptr);
}

void XInAppBrowser::productViewControllerDidFinish(const std::shared_ptr<platform::StoreProductViewController>& sheet) {
    BZ_LOG_SCOPE();
    if (!sheet) return;
    // The browser is dismissed only after the sheet above it has gone, so the two animations do
    // not overlap and the close is reported once, at the end. The name is captured here, outside
    // the lambda's body, where __func__ would name the lambda's own call operator.
    sheet->dismissViewControllerAnimated(true, [self = sharedBrowser(), operation = __func__] {
        platform::systemLog("AppStore dismissed");
        self->dismissAndReportClose(operation);
    });
}

// --- Layout ---

// Missing settings read as position 0, the top.
bool XInAppBrowser::isToolbarAtTop() const { return !browserConfig_ || browserConfig_->toolbarPosition == 0; }

// The browser turns to every orientation, whatever the application's other screens do.
bool XInAppBrowser::shouldAutorotateToInterfaceOrientation(int) {
    BZ_LOG_SCOPE();
    return true;
}

// Autoresizing has placed the toolbar; only its y is settled again.
void XInAppBrowser::didRotateFromInterfaceOrientation(int) {
    BZ_LOG_SCOPE();
    if (!toolbar_) return;
    platform::Rect frame = toolbar_->frame();
    // A top toolbar goes back to 0, since its flexible top margin lets a resize push it down. A
    // bottom one is measured from its lower edge: at y 276 and 44 high it ends at 320, and 320 -
    // 44 leaves it at 276.
    frame.origin.y = isToolbarAtTop() ? 0 : frame.maxY() - kToolbarHeight;
    toolbar_->setFrame(frame);
}

}  // namespace brontalzel
