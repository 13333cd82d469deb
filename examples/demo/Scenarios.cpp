/*
 * Defines the ad plays of the demo and judges how they went. makeScenarios builds a table that
 * pairs each play with the host calls and server requests it must cause. A play drives the Stage
 * step by step: it makes a slot, loads it, waits for the host to hear a call and only then takes a
 * snapshot or acts as the user. Afterwards reached compares what the stage recorded with the
 * table, or runs the scenario's own check, as liveScenario needs because a real server's requests
 * can't be listed beforehand.
 */
#include "Scenarios.h"

#include <algorithm>
#include <map>

#include "DemoCreatives.h"
#include "SiblingAdSdk.h"

namespace demo {

using namespace brontalzel;

namespace {

constexpr const char* kPage = "demo";

// Used for the failure messages of reached: {"a", "b"} gives "a, b", and an empty list gives
// "(nothing)" so that the message still reads as a sentence.
std::string join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "(nothing)" : text;
}

// The scenario name is part of the path, so ("redirect", {"impression"}) gives
// "/track/redirect/impression" and hits of different scenarios can't be mistaken for each other.
std::vector<std::string> trackingPaths(const std::string& scenario, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back("/track/" + scenario + "/" + name);
    return paths;
}

// The plays pass the scenario's name as the position, and the server chooses its answer by it.
// Renaming a scenario therefore changes what is loaded.
void loadBanner(Stage& stage, const std::shared_ptr<XAdView>& banner, const std::string& position) {
    stage.name(banner.get(), "banner slot");
    stage.user("loads the banner slot", "page " + std::string(kPage) + ", position " + position);
    banner->loadWithDomainName(stage.domain(), kPage, position, std::nullopt, std::nullopt);
}

// The page's script announces itself once the page has loaded.
void pageStarts(Stage& stage) {
    // Doing nothing without a page lets liveScenario call this without knowing whether the ad that
    // came is a web page at all.
    if (!stage.page().hasPage()) return;
    stage.page().send("init");
    stage.settle();
}

// --- The plays ---

void playHtmlBanner(Stage& stage, const Scenario& scenario) {
    const auto banner = stage.host().makeBannerSlot(XAdSlotConfiguration::create());
    loadBanner(stage, banner, scenario.name);
    stage.waitForHost("xAdViewDidLoad");
    pageStarts(stage);
    stage.snapshot("banner");

    stage.user("taps the ad");
    // Each page command in this play follows a tap on the page, so that it comes as the result of
    // a user's touch. The web view is asked for anew at every step instead of being held across
    // expand and collapse, and a null one skips only the tap.
    if (const auto webView = banner->webViewInstance()) webView->tapPage();
    stage.page().send("expand");
    stage.waitForHost("xAdDidExpand");
    stage.snapshot("expanded");

    stage.user("taps \"Visit the advertiser\" in the expanded ad");
    if (const auto webView = banner->webViewInstance()) webView->tapPage();
    // The landing URL is itself a parameter value here, so its ':' and '/' are percent-encoded to
    // keep it apart from the command's own syntax.
    stage.page().send("open?url=" + PagePlayer::encodeValue(stage.server()->url("/landing/" + scenario.name)));
    stage.settle();

    stage.user("comes back to the app and taps \"Close\" in the expanded ad");
    if (const auto webView = banner->webViewInstance()) webView->tapPage();
    stage.page().send("close");
    stage.waitForHost("xAdDidCollapse");
    stage.snapshot("collapsed");
}

void playImageBanner(Stage& stage, const Scenario& scenario) {
    const auto slot = XAdSlotConfiguration::create();
    // Set before the slot is made, since everything after the tap below depends on the
    // click-through opening in the in-app browser.
    slot->shouldOpenClickThroughURLInAppBrowser = true;
    const auto banner = stage.host().makeBannerSlot(slot);
    loadBanner(stage, banner, scenario.name);
    stage.waitForHost("xAdViewDidLoad");
    stage.snapshot("banner");

    stage.user("taps the banner");
    banner->tap();
    stage.waitForHost("xAdViewWillOpenInInAppBrowser");
    stage.snapshot("in-app-browser");

    const auto browser = banner->appBrowser();
    // Leaving early does not count as success: reached still compares the calls heard so far with
    // the full expected list, which includes the closing of the browser.
    if (!browser || !browser->webView()) return;
    stage.user("taps \"Get the app\" on the advertiser's page", creatives::appStoreLink());
    browser->webView()->navigate(creatives::appStoreLink(), platform::kWebViewNavigationTypeLinkClicked);
    stage.wait(1);
    stage.snapshot("store-sheet");

    // The cast yields null both when nothing is presented and when the browser presents some other
    // controller; either way there is no Done button to tap.
    const auto sheet = std::dynamic_pointer_cast<platform::StoreProductViewController>(browser->presentedViewController());
    if (!sheet) return;
    stage.user("taps Done on the store sheet");
    sheet->finish();
    stage.waitForHost("xAdViewWillCloseInAppBrowser");
    stage.wait(1);
    stage.snapshot("back-in-the-app");
}

void playVastInterstitial(Stage& stage, const Scenario& scenario) {
    const auto interstitial = stage.host().makeInterstitialSlot(XAdSlotConfiguration::create());
    stage.user("loads the interstitial", "page " + std::string(kPage) + ", position " + scenario.name);
    interstitial->loadWithDomainName(stage.domain(), kPage, scenario.name, std::nullopt, std::nullopt);
    stage.waitForHost("xAdInterstitialDidLoad");
    // The ad view is asked for only after the load has been waited for, and stays unnamed if there
    // is none.
    if (const auto& adView = interstitial->xadView()) stage.name(adView.get(), "interstitial: the video ad");
    stage.snapshot("video-starts");
    stage.wait(creatives::kVideoSeconds / 2);
    stage.snapshot("half-way");
    // The added second carries the clock past the end of the video: a length of 10 would give
    // waits of 5 and 6. The dismissal is awaited only after that, since it follows the end of
    // playback.
    stage.wait(creatives::kVideoSeconds / 2 + 1);
    stage.waitForHost("xAdInterstitialDismissed");
    stage.snapshot("dismissed");
}

void playPreroll(Stage& stage, const Scenario& scenario) {
    const auto slot = stage.host().makePrerollSlot(stage.server()->url("/media/feature.mp4"));
    // The player is taken from the host after makePrerollSlot, because that slot is the one that
    // plays its ad in it.
    stage.name(stage.host().moviePlayer()->view().get(), "the host's video player");
    stage.user("loads a preroll before its feature", "page " + std::string(kPage) + ", position " + scenario.name);
    slot->loadWithDomainName(stage.domain(), kPage, scenario.name, std::nullopt, std::nullopt);
    stage.waitForHost("xAdViewDidLoad");
    stage.snapshot("preroll-plays");
    // One second more than the video lasts, so the ad can finish and hand the player back before
    // the finishing call is awaited.
    stage.wait(creatives::kVideoSeconds + 1);
    stage.waitForHost("xAdViewPrerollDidFinishWithPlayer");
    stage.snapshot("feature-plays");
}

void playRedirect(Stage& stage, const Scenario& scenario) {
    const auto banner = stage.host().makeBannerSlot(XAdSlotConfiguration::create());
    loadBanner(stage, banner, scenario.name);
    stage.waitForHost("xAdViewDidLoad");
    stage.snapshot("banner");
}

void playMediation(Stage& stage, const Scenario& scenario) {
    // The sibling must be registered before the load that is to be filled by it. The callback
    // holds the stage by reference, so the registration must not outlive this play; keep the
    // unregisterBanner call at the end on any new path out of here.
    sibling::registerBanner([&stage](const std::string& what, const std::string& detail) {
        stage.tellSibling(what, detail);
    });
    const auto banner = stage.host().makeBannerSlot(XAdSlotConfiguration::create());
    loadBanner(stage, banner, scenario.name);
    stage.settle();
    stage.wait(1);
    // A failure ends this wait too. It then shows up in reached as a call that differs from the
    // expected one.
    stage.waitForAnyHost({"xAdViewDidLoad", "xAdViewDidFailWithError"});
    stage.snapshot("sibling-banner");
    sibling::unregisterBanner();
}

// Serves both "empty" and "server-error": only the position differs, and with it the server's
// answer, while the host is expected to hear the same failure.
void playFailure(Stage& stage, const Scenario& scenario) {
    const auto banner = stage.host().makeBannerSlot(XAdSlotConfiguration::create());
    loadBanner(stage, banner, scenario.name);
    stage.waitForHost("xAdViewDidFailWithError");
    stage.snapshot("empty-slot");
}

// For each entry the expected calls must be complete, in order and with repeats, whereas the
// expected hits may stand in any order. A change to a play that makes the host hear one more call
// needs the same change in its list.
std::vector<Scenario> makeScenarios() {
    std::vector<Scenario> list;
    list.push_back({"html-banner", "an HTML banner speaking MRAID in the slot at the bottom of the screen",
                    "shown; a tap expands it full screen, its link opens outside the app, its Close puts it "
                    "back in the slot",
                    {"xAdViewShouldDisplayAdOnWebViewFinishRender", "xAdViewDidLoad", "xAdDidExpand",
                     "xAdViewWillLeaveApplication", "xAdDidCollapse"},
                    trackingPaths("html-banner", {"impression"}),
                    playHtmlBanner, {}});
    list.push_back({"image-banner", "an image banner whose click-through opens in the in-app browser",
                    "shown; a tap follows the click URL into the in-app browser, the page's App Store link "
                    "opens the store sheet, its Done closes sheet and browser",
                    {"xAdViewDidLoad", "xAdViewWillOpenInInAppBrowser", "xAdViewWillCloseInAppBrowser"},
                    {"/track/image-banner/impression", "/click/image-banner"},
                    playImageBanner, {}});
    // The quartile call stands three times because repeats are compared too. The nine hits include
    // the wrapper's own impression and start beside those of the in-line ad, so following the
    // wrapper without firing its trackers fails the scenario.
    list.push_back({"vast-interstitial", "a VAST video interstitial reached through a wrapper",
                    "the wrapper leads to the in-line ad; the host presents it, the video plays to the end with "
                    "every tracking event, and the interstitial dismisses itself",
                    {"xAdInterstitialDidLoad", "xAdInterstitialDidFinishQuartile", "xAdInterstitialDidFinishQuartile",
                     "xAdInterstitialDidFinishQuartile", "xAdInterstitialDismissed"},
                    trackingPaths("vast-interstitial",
                                  {"impression", "wrapper-impression", "vast-impression", "start", "wrapper-start",
                                   "firstQuartile", "midpoint", "thirdQuartile", "complete"}),
                    playVastInterstitial, {}});
    list.push_back({"preroll", "a VAST preroll in the host's own movie player",
                    "the ad plays in the host's player to the end, then the host gets its player back and plays "
                    "its feature",
                    {"xAdViewDidLoad", "xAdViewDidFinishQuartile", "xAdViewDidFinishQuartile",
                     "xAdViewDidFinishQuartile", "xAdViewPrerollDidFinishWithPlayer"},
                    trackingPaths("preroll", {"impression", "vast-impression", "start", "firstQuartile", "midpoint",
                                              "thirdQuartile", "complete"}),
                    playPreroll, {}});
    list.push_back({"redirect", "a redirect answer that leads to an image",
                    "the library follows the redirect and shows the image it leads to",
                    {"xAdViewDidLoad"},
                    trackingPaths("redirect", {"impression"}),
                    playRedirect, {}});
    // An empty list of hits is still checked: a single tracking or click request recorded by the
    // stage makes this scenario fail.
    list.push_back({"mediation", "the server's mediation marker, filled by the demo's sibling ad SDK",
                    "the sibling SDK's banner is shown in the slot and the host hears that the ad loaded",
                    {"xAdViewDidLoad"},
                    {},
                    playMediation, {}});
    list.push_back({"empty", "the server has no ad for the slot",
                    "the host hears a failure (1002) and the slot stays empty",
                    {"xAdViewDidFailWithError"},
                    {},
                    playFailure, {}});
    list.push_back({"server-error", "the ad server fails (HTTP 500)",
                    "the host hears a failure (1002) and the slot stays empty",
                    {"xAdViewDidFailWithError"},
                    {},
                    playFailure, {}});
    return list;
}

}  // namespace

