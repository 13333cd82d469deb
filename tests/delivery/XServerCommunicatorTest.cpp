/*
 * Tests the ad request from loadURL() to the delegate, mostly over real HTTP against a server on
 * the same machine. The server gets a scripted answer for a path, the communicator loads it, and
 * the recording delegate collects ad records and errors while the test keeps waiting for a report.
 * Cookies take a separate path through the shared cookie storage: stored ones go out with the
 * request, new ones are kept before the delegate hears. Unusable bodies still give a record,
 * whereas transport failures give an error. The last group covers the alternate VAST document,
 * whose failure shows an alert.
 */
#include "delivery/DeliveryNetworkTest.h"
#include "delivery/XAdError.h"
#include "delivery/XAdInfo.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XServerCommunicator.h"
#include "platform/foundation/Url.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertView.h"
#include "support/LoopbackServer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using platform::CookieStorage;
using platform::Url;

// Has no click address, which the record test relies on when it expects the text (null) there.
constexpr const char* kHtmlAd = R"({"Ad":[{"AdType":"text/html","Text":"<p>ad</p>","ImpUrl":"http://t.example/i"}]})";

// Records what a communicator reports; optionally checks the cookie store at
// the moment of each report.
struct RecordingDelegate {
    // The callbacks capture this, so a recording delegate has to stay where it was built. An
    // operation left empty counts as not implemented by the delegate.
    std::shared_ptr<XServerCommunicatorDelegate> protocol = std::make_shared<XServerCommunicatorDelegate>();
    std::vector<std::shared_ptr<XAdInfo>> adInfos;
    std::vector<std::optional<platform::Error>> failures;
    std::vector<std::string> cookiesAtReport;
    std::optional<Url> cookieUrl;

    explicit RecordingDelegate(bool implementsFailure = true) {
        protocol->serverCommunicatorDidReceiveAdInfo = [this](XServerCommunicator*, std::shared_ptr<XAdInfo> info) {
            // Runs before the report is recorded, so the cookies are those present at the moment
            // the delegate is called.
            noteCookies();
            adInfos.push_back(std::move(info));
        };
        if (implementsFailure) {
            protocol->serverCommunicatorDidFailWithError = [this](XServerCommunicator*,
                                                                  std::optional<platform::Error> error) {
                noteCookies();
                failures.push_back(std::move(error));
            };
        }
    }
    size_t reports() const { return adInfos.size() + failures.size(); }
    void noteCookies() {
        // Does nothing until a test sets cookieUrl. The cookies are kept in the form of a request
        // header, which shows their order as well.
        if (cookieUrl) cookiesAtReport.push_back(CookieStorage::headerFor(CookieStorage::shared().cookiesForURL(*cookieUrl)));
    }
};

class XServerCommunicatorTest : public DeliveryNetworkTest {
protected:
    void SetUp() override {
        DeliveryNetworkTest::SetUp();
        communicator_ = XServerCommunicator::create(delegate_.protocol);
        communicator_->setSlotConfiguration(slot_);
    }

    Url url(const std::string& path) const { return *Url::parse(server_.url(path)); }
    // The lines name no domain, so the cookies belong to the server's own host and go out with
    // requests to it.
    void storeOnServerHost(const std::vector<std::string>& lines) const {
        CookieStorage::shared().setCookiesFromHeaders(lines, url("/"));
    }

    // Loads and waits until the delegate has heard of it.
    void load(const std::string& path) {
        // The count is taken before the load, because an offline failure is reported before
        // loadURL() returns and would otherwise be missed.
        const size_t before = delegate_.reports();
        communicator_->loadURL(url(path));
        // On a timeout the assertion leaves only this helper, and the calling test continues with
        // its own checks.
        ASSERT_TRUE(waitUntil([&] { return delegate_.reports() > before; })) << path;
    }
    const XAdInfo& onlyAdInfo() const {
        EXPECT_EQ(delegate_.adInfos.size(), 1u);
        EXPECT_TRUE(delegate_.failures.empty());
        return *delegate_.adInfos.back();
    }
    const platform::Error& onlyError() const {
        EXPECT_TRUE(delegate_.adInfos.empty());
        EXPECT_EQ(delegate_.failures.size(), 1u);
        // The function returns a reference, so the failing path needs an error that outlives the
        // call.
        static const platform::Error none;
        if (delegate_.failures.empty() || !delegate_.failures.back()) {
            ADD_FAILURE() << "no error value";
            return none;
        }
        return *delegate_.failures.back();
    }

