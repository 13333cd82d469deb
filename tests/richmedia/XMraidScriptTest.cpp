#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Url.h"
#include "platform/foundation/UrlEscape.h"
#include "platform/ui/WebView.h"
#include "richmedia/DuktapeHarness.h"
#include "richmedia/RichMediaTest.h"
#include "richmedia/XMRAIDEventEmitter.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;

// Listens to every MRAID event and writes down what it heard, as
// "name(arg,arg)".
constexpr const char* kEventRecorder = R"JS(
var heard = [];
['ready', 'error', 'stateChange', 'viewableChange', 'sizeChange'].forEach(function (name) {
    mraid.addEventListener(name, function () {
        heard.push(name + '(' + Array.prototype.slice.call(arguments).join(',') + ')');
    });
});
)JS";

// GoogleTest builds a new fixture object for each test, so script state, queued commands and
// recorded locations do not carry over from one test to the next.
class XMraidScriptTest : public test::RichMediaTest {
protected:
    // Loads the script before any emitter statement can reach the page, so a test body starts with
    // mraid defined and its state still "loading". A fatal failure here makes GoogleTest skip the
    // test body.
    void SetUp() override {
        RichMediaTest::SetUp();
        const auto loaded = page.loadMraidScript();
        ASSERT_TRUE(loaded.ok) << loaded.value;
    }

    // What the page answers to a piece of script.
    std::string eval(const std::string& source) {
        const auto result = page.evaluate(source);
        // Not ASSERT_TRUE, because a fatal assertion needs a function returning void. After a
        // failure the caller still gets the value that came with it, and the test goes on.
        EXPECT_TRUE(result.ok) << source << " -> " << result.value;
        return result.value;
    }

    // Hands everything the emitter wrote into the web view to the page, as the
    // web view would evaluate it.
    void deliverStatements() {
        // The emitter's order is kept, one evaluation per statement, since tests depend on which
        // of state and layout arrives first.
        for (const std::string& statement : webView->evaluatedScripts()) {
            const auto result = page.evaluate(statement);
            EXPECT_TRUE(result.ok) << statement << " -> " << result.value;
        }
        // Without this, the next delivery would replay old statements: a "default" from the
        // start-up would be set again ahead of a new "expanded".
        webView->clearEvaluatedScripts();
    }

    // The bridge start-up after a page load, in the web view agent's order.
    void startUp(const platform::Size& screen = {320, 480}) {
        for (int feature : {XMRAIDFeatureSMS, XMRAIDFeatureCalendar, XMRAIDFeatureInlineVideo, XMRAIDFeatureTel,
                            XMRAIDFeatureStorePicture}) {
            // False for the calendar and true for the other four, so that a test can see a feature
            // reported as missing next to reported ones.
            emitter->setSupported(feature != XMRAIDFeatureCalendar, feature, webView);
        }
        // The expand size follows the screen. With the default argument the page holds 320x480,
        // which later partial calls such as useCustomClose(true) send back in full.
        emitter->setExpandProperties(XMRAIDExpandProperties::initWithSize(screen), webView);
        emitter->setResizeProperties(XMRAIDResizeProperties{}, webView);
        emitter->setOrientationProperties(XMRAIDOrientationProperties{}, webView);
        emitter->setPlacementType(XPlacementTypeInline, webView);
        emitter->setState(XMRAIDStateDefault, webView);
        // The ad's own size stays 320x50 whatever screen is passed in, so a second start-up with a
        // turned screen gives listeners no size change.
        emitter->setCurrentPosition(platform::Rect(0, 0, 320, 50), webView);
        emitter->setViewable(true, webView);
        emitter->setScreenSize(screen, webView);
        // Names the screen's size, not the 320x50 set above. The difference lets a test tell which
        // of the two the script passes on to listeners.
        emitter->fireEventForEvent("sizeChange:width=" + std::to_string(screen.width) +
                                       ",height=" + std::to_string(screen.height),
                                   webView);
        emitter->fireReadyEventForWebView(webView);
        // The timers are left alone here. A test can therefore read the new values while the
        // events are still pending, and must call endTurn() or commands() to let them out.
        deliverStatements();
    }

