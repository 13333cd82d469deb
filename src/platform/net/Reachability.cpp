/*
 * Answers whether the network is reachable and announces changes of that answer. One process-wide
 * hub caches the status read from the route table, lets a forced status override it, and keeps
 * weak references to the monitors. A watcher thread sleeps on a netlink socket; a route or link
 * change makes it read the routes again and compare the result with what each started monitor last
 * saw. Monitors that differ get a notification through the main run loop. The hub's mutex guards
 * the monitor map and the forced status, and is not recursive.
 */
#include "platform/net/Reachability.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/RouteTable.h"

namespace brontalzel::platform {

namespace {

// Does not yield ReachableViaCellular: here that value can only come from a forced status.
ReachabilityStatus statusFromRoutes() {
    // Without rtnetlink nothing can be known; claiming to be offline would stop
    // every load, so the network is taken as reachable.
    return RouteTable::hasDefaultRoute().value_or(true) ? ReachabilityStatus::ReachableViaLocalNetwork
                                                        : ReachabilityStatus::NotReachable;
}

// The text must match exactly: "2" forces cellular, while "3" or "02" forces nothing.
std::optional<ReachabilityStatus> statusFromEnvironment() {
    const char* value = std::getenv("BRONTALZEL_FORCE_REACHABILITY");
    if (!value) return std::nullopt;
    std::string text(value);
    if (text == "0") return ReachabilityStatus::NotReachable;
    if (text == "1") return ReachabilityStatus::ReachableViaLocalNetwork;
    if (text == "2") return ReachabilityStatus::ReachableViaCellular;
    return std::nullopt;
}

}  // namespace

// Atomic because the watcher thread reads and updates these while callers start and stop the
// monitor.
struct Reachability::State {
    std::atomic<bool> started{false};
    std::atomic<int> lastStatus{0};
};

// Watches the route table for every monitor and posts their changes.
class ReachabilityHub {
public:
    static ReachabilityHub& shared() {
        static ReachabilityHub hub;
        return hub;
    }

    ReachabilityHub() : forced_(statusFromEnvironment()) {
        // Both calls come before the watcher starts, so whatever they create on first use exists
        // before that thread can post.
        RunLoop::main();
        NotificationCenter::defaultCenter();
        // Subscribe before reading, so no change between the two is missed.
        changes_ = std::make_unique<RouteChangeSocket>();
        systemStatus_.store(static_cast<int>(statusFromRoutes()));
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // Started last, since watch() uses both descriptors. Without either one there is no
        // thread, and isWatching() stays false.
        if (changes_->isOpen() && wake_ >= 0) watcher_ = std::thread([this] { watch(); });
    }

    ~ReachabilityHub() {
        if (watcher_.joinable()) {
            // An eventfd takes an 8-byte count; a nonzero one makes it readable and ends the
            // watcher's endless poll. The join must come before the descriptors are closed,
            // because the thread still polls them.
            uint64_t one = 1;
            ssize_t written = ::write(wake_, &one, sizeof(one));
            (void)written;
            watcher_.join();
        }
        if (wake_ >= 0) ::close(wake_);
    }

    ReachabilityHub(const ReachabilityHub&) = delete;
    ReachabilityHub& operator=(const ReachabilityHub&) = delete;

    bool isWatching() const { return watcher_.joinable(); }

    ReachabilityStatus effectiveStatus() const {
        std::lock_guard lock(mutex_);
        return forced_.value_or(static_cast<ReachabilityStatus>(systemStatus_.load()));
    }

    std::optional<ReachabilityStatus> forced() const {
        std::lock_guard lock(mutex_);
        return forced_;
    }

    void setForced(std::optional<ReachabilityStatus> status) {
        {
            // The lock ends with this block: announceChanges() takes the same mutex and would
            // deadlock if it were still held.
            std::lock_guard lock(mutex_);
            forced_ = status;
        }
        announceChanges();
    }

    void add(const std::shared_ptr<Reachability>& monitor) {
        std::lock_guard lock(mutex_);
        monitors_[monitor.get()] = monitor;
    }

