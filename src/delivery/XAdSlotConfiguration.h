#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "delivery/XMediationSwitch.h"

namespace brontalzel {

namespace platform {
class Image;
}

// The settings of one ad slot, filled by the host. One object is shared by
// reference with every part that serves the slot, so a later change by the
// host shows at each reader's next read; it is never copied.
struct XAdSlotConfiguration {
    static std::shared_ptr<XAdSlotConfiguration> create();

    XAdSlotConfiguration() = default;
    XAdSlotConfiguration(const XAdSlotConfiguration&) = delete;
    XAdSlotConfiguration& operator=(const XAdSlotConfiguration&) = delete;

    float bannerRefreshInterval = 120.0f;  // seconds; 0: no refresh timer
    bool canShowCompanionAd = false;
    bool maintainAspectRatio = false;
    bool scalingAllowed = false;
    std::shared_ptr<platform::Image> backGroundImage;
    bool accessToGeoLocation = false;
    bool COPPAPermissions = false;
    bool RTBRequired = false;
    bool shouldOpenClickThroughURLInAppBrowser = false;
    XMediationSwitch canMediate = XMediationSwitchNotSet;
    std::optional<std::string> mediationPlacementId;
    float mediationBannerWidth = 0.0f;   // points; 0: not set
    float mediationBannerHeight = 0.0f;  // points; 0: not set
    int32_t mediationTargetedAge = -1;
    int32_t mediationTargetedGender = -1;
    std::map<std::string, std::string> mediationTargetedKeywords;
    uint64_t countdownTimerPosition = 0;  // an XCountdownTimerPosition
    bool dismissVideoOnClickThrough = true;
    int64_t skipOffsetTime = -1;
    int64_t skipOffsetType = 0;  // an XSkipOffsetType
    bool instreamHTMLAd = false;
};

}  // namespace brontalzel
