#pragma once

#include "platform/foundation/Url.h"

#include <memory>
#include <optional>
#include <string>

namespace brontalzel {

struct XAdSlotConfiguration;

// Fire-and-forget tracking hits.
class XTrackingRequest {
public:
    // Sends one GET with the ad request's headers (user agent, cookies,
    // 10 s, no local cache), once and without retry. Dropped while offline,
    // without a URL, and for the URL text "(null)" in any case. The answer's
    // cookies are stored on a background thread; a transport error stores
    // nothing. `context` names the hit in the log.
    static void sendAsynchronousRequest(const std::optional<platform::Url>& url, const std::string& context,
                                        const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration);

    XTrackingRequest() = delete;
};

}  // namespace brontalzel
