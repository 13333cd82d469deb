/*
 * Keeps one optional carrier for the whole process, shared by the TelephonyNetworkInfo objects,
 * which hold no state themselves; a mutex guards both reading and setting it.
 */
#include "platform/services/TelephonyNetworkInfo.h"

#include <mutex>

namespace brontalzel::platform {
namespace {

struct SimulatedCarrier {
    std::mutex mutex;
    std::optional<Carrier> carrier;
};

SimulatedCarrier& simulated() {
    static SimulatedCarrier state;
    return state;
}

}  // namespace

std::optional<Carrier> TelephonyNetworkInfo::subscriberCellularProvider() const {
    auto& state = simulated();
    std::lock_guard lock(state.mutex);
    // The copy is made before the lock is released, so a later set cannot change what the caller
    // received.
    return state.carrier;
}

void TelephonyNetworkInfo::setSimulatedCarrier(std::optional<Carrier> carrier) {
    auto& state = simulated();
    std::lock_guard lock(state.mutex);
    state.carrier = std::move(carrier);
}

void TelephonyNetworkInfo::reset() { setSimulatedCarrier(std::nullopt); }

}  // namespace brontalzel::platform
