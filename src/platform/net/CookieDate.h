#pragma once

#include <optional>
#include <string_view>

namespace brontalzel::platform {

// The date of an Expires attribute, read with the lenient algorithm of
// RFC 6265 section 5.1.1, as seconds since the epoch (UTC); none when the
// text names no valid date.
std::optional<double> parseCookieDate(std::string_view text);

}  // namespace brontalzel::platform
