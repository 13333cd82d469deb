/*
 * Exercises what the in-app browser does with addresses: load them, hand them to the system, open
 * a store sheet or refuse them. A test sets an address or follows a link, lets the main run loop
 * deliver the outcome, then compares the web view's request, the opener's recorded events, the
 * opened URLs and the log. Store links add a delay of half a second, which tests cross by
 * advancing the run loop's clock. Several tests also release the browser midway, to fix what may
 * still happen after its owner has let go.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Error.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/WebRequest.h"
#include "platform/ui/WebView.h"
#include "views/XInAppBrowserTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kFirstPage = "https://shop.example/first";
constexpr const char* kSecondPage = "https://shop.example/second";
// The item number is taken from the id12345 part of the path, so the sheet is expected to show
// product 12345; the query after it plays no part.
constexpr const char* kStoreLink = "https://itunes.apple.com/us/app/some-game/id12345?mt=8";

class XInAppBrowserNavigationTest : public test::XInAppBrowserTest {
protected:
    void SetUp() override {
        XInAppBrowserTest::SetUp();
        // Without a handler for https the application could not open such a URL, and the tests
        // that send pages or store links outside would find no entry in openedURLs().
        platform::Application::sharedApplication().registerURLSchemeHandler("https", [](const platform::Url&) {
            return true;
        });
    }

    const std::shared_ptr<platform::WebView>& webView() const { return browser->webView(); }
    // An empty text stands for a web view that has never accepted a request.
    std::string shownURL() const {
        const auto request = webView()->request();
        return request ? request->urlText : "";
    }
    // The page navigates to a link, and the load finishes.
    void followLink(const std::string& urlText) {
        // Navigating starts the load and the drain lets it finish, so the history and the button
        // states are settled on return. A refused link leaves the earlier request in place.
        webView()->navigate(urlText, platform::kWebViewNavigationTypeLinkClicked);
        platform::RunLoop::main().drain();
    }
    void tap(const std::shared_ptr<platform::BarButtonItem>& item) {
        // A failed ASSERT returns from this helper alone. It keeps a null item from being tapped,
        // but the calling test runs on.
        ASSERT_TRUE(item);
        item->tap();
    }
    std::shared_ptr<platform::StoreProductViewController> presentedSheet() const {
        // The cast gives null both when nothing is presented and when the presented controller is
        // of another type.
        return std::dynamic_pointer_cast<platform::StoreProductViewController>(browser->presentedViewController());
    }
};

// --- Loading ---

TEST_F(XInAppBrowserNavigationTest, URLSetBeforeTheViewIsLoadedIsKeptAndNotLoaded) {
    // openBrowser() would present the browser and so load its view. Creating it by hand keeps the
    // view unloaded, the state in which setURL() can do no more than store the address; a later
    // load() call is then needed to fetch it.
    browser = XInAppBrowser::create(opener.protocol());
    browser->setURL(platform::Url::parse(kFirstPage));
    EXPECT_FALSE(browser->isViewLoaded());
    ASSERT_TRUE(browser->URL());
    EXPECT_EQ(browser->URL()->absoluteString(), kFirstPage);

    root->presentViewController(browser, false, nullptr);
    platform::RunLoop::main().drain();
    EXPECT_FALSE(webView()->request()) << "the set-up does not load the stored URL";
    browser->load();
    platform::RunLoop::main().drain();
    EXPECT_EQ(shownURL(), kFirstPage);
}

TEST_F(XInAppBrowserNavigationTest, SetURLLoadsPastTheLocalCacheWithATenSecondTimeOut) {
    // Debug entries are compared below, and they are written while this switch is on.
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    openBrowser();
    showPage(kFirstPage);
    const auto request = webView()->request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->urlText, kFirstPage);
    EXPECT_EQ(request->cachePolicy, platform::kURLRequestReloadIgnoringLocalCacheData);
    EXPECT_EQ(request->timeoutInterval, 10.0);
    EXPECT_EQ(debugMessages().back(), "\n\nURL loaded in the webview\n");

    showPage(kSecondPage);
    EXPECT_EQ(shownURL(), kSecondPage) << "each new URL loads";
}

// --- Navigation buttons ---

TEST_F(XInAppBrowserNavigationTest, BackAndForwardFollowTheWebViewsHistory) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    openBrowser();
    showPage(kFirstPage);
    EXPECT_FALSE(browser->backButton()->isEnabled());
    EXPECT_FALSE(browser->forwardButton()->isEnabled());

    // A clicked link adds a history entry behind the current page, so back becomes possible while
    // forward stays off. Going back swaps the two states, and going forward restores them.
    followLink(kSecondPage);
    EXPECT_TRUE(browser->backButton()->isEnabled());
    EXPECT_FALSE(browser->forwardButton()->isEnabled());

    tap(browser->backButton());
    platform::RunLoop::main().drain();
    EXPECT_EQ(shownURL(), kFirstPage);
    EXPECT_FALSE(browser->backButton()->isEnabled());
    EXPECT_TRUE(browser->forwardButton()->isEnabled());

    tap(browser->forwardButton());
    platform::RunLoop::main().drain();
    EXPECT_EQ(shownURL(), kSecondPage);
    EXPECT_TRUE(browser->backButton()->isEnabled());
    EXPECT_FALSE(browser->forwardButton()->isEnabled());

    tap(browser->reloadButton());
    platform::RunLoop::main().drain();
    EXPECT_EQ(shownURL(), kSecondPage);
    EXPECT_TRUE(browser->backButton()->isEnabled());

    const Strings messages = debugMessages();
    // The three newest messages are taken because loading writes debug lines too. Each tap adds
    // one message in tap order, and the page loads in between must add none after them.
    const Strings buttonLines(messages.end() - 3, messages.end());
    EXPECT_EQ(buttonLines, (Strings{"\n\nMoving to previous page\n", "\n\nMoving to next page\n",
                                    "\n\nReloading the page\n"}));
    EXPECT_TRUE(opener.events.empty());
}

TEST_F(XInAppBrowserNavigationTest, HiddenNavigationButtonsAreSkippedWhenStatesChange) {
    // Button 1 is back. Its field stays null, so the update of states after each load has to step
    // over it and still settle the forward button.
    settings().hideToolbarButton(1, true);
    openBrowser();
    showPage(kFirstPage);
    followLink(kSecondPage);
    EXPECT_FALSE(browser->backButton());
    ASSERT_TRUE(browser->forwardButton());
    EXPECT_FALSE(browser->forwardButton()->isEnabled());
}

TEST_F(XInAppBrowserNavigationTest, FailedLoadReachesTheOpenerUnchangedAndTheBrowserStays) {
    openBrowser();
    showPage(kFirstPage);
    // With automatic finishing off, the load of the second page stays pending, and failLoad() has
    // something to fail. The page counted as shown is then still the first one.
    webView()->setAutomaticallyFinishesLoads(false);
    followLink(kSecondPage);
    const auto error = platform::Error::make("NSURLErrorDomain", -1009, "The Internet connection appears to be offline.");
    browser->backButton()->setEnabled(true);  // stale: the failure settles it again
    ASSERT_TRUE(webView()->failLoad(error));
    platform::RunLoop::main().drain();

    ASSERT_EQ(opener.events, Strings{"fail"});
    EXPECT_EQ(opener.senders[0], browser.get());
    EXPECT_EQ(opener.errors[0].domain, error.domain);
    EXPECT_EQ(opener.errors[0].code, error.code);
    EXPECT_EQ(opener.errors[0].localizedDescription, error.localizedDescription);
    // A failure is reported but does not close the browser: root is still its presenter.
    EXPECT_EQ(browser->presentingViewController(), root);
    EXPECT_EQ(shownURL(), kFirstPage);
    EXPECT_FALSE(browser->backButton()->isEnabled());
}

// --- Close and open outside ---

TEST_F(XInAppBrowserNavigationTest, CloseDismissesTheBrowserAndThenTellsTheOpener) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    openBrowser();
    tap(browser->stopButton());
    // Closing has two stages. The tap starts the dismissal, and its completion, which runs when
    // the loop is drained, tells the opener.
    EXPECT_TRUE(opener.events.empty()) << "not before the dismissal has finished";
    platform::RunLoop::main().drain();

    ASSERT_EQ(opener.events, Strings{"close"});
    // The opener notes at the moment of the call whether the browser still had a presenter; false
    // shows that the dismissal came first.
    EXPECT_EQ(opener.browserPresented, std::vector<bool>{false});
    EXPECT_FALSE(root->presentedViewController());
    const Strings messages = debugMessages();
    const Strings closeLines(messages.end() - 2, messages.end());
    EXPECT_EQ(closeLines, (Strings{"\n\nClose button clicked. Dismissing the app browser\n",
                                   "\n\nApp Browser dismissed\n"}));
}

TEST_F(XInAppBrowserNavigationTest, CloseStillReachesTheOpenerWhenNoOneElseHoldsTheBrowser) {
    openBrowser();
    // The button is fetched before the test gives up its reference, because browser is null
    // afterwards. The plain pointer is kept for comparing the sender and is never dereferenced.
    const auto close = browser->stopButton();
    const XInAppBrowser* sender = browser.get();
    browser.reset();
    tap(close);
    platform::RunLoop::main().drain();
    EXPECT_EQ(opener.events, Strings{"close"});
    EXPECT_EQ(opener.senders, std::vector<const XInAppBrowser*>{sender});
}

TEST_F(XInAppBrowserNavigationTest, OpenOutsideOpensThePageShownNotTheURLThatWasSet) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    settings().hideToolbarButton(4, false);
    openBrowser();
    showPage(kFirstPage);
    followLink(kSecondPage);

    tap(browser->actionButton());
    EXPECT_EQ(opener.events, Strings{"willLeave"});
    // The address comes from the web view's current request, so following a link after setURL()
    // changes what is opened. The opener hears willLeave, and the browser stays presented behind
    // the other application.
    EXPECT_EQ(systemLines(), Strings{std::string("Webview URL: ") + kSecondPage});
    EXPECT_EQ(platform::Application::sharedApplication().openedURLs(), Strings{kSecondPage});
    EXPECT_EQ(debugMessages().back(), "\n\nOpening the action URL in an external browser\n");
    EXPECT_EQ(browser->presentingViewController(), root) << "the browser stays";
}

// With no request there is no address: the log prints (null) and no URL is opened, but the opener
// is still told that the application is about to be left.
TEST_F(XInAppBrowserNavigationTest, OpenOutsideBeforeAnyPageOpensNothing) {
    settings().hideToolbarButton(4, false);
    openBrowser();
    tap(browser->actionButton());
    EXPECT_EQ(opener.events, Strings{"willLeave"});
    EXPECT_EQ(systemLines(), Strings{"Webview URL: (null)"});
    EXPECT_TRUE(platform::Application::sharedApplication().openedURLs().empty());
}

// --- Schemes ---

// Only web pages load in the browser: scripts and local files are refused even
// when something could open them, and any other scheme goes to the host's URL
// handlers (the browser telling its opener that the app is left).
TEST_F(XInAppBrowserNavigationTest, OnlyWebPagesLoadOtherSchemesGoToTheHostsHandlers) {
    auto& application = platform::Application::sharedApplication();
    // Handlers exist even for javascript and file, so their refusal below cannot be put down to a
    // missing handler. None is registered for sms, which is why that link ends in the log.
    for (const char* scheme : {"tel", "myapp", "javascript", "file"}) {
        application.registerURLSchemeHandler(scheme, [](const platform::Url&) { return true; });
    }
    struct Case {
        const char* link;
        bool loads;
        bool opensOutside;
    };
    const Case cases[] = {
        {"http://shop.example/plain", true, false},
        {kSecondPage, true, false},
        {"javascript:alert(document.cookie)", false, false},
        {"file:///etc/passwd", false, false},
        {"tel:+15551234", false, true},
        {"myapp://deal/1", false, true},
        {"sms:+15551234", false, false},  // no handler: logged, nothing else
        {"data:text/html,<script>1</script>", false, false},
        {"about:blank", false, false},
    };
    // Each link gets a new browser showing the first page, so a refused link is recognised by that
    // page still being shown.
    for (const Case& c : cases) {
        openBrowser();
        showPage(kFirstPage);
        opener.events.clear();
        // The application's list of opened URLs grows over the whole loop. Remembering its length
        // lets the slice below hold this link's openings alone.
        const size_t openedBefore = application.openedURLs().size();
        platform::LogSink::clear();

        EXPECT_EQ(webView()->navigate(c.link, platform::kWebViewNavigationTypeLinkClicked), c.loads) << c.link;
        platform::RunLoop::main().drain();
        EXPECT_EQ(shownURL(), c.loads ? c.link : kFirstPage) << c.link;
        const Strings all = application.openedURLs();
        const Strings opened(all.begin() + static_cast<std::ptrdiff_t>(openedBefore), all.end());
        EXPECT_EQ(opened, c.opensOutside ? Strings{c.link} : Strings{}) << c.link;
        EXPECT_EQ(opener.events, c.opensOutside ? Strings{"willLeave"} : Strings{}) << c.link;
        // A link that neither loads nor opens elsewhere must leave a trace in the system log;
        // otherwise the tap would seem to vanish.
        if (!c.loads && !c.opensOutside) {
            EXPECT_FALSE(systemLines().empty()) << c.link;
        }
        // Root has to be free again before the next round presents another browser from it.
        root->dismissViewControllerAnimated(false, nullptr);
        platform::RunLoop::main().drain();
    }
}

TEST_F(XInAppBrowserNavigationTest, AScriptURLSetAsTheAddressLoadsNothing) {
    openBrowser();
    // The same filter applies to an address set by the host as to a clicked link. No request was
    // accepted before, so the shown address stays empty.
    showPage("javascript:alert(1)");
    EXPECT_EQ(shownURL(), "");
}

// --- App Store links ---

TEST_F(XInAppBrowserNavigationTest, StoreLinkOpensTheStoreSheetHalfASecondLaterAndLoadsNothing) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    openBrowser();
    showPage(kFirstPage);
    followLink(kStoreLink);
    EXPECT_EQ(shownURL(), kFirstPage) << "the page is not loaded";
    EXPECT_FALSE(browser->presentedViewController());
    EXPECT_EQ(debugMessages().back(), "AppId: 12345\n");

    // The two steps enclose the delay: at 0.49 seconds nothing is presented, and at 0.49 + 0.01 =
    // 0.5 the sheet is due.
    platform::RunLoop::main().advance(0.49);
    EXPECT_FALSE(browser->presentedViewController());
    platform::RunLoop::main().advance(0.01);
    platform::RunLoop::main().drain();
    const auto sheet = presentedSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->productIdentifier(), 12345);
    // The sheet needs a delegate to report that the user has finished with it; the next test
    // relies on that report to close the browser.
    EXPECT_TRUE(sheet->delegate());
    EXPECT_TRUE(opener.events.empty());
    EXPECT_TRUE(systemLines().empty());
}

TEST_F(XInAppBrowserNavigationTest, FinishingTheStoreSheetClosesTheBrowserToo) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    openBrowser();
    // The store link is the very first address here, so the web view never gets a request, and the
    // sheet still appears after the delay.
    showPage(kStoreLink);
    EXPECT_FALSE(webView()->request()) << "the first load is refused too";
    platform::RunLoop::main().advance(0.5);
    const auto sheet = presentedSheet();
    ASSERT_TRUE(sheet);

    // Finishing starts a chain: the sheet goes, then the browser, and then the opener hears close,
    // the same event that the close button gives. Draining carries the chain to its end.
    sheet->finish();
    platform::RunLoop::main().drain();
    EXPECT_FALSE(sheet->presentingViewController());
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(systemLines(), Strings{"AppStore dismissed"});
    ASSERT_EQ(opener.events, Strings{"close"});
    EXPECT_EQ(opener.browserPresented, std::vector<bool>{false});
    EXPECT_EQ(debugMessages().back(), "\n\nApp Browser dismissed\n");
}

struct StoreHostCase {
    const char* url;
    bool storeLink;
};

TEST_F(XInAppBrowserNavigationTest, StoreLinksAreTheHostsThatEndInAStoreHostNameInAnyCase) {
    // The host must end in a store name. geo.apps.apple.com passes, whereas
    // apps.apple.com.shop.example has the name in front, the second shop address has it in the
    // path, and plain apple.com is shorter than either store host.
    const std::vector<StoreHostCase> cases = {
        {"https://itunes.apple.com/app/id1", true},
        {"https://apps.apple.com/app/id1", true},
        {"https://ITUNES.Apple.COM/app/id1", true},
        {"http://geo.apps.apple.com/app/id1", true},
        {"https://apps.apple.com.shop.example/app/id1", false},
        {"https://shop.example/itunes.apple.com/id1", false},
        {"https://apple.com/app/id1", false},
        {"http://127.0.0.1/app/id1", false},
    };
    openBrowser();
    for (const StoreHostCase& c : cases) {
        SCOPED_TRACE(c.url);
        const auto request = platform::WebRequest(*platform::Url::parse(c.url));
        // The web view's question is put to the browser directly, and false means that the page
        // must not load. Nothing is loaded, so one browser can answer for the whole table.
        EXPECT_EQ(browser->webViewShouldStartLoadWithRequest(webView(), request,
                                                             platform::kWebViewNavigationTypeOther),
                  !c.storeLink);
    }
}

TEST_F(XInAppBrowserNavigationTest, StoreLinkWithoutAnItemNumberIsLoggedAndShowsNothing) {
    openBrowser();
    showPage(kFirstPage);
    followLink("https://Apps.Apple.com/us/app/some-game");
    // Matching ignores case, but the message repeats the host as it was written in the link.
    EXPECT_EQ(systemLines(), Strings{"ZelSDK: Apps.Apple.com error: couldn't locate id."});
    // One second is twice the sheet's delay, so a presentation that had been scheduled would have
    // shown by now.
    platform::RunLoop::main().advance(1.0);
    EXPECT_FALSE(browser->presentedViewController());
    EXPECT_EQ(shownURL(), kFirstPage) << "the browser keeps showing what it showed";
    EXPECT_TRUE(opener.events.empty());
}

TEST_F(XInAppBrowserNavigationTest, BeforeSystemSixAStoreLinkLeavesTheApplication) {
    // The version has to be set before the link is followed. On 5.1 there is no store sheet to
    // use, so the link takes the outside route, and waiting a full second brings no sheet either.
    platform::Device::currentDevice().setSystemVersion("5.1");
    openBrowser();
    showPage(kFirstPage);
    followLink(kStoreLink);
    EXPECT_EQ(opener.events, Strings{"willLeave"});
    EXPECT_EQ(platform::Application::sharedApplication().openedURLs(), Strings{kStoreLink});
    platform::RunLoop::main().advance(1.0);
    EXPECT_FALSE(browser->presentedViewController());
    EXPECT_EQ(shownURL(), kFirstPage);
}

TEST_F(XInAppBrowserNavigationTest, StoreSheetPresentationIsDroppedWithTheBrowser) {
    openBrowser();
    showPage(kFirstPage);
    followLink(kStoreLink);
    // The link has already scheduled a sheet for half a second later. Dismissing the browser and
    // dropping the test's reference must leave that pending step with nothing to present from.
    root->dismissViewControllerAnimated(false, nullptr);
    platform::RunLoop::main().drain();
    browser.reset();
    platform::RunLoop::main().advance(1.0);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(XInAppBrowserNavigationTest, PageEventsAfterTheBrowserIsGoneReachNobody) {
    openBrowser();
    showPage(kFirstPage);
    // This copies the shared pointer, so the web view outlives the browser and can go on producing
    // events. Its load is left unfinished, so the browser disappears in the middle of one.
    const auto page = webView();
    page->setAutomaticallyFinishesLoads(false);
    page->navigate(kSecondPage, platform::kWebViewNavigationTypeLinkClicked);
    root->dismissViewControllerAnimated(false, nullptr);
    platform::RunLoop::main().drain();
    browser.reset();

    EXPECT_FALSE(page->delegate());
    // A live browser would refuse this store link. With the delegate gone nobody is asked, so
    // navigation goes ahead and the opener hears nothing.
    EXPECT_TRUE(page->navigate(kStoreLink, platform::kWebViewNavigationTypeLinkClicked));
    platform::RunLoop::main().drain();
    EXPECT_TRUE(opener.events.empty());
}

}  // namespace
}  // namespace brontalzel
