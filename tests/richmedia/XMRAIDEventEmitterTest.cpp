/*
 * Checks the emitter by the JavaScript statements it leaves in the web view's record. A test calls
 * the emitter with the fixture's view and compares sent() with the exact text, so a changed blank
 * or quote fails. Further tests pass no view, switch the debug log on to read its lines, or call
 * from a second thread while the main run loop is running. Tables that go through several cases
 * clear the record before each one.
 */
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XGlobalConfiguration.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/WebView.h"
#include "richmedia/RichMediaTest.h"
#include "richmedia/XMRAIDEventEmitter.h"

namespace brontalzel {
namespace {

using WebViewPtr = XMRAIDEventEmitter::WebViewPtr;

class XMRAIDEventEmitterTest : public test::RichMediaTest {
protected:
    // Joins the lines without a separator, so a phrase can be looked for without knowing which
    // line holds it.
    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) {
            text += line;
        }
        return text;
    }
};

struct StatementCase {
    const char* name;
    // A std::function rather than a plain function pointer, because some rows capture the property
    // objects built in the test.
    std::function<void(XMRAIDEventEmitter&, const WebViewPtr&)> send;
    const char* statement;
};

TEST_F(XMRAIDEventEmitterTest, SendsEachFactAsItsExactStatement) {
    using platform::Rect;
    using platform::Size;
    XMRAIDExpandProperties expand = XMRAIDExpandProperties::initWithSize({320, 480});
    XMRAIDOrientationProperties orientation;
    orientation.forceOrientation = XMRAIDForceOrientationLandscape;
    // Only two fields are set below. The rest keep their defaults and appear in the expected
    // statement as height:0, zero offsets and allowOffscreen:false.
    XMRAIDResizeProperties resize;
    resize.width = 300;
    resize.customClosePosition = XMRAIDCustomClosePositionBottomCenter;

    // Numbers are rounded to whole ones with halves going to the even neighbour: 2.5 gives 2, 3.5
    // gives 4, 300.5 gives 300 and 49.5 gives 50. The sign of zero survives, so -0.2 is written as
    // -0. Large values are written in full without an exponent, even 1e20, which no 64-bit integer
    // can hold. The two position statements have a blank before the closing brace and the size
    // statements have none.
    const StatementCase cases[] = {
        {"ready", [](auto& e, auto& w) { e.fireReadyEventForWebView(w); }, "mraid.fireEvent('ready');"},
        {"event text as it stands",
         [](auto& e, auto& w) { e.fireEventForEvent("sizeChange:width=320.000000,height=480.000000", w); },
         "mraid.fireEvent('sizeChange:width=320.000000,height=480.000000');"},
        {"viewable", [](auto& e, auto& w) { e.setViewable(true, w); }, "mraid.setViewable(true);"},
        {"not viewable, bare word", [](auto& e, auto& w) { e.setViewable(false, w); }, "mraid.setViewable(false);"},
        {"sms", [](auto& e, auto& w) { e.setSupported(true, XMRAIDFeatureSMS, w); }, "mraid.setSupports('sms',true);"},
        {"tel", [](auto& e, auto& w) { e.setSupported(false, XMRAIDFeatureTel, w); },
         "mraid.setSupports('tel',false);"},
        {"calendar", [](auto& e, auto& w) { e.setSupported(true, XMRAIDFeatureCalendar, w); },
         "mraid.setSupports('calendar',true);"},
        {"storePicture", [](auto& e, auto& w) { e.setSupported(true, 3, w); },
         "mraid.setSupports('storePicture',true);"},
        {"inlineVideo", [](auto& e, auto& w) { e.setSupported(false, XMRAIDFeatureInlineVideo, w); },
         "mraid.setSupports('inlineVideo',false);"},
        {"inline", [](auto& e, auto& w) { e.setPlacementType(XPlacementTypeInline, w); },
         "mraid.setPlacementType('inline');"},
        {"interstitial", [](auto& e, auto& w) { e.setPlacementType(XPlacementTypeInterstitial, w); },
         "mraid.setPlacementType('interstitial');"},
        {"loading", [](auto& e, auto& w) { e.setState(XMRAIDStateLoading, w); }, "mraid.setState('loading');"},
        {"default", [](auto& e, auto& w) { e.setState(XMRAIDStateDefault, w); }, "mraid.setState('default');"},
        {"expanded", [](auto& e, auto& w) { e.setState(XMRAIDStateExpanded, w); }, "mraid.setState('expanded');"},
        {"hidden", [](auto& e, auto& w) { e.setState(XMRAIDStateHidden, w); }, "mraid.setState('hidden');"},
        {"resized", [](auto& e, auto& w) { e.setState(XMRAIDStateResized, w); }, "mraid.setState('resized');"},
        {"screen size", [](auto& e, auto& w) { e.setScreenSize(Size{320, 480}, w); },
         "mraid.setScreenSize({width:320,height:480});"},
        {"screen size rounded", [](auto& e, auto& w) { e.setScreenSize(Size{320.6, 480.4}, w); },
         "mraid.setScreenSize({width:321,height:480});"},
        {"max size, C rounding of halves", [](auto& e, auto& w) { e.setMaxSize(Size{2.5, 3.5}, w); },
         "mraid.setMaxSize({width:2,height:4});"},
        {"current position, blank before the brace",
         [](auto& e, auto& w) { e.setCurrentPosition(Rect(0, 50, 320, 50), w); },
         "mraid.setCurrentPosition({x:0,y:50,width:320,height:50 });"},
        {"negative numbers", [](auto& e, auto& w) { e.setCurrentPosition(Rect(-10.6, -0.2, 300.5, 49.5), w); },
         "mraid.setCurrentPosition({x:-11,y:-0,width:300,height:50 });"},
        {"negative whole numbers, negative zero, large numbers",
         [](auto& e, auto& w) { e.setCurrentPosition(Rect(-20, -0.0, 1e15, 9007199254740994.0), w); },
         "mraid.setCurrentPosition({x:-20,y:-0,width:1000000000000000,height:9007199254740994 });"},
        {"beyond the whole-number range, a half", [](auto& e, auto& w) { e.setMaxSize(Size{1e20, 0.5}, w); },
         "mraid.setMaxSize({width:100000000000000000000,height:0});"},
        {"default position", [](auto& e, auto& w) { e.setDefaultPosition(Rect(10, 20, 300, 250), w); },
         "mraid.setDefaultPosition({x:10,y:20,width:300,height:250 });"},
        {"expand properties", [&](auto& e, auto& w) { e.setExpandProperties(expand, w); },
         "mraid.setExpandProperties({width:320,height:480,useCustomClose:false});"},
        {"resize properties", [&](auto& e, auto& w) { e.setResizeProperties(resize, w); },
         "mraid.setResizeProperties({width:300,height:0,customClosePosition:'bottom-center',offsetX:0,offsetY:0,"
         "allowOffscreen:false});"},
        {"orientation properties", [&](auto& e, auto& w) { e.setOrientationProperties(orientation, w); },
         "mraid.setOrientationProperties({allowOrientationChange:true,forceOrientation:'landscape'});"},
        {"error event, message first",
         [](auto& e, auto& w) { e.reportErrorMessage("The command requested is unknown", "foo", w); },
         "mraid.fireErrorEvent('The command requested is unknown','foo');"},
    };
    for (const StatementCase& c : cases) {
        // Without this the record would also hold the earlier rows' statements, and the comparison
        // with a one-element list would fail.
        webView->clearEvaluatedScripts();
        c.send(*emitter, webView);
        // Comparing whole lists also catches a second statement sent by mistake. The row's name
        // tells which case failed.
        EXPECT_EQ(sent(), std::vector<std::string>{c.statement}) << c.name;
    }
}

