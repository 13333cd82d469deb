#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/ui/Geometry.h"

namespace brontalzel {

// Parameter keys of the "setExpandProperties" command.
inline constexpr const char* XMRAIDExpandPropertiesWidth = "width";
inline constexpr const char* XMRAIDExpandPropertiesHeight = "height";
inline constexpr const char* XMRAIDExpandPropertiesUseCustomClose = "useCustomClose";

// How the ad wants to be expanded, as set by the page.
struct XMRAIDExpandProperties {
    int64_t width = 0;
    int64_t height = 0;
    bool useCustomClose = false;

    // The defaults, sized to `size` (each side truncated toward zero).
    static XMRAIDExpandProperties initWithSize(const platform::Size& size);
    // The defaults, then every property the command's parameters carry.
    static XMRAIDExpandProperties propertiesFromArgs(const std::map<std::string, std::string>& args);

    // The JavaScript object literal the page is sent.
    std::string description() const;
};

}  // namespace brontalzel
