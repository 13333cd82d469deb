/*
 * Pins down what the agent does with each navigation: let the web view load it, hand it to the ad
 * view as a click, or pass a custom link to the delegate. The first tests ask the agent directly,
 * with its flags set by hand, and the next ones call its click routing without any navigation. The
 * last two play taps and navigations through the web view, so that the flags are set and used up
 * in their real order. The tap and refresh marks live in the agent and change with its decisions,
 * so the order of steps matters throughout.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/ui/WebRequest.h"
#include "platform/ui/WebView.h"
#include "richmedia/XWebViewAgentTest.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;

constexpr int kLink = platform::kWebViewNavigationTypeLinkClicked;
constexpr int kForm = platform::kWebViewNavigationTypeFormSubmitted;
constexpr int kOther = platform::kWebViewNavigationTypeOther;

// The main document for navigations that are not its own. A URL that differs from it is how the
// agent can tell a frame's navigation from one that moves the whole page.
constexpr const char* kPage = "http://ads.example/creative/";

class WebViewAgentPolicyTest : public test::WebViewAgentInRecordingAdViewTest {
protected:
    // Goes round the web view, so nothing is loaded and the agent sees exactly the type and main
    // document given. True means the web view may load the URL; false means the agent has stopped
    // it, usually because it was taken as a click.
    bool decide(const std::string& url, const std::string& mainDocument, int navigationType) {
        return agent->webViewShouldStartLoadWithRequest(agentWebView(), platform::WebRequest(url, mainDocument),
                                                        navigationType);
    }
};

struct PolicyCase {
    const char* name;
    const char* url;
    const char* mainDocument;  // none: the navigation is the main document's own
    int navigationType;
    // The two marks as they stand before the decision. A tap is what turns a script's navigation
    // into a click, and a refresh mark excuses one tapped navigation from that.
    bool tapped;
    bool metaRefresh;
    XMobileAdSubType subType;
    bool allows;
    Strings calls;
    Strings delegateHears;
    // The refresh mark after the decision: a tapped navigation uses it up, an untapped one leaves
    // it for later.
    bool metaRefreshAfter;
};

constexpr XMobileAdSubType kBanner = XMobileAdSubTypeRichMediaBanner;

// A clicked link with a lower-case http or https scheme opens in the browser, tapped or not. A
// navigation of type other is a click only if it was tapped, moves the main document, has no
// refresh mark, is not about:blank, and the ad is neither an HTML redirect banner nor a redirect
// interstitial. So a tapped "sms:123" with no main document given goes to sendSMSWithUrl and is
// not loaded, while the same tap followed by a frame load just loads.
TEST_F(WebViewAgentPolicyTest, DecidesEachNavigationByItsRules) {
    const std::vector<PolicyCase> cases = {
        {"first load", kPage, nullptr, kOther, false, false, kBanner, true, {}, {}, false},
        {"clicked https link", "https://ads.example/landing", kPage, kLink, false, false, kBanner, false,
         {"openUrlInBrowser(https://ads.example/landing)"}, {}, false},
        {"clicked http link", "http://ads.example/landing", kPage, kLink, false, false, kBanner, false,
         {"openUrlInBrowser(http://ads.example/landing)"}, {}, false},
        {"clicked link in redirect content", "http://ads.example/landing", kPage, kLink, false, false,
         XMobileAdSubTypeRedirectHTMLBanner, false, {"openUrlInBrowser(http://ads.example/landing)"}, {}, false},
        {"clicked link, scheme in capitals", "HTTP://ads.example/landing", kPage, kLink, false, false, kBanner, true,
         {}, {}, false},
        {"clicked tel link loads in place", "tel:123", kPage, kLink, false, false, kBanner, true, {}, {}, false},
        {"script navigation without a tap", "https://ads.example/landing", nullptr, kOther, false, false, kBanner,
         true, {}, {}, false},
        {"tapped script navigation to sms", "sms:123", nullptr, kOther, true, false, kBanner, false,
         {"sendSMSWithUrl(sms:123)"}, {}, false},
        {"tapped script navigation to the web", "https://ads.example/landing", nullptr, kOther, true, false, kBanner,
         false, {"openUrlInBrowser(https://ads.example/landing)"}, {}, false},
        {"tapped script navigation to an app link", "app://deal?id=1", nullptr, kOther, true, false, kBanner, false,
         {}, {"custom app://deal?id=1"}, false},
        {"tapped frame navigation", "http://ads.example/frame.html", kPage, kOther, true, false, kBanner, true, {}, {},
         false},
        {"tapped navigation of a refreshing page", "http://ads.example/next", nullptr, kOther, true, true, kBanner,
         true, {}, {}, false},
        {"untapped navigation keeps the refresh mark", "http://ads.example/next", nullptr, kOther, false, true,
         kBanner, true, {}, {}, true},
        {"tapped about:blank", "about:blank", nullptr, kOther, true, false, kBanner, true, {}, {}, false},
        {"tapped link to a non-web scheme", "tel:123", nullptr, kLink, true, false, kBanner, true, {}, {}, false},
        {"tapped form submission", "http://ads.example/form", nullptr, kForm, true, false, kBanner, true, {}, {},
         false},
        {"tapped script navigation, HTML redirect banner", "https://ads.example/landing", nullptr, kOther, true, false,
         XMobileAdSubTypeRedirectHTMLBanner, true, {}, {}, false},
        {"tapped script navigation, redirect interstitial", "https://ads.example/landing", nullptr, kOther, true,
         false, XMobileAdSubTypeRedirectInterstitial, true, {}, {}, false},
        {"tapped script navigation, image redirect banner", "https://ads.example/landing", nullptr, kOther, true,
         false, XMobileAdSubTypeRedirectImageBanner, false, {"openUrlInBrowser(https://ads.example/landing)"}, {},
         false},
        // The engine escapes what cannot stand in a URL before anyone sees it.
        {"clicked link with a blank", "http://ads.example/a b", kPage, kLink, false, false, kBanner, false,
         {"openUrlInBrowser(http://ads.example/a%20b)"}, {}, false},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        adView->calls.clear();
        recorder.events.clear();
        adView->subType = c.subType;
        // Both marks are set for every case, because the decision before may have cleared them and
        // a leftover would change the next outcome.
        agent->setUserTappedWebView(c.tapped);
        agent->setIsMetaRefreshExist(c.metaRefresh);

        // Without a main document the URL stands in for it, which makes the navigation the page's
        // own.
        EXPECT_EQ(decide(c.url, c.mainDocument ? c.mainDocument : c.url, c.navigationType), c.allows);
        EXPECT_EQ(adView->calls, c.calls);
        EXPECT_EQ(recorder.events, c.delegateHears);
        // The clicked web links in the table start without a tap, since such a link leaves an
        // earlier tap standing. The other cases that start with one must have it cleared, even
        // where the navigation simply loads.
        EXPECT_FALSE(agent->userTappedWebView()) << "a tap counts for one navigation at most";
        EXPECT_EQ(agent->isMetaRefreshExist(), c.metaRefreshAfter);
    }
}

TEST_F(WebViewAgentPolicyTest, ATapSurvivesOnlyCommandsAndClickedLinks) {
    agent->setUserTappedWebView(true);
    // A command is never loaded, so the answer is false, and it must not use up the tap: an ad may
    // send commands between the user's touch and the navigation that touch caused.
    EXPECT_FALSE(decide("mraid://updateCurrentPosition", "mraid://updateCurrentPosition", kOther));
    EXPECT_FALSE(decide("https://ads.example/landing", kPage, kLink));
    EXPECT_TRUE(agent->userTappedWebView());
    EXPECT_TRUE(decide("http://ads.example/frame.html", kPage, kOther));
    EXPECT_FALSE(agent->userTappedWebView());
}

struct ClickCase {
    const char* url;  // none: no URL
    // Whether the ad view has a slot configuration. It matters only for URLs the routing does not
    // take: with one they go to the browser, without one they are dropped.
    bool slotSettings;
    Strings calls;
    Strings delegateHears;
    bool taken;
};

TEST_F(WebViewAgentPolicyTest, RoutesEachClickByItsSchemeOrPrefix) {
    const std::vector<ClickCase> cases = {
        {"tel:123", true, {"openDiallerWithUrl(tel:123)"}, {}, true},
        {"sms:123,456", true, {"sendSMSWithUrl(sms:123,456)"}, {}, true},
        {"mailto:a@b.example?subject=Hi", true, {"sendEmailWithUrl(mailto:a@b.example?subject=Hi)"}, {}, true},
        {"facetime:someone@b.example", true, {"makeFaceTimeCallWithUrl(facetime:someone@b.example)"}, {}, true},
        {"https://itunes.apple.com/app/id123", false, {"openUrlInBrowser(https://itunes.apple.com/app/id123)"}, {},
         true},
        {"http://itunes.apple.com/app/id123", false, {"openUrlInBrowser(http://itunes.apple.com/app/id123)"}, {},
         true},
        {"https://apps.apple.com/app/id123", false, {"openUrlInBrowser(https://apps.apple.com/app/id123)"}, {}, true},
        {"app://deal", true, {}, {"custom app://deal"}, true},
        // Prefixes and the custom scheme are case-sensitive.
        {"APP://deal", true, {"openUrlInBrowser(APP://deal)"}, {}, false},
        {"TEL:123", true, {"openUrlInBrowser(TEL:123)"}, {}, false},
        {"https://itunes.apple.com.example/app", false, {}, {}, false},
        {"https://ads.example/landing", true, {"openUrlInBrowser(https://ads.example/landing)"}, {}, false},
        {"https://ads.example/landing", false, {}, {}, false},
        {nullptr, true, {"openUrlInBrowser(none)"}, {}, false},
        {nullptr, false, {}, {}, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(std::string(c.url ? c.url : "(none)") + (c.slotSettings ? " with" : " without") + " settings");
        adView->calls.clear();
        recorder.events.clear();
        adView->slot = c.slotSettings ? XAdSlotConfiguration::create() : nullptr;
        const std::optional<platform::Url> url = c.url ? platform::Url::parse(c.url) : std::nullopt;
        // Guards the table: a URL that failed to parse would otherwise quietly be tested as the
        // case without a URL.
        ASSERT_EQ(url.has_value(), c.url != nullptr);

        EXPECT_EQ(agent->handleClickCommandsWithUrl(url), c.taken);
        EXPECT_EQ(agent->customURLArray(), Strings{"app"});
        // Cleared again so that only what openUrl causes is compared. Anything done by the direct
        // call above would otherwise be counted a second time.
        adView->calls.clear();
        recorder.events.clear();
        agent->openUrl(url);
        EXPECT_EQ(adView->calls, c.calls);
        EXPECT_EQ(recorder.events, c.delegateHears);
    }
}

// Phone, store and web links are carried out by the ad view, so without one they count as not
// taken and openUrl does nothing. A custom link goes to the delegate and needs no ad view.
TEST_F(WebViewAgentPolicyTest, WithoutAnAdViewOnlyCustomLinksAreHandled) {
    agent->setXadViewInstance({});
    for (const char* url : {"tel:123", "https://itunes.apple.com/app/id1", "https://ads.example/landing"}) {
        EXPECT_FALSE(agent->handleClickCommandsWithUrl(platform::Url::parse(url))) << url;
        agent->openUrl(platform::Url::parse(url));
    }
    agent->openUrl(platform::Url::parse("app://deal"));
    EXPECT_TRUE(adView->calls.empty());
    EXPECT_EQ(recorder.events, Strings{"custom app://deal"});
}

TEST_F(WebViewAgentPolicyTest, DropsAnAppLinkTheDelegateCannotHear) {
    recorder.hearCustomLinks(false);
    // The link still counts as taken although nobody hears it, which keeps openUrl from falling
    // back to the browser with it.
    EXPECT_TRUE(agent->handleClickCommandsWithUrl(platform::Url::parse("app://deal")));
    agent->openUrl(platform::Url::parse("app://deal"));
    EXPECT_TRUE(adView->calls.empty());
    EXPECT_TRUE(recorder.events.empty());
}

// The page's part played through the web view: taps, links and scripts.
TEST_F(WebViewAgentPolicyTest, ATapThenAScriptMovingThePageIsAClick) {
    load(std::string("<div>ad</div>"));
    const std::shared_ptr<platform::WebView> webView = agentWebView();
    // Has to follow the load, because loading replaces the agent's ad view with the one passed
    // along. Only the recording one shows the calls checked below.
    agent->setXadViewInstance(adView);
    recorder.events.clear();

    // Without a tap the script's navigation loads inside the ad.
    EXPECT_TRUE(webView->navigate("https://ads.example/script", kOther));
    platform::RunLoop::main().drain();
    EXPECT_TRUE(adView->calls.empty());

    ASSERT_TRUE(webView->tapPage());
    EXPECT_TRUE(agent->userTappedWebView());
    // Refused by the web view because the agent took it as a click, and the tap is spent by it, so
    // the next script navigation counts as untapped again.
    EXPECT_FALSE(webView->navigate("sms:123", kOther));
    platform::RunLoop::main().drain();
    EXPECT_EQ(adView->calls, Strings{"sendSMSWithUrl(sms:123)"});
    EXPECT_FALSE(agent->userTappedWebView());

    // The same navigation again, without a new tap, is no click.
    adView->calls.clear();
    EXPECT_TRUE(webView->navigate("https://ads.example/script", kOther));
    platform::RunLoop::main().drain();
    EXPECT_TRUE(adView->calls.empty());

    // A tapped frame navigation loads and spends the tap.
    ASSERT_TRUE(webView->tapPage());
    EXPECT_TRUE(webView->navigate("http://ads.example/frame.html", kOther, false));
    platform::RunLoop::main().drain();
    EXPECT_FALSE(agent->userTappedWebView());
    EXPECT_TRUE(adView->calls.empty());
}

TEST_F(WebViewAgentPolicyTest, LetsAMetaRefreshThroughOnceAfterATap) {
    load(std::string("<meta http-equiv=\"refresh\" content=\"1; url=http://ads.example/next\"><div>ad</div>"));
    const std::shared_ptr<platform::WebView> webView = agentWebView();
    agent->setXadViewInstance(adView);
    // The mark comes from the refresh tag found in the loaded page. Without it the first tapped
    // navigation below would be a click and the test would show nothing.
    ASSERT_TRUE(agent->isMetaRefreshExist());

    ASSERT_TRUE(webView->tapPage());
    // Keeps the navigation that is let through from finishing, so no newly loaded page comes
    // between the two taps.
    webView->setAutomaticallyFinishesLoads(false);
    EXPECT_TRUE(webView->navigate("http://ads.example/next", kOther));
    EXPECT_FALSE(agent->isMetaRefreshExist());
    EXPECT_TRUE(adView->calls.empty());

    ASSERT_TRUE(webView->tapPage());
    // Same type and same tap as before, but the mark is gone, so this one is a click and opens in
    // the browser.
    EXPECT_FALSE(webView->navigate("http://ads.example/elsewhere", kOther));
    EXPECT_EQ(adView->calls, Strings{"openUrlInBrowser(http://ads.example/elsewhere)"});
}

}  // namespace
}  // namespace brontalzel
