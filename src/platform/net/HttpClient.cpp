/*
 * Callers hand loads to a worker thread, which moves them through curl until a result can be
 * delivered. A submitted load waits in incoming under the mutex, then moves to running, which
 * needs no lock because the worker alone touches it. After each finished hop the load either
 * returns to running under its next handle or is delivered. Teardown must stop and join the worker
 * before the multi handle is freed.
 */
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpLoad.h"

namespace brontalzel::platform {

namespace {

void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct HttpClient::State {
    CURLM* multi = nullptr;
    std::thread worker;
    std::mutex mutex;
    std::vector<std::unique_ptr<HttpLoad>> incoming;  // guarded by mutex
    bool stopping = false;                            // guarded by mutex
    std::map<CURL*, std::unique_ptr<HttpLoad>> running;  // worker thread only
    std::atomic<size_t> inFlight{0};

    void submit(std::unique_ptr<HttpLoad> load) {
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                load->abandon();
                return;
            }
            // Counted under the lock, before the worker can take the load; otherwise finish could
            // subtract first and wrap the unsigned counter.
            inFlight.fetch_add(1);
            incoming.push_back(std::move(load));
        }
        // Ends a poll in progress, or makes the next one return at once; without it a new load
        // could wait up to the 1000 ms of run's poll.
        curl_multi_wakeup(multi);
    }

    void finish(std::unique_ptr<HttpLoad> load, HttpResult result) {
        load->deliver(std::move(result));
        inFlight.fetch_sub(1);
    }

    void startIncoming() {
        std::vector<std::unique_ptr<HttpLoad>> loads;
        {
            std::lock_guard lock(mutex);
            // Swapping keeps the lock short, so callers of submit don't wait while loads are
            // started.
            loads.swap(incoming);
        }
        for (auto& load : loads) {
            if (auto result = load->start(multi)) {
                finish(std::move(load), std::move(*result));
            } else {
                CURL* easy = load->easy();
                running.emplace(easy, std::move(load));
            }
        }
    }

    void collectFinished() {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = running.find(message->easy_handle);
            if (found == running.end()) continue;
            // Copied now because curl's message does not survive curl_multi_remove_handle, which
            // hopFinished reaches through releaseEasy.
            CURLcode code = message->data.result;
            std::unique_ptr<HttpLoad> load = std::move(found->second);
            running.erase(found);
            if (auto result = load->hopFinished(multi, code)) {
                finish(std::move(load), std::move(*result));
            } else {
                // A redirect hop has a new easy handle, so the load goes back under a new key.
                CURL* easy = load->easy();
                running.emplace(easy, std::move(load));
            }
        }
    }

    bool shouldStop() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void run() {
        while (!shouldStop()) {
            startIncoming();
            int active = 0;
            curl_multi_perform(multi, &active);
            collectFinished();
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        abandonAll();
    }

    void abandonAll() {
        for (auto& [easy, load] : running) {
            // The handle must leave the multi handle before running.clear() destroys the load,
            // whose destructor only cleans up the easy handle.
            curl_multi_remove_handle(multi, easy);
            load->abandon();
        }
        running.clear();
        std::lock_guard lock(mutex);
        for (auto& load : incoming) load->abandon();
        incoming.clear();
    }
};

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() : state_(std::make_unique<State>()) {
    // Made first, so that they outlive this client's worker at exit.
    RunLoop::main();
    BackgroundExecutor::shared();
    CookieStorage::shared();
    initializeCurlOnce();
    state_->multi = curl_multi_init();
    // Started last, since the worker uses multi at once. The raw pointer holds because the
    // destructor joins the thread before state_ goes.
    state_->worker = std::thread([state = state_.get()] { state->run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    curl_multi_wakeup(state_->multi);
    if (state_->worker.joinable()) state_->worker.join();
    curl_multi_cleanup(state_->multi);
}

void HttpClient::sendAsync(HttpRequest request, HttpCompletion completion, CompletionQueue queue) {
    applyTimeoutCap(request);
    state_->submit(std::make_unique<HttpLoad>(std::move(request), std::move(completion), queue));
}

HttpResult HttpClient::sendSync(HttpRequest request) {
    applyTimeoutCap(request);
    auto waiter = std::make_shared<LoadWaiter>();
    state_->submit(std::make_unique<HttpLoad>(std::move(request), waiter));
    // Locked only after submit: a stopping client delivers "cancelled" on this very thread, and
    // deliver takes the same mutex. The predicate covers a result that came before the wait.
    std::unique_lock lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->result.has_value(); });
    return std::move(*waiter->result);
}

size_t HttpClient::loadsInFlight() const { return state_->inFlight.load(); }

void HttpClient::setTimeoutCap(double seconds) { timeoutCap_.store(seconds > 0 ? seconds : 0); }

void HttpClient::applyTimeoutCap(HttpRequest& request) const {
    const double cap = timeoutCap_.load();
    // effectiveTimeout comes first because a raw 0 means the default: with a cap of 5, min(0, 5)
    // would give 0 and so 60 seconds, while min(60, 5) gives 5.
    if (cap > 0) request.timeoutInterval = std::min(request.effectiveTimeout(), cap);
}

}  // namespace brontalzel::platform
