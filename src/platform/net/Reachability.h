#pragma once

#include <memory>
#include <optional>

namespace brontalzel::platform {

// Numeric values as the platform reports them: 0 is not reachable, anything
// else reachable.
enum class ReachabilityStatus {
    NotReachable = 0,
    ReachableViaLocalNetwork = 1,
    ReachableViaCellular = 2,
};

// Posted to NotificationCenter::defaultCenter() on the main loop, with the
// monitor as sender, whenever a started monitor's status changes.
inline constexpr const char* kReachabilityChangedNotification = "XkNetworkReachabilityChangedNotification";

// General internet reachability. On Linux: reachable when a default route
// exists over an interface that is up and not loopback, watched through
// rtnetlink. The status is correct from creation and readable from any thread.
class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    static std::shared_ptr<Reachability> forInternetConnection();
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // From now on a change of the status is posted on the main loop (no post
    // for the status at the start). False when the monitor cannot watch.
    bool startNotifier();
    void stopNotifier();
    ReachabilityStatus currentStatus() const;

    // The live monitor that posted a notification, or null when `sender` is
    // no monitor.
    static std::shared_ptr<Reachability> fromSender(const void* sender);

    // --- Environment face ---
    // A status every monitor reports instead of the route table's; none goes
    // back to the route table. Started monitors post the change it makes.
    // The environment variable BRONTALZEL_FORCE_REACHABILITY ("0", "1" or "2")
    // sets the first forced status.
    static void forceStatus(std::optional<ReachabilityStatus> status);
    static std::optional<ReachabilityStatus> forcedStatus();
    // The route table's answer, computed now.
    static ReachabilityStatus systemStatus();

private:
    Reachability();
    struct State;
    std::unique_ptr<State> state_;
    friend class ReachabilityHub;
};

}  // namespace brontalzel::platform
