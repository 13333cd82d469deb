/*
 * Requests ads over HTTP and passes the outcome to a weakly held delegate, either as a filled
 * record or as a failure. An ad request goes from the connectivity check through user agent and
 * cookies to an asynchronous send, and its completion stores cookies before it parses and reports.
 * A second path fetches a test document from a process-wide address and shows an alert when no
 * data comes back. Completions hold the communicator strongly, while the alert handler holds it
 * weakly.
 */
#include "delivery/XServerCommunicator.h"

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdError.h"
#include "delivery/XAdInfo.h"
#include "delivery/XCookieManager.h"
#include "delivery/XJSONResponseParser.h"
#include "delivery/XNetworkManager.h"
#include "delivery/XUserAgent.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"

#include <mutex>
#include <utility>

namespace brontalzel {
namespace {

std::string describe(const platform::Error& error) {
    return platform::formatC("%s %lld \"%s\"", error.domain.c_str(), static_cast<long long>(error.code),
                             error.localizedDescription.c_str());
}

// One address for the whole process, shared by all communicators; the mutex guards each read and
// write of the text.
struct AlternateVASTAddress {
    std::mutex mutex;
    std::string url;
};

AlternateVASTAddress& alternateVASTAddress() {
    static AlternateVASTAddress address;
    return address;
}

}  // namespace

std::shared_ptr<XServerCommunicator> XServerCommunicator::create(std::weak_ptr<XServerCommunicatorDelegate> delegate) {
    BZ_LOG_SCOPE();
    std::shared_ptr<XServerCommunicator> communicator(new XServerCommunicator(std::move(delegate)));
    communicator->alertDelegate_ = std::make_shared<platform::AlertViewDelegate>();
    // The handler needs a weak pointer to the communicator, which exists only once a shared_ptr
    // owns it, so this is set up here and not in the constructor. A strong capture would form a
    // cycle, since the communicator owns the alert delegate that owns the handler.
    communicator->alertDelegate_->alertViewClickedButtonAtIndex =
        [weak = std::weak_ptr<XServerCommunicator>(communicator)](const std::shared_ptr<platform::AlertView>&, int64_t) {
            if (auto self = weak.lock()) self->alertButtonChosen();
        };
    return communicator;
}

XServerCommunicator::XServerCommunicator(std::weak_ptr<XServerCommunicatorDelegate> delegate)
    : delegate_(std::move(delegate)) {}

void XServerCommunicator::loadURL(const platform::Url& url) {
    BZ_LOG_SCOPE();
    platform::systemLog("URL: %s", url.absoluteString().c_str());
    if (!XNetworkManager::shareInstance().internetAvailable()) {
        platform::systemLog("\n\nInternet Not Available");
        reportFailure(makeXAdError(XAdErrorMessage::NetworkNotAvailable));
        return;
    }

    // The record keeps the request as built here; only the copy that is sent
    // carries the cookie header.
    platform::HttpRequest request = XUserAgent::sharedProvider().getUserAgentForUrl(url);
    platform::HttpRequest sent = request;
    XCookieManager::create(slotConfiguration_)->attachCookiesToHeaderWithRequest(&sent, url.host());

    BZ_DEBUG_LOG("\n\nAsync Call made to ad URL: %s", url.absoluteString().c_str());
    // The completion takes its own strong reference and the unsent copy of the request, so neither
    // depends on the caller. Running on the main queue puts cookie storage, parsing and the
    // delegate call there.
    platform::HttpClient::shared().sendAsync(
        std::move(sent),
        [self = shared_from_this(), request = std::move(request)](platform::HttpResult result) {
            self->handleAnswer(request, std::move(result));
        },
        platform::CompletionQueue::Main);
}

void XServerCommunicator::handleAnswer(const platform::HttpRequest& request, platform::HttpResult result) {
    BZ_DEBUG_LOG("\n\nAsync response received");
    // Points into the by-value result, so it holds until this function returns. It is null when
    // there was no response, and cookies are handed over before the error check, so this also
    // happens for failed requests.
    platform::HttpResponse* response = result.response ? &*result.response : nullptr;
    XCookieManager::create()->persistCookies(response);

    // An error takes precedence: even if a response came with it, its body is not parsed.
    if (result.error) {
        BZ_DEBUG_LOG("\n\nAsync request/response error: %s", describe(*result.error).c_str());
        reportFailure(std::move(result.error));
        return;
    }
    // Only an absent body is a failure. The status code is not examined, so a 404 with a body
    // still becomes a record, with httpResponseCode 404.
    if (!response || !response->body) {
        BZ_DEBUG_LOG("\n\nAsync request/response error occured");
        reportFailure(std::nullopt);
        return;
    }

    BZ_DEBUG_LOG("\n\nJSON received");
    const std::string& body = *response->body;
    // Parsing has to come before the body is moved into the record below, because `body` refers to
    // that same string.
    std::shared_ptr<XAdInfo> adInfo = XAdInfo::create(XJSONResponseParser().parseJSONResponseWithData(body));
    adInfo->httpResponseCode = response->statusCode;
    adInfo->httpRequestURL = request;
    adInfo->MIMEType = response->mimeType;
    // The answer is done with: the record takes its body rather than a copy.
    if (platform::isValidUtf8(body)) adInfo->responseContent = std::move(*response->body);
    BZ_DEBUG_LOG("\n\nadInfo populated successfully.");
    reportAdInfo(std::move(adInfo));
}

// Locking keeps the delegate alive for the length of the call. If it is gone or has no such
// member, the failure is dropped silently.
void XServerCommunicator::reportFailure(std::optional<platform::Error> error) {
    std::shared_ptr<XServerCommunicatorDelegate> delegate = delegate_.lock();
    if (delegate && delegate->serverCommunicatorDidFailWithError) {
        delegate->serverCommunicatorDidFailWithError(this, std::move(error));
    }
}

// The receiver gets a plain pointer to the communicator, which does not extend its lifetime.
// Ownership of the record passes to the receiver.
void XServerCommunicator::reportAdInfo(std::shared_ptr<XAdInfo> adInfo) {
    std::shared_ptr<XServerCommunicatorDelegate> delegate = delegate_.lock();
    if (delegate && delegate->serverCommunicatorDidReceiveAdInfo) {
        delegate->serverCommunicatorDidReceiveAdInfo(this, std::move(adInfo));
    }
}

// Blocks the calling thread until the request ends. It uses neither the connectivity check, the
// cookies nor the delegate, and reading the body relies on succeeded() implying a response.
std::optional<std::string> XServerCommunicator::responseFromServer(const platform::Url& url) const {
    BZ_LOG_SCOPE();
    platform::HttpRequest request(url.absoluteString());
    request.timeoutInterval = 60.0;
    platform::HttpResult result = platform::HttpClient::shared().sendSync(std::move(request));
    if (!result.succeeded()) return std::nullopt;
    return result.response->body;
}

std::string XServerCommunicator::alternateVASTURL() {
    AlternateVASTAddress& address = alternateVASTAddress();
    std::lock_guard lock(address.mutex);
    // The copy is made before the lock is released, so a concurrent change cannot affect the
    // returned text.
    return address.url;
}

void XServerCommunicator::setAlternateVASTURL(std::string url) {
    AlternateVASTAddress& address = alternateVASTAddress();
    std::lock_guard lock(address.mutex);
    address.url = std::move(url);
}

// The address is read once, when the request is built; changing it afterwards affects later
// fetches only.
void XServerCommunicator::VASTResponseFromAlternateURL() {
    BZ_LOG_SCOPE();
    platform::HttpClient::shared().sendAsync(
        platform::HttpRequest(alternateVASTURL()),
        [self = shared_from_this()](platform::HttpResult result) { self->handleAlternateVASTAnswer(std::move(result)); },
        platform::CompletionQueue::Main);
}

void XServerCommunicator::handleAlternateVASTAnswer(platform::HttpResult result) {
    if (result.error || !result.response || !result.response->body) {
        showNoAdsAlert();
        return;
    }
    const std::string& body = *result.response->body;
    std::shared_ptr<XAdInfo> adInfo = XAdInfo::create();
    adInfo->adType = "text/xml";
    // A body that is not valid UTF-8 is left out, but the record is still reported, with its text
    // as create() left it.
    if (platform::isValidUtf8(body)) adInfo->text = body;
    reportAdInfo(std::move(adInfo));
}

void XServerCommunicator::showNoAdsAlert() {
    platform::AlertView::create("No Ads", "Improper Ad Response", alertDelegate_, "Ok", {})->show();
}

// Runs for whichever button index the alert reports, as the handler ignores it. The delegate is
// looked up at the time of the tap, so one set after the alert appeared is the one that hears it.
void XServerCommunicator::alertButtonChosen() {
    std::shared_ptr<XServerCommunicatorDelegate> delegate = delegate_.lock();
    if (delegate && delegate->dismissVastViewController) delegate->dismissVastViewController();
}

}  // namespace brontalzel
