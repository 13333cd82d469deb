#pragma once

#include "platform/foundation/Url.h"
#include "platform/net/HttpHeaders.h"

#include <cstddef>
#include <optional>
#include <string>

namespace brontalzel::platform {

enum class HttpMethod { Get, Head };

// The platform's cache policies, with their numeric values. No response
// cache exists here, so every policy loads from the network; the value is
// kept for whoever reads the request.
enum class CachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

inline constexpr double kDefaultTimeoutInterval = 60.0;
inline constexpr size_t kDefaultMaxBodyBytes = 8 * 1024 * 1024;
inline constexpr int kMaxRedirects = 16;

// One request, a plain copyable value. The URL is text as the caller has it
// ("(null)" included); a text that forms no absolute http(s) URL fails when
// sent, through the completion.
struct HttpRequest {
    std::string url;
    HttpMethod method = HttpMethod::Get;
    HttpHeaders headers;
    // Seconds, a hard bound on the whole load, redirects included. Not a
    // positive finite number: the default.
    double timeoutInterval = kDefaultTimeoutInterval;
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
    // On: the shared cookie storage supplies the Cookie header (unless the
    // request carries its own) and stores every Set-Cookie of the answers.
    bool handleCookies = true;
    // The most body bytes accepted after content decoding; more is an error.
    size_t maxBodyBytes = kDefaultMaxBodyBytes;
    // On: only where the load ends matters. The transfer stops at the first
    // body byte of each answer and the answer carries an empty body, so an
    // endless or huge body costs neither time nor memory.
    bool discardBody = false;

    HttpRequest() = default;
    explicit HttpRequest(std::string urlText) : url(std::move(urlText)) {}

    // The URL when the text forms an absolute URL; none otherwise.
    std::optional<Url> parsedUrl() const { return Url::parse(url); }
    double effectiveTimeout() const;
    const char* methodName() const { return method == HttpMethod::Head ? "HEAD" : "GET"; }

    bool operator==(const HttpRequest&) const = default;
};

}  // namespace brontalzel::platform
