#include "delivery/XBundleManager.h"

#include "platform/ui/Image.h"

#include <filesystem>
#include <system_error>

namespace brontalzel {

platform::Bundle& XBundleManager::bundlePath() {
    return platform::Bundle::library();
}

std::shared_ptr<platform::Image> XBundleManager::closeButtonImage() {
    const auto path = bundlePathForResource("closebutton30png", "png");
    return path ? platform::Image::fromFile(*path) : nullptr;
}

std::optional<std::string> XBundleManager::bundlePathForResource(const std::string& name, const std::string& type) {
    const platform::Bundle& bundle = bundlePath();
    auto found = bundle.pathForResource("Resource/" + name, type);
    if (!found) {
        found = bundle.pathForResource(name, type, "Resource");
    }
    if (!found) {
        found = bundle.pathForResource(name, type);
    }
    if (!found) {
        return std::nullopt;
    }
    // Callers keep the path (the MRAID script becomes a file URL), so it must
    // not depend on the working directory when the bundle's place was given
    // relative to it.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(*found, error);
    return (error ? *found : full).string();
}

XBundleManager& XBundleManager::sharedManager() {
    static XBundleManager manager;
    return manager;
}

}  // namespace brontalzel
