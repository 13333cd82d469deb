#pragma once

#include <memory>

#include "vast/XClickTracking.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// One IconClicks element of an icon. Plain data: no operations.
struct XIconClick {
    XVASTText iconClickThroughURI;  // absent without IconClickThrough
    XVASTList<std::shared_ptr<XClickTracking>> iconClickTrackingArray;
};

}  // namespace brontalzel
