/*
 * Sends tracking hits without reporting anything back to the caller; outcomes appear only in the
 * log. A hit passes the connectivity and URL checks, gets its user agent and cookies, and is sent
 * asynchronously. The completion logs the result and stores any cookies, and no state is kept
 * between hits.
 */
#include "delivery/XTrackingRequest.h"

#include "delivery/ExtendNSLog.h"
#include "delivery/XCookieManager.h"
#include "delivery/XNetworkManager.h"
#include "delivery/XUserAgent.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"

#include <utility>

namespace brontalzel {
namespace {

bool isNullText(const platform::Url& url) {
    return platform::equalsIgnoreCase(url.absoluteString(), "(null)");
}

// Any answer without a transport error is logged as sent, whatever its HTTP status, so a 500
// counts as sent too. The error branch returns before the cookie step.
void completeHit(const std::string& context, const platform::HttpResult& result) {
    // Only an answer counts as sent; a transport error is a failed hit.
    if (result.error) {
        platform::systemLog("%s could not be sent: %s", context.c_str(), result.error->localizedDescription.c_str());
    } else {
        platform::systemLog("%s sent successfully", context.c_str());
    }
    BZ_DEBUG_LOG("\n\nreceived Tracking async response");
    if (result.error) {
        BZ_DEBUG_LOG("\n\nAsync Error: %s %lld \"%s\"", result.error->domain.c_str(),
                     static_cast<long long>(result.error->code), result.error->localizedDescription.c_str());
        return;
    }
    XCookieManager::create()->persistCookies(result.response ? &*result.response : nullptr);
}

}  // namespace

void XTrackingRequest::sendAsynchronousRequest(const std::optional<platform::Url>& url, const std::string& context,
                                               const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration) {
    BZ_LOG_SCOPE();
    if (!XNetworkManager::shareInstance().internetAvailable()) {
        BZ_DEBUG_LOG("\n\nInternet not available");
        return;
    }
    BZ_DEBUG_LOG("\n\nURL: %s", url ? url->absoluteString().c_str() : "(null)");
    // Must precede the request setup, which dereferences the URL.
    if (!url) return;

    platform::HttpRequest request = XUserAgent::sharedProvider().getUserAgentForUrl(*url);
    XCookieManager::create(slotConfiguration)->attachCookiesToHeaderWithRequest(&request, url->host());

    BZ_DEBUG_LOG("\n\nSending tracking request asynchronously");
    if (isNullText(*url)) {
        BZ_DEBUG_LOG("\n\nUnable to track as URL is not found");
        return;
    }
    // The completion copies `context`, because the caller's string may be gone by the time the
    // answer arrives. It captures no object, so nothing else is kept alive by a pending hit.
    platform::HttpClient::shared().sendAsync(
        std::move(request), [context](platform::HttpResult result) { completeHit(context, result); },
        platform::CompletionQueue::Background);
}

}  // namespace brontalzel
