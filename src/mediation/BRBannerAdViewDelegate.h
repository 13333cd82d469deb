#pragma once

#include <functional>

#include "mediation/BRAdDelegate.h"
#include "platform/ui/Geometry.h"

namespace brontalzel {

class BRBannerAdView;

// What the sibling's banner view reports besides the events of every ad.
struct BRBannerAdViewDelegate : BRAdDelegate {
    std::function<void(BRBannerAdView* bannerAdView, platform::Rect frame)> bannerAdViewWillResizeToFrame;
    std::function<void(BRBannerAdView* bannerAdView)> bannerAdViewDidResize;
};

}  // namespace brontalzel
