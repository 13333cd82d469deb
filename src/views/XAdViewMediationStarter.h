#pragma once

#include <memory>
#include <optional>
#include <string>

#include "views/XMediationInterfaceDelegate.h"
#include "platform/ui/Geometry.h"

namespace brontalzel {

namespace platform {
class ViewController;
}

class XAdView;
struct XAdSlotConfiguration;

// How the ad view starts a mediated load. Mediation builds on the views, so
// the ad view cannot name the coordinator; it asks the class registry for an
// implementation under `kRegisteredName`, which the mediation library
// provides through `registerMediation()`. The shared library registers it at
// start-up and so does the public header, so a host calls nothing. Where no
// starter is registered (a static link that left mediation out), a mediated
// load fails as with the sibling's classes missing: error 1008 to the host,
// a line in the system log, and the refresh.
//
// The delegate type is the coordinator's report protocol, declared here in
// the views.
class XAdViewMediationStarter {
public:
    static constexpr const char* kRegisteredName = "XAdViewMediationStarter";

    // What the ad view settles before the coordinator loads.
    struct Request {
        int xMediationType = 0;  // 0 banner, 1 interstitial
        // Given for a banner only; an interstitial keeps the coordinator's value.
        std::optional<bool> shouldOpenInAppBrowser;
        std::weak_ptr<XMediationInterfaceDelegate> delegate;
        bool isMediationMandate = false;
        std::shared_ptr<XAdSlotConfiguration> slotConfiguration;
        std::optional<std::string> placementId;
        platform::Size size;
        std::shared_ptr<platform::ViewController> rootViewController;
    };

    virtual ~XAdViewMediationStarter() = default;

    // Sets the coordinator up from `request` and starts its load for
    // `adView`. The coordinator may report through the delegate before this
    // returns.
    virtual void startMediation(const std::shared_ptr<XAdView>& adView, const Request& request) = 0;
};

}  // namespace brontalzel
