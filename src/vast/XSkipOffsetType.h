#pragma once

#include <cstdint>

namespace brontalzel {

// The unit of a slot's `skipOffsetTime`. Any other value means the slot gives
// no skip offset: the video may be skipped or closed only at its end.
enum XSkipOffsetType : int64_t {
    XSkipOffsetTypeSeconds = 0,
    // Percent of the video's duration.
    XSkipOffsetTypePercentage = 1,
};

}  // namespace brontalzel
