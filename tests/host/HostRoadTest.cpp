// The host's main roads across every seam: the public header's classes, the
// real ad view, ad manager, communicator and renderers, mediation with a
// sibling SDK of the test's own, against the loopback server. One row per
// road, from the load to the host's delegate calls in order, with the
// requests the server saw.
#include "BrontalZelSDK.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mediation/XMediation.h"
#include "mediation/XMediationBanner.h"
#include "mediation/XMediationInterstitial.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/services/StoreProductViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/UserInterfaceReset.h"
#include "platform/ui/WebView.h"
#include "richmedia/XWebViewAgent.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTest.h"
#include "vast/XVASTAd.h"
#include "views/XMRAIDBannerView.h"

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

// The path a slot asks for when loaded with "home" and "top", the pair loadBanner passes. The rows
// script their answers under it and expect it in the server's record, so it must change together
// with loadBanner.
constexpr const char* kBannerPath = "/sdk/home/@top";
constexpr const char* kInterstitialPath = "/sdk/home/@full";
// Matches the Duration of 00:00:08 in answerVideo's document. The video rows advance by this plus
// one, nine seconds, to be past the end of playback.
constexpr double kVideoSeconds = 8;

// A failure that carries no error reads "fail nil" in the journal, so it can't pass for a row's
// expected "fail 1002".
std::string codeOf(const std::optional<platform::Error>& error) {
    return error ? std::to_string(error->code) : std::string("nil");
}

// What every host heard, in one journal, each line led by the host's name.
using Journal = std::shared_ptr<Strings>;

// A banner's host, reduced to a delegate that writes each call into the shared journal. The
// callbacks capture this, so a host must stay where it was built. The rows make hosts as locals,
// and a call counts only if it comes before the row's body returns.
class BannerHost {
public:
    // The delegate object already exists here because protocol_ has a default initialiser, so the
    // constructor only fills in its callbacks.
    BannerHost(std::string name, Journal journal) : name_(std::move(name)), journal_(std::move(journal)) {
        XAdViewDelegate& d = *protocol_;
        // Makes a callback that ignores the view and writes a fixed text. It keeps the pointer and
        // not a copy of the characters, so pass it string literals only.
        const auto note = [this](const char* event) { return [this, event](XAdView*) { write(event); }; };
        d.xAdViewDidLoad = note("didLoad");
        d.xAdViewDidFailWithError = [this](XAdView*, std::optional<platform::Error> error) {
            write("fail " + codeOf(error));
        };
        d.xAdViewDidClickOnAd = note("didClickOnAd");
        d.xAdViewWillLeaveApplication = note("willLeaveApplication");
        d.xAdViewWillOpenInInAppBrowser = note("willOpenInInAppBrowser");
        d.xAdViewWillCloseInAppBrowser = note("willCloseInAppBrowser");
        // The player is compared when the call comes, not when the host is built, so a row can set
        // hostPlayer after constructing the host, as the preroll row does.
        d.xAdViewPrerollDidFinishWithPlayer = [this](XAdView*, XAdViewDelegate::MoviePlayerPtr player) {
            write(player == hostPlayer ? "prerollDidFinish with the host's player" : "prerollDidFinish");
        };
        d.xAdViewDidFinishQuartile = [this](XAdView*, int quartile) { write("quartile " + std::to_string(quartile)); };
        // Answers true so that the ad goes on to be shown. The question is in the journal too: the
        // HTML banner rows expect "shouldDisplay" before "didLoad", while the image, video and
        // sibling rows expect no such line.
        d.xAdViewShouldDisplayAdOnWebViewFinishRender = [this](XAdView*, XAdViewDelegate::WebViewPtr) {
            write("shouldDisplay");
            return true;
        };
    }
    // Handed out weakly, as a host's delegate would be: the strong reference stays here, and the
    // delegate ends with its host.
    std::weak_ptr<XAdViewDelegate> protocol() const { return protocol_; }
    // Empty until a row gives the slot a player of its own. The same object must go to the view,
    // since the delegate compares pointers.
    XAdViewDelegate::MoviePlayerPtr hostPlayer;

private:
    // The leading name is what tells two hosts apart in one journal, as in "first didLoad" and
    // "second didLoad".
    void write(const std::string& event) { journal_->push_back(name_ + " " + event); }
    std::string name_;
    Journal journal_;
    std::shared_ptr<XAdViewDelegate> protocol_ = std::make_shared<XAdViewDelegate>();
};

