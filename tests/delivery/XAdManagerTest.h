#pragma once

#include "delivery/DeliveryNetworkTest.h"
#include "delivery/XAdInfo.h"
#include "delivery/XAdManager.h"
#include "delivery/XAdManagerAdView.h"
#include "delivery/XAdManagerDelegate.h"
#include "delivery/XAdManagerRenderer.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XServerCommunicator.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/HttpClient.h"
#include "support/LoopbackServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel::test {

// Stands in for the ad view: owns its manager as the real one does and logs,
// in order, every sub-type the manager writes and every registration it asks
// for ("subType 2", "orientation", "foreground").
class FakeAdView : public XAdManagerAdView {
public:
    std::shared_ptr<XAdSlotConfiguration> slot = XAdSlotConfiguration::create();
    XMobileAdType type = XMobileAdTypeBanner;
    XMobileAdSubType subType = XMobileAdSubTypeNone;
    std::vector<std::string> events;
    std::shared_ptr<XAdManager> manager;

    std::shared_ptr<XAdSlotConfiguration> slotConfiguration() const override { return slot; }
    XMobileAdType mobileAdTypes() const override { return type; }
    XMobileAdSubType mobileAdSubTypes() const override { return subType; }
    void setMobileAdSubTypes(XMobileAdSubType value) override {
        subType = value;
        events.push_back("subType " + std::to_string(static_cast<int>(value)));
    }
    void setOrientationNotification() override { events.push_back("orientation"); }
    void setEnterForegroundNotification() override { events.push_back("foreground"); }
};

// Logs every hand-off with its arguments: "image <url>" (the click-through
// URL kept apart), "vast <text>", "html <text>" (and " base <url>" when a
// base URL is given). An HTML page counts as given to a web view unless
// `acceptsPages` is off. `during` runs inside every hand-off.
class RecordingRenderer : public XAdManagerRenderer {
public:
    std::vector<std::string> handOffs;
    // The click-through URL of each image hand-off.
    std::vector<std::optional<std::string>> clickThroughs;
    // The carried click URL at each hand-off.
    std::vector<std::optional<std::string>> carriedClicks;
    bool acceptsPages = true;
    std::function<void()> during;

    bool showImageAd(XAdManager& manager, const std::optional<platform::Url>& imageURL,
                     const std::optional<platform::Url>& clickThroughURL) override {
        clickThroughs.push_back(clickThroughURL ? std::optional<std::string>(clickThroughURL->absoluteString())
                                                : std::nullopt);
        note(manager, "image " + (imageURL ? imageURL->absoluteString() : std::string("(none)")));
        return true;
    }
    void showVideoAd(XAdManager& manager, const std::optional<std::string>& vastText) override {
        note(manager, "vast " + text(vastText));
    }
    bool showRichMediaAd(XAdManager& manager, const std::optional<std::string>& html,
                         const std::optional<platform::Url>& baseUrl) override {
        note(manager, "html " + text(html) + (baseUrl ? " base " + baseUrl->absoluteString() : ""));
        return acceptsPages;
    }

private:
    static std::string text(const std::optional<std::string>& value) { return value ? *value : "(none)"; }
    void note(XAdManager& manager, std::string handOff) {
        handOffs.push_back(std::move(handOff));
        carriedClicks.push_back(manager.carriedClickThroughURL());
        if (during) during();
    }
};

// The delegate operations a recording delegate implements.
enum ManagerDelegateOps : unsigned {
    kImplementsEmptyAd = 1u << 0,
    kImplementsFailure = 1u << 1,
    kImplementsMediation = 1u << 2,
    kImplementsInstream = 1u << 3,
    kImplementsRenderPermission = 1u << 4,
    // Every other operation.
    kImplementsRelays = 1u << 5,
    kImplementsAll = kImplementsEmptyAd | kImplementsFailure | kImplementsMediation | kImplementsInstream |
                     kImplementsRenderPermission | kImplementsRelays,
};

// Implements the chosen operations. Logs each report in `reports`: "empty",
// "fail <domain> <code> <message>" ("fail (none)" without an error),
// "mediation <placement> <width>x<height> <mandate>", "instream <html>";
// every other operation in `relays` by its name, with its arguments
// ("adManagerDidPauseVideo 1.5"). The render permission answers
// `renderAnswer`. `during` runs inside every report and relay.
class RecordingManagerDelegate {
public:
    std::shared_ptr<XAdManagerDelegate> protocol = std::make_shared<XAdManagerDelegate>();
    std::vector<std::string> reports;
    std::vector<std::string> relays;
    std::vector<std::optional<platform::Error>> errors;  // as received
    std::vector<std::shared_ptr<XAdManagerAdView>> mediationViews;
    // The manager, web view and player arguments as received.
    std::vector<const XAdManager*> managers;
    std::vector<XAdManagerDelegate::WebViewPtr> webViews;
    std::vector<XAdManagerDelegate::MoviePlayerPtr> players;
    bool renderAnswer = true;
    std::function<void()> during;

