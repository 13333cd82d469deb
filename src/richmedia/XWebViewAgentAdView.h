#pragma once

#include <memory>
#include <optional>
#include <string>

#include "delivery/XMobileAdSubType.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Geometry.h"
#include "richmedia/XMRAIDExpandProperties.h"
#include "richmedia/XMRAIDOrientationProperties.h"
#include "richmedia/XMRAIDResizeProperties.h"
#include "richmedia/XPlacementType.h"

namespace brontalzel {

namespace platform {
class View;
}

class XMRAIDEventEmitter;
class XWebViewAgent;
struct XAdSlotConfiguration;

// What a web view agent needs of the ad view it shows its ad in. The ad view
// lives in a subsystem built on this one and implements this; the agent
// holds it weakly, since the ad view owns the agent.
//
// Where an operation names an agent, the agent passes itself: the ad view
// reads the ad's web view and the page's emitter from it. Every operation
// past the first two has a default that does nothing (or answers none), so
// an implementation names only what it carries out.
class XWebViewAgentAdView {
public:
    using AgentPtr = std::shared_ptr<XWebViewAgent>;

    virtual ~XWebViewAgentAdView() = default;

    // The view the ad's web view goes into once the ad may be shown; its
    // frame is the ad's current position.
    virtual std::shared_ptr<platform::View> adHostView() = 0;
    virtual XPlacementType placementType() const = 0;

    // --- What the click policy reads ---
    virtual XMobileAdSubType mobileAdSubTypes() const { return XMobileAdSubTypeNone; }
    virtual std::shared_ptr<XAdSlotConfiguration> slotConfiguration() const { return nullptr; }

    // --- Container commands of the page ---
    // "init": the view adopts the page's emitter and tells the page its layout.
    virtual void handleInitMRAIDAdWithWebView(const AgentPtr& /*agent*/,
                                              const std::shared_ptr<XMRAIDEventEmitter>& /*emitter*/) {}
    // "expand": the ad goes full screen (the frame and the orientation flag
    // are not used). False when the view cannot carry the expand out (it has
    // changed nothing then): the page keeps its state and hears an error.
    virtual bool expandToFrame(const platform::Rect& /*frame*/, bool /*isCustomClose*/,
                               bool /*isOrientationAllowed*/, const AgentPtr& /*agent*/) {
        return false;
    }
    // "close": back from expanded or resized (the frame is not used). False,
    // as for "expand", when the view cannot carry the close out.
    virtual bool collapseToFrame(const platform::Rect& /*frame*/) { return false; }
    virtual void setExpandPropertiesWithDict(const XMRAIDExpandProperties& /*properties*/) {}
    // "resize", with the properties the page last set (none when it set none).
    virtual void resizeAd(const std::optional<XMRAIDResizeProperties>& /*properties*/) {}
    virtual void setOrientationPropertiesWith(const XMRAIDOrientationProperties& /*properties*/,
                                              const AgentPtr& /*agent*/) {}
    virtual void updateCurrentPositionOfWebView(const AgentPtr& /*agent*/) {}

    // --- Clicks out of the ad (a missing URL opens nothing) ---
    virtual void openUrlInBrowser(const std::optional<platform::Url>& /*url*/) {}
    virtual void openDiallerWithUrl(const std::optional<platform::Url>& /*url*/) {}
    virtual void sendSMSWithUrl(const std::optional<platform::Url>& /*url*/) {}
    virtual void sendEmailWithUrl(const std::optional<platform::Url>& /*url*/) {}
    virtual void makeFaceTimeCallWithUrl(const std::optional<platform::Url>& /*url*/) {}
    virtual void handlePlayVideoWithURL(const std::optional<platform::Url>& /*url*/) {}
    virtual void createCalenderEvent(const AgentPtr& /*agent*/, const std::optional<std::string>& /*event*/) {}
};

}  // namespace brontalzel
