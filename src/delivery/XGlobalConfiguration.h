#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "delivery/XBrowserConfiguration.h"
#include "delivery/XMediationSwitch.h"
#include "platform/services/Location.h"

namespace brontalzel {

// The process-wide settings. The library reads only the shared instance; a
// host may make others, which nothing reads. The debug switch may be read
// from any thread; the other settings belong to the main thread.
class XGlobalConfiguration {
public:
    static XGlobalConfiguration& sharedInstance();  // created once, on first use

    XGlobalConfiguration();

    XMediationSwitch canMediate() const { return canMediate_; }
    void setCanMediate(XMediationSwitch value) { canMediate_ = value; }

    bool enableDebugLogs() const { return enableDebugLogs_.load(std::memory_order_relaxed); }
    void setEnableDebugLogs(bool enable) { enableDebugLogs_.store(enable, std::memory_order_relaxed); }

    const std::optional<platform::Location>& mediationTargetedLocation() const { return mediationTargetedLocation_; }
    void setMediationTargetedLocation(std::optional<platform::Location> location);

    const std::shared_ptr<XBrowserConfiguration>& browserConfiguration() const { return browserConfiguration_; }
    void setBrowserConfiguration(std::shared_ptr<XBrowserConfiguration> configuration);

    // Tests: every setting back to its default, with a new browser configuration.
    void reset();

    XGlobalConfiguration(const XGlobalConfiguration&) = delete;
    XGlobalConfiguration& operator=(const XGlobalConfiguration&) = delete;

private:
    XMediationSwitch canMediate_ = XMediationSwitchNotSet;
    std::atomic<bool> enableDebugLogs_{false};
    std::optional<platform::Location> mediationTargetedLocation_;
    std::shared_ptr<XBrowserConfiguration> browserConfiguration_;
};

}  // namespace brontalzel
