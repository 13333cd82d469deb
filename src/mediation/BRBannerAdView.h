#pragma once

#include <memory>

#include "mediation/BRAdProtocol.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace brontalzel {

namespace platform {
class ViewController;
}

struct BRBannerAdViewDelegate;

// The class name under which a host registers the sibling's banner view.
inline constexpr const char* kBRBannerAdViewClassName = "BRBannerAdView";

// The sibling ad SDK's banner: a view that the banner adapter sizes, places
// in the ad view and loads.
class BRBannerAdView : public platform::View, public BRAdProtocol {
public:
    virtual void setRootViewController(std::shared_ptr<platform::ViewController> rootViewController) = 0;
    virtual void setAdSize(platform::Size size) = 0;
    virtual void setDelegate(std::weak_ptr<BRBannerAdViewDelegate> delegate) = 0;
    // Seconds; 0 turns the sibling's own refresh off.
    virtual void setAutoRefreshInterval(double seconds) = 0;

protected:
    BRBannerAdView() : platform::View(platform::Rect{}) {}
};

}  // namespace brontalzel
