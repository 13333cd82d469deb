/*
 * Carries one request through a chain of curl transfers to a single result. start fixes the
 * deadline and the caller's headers, and startHop sets up a fresh easy handle for each URL. While
 * curl runs, the callbacks collect header lines and body into the load; hopFinished then turns
 * them into an answer, a failure or, through followRedirect, another startHop. An empty optional
 * means a hop is under way, a filled one that the load is over and deliver may be called. The
 * deadline, redirect count and caller's headers span the hops, while the response state is reset
 * for each.
 */
#include "platform/net/HttpLoad.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UrlEscape.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/UrlError.h"

namespace brontalzel::platform {

namespace {

// Counts the raw bytes of all header lines in one hop, interim answers included.
constexpr size_t kMaxHeaderBytes = 256 * 1024;

// Other 3xx statuses, such as 304, end the load as ordinary answers.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

bool isTokenCharacter(unsigned char c) {
    static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
    return c > 0x20 && c < 0x7F && kSeparators.find(static_cast<char>(c)) == std::string_view::npos;
}

// A field a caller may put on the wire: a token name and a value without line
// breaks (no header injection).
bool isSendableField(const HttpHeaders::Field& field) {
    if (field.first.empty()) return false;
    if (!std::all_of(field.first.begin(), field.first.end(),
                     [](char c) { return isTokenCharacter(static_cast<unsigned char>(c)); })) {
        return false;
    }
    // The explicit length 3 keeps the NUL in the set; as a plain C string the set would end after
    // the line feed. A NUL in a value would cut the line short where configureEasy passes it on as
    // a C string.
    return field.second.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// Tells a missing network from a host that can't be reached. It reads the handle, so it must run
// before releaseEasy.
int64_t connectErrorCode(CURL* easy) {
    long osError = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    return osError == ENETUNREACH ? kURLErrorNotConnectedToInternet : kURLErrorCannotConnectToHost;
}

// CURLE_WRITE_ERROR has no case here: hopFinished handles the stops made by our own callbacks
// before it asks for this mapping.
int64_t urlErrorCode(CURLcode code, CURL* easy) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL: return kURLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT: return kURLErrorBadURL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return kURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT: return connectErrorCode(easy);
        case CURLE_OPERATION_TIMEDOUT: return kURLErrorTimedOut;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return kURLErrorNetworkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY: return kURLErrorBadServerResponse;
        case CURLE_BAD_CONTENT_ENCODING: return kURLErrorCannotDecodeContentData;
        case CURLE_FILESIZE_EXCEEDED: return kURLErrorDataLengthExceedsMaximum;
        // curl refuses one header line over its own bound (100 KiB) before
        // our block limit sees it, as "out of memory" (later versions say
        // "too large"): the same excess as a block over the limit.
        case CURLE_OUT_OF_MEMORY:
#if LIBCURL_VERSION_NUM >= 0x080600
        case CURLE_TOO_LARGE:
#endif
            return kURLErrorDataLengthExceedsMaximum;
        case CURLE_TOO_MANY_REDIRECTS: return kURLErrorHTTPTooManyRedirects;
        case CURLE_ABORTED_BY_CALLBACK: return kURLErrorCancelled;
        case CURLE_PEER_FAILED_VERIFICATION: return kURLErrorServerCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED: return kURLErrorSecureConnectionFailed;
        default: return kURLErrorUnknown;
    }
}

// Text/HTML; Charset="UTF-8" gives the type text/html and the encoding utf-8. Absent or empty
// parts leave the response's fields as they were, and of several charsets the last non-empty one
// wins.
void parseContentType(const std::optional<std::string>& contentType, HttpResponse& response) {
    if (!contentType) return;
    std::vector<std::string> parts = split(*contentType, ";");
    std::string mediaType = toLower(trimBlanks(parts.empty() ? std::string() : parts.front()));
    if (!mediaType.empty()) response.mimeType = mediaType;
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string parameter = trimBlanks(parts[i]);
        size_t equals = parameter.find('=');
        if (equals == std::string::npos || !equalsIgnoreCase(trimBlanks(parameter.substr(0, equals)), "charset")) {
            continue;
        }
        std::string value = trimBlanks(parameter.substr(equals + 1));
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (!value.empty()) response.textEncodingName = toLower(value);
    }
}

}  // namespace

