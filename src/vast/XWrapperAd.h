#pragma once

#include <memory>
#include <string>

#include "vast/XCreative.h"
#include "vast/XImpression.h"
#include "vast/XTrackingEvent.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// A wrapper ad: it points at the next document of the chain. Plain data:
// created with empty texts and four empty lists, filled by the reader.
struct XWrapperAd {
    XVASTText adSystem = std::string();
    XVASTText vastTagURI = std::string();
    XVASTList<std::shared_ptr<XTrackingEvent>> trackingEvent = makeXVASTList<std::shared_ptr<XTrackingEvent>>();
    XVASTList<std::shared_ptr<XImpression>> impresssionArray = makeXVASTList<std::shared_ptr<XImpression>>();
    XVASTList<std::string> errorArray = makeXVASTList<std::string>();
    // The reader sets it absent when the Wrapper has no Creative.
    XVASTList<std::shared_ptr<XCreative>> creativesArray = makeXVASTList<std::shared_ptr<XCreative>>();
};

}  // namespace brontalzel