    LoopbackServer server_;
    // Declared before the communicator and so destroyed after it; the callbacks write into this
    // object.
    RecordingDelegate delegate_;
    std::shared_ptr<XAdSlotConfiguration> slot_ = XAdSlotConfiguration::create();
    std::shared_ptr<XServerCommunicator> communicator_;
};

TEST_F(XServerCommunicatorTest, OfflineFailsWith1003BeforeReturningAndSendsNothing) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    communicator_->loadURL(url("/sdk/page/@1"));
    // There is no waiting here: the error must already have been reported when loadURL() returns.
    const platform::Error& error = onlyError();
    EXPECT_EQ(error.domain, "com.BrontalZel.BrontalZelSDK");
    EXPECT_EQ(error.code, 1003);
    EXPECT_EQ(error.localizedDescription, "Network connectivity not available");
    // Together with the request count this shows that nothing was started, rather than started and
    // not yet received.
    EXPECT_EQ(platform::HttpClient::shared().loadsInFlight(), 0u);
    EXPECT_TRUE(hasSystemLine("\n\nInternet Not Available"));
    EXPECT_TRUE(hasSystemLine("URL: " + server_.url("/sdk/page/@1")));
    EXPECT_FALSE(hasDebugText("Async Call made to ad URL"));
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(XServerCommunicatorTest, RequestOnTheWireCarriesUserAgentAndCookiesWithDapropsLast) {
    storeOnServerHost({"sid=1", "KTQuid=2"});
    server_.answer("/sdk/p/@1", ScriptedAnswer::json(kHtmlAd));
    load("/sdk/p/@1");
    ASSERT_EQ(server_.requestCount(), 1u);
    const RecordedRequest sent = server_.requests().front();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.header("User-Agent"), kTestUserAgent);
    // The complete list of header values is compared, so the cookies must share one header. Stored
    // cookies keep their order and DAPROPS comes at the end.
    EXPECT_EQ(sent.headerValues("Cookie"),
              std::vector<std::string>{std::string("sid=1; KTQuid=2; DAPROPS=") + kDefaultDaprops});
}

TEST_F(XServerCommunicatorTest, ChildPrivacySlotSendsOnlyTheAdServersCookies) {
    // Only names beginning with ktq, in upper or lower case, pass this setting. Here sid is held
    // back, while DAPROPS is still added.
    slot_->COPPAPermissions = true;
    storeOnServerHost({"sid=1", "ktqLower=2", "KTQUpper=3"});
    server_.answer("/ad", ScriptedAnswer::json(kHtmlAd));
    load("/ad");
    EXPECT_EQ(server_.requests().front().header("Cookie"),
              std::string("ktqLower=2; KTQUpper=3; DAPROPS=") + kDefaultDaprops);
}

TEST_F(XServerCommunicatorTest, RecordCarriesTheAnswerAndTheRequestBeforeItsCookies) {
    storeOnServerHost({"sid=1"});
    ScriptedAnswer answer = ScriptedAnswer::json(kHtmlAd);
    // The odd capitals and the parameter are deliberate: the record must hold the type in lower
    // case and cut at the semicolon.
    answer.contentType = "Application/JSON; charset=utf-8";
    server_.answer("/ad", answer);
    load("/ad");
    const XAdInfo& info = onlyAdInfo();
    EXPECT_EQ(info.adType, "text/html");
    EXPECT_EQ(info.text, "<p>ad</p>");
    EXPECT_EQ(info.impressionTrackingURL, "http://t.example/i");
    // A missing address arrives as this text, not as an absent value, so code using the field
    // cannot simply test whether it is set.
    EXPECT_EQ(info.clickTrackingURL, "(null)");
    EXPECT_EQ(info.httpResponseCode, 200);
    EXPECT_EQ(info.MIMEType, "application/json");
    EXPECT_EQ(info.responseContent, kHtmlAd);
    ASSERT_TRUE(info.httpRequestURL);
    EXPECT_EQ(info.httpRequestURL->url, server_.url("/ad"));
    EXPECT_EQ(info.httpRequestURL->headers.value("User-Agent"), kTestUserAgent);
    // The record keeps the request as it was before the cookies were added, so they do not travel
    // along with the ad information.
    EXPECT_FALSE(info.httpRequestURL->headers.contains("Cookie"));
    EXPECT_EQ(info.httpRequestURL->timeoutInterval, 10.0);
    EXPECT_EQ(info.httpRequestURL->cachePolicy, platform::CachePolicy::ReloadIgnoringLocalCacheData);
}