    explicit RecordingManagerDelegate(unsigned ops = kImplementsAll) {
        XAdManagerDelegate& p = *protocol;
        if (ops & kImplementsEmptyAd) {
            p.adManagerDidReceiveEmptyAd = [this](XAdManager* manager) { note(reports, "empty", manager); };
        }
        if (ops & kImplementsFailure) {
            p.adManagerDidFailWithError = [this](std::optional<platform::Error> error) {
                errors.push_back(error);
                note(reports, error ? platform::formatC("fail %s %lld %s", error->domain.c_str(),
                                                        static_cast<long long>(error->code),
                                                        error->localizedDescription.c_str())
                                    : std::string("fail (none)"));
            };
        }
        if (ops & kImplementsMediation) {
            p.startMediationWithAdView = [this](std::shared_ptr<XAdManagerAdView> view, std::string placement,
                                                platform::Size size, bool mandate) {
                mediationViews.push_back(std::move(view));
                note(reports, platform::formatC("mediation %s %.0fx%.0f %s", placement.c_str(), size.width,
                                                size.height, mandate ? "mandate" : "optional"));
                return true;
            };
        }
        if (ops & kImplementsInstream) {
            p.adManagerHandleInstreamHTMLAdRequest = [this](XAdManager* manager, std::string html) {
                note(reports, "instream " + html, manager);
            };
        }
        if (ops & kImplementsRenderPermission) {
            p.adManagerWebViewDidFinishRender = [this](XAdManager* manager, XAdManagerDelegate::WebViewPtr webView) {
                webViews.push_back(std::move(webView));
                note(relays, "adManagerWebViewDidFinishRender", manager);
                return renderAnswer;
            };
        }
        if (ops & kImplementsRelays) implementRelays(p);
    }

private:
    void implementRelays(XAdManagerDelegate& p) {
        p.dismissVastVideoView = [this] { note(relays, "dismissVastVideoView"); };
        p.dismissVastVideoViewOnMemoryWarning = [this] { note(relays, "dismissVastVideoViewOnMemoryWarning"); };
        p.adManagerDidLoad = [this](XAdManager* m) { note(relays, "adManagerDidLoad", m); };
        p.adDidExpandToFrame = [this](platform::Rect r) { note(relays, "adDidExpandToFrame " + rect(r)); };
        p.adDidCollapseToFrame = [this](platform::Rect r) { note(relays, "adDidCollapseToFrame " + rect(r)); };
        p.adManagerWillLeaveAppliation = [this](XAdManager* m) { note(relays, "adManagerWillLeaveAppliation", m); };
        p.adManagerWillOpenInAppBrowser = [this](XAdManager* m) { note(relays, "adManagerWillOpenInAppBrowser", m); };
        p.adManagerDidCloseInAppBrowser = [this](XAdManager* m) { note(relays, "adManagerDidCloseInAppBrowser", m); };
        p.refreshAd = [this] { note(relays, "refreshAd"); };
        p.adManagerDidClickOnAdWithURL = [this](XAdManager* m, std::optional<platform::Url> url) {
            note(relays, "adManagerDidClickOnAdWithURL " + (url ? url->absoluteString() : std::string("(none)")), m);
        };
        p.prerollDidFinishPlayingWithPlayer = [this](XAdManagerDelegate::MoviePlayerPtr player) {
            players.push_back(std::move(player));
            note(relays, "prerollDidFinishPlayingWithPlayer");
        };
        p.prerollDidFinishOnMemoryWarning = [this](XAdManager* m) {
            note(relays, "prerollDidFinishOnMemoryWarning", m);
        };
        p.adManagerDidPauseVideo = [this](XAdManager* m, double t) { note(relays, "adManagerDidPauseVideo " + num(t), m); };
        p.adManagerDidResume = [this](XAdManager* m, double t) { note(relays, "adManagerDidResume " + num(t), m); };
        p.adManagerDidSkipVideo = [this](XAdManager* m, double t) { note(relays, "adManagerDidSkipVideo " + num(t), m); };
        p.adManagerDidFinishQuartile = [this](XAdManager* m, int q) {
            note(relays, "adManagerDidFinishQuartile " + std::to_string(q), m);
        };
        p.adManagerDidEnterFullScreen = [this](XAdManager* m) { note(relays, "adManagerDidEnterFullScreen", m); };
        p.adManagerDidExitFullScreen = [this](XAdManager* m) { note(relays, "adManagerDidExitFullScreen", m); };
        p.adManagerDidRewind = [this](XAdManager* m) { note(relays, "adManagerDidRewind", m); };
        p.adManagerWebViewOpenCustomURL = [this](XAdManager* m, platform::Url url) {
            note(relays, "adManagerWebViewOpenCustomURL " + url.absoluteString(), m);
        };
    }

