#pragma once

#include <cstdint>

namespace brontalzel {

// The quartile of a video's duration that playback has reached.
enum XVideoQuartile : int32_t {
    XVideoQuartileFirst = 0,
    XVideoQuartileMidpoint = 1,
    XVideoQuartileThird = 2,
};

}  // namespace brontalzel
