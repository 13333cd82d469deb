#pragma once

#include <optional>

namespace brontalzel::platform {

// One location fix: degrees, and the radius of uncertainty in metres. A
// negative horizontal accuracy means the fix is not valid.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double horizontalAccuracy = 0;
    std::optional<double> timestamp{};  // seconds since the epoch, when known

    bool isValid() const { return horizontalAccuracy >= 0; }
    bool operator==(const Location&) const = default;
};

}  // namespace brontalzel::platform
