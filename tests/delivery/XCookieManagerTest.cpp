/*
 * Checks both directions of cookie handling: building the Cookie header of an outgoing request and
 * storing the cookies of an answer. The header is made of the stored cookies that fit the request
 * URL, filtered when child privacy is on, with a DAPROPS cookie describing the screen added at the
 * end. The tests share the process-wide cookie storage and main screen, so they set up what they
 * need through those before calling the manager. Log lines serve as evidence of whether a step was
 * carried out or skipped.
 */
#include "delivery/DeliveryNetworkTest.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XCookieManager.h"
#include "platform/foundation/Url.h"
#include "platform/net/CookieStorage.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using platform::CookieStorage;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::Url;

class XCookieManagerTest : public DeliveryNetworkTest {
protected:
    static void store(const std::vector<std::string>& setCookieLines, const std::string& url) {
        CookieStorage::shared().setCookiesFromHeaders(setCookieLines, *Url::parse(url));
    }

    static std::shared_ptr<XAdSlotConfiguration> slot(bool childPrivacy) {
        auto configuration = XAdSlotConfiguration::create();
        configuration->COPPAPermissions = childPrivacy;
        return configuration;
    }

    // The domain name is taken from the same text as the request, so a URL without a host passes
    // on no usable domain. The User-Agent is set first to let tests see that attaching cookies
    // leaves other headers alone.
    static HttpRequest attached(const std::shared_ptr<XCookieManager>& manager, const std::string& url) {
        HttpRequest request(url);
        request.headers.set("User-Agent", kTestUserAgent);
        manager->attachCookiesToHeaderWithRequest(&request, Url::parseReference(url)->host());
        return request;
    }
};

struct FractionCase {
    float width;
    float height;
    const char* ratio;
};

class XCookieManagerFractionTest : public XCookieManagerTest, public ::testing::WithParamInterface<FractionCase> {};

// Both sides are divided by a common divisor and written as whole numbers: 414 by 736 share 46,
// which gives 9/16. Sides with no common divisor above 1, such as 375 by 667, stay as they are.
TEST_P(XCookieManagerFractionTest, AspectRatioComesFromTheDivisorSearch) {
    EXPECT_EQ(XCookieManager::getFractionsWithWidth(GetParam().width, GetParam().height), GetParam().ratio);
}

// For 320 by 320 and 320 by 640 the divisor used is 160, not 320, hence 2/2 and 2/4 instead of 1/1
// and 1/2. With 320.5 by 480 the search sees 320 and finds 160; 320.5 / 160 is just over 2 and is
// cut to 2. A zero side must not lead to a division by zero.
INSTANTIATE_TEST_SUITE_P(
    ScreenSizes, XCookieManagerFractionTest,
    ::testing::Values(FractionCase{320, 480, "2/3"}, FractionCase{320, 568, "40/71"},
                      FractionCase{375, 667, "375/667"}, FractionCase{414, 736, "9/16"},
                      FractionCase{768, 1024, "3/4"}, FractionCase{480, 320, "3/2"},
                      // A side that divides the other whole is not found as the divisor.
                      FractionCase{320, 320, "2/2"}, FractionCase{320, 640, "2/4"}, FractionCase{1, 1, "1/1"},
                      FractionCase{2, 4, "1/2"}, FractionCase{3, 9, "3/9"},
                      // Fractions of a point are cut off for the search but not for the division.
                      FractionCase{320.5f, 480, "2/3"}, FractionCase{0, 0, "0/0"}, FractionCase{0, 480, "0/480"}));

// Converting NaN, infinity or 1e20 to an integer type is undefined in C++, so such sizes must be
// caught before the conversion. Only the slash is checked, which leaves the exact text for these
// sizes open.
TEST_F(XCookieManagerTest, DegenerateScreenSizesGiveATextWithoutCrashing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const auto& [width, height] : std::vector<std::pair<float, float>>{
             {nan, 480}, {320, nan}, {infinity, 480}, {-320, -480}, {-2, 4}, {1e20f, 1e20f}}) {
        const std::string ratio = XCookieManager::getFractionsWithWidth(width, height);
        EXPECT_NE(ratio.find('/'), std::string::npos) << width << " by " << height;
    }
}

