#pragma once

#include <cstdint>

namespace brontalzel {

// Where a video's countdown sits on the player. Any other value puts it where
// the skip button goes.
enum XCountdownTimerPosition : uint64_t {
    XCountdownTimerPositionTopRight = 0,
    XCountdownTimerPositionTopCenter = 1,
    XCountdownTimerPositionTopLeft = 2,
    XCountdownTimerPositionBottomLeft = 3,
    XCountdownTimerPositionBottomCenter = 4,
    XCountdownTimerPositionBottomRight = 5,
};

}  // namespace brontalzel
