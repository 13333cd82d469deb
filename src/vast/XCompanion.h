#pragma once

#include <memory>

#include "vast/XClickTracking.h"
#include "vast/XResource.h"
#include "vast/XTrackingEvent.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// One Companion of a creative. The reader does not read the Companion
// element's own attributes, so the first nine texts stay absent.
struct XCompanion {
    XVASTText identifier;
    XVASTText width;
    XVASTText height;
    XVASTText assetWidth;
    XVASTText assetHeight;
    XVASTText expandedWidth;
    XVASTText expandedHeight;
    XVASTText apiFramework;
    XVASTText adSlotID;
    std::shared_ptr<XResource> resource;
    XVASTText ADParameters;
    XVASTText AltText;
    XVASTText companionClickThrough;
    XVASTList<std::shared_ptr<XClickTracking>> companionClickTracking;  // nothing fills it
    XVASTList<std::shared_ptr<XTrackingEvent>> trackingEvents;

    // "id" -> identifier, then the same-named keys "width", "height",
    // "assetWidth", "assetHeight", "expandedHeight", "expandedWidth",
    // "apiFramework" and "adSlotID".
    void setCompanionAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
