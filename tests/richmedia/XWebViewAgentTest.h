#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XMobileAdSubType.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/EventStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UserInterfaceReset.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "richmedia/RichMediaTest.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/WebViewAgentDelegate.h"
#include "richmedia/XWebViewAgent.h"
#include "richmedia/XWebViewAgentAdView.h"

namespace brontalzel::test {

// The ad view as the agent sees it: a plain view to show the ad in and a
// placement.
class HostAdView : public XWebViewAgentAdView {
public:
    explicit HostAdView(const platform::Rect& frame) : view(platform::View::create(frame)) {}
    std::shared_ptr<platform::View> adHostView() override { return view; }
    XPlacementType placementType() const override { return placement; }

    std::shared_ptr<platform::View> view;
    XPlacementType placement = XPlacementTypeInline;
};

// The ad view that writes down, as text, every call the agent's commands
// and clicks make on it: "self" stands for the agent under test (and its
// emitter), "none" for a missing URL, event or property object. `onCall`
// runs inside each call (to tear the agent down from there).
class RecordingAdView : public HostAdView {
public:
    using HostAdView::HostAdView;

    XMobileAdSubType mobileAdSubTypes() const override { return subType; }
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration() const override { return slot; }

    void handleInitMRAIDAdWithWebView(const AgentPtr& agent,
                                      const std::shared_ptr<XMRAIDEventEmitter>& emitter) override {
        const bool ownEmitter = agent && emitter == agent->eventEmitter();
        record("handleInitMRAIDAdWithWebView(" + who(agent) + ", " + (ownEmitter ? "its emitter" : "other") + ")");
    }
    bool expandToFrame(const platform::Rect& frame, bool isCustomClose, bool isOrientationAllowed,
                       const AgentPtr& agent) override {
        record("expandToFrame(" + text(frame) + ", " + yesNo(isCustomClose) + ", " + yesNo(isOrientationAllowed) +
               ", " + who(agent) + ")");
        return carriesOut;
    }
    bool collapseToFrame(const platform::Rect& frame) override {
        record("collapseToFrame(" + text(frame) + ")");
        return carriesOut;
    }
    void setExpandPropertiesWithDict(const XMRAIDExpandProperties& properties) override {
        record("setExpandPropertiesWithDict(" + properties.description() + ")");
    }
    void resizeAd(const std::optional<XMRAIDResizeProperties>& properties) override {
        record("resizeAd(" + (properties ? properties->description() : std::string("none")) + ")");
    }
    void setOrientationPropertiesWith(const XMRAIDOrientationProperties& properties, const AgentPtr& agent) override {
        record("setOrientationPropertiesWith(" + properties.description() + ", " + who(agent) + ")");
    }
    void updateCurrentPositionOfWebView(const AgentPtr& agent) override {
        record("updateCurrentPositionOfWebView(" + who(agent) + ")");
    }
    void openUrlInBrowser(const std::optional<platform::Url>& url) override {
        record("openUrlInBrowser(" + text(url) + ")");
    }
    void openDiallerWithUrl(const std::optional<platform::Url>& url) override {
        record("openDiallerWithUrl(" + text(url) + ")");
    }
    void sendSMSWithUrl(const std::optional<platform::Url>& url) override {
        record("sendSMSWithUrl(" + text(url) + ")");
    }
    void sendEmailWithUrl(const std::optional<platform::Url>& url) override {
        record("sendEmailWithUrl(" + text(url) + ")");
    }
    void makeFaceTimeCallWithUrl(const std::optional<platform::Url>& url) override {
        record("makeFaceTimeCallWithUrl(" + text(url) + ")");
    }
    void handlePlayVideoWithURL(const std::optional<platform::Url>& url) override {
        record("handlePlayVideoWithURL(" + text(url) + ")");
    }
    void createCalenderEvent(const AgentPtr& agent, const std::optional<std::string>& event) override {
        record("createCalenderEvent(" + who(agent) + ", " + event.value_or("none") + ")");
    }