    // The page's turn ends: whatever it queued leaves.
    void endTurn() { page.runTimers(); }

    // Every command the page has sent, the queue run dry first.
    Strings commands() {
        // Running the timers also fires pending events, so commands that listeners send in reply
        // are part of the result. The list is not cleared afterwards.
        page.runTimers();
        return page.locations();
    }

    // Separate from webView, which the emitter writes into. In this fixture deliverStatements is
    // what carries statements from one to the other.
    test::DuktapeHarness page;
};

TEST_F(XMraidScriptTest, AnnouncesItselfOnceWithInit) {
    // Reads the locations without running a timer: init has to leave while the script loads.
    EXPECT_EQ(page.locations(), Strings{"mraid://init"});
    EXPECT_EQ(eval("mraid.getVersion()"), "2.0");
    EXPECT_EQ(eval("mraid.getState()"), "loading");

    ASSERT_TRUE(page.loadMraidScript().ok);  // injected twice into the same page
    // Draining the queue first means that a second init, had one been queued for later, would show
    // up here.
    EXPECT_EQ(commands(), Strings{"mraid://init"});
}

TEST_F(XMraidScriptTest, TakesInTheStartUpSequenceAndTellsTheAd) {
    eval(kEventRecorder);
    // Drops the init sent while loading, so that the empty list checked at the end speaks for the
    // start-up alone.
    page.clearLocations();
    startUp();

    EXPECT_EQ(eval("mraid.getState()"), "default");
    EXPECT_EQ(eval("mraid.getPlacementType()"), "inline");
    EXPECT_EQ(eval("mraid.isViewable()"), "true");
    EXPECT_EQ(eval("JSON.stringify(mraid.getScreenSize())"), R"({"width":320,"height":480})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getCurrentPosition())"), R"({"x":0,"y":0,"width":320,"height":50})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getExpandProperties())"),
              R"({"width":320,"height":480,"useCustomClose":false,"isModal":true})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getResizeProperties())"),
              R"({"width":0,"height":0,"customClosePosition":"top-right","offsetX":0,"offsetY":0,)"
              R"("allowOffscreen":false})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getOrientationProperties())"),
              R"({"allowOrientationChange":true,"forceOrientation":"none"})");
    // The calendar was reported as unsupported, while "x" was never reported. Since join() turns
    // undefined into an empty string, the last "false" shows that an unknown name gets a real
    // boolean.
    EXPECT_EQ(eval("[mraid.supports('sms'), mraid.supports('calendar'), mraid.supports('tel'),"
                   " mraid.supports('storePicture'), mraid.supports('inlineVideo'), mraid.supports('x')].join()"),
              "true,false,true,true,true,false");
    // The listeners hear the outcome once the whole start-up is in; the size
    // is the ad's own, not the screen's that the size event names.
    EXPECT_EQ(eval("heard.join(' ')"), "");
    endTurn();
    // The event order is part of the expectation: state, size, visibility, and ready last, when
    // the ad can rely on the rest.
    EXPECT_EQ(eval("heard.join(' ')"), "stateChange(default) sizeChange(320,50) viewableChange(true) ready()");
    // The property groups the native side reported are not sent back as commands.
    EXPECT_TRUE(commands().empty());
}

TEST_F(XMraidScriptTest, TakesARepeatedStartUpWithoutASecondReady) {
    startUp();
    endTurn();
    // Attached after the first ready has fired, so whatever it records belongs to the second
    // start-up.
    eval(kEventRecorder);
    page.clearLocations();

    startUp({480, 320});
    endTurn();
    EXPECT_EQ(eval("heard.join(' ')"), "") << "the ad's own size and state did not change";
    // The new screen size is taken in although no event announced it.
    EXPECT_EQ(eval("JSON.stringify(mraid.getScreenSize())"), R"({"width":480,"height":320})");
    EXPECT_TRUE(commands().empty());
}

