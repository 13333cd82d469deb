// What one HTML banner load costs, next to what fetching its answer costs.
//
// Each iteration makes one load through a real XAdView (request built and
// sent, answer read into a record, dispatched, page built, MRAID start-up
// run, the page shown and the host told) and one bare libcurl GET of the same
// answer on a reused connection, both against one loopback server. The two are
// interleaved so that the machine's noise falls on both alike; what is
// reported is each one's wall time and main-thread CPU time
// (CLOCK_THREAD_CPUTIME_ID) per load, and their ratios, for creatives of
// 1 KB, 100 KB and 1 MB.
//
// BM_ClientGetAgainstBareGet does the same GET through the library's HTTP
// client (its worker thread, the answer posted to the main loop) beside the
// bare one: the part of a load's wall time that is the client's alone.
//
// BM_HeapPerLiveAdView keeps a number of loaded ad views alive and reports
// the heap each one holds, with and without its creative's size.
//
// The answers carry an empty "ImpUrl", which forms no URL: nothing is sent
// for it, so the impression's own request is not part of the figure.

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/LoopbackServer.h"
#include "views/XAdView.h"
#include "views/XAdViewDelegate.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace brontalzel {
namespace {

constexpr const char* kAnswerPath = "/sdk/home/@top";

// A banner creative of about `bytes` bytes: a link around an image, then
// paragraphs of copy, as an HTML ad of that size carries.
std::string creativeOfSize(size_t bytes) {
    std::string html =
        "<div class=\"ad\" style=\"width:320px;height:50px\"><a href=\"http://ads.example.com/clk?cid=8812\">"
        "<img src=\"http://cdn.example.com/banner-320x50.png\" width=\"320\" height=\"50\"></a>\n";
    const std::string paragraph =
        "<p class=\"copy\">Spring sale on every item in the shop, today only: "
        "up to 40% off shoes, bags &amp; coats.</p>\n";
    const std::string end = "<script>mraid.addEventListener('ready',function(){});</script></div>";
    while (html.size() + paragraph.size() + end.size() <= bytes) html += paragraph;
    html.append(bytes > html.size() + end.size() ? bytes - html.size() - end.size() : 0, ' ');
    return html + end;
}

std::string jsonEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

std::string htmlAnswer(const std::string& creative) {
    return R"({"Ad":[{"Pos":"1","ImpUrl":"",)"
           R"("ClkUrl":"http://ads.example.com/clk?cid=8812&crid=77121","H":"50","W":"320",)"
           R"("AdType":"text/html","Text":")" +
           jsonEscaped(creative) + R"(","CPM":"1.25","CreId":"77121","AdvId":"903"}]})";
}

