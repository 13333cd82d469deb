#pragma once

#include "delivery/XMobileAdSubType.h"
#include "delivery/XMobileAdType.h"

#include <memory>

namespace brontalzel {

struct XAdSlotConfiguration;

// What the ad manager needs of the ad view it serves. The ad view lives in a
// subsystem built on this one and implements this; the manager holds it
// weakly, so every use finds it present or gone.
class XAdManagerAdView {
public:
    virtual ~XAdManagerAdView() = default;

    // The view's current slot settings (the host may have replaced them
    // since the manager was made).
    virtual std::shared_ptr<XAdSlotConfiguration> slotConfiguration() const = 0;
    virtual XMobileAdType mobileAdTypes() const = 0;
    virtual XMobileAdSubType mobileAdSubTypes() const = 0;
    virtual void setMobileAdSubTypes(XMobileAdSubType subType) = 0;

    // Registrations an image or HTML ad needs; repeated calls register once.
    virtual void setOrientationNotification() = 0;
    virtual void setEnterForegroundNotification() = 0;
};

}  // namespace brontalzel
