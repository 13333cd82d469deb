#pragma once

#include <memory>

#include "vast/XNonLinear.h"
#include "vast/XTrackingEvent.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// One NonLinearAds element of a creative. Plain data: no operations.
struct XNonLinearAds {
    XVASTList<std::shared_ptr<XNonLinear>> nonLinearArray;
    XVASTList<std::shared_ptr<XTrackingEvent>> trackingEventsArray;
};

}  // namespace brontalzel
