/*
 * Checks how the web view agent turns the page's mraid: navigations into calls on the ad view and
 * into scripts sent back to the page. The page navigates to a command URL, the web view refuses
 * the load, the run loop is drained, and the recorded calls and scripts are compared as literal
 * strings. Opening a link or playing a video also needs a tap beforehand. Both recordings grow
 * until they are cleared, and one agent keeps its properties across a test, so the order of sends
 * and clears matters. The last test feeds the query parser directly and needs no fixture.
 */
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XViewFunctions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XPictureManager.h"
#include "richmedia/XWebViewAgentTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;
using Parameters = std::map<std::string, std::string>;

// Scripts are compared as whole strings, so the quotes and the semicolon are part of what is
// expected.
constexpr const char* kExpanded = "mraid.setState('expanded');";
constexpr const char* kDefault = "mraid.setState('default');";

// An agent whose page sends commands, in a recording ad view: a 320 by 50
// banner at (0, 0) of a 320 by 480 screen whose status bar is 20 high, so
// the application frame is (0, 20, 320, 460).
class WebViewAgentCommandTest : public test::WebViewAgentInRecordingAdViewTest {
protected:
    void SetUp() override {
        WebViewAgentInRecordingAdViewTest::SetUp();
        // Visible alerts are shared by the whole process, and the picture command leaves one open
        // until it is answered. They are cleared on both sides of a test so that counts start at
        // zero.
        platform::AlertView::reset();
    }
    void TearDown() override {
        platform::AlertView::reset();
        WebViewAgentInRecordingAdViewTest::TearDown();
    }

    // The user touches the ad, then the page navigates to the command URL.
    void sendAfterTap(const std::string& url) {
        // The tap has to come first: it is what lets the next open or playVideo pass. For other
        // commands it makes no difference.
        agentWebView()->tapPage();
        send(url);
    }

    // The page navigates to the command URL; the navigation never loads.
    void send(const std::string& url, int navigationType = platform::kWebViewNavigationTypeOther) {
        // The local pointer keeps the web view alive through the call even if the command makes
        // the ad view let go of the agent.
        const std::shared_ptr<platform::WebView> webView = agentWebView();
        EXPECT_FALSE(webView->navigate(url, navigationType)) << url;
        // Work that the command left on the run loop is finished here, so callers can check the
        // recordings straight away.
        platform::RunLoop::main().drain();
    }

    // The list covers everything since the last clearEvaluatedScripts(), not just the last
    // command.
    Strings sent() const { return agentWebView()->evaluatedScripts(); }
};

TEST_F(WebViewAgentCommandTest, TheApplicationFrameIsBelowTheStatusBar) {
    // The expected sizes of the expand tests rest on this frame: 480 less the status bar of 20
    // leaves a height of 460.
    EXPECT_EQ(XApplicationFrame(), platform::Rect(0, 20, 320, 460));
}

struct CommandCase {
    const char* url;
    // Calls are what the ad view recorded, in order; statements are the scripts the page received.
    // An empty list demands that nothing happened on that side.
    Strings calls;
    Strings statements;
};

