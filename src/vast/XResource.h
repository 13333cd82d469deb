#pragma once

#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// The resource of a companion, a non-linear ad or an icon; all four texts are
// absent when the element has no resource child.
struct XResource {
    XVASTText staticResourceURL;
    XVASTText staticResourceCreativeType;
    XVASTText iFrameResourceURL;
    XVASTText HTMLResourceURL;

    // "creativeType" -> staticResourceCreativeType.
    void setResourceAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
