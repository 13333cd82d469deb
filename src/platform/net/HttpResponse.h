#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HttpHeaders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel::platform {

// The final answer of a load (after redirects).
struct HttpResponse {
    int statusCode = 0;
    // The media type of Content-Type, lower-cased, without parameters; none
    // when the answer has no Content-Type.
    std::optional<std::string> mimeType;
    // The charset parameter of Content-Type, lower-cased; none without one.
    std::optional<std::string> textEncodingName;
    std::string url;      // the final URL, after redirects
    HttpHeaders headers;  // every header field of the final answer, in order
    // The decoded body: none for a HEAD request; present, maybe empty, for a GET.
    std::optional<std::string> body;
    // The client has stored the Set-Cookie lines of this answer and of every
    // redirect before it in the shared cookie store (the request handled
    // cookies): storing them again would only cost time.
    bool cookiesStored = false;

    // Content-Length as sent, -1 when absent or unreadable.
    int64_t expectedContentLength() const;
    std::vector<std::string> setCookieLines() const { return headers.values("Set-Cookie"); }
};

// What a load ends with: an answer (any HTTP status, 4xx and 5xx included)
// or a platform error in kURLErrorDomain, never both.
struct HttpResult {
    std::optional<HttpResponse> response;
    std::optional<Error> error;

    bool succeeded() const { return response.has_value() && !error.has_value(); }
};

}  // namespace brontalzel::platform
