#pragma once

#include <memory>

#include "mediation/BRAdProtocol.h"

namespace brontalzel {

namespace platform {
class ViewController;
}

struct BRInterstitialAdDelegate;

// The class name under which a host registers the sibling's interstitial.
inline constexpr const char* kBRInterstitialAdClassName = "BRInterstitialAd";

// The sibling ad SDK's full-screen ad: loaded by the interstitial adapter and
// shown over a view controller once it has arrived.
class BRInterstitialAd : public BRAdProtocol {
public:
    virtual void setDelegate(std::weak_ptr<BRInterstitialAdDelegate> delegate) = 0;
    virtual void displayAdFromViewController(std::shared_ptr<platform::ViewController> viewController) = 0;
};

}  // namespace brontalzel
