#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/WebView.h"
#include "richmedia/WebViewAgentDelegate.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgent.h"
#include "views/ViewsTest.h"
#include "views/XInAppBrowser.h"

namespace brontalzel {
namespace {

using Strings = std::vector<std::string>;

// An HTML ad in a real ad view, as the ad manager hands it over: the agent
// is the view's subview and shows its web view in the view.
class XAdViewWebViewAgentTest : public test::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        agentDelegate = std::make_shared<WebViewAgentDelegate>();
        agentDelegate->webViewAgentDidFinishLoad = [this](XWebViewAgent*) {
            heard.push_back("finish");
            if (onFinish) onFinish();
        };
        adView->setMobileAdSubTypes(XMobileAdSubTypeRichMediaBanner);
        agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, agentDelegate);
        adView->addSubview(agent);
    }

    void loadAgent() {
        agent->loadHTMLString(std::string("<div>ad</div>"), std::nullopt, adView);
        platform::RunLoop::main().drain();
    }

    std::shared_ptr<WebViewAgentDelegate> agentDelegate;
    std::shared_ptr<XWebViewAgent> agent;
    std::function<void()> onFinish;
    Strings heard;
};

TEST_F(XAdViewWebViewAgentTest, TheAdIsShownInTheAdViewWithItsPlacementAndPosition) {
    adView->setPlacementType(XPlacementTypeInterstitial);
    adView->setFrame(platform::Rect(0, 100, 320, 50));
    const auto webView = agent->webView();
    loadAgent();

    EXPECT_EQ(heard, Strings{"finish"});
    EXPECT_EQ(webView->superview(), adView);
    const Strings sent = webView->evaluatedScripts();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "mraid.setPlacementType('interstitial');"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "mraid.setCurrentPosition({x:0,y:100,width:320,height:50 });"),
              sent.end());

    // The lock handler finds the agent among the view's content.
    adView->eventEmitter()->setState(XMRAIDStateExpanded, nullptr);
    adView->setAppBrowser(XInAppBrowser::create());
    adView->onDeviceScreenLock();
    EXPECT_EQ(host.events, Strings{"willCloseInAppBrowser"});
}

TEST_F(XAdViewWebViewAgentTest, TheAdViewMayTearTheAgentDownFromInsideTheAgentsReport) {
    onFinish = [this] { adView->releaseMemory(); };
    const std::weak_ptr<XWebViewAgent> weakAgent = agent;
    const auto webView = agent->webView();
    agent->loadHTMLString(std::string("<div>ad</div>"), std::nullopt, adView);
    agent.reset();  // the ad view is the only owner now
    platform::RunLoop::main().drain();

    EXPECT_EQ(heard, Strings{"finish"});
    EXPECT_TRUE(weakAgent.expired());
    EXPECT_TRUE(adView->subviews().empty());
    EXPECT_EQ(webView->delegate(), nullptr);
}

TEST_F(XAdViewWebViewAgentTest, TheAgentDoesNotKeepTheAdViewAlive) {
    loadAgent();
    const std::weak_ptr<XAdView> weakView = adView;
    const auto survivor = agent;  // someone else still holds the agent
    adView->removeFromSuperview();
    adView.reset();
    EXPECT_TRUE(weakView.expired());
    EXPECT_EQ(survivor->xadViewInstance(), nullptr);

    // A later frame load of the orphaned agent tells the page the defaults.
    survivor->webView()->clearEvaluatedScripts();
    survivor->webView()->navigate("http://ads.example/frame.html", platform::kWebViewNavigationTypeOther, false);
    platform::RunLoop::main().drain();
    const Strings sent = survivor->webView()->evaluatedScripts();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "mraid.setCurrentPosition({x:0,y:0,width:0,height:0 });"),
              sent.end());
}

}  // namespace
}  // namespace brontalzel
