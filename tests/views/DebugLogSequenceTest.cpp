// The debug log a host developer reads while following one load through the
// library: each main path writes exactly the lines kept in
// tests/fixtures/debuglog/<path>.txt, in that order.
//
// A line is kept as "<file> <function> | <message>" with its line number
// dropped (so unrelated edits do not move it) and what changes from run to
// run (the loopback port, addresses, the checkout's place) masked. After a deliberate change to the
// log, BZ_UPDATE_DEBUG_LOG_FIXTURES=1 rewrites the files; review their diff.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "delivery/XAdSlotConfiguration.h"
#include "mediation/FakeSiblingSDK.h"
#include "mediation/XMediation.h"
#include "mediation/XMediationBanner.h"
#include "mediation/XMediationStarter.h"
#include "mediation/XSiblingAdClasses.h"
#include "delivery/XGlobalConfiguration.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/services/ClassRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "richmedia/XWebViewAgent.h"
#include "support/LoopbackServer.h"
#include "vast/XVASTAd.h"
#include "views/XAdInterstitialTest.h"
#include "views/XAdManagerSeam.h"
#include "views/XAdViewMediationStarter.h"
#include "views/XInAppBrowser.h"

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

std::string fixturePath(const std::string& name) {
    const char* root = std::getenv("BRONTALZEL_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/debuglog/" + name + ".txt";
}

// Masks each "0x..." address (pointers change from run to run).
std::string withoutAddresses(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "0x") == 0 && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += "0x?";
            i += 2;
            while (i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))) ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "\nDebug:\n<file>:<line>\n<function> \n<message>" as one comparable line.
std::string normalised(const std::string& entry, const std::string& port) {
    const std::string head = "\nDebug:\n";
    if (entry.compare(0, head.size(), head) != 0) return "?? " + entry;
    const size_t placeEnd = entry.find('\n', head.size());
    const size_t functionEnd = placeEnd == std::string::npos ? placeEnd : entry.find(" \n", placeEnd + 1);
    if (functionEnd == std::string::npos) return "?? " + entry;
    std::string place = entry.substr(head.size(), placeEnd - head.size());
    place = place.substr(0, place.rfind(':'));
    const std::string function = entry.substr(placeEnd + 1, functionEnd - placeEnd - 1);
    std::string message = entry.substr(functionEnd + 2);
    while (!message.empty() && message.front() == '\n') message.erase(0, 1);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    for (char& c : message) {
        if (c == '\n') c = ' ';
    }
    if (!port.empty()) {
        for (size_t at = message.find(":" + port); at != std::string::npos; at = message.find(":" + port, at)) {
            message.replace(at, port.size() + 1, ":PORT");
        }
    }
    // The library's resources live where the checkout is.
    if (const char* resources = std::getenv("BRONTALZEL_RESOURCES"); resources && *resources) {
        const std::string folder = resources;
        for (size_t at = message.find(folder); at != std::string::npos; at = message.find(folder, at)) {
            message.replace(at, folder.size(), "RESOURCES");
        }
    }
    return place + " " + function + " | " + withoutAddresses(message);
}

