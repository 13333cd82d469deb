/*
 * Taps a playing video ad and checks where its click-through leads: out of the app, into an in-app
 * browser, into a store sheet, or nowhere. Options go on the slot first, then the ad is started,
 * time is moved by hand on loop(), and the tap sets off the click. The recorder keeps the view's
 * reports in order, so the expected lists pin sequence as well as content. With the in-app option
 * on, a synchronous check finds where the address ends, which decides between browser and sheet.
 * Later tests end the browser or sheet and see whether the ad is dismissed, resumed or left alone.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XGlobalConfiguration.h"
#include "platform/foundation/Error.h"
#include "platform/services/StoreProductViewController.h"
#include "vast/XVASTVideoViewTest.h"

namespace brontalzel::test {
namespace {

using Texts = std::vector<std::string>;

class XVASTVideoViewClickThroughTest : public XVASTVideoViewTest {
protected:
    // The creative carries one skip tracker at /t/skip. A dismissal requests it and a resume does
    // not, so trackingPaths() tells the two endings apart in the tests below.
    std::string documentClickingTo(const std::string& clickThrough) const {
        return inlineDocument(linearCreative(
            {{{"video/mp4", "320", adVideo()}}, {{"skip", at("/t/skip")}}, clickThrough, std::nullopt}));
    }

    // Playing for 4 seconds, then tapped; the pause has been reported.
    void clickAd(int mode, const std::string& clickThrough) {
        startAd(mode, documentClickingTo(clickThrough));
        loop().advance(4);
        // Reports from loading and starting are dropped here, so a test's expected list begins
        // with the click itself. The drain after the tap matters too: the pause report comes last,
        // behind whatever the click opened.
        recorder->clear();
        tapVideo();
        loop().drain();
    }

    // The redirect check answers as if the address had led to `finalURL`.
    void redirectCheckLandsOn(const std::string& finalURL) {
        // This needs an existing view, so call it after startAd and before the tap. The lambda
        // outlives this call, which is why finalURL is captured by value. It answers in place of
        // the network, so the scripted server sees nothing of the check.
        view->setSynchronousLoad([this, finalURL](const platform::HttpRequest& request) {
            checks.push_back(request);
            platform::HttpResponse response;
            response.statusCode = 200;
            // The final address travels only in the response's url; the body stays empty and the
            // second half of the result says there was no error.
            response.url = finalURL;
            response.body = "";
            return platform::HttpResult{response, std::nullopt};
        });
    }

    std::shared_ptr<platform::StoreProductViewController> presentedSheet() const {
        // The cast gives null both when nothing is presented and when the presented controller is
        // of another kind, such as the browser's, so one null test covers both.
        return std::dynamic_pointer_cast<platform::StoreProductViewController>(rootController->presentedViewController());
    }

    bool browserShown() const {
        // The browser object stays around after it is dismissed, so its existence proves nothing.
        // What counts is whether its controller is the one presented now. It is null until a
        // browser has been opened, hence the first test.
        return browser && rootController->presentedViewController() == browser->controller;
    }

    // The browser has dismissed itself and says so.
    void closeBrowser() {
        // The screen is cleared before the delegate hears of it, and the drain between them lets
        // the dismissal finish. The delegate is held weakly and used without a null test, so the
        // view must still be alive when this is called.
        browser->controller->dismissViewControllerAnimated(true, nullptr);
        loop().drain();
        browser->delegate.lock()->XInAppBrowserClose();
        loop().drain();
    }

    // Requests seen by the replaced redirect check, oldest first. It stays empty unless
    // redirectCheckLandsOn was called.
    std::vector<platform::HttpRequest> checks;
};

// --- The click-through URL ---

TEST_F(XVASTVideoViewClickThroughTest, TheLastClickThroughOfTheInLineAdIsUsed) {
    makeView(kInterstitial);
    const std::string first = linearCreative({{{"video/mp4", "320", adVideo()}}, {}, "http://click.example/1", {}});
    // The second creative has no media file, only an address, and it still overrides the first
    // one's. The choice of address is therefore independent of which creative supplies the video.
    const std::string second = linearCreative({{}, {}, "http://click.example/2", {}});
    const std::string unformed = linearCreative({{}, {}, "not a url", {}});

    view->setVAStResponse(read(inlineDocument(first + second)));
    EXPECT_EQ("http://click.example/2", view->clickThroughURL()->absoluteString());
    // The last address counts even when it cannot be parsed. The result is no address at all, not
    // a return to the usable one in the first creative.
    view->setVAStResponse(read(inlineDocument(first + unformed)));
    EXPECT_EQ(std::nullopt, view->clickThroughURL());
    view->setVAStResponse(read(inlineDocument(linearCreative({{{"video/mp4", "320", adVideo()}}, {}, {}, {}}))));
    EXPECT_EQ(std::nullopt, view->clickThroughURL());
    // A null response is accepted and leaves the view with no address.
    view->setVAStResponse(nullptr);
    EXPECT_EQ(std::nullopt, view->clickThroughURL());
}

TEST_F(XVASTVideoViewClickThroughTest, WithoutAClickThroughTheVideoOnlyPauses) {
    // clickAd always supplies an address, so its steps are repeated here with a creative that has
    // none.
    startAd(kInterstitial, inlineDocument(linearCreative({{{"video/mp4", "320", adVideo()}}, {}, {}, {}})));
    loop().advance(4);
    recorder->clear();
    tapVideo();
    loop().drain();

    // The tap is reported even without an address, with nil in its place, and the video still
    // pauses at second 4. Nothing else follows.
    EXPECT_EQ((Texts{"vastVideoViewDidClickVideoWithURL:nil", "vastVideoViewDidPauseVideo:4"}), recorder->calls);
    EXPECT_EQ(platform::kMoviePlaybackStatePaused, adPlayer()->playbackState());
    EXPECT_EQ(0, openerCalls);
    EXPECT_TRUE(platform::Application::sharedApplication().openedURLs().empty());
}

// --- Outside the app (the slot's default) ---

TEST_F(XVASTVideoViewClickThroughTest, TheDefaultLeavesTheAppWithoutAnyCheck) {
    // The slot is left as it comes, so the address is handed to the application just as written.
    // No redirect is followed first, and the leave report falls between the click and the pause.
    clickAd(kInterstitial, "http://click.example/landing");

    EXPECT_EQ((Texts{"vastVideoViewDidClickVideoWithURL:http://click.example/landing",
                     "vastVideoViewWillLeaveApplication", "vastVideoViewDidPauseVideo:4"}),
              recorder->calls);
    EXPECT_EQ((Texts{"http://click.example/landing"}), platform::Application::sharedApplication().openedURLs());
    EXPECT_EQ(nullptr, rootController->presentedViewController());
    EXPECT_EQ(1u, server->requestCount());  // the media check only
}

TEST_F(XVASTVideoViewClickThroughTest, AnAddressTheAppCannotOpenOpensNothing) {
    // The refusal must not depend on the browser setting, so both values run. Each pass starts a
    // fresh ad, and clickAd clears the recorder, so the second pass does not see the first one's
    // reports.
    for (const bool inApp : {false, true}) {
        SCOPED_TRACE(inApp);
        slot->shouldOpenClickThroughURLInAppBrowser = inApp;
        clickAd(kInterstitial, "market://details?id=1");
        // The click and the pause are reported as usual, but neither the leave report nor the
        // browser report appears, because nothing was opened.
        EXPECT_EQ((Texts{"vastVideoViewDidClickVideoWithURL:market://details?id=1", "vastVideoViewDidPauseVideo:4"}),
                  recorder->calls);
        EXPECT_TRUE(platform::Application::sharedApplication().openedURLs().empty());
        EXPECT_EQ(nullptr, rootController->presentedViewController());
        EXPECT_EQ(platform::kMoviePlaybackStatePaused, adPlayer()->playbackState());
    }
}

// --- The in-app browser ---

TEST_F(XVASTVideoViewClickThroughTest, TheBrowserOpensOverTheControllerWithTheGivenAddress) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    // The check has a real redirect to follow: /landing sends it to /final, which answers with a
    // page that is not in the store, so the browser is chosen.
    server->answer("/landing", ScriptedAnswer::redirect("/final"));
    server->answer("/final", ScriptedAnswer::text("<html></html>"));

    clickAd(kInterstitial, at("/landing"));

    EXPECT_EQ((Texts{"vastVideoViewDidClickVideoWithURL:" + at("/landing"), "vastVideoViewWillOpenInAppBrowser",
                     "vastVideoViewDidPauseVideo:4"}),
              recorder->calls);
    EXPECT_EQ(1u, server->requestsTo("/final").size());
    EXPECT_EQ("GET", server->requestsTo("/landing").front().method);
    const auto lines = systemLines();
    // The address where the check ended is written to the system log as a line of its own.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), at("/final")));
    ASSERT_EQ(1, openerCalls);
    EXPECT_TRUE(browserShown());
    // The browser gets the address that was clicked, not the one the check arrived at. The check's
    // result only decides where to go.
    EXPECT_EQ((Texts{at("/landing")}), browser->urls);
    EXPECT_FALSE(platform::Application::sharedApplication().isStatusBarHidden());
    EXPECT_TRUE(platform::Application::sharedApplication().openedURLs().empty());
}

TEST_F(XVASTVideoViewClickThroughTest, TheRedirectCheckIsABoundedGetOfTheAddress) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    startAd(kInterstitial, documentClickingTo("http://click.example/landing"));
    // The load function can be replaced only once startAd has made the view, and it has to be in
    // place before the tap.
    redirectCheckLandsOn("http://click.example/final");
    loop().advance(4);
    tapVideo();

    // The loop is not drained before this, so the check has to be over by the time the tap
    // returns. Moving it to a later task would leave the list empty here.
    ASSERT_EQ(1u, checks.size());
    EXPECT_EQ("http://click.example/landing", checks[0].url);
    EXPECT_EQ(platform::HttpMethod::Get, checks[0].method);
    // The limit is read from the view's own constant, so changing that value needs no change here.
    // What matters is that the request carries it.
    EXPECT_EQ(XVASTVideoView::kSynchronousCheckTimeout, checks[0].timeoutInterval);
}

TEST_F(XVASTVideoViewClickThroughTest, AFailedRedirectCheckStillOpensTheBrowser) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    ScriptedAnswer dropped;
    // The check gets a broken connection instead of an answer. With no final address to judge, the
    // click falls back to the browser and the address that was clicked.
    dropped.dropConnection = true;
    server->answer("/landing", dropped);

    clickAd(kInterstitial, at("/landing"));

    EXPECT_TRUE(browserShown());
    EXPECT_EQ((Texts{at("/landing")}), browser->urls);
    EXPECT_EQ(1u, recorder->count("vastVideoViewWillOpenInAppBrowser"));
}

// One way for the browser's closing to end: the slot setting, the reports expected in order, and
// the player's state afterwards. The name becomes the test's suffix.
struct CloseCase {
    const char* name;
    bool dismissVideoOnClickThrough;
    Texts afterClose;
    int stateAfter;
};

class XVASTVideoViewBrowserCloseTest : public XVASTVideoViewClickThroughTest,
                                       public ::testing::WithParamInterface<CloseCase> {};

TEST_P(XVASTVideoViewBrowserCloseTest, ClosingTheBrowserClosesOrResumesTheVideo) {
    const CloseCase& row = GetParam();
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    slot->dismissVideoOnClickThrough = row.dismissVideoOnClickThrough;
    server->answer("/landing", ScriptedAnswer::text("page"));
    clickAd(kInterstitial, at("/landing"));
    // The player is taken before closing because a dismissal drops it from the view, after which
    // adPlayer() would have nothing to give and the stopped state could not be read.
    const auto player = adPlayer();
    recorder->clear();

    closeBrowser();

    EXPECT_EQ(row.afterClose, recorder->calls);
    EXPECT_EQ(row.stateAfter, player->playbackState());
    // Dismissing counts as a skip and requests the tracker once; resuming requests nothing.
    EXPECT_EQ(row.dismissVideoOnClickThrough ? Texts{"/t/skip"} : Texts{}, trackingPaths());
}

// The two endings report in opposite orders. On dismissal the ad's end comes before the browser's
// close report; on resume the close report comes first and the video then continues from second 4,
// where the tap paused it.
INSTANTIATE_TEST_SUITE_P(
    Settings, XVASTVideoViewBrowserCloseTest,
    ::testing::Values(CloseCase{"Dismiss",
                                true,
                                {"dismissVastViewController", "vastVideoViewDidCloseInAppBrowser"},
                                platform::kMoviePlaybackStateStopped},
                      // The play runs as a task of its own, after the report.
                      CloseCase{"Resume",
                                false,
                                {"vastVideoViewDidCloseInAppBrowser", "vastVideoViewDidResume:4"},
                                platform::kMoviePlaybackStatePlaying}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XVASTVideoViewClickThroughTest, OneBrowserServesEveryClickOfTheAd) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    // The ad has to survive the first closing, or there would be no playing video left for the
    // second tap.
    slot->dismissVideoOnClickThrough = false;
    server->answer("/landing", ScriptedAnswer::text("page"));
    clickAd(kInterstitial, at("/landing"));
    closeBrowser();
    tapVideo();
    loop().drain();

    // The opener ran for the first click only. The second click presents the same browser again
    // and hands it the address once more, which is why urls holds two equal entries.
    EXPECT_EQ(1, openerCalls);
    EXPECT_TRUE(browserShown());
    EXPECT_EQ((Texts{at("/landing"), at("/landing")}), browser->urls);
}

TEST_F(XVASTVideoViewClickThroughTest, OnSystem70TheStatusBarHidesWhileTheBrowserIsOpen) {
    // The version is set before the click because the status bar is changed as the browser opens.
    // Closing it has to bring the bar back.
    platform::Device::currentDevice().setSystemVersion("7.0");
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    server->answer("/landing", ScriptedAnswer::text("page"));
    clickAd(kInterstitial, at("/landing"));
    EXPECT_TRUE(platform::Application::sharedApplication().isStatusBarHidden());
    closeBrowser();
    EXPECT_FALSE(platform::Application::sharedApplication().isStatusBarHidden());
}

TEST_F(XVASTVideoViewClickThroughTest, WithoutAPresenterTheBrowserStillGetsTheAddress) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    server->answer("/landing", ScriptedAnswer::text("page"));
    startAd(kInterstitial, documentClickingTo(at("/landing")));
    // Out of its superview the view finds no controller up the chain, so there is nothing to
    // present the browser on. The method is called directly instead of through a tap.
    view->removeFromSuperview();

    view->openUrlInBrowser(platform::Url::parse(at("/landing")));

    EXPECT_EQ(nullptr, rootController->presentedViewController());
    ASSERT_TRUE(browser);
    // The opener still runs, the browser still receives the address and the opening is still
    // reported once; only the presentation is left out.
    EXPECT_EQ((Texts{at("/landing")}), browser->urls);
    EXPECT_EQ(1u, recorder->count("vastVideoViewWillOpenInAppBrowser"));
}

TEST_F(XVASTVideoViewClickThroughTest, WithoutABrowserOpenerTheAddressOpensOutside) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    server->answer("/landing", ScriptedAnswer::text("page"));
    startAd(kInterstitial, documentClickingTo(at("/landing")));
    // With no opener there is no way to make a browser, so the in-app setting gives way and the
    // address goes to the application.
    view->setInAppBrowserOpener(nullptr);
    recorder->clear();

    view->openUrlInBrowser(platform::Url::parse(at("/landing")));

    // The call bypasses the tap, so no click or pause report is expected, only the one for
    // leaving.
    EXPECT_EQ((Texts{"vastVideoViewWillLeaveApplication"}), recorder->calls);
    EXPECT_EQ((Texts{at("/landing")}), platform::Application::sharedApplication().openedURLs());
}

TEST_F(XVASTVideoViewClickThroughTest, TheBrowserLeavingTheAppIsReportedAndItsFailuresAreNot) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    server->answer("/landing", ScriptedAnswer::text("page"));
    clickAd(kInterstitial, at("/landing"));
    recorder->clear();
    // The locked pointer keeps the delegate alive across both calls. The failure is sent first and
    // must leave no trace, so the list holds just the leave report.
    const auto reportsTo = browser->delegate.lock();

    reportsTo->XInAppBrowserDidFailLoadWithError(platform::Error::make(platform::kURLErrorDomain, -1001, "late"));
    reportsTo->XInAppBrowserWillLeaveApplication();

    EXPECT_EQ((Texts{"vastVideoViewWillLeaveApplication"}), recorder->calls);
}

// The preroll's dismissal first closes the browser; the report follows the dismissal.
TEST_F(XVASTVideoViewClickThroughTest, APrerollDismissalClosesTheBrowserFirst) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    server->answer("/landing", ScriptedAnswer::text("page"));
    clickAd(kPreroll, at("/landing"));
    // This makes the later null meaningful: the browser was on screen, so an empty presenter
    // afterwards is the dismissal's doing.
    ASSERT_TRUE(browserShown());
    recorder->clear();

    // The dismissal comes from the player's wrapper, not from the browser, so the view has to take
    // the browser down itself.
    view->mpMoviePlayer()->dismissAdTapped();
    loop().drain();

    EXPECT_EQ(nullptr, rootController->presentedViewController());
    EXPECT_EQ((Texts{"prerollDidFinishWithPlayer", "vastVideoViewDidCloseInAppBrowser"}), recorder->calls);
}

TEST_F(XVASTVideoViewClickThroughTest, ABrowserNotOnScreenIsNotReportedClosed) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    server->answer("/landing", ScriptedAnswer::text("page"));
    clickAd(kPreroll, at("/landing"));
    // The browser is taken off the screen without its delegate being told. closeInAppBrowser then
    // finds it no longer presented and stays silent, so a close is not announced for a browser
    // that was already gone.
    browser->controller->dismissViewControllerAnimated(false, nullptr);
    loop().drain();
    recorder->clear();

    view->closeInAppBrowser();
    loop().drain();

    EXPECT_TRUE(recorder->calls.empty());
}

// --- The store sheet ---

struct StoreCase {
    const char* name;
    int mode;
    bool dismissVideoOnClickThrough;
    std::string finalURL;
    int64_t item;
    Texts afterFinish;
};

class XVASTVideoViewStoreSheetTest : public XVASTVideoViewClickThroughTest,
                                     public ::testing::WithParamInterface<StoreCase> {};

TEST_P(XVASTVideoViewStoreSheetTest, AnAppStorePageOpensInTheSheetHalfASecondLater) {
    const StoreCase& row = GetParam();
    // The AppId line looked for further down goes to the debug log, so debug logging is switched
    // on before the ad starts.
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    slot->dismissVideoOnClickThrough = row.dismissVideoOnClickThrough;
    startAd(row.mode, documentClickingTo("http://click.example/app"));
    redirectCheckLandsOn(row.finalURL);
    loop().advance(4);
    recorder->clear();

    tapVideo();
    loop().drain();
    EXPECT_EQ(nullptr, rootController->presentedViewController());
    // The delay is pinned from both sides: 0.49 seconds after the tap nothing is presented, and
    // another 0.01, making 0.5 in all, brings the sheet up.
    loop().advance(0.49);
    EXPECT_EQ(nullptr, rootController->presentedViewController());
    loop().advance(0.01);

    const auto sheet = presentedSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(row.item, sheet->productIdentifier());
    // The sheet has no opening report of its own, so the list stops at click and pause.
    EXPECT_EQ((Texts{"vastVideoViewDidClickVideoWithURL:http://click.example/app", "vastVideoViewDidPauseVideo:4"}),
              recorder->calls);
    // The opener may or may not have run by now; either way no address may have reached a browser.
    EXPECT_TRUE(browser == nullptr || browser->urls.empty());
    const auto entries = debugLines();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&row](const std::string& entry) {
        return entry.find("AppId: " + std::to_string(row.item)) != std::string::npos;
    }));
    const auto player = adPlayer();
    recorder->clear();

    // Ends the sheet as its own finish would, which is where the view chooses between dismissing
    // and resuming.
    sheet->finish();
    loop().drain();

    EXPECT_EQ(nullptr, rootController->presentedViewController());
    EXPECT_EQ(row.afterFinish, recorder->calls);
    EXPECT_EQ(row.dismissVideoOnClickThrough ? Texts{"/t/skip"} : Texts{}, trackingPaths());
    if (!row.dismissVideoOnClickThrough) {
        EXPECT_EQ(platform::kMoviePlaybackStatePlaying, player->playbackState());
    }
}

// The item is the run of digits after "/id" in the path. With id12345?mt=8 reading stops at the
// question mark and gives 12345, and ID777 gives 777, so letter case does not matter. Two store
// hosts are accepted.
INSTANTIATE_TEST_SUITE_P(
    Links, XVASTVideoViewStoreSheetTest,
    ::testing::Values(
        StoreCase{"InterstitialCloses",
                  4,
                  true,
                  "https://itunes.apple.com/us/app/zel/id12345?mt=8",
                  12345,
                  {"dismissVastViewController"}},
        StoreCase{"InterstitialResumes",
                  4,
                  false,
                  "https://apps.apple.com/app/ID777",
                  777,
                  {"vastVideoViewDidResume:4"}},
        // The preroll's presenter is the window's root controller; its end
        // is the hand-back, with no interstitial's dismissal.
        StoreCase{"PrerollCloses",
                  5,
                  true,
                  "https://itunes.apple.com/app/id42",
                  42,
                  {"prerollDidFinishWithPlayer"}},
        // A name beginning with "id" before the item's own "/id".
        StoreCase{"ItemAfterANameBeginningWithId", 4, false, "https://apps.apple.com/us/app/idle-heroes/id1234567",
                  1234567, {"vastVideoViewDidResume:4"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A page that must not open the sheet, with the system version it is met on and the exact log line
// expected.
struct BrowserInsteadCase {
    const char* name;
    const char* systemVersion;
    std::string finalURL;
    const char* logLine;  // none: no line
};

class XVASTVideoViewNotTheSheetTest : public XVASTVideoViewClickThroughTest,
                                      public ::testing::WithParamInterface<BrowserInsteadCase> {};

TEST_P(XVASTVideoViewNotTheSheetTest, OtherPagesGoToTheBrowser) {
    const BrowserInsteadCase& row = GetParam();
    platform::Device::currentDevice().setSystemVersion(row.systemVersion);
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    startAd(kInterstitial, documentClickingTo("http://click.example/app"));
    redirectCheckLandsOn(row.finalURL);
    loop().advance(4);
    tapVideo();
    // A full second goes past the sheet's half-second delay, so a sheet wrongly scheduled would
    // have appeared by now and the browser check would fail.
    loop().advance(1);

    EXPECT_TRUE(browserShown());
    EXPECT_EQ((Texts{"http://click.example/app"}), browser->urls);
    const auto lines = systemLines();
    const bool noIdLogged = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("couldn't locate id") != std::string::npos;
    });
    // This works in both directions: a row with a line must produce it, and a row without one must
    // not log a failed search for an id.
    EXPECT_EQ(row.logLine != nullptr, noIdLogged);
    if (row.logLine) {
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), row.logLine));
    }
}

// The first two rows are store pages with no digits after an "/id", so the search fails and is
// logged. The other three log nothing: one system is too old, and two hosts do not match. The host
// is compared whole, so a subdomain does not count even with id12345 in its path.
INSTANTIATE_TEST_SUITE_P(
    Pages, XVASTVideoViewNotTheSheetTest,
    ::testing::Values(
        BrowserInsteadCase{"AppStoreWithoutId", "7.1", "https://itunes.apple.com/us/genre/games",
                           "ZelSDK: itunes.apple.com error: couldn't locate id."},
        BrowserInsteadCase{"IdWithoutDigits", "7.1", "https://itunes.apple.com/app/idzel",
                           "ZelSDK: itunes.apple.com error: couldn't locate id."},
        BrowserInsteadCase{"SystemBeforeSix", "5.1", "https://itunes.apple.com/app/id12345", nullptr},
        BrowserInsteadCase{"SubdomainIsNotTheStore", "7.1", "https://www.itunes.apple.com/app/id12345", nullptr},
        BrowserInsteadCase{"OtherHost", "7.1", "http://shop.example/id12345", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The ad is over (its player dropped) while the sheet is up: nothing to close or resume.
TEST_F(XVASTVideoViewClickThroughTest, TheSheetsEndAfterTheAdLeavesItAlone) {
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    startAd(kInterstitial, documentClickingTo("http://click.example/app"));
    redirectCheckLandsOn("https://itunes.apple.com/app/id1");
    loop().advance(4);
    tapVideo();
    loop().advance(1);
    const auto sheet = presentedSheet();
    ASSERT_TRUE(sheet);
    // Closing ends the ad under the sheet and requests the skip tracker. The recorder is then
    // cleared, so anything the sheet's finish reports would stand out.
    view->closeButtonClicked();
    loop().drain();
    recorder->clear();

    sheet->finish();
    loop().drain();

    EXPECT_TRUE(recorder->calls.empty());
    // Still one entry, the one from the close button. A second would mean that the sheet's end had
    // dismissed the ad again.
    EXPECT_EQ((Texts{"/t/skip"}), trackingPaths());
}

// --- The presenting controller ---

TEST_F(XVASTVideoViewClickThroughTest, ThePresenterIsFoundUpTheChainOrAtTheWindowsRoot) {
    makeView(kInterstitial);
    EXPECT_EQ(rootController, view->currentViewController());
    EXPECT_EQ(rootController, view->getRootViewController());

    // Removing the view separates the two lookups. The walk up the chain now ends in null, while
    // the root lookup still answers from the windows.
    view->removeFromSuperview();
    EXPECT_EQ(nullptr, view->currentViewController());
    // Outside any window: the first window's root controller.
    EXPECT_EQ(rootController, view->getRootViewController());

    // The first window loses its root controller, so the lookup has to move on to the key window
    // to find one.
    window->setRootViewController(nullptr);
    const auto keyWindow = platform::Window::create();
    const auto keyRoot = platform::ViewController::create();
    keyWindow->setRootViewController(keyRoot);
    keyWindow->makeKeyAndVisible();
    EXPECT_EQ(keyRoot, view->getRootViewController());
}

TEST_F(XVASTVideoViewClickThroughTest, OpenBrowserWithURLOpensOnlyWhatTheAppCanOpen) {
    makeView(kInterstitial);
    // An address that cannot be opened and an absent one are both ignored quietly. The method
    // reports nothing even when it succeeds, so a caller that wants the leave report has to send
    // it.
    view->openBrowserWithURL(platform::Url::parse("market://x"));
    view->openBrowserWithURL(std::nullopt);
    view->openBrowserWithURL(platform::Url::parse("https://click.example/x"));
    EXPECT_EQ((Texts{"https://click.example/x"}), platform::Application::sharedApplication().openedURLs());
    EXPECT_TRUE(recorder->calls.empty());
}

}  // namespace
}  // namespace brontalzel::test