    std::weak_ptr<XWebViewAgent> agentUnderTest;
    // What expand and close answer: carried out or not.
    bool carriesOut = true;
    XMobileAdSubType subType = XMobileAdSubTypeRichMediaBanner;
    std::shared_ptr<XAdSlotConfiguration> slot = XAdSlotConfiguration::create();
    std::vector<std::string> calls;
    std::function<void()> onCall;

private:
    void record(std::string call) {
        calls.push_back(std::move(call));
        if (onCall) onCall();
    }
    std::string who(const AgentPtr& agent) const {
        if (!agent) return "none";
        return agent == agentUnderTest.lock() ? "self" : "other";
    }
    static std::string yesNo(bool value) { return value ? "YES" : "NO"; }
    static std::string text(const std::optional<platform::Url>& url) {
        return url ? url->absoluteString() : std::string("none");
    }
    static std::string text(const platform::Rect& r) {
        return platform::formatC("(%g,%g,%g,%g)", r.x(), r.y(), r.width(), r.height());
    }
};

// Hears the agent and writes down what it heard. The render question is
// implemented only while `renderAnswer` holds a value; the hooks run inside
// the callbacks (to tear the agent down from there).
class RecordingAgentDelegate {
public:
    RecordingAgentDelegate() : protocol_(std::make_shared<WebViewAgentDelegate>()) {
        protocol_->webViewAgentDidFinishLoad = [this](XWebViewAgent*) {
            events.push_back("finish");
            if (onFinish) onFinish();
        };
        protocol_->webViewAgentDidFailWithError = [this](const platform::Error& error) {
            events.push_back("fail");
            errors.push_back(error);
            if (onFail) onFail();
        };
        hearCustomLinks(true);
    }

    // The custom-link operation, implemented or not.
    void hearCustomLinks(bool implemented) {
        if (!implemented) {
            protocol_->webViewOpenCustomURL = nullptr;
            return;
        }
        protocol_->webViewOpenCustomURL = [this](const platform::Url& url) {
            events.push_back("custom " + url.absoluteString());
        };
    }

    // The render question, answered `answer` (a value) or not implemented.
    void answerRenderQuestion(std::optional<bool> answer) {
        if (!answer) {
            protocol_->webViewDidFinishRender = nullptr;
            return;
        }
        protocol_->webViewDidFinishRender = [this, value = *answer](const std::shared_ptr<platform::WebView>&) {
            events.push_back("render?");
            if (onRender) onRender();
            return value;
        };
    }

    std::weak_ptr<WebViewAgentDelegate> protocol() const { return protocol_; }
    void forget() { protocol_.reset(); }

    std::vector<std::string> events;
    std::vector<platform::Error> errors;
    std::function<void()> onFinish;
    std::function<void()> onFail;
    std::function<void()> onRender;

private:
    std::shared_ptr<WebViewAgentDelegate> protocol_;
};

// An agent in a 320 by 50 banner of a 320 by 480 screen, as the ad manager
// makes it: added to the ad view's own view. The UI platform starts afresh.
class WebViewAgentTest : public RichMediaTest {
protected:
    void SetUp() override {
        RichMediaTest::SetUp();
        platform::resetUserInterfaceForTests();
        platform::EventStore::reset();
        platform::Screen::mainScreen().setBounds(platform::Rect(0, 0, 320, 480));
        hostAdView = std::make_shared<HostAdView>(platform::Rect(0, 0, 320, 50));
        agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), true, recorder.protocol());
        hostAdView->view->addSubview(agent);
    }
    void TearDown() override {
        agent.reset();
        hostAdView.reset();
        platform::EventStore::reset();
        platform::resetUserInterfaceForTests();
        RichMediaTest::TearDown();
    }

    // Loads the creative and lets the web view finish.
    void load(const std::optional<std::string>& html,
              const std::optional<platform::Url>& base = platform::Url::parse("http://ads.example/creative/")) {
        agent->loadHTMLString(html, base, hostAdView);
        platform::RunLoop::main().drain();
    }

    const std::shared_ptr<platform::WebView>& agentWebView() const { return agent->webView(); }

    bool webViewIsShown() const {
        const auto& shown = hostAdView->view->subviews();
        return std::find(shown.begin(), shown.end(), agentWebView()) != shown.end();
    }

    RecordingAgentDelegate recorder;
    std::shared_ptr<HostAdView> hostAdView;
    std::shared_ptr<XWebViewAgent> agent;
};

// The same agent in a recording ad view (a rich-media banner with slot
// settings) instead of the plain one.
class WebViewAgentInRecordingAdViewTest : public WebViewAgentTest {
protected:
    void SetUp() override {
        WebViewAgentTest::SetUp();
        adView = std::make_shared<RecordingAdView>(platform::Rect(0, 0, 320, 50));
        adView->agentUnderTest = agent;
        adView->view->addSubview(agent);
        agent->setXadViewInstance(adView);
    }
    void TearDown() override {
        adView.reset();
        WebViewAgentTest::TearDown();
    }

    std::shared_ptr<RecordingAdView> adView;
};

}  // namespace brontalzel::test