TEST_F(XMraidScriptTest, FollowsTheLayoutTheNativeSidePushes) {
    startUp();
    endTurn();
    eval(kEventRecorder);
    emitter->setMaxSize({320, 460}, webView);
    emitter->setDefaultPosition(platform::Rect(0, 430, 320, 50), webView);
    emitter->setCurrentPosition(platform::Rect(0, 20, 320, 460), webView);
    // Sent twice on purpose. Both fall into one turn, and the state differs from "default" once.
    emitter->setState(XMRAIDStateExpanded, webView);
    emitter->setState(XMRAIDStateExpanded, webView);
    // The start-up already reported true, so this is no change. The false that follows is what
    // listeners hear.
    emitter->setViewable(true, webView);
    emitter->setViewable(false, webView);
    deliverStatements();
    endTurn();

    EXPECT_EQ(eval("JSON.stringify(mraid.getMaxSize())"), R"({"width":320,"height":460})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getDefaultPosition())"), R"({"x":0,"y":430,"width":320,"height":50})");
    EXPECT_EQ(eval("mraid.getState()"), "expanded");
    // One event per change, however often a value was sent.
    EXPECT_EQ(eval("heard.join(' ')"), "stateChange(expanded) sizeChange(320,460) viewableChange(false)");
}

TEST_F(XMraidScriptTest, GivesTheAdCopiesItCannotChangeTheBridgeThrough) {
    startUp();
    // Writes into the objects the getters return. If those were the bridge's own, the widths would
    // read 1 below, and the next partial expand call would send that 1 to the native side.
    eval("mraid.getScreenSize().width = 1; mraid.getExpandProperties().width = 1;");
    EXPECT_EQ(eval("mraid.getScreenSize().width"), "320");
    EXPECT_EQ(eval("mraid.getExpandProperties().width"), "320");
}

struct CommandCase {
    const char* call;
    // The complete list expected from the call, so a surplus command fails the case just as a
    // missing one does.
    Strings urls;
};

// The cases share one page and run in order, so each property call builds on the groups left by
// earlier ones: useCustomClose=true from its own case still appears in the 300x250 case.
// Reordering them changes the expected URLs. Values outside the known words leave the old one in
// place, as with 'middle' after bottom-center and 'Portrait', whose capital does not match, after
// landscape. In an opened address a blank becomes %20 and then %2520. In the calendar event the
// date loses its 250 milliseconds and the numeric reminder becomes a string.
TEST_F(XMraidScriptTest, SendsTheCommandsTheNativeSideReads) {
    startUp();
    const CommandCase cases[] = {
        {"mraid.expand()", {"mraid://expand"}},

        {"mraid.close()", {"mraid://close"}},
        {"mraid.resize()", {"mraid://resize"}},
        // Escaped for a URL first (a blank, a non-ASCII letter, a lone '%'),
        // then as a parameter value.
        {"mraid.open('https://ad.example/x?y=1&z=a b')",
         {"mraid://open?url=https%3A%2F%2Fad.example%2Fx%3Fy%3D1%26z%3Da%2520b"}},
        {"mraid.open('http://ad.example/caf\\u00e9+1%')",
         {"mraid://open?url=http%3A%2F%2Fad.example%2Fcaf%25C3%25A9%2B1%2525"}},
        // The body of an SMS link goes as written: the native side escapes it.
        {"mraid.open('sms:123&body=Hi there!')", {"mraid://open?url=sms%3A123%26body%3DHi%20there!"}},
        {"mraid.storePicture('http://ad.example/a.png')", {"mraid://storePicture?url=http%3A%2F%2Fad.example%2Fa.png"}},
        {"mraid.playVideo('http://ad.example/v.mp4')", {"mraid://playVideo?url=http%3A%2F%2Fad.example%2Fv.mp4"}},
        {"mraid.useCustomClose(true)", {"mraid://setExpandProperties?width=320&height=480&useCustomClose=true"}},
        {"mraid.setExpandProperties({width: 300, height: 250})",
         {"mraid://setExpandProperties?width=300&height=250&useCustomClose=true"}},
        {"mraid.setExpandProperties({useCustomClose: false, isModal: false})",
         {"mraid://setExpandProperties?width=300&height=250&useCustomClose=false"}},
        {"mraid.setResizeProperties({width: 300, height: 50, offsetX: 0, offsetY: 10,"
         " customClosePosition: 'bottom-center', allowOffscreen: true})",
         {"mraid://setResizeProperties?width=300&height=50&offsetX=0&offsetY=10"
          "&customClosePosition=bottom-center&allowOffscreen=true"}},
        {"mraid.setResizeProperties({width: 200, height: 60, offsetX: 5, offsetY: 5, customClosePosition: 'middle'})",
         {"mraid://setResizeProperties?width=200&height=60&offsetX=5&offsetY=5"
          "&customClosePosition=bottom-center&allowOffscreen=true"}},
        {"mraid.setOrientationProperties({allowOrientationChange: false, forceOrientation: 'landscape'})",
         {"mraid://setOrientationProperties?allowOrientationChange=false&forceOrientation=landscape"}},
        {"mraid.setOrientationProperties({forceOrientation: 'Portrait'})",
         {"mraid://setOrientationProperties?allowOrientationChange=false&forceOrientation=landscape"}},
        {"mraid.createCalendarEvent({description: 'Say \"hi\"', start: '2015-06-01T10:00:00Z',"
         " end: new Date(Date.UTC(2015, 5, 1, 11, 30, 0, 250)), reminder: -900000, location: null})",
         {"mraid://createCalendarEvent?event=" +
          platform::percentEscapeQueryValue(R"({"description":"Say \"hi\"","start":"2015-06-01T10:00:00Z",)"
                                            R"("end":"2015-06-01T11:30:00Z","reminder":"-900000","location":null})")}},
    };
    for (const CommandCase& c : cases) {
        // Removes what the previous case sent. As commands() below runs the queue dry, nothing of
        // one case can turn up in the next.
        page.clearLocations();
        eval(c.call);
        EXPECT_EQ(commands(), c.urls) << c.call;
    }
}

