#pragma once

#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// One MediaFile of a linear ad. Sizes and bit rates stay text.
struct XMediaFile {
    XVASTText identifier;
    XVASTText delivery;
    XVASTText type;
    XVASTText bitrate;
    XVASTText minBitrate;
    XVASTText maxBitrate;
    XVASTText width;
    XVASTText height;
    XVASTText scalable;
    XVASTText maintainAspectRatio;
    XVASTText codec;
    XVASTText apiFramework;
    XVASTText mediaFileURL;  // the element's text

    // "delivery", "id" -> identifier, then the same-named keys "type",
    // "bitrate", "minBitrate", "maxBitrate", "width", "height", "scalable",
    // "maintainAspectRatio", "codec" and "apiFramework".
    void setMediaFileAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
