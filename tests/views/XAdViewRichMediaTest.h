#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgent.h"
#include "views/ViewsTest.h"
#include "views/XAdViewOnlyForSubClassEyesDelegate.h"
#include "views/XInAppBrowserImages.h"

namespace brontalzel::test {

using Strings = std::vector<std::string>;

// What a hosting interstitial controller heard from its ad view.
class RecordingHostingController {
public:
    RecordingHostingController() : protocol_(std::make_shared<XAdViewOnlyForSubClassEyesDelegate>()) {
        protocol_->XInterstitialAdDidClose = [this](XAdView*) { events.push_back("didClose"); };
        protocol_->expandPropertiesChnaged = [this](const XMRAIDExpandProperties& properties) {
            events.push_back("expandProperties " + properties.description());
        };
        protocol_->setOrientationPropertiesWith = [this](const XMRAIDOrientationProperties& properties) {
            events.push_back("orientationProperties " + properties.description());
        };
    }
    std::weak_ptr<XAdViewOnlyForSubClassEyesDelegate> protocol() const { return protocol_; }

    Strings events;

private:
    std::shared_ptr<XAdViewOnlyForSubClassEyesDelegate> protocol_;
};

// An HTML banner shown in the ad view as the web view agent leaves it: the
// agent is the view's subview and its web view is shown in the view. The
// page has not yet sent "init".
class XAdViewRichMediaTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        adView->setMobileAdSubTypes(XMobileAdSubTypeRichMediaBanner);
        agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, {});
        adView->addSubview(agent);
        webView = agent->webView();
        adView->addSubview(webView);
    }
    void TearDown() override {
        agent.reset();
        webView.reset();
        ViewsTest::TearDown();
    }

    // A new banner and agent in the place of the old ones, whose teardown
    // has run to its end.
    void replaceBanner() {
        replaceAdView();
        platform::RunLoop::main().drain();
        adView->setMobileAdSubTypes(XMobileAdSubTypeRichMediaBanner);
        agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, {});
        adView->addSubview(agent);
        webView = agent->webView();
        adView->addSubview(webView);
    }

    // The page's "init" as the agent hands it over, in the default state the
    // start-up left; what the page heard so far is forgotten.
    void initialize() {
        adView->handleInitMRAIDAdWithWebView(agent, agent->eventEmitter());
        agent->eventEmitter()->setState(XMRAIDStateDefault, webView);
        webView->clearEvaluatedScripts();
    }

    // Everything the page heard since the last look, and forgets it.
    Strings heard() {
        Strings sent = webView->evaluatedScripts();
        webView->clearEvaluatedScripts();
        return sent;
    }

    // The five statements of one layout push.
    static Strings layout(platform::Size screen, platform::Rect defaultPosition, platform::Rect current,
                          bool viewable) {
        return {
            platform::formatC("mraid.setScreenSize({width:%.0f,height:%.0f});", screen.width, screen.height),
            platform::formatC("mraid.setMaxSize({width:%.0f,height:%.0f});", screen.width, screen.height),
            platform::formatC("mraid.setDefaultPosition({x:%.0f,y:%.0f,width:%.0f,height:%.0f });",
                              defaultPosition.x(), defaultPosition.y(), defaultPosition.width(),
                              defaultPosition.height()),
            platform::formatC("mraid.setCurrentPosition({x:%.0f,y:%.0f,width:%.0f,height:%.0f });", current.x(),
                              current.y(), current.width(), current.height()),
            std::string("mraid.setViewable(") + (viewable ? "true" : "false") + ");",
        };
    }
    static Strings plus(Strings first, const Strings& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

    XMRAIDState state() const { return adView->eventEmitter()->state(); }

    // The library's close-button image, in a resource folder of the test's own.
    void provideCloseButtonImage() {
        const std::filesystem::path folder = temporaryFolder() / "resources";
        std::filesystem::create_directories(folder);
        std::ofstream file(folder / "closebutton30png.png", std::ios::binary);
        file.write(reinterpret_cast<const char*>(XInAppBrowserStopButtonImage_png),
                   XInAppBrowserStopButtonImage_png_len);
        file.close();
        platform::Bundle::library().setResourcePath(folder);
    }

    static constexpr platform::Size kPortraitScreen{320, 568};
    const platform::Rect kBanner{0, 0, 320, 50};

    std::shared_ptr<XWebViewAgent> agent;
    std::shared_ptr<platform::WebView> webView;
    RecordingHostingController hosting;
};

}  // namespace brontalzel::test
