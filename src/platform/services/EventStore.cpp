/*
 * Simulates a calendar whose access status, planned failure, waiting requests and saved events sit
 * in one mutex-guarded state shared by every store object. An access request is either answered
 * through the background executor or parked until the environment answers the prompt. Saving
 * checks the status and the dates, then keeps a copy of the event. Callbacks run with the mutex
 * released, so they may call the store again.
 */
#include "platform/services/EventStore.h"

#include "platform/foundation/BackgroundExecutor.h"

#include <mutex>
#include <utility>

namespace brontalzel::platform {
namespace {

struct SavedEvent {
    std::weak_ptr<CalendarEvent> identity;  // keeps the control block, so no address is reused
    CalendarEvent event;
};

// Two pointers are the same object when neither control block orders before the other. Unlike
// comparing addresses, this still works after the saved event's owner has let it go.
bool sameObject(const std::weak_ptr<CalendarEvent>& a, const std::shared_ptr<CalendarEvent>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

struct CalendarState {
    std::mutex mutex;
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    bool statusSupported = true;
    bool requestSupported = true;
    std::optional<Error> nextSaveError;
    // Requests made while the status is undetermined; an entry may be an empty function.
    std::vector<EventStore::AccessCompletion> pending;
    std::vector<SavedEvent> saved;
};

CalendarState& calendar() {
    static CalendarState state;
    return state;
}

// Runs `action` on the calendar state under its lock.
template <class Action>
auto withCalendar(Action action) {
    // The mutex is not recursive, so an action must not call back into the store. Results are
    // returned by value and stay valid after the lock is gone.
    auto& state = calendar();
    std::lock_guard lock(state.mutex);
    return action(state);
}

// Access is checked before dates, so an unauthorised save reports the missing calendar even when
// its dates are inverted too. Equal start and end dates pass.
std::optional<Error> validate(const CalendarEvent& event, AuthorizationStatus status) {
    if (status != AuthorizationStatus::Authorized) {
        return Error::make(kEventErrorDomain, kEventErrorNoCalendar, "No calendar has been set.");
    }
    if (event.endDate < event.startDate) {
        return Error::make(kEventErrorDomain, kEventErrorDatesInverted,
                           "The start date must be before the end date.");
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<EventStore> EventStore::create() { return std::make_shared<EventStore>(); }

std::optional<AuthorizationStatus> EventStore::authorizationStatusForEvents() {
    return withCalendar([](CalendarState& state) -> std::optional<AuthorizationStatus> {
        if (!state.statusSupported) return std::nullopt;
        return state.status;
    });
}

bool EventStore::canRequestAccess() {
    return withCalendar([](CalendarState& state) { return state.requestSupported; });
}

bool EventStore::requestAccessToEvents(AccessCompletion completion) {
    auto& state = calendar();
    std::unique_lock lock(state.mutex);
    if (!state.requestSupported) return false;
    if (state.status == AuthorizationStatus::NotDetermined) {
        // The completion waits here until answerPendingAccessRequests() takes it or reset() drops
        // it. Setting the status directly does not run it.
        state.pending.push_back(std::move(completion));
        return true;
    }
    // Restricted and Denied both answer false, without an error.
    const bool granted = state.status == AuthorizationStatus::Authorized;
    // Nothing below reads the shared state, so the lock is released before handing work to the
    // executor.
    lock.unlock();
    if (completion) {
        BackgroundExecutor::shared().post([completion = std::move(completion), granted] {
            completion(granted, std::nullopt);
        });
    }
    return true;
}

std::shared_ptr<CalendarEvent> EventStore::newEvent() const { return std::make_shared<CalendarEvent>(); }

std::optional<Error> EventStore::saveEvent(const std::shared_ptr<CalendarEvent>& event, EventSpan) {
    if (!event) return Error::make(kEventErrorDomain, kEventErrorNoCalendar, "No event to save.");
    auto& state = calendar();
    std::lock_guard lock(state.mutex);
    // A planned failure comes before validation and is used up here, even by an event that would
    // have been refused anyway. A null event returns earlier and leaves it in place.
    if (state.nextSaveError) return std::exchange(state.nextSaveError, std::nullopt);
    if (auto error = validate(*event, state.status)) return error;
    // Saving the same object again overwrites its copy in place, so it keeps its position in the
    // list and adds no duplicate.
    for (auto& saved : state.saved) {
        if (sameObject(saved.identity, event)) {
            saved.event = *event;
            return std::nullopt;
        }
    }
    // The copy separates the calendar from the caller's object: later edits to the event show up
    // only after another save.
    state.saved.push_back({event, *event});
    return std::nullopt;
}

void EventStore::setAuthorizationStatus(AuthorizationStatus status) {
    withCalendar([status](CalendarState& state) { state.status = status; });
}

void EventStore::setAuthorizationStatusSupported(bool supported) {
    withCalendar([supported](CalendarState& state) { state.statusSupported = supported; });
}

void EventStore::setAccessRequestSupported(bool supported) {
    withCalendar([supported](CalendarState& state) { state.requestSupported = supported; });
}

void EventStore::failNextSave(Error error) {
    withCalendar([&error](CalendarState& state) { state.nextSaveError = std::move(error); });
}

size_t EventStore::pendingAccessRequestCount() {
    return withCalendar([](CalendarState& state) { return state.pending.size(); });
}

void EventStore::answerPendingAccessRequests(bool granted) {
    auto& state = calendar();
    std::vector<AccessCompletion> pending;
    {
        std::lock_guard lock(state.mutex);
        state.status = granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
        // Taking the whole list under the lock means each completion is run by one answer only,
        // and a request made from a callback sees the decided status.
        pending.swap(state.pending);
    }
    for (auto& completion : pending) {
        if (completion) completion(granted, std::nullopt);
    }
}

std::vector<CalendarEvent> EventStore::savedEvents() {
    return withCalendar([](CalendarState& state) {
        std::vector<CalendarEvent> events;
        for (const auto& saved : state.saved) events.push_back(saved.event);
        return events;
    });
}

void EventStore::reset() {
    // The dropped completions are destroyed outside the lock: what they hold may call back.
    auto dropped = withCalendar([](CalendarState& state) {
        state.status = AuthorizationStatus::NotDetermined;
        state.statusSupported = true;
        state.requestSupported = true;
        state.nextSaveError.reset();
        state.saved.clear();
        return std::exchange(state.pending, {});
    });
}

}  // namespace brontalzel::platform
