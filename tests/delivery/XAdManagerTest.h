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

// Logs every hand-off with its arguments: "image <FileUrl>", "imageURL <url>",
// "vast", "html <text>" (and " base <url>" when a base URL is given). An HTML
// page counts as given to a web view unless the slot is instream, as the real
// hand-off does. `during` runs inside every hand-off.
class RecordingRenderer : public XAdManagerRenderer {
public:
    std::vector<std::string> handOffs;
    std::vector<std::shared_ptr<XAdInfo>> records;
    // The carried click URL at each hand-off.
    std::vector<std::optional<std::string>> carriedClicks;
    std::function<void()> during;

    void loadImageAdTypeWithAdInfo(XAdManager& manager, const std::shared_ptr<XAdInfo>& adInfo) override {
        note(manager, adInfo, "image " + text(adInfo ? adInfo->fileURL : std::nullopt));
    }
    void loadImageAdTypeWithURL(XAdManager& manager, const std::optional<platform::Url>& url) override {
        note(manager, nullptr, "imageURL " + (url ? url->absoluteString() : std::string("(none)")));
    }
    void loadVastAdWithAdInfo(XAdManager& manager, const std::shared_ptr<XAdInfo>& adInfo) override {
        note(manager, adInfo, "vast");
    }
    bool loadRichMediaAdWithAdInfo(XAdManager& manager, const std::shared_ptr<XAdInfo>& adInfo,
                                   const std::optional<std::string>& html,
                                   const std::optional<platform::Url>& baseUrl) override {
        const bool instream = manager.slotConfiguration() && manager.slotConfiguration()->instreamHTMLAd;
        note(manager, adInfo, "html " + text(html) + (baseUrl ? " base " + baseUrl->absoluteString() : ""));
        return !instream;
    }

private:
    static std::string text(const std::optional<std::string>& value) { return value ? *value : "(none)"; }
    void note(XAdManager& manager, const std::shared_ptr<XAdInfo>& adInfo, std::string handOff) {
        handOffs.push_back(std::move(handOff));
        records.push_back(adInfo);
        carriedClicks.push_back(manager.carriedClickThroughURL());
        if (during) during();
    }
};

// The delegate operations a recording delegate implements.
enum ManagerDelegateOps : unsigned {
    kImplementsEmptyAd = 1u << 0,
    kImplementsFailure = 1u << 1,
    kImplementsMediation = 1u << 2,
    kImplementsAll = kImplementsEmptyAd | kImplementsFailure | kImplementsMediation,
};

// Implements the chosen operations and logs each report: "empty",
// "fail <domain> <code> <message>" ("fail (none)" without an error),
// "mediation <placement> <width>x<height> <mandate>". `during` runs inside
// every report.
class RecordingManagerDelegate {
public:
    std::shared_ptr<XAdManagerDelegate> protocol = std::make_shared<XAdManagerDelegate>();
    std::vector<std::string> reports;
    std::vector<std::optional<platform::Error>> errors;  // as received
    std::vector<std::shared_ptr<XAdManagerAdView>> mediationViews;
    std::function<void()> during;

    explicit RecordingManagerDelegate(unsigned ops = kImplementsAll) {
        if (ops & kImplementsEmptyAd) {
            protocol->adManagerDidReceiveEmptyAd = [this](XAdManager*) { note("empty"); };
        }
        if (ops & kImplementsFailure) {
            protocol->adManagerDidFailWithError = [this](std::optional<platform::Error> error) {
                errors.push_back(error);
                note(error ? platform::formatC("fail %s %lld %s", error->domain.c_str(),
                                               static_cast<long long>(error->code),
                                               error->localizedDescription.c_str())
                           : std::string("fail (none)"));
            };
        }
        if (ops & kImplementsMediation) {
            protocol->startMediationWithAdView = [this](std::shared_ptr<XAdManagerAdView> view, std::string placement,
                                                        platform::Size size, bool mandate) {
                mediationViews.push_back(std::move(view));
                note(platform::formatC("mediation %s %.0fx%.0f %s", placement.c_str(), size.width, size.height,
                                       mandate ? "mandate" : "optional"));
                return true;
            };
        }
    }

private:
    void note(std::string report) {
        reports.push_back(std::move(report));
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

    // A new view, delegate, renderer and manager, wired as the ad view wires them.
    void makeManager(unsigned delegateOps) {
        view_ = std::make_shared<FakeAdView>();
        delegate_ = std::make_unique<RecordingManagerDelegate>(delegateOps);
        renderer_ = std::make_shared<RecordingRenderer>();
        view_->manager = XAdManager::create(view_, delegate_->protocol);
        view_->manager->setSlotConfiguration(view_->slot);
        view_->manager->setRenderer(renderer_);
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
    std::unique_ptr<RecordingManagerDelegate> delegate_;
    std::shared_ptr<RecordingRenderer> renderer_;
};

}  // namespace brontalzel::test