struct ScaleCase {
    std::optional<double> scale;
    const char* ratio;
};

class XCookieManagerScaleTest : public XCookieManagerTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(XCookieManagerScaleTest, PixelRatioIsTheScaleTruncated) {
    // The conversion is tested on its own first, since a missing scale or NaN can't be put into
    // the screen. Finite scales are then checked again through the screen's own value.
    EXPECT_EQ(XCookieManager::devicePixelRatioForScale(GetParam().scale), GetParam().ratio);
    if (GetParam().scale && std::isfinite(*GetParam().scale)) {  // the screen takes only real scales
        platform::Screen::mainScreen().setScale(*GetParam().scale);
        EXPECT_EQ(XCookieManager::getDevicePixelRatio(), GetParam().ratio);
    }
}

// Scales are cut and not rounded, so 2.9999 gives 2. A missing scale counts as 2, NaN gives 0, and
// 1e10 is held at the largest 32-bit int, 2147483647.
INSTANTIATE_TEST_SUITE_P(Scales, XCookieManagerScaleTest,
                         ::testing::Values(ScaleCase{2.0, "2"}, ScaleCase{1.5, "1"}, ScaleCase{3.0, "3"},
                                           ScaleCase{1.0, "1"}, ScaleCase{2.9999, "2"}, ScaleCase{std::nullopt, "2"},
                                           ScaleCase{std::nan(""), "0"},
                                           ScaleCase{1e10, "2147483647"}));

TEST_F(XCookieManagerTest, DapropsCarriesTheScreenForTheRequestHost) {
    platform::Screen::mainScreen().setBounds({0, 0, 320, 480});
    platform::Screen::mainScreen().setScale(2.0);
    const auto cookie = XCookieManager::create()->DAPROPSCookieWithDomainName("ads.example.com");
    // An assertion, because the lines below dereference the optional.
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->name, "DAPROPS");
    // The scale 2.0 becomes 2, and 320 by 480 divided by 160 becomes 2/3. The fields are joined by
    // a bar, each with its name before a colon.
    EXPECT_EQ(cookie->value, "sdevicePixelRatio:2|sdeviceAspectRatio:2/3|sjs.deviceOrientation:1");
    EXPECT_EQ(cookie->domain, "ads.example.com");
    EXPECT_EQ(cookie->path, "/");
    EXPECT_TRUE(cookie->isSessionOnly());
    EXPECT_TRUE(CookieStorage::shared().allCookies().empty()) << "DAPROPS is never stored";
}

// A missing domain and an empty one are treated alike: no cookie is made, rather than one with an
// empty domain.
TEST_F(XCookieManagerTest, DapropsNeedsADomain) {
    EXPECT_FALSE(XCookieManager::create()->DAPROPSCookieWithDomainName(std::nullopt));
    EXPECT_FALSE(XCookieManager::create()->DAPROPSCookieWithDomainName(""));
}

TEST_F(XCookieManagerTest, WithoutChildPrivacyEveryStoredCookieGoesFirstAndDapropsLast) {
    store({"sid=1", "KTQa=2"}, "http://ads.example.com/");
    store({"deep=3; Path=/ad"}, "http://ads.example.com/ad/x");
    // A manager without a slot and one whose slot has child privacy off must produce the same
    // header.
    for (const auto& manager : {XCookieManager::create(), XCookieManager::create(slot(false))}) {
        const HttpRequest request = attached(manager, "http://ads.example.com/ad/sdk");
        // deep=3 was stored last but goes first, because cookies with a longer path (/ad against
        // /) are sent ahead. The two with equal paths keep the order in which they were stored.
        EXPECT_EQ(request.headers.value("Cookie"),
                  std::string("deep=3; sid=1; KTQa=2; DAPROPS=") + kDefaultDaprops);
        EXPECT_EQ(request.headers.value("User-Agent"), kTestUserAgent);
    }
}

