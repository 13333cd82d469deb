#pragma once

#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// A click-tracking URL (of a video click, an icon click or a non-linear ad).
struct XClickTracking {
    XVASTText identifier;
    XVASTText url;

    // "id" -> identifier.
    void setClickTrackingAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
