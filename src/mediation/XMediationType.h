#pragma once

#include <cstdint>

namespace brontalzel {

// The kind of ad to mediate, held as a plain 32-bit number: any other value
// selects no adapter.
using XMediationType = int32_t;

inline constexpr XMediationType XMediationTypeBanner = 0;
inline constexpr XMediationType XMediationTypeInterstitial = 1;

}  // namespace brontalzel