// Presents the controller from `presenter` when it hears the ad loaded, as a
// host does.
class InterstitialHost {
public:
    // The presenter is held weakly, so the host doesn't keep the fixture's root controller alive
    // past TearDown.
    InterstitialHost(Journal journal, std::weak_ptr<platform::ViewController> presenter)
        : journal_(std::move(journal)), presenter_(std::move(presenter)) {
        XAdInterstitialViewControllerDelegate& d = *protocol_;
        const auto note = [this](const char* event) {
            return [this, event](XAdInterstitialViewController*) { write(event); };
        };
        // A mediated load comes with a null controller: there is nothing for the host to present,
        // as the sibling shows its own ad, and the journal marks the difference. Otherwise the
        // controller is presented inside this very call, which is why rows can check the root's
        // presented controller right after loading.
        d.xAdInterstitialDidLoad = [this](XAdInterstitialViewController* controller) {
            write(controller ? "didLoad" : "didLoad (mediated)");
            const auto presenter = presenter_.lock();
            if (controller && presenter) presenter->presentViewController(controller->sharedInterstitialController(), false, nullptr);
        };
        d.xAdInterstitialDidFailWithError = [this](XAdInterstitialViewController*, std::optional<platform::Error> error) {
            write("fail " + codeOf(error));
        };
        d.xAdInterstitialDismissed = note("dismissed");
        d.xAdInterstitialDidClick = note("didClick");
        d.xAdInterstitialWillLeaveApplication = note("willLeaveApplication");
        d.xAdInterstitialDidFinishQuartile = [this](XAdInterstitialViewController*, int quartile) {
            write("quartile " + std::to_string(quartile));
        };
    }
    std::weak_ptr<XAdInterstitialViewControllerDelegate> protocol() const { return protocol_; }

private:
    void write(const std::string& event) { journal_->push_back("interstitial " + event); }
    Journal journal_;
    std::weak_ptr<platform::ViewController> presenter_;
    std::shared_ptr<XAdInterstitialViewControllerDelegate> protocol_ =
        std::make_shared<XAdInterstitialViewControllerDelegate>();
};

// When the sibling's ads arrive: on a later turn of the loop, as from the
// network, or, while held, when the test lets them.
struct SiblingArrivals {
    // Off by default, so an arrival is posted as soon as loadAd is called. A row turns it on
    // before its loads to have several ads pending together.
    bool held = false;
    std::vector<std::function<void()>> waiting;
    // Posts the arrivals in the order they were asked for and runs none itself, so the caller must
    // settle afterwards. Taking the list out by exchange leaves it empty, and a second release
    // can't deliver the same ad twice.
    void releaseAll() {
        held = false;
        for (auto& arrive : std::exchange(waiting, {})) platform::RunLoop::main().post(std::move(arrive));
    }
};

// The sibling ad SDK as a host would link it.
template <class Base>
class SiblingAd : public Base {
public:
    // The siblings a test creates share one SiblingArrivals, so one flag holds back banners and
    // interstitials alike.
    explicit SiblingAd(std::shared_ptr<SiblingArrivals> arrivals) : arrivals_(std::move(arrivals)) {}

    // These setters satisfy the interface and drop their values: the roads check calls, views and
    // requests, not the targeting handed to the sibling.
    void setPlacementId(const std::string&) override {}
    void setOpensInNativeBrowser(bool) override {}
    void setAge(const std::string&) override {}
    void setGender(int64_t) override {}
    void setCustomKeywords(std::map<std::string, std::string>) override {}
    void setLocationWithLatitude(double, double, std::optional<double>, double) override {}

protected:
    // A template because the banner and the interstitial have different delegate types. All it
    // needs of either is an adDidReceiveAd callback that accepts this ad.
    template <class Delegate>
    void arriveLater(std::weak_ptr<Delegate> delegate) {
        // The receiver is looked up when the ad arrives, not when it is asked for, so a delegate
        // that has gone by then hears nothing. The ad itself is captured as a plain pointer, so it
        // must live for as long as its receiver can still be called.
        std::function<void()> arrive = [delegate, self = this] {
            const auto receiver = delegate.lock();
            if (receiver && receiver->adDidReceiveAd) receiver->adDidReceiveAd(self);
        };
        if (arrivals_->held) {
            arrivals_->waiting.push_back(std::move(arrive));
        } else {
            // Posting keeps the answer out of loadAd itself: the caller finishes its own set-up
            // before it hears that the ad arrived.
            platform::RunLoop::main().post(std::move(arrive));
        }
    }

private:
    std::shared_ptr<SiblingArrivals> arrivals_;
};

// Besides being an ad it is a view, and the rows look for it among the slot's subviews to prove
// that the sibling's banner is the one shown.
class SiblingBanner : public SiblingAd<BRBannerAdView> {
public:
    using SiblingAd::SiblingAd;
    void setRootViewController(std::shared_ptr<platform::ViewController>) override {}
    void setAdSize(platform::Size) override {}
    void setDelegate(std::weak_ptr<BRBannerAdViewDelegate> delegate) override { delegate_ = std::move(delegate); }
    void setAutoRefreshInterval(double) override {}
    // Takes the delegate as it stands now, so setDelegate has to come before loadAd. With no
    // delegate set, the arrival finds no receiver and does nothing.
    void loadAd() override { arriveLater(delegate_); }

private:
    std::weak_ptr<BRBannerAdViewDelegate> delegate_;
};