TEST_F(XCookieManagerTest, ChildPrivacyKeepsOnlyTheAdServersOwnCookiesInAnyCase) {
    // The name has to begin with KTQ in any letter case. XKTQ merely contains it and is held back
    // along with sid.
    store({"ktqLower=1", "sid=2", "KtQMixed=3", "XKTQ=4", "KTQ=5"}, "http://ads.example.com/");
    const HttpRequest request = attached(XCookieManager::create(slot(true)), "http://ads.example.com/x");
    EXPECT_EQ(request.headers.value("Cookie"), std::string("ktqLower=1; KtQMixed=3; KTQ=5; DAPROPS=") + kDefaultDaprops);
}

TEST_F(XCookieManagerTest, ChildPrivacyIsReadFromTheSharedSlotAtEachRequest) {
    store({"sid=2"}, "http://ads.example.com/");
    auto configuration = slot(false);
    auto manager = XCookieManager::create(configuration);
    // The flag is changed after the manager was created. The manager must therefore keep the
    // shared slot and read it at each request; a copy of the flag taken at creation would still
    // let sid=2 through.
    configuration->COPPAPermissions = true;
    EXPECT_EQ(attached(manager, "http://ads.example.com/").headers.value("Cookie"),
              std::string("DAPROPS=") + kDefaultDaprops);
}

TEST_F(XCookieManagerTest, OnlyCookiesForTheRequestUrlAreSent) {
    // Two cookies are left out for different reasons: other=1 belongs to another host, and
    // secure=1 may not travel over plain http although its host matches.
    store({"other=1"}, "http://other.example.com/");
    store({"secure=1; Secure"}, "https://ads.example.com/");
    store({"mine=1"}, "http://ads.example.com/");
    EXPECT_EQ(attached(XCookieManager::create(), "http://ads.example.com/").headers.value("Cookie"),
              std::string("mine=1; DAPROPS=") + kDefaultDaprops);
}

TEST_F(XCookieManagerTest, RequestWithoutHostGetsNoCookieHeaderAtAll) {
    store({"sid=1"}, "http://ads.example.com/");
    // Without a scheme, "ads.example.com/x" is a relative path and not a host. In all three cases
    // even DAPROPS is left out, so the header is absent and not just empty.
    for (const char* url : {"(null)", "/relative/path", "ads.example.com/x"}) {
        const HttpRequest request = attached(XCookieManager::create(), url);
        EXPECT_FALSE(request.headers.contains("Cookie")) << url;
        EXPECT_EQ(request.headers.value("User-Agent"), kTestUserAgent) << url;
    }
    EXPECT_FALSE(hasSystemLine("\n\nDaprops cookies attached"));
}

TEST_F(XCookieManagerTest, DomainNameGivenDecidesWhetherTheHeaderIsSet) {
    HttpRequest request("http://ads.example.com/");
    // The request URL has a perfectly good host, yet no header is set: the argument decides, and
    // the manager doesn't fall back on the URL.
    XCookieManager::create()->attachCookiesToHeaderWithRequest(&request, std::nullopt);
    EXPECT_FALSE(request.headers.contains("Cookie"));
    XCookieManager::create()->attachCookiesToHeaderWithRequest(nullptr, "ads.example.com");  // nothing to do
}

TEST_F(XCookieManagerTest, AttachingReplacesAnEarlierCookieHeaderAndLogsIt) {
    HttpRequest request("http://ads.example.com/");
    request.headers.set("Cookie", "stale=1");
    request.headers.set("Accept", "*/*");
    XCookieManager::create()->attachCookiesToHeaderWithRequest(&request, "ads.example.com");
    // The list holds exactly one value, so the old header was replaced and not joined by a second
    // one. stale=1 is lost because it was never in the cookie storage.
    EXPECT_EQ(request.headers.values("Cookie"), std::vector<std::string>{std::string("DAPROPS=") + kDefaultDaprops});
    EXPECT_EQ(request.headers.value("Accept"), "*/*");
    EXPECT_TRUE(hasSystemLine("\n\nDaprops cookies attached"));
}

