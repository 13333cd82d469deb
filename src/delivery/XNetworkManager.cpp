#include "delivery/XNetworkManager.h"

#include "delivery/ExtendNSLog.h"
#include "platform/foundation/RunLoop.h"

namespace brontalzel {

XNetworkManager& XNetworkManager::shareInstance() {
    BZ_LOG_SCOPE();
    // A function-local static: made once, under the runtime's own lock, so two
    // threads asking at once get the same instance.
    static XNetworkManager instance;
    instance.observeReachabilityIfNeeded();
    return instance;
}

XNetworkManager::XNetworkManager() : internetReach_(platform::Reachability::forInternetConnection()) {
    observeReachabilityIfNeeded();
    internetReach_->startNotifier();
}

XNetworkManager::~XNetworkManager() {
    platform::NotificationCenter::defaultCenter().removeObserver(this, XkReachabilityChangedNotification);
}

// The registration lives in the default centre. Tests empty the centre
// together with the main loop between cases; a new loop generation therefore
// means the registration may be gone, and it is made again. In a running app
// the loop is never reset and this registers once.
void XNetworkManager::observeReachabilityIfNeeded() {
    const uint64_t generation = platform::RunLoop::main().generation();
    std::lock_guard lock(observationMutex_);
    if (observing_ && observedLoopGeneration_ == generation) return;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, XkReachabilityChangedNotification);
    center.addObserver(this, XkReachabilityChangedNotification, nullptr,
                       [this](const platform::Notification& notification) { reachabilityChanged(notification); });
    observing_ = true;
    observedLoopGeneration_ = generation;
}

bool XNetworkManager::internetAvailable() const {
    BZ_LOG_SCOPE();
    return internetReach_->currentStatus() != platform::ReachabilityStatus::NotReachable;
}

void XNetworkManager::reachabilityChanged(const platform::Notification& notification) {
    std::shared_ptr<platform::Reachability> monitor = platform::Reachability::fromSender(notification.sender);
    if (!monitor) {
        BZ_DEBUG_LOG("\n\nAn Exception occured: %s",
                     "Invalid parameter not satisfying: the notification's object is a reachability monitor");
        return;
    }
    const auto status = static_cast<long>(monitor->currentStatus());
    BZ_DEBUG_LOG("\n\nNet Status: %ld", status);
    if (status == 0) BZ_DEBUG_LOG("\n\nNo internet connection");

    platform::UserInfo userInfo;
    userInfo.values[XInternetAccessAvailableKey] = status != 0;
    platform::NotificationCenter::defaultCenter().post(XInternetAccessChangedNotification, nullptr, std::move(userInfo));
}

}  // namespace brontalzel