    static std::string num(double value) { return platform::formatC("%g", value); }
    static std::string rect(platform::Rect r) {
        return platform::formatC("%g,%g,%g,%g", r.x(), r.y(), r.width(), r.height());
    }
    void note(std::vector<std::string>& log, std::string entry, const XAdManager* manager = nullptr) {
        log.push_back(std::move(entry));
        if (manager) managers.push_back(manager);
        if (during) during();
    }
};

inline constexpr const char* kNoAdsFromServer = "fail com.BrontalZel.BrontalZelSDK 1002 No ads available from Zel server.";

// A loopback ad server, a fake ad view owning a manager with the recording
// renderer and delegate, and helpers to build records and count impressions.
class XAdManagerTest : public DeliveryNetworkTest {
protected:
    void SetUp() override {
        DeliveryNetworkTest::SetUp();
        makeManager(kImplementsAll);
    }

    void TearDown() override {
        waitForLoads();
        DeliveryNetworkTest::TearDown();
    }

    // A new view, delegate, renderer and manager, wired as the ad view wires
    // them; the host has handed over its movie player, so a banner can play
    // a video.
    void makeManager(unsigned delegateOps) {
        view_ = std::make_shared<FakeAdView>();
        delegate_ = std::make_unique<RecordingManagerDelegate>(delegateOps);
        renderer_ = std::make_shared<RecordingRenderer>();
        view_->manager = XAdManager::create(view_, delegate_->protocol);
        view_->manager->setSlotConfiguration(view_->slot);
        view_->manager->setRenderer(renderer_);
        view_->manager->setMoviePlayerInstance(hostPlayer_);
    }

    XAdManager& manager() const { return *view_->manager; }

    // A record as the communicator builds it from `json` (no body: all text
    // fields nil) with the given HTTP facts.
    static std::shared_ptr<XAdInfo> record(const std::optional<std::string>& json, int status = 200,
                                           std::optional<std::string> mimeType = "application/json",
                                           std::optional<std::string> content = std::nullopt,
                                           const std::string& requestUrl = "http://ads.example/sdk/p/@1") {
        std::optional<nlohmann::json> parsed;
        if (json) parsed = nlohmann::json::parse(*json);
        std::shared_ptr<XAdInfo> info = XAdInfo::create(parsed);
        info->httpResponseCode = status;
        info->MIMEType = std::move(mimeType);
        info->responseContent = content ? std::move(content) : json;
        info->httpRequestURL = platform::HttpRequest(requestUrl);
        return info;
    }

    void dispatch(const std::shared_ptr<XAdInfo>& info) {
        manager().serverCommunicatorDidReceiveAdInfo(manager().serverCommunicator().get(), info);
    }

    // Waits until every request under way has ended and its completion ran.
    static void waitForLoads() {
        EXPECT_TRUE(waitUntil([] { return platform::HttpClient::shared().loadsInFlight() == 0; }));
        platform::BackgroundExecutor::shared().waitIdle();
        platform::RunLoop::main().drain();
    }

    // The impression hits the server has seen, once all loads have ended.
    size_t impressionsFired() {
        waitForLoads();
        return server_.requestsTo("/imp").size();
    }

    std::string impressionUrl() const { return server_.url("/imp"); }
    std::string domain() const { return "127.0.0.1:" + std::to_string(server_.port()); }

    LoopbackServer server_;
    std::shared_ptr<FakeAdView> view_;
    std::shared_ptr<platform::MoviePlayerController> hostPlayer_ = platform::MoviePlayerController::create();
    std::unique_ptr<RecordingManagerDelegate> delegate_;
    std::shared_ptr<RecordingRenderer> renderer_;
};

}  // namespace brontalzel::test
