#pragma once

#include <cstdint>

namespace brontalzel {

// Public for hosts; nothing in the library reads it.
struct XPrefetchConfiguration {
    bool bannerPrefetchRequired = false;
    int32_t numberOfAdsToPrefetch = 0;
};

}  // namespace brontalzel
