#include "delivery/XBundleManager.h"

namespace brontalzel {

platform::Bundle& XBundleManager::bundlePath() {
    return platform::Bundle::library();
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
    return found->string();
}

XBundleManager& XBundleManager::sharedManager() {
    static XBundleManager manager;
    return manager;
}

}  // namespace brontalzel