Strings readFixture(const std::string& name) {
    Strings lines;
    std::ifstream file(fixturePath(name));
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

std::string imageFixture(const std::string& name) {
    const char* root = std::getenv("BRONTALZEL_FIXTURES");
    std::ifstream file(std::string(root ? root : "tests/fixtures") + "/images/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFixture(const std::string& name, const Strings& lines) {
    std::ofstream file(fixturePath(name));
    for (const auto& line : lines) file << line << '\n';
}

// Tracking answers complete on the background pool, so their lines (the
// completion's own and the cookies it stores) come at moments of the pool's
// choosing: they are compared apart, in any order.
constexpr const char* kOffMainHeading = "-- written off the main thread, in any order --";
bool isTrackingCompletion(const std::string& line) {
    if (line.find(" completeHit | ") != std::string::npos) return true;
    return line.rfind("XCookieManager.cpp persistCookies | ", 0) == 0 && line.find("/sdk/") == std::string::npos;
}

// The banner and interstitial of the base fixtures, loading through the real
// ad manager and renderers (and, for a mediated answer, the real mediation
// classes) from the loopback server, with debug logging on.
class DebugLogSequenceTest : public XAdInterstitialTest {
protected:
    void SetUp() override {
        XAdInterstitialTest::SetUp();
        platform::CookieStorage::shared().reset();
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        platform::MoviePlayerController::resetMediaCatalogue();
        XVASTAd::resetInstance();
        for (const char* scheme : {"http", "https"}) {
            platform::Application::sharedApplication().registerURLSchemeHandler(
                scheme, [](const platform::Url&) { return true; });
        }
        XAdManagerSeam::setFor(adView, nullptr);  // the standard seam: real managers
        XAdManagerSeam::setFor(controller->xadView(), nullptr);
        protocol->xAdViewDidLoad = [this](XAdView*) { loaded = true; };
        adView->setDelegate(protocol);
        warmUpOncePerProcess();
    }

    // The first page a process loads compiles the meta-refresh patterns, once
    // and with their debug lines: done here with logging off, so each path
    // writes the same lines whichever test runs first.
    static void warmUpOncePerProcess() {
        const auto agent = XWebViewAgent::create(platform::Rect(0, 0, 320, 50), false, {});
        agent->loadHTMLString("<div></div>", std::nullopt, {});
        platform::RunLoop::main().drain();
    }
    void TearDown() override {
        XGlobalConfiguration::sharedInstance().setEnableDebugLogs(false);
        settle();
        adView->releaseMemory();
        platform::RunLoop::main().drain();
        server.reset();
        XVASTAd::resetInstance();
        platform::MoviePlayerController::resetMediaCatalogue();
        platform::Reachability::forceStatus(std::nullopt);
        platform::CookieStorage::shared().reset();
        platform::Application::sharedApplication().reset();
        forgetMediation();
        XAdInterstitialTest::TearDown();
    }

    // The mediation library and a sibling banner that delivers a moment after
    // its load starts, as a host app links them.
    void linkMediationWithSiblingBanner() {
        registerMediation();
        registerSiblingBannerAdView<FakeBannerAdView>([this] {
            auto banner = FakeBannerAdView::create(siblingJournal);
            const std::weak_ptr<FakeBannerAdView> weak = banner;
            banner->onLoadAd = [weak] {
                platform::RunLoop::main().post([weak] {
                    if (const auto self = weak.lock()) self->play("adDidReceiveAd");
                });
            };
            return banner;
        });
    }

    // The shared mediation objects hold the ad view of their last load.
    static void forgetMediation() {
        platform::ClassRegistry& registry = platform::ClassRegistry::shared();
        registry.unregisterClass(kBRBannerAdViewClassName);
        registry.unregisterClass(XAdViewMediationStarter::kRegisteredName);
        XMediation::sharedInstance()->reset();
        XMediationBanner::sharedInstance()->reset();
    }

    static void settle() {
        platform::RunLoop::main().runUntil([] { return platform::HttpClient::shared().loadsInFlight() == 0; }, 20.0);
        platform::BackgroundExecutor::shared().waitIdle();
        platform::RunLoop::main().drain();
    }

    std::string domain() const { return "127.0.0.1:" + std::to_string(server->port()); }
    std::string at(const std::string& path) const { return server->url(path); }
    void answer(const nlohmann::json& ad) {
        server->answer("/sdk/home/@top", ScriptedAnswer::json(nlohmann::json{{"Ad", {ad}}}.dump()));
    }

    // A VAST answer with one 30-second MP4 file and its start and complete events.
    void answerWithVideoAd() {
        server->answer("/ad.mp4", ScriptedAnswer::text("", 200));
        platform::MoviePlayerController::registerMedia(at("/ad.mp4"), 30);
        const std::string vast =
            "<VAST version=\"2.0\"><Ad id=\"1\"><InLine><AdSystem>Zel</AdSystem><AdTitle>Ad</AdTitle><Impression>" +
            at("/vimp") + "</Impression><Creatives><Creative><Linear><Duration>00:00:30</Duration><TrackingEvents>"
            "<Tracking event=\"start\">" + at("/t/start") + "</Tracking><Tracking event=\"complete\">" +
            at("/t/complete") + "</Tracking></TrackingEvents><MediaFiles><MediaFile delivery=\"progressive\" "
            "type=\"video/mp4\" width=\"320\">" + at("/ad.mp4") +
            "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
        answer({{"AdType", "text/xml"}, {"Text", vast}, {"ImpUrl", at("/imp")}});
    }

    // From here on every debug line counts.
    void startLogging() {
        settle();
        XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
        logStart = debugLines().size();
    }

    // The lines written since startLogging, against the path's fixture.
    void expectLogOf(const std::string& path) {
        settle();
        XGlobalConfiguration::sharedInstance().setEnableDebugLogs(false);
        const Strings all = debugLines();
        Strings lines;
        Strings offMain;
        for (size_t i = logStart; i < all.size(); ++i) {
            std::string line = normalised(all[i], std::to_string(server->port()));
            (isTrackingCompletion(line) ? offMain : lines).push_back(std::move(line));
        }
        std::sort(offMain.begin(), offMain.end());
        lines.push_back(kOffMainHeading);
        lines.insert(lines.end(), offMain.begin(), offMain.end());
        if (std::getenv("BZ_UPDATE_DEBUG_LOG_FIXTURES")) writeFixture(path, lines);
        const Strings expected = readFixture(path);
        ASSERT_FALSE(expected.empty()) << "no fixture " << fixturePath(path);
        for (size_t i = 0; i < std::max(expected.size(), lines.size()); ++i) {
            const std::string want = i < expected.size() ? expected[i] : "(nothing)";
            const std::string got = i < lines.size() ? lines[i] : "(nothing)";
            ASSERT_EQ(want, got) << "debug line " << i + 1 << " of " << path;
        }
    }

    // The ad view's load through the loopback server, until the host hears it loaded.
    bool loadAd() {
        adView->loadWithDomainName(domain(), "home", "top");
        return platform::RunLoop::main().runUntil([this] { return loaded; }, 20.0);
    }

    std::shared_ptr<platform::WebView> adPage(const std::shared_ptr<XAdView>& view) const {
        for (const auto& subview : view->subviews()) {
            if (const auto agent = std::dynamic_pointer_cast<XWebViewAgent>(subview)) return agent->webView();
        }
        return nullptr;
    }

    // The close control as the user finds it: in the resize container laid
    // over the root view (asking the ad view for it would log the question).
    std::shared_ptr<platform::View> resizeCloseControlOnScreen() const {
        for (const auto& laid : root->view()->subviews()) {
            for (const auto& part : laid->subviews()) {
                if (std::dynamic_pointer_cast<platform::Control>(part)) return part;
            }
        }
        return nullptr;
    }

    std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
    std::shared_ptr<XAdViewDelegate> protocol = std::make_shared<XAdViewDelegate>();
    std::shared_ptr<Journal> siblingJournal = std::make_shared<Journal>();
    bool loaded = false;
    size_t logStart = 0;
};

TEST_F(DebugLogSequenceTest, AnHtmlBannerLoadedExpandedAndClosed) {
    answer({{"AdType", "text/html"}, {"Text", "<div>ad</div>"}, {"ImpUrl", at("/imp")}});
    startLogging();
    ASSERT_TRUE(loadAd());
    const auto page = adPage(adView);
    ASSERT_TRUE(page);
    page->navigate("mraid://expand", platform::kWebViewNavigationTypeOther);
    platform::RunLoop::main().drain();
    page->navigate("mraid://close", platform::kWebViewNavigationTypeOther);
    expectLogOf("html-banner-expand-close");
}

// Once the page has started the bridge, a resize refused for want of a size
// ends with its own exit line alone; the one that follows shows the
// container, whose close control puts the ad back.
TEST_F(DebugLogSequenceTest, AnHtmlBannerResizedAfterARefusalAndClosed) {
    answer({{"AdType", "text/html"}, {"Text", "<div>ad</div>"}});
    ASSERT_TRUE(loadAd());
    const auto page = adPage(adView);
    ASSERT_TRUE(page);
    startLogging();
    // The page's script starts the bridge, as a real page does once loaded.
    page->navigate("mraid://init", platform::kWebViewNavigationTypeOther);
    platform::RunLoop::main().drain();
    page->navigate("mraid://resize", platform::kWebViewNavigationTypeOther);
    platform::RunLoop::main().drain();
    page->navigate("mraid://setResizeProperties?width=300&height=250&offsetX=0&offsetY=0"
                   "&customClosePosition=top-right&allowOffscreen=false",
                   platform::kWebViewNavigationTypeOther);
    page->navigate("mraid://resize", platform::kWebViewNavigationTypeOther);
    platform::RunLoop::main().drain();
    ASSERT_EQ(adView->eventEmitter()->state(), XMRAIDStateResized);
    const auto closeControl = resizeCloseControlOnScreen();
    ASSERT_TRUE(closeControl) << "the resized ad has its close control";
    closeControl->tap();
    platform::RunLoop::main().drain();
    EXPECT_EQ(adView->eventEmitter()->state(), XMRAIDStateDefault);
    expectLogOf("html-banner-resize-close");
}

// The page's own commands after the load: two property groups, a picture it
// may not store and a word nobody knows.
TEST_F(DebugLogSequenceTest, AnHtmlBannersCommandsAfterItsLoad) {
    answer({{"AdType", "text/html"}, {"Text", "<div>ad</div>"}});
    ASSERT_TRUE(loadAd());
    const auto page = adPage(adView);
    ASSERT_TRUE(page);
    startLogging();
    for (const char* command : {"mraid://setExpandProperties?width=300&height=250&useCustomClose=true",
                                "mraid://setOrientationProperties?allowOrientationChange=false&forceOrientation=portrait",
                                "mraid://storePicture", "mraid://unknownWord"}) {
        page->navigate(command, platform::kWebViewNavigationTypeOther);
        platform::RunLoop::main().drain();
    }
    expectLogOf("html-banner-commands");
}

TEST_F(DebugLogSequenceTest, AVideoInterstitialPlayedThrough) {
    answerWithVideoAd();
    adView->setMobileAdTypes(XMobileAdTypeInterstitial);
    adView->setFrame(platform::Rect(0, 0, 320, 568));
    startLogging();
    ASSERT_TRUE(loadAd());
    settle();
    platform::RunLoop::main().advance(31);
    expectLogOf("video-interstitial-played-through");
}

// A preroll in the host's own player, skipped: the countdown label, the skip
// control on the host's player and the host's content handed back.
TEST_F(DebugLogSequenceTest, APrerollSkippedInTheHostsPlayer) {
    answerWithVideoAd();
    const auto host = platform::MoviePlayerController::create(platform::Url::parse("http://host.example/feature.mp4"));
    host->view()->setFrame(platform::Rect(0, 0, 320, 180));
    adView->setMoviePlayerInstance(host);
    startLogging();
    ASSERT_TRUE(loadAd());
    settle();
    platform::RunLoop::main().advance(2);
    std::shared_ptr<platform::Button> skip;
    for (const auto& subview : host->view()->subviews()) {
        if (auto button = std::dynamic_pointer_cast<platform::Button>(subview)) skip = button;
    }
    ASSERT_TRUE(skip) << "the skip control is on the host's player";
    skip->tap();
    expectLogOf("preroll-skipped");
}

TEST_F(DebugLogSequenceTest, AnInterstitialShownAndClosed) {
    answer({{"AdType", "text/html"}, {"Text", "<div>ad</div>"}, {"ImpUrl", at("/imp")}});
    // The host presents the controller when it hears of the load.
    interstitialHost.onLoad = [this](XAdInterstitialViewController*) { present(); };
    startLogging();
    controller->loadWithDomainName(domain(), "home", "top");
    ASSERT_TRUE(platform::RunLoop::main().runUntil([this] { return presented(); }, 20.0));
    settle();
    const auto buttons = closeButtons();
    ASSERT_FALSE(buttons.empty()) << "the rendered interstitial has its close button";
    buttons.back()->tap();
    expectLogOf("interstitial-shown-closed");
}

// The delivery road's own detour: the first answer names the ad's file, the
// manager asks for it and shows the image it gets from its own request.
TEST_F(DebugLogSequenceTest, AnImageBannerReachedByARedirect) {
    ScriptedAnswer image = ScriptedAnswer::text(imageFixture("banner-640x100.png"));
    image.contentType = "image/png";
    server->answer("/sdk/banner.png", image);
    answer({{"AdType", "REDIRECT"}, {"FileUrl", at("/sdk/banner.png")}, {"ImpUrl", at("/imp")}, {"ClkUrl", at("/click")}});
    startLogging();
    ASSERT_TRUE(loadAd());
    expectLogOf("redirect-image-banner");
}

TEST_F(DebugLogSequenceTest, AClickThroughIntoTheInAppBrowser) {
    server->answer("/landing", ScriptedAnswer::text("<p>landing</p>"));
    std::shared_ptr<XAdSlotConfiguration> slot = XAdSlotConfiguration::create();
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    adView->setSlotConfiguration(slot);
    startLogging();
    adView->openUrlInBrowser(platform::Url::parse(at("/landing")));
    settle();
    const auto browser = std::dynamic_pointer_cast<XInAppBrowser>(root->presentedViewController());
    ASSERT_TRUE(browser) << "the browser is on screen";
    browser->closeButtonItemClicked(*platform::BarButtonItem::createWithSystemItem(0));
    expectLogOf("click-through-browser");
}

TEST_F(DebugLogSequenceTest, AMediatedBannerReachesTheHost) {
    linkMediationWithSiblingBanner();
    answer({{"AdType", "text/html"},
            {"Text", "<ClientSideMediation placementId=\"placement-1\" width=\"320\" height=\"50\"/>"}});
    startLogging();
    ASSERT_TRUE(loadAd());
    expectLogOf("mediated-banner");
}

}  // namespace
}  // namespace brontalzel::test
