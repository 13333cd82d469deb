/*
 * Turns the tracker's stored URLs into asynchronous requests, one for each URL, and hands the
 * slot's settings along with each. Both senders only read the tracker, so a call can be repeated
 * and sends the same URLs again. An empty list or an unknown event sends nothing.
 */
#include "delivery/XAdTracker.h"

#include "delivery/ExtendNSLog.h"
#include "delivery/XTrackingRequest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

namespace brontalzel {

std::shared_ptr<XAdTracker> XAdTracker::create() {
    return std::shared_ptr<XAdTracker>(new XAdTracker());
}

void XAdTracker::trackImpressions() const {
    BZ_LOG_SCOPE();
    for (const platform::Url& url : impressionURLs_) {
        XTrackingRequest::sendAsynchronousRequest(url, "trackImpressions", slotConfiguration_);
    }
}

void XAdTracker::trackEvent(const std::string& eventName) const {
    BZ_LOG_SCOPE();
    auto event = trackingEvents_.find(eventName);
    if (event == trackingEvents_.end()) return;
    for (const auto& [key, url] : event->second) {
        platform::systemLog("%s [Line %d] <%p> key: %s", __func__, __LINE__, static_cast<const void*>(this),
                            key.c_str());
        platform::systemLog("%s [Line %d] <%p> url: %s", __func__, __LINE__, static_cast<const void*>(this),
                            url.absoluteString().c_str());
        // Keys arrive in sorted order, as the inner map is a std::map. Event "start" with key "a"
        // gives "trackEvent: start (a)".
        XTrackingRequest::sendAsynchronousRequest(
            url, platform::formatC("trackEvent: %s (%s)", eventName.c_str(), key.c_str()), slotConfiguration_);
    }
}

}  // namespace brontalzel
