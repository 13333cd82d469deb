// The delivery road's hot paths: building and sending one ad request to a
// loopback ad server and reading the ad record from a typical answer.

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdInfo.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XCookieManager.h"
#include "delivery/XJSONResponseParser.h"
#include "delivery/XServerCommunicator.h"
#include "delivery/XUserAgent.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/Reachability.h"
#include "support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace brontalzel {
namespace {

// An HTML banner answer as the ad server sends it: every member set, a page
// of a few hundred bytes.
const std::string& typicalAnswer() {
    static const std::string answer = R"({"Ad":[{
        "Pos":"1","ImpUrl":"http://ads.example.com/imp?cid=8812&crid=77121&ts=1700000000&sig=a81f9c",
        "ClkUrl":"http://ads.example.com/clk?cid=8812&crid=77121&dest=http%3A%2F%2Fshop.example.org%2Fsale",
        "H":"50","W":"320","AdType":"text/html","FileUrl":"",
        "Text":"<html><head><meta name=\"viewport\" content=\"width=320\"><script src=\"mraid.js\"></script></head><body style=\"margin:0\"><a href=\"http://ads.example.com/clk?cid=8812\"><img src=\"http://cdn.example.com/banner-320x50.png\" width=\"320\" height=\"50\"></a><script>mraid.addEventListener('ready',function(){});</script></body></html>",
        "ExtraHT":"","ExtraTx":"","TargW":"_blank","AccCampId":"4411","CreId":"77121","AdvId":"903",
        "CPM":"1.25","CPC":"0","CPA":"0","eCPM":"1.31","BTSeg":"12,48,301","Ref":"sdk","CampKey":"spring-sale",
        "ExclCamp":"","IO":"55102"}]})";
    return answer;
}

// A quiet process for the benchmarks: app folders in a temporary place, the
// internet reachable, logs captured instead of printed.
void prepareEnvironment() {
    static const bool prepared = [] {
        char pattern[] = "/tmp/bz-bench-XXXXXX";
        if (const char* folder = ::mkdtemp(pattern)) platform::setAppFolderRoot(folder);
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        platform::LogSink::captureSystemLog(true);
        platform::LogSink::captureDebugLog(true);
        platform::RunLoop::main();  // this thread is the main thread
        return true;
    }();
    (void)prepared;
}

void BM_ReadAdRecord(benchmark::State& state) {
    prepareEnvironment();
    const std::string& body = typicalAnswer();
    for (auto _ : state) {
        std::shared_ptr<XAdInfo> info = XAdInfo::create(XJSONResponseParser().parseJSONResponseWithData(body));
        benchmark::DoNotOptimize(info);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReadAdRecord);

void BM_BuildAdRequest(benchmark::State& state) {
    prepareEnvironment();
    const platform::Url url = *platform::Url::parse("http://ads.example.com/sdk/home/@top?kw=sports&lang=en");
    platform::CookieStorage::shared().setCookiesFromHeaders({"KTQuid=4f1c9e", "sid=77aa", "pref=dark"}, url);
    auto slot = XAdSlotConfiguration::create();
    for (auto _ : state) {
        platform::HttpRequest request = XUserAgent::sharedProvider().getUserAgentForUrl(url);
        XCookieManager::create(slot)->attachCookiesToHeaderWithRequest(&request, url.host());
        benchmark::DoNotOptimize(request);
        platform::LogSink::clear();
    }
    platform::CookieStorage::shared().removeAllCookies();
}
BENCHMARK(BM_BuildAdRequest);

// The debug log with its switch off, as every operation meets it: a Start/End
// scope and a detail line whose argument is costly to make (the record's
// answer described, as the record's own line does). The argument is never
// made; the next benchmark shows what making it would cost.
void BM_DebugLogWhileOff(benchmark::State& state) {
    prepareEnvironment();
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(false);
    const std::optional<nlohmann::json> answer = XJSONResponseParser().parseJSONResponseWithData(typicalAnswer());
    for (auto _ : state) {
        BZ_LOG_SCOPE_NAMED("BM_DebugLogWhileOff");
        BZ_DEBUG_LOG("\n\nJSON response: %s", platform::jsonDescription(&*answer).c_str());
    }
}
BENCHMARK(BM_DebugLogWhileOff);

void BM_DescribeAnswerForTheDebugLog(benchmark::State& state) {
    prepareEnvironment();
    const std::optional<nlohmann::json> answer = XJSONResponseParser().parseJSONResponseWithData(typicalAnswer());
    for (auto _ : state) {
        std::string description = platform::jsonDescription(&*answer);
        benchmark::DoNotOptimize(description);
    }
}
BENCHMARK(BM_DescribeAnswerForTheDebugLog);

// One whole round trip: the request built and sent, the answer read into a
// record and reported on the main loop.
void BM_SendAdRequest(benchmark::State& state) {
    prepareEnvironment();
    test::LoopbackServer server;
    server.answer("/sdk/home/@top", test::ScriptedAnswer::json(typicalAnswer()));
    const platform::Url url = *platform::Url::parse(server.url("/sdk/home/@top") + "?kw=sports");

    size_t answers = 0;
    size_t failures = 0;
    auto delegate = std::make_shared<XServerCommunicatorDelegate>();
    delegate->serverCommunicatorDidReceiveAdInfo = [&](XServerCommunicator*, std::shared_ptr<XAdInfo>) { ++answers; };
    delegate->serverCommunicatorDidFailWithError = [&](XServerCommunicator*, std::optional<platform::Error>) {
        ++failures;
    };
    auto communicator = XServerCommunicator::create(delegate);
    communicator->setSlotConfiguration(XAdSlotConfiguration::create());

    for (auto _ : state) {
        const size_t before = answers + failures;
        communicator->loadURL(url);
        platform::RunLoop::main().runUntil([&] { return answers + failures > before; }, 10.0);
        platform::LogSink::clear();
    }
    if (failures > 0) state.SkipWithError("some requests failed");
    state.counters["requests"] = static_cast<double>(server.requestCount());
}
BENCHMARK(BM_SendAdRequest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brontalzel

BENCHMARK_MAIN();
