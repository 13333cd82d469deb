/*
 * Checks that the shared XUserAgent provider reads the user agent text from a web view on first
 * need, keeps it, and puts it on the requests it builds. The tests replace the web view's text and
 * count the web views created, to tell a fresh read from a stored answer. Provider and counter are
 * shared by the whole process, so the expected counts hold only if each test starts with no stored
 * text and a count of zero.
 */
#include "delivery/DeliveryNetworkTest.h"
#include "delivery/XUserAgent.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/ui/WebView.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace brontalzel::test {
namespace {

using platform::WebView;

class XUserAgentTest : public DeliveryNetworkTest {
protected:
    static XUserAgent& provider() { return XUserAgent::sharedProvider(); }
};

TEST_F(XUserAgentTest, TextIsReadFromOneWebViewOnce) {
    EXPECT_EQ(provider().userAgent(), kTestUserAgent);
    EXPECT_EQ(provider().userAgent(), kTestUserAgent);
    EXPECT_EQ(WebView::instancesCreated(), 1u);
    // The source changes only after the first read, so a provider that read again would return the
    // new text and fail below.
    WebView::setUserAgent("Changed/2.0");
    EXPECT_EQ(provider().userAgent(), kTestUserAgent) << "the text once read never changes";
    EXPECT_EQ(&provider(), &XUserAgent::sharedProvider());
}

// An empty string counts as a text that has been read; only std::nullopt triggers another read.
TEST_F(XUserAgentTest, AnEmptyTextIsKeptForGood) {
    WebView::setUserAgent("");
    EXPECT_EQ(provider().userAgent(), "");
    WebView::setUserAgent("Later/1.0");
    EXPECT_EQ(provider().userAgent(), "");
    EXPECT_EQ(WebView::instancesCreated(), 1u);
}

TEST_F(XUserAgentTest, AMissingTextIsReadAgainOnTheNextCall) {
    EXPECT_EQ(provider().userAgent(), kTestUserAgent);
    // Drops the stored text, so the next call creates a second web view and picks up the new
    // value.
    provider().setUserAgent(std::nullopt);
    WebView::setUserAgent("Second/1.0");
    EXPECT_EQ(provider().userAgent(), "Second/1.0");
    EXPECT_EQ(WebView::instancesCreated(), 2u);
}

TEST_F(XUserAgentTest, AnotherThreadWaitsForTheReadOnTheMainThread) {
    std::optional<std::string> fromWorker;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Written before done is set and read by the main thread only after the join, so this
        // plain optional needs no lock.
        fromWorker = provider().userAgent();
        done = true;
    });
    // The read needs the main loop: it is pumped here while the worker waits.
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
    // Joining has to come after the pumping: a main thread blocked here could not serve the read
    // the worker is waiting for.
    worker.join();
    EXPECT_EQ(fromWorker, kTestUserAgent);
    EXPECT_EQ(WebView::instancesCreated(), 1u);
}

TEST_F(XUserAgentTest, RequestsCarryTheUserAgentTheTimeOutAndNoLocalCache) {
    const platform::HttpRequest request = provider().getUserAgentForUrl(*platform::Url::parse("http://ads.example.com/sdk/p/@1?k=v"));
    EXPECT_EQ(request.url, "http://ads.example.com/sdk/p/@1?k=v");
    EXPECT_EQ(request.headers.value("User-Agent"), kTestUserAgent);
    // The user agent is the only header set; anything added to the request later would show up
    // here.
    EXPECT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.cachePolicy, platform::CachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(static_cast<int>(request.cachePolicy), 1);
    EXPECT_EQ(request.timeoutInterval, 10.0);
    EXPECT_TRUE(request.handleCookies);
    EXPECT_EQ(request.method, platform::HttpMethod::Get);

    // This variant carries the user agent but keeps the platform's default timeout, unlike the 10
    // seconds above, while buildURL does not even add the header.
    const platform::HttpRequest configured = provider().buildConfiguredURLRequestWithURL(*platform::Url::parse("http://a.b/"));
    EXPECT_EQ(configured.headers.value("User-Agent"), kTestUserAgent);
    EXPECT_EQ(configured.timeoutInterval, platform::kDefaultTimeoutInterval);
    EXPECT_FALSE(provider().buildURL(*platform::Url::parse("http://a.b/")).headers.contains("User-Agent"));
}

TEST_F(XUserAgentTest, ReadIsTracedInTheDebugLog) {
    // Must come before the call below, since the text is read only once.
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    provider().userAgent();
    EXPECT_TRUE(hasDebugText(std::string("\n\nUser-Agent: ") + kTestUserAgent + "\n"));
}

}  // namespace
}  // namespace brontalzel::test
