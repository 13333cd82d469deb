#pragma once

#include <memory>

#include "vast/XClickTracking.h"
#include "vast/XResource.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// One NonLinear of a NonLinearAds element.
struct XNonLinear {
    XVASTText identifier;
    XVASTText width;
    XVASTText height;
    XVASTText expandedWidth;
    XVASTText expandedHeight;
    XVASTText scalable;
    XVASTText maintainAspectRatio;
    XVASTText minSuggestedDuration;
    XVASTText apiFramework;
    std::shared_ptr<XResource> resource;
    XVASTText nonLinearClickThrough;
    XVASTList<std::shared_ptr<XClickTracking>> nonLinearClickTrackingArray;
    XVASTText ADParameters;

    // "id" -> identifier, then the same-named keys "width", "height",
    // "expandedWidth", "expandedHeight", "scalable", "maintainAspectRatio",
    // "minSuggestedDuration" and "apiFramework".
    void setNonLinearAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