// One agent serves all cases, so earlier ones shape later ones: close reports an empty frame only
// because no expand has stored one yet. With no size set, expand centres a 0 by 0 frame: x = 320 /
// 2 = 160 and y = 20 + 460 / 2 = 250. Expand properties are passed to the ad view at once, while
// resize properties are only kept and cause no call. Parameters a command does not know, such as
// "other", are dropped.
TEST_F(WebViewAgentCommandTest, DispatchesEachCommandWithExactlyItsParameters) {
    // In this order: "close" before any expand, "resize" before any resize properties.
    const std::vector<CommandCase> cases = {
        {"mraid://init", {"handleInitMRAIDAdWithWebView(self, its emitter)"}, {}},
        {"mraid://close", {"collapseToFrame((0,0,0,0))"}, {kDefault}},
        {"mraid://expand", {"expandToFrame((160,250,0,0), NO, NO, self)"}, {kExpanded}},
        {"mraid://resize", {"resizeAd(none)"}, {}},
        {"mraid://setExpandProperties?width=300&height=250&useCustomClose=true&other=1",
         {"setExpandPropertiesWithDict({width:300,height:250,useCustomClose:true})"},
         {}},
        {"mraid://setResizeProperties?width=300&height=60&offsetX=5&offsetY=-5&customClosePosition=center"
         "&allowOffscreen=true",
         {},
         {}},
        {"mraid://updateCurrentPosition", {"updateCurrentPositionOfWebView(self)"}, {}},
        {"mraid://setOrientationProperties?allowOrientationChange=false&forceOrientation=landscape",
         {"setOrientationPropertiesWith({allowOrientationChange:false,forceOrientation:'landscape'}, self)"},
         {}},
        {"mraid://playVideo?url=http%3A%2F%2Fvideo.example%2Fclip.mp4",
         {"handlePlayVideoWithURL(http://video.example/clip.mp4)"},
         {}},
        {"mraid://playVideo", {"handlePlayVideoWithURL(none)"}, {}},
        {"mraid://playVideo?url=not%20a%20url", {"handlePlayVideoWithURL(none)"}, {}},
        {"mraid://createCalendarEvent?event=%7B%22description%22%3A%22Sale%22%7D&other=x",
         {"createCalenderEvent(self, {\"description\":\"Sale\"})"},
         {}},
        {"mraid://createCalendarEvent", {"createCalenderEvent(self, none)"}, {}},
        {"mraid://open?url=http%3A%2F%2Fads.example%2Flanding", {"openUrlInBrowser(http://ads.example/landing)"}, {}},
        {"mraid://open", {"openUrlInBrowser(none)"}, {}},
        // A decoded blank forms no URL.
        {"mraid://open?url=http%3A%2F%2Fads.example%2Fa%20b", {"openUrlInBrowser(none)"}, {}},
        // The path and the fragment are not part of the command.
        {"mraid://updateCurrentPosition/more#part", {"updateCurrentPositionOfWebView(self)"}, {}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.url);
        adView->calls.clear();
        agentWebView()->clearEvaluatedScripts();
        // Each case gets a tap because open and playVideo would otherwise answer with an error and
        // make no call.
        sendAfterTap(c.url);
        EXPECT_EQ(adView->calls, c.calls);
        EXPECT_EQ(sent(), c.statements);
    }
}

// The two scripts differ only in the last argument, the name of the refused command.
constexpr const char* kNoTapOpen =
    "mraid.fireErrorEvent('The ad may open a link or play a video only after the user touched it.','open');";
constexpr const char* kNoTapPlay =
    "mraid.fireErrorEvent('The ad may open a link or play a video only after the user touched it.','playVideo');";

