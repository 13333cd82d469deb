#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace brontalzel {

// The reachability monitor's change notification, as the library exports it.
inline constexpr const char* XkReachabilityChangedNotification = "XkNetworkReachabilityChangedNotification";
static_assert(std::string_view(XkReachabilityChangedNotification) == platform::kReachabilityChangedNotification);

// Posted with no sender on every reachability change; its user information
// holds `XInternetAccessAvailableKey`: true unless the internet is unreachable.
inline constexpr const char* XInternetAccessChangedNotification = "InternetAccessChanged";
inline constexpr const char* XInternetAccessAvailableKey = "Available";

// The process-wide answer to whether the internet is reachable now, and the
// source of "InternetAccessChanged". Made and started on the first call of
// shareInstance(); lives for the whole process.
class XNetworkManager {
public:
    static XNetworkManager& shareInstance();

    // Read from the monitor on every call; any thread.
    bool internetAvailable() const;

    // Handler of the monitor's change notification: posts "InternetAccessChanged".
    void reachabilityChanged(const platform::Notification& notification);

    // Only the internet monitor is ever made; the other two stay empty.
    std::shared_ptr<platform::Reachability> hostReach() const { return nullptr; }
    std::shared_ptr<platform::Reachability> internetReach() const { return internetReach_; }
    std::shared_ptr<platform::Reachability> wifiReach() const { return nullptr; }

    XNetworkManager(const XNetworkManager&) = delete;
    XNetworkManager& operator=(const XNetworkManager&) = delete;

private:
    XNetworkManager();
    ~XNetworkManager();

    void observeReachabilityIfNeeded();

    std::shared_ptr<platform::Reachability> internetReach_;
    std::mutex observationMutex_;
    uint64_t observedLoopGeneration_ = 0;
    bool observing_ = false;
};

}  // namespace brontalzel
