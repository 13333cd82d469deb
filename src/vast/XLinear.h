#pragma once

#include <memory>

#include "vast/XIcon.h"
#include "vast/XMediaFile.h"
#include "vast/XTrackingEvent.h"
#include "vast/XVASTRecordTypes.h"
#include "vast/XVideoClick.h"

namespace brontalzel {

// The linear (video) part of a creative. Each list is absent when the
// document has no element for it.
struct XLinear {
    XVASTText skipOffset;  // the "skipOffset" attribute, read with exactly that case
    XVASTText ADParameters;
    XVASTText duration;
    XVASTList<std::shared_ptr<XMediaFile>> mediaFilesArray;
    // Shared on purpose: the video view appends the wrappers' events to this
    // very list.
    XVASTList<std::shared_ptr<XTrackingEvent>> trackingEventsArray;
    XVASTList<std::shared_ptr<XVideoClick>> videoClicksArray;
    XVASTList<std::shared_ptr<XIcon>> iconsArray;

    // "skipOffset" -> skipOffset.
    void setLinearAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
