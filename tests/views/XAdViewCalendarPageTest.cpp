/*
 * The test follows an ad's calendar request from the page's script to a saved event. The page
 * lives in a JavaScript engine and the library in a web view, with no link between them, so
 * exchange() carries navigations one way and evaluated statements the other until neither has more
 * to say. The order is fixed: load the ad, run its script, let the two sides settle, make the
 * request, grant access, then save in the editor. Cookies, reachability and the event store are
 * shared by the whole process, so they are reset on both sides of the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/Reachability.h"
#include "platform/services/CalendarEvent.h"
#include "platform/services/EventEditViewController.h"
#include "platform/services/EventStore.h"
#include "platform/ui/WebView.h"
#include "richmedia/DuktapeHarness.h"
#include "richmedia/XWebViewAgent.h"
#include "support/LoopbackServer.h"
#include "views/ViewsTest.h"
#include "views/XAdManagerSeam.h"

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

// A host's banner loading an HTML ad from the loopback ad server through the
// real ad manager, renderer and web view agent; the ad's page runs the
// library's MRAID script in a JavaScript engine.
class XAdViewCalendarPageTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        platform::CookieStorage::shared().reset();
        // Forced so that the load does not depend on the network of the machine that runs the
        // test.
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        platform::EventStore::reset();
        XAdManagerSeam::setFor(adView, nullptr);  // the standard seam: real managers
        adView->setDelegate(protocol);
        protocol->xAdViewDidLoad = [this](XAdView*) { loaded = true; };
    }
    void TearDown() override {
        // Background work ends first, then the main loop runs what that work posted. The other way
        // round, a late post could run after the ad view has been released.
        platform::BackgroundExecutor::shared().waitIdle();
        platform::RunLoop::main().drain();
        platform::EventStore::reset();
        adView->releaseMemory();
        platform::Reachability::forceStatus(std::nullopt);
        platform::CookieStorage::shared().reset();
        ViewsTest::TearDown();
    }

    // Looks at direct subviews and returns the first agent's web view, or null if no ad has been
    // rendered.
    std::shared_ptr<platform::WebView> adPage() const {
        for (const auto& subview : adView->subviews()) {
            if (const auto agent = std::dynamic_pointer_cast<XWebViewAgent>(subview)) return agent->webView();
        }
        return nullptr;
    }

    // Runs the script the loaded page names, as the browser would.
    void runPageScript(const platform::WebView& webView) {
        const Strings& sources = webView.loadedScriptSources();
        ASSERT_EQ(sources.size(), 1u);
        const auto url = platform::Url::parse(sources[0]);
        // The script is read from disk, so its source must be a file URL.
        ASSERT_TRUE(url && url->filePath());
        std::ifstream file(*url->filePath());
        std::stringstream text;
        text << file.rdbuf();
        const auto result = page.evaluate(text.str());
        ASSERT_TRUE(result.ok) << result.value;
    }

    // Until both sides are quiet: the page's navigations go to the web view,
    // and what the library evaluates in the web view goes to the page.
    void exchange(platform::WebView& webView) {
        // The limit turns a page and library that keep answering each other into a failed test
        // instead of a hang.
        for (int round = 0; round < 20; ++round) {
            page.runTimers();
            const Strings urls = page.locations();
            // Cleared before the navigations are delivered, so that what the page asks for in
            // response is kept for the next round.
            page.clearLocations();
            for (const std::string& url : urls) {
                webView.navigate(url, platform::kWebViewNavigationTypeOther);
                platform::RunLoop::main().drain();
            }
            const Strings statements = webView.evaluatedScripts();
            webView.clearEvaluatedScripts();
            for (const std::string& statement : statements) {
                // rfind() with position 0 tests for a prefix. Other statements are not run in the
                // page, but they still count as activity, so another round follows.
                if (statement.rfind("mraid.", 0) == 0) page.evaluate(statement);
            }
            if (urls.empty() && statements.empty()) return;
        }
        ADD_FAILURE() << "the page and the library never fell quiet";
    }

    LoopbackServer server;
    DuktapeHarness page;
    std::shared_ptr<XAdViewDelegate> protocol = std::make_shared<XAdViewDelegate>();
    bool loaded = false;
};

TEST_F(XAdViewCalendarPageTest, TheAdsCalendarEventReachesTheEditorOnScreen) {
    // Scripted before the load; the path is built from the page name "home" and the position
    // "top".
    server.answer("/sdk/home/@top",
                  ScriptedAnswer::json(R"({"Ad":[{"AdType":"text/html","Text":"<div>concert</div>"}]})"));
    adView->loadWithDomainName("127.0.0.1:" + std::to_string(server.port()), "home", "top");
    ASSERT_TRUE(platform::RunLoop::main().runUntil([this] { return loaded; }, 20.0));
    const std::shared_ptr<platform::WebView> webView = adPage();
    ASSERT_TRUE(webView);
    runPageScript(*webView);
    exchange(*webView);
    // The MRAID handshake must have ended, as a page may not use the calendar before the state is
    // "default".
    ASSERT_EQ(page.evaluate("mraid.getState()").value, "default");
    ASSERT_EQ(page.evaluate("mraid.supports('calendar')").value, "true");

    // The times use different forms on purpose. Month 5 is June, so the start is 19:00 UTC, and
    // 22:00+02:00 is 20:00 UTC: 1433188800 - 1433185200 = 3600 seconds. The reminder of -900000
    // milliseconds becomes an alarm at -900 seconds.
    const auto call = page.evaluate(
        "mraid.createCalendarEvent({description: 'Concert', location: 'Hall \"A\"', summary: 'Bring the ticket',"
        " start: new Date(Date.UTC(2015, 5, 1, 19, 0, 0)), end: '2015-06-01T22:00:00+02:00', reminder: '-900000'});");
    ASSERT_TRUE(call.ok) << call.value;
    exchange(*webView);
    ASSERT_EQ(platform::EventStore::pendingAccessRequestCount(), 1u) << "the user is asked for calendar access";

    // The answer comes from another thread, so the library has to bring the editor back to the
    // main loop. Joining ensures that it was given before the wait starts.
    std::thread user([] { platform::EventStore::answerPendingAccessRequests(true); });
    user.join();
    const auto editorShown = [this] {
        // Null while nothing is presented, and also if some other controller is, so the wait ends
        // on an editor alone.
        return std::dynamic_pointer_cast<platform::EventEditViewController>(root->presentedViewController());
    };
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return editorShown() != nullptr; }, 20.0));
    const auto editor = editorShown();
    ASSERT_TRUE(editor->event());
    EXPECT_EQ(*editor->event(), (platform::CalendarEvent{"Concert", "Bring the ticket", "Hall \"A\"", 1'433'185'200,
                                                        1'433'188'800,
                                                        {platform::CalendarAlarm::alarmWithRelativeOffset(-900)}}));

    editor->completeWithAction(platform::kEventEditViewActionSaved);
    platform::RunLoop::main().drain();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(platform::EventStore::savedEvents().size(), 1u);
}

}  // namespace
}  // namespace brontalzel::test
