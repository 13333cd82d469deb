#pragma once

#include <functional>

#include "mediation/BRAdDelegate.h"

namespace brontalzel {

class BRInterstitialAd;

// What the sibling's interstitial reports besides the events of every ad.
struct BRInterstitialAdDelegate : BRAdDelegate {
    std::function<void(BRInterstitialAd* interstitialAd)> adFailedToDisplay;
};

}  // namespace brontalzel
