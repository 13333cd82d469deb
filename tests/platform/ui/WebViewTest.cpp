/*
 * Drives a web view through loads, navigations, history, scripts and taps, and compares what its
 * delegate hears with lists of short text lines. A load does its work on the main run loop, so the
 * tests issue a call, drain the loop and then read the recorded events. The callbacks in Recorder
 * write into one vector, which the fixture hands out through events(), and a test swaps the allow
 * rule to make the policy refuse. With automatic finishing turned off, a started load stays open
 * until finishLoad(), stopLoading() or a newer load ends it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/WebView.h"
#include "UiTest.h"

namespace brontalzel::platform {
namespace {

using test::UiTest;

// Writes what the web view reports; the policy answers from a rule.
struct Recorder {
    // One line per callback in the order they came. Tests clear it between steps so that a
    // comparison covers the last step alone.
    std::vector<std::string> events;
    // Asked only after the policy line has been written, so a refused load still leaves that one
    // line behind.
    std::function<bool(const WebRequest&, int)> allow = [](const WebRequest&, int) { return true; };
    // One test drops this pointer and expects silence afterwards, which works only while nothing
    // else keeps the delegate alive.
    std::shared_ptr<WebViewDelegate> delegate = std::make_shared<WebViewDelegate>();

    // The callbacks capture this, so the recorder must stay where it is for as long as the
    // delegate can be called. A copy would share the delegate and still write into the first
    // recorder.
    Recorder() {
        delegate->webViewShouldStartLoadWithRequestNavigationType = [this](const std::shared_ptr<WebView>&,
                                                                           const WebRequest& r, int type) {
            // The navigation type is written as its number: kWebViewNavigationTypeOther gives
            // type=5, going back type=2 and a reload type=3.
            events.push_back("policy " + r.urlText + " main=" + r.mainDocumentURLText + " type=" + std::to_string(type));
            return allow(r, type);
        };
        delegate->webViewDidStartLoad = [this](const std::shared_ptr<WebView>&) { events.push_back("start"); };
        delegate->webViewDidFinishLoad = [this](const std::shared_ptr<WebView>&) { events.push_back("finish"); };
        delegate->webViewDidFailLoadWithError = [this](const std::shared_ptr<WebView>&, const Error& e) {
            events.push_back("fail " + e.domain + " " + std::to_string(e.code));
        };
    }
};

class WebViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        web = WebView::create(Rect(0, 0, 320, 50));
        web->setDelegate(recorder.delegate);
    }
    // Queued load steps run here. Without this call after a load, the checks would see the state
    // from before the policy was asked.
    void drain() { RunLoop::main().drain(); }
    std::vector<std::string>& events() { return recorder.events; }

    // Declared before the web view, so it is destroyed after it: the callbacks' captured recorder
    // outlives the view that may call them.
    Recorder recorder;
    std::shared_ptr<WebView> web;
};

TEST_F(WebViewTest, AnHTMLLoadAsksThePolicyThenStartsAndFinishesLater) {
    web->loadHTMLString("<html><head></head><body>ad</body></html>", Url::parse("http://ads.example/"));
    EXPECT_TRUE(events().empty());  // nothing before the loop runs
    // The view counts as loading from the call itself, although the policy has not been asked yet.
    EXPECT_TRUE(web->isLoading());
    drain();
    const std::vector<std::string> expected = {"policy http://ads.example/ main=http://ads.example/ type=5", "start",
                                               "finish"};
    EXPECT_EQ(events(), expected);
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->evaluateJavaScript("document.documentElement.outerHTML"), "<html><head></head><body>ad</body></html>");
    // An assertion rather than an expectation, because the next line dereferences the optional and
    // an empty one must end the test first.
    ASSERT_TRUE(web->request().has_value());
    EXPECT_EQ(web->request()->urlText, "http://ads.example/");
}

TEST_F(WebViewTest, WithoutABaseURLThePageIsAboutBlank) {
    web->loadHTMLString("<p>x</p>", std::nullopt);
    drain();
    // Calling front() on an empty vector is undefined, so the test has to stop here if nothing was
    // recorded.
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().front(), "policy about:blank main=about:blank type=5");
}

TEST_F(WebViewTest, ACancelByThePolicyIsNoFailure) {
    recorder.allow = [](const WebRequest&, int) { return false; };
    web->loadHTMLString("<p>x</p>", std::nullopt);
    drain();
    // The single event is the policy question. A refusal brings no start, no finish and no fail
    // line.
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(web->pageText(), "");
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, ANewLoadEndsTheOneInProgressWithCancelled) {
    // Keeps the first load open after its start, so that the second one finds something to cancel.
    web->setAutomaticallyFinishesLoads(false);
    web->loadRequest(WebRequest(*Url::parse("https://one.example/"), kURLRequestReloadIgnoringLocalCacheData, 10));
    drain();
    web->loadRequest(WebRequest(*Url::parse("https://two.example/")));
    drain();
    // Supplies the page text for the open load and returns true because there is one. The same
    // call at the end of the test returns false.
    EXPECT_TRUE(web->finishLoad("<html>two</html>"));
    // The order matters: the first load's -999 comes before the policy is asked about the second,
    // so a listener never sees two loads open at once.
    const std::vector<std::string> expected = {"policy https://one.example/ main=https://one.example/ type=5",
                                               "start", "fail NSURLErrorDomain -999",
                                               "policy https://two.example/ main=https://two.example/ type=5",
                                               "start", "finish"};
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(web->pageText(), "<html>two</html>");
    EXPECT_FALSE(web->finishLoad());  // nothing left in progress
}

TEST_F(WebViewTest, StopLoadingReportsCancelledOnlyForAStartedLoad) {
    web->loadHTMLString("<p>x</p>", std::nullopt);
    web->stopLoading();  // the policy was not asked yet: the load just goes away
    drain();
    EXPECT_TRUE(events().empty());

    web->setAutomaticallyFinishesLoads(false);
    web->loadHTMLString("<p>x</p>", std::nullopt);
    // Brings the load as far as its start. With automatic finishing off it waits there, and the
    // stop that follows has a started load to report.
    drain();
    web->stopLoading();
    drain();
    EXPECT_EQ(events().back(), "fail NSURLErrorDomain -999");
}

TEST_F(WebViewTest, ASchemeTheEngineCannotShowFailsWith101) {
    for (const char* text : {"tel:5551234", "mraid://open?url=x", "app://thing", "itms-apps://store/id1"}) {
        events().clear();
        // True means that the policy let the navigation through. That the engine cannot show the
        // scheme comes out only as the later failure.
        EXPECT_TRUE(web->navigate(text, kWebViewNavigationTypeLinkClicked));
        drain();
        // Two events are the policy line and the failure, with no start between them. The
        // assertion also guards the index used next.
        ASSERT_EQ(events().size(), 2u) << text;
        EXPECT_EQ(events()[1], "fail WebKitErrorDomain 101") << text;
    }
}

TEST_F(WebViewTest, PageNavigationsCarryTheTextAsWrittenAndTheMainDocument) {
    web->loadHTMLString("<html></html>", Url::parse("http://ads.example/page"));
    drain();
    // Drops the three events of the page load, so the frame's events can be compared as a whole
    // list.
    events().clear();

    // A frame of the page: the main document stays the page; start and finish are reported.
    EXPECT_TRUE(web->navigate("http://frames.example/f", kWebViewNavigationTypeOther, false));
    drain();
    const std::vector<std::string> frame = {"policy http://frames.example/f main=http://ads.example/page type=5",
                                            "start", "finish"};
    EXPECT_EQ(events(), frame);
    // The frame finished loading, yet the page text is still that of the main document.
    EXPECT_EQ(web->pageText(), "<html></html>");

    // A text that forms no URL still reaches the policy exactly as the page wrote it.
    events().clear();
    // The scheme is read from text with a blank in it, so this rule works even where no URL can be
    // formed.
    recorder.allow = [](const WebRequest& r, int) { return r.scheme() != "sms"; };
    EXPECT_FALSE(web->navigate("sms:555 1234", kWebViewNavigationTypeOther));
    // Checked before the drain: navigate() asks the policy during the call, unlike
    // loadHTMLString(), and returns its answer.
    ASSERT_EQ(events().size(), 1u);
    // Without the third argument the navigation is for the page itself, so its own text is also
    // the main document.
    EXPECT_EQ(events()[0], "policy sms:555 1234 main=sms:555 1234 type=5");
    // Shows that the refused navigation left no work on the loop that could add events later.
    drain();
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(WebViewTest, HistoryMovesBackAndForwardAsNavigationsOfTheirType) {
    web->loadRequest(WebRequest(*Url::parse("http://a.example/")));
    drain();
    // The first page is the only history entry, so there is nothing behind it.
    EXPECT_FALSE(web->canGoBack());
    web->navigate("http://b.example/", kWebViewNavigationTypeLinkClicked);
    drain();
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());
    events().clear();

    web->goBack();
    drain();
    EXPECT_EQ(events().front(), "policy http://a.example/ main=http://a.example/ type=2");
    EXPECT_EQ(web->request()->urlText, "http://a.example/");
    EXPECT_TRUE(web->canGoForward());

    events().clear();
    // Reloading while a.example is shown must keep the b.example entry ahead of it. A reload
    // treated as a new page would cut the forward history, and goForward() below would have
    // nowhere to go.
    web->reload();
    drain();
    EXPECT_EQ(events().front(), "policy http://a.example/ main=http://a.example/ type=3");
    EXPECT_TRUE(web->canGoForward());

    web->goForward();
    drain();
    EXPECT_EQ(web->request()->urlText, "http://b.example/");
    // b.example is the newest entry, so after moving to it nothing lies ahead.
    EXPECT_FALSE(web->canGoForward());
}

TEST_F(WebViewTest, EveryFinishedLoadIsReportedOnceEvenWhenRepeated) {
    web->loadHTMLString("<p>1</p>", std::nullopt);
    drain();
    // The false makes this a frame's navigation. Its finish counts as well, which gives three:
    // first page, frame, second page.
    web->navigate("http://frame.example/", kWebViewNavigationTypeOther, false);
    drain();
    web->loadHTMLString("<p>2</p>", std::nullopt);
    drain();
    EXPECT_EQ(std::count(events().begin(), events().end(), "finish"), 3);
}

TEST_F(WebViewTest, ScriptsAreRecordedInOrderAndTheEngineAnswersWhatItKnows) {
    web->loadHTMLString("<html><head><title>Ad</title></head></html>", std::nullopt);
    drain();
    // Set on the class while the view already exists, so the view has to look the agent up when
    // the script is evaluated.
    WebView::setUserAgent("TestAgent/1.0");
    EXPECT_EQ(web->evaluateJavaScript("navigator.userAgent"), "TestAgent/1.0");
    // Outer blanks and the final semicolon do not hide a known expression, but the record below
    // keeps the statement exactly as passed.
    EXPECT_EQ(web->evaluateJavaScript("  document.title; "), "Ad");
    // A statement the engine has no answer for yields empty text and is still recorded.
    EXPECT_EQ(web->evaluateJavaScript("mraid.setState('default');"), "");
    // An empty optional means that the answerer has nothing to say about a script, which differs
    // from answering with empty text.
    web->setScriptAnswerer([](const std::string& s) -> std::optional<std::string> {
        if (s == "mraid.getState()") return "default";
        return std::nullopt;
    });
    EXPECT_EQ(web->evaluateJavaScript("mraid.getState()"), "default");
    const std::vector<std::string> expected = {"navigator.userAgent", "  document.title; ", "mraid.setState('default');",
                                               "mraid.getState()"};
    EXPECT_EQ(web->evaluatedScripts(), expected);

    // Read again as the record grows (an empty statement too), and after a clear.
    web->evaluateJavaScript("");
    web->evaluateJavaScript("mraid.fireEvent('ready');");
    std::vector<std::string> grown = expected;
    grown.insert(grown.end(), {"", "mraid.fireEvent('ready');"});
    EXPECT_EQ(web->evaluatedScripts(), grown);
    web->clearEvaluatedScripts();
    EXPECT_TRUE(web->evaluatedScripts().empty());
    web->evaluateJavaScript("mraid.setViewable(true);");
    EXPECT_EQ(web->evaluatedScripts(), std::vector<std::string>{"mraid.setViewable(true);"});
}

TEST_F(WebViewTest, TheDefaultUserAgentReadsLikeABrowserAndViewsAreCounted) {
    // The counter runs across tests, so only the difference is compared. A fixed number would
    // depend on which tests ran before.
    const auto before = WebView::instancesCreated();
    auto probe = WebView::create();
    EXPECT_EQ(WebView::instancesCreated(), before + 1);
    const std::string agent = probe->evaluateJavaScript("navigator.userAgent");
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with check.
    EXPECT_EQ(agent.rfind("Mozilla/5.0 (", 0), 0u);
    EXPECT_NE(agent.find("Mobile/"), std::string::npos);
}

TEST_F(WebViewTest, OnlyTheLibraryMraidScriptIsLetInFromFiles) {
    // The library's resources come from BRONTALZEL_RESOURCES, as ctest sets it.
    const auto script = Bundle::library().pathForResource("BrontalZelSDKMRAID", "bundle");
    if (!script) GTEST_SKIP() << "BRONTALZEL_RESOURCES does not point at the resources";
    // Built from the same path the bundle lookup returns, because the loaded sources are compared
    // as whole strings.
    const std::string own = Url::fileUrl((*script / "XMraid.js").string()).absoluteString();
    // Three sources in three spellings: double quotes, single quotes and upper-case tags. The
    // library's own file and the https script load, and the other file is blocked.
    const std::string page = "<html><head><script src=\"" + own + "\"></script>" +
                             "<script src='file:///etc/passwd'></script>" +
                             "<SCRIPT SRC=\"https://cdn.example/lib.js\"></SCRIPT></head></html>";
    web->loadHTMLString(page, std::nullopt);
    drain();
    EXPECT_EQ(web->loadedScriptSources(), (std::vector<std::string>{own, "https://cdn.example/lib.js"}));
    EXPECT_EQ(web->blockedScriptSources(), std::vector<std::string>{"file:///etc/passwd"});
}

TEST_F(WebViewTest, ADelegateThatIsGoneHearsNothingAndLoadsGoOn) {
    web->loadHTMLString("<p>x</p>", std::nullopt);
    // Dropped after the load was queued but before any event was due, so each callback finds no
    // delegate while the load itself runs to its end.
    recorder.delegate.reset();
    drain();
    EXPECT_EQ(web->pageText(), "<p>x</p>");
}

TEST_F(WebViewTest, AWebViewDestroyedMidLoadIsForgotten) {
    web->loadHTMLString("<p>x</p>", std::nullopt);
    // The load is still queued when the view dies. The loop must pass over it, so not even the
    // policy is asked.
    web.reset();
    drain();
    EXPECT_TRUE(events().empty());
}

TEST_F(WebViewTest, APageTapReachesTheRecognisersOfTheView) {
    int taps = 0;
    // Serves only as a lifetime token for the recogniser. Its value is not read.
    auto target = std::make_shared<int>(0);
    web->addGestureRecognizer(TapGestureRecognizer::create(target, [&](TapGestureRecognizer& r) {
        // Counting only the ended state keeps one tap at one, even if the action is also called
        // for other states.
        if (r.state() == kGestureRecognizerStateEnded) ++taps;
    }));
    EXPECT_TRUE(web->tapPage());
    EXPECT_EQ(taps, 1);
    target.reset();  // the target is gone: the action no longer runs
    web->tapPage();
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace brontalzel::platform
