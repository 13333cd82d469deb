#pragma once

#include <memory>
#include <string>

#include "vast/XCreative.h"
#include "vast/XExtension.h"
#include "vast/XImpression.h"
#include "vast/XPricing.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// The in-line ad of a document: the one that carries the video. Plain data:
// created with four empty lists, filled by the reader.
struct XInlineAd {
    XVASTText adSystem;
    XVASTText adTitle;
    XVASTText adDescription;
    XVASTText advertiser;
    std::shared_ptr<XPricing> pricing;
    XVASTText survey;
    XVASTList<std::string> errorArray = makeXVASTList<std::string>();
    XVASTText vastTagURI;
    std::shared_ptr<void> tempObject;
    XVASTList<std::shared_ptr<XImpression>> impresssionArray = makeXVASTList<std::shared_ptr<XImpression>>();
    // The reader sets it absent when the InLine has no Creative.
    XVASTList<std::shared_ptr<XCreative>> creativesArray = makeXVASTList<std::shared_ptr<XCreative>>();
    XVASTList<std::shared_ptr<XExtension>> extensions = makeXVASTList<std::shared_ptr<XExtension>>();
};

}  // namespace brontalzel
