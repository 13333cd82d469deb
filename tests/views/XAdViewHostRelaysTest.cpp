/*
 * Drives an ad view through the callback interfaces it offers to the ad manager, the mediation
 * coordinator and the in-app browser, and checks what the view's host hears as a result. FullHost
 * turns callbacks into strings in one list, so a test can compare a whole sequence, order and
 * repeats included. The fixture installs that host on the view and registers FakeStarter under the
 * name by which the view looks up mediation, so a failed load ends in a recorded request. A test
 * then calls manager() or coordinator() as those parties would and reads the host's events, its
 * errors, the starter's requests and the system log.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/XAdError.h"
#include "delivery/XAdManagerDelegate.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XGlobalConfiguration.h"
#include "views/XMediationInterfaceDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/services/ClassRegistry.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "views/ViewsTest.h"
#include "views/XAdViewMediationStarter.h"
#include "views/XAdViewOnlyForSubClassEyesDelegate.h"
#include "views/XInAppBrowser.h"
#include "views/XInAppBrowserDelegate.h"

namespace brontalzel::test {
namespace {

using Events = std::vector<std::string>;

// A host that implements every callback and writes each down by name.
class FullHost {
public:
    // The callbacks capture `this`, so the host has to stay where it was built. A copy would share
    // the protocol object and its events would still land in the original.
    FullHost() : protocol_(std::make_shared<XAdViewDelegate>()) {
        XAdViewDelegate& d = *protocol_;
        const auto note = [this](const char* name) { return [this, name](XAdView*) { events.push_back(name); }; };
        d.interstitialAdDismissed = note("interstitialAdDismissed");
        d.interstitialAdDismissedOnMemoryWarning = note("interstitialAdDismissedOnMemoryWarning");
        d.xAdViewDidLoad = note("didLoad");
        // A failure is written twice: as "fail" among the events, which keeps its place in the
        // order, and as the error itself in `failures`, where an absent error stays std::nullopt.
        d.xAdViewDidFailWithError = [this](XAdView*, std::optional<platform::Error> error) {
            events.push_back("fail");
            failures.push_back(std::move(error));
        };
        d.xAdViewDidClickOnAd = note("didClickOnAd");
        d.xAdDidExpand = note("didExpand");
        d.xAdDidCollapse = note("didCollapse");
        d.xAdViewPrerollDidFinishWithPlayer = [this](XAdView*, XAdViewDelegate::MoviePlayerPtr player) {
            events.push_back("prerollDidFinish");
            prerollPlayer = std::move(player);
        };
        d.xAdViewWillLeaveApplication = note("willLeaveApplication");
        d.xAdViewWillOpenInInAppBrowser = note("willOpenInInAppBrowser");
        d.xAdViewWillCloseInAppBrowser = note("willCloseInAppBrowser");
        d.xAdViewDidDismissOnMemoryWarning = note("dismissOnMemoryWarning");
        // std::to_string gives six decimals, so 2.5 seconds is written as "didPauseVideo
        // 2.500000". The inner parentheses make a std::string first; without them two character
        // pointers would be added, which does not compile.
        const auto seconds = [this](const char* name) {
            return [this, name](XAdView*, double value) { events.push_back(name + (" " + std::to_string(value))); };
        };
        d.xAdViewDidPauseVideo = seconds("didPauseVideo");
        d.xAdViewDidResume = seconds("didResume");
        d.xAdViewDidSkipVideo = seconds("didSkipVideo");
        d.xAdViewDidFinishQuartile = [this](XAdView*, int quartile) {
            events.push_back("didFinishQuartile " + std::to_string(quartile));
        };
        d.xAdViewDidEnterFullScreen = note("didEnterFullScreen");
        d.xAdViewDidExitFullScreen = note("didExitFullScreen");
        d.xAdViewDidRewind = note("didRewind");
        // Reads displayAnswer at the moment of the call, so a test can change the answer between
        // two questions.
        d.xAdViewShouldDisplayAdOnWebViewFinishRender = [this](XAdView*, XAdViewDelegate::WebViewPtr) {
            events.push_back("shouldDisplay");
            return displayAnswer;
        };
        d.xAdViewShouldHandleCustomURL = [this](XAdView*, platform::Url url) {
            events.push_back("customURL " + url.absoluteString());
        };
        d.xAdViewHandleInstreamHTMLAdRequest = [this](XAdView*, std::string html) {
            events.push_back("instream " + html);
        };
    }
    // Handed out weakly, so this object alone owns the callbacks through protocol_ and they go
    // when it goes.
    std::weak_ptr<XAdViewDelegate> protocol() const { return protocol_; }

    Events events;
    std::vector<std::optional<platform::Error>> failures;
    XAdViewDelegate::MoviePlayerPtr prerollPlayer;
    bool displayAnswer = true;

private:
    std::shared_ptr<XAdViewDelegate> protocol_;
};

// Stands in for the mediation library: writes down each request and runs
// `onStart` inside the start, as the coordinator may report before it returns.
class FakeStarter : public XAdViewMediationStarter {
public:
    // The request is stored before onStart runs, so it counts even when the start fails from
    // inside. With onStart empty the start stays silent, as if the mediated ad were still on its
    // way.
    void startMediation(const std::shared_ptr<XAdView>& adView, const Request& request) override {
        requests.push_back(request);
        if (onStart) onStart(adView, request);
    }
    std::vector<Request> requests;
    std::function<void(const std::shared_ptr<XAdView>&, const Request&)> onStart;
};

// The interstitial controller's side: answers whether its host implements
// the load callback.
struct HostingController {
    std::shared_ptr<XAdViewOnlyForSubClassEyesDelegate> protocol = std::make_shared<XAdViewOnlyForSubClassEyesDelegate>();
};

// Shares one host and one starter within a test. Both have to outlast the calls made on the view,
// since the host's callbacks and the registered factory point back into them.
class XAdViewHostRelaysTest : public ViewsTest {
protected:
    void SetUp() override {
        // The base class goes first because the next line already uses its adView.
        ViewsTest::SetUp();
        adView->setDelegate(fullHost.protocol());
        // The factory returns the same starter at each lookup, so requests from several starts,
        // and from several views in one test, gather in one list.
        platform::ClassRegistry::shared().registerClass<XAdViewMediationStarter>(
            XAdViewMediationStarter::kRegisteredName, [this] { return starter; });
    }
    void TearDown() override {
        // The registry is shared by the process and the factory captures this fixture, so the
        // entry has to go before the fixture does. The test without mediation has removed the name
        // by then, and this removes it once more.
        platform::ClassRegistry::shared().unregisterClass(XAdViewMediationStarter::kRegisteredName);
        ViewsTest::TearDown();
    }

    // Asks the current adView at each call, so after replaceAdView() the reports go to the new
    // view and not to the old one.
    XAdManagerDelegate& manager() { return *adView->adManagerDelegate(); }
    XMediationInterfaceDelegate& coordinator() { return *adView->mediationInterfaceDelegate(); }

    // Sets the application's switch, which is global, and the placement and size, which belong to
    // the current view's slot. A test that replaces the view has to call this again afterwards.
    void switchMediationOn() {
        XGlobalConfiguration::sharedInstance().setCanMediate(XMediationSwitchOn);
        adView->slotConfiguration()->mediationPlacementId = "placement-7";
        adView->slotConfiguration()->mediationBannerWidth = 320;
        adView->slotConfiguration()->mediationBannerHeight = 50;
    }
    // The coordinator refuses or the sibling fails while the start runs.
    void failMediationAtOnce(const char* message) {
        // The report is sent while startMediation is still running, so the view learns of the
        // failure before its own call returns. `message` is kept as a bare pointer and must
        // outlive the lambda, as a string literal does.
        starter->onStart = [this, message](const std::shared_ptr<XAdView>& view, const XAdViewMediationStarter::Request&) {
            coordinator().XMediationInterfaceAdRequestFailedWithErrorXAdView(
                nullptr, makeXAdError(XAdErrorCodeMediationFailed, message), view.get());
        };
    }
    static platform::Error serverError() { return platform::Error::make("NSURLErrorDomain", -1001, "timed out"); }
    // Reduces the errors to their codes so that order and number can be compared at once. An
    // absent error becomes 0, so {1008, -1001} means two real errors in that order.
    static std::vector<int64_t> codes(const std::vector<std::optional<platform::Error>>& failures) {
        std::vector<int64_t> result;
        for (const auto& failure : failures) result.push_back(failure ? failure->code : 0);
        return result;
    }
    // Matches the whole line, so a change to a single character of a logged text fails the test
    // that names it.
    static bool logged(const std::string& line) {
        for (const auto& written : platform::LogSink::systemLines()) {
            if (written == line) return true;
        }
        return false;
    }

    FullHost fullHost;
    std::shared_ptr<FakeStarter> starter = std::make_shared<FakeStarter>();
};

// --- One-to-one relays of the ad manager's reports ---

TEST_F(XAdViewHostRelaysTest, EveryPlainReportOfTheManagerReachesTheHostByItsOwnName) {
    // Pairs one call on the manager's interface with the one line the host should write for it.
    // The values differ from row to row, so arguments that got mixed up would show.
    struct Case {
        std::function<void(XAdManagerDelegate&)> send;
        const char* heard;
    };
    const std::vector<Case> cases = {
        {[](XAdManagerDelegate& d) { d.dismissVastVideoView(); }, "interstitialAdDismissed"},
        {[](XAdManagerDelegate& d) { d.dismissVastVideoViewOnMemoryWarning(); },
         "interstitialAdDismissedOnMemoryWarning"},
        {[](XAdManagerDelegate& d) { d.adDidExpandToFrame({}); }, "didExpand"},
        {[](XAdManagerDelegate& d) { d.adDidCollapseToFrame({}); }, "didCollapse"},
        {[](XAdManagerDelegate& d) { d.adManagerWillLeaveAppliation(nullptr); }, "willLeaveApplication"},
        {[](XAdManagerDelegate& d) { d.adManagerWillOpenInAppBrowser(nullptr); }, "willOpenInInAppBrowser"},
        {[](XAdManagerDelegate& d) { d.adManagerDidCloseInAppBrowser(nullptr); }, "willCloseInAppBrowser"},
        {[](XAdManagerDelegate& d) { d.adManagerDidClickOnAdWithURL(nullptr, platform::Url::parse("http://a.b/")); },
         "didClickOnAd"},
        {[](XAdManagerDelegate& d) { d.prerollDidFinishOnMemoryWarning(nullptr); }, "dismissOnMemoryWarning"},
        {[](XAdManagerDelegate& d) { d.adManagerDidPauseVideo(nullptr, 2.5); }, "didPauseVideo 2.500000"},
        {[](XAdManagerDelegate& d) { d.adManagerDidResume(nullptr, 3); }, "didResume 3.000000"},
        {[](XAdManagerDelegate& d) { d.adManagerDidSkipVideo(nullptr, 4.25); }, "didSkipVideo 4.250000"},
        {[](XAdManagerDelegate& d) { d.adManagerDidFinishQuartile(nullptr, 2); }, "didFinishQuartile 2"},
        {[](XAdManagerDelegate& d) { d.adManagerDidEnterFullScreen(nullptr); }, "didEnterFullScreen"},
        {[](XAdManagerDelegate& d) { d.adManagerDidExitFullScreen(nullptr); }, "didExitFullScreen"},
        {[](XAdManagerDelegate& d) { d.adManagerDidRewind(nullptr); }, "didRewind"},
    };
    for (const Case& c : cases) {
        fullHost.events.clear();
        c.send(manager());
        // Compares the whole list with a single entry, so a report relayed twice, or one that also
        // sets off another callback, fails as well as a missing one.
        EXPECT_EQ(fullHost.events, Events{c.heard}) << c.heard;
    }
}

TEST_F(XAdViewHostRelaysTest, PrerollEndPassesTheHostsPlayerOn) {
    const auto player = platform::MoviePlayerController::create();
    manager().prerollDidFinishPlayingWithPlayer(player);
    EXPECT_EQ(fullHost.events, Events{"prerollDidFinish"});
    // Compares pointers: the host has to get the very player that was reported, not another one
    // like it.
    EXPECT_EQ(fullHost.prerollPlayer, player);
}

TEST_F(XAdViewHostRelaysTest, AHostWithoutCallbacksHearsNothingAndTheQuestionsAnswerYes) {
    // An empty weak pointer leaves the view with no protocol object to call. fullHost still
    // exists, so its empty event list shows that the former host is no longer reached.
    adView->setDelegate(std::weak_ptr<XAdViewDelegate>());
    manager().adManagerDidRewind(nullptr);
    manager().adManagerDidPauseVideo(nullptr, 1);
    // With nobody to ask, rendering is allowed; a false here would keep ads from showing for hosts
    // that leave the question out.
    EXPECT_TRUE(manager().adManagerWebViewDidFinishRender(nullptr, nullptr));
    EXPECT_TRUE(fullHost.events.empty());
    EXPECT_TRUE(logged("webViewDidFinishRender"));
}

// The answer changes between two calls on the same view, and both questions are recorded, so the
// view has to ask each time and may not keep the first answer.
TEST_F(XAdViewHostRelaysTest, RenderPermissionIsTheHostsAnswer) {
    fullHost.displayAnswer = false;
    EXPECT_FALSE(manager().adManagerWebViewDidFinishRender(nullptr, nullptr));
    fullHost.displayAnswer = true;
    EXPECT_TRUE(manager().adManagerWebViewDidFinishRender(nullptr, nullptr));
    EXPECT_EQ(fullHost.events, (Events{"shouldDisplay", "shouldDisplay"}));
}

TEST_F(XAdViewHostRelaysTest, CustomLinkAndInstreamHtmlGoToTheHostOrAreLoggedAsIgnored) {
    manager().adManagerWebViewOpenCustomURL(nullptr, *platform::Url::parse("app://open/page"));
    manager().adManagerHandleInstreamHTMLAdRequest(nullptr, "<p>ad</p>");
    EXPECT_EQ(fullHost.events, (Events{"customURL app://open/page", "instream <p>ad</p>"}));
    EXPECT_TRUE(logged("CustomURLScheme \"app://\" found. Publisher will handle customURL, Terminating SDK Flow."));

    // The same two calls without a host: nothing is relayed, and the log is the one trace left of
    // the ignored link and of the html.
    adView->setDelegate(std::weak_ptr<XAdViewDelegate>());
    manager().adManagerWebViewOpenCustomURL(nullptr, *platform::Url::parse("app://open/page"));
    manager().adManagerHandleInstreamHTMLAdRequest(nullptr, "<p>ad</p>");
    EXPECT_TRUE(logged("Publisher did not handle the customURLScheme \"app://\". Ignoring the request."));
    EXPECT_TRUE(logged("ZelSDK: Instream Ad Request detected. Please implement delegate - "
                       "handleInstreamHTMLAdRequest to retrieve the html string. Terminating SDK flow."));
}

// --- Load report and empty answer ---

TEST_F(XAdViewHostRelaysTest, LoadReportMarksTheLoadAndTellsTheHost) {
    // The load has three effects: the view's own flag, the host's event and the log line. Later
    // failures depend on the load being remembered, as the background image test shows.
    manager().adManagerDidLoad(nullptr);
    EXPECT_TRUE(adView->isAdLoaded());
    EXPECT_EQ(fullHost.events, Events{"didLoad"});
    EXPECT_TRUE(logged("ZelSDK: Finished loading the ad successfully."));
}

// No movie player is set, so the slot is not a preroll and an empty answer counts as a failure
// with a code of its own. The description is compared letter for letter, so the text has to change
// in both places together.
TEST_F(XAdViewHostRelaysTest, EmptyAnswerIsError1002OutsideAPrerollSlot) {
    manager().adManagerDidReceiveEmptyAd(nullptr);
    ASSERT_EQ(fullHost.failures.size(), 1u);
    EXPECT_EQ(fullHost.failures[0]->domain, XAdErrorDomain);
    EXPECT_EQ(fullHost.failures[0]->code, 1002);
    EXPECT_EQ(fullHost.failures[0]->localizedDescription, "No Ad recieved from server");
    EXPECT_TRUE(logged("ZelSDK: Identified an Empty ad response from server."));
}

TEST_F(XAdViewHostRelaysTest, EmptyAnswerInAPrerollSlotEndsThePrerollWithTheHostsPlayer) {
    const auto player = platform::MoviePlayerController::create();
    // Having a player is what makes this a preroll slot. The empty answer then ends the preroll,
    // so the content can go on, and the exact event list shows that no "fail" is sent beside it.
    adView->setMoviePlayerInstance(player);
    manager().adManagerDidReceiveEmptyAd(nullptr);
    EXPECT_EQ(fullHost.events, Events{"prerollDidFinish"});
    EXPECT_EQ(fullHost.prerollPlayer, player);
}

TEST_F(XAdViewHostRelaysTest, BackgroundImageShowsUntilAnAdLoadsAndIsThenLeftAlone) {
    // The image is read from the directory named by this environment variable. Without it the test
    // stops here, before a path is built from a null pointer.
    const char* resources = std::getenv("BRONTALZEL_RESOURCES");
    ASSERT_NE(resources, nullptr);
    const auto image = platform::Image::fromFile(std::filesystem::path(resources) / "closebutton30png.png");
    ASSERT_TRUE(image);
    const platform::Color hostColour = platform::Color::rgba(0.2, 0.4, 0.6);
    adView->slotConfiguration()->backGroundImage = image;
    adView->setBackgroundColor(hostColour);
    load();
    // On a failure the view saves the host's colour in userColor and puts the image in its place
    // as a pattern colour.
    manager().adManagerDidFailWithError(serverError());
    ASSERT_TRUE(adView->backgroundColor());
    EXPECT_EQ(adView->backgroundColor()->pattern(), image);
    EXPECT_EQ(adView->userColor(), hostColour);
    // A second failure (and an empty answer) keep the host's colour saved.
    manager().adManagerDidFailWithError(serverError());
    // By now the view's own background is the image pattern. Saving it again would overwrite the
    // host's colour, and the load below could no longer bring it back.
    manager().adManagerDidReceiveEmptyAd(nullptr);
    EXPECT_EQ(adView->userColor(), hostColour);

    manager().adManagerDidLoad(nullptr);
    EXPECT_EQ(adView->backgroundColor(), hostColour);
    // Once an ad has loaded, a later failure must not bring the image back, so the background
    // stays the host's colour.
    manager().adManagerDidFailWithError(serverError());
    EXPECT_EQ(adView->backgroundColor(), hostColour);
}

// --- Failure path and the mediation switches ---

TEST_F(XAdViewHostRelaysTest, EitherSwitchAtOneOrMoreStartsMediationWithoutMandate) {
    // The three fields are the application's switch, the slot's switch and whether a start is
    // expected.
    struct Case {
        XMediationSwitch application;
        XMediationSwitch slot;
        bool mediates;
    };
    // One switch that is on is enough, and the other cannot veto it: application off with slot on
    // mediates, and so does application on with slot off. Not set counts like off.
    const std::vector<Case> cases = {
        {XMediationSwitchNotSet, XMediationSwitchNotSet, false}, {XMediationSwitchNotSet, XMediationSwitchOff, false},
        {XMediationSwitchOff, XMediationSwitchOff, false},       {XMediationSwitchOn, XMediationSwitchNotSet, true},
        {XMediationSwitchOff, XMediationSwitchOn, true},         {XMediationSwitchOn, XMediationSwitchOff, true},
    };
    for (const Case& c : cases) {
        starter->requests.clear();
        fullHost.failures.clear();
        // Both switches are written in each round because the view and the global configuration
        // carry over from the round before.
        XGlobalConfiguration::sharedInstance().setCanMediate(c.application);
        adView->slotConfiguration()->canMediate = c.slot;
        manager().adManagerDidFailWithError(serverError());
        EXPECT_EQ(starter->requests.size(), c.mediates ? 1u : 0u) << c.application << " " << c.slot;
        ASSERT_EQ(fullHost.failures.size(), 1u);
        // The starter only records here, so no mediated failure takes the server error's place and
        // the host hears -1001 whether or not mediation starts.
        EXPECT_EQ(fullHost.failures[0]->code, -1001);
        if (c.mediates) {
            // A start that comes from the switches is the view's own choice, so it is not marked
            // as a mandate of the server.
            EXPECT_FALSE(starter->requests[0].isMediationMandate);
        }
    }
}

TEST_F(XAdViewHostRelaysTest, BannerRequestCarriesTheSlotsPlacementSizeBrowserChoiceAndTheViewsDelegate) {
    switchMediationOn();
    adView->slotConfiguration()->shouldOpenClickThroughURLInAppBrowser = true;
    manager().adManagerDidFailWithError(serverError());
    ASSERT_EQ(starter->requests.size(), 1u);
    const XAdViewMediationStarter::Request& request = starter->requests[0];
    // A banner is type 0; the interstitial test below expects 1.
    EXPECT_EQ(request.xMediationType, 0);
    EXPECT_EQ(request.shouldOpenInAppBrowser, std::optional<bool>(true));
    // The request refers to the delegate through a pointer that must be locked. It has to be the
    // view's own delegate, or the coordinator's reports would miss the view.
    EXPECT_EQ(request.delegate.lock(), adView->mediationInterfaceDelegate());
    EXPECT_EQ(request.slotConfiguration, adView->slotConfiguration());
    EXPECT_EQ(request.placementId, std::optional<std::string>("placement-7"));
    // The size comes from the slot's mediation width and height, set to 320 and 50 above, not from
    // a measured frame.
    EXPECT_EQ(request.size, (platform::Size{320, 50}));
    EXPECT_EQ(request.rootViewController, root);
    EXPECT_TRUE(logged("Initializing Mediation Network."));
}

TEST_F(XAdViewHostRelaysTest, ServerMandateIsPassedOnAndTheStartAnswersYes) {
    // Neither switch is set in this test, yet the direct call with the last argument true leads to
    // a request. The host hears nothing, because a start is not an event of its own.
    EXPECT_TRUE(manager().startMediationWithAdView(adView, "p", platform::Size{300, 250}, true));
    ASSERT_EQ(starter->requests.size(), 1u);
    EXPECT_TRUE(starter->requests[0].isMediationMandate);
    EXPECT_TRUE(fullHost.events.empty());
}

TEST_F(XAdViewHostRelaysTest, CoordinatorRefusalTakesThePlaceOfTheServersErrorForTheRestOfTheLoad) {
    switchMediationOn();
    failMediationAtOnce("Cannot mediate. Please enable mediation at slot level or application level.");
    load();
    // The server's -1001 starts mediation, and the starter fails with 1008 before that start
    // returns. The view reports 1008 at once and then holds -1001 back, so the host hears one
    // error for one load and not two.
    manager().adManagerDidFailWithError(serverError());
    EXPECT_EQ(codes(fullHost.failures), std::vector<int64_t>{1008});
    EXPECT_TRUE(adView->mediatedAdDidFailToLoad());
    EXPECT_TRUE(logged("Brontal Mediation Network: Failed to retrieve ad."));

    // While mediatedAdDidFailToLoad() is true, further reports of the manager for this load are
    // swallowed, a success included. There is no second request and no event after the first
    // "fail".
    manager().adManagerDidFailWithError(serverError());
    manager().adManagerDidLoad(nullptr);
    EXPECT_EQ(codes(fullHost.failures), std::vector<int64_t>{1008});
    EXPECT_EQ(starter->requests.size(), 1u);
    EXPECT_EQ(fullHost.events, Events{"fail"});
}

TEST_F(XAdViewHostRelaysTest, MediationThatStartsLeavesTheServersErrorReportedAndItsAdLoadsLater) {
    switchMediationOn();
    load();
    // Here the starter returns without a report, so nothing replaces the server's error and -1001
    // goes to the host straight away.
    manager().adManagerDidFailWithError(serverError());
    EXPECT_EQ(codes(fullHost.failures), std::vector<int64_t>{-1001});
    coordinator().XMediationInterfaceAdDidReceiveWithXAdView(nullptr, adView.get());
    // The host hears a failure and then a success within one load, so a host must not take "fail"
    // as the last word.
    EXPECT_EQ(fullHost.events, (Events{"fail", "didLoad"}));
    EXPECT_TRUE(logged("Brontal Mediation Network: ad retrieved successfully."));
}

// Covers refusals the view makes itself, before the starter is reached. Unlike a refusal by the
// coordinator, they do not mark the mediated ad as failed, so the server's error still follows:
// 1008, then -1001.
TEST_F(XAdViewHostRelaysTest, ViewRefusalsReport1008FirstAndThenTheServersError) {
    struct Case {
        const char* name;
        std::function<void(XAdView&, HostingController&)> arrange;
        const char* message;
    };
    // Mismatches of kind, type and placement are answered with the same text as a real preroll.
    const char* preroll = "Failed to retrieve ad from Zel. Cannot mediate for Preroll ads.";
    const char* noLoadCallback =
        "Failed to retrieve ad from Zel. Cannot mediate as required delegate xAdInterstitialDidLoad is not "
        "implemented.";
    const std::vector<Case> cases = {
        {"preroll", [](XAdView& v, HostingController&) { v.setMoviePlayerInstance(platform::MoviePlayerController::create()); },
         preroll},
        {"video interstitial kind in a banner",
         [](XAdView& v, HostingController&) { v.setMobileAdSubTypes(XMobileAdSubTypeVideoInterstitial); }, preroll},
        {"banner kind in an interstitial",
         [](XAdView& v, HostingController&) {
             // Type and placement agree here, so the image kind alone brings the refusal.
             v.setMobileAdTypes(XMobileAdTypeInterstitial);
             v.setPlacementType(XPlacementTypeInterstitial);
             v.setMobileAdSubTypes(XMobileAdSubTypeImage);
         },
         preroll},
        {"placement not matching the type",
         [](XAdView& v, HostingController&) { v.setPlacementType(XPlacementTypeInterstitial); }, preroll},
        {"interstitial without a hosting controller",
         [](XAdView& v, HostingController&) {
             // Type and placement agree and no kind is set, so the view gets past the mismatch
             // checks and is refused for the lack of a hosting controller to ask.
             v.setMobileAdTypes(XMobileAdTypeInterstitial);
             v.setPlacementType(XPlacementTypeInterstitial);
         },
         noLoadCallback},
        {"interstitial host lacking its load callback",
         [](XAdView& v, HostingController& h) {
             v.setMobileAdTypes(XMobileAdTypeInterstitial);
             v.setPlacementType(XPlacementTypeInterstitial);
             // Here there is a controller to ask, but it answers no, which gives the same refusal
             // as having no controller.
             h.protocol->isRequiredDelegateImplementedByPublisher = [] { return false; };
             v.setPDelegate(h.protocol);
         },
         noLoadCallback},
    };
    for (const Case& c : cases) {
        // Types, placement and player would carry over to the next case, so each round takes a new
        // view. The new view has neither host nor slot settings, which is why both are given
        // again.
        replaceAdView();
        adView->setDelegate(fullHost.protocol());
        fullHost.failures.clear();
        HostingController hosting;
        c.arrange(*adView, hosting);
        switchMediationOn();
        manager().adManagerDidFailWithError(serverError());
        EXPECT_TRUE(starter->requests.empty()) << c.name;
        // The order matters: the refusal is reported inside the attempt to mediate, and the
        // server's error only after that attempt has returned.
        ASSERT_EQ(codes(fullHost.failures), (std::vector<int64_t>{1008, -1001})) << c.name;
        EXPECT_EQ(fullHost.failures[0]->localizedDescription, c.message) << c.name;
        EXPECT_FALSE(adView->mediatedAdDidFailToLoad()) << c.name;
    }
}

// The counterpart of the last refusal above: type, placement and kind fit together and the
// controller answers yes, so a request goes out with type 1.
TEST_F(XAdViewHostRelaysTest, InterstitialWhoseHostHasItsLoadCallbackMediatesAsInterstitial) {
    HostingController hosting;
    hosting.protocol->isRequiredDelegateImplementedByPublisher = [] { return true; };
    adView->setPDelegate(hosting.protocol);
    adView->setMobileAdTypes(XMobileAdTypeInterstitial);
    adView->setPlacementType(XPlacementTypeInterstitial);
    adView->setMobileAdSubTypes(XMobileAdSubTypeRichMediaInterstitial);
    EXPECT_TRUE(adView->startMediationWithAdView("p", {}, false));
    ASSERT_EQ(starter->requests.size(), 1u);
    EXPECT_EQ(starter->requests[0].xMediationType, 1);
    EXPECT_FALSE(starter->requests[0].shouldOpenInAppBrowser);
}

// A static link that left mediation out: the host hears what a missing
// sibling SDK gives, the system log says why, and the banner retries.
TEST_F(XAdViewHostRelaysTest, WithoutMediationLinkedInTheHostHearsMissingClassesAndTheSlotRefreshes) {
    // The lookup by name now finds nothing, which is how the view sees a program built without
    // mediation.
    platform::ClassRegistry::shared().unregisterClass(XAdViewMediationStarter::kRegisteredName);
    switchMediationOn();
    // The call answers yes although nothing could start; the failure reaches the host through the
    // callback, not through the return value.
    EXPECT_TRUE(adView->startMediationWithAdView("p", {320, 50}, true));
    ASSERT_EQ(codes(fullHost.failures), std::vector<int64_t>{1008});
    EXPECT_EQ(fullHost.failures[0]->localizedDescription, "Missing required mediation classes.");
    EXPECT_TRUE(adView->mediatedAdDidFailToLoad());
    // A valid timer means the banner will try again by itself, so missing mediation does not end
    // the slot.
    ASSERT_TRUE(adView->adRefreshTimer());
    EXPECT_TRUE(adView->adRefreshTimer()->isValid());
    bool explained = false;
    // Only part of the line is looked for, so this search does not use logged(), which needs the
    // full text.
    for (const auto& line : platform::LogSink::systemLines()) {
        explained = explained || line.find("Mediation is not available") != std::string::npos;
    }
    EXPECT_TRUE(explained);
    // The failure path's own error was replaced by the mediated one.
    manager().adManagerDidFailWithError(serverError());
    // The failed mediation above is remembered, so -1001 is swallowed and no second 1008 is added.
    EXPECT_EQ(codes(fullHost.failures), std::vector<int64_t>{1008});
}

// The coordinator keeps one delegate, the last view that mediated: each
// report goes to the view it names, whichever view's delegate receives it.
TEST_F(XAdViewHostRelaysTest, MediationReportsReachTheViewTheyName) {
    const auto other = XAdView::create(platform::Rect(0, 100, 320, 50));
    root->view()->addSubview(other);
    FullHost otherHost;
    other->setDelegate(otherHost.protocol());
    // The reports below all go in through this second view's delegate, so where they come out
    // depends only on the view they name.
    XMediationInterfaceDelegate& lastToMediate = *other->mediationInterfaceDelegate();

    lastToMediate.XMediationInterfaceAdDidReceiveWithXAdView(nullptr, adView.get());
    lastToMediate.XMediationInterfaceAdWasClickedWithXAdView(nullptr, adView.get());
    EXPECT_EQ(fullHost.events, (Events{"didLoad", "didClickOnAd"}));
    EXPECT_TRUE(otherHost.events.empty());

    lastToMediate.XMediationInterfaceAdRequestFailedWithErrorXAdView(nullptr, serverError(), other.get());
    lastToMediate.XMediationInterfaceAdWillPresentWithXAdView(nullptr, nullptr);  // names none: its own
    EXPECT_EQ(otherHost.events, (Events{"fail", "willOpenInInAppBrowser"}));
    // The failed mark follows the named view as well. Set on the wrong one, it would silence the
    // manager's reports for a view whose load is in order.
    EXPECT_FALSE(adView->mediatedAdDidFailToLoad());
    EXPECT_TRUE(other->mediatedAdDidFailToLoad());
    EXPECT_EQ(fullHost.events.size(), 2u);
    // Takes the view off the root before otherHost, which is local to this test, goes away.
    other->removeFromSuperview();
}

TEST_F(XAdViewHostRelaysTest, NoErrorFromTheManagerReachesTheHostAsNone) {
    manager().adManagerDidFailWithError(std::nullopt);
    ASSERT_EQ(fullHost.failures.size(), 1u);
    // Tests that the optional is empty: the host is told of the failure, but no error is made up
    // for it.
    EXPECT_FALSE(fullHost.failures[0]);
}

// --- The coordinator's and the browser's reports ---

TEST_F(XAdViewHostRelaysTest, MediatedEventsReachTheHostAsTheViewsOwn) {
    // The host does not learn that the ad was mediated. A mediated ad that presents or closes is
    // reported with the callbacks used for the in-app browser.
    coordinator().XMediationInterfaceAdWasClickedWithXAdView(nullptr, adView.get());
    coordinator().XMediationInterfaceAdDidCloseWithXAdView(nullptr, adView.get());
    coordinator().XMediationInterfaceAdWillPresentWithXAdView(nullptr, adView.get());
    coordinator().XMediationInterfaceAdWillLeaveApplicationWithXAdView(nullptr, adView.get());
    EXPECT_EQ(fullHost.events,
              (Events{"didClickOnAd", "willCloseInAppBrowser", "willOpenInInAppBrowser", "willLeaveApplication"}));
    // These two callbacks are left unset, so a caller has to test them before use. Closing and
    // presenting are each reported once, by the did-close and will-present callbacks above.
    EXPECT_FALSE(coordinator().XMediationInterfaceAdWillCloseWithXAdView);
    EXPECT_FALSE(coordinator().XMediationInterfaceAdDidPresentWithXAdView);
}

TEST_F(XAdViewHostRelaysTest, ClosingTheBrowserShowsTheViewDropsTheBrowserAndTellsTheHost) {
    // Hidden beforehand, so that the close has something to undo.
    adView->setHidden(true);
    // Every click-through makes a browser that reports to the view.
    adView->openUrlInBrowser(platform::Url::parse("http://example.com/"));
    ASSERT_TRUE(adView->appBrowser());
    // Fetched before the close, since closing makes the view drop the browser through which it is
    // reached.
    const auto reports = adView->appBrowser()->delegate();
    ASSERT_TRUE(reports && reports->XInAppBrowserClose);
    // Removes what opening the browser may have reported, leaving only the two reports sent below.
    fullHost.events.clear();
    reports->XInAppBrowserWillLeaveApplication(nullptr);
    reports->XInAppBrowserClose(nullptr);
    EXPECT_FALSE(adView->isHidden());
    EXPECT_FALSE(adView->appBrowser());
    EXPECT_EQ(fullHost.events, (Events{"willLeaveApplication", "willCloseInAppBrowser"}));
}

}  // namespace
}  // namespace brontalzel::test
