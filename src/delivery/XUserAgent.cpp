#include "delivery/XUserAgent.h"

#include "delivery/ExtendNSLog.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <utility>

namespace brontalzel {

XUserAgent& XUserAgent::sharedProvider() {
    static XUserAgent instance;
    return instance;
}

platform::HttpRequest XUserAgent::getUserAgentForUrl(const platform::Url& url) {
    platform::HttpRequest request = buildConfiguredURLRequestWithURL(url);
    request.cachePolicy = platform::CachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = kRequestTimeoutInterval;
    return request;
}

platform::HttpRequest XUserAgent::buildConfiguredURLRequestWithURL(const platform::Url& url) {
    platform::HttpRequest request = buildURL(url);
    request.handleCookies = true;
    // A missing text sets no header: the platform drops a header set to nil.
    if (std::optional<std::string> text = userAgent()) request.headers.set("User-Agent", std::move(*text));
    return request;
}

platform::HttpRequest XUserAgent::buildURL(const platform::Url& url) const {
    return platform::HttpRequest(url.absoluteString());
}

std::optional<std::string> XUserAgent::userAgent() {
    // The lock is not held while waiting for the main thread, which may ask
    // too; of two threads that both found no text, the first read wins.
    if (!storedUserAgent()) {
        platform::runOnMainAndWait([this] {
            if (!storedUserAgent()) setUserAgentFromNavigator();
        });
    }
    std::optional<std::string> text = storedUserAgent();
    BZ_DEBUG_LOG("\n\nUser-Agent: %s", text ? text->c_str() : "(null)");
    return text;
}

void XUserAgent::setUserAgent(std::optional<std::string> userAgent) {
    std::lock_guard lock(mutex_);
    userAgent_ = std::move(userAgent);
}

void XUserAgent::setUserAgentFromNavigator() {
    std::shared_ptr<platform::WebView> webView = platform::WebView::create();
    if (!webView) return;
    setUserAgent(webView->evaluateJavaScript("navigator.userAgent"));
}

std::optional<std::string> XUserAgent::storedUserAgent() const {
    std::lock_guard lock(mutex_);
    return userAgent_;
}

}  // namespace brontalzel