TEST_F(XMRAIDEventEmitterTest, CodesOutsideTheTablesSendNothing) {
    // The codes 5 and -1 miss the feature table on either side. Nothing may be sent for them, not
    // even a statement with an empty name.
    emitter->setSupported(true, 5, webView);
    emitter->setSupported(true, -1, webView);
    emitter->setPlacementType(2, webView);
    EXPECT_TRUE(sent().empty());
}

// A reader pairs every End with its Start, also when nothing is sent.
TEST_F(XMRAIDEventEmitterTest, AnUnknownFeatureLogsItsStartAndEndAndNoStatement) {
    // Must come before the call, because the fixture starts with debug logs off and nothing would
    // be recorded.
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    emitter->setSupported(true, 5, webView);
    const std::vector<std::string> lines = debugLines();
    // Exactly the start and the end line, so no statement was logged between them. The assertion
    // also protects the two indexes below.
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    EXPECT_NE(lines[0].find("Start: setSupported"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("End: setSupported"), std::string::npos) << lines[1];

    // Removes the lines of the unknown feature, so the searches below can match only the second
    // call.
    platform::LogSink::clear();
    emitter->setSupported(true, XMRAIDFeatureTel, webView);
    const std::string known = joined(debugLines());
    EXPECT_NE(known.find("Start: setSupported"), std::string::npos) << known;
    // For a known feature the log holds the statement itself as well as the call's name.
    EXPECT_NE(known.find("mraid.setSupports('tel',true);"), std::string::npos) << known;
}

TEST_F(XMRAIDEventEmitterTest, StatementsStayOutOfTheDebugLogWhileItIsOff) {
    // The view is given, so statements are produced here. The test is about them not reaching the
    // log.
    emitter->setScreenSize({320, 480}, webView);
    emitter->reportErrorMessage("m", "a", webView);
    EXPECT_TRUE(debugLines().empty());
}

TEST_F(XMRAIDEventEmitterTest, StoresTheStateWithoutAWebViewAndTellsThePageEveryTime) {
    // A new emitter reports loading before anyone has set a state.
    EXPECT_EQ(XMRAIDEventEmitter::create()->state(), XMRAIDStateLoading);

    // The state is kept even with no page to tell, so a later reader of state() gets expanded.
    emitter->setState(XMRAIDStateExpanded, nullptr);
    EXPECT_EQ(emitter->state(), XMRAIDStateExpanded);
    EXPECT_TRUE(sent().empty());

    emitter->setState(XMRAIDStateExpanded, webView);
    // The same state again is not filtered out, so the page hears it twice. Code that skips
    // unchanged states would break this.
    emitter->setState(XMRAIDStateExpanded, webView);
    EXPECT_EQ(emitter->state(), XMRAIDStateExpanded);
    EXPECT_EQ(sent(), (std::vector<std::string>{"mraid.setState('expanded');", "mraid.setState('expanded');"}));
}

TEST_F(XMRAIDEventEmitterTest, WithoutAWebViewNothingIsEvaluatedAndNothingFails) {
    emitter->fireReadyEventForWebView(nullptr);
    emitter->setScreenSize({320, 480}, nullptr);
    // The braces build default properties. With no view, they must not be sent anywhere.
    emitter->setExpandProperties({}, nullptr);
    emitter->reportErrorMessage("m", "a", nullptr);
    // The fixture's own view was not passed to any of the calls, so its record has to be empty
    // too.
    EXPECT_TRUE(sent().empty());
}

TEST_F(XMRAIDEventEmitterTest, EscapesBothErrorTextsForTheirStringLiterals) {
    struct Case {
        std::string message;
        std::string action;
        std::string statement;
    };
    // The expected texts are mostly raw strings, so their backslashes are the ones the page
    // receives: it's becomes it\'s. Quotes and backslashes get a backslash, line breaks become \n
    // and \r, and other control characters a hex escape such as \x09 for a tab. U+2028 and U+2029
    // are escaped because older JavaScript takes them as line ends inside a string. Other UTF-8
    // text passes unchanged. The row with the NUL gives its length, 8, since construction from a
    // plain literal would stop at the NUL.
    const Case cases[] = {
        {"it's", "o'k", R"(mraid.fireErrorEvent('it\'s','o\'k');)"},
        {R"(a\b)", R"(\)", R"(mraid.fireErrorEvent('a\\b','\\');)"},
        {R"(say "x")", "a", R"(mraid.fireErrorEvent('say \"x\"','a');)"},
        {"one\ntwo\r\n", "a", R"(mraid.fireErrorEvent('one\ntwo\r\n','a');)"},
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "a", R"(mraid.fireErrorEvent('line\u2028para\u2029','a');)"},
        {std::string("nul\0tab\t", 8), "a", R"(mraid.fireErrorEvent('nul\x00tab\x09','a');)"},
        {"'); window.hacked = true; ('", "storePicture",
         R"(mraid.fireErrorEvent('\'); window.hacked = true; (\'','storePicture');)"},
        {"caf\xC3\xA9 \xE2\x80\x94 ok", "", "mraid.fireErrorEvent('caf\xC3\xA9 \xE2\x80\x94 ok','');"},
    };
    for (const Case& c : cases) {
        webView->clearEvaluatedScripts();
        emitter->reportErrorMessage(c.message, c.action, webView);
        EXPECT_EQ(sent(), std::vector<std::string>{c.statement}) << c.message;
    }
}

