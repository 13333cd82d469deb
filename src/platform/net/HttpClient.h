#pragma once

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <atomic>
#include <functional>
#include <memory>

namespace brontalzel::platform {

enum class CompletionQueue {
    Main,        // a task posted to RunLoop::main()
    Background,  // a task of BackgroundExecutor::shared()
};

using HttpCompletion = std::function<void(HttpResult)>;

// HTTP over libcurl: one multi handle driven by one worker thread.
//
// Every load: http and https only, for the first request and every redirect
// (anything else fails with -1002); up to kMaxRedirects redirects; the
// request's time-out as a hard bound; TLS verification on; gzip and deflate
// decoded; the body capped by the request's maxBodyBytes; a Cookie header
// set by the caller is not carried to another host on a redirect. Cookies of
// every answer are stored before the completion is queued.
class HttpClient {
public:
    static HttpClient& shared();

    HttpClient();
    ~HttpClient();  // ends loads still running without calling their completions
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Never completes synchronously: a bad request fails through the
    // completion too. The completion runs exactly once, unless the main loop
    // is reset (RunLoop::reset, between tests) before it runs: a load begun
    // before a reset never completes after it.
    void sendAsync(HttpRequest request, HttpCompletion completion,
                   CompletionQueue queue = CompletionQueue::Main);
    // Blocks the calling thread until the load ends (bounded by the time-out).
    HttpResult sendSync(HttpRequest request);

    // --- Environment face ---
    size_t loadsInFlight() const;
    // Tests of misbehaving servers: no load sent from now on waits longer
    // than `seconds`, whatever time-out its caller chose; 0 lifts the cap.
    void setTimeoutCap(double seconds);

private:
    void applyTimeoutCap(HttpRequest& request) const;

    struct State;
    std::unique_ptr<State> state_;
    std::atomic<double> timeoutCap_{0};
};

}  // namespace brontalzel::platform
