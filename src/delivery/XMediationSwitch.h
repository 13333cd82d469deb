#pragma once

#include <cstdint>

namespace brontalzel {

// The mediation switch held in `canMediate` of the slot and the global
// settings: -1 not set (the default of both), 0 off, 1 or more on.
using XMediationSwitch = int32_t;

inline constexpr XMediationSwitch XMediationSwitchNotSet = -1;
inline constexpr XMediationSwitch XMediationSwitchOff = 0;
inline constexpr XMediationSwitch XMediationSwitchOn = 1;

}  // namespace brontalzel
