#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brontalzel {

namespace platform {
struct AlertViewDelegate;
}

class XServerCommunicator;
struct XAdInfo;
struct XAdSlotConfiguration;

// The receiver of a communicator's results (the ad manager). An empty member
// is an operation the receiver does not implement.
struct XServerCommunicatorDelegate {
    // An answer with a body arrived (required).
    std::function<void(XServerCommunicator* communicator, std::shared_ptr<XAdInfo> adInfo)>
        serverCommunicatorDidReceiveAdInfo;
    // The request was not sent or failed; no error when the answer had no body.
    std::function<void(XServerCommunicator* communicator, std::optional<platform::Error> error)>
        serverCommunicatorDidFailWithError;
    // Never sent.
    std::function<void(XServerCommunicator* communicator)> serverCommunicatorDidReceiveEmptyAd;
    // Sent only by the alert of VASTResponseFromAlternateURL().
    std::function<void()> dismissVastViewController;
};

// Sends ad requests to the ad server and turns each answer into an ad record.
// Holds no per-request state: every request travels with its own completion,
// which keeps the communicator alive until it has run.
class XServerCommunicator : public std::enable_shared_from_this<XServerCommunicator> {
public:
    static std::shared_ptr<XServerCommunicator> create(std::weak_ptr<XServerCommunicatorDelegate> delegate);

    std::weak_ptr<XServerCommunicatorDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<XServerCommunicatorDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration() const { return slotConfiguration_; }
    void setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
        slotConfiguration_ = std::move(configuration);
    }

    // Sends one ad request (main thread). Offline, the delegate hears error
    // 1003 before this returns and nothing is sent. The answer is reported on
    // the main loop once its cookies are stored.
    void loadURL(const platform::Url& url);

    // Fetches a URL synchronously (default cache policy, 60 s); the body, or
    // none on failure.
    std::optional<std::string> responseFromServer(const platform::Url& url) const;

    // Fetches the VAST test document at alternateVASTURL() and hands it to the
    // delegate as a record of type "text/xml". Without data an alert "No Ads"
    // is shown whose button sends dismissVastViewController to the delegate.
    void VASTResponseFromAlternateURL();
    // The test document's address: none until a host or test names one.
    static std::string alternateVASTURL();
    static void setAlternateVASTURL(std::string url);

private:
    explicit XServerCommunicator(std::weak_ptr<XServerCommunicatorDelegate> delegate);

    void handleAnswer(const platform::HttpRequest& request, platform::HttpResult result);
    void reportFailure(std::optional<platform::Error> error);
    void reportAdInfo(std::shared_ptr<XAdInfo> adInfo);
    void handleAlternateVASTAnswer(platform::HttpResult result);
    void showNoAdsAlert();
    void alertButtonChosen();

    std::weak_ptr<XServerCommunicatorDelegate> delegate_;
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
    std::shared_ptr<platform::AlertViewDelegate> alertDelegate_;
};

}  // namespace brontalzel
