#pragma once

#include <memory>

#include "vast/XIconClick.h"
#include "vast/XResource.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// One Icon of a linear ad.
struct XIcon {
    XVASTText program;
    XVASTText width;
    XVASTText height;
    XVASTText xPosition;
    XVASTText yPosition;
    XVASTText duration;
    XVASTText offset;
    XVASTText apiFramework;
    std::shared_ptr<XResource> resource;
    XVASTText iconViewTracking;  // absent without IconViewTracking
    XVASTList<std::shared_ptr<XIconClick>> iconClicksArray;

    // The same-named keys "program", "width", "height", "xPosition",
    // "yPosition", "duration", "offset" and "apiFramework".
    void setIconAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
