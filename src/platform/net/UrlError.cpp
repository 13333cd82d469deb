/*
 * Builds the errors that a failed load reports. makeUrlError combines the URL error domain, the
 * numeric code, a fixed English description and the failing URL into one Error.
 */
#include "platform/net/UrlError.h"

namespace brontalzel::platform {

// Returns string literals, so the pointer stays valid and must not be freed. It is not null for
// any code: kURLErrorUnknown and codes without a case share the default text.
const char* urlErrorDescription(int64_t code) {
    switch (code) {
        case kURLErrorCancelled: return "cancelled";
        case kURLErrorBadURL: return "bad URL";
        case kURLErrorTimedOut: return "The request timed out.";
        case kURLErrorUnsupportedURL: return "unsupported URL";
        case kURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
        case kURLErrorCannotConnectToHost: return "Could not connect to the server.";
        case kURLErrorNetworkConnectionLost: return "The network connection was lost.";
        case kURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
        case kURLErrorBadServerResponse: return "The server returned a bad response.";
        case kURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
        case kURLErrorCannotDecodeContentData: return "cannot decode content data";
        case kURLErrorDataLengthExceedsMaximum: return "resource exceeds maximum size";
        case kURLErrorSecureConnectionFailed: return "A TLS error caused the secure connection to fail.";
        case kURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
        default: return "unknown error";
    }
}

// An unlisted code is kept as given; only its description becomes general. The URL is stored
// unchecked, even when empty.
Error makeUrlError(int64_t code, const std::string& failingUrl) {
    Error error = Error::make(kURLErrorDomain, code, urlErrorDescription(code));
    error.userInfo[kURLErrorFailingURLStringKey] = failingUrl;
    return error;
}

}  // namespace brontalzel::platform
