#pragma once

#include <functional>
#include <optional>

#include "platform/foundation/Error.h"

namespace brontalzel {

class BRAdProtocol;

// How an ad of the sibling ad SDK reports. Every operation is optional: an
// empty member is one the receiver does not implement. The first argument is
// always the reporting ad. The ad holds this object weakly.
struct BRAdDelegate {
    std::function<void(BRAdProtocol* ad)> adDidReceiveAd;
    // The sibling's own error, passed on as it came.
    std::function<void(BRAdProtocol* ad, std::optional<platform::Error> error)> adRequestFailedWithError;
    std::function<void(BRAdProtocol* ad)> adWasClicked;
    std::function<void(BRAdProtocol* ad)> adWillClose;
    std::function<void(BRAdProtocol* ad)> adDidClose;
    std::function<void(BRAdProtocol* ad)> adWillPresent;
    std::function<void(BRAdProtocol* ad)> adDidPresent;
    std::function<void(BRAdProtocol* ad)> adWillLeaveApplication;
};

}  // namespace brontalzel
