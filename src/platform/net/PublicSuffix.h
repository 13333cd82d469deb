#pragma once

#include <string_view>

namespace brontalzel::platform {

// Whether a lower-case domain is a public suffix ("com", "co.uk", an unknown
// single label), by the public suffix list that libpsl ships. Thread-safe.
bool isPublicSuffix(std::string_view domain);

}  // namespace brontalzel::platform