TEST_F(XServerCommunicatorTest, StatusAndMimeTypeArePassedOnWhateverTheyAre) {
    // An error status is still an answer. It goes to the delegate as a record, and only a load
    // without an answer counts as a failure.
    ScriptedAnswer error = ScriptedAnswer::text("<html>oops</html>", 500);
    error.contentType = "Text/HTML; charset=iso-8859-1";
    server_.answer("/error", error);
    ScriptedAnswer image = ScriptedAnswer::text("\x89PNG\r\n\x1a\n");
    image.contentType = "image/png; q=1";
    server_.answer("/image", image);
    load("/error");
    load("/image");
    // The two loads ran one after the other, each waiting for its report, so the records can be
    // addressed by position.
    ASSERT_EQ(delegate_.adInfos.size(), 2u);
    EXPECT_EQ(delegate_.adInfos[0]->httpResponseCode, 500);
    EXPECT_EQ(delegate_.adInfos[0]->MIMEType, "text/html");
    EXPECT_EQ(delegate_.adInfos[0]->responseContent, "<html>oops</html>");
    EXPECT_FALSE(delegate_.adInfos[0]->adType);
    EXPECT_EQ(delegate_.adInfos[1]->MIMEType, "image/png");
    EXPECT_FALSE(delegate_.adInfos[1]->adType);
}

TEST_F(XServerCommunicatorTest, BodyThatIsNotUtf8GivesNoResponseContent) {
    // The byte E9 is an e with an accent in Latin-1 but incomplete in UTF-8. The body is given up
    // as a whole, while status and record survive.
    server_.answer("/latin1", ScriptedAnswer::text("caf\xE9"));
    load("/latin1");
    const XAdInfo& info = onlyAdInfo();
    EXPECT_FALSE(info.responseContent);
    EXPECT_FALSE(info.text);
    EXPECT_EQ(info.httpResponseCode, 200);
}

TEST_F(XServerCommunicatorTest, CompressedAnswerIsReadAsItsPlainBody) {
    ScriptedAnswer answer = ScriptedAnswer::json(kHtmlAd);
    answer.encoding = BodyEncoding::Gzip;
    server_.answer("/gz", answer);
    load("/gz");
    EXPECT_EQ(onlyAdInfo().text, "<p>ad</p>");
}

TEST_F(XServerCommunicatorTest, CookiesAreStoredBeforeTheDelegateHears) {
    // Switches on the cookie snapshot; reading the store after load() could not show which of the
    // two steps came first.
    delegate_.cookieUrl = url("/");
    ScriptedAnswer withCookie = ScriptedAnswer::json(kHtmlAd);
    withCookie.headers = {{"Set-Cookie", "KTQsession=abc"}, {"Set-Cookie", "second=2; Path=/"}};
    server_.answer("/ad", withCookie);
    load("/ad");
    // One entry, because the snapshot is taken once for each report.
    ASSERT_EQ(delegate_.cookiesAtReport.size(), 1u);
    EXPECT_EQ(delegate_.cookiesAtReport[0], "KTQsession=abc; second=2");
    EXPECT_TRUE(hasSystemLine("\n\nPersisting Cookies"));
}

