/*
 * Connects a sibling ad's event receiver to an adapter by filling the receiver's callbacks with
 * small forwarding lambdas. It is a template, so an adapter needs only methods of the matching
 * names and no common base class for them.
 */
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "mediation/BRAdDelegate.h"

namespace brontalzel {

// Points the eight events of a sibling ad's receiver at the adapter's
// operations of the same names. The receiver holds the adapter weakly.
template <class Adapter>
void routeSiblingEvents(BRAdDelegate& receiver, const std::weak_ptr<Adapter>& adapter) {
    // Each lambda keeps its own copy of the weak pointer. Locking it holds the adapter for the
    // length of the call, and an event is dropped once the adapter has gone. A strong capture
    // would form a cycle with an adapter that owns its receiver.
    receiver.adDidReceiveAd = [adapter](BRAdProtocol* ad) {
        if (const auto self = adapter.lock()) self->adDidReceiveAd(ad);
    };
    receiver.adRequestFailedWithError = [adapter](BRAdProtocol* ad, std::optional<platform::Error> error) {
        if (const auto self = adapter.lock()) self->adRequestFailedWithError(ad, std::move(error));
    };
    receiver.adWasClicked = [adapter](BRAdProtocol* ad) {
        if (const auto self = adapter.lock()) self->adWasClicked(ad);
    };
    receiver.adWillClose = [adapter](BRAdProtocol* ad) {
        if (const auto self = adapter.lock()) self->adWillClose(ad);
    };
    receiver.adDidClose = [adapter](BRAdProtocol* ad) {
        if (const auto self = adapter.lock()) self->adDidClose(ad);
    };
    receiver.adWillPresent = [adapter](BRAdProtocol* ad) {
        if (const auto self = adapter.lock()) self->adWillPresent(ad);
    };
    receiver.adDidPresent = [adapter](BRAdProtocol* ad) {
        if (const auto self = adapter.lock()) self->adDidPresent(ad);
    };
    receiver.adWillLeaveApplication = [adapter](BRAdProtocol* ad) {
        if (const auto self = adapter.lock()) self->adWillLeaveApplication(ad);
    };
}

}  // namespace brontalzel
