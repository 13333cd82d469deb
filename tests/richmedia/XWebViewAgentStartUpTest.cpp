/*
 * Checks what the agent sends into its page when a load finishes, and whether it then shows the ad
 * or reports a failure. The fixture loads a creative, drains the run loop so that the load ends,
 * and compares two records: the statements evaluated in the web view and the events the recorder
 * heard. Both go on growing over later loads until a test clears them or takes a new agent. The
 * helpers reach the web view through the current `agent`, so they cannot be used once it is null.
 * Platform settings go in before the load, as the start-up reads them while it runs.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdError.h"
#include "platform/foundation/Log.h"
#include "platform/services/EventStore.h"
#include "platform/ui/Application.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgentTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;

// The device as the golden sequences see it: SMS can be opened, a telephone
// cannot, the calendar is refused.
class WebViewAgentStartUpTest : public test::WebViewAgentTest {
protected:
    // The base set-up has to run first: it resets the application and the event store, which would
    // wipe the SMS handler and the refused calendar access set here.
    void SetUp() override {
        WebViewAgentTest::SetUp();
        platform::Application::sharedApplication().registerURLSchemeHandler(
            "sms", [](const platform::Url&) { return true; });
        platform::EventStore::setAuthorizationStatus(platform::AuthorizationStatus::Denied);
    }

    Strings sent() const { return agentWebView()->evaluatedScripts(); }

    size_t countSent(const std::string& statement) const {
        // One copy serves both iterators: `sent()` returns a new vector at each call, so a begin
        // and an end from two calls would not belong together.
        const Strings all = sent();
        return static_cast<size_t>(std::count(all.begin(), all.end(), statement));
    }

    // The state statement of the last start-up.
    std::string lastStateSent() const {
        const Strings all = sent();
        // Searches from the back, since a repeated start-up leaves an older state statement
        // further up. `rfind` at position 0 tests how the statement begins.
        const auto found = std::find_if(all.rbegin(), all.rend(),
                                        [](const std::string& s) { return s.rfind("mraid.setState(", 0) == 0; });
        return found == all.rend() ? std::string() : *found;
    }

    // A frame of the page finishes loading.
    void finishFrameLoad() {
        agentWebView()->navigate("http://ads.example/frame.html", platform::kWebViewNavigationTypeOther, false);
        platform::RunLoop::main().drain();
    }
};

TEST_F(WebViewAgentStartUpTest, SendsTheGoldenStartUpForAPortraitInlineBanner) {
    load(std::string("<div>ad</div>"));
    // The 320 by 480 screen gives the expand size, the screen size and the size change; the 320 by
    // 50 banner gives the current position. Whole lists are compared, so an extra or moved
    // statement fails too.
    const Strings expected = {
        "mraid.setSupports('sms',true);",
        "mraid.setSupports('calendar',false);",
        "mraid.setSupports('inlineVideo',true);",
        "mraid.setSupports('tel',false);",
        "mraid.setSupports('storePicture',true);",
        "mraid.setExpandProperties({width:320,height:480,useCustomClose:false});",
        "mraid.setResizeProperties({width:0,height:0,customClosePosition:'top-right',offsetX:0,offsetY:0,"
        "allowOffscreen:false});",
        "mraid.setOrientationProperties({allowOrientationChange:true,forceOrientation:'none'});",
        "mraid.setPlacementType('inline');",
        "mraid.setState('default');",
        "mraid.setCurrentPosition({x:0,y:0,width:320,height:50 });",
        "mraid.setViewable(true);",
        "mraid.setScreenSize({width:320,height:480});",
        "mraid.fireEvent('sizeChange:width=320.000000,height=480.000000');",
        "mraid.fireEvent('ready');",
        "document.documentElement.outerHTML",
    };
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(agent->eventEmitter()->state(), XMRAIDStateDefault);
}

TEST_F(WebViewAgentStartUpTest, SwapsTheScreenSizeInALandscapeInterstitial) {
    // Turned before the load, because the start-up runs inside it. The fixture's screen is 320 by
    // 480, so the 480 by 320 expected below is that size with its sides swapped.
    platform::Application::sharedApplication().setStatusBarOrientation(platform::kInterfaceOrientationLandscapeLeft);
    hostAdView->placement = XPlacementTypeInterstitial;
    hostAdView->view->setFrame(platform::Rect(0, 0, 480, 320));
    load(std::string("<div>ad</div>"));

    const Strings all = sent();
    // Leaves out the five `setSupports` statements, which the inline test already pins.
    const Strings fromExpand(all.begin() + 5, all.end());
    const Strings expected = {
        "mraid.setExpandProperties({width:480,height:320,useCustomClose:false});",
        "mraid.setResizeProperties({width:0,height:0,customClosePosition:'top-right',offsetX:0,offsetY:0,"
        "allowOffscreen:false});",
        "mraid.setOrientationProperties({allowOrientationChange:true,forceOrientation:'none'});",
        "mraid.setPlacementType('interstitial');",
        "mraid.setState('default');",
        "mraid.setCurrentPosition({x:0,y:0,width:480,height:320 });",
        "mraid.setViewable(true);",
        "mraid.setScreenSize({width:480,height:320});",
        "mraid.fireEvent('sizeChange:width=480.000000,height=320.000000');",
        "mraid.fireEvent('ready');",
        "document.documentElement.outerHTML",
    };
    EXPECT_EQ(fromExpand, expected);
}

TEST_F(WebViewAgentStartUpTest, ScreenSizeFollowsTheStatusBarOrientation) {
    struct Case {
        int orientation;
        bool withStatusBar;
        platform::Size size;
    };
    // The bar takes 20: upright, 480 - 20 = 460 remains of the height. In landscape 320 - 20 = 300
    // comes first and the sides are swapped after, giving 480 by 300.
    const Case cases[] = {
        {platform::kInterfaceOrientationPortrait, false, {320, 480}},
        {platform::kInterfaceOrientationPortraitUpsideDown, false, {320, 480}},
        {platform::kInterfaceOrientationLandscapeRight, false, {480, 320}},
        {platform::kInterfaceOrientationPortrait, true, {320, 460}},
        // The status bar stands along the long side: the portrait frame loses its width.
        {platform::kInterfaceOrientationLandscapeLeft, true, {480, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        platform::Application::sharedApplication().setStatusBarOrientation(c.orientation);
        EXPECT_EQ(XWebViewAgent::screenSizeIncludingStatusBar(c.withStatusBar), c.size);
    }
}

struct RenderCase {
    const char* name;
    std::optional<bool> answer;  // none: the question is not implemented
    bool shown;
    Strings events;
};

TEST_F(WebViewAgentStartUpTest, AsksOnceWhetherTheRenderedAdMayBeShown) {
    const RenderCase cases[] = {
        {"not implemented", std::nullopt, true, {"finish"}},
        {"yes", true, true, {"render?", "finish"}},
        {"no", false, false, {"render?", "fail"}},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.events.clear();
        recorder.errors.clear();
        platform::LogSink::clear();
        recorder.answerRenderQuestion(c.answer);
        // A new agent brings a web view with no statements yet, so the counts of 2 below belong to
        // this case alone: one start-up from `load`, one from the frame.
        agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, recorder.protocol());
        load(std::string("<div>ad</div>"));

        EXPECT_EQ(recorder.events, c.events);
        // The loop does not add the new agent to the host view, so a web view found there was put
        // in by the agent itself.
        EXPECT_EQ(webViewIsShown(), c.shown);
        EXPECT_FALSE(agent->isHTMLRequest());
        const Strings lines = systemLines();
        const bool refusalLogged =
            std::find(lines.begin(), lines.end(), "\n\nError: Rendering of ad interrupted by publisher") != lines.end();
        EXPECT_EQ(refusalLogged, !c.shown);
        if (!c.shown) {
            // Ends the test if the count is off, so that `errors[0]` is not read from an empty
            // list.
            ASSERT_EQ(recorder.errors.size(), 1u);
            EXPECT_EQ(recorder.errors[0], makeXAdError(XAdErrorMessage::RenderingInterrupted));
            EXPECT_EQ(recorder.errors[0].code, 1007);
            EXPECT_EQ(recorder.errors[0].localizedDescription, "Rendering of ad interrupted by publisher.");
        }
        // Later loads of the same web view run the start-up again, ready
        // included, but decide nothing more.
        recorder.events.clear();
        finishFrameLoad();
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(countSent("mraid.fireEvent('ready');"), 2u);
        EXPECT_EQ(countSent("mraid.setSupports('sms',true);"), 2u);
    }
}

TEST_F(WebViewAgentStartUpTest, ShowsTheAdToADelegateThatIsGone) {
    recorder.forget();
    load(std::string("<div>ad</div>"));
    EXPECT_TRUE(webViewIsShown());
    EXPECT_TRUE(recorder.events.empty());
}

struct MetaRefreshCase {
    const char* tag;
    bool postpones;
};

TEST_F(WebViewAgentStartUpTest, APageThatRefreshesItselfPostponesTheRenderDecision) {
    // Delays of 0, 5 and 9 postpone the decision, 10 does not. Case, spaces and the order of the
    // attributes make no difference, while double quotes, `http-equiv` and a URL are all needed.
    const MetaRefreshCase cases[] = {
        {R"(<meta http-equiv="refresh" content="5;url=http://ads.example/next">)", true},
        {R"(<META HTTP-EQUIV = "Refresh" CONTENT = "0 ; URL = http://ads.example/next" >)", true},
        {R"(<meta content="9;url=http://ads.example/next" http-equiv="refresh">)", true},
        {R"(<meta http-equiv="refresh" content="10;url=http://ads.example/next">)", false},
        {R"(<meta http-equiv='refresh' content='5;url=http://ads.example/next'>)", false},
        {R"(<meta http-equiv="refresh" content="5">)", false},
        {R"(<meta name="refresh" content="5;url=http://ads.example/next">)", false},
    };
    for (const MetaRefreshCase& c : cases) {
        SCOPED_TRACE(c.tag);
        recorder.events.clear();
        agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, recorder.protocol());
        load(std::string(c.tag) + "<div>ad</div>");

        EXPECT_EQ(agent->isMetaRefreshExist(), c.postpones);
        EXPECT_EQ(agent->isHTMLRequest(), c.postpones);
        EXPECT_EQ(recorder.events, c.postpones ? Strings{} : Strings{"finish"});
        EXPECT_EQ(countSent("mraid.fireEvent('ready');"), 1u) << "the start-up runs in any case";
        if (!c.postpones) continue;

        // The page the refresh leads to is the one judged.
        agentWebView()->navigate("http://ads.example/next", platform::kWebViewNavigationTypeOther);
        platform::RunLoop::main().drain();
        EXPECT_FALSE(agent->isMetaRefreshExist());
        EXPECT_EQ(recorder.events, Strings{"finish"});
        EXPECT_TRUE(webViewIsShown());
    }
}

TEST_F(WebViewAgentStartUpTest, MatchesPatternsCaseInsensitivelyAnywhereAndRefusesBadOnes) {
    // The match is "BBC", in capitals and in the middle of the text. "^b" still means the start,
    // and "ab" starts with another letter.
    EXPECT_TRUE(XWebViewAgent::isMatchingRegexFoundWithSearchText("b+c", "aaBBCdd"));
    EXPECT_FALSE(XWebViewAgent::isMatchingRegexFoundWithSearchText("^b", "ab"));
    platform::LogSink::clear();
    EXPECT_FALSE(XWebViewAgent::regularExpressionWithString("(unclosed").has_value());
    // The text equals the pattern, so a fallback to plain comparison would show up here as true.
    EXPECT_FALSE(XWebViewAgent::isMatchingRegexFoundWithSearchText("(unclosed", "(unclosed"));
    EXPECT_EQ(systemLines(), (Strings{"Couldn't create regex with given string and options",
                                      "Couldn't create regex with given string and options"}));
}

struct StateCase {
    XMRAIDState before;
    const char* sentAgain;
};

TEST_F(WebViewAgentStartUpTest, ARepeatedStartUpKeepsAnExpandedHiddenOrResizedState) {
    // Loading alone changes, to default, as in a first start-up; the other four are sent again as
    // they are.
    const StateCase cases[] = {
        {XMRAIDStateLoading, "mraid.setState('default');"},
        {XMRAIDStateDefault, "mraid.setState('default');"},
        {XMRAIDStateExpanded, "mraid.setState('expanded');"},
        {XMRAIDStateHidden, "mraid.setState('hidden');"},
        {XMRAIDStateResized, "mraid.setState('resized');"},
    };
    load(std::string("<div>ad</div>"));
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.sentAgain);
        agent->eventEmitter()->setState(c.before, nullptr);
        // Emptied after the state is set, so that what is recorded comes from the frame's
        // start-up; otherwise the first load's 'ready' would make the count 2.
        agentWebView()->clearEvaluatedScripts();
        finishFrameLoad();
        EXPECT_EQ(lastStateSent(), c.sentAgain);
        EXPECT_EQ(countSent("mraid.fireEvent('ready');"), 1u);
        EXPECT_EQ(agent->eventEmitter()->state(),
                  c.before == XMRAIDStateLoading ? XMRAIDStateDefault : c.before);
    }
}

// Whoever hears the agent may drop it from inside the callback; the agent
// finishes what it was doing and goes when the callback returns.
TEST_F(WebViewAgentStartUpTest, SurvivesBeingTornDownFromInsideItsOwnCallbacks) {
    // Both holders have to let go, the host view and the fixture. The view comes first, because
    // that call still needs the pointer.
    const auto tearDown = [this] {
        agent->removeFromSuperview();
        agent.reset();
    };
    // `auto` copies the shared pointer instead of referring to the agent's own, so the web view
    // can still be asked for its delegate when the agent is gone.
    const auto webView = agentWebView();

    recorder.onFinish = tearDown;
    load(std::string("<div>ad</div>"));
    EXPECT_EQ(agent, nullptr);
    EXPECT_EQ(recorder.events, Strings{"finish"});
    EXPECT_EQ(webView->delegate(), nullptr);

    // Dropped while answering the render question: the answer still counts.
    agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, recorder.protocol());
    hostAdView->view->addSubview(agent);
    recorder.events.clear();
    // Has to be cleared: "finish" follows "render?" when `agent` is already null, and `tearDown`
    // would call through that null pointer.
    recorder.onFinish = nullptr;
    recorder.onRender = tearDown;
    recorder.answerRenderQuestion(true);
    const auto secondWebView = agentWebView();
    load(std::string("<div>ad</div>"));
    EXPECT_EQ(agent, nullptr);
    EXPECT_EQ(recorder.events, (Strings{"render?", "finish"}));
    // Searches by hand, as `webViewIsShown()` would go through the null agent.
    EXPECT_NE(std::find(hostAdView->view->subviews().begin(), hostAdView->view->subviews().end(), secondWebView),
              hostAdView->view->subviews().end());

    // Dropped while hearing of a failed load.
    agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, recorder.protocol());
    hostAdView->view->addSubview(agent);
    recorder.events.clear();
    recorder.onFail = tearDown;
    // Keeps the load open, so that `failLoad` has something to fail. The render hook is still set
    // but stays silent, as a failed load never gets to the question.
    agentWebView()->setAutomaticallyFinishesLoads(false);
    agent->loadHTMLString(std::string("<div>ad</div>"), std::nullopt, hostAdView);
    const auto thirdWebView = agentWebView();
    ASSERT_TRUE(thirdWebView->failLoad(
        platform::Error::make(platform::kURLErrorDomain, platform::kURLErrorNotConnectedToInternet, "offline")));
    EXPECT_EQ(agent, nullptr);
    EXPECT_EQ(recorder.events, Strings{"fail"});
    EXPECT_EQ(thirdWebView->delegate(), nullptr);
    // Runs anything still queued, now that the agent is gone.
    platform::RunLoop::main().drain();
}

}  // namespace
}  // namespace brontalzel