TEST_F(XServerCommunicatorTest, DelegateGoneBeforeTheAnswerHearsNothingButCookiesAreKept) {
    ScriptedAnswer withCookie = ScriptedAnswer::json(kHtmlAd);
    withCookie.headers = {{"Set-Cookie", "KTQsession=abc"}};
    server_.answer("/ad", withCookie);
    int heard = 0;
    auto shortLived = std::make_shared<XServerCommunicatorDelegate>();
    shortLived->serverCommunicatorDidReceiveAdInfo = [&](XServerCommunicator*, std::shared_ptr<XAdInfo>) { ++heard; };
    auto communicator = XServerCommunicator::create(shortLived);
    communicator->loadURL(url("/ad"));
    // Drops the last strong reference. The communicator must not keep its delegate alive,
    // otherwise the count below would not stay at zero.
    shortLived.reset();
    communicator.reset();  // the pending answer keeps the communicator alive
    // No report will come, so the log line about the cookies serves as the sign that the answer
    // has been handled.
    ASSERT_TRUE(waitUntil([] { return hasSystemLine("\n\nPersisting Cookies"); }));
    // Gives a report that is still queued the chance to arrive, which makes the zero meaningful.
    platform::RunLoop::main().drain();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(storedCookieNames(), std::vector<std::string>{"KTQsession"});
}

TEST_F(XServerCommunicatorTest, EveryLoadIsAnsweredOnItsOwn) {
    server_.answer("/a", ScriptedAnswer::json(R"({"Ad":[{"Text":"a"}]})"));
    server_.answer("/b", ScriptedAnswer::json(R"({"Ad":[{"Text":"b"}]})"));
    communicator_->loadURL(url("/a"));
    communicator_->loadURL(url("/b"));
    ASSERT_TRUE(waitUntil([&] { return delegate_.adInfos.size() == 2; }));
    std::vector<std::string> texts = {*delegate_.adInfos[0]->text, *delegate_.adInfos[1]->text};
    // Both loads are under way together and may finish in either order, so the texts are sorted
    // before they are compared.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
}

TEST_F(XServerCommunicatorTest, ProgressIsTracedInTheDebugLog) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    server_.answer("/ad", ScriptedAnswer::json(kHtmlAd));
    load("/ad");
    for (const std::string& line : {"\n\nAsync Call made to ad URL: " + server_.url("/ad"), std::string("\n\nAsync response received"),
                                    std::string("\n\nJSON received"), std::string("\n\nadInfo populated successfully.")}) {
        EXPECT_TRUE(hasDebugText(line + "\n")) << line;
    }
}

// --- Bad answers: each ends in the platform's error or in a record without an ad. ---

struct EmptyAdCase {
    // One answer without a usable ad, and the body text the record must still carry. An empty body
    // gives an empty text, while a body that is not UTF-8 gives no value.
    const char* name;
    ScriptedAnswer answer;
    std::optional<std::string> responseContent;
};

class XServerCommunicatorEmptyAdTest : public XServerCommunicatorTest,
                                       public ::testing::WithParamInterface<EmptyAdCase> {};

TEST_P(XServerCommunicatorEmptyAdTest, AnswerWithoutUsableAdGivesARecordWithoutAdFields) {
    server_.answer("/ad", GetParam().answer);
    load("/ad");
    const XAdInfo& info = onlyAdInfo();
    EXPECT_FALSE(info.adType);
    EXPECT_FALSE(info.text);
    // An absent value, not the text (null): that text appears only when an ad was found and lacks
    // the address.
    EXPECT_FALSE(info.impressionTrackingURL);
    EXPECT_EQ(info.responseContent, GetParam().responseContent);
}

INSTANTIATE_TEST_SUITE_P(
    BadBodies, XServerCommunicatorEmptyAdTest,
    ::testing::Values(EmptyAdCase{"EmptyBody", ScriptedAnswer::json(""), std::string()},
                      EmptyAdCase{"NotJson", ScriptedAnswer::json("<html>no</html>"), std::string("<html>no</html>")},
                      EmptyAdCase{"NoAdArray", ScriptedAnswer::json(R"({"Ads":[]})"), std::string(R"({"Ads":[]})")},
                      EmptyAdCase{"TruncatedJson", ScriptedAnswer::json(R"({"Ad":[{"Text":)"),
                                  std::string(R"({"Ad":[{"Text":)")},
                      EmptyAdCase{"NoContentType", [] {
                                      // Removing the content type takes a statement of its own, so
                                      // the answer is built by a function that is called on the
                                      // spot.
                                      ScriptedAnswer answer = ScriptedAnswer::text("{}");
                                      answer.contentType.clear();
                                      return answer;
                                  }(), std::string("{}")}),
    [](const ::testing::TestParamInfo<EmptyAdCase>& info) { return std::string(info.param.name); });

