// The ad manager's dispatch of one answer: the carried values, the
// classifier and the closing step, for a typical HTML, image and VAST
// answer. The renderers are stand-ins that take the ad and do nothing, and
// the network is unreachable, so the impression hit is dropped as soon as it
// is asked for: what is measured is the manager's own work.

#include "delivery/XAdInfo.h"
#include "delivery/XAdManager.h"
#include "delivery/XAdManagerAdView.h"
#include "delivery/XAdManagerDelegate.h"
#include "delivery/XAdManagerRenderer.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XJSONResponseParser.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/net/Reachability.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace brontalzel {
namespace {

// HTML banner, image banner and in-line VAST answers as the ad server sends them.
const char* const kHtmlAnswer = R"json({"Ad":[{
    "Pos":"1","ImpUrl":"http://ads.example.com/imp?cid=8812&crid=77121&ts=1700000000&sig=a81f9c",
    "ClkUrl":"http://ads.example.com/clk?cid=8812&crid=77121&dest=http%3A%2F%2Fshop.example.org%2Fsale",
    "H":"50","W":"320","AdType":"text/html","FileUrl":"http://cdn.example.com/creatives/77121/",
    "Text":"<html><head><meta name=\"viewport\" content=\"width=320\"><script src=\"mraid.js\"></script></head><body style=\"margin:0\"><a href=\"http://ads.example.com/clk?cid=8812\"><img src=\"http://cdn.example.com/banner-320x50.png\" width=\"320\" height=\"50\"></a><script>mraid.addEventListener('ready',function(){});</script></body></html>",
    "CPM":"1.25","CreId":"77121","AdvId":"903"}]})json";

// Here FileUrl names the picture and Text is empty. The VAST answer is the other way round:
// FileUrl is empty and the whole document sits in Text.
const char* const kImageAnswer = R"json({"Ad":[{
    "Pos":"1","ImpUrl":"http://ads.example.com/imp?cid=8813&crid=77122&ts=1700000000&sig=b71f0d",
    "ClkUrl":"http://ads.example.com/clk?cid=8813&crid=77122&dest=http%3A%2F%2Fshop.example.org%2Fnew",
    "H":"50","W":"320","AdType":"image/png","FileUrl":"http://cdn.example.com/creatives/77122/banner-320x50.png",
    "Text":"","CPM":"0.90","CreId":"77122","AdvId":"904"}]})json";

// The json delimiter is needed here: ClkUrl holds the literal text "(null)", and its closing
// parenthesis and quote would end a plain R"(...)" string early. Backslashes stay as written, so
// the JSON parser is the one that unescapes the quotes inside Text.
const char* const kVastAnswer = R"json({"Ad":[{
    "Pos":"1","ImpUrl":"http://ads.example.com/imp?cid=8814&crid=77123&ts=1700000000&sig=c42e1a",
    "ClkUrl":"(null)","H":"480","W":"640","AdType":"text/xml","FileUrl":"",
    "Text":"<VAST version=\"2.0\"><Ad id=\"77123\"><InLine><AdSystem>Zel</AdSystem><AdTitle>Spring sale</AdTitle><Impression><![CDATA[http://ads.example.com/vast/imp?crid=77123]]></Impression><Creatives><Creative><Linear><Duration>00:00:15</Duration><TrackingEvents><Tracking event=\"start\"><![CDATA[http://ads.example.com/vast/start?crid=77123]]></Tracking><Tracking event=\"firstQuartile\"><![CDATA[http://ads.example.com/vast/q1?crid=77123]]></Tracking><Tracking event=\"midpoint\"><![CDATA[http://ads.example.com/vast/mid?crid=77123]]></Tracking><Tracking event=\"thirdQuartile\"><![CDATA[http://ads.example.com/vast/q3?crid=77123]]></Tracking><Tracking event=\"complete\"><![CDATA[http://ads.example.com/vast/complete?crid=77123]]></Tracking></TrackingEvents><VideoClicks><ClickThrough><![CDATA[http://shop.example.org/spring]]></ClickThrough></VideoClicks><MediaFiles><MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"640\" height=\"360\" bitrate=\"800\"><![CDATA[http://cdn.example.com/video/77123-640x360.mp4]]></MediaFile><MediaFile delivery=\"progressive\" type=\"video/mp4\" width=\"1280\" height=\"720\" bitrate=\"2000\"><![CDATA[http://cdn.example.com/video/77123-1280x720.mp4]]></MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>",
    "CPM":"4.10","CreId":"77123","AdvId":"905"}]})json";

// The view's state lives as long as one run of a benchmark. A subtype the manager sets during one
// dispatch is what it reads back in the next, since nothing resets it to XMobileAdSubTypeNone
// between iterations.
class BenchAdView : public XAdManagerAdView {
public:
    std::shared_ptr<XAdSlotConfiguration> slot = XAdSlotConfiguration::create();
    XMobileAdSubType subType = XMobileAdSubTypeNone;

