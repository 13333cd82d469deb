/*
 * Runs ad responses through the renderer and checks what the ad view then shows, what the delegate
 * hears and when the impression is requested. An image becomes a banner and its impression goes
 * out at the hand-off, whereas an HTML page gets a web view agent and its impression waits until
 * the page has finished and the host has agreed. Both ask for the refresh decision at the
 * hand-off, before the content has loaded. The last tests cover the relays that carry the
 * callbacks of banners, agents and video views to the manager, including what they do once that
 * manager is gone.
 */
#include "views/XAdViewRendererTest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "delivery/XAdError.h"
#include "platform/ui/WebView.h"
#include "richmedia/WebViewAgentDelegate.h"
#include "richmedia/XWebViewAgent.h"
#include "vast/XVASTVidoeViewDelegate.h"
#include "views/XAdManagerSeam.h"
#include "views/XMRAIDBannerView.h"
#include "views/XMRAIDBannerViewDelegate.h"

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

// Without the environment variable the folder is found from this source file: two parents up from
// tests/views/XAdViewRendererTest.cpp is tests, and "fixtures" is added to that. A missing file
// records a test failure but does not stop the test, which then goes on with an empty string.
std::string pngFixture() {
    const char* root = std::getenv("BRONTALZEL_FIXTURES");
    const std::filesystem::path folder =
        root ? std::filesystem::path(root) : std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures";
    std::ifstream in(folder / "images" / "banner-640x100.png", std::ios::binary);
    EXPECT_TRUE(in) << "missing image fixture";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class XAdViewRendererImageTest : public XAdViewRendererTest {
protected:
    // The base set-up has to run first, because the server and the ad view used here belong to the
    // base fixture.
    void SetUp() override {
        XAdViewRendererTest::SetUp();
        ScriptedAnswer image = ScriptedAnswer::text(pngFixture());
        image.contentType = "image/png";
        server->answer("/b.png", image);
        adView->addSubview(platform::View::create());  // what the view showed before
    }
    // The path picks the outcome: "/b.png" is the image scripted in SetUp, while a path that was
    // not scripted gets an error page. The impression goes to the same test server so that its
    // hits can be counted.
    void dispatchImage(const std::string& path) {
        dispatch({{"AdType", "image/png"},
                  {"FileUrl", at(path)},
                  {"ClkUrl", "http://click.example/c"},
                  {"ImpUrl", at("/imp")}});
    }
};

TEST_F(XAdViewRendererImageTest, BannerOfTheViewsSizeReplacesWhatWasShownAndReportsItsLoad) {
    slot->scalingAllowed = true;
    dispatchImage("/b.png");

    // One subview means that the plain view added in SetUp was removed, not covered by the banner.
    ASSERT_EQ(adView->subviews().size(), 1u);
    const auto banners = shown<XMRAIDBannerView>();
    ASSERT_EQ(banners.size(), 1u);
    const auto& banner = banners[0];
    EXPECT_EQ(banner->frame(), platform::Rect(0, 0, 320, 50));
    EXPECT_TRUE(banner->isScalingAllowed());
    ASSERT_TRUE(banner->clickThroughUrl());
    EXPECT_EQ(banner->clickThroughUrl()->absoluteString(), "http://click.example/c");
    EXPECT_EQ(banner->delegate(), renderer->relays().bannerViewDelegate());
    EXPECT_EQ(adView->mobileAdSubTypes(), XMobileAdSubTypeImage);
    EXPECT_EQ(delegate->relays, Strings{"refreshAd"}) << "the refresh decision comes at the hand-off";

    // The image comes over HTTP, so its load is reported only after the loop has run for a while;
    // the checks above hold before that.
    ASSERT_TRUE(waitUntil([&] { return relayed("adManagerDidLoad"); }));
    EXPECT_EQ(delegate->relays, (Strings{"refreshAd", "adManagerDidLoad"}));
    EXPECT_EQ(banner->xAdViewInstance(), adView);
    EXPECT_TRUE(delegate->reports.empty());
    EXPECT_EQ(hits("/imp"), 1u);
}

// For an image the impression does not depend on the outcome: it is requested at the hand-off, so
// one hit is counted although the image never loads and adManagerDidLoad is never relayed.
TEST_F(XAdViewRendererImageTest, FailedImageIsReportedAndItsImpressionWasFiredAtTheHandOff) {
    dispatchImage("/missing.png");  // a 404 page, no image
    ASSERT_TRUE(waitUntil([&] { return !delegate->reports.empty(); }));
    ASSERT_EQ(delegate->errors.size(), 1u);
    ASSERT_TRUE(delegate->errors[0]);
    EXPECT_EQ(delegate->errors[0]->code, XAdErrorCodeInvalidImageData);
    EXPECT_FALSE(relayed("adManagerDidLoad"));
    EXPECT_EQ(hits("/imp"), 1u);
}

TEST_F(XAdViewRendererImageTest, WithoutAnAdViewNothingIsShownOrRefreshed) {
    manager->setAdView({});
    dispatchImage("/b.png");
    // The one subview is the plain view from SetUp, which stays because nothing replaces it.
    EXPECT_EQ(adView->subviews().size(), 1u);
    EXPECT_TRUE(delegate->relays.empty());
    EXPECT_EQ(hits("/b.png"), 0u);
}

class XAdViewRendererHtmlTest : public XAdViewRendererTest {
protected:
    void dispatchHtml(const std::string& text = "<div>ad</div>") {
        dispatch({{"AdType", "text/html"}, {"Text", text}, {"ImpUrl", at("/imp")}});
    }
    // Returns null both for no agent and for more than one, so a test that asserts the result also
    // proves that a replaced agent is gone.
    std::shared_ptr<XWebViewAgent> agent() const {
        const auto agents = shown<XWebViewAgent>();
        return agents.size() == 1 ? agents[0] : nullptr;
    }
    // Looks only at direct subviews, because an accepted web view is placed in the ad view itself,
    // next to its agent.
    bool showsWebView(const std::shared_ptr<platform::WebView>& webView) const {
        const auto& views = adView->subviews();
        return std::find(views.begin(), views.end(), webView) != views.end();
    }
};

// Shows the order in two steps. The dispatch adds only the agent and relays refreshAd; once the
// page finishes, the host is asked with the web view, and only its consent adds that view, fires
// the impression and relays adManagerDidLoad.
TEST_F(XAdViewRendererHtmlTest, PageIsShownAndItsImpressionFiredOnlyOnceTheHostAllowsIt) {
    dispatchHtml();
    const auto shownAgent = agent();
    ASSERT_TRUE(shownAgent);
    EXPECT_EQ(adView->subviews().size(), 1u);
    EXPECT_EQ(shownAgent->frame(), platform::Rect(0, 0, 320, 50));
    EXPECT_EQ(shownAgent->delegate(), renderer->relays().webViewAgentDelegate());
    EXPECT_EQ(shownAgent->xadViewInstance(), adView);
    EXPECT_EQ(adView->mobileAdSubTypes(), XMobileAdSubTypeRichMediaBanner);
    EXPECT_EQ(delegate->relays, Strings{"refreshAd"});
    EXPECT_EQ(platform::HttpClient::shared().loadsInFlight(), 0u) << "no impression before the page is rendered";

    platform::RunLoop::main().drain();  // the page finishes loading
    EXPECT_EQ(delegate->relays, (Strings{"refreshAd", "adManagerWebViewDidFinishRender", "adManagerDidLoad"}));
    // The host must be offered the very web view that is shown afterwards.
    EXPECT_EQ(delegate->webViews, std::vector<XAdManagerDelegate::WebViewPtr>{shownAgent->webView()});
    EXPECT_TRUE(showsWebView(shownAgent->webView()));
    EXPECT_EQ(hits("/imp"), 1u);
    EXPECT_TRUE(delegate->reports.empty());
}

TEST_F(XAdViewRendererHtmlTest, RefusedPageFailsWith1007AndFiresNothing) {
    // This is the delegate's answer when it is asked whether the finished page may be shown. It is
    // set before the dispatch and takes effect only when the loop is drained.
    delegate->renderAnswer = false;
    dispatchHtml();
    const auto shownAgent = agent();
    ASSERT_TRUE(shownAgent);
    platform::RunLoop::main().drain();
    EXPECT_EQ(delegate->reports,
              Strings{"fail com.BrontalZel.BrontalZelSDK 1007 Rendering of ad interrupted by publisher."});
    EXPECT_FALSE(relayed("adManagerDidLoad"));
    EXPECT_FALSE(showsWebView(shownAgent->webView()));
    EXPECT_EQ(hits("/imp"), 0u);
}

TEST_F(XAdViewRendererHtmlTest, NextPageReplacesThePageShown) {
    dispatchHtml("<p>one</p>");
    // Draining lets the first page be accepted, so the ad view holds two subviews, the agent and
    // its web view, before the next page arrives.
    platform::RunLoop::main().drain();
    const auto first = agent();
    ASSERT_TRUE(first);
    dispatchHtml("<p>two</p>");
    const auto second = agent();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(adView->subviews().size(), 1u) << "the first agent and its web view are gone";
}

// Markup that refers to empty.gif stands for no ad. It is reported as error 1002 during the
// dispatch itself, before an agent is made, so the loop need not run.
TEST_F(XAdViewRendererHtmlTest, EmptyMarkerMakesNoAgent) {
    dispatchHtml("<a href=\"http://s/c\"><img src=\"http://s/default/empty.gif\"></a>");
    EXPECT_FALSE(agent());
    EXPECT_EQ(delegate->reports, Strings{"fail com.BrontalZel.BrontalZelSDK 1002 empty.gif file response received."});
    EXPECT_EQ(hits("/imp"), 0u);
}

// An instream page is not rendered here, so the impression is not requested either. It is appended
// to the markup as a 1 by 1 image, which leaves the request to whoever displays the text.
TEST_F(XAdViewRendererHtmlTest, InstreamHtmlGoesToTheHostAndNothingIsShown) {
    slot->instreamHTMLAd = true;
    dispatchHtml("<p>i</p>");
    EXPECT_TRUE(adView->subviews().empty());
    EXPECT_EQ(delegate->reports,
              Strings{"instream <p>i</p> <img src=\"" + at("/imp") + "\" width=\"1\" height=\"1\" alt=\"\" />"});
    EXPECT_EQ(hits("/imp"), 0u);
}

// The two managers share one ad view and one delegate, so the recorded sender is what tells them
// apart: a callback through the first renderer's relays must name the first manager.
TEST_F(XAdViewRendererTest, StandardSeamGivesEveryManagerItsOwnRenderer) {
    const auto& seam = XAdManagerSeam::standard();
    const auto first = seam->makeAdManager(adView, delegate->protocol);
    const auto second = seam->makeAdManager(adView, delegate->protocol);
    const auto firstRenderer = std::dynamic_pointer_cast<XAdViewRenderer>(first->renderer());
    ASSERT_TRUE(firstRenderer);
    EXPECT_NE(first->renderer(), second->renderer());

    // Its relays reach that manager.
    firstRenderer->relays().videoViewDelegate()->vastVideoViewDidFinishQuartile(nullptr, 2);
    EXPECT_EQ(delegate->relays, Strings{"adManagerDidFinishQuartile 2"});
    EXPECT_EQ(delegate->managers, std::vector<const XAdManager*>{first.get()});
}

TEST_F(XAdViewRendererTest, RelaysAnswerEveryOperationTheManagerImplements) {
    const XAdManagerRelays& relays = renderer->relays();
    // Each operation is an optional callback that is false while unset, so joining them with &&
    // proves that all of them are filled in.
    const XVASTVidoeViewDelegate& video = *relays.videoViewDelegate();
    EXPECT_TRUE(video.dismissVastViewController && video.dismissVastViewControllerOnMemoryWarning &&
                video.vastVideoAdDidLoad && video.vastVideoViewDidClickVideoWithURL &&
                video.vastVideoViewDismissOnMemoryWarning && video.prerollDidFinishWithPlayer &&
                video.vastVideoViewDidPauseVideo && video.vastVideoViewDidResume && video.vastVideoViewDidSkipVideo &&
                video.vastVideoViewDidFinishQuartile && video.VASTVideoViewDidEnterFullScreen &&
                video.VASTVideoViewDidExitFullScreen && video.vastVideoViewDidRewind &&
                video.vastVideoViewWillOpenInAppBrowser && video.vastVideoViewWillLeaveApplication &&
                video.vastVideoViewDidCloseInAppBrowser && video.playerDidFinishWithErrorWithPlayer);
    const WebViewAgentDelegate& agent = *relays.webViewAgentDelegate();
    EXPECT_TRUE(agent.webViewAgentDidFinishLoad && agent.webViewAgentDidFailWithError &&
                agent.webViewAgentDidExpandAdToFrame && agent.webViewAgentDidCollapseAdToFrame &&
                agent.webViewDidFinishRender && agent.webViewOpenCustomURL);
    const XMRAIDBannerViewDelegate& banner = *relays.bannerViewDelegate();
    EXPECT_TRUE(banner.xStandardBannerAdDidLoad && banner.xStandardBannerAdDidFailWithErrorBannerView);
    // These four stay unset on purpose of the check: the relays leave an operation empty when the
    // manager has no answer to it, instead of filling in one that does nothing.
    EXPECT_FALSE(banner.xStandardBannerWillLoadAd || banner.xStandardBannerDidReceiveNoAd ||
                 banner.xStandardBannerDidClickOnAdClickURL || banner.xStandardBannerDidClose);
    // Built once: a renderer holds its object weakly, the relays keep it.
    EXPECT_EQ(&video, relays.videoViewDelegate().get());
    // The addresses are compared with those taken at the start of the test, so relays rebuilt on
    // each call would fail here.
    EXPECT_EQ(&agent, relays.webViewAgentDelegate().get());
    EXPECT_EQ(&banner, relays.bannerViewDelegate().get());

    // A few, end to end: arguments pass, the sender is dropped.
    video.vastVideoViewDidPauseVideo(nullptr, 4.5);
    agent.webViewOpenCustomURL(*platform::Url::parse("app://deal"));
    banner.xStandardBannerAdDidFailWithErrorBannerView(makeXAdError(XAdErrorMessage::InvalidImageData), nullptr);
    // Three callbacks were made but only two land in this list, because the failed banner is
    // passed on as an error and recorded under reports.
    EXPECT_EQ(delegate->relays, (Strings{"adManagerDidPauseVideo 4.5", "adManagerWebViewOpenCustomURL app://deal"}));
    EXPECT_EQ(delegate->reports.size(), 1u);
}

// The renderer can outlive its manager, so its relays must tolerate a late callback. Those without
// a result do nothing, and the one that asks for permission answers false.
TEST_F(XAdViewRendererTest, RelaysOfAManagerThatIsGoneReachNoOne) {
    // A real web view is passed below, so the refusal comes from the missing manager and not from
    // a null argument.
    const auto webView = platform::WebView::create();
    manager.reset();
    renderer->relays().videoViewDelegate()->vastVideoAdDidLoad(nullptr);
    renderer->relays().bannerViewDelegate()->xStandardBannerAdDidLoad(nullptr);
    EXPECT_FALSE(renderer->relays().webViewAgentDelegate()->webViewDidFinishRender(webView))
        << "a page whose manager is gone is not shown";
    EXPECT_TRUE(delegate->relays.empty());
}

}  // namespace
}  // namespace brontalzel::test