// A script alone may not send the user out of the app or cover the host's
// screen with a player: each tap allows one such command, and only a tap.
TEST_F(WebViewAgentCommandTest, OpensAndPlaysOnlyAfterATapAndOncePerTap) {
    // The field "before" prepares a case and "url" is the command under test. Each case ends with
    // no tap left over, either because there was none or because a command used it up, so the
    // cases do not influence each other.
    const struct {
        const char* name;
        std::function<void()> before;
        const char* url;
        Strings calls;
        Strings statements;
    } cases[] = {
        {"no tap", [] {}, "mraid://open?url=tel%3A123", {}, {kNoTapOpen}},
        {"no tap, video", [] {}, "mraid://playVideo?url=http%3A%2F%2Fv.example%2Fa.mp4", {}, {kNoTapPlay}},
        {"tap", [this] { agentWebView()->tapPage(); }, "mraid://open?url=tel%3A123",
         {"openDiallerWithUrl(tel:123)"}, {}},
        {"tap spent by an open", [this] { sendAfterTap("mraid://open?url=tel%3A1"); },
         "mraid://playVideo?url=http%3A%2F%2Fv.example%2Fa.mp4", {"openDiallerWithUrl(tel:1)"}, {kNoTapPlay}},
        {"tap outlives other commands", [this] { sendAfterTap("mraid://setExpandProperties?width=5"); },
         "mraid://playVideo?url=http%3A%2F%2Fv.example%2Fa.mp4",
         {"setExpandPropertiesWithDict({width:5,height:0,useCustomClose:false})",
          "handlePlayVideoWithURL(http://v.example/a.mp4)"},
         {}},
        {"tap outlives a frame's load", [this] {
             agentWebView()->tapPage();
             // The last argument marks the load as one of a frame inside the page. Unlike a
             // command it is let through, and the tap made before it must still count afterwards.
             EXPECT_TRUE(agentWebView()->navigate("http://ads.example/frame.html",
                                                  platform::kWebViewNavigationTypeOther, false));
         },
         "mraid://open?url=tel%3A123", {"openDiallerWithUrl(tel:123)"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls are cleared before the preparation, so the expected list includes what the
        // preparation caused, such as the dialler call of the spent tap.
        adView->calls.clear();
        c.before();
        platform::RunLoop::main().drain();
        // Scripts are cleared after the preparation, so the statements belong to the tested
        // command alone.
        agentWebView()->clearEvaluatedScripts();
        send(c.url);
        EXPECT_EQ(adView->calls, c.calls);
        EXPECT_EQ(sent(), c.statements);
    }
}

// The error names the page's word as it was written. Words are matched by case, so "Expand" and
// "OPEN" are unknown; the latter gets this error and not the one about a missing tap. A quote in
// the word is escaped with a backslash, or it would end the script's string early.
TEST_F(WebViewAgentCommandTest, AnswersAnUnknownCommandWithTheErrorEvent) {
    const struct {
        const char* url;
        const char* statement;
    } cases[] = {
        {"mraid://foo", "mraid.fireErrorEvent('The command requested is unknown','foo');"},
        {"mraid://Expand", "mraid.fireErrorEvent('The command requested is unknown','Expand');"},
        {"mraid://OPEN?url=http%3A%2F%2Fa.example", "mraid.fireErrorEvent('The command requested is unknown','OPEN');"},
        // No command word at all: the action is empty.
        {"mraid:expand", "mraid.fireErrorEvent('The command requested is unknown','');"},
        {"mraid://", "mraid.fireErrorEvent('The command requested is unknown','');"},
        // The page's word reaches its string literal unchanged.
        {"mraid://it's", "mraid.fireErrorEvent('The command requested is unknown','it\\'s');"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        agentWebView()->clearEvaluatedScripts();
        send(c.url);
        EXPECT_EQ(sent(), Strings{c.statement});
        // An unknown word must not reach the ad view in any form.
        EXPECT_TRUE(adView->calls.empty());
    }
}

TEST_F(WebViewAgentCommandTest, NeverLoadsACommandWhateverTheNavigationType) {
    // The loop relies on the navigation types being consecutive numbers with "other" as the last
    // one. A type added after it would not be covered.
    for (int type = platform::kWebViewNavigationTypeLinkClicked; type <= platform::kWebViewNavigationTypeOther;
         ++type) {
        SCOPED_TRACE(type);
        adView->calls.clear();
        send("mraid://updateCurrentPosition", type);
        // The refusal itself is checked in send(); this shows that the command is still carried
        // out for each type.
        EXPECT_EQ(adView->calls, Strings{"updateCurrentPositionOfWebView(self)"});
    }
    EXPECT_FALSE(agentWebView()->isLoading());
}

struct ExpandCase {
    const char* properties;  // the query of "setExpandProperties", none: never sent
    const char* orientation;  // the query of "setOrientationProperties", none: never sent
    const char* expected;
};

// Each side is cut to the application frame and then centred: x = (320 - width) / 2 and y = 20 +
// (460 - height) / 2, rounded down. For 301 by 251 that gives 19 / 2 = 9 and 20 + 209 / 2 = 124. A
// width of -50 is not raised to 0 and leads to x = 370 / 2 = 185. The first flag is the custom
// close button, set only by the exact word "true"; the second says whether turning is allowed.
TEST_F(WebViewAgentCommandTest, ExpandsToThePageSizeCentredInTheApplicationFrame) {
    const std::vector<ExpandCase> cases = {
        {nullptr, nullptr, "expandToFrame((160,250,0,0), NO, NO, self)"},
        {"width=1000&height=1000", nullptr, "expandToFrame((0,20,320,460), NO, NO, self)"},
        {"width=300&height=250", nullptr, "expandToFrame((10,125,300,250), NO, NO, self)"},
        // Odd margins are rounded down.
        {"width=301&height=251", nullptr, "expandToFrame((9,124,301,251), NO, NO, self)"},
        // Only the larger side is clamped; a negative size passes through.
        {"width=-50&height=2000", nullptr, "expandToFrame((185,20,-50,460), NO, NO, self)"},
        {"width=320&height=460&useCustomClose=true", nullptr, "expandToFrame((0,20,320,460), YES, NO, self)"},
        {"useCustomClose=TRUE", nullptr, "expandToFrame((160,250,0,0), NO, NO, self)"},
        // A fresh orientation object allows turning; only "false" forbids it.
        {nullptr, "", "expandToFrame((160,250,0,0), NO, YES, self)"},
        {nullptr, "allowOrientationChange=false", "expandToFrame((160,250,0,0), NO, NO, self)"},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(std::string(c.properties ? c.properties : "-") + " / " + (c.orientation ? c.orientation : "-"));
        // Both groups return to the state of never having been sent. Otherwise the properties of
        // the case before would still apply.
        agent->setExpandParametersDict(std::nullopt);
        agent->setOrientationParametersDict(std::nullopt);
        if (c.properties) send(std::string("mraid://setExpandProperties?") + c.properties);
        // An empty query is sent too: it creates an orientation object with default values, which
        // allows turning, whereas no object at all gives NO.
        if (c.orientation) send(std::string("mraid://setOrientationProperties?") + c.orientation);
        // Setting the expand or orientation properties is recorded as a call too, so the list is
        // emptied before the command that matters.
        adView->calls.clear();
        send("mraid://expand");
        // This has to be fatal because back() is undefined on an empty vector.
        ASSERT_FALSE(adView->calls.empty());
        EXPECT_EQ(adView->calls.back(), c.expected);
    }
}

TEST_F(WebViewAgentCommandTest, ClosesToTheFrameTheAdHadWhenTheExpandBegan) {
    // The banner is moved to the bottom of the screen, 480 - 50 = 430, so that its frame differs
    // from the one the fixture starts with.
    adView->view->setFrame(platform::Rect(0, 430, 320, 50));
    send("mraid://expand");
    EXPECT_EQ(agent->defaultFrame(), platform::Rect(0, 430, 320, 50));
    // The view is enlarged by hand, as a real expand would do. If close used the current frame
    // instead of the stored one, the full screen would show up in the call below.
    adView->view->setFrame(platform::Rect(0, 0, 320, 480));
    adView->calls.clear();

    send("mraid://close");
    EXPECT_EQ(adView->calls, Strings{"collapseToFrame((0,430,320,50))"});
    // The scripts were not cleared between the two commands, so this also proves their order and
    // that nothing else was sent.
    EXPECT_EQ(sent(), (Strings{kExpanded, kDefault}));
    EXPECT_EQ(agent->eventEmitter()->state(), XMRAIDStateDefault);
}

// The page hears "expanded" or "default" only when the ad view carried the
// command out; otherwise it keeps its state and hears an error for the action.
TEST_F(WebViewAgentCommandTest, SetsTheStateOnlyOfWhatTheAdViewCarriedOut) {
    const struct {
        // This is the answer the recording ad view gives to the command: whether it did what it
        // was asked.
        bool carriesOut;
        const char* url;
        XMRAIDState state;
        const char* statement;
    } cases[] = {
        {true, "mraid://expand", XMRAIDStateExpanded, kExpanded},
        {true, "mraid://close", XMRAIDStateDefault, kDefault},
        {false, "mraid://expand", XMRAIDStateHidden,
         "mraid.fireErrorEvent('The ad cannot be expanded now.','expand');"},
        {false, "mraid://close", XMRAIDStateHidden, "mraid.fireErrorEvent('The ad cannot be closed now.','close');"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        adView->carriesOut = c.carriesOut;
        // Hidden is the result of no successful command, so a state that was wrongly set or
        // wrongly left alone shows up. The scripts are cleared only after this step, so it cannot
        // add to what is compared.
        agent->eventEmitter()->setState(XMRAIDStateHidden, nullptr);
        agentWebView()->clearEvaluatedScripts();
        send(c.url);
        EXPECT_EQ(agent->eventEmitter()->state(), c.state);
        // One script is expected in each case: the new state or the error, not both.
        EXPECT_EQ(sent(), Strings{c.statement});
        EXPECT_TRUE(recorder.events.empty()) << "the host hears nothing of it";
    }
}

TEST_F(WebViewAgentCommandTest, KeepsTheLastPropertiesOfEachGroupWhole) {
    // No resize properties have been sent yet, so the ad view is told "none" and not a set of
    // defaults.
    send("mraid://resize");
    send("mraid://setResizeProperties?width=300&height=60&offsetX=5&offsetY=-5&customClosePosition=center"
         "&allowOffscreen=true");
    send("mraid://resize");
    // A later command without "width" resets the width.
    send("mraid://setResizeProperties?height=70");
    // The command just sent had only a height, so everything else falls back to its default: width
    // 0, position 'top-right', offsets 0 and no offscreen. Nothing of the earlier 300 or 'center'
    // may remain.
    send("mraid://resize");
    // Nothing was cleared on the way, so three entries mean that the two setResizeProperties
    // commands made no call themselves.
    EXPECT_EQ(adView->calls,
              (Strings{"resizeAd(none)",
                       "resizeAd({width:300,height:60,customClosePosition:'center',offsetX:5,offsetY:-5,"
                       "allowOffscreen:true})",
                       "resizeAd({width:0,height:70,customClosePosition:'top-right',offsetX:0,offsetY:0,"
                       "allowOffscreen:false})"}));

    // Expand and orientation properties are separate groups; the second command must not disturb
    // the first.
    send("mraid://setExpandProperties?width=200&useCustomClose=true");
    send("mraid://setOrientationProperties?forceOrientation=portrait");
    ASSERT_TRUE(agent->expandParametersDict().has_value());
    EXPECT_EQ(agent->expandParametersDict()->width, 200);
    EXPECT_TRUE(agent->expandParametersDict()->useCustomClose);
    ASSERT_TRUE(agent->orientationParametersDict().has_value());
    EXPECT_EQ(agent->orientationParametersDict()->forceOrientation, XMRAIDForceOrientationPortrait);
    // The command did not mention this parameter, and a missing value means that turning is
    // allowed.
    EXPECT_TRUE(agent->orientationParametersDict()->allowOrientationChange);
    EXPECT_TRUE(sent().empty()) << "the agent tells the page nothing of the properties";
}

TEST_F(WebViewAgentCommandTest, WithoutAnAdViewOnlyTheStatesPicturesAndErrorsRemain) {
    // The agent loses its ad view, but the fixture's recording one still exists and can prove that
    // it is no longer called.
    agent->setXadViewInstance({});
    for (const char* url : {"mraid://init", "mraid://expand", "mraid://close", "mraid://setExpandProperties?width=5",
                            "mraid://resize", "mraid://open?url=tel%3A123", "mraid://updateCurrentPosition",
                            "mraid://setOrientationProperties", "mraid://playVideo?url=http%3A%2F%2Fv.example",
                            "mraid://createCalendarEvent?event=x", "mraid://storePicture", "mraid://foo"}) {
        // There is no tap, so open and playVideo are refused for that reason even though no ad
        // view could have carried them out.
        send(url);
    }
    EXPECT_TRUE(adView->calls.empty());
    // The scripts follow the order of the list above. Expand and close still set the state without
    // an ad view to ask; the commands missing here, such as init and resize, pass in silence.
    EXPECT_EQ(sent(), (Strings{kExpanded, kDefault, kNoTapOpen, kNoTapPlay,
                               "mraid.fireErrorEvent('URI was not valid.','storePicture');",
                               "mraid.fireErrorEvent('The command requested is unknown','foo');"}));
    // Expand had no view whose frame it could store, so the default frame stays empty.
    EXPECT_EQ(agent->defaultFrame(), platform::Rect());
    EXPECT_EQ(agent->expandParametersDict()->width, 5) << "the properties are still kept";
}

TEST_F(WebViewAgentCommandTest, StorePictureGoesToThePictureManagerAndItsFailuresToThePage) {
    // A command without a URL is refused before any alert is shown, so the error reaches the page
    // directly.
    send("mraid://storePicture");
    EXPECT_EQ(sent(), Strings{"mraid.fireErrorEvent('URI was not valid.','storePicture');"});
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());

    agentWebView()->clearEvaluatedScripts();
    send("mraid://storePicture?url=http%3A%2F%2Fads.example%2Fa%20b.png");
    ASSERT_NE(agent->pictureManager(), nullptr);
    ASSERT_TRUE(agent->pictureManager()->imageURL().has_value());
    // The parameter is decoded to a blank first, and the picture manager then escapes it again.
    // The same blank in an open command would form no URL.
    EXPECT_EQ(agent->pictureManager()->imageURL()->absoluteString(), "http://ads.example/a%20b.png");
    const auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // While the question is open the page is told nothing; it hears only about the failure.
    EXPECT_TRUE(sent().empty());

    // Index 0 is the button that declines, so no download is started and draining the run loop is
    // enough.
    ASSERT_TRUE(alerts.front()->clickButtonAtIndex(0));
    platform::RunLoop::main().drain();
    EXPECT_EQ(sent(), Strings{"mraid.fireErrorEvent('The user canceled the action.','storePicture');"});
    // Pictures do not pass through the ad view at any point, neither when the command is refused
    // nor when the user declines.
    EXPECT_TRUE(adView->calls.empty());
}

// The parameter is decoded once, which yields "sms:1&body=100% off&more" in the second case.
// Everything after "&body=" is then escaped as one text: 100%25%20off%26more. The second "&"
// therefore belongs to the message and does not start a new field. Even the exclamation mark
// becomes %21. The start of the URL picks the call: sms goes to the message sheet, tel to the
// dialler.
TEST_F(WebViewAgentCommandTest, EscapesTheSMSBodyOfAnOpenAgain) {
    const struct {
        const char* url;
        const char* call;
    } cases[] = {
        {"mraid://open?url=sms%3A123%26body%3DHi%20there!", "sendSMSWithUrl(sms:123&body=Hi%20there%21)"},
        {"mraid://open?url=sms%3A1%26body%3D100%25%20off%26more", "sendSMSWithUrl(sms:1&body=100%25%20off%26more)"},
        {"mraid://open?url=sms%3A1%26body%3D%E2%82%AC", "sendSMSWithUrl(sms:1&body=%E2%82%AC)"},
        // No "sms:" in it: left alone.
        {"mraid://open?url=tel%3A123%26body%3Dx", "openDiallerWithUrl(tel:123&body=x)"},
        // No "&body=": left alone.
        {"mraid://open?url=sms%3A123%3Fbody%3DHi", "sendSMSWithUrl(sms:123?body=Hi)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        adView->calls.clear();
        // Each open uses up a tap, so every case needs its own.
        sendAfterTap(c.url);
        EXPECT_EQ(adView->calls, Strings{c.call});
    }
}

TEST_F(WebViewAgentCommandTest, SurvivesTheAdViewDroppingTheAgentInsideACommand) {
    // The web view is held here because sent() reaches it through the agent, which will be gone
    // when the scripts are checked.
    const std::shared_ptr<platform::WebView> webView = agentWebView();
    // The hook runs inside the ad view's recorded call, so the agent loses its place in the view
    // and the fixture's reference in the middle of its own command. It has to stay valid until it
    // has finished.
    adView->onCall = [this] {
        agent->removeFromSuperview();
        agent.reset();
    };
    // The page is still told of the new state after the ad view has returned, so this call touches
    // the agent after its owner has let go.
    EXPECT_FALSE(webView->navigate("mraid://close", platform::kWebViewNavigationTypeOther));
    platform::RunLoop::main().drain();
    EXPECT_EQ(agent, nullptr);
    EXPECT_EQ(adView->calls, Strings{"collapseToFrame((0,0,0,0))"});
    EXPECT_EQ(webView->evaluatedScripts(), Strings{kDefault}) << "the state is still sent";
}

struct QueryCase {
    // nullopt stands for a URL without a query, an empty string for a query with nothing in it.
    // The parser treats them differently.
    std::optional<std::string> query;
    Parameters parameters;
};

// The query is split at each "&". The key is the text before the first "=" and the value the text
// after the last one, so "a=b=c" gives a = c. An empty piece still counts, which is why an empty
// query yields an empty key with an empty value, and no query yields nothing. When a key is
// repeated the later value wins. Only percent escapes are decoded, so a plus sign stays a plus
// sign.
TEST(WebViewAgentQueryTest, TurnsTheQueryIntoParameters) {
    const std::vector<QueryCase> cases = {
        {std::nullopt, {}},
        {"", {{"", ""}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"x", {{"x", "x"}}},
        {"k=a%20b", {{"k", "a b"}}},
        {"k=a+b", {{"k", "a+b"}}},
        {"a=b=c", {{"a", "c"}}},
        {"a=1&&b=2", {{"a", "1"}, {"", ""}, {"b", "2"}}},
        {"a=", {{"a", ""}}},
        {"=v", {{"", "v"}}},
        // Keys stay as written; a piece without "=" decodes as a value.
        {"%41=%41", {{"%41", "A"}}},
        {"a%20b", {{"a%20b", "a b"}}},
        {"k=%E2%82%AC", {{"k", "\xE2\x82\xAC"}}},
        // Escapes that do not decode as UTF-8 are kept as written.
        {"k=%FF", {{"k", "%FF"}}},
        {"k=%zz&j=%", {{"k", "%zz"}, {"j", "%"}}},
        {"url=http%3A%2F%2Fa.example%2F%3Fq%3D1%26r%3D2", {{"url", "http://a.example/?q=1&r=2"}}},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.query.value_or("(none)"));
        // The maps are compared whole, so an additional key fails the case as much as a wrong
        // value does.
        EXPECT_EQ(XWebViewAgent::dictionaryFromQueryString(c.query), c.parameters);
    }
}

}  // namespace
}  // namespace brontalzel
