#pragma once

#include <string>
#include <string_view>

namespace brontalzel::platform {

// Whether a lower-case domain is a public suffix ("com", "co.uk", an unknown
// single label), by the public suffix list that libpsl ships. Thread-safe.
bool isPublicSuffix(std::string_view domain);

// The registrable domain a lower-case domain belongs to: its public suffix
// and one label more ("a.b.example.co.uk" gives "example.co.uk"). A public
// suffix, an address or a name the list cannot place gives itself.
std::string registrableDomain(std::string_view domain);

}  // namespace brontalzel::platform