// The loop generation is taken when the load is made, so deliver can notice a reset at any later
// point. The waiter form needs none, since deliver returns before using it.
HttpLoad::HttpLoad(HttpRequest request, HttpCompletion completion, CompletionQueue queue)
    : request_(std::move(request)),
      completion_(std::move(completion)),
      queue_(queue),
      loopGeneration_(RunLoop::main().generation()) {}

HttpLoad::HttpLoad(HttpRequest request, std::shared_ptr<LoadWaiter> waiter)
    : request_(std::move(request)), waiter_(std::move(waiter)) {}

// Does not detach the handle from the multi handle: releaseEasy or the client's abandonAll must
// have done that before.
HttpLoad::~HttpLoad() {
    if (headerList_) curl_slist_free_all(headerList_);
    if (easy_) curl_easy_cleanup(easy_);
}

std::optional<HttpResult> HttpLoad::start(CURLM* multi) {
    auto timeout = std::chrono::duration<double>(request_.effectiveTimeout());
    // Set once for all hops. Time spent queued before start does not count.
    deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    for (const auto& field : request_.headers.fields()) {
        // A field that fails the check is left out and the load goes on without it.
        if (isSendableField(field)) hopHeaders_.add(field.first, field.second);
    }
    // A caller that writes its own Cookie header chose the cookies for the whole
    // load (the ad request filters them for child-privacy slots): no hop adds the
    // stored ones, not even after its own header was dropped on another host.
    addsStoredCookies_ = request_.handleCookies && !hopHeaders_.contains("Cookie");
    return startHop(multi, request_.url);
}

double HttpLoad::remainingSeconds() const {
    return std::chrono::duration<double>(deadline_ - Clock::now()).count();
}

std::optional<HttpResult> HttpLoad::startHop(CURLM* multi, const std::string& urlText) {
    std::optional<Url> url = Url::parse(urlText);
    // Stored before the checks so that failure can name this hop's URL; when the text does not
    // parse, failure falls back to the request's own text.
    hopUrl_ = url;
    if (!url || (isWebScheme(url->scheme()) && url->host().value_or("").empty())) {
        return failure(kURLErrorBadURL);
    }
    if (!isWebScheme(url->scheme())) return failure(kURLErrorUnsupportedURL);
    // Set by the first hop alone and kept, because followRedirect compares later hosts with it.
    if (firstHost_.empty()) firstHost_ = toLower(*url->host());
    double remaining = remainingSeconds();
    // Each hop gets only what is left: after 45 of 60 seconds a redirect has 15, and with nothing
    // left it fails without being sent.
    if (remaining <= 0) return failure(kURLErrorTimedOut);
    if (!configureEasy(*url, remaining)) return failure(kURLErrorUnknown);
    if (curl_multi_add_handle(multi, easy_) != CURLM_OK) {
        releaseEasy(multi);
        return failure(kURLErrorUnknown);
    }
    return std::nullopt;
}

