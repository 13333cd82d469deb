#pragma once

#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// A CustomClick URL of a video click.
struct XCustomClick {
    XVASTText identifier;
    XVASTText url;

    // "id" -> identifier.
    void setCustomClickAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