TEST_F(XMraidScriptTest, CommandUrlsAreUrlsWhoseHostIsTheCommandAndWhoseValuesDecode) {
    startUp();
    page.clearLocations();
    eval("mraid.open('http://a.example/?q=\"<x>\" #frag'); mraid.createCalendarEvent({summary: 'a&b=c'});"
         " mraid.storePicture('http://a.example/\\ud800 lone.png');");
    const Strings urls = commands();
    // Fatal, because the loop uses the index of urls for two arrays of three entries, and a fourth
    // command would read past their ends.
    ASSERT_EQ(urls.size(), 3u);

    const std::string commandWords[] = {"open", "createCalendarEvent", "storePicture"};
    const std::string values[] = {"http://a.example/?q=%22%3Cx%3E%22%20#frag", R"({"summary":"a&b=c"})",
                                  "http://a.example/%EF%BF%BD%20lone.png"};
    for (size_t i = 0; i < urls.size(); ++i) {
        const auto url = platform::Url::parse(urls[i]);
        ASSERT_TRUE(url.has_value()) << urls[i];
        EXPECT_EQ(url->scheme(), "mraid");
        // The comparison is case-sensitive, so the capitals in createCalendarEvent and
        // storePicture have to survive the URL parser.
        EXPECT_EQ(url->host(), commandWords[i]);
        // A URL without a query gives an empty string here and then fails on the missing '='
        // below, instead of reading an empty optional.
        const std::string query = url->query().value_or("");
        const size_t equals = query.find('=');
        ASSERT_NE(equals, std::string::npos) << query;
        // The calendar summary contains '&' and '='. An unescaped '&' would split the value into
        // two parameters.
        EXPECT_EQ(query.find('&'), std::string::npos) << "one parameter only: " << query;
        EXPECT_EQ(platform::percentDecode(query.substr(equals + 1)), values[i]) << urls[i];
    }
}

