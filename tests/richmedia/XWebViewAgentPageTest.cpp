/*
 * Checks how the agent turns a creative into a page, loads it, reports the result and lets go of
 * everything at the end. The expected page text is rebuilt here from the script path the agent
 * class gives, then compared with both the static builder's result and the text the web view
 * holds. Results reach the recording delegate only on a later turn of the main run loop, so the
 * tests look at the state before and after draining it. The bundle's resource path and the log are
 * shared by the cases of a table and are set or cleared for each one.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Url.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgentTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;

// The text expected between the script element and the creative when the agent supplies the page
// itself. It is compared byte for byte, so quotes and spaces count. It closes the head that
// wrapped() opens, and wrapped() closes the body opened here.
constexpr const char* kPrefixAfterHead =
    "<meta name='viewport' content='user-scalable=no; initial-scale=1.0'/></head>"
    "<body style='margin:0px; padding:0px;'>";

std::string scriptElement() {
    // A function that returns a value cannot use ASSERT, so a missing path is only recorded as a
    // failure here, and value_or below keeps the empty optional from being dereferenced.
    const auto path = XWebViewAgent::MRAIDScriptPath();
    EXPECT_TRUE(path.has_value());
    return "<script src=\"" + platform::Url::fileUrl(path.value_or("")).absoluteString() + "\"></script>";
}

std::string wrapped(const std::string& creative) {
    return "<html><head>" + scriptElement() + kPrefixAfterHead + creative + "</body></html>";
}

using WebViewAgentPageTest = test::WebViewAgentTest;

TEST_F(WebViewAgentPageTest, MakesAWebViewToFillTheAgentAndKeepsItOutOfEveryViewTree) {
    const auto& webView = agentWebView();
    ASSERT_NE(webView, nullptr);
    EXPECT_EQ(webView->frame(), platform::Rect(0, 0, 320, 50));
    EXPECT_EQ(webView->autoresizingMask(), 18u);
    EXPECT_EQ(webView->backgroundColor(), platform::Color::clearColor());
    EXPECT_TRUE(webView->clipsToBounds());
    EXPECT_FALSE(webView->isOpaque());
    EXPECT_TRUE(webView->allowsInlineMediaPlayback());
    EXPECT_FALSE(webView->mediaPlaybackRequiresUserAction());
    EXPECT_EQ(webView->superview(), nullptr);
    EXPECT_TRUE(agent->subviews().empty());
    EXPECT_FALSE(agent->isMetaRefreshExist());
    EXPECT_FALSE(agent->isHTMLRequest());
    EXPECT_EQ(agent->eventEmitter()->state(), XMRAIDStateLoading);

    // One tap recogniser on the web view: a tap is remembered for the next
    // navigation decision, which consumes it.
    ASSERT_EQ(webView->gestureRecognizers().size(), 1u);
    // The same object is expected, not merely one of the same kind, because the tap must set the
    // agent's own flag.
    EXPECT_EQ(webView->gestureRecognizers()[0], agent->singleTap());
    EXPECT_TRUE(webView->tapPage());
    EXPECT_TRUE(agent->userTappedWebView());
    // The last argument, false, makes this a navigation inside a frame. Even one that is no click
    // goes through the agent's decision and uses up the tap.
    webView->navigate("http://ads.example/frame.html", platform::kWebViewNavigationTypeOther, false);
    EXPECT_FALSE(agent->userTappedWebView());
}

struct PageCase {
    const char* name;
    std::string creative;
    std::string page;  // "" stands for the creative wrapped
};

// The script goes straight after the first plain lower-case head tag if the creative also has an
// html tag, in either order: "<html><head>a</head>..." becomes "<html><head>" + script +
// "a</head>...". A head tag in capitals, with attributes or without an html tag does not count,
// and the whole creative is then wrapped, even if that nests one html element in another.
TEST_F(WebViewAgentPageTest, BuildsThePageAroundTheCreativeWithTheScriptFirstInItsHead) {
    const std::string script = scriptElement();
    const PageCase cases[] = {
        {"bare creative", "<div>ad</div>", ""},
        {"a blank", " ", ""},
        {"html and head", "<html><head><title>t</title></head><body>ad</body></html>",
         "<html><head>" + script + "<title>t</title></head><body>ad</body></html>"},
        {"only the first head", "<html><head>a</head><head>b</head></html>",
         "<html><head>" + script + "a</head><head>b</head></html>"},
        {"head before html", "<head></head><html>ad</html>", "<head>" + script + "</head><html>ad</html>"},
        {"capital tags", "<HTML><HEAD></HEAD><BODY>ad</BODY></HTML>", ""},
        {"head with attributes", "<html><head lang=\"en\"></head><body>ad</body></html>", ""},
        {"head without html", "<head></head>ad", ""},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = c.page.empty() ? wrapped(c.creative) : c.page;
        EXPECT_EQ(XWebViewAgent::HTMLWithJavaScriptBridge(c.creative, *XWebViewAgent::MRAIDScriptPath()), expected);

        // A fresh agent for each case, so that the page text and script lists read below come from
        // this creative alone.
        agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, recorder.protocol());
        load(c.creative);
        EXPECT_EQ(agentWebView()->pageText(), expected);
        // The engine let the library's own script in.
        EXPECT_EQ(agentWebView()->loadedScriptSources(),
                  Strings{platform::Url::fileUrl(*XWebViewAgent::MRAIDScriptPath()).absoluteString()});
        EXPECT_TRUE(agentWebView()->blockedScriptSources().empty());
    }
}

struct BaseCase {
    const char* creative;
    const char* loadedFrom;
};

TEST_F(WebViewAgentPageTest, DropsTheBaseURLOnlyForACreativeThatNamesTheScriptItself) {
    const BaseCase cases[] = {
        {"<div>ad</div>", "http://ads.example/creative/"},
        {"<script src=\"mraid.js\"></script><div>ad</div>", "about:blank"},
        {"<!-- needs mraid.js -->", "about:blank"},
        {"<script src=\"MRAID.JS\"></script>", "http://ads.example/creative/"},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.creative);
        load(std::string(c.creative));
        ASSERT_TRUE(agentWebView()->request().has_value());
        EXPECT_EQ(agentWebView()->request()->urlText, c.loadedFrom);
    }
}

TEST_F(WebViewAgentPageTest, HoldsTheAdViewFromTheLoadOnWithoutOwningIt) {
    EXPECT_EQ(agent->xadViewInstance(), nullptr);
    agent->loadHTMLString(std::string("<div>ad</div>"), std::nullopt, hostAdView);
    EXPECT_EQ(agent->xadViewInstance(), hostAdView);
    EXPECT_TRUE(agent->isHTMLRequest());

    // The ad view goes before the page finishes: the start-up tells the page
    // the defaults, the ad is shown nowhere, and the delegate still hears it.
    const std::weak_ptr<test::HostAdView> weakHost = hostAdView;
    // This has to come between the load and the drain. An expired weak pointer right after the
    // reset proves that neither the agent nor the pending load holds a strong reference.
    hostAdView.reset();
    EXPECT_TRUE(weakHost.expired());
    EXPECT_EQ(agent->xadViewInstance(), nullptr);
    platform::RunLoop::main().drain();

    // Only the presence of the two statements is checked, not their place among the others.
    // Without an ad view the position falls back to zeros instead of the agent's 320 by 50 frame.
    const Strings sent = agentWebView()->evaluatedScripts();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "mraid.setPlacementType('inline');"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "mraid.setCurrentPosition({x:0,y:0,width:0,height:0 });"),
              sent.end());
    EXPECT_EQ(agentWebView()->superview(), nullptr);
    EXPECT_EQ(recorder.events, Strings{"finish"});
}

struct NothingToLoadCase {
    const char* name;
    bool scriptPresent;
    // An absent creative and an empty one are separate inputs that must end in the same log line
    // and the same error.
    std::optional<std::string> creative;
    const char* logLine;
};

TEST_F(WebViewAgentPageTest, ReportsNoAdsOnTheNextTurnWhenThereIsNoPageToLoad) {
    // The folder exists but holds nothing, so the script lookup fails for want of the file and not
    // for want of the folder.
    const auto emptyResources = temporaryFolder() / "no-resources";
    std::filesystem::create_directories(emptyResources);
    const NothingToLoadCase cases[] = {
        {"script missing", false, std::string("<div>ad</div>"),
         "ZelSDK: The MRAID script resource is missing; the ad is not loaded."},
        {"empty creative", true, std::string(), "ZelSDK: The ad's HTML is empty; the ad is not loaded."},
        {"no creative", true, std::nullopt, "ZelSDK: The ad's HTML is empty; the ad is not loaded."},
    };
    for (const NothingToLoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, because the first one leaves the bundle pointing at the empty folder
        // and the later ones need the script to be found.
        platform::Bundle::library().setResourcePath(c.scriptPresent ? std::filesystem::path() : emptyResources);
        platform::LogSink::clear();
        recorder.events.clear();
        recorder.errors.clear();
        agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, recorder.protocol());

        agent->loadHTMLString(c.creative, std::nullopt, hostAdView);
        // The log line is written at once but the delegate must wait for the next turn, so a
        // caller is not called back while still inside its own load call.
        EXPECT_TRUE(recorder.events.empty()) << "reported from inside the load";
        EXPECT_EQ(systemLines(), Strings{c.logLine});
        platform::RunLoop::main().drain();

        EXPECT_EQ(recorder.events, Strings{"fail"});
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0], makeXAdError(XAdErrorMessage::NoAdsAvailableFromServer));
        EXPECT_EQ(recorder.errors[0].code, 1002);
        EXPECT_EQ(agentWebView()->pageText(), "");
        EXPECT_FALSE(agentWebView()->request().has_value());
        // A load refused this early leaves no trace: the agent is not marked as having an HTML
        // request and does not take up the ad view it was given. A load that starts and then fails
        // keeps the mark, as the failure test below shows.
        EXPECT_FALSE(agent->isHTMLRequest());
        EXPECT_EQ(agent->xadViewInstance(), nullptr);
    }
    // An agent gone before the turn reports nothing.
    recorder.events.clear();
    agent->loadHTMLString(std::string(), std::nullopt, hostAdView);
    // Released while the report is still queued, so the queued work must neither keep the agent
    // alive nor call the delegate for it.
    agent.reset();
    platform::RunLoop::main().drain();
    EXPECT_TRUE(recorder.events.empty());
}

struct FailureCase {
    const char* domain;
    int64_t code;
    bool reported;
};

// The code alone decides what is swallowed: 101 and -999 stay silent under an unrelated domain
// too. Other failures reach the delegate as an equal error, with domain, code and text kept.
TEST_F(WebViewAgentPageTest, PassesLoadFailuresOnUnchangedExceptReplacedAndUnshowableLoads) {
    const FailureCase cases[] = {
        {platform::kURLErrorDomain, platform::kURLErrorCancelled, false},
        {platform::kWebKitErrorDomain, platform::kWebKitErrorCannotShowURL, false},
        {"SomeOtherDomain", 101, false},
        {"SomeOtherDomain", -999, false},
        {platform::kURLErrorDomain, platform::kURLErrorNotConnectedToInternet, true},
        {platform::kWebKitErrorDomain, platform::kWebKitErrorFrameLoadInterrupted, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
        recorder.events.clear();
        recorder.errors.clear();
        // Without this the load could finish by itself. Held open, it is still there for failLoad
        // to end, which the ASSERT below confirms.
        agentWebView()->setAutomaticallyFinishesLoads(false);
        agent->loadHTMLString(std::string("<div>ad</div>"), std::nullopt, hostAdView);
        const platform::Error error = platform::Error::make(c.domain, c.code, "the load failed");
        ASSERT_TRUE(agentWebView()->failLoad(error));

        if (c.reported) {
            ASSERT_EQ(recorder.errors.size(), 1u);
            EXPECT_EQ(recorder.errors[0], error);
        } else {
            EXPECT_TRUE(recorder.events.empty());
        }
        EXPECT_TRUE(agent->isHTMLRequest()) << "a failure takes no render decision";
    }
}

TEST_F(WebViewAgentPageTest, FollowsTheInterstitialTurningToItsSuperviewsFrame) {
    // The origin is not zero on purpose: the agent must take the superview's frame as it is, with
    // 10 and 20, and not its bounds, which would start at 0, 0.
    hostAdView->view->setFrame(platform::Rect(10, 20, 480, 300));
    platform::NotificationCenter::defaultCenter().post(XAdInterstitialOrientationDidChangeNotification);
    EXPECT_EQ(agent->frame(), platform::Rect(10, 20, 480, 300));

    // Without a superview the frame stays.
    agent->removeFromSuperview();
    platform::NotificationCenter::defaultCenter().post(XAdInterstitialOrientationDidChangeNotification,
                                                       hostAdView.get());
    EXPECT_EQ(agent->frame(), platform::Rect(10, 20, 480, 300));
}

TEST_F(WebViewAgentPageTest, TeardownStopsObservingAndLeavesTheWebViewWithoutADelegate) {
    load(std::string("<div>ad</div>"));
    // A shared copy, so the web view outlives the agent and can still be examined after the
    // teardown.
    const auto webView = agentWebView();
    ASSERT_NE(webView->delegate(), nullptr);
    // The second load is kept open so that there is something for the teardown to stop. The first
    // has already given the one "finish" expected at the end.
    webView->setAutomaticallyFinishesLoads(false);
    webView->navigate("http://ads.example/next.html", platform::kWebViewNavigationTypeOther);
    platform::RunLoop::main().drain();
    ASSERT_TRUE(webView->isLoading());

    // Taken out of the view tree first, so that no parent view keeps the agent alive past the
    // reset.
    agent->removeFromSuperview();
    agent.reset();
    EXPECT_EQ(webView->delegate(), nullptr);
    EXPECT_FALSE(webView->isLoading());
    // Posted after the agent is gone: an observer still registered would be reached here. The
    // final check also shows that the stopped load reported neither a finish nor a failure.
    platform::NotificationCenter::defaultCenter().post(XAdInterstitialOrientationDidChangeNotification);
    platform::RunLoop::main().drain();
    EXPECT_EQ(recorder.events, Strings{"finish"});
}

}  // namespace
}  // namespace brontalzel
