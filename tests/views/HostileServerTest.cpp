// Every entry point that fetches, against a server that misbehaves in every
// way it can: each ends within its (shortened) time-out with an error or an
// answer it can stand, stores no cookie it must not, follows no redirect
// outside http(s), and keeps its memory bounded.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/XAdInfo.h"
#include "delivery/XServerCommunicator.h"
#include "delivery/XTrackingRequest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlError.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "richmedia/XPictureManager.h"
#include "richmedia/XPictureManagerDelegate.h"
#include "support/HostileServer.h"
#include "support/LoopbackServer.h"
#include "views/ViewsTest.h"
#include "views/XAdView.h"
#include "views/XAdViewRendererTest.h"
#include "views/XMRAIDBannerView.h"
#include "views/XMRAIDBannerViewDelegate.h"
#include "views/XVideoAdReader.h"

namespace brontalzel::test {
namespace {

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResult;
using platform::RunLoop;
using platform::Url;

// Every load of the suite is cut short at this, whatever its caller asked.
constexpr double kTimeoutCap = 0.5;
// An entry point that has not ended by then has hung.
constexpr double kEndBound = 8.0;
constexpr int64_t kAcceptButton = 1;

// What an entry point ended with.
struct Outcome {
    bool ended = false;
    bool failed = false;
    std::optional<int64_t> code;  // the error's code, when the entry point tells it
    double seconds = 0;
};

struct Misbehaviour {
    const char* name;
    RawAnswer answer;
    // What a plain load of it ends with: an error code, or none for an HTTP
    // answer the load takes.
    std::optional<int64_t> loadError;
    // The load fails before any body byte (a check that reads no body fails too).
    bool failsBeforeTheBody;
};

// The path a row is served on: its name with every character but letters
// and digits turned into '-'.
std::string pathOf(std::string_view name) {
    std::string path = "/";
    for (char c : name) path += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return path;
}

std::string deepJson(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::vector<Misbehaviour> misbehaviours(const HostileServer& server) {
    using platform::kURLErrorDataLengthExceedsMaximum;
    using platform::kURLErrorHTTPTooManyRedirects;
    using platform::kURLErrorNetworkConnectionLost;
    using platform::kURLErrorTimedOut;
    using platform::kURLErrorUnsupportedURL;
    const std::string redirect = "Location: ";
    return {
        {"never answers", RawAnswer::http(200, "", "late", Pacing::Never), kURLErrorTimedOut, true},
        {"one byte a second", RawAnswer::http(200, "", "slow", Pacing::OneByteASecond), kURLErrorTimedOut, true},
        {"reset mid-body", RawAnswer::http(200, "Content-Length: 100000\r\n", "partial", Pacing::ResetAfter),
         kURLErrorNetworkConnectionLost, false},
        {"server error", RawAnswer::http(503, "Content-Type: application/json\r\n", "{}"), std::nullopt, false},
        {"endless 2 GiB body",
         RawAnswer::http(200, "Content-Length: 2147483648\r\nContent-Type: application/octet-stream\r\n", "",
                         Pacing::Endless),
         kURLErrorDataLengthExceedsMaximum, false},
        {"gzip bomb",
         RawAnswer::http(200, "Content-Encoding: gzip\r\n", LoopbackServer::gzip(std::string(64 << 20, '\0'))),
         kURLErrorDataLengthExceedsMaximum, false},
        {"redirect loop", RawAnswer::http(302, redirect + pathOf("redirect loop") + "\r\n", ""), kURLErrorHTTPTooManyRedirects,
         true},
        {"redirect to file", RawAnswer::http(302, redirect + "file:///etc/passwd\r\n", ""), kURLErrorUnsupportedURL,
         true},
        {"redirect to ftp", RawAnswer::http(302, redirect + "ftp://127.0.0.1:" + std::to_string(server.port()) +
                                                     "/ftp-target\r\n", ""),
         kURLErrorUnsupportedURL, true},
        {"redirect to data", RawAnswer::http(302, redirect + "data:text/plain,hi\r\n", ""), kURLErrorUnsupportedURL,
         true},
        {"100000-deep JSON", RawAnswer::http(200, "Content-Type: application/json\r\n", deepJson(100000)),
         std::nullopt, false},
        {"foreign, public-suffix and CR/LF cookies",
         RawAnswer::http(200,
                         "Set-Cookie: foreign=1; Domain=elsewhere.example; Max-Age=600\r\n"
                         "Set-Cookie: suffix=1; Domain=com; Max-Age=600\r\n"
                         "Set-Cookie: crlf=1\rInjected: 2; Max-Age=600\r\n"
                         "Set-Cookie: crlfpath=1; Path=/a\rb; Max-Age=600\r\n"
                         "Set-Cookie: own=1; Max-Age=600\r\n",
                         "ok"),
         std::nullopt, false},
        {"one oversized header line", RawAnswer::http(200, "X-Pad: " + std::string(150 * 1024, 'p') + "\r\n", "ok"),
         kURLErrorDataLengthExceedsMaximum, true},
    };
}

// The highest resident memory of the process so far, in MiB.
long peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    }
    return 0;
}

class HostileServerTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        HttpClient::shared().setTimeoutCap(kTimeoutCap);
        platform::AlertView::reset();
        platform::PhotoAlbum::reset();
        platform::PhotoAlbum::setFolder(temporaryFolder() / "album");
        for (const char* scheme : {"http", "https"}) {
            platform::Application::sharedApplication().registerURLSchemeHandler(scheme,
                                                                                [](const Url&) { return true; });
        }
        adView->slotConfiguration()->shouldOpenClickThroughURLInAppBrowser = true;
        for (const Misbehaviour& m : misbehaviours(server)) server.answer(pathOf(m.name), m.answer);
    }
    void TearDown() override {
        finishLoads();
        HttpClient::shared().setTimeoutCap(0);
        platform::AlertView::reset();
        platform::PhotoAlbum::reset();
        ViewsTest::TearDown();
    }

    std::string urlOf(const Misbehaviour& m) const { return server.url(pathOf(m.name)); }

    static void finishLoads() {
        RunLoop::main().runUntil([] { return HttpClient::shared().loadsInFlight() == 0; }, kEndBound);
        RunLoop::main().drain();
    }

    // Runs `start`, then pumps the main loop until `ended` or the bound.
    template <typename Start, typename Ended>
    static double timed(Start start, Ended ended) {
        const auto begin = std::chrono::steady_clock::now();
        start();
        RunLoop::main().runUntil(ended, kEndBound);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }

    // --- The entry points ---

    Outcome adRequest(const std::string& url) {
        Outcome outcome;
        auto delegate = std::make_shared<XServerCommunicatorDelegate>();
        delegate->serverCommunicatorDidReceiveAdInfo = [&](XServerCommunicator*, std::shared_ptr<XAdInfo> info) {
            outcome.ended = true;
            // A body larger than the cap never reaches the record.
            EXPECT_LE(info->responseContent.value_or("").size(), platform::kDefaultMaxBodyBytes);
        };
        delegate->serverCommunicatorDidFailWithError = [&](XServerCommunicator*, std::optional<platform::Error> error) {
            outcome.ended = outcome.failed = true;
            if (error) outcome.code = error->code;
        };
        const auto communicator = XServerCommunicator::create(delegate);
        outcome.seconds = timed([&] { communicator->loadURL(*Url::parse(url)); }, [&] { return outcome.ended; });
        return outcome;
    }

    Outcome tracker(const std::string& url) {
        Outcome outcome;
        platform::LogSink::clear();
        const auto said = [](const std::string& part) {
            const auto lines = platform::LogSink::systemLines();
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.find(part) != std::string::npos; });
        };
        outcome.seconds = timed([&] { XTrackingRequest::sendAsynchronousRequest(Url::parse(url), "hostile", nullptr); },
                                [&] { return said("hostile sent successfully") || said("hostile could not be sent"); });
        outcome.ended = said("hostile sent successfully") || said("hostile could not be sent");
        outcome.failed = said("hostile could not be sent");
        return outcome;
    }

    Outcome pictureDownload(const std::string& url) {
        Outcome outcome;
        auto delegate = std::make_shared<XPictureManagerDelegate>();
        delegate->pictureManagerDidFailToStorePictureWithError = [&](XPictureManager*, const platform::Error& error) {
            outcome.ended = outcome.failed = true;
            outcome.code = error.code;
        };
        const auto manager = XPictureManager::create(delegate);
        outcome.seconds = timed(
            [&] {
                manager->storePicture({{"url", url}});
                const auto alerts = platform::AlertView::visibleAlerts();
                if (!alerts.empty()) alerts.front()->clickButtonAtIndex(kAcceptButton);
            },
            [&] { return outcome.ended; });
        finishLoads();
        EXPECT_TRUE(platform::PhotoAlbum::savedFiles().empty());
        return outcome;
    }

    Outcome imageBanner(const std::string& url) {
        Outcome outcome;
        auto delegate = std::make_shared<XMRAIDBannerViewDelegate>();
        delegate->xStandardBannerAdDidLoad = [&](XMRAIDBannerView*) { outcome.ended = true; };
        delegate->xStandardBannerAdDidFailWithErrorBannerView = [&](const platform::Error& error, XMRAIDBannerView*) {
            outcome.ended = outcome.failed = true;
            outcome.code = error.code;
        };
        const auto banner = XMRAIDBannerView::create(platform::Rect(0, 0, 320, 50), delegate);
        adView->addSubview(banner);
        outcome.seconds = timed([&] { banner->loadImageWithURL(Url::parse(url), adView); },
                                [&] { return outcome.ended; });
        finishLoads();
        banner->removeFromSuperview();
        return outcome;
    }

    // The real check, through the shared client, with the request the view built.
    Outcome clickThroughCheck(const std::string& url) {
        Outcome outcome;
        adView->setRedirectCheck([&](const HttpRequest& request) {
            EXPECT_EQ(request.timeoutInterval, XAdView::kRedirectCheckTimeout);
            EXPECT_TRUE(request.discardBody);
            HttpResult result = HttpClient::shared().sendSync(request);
            outcome.ended = true;
            outcome.failed = !result.succeeded();
            if (result.error) outcome.code = result.error->code;
            return result;
        });
        outcome.seconds = timed([&] { adView->openUrlInBrowser(Url::parse(url)); }, [&] { return outcome.ended; });
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false, nullptr);
        RunLoop::main().drain();
        return outcome;
    }

    // A video ad whose wrapper points at the address.
    Outcome wrapperChain(const std::string& url) {
        Outcome outcome;
        std::optional<platform::Error> failure;
        outcome.seconds = timed([&] { failure = XVideoAdReader::read(wrapperDocument(url, {})).failure; },
                                [] { return true; });
        outcome.ended = true;
        outcome.failed = failure.has_value();
        if (failure) outcome.code = failure->code;
        return outcome;
    }

    HostileServer server;
};

