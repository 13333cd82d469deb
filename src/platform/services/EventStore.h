#pragma once

#include "platform/foundation/Error.h"
#include "platform/services/CalendarEvent.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brontalzel::platform {

enum class AuthorizationStatus : int {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

enum class EventSpan : int {
    ThisEvent = 0,
    FutureEvents = 1,
};

inline constexpr const char* kEventErrorDomain = "EKErrorDomain";
inline constexpr int64_t kEventErrorNoCalendar = 1;
inline constexpr int64_t kEventErrorDatesInverted = 4;

// The device calendar, in process. Access is process-wide state: its status,
// whether this system can report it at all, and whether it offers an access
// request are set by the environment. Saved events stay in the process-wide
// calendar until reset. Thread-safe.
class EventStore : public std::enable_shared_from_this<EventStore> {
public:
    using AccessCompletion = std::function<void(bool granted, std::optional<Error> error)>;

    static std::shared_ptr<EventStore> create();

    // None when this system cannot report an authorisation status.
    static std::optional<AuthorizationStatus> authorizationStatusForEvents();
    static bool canRequestAccess();

    // Asks for access to events. False when this system offers no access
    // request (the completion is then never run). The answer arrives on a
    // background thread: at once when the status is already decided, else when
    // the environment answers the user's prompt.
    bool requestAccessToEvents(AccessCompletion completion);

    std::shared_ptr<CalendarEvent> newEvent() const;

    // Stores the event in the calendar (again: updates it); the error says why not.
    std::optional<Error> saveEvent(const std::shared_ptr<CalendarEvent>& event, EventSpan span);

    // ---- Environment face (host shell, demo, tests) ----
    static void setAuthorizationStatus(AuthorizationStatus status);
    static void setAuthorizationStatusSupported(bool supported);
    static void setAccessRequestSupported(bool supported);
    // The next save fails with this error (once).
    static void failNextSave(Error error);
    static size_t pendingAccessRequestCount();
    // The user answers the prompt: the status becomes authorised or denied and
    // every pending completion runs on the calling thread.
    static void answerPendingAccessRequests(bool granted);
    static std::vector<CalendarEvent> savedEvents();
    // Not determined, reportable, requestable, nothing saved, nothing pending.
    static void reset();
};

}  // namespace brontalzel::platform
