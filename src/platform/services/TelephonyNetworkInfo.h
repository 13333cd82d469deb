#pragma once

#include "platform/services/Carrier.h"

#include <optional>

namespace brontalzel::platform {

// What the telephony stack knows of the subscriber's cellular provider. A
// Linux host has no SIM, so there is none unless the environment sets one.
// May be used from any thread.
class TelephonyNetworkInfo {
public:
    TelephonyNetworkInfo() = default;

    std::optional<Carrier> subscriberCellularProvider() const;

    // ---- Environment face (host shell, demo, tests) ----
    static void setSimulatedCarrier(std::optional<Carrier> carrier);
    static void reset();  // no carrier again
};

}  // namespace brontalzel::platform