TEST_F(HostileServerTest, EveryEntryPointEndsInTimeWithAnErrorAndBoundedMemory) {
    const long memoryBefore = peakResidentMiB();
    for (const Misbehaviour& m : misbehaviours(server)) {
        SCOPED_TRACE(m.name);
        const std::string url = urlOf(m);
        const bool loadFails = m.loadError.has_value();

        const Outcome ad = adRequest(url);
        EXPECT_TRUE(ad.ended);
        EXPECT_EQ(ad.failed, loadFails);
        EXPECT_EQ(ad.code, m.loadError);

        const Outcome hit = tracker(url);
        EXPECT_TRUE(hit.ended);
        EXPECT_EQ(hit.failed, loadFails);

        // No row serves a picture: each download ends in a reported failure.
        const Outcome picture = pictureDownload(url);
        EXPECT_TRUE(picture.ended && picture.failed);
        const Outcome banner = imageBanner(url);
        EXPECT_TRUE(banner.ended && banner.failed);

        // The check reads no body: only what fails before it fails the check.
        const Outcome check = clickThroughCheck(url);
        EXPECT_TRUE(check.ended);
        EXPECT_EQ(check.failed, m.failsBeforeTheBody);
        if (m.failsBeforeTheBody) {
            EXPECT_EQ(check.code, m.loadError);
        }

        // No row serves VAST: the wrapper's address yields no document.
        const Outcome chain = wrapperChain(url);
        EXPECT_TRUE(chain.failed);

        for (const Outcome* outcome : {&ad, &hit, &picture, &banner, &check, &chain}) {
            // Well inside the entry points' own time-outs (10 s), with room for a loaded machine.
            EXPECT_LT(outcome->seconds, kTimeoutCap + 4.0);
        }
    }
    // A 2 GiB body, a 64 MiB bomb and a 100000-deep document were all refused
    // without being held.
    EXPECT_LT(peakResidentMiB() - memoryBefore, 512);

    EXPECT_EQ(server.requestsTo("/ftp-target"), 0u);
    const auto cookies = platform::CookieStorage::shared().allCookies();
    std::vector<std::string> names;
    for (const auto& cookie : cookies) {
        names.push_back(cookie.name);
        EXPECT_EQ(cookie.domain, "127.0.0.1") << cookie.name;
        EXPECT_EQ(cookie.value.find_first_of("\r\n"), std::string::npos) << cookie.name;
        EXPECT_EQ(cookie.path.find_first_of("\r\n"), std::string::npos) << cookie.name;
    }
    EXPECT_EQ(names, std::vector<std::string>{"own"}) << "the server's own cookie, and only it";
}

