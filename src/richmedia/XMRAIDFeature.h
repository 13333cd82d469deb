#pragma once

namespace brontalzel {

// The device features an ad may ask about with mraid.supports().
enum XMRAIDFeature : int {
    XMRAIDFeatureSMS = 0,
    XMRAIDFeatureTel = 1,
    XMRAIDFeatureCalendar = 2,
    XMRAIDFeatureStorePicture = 3,
    XMRAIDFeatureInlineVideo = 4,
};

}  // namespace brontalzel