TEST_F(XMraidScriptTest, QueuesRapidCommandsWithoutMergingOrLosingAny) {
    startUp();
    // Lets the start-up's pending work finish, so the queue is idle and the first command below
    // can leave at once.
    endTurn();
    page.clearLocations();
    eval("mraid.open('http://a.example/1'); mraid.open('http://a.example/1'); mraid.close();"
         " mraid.useCustomClose(true); mraid.expand();");

    // One navigation leaves at a time; the next waits for the page's next turn.
    EXPECT_EQ(page.locations(), Strings{"mraid://open?url=http%3A%2F%2Fa.example%2F1"});
    // One step of the timers releases one more command: the second open, equal to the first and
    // still sent.
    page.runTimers(1);
    EXPECT_EQ(page.locations().size(), 2u);

    EXPECT_EQ(commands(), (Strings{"mraid://open?url=http%3A%2F%2Fa.example%2F1",
                                   "mraid://open?url=http%3A%2F%2Fa.example%2F1", "mraid://close",
                                   "mraid://setExpandProperties?width=320&height=480&useCustomClose=true",
                                   "mraid://expand"}));
    page.clearLocations();
    eval("mraid.close()");
    EXPECT_EQ(page.locations(), Strings{"mraid://close"}) << "an idle queue sends at once";
}

TEST_F(XMraidScriptTest, PropertyCallsOfTheAdDuringTheStartUpAreStillCommands) {
    // Both listeners call setters while the start-up's events are being delivered. The script has
    // to tell these calls from the property groups the native side reports, which it does not send
    // back.
    eval("mraid.addEventListener('stateChange', function () { mraid.setExpandProperties({width: 100}); });"
         "mraid.addEventListener('ready', function () { mraid.setOrientationProperties({forceOrientation: 'portrait'}); });");
    page.clearLocations();
    startUp();
    // stateChange comes before ready, which fixes the order of the two commands. The ad gave a
    // width alone; height 480 and useCustomClose=false are filled in from the values the start-up
    // reported.
    EXPECT_EQ(commands(), (Strings{"mraid://setExpandProperties?width=100&height=480&useCustomClose=false",
                                   "mraid://setOrientationProperties?allowOrientationChange=true&forceOrientation=portrait"}));
}

// The native side keeps each property group the ad set, across later loads of
// the page (a frame finishing repeats the start-up); its start-up report of the
// defaults must not replace the ad's values in the page, or the next partial
// call (useCustomClose) would send the native side the defaults.
TEST_F(XMraidScriptTest, ThePropertyGroupsTheAdSetOutliveALaterStartUp) {
    startUp();
    eval("mraid.setResizeProperties({width: 300, height: 50, offsetX: 0, offsetY: 10, customClosePosition: 'center'});"
         "mraid.setOrientationProperties({forceOrientation: 'portrait'});");
    endTurn();
    // Reports default resize and orientation groups again and an expand size of 480x320. The first
    // two must bounce off the ad's values, the third must be taken.
    startUp({480, 320});
    page.clearLocations();

    EXPECT_EQ(eval("JSON.stringify(mraid.getResizeProperties())"),
              R"({"width":300,"height":50,"customClosePosition":"center","offsetX":0,"offsetY":10,)"
              R"("allowOffscreen":false})");
    EXPECT_EQ(eval("JSON.stringify(mraid.getOrientationProperties())"),
              R"({"allowOrientationChange":true,"forceOrientation":"portrait"})");
    // A group the ad never set still follows what the native side reports.
    EXPECT_EQ(eval("JSON.stringify(mraid.getExpandProperties())"),
              R"({"width":480,"height":320,"useCustomClose":false,"isModal":true})");

    // Two partial calls on one group: the second changes the flag and keeps 300x250.
    eval("mraid.setExpandProperties({width: 300, height: 250}); mraid.useCustomClose(true);");
    endTurn();
    startUp();
    page.clearLocations();
    EXPECT_EQ(eval("JSON.stringify(mraid.getExpandProperties())"),
              R"({"width":300,"height":250,"useCustomClose":true,"isModal":true})");
    // Changes one field, but the command carries the whole group. Had the last start-up
    // overwritten the page's copy, 320x480 would go out here.
    eval("mraid.useCustomClose(false)");
    EXPECT_EQ(commands(), Strings{"mraid://setExpandProperties?width=300&height=250&useCustomClose=false"});
}

TEST_F(XMraidScriptTest, ExpandPropertiesTheAdSetBeforeTheStartUpAreKept) {
    // Called while the state is still "loading", before any native report, so the first start-up
    // already meets a group owned by the ad.
    eval("mraid.setExpandProperties({width: 300, height: 250});");
    endTurn();
    startUp();
    page.clearLocations();
    EXPECT_EQ(eval("JSON.stringify(mraid.getExpandProperties())"),
              R"({"width":300,"height":250,"useCustomClose":false,"isModal":true})");
    eval("mraid.useCustomClose(true)");
    EXPECT_EQ(commands(), Strings{"mraid://setExpandProperties?width=300&height=250&useCustomClose=true"});
}