TEST_F(XMRAIDEventEmitterTest, AnErrorEventFromAnotherThreadIsEvaluatedOnMainBeforeTheCallReturns) {
    // Atomic because the answerer may run on either thread while the main thread later reads the
    // result.
    std::atomic<bool> evaluatedOnMain{false};
    std::atomic<bool> evaluatedElsewhere{false};
    // The answerer runs during the evaluation itself, so asking here for the current thread tells
    // where the statement was evaluated.
    webView->setScriptAnswerer([&](const std::string&) -> std::optional<std::string> {
        (platform::isMainThread() ? evaluatedOnMain : evaluatedElsewhere) = true;
        return std::nullopt;
    });

    // Set as the caller's last step, after its copy of the record is complete, so true means that
    // the call came back and the copy can be read.
    std::atomic<bool> returned{false};
    std::vector<std::string> seenOnReturn;
    std::thread caller([&] {
        emitter->reportErrorMessage("Access denied.", "createCalendarEvent", webView);
        seenOnReturn = webView->evaluatedScripts();  // ordered after the evaluation by the wait
        returned = true;
    });
    // The main thread has to keep its loop running here, because the caller waits for it to
    // evaluate the statement. Joining first would leave both threads waiting for each other. The
    // 30 bounds the wait.
    const bool finished = platform::RunLoop::main().runUntil([&] { return returned.load(); }, 30);
    // Joined before the assertion below, since leaving the test with a joinable std::thread ends
    // the whole program.
    caller.join();

    ASSERT_TRUE(finished);
    EXPECT_TRUE(evaluatedOnMain);
    EXPECT_FALSE(evaluatedElsewhere);
    // The copy was taken on the calling thread right after the call, so a statement that was
    // merely queued would be missing from it.
    EXPECT_EQ(seenOnReturn,
              std::vector<std::string>{"mraid.fireErrorEvent('Access denied.','createCalendarEvent');"});
}

TEST_F(XMRAIDEventEmitterTest, AnErrorEventOnTheMainThreadIsEvaluatedAtOnce) {
    emitter->reportErrorMessage("User canceled.", "createCalendarEvent", webView);
    // Read without running the loop in between, so an evaluation put off to a later turn would
    // leave this list empty.
    EXPECT_EQ(sent(), std::vector<std::string>{"mraid.fireErrorEvent('User canceled.','createCalendarEvent');"});
}

}  // namespace
}  // namespace brontalzel
