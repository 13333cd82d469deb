#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <string>

namespace brontalzel::platform {

// Codes of kURLErrorDomain beyond those of Error.h that the HTTP client reports.
inline constexpr int64_t kURLErrorUnknown = -1;
inline constexpr int64_t kURLErrorHTTPTooManyRedirects = -1007;
inline constexpr int64_t kURLErrorBadServerResponse = -1011;
inline constexpr int64_t kURLErrorCannotDecodeContentData = -1016;
inline constexpr int64_t kURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr int64_t kURLErrorSecureConnectionFailed = -1200;
inline constexpr int64_t kURLErrorServerCertificateUntrusted = -1202;

// The user-info key under which an error names the URL that failed.
inline constexpr const char* kURLErrorFailingURLStringKey = "NSErrorFailingURLStringKey";

// An error of kURLErrorDomain with the description for its code and the
// failing URL in the user info.
Error makeUrlError(int64_t code, const std::string& failingUrl);
const char* urlErrorDescription(int64_t code);

}  // namespace brontalzel::platform