class SiblingInterstitial : public SiblingAd<BRInterstitialAd> {
public:
    SiblingInterstitial(std::shared_ptr<SiblingArrivals> arrivals, Journal journal)
        : SiblingAd(std::move(arrivals)), journal_(std::move(journal)) {}
    void setDelegate(std::weak_ptr<BRInterstitialAdDelegate> delegate) override { delegate_ = std::move(delegate); }
    // Shows nothing and only leaves a line in the hosts' journal. That places the moment of
    // display among the host's calls: the rows expect it just before "interstitial didLoad
    // (mediated)".
    void displayAdFromViewController(std::shared_ptr<platform::ViewController>) override {
        journal_->push_back("sibling interstitial shown");
    }
    void loadAd() override { arriveLater(delegate_); }

private:
    Journal journal_;
    std::weak_ptr<BRInterstitialAdDelegate> delegate_;
};

// The rows' bodies drive the fixture from outside, so its helpers are public.
class HostRoadTest : public PlatformTest {
public:
    // Much of the SDK and platform state is shared by the whole process, so each test clears it
    // before building its own window. The same state is cleared again in TearDown, to leave
    // nothing for tests elsewhere.
    void SetUp() override {
        PlatformTest::SetUp();
        XGlobalConfiguration::sharedInstance().reset();
        platform::resetUserInterfaceForTests();
        platform::CookieStorage::shared().reset();
        // A fixed status keeps the loads independent of the network of the machine that runs the
        // test.
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        platform::MoviePlayerController::resetMediaCatalogue();
        XVASTAd::resetInstance();
        resetMediation();
        // Stands for a system that can open web links: the handlers accept every http and https
        // URL. A click that leaves the ad ends in openedURLs because of them, and one row takes
        // the http handler away again.
        for (const char* scheme : {"http", "https"}) {
            platform::Application::sharedApplication().registerURLSchemeHandler(
                scheme, [](const platform::Url&) { return true; });
        }
        // Banners need a view tree to live in and interstitials a controller to be presented from.
        // The root serves both, so it must be in a visible window before a row starts.
        window = platform::Window::create();
        root = platform::ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    // The order matters. Ads go first, then work under way is settled while the server can still
    // answer, then the window goes, and only after a last drain does the server. The shared state
    // is reset last, when nothing is left that would use it.
    void TearDown() override {
        // The banner is also held by the root's view, so emptying the list alone would not take it
        // off the screen.
        for (const auto& view : slots) view->removeFromSuperview();
        slots.clear();
        interstitials.clear();
        settle();
        root.reset();
        window.reset();
        // Letting go of the controller and window may itself have queued work, which has to run
        // before the server and the shared state disappear.
        platform::RunLoop::main().drain();
        server.reset();
        // Registration outlasts the fixture. Without this, the row that expects error 1008 for
        // want of a sibling SDK could find the one an earlier row registered.
        platform::ClassRegistry::shared().unregisterClass(kBRBannerAdViewClassName);
        platform::ClassRegistry::shared().unregisterClass(kBRInterstitialAdClassName);
        resetMediation();
        XVASTAd::resetInstance();
        platform::MoviePlayerController::resetMediaCatalogue();
        platform::Reachability::forceStatus(std::nullopt);
        platform::CookieStorage::shared().reset();
        platform::resetUserInterfaceForTests();
        XGlobalConfiguration::sharedInstance().reset();
        PlatformTest::TearDown();
    }

    static void resetMediation() {
        XMediation::sharedInstance()->reset();
        XMediationBanner::sharedInstance()->reset();
        XMediationInterstitial::sharedInstance()->reset();
    }

    // --- Driving ---

    std::string domain() const { return "127.0.0.1:" + std::to_string(server->port()); }
    // A full URL for use inside an answer. The port belongs to this test's server, so expectations
    // name only the path, such as "/imp", and never the whole URL.
    std::string at(const std::string& path) const { return server->url(path); }

    // Every request under way has ended and everything it started has run.
    static void settle() {
        // One pass isn't enough, since finished work can start more: a video's ad answer leads to
        // the inline document, that to a request for the media, and playing to tracking hits. Each
        // round waits for requests, then background work, then the main loop, and stops once no
        // request is left. Both the rounds and each wait are bounded, so a stuck request can't
        // hang the suite.
        for (int round = 0; round < 8; ++round) {
            platform::RunLoop::main().runUntil([] { return platform::HttpClient::shared().loadsInFlight() == 0; },
                                               20.0);
            platform::BackgroundExecutor::shared().waitIdle();
            platform::RunLoop::main().drain();
            if (platform::HttpClient::shared().loadsInFlight() == 0) return;
        }
    }
    // Moves the main loop's time on, then settles, so that requests started by timers that came
    // due are finished before the row goes on.
    static void advance(double seconds) {
        platform::RunLoop::main().advance(seconds);
        settle();
    }

    // The slot's settings and delegate are in place before any load. An interval of 0, the
    // default, is for rows that expect one load only. The fixture keeps the view in slots, so it
    // outlives the row's body.
    std::shared_ptr<XAdView> banner(BannerHost& host, float refreshInterval = 0) {
        auto view = XAdView::create(platform::Rect(0, 0, 320, 50));
        auto slot = XAdSlotConfiguration::create();
        slot->bannerRefreshInterval = refreshInterval;
        view->setSlotConfiguration(slot);
        view->setDelegate(host.protocol());
        root->view()->addSubview(view);
        slots.push_back(view);
        return view;
    }
    // Returns only when the load has fully ended, so a row can check the view on the next line.
    // While the sibling's ads are held, that means up to the point where they are waiting.
    void loadBanner(const std::shared_ptr<XAdView>& view) {
        view->loadWithDomainName(domain(), "home", "top");
        settle();
    }
    // Unlike a banner, the controller is put nowhere on screen. It appears when the host hears
    // "didLoad" and presents it.
    std::shared_ptr<XAdInterstitialViewController> interstitial(InterstitialHost& host) {
        auto controller = XAdInterstitialViewController::create();
        controller->setDelegate(host.protocol());
        interstitials.push_back(controller);
        return controller;
    }
    // Asks for kInterstitialPath: "home" and "full" become "/sdk/home/@full".
    void loadInterstitial(const std::shared_ptr<XAdInterstitialViewController>& controller) {
        controller->loadWithDomainName(domain(), "home", "full");
        settle();
    }

    // The ad page's own link, clicked by the user.
    static void clickLinkIn(const std::shared_ptr<XAdView>& view, const std::string& url) {
        const auto agent = view->firstSubviewOfKind<XWebViewAgent>();
        // A failed assertion here leaves only this helper. The calling row carries on, and its
        // later checks still run.
        ASSERT_TRUE(agent) << "an HTML ad is shown";
        // The link-clicked type is what makes this the user's act and not a page load of the ad's
        // own.
        agent->webView()->navigate(url, platform::kWebViewNavigationTypeLinkClicked);
    }
    // Null both when nothing is presented and when something other than the store sheet is, so one
    // check on the result covers the two cases. A banner's sheet is looked for over the root, an
    // interstitial's over its own controller.
    static std::shared_ptr<platform::StoreProductViewController> sheetOver(
        const std::shared_ptr<platform::ViewController>& presenter) {
        return std::dynamic_pointer_cast<platform::StoreProductViewController>(presenter->presentedViewController());
    }

    // --- Answers ---

    void answerHTML(const std::string& path) {
        // The extra braces make "Ad" an array holding one object, the same shape as the
        // {"Ad":[{}]} of the failure rows. Each ad shown from this answer is expected to cost one
        // "/imp" hit.
        server->answer(path, ScriptedAnswer::json(nlohmann::json{
            {"Ad", {{{"AdType", "text/html"}, {"Text", "<div>ad</div>"}, {"ImpUrl", at("/imp")}}}}}.dump()));
    }
    // Carries neither a type nor an impression URL, so the rows that use it expect the ad request
    // and nothing more.
    void answerText(const std::string& path, const std::string& text) {
        server->answer(path, ScriptedAnswer::json(nlohmann::json{{"Ad", {{{"Text", text}}}}}.dump()));
    }
    // Names the placement and size in the ad's own text. The failure rows have no such text and
    // get the same values from giveMediationPlacement.
    static std::string mediationMarker() {
        return R"(<ClientSideMediation placementId="sibling-7" width="320" height="50"></ClientSideMediation>)";
    }
    // Needed by the rows where a failed load turns to the sibling. The row where the server sends
    // the marker mediates without it.
    void switchMediationOn() {
        XGlobalConfiguration::sharedInstance().setCanMediate(XMediationSwitchOn);
    }
    // Puts the placement in the slot's configuration, which must be there before the load fails,
    // as the server's empty answer brings none.
    static void giveMediationPlacement(const std::shared_ptr<XAdView>& view) {
        view->slotConfiguration()->mediationPlacementId = "sibling-7";
        view->slotConfiguration()->mediationBannerWidth = 320;
        view->slotConfiguration()->mediationBannerHeight = 50;
    }
    // The factories keep their own shares of the arrivals and the journal, so every ad they make
    // obeys the same held flag and writes to the same journal as the hosts.
    void registerSiblings() {
        registerSiblingBannerAdView<SiblingBanner>(
            [arrivals = arrivals] { return std::make_shared<SiblingBanner>(arrivals); });
        registerSiblingInterstitialAd<SiblingInterstitial>(
            [arrivals = arrivals, journal = heard] { return std::make_shared<SiblingInterstitial>(arrivals, journal); });
    }
    // Scripts a chain of three: the ad answer holds a wrapper, the wrapper points to
    // "/inline.xml", and that document points to "/ad.mp4". Wrapper and inline document each have
    // an impression and a start event of their own, so a row can tell that both were counted:
    // "/wimp" with "/vimp", "/t/wrapper-start" with "/t/start".
    void answerVideo(const std::string& path) {
        // Each name serves twice, as the event attribute and as the last part of its URL, so the
        // midpoint event is seen by the server as "/t/midpoint".
        const std::string events[] = {"start", "firstQuartile", "midpoint", "thirdQuartile", "complete"};
        std::string tracking;
        for (const std::string& event : events) {
            tracking += "<Tracking event=\"" + event + "\">" + at("/t/" + event) + "</Tracking>";
        }
        const std::string inlineDocument =
            "<VAST version=\"2.0\"><Ad id=\"1\"><InLine><AdSystem>Zel</AdSystem><AdTitle>Ad</AdTitle><Impression>" +
            at("/vimp") + "</Impression><Creatives><Creative><Linear><Duration>00:00:08</Duration><TrackingEvents>" +
            tracking + "</TrackingEvents><MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" "
            "width=\"320\">" + at("/ad.mp4") + "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine>"
            "</Ad></VAST>";
        const std::string wrapper =
            "<VAST version=\"2.0\"><Ad id=\"w\"><Wrapper><AdSystem>Zel</AdSystem><VASTAdTagURI>" + at("/inline.xml") +
            "</VASTAdTagURI><Impression>" + at("/wimp") + "</Impression><Creatives><Creative><Linear>"
            "<TrackingEvents><Tracking event=\"start\">" + at("/t/wrapper-start") +
            "</Tracking></TrackingEvents></Linear></Creative></Creatives></Wrapper></Ad></VAST>";
        ScriptedAnswer document = ScriptedAnswer::text(inlineDocument);
        document.contentType = "text/xml";
        server->answer("/inline.xml", document);
        // The body can be empty because the rows expect only a HEAD for the media. The playing
        // time comes from the catalogue entry registered next, which must agree with the
        // document's Duration.
        server->answer("/ad.mp4", ScriptedAnswer::text("", 200));
        platform::MoviePlayerController::registerMedia(at("/ad.mp4"), kVideoSeconds);
        server->answer(path, ScriptedAnswer::json(nlohmann::json{
            {"Ad", {{{"AdType", "text/xml"}, {"Text", wrapper}, {"ImpUrl", at("/imp")}}}}}.dump()));
    }

    // The paths the server saw, each with its method unless a GET, sorted:
    // tracking hits finish in any order.
    Strings requestsSeen() const {
        Strings seen;
        for (const RecordedRequest& request : server->requests()) {
            // Keeping the method shows that the media was only probed: it appears as "HEAD
            // /ad.mp4", where a download would read "/ad.mp4".
            seen.push_back(request.method == "GET" ? request.path : request.method + " " + request.path);
        }
        // Sorting keeps duplicates, so a hit sent twice fails a row that expects it once.
        std::sort(seen.begin(), seen.end());
        return seen;
    }

    // Each test gets a new server, so its record of requests starts empty.
    std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root;
    std::vector<std::shared_ptr<XAdView>> slots;
    std::vector<std::shared_ptr<XAdInterstitialViewController>> interstitials;
    // One journal for the hosts and the sibling interstitial, which is what lets a row check the
    // order of calls between them and not just within one host.
    Journal heard = std::make_shared<Strings>();
    std::shared_ptr<SiblingArrivals> arrivals = std::make_shared<SiblingArrivals>();
};

// One row of the table: what to do, then the full record expected of it. Both lists are compared
// whole, so an extra call or request fails the row just as a missing one does.
struct Road {
    const char* name;
    std::function<void(HostRoadTest&)> drive;
    Strings heard;     // in order
    Strings requests;  // sorted
};

// Makes the test framework show a row by its name in its messages.
void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

// Lets a row list its requests in the order a reader would follow them, while the comparison
// ignores that order.
Strings sorted(Strings values) {
    std::sort(values.begin(), values.end());
    return values;
}

class HostRoads : public HostRoadTest, public ::testing::WithParamInterface<Road> {
public:
    // Each road's body runs inside the fixture; the table lists them below.
    static std::vector<Road> roads();
};

// An assertion that fails inside a row's body ends only that body, so both comparisons still run
// and show how far the road got. The row's local hosts are gone once the body returns. The last
// settle can therefore add requests to the record but no more host calls.
TEST_P(HostRoads, FromTheLoadToTheHostsCallsAndTheServersRequests) {
    const Road& road = GetParam();
    road.drive(*this);
    settle();
    EXPECT_EQ(*heard, road.heard);
    EXPECT_EQ(requestsSeen(), sorted(road.requests));
}

// Called while the tests are being registered, when no fixture exists. A row may hold only
// constants and lambdas here; whatever needs the server or the window belongs inside its body.
std::vector<Road> HostRoads::roads() {
    return {
        {"HtmlBannerAndItsRefresh",
         [](HostRoadTest& t) {
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host, 30);
             t.answerHTML(kBannerPath);
             t.loadBanner(view);
             ASSERT_TRUE(view->adRefreshTimer() && view->adRefreshTimer()->isValid());
             // Thirty seconds is exactly one interval: one more load, one more impression, and so
             // each expected pair appears twice.
             t.advance(30);
         },
         {"banner shouldDisplay", "banner didLoad", "banner shouldDisplay", "banner didLoad"},
         {kBannerPath, "/imp", kBannerPath, "/imp"}},

        {"ImageBanner",
         [](HostRoadTest& t) {
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             // Binary mode and the stream-buffer iterators bring the picture over byte for byte;
             // formatted reading would skip the bytes that look like spaces.
             std::ifstream file(std::filesystem::path(std::getenv("BRONTALZEL_FIXTURES")) / "images" /
                                "banner-640x100.png", std::ios::binary);
             ScriptedAnswer png = ScriptedAnswer::text(std::string(std::istreambuf_iterator<char>(file), {}));
             png.contentType = "image/png";
             t.server->answer("/banner.png", png);
             t.server->answer(kBannerPath, ScriptedAnswer::json(nlohmann::json{
                 {"Ad", {{{"AdType", "image/png"}, {"FileUrl", t.at("/banner.png")}, {"ImpUrl", t.at("/imp")}}}}}
                 .dump()));
             t.loadBanner(view);
             // A picture is shown through this view, not through the web view agent that the HTML
             // rows click in.
             EXPECT_TRUE(view->firstSubviewOfKind<XMRAIDBannerView>());
         },
         {"banner didLoad"},
         {kBannerPath, "/banner.png", "/imp"}},

        {"VastInterstitialThroughAWrapper",
         [](HostRoadTest& t) {
             InterstitialHost host(t.heard, t.root);
             const auto controller = t.interstitial(host);
             t.answerVideo(kInterstitialPath);
             t.loadInterstitial(controller);
             // The controller is up because the host presented it on "didLoad"; nothing in this
             // body presents it.
             EXPECT_EQ(t.root->presentedViewController(), controller);
             // Nine seconds carry an eight-second video past its end. The interstitial then goes
             // away without a tap, and the host hears "dismissed" last.
             t.advance(kVideoSeconds + 1);
             EXPECT_EQ(t.root->presentedViewController(), nullptr);
         },
         {"interstitial didLoad", "interstitial quartile 0", "interstitial quartile 1", "interstitial quartile 2",
          "interstitial dismissed"},
         {kInterstitialPath, "/inline.xml", "HEAD /ad.mp4", "/imp", "/wimp", "/vimp", "/t/start",
          "/t/wrapper-start", "/t/firstQuartile", "/t/midpoint", "/t/thirdQuartile", "/t/complete"}},

        {"PrerollInTheHostsPlayer",
         [](HostRoadTest& t) {
             BannerHost host("preroll", t.heard);
             const auto view = t.banner(host);
             host.hostPlayer = platform::MoviePlayerController::create(platform::Url::parse("http://host/feature.mp4"));
             // The view and the host get the same player, before the load, so that the closing
             // call can be matched to it. The requests are those of the interstitial row apart
             // from the ad's path: playing in the host's player changes no tracking.
             view->setMoviePlayerInstance(host.hostPlayer);
             t.answerVideo(kBannerPath);
             t.loadBanner(view);
             t.advance(kVideoSeconds + 1);
         },
         {"preroll didLoad", "preroll quartile 0", "preroll quartile 1", "preroll quartile 2",
          "preroll prerollDidFinish with the host's player"},
         {kBannerPath, "/inline.xml", "HEAD /ad.mp4", "/imp", "/wimp", "/vimp", "/t/start", "/t/wrapper-start",
          "/t/firstQuartile", "/t/midpoint", "/t/thirdQuartile", "/t/complete"}},

        {"ServerError",
         [](HostRoadTest& t) {
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             // This and the next three rows break the answer in different ways, by status, by
             // content or by form. The host hears the same 1002 each time, once, and no impression
             // is sent.
             t.server->answer(kBannerPath, ScriptedAnswer::text("internal error", 500));
             t.loadBanner(view);
         },
         {"banner fail 1002"},
         {kBannerPath}},

        {"NoAd",
         [](HostRoadTest& t) {
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             // The array isn't empty, but its one ad has no fields, which counts as no ad.
             t.server->answer(kBannerPath, ScriptedAnswer::json(R"({"Ad":[{}]})"));
             t.loadBanner(view);
         },
         {"banner fail 1002"},
         {kBannerPath}},

        {"NotJson",
         [](HostRoadTest& t) {
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             ScriptedAnswer page = ScriptedAnswer::text("<html><body>maintenance</body></html>");
             page.contentType = "text/html";
             t.server->answer(kBannerPath, page);
             t.loadBanner(view);
         },
         {"banner fail 1002"},
         {kBannerPath}},

        {"EmptyCreative",
         [](HostRoadTest& t) {
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             // The type is one the slot can show, yet an empty text fails the load and no blank ad
             // is displayed.
             t.server->answer(kBannerPath, ScriptedAnswer::json(R"({"Ad":[{"AdType":"text/html","Text":""}]})"));
             t.loadBanner(view);
         },
         {"banner fail 1002"},
         {kBannerPath}},

        {"MediationMarkerWithoutASiblingSDK",
         [](HostRoadTest& t) {
             BannerHost host("banner", t.heard);
             // The interval is set so that the row can check that the refresh timer outlives the
             // failure. The code differs from the other failures: an ad came, but there was no SDK
             // to hand it to.
             const auto view = t.banner(host, 30);
             t.answerText(kBannerPath, mediationMarker());
             t.loadBanner(view);
             ASSERT_TRUE(view->adRefreshTimer());
             EXPECT_TRUE(view->adRefreshTimer()->isValid()) << "the slot tries again";
         },
         {"banner fail 1008"},
         {kBannerPath}},

        {"MediationMarkerWithASiblingSDK",
         [](HostRoadTest& t) {
             // Registered before the load, as a linked SDK would be. The mediation switch stays
             // untouched and the slot has no placement, so the marker alone brings the sibling's
             // banner.
             t.registerSiblings();
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             t.answerText(kBannerPath, mediationMarker());
             t.loadBanner(view);
             EXPECT_TRUE(view->firstSubviewOfKind<SiblingBanner>());
         },
         {"banner didLoad"},
         {kBannerPath}},

        {"FailureIntoMediationForABanner",
         [](HostRoadTest& t) {
             t.registerSiblings();
             t.switchMediationOn();
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             // The host hears both ends of this road: first its own load's failure, then the
             // sibling's success. The server sees a single request, as the sibling's ad doesn't
             // come from it.
             giveMediationPlacement(view);
             t.server->answer(kBannerPath, ScriptedAnswer::json(R"({"Ad":[{}]})"));
             t.loadBanner(view);
             EXPECT_TRUE(view->firstSubviewOfKind<SiblingBanner>()) << "the sibling's banner is shown";
         },
         {"banner fail 1002", "banner didLoad"},
         {kBannerPath}},

        {"FailureIntoMediationForAnInterstitial",
         [](HostRoadTest& t) {
             t.registerSiblings();
             t.switchMediationOn();
             InterstitialHost host(t.heard, t.root);
             const auto controller = t.interstitial(host);
             t.server->answer(kInterstitialPath, ScriptedAnswer::json(R"({"Ad":[{}]})"));
             // The controller's view is asked for before the load so that its ad view can be given
             // the placement ahead of the failure.
             controller->view();
             giveMediationPlacement(controller->xadView());
             t.loadInterstitial(controller);
         },
         {"interstitial fail 1002", "sibling interstitial shown", "interstitial didLoad (mediated)"},
         {kInterstitialPath}},

        {"TwoSlotsMediatingAtOnce",
         [](HostRoadTest& t) {
             t.registerSiblings();
             t.switchMediationOn();
             BannerHost bannerHost("banner", t.heard);
             InterstitialHost interstitialHost(t.heard, t.root);
             const auto view = t.banner(bannerHost);
             giveMediationPlacement(view);
             const auto controller = t.interstitial(interstitialHost);
             controller->view();
             giveMediationPlacement(controller->xadView());
             t.server->answer(kBannerPath, ScriptedAnswer::json(R"({"Ad":[{}]})"));
             t.server->answer(kInterstitialPath, ScriptedAnswer::json(R"({"Ad":[{}]})"));
             // Both mediate before either sibling ad arrives; the interstitial
             // mediated last, so the coordinator reports to its view.
             t.arrivals->held = true;
             t.loadBanner(view);
             t.loadInterstitial(controller);
             // Proves that both slots had failed and asked the sibling before either got an ad.
             // Without it the row could pass with the two mediations one after the other.
             ASSERT_EQ(t.arrivals->waiting.size(), 2u);
             // Arrivals go out in the order of the loads, banner first, which fixes the order of
             // the last three lines expected.
             t.arrivals->releaseAll();
             t.settle();
         },
         {"banner fail 1002", "interstitial fail 1002", "banner didLoad", "sibling interstitial shown",
          "interstitial didLoad (mediated)"},
         {kBannerPath, kInterstitialPath}},

        {"TwoBannersMediatingAtOnce",
         [](HostRoadTest& t) {
             t.registerSiblings();
             t.switchMediationOn();
             BannerHost firstHost("first", t.heard);
             BannerHost secondHost("second", t.heard);
             const auto first = t.banner(firstHost);
             const auto second = t.banner(secondHost);
             giveMediationPlacement(first);
             giveMediationPlacement(second);
             t.server->answer(kBannerPath, ScriptedAnswer::json(R"({"Ad":[{}]})"));
             // The second load starts before the first slot's sibling banner
             // arrives; each slot still hears its own.
             t.arrivals->held = true;
             t.loadBanner(first);
             t.loadBanner(second);
             // Two waiting ads mean two sibling banners, one per slot. The checks after the
             // release then make sure that each landed in its own view.
             ASSERT_EQ(t.arrivals->waiting.size(), 2u);
             t.arrivals->releaseAll();
             t.settle();
             EXPECT_TRUE(first->firstSubviewOfKind<SiblingBanner>());
             EXPECT_TRUE(second->firstSubviewOfKind<SiblingBanner>());
         },
         {"first fail 1002", "second fail 1002", "first didLoad", "second didLoad"},
         {kBannerPath, kBannerPath}},

        {"InterstitialLoadPresentCloseLoadAgain",
         [](HostRoadTest& t) {
             InterstitialHost host(t.heard, t.root);
             const auto controller = t.interstitial(host);
             t.answerHTML(kInterstitialPath);
             t.loadInterstitial(controller);
             ASSERT_EQ(t.root->presentedViewController(), controller);
             ASSERT_TRUE(controller->closeButton());
             // Closes the ad the way a user does, by a touch on the button, so the host's
             // "dismissed" comes from the real path.
             controller->closeButton()->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
             t.settle();
             EXPECT_EQ(t.root->presentedViewController(), nullptr);
             // The same controller is used again, without a new delegate or settings. It must
             // load, report and be presented as it was the first time, with its own impression.
             t.loadInterstitial(controller);
             EXPECT_EQ(t.root->presentedViewController(), controller);
         },
         {"interstitial didLoad", "interstitial dismissed", "interstitial didLoad"},
         {kInterstitialPath, "/imp", kInterstitialPath, "/imp"}},

        {"ClickThroughWithAURLHandler",
         [](HostRoadTest& t) {
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             t.answerHTML(kBannerPath);
             t.loadBanner(view);
             // The slot's in-app option is left alone, so the link goes to the handler registered
             // in SetUp. The page is not loaded from the test's server, and so it is missing from
             // the expected requests.
             clickLinkIn(view, "http://landing.example/page");
             EXPECT_EQ(platform::Application::sharedApplication().openedURLs(),
                       Strings{"http://landing.example/page"});
         },
         {"banner shouldDisplay", "banner didLoad", "banner willLeaveApplication"},
         {kBannerPath, "/imp"}},

        {"ClickThroughWithoutAURLHandler",
         [](HostRoadTest& t) {
             // Takes the place of the http handler from SetUp, leaving nothing to open the link.
             platform::Application::sharedApplication().registerURLSchemeHandler("http", nullptr);
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             t.answerHTML(kBannerPath);
             t.loadBanner(view);
             clickLinkIn(view, "http://landing.example/page");
             EXPECT_TRUE(platform::Application::sharedApplication().openedURLs().empty());
             // The host gets no call for a link that can't be opened, so the system log is the one
             // place where the refusal shows.
             const Strings lines = platform::LogSink::systemLines();
             EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                 return line.find("No handler opens \"http\"") != std::string::npos;
             }));
         },
         {"banner shouldDisplay", "banner didLoad"},
         {kBannerPath, "/imp"}},

        {"TheStoreSheetsDoneInABanner",
         [](HostRoadTest& t) {
             BannerHost host("banner", t.heard);
             const auto view = t.banner(host);
             // With this on, a click that ends at the store opens a sheet over the host's screen,
             // so the row expects no "willLeaveApplication".
             view->slotConfiguration()->shouldOpenClickThroughURLInAppBrowser = true;
             t.answerHTML(kBannerPath);
             t.loadBanner(view);
             // Where the click's redirects end: the store's page, off the loopback server.
             view->setRedirectCheck([](const platform::HttpRequest&) {
                 platform::HttpResult ended;
                 ended.response = platform::HttpResponse{};
                 ended.response->statusCode = 200;
                 ended.response->url = "https://apps.apple.com/us/app/idle-heroes/id1234567";
                 return ended;
             });
             clickLinkIn(view, "http://click.example/store");
             // The sheet isn't up as soon as the click returns; time has to move on before it can
             // be looked for.
             t.advance(0.5);
             const auto sheet = sheetOver(t.root);
             ASSERT_TRUE(sheet);
             // The number comes from the final URL: the "id1234567" at its end gives the product
             // 1234567.
             EXPECT_EQ(sheet->productIdentifier(), 1234567);
             sheet->finish();
             t.settle();
             EXPECT_EQ(t.root->presentedViewController(), nullptr);
         },
         {"banner shouldDisplay", "banner didLoad"},
         {kBannerPath, "/imp"}},

        {"TheStoreSheetsDoneInAnInterstitial",
         [](HostRoadTest& t) {
             InterstitialHost host(t.heard, t.root);
             const auto controller = t.interstitial(host);
             const auto slot = XAdSlotConfiguration::create();
             slot->shouldOpenClickThroughURLInAppBrowser = true;
             // The interstitial gets its settings through the controller, before the load that
             // uses them.
             controller->setSlotConfiguration(slot);
             t.answerHTML(kInterstitialPath);
             t.loadInterstitial(controller);
             controller->xadView()->setRedirectCheck([](const platform::HttpRequest&) {
                 platform::HttpResult ended;
                 ended.response = platform::HttpResponse{};
                 ended.response->statusCode = 200;
                 // A second form of store address, on another host and with no country or name in
                 // its path. It too must lead to the sheet.
                 ended.response->url = "https://itunes.apple.com/app/id42";
                 return ended;
             });
             clickLinkIn(controller->xadView(), "http://click.example/store");
             t.advance(0.5);
             // The root is already presenting the interstitial, so the sheet is expected one level
             // up, over the interstitial's controller.
             const auto sheet = sheetOver(controller);
             ASSERT_TRUE(sheet);
             sheet->finish();
             t.settle();
             EXPECT_EQ(controller->presentedViewController(), nullptr);
             // Closing the sheet must take away only the sheet. The host accordingly hears no
             // "dismissed".
             EXPECT_EQ(t.root->presentedViewController(), controller) << "the interstitial stays";
         },
         {"interstitial didLoad"},
         {kInterstitialPath, "/imp"}},
    };
}

// The row's name becomes part of the test's name, so a single road can be run by filter. Names
// must be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Roads, HostRoads, ::testing::ValuesIn(HostRoads::roads()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brontalzel::test