// Built at the first call and kept until the program ends, so references to the list and its
// entries stay valid for callers.
const std::vector<Scenario>& embeddedScenarios() {
    static const std::vector<Scenario> scenarios = makeScenarios();
    return scenarios;
}

// The domain is dereferenced without a test here and in the play, so callers must pass options
// whose domain is set.
Scenario liveScenario(const DemoOptions& options) {
    Scenario live;
    live.name = "live";
    live.summary = "a " + options.slot + " from " + *options.domain + ", page " + options.page + ", position " +
                   options.position;
    live.expected = "the ad loads and shows";
    const std::string loaded = options.slot == "interstitial" ? "xAdInterstitialDidLoad" : "xAdViewDidLoad";
    // Setting check makes reached ignore expectedCalls and expectedHits, which stay empty here.
    // The call name is captured by value because the function object outlives this function.
    live.check = [loaded](const Stage& stage, std::string& why) {
        if (stage.heard(loaded)) return true;
        why = "the host heard " + join(stage.timeline().hostCalls());
        if (stage.timeline().hostCalls().empty()) why += " within 15 seconds";
        return false;
    };
    // The options are copied into the play for the same reason: it runs after liveScenario has
    // returned.
    live.play = [options, loaded](Stage& stage, const Scenario&) {
        const std::optional<std::string> keywords = options.keywords;
        stage.user("loads the " + options.slot + " slot", "page " + options.page + ", position " + options.position +
                                                               (keywords ? ", keywords " + *keywords : ""));
        if (options.slot == "interstitial") {
            const auto interstitial = stage.host().makeInterstitialSlot(XAdSlotConfiguration::create());
            interstitial->loadWithDomainName(*options.domain, options.page, options.position, keywords, std::nullopt);
            stage.waitForAnyHost({loaded, "xAdInterstitialDidFailWithError"});
            // Without a load there is nothing to show; the check then fails and lists what the
            // host heard instead.
            if (!stage.heard(loaded)) return;
            pageStarts(stage);
            stage.snapshot("interstitial");
            stage.wait(5);
            stage.snapshot("five-seconds-later");
            return;
        }
        // A slot kind other than "interstitial" and "preroll" is treated as a banner.
        const auto slot = options.slot == "preroll" ? stage.host().makePrerollSlot("http://127.0.0.1/feature.mp4")
                                                    : stage.host().makeBannerSlot(XAdSlotConfiguration::create());
        stage.name(slot.get(), options.slot + " slot");
        slot->loadWithDomainName(*options.domain, options.page, options.position, keywords, std::nullopt);
        stage.waitForAnyHost({loaded, "xAdViewDidFailWithError"});
        if (!stage.heard(loaded)) return;
        pageStarts(stage);
        stage.snapshot(options.slot);
        stage.wait(5);
        stage.snapshot("five-seconds-later");
    };
    return live;
}

bool reached(const Scenario& scenario, const Stage& stage, std::string& why) {
    if (scenario.check) return scenario.check(stage, why);
    const std::vector<std::string> heard = stage.timeline().hostCalls();
    // Compared as whole sequences, so a missing, extra, repeated or misplaced call is a failure.
    // The calls are judged before the hits, and `why` names only the first difference found.
    if (heard != scenario.expectedCalls) {
        why = "the host heard " + join(heard) + "; expected " + join(scenario.expectedCalls);
        return false;
    }
    std::vector<std::string> hits = stage.hits();
    std::vector<std::string> expected = scenario.expectedHits;
    // Sorting both copies makes the order of arrival irrelevant but keeps the counts: two
    // impressions where one is expected still differ.
    std::sort(hits.begin(), hits.end());
    std::sort(expected.begin(), expected.end());
    if (hits != expected) {
        why = "the server received " + join(hits) + "; expected " + join(expected);
        return false;
    }
    return true;
}

}  // namespace demo
