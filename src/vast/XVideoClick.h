#pragma once

#include <memory>

#include "vast/XClickTracking.h"
#include "vast/XCustomClick.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// One VideoClicks element of a linear ad.
struct XVideoClick {
    XVASTText clickThroughIdentifier;  // the ClickThrough's id
    XVASTText clickThroughgURL;        // the ClickThrough's text
    XVASTList<std::shared_ptr<XClickTracking>> clickTrackingArray;  // absent without ClickTracking
    XVASTList<std::shared_ptr<XCustomClick>> customClickArray;      // absent without CustomClick

    // "id" -> clickThroughIdentifier (the ClickThrough element's attributes).
    void setVideoClickAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