// The ftp redirect names this very server: a client that followed it would
// have connected once more than it asked over http.
TEST_F(HostileServerTest, ARedirectOutsideHttpIsNeverFollowed) {
    for (const Misbehaviour& m : misbehaviours(server)) {
        if (std::string(m.name).rfind("redirect to", 0) != 0) continue;
        SCOPED_TRACE(m.name);
        const size_t before = server.connections();
        const HttpResult result = HttpClient::shared().sendSync(HttpRequest(urlOf(m)));
        EXPECT_EQ(server.connections(), before + 1);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->code, platform::kURLErrorUnsupportedURL);
    }
}

// Wrapper documents that point back at themselves or go on for a hundred
// levels end at the chain's bound, with error 1012, after a bounded number
// of fetches.
TEST_F(HostileServerTest, WrapperLoopsAndDeepChainsEndAtTheirBound) {
    auto wrapperAnswer = [](const std::string& next) {
        return RawAnswer::http(200, "Content-Type: text/xml\r\n", wrapperDocument(next, {}));
    };
    server.answer("/loop-a", wrapperAnswer(server.url("/loop-b")));
    server.answer("/loop-b", wrapperAnswer(server.url("/loop-a")));
    for (int level = 0; level < 100; ++level) {
        server.answer("/deep" + std::to_string(level), wrapperAnswer(server.url("/deep" + std::to_string(level + 1))));
    }
    for (const char* first : {"/loop-a", "/deep0"}) {
        SCOPED_TRACE(first);
        const size_t before = server.connections();
        const Outcome chain = wrapperChain(server.url(first));
        EXPECT_TRUE(chain.failed);
        EXPECT_EQ(chain.code, 1012);
        EXPECT_LE(server.connections() - before, XVideoAdReader::kMaximumWrapperFetches);
        EXPECT_LT(chain.seconds, kEndBound);
    }
}

}  // namespace
}  // namespace brontalzel::test
