/*
 * Builds an Error from its three main parts, moving the strings in and leaving userInfo empty.
 */
#include "platform/foundation/Error.h"

#include <utility>

namespace brontalzel::platform {

Error Error::make(std::string domain, int64_t code, std::string localizedDescription) {
    Error error;
    error.domain = std::move(domain);
    error.code = code;
    error.localizedDescription = std::move(localizedDescription);
    return error;
}

}  // namespace brontalzel::platform
