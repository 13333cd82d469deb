#pragma once

#include <optional>
#include <string>

namespace brontalzel::platform {

// The cellular provider of the subscriber's SIM. A value the network does not
// give is none.
struct Carrier {
    std::optional<std::string> carrierName;
    std::optional<std::string> isoCountryCode;
    std::optional<std::string> mobileCountryCode;
    std::optional<std::string> mobileNetworkCode;

    bool operator==(const Carrier&) const = default;
};

}  // namespace brontalzel::platform
