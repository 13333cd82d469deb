#pragma once

#include <functional>

#include "richmedia/XMRAIDExpandProperties.h"
#include "richmedia/XMRAIDOrientationProperties.h"

namespace brontalzel {

class XAdView;

// How an ad view talks to the interstitial controller that hosts it. The ad
// view holds this object weakly and skips an empty member.
struct XAdViewOnlyForSubClassEyesDelegate {
    // The rich-media ad closed itself; the controller closes.
    std::function<void(XAdView* adView)> XInterstitialAdDidClose;
    // The ad set its expand properties.
    std::function<void(const XMRAIDExpandProperties& properties)> expandPropertiesChnaged;
    // The ad set its orientation properties.
    std::function<void(const XMRAIDOrientationProperties& properties)> setOrientationPropertiesWith;
    // The interstitial's host implements its load callback.
    std::function<bool()> isRequiredDelegateImplementedByPublisher;
};

}  // namespace brontalzel
