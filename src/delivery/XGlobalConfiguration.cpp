/*
 * Holds the settings shared across the process, with plain setters that replace a value whole and
 * a reset that restores the defaults.
 */
#include "delivery/XGlobalConfiguration.h"

#include <utility>

namespace brontalzel {

XGlobalConfiguration& XGlobalConfiguration::sharedInstance() {
    static XGlobalConfiguration instance;
    return instance;
}

XGlobalConfiguration::XGlobalConfiguration() : browserConfiguration_(XBrowserConfiguration::create()) {}

void XGlobalConfiguration::setMediationTargetedLocation(std::optional<platform::Location> location) {
    mediationTargetedLocation_ = std::move(location);
}

// A null pointer is stored as given, and browserConfiguration() then returns null.
void XGlobalConfiguration::setBrowserConfiguration(std::shared_ptr<XBrowserConfiguration> configuration) {
    browserConfiguration_ = std::move(configuration);
}

void XGlobalConfiguration::reset() {
    canMediate_ = XMediationSwitchNotSet;
    setEnableDebugLogs(false);
    mediationTargetedLocation_.reset();
    // A new object, not the old one cleared: whoever still holds the previous pointer keeps its
    // settings.
    browserConfiguration_ = XBrowserConfiguration::create();
}

}  // namespace brontalzel
