#pragma once

#include <memory>

#include "richmedia/XPlacementType.h"

namespace brontalzel {

namespace platform {
class View;
}

// What a web view agent needs of the ad view it shows its ad in. The ad view
// lives in a subsystem built on this one and implements this; the agent
// holds it weakly, since the ad view owns the agent.
class XWebViewAgentAdView {
public:
    virtual ~XWebViewAgentAdView() = default;

    // The view the ad's web view goes into once the ad may be shown; its
    // frame is the ad's current position.
    virtual std::shared_ptr<platform::View> adHostView() = 0;
    virtual XPlacementType placementType() const = 0;
};

}  // namespace brontalzel