// A quiet process: app folders in a temporary place, the internet reachable,
// logs captured, the library's resources from the source tree.
void prepareEnvironment() {
    static const bool prepared = [] {
        char pattern[] = "/tmp/bz-bench-XXXXXX";
        if (const char* folder = ::mkdtemp(pattern)) platform::setAppFolderRoot(folder);
        if (!std::getenv("BRONTALZEL_RESOURCES")) platform::Bundle::library().setResourcePath(BZ_RESOURCES_DIR);
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        platform::LogSink::captureSystemLog(true);
        platform::LogSink::captureDebugLog(true);
        platform::RunLoop::main();  // this thread is the main thread
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)prepared;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wall and main-thread CPU time of a stretch of work, added up.
struct Stopwatch {
    double wall = 0;
    double cpu = 0;

    template <typename Work>
    void time(Work&& work) {
        const double wallStart = wallSeconds();
        const double cpuStart = threadCpuSeconds();
        work();
        cpu += threadCpuSeconds() - cpuStart;
        wall += wallSeconds() - wallStart;
    }
};

// A host with one banner on screen that counts what it hears.
class BannerHost {
public:
    BannerHost() {
        window_ = platform::Window::create();
        root_ = platform::ViewController::create();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        delegate_ = std::make_shared<XAdViewDelegate>();
        delegate_->xAdViewDidLoad = [this](XAdView*) { ++loads; };
        delegate_->xAdViewDidFailWithError = [this](XAdView*, std::optional<platform::Error>) { ++failures; };
    }
    ~BannerHost() {
        views_.clear();
        platform::RunLoop::main().drain();
    }

    std::shared_ptr<XAdView> addBanner() {
        auto view = XAdView::create(platform::Rect(0, 0, 320, 50));
        view->setDelegate(delegate_);
        root_->view()->addSubview(view);
        views_.push_back(view);
        return view;
    }
    void removeBanners() {
        for (const auto& view : views_) view->removeFromSuperview();
        views_.clear();
        platform::RunLoop::main().drain();
    }

    // One load, until the host hears that it loaded or failed. Never inlined,
    // so an instruction profile shows it by name.
    __attribute__((noinline)) bool load(XAdView& view, const std::string& domain) {
        const size_t before = loads + failures;
        view.loadWithDomainName(domain, "home", "top");
        platform::RunLoop::main().runUntil([&] { return loads + failures > before; }, 10.0);
        return loads + failures > before;
    }

    size_t loads = 0;
    size_t failures = 0;

private:
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> root_;
    std::shared_ptr<XAdViewDelegate> delegate_;
    std::vector<std::shared_ptr<XAdView>> views_;
};

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The same GET through the library's own HTTP client, completing on the main
// loop: what the client's worker thread and the hand-offs to and from it cost
// before any ad work is done.
class ClientGet {
public:
    explicit ClientGet(std::string url) : url_(std::move(url)) {}

    __attribute__((noinline)) bool get() {
        bool finished = false;
        bool ok = false;
        platform::HttpRequest request(url_);
        request.handleCookies = false;
        handOff.time([&] {
            platform::HttpClient::shared().sendAsync(std::move(request), [&](platform::HttpResult result) {
                ok = result.response && result.response->body && !result.response->body->empty();
                finished = true;
            });
        });
        platform::RunLoop::main().runUntil([&] { return finished; }, 10.0);
        return ok;
    }

    // Handing requests to the worker, waking it included.
    Stopwatch handOff;

private:
    std::string url_;
};

// A plain GET with one easy handle, which keeps its connection.
class BareGet {
public:
    explicit BareGet(const std::string& url) : easy_(curl_easy_init()) {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    }
    ~BareGet() { curl_easy_cleanup(easy_); }
    BareGet(const BareGet&) = delete;
    BareGet& operator=(const BareGet&) = delete;

    __attribute__((noinline)) bool get() {
        body_.clear();
        return curl_easy_perform(easy_) == CURLE_OK && !body_.empty();
    }

private:
    CURL* easy_;
    std::string body_;
};

std::string domainOf(const test::LoopbackServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

void BM_HtmlLoadAgainstBareGet(benchmark::State& state) {
    prepareEnvironment();
    const size_t creativeBytes = static_cast<size_t>(state.range(0));
    test::LoopbackServer server;
    server.answer(kAnswerPath, test::ScriptedAnswer::json(htmlAnswer(creativeOfSize(creativeBytes))));
    BannerHost host;
    const std::shared_ptr<XAdView> banner = host.addBanner();
    BareGet bare(server.url(kAnswerPath));
    const std::string domain = domainOf(server);

    // Both connections open, every one-time set-up done.
    host.load(*banner, domain);
    bare.get();
    server.clearLog();

    Stopwatch library;
    Stopwatch fetch;
    bool ok = true;
    for (auto _ : state) {
        library.time([&] { ok = host.load(*banner, domain) && ok; });
        fetch.time([&] { ok = bare.get() && ok; });
        if (server.requestCount() > 256) server.clearLog();
        platform::LogSink::clear();
    }
    host.removeBanners();
    if (!ok || host.failures > 0) state.SkipWithError("a load failed");

    const double n = static_cast<double>(state.iterations());
    state.counters["lib_wall_us"] = library.wall / n * 1e6;
    state.counters["get_wall_us"] = fetch.wall / n * 1e6;
    state.counters["wall_ratio"] = library.wall / fetch.wall;
    state.counters["lib_cpu_us"] = library.cpu / n * 1e6;
    state.counters["get_cpu_us"] = fetch.cpu / n * 1e6;
    state.counters["cpu_ratio"] = library.cpu / fetch.cpu;
    state.counters["lib_cpu_ns_per_byte"] = library.cpu / n * 1e9 / static_cast<double>(creativeBytes);
    state.counters["get_cpu_ns_per_byte"] = fetch.cpu / n * 1e9 / static_cast<double>(creativeBytes);
}
BENCHMARK(BM_HtmlLoadAgainstBareGet)
    ->ArgName("creative_bytes")
    ->Arg(1 << 10)->Iterations(1000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_HtmlLoadAgainstBareGet)
    ->ArgName("creative_bytes")
    ->Arg(100 << 10)->Iterations(300)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_HtmlLoadAgainstBareGet)
    ->ArgName("creative_bytes")
    ->Arg(1 << 20)->Iterations(60)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The library's HTTP client against the bare GET, with no ad work at all:
// the floor under the wall time of a load through the library.
void BM_ClientGetAgainstBareGet(benchmark::State& state) {
    prepareEnvironment();
    test::LoopbackServer server;
    server.answer(kAnswerPath, test::ScriptedAnswer::json(htmlAnswer(creativeOfSize(1 << 10))));
    BareGet bare(server.url(kAnswerPath));
    ClientGet client(server.url(kAnswerPath));
    bare.get();
    client.get();
    client.handOff = {};
    server.clearLog();

    Stopwatch throughClient;
    Stopwatch fetch;
    bool ok = true;
    for (auto _ : state) {
        throughClient.time([&] { ok = client.get() && ok; });
        fetch.time([&] { ok = bare.get() && ok; });
        if (server.requestCount() > 256) server.clearLog();
    }
    if (!ok) state.SkipWithError("a GET failed");

    const double n = static_cast<double>(state.iterations());
    state.counters["client_wall_us"] = throughClient.wall / n * 1e6;
    state.counters["get_wall_us"] = fetch.wall / n * 1e6;
    state.counters["wall_ratio"] = throughClient.wall / fetch.wall;
    state.counters["client_cpu_us"] = throughClient.cpu / n * 1e6;
    state.counters["client_hand_off_cpu_us"] = client.handOff.cpu / n * 1e6;
    state.counters["get_cpu_us"] = fetch.cpu / n * 1e6;
}
BENCHMARK(BM_ClientGetAgainstBareGet)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Bytes the heap hands out now, small and large blocks together.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap held per live ad view: the difference between the heap with the
// views loaded and the heap once they are gone, with the server's log and the
// library's loads quiet at both readings.
void BM_HeapPerLiveAdView(benchmark::State& state) {
    prepareEnvironment();
    const size_t creativeBytes = static_cast<size_t>(state.range(0));
    constexpr size_t kViews = 40;
    test::LoopbackServer server;
    server.answer(kAnswerPath, test::ScriptedAnswer::json(htmlAnswer(creativeOfSize(creativeBytes))));
    const std::string domain = domainOf(server);
    BannerHost host;
    {
        // One-time set-up (connections, shared instances) out of the figure.
        host.load(*host.addBanner(), domain);
        host.removeBanners();
    }
    auto quiet = [&] {
        platform::RunLoop::main().runUntil([] { return platform::HttpClient::shared().loadsInFlight() == 0; }, 10.0);
        platform::BackgroundExecutor::shared().waitIdle();
        platform::RunLoop::main().drain();
        server.clearLog();
        platform::LogSink::clear();
    };

    double perView = 0;
    bool ok = true;
    for (auto _ : state) {
        for (size_t i = 0; i < kViews; ++i) ok = host.load(*host.addBanner(), domain) && ok;
        quiet();
        const size_t loaded = heapInUse();
        host.removeBanners();
        quiet();
        const size_t empty = heapInUse();
        perView = (static_cast<double>(loaded) - static_cast<double>(empty)) / kViews;
    }
    if (!ok || host.failures > 0) state.SkipWithError("a load failed");
    state.counters["heap_per_view_bytes"] = perView;
    state.counters["heap_per_view_less_creative_bytes"] = perView - static_cast<double>(creativeBytes);
}
BENCHMARK(BM_HeapPerLiveAdView)
    ->ArgName("creative_bytes")
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brontalzel

BENCHMARK_MAIN();
