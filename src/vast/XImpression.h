#pragma once

#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// One Impression element: the URL to hit when the ad is shown.
struct XImpression {
    XVASTText url;
    XVASTText identifier;

    // "id" -> identifier.
    void setImpressionAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
