/*
 * Prepares a complete ad-serving setup for rendering tests and builds the VAST texts they feed in.
 * SetUp() clears process-wide state and then calls makeManager(), which ties one slot, ad view,
 * delegate and renderer together. A test hands an answer to dispatch(), lets the main loop run
 * through waitUntil() or waitForLoads(), and reads the outcome from the ad view's subviews, the
 * delegate's records and the server's log. Those three outlast a single dispatch, so a test with
 * several cases has to renew or clear what it counts.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "delivery/XAdInfo.h"
#include "delivery/XAdManager.h"
#include "delivery/XAdManagerTest.h"
#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "support/LoopbackServer.h"
#include "vast/XVASTAd.h"
#include "views/ViewsTest.h"
#include "views/XAdViewRenderer.h"

namespace brontalzel::test {

// A real ad manager serving the on-screen banner of ViewsTest with the real
// renderer, reporting to a recording delegate; a loopback server for images,
// VAST documents, media files and impression hits; the internet reachable.
class XAdViewRendererTest : public ViewsTest {
protected:
    // The slot must exist before makeManager(), which passes it to the new manager. The shared
    // resets come earlier still, so leftovers of a previous test cannot reach this one.
    void SetUp() override {
        ViewsTest::SetUp();
        platform::CookieStorage::shared().reset();
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        platform::MoviePlayerController::resetMediaCatalogue();
        XVASTAd::resetInstance();
        slot = XAdSlotConfiguration::create();
        adView->setSlotConfiguration(slot);
        makeManager(kImplementsAll);
    }

    // Loads end while the manager and the server still exist, because their completions may use
    // both. The drain then runs what is left on the main loop before the server goes.
    void TearDown() override {
        waitForLoads();
        manager.reset();
        delegate.reset();
        platform::RunLoop::main().drain();
        server.reset();
        XVASTAd::resetInstance();
        platform::MoviePlayerController::resetMediaCatalogue();
        platform::CookieStorage::shared().reset();
        ViewsTest::TearDown();
    }

    // Calling it again replaces delegate, manager and renderer, so recorded relays and reports
    // start empty, while the slot and the ad view stay. It must be called again after the ad view
    // is replaced, since a manager is created for one ad view.
    void makeManager(unsigned ops) {
        delegate = std::make_unique<RecordingManagerDelegate>(ops);
        manager = XAdManager::create(adView, delegate->protocol);
        manager->setSlotConfiguration(slot);
        renderer = XAdViewRenderer::create(manager);
        manager->setRenderer(renderer);
    }

    // An answer as the communicator hands it over.
    void dispatch(const nlohmann::json& ad) {
        std::shared_ptr<XAdInfo> info = XAdInfo::create(nlohmann::json{{"Ad", {ad}}});
        info->httpResponseCode = 200;
        info->MIMEType = "application/json";
        manager->serverCommunicatorDidReceiveAdInfo(manager->serverCommunicator().get(), info);
    }

    // Every request under way has ended and its completion ran.
    static void waitForLoads() {
        // The order matters: a finished load may leave background work, and that work may post to
        // the main loop, which the drain then runs. A timeout after 20 seconds is not reported
        // from here.
        platform::RunLoop::main().runUntil([] { return platform::HttpClient::shared().loadsInFlight() == 0; }, 20.0);
        platform::BackgroundExecutor::shared().waitIdle();
        platform::RunLoop::main().drain();
    }
    static bool waitUntil(const std::function<bool()>& done) { return platform::RunLoop::main().runUntil(done, 20.0); }

    // Waits first, so a hit still under way is counted. The wait also runs the main loop, so
    // queued work moves on as a side effect.
    size_t hits(const std::string& path) {
        waitForLoads();
        return server->requestsTo(path).size();
    }
    bool relayed(const std::string& relay) const {
        return std::find(delegate->relays.begin(), delegate->relays.end(), relay) != delegate->relays.end();
    }

    // The ad view's subviews of one kind.
    template <typename View>
    std::vector<std::shared_ptr<View>> shown() const {
        // Looks at direct subviews in their order and keeps those whose cast succeeds, so classes
        // derived from View count too.
        std::vector<std::shared_ptr<View>> found;
        for (const auto& subview : adView->subviews()) {
            if (auto view = std::dynamic_pointer_cast<View>(subview)) found.push_back(view);
        }
        return found;
    }

    std::string at(const std::string& path) const { return server->url(path); }

    std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
    std::shared_ptr<XAdSlotConfiguration> slot;
    std::unique_ptr<RecordingManagerDelegate> delegate;
    std::shared_ptr<XAdManager> manager;
    std::shared_ptr<XAdViewRenderer> renderer;
};

// --- VAST documents ---

inline std::string impressionElements(const std::vector<std::string>& urls) {
    // URLs go in without XML escaping, so one with an ampersand would break the document.
    std::string text;
    for (const auto& url : urls) text += "<Impression>" + url + "</Impression>";
    return text;
}

// One linear creative of 30 seconds with a start event and the media files.
inline std::string videoCreative(const std::vector<std::string>& mp4Urls, const std::string& startUrl) {
    std::string text = "<Creative><Linear><Duration>00:00:30</Duration><TrackingEvents><Tracking event=\"start\">" +
                       startUrl + "</Tracking></TrackingEvents><MediaFiles>";
    for (const auto& url : mp4Urls) {
        text += "<MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"320\">" + url + "</MediaFile>";
    }
    return text + "</MediaFiles></Linear></Creative>";
}

inline std::string inlineDocument(const std::vector<std::string>& impressions, const std::string& creatives) {
    return "<VAST version=\"2.0\"><Ad id=\"1\"><InLine><AdSystem>Zel</AdSystem><AdTitle>Ad</AdTitle>" +
           impressionElements(impressions) + "<Creatives>" + creatives + "</Creatives></InLine></Ad></VAST>";
}

// A wrapper with a start event of its own, so its tracking counts as valid.
inline std::string wrapperDocument(const std::string& tagURI, const std::vector<std::string>& impressions) {
    return "<VAST version=\"2.0\"><Ad id=\"w\"><Wrapper><AdSystem>Zel</AdSystem><VASTAdTagURI>" + tagURI +
           "</VASTAdTagURI>" + impressionElements(impressions) +
           "<Creatives><Creative><Linear><TrackingEvents><Tracking event=\"start\">http://track.example/w"
           "</Tracking></TrackingEvents></Linear></Creative></Creatives></Wrapper></Ad></VAST>";
}

inline ScriptedAnswer xmlAnswer(const std::string& document) {
    ScriptedAnswer answer = ScriptedAnswer::text(document);
    answer.contentType = "text/xml";
    return answer;
}

}  // namespace brontalzel::test
