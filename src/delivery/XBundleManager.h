#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Bundle.h"

namespace brontalzel::platform {
class Image;
}

namespace brontalzel {

// Finds the library's resource files (the MRAID script bundle, the close
// button image) in the library's own bundle.
class XBundleManager {
public:
    // The library's bundle (a bundle, not a path, whatever the name says).
    static platform::Bundle& bundlePath();

    // The full path of the file or folder "<name>.<type>", looked for as
    // "Resource/<name>", then in the folder "Resource", then at the bundle's
    // top level; none when it is found nowhere.
    static std::optional<std::string> bundlePathForResource(const std::string& name, const std::string& type);

    // The library's close-button image ("closebutton30png.png"); none when the
    // bundle has none.
    static std::shared_ptr<platform::Image> closeButtonImage();

    // A shared instance; nothing needs it.
    static XBundleManager& sharedManager();
};

}  // namespace brontalzel