TEST_F(XServerCommunicatorTest, DroppedConnectionReportsThePlatformError) {
    ScriptedAnswer drop;
    drop.dropConnection = true;
    server_.answer("/drop", drop);
    load("/drop");
    const platform::Error& error = onlyError();
    // The domain is the platform's and the code negative, which sets it apart from the library's
    // own errors such as 1003.
    EXPECT_EQ(error.domain, "NSURLErrorDomain");
    EXPECT_NE(error.code, 306);
    EXPECT_NE(error.code, 1001);
    EXPECT_LT(error.code, 0);
}

TEST_F(XServerCommunicatorTest, HugeBodyFailsInsteadOfFillingMemory) {
    // A single byte over the limit, so the boundary itself is tested and not just some very large
    // size.
    server_.answer("/huge", ScriptedAnswer::text(std::string(platform::kDefaultMaxBodyBytes + 1, 'x')));
    load("/huge");
    EXPECT_EQ(onlyError().domain, "NSURLErrorDomain");
}

TEST_F(XServerCommunicatorTest, CompressionBombFailsInsteadOfFillingMemory) {
    // 64 MiB of one repeated character shrink to very little when compressed. The limit therefore
    // has to count the unpacked bytes; the size on the wire would not stop this body.
    ScriptedAnswer bomb = ScriptedAnswer::text(std::string(64 * 1024 * 1024, '{'));
    bomb.encoding = BodyEncoding::Gzip;
    server_.answer("/bomb", bomb);
    load("/bomb");
    EXPECT_EQ(onlyError().domain, "NSURLErrorDomain");
}

TEST_F(XServerCommunicatorTest, SlowServerEndsWithTheTimeOutError) {
    ScriptedAnswer slow = ScriptedAnswer::json(kHtmlAd);
    // Longer than the 10 seconds a request allows, so the client must give up before the server
    // answers.
    slow.delaySeconds = 30;
    server_.answer("/slow", slow);
    load("/slow");
    EXPECT_EQ(onlyError().domain, "NSURLErrorDomain");
    EXPECT_EQ(onlyError().code, platform::kURLErrorTimedOut);
}

TEST_F(XServerCommunicatorTest, UnsupportedSchemesFailThroughTheDelegate) {
    for (const char* text : {"ftp://127.0.0.1/ad", "file:///etc/passwd"}) {
        const size_t before = delegate_.reports();
        communicator_->loadURL(*Url::parse(text));
        // Although no connection is needed to refuse the scheme, the error arrives later through
        // the loop, unlike the offline error. Callers thus cannot rely on one timing for all
        // failures.
        EXPECT_EQ(delegate_.reports(), before) << "never synchronously: " << text;
        ASSERT_TRUE(waitUntil([&] { return delegate_.reports() > before; })) << text;
        ASSERT_TRUE(delegate_.failures.back()) << text;
        EXPECT_EQ(delegate_.failures.back()->code, platform::kURLErrorUnsupportedURL) << text;
    }
}

TEST_F(XServerCommunicatorTest, FailureIsNotSentToADelegateWithoutTheOperation) {
    RecordingDelegate withoutFailure(false);
    auto communicator = XServerCommunicator::create(withoutFailure.protocol);
    // The offline error is reported during loadURL(), so a wrong call would already have happened
    // when the count is read.
    platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
    communicator->loadURL(url("/ad"));
    EXPECT_EQ(withoutFailure.reports(), 0u);
}

TEST_F(XServerCommunicatorTest, RefusedCookiesAreNotStored) {
    ScriptedAnswer answer = ScriptedAnswer::json(kHtmlAd);
    // The lines cover a foreign domain, an empty name, a missing equals sign, an unreadable date
    // and an oversized name.
    answer.headers = {{"Set-Cookie", "foreign=1; Domain=example.com"},
                      {"Set-Cookie", "=empty"},
                      {"Set-Cookie", "noequals"},
                      {"Set-Cookie", "ok=1; Expires=not a date"},
                      {"Set-Cookie", std::string(8000, 'k') + "=big"}};
    server_.answer("/ad", answer);
    load("/ad");
    // Refusing a cookie costs only that cookie; the ad in the same answer is delivered as usual.
    EXPECT_EQ(onlyAdInfo().adType, "text/html");
    const std::vector<std::string> names = storedCookieNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "foreign"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "ok"), 1) << "an unreadable date leaves a session cookie";
}

