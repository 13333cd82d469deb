#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"

namespace brontalzel {

// The look of the in-app browser's toolbar.
struct XBrowserConfiguration {
    // One per-button entry: kind "Image" with the image name, or kind
    // "Visibility" with "YES" (hidden) or "NO", for the button numbered `button`.
    struct ToolbarDetail {
        std::string kind;
        std::string value;
        uint64_t button = 0;
        bool operator==(const ToolbarDetail&) const = default;
    };

    static std::shared_ptr<XBrowserConfiguration> create();

    // Both append an entry; an earlier entry for the same button stays.
    void setToolbarButton(uint64_t button, const std::string& imageName);  // empty name: no image
    void hideToolbarButton(uint64_t button, bool hide);

    uint64_t toolbarPosition = 1;  // the browser tells 0 from any other value
    std::optional<platform::Color> toolbarBGColor;
    std::optional<std::string> toolbarBGImageName;  // an image of the host app's resources
    int64_t barStyle = 1;
    std::vector<ToolbarDetail> toolbarDetails;  // in the order added
};

}  // namespace brontalzel
