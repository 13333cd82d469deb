#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Url.h"

namespace brontalzel::platform {

enum WebCachePolicy : int {
    kURLRequestUseProtocolCachePolicy = 0,
    kURLRequestReloadIgnoringLocalCacheData = 1,
    kURLRequestReturnCacheDataElseLoad = 2,
    kURLRequestReturnCacheDataDontLoad = 3,
};

// A navigation request of a web view: the URL text as the page produced it (it may form
// no URL, e.g. with a space), the main document's URL text, cache policy and time-out.
struct WebRequest {
    std::string urlText;
    std::string mainDocumentURLText;
    int cachePolicy = kURLRequestUseProtocolCachePolicy;
    double timeoutInterval = 60.0;

    WebRequest() = default;
    // A main-document request for a URL.
    explicit WebRequest(const Url& url, int cachePolicy = kURLRequestUseProtocolCachePolicy,
                        double timeoutInterval = 60.0);
    WebRequest(std::string urlText, std::string mainDocumentURLText);

    // The parsed URL; none when the text forms no URL.
    std::optional<Url> url() const;
    std::optional<Url> mainDocumentURL() const;
    // The scheme as written (case kept), empty when there is none.
    std::string scheme() const;
    const std::string& absoluteString() const { return urlText; }
    bool isMainDocument() const { return urlText == mainDocumentURLText; }
};

}  // namespace brontalzel::platform
