#pragma once

#include <functional>

namespace brontalzel {

class XExpandedViewController;

// What the expanded-ad controller tells its delegate (the ad view). An empty
// member is not implemented and is skipped. The controller holds this object
// weakly.
struct XExpandedViewControllerDelegate {
    // The controller's interface has turned; the delegate lays the ad out anew.
    std::function<void(XExpandedViewController* controller)> XExpandedViewControllerDidRotate;
};

}  // namespace brontalzel
