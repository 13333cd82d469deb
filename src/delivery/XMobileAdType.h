#pragma once

#include <cstdint>

namespace brontalzel {

// The kind of slot an ad view is: an inline banner placed by the host, or
// the full-screen view the interstitial controller builds for itself.
enum XMobileAdType : int32_t {
    XMobileAdTypeBanner = 0,
    XMobileAdTypeInterstitial = 1,
};

}  // namespace brontalzel
