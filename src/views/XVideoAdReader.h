#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"

namespace brontalzel {

struct XVASTAd;

// Reads the VAST answer of one video ad into a fresh shared root: the
// record's document, then the document of each wrapper in turn (fetched
// synchronously, blocking the caller), until a document adds no new wrapper
// address. The reader's failures become the errors the host hears.
//
// The chain is bounded: at most kMaximumWrapperFetches wrapper documents are
// fetched, an address already followed in this chain is not fetched again,
// and the whole chain shares one budget of kWrapperChainBudgetSeconds of
// blocking time (each fetch gets what is left). A chain that would go further
// (or back), or past its budget, ends the load with error 1012, as a wrapper
// address that yields no document does. A wrapper that names the address
// just followed ends the chain quietly, with what was read.
//
// Main thread only.
class XVideoAdReader {
public:
    static constexpr size_t kMaximumWrapperFetches = 5;
    static constexpr double kWrapperChainBudgetSeconds = 10.0;

    struct Reading {
        // The root the documents were read into.
        std::shared_ptr<XVASTAd> root;
        // 1011 (the document is no VAST), 1012 (a wrapper address gave no
        // document, or the chain went past its bound) or 1010 (no tracking
        // events); none when the ad may go on.
        std::optional<platform::Error> failure;
    };

    static Reading read(const std::optional<std::string>& vastText,
                        double chainBudgetSeconds = kWrapperChainBudgetSeconds);

    // The ad's own impression URLs: the in-line ad's, then every wrapper's in
    // the order read; each text escaped for a URL, one that is empty or forms
    // no URL left out.
    static std::vector<platform::Url> impressionURLs(const std::shared_ptr<XVASTAd>& root);
    // The in-line ad has at least one creative.
    static bool hasCreatives(const std::shared_ptr<XVASTAd>& root);
};

}  // namespace brontalzel
