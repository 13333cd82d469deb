/*
 * Drives the shared HTTP client against a scripted server on the loopback address and checks both
 * ends: the result handed to the completion and the requests the server recorded. A typical test
 * scripts a path with server.answer, calls load, which sends on the main queue and pumps the main
 * loop until the completion ran, and then reads the result, server.requestsTo or the shared cookie
 * storage. Tests about delivery itself call sendAsync or sendSync directly, because load would
 * hide when and on which thread the completion runs. The cookie storage and the main loop belong
 * to the whole process, so the cookie tests depend on NetTest emptying the storage before and
 * after.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Url.h"
#include "platform/net/UrlError.h"
#include "support/LoopbackServer.h"
#include "NetTest.h"

namespace brontalzel::test {
namespace {

using platform::CompletionQueue;
using platform::CookieStorage;
using platform::HttpClient;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResult;
using platform::Url;

class HttpClientTest : public NetTest {
protected:
    // GoogleTest builds a new fixture object for each test, so scripted answers and recorded
    // requests do not carry over from one test to the next.
    LoopbackServer server;

    // Gives 0 when the result has no error, so a check against an expected code fails as an
    // ordinary mismatch instead of reading an error that is not there.
    static int64_t errorCode(const HttpResult& result) { return result.error ? result.error->code : 0; }
};

TEST_F(HttpClientTest, AnswerCarriesStatusMimeTypeHeadersBodyAndFinalUrl) {
    ScriptedAnswer answer = ScriptedAnswer::text("hello");
    // The mixed case and the quotes are deliberate. The value has to be split at the semicolon,
    // lower-cased and unquoted to give "text/html" and "utf-8" below.
    answer.contentType = "Text/HTML; Charset=\"UTF-8\"";
    answer.headers = {{"X-Extra", "one"}};
    server.answer("/page", answer);

    HttpResult result = load(server.url("/page?q=1"));

    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.response->statusCode, 200);
    EXPECT_EQ(result.response->mimeType, "text/html");
    EXPECT_EQ(result.response->textEncodingName, "utf-8");
    // Looked up in another case than the server sent it in, since header names compare without
    // case.
    EXPECT_EQ(result.response->headers.value("x-extra"), "one");
    EXPECT_EQ(result.response->body, "hello");
    EXPECT_EQ(result.response->url, server.url("/page?q=1"));
    EXPECT_EQ(result.response->expectedContentLength(), 5);
}

TEST_F(HttpClientTest, CompletionIsQueuedOnTheMainLoopNeverRunInline) {
    server.answer("/", ScriptedAnswer::text("x"));
    std::atomic<bool> ran{false};
    bool onMain = false;
    HttpClient::shared().sendAsync(HttpRequest(server.url("/")), [&](HttpResult) {
        onMain = platform::isMainThread();
        ran = true;
    });
    // This thread has not run the main loop since the send, so a completion that had already run
    // would have been called inline or on another thread.
    EXPECT_FALSE(ran);
    // The load has to reach the server before runUntil is called, so only the completion waits for
    // the loop, not the sending.
    ASSERT_TRUE(server.waitForRequests(1, 10));
    platform::RunLoop::main().runUntil([&] { return ran.load(); }, 10);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onMain);
}

TEST_F(HttpClientTest, BackgroundCompletionRunsOffTheMainThread) {
    server.answer("/", ScriptedAnswer::text("x"));
    std::atomic<bool> ran{false};
    // Starts as true, the wrong answer, so the last check passes only if the completion really ran
    // and stored false.
    std::atomic<bool> onMain{true};
    HttpClient::shared().sendAsync(
        HttpRequest(server.url("/")),
        [&](HttpResult result) {
            // Stored before ran. The waiting thread stops polling once ran is true and then reads
            // onMain, so the other order could let it see the starting value.
            onMain = platform::isMainThread();
            ran = result.succeeded();
        },
        CompletionQueue::Background);
    // Sleeps instead of pumping the main loop, because a background completion must arrive without
    // it. 1000 rounds of 10 ms give up after about 10 seconds.
    for (int i = 0; i < 1000 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(onMain);
}

// An error status is still a complete answer: succeeded() speaks of the transport, so 404 or 503
// comes with a response, and callers must look at statusCode themselves.
TEST_F(HttpClientTest, HttpErrorStatusesAreAnswers) {
    for (int status : {204, 404, 500, 503}) {
        // Scripting the same path again replaces the earlier answer, which lets each round reuse
        // one URL.
        server.answer("/status", ScriptedAnswer::text("body", status));
        HttpResult result = load(server.url("/status"));
        ASSERT_TRUE(result.succeeded()) << status;
        EXPECT_EQ(result.response->statusCode, status);
    }
}

TEST_F(HttpClientTest, RepeatedSetCookieLinesStayApart) {
    ScriptedAnswer answer = ScriptedAnswer::text("ok");
    // The second line holds a comma of its own. Joined with ", " like other repeated fields, the
    // two would read "a=1; Path=/, b=2, c=3", and nobody could tell where one cookie line ends.
    answer.headers = {{"Set-Cookie", "a=1; Path=/"}, {"Set-Cookie", "b=2, c=3"}};
    server.answer("/", answer);

    HttpResult result = load(server.url("/"));

    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.response->setCookieLines(), (std::vector<std::string>{"a=1; Path=/", "b=2, c=3"}));
}

TEST_F(HttpClientTest, GzipAndDeflateBodiesAreDecoded) {
    // 5704 bytes in all. The long runs compress well, and the 0xff bytes are not valid UTF-8, so
    // the comparison also shows that the body is kept as raw bytes.
    const std::string text = std::string(5000, 'a') + "tail" + std::string(700, '\xff');
    for (auto encoding : {BodyEncoding::Gzip, BodyEncoding::Deflate}) {
        ScriptedAnswer answer = ScriptedAnswer::text(text);
        answer.encoding = encoding;
        server.answer("/z", answer);
        HttpResult result = load(server.url("/z"));
        ASSERT_TRUE(result.succeeded());
        EXPECT_EQ(result.response->body, text);
    }
    auto sent = server.requestsTo("/z");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().header("Accept-Encoding"), "gzip, deflate");
}

// The cap is inclusive and counts decoded bytes: a body of exactly the cap passes, one byte more
// fails, and 64 MiB of zeros fails although its gzip form is far smaller on the wire.
TEST_F(HttpClientTest, BodiesOverTheCapFailInsteadOfBeingCut) {
    struct Case {
        const char* what;
        size_t bodyBytes;
        BodyEncoding encoding;
        size_t cap;
        bool succeeds;
    };
    const Case cases[] = {
        {"exactly the default cap", platform::kDefaultMaxBodyBytes, BodyEncoding::Identity,
         platform::kDefaultMaxBodyBytes, true},
        {"one byte over the default cap", platform::kDefaultMaxBodyBytes + 1, BodyEncoding::Identity,
         platform::kDefaultMaxBodyBytes, false},
        {"gzip bomb: small on the wire, huge decoded", 64 * 1024 * 1024, BodyEncoding::Gzip,
         platform::kDefaultMaxBodyBytes, false},
        {"a 1 MiB cap of the caller", 1024 * 1024 + 10, BodyEncoding::Identity, 1024 * 1024, false},
    };
    for (const Case& c : cases) {
        ScriptedAnswer answer = ScriptedAnswer::text(std::string(c.bodyBytes, '0'));
        answer.encoding = c.encoding;
        server.answer("/big", answer);
        HttpRequest request(server.url("/big"));
        // Set for every row, so the rows naming the default test how that size is enforced, not
        // that a new request starts out with it.
        request.maxBodyBytes = c.cap;
        HttpResult result = load(request);
        EXPECT_EQ(result.succeeded(), c.succeeds) << c.what;
        if (c.succeeds) {
            EXPECT_EQ(result.response->body->size(), c.bodyBytes) << c.what;
        } else {
            EXPECT_EQ(errorCode(result), platform::kURLErrorDataLengthExceedsMaximum) << c.what;
            // A shortened body would look like a whole one to the caller, so the failure carries
            // no response at all.
            EXPECT_FALSE(result.response.has_value()) << c.what;
        }
    }
}

// Two limits are at work, one for a line and one for the whole block. 10 lines of 8 KiB (80 KiB)
// pass and a single line of 150 KiB fails. 40 lines of 8 KiB (320 KiB) fail as well, although
// lines of that size are accepted in the first row.
TEST_F(HttpClientTest, HeadersOverTheLimitFailLikeBodiesOverTheCap) {
    struct Case {
        const char* what;
        size_t lines;
        size_t lineBytes;
        bool succeeds;
    };
    const Case cases[] = {
        {"a few large lines", 10, 8 * 1024, true},
        {"one line over what a line may hold", 1, 150 * 1024, false},
        {"many lines over the whole block's limit", 40, 8 * 1024, false},
    };
    for (const Case& c : cases) {
        ScriptedAnswer answer = ScriptedAnswer::text("ok");
        // Numbered names make every line a field of its own, so the rows measure many separate
        // lines and not one repeated field.
        for (size_t i = 0; i < c.lines; ++i) answer.headers.emplace_back("X-Pad-" + std::to_string(i), std::string(c.lineBytes, 'p'));
        server.answer("/headers", answer);
        HttpResult result = load(HttpRequest(server.url("/headers")));
        EXPECT_EQ(result.succeeded(), c.succeeds) << c.what;
        if (!c.succeeds) {
            EXPECT_EQ(errorCode(result), platform::kURLErrorDataLengthExceedsMaximum) << c.what;
        }
    }
}

// A check that only wants to know where a load ends reads no body: one far
// over the cap ends the load at once, as a success at the final address.
TEST_F(HttpClientTest, ADiscardedBodyIsNeverRead) {
    server.answer("/hop", ScriptedAnswer::redirect("/big"));
    server.answer("/big", ScriptedAnswer::text(std::string(64 * 1024 * 1024, 'b')));
    HttpRequest request(server.url("/hop"));
    // The redirect is still followed with this flag set; only the body at the final address is
    // left unread. Without the flag, 64 MiB is a size that the test of the default cap expects to
    // fail.
    request.discardBody = true;
    HttpResult result = load(request);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.response->statusCode, 200);
    EXPECT_EQ(result.response->url, server.url("/big"));
    // Discarding leaves an empty body, not an absent one, which differs from the answer to a HEAD
    // request in the next test.
    EXPECT_EQ(result.response->body, "");
}

TEST_F(HttpClientTest, EmptyBodyIsPresentAndHeadHasNone) {
    server.answer("/empty", ScriptedAnswer::text(""));

    HttpResult get = load(server.url("/empty"));
    HttpRequest headRequest(server.url("/empty"));
    headRequest.method = HttpMethod::Head;
    HttpResult head = load(headRequest);

    ASSERT_TRUE(get.succeeded());
    // The body is optional, and the two states mean different things: a GET that brought no bytes
    // has a present, empty body, while HEAD leaves it unset.
    ASSERT_TRUE(get.response->body.has_value());
    EXPECT_EQ(*get.response->body, "");
    ASSERT_TRUE(head.succeeded());
    EXPECT_EQ(head.response->statusCode, 200);
    EXPECT_FALSE(head.response->body.has_value());
    auto sent = server.requestsTo("/empty");
    // load returns only after its completion ran, so the two requests were recorded in the order
    // they were made and can be told apart by index.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[1].method, "HEAD");
}

TEST_F(HttpClientTest, RedirectsAreFollowedToTheFinalUrl) {
    // One hop names a relative target and the next an absolute one, so both forms of Location have
    // to be resolved.
    server.answer("/start", ScriptedAnswer::redirect("/middle", 301));
    server.answer("/middle", ScriptedAnswer::redirect(server.url("/end"), 307));
    server.answer("/end", ScriptedAnswer::text("arrived"));

    HttpResult result = load(server.url("/start"));

    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.response->statusCode, 200);
    EXPECT_EQ(result.response->body, "arrived");
    EXPECT_EQ(result.response->url, server.url("/end"));
}

TEST_F(HttpClientTest, CallersCookieHeaderIsNotCarriedToAnotherHost) {
    server.answer("/same", ScriptedAnswer::redirect("/landing"));
    // Both names reach the same server, but to the client "localhost" is another host than
    // 127.0.0.1. One server can therefore play both sides of a host change.
    server.answer("/other", ScriptedAnswer::redirect(server.urlOnHost("localhost", "/landing")));
    server.answer("/landing", ScriptedAnswer::text("ok"));

    for (const char* path : {"/same", "/other"}) {
        HttpRequest request(server.url(path));
        request.headers.set("Cookie", "secret=1");
        request.headers.set("User-Agent", "agent");
        ASSERT_TRUE(load(request).succeeded()) << path;
    }

    auto landings = server.requestsTo("/landing");
    ASSERT_EQ(landings.size(), 2u);
    EXPECT_EQ(landings[0].header("Cookie"), "secret=1");
    // Shows that the second landing really went to the other host. Without this the missing cookie
    // below would prove nothing.
    EXPECT_EQ(landings[1].host, "localhost:" + std::to_string(server.port()));
    EXPECT_FALSE(landings[1].header("Cookie").has_value());
    // The change of host costs the request its Cookie header, but User-Agent travels on.
    EXPECT_EQ(landings[1].header("User-Agent"), "agent");
}

TEST_F(HttpClientTest, CallersOwnCookieHeaderKeepsStoredCookiesOffEveryHop) {
    // 127.0.0.1 -> localhost -> 127.0.0.1: both hosts have stored cookies.
    CookieStorage::shared().setCookiesFromHeaders({"stored=1"}, *platform::Url::parse(server.url("/")));
    CookieStorage::shared().setCookiesFromHeaders({"other=2"},
                                                  *platform::Url::parse(server.urlOnHost("localhost", "/")));
    server.answer("/away", ScriptedAnswer::redirect(server.urlOnHost("localhost", "/there")));
    server.answer("/there", ScriptedAnswer::redirect(server.url("/back")));
    server.answer("/back", ScriptedAnswer::text("ok"));

    HttpRequest request(server.url("/away"));
    request.headers.set("Cookie", "chosen=1");
    ASSERT_TRUE(load(request).succeeded());

    EXPECT_EQ(server.requestsTo("/away").at(0).header("Cookie"), "chosen=1");
    // The caller's cookie is dropped at the change of host, and the storage does not step in for
    // it, although it holds other=2 for localhost.
    EXPECT_FALSE(server.requestsTo("/there").at(0).header("Cookie").has_value());
    // Coming back to the first host restores neither chosen=1 nor the stored cookie: the choice
    // made for the first request holds for the whole chain.
    EXPECT_FALSE(server.requestsTo("/back").at(0).header("Cookie").has_value());
}

TEST_F(HttpClientTest, SixteenRedirectsAreFollowedAndSeventeenFail) {
    // Scripts hop0 to hop16, each leading to the next. How hop16 answers then decides whether the
    // chain has 16 or 17 redirects.
    for (int hop = 0; hop < 17; ++hop) {
        server.answer("/hop" + std::to_string(hop), ScriptedAnswer::redirect("/hop" + std::to_string(hop + 1)));
    }
    server.answer("/hop17", ScriptedAnswer::text("end"));
    // Replaces the redirect just scripted for hop16. Now hop0 to hop15 redirect, which makes
    // exactly 16, the longest chain that is followed.
    server.answer("/hop16", ScriptedAnswer::text("end"));

    EXPECT_TRUE(load(server.url("/hop0")).succeeded());

    // With hop16 redirecting again the chain has 17 redirects and fails, although hop17 would have
    // answered with text.
    server.answer("/hop16", ScriptedAnswer::redirect("/hop17"));
    EXPECT_EQ(errorCode(load(server.url("/hop0"))), platform::kURLErrorHTTPTooManyRedirects);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreLoadedFirstOrAfterARedirect) {
    server.answer("/to-file", ScriptedAnswer::redirect("file:///etc/passwd"));
    server.answer("/to-ftp", ScriptedAnswer::redirect("ftp://127.0.0.1/x"));
    // The first three are refused for the scheme they start with. The last two start as http and
    // turn into a refused scheme at the redirect, so the check has to be repeated for each hop's
    // target.
    const std::string urls[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                                server.url("/to-file"), server.url("/to-ftp")};
    for (const auto& url : urls) {
        HttpResult result = load(url);
        EXPECT_EQ(errorCode(result), platform::kURLErrorUnsupportedURL) << url;
        EXPECT_EQ(result.error->domain, platform::kURLErrorDomain);
    }
}

TEST_F(HttpClientTest, UnusableUrlFailsWithBadUrlThroughTheCompletion) {
    for (const char* url : {"(null)", "", "http://", "not a url", "http://exa mple.com/", "/relative/path"}) {
        bool ran = false;
        HttpResult result;
        HttpClient::shared().sendAsync(HttpRequest(url), [&](HttpResult answer) {
            ran = true;
            result = std::move(answer);
        });
        // Even a URL that can be refused at once is not answered inside sendAsync, so callers see
        // the same order of events as for a real load.
        EXPECT_FALSE(ran) << url;
        platform::RunLoop::main().runUntil([&] { return ran; }, 10);
        ASSERT_TRUE(ran) << url;
        EXPECT_EQ(errorCode(result), platform::kURLErrorBadURL) << url;
        // The error carries the URL text exactly as the caller gave it, since there is no parsed
        // form to report.
        EXPECT_EQ(result.error->userInfo.at(platform::kURLErrorFailingURLStringKey), url);
        // The blocking call returns the same failure directly, without the main loop.
        EXPECT_EQ(errorCode(HttpClient::shared().sendSync(HttpRequest(url))), platform::kURLErrorBadURL) << url;
    }
}

TEST_F(HttpClientTest, ShortTimeOutEndsTheLoadLongBeforeTheServerAnswers) {
    ScriptedAnswer slow = ScriptedAnswer::text("late");
    slow.delaySeconds = 20;
    server.answer("/slow", slow);
    HttpRequest request(server.url("/slow"));
    // A fraction of a second has to survive. Cut down to 0 it would select the 60-second default,
    // and the server's answer after 20 seconds would arrive first.
    request.timeoutInterval = 0.3;

    // A steady clock, because a change of the system time during the load must not alter the
    // measured span.
    auto started = std::chrono::steady_clock::now();
    HttpResult result = load(request);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(errorCode(result), platform::kURLErrorTimedOut);
    EXPECT_LT(elapsed, 10.0);  // bounded by the time-out, not by the server's delay
}

TEST_F(HttpClientTest, TransportFailuresMapToUrlErrorCodes) {
    ScriptedAnswer dropped;
    dropped.dropConnection = true;
    server.answer("/drop", dropped);
    EXPECT_EQ(errorCode(load(server.url("/drop"))), platform::kURLErrorNetworkConnectionLost);

    int closedPort = 0;
    {
        // Starting and ending a second server yields a port number where something listened a
        // moment ago and nothing is expected to listen now, so the connection is refused.
        LoopbackServer gone;
        closedPort = gone.port();
    }
    std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    EXPECT_EQ(errorCode(load(refused)), platform::kURLErrorCannotConnectToHost);

    std::string plainServerAsHttps = "https://127.0.0.1:" + std::to_string(server.port()) + "/drop";
    // Replaces the answer that drops the connection, so the failure has to come from the TLS
    // handshake with a server that speaks plain HTTP.
    server.answer("/drop", ScriptedAnswer::text("not TLS"));
    EXPECT_EQ(errorCode(load(plainServerAsHttps)), platform::kURLErrorSecureConnectionFailed);
}

TEST_F(HttpClientTest, HeaderFieldsWithLineBreaksAreNotSent) {
    server.answer("/", ScriptedAnswer::text("ok"));
    HttpRequest request(server.url("/"));
    request.headers.add("X-Good", "fine");
    // Written out as it stands, the line break would end this field and start a second one named
    // X-Injected. The whole field is left out instead, and the load still goes ahead with the
    // remaining ones.
    request.headers.add("X-Bad", "a\r\nX-Injected: 1");
    // HTTP allows no space in a field name.
    request.headers.add("Bad Name", "v");

    ASSERT_TRUE(load(request).succeeded());

    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("X-Good"), "fine");
    EXPECT_FALSE(sent[0].header("X-Bad").has_value());
    EXPECT_FALSE(sent[0].header("X-Injected").has_value());
}

TEST_F(HttpClientTest, SynchronousLoadBlocksWithoutTheMainLoop) {
    server.answer("/sync", ScriptedAnswer::text("now"));
    // The result is returned on the calling thread while that thread is blocked, so the load must
    // not need the main loop to finish. A completion queued there would never be run.
    HttpResult result = HttpClient::shared().sendSync(HttpRequest(server.url("/sync")));
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.response->body, "now");
}

TEST_F(HttpClientTest, ManyLoadsAtOnceAllComplete) {
    server.answer("/n", ScriptedAnswer::text("n"));
    constexpr int kLoads = 40;
    // A plain int is enough, because the completions run on the main loop, one after another, on
    // the thread that pumps it.
    int done = 0;
    for (int i = 0; i < kLoads; ++i) {
        HttpClient::shared().sendAsync(HttpRequest(server.url("/n")), [&](HttpResult result) {
            // Failed loads are not counted, so a single failure keeps the wait below going until
            // its 30 seconds are over and then shows up in the count.
            if (result.succeeded()) ++done;
        });
    }
    platform::RunLoop::main().runUntil([&] { return done == kLoads; }, 30);
    EXPECT_EQ(done, kLoads);
}

// --- Cookies on the wire ---

TEST_F(HttpClientTest, StoredCookiesAreSentAndAnswersStoreTheirsBeforeTheCompletion) {
    // The status is 404 on purpose: storing cookies must not depend on a successful status.
    ScriptedAnswer setter = ScriptedAnswer::text("ok", 404);
    setter.headers = {{"Set-Cookie", "sid=abc; Path=/"}, {"Set-Cookie", "theme=dark"}};
    server.answer("/set", setter);
    server.answer("/read", ScriptedAnswer::text("ok"));

    size_t storedAtCompletion = 0;
    bool ran = false;
    HttpClient::shared().sendAsync(HttpRequest(server.url("/set")), [&](HttpResult) {
        // Counted inside the completion, because the caller's code may rely on the cookies at that
        // moment. Counting after the loop would not notice cookies stored too late.
        storedAtCompletion = CookieStorage::shared().allCookies().size();
        ran = true;
    });
    platform::RunLoop::main().runUntil([&] { return ran; }, 10);
    ASSERT_TRUE(load(server.url("/read")).succeeded());

    EXPECT_EQ(storedAtCompletion, 2u);
    auto read = server.requestsTo("/read");
    ASSERT_EQ(read.size(), 1u);
    // Both stored cookies go out in one Cookie header, separated by "; ".
    EXPECT_EQ(read[0].header("Cookie"), "sid=abc; theme=dark");
}

TEST_F(HttpClientTest, OwnCookieHeaderOrCookieHandlingOffGetsNoStoredCookies) {
    auto url = *Url::parse(server.url("/"));
    CookieStorage::shared().setCookiesFromHeaders({"stored=1"}, url);
    ScriptedAnswer answer = ScriptedAnswer::text("ok");
    answer.headers = {{"Set-Cookie", "fresh=2"}};
    server.answer("/", answer);

    HttpRequest own(server.url("/"));
    // A Cookie header of the caller's own takes the place of the stored cookies and is not merged
    // with them: the server sees mine=1 alone.
    own.headers.set("Cookie", "mine=1");
    ASSERT_TRUE(load(own).succeeded());
    HttpRequest off(server.url("/"));
    off.handleCookies = false;
    // Clears away what the first answer may have stored. If only "stored" is left at the end, the
    // second load, with cookie handling off, has kept nothing from its answer.
    CookieStorage::shared().deleteCookie(*platform::Cookie::make("fresh", "", "127.0.0.1"));
    ASSERT_TRUE(load(off).succeeded());

    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("Cookie"), "mine=1");
    EXPECT_FALSE(sent[1].header("Cookie").has_value());
    auto names = CookieStorage::shared().allCookies();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].name, "stored");
}

TEST_F(HttpClientTest, CookiesOfARedirectHopAreStoredAndSentOnTheNextHop) {
    ScriptedAnswer hop = ScriptedAnswer::redirect("/after");
    // The cookie has to be stored while the load is still under way, before the request for the
    // next hop is put together.
    hop.headers = {{"Set-Cookie", "hop=1"}};
    server.answer("/before", hop);
    server.answer("/after", ScriptedAnswer::text("ok"));

    ASSERT_TRUE(load(server.url("/before")).succeeded());

    auto after = server.requestsTo("/after");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].header("Cookie"), "hop=1");
}

// The headers with the cookie arrive before the body passes the cap (2048 bytes against 1024), so
// the cookie must not be stored as soon as the headers are read, but only once the load did not
// fail.
TEST_F(HttpClientTest, TransportErrorStoresNoCookies) {
    ScriptedAnswer huge = ScriptedAnswer::text(std::string(2048, 'x'));
    huge.headers = {{"Set-Cookie", "late=1"}};
    server.answer("/huge", huge);
    HttpRequest request(server.url("/huge"));
    request.maxBodyBytes = 1024;

    EXPECT_EQ(errorCode(load(request)), platform::kURLErrorDataLengthExceedsMaximum);
    EXPECT_TRUE(CookieStorage::shared().allCookies().empty());
}

TEST_F(HttpClientTest, LoadBegunBeforeALoopResetNeverCompletesAfterIt) {
    ScriptedAnswer slow = ScriptedAnswer::text("late");
    slow.delaySeconds = 0.2;
    server.answer("/slow", slow);
    bool stale = false;
    HttpClient::shared().sendAsync(HttpRequest(server.url("/slow")), [&](HttpResult) { stale = true; });
    // Makes sure the first load is already under way at the server when the loop is reset.
    ASSERT_TRUE(server.waitForRequests(1, 10));
    platform::RunLoop::main().reset();

    // Has the same 0.2-second delay but starts later, so the first answer is due before this one
    // and would have had its chance to run.
    HttpResult later = load(server.url("/slow"));  // runs the loop past the first answer

    EXPECT_TRUE(later.succeeded());
    EXPECT_FALSE(stale);
}

TEST(HttpRequestTest, TimeOutIsTheCallersOrSixtySeconds) {
    // Fractions are kept as given, while zero, negative, infinite and NaN values fall back to 60
    // seconds. NaN is listed because it compares false with every number, so a plain test for "not
    // above zero" written as <= 0 would let it through.
    const std::pair<double, double> cases[] = {
        {10, 10}, {0.25, 0.25}, {0, 60}, {-1, 60}, {std::numeric_limits<double>::quiet_NaN(), 60},
        {std::numeric_limits<double>::infinity(), 60}};
    for (auto [given, used] : cases) {
        HttpRequest request("http://a/");
        request.timeoutInterval = given;
        EXPECT_EQ(request.effectiveTimeout(), used) << given;
    }
}

}  // namespace
}  // namespace brontalzel::test
