#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace brontalzel::platform {

// An error value as the platform reports it: a domain, a code within it, a
// readable description and optional extra details.
struct Error {
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;
    std::map<std::string, std::string> userInfo;

    static Error make(std::string domain, int64_t code, std::string localizedDescription);

    bool operator==(const Error&) const = default;
};

// Errors of the URL loading system keep this domain and its codes.
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr int64_t kURLErrorCancelled = -999;
inline constexpr int64_t kURLErrorBadURL = -1000;
inline constexpr int64_t kURLErrorTimedOut = -1001;
inline constexpr int64_t kURLErrorUnsupportedURL = -1002;
inline constexpr int64_t kURLErrorCannotFindHost = -1003;
inline constexpr int64_t kURLErrorCannotConnectToHost = -1004;
inline constexpr int64_t kURLErrorNetworkConnectionLost = -1005;
inline constexpr int64_t kURLErrorNotConnectedToInternet = -1009;

}  // namespace brontalzel::platform
