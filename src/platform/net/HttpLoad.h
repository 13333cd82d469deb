#pragma once

#include "platform/foundation/Url.h"
#include "platform/net/HttpClient.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace brontalzel::platform {

// Where a finished load goes: a completion on a queue, or a waiting caller.
struct LoadWaiter {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<HttpResult> result;
};

// One load across its redirects, each hop one curl easy transfer. Lives on
// the HTTP client's worker thread only.
class HttpLoad {
public:
    using Clock = std::chrono::steady_clock;

    HttpLoad(HttpRequest request, HttpCompletion completion, CompletionQueue queue);
    HttpLoad(HttpRequest request, std::shared_ptr<LoadWaiter> waiter);
    ~HttpLoad();
    HttpLoad(const HttpLoad&) = delete;
    HttpLoad& operator=(const HttpLoad&) = delete;

    // Starts the first hop on `multi`; a result when the load ended at once.
    std::optional<HttpResult> start(CURLM* multi);
    // The current hop ended with `code`; a result when the load is over,
    // none when the next hop has started.
    std::optional<HttpResult> hopFinished(CURLM* multi, CURLcode code);
    // Hands the result to the completion's queue or to the waiting caller.
    void deliver(HttpResult result);
    // The client is going away: a waiting caller hears "cancelled".
    void abandon();

    CURL* easy() const { return easy_; }

private:
    std::optional<HttpResult> startHop(CURLM* multi, const std::string& urlText);
    std::optional<HttpResult> followRedirect(CURLM* multi, const std::string& location);
    bool configureEasy(const Url& url, double remainingSeconds);
    void releaseEasy(CURLM* multi);
    HttpResult failure(int64_t code) const;
    HttpResult answer() const;
    void storeCookies() const;
    double remainingSeconds() const;

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    bool takeHeaderLine(std::string_view line);
    bool takeBody(std::string_view data);

    HttpRequest request_;
    HttpCompletion completion_;
    CompletionQueue queue_ = CompletionQueue::Main;
    std::shared_ptr<LoadWaiter> waiter_;
    uint64_t loopGeneration_ = 0;
    Clock::time_point deadline_;

    std::optional<Url> hopUrl_;
    std::string firstHost_;
    HttpHeaders hopHeaders_;
    bool addsStoredCookies_ = false;
    int redirects_ = 0;

    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    int status_ = 0;
    std::vector<HttpHeaders::Field> responseFields_;  // as they arrive
    HttpHeaders responseHeaders_;                     // of the finished hop
    size_t headerBytes_ = 0;
    std::string body_;
    bool bodyTooLarge_ = false;
    bool headersTooLarge_ = false;
    bool bodyCut_ = false;  // the transfer was stopped at the body, as asked
};

}  // namespace brontalzel::platform
