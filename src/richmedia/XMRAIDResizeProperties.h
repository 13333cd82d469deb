#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace brontalzel {

enum XMRAIDCustomClosePosition : int {
    XMRAIDCustomClosePositionTopLeft = 0,
    XMRAIDCustomClosePositionTopCenter = 1,
    XMRAIDCustomClosePositionTopRight = 2,
    XMRAIDCustomClosePositionCenter = 3,
    XMRAIDCustomClosePositionBottomLeft = 4,
    XMRAIDCustomClosePositionBottomCenter = 5,
    XMRAIDCustomClosePositionBottomRight = 6,
};

// Parameter keys of the "setResizeProperties" command.
inline constexpr const char* XMRAIDResizePropertiesWidth = "width";
inline constexpr const char* XMRAIDResizePropertiesHeight = "height";
inline constexpr const char* XMRAIDResizePropertiesCustomClosePosition = "customClosePosition";
inline constexpr const char* XMRAIDResizePropertiesOffsetX = "offsetX";
inline constexpr const char* XMRAIDResizePropertiesOffsetY = "offsetY";
inline constexpr const char* XMRAIDResizePropertiesAllowOffscreen = "allowOffscreen";

// The words of XMRAIDCustomClosePosition.
inline constexpr const char* XMRAIDResizeCustomCloseCCPositionTopLeft = "top-left";
inline constexpr const char* XMRAIDResizeCustomCloseCCPositionTopCenter = "top-center";
inline constexpr const char* XMRAIDResizeCustomCloseCCPositionTopRight = "top-right";
inline constexpr const char* XMRAIDResizeCustomCloseCCPositionCenter = "center";
inline constexpr const char* XMRAIDResizeCustomCloseCCPositionBottomLeft = "bottom-left";
inline constexpr const char* XMRAIDResizeCustomCloseCCPositionBottomCenter = "bottom-center";
inline constexpr const char* XMRAIDResizeCustomCloseCCPositionBottomRight = "bottom-right";

// How the ad wants to be resized, as set by the page. Nothing is checked
// here: the ad view validates a resize against the screen.
struct XMRAIDResizeProperties {
    int64_t width = 0;
    int64_t height = 0;
    int customClosePosition = XMRAIDCustomClosePositionTopRight;  // an XMRAIDCustomClosePosition
    int64_t offsetX = 0;
    int64_t offsetY = 0;
    bool allowOffscreen = false;

    // The defaults, then every property the command's parameters carry.
    static XMRAIDResizeProperties propertiesFromArgs(const std::map<std::string, std::string>& args);

    // The JavaScript object literal the page is sent; a position outside the
    // enumeration reads as the default, "top-right".
    std::string description() const;
};

}  // namespace brontalzel
