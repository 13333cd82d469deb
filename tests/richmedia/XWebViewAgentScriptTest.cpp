/*
 * Runs the script the agent's page names in a real JavaScript engine and checks that it and the
 * agent understand each other. The engine is separate from the web view, so the tests carry
 * everything between them: statements the agent evaluated go into the engine, and locations the
 * script set go back as navigations. The first fixture plays only the agent's side into the page,
 * while the second goes back and forth until both are quiet. The page must be loaded and its
 * script run before any statement is played, because the statements call the object the script
 * defines.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Url.h"
#include "platform/ui/AlertView.h"
#include "richmedia/DuktapeHarness.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XPictureManager.h"
#include "richmedia/XWebViewAgentTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;

// The agent's page in a real JavaScript engine: the script the page names is
// run, then every statement the agent sent into its web view.
class WebViewAgentScriptTest : public test::WebViewAgentTest {
protected:
    // Results come back as text, so a boolean is compared with "true". A failed evaluation marks
    // the test as failed but does not stop it, and the message shows the source and the engine's
    // answer.
    std::string eval(const std::string& source) {
        const auto result = page.evaluate(source);
        EXPECT_TRUE(result.ok) << source << " -> " << result.value;
        return result.value;
    }

    // Runs the script element of the loaded page, as the browser would.
    void runPageScript() {
        const Strings& sources = agentWebView()->loadedScriptSources();
        // An ASSERT leaves only this helper, not the test that called it. If one fails, the later
        // steps still run against a page without its script and fail in turn.
        ASSERT_EQ(sources.size(), 1u);
        const auto url = platform::Url::parse(sources[0]);
        ASSERT_TRUE(url && url->filePath());
        std::ifstream file(*url->filePath());
        ASSERT_TRUE(file) << *url->filePath();
        std::stringstream text;
        text << file.rdbuf();
        const auto loaded = page.evaluate(text.str());
        ASSERT_TRUE(loaded.ok) << loaded.value;
    }

    // Plays what the agent sent, as the web view evaluates it; the page's own
    // reads (its text) are left out.
    void playStatements() {
        for (const std::string& statement : agentWebView()->evaluatedScripts()) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a test for the prefix.
            if (statement.rfind("mraid.", 0) != 0) continue;
            const auto result = page.evaluate(statement);
            EXPECT_TRUE(result.ok) << statement << " -> " << result.value;
        }
        // Cleared after playing, so the next call plays only what the agent sent since.
        agentWebView()->clearEvaluatedScripts();
    }

    test::DuktapeHarness page;
};

TEST_F(WebViewAgentScriptTest, ThePageTakesTheStartUpAndIsReadyInTheDefaultState) {
    load(std::string("<div>ad</div>"));
    runPageScript();
    // Merely running the script makes it announce itself, before the agent has told it anything.
    EXPECT_EQ(page.locations(), Strings{"mraid://init"});
    // The listeners must be in place before the statements are played, or the start-up events
    // would pass unheard.
    eval("var heard = []; mraid.addEventListener('ready', function () { heard.push('ready'); });"
         "mraid.addEventListener('stateChange', function (s) { heard.push('state ' + s); });");

    playStatements();
    page.runTimers();
    EXPECT_EQ(eval("mraid.getState()"), "default");
    EXPECT_EQ(eval("mraid.isViewable()"), "true");
    EXPECT_EQ(eval("mraid.getPlacementType()"), "inline");
    EXPECT_EQ(eval("JSON.stringify(mraid.getScreenSize())"), R"({"width":320,"height":480})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getCurrentPosition())"), R"({"x":0,"y":0,"width":320,"height":50})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getExpandProperties())"),
              R"({"width":320,"height":480,"useCustomClose":false,"isModal":true})");
    // The order is part of the contract: the state has already left loading when the ad hears that
    // it is ready.
    EXPECT_EQ(eval("heard.join()"), "state default,ready");
}

TEST_F(WebViewAgentScriptTest, AFrameLoadWhileExpandedLeavesThePageExpanded) {
    load(std::string("<div>ad</div>"));
    runPageScript();
    playStatements();

    // Puts the agent into the expanded state directly. The page learns of it only through the
    // statement this sends, which is why the statements are played again next.
    agent->eventEmitter()->setState(XMRAIDStateExpanded, agentWebView());
    playStatements();
    ASSERT_EQ(eval("mraid.getState()"), "expanded");

    // A load in a frame also ends in a finished load. If that ran the whole start-up again, the
    // page would be told it is in the default state while the ad is still expanded.
    agentWebView()->navigate("http://ads.example/frame.html", platform::kWebViewNavigationTypeOther, false);
    platform::RunLoop::main().drain();
    playStatements();
    EXPECT_EQ(eval("mraid.getState()"), "expanded");
    EXPECT_EQ(eval("JSON.stringify(mraid.getScreenSize())"), R"({"width":320,"height":480})");
    page.runTimers();
    // The locations are not cleared in this test, so the single entry from the start shows that
    // the script sent no further command.
    EXPECT_EQ(page.locations(), Strings{"mraid://init"}) << "the page asked for nothing more";
}

// The round trip: what the script itself sends for each API call goes through
// the agent's real navigation policy and command intake, into a recording ad
// view; the agent's answers go back into the page.
class MraidRoundTripTest : public test::WebViewAgentInRecordingAdViewTest {
protected:
    void SetUp() override {
        WebViewAgentInRecordingAdViewTest::SetUp();
        platform::AlertView::reset();
        // Called directly instead of through load(), so that the recording ad view is the one the
        // agent keeps from the start.
        agent->loadHTMLString(std::string("<div>ad</div>"), platform::Url::parse("http://ads.example/creative/"),
                              adView);
        platform::RunLoop::main().drain();
        const Strings& sources = agentWebView()->loadedScriptSources();
        ASSERT_EQ(sources.size(), 1u);
        std::ifstream file(*platform::Url::parse(sources[0])->filePath());
        std::stringstream text;
        text << file.rdbuf();
        ASSERT_TRUE(page.evaluate(text.str()).ok);
        // Carries the script's first command to the agent and the agent's start-up statements to
        // the page. The ad view calls this causes are then cleared, so each test begins with an
        // empty record.
        exchange();
        adView->calls.clear();
    }
    void TearDown() override {
        platform::AlertView::reset();
        WebViewAgentInRecordingAdViewTest::TearDown();
    }

    std::string eval(const std::string& source) {
        const auto result = page.evaluate(source);
        EXPECT_TRUE(result.ok) << source << " -> " << result.value;
        return result.value;
    }

    // Until both sides are quiet: the page's commands go through the agent's
    // navigation policy, and what the agent sends into its web view goes to
    // the page, as the web view would evaluate it.
    void exchange() {
        // One answer can set off another command, so a single pass is not enough. The limit turns
        // an endless exchange into a failure instead of a hang.
        for (int round = 0; round < 20; ++round) {
            page.runTimers();
            // Copied and cleared before any navigation, so commands that come up meanwhile wait
            // for the next round and none is sent twice.
            const Strings urls = page.locations();
            page.clearLocations();
            for (const std::string& url : urls) {
                // A command must never be loaded as a page. The loop is drained after each one, so
                // its effects are complete before the next arrives.
                EXPECT_FALSE(agentWebView()->navigate(url, platform::kWebViewNavigationTypeOther)) << url;
                platform::RunLoop::main().drain();
            }
            const Strings statements = agentWebView()->evaluatedScripts();
            agentWebView()->clearEvaluatedScripts();
            for (const std::string& statement : statements) {
                if (statement.rfind("mraid.", 0) == 0) eval(statement);
            }
            // Quiet means that neither side had anything in this round. Statements alone call for
            // another round, since playing them may have made the script set a new location.
            if (urls.empty() && statements.empty()) return;
        }
        ADD_FAILURE() << "the page and the agent never fell quiet";
    }

    test::DuktapeHarness page;
};

TEST_F(MraidRoundTripTest, EveryCommandTheScriptSendsReachesTheAdViewAsTheAdMeantIt) {
    // The cases share one page and run in order: the close returns to the frame from which the
    // expand before it began. The URLs show the escaping: "50% off" arrives as "50%25%20off",
    // because a bare percent sign is escaped too, whereas "already%20escaped" stays as it is and
    // does not become "%2520".
    const struct {
        const char* call;
        Strings calls;
    } cases[] = {
        {"mraid.expand()", {"expandToFrame((160,250,0,0), NO, NO, self)"}},
        {"mraid.close()", {"collapseToFrame((0,0,320,50))"}},  // the frame when the expand began
        {"mraid.useCustomClose(true)", {"setExpandPropertiesWithDict({width:320,height:480,useCustomClose:true})"}},
        {"mraid.setExpandProperties({width: 300, height: 250, useCustomClose: false})",
         {"setExpandPropertiesWithDict({width:300,height:250,useCustomClose:false})"}},
        {"mraid.setResizeProperties({width: 300, height: 60, offsetX: 10, offsetY: -5,"
         " customClosePosition: 'bottom-center', allowOffscreen: false}); mraid.resize()",
         {"resizeAd({width:300,height:60,customClosePosition:'bottom-center',offsetX:10,offsetY:-5,"
          "allowOffscreen:false})"}},
        {"mraid.setOrientationProperties({allowOrientationChange: false, forceOrientation: 'landscape'})",
         {"setOrientationPropertiesWith({allowOrientationChange:false,forceOrientation:'landscape'}, self)"}},
        {"mraid.open('tel:+1 555 0100')", {"openDiallerWithUrl(tel:+1%20555%200100)"}},
        {"mraid.open('https://ads.example/caf\\u00e9 menu?q=1&r=x y#top')",
         {"openUrlInBrowser(https://ads.example/caf%C3%A9%20menu?q=1&r=x%20y#top)"}},
        {"mraid.open('https://ads.example/already%20escaped')", {"openUrlInBrowser(https://ads.example/already%20escaped)"}},
        {"mraid.open('sms:123&body=Hi there! 50% off')", {"sendSMSWithUrl(sms:123&body=Hi%20there%21%2050%25%20off)"}},
        {"mraid.open('mailto:a@b.example?subject=Hello you')", {"sendEmailWithUrl(mailto:a@b.example?subject=Hello%20you)"}},
        {"mraid.playVideo('http://video.example/a clip.mp4')", {"handlePlayVideoWithURL(http://video.example/a%20clip.mp4)"}},
        {"mraid.createCalendarEvent({description: 'Sale & \"more\"', start: '2015-06-01T10:00:00Z'})",
         {"createCalenderEvent(self, {\"description\":\"Sale & \\\"more\\\"\",\"start\":\"2015-06-01T10:00:00Z\"})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        adView->calls.clear();
        // Opening a link or playing a video is refused without a tap, so each case starts with
        // one.
        agentWebView()->tapPage();  // the user touched the ad
        eval(c.call);
        exchange();
        EXPECT_EQ(adView->calls, c.calls);
    }
}

TEST_F(MraidRoundTripTest, PictureCustomLinkAndPositionCommandsArriveToo) {
    agentWebView()->tapPage();
    // Two commands from one piece of script, with no pause between them: the second must not push
    // out the first.
    eval("mraid.storePicture('http://ads.example/a picture.png'); mraid.open('app://deal?id=7 b')");
    exchange();
    ASSERT_TRUE(agent->pictureManager()->imageURL().has_value());
    EXPECT_EQ(agent->pictureManager()->imageURL()->absoluteString(), "http://ads.example/a%20picture.png");
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    // The last event is read because the finished load was recorded earlier.
    EXPECT_EQ(recorder.events.back(), "custom app://deal?id=7%20b");

    page.dispatchWindowEvent("resize");
    exchange();
    // The calls were not cleared after the first part, so this also shows that neither the picture
    // nor the custom link went to the ad view.
    EXPECT_EQ(adView->calls, Strings{"updateCurrentPositionOfWebView(self)"});
}

// The agent's refusals come back to the ad as error events for the action.
TEST_F(MraidRoundTripTest, TheAdHearsWhatTheNativeSideRefused) {
    eval("var errors = []; mraid.addEventListener('error', function (m, action) { errors.push(action); });");
    // No tap comes before these calls, and that alone is why both are refused. The errors arrive
    // in the order of the calls.
    eval("mraid.open('https://ads.example/landing'); mraid.playVideo('http://video.example/a.mp4');");
    exchange();
    EXPECT_TRUE(adView->calls.empty()) << "nothing opens or plays without a tap";
    EXPECT_EQ(eval("errors.join()"), "open,playVideo");

    // Now the ad view itself declines. The page must hear an error for the action and stay in the
    // default state, not believe that it has expanded.
    adView->carriesOut = false;
    eval("errors = []; mraid.expand()");
    exchange();
    EXPECT_EQ(eval("errors.join()"), "expand");
    EXPECT_EQ(eval("mraid.getState()"), "default");
}

}  // namespace
}  // namespace brontalzel