// Prepares a new handle and clears what the previous hop received. The two "too large" flags are
// not cleared, since either one ends the load.
bool HttpLoad::configureEasy(const Url& url, double remainingSeconds) {
    easy_ = curl_easy_init();
    if (!easy_) return false;
    status_ = 0;
    responseHeaders_ = {};
    responseFields_.clear();
    headerBytes_ = 0;
    body_.clear();
    bodyCut_ = false;

    // Stored cookies go into a copy, looked up for this URL, so they never travel to the next hop
    // through hopHeaders_.
    HttpHeaders wire = hopHeaders_;
    if (addsStoredCookies_) {
        std::string cookies = CookieStorage::headerFor(CookieStorage::shared().cookiesForURL(url));
        if (!cookies.empty()) wire.add("Cookie", cookies);
    }
    for (const auto& [name, value] : wire.fields()) {
        // "Name;" is curl's way of sending a field with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }

    // Rounded up because curl reads 0 as no time-out: 0.0004 s is 0.4 ms and becomes 1, where
    // truncation would give 0.
    long timeoutMs = std::max(1L, static_cast<long>(std::ceil(remainingSeconds * 1000)));
    curl_easy_setopt(easy_, CURLOPT_URL, url.absoluteString().c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by followRedirect instead, which needs to store cookies, drop headers
    // and count hops in between.
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for time-outs, which would not suit a process with several
    // threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(easy_, CURLOPT_NOBODY, request_.method == HttpMethod::Head ? 1L : 0L);
    // curl keeps this pointer, not a copy, so the list must live until the transfer is over.
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpLoad::onHeader);
    // The callbacks get this address back, so the load must not move in memory; the client moves
    // only the unique_ptr that owns it.
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpLoad::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    return true;
}

// The handle leaves the multi handle before it is cleaned up. Clearing both pointers keeps the
// destructor from freeing them again and lets the next hop begin with an empty list.
void HttpLoad::releaseEasy(CURLM* multi) {
    if (easy_) {
        curl_multi_remove_handle(multi, easy_);
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
    }
    if (headerList_) {
        curl_slist_free_all(headerList_);
        headerList_ = nullptr;
    }
}

size_t HttpLoad::onHeader(char* data, size_t size, size_t count, void* self) {
    size_t bytes = size * count;
    // Any count other than the one received makes curl stop the transfer with CURLE_WRITE_ERROR;
    // onBody relies on the same rule.
    return static_cast<HttpLoad*>(self)->takeHeaderLine(std::string_view(data, bytes)) ? bytes : 0;
}

size_t HttpLoad::onBody(char* data, size_t size, size_t count, void* self) {
    size_t bytes = size * count;
    return static_cast<HttpLoad*>(self)->takeBody(std::string_view(data, bytes)) ? bytes : 0;
}

bool HttpLoad::takeHeaderLine(std::string_view line) {
    headerBytes_ += line.size();
    if (headerBytes_ > kMaxHeaderBytes) {
        headersTooLarge_ = true;
        return false;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) return true;
    if (startsWith(line, "HTTP/")) {
        // A new status line: an interim (1xx) answer came before; start over.
        responseFields_.clear();
        return true;
    }
    // "X-A: one" followed by "  two" becomes the single value "one two". With no field before it,
    // the line is ignored.
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded line continues the field before it.
        if (!responseFields_.empty()) {
            responseFields_.back().second += ' ';
            responseFields_.back().second += trimBlanks(line);
        }
        return true;
    }
    size_t colon = line.find(':');
    // A line without a colon or without a name is skipped; returning true lets the transfer go on.
    if (colon == std::string_view::npos || colon == 0) return true;
    responseFields_.emplace_back(std::string(line.substr(0, colon)), trimBlanks(line.substr(colon + 1)));
    return true;
}

bool HttpLoad::takeBody(std::string_view data) {
    if (request_.discardBody) {
        bodyCut_ = true;
        return false;
    }
    // Checked before appending, so body_ never exceeds the limit: with a limit of 10 and 8 bytes
    // held, 2 more are accepted and 3 more end the load.
    if (body_.size() + data.size() > request_.maxBodyBytes) {
        bodyTooLarge_ = true;
        return false;
    }
    body_.append(data);
    return true;
}