TEST_F(XCookieManagerTest, DebugLinesTraceTheAttachment) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    // The child privacy slot is what makes the Coppa line read 1. The returned request is ignored,
    // as this test looks only at the debug texts.
    attached(XCookieManager::create(slot(true)), "http://ads.example.com/p");
    EXPECT_TRUE(hasDebugText("\n\nRequest URL: http://ads.example.com/p\n"));
    EXPECT_TRUE(hasDebugText("\n\nCoppa: 1\n"));
    EXPECT_TRUE(hasDebugText("\n\nPreparing white cookies\n"));
    EXPECT_TRUE(hasDebugText(std::string("Daprops: ") + kDefaultDaprops + "\n"));
    EXPECT_TRUE(hasDebugText("\n\nattached all cookies to request headers\n"));
}

// Builds an answer as if it came from the given URL, which decides what domains its cookies may
// claim. cookiesStored is left at its default.
HttpResponse answerFrom(const std::string& url, const std::vector<std::string>& setCookieLines) {
    HttpResponse response;
    response.statusCode = 200;
    response.url = url;
    // add keeps one header per cookie, where set would leave just the last line.
    for (const std::string& line : setCookieLines) response.headers.add("Set-Cookie", line);
    response.body = "";
    return response;
}

TEST_F(XCookieManagerTest, PersistingStoresWhatTheRulesAccept) {
    const HttpResponse response = answerFrom(
        "http://ads.example.com/ad",
        {"KTQsession=abc; Path=/", "kept=1; Max-Age=3600", "foreign=1; Domain=elsewhere.org", "suffix=1; Domain=com",
         "=novalue", "broken", "parent=1; Domain=example.com"});
    XCookieManager::create()->persistCookies(&response);
    // Four lines are refused: foreign names an unrelated domain, suffix claims all of com,
    // "=novalue" has no name and "broken" has no equals sign. parent is accepted because
    // example.com is a parent domain of the answering host.
    EXPECT_EQ(storedCookieNames(), (std::vector<std::string>{"KTQsession", "kept", "parent"}));
    EXPECT_TRUE(hasSystemLine("\n\nPersisting Cookies"));
}

TEST_F(XCookieManagerTest, PersistingAnExpiredCookieDeletesTheStoredOne) {
    store({"sid=1; Max-Age=3600"}, "http://ads.example.com/");
    // Max-Age=0 means already expired. Such a cookie is not stored, and it removes the stored one
    // with the same name, domain and path.
    const HttpResponse response = answerFrom("http://ads.example.com/", {"sid=gone; Max-Age=0"});
    XCookieManager::create()->persistCookies(&response);
    EXPECT_TRUE(storedCookieNames().empty());
}

TEST_F(XCookieManagerTest, NoHttpAnswerStoresNothing) {
    // The ftp URL shows that having a host isn't enough; the scheme has to be an HTTP one. The
    // other texts have no host at all.
    for (const char* url : {"file:///tmp/ad.json", "ftp://ads.example.com/ad", "(null)", ""}) {
        const HttpResponse response = answerFrom(url, {"sid=1"});
        XCookieManager::create()->persistCookies(&response);
    }
    XCookieManager::create()->persistCookies(nullptr);
    EXPECT_TRUE(storedCookieNames().empty());
    // The log line is missing too, so these answers are turned away before persisting begins.
    EXPECT_FALSE(hasSystemLine("\n\nPersisting Cookies"));
}

// The client stores every answer's cookies on its worker as the answer
// arrives; the completion's second pass must not store them again (with a
// full store each pass rewrote the whole file on the main thread).
TEST_F(XCookieManagerTest, AnAnswerTheClientHasStoredIsNotStoredAgain) {
    HttpResponse response = answerFrom("http://ads.example.com/ad", {"sid=1; Max-Age=3600"});
    response.cookiesStored = true;
    XCookieManager::create()->persistCookies(&response);
    EXPECT_TRUE(storedCookieNames().empty());
    // The line is logged even though nothing was stored, so it can't be taken as proof that
    // cookies were written.
    EXPECT_TRUE(hasSystemLine("\n\nPersisting Cookies"));

    response.cookiesStored = false;
    XCookieManager::create()->persistCookies(&response);
    // The same answer is stored once the flag is cleared, which shows that the flag alone held it
    // back and the cookie itself was acceptable.
    EXPECT_EQ(storedCookieNames(), (std::vector<std::string>{"sid"}));
}

}  // namespace
}  // namespace brontalzel::test
