/*
 * Replaces a zero, negative, infinite or NaN time-out with the default when it is read.
 */
#include "platform/net/HttpRequest.h"

#include <cmath>

namespace brontalzel::platform {

double HttpRequest::effectiveTimeout() const {
    if (!std::isfinite(timeoutInterval) || timeoutInterval <= 0) return kDefaultTimeoutInterval;
    return timeoutInterval;
}

}  // namespace brontalzel::platform
