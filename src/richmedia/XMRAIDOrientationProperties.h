#pragma once

#include <map>
#include <string>

namespace brontalzel {

enum XMRAIDForceOrientation : int {
    XMRAIDForceOrientationPortrait = 0,
    XMRAIDForceOrientationLandscape = 1,
    XMRAIDForceOrientationNone = 2,
};

// Parameter keys of the "setOrientationProperties" command.
inline constexpr const char* XMRAIDOrientationPropertiesAllowOrientationChange = "allowOrientationChange";
inline constexpr const char* XMRAIDOrientationPropertiesFOrientation = "forceOrientation";

// The words of XMRAIDForceOrientation.
inline constexpr const char* XMRAIDOrientationPropertiesFOrientationPortrait = "portrait";
inline constexpr const char* XMRAIDOrientationPropertiesFOrientationLandscape = "landscape";
inline constexpr const char* XMRAIDOrientationPropertiesFOrientationNone = "none";

// How the device may be oriented while the ad is shown, as set by the page.
struct XMRAIDOrientationProperties {
    bool allowOrientationChange = true;
    int forceOrientation = XMRAIDForceOrientationNone;  // an XMRAIDForceOrientation

    // The defaults, then every property the command's parameters carry.
    static XMRAIDOrientationProperties propertiesFromArgs(const std::map<std::string, std::string>& args);

    // The JavaScript object literal the page is sent.
    std::string description() const;
};

}  // namespace brontalzel