std::optional<HttpResult> HttpLoad::hopFinished(CURLM* multi, CURLcode code) {
    // The stop was takeBody's own doing for discardBody, so the hop counts as a success and its
    // status and headers are used.
    if (code == CURLE_WRITE_ERROR && bodyCut_) code = CURLE_OK;
    if (code != CURLE_OK) {
        // For both limits curl reports just a write error; the flags hold the real cause. The code
        // is worked out first because urlErrorCode may still read the handle.
        int64_t urlCode = (bodyTooLarge_ || headersTooLarge_) ? kURLErrorDataLengthExceedsMaximum
                                                              : urlErrorCode(code, easy_);
        releaseEasy(multi);
        return failure(urlCode);
    }
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    status_ = static_cast<int>(status);
    releaseEasy(multi);
    responseHeaders_ = {};
    for (auto& field : responseFields_) responseHeaders_.add(std::move(field.first), std::move(field.second));
    responseFields_.clear();
    // Done before a redirect is followed, so the next hop can already send cookies set by this
    // answer.
    storeCookies();
    auto location = responseHeaders_.values("Location");
    // A redirect status without a Location is a final answer; of several Location fields the last
    // one counts.
    if (isRedirectStatus(status_) && !location.empty()) return followRedirect(multi, location.back());
    return answer();
}

std::optional<HttpResult> HttpLoad::followRedirect(CURLM* multi, const std::string& location) {
    std::optional<Url> next = hopUrl_->resolve(location);
    // A second try for a Location with characters that should have been escaped.
    if (!next) next = hopUrl_->resolve(percentEscape(location));
    if (!next) return answer();  // nowhere to go: this answer is the last one
    // Counts before comparing: with a limit of 16 the 16th redirect is followed and the 17th
    // fails.
    if (++redirects_ > kMaxRedirects) return failure(kURLErrorHTTPTooManyRedirects);
    // The comparison is with the first host, not the previous one. Removed headers stay gone even
    // if a later redirect leads back there.
    if (!equalsIgnoreCase(next->host().value_or(""), firstHost_)) {
        // Credentials the caller set were meant for the first host only.
        hopHeaders_.remove("Cookie");
        hopHeaders_.remove("Authorization");
    }
    return startHop(multi, next->absoluteString());
}

void HttpLoad::storeCookies() const {
    if (!request_.handleCookies || !hopUrl_) return;
    auto lines = responseHeaders_.values("Set-Cookie");
    if (!lines.empty()) CookieStorage::shared().setCookiesFromHeaders(lines, *hopUrl_);
}

HttpResult HttpLoad::failure(int64_t code) const {
    HttpResult result;
    result.error = makeUrlError(code, hopUrl_ ? hopUrl_->absoluteString() : request_.url);
    return result;
}

HttpResult HttpLoad::answer() const {
    HttpResponse response;
    response.statusCode = status_;
    response.url = hopUrl_->absoluteString();
    response.headers = responseHeaders_;
    parseContentType(responseHeaders_.value("Content-Type"), response);
    if (request_.method != HttpMethod::Head) response.body = body_;
    response.cookiesStored = request_.handleCookies;
    HttpResult result;
    result.response = std::move(response);
    return result;
}

void HttpLoad::deliver(HttpResult result) {
    if (waiter_) {
        std::lock_guard lock(waiter_->mutex);
        // Written under the waiter's mutex, so sendSync can't miss it between testing its
        // predicate and going to sleep.
        waiter_->result = std::move(result);
        waiter_->done.notify_all();
        return;
    }
    if (!completion_) return;
    // A load begun before the loop was reset (tests between cases) belongs to
    // a world that is gone: its completion is dropped.
    Task task = [completion = std::move(completion_), result = std::move(result),
                 generation = loopGeneration_]() mutable {
        // Compared when the task runs, not when it is posted, so a reset while it sits in the
        // queue also drops the completion.
        if (RunLoop::main().generation() == generation) completion(std::move(result));
    };
    if (queue_ == CompletionQueue::Background) {
        BackgroundExecutor::shared().post(std::move(task));
    } else {
        RunLoop::main().post(std::move(task));
    }
}

void HttpLoad::abandon() {
    // Without this result sendSync would wait forever. An asynchronous load gets nothing, and its
    // completion is destroyed uncalled.
    if (waiter_) deliver(failure(kURLErrorCancelled));
}

}  // namespace brontalzel::platform
