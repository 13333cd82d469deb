/*
 * Checks what a tap on an ad opens: the system outside the app by default, or, if the slot
 * configuration says so, an in-app browser or a store sheet. An in-app tap first goes through a
 * redirect check, whose final address decides between sheet and browser. Tests script that check
 * or run it against a loopback server. The outcome is read from the host's events, the system log
 * and the controller presented over root or the expanded ad. Scheme handlers live in the shared
 * application, and registering null for a scheme takes its handler away.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpClient.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "support/LoopbackServer.h"
#include "views/XAdViewRichMediaTest.h"
#include "views/XExpandedViewController.h"
#include "views/XInAppBrowser.h"

namespace brontalzel {
namespace {

using platform::Application;
using platform::HttpRequest;
using platform::HttpResult;
using platform::Url;
using test::ScriptedAnswer;
using test::Strings;

// The text must parse, since the result is dereferenced unchecked. An address without a scheme
// goes through Url::parseReference instead.
platform::Url url(const std::string& text) {
    return *Url::parse(text);
}

// A redirect check that answers as if the address had ended on `finalText`.
XAdView::RedirectCheck endingOn(std::string finalText) {
    // The final address goes where the ad view looks for it, in the response's url, and the
    // request is ignored. The text is moved into the closure because the ad view keeps the check
    // and calls it after this function has returned.
    return [finalText = std::move(finalText)](const HttpRequest&) {
        HttpResult result;
        result.response.emplace();
        result.response->statusCode = 200;
        result.response->url = finalText;
        return result;
    };
}

// The result carries an error and no response, so there is no final address to choose by and the
// tap goes on to the browser.
XAdView::RedirectCheck failingWith(int64_t code) {
    return [code](const HttpRequest&) {
        HttpResult result;
        result.error = platform::Error::make(platform::kURLErrorDomain, code, "failed");
        return result;
    };
}

// A banner whose host may open http and https addresses outside the app.
class XAdViewClickThroughTest : public test::XAdViewRichMediaTest {
protected:
    void SetUp() override {
        XAdViewRichMediaTest::SetUp();
        // The handlers do nothing but say yes, which is enough for an address to count as openable
        // and to be listed among the opened ones.
        for (const char* scheme : {"http", "https"}) {
            Application::sharedApplication().registerURLSchemeHandler(scheme, [](const Url&) { return true; });
        }
        initialize();
    }

    // Changes the configuration of the fixture's view alone; a test that makes another view has to
    // set that one up itself.
    void openInApp(bool inApp = true) { adView->slotConfiguration()->shouldOpenClickThroughURLInAppBrowser = inApp; }

    // The browser must be both the one presented and the one the view holds now. One left over
    // from an earlier tap gives null, so it cannot pass for a new one. The presenter must not be
    // null.
    std::shared_ptr<XInAppBrowser> browserOnScreen(const std::shared_ptr<platform::ViewController>& presenter) {
        const auto browser = std::dynamic_pointer_cast<XInAppBrowser>(presenter->presentedViewController());
        return browser == adView->appBrowser() ? browser : nullptr;
    }
    // Looks over root alone; a browser over the expanded ad is found through browserOnScreen.
    // nullopt means no browser or a browser without an address, and either fails a comparison with
    // an expected text.
    std::optional<std::string> browserAddress() {
        const auto browser = browserOnScreen(root);
        if (!browser || !browser->URL()) return std::nullopt;
        return browser->URL()->absoluteString();
    }
    // The whole line has to match, so a different number at its end counts as not logged.
    bool logged(const std::string& line) const {
        const Strings lines = systemLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Null when something else is presented, such as the browser, so it also checks which of the
    // two screens was chosen.
    std::shared_ptr<platform::StoreProductViewController> sheetOn(
        const std::shared_ptr<platform::ViewController>& presenter) const {
        return std::dynamic_pointer_cast<platform::StoreProductViewController>(presenter->presentedViewController());
    }
};

// --- Outside the app (the default) ---

TEST_F(XAdViewClickThroughTest, ByDefaultTheAddressOpensOutsideTheAppAndTheHostHearsItAfterwards) {
    size_t openedWhenTold = 0;
    // Reads the number of opened addresses at the moment the host is told. A look after the tap
    // would show 1 in either order; 0 here would mean the host was told too early.
    host.onReport = [&] { openedWhenTold = Application::sharedApplication().openedURLs().size(); };

    adView->openUrlInBrowser(url("http://ads.example/landing"));
    EXPECT_EQ(Application::sharedApplication().openedURLs(), Strings{"http://ads.example/landing"});
    EXPECT_EQ(host.events, Strings{"willLeaveApplication"});
    EXPECT_EQ(openedWhenTold, 1u) << "told after the address was opened";
    EXPECT_NE(adView->appBrowser(), nullptr) << "a browser is made at every click-through";
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Nothing opens and the host hears nothing, but the system log says once per
// scheme what is missing and how to register it.
TEST_F(XAdViewClickThroughTest, AnAddressNoHandlerOpensIsNamedOnceInTheSystemLog) {
    // Counts the lines that hold both the scheme and the call that registers it. The scheme is
    // matched with its quotes, so "http" does not count a line about "https".
    const auto linesNaming = [](const std::string& scheme) {
        size_t count = 0;
        for (const auto& line : platform::LogSink::systemLines()) {
            if (line.find("No handler opens \"" + scheme + "\"") != std::string::npos &&
                line.find("registerURLSchemeHandler(\"" + scheme + "\"") != std::string::npos) {
                ++count;
            }
        }
        return count;
    };
    adView->openUrlInBrowser(url("ftp://files.example/ad"));
    // A second address with the same scheme must add no line, which is why two ftp taps still
    // count as 1.
    adView->openUrlInBrowser(url("ftp://files.example/other"));
    adView->openUrlInBrowser(std::nullopt);
    EXPECT_TRUE(Application::sharedApplication().openedURLs().empty());
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(linesNaming("ftp"), 1u);

    // Takes away the handler from SetUp. ftp has been named already, but the limit of one line is
    // kept per scheme, so https still gets its own.
    Application::sharedApplication().registerURLSchemeHandler("https", nullptr);
    adView->openUrlInBrowser(url("https://ads.example/landing"));
    EXPECT_EQ(linesNaming("https"), 1u);
    EXPECT_EQ(linesNaming("http"), 0u) << "http has its handler";
}

TEST_F(XAdViewClickThroughTest, EachClickThroughMakesANewBrowserReportingToTheView) {
    adView->openUrlInBrowser(url("http://ads.example/a"));
    // Holding the first browser keeps it alive, so the second cannot be created at the same place
    // in memory and compare equal to it.
    const auto first = adView->appBrowser();
    adView->openUrlInBrowser(url("http://ads.example/b"));
    ASSERT_NE(adView->appBrowser(), nullptr);
    EXPECT_NE(adView->appBrowser(), first);
    // Two null delegates would also be equal, so this check has to come before the comparison.
    EXPECT_NE(adView->appBrowser()->delegate(), nullptr);
    EXPECT_EQ(adView->appBrowser()->delegate(), first->delegate());
}

// --- Inside the app: the redirect check against a real server ---

class XAdViewClickThroughServerTest : public XAdViewClickThroughTest {
protected:
    // gtest builds a new fixture for each test, so one test's scripted answers and recorded
    // requests do not reach the next.
    test::LoopbackServer server;
};

TEST_F(XAdViewClickThroughServerTest, TheRedirectsAreFollowedButTheBrowserOpensTheTappedAddress) {
    server.answer("/click", ScriptedAnswer::redirect("/hop"));
    // The last hop changes the host to localhost, so a check that followed redirects within one
    // host alone would not reach /landing.
    server.answer("/hop", ScriptedAnswer::redirect(server.urlOnHost("localhost", "/landing")));
    server.answer("/landing", ScriptedAnswer::text("<html></html>"));
    openInApp();
    const std::string tapped = server.url("/click");

    adView->openUrlInBrowser(url(tapped));
    EXPECT_EQ(server.requestsTo("/landing").size(), 1u);
    EXPECT_EQ(server.requestsTo("/click").front().method, "GET");
    EXPECT_TRUE(logged(server.urlOnHost("localhost", "/landing"))) << "the final address";
    // The number at the end says whether the address can be opened: 1 here, 0 once its handler is
    // gone.
    EXPECT_TRUE(logged("Can Open URL: " + tapped + ", 1"));
    // The browser gets /click and not /landing: the check's result decides which screen opens but
    // does not replace the address.
    EXPECT_EQ(browserAddress(), tapped);
    EXPECT_EQ(host.events, Strings{"willOpenInInAppBrowser"});
    EXPECT_TRUE(Application::sharedApplication().openedURLs().empty());
}

TEST_F(XAdViewClickThroughServerTest, AFailedCheckFallsBackToTheBrowserWithTheTappedAddress) {
    ScriptedAnswer dropped;
    dropped.dropConnection = true;
    server.answer("/dropped", dropped);
    // A redirect off the web is refused by the client: only http and https are followed.
    server.answer("/offweb", ScriptedAnswer::redirect("ftp://127.0.0.1/ad"));
    openInApp();
    for (const char* path : {"/dropped", "/offweb"}) {
        SCOPED_TRACE(path);
        const std::string tapped = server.url(path);
        adView->openUrlInBrowser(url(tapped));
        EXPECT_EQ(browserAddress(), tapped);
        // The second path must start with nothing over root, or its browser would have to open on
        // top of the first one.
        root->dismissViewControllerAnimated(false, nullptr);
        platform::RunLoop::main().drain();
    }
}

TEST_F(XAdViewClickThroughServerTest, TheCheckIsAPlainBoundedGetAndATimeOutEndsInTheBrowser) {
    ScriptedAnswer slow = ScriptedAnswer::text("late");
    // Longer than the ad view's own limit of 10 seconds, so the load would time out under that
    // limit as well as under the shorter one below.
    slow.delaySeconds = 20;
    server.answer("/slow", slow);
    std::vector<HttpRequest> asked;
    std::optional<int64_t> failure;
    adView->setRedirectCheck([&](const HttpRequest& request) {
        asked.push_back(request);
        // The copy is shortened to keep the test quick, while asked keeps the request as the ad
        // view made it; the checks below look at that one.
        HttpRequest quick = request;
        quick.timeoutInterval = 0.2;  // the same load, bounded sooner
        HttpResult result = platform::HttpClient::shared().sendSync(quick);
        if (result.error) failure = result.error->code;
        return result;
    });
    openInApp();
    const std::string tapped = server.url("/slow");

    adView->openUrlInBrowser(url(tapped));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url, tapped);
    EXPECT_EQ(asked[0].method, platform::HttpMethod::Get);
    // The main thread waits for the check: bounded like the video view's, no body read.
    EXPECT_EQ(asked[0].timeoutInterval, XAdView::kRedirectCheckTimeout);
    EXPECT_EQ(XAdView::kRedirectCheckTimeout, 10.0);
    EXPECT_TRUE(asked[0].discardBody);
    // Shows that the load did end in a time-out, so the browser checked next comes from the
    // fallback and not from a late answer.
    EXPECT_EQ(failure, platform::kURLErrorTimedOut);
    EXPECT_EQ(browserAddress(), tapped);
}

// --- Inside the app: where the address ends ---

struct EndingCase {
    const char* name;
    XAdView::RedirectCheck check;
    // The sheet depends on the system as well as on the address: the good store address that gets
    // a sheet on 7.1 gets the browser on 5.1.
    const char* systemVersion;
    std::optional<int64_t> product;  // none: the browser opens instead
};

TEST_F(XAdViewClickThroughTest, AnAddressEndingOnTheAppStoreWithAProductOpensTheStoreSheet) {
    // The product is read from a path part made of id and digits, in small or capital letters:
    // /app/ID777 gives 777. In /app/idle-heroes/id1234567 the first part beginning with id holds
    // no number, so the search goes on and finds 1234567. The query ?mt=8 adds nothing to 12345.
    // The host is compared as written, so ITUNES.apple.com does not count. Rows without a product
    // end alike, in the browser with the tapped address.
    const EndingCase cases[] = {
        {"store", endingOn("https://itunes.apple.com/us/app/game/id12345?mt=8"), "7.1", 12345},
        {"other store host, id in capitals", endingOn("https://apps.apple.com/app/ID777"), "7.1", 777},
        {"a name beginning with id first", endingOn("https://apps.apple.com/app/idle-heroes/id1234567"), "7.1",
         1234567},
        {"an id without digits", endingOn("https://itunes.apple.com/app/id"), "7.1", std::nullopt},
        {"no id", endingOn("https://itunes.apple.com/us/app/game"), "7.1", std::nullopt},
        {"host in capitals", endingOn("https://ITUNES.apple.com/app/id1"), "7.1", std::nullopt},
        {"another host", endingOn("https://example.com/app/id12345"), "7.1", std::nullopt},
        {"system before 6", endingOn("https://itunes.apple.com/app/id12345"), "5.1", std::nullopt},
        {"failed check", failingWith(platform::kURLErrorNotConnectedToInternet), "7.1", std::nullopt},
    };
    openInApp();
    const std::string tapped = "http://ads.example/click";
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Device::currentDevice().setSystemVersion(c.systemVersion);
        adView->setRedirectCheck(c.check);
        // Without this, a second browser row would find two events where it expects one.
        host.events.clear();

        adView->openUrlInBrowser(url(tapped));
        if (c.product) {
            EXPECT_EQ(root->presentedViewController(), nullptr) << "not before half a second";
            // The sheet is presented half a second after the tap. This step stops just short of
            // that, and the next one, to 0.51 seconds, passes it.
            platform::RunLoop::main().advance(0.49);
            EXPECT_EQ(root->presentedViewController(), nullptr);
            platform::RunLoop::main().advance(0.02);
            const auto sheet = sheetOn(root);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->productIdentifier(), c.product);
            EXPECT_NE(sheet->delegate(), nullptr);
            EXPECT_TRUE(logged("AppId: " + std::to_string(*c.product)));
            EXPECT_TRUE(host.events.empty()) << "the browser is not shown";
            // Closing is left to the sheet's delegate, as it is for a user; a delegate that did
            // nothing would leave the sheet over root and fail the check below.
            sheet->finish();  // the user's Done
            platform::RunLoop::main().drain();
            EXPECT_EQ(root->presentedViewController(), nullptr) << "Done closes the sheet";
            // This sheet is closed already, so the dismissal at the end of the loop is for the
            // browser rows.
            continue;
        } else {
            EXPECT_EQ(browserAddress(), tapped);
            EXPECT_EQ(host.events, Strings{"willOpenInInAppBrowser"});
        }
        root->dismissViewControllerAnimated(false, nullptr);
        platform::RunLoop::main().drain();
    }
    // Looked up once after the loop: it is enough that one row wrote the line, and which one is
    // not checked.
    EXPECT_TRUE(logged("ZelSDK: itunes.apple.com error: couldn't locate id."));
}

TEST_F(XAdViewClickThroughTest, WhileExpandedTheBrowserAndTheSheetOpenOverTheExpandedAd) {
    openInApp();
    adView->expandToFrame(platform::Rect(), false, false, agent);
    const std::shared_ptr<platform::ViewController> expanded = adView->expandedViewController();
    // This has to hold before the taps: with the expanded ad already over root, a browser or sheet
    // must be presented by the expanded controller to come out on top.
    ASSERT_EQ(root->presentedViewController(), expanded);

    adView->setRedirectCheck(failingWith(platform::kURLErrorCannotConnectToHost));
    adView->openUrlInBrowser(url("http://ads.example/click"));
    EXPECT_NE(browserOnScreen(expanded), nullptr);
    // Dismissing from the expanded controller takes away what it presents and leaves the ad
    // expanded, which the second half needs.
    expanded->dismissViewControllerAnimated(false, nullptr);
    platform::RunLoop::main().drain();

    adView->setRedirectCheck(endingOn("https://itunes.apple.com/app/id42"));
    adView->openUrlInBrowser(url("http://ads.example/click"));
    // Exactly the delay, with nothing added, so the sheet must be there at 0.5 seconds and not
    // some time after.
    platform::RunLoop::main().advance(0.5);
    ASSERT_NE(sheetOn(expanded), nullptr);
    EXPECT_EQ(sheetOn(expanded)->productIdentifier(), 42);
}

// --- Presenting the browser ---

TEST_F(XAdViewClickThroughTest, AnAddressWithoutASchemeOpensWithOneInFront) {
    openInApp();
    adView->setRedirectCheck(nullptr);  // the real check: a text without a scheme forms no request
    // url() is for complete addresses; this text has no scheme, so it is parsed as a reference.
    adView->openUrlInBrowser(*Url::parseReference("www.example.com/page"));
    EXPECT_EQ(browserAddress(), "http://www.example.com/page");

    // With only https available outside the app, https goes in front.
    root->dismissViewControllerAnimated(false, nullptr);
    platform::RunLoop::main().drain();
    // http is tried before https. Both were registered for the first tap, which got http, so http
    // has to go before https can be seen.
    Application::sharedApplication().registerURLSchemeHandler("http", nullptr);
    adView->openUrlInBrowser(*Url::parseReference("www.example.com/page"));
    EXPECT_EQ(browserAddress(), "https://www.example.com/page");
}

TEST_F(XAdViewClickThroughTest, AnAddressThatCannotBeOpenedEvenWithASchemeIsNotShownNorReported) {
    openInApp();
    // The scripted failure sends the tap towards the browser. With both handlers gone below,
    // neither the address as it stands nor one with a scheme put in front can be opened.
    adView->setRedirectCheck(failingWith(platform::kURLErrorUnsupportedURL));
    for (const char* scheme : {"http", "https"}) {
        Application::sharedApplication().registerURLSchemeHandler(scheme, nullptr);
    }
    adView->openUrlInBrowser(url("http://ads.example/click"));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The host hears of a browser that is shown, and here there is none; the attempt is visible in
    // the log alone, with 0 as the answer.
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(logged("Can Open URL: http://ads.example/click, 0"));
}

TEST_F(XAdViewClickThroughTest, OnSystemSevenPointZeroTheStatusBarIsHiddenAsTheBrowserOpens) {
    openInApp();
    adView->setRedirectCheck(failingWith(platform::kURLErrorTimedOut));
    // 7.1 goes first, while the status bar is still showing; a bar hidden in the turn of 7.0 could
    // otherwise spoil the check that 7.1 leaves it alone.
    for (const char* version : {"7.1", "7.0"}) {
        SCOPED_TRACE(version);
        platform::Device::currentDevice().setSystemVersion(version);
        adView->openUrlInBrowser(url("http://ads.example/click"));
        EXPECT_NE(browserOnScreen(root), nullptr);
        EXPECT_EQ(Application::sharedApplication().isStatusBarHidden(), std::string(version) == "7.0");
        root->dismissViewControllerAnimated(false, nullptr);
        platform::RunLoop::main().drain();
    }
}

TEST_F(XAdViewClickThroughTest, WithoutAPresenterNothingIsShownAndTheHostIsNotTold) {
    // This view is in no window. The test of the root controller below shows getRootViewController
    // falling back to the first window's controller for such a view, yet nothing may be presented
    // from there.
    const auto loose = XAdView::create(kBanner);
    loose->setDelegate(host.protocol());
    loose->slotConfiguration()->shouldOpenClickThroughURLInAppBrowser = true;
    loose->setRedirectCheck(failingWith(platform::kURLErrorTimedOut));
    loose->openUrlInBrowser(url("http://ads.example/click"));
    // The browser is made even when nothing can present it, so a browser in appBrowser does not
    // mean one is on screen; its presentingViewController tells that.
    EXPECT_NE(loose->appBrowser(), nullptr);
    EXPECT_EQ(loose->appBrowser()->presentingViewController(), nullptr);
    EXPECT_TRUE(host.events.empty());

    // The store sheet has no presenter either.
    loose->setRedirectCheck(endingOn("https://itunes.apple.com/app/id9"));
    loose->openUrlInBrowser(url("http://ads.example/click"));
    // Well past the half-second delay, so a sheet that was going to appear would be there by now.
    platform::RunLoop::main().advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(XAdViewClickThroughTest, TheStoreSheetIsNotShownOnceTheViewIsGone) {
    openInApp();
    adView->setRedirectCheck(endingOn("https://itunes.apple.com/app/id9"));
    adView->openUrlInBrowser(url("http://ads.example/click"));
    // The superview and the fixture both let go of the view while the presentation is still half a
    // second away, so the delayed step must cope without it.
    adView->removeFromSuperview();
    adView.reset();
    platform::RunLoop::main().advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(XAdViewClickThroughTest, TheDelayedPresentationNeedsAPresenterAndASheet) {
    const auto sheet = platform::StoreProductViewController::create();
    // The list holds the presenter first and the sheet second. One that is too short or has a null
    // presenter is passed over. The complete pair is presented at once, with no step of the clock,
    // so the half second is spent before this method is called.
    adView->loadAfterADelayWithData({root});
    adView->loadAfterADelayWithData({nullptr, sheet});
    EXPECT_EQ(root->presentedViewController(), nullptr);
    adView->loadAfterADelayWithData({root, sheet});
    EXPECT_EQ(root->presentedViewController(), sheet);
}

// --- The root controller ---

TEST_F(XAdViewClickThroughTest, TheRootControllerIsTheWindowsElseTheFirstWindowsElseTheKeyWindows) {
    // The view sits in the window, so that window's controller comes first. The lines below take
    // the sources away in turn to reach the next one.
    EXPECT_EQ(adView->getRootViewController(), root);

    const auto loose = XAdView::create(kBanner);
    EXPECT_EQ(loose->getRootViewController(), root) << "the first window's";

    // The first window remains but has no controller now. That must not end the search: the key
    // window is still to be asked.
    window->setRootViewController(nullptr);
    const auto second = platform::Window::create();
    const auto secondRoot = platform::ViewController::create();
    second->setRootViewController(secondRoot);
    second->makeKeyAndVisible();
    EXPECT_EQ(loose->getRootViewController(), secondRoot) << "the key window's";

    // With no controller in either window the result is null, so a caller has to be ready for
    // that.
    second->setRootViewController(nullptr);
    EXPECT_EQ(loose->getRootViewController(), nullptr);
}

}  // namespace
}  // namespace brontalzel
