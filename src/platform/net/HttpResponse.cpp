/*
 * Reads Content-Length as a number, giving -1 when it is absent or unusable.
 */
#include "platform/net/HttpResponse.h"

#include <charconv>

#include "platform/foundation/Text.h"

namespace brontalzel::platform {

int64_t HttpResponse::expectedContentLength() const {
    auto text = headers.value("Content-Length");
    if (!text) return -1;
    std::string trimmed = trimBlanks(*text);
    int64_t length = -1;
    auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), length);
    // Requiring the whole text to be consumed rejects "12, 12", the joined value of two fields.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || length < 0) return -1;
    return length;
}

}  // namespace brontalzel::platform