    std::shared_ptr<XAdSlotConfiguration> slotConfiguration() const override { return slot; }
    // The slot is a banner for all three answers, the 640x480 VAST one included, which is why
    // dispatchAnswer has to supply a movie player.
    XMobileAdType mobileAdTypes() const override { return XMobileAdTypeBanner; }
    XMobileAdSubType mobileAdSubTypes() const override { return subType; }
    void setMobileAdSubTypes(XMobileAdSubType value) override { subType = value; }
    void setOrientationNotification() override {}
    void setEnterForegroundNotification() override {}
};

// Takes every ad and shows nothing; an HTML page counts as given to a web view.
class NullRenderer : public XAdManagerRenderer {
public:
    bool showImageAd(XAdManager&, const std::optional<platform::Url>&, const std::optional<platform::Url>&) override {
        return true;
    }
    // With no result to return, this call cannot report a refusal, unlike the two that answer
    // true.
    void showVideoAd(XAdManager&, const std::optional<std::string>&) override {}
    bool showRichMediaAd(XAdManager&, const std::optional<std::string>&, const std::optional<platform::Url>&) override {
        return true;
    }
};

// The static local runs the set-up once per process, although the benchmark library may enter a
// benchmark function several times while it settles on an iteration count.
void prepareEnvironment() {
    static const bool prepared = [] {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal. If it returns null, the app folder root is left as it was.
        char pattern[] = "/tmp/bz-bench-XXXXXX";
        if (const char* folder = ::mkdtemp(pattern)) platform::setAppFolderRoot(folder);
        platform::Reachability::forceStatus(platform::ReachabilityStatus::NotReachable);
        platform::LogSink::captureSystemLog(true);
        platform::LogSink::captureDebugLog(true);
        platform::RunLoop::main();  // this thread is the main thread
        return true;
    }();
    (void)prepared;
}

// Builds one view, manager and record, then times nothing but repeated delivery of that record.
// The main loop is not pumped here, so work posted to it would not run inside the timed loop.
void dispatchAnswer(benchmark::State& state, const char* answer) {
    prepareEnvironment();
    auto view = std::make_shared<BenchAdView>();
    auto delegate = std::make_shared<XAdManagerDelegate>();
    size_t failures = 0;
    delegate->adManagerDidFailWithError = [&failures](std::optional<platform::Error>) { ++failures; };
    // An empty body, so a request to refresh starts no further load during the run.
    delegate->refreshAd = [] {};
    std::shared_ptr<XAdManager> manager = XAdManager::create(view, delegate);
    manager->setSlotConfiguration(view->slot);
    manager->setRenderer(std::make_shared<NullRenderer>());
    // A banner slot plays a video only in the host's own player.
    manager->setMoviePlayerInstance(platform::MoviePlayerController::create());
    // A non-owning pointer, passed below as the sender of each answer. It relies on the manager
    // keeping its communicator until the loop ends.
    XServerCommunicator* communicator = manager->serverCommunicator().get();

    // Parsing happens once, ahead of the loop, so its cost stays out of the figure. Every
    // iteration gets this same record, along with any change an earlier dispatch made to it.
    const std::shared_ptr<XAdInfo> adInfo = XAdInfo::create(XJSONResponseParser().parseJSONResponseWithData(answer));
    // The record comes from text and not from an HTTP exchange, so the response details are filled
    // in by hand.
    adInfo->httpResponseCode = 200;
    adInfo->MIMEType = "application/json";
    adInfo->httpRequestURL = platform::HttpRequest("http://ads.example.com/sdk/home/@top");

    size_t sinceClear = 0;
    for (auto _ : state) {
        manager->serverCommunicatorDidReceiveAdInfo(communicator, adInfo);
        // Captured log lines pile up until cleared. Clearing is timed too, so it is done once in
        // 4096 dispatches to spread its cost thin: 10000 iterations clear at 4096 and 8192 and
        // leave the lines of the last 1808 to the call after the loop.
        if (++sinceClear == 4096) {
            platform::LogSink::clear();
            sinceClear = 0;
        }
    }
    platform::LogSink::clear();
    // A single failure marks the whole run as an error, so the time of a failing dispatch is not
    // taken for that of a good one.
    if (failures > 0) state.SkipWithError("an answer was not taken");
}

void BM_DispatchHtmlAnswer(benchmark::State& state) { dispatchAnswer(state, kHtmlAnswer); }
void BM_DispatchImageAnswer(benchmark::State& state) { dispatchAnswer(state, kImageAnswer); }
void BM_DispatchVastAnswer(benchmark::State& state) { dispatchAnswer(state, kVastAnswer); }
// No iteration count is fixed, so the library chooses one, and each trial run builds a fresh
// manager through dispatchAnswer.
BENCHMARK(BM_DispatchHtmlAnswer);
BENCHMARK(BM_DispatchImageAnswer);
BENCHMARK(BM_DispatchVastAnswer);

}  // namespace
}  // namespace brontalzel

// This defines main, so it has to stand outside both namespaces. The benchmarks above register
// themselves during static initialisation, before main runs.
BENCHMARK_MAIN();
