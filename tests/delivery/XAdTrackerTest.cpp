/*
 * Sends tracking hits to a loopback HTTP server and checks them from two sides: the requests the
 * server recorded and the log lines written when a hit completes. Hits run in the background, so a
 * test that expects one waits for its outcome line before it reads the server or the log. A test
 * that expects no hit can't wait for anything, so it sends a marker request afterwards and checks
 * that the server saw nothing else. Debug texts are checked in tests that first switch debug logs
 * on.
 */
#include "delivery/DeliveryNetworkTest.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XAdTracker.h"
#include "delivery/XTrackingRequest.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/Url.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "support/LoopbackServer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using platform::CookieStorage;
using platform::Url;

class XAdTrackerTest : public DeliveryNetworkTest {
protected:
    Url url(const std::string& path) const { return *Url::parse(server_.url(path)); }

    // The caller holds the only reference made here, so in trackerFor(...)->trackImpressions() the
    // tracker is destroyed at the end of that statement. With the default null slot the tracker
    // has no privacy setting to read.
    std::shared_ptr<XAdTracker> trackerFor(const std::vector<std::string>& paths,
                                           std::shared_ptr<XAdSlotConfiguration> slot = nullptr) const {
        auto tracker = XAdTracker::create();
        std::vector<Url> urls;
        for (const std::string& path : paths) urls.push_back(url(path));
        tracker->setImpressionURLs(urls);
        tracker->setSlotConfiguration(std::move(slot));
        return tracker;
    }

    // Waits until `count` hits have completed (each writes one outcome line).
    static bool waitForOutcomes(size_t count) {
        // The result is kept rather than returned at once, so that the idle wait below runs
        // whether or not the count was reached.
        const bool done = waitUntil([count] { return outcomeLines() >= count; });
        platform::BackgroundExecutor::shared().waitIdle();  // the rest of each completion
        return done;
    }
    static size_t outcomeLines() {
        size_t lines = 0;
        for (const std::string& line : systemLines()) {
            // A failed hit counts as well as a successful one, so waiting ends on either outcome.
            // The count covers the whole log, not just lines since the call: after one finished
            // hit, a wait for the next one needs 2.
            if (line.find(" sent successfully") != std::string::npos || line.find(" could not be sent") != std::string::npos) {
                ++lines;
            }
        }
        return lines;
    }

    // Offline hits leave nothing behind: a later marker hit is the only one the server sees.
    void expectOnlyTheMarkerArrives() {
        // The offline test leaves reachability forced to NotReachable, and without this step the
        // marker would be dropped too.
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        XTrackingRequest::sendAsynchronousRequest(url("/marker"), "marker", nullptr);
        // One outcome is enough only because the hits before the marker are expected to write
        // none. ASSERT in a void helper leaves just the helper, so callers use it as their last
        // step.
        ASSERT_TRUE(waitForOutcomes(1));
        ASSERT_EQ(server_.requestCount(), 1u);
        EXPECT_EQ(server_.requests().front().path, "/marker");
    }

    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // server and a request count of zero.
    LoopbackServer server_;
};

TEST_F(XAdTrackerTest, EveryImpressionIsSentOnceWithTheAdRequestsHeaders) {
    auto slot = XAdSlotConfiguration::create();
    // This flag makes the cookie filter apply: of the two cookies stored below, sid=1 is held back
    // and KTQuid=2 goes out, followed by DAPROPS.
    slot->COPPAPermissions = true;
    CookieStorage::shared().setCookiesFromHeaders({"sid=1", "KTQuid=2"}, url("/"));
    trackerFor({"/imp/1", "/imp/2"}, slot)->trackImpressions();
    ASSERT_TRUE(waitForOutcomes(2));
    EXPECT_EQ(countSystemLines("trackImpressions sent successfully"), 2u);
    const std::vector<RecordedRequest> sent = server_.requests();
    ASSERT_EQ(sent.size(), 2u);
    std::vector<std::string> paths;
    for (const RecordedRequest& request : sent) {
        paths.push_back(request.path);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("User-Agent"), kTestUserAgent);
        // Comparing the whole list of values also catches a second Cookie header, which a look at
        // a single value could miss.
        EXPECT_EQ(request.headerValues("Cookie"), std::vector<std::string>{std::string("KTQuid=2; DAPROPS=") + kDefaultDaprops});
    }
    // The two hits may reach the server in either order, so the paths are sorted before they are
    // compared.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/imp/1", "/imp/2"}));
}

// The same two cookies as in the test above, but with a null slot: sid=1 is now sent as well, in
// stored order, with DAPROPS still last.
TEST_F(XAdTrackerTest, TrackerWithoutSlotSettingsSendsEveryStoredCookie) {
    CookieStorage::shared().setCookiesFromHeaders({"sid=1", "KTQuid=2"}, url("/"));
    trackerFor({"/event"})->trackImpressions();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_EQ(server_.requests().front().header("Cookie"), std::string("sid=1; KTQuid=2; DAPROPS=") + kDefaultDaprops);
}