TEST_F(XMraidScriptTest, RefusesBadCallsWithAnErrorEventForTheActionAndSendsNothing) {
    startUp();
    endTurn();
    // Maximum size and default position are the bounds for the resize checks below, so they must
    // be delivered before the cases run.
    emitter->setMaxSize({320, 460}, webView);
    emitter->setDefaultPosition(platform::Rect(0, 100, 320, 50), webView);
    deliverStatements();
    endTurn();
    // Keeps just the action, leaving the wording of the messages free to change.
    eval("var errors = []; mraid.addEventListener('error', function (m, action) { errors.push(action); });");
    // With the ad at y 100 and a maximum of 320x460, the limits work out as follows. Sides of 49
    // and 49.5 are too small, 321 and 461 too large, and a call without offsets is incomplete. An
    // offsetY of -101 puts the top edge, and the close region in its default top-right corner, at
    // -1. A width of 400 at offset 0 puts that corner at 400, past 320. An offsetY of 200 with
    // height 250 puts a bottom corner at 100+200+250=550, past 460.
    const struct {
        const char* call;
        const char* action;
    } cases[] = {
        {"mraid.addEventListener('bogus', function () {})", "addEventListener"},
        {"mraid.addEventListener('ready')", "addEventListener"},
        {"mraid.setExpandProperties(5)", "setExpandProperties"},
        {"mraid.setResizeProperties({width: 300, height: 50})", "setResizeProperties"},
        // What the native side could not honour.
        {"mraid.setResizeProperties({width: 49, height: 250, offsetX: 0, offsetY: 0})", "setResizeProperties"},
        {"mraid.setResizeProperties({width: 300, height: 49.5, offsetX: 0, offsetY: 0})", "setResizeProperties"},
        {"mraid.setResizeProperties({width: 321, height: 250, offsetX: 0, offsetY: 0})", "setResizeProperties"},
        {"mraid.setResizeProperties({width: 300, height: 461, offsetX: 0, offsetY: 0})", "setResizeProperties"},
        // Off screen is allowed, but the close region must stay on it.
        {"mraid.setResizeProperties({width: 300, height: 250, offsetX: 0, offsetY: -101, allowOffscreen: true})",
         "setResizeProperties"},
        {"mraid.setResizeProperties({width: 400, height: 250, offsetX: 0, offsetY: 0, allowOffscreen: true})",
         "setResizeProperties"},
        {"mraid.setResizeProperties({width: 300, height: 250, offsetX: 0, offsetY: 200, allowOffscreen: true,"
         " customClosePosition: 'bottom-left'})",
         "setResizeProperties"},
        // A two-part expand is not carried out: the ad can expand itself instead.
        {"mraid.expand('http://ad.example/big.html')", "expand"},
        {"mraid.open()", "open"},
        {"mraid.open('landing.html')", "open"},
        {"mraid.playVideo('//cdn.example/a.mp4')", "playVideo"},
        {"mraid.storePicture(null)", "storePicture"},
        {"mraid.createCalendarEvent('not an object')", "createCalendarEvent"},
    };
    for (const auto& c : cases) {
        page.clearLocations();
        eval("errors = []");
        eval(c.call);
        // Read without ending the turn: the error event reaches the listener during the refused
        // call. One name in the list also means one event per call.
        EXPECT_EQ(eval("errors.join()"), c.action) << c.call;
        EXPECT_TRUE(commands().empty()) << c.call;
    }
    // Still the start-up's defaults, so none of the refused calls stored even some of its fields.
    EXPECT_EQ(eval("JSON.stringify(mraid.getResizeProperties())"),
              R"({"width":0,"height":0,"customClosePosition":"top-right","offsetX":0,"offsetY":0,)"
              R"("allowOffscreen":false})")
        << "refused properties are not taken";

    // Off screen allowed, with the close region on the screen: taken.
    page.clearLocations();
    // The left edge is at -90 and the right at -90+400=310, within 320. The top is at 100-100=0
    // and the bottom at 250, within 460. The bottom-right corner is therefore on the screen
    // although part of the ad is not.
    eval("errors = []; mraid.setResizeProperties({width: 400, height: 250, offsetX: -90, offsetY: -100,"
         " allowOffscreen: true, customClosePosition: 'bottom-right'})");
    EXPECT_EQ(eval("errors.length"), "0");
    EXPECT_EQ(commands(), Strings{"mraid://setResizeProperties?width=400&height=250&offsetX=-90&offsetY=-100"
                                  "&customClosePosition=bottom-right&allowOffscreen=true"});
}