    void remove(const Reachability* monitor) {
        std::lock_guard lock(mutex_);
        monitors_.erase(monitor);
    }

    // Uses the sender only as a map key and does not dereference it, so a pointer to something
    // else just finds nothing. A monitor already being destroyed gives null too.
    std::shared_ptr<Reachability> find(const void* sender) const {
        std::lock_guard lock(mutex_);
        auto found = monitors_.find(static_cast<const Reachability*>(sender));
        return found == monitors_.end() ? nullptr : found->second.lock();
    }

private:
    void watch() {
        pollfd descriptors[2] = {{changes_->descriptor(), POLLIN, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            if (::poll(descriptors, 2, -1) < 0) continue;
            // Checked before the route socket, so shutdown wins over queued changes.
            if (descriptors[1].revents) return;
            if (descriptors[0].revents && changes_->drain()) {
                systemStatus_.store(static_cast<int>(statusFromRoutes()));
                announceChanges();
            }
        }
    }

    // Every started monitor whose status differs from the one it last saw
    // posts its change on the main loop.
    void announceChanges() {
        // Read before the lock below, because effectiveStatus() locks the mutex itself.
        ReachabilityStatus status = effectiveStatus();
        std::vector<std::weak_ptr<Reachability>> changed;
        {
            std::lock_guard lock(mutex_);
            for (auto& [pointer, weak] : monitors_) {
                auto monitor = weak.lock();
                if (!monitor || !monitor->state_->started.load()) continue;
                // The exchange compares and records in one step, so each change is reported once.
                // With 1 stored and a new status of 0 it returns 1 and the monitor is queued; a
                // second pass returns 0 and queues nothing.
                if (monitor->state_->lastStatus.exchange(static_cast<int>(status)) != static_cast<int>(status)) {
                    changed.push_back(weak);
                }
            }
        }
        for (auto& weak : changed) {
            RunLoop::main().post([weak] {
                // The task holds only a weak reference, so a monitor released before the main loop
                // gets here is skipped.
                if (auto monitor = weak.lock()) {
                    NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, monitor.get());
                }
            });
        }
    }

    mutable std::mutex mutex_;
    std::optional<ReachabilityStatus> forced_;
    std::atomic<int> systemStatus_{0};
    std::map<const Reachability*, std::weak_ptr<Reachability>> monitors_;
    std::unique_ptr<RouteChangeSocket> changes_;
    int wake_ = -1;
    std::thread watcher_;
};

Reachability::Reachability() : state_(std::make_unique<State>()) {}

Reachability::~Reachability() { ReachabilityHub::shared().remove(this); }

std::shared_ptr<Reachability> Reachability::forInternetConnection() {
    // The constructor is private, which rules out make_shared. The shared_ptr must exist before
    // add(), which keeps a weak reference made from it.
    std::shared_ptr<Reachability> monitor(new Reachability());
    ReachabilityHub::shared().add(monitor);
    return monitor;
}

bool Reachability::startNotifier() {
    ReachabilityHub& hub = ReachabilityHub::shared();
    // The baseline is stored before the monitor counts as started; otherwise a stale lastStatus
    // could be compared and cause a false post. Even when this returns false the monitor is
    // started, so changes of the forced status still reach it.
    state_->lastStatus.store(static_cast<int>(hub.effectiveStatus()));
    state_->started.store(true);
    return hub.isWatching();
}

void Reachability::stopNotifier() { state_->started.store(false); }

ReachabilityStatus Reachability::currentStatus() const { return ReachabilityHub::shared().effectiveStatus(); }

std::shared_ptr<Reachability> Reachability::fromSender(const void* sender) {
    if (!sender) return nullptr;
    return ReachabilityHub::shared().find(sender);
}

void Reachability::forceStatus(std::optional<ReachabilityStatus> status) { ReachabilityHub::shared().setForced(status); }

std::optional<ReachabilityStatus> Reachability::forcedStatus() { return ReachabilityHub::shared().forced(); }

// Bypasses both the forced status and the hub's cached one, and leaves the cache as it was.
ReachabilityStatus Reachability::systemStatus() { return statusFromRoutes(); }

}  // namespace brontalzel::platform
