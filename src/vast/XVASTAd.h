#pragma once

#include <memory>
#include <string>

#include "vast/XCreative.h"
#include "vast/XImpression.h"
#include "vast/XInlineAd.h"
#include "vast/XPricing.h"
#include "vast/XVASTRecordTypes.h"
#include "vast/XWrapperAd.h"

namespace brontalzel {

// The root of a VAST response: the in-line ad and the wrapper ads of every
// document read since the last reset. One root is current in the process.
struct XVASTAd {
    XVASTText identifier;
    XVASTText sequence;
    XVASTText adSystem;
    XVASTText adTitle;
    XVASTText description;
    XVASTText advertiser;
    std::shared_ptr<XPricing> pricing;
    XVASTText survey;
    XVASTList<std::string> errorArray = makeXVASTList<std::string>();
    std::shared_ptr<XImpression> impresssion;
    // The tag URI of the last Wrapper read that had one.
    XVASTText vastTagURI;
    XVASTList<std::shared_ptr<XCreative>> creativesArray = makeXVASTList<std::shared_ptr<XCreative>>();
    // The last InLine read; none before.
    std::shared_ptr<XInlineAd> inlineAd;
    // One record per Wrapper read, documents in the order they were read.
    XVASTList<std::shared_ptr<XWrapperAd>> wrapperAd = makeXVASTList<std::shared_ptr<XWrapperAd>>();

    // "id" -> identifier, "sequence" -> sequence.
    void VASTAdAttributes(const std::optional<XVASTAttributes>& attributes);

    // The current root; the first call makes an empty one. Main thread only,
    // like resetInstance.
    static std::shared_ptr<XVASTAd> sharedInstance();
    // Makes a new empty root current. Whoever holds the former one keeps it
    // as it was.
    static void resetInstance();
};

}  // namespace brontalzel