TEST_F(XServerCommunicatorTest, RedirectToAnotherHostLeavesTheCookieHeaderBehind) {
    storeOnServerHost({"KTQuid=1"});
    // Both paths lead to the same server, but under another host name, and for cookies the name is
    // what counts.
    server_.answer("/hop", ScriptedAnswer::redirect(server_.urlOnHost("localhost", "/landing")));
    server_.answer("/landing", ScriptedAnswer::json(kHtmlAd));
    load("/hop");
    EXPECT_EQ(onlyAdInfo().httpResponseCode, 200);
    const std::vector<RecordedRequest> landing = server_.requestsTo("/landing");
    ASSERT_EQ(landing.size(), 1u);
    // Cookies for the new host would be acceptable, so the header is searched for the old names
    // instead of being required to be absent.
    EXPECT_FALSE(landing[0].header("Cookie").value_or("").find("KTQuid") != std::string::npos);
    EXPECT_FALSE(landing[0].header("Cookie").value_or("").find("DAPROPS") != std::string::npos);
}

TEST_F(XServerCommunicatorTest, ResponseFromServerFetchesTheBodySynchronously) {
    server_.answer("/doc", ScriptedAnswer::text("<VAST/>"));
    // The body is the return value, so this call blocks until it has arrived. A failure gives an
    // empty result rather than an error.
    EXPECT_EQ(communicator_->responseFromServer(url("/doc")), "<VAST/>");
    EXPECT_FALSE(communicator_->responseFromServer(*Url::parse("ftp://127.0.0.1/doc")));
}

class XServerCommunicatorVASTDocumentTest : public XServerCommunicatorTest {
protected:
    void TearDown() override {
        // The address belongs to the class and the alerts to the application, so both would reach
        // the next test, which expects to start with neither.
        XServerCommunicator::setAlternateVASTURL("");
        platform::AlertView::reset();
        XServerCommunicatorTest::TearDown();
    }
};

TEST_F(XServerCommunicatorVASTDocumentTest, TestDocumentArrivesAsAVideoRecord) {
    server_.answer("/vast.xml", ScriptedAnswer::text("<VAST version=\"2.0\"></VAST>"));
    XServerCommunicator::setAlternateVASTURL(server_.url("/vast.xml"));
    communicator_->VASTResponseFromAlternateURL();
    ASSERT_TRUE(waitUntil([&] { return delegate_.reports() > 0; }));
    // The document comes through the same operation as an ordinary ad, with the body placed in the
    // text field and the type set to text/xml.
    const XAdInfo& info = onlyAdInfo();
    EXPECT_EQ(info.adType, "text/xml");
    EXPECT_EQ(info.text, "<VAST version=\"2.0\"></VAST>");
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

TEST_F(XServerCommunicatorVASTDocumentTest, NoDocumentShowsAnAlertWhoseButtonDismissesTheVideo) {
    int dismissals = 0;
    delegate_.protocol->dismissVastViewController = [&] { ++dismissals; };
    ScriptedAnswer drop;
    drop.dropConnection = true;
    server_.answer("/vast.xml", drop);
    XServerCommunicator::setAlternateVASTURL(server_.url("/vast.xml"));
    communicator_->VASTResponseFromAlternateURL();
    // This failure is never reported to the delegate, so the test waits for the alert and not for
    // a report.
    ASSERT_TRUE(waitUntil([] { return !platform::AlertView::visibleAlerts().empty(); }));
    const auto alert = platform::AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->title(), "No Ads");
    EXPECT_EQ(alert->message(), "Improper Ad Response");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    ASSERT_TRUE(alert->clickButtonAtIndex(0));
    // The click runs the dismiss operation before it returns; until then the video screen is left
    // alone.
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(delegate_.reports(), 0u);
}

TEST_F(XServerCommunicatorVASTDocumentTest, WithoutAnAddressTheAlertIsShown) {
    // No address was set in this test, and the call still has to end in the alert rather than in
    // silence.
    communicator_->VASTResponseFromAlternateURL();
    EXPECT_TRUE(waitUntil([] { return !platform::AlertView::visibleAlerts().empty(); }));
}

}  // namespace
}  // namespace brontalzel::test
