#pragma once

#include <cstdint>

#include "platform/ui/Control.h"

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

// How the countdown's text lines up at a position: right, centred or left.
inline int countdownHorizontalAlignment(uint64_t position) {
    switch (position) {
        case XCountdownTimerPositionTopRight:
        case XCountdownTimerPositionBottomRight:
            return platform::kControlContentHorizontalAlignmentRight;
        case XCountdownTimerPositionTopCenter:
        case XCountdownTimerPositionBottomCenter:
            return platform::kControlContentHorizontalAlignmentCenter;
        default:
            return platform::kControlContentHorizontalAlignmentLeft;
    }
}

}  // namespace brontalzel
