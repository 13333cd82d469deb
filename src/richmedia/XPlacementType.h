#pragma once

namespace brontalzel {

// Where an ad is placed: in a banner area or full screen. Declared here, below
// the ad views, because the emitter tells the page.
enum XPlacementType : int {
    XPlacementTypeInline = 0,
    XPlacementTypeInterstitial = 1,
};

}  // namespace brontalzel