// The native side tells an expand with the state first and the layout after
// it, and a close with the layout first; either way a listener reads the
// finished outcome, and each change once.
TEST_F(XMraidScriptTest, ListenersReadTheStateAndLayoutOfTheWholeAction) {
    startUp({320, 568});
    endTurn();
    eval("var seen = [];"
         "function look(event) { var p = mraid.getCurrentPosition();"
         "  seen.push(event + ':' + mraid.getState() + ' ' + p.width + 'x' + p.height); }"
         "mraid.addEventListener('stateChange', function () { look('state'); });"
         "mraid.addEventListener('sizeChange', function (w, h) { look('size ' + w + 'x' + h); });");
    // An expand the ad view carries out, then the agent's own state statement.
    emitter->setState(XMRAIDStateExpanded, webView);
    emitter->setScreenSize({320, 568}, webView);
    emitter->setMaxSize({320, 568}, webView);
    emitter->setDefaultPosition(platform::Rect(0, 0, 320, 50), webView);
    emitter->setCurrentPosition(platform::Rect(0, 0, 320, 568), webView);
    emitter->setViewable(true, webView);
    // Repeats the state within the same turn and must not add a second stateChange.
    emitter->setState(XMRAIDStateExpanded, webView);
    deliverStatements();
    EXPECT_EQ(eval("seen.join('; ')"), "") << "nothing before the action is complete";
    endTurn();
    EXPECT_EQ(eval("seen.join('; ')"), "state:expanded 320x568; size 320x568:expanded 320x568");

    // The "close" command: layout first, then the state, twice.
    eval("seen = []");
    emitter->setScreenSize({320, 568}, webView);
    emitter->setMaxSize({320, 568}, webView);
    emitter->setDefaultPosition(platform::Rect(0, 0, 320, 50), webView);
    // The reverse case: the layout is already small while the state still says expanded, so an
    // immediate sizeChange would show "expanded 320x50".
    emitter->setCurrentPosition(platform::Rect(0, 0, 320, 50), webView);
    emitter->setViewable(true, webView);
    emitter->setState(XMRAIDStateDefault, webView);
    emitter->setState(XMRAIDStateDefault, webView);
    deliverStatements();
    endTurn();
    EXPECT_EQ(eval("seen.join('; ')"), "state:default 320x50; size 320x50:default 320x50");
}

TEST_F(XMraidScriptTest, AListenerThatThrowsIsReportedToTheConsoleAndHarmsNoOther) {
    eval("var logged = []; var console = { error: function () {"
         "  logged.push(Array.prototype.slice.call(arguments).join(' ')); } };"
         "var calls = [];"
         "mraid.addEventListener('ready', function () { throw new Error('ad bug'); });"
         "mraid.addEventListener('ready', function () { calls.push('second'); });");
    startUp();
    endTurn();
    EXPECT_EQ(eval("calls.join()"), "second");
    EXPECT_EQ(eval("logged.length"), "1");
    EXPECT_NE(eval("logged[0]").find("ready"), std::string::npos) << eval("logged[0]");
    EXPECT_NE(eval("logged[0]").find("ad bug"), std::string::npos) << eval("logged[0]");
}

