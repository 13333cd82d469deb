#pragma once

#include "platform/foundation/Url.h"
#include "platform/net/HttpRequest.h"

#include <mutex>
#include <optional>
#include <string>

namespace brontalzel {

// Seconds an ad or tracking request may take before it fails.
inline constexpr double k_RequestTimeOutInterval = 10.0;

// The process-wide user-agent text, read once from a web view, and the
// requests that carry it.
class XUserAgent {
public:
    static XUserAgent& sharedProvider();

    // The request of buildConfiguredURLRequestWithURL() that ignores locally
    // cached data and times out after kRequestTimeoutInterval seconds.
    platform::HttpRequest getUserAgentForUrl(const platform::Url& url);
    // A request for the URL with cookie handling on and "User-Agent" set.
    platform::HttpRequest buildConfiguredURLRequestWithURL(const platform::Url& url);
    // A plain request for the URL.
    platform::HttpRequest buildURL(const platform::Url& url) const;

    // The user-agent text, read from a web view on the main thread the first
    // time (the caller waits). A text once read, even an empty one, stays; a
    // missing one is read again on the next call. Any thread.
    std::optional<std::string> userAgent();
    void setUserAgent(std::optional<std::string> userAgent);
    // Reads "navigator.userAgent" from a new web view and stores it. Main thread.
    void setUserAgentFromNavigator();

    static constexpr double kRequestTimeoutInterval = k_RequestTimeOutInterval;

    XUserAgent(const XUserAgent&) = delete;
    XUserAgent& operator=(const XUserAgent&) = delete;

private:
    XUserAgent() = default;

    std::optional<std::string> storedUserAgent() const;

    mutable std::mutex mutex_;
    std::optional<std::string> userAgent_;
};

}  // namespace brontalzel