TEST_F(XAdTrackerTest, OfflineHitsAreDroppedForGood) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    trackerFor({"/imp/1", "/imp/2"})->trackImpressions();
    // Checked before the marker goes out, since the marker is itself a load. Zero here means the
    // offline hits were dropped at once and not left waiting for a connection.
    EXPECT_EQ(platform::HttpClient::shared().loadsInFlight(), 0u);
    EXPECT_TRUE(hasDebugText("\n\nInternet not available\n"));
    expectOnlyTheMarkerArrives();
}

TEST_F(XAdTrackerTest, NullUrlTextIsNeverSent) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    // The three spellings show that letter case doesn't matter. parseReference yields a URL object
    // holding this text, so the text itself has to be recognised, while the nullopt call below
    // covers a URL that is absent altogether.
    for (const char* text : {"(null)", "(NULL)", "(Null)"}) {
        XTrackingRequest::sendAsynchronousRequest(Url::parseReference(text), "trackImpressions", nullptr);
    }
    XTrackingRequest::sendAsynchronousRequest(std::nullopt, "trackImpressions", nullptr);
    // One matching line satisfies this check, whichever of the four calls wrote it. That none of
    // them was sent is shown by the marker being the sole request.
    EXPECT_TRUE(hasDebugText("\n\nUnable to track as URL is not found\n"));
    expectOnlyTheMarkerArrives();
}

TEST_F(XAdTrackerTest, HttpErrorAnswerStillStoresItsCookiesAndCountsAsSent) {
    // Any complete HTTP answer counts as delivery, so status 500 still gives the success line and
    // its Set-Cookie header is still stored.
    ScriptedAnswer failed = ScriptedAnswer::text("gone", 500);
    failed.headers = {{"Set-Cookie", "KTQseen=1"}};
    server_.answer("/imp", failed);
    trackerFor({"/imp"})->trackImpressions();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_TRUE(hasSystemLine("trackImpressions sent successfully"));
    EXPECT_EQ(storedCookieNames(), std::vector<std::string>{"KTQseen"});
}

TEST_F(XAdTrackerTest, TransportErrorIsLoggedAsAFailureAndNotRetried) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    ScriptedAnswer drop;
    // The server records the request but closes the connection without answering, so the client
    // sees a transport error instead of an HTTP status.
    drop.dropConnection = true;
    server_.answer("/imp", drop);
    trackerFor({"/imp"})->trackImpressions();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_FALSE(hasSystemLine("trackImpressions sent successfully"));
    const std::vector<std::string> lines = systemLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        // rfind with position 0 is a prefix test: the line must begin with this text, and the
        // error description after it is left open.
        return line.rfind("trackImpressions could not be sent: ", 0) == 0;
    }));
    EXPECT_TRUE(hasDebugText("\n\nAsync Error: NSURLErrorDomain"));
    platform::BackgroundExecutor::shared().waitIdle();
    // A retry would show up as a second request to the same path.
    EXPECT_EQ(server_.requestsTo("/imp").size(), 1u);
}

TEST_F(XAdTrackerTest, FailedLoadStoresNoCookiesOfItsAnswer) {
    // One byte over the default body limit makes the load fail although the headers, Set-Cookie
    // among them, came with the answer. Compare the 500 answer above, which is a completed load
    // and keeps its cookie.
    ScriptedAnswer huge = ScriptedAnswer::text(std::string(platform::kDefaultMaxBodyBytes + 1, 'x'));
    huge.headers = {{"Set-Cookie", "KTQhuge=1"}};
    server_.answer("/imp", huge);
    trackerFor({"/imp"})->trackImpressions();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_TRUE(storedCookieNames().empty());
}

TEST_F(XAdTrackerTest, EmptyListSendsNothing) {
    XAdTracker::create()->trackImpressions();
    EXPECT_EQ(platform::HttpClient::shared().loadsInFlight(), 0u);
    expectOnlyTheMarkerArrives();
}

TEST_F(XAdTrackerTest, HitOutlivesItsTracker) {
    ScriptedAnswer slow = ScriptedAnswer::text("");
    // The delay keeps the answer outstanding well past the end of the statement that destroys the
    // tracker, so completion can't depend on the tracker being alive.
    slow.delaySeconds = 0.2;
    server_.answer("/imp", slow);
    trackerFor({"/imp"})->trackImpressions();  // the tracker is gone at once
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_TRUE(hasSystemLine("trackImpressions sent successfully"));
}

TEST_F(XAdTrackerTest, EventUrlsAreSentWithTheirOwnContext) {
    auto tracker = XAdTracker::create();
    // The outer key is the event name and the inner key labels one URL of that event. Both appear
    // in the context of the log line: "start" with "first" gives "trackEvent: start (first)".
    tracker->setTrackingEvents({{"start", {{"first", url("/start")}}}, {"complete", {{"k", url("/complete")}}}});
    tracker->trackEvent("start");
    // An event name without an entry sends nothing. Together with "complete", which is not fired,
    // this is why a single request is expected below.
    tracker->trackEvent("unknown");
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_TRUE(hasSystemLine("trackEvent: start (first) sent successfully"));
    const std::vector<std::string> lines = systemLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("> key: first") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find("> url: " + server_.url("/start")) != std::string::npos;
    }));
    ASSERT_EQ(server_.requestCount(), 1u);
    EXPECT_EQ(server_.requests().front().path, "/start");
}

}  // namespace
}  // namespace brontalzel::test