TEST_F(XMraidScriptTest, ListenersCanBeRemovedOneOrAll) {
    startUp();
    // The same function is added twice but called once, giving "a,b" and not "a,a,b". The throwing
    // listener comes first and stays registered through the second round.
    eval("var calls = [];"
         "function a() { calls.push('a'); } function b() { calls.push('b'); }"
         "mraid.addEventListener('stateChange', function () { throw new Error('ad bug'); });"
         "mraid.addEventListener('stateChange', a); mraid.addEventListener('stateChange', a);"
         "mraid.addEventListener('stateChange', b);");
    emitter->setState(XMRAIDStateExpanded, webView);
    deliverStatements();
    endTurn();
    EXPECT_EQ(eval("calls.join()"), "a,b");

    eval("mraid.removeEventListener('stateChange', a)");
    // Each round moves to a state different from the last, expanded, default, then resized,
    // because a repeated state fires no event and would prove nothing about removal.
    emitter->setState(XMRAIDStateDefault, webView);
    deliverStatements();
    endTurn();
    EXPECT_EQ(eval("calls.join()"), "a,b,b");

    // Without a function, every listener of that event goes, so a real change to "resized" leaves
    // the list as it was.
    eval("mraid.removeEventListener('stateChange')");
    emitter->setState(XMRAIDStateResized, webView);
    deliverStatements();
    endTurn();
    EXPECT_EQ(eval("calls.join()"), "a,b,b");
}


TEST_F(XMraidScriptTest, ErrorEventTextsArriveUnchanged) {
    startUp();
    // The flag turns true if a text closes its string literal in the emitter's statement and the
    // remainder runs as script.
    eval("var errors = []; var hacked = false;"
         "mraid.addEventListener('error', function (message, action) { errors.push([message, action]); });");
    // Quotes, backslashes and line breaks would end or alter a string literal if written as they
    // are. The bytes E2 80 A8 and E2 80 A9 are U+2028 and U+2029, which older JavaScript also
    // treats as line ends inside a literal.
    const std::pair<std::string, std::string> texts[] = {
        {"it's \"quoted\"", "o'k"},
        {R"(back\slash \' \\)", R"(\)"},
        {"line\nbreak\r\nand\rreturn", "a\nb"},
        {"separator\xE2\x80\xA8here\xE2\x80\xA9too", "x"},
        {"'); hacked = true; ('", "\"); hacked = true; (\""},
        {"The command requested is unknown", "foo"},
    };
    for (const auto& [message, action] : texts) {
        eval("errors = []");
        emitter->reportErrorMessage(message, action, webView);
        deliverStatements();
        // No endTurn() is needed, since error events do not wait for the turn's end as state
        // changes do.
        EXPECT_EQ(eval("errors.length"), "1") << message;
        EXPECT_EQ(eval("errors[0][0]"), message);
        EXPECT_EQ(eval("errors[0][1]"), action);
    }
    EXPECT_EQ(eval("hacked"), "false");
}

// A navigation while the page still loads can stop the load: the first
// command waits for the page's load event.
TEST(XMraidScriptLoadTest, CommandsWaitUntilThePageHasLoaded) {
    test::DuktapeHarness loading;
    ASSERT_TRUE(loading.evaluate("document.readyState = 'loading'").ok);
    ASSERT_TRUE(loading.loadMraidScript().ok);
    ASSERT_TRUE(loading.evaluate("mraid.close()").ok);
    loading.runTimers();
    // Running the timers is not enough to release anything; even init is held back.
    EXPECT_TRUE(loading.locations().empty());

    // Set before the event is dispatched, so a script that looks at readyState in its load handler
    // finds the page complete.
    ASSERT_TRUE(loading.evaluate("document.readyState = 'complete'").ok);
    loading.dispatchWindowEvent("load");
    loading.runTimers();
    // Init was queued first and still leaves ahead of the ad's close.
    EXPECT_EQ(loading.locations(), (Strings{"mraid://init", "mraid://close"}));
}

TEST_F(XMraidScriptTest, AResizeOfThePageAsksForTheCurrentPosition) {
    startUp();
    page.clearLocations();
    page.dispatchWindowEvent("resize");
    // The start-up's pending events also run here, but with no listeners registered they add no
    // commands, so the single request comes from the resize.
    EXPECT_EQ(commands(), Strings{"mraid://updateCurrentPosition"});
}

}  // namespace
}  // namespace brontalzel
