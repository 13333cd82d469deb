#pragma once

#include <functional>
#include <memory>

#include "platform/services/CalendarEvent.h"
#include "platform/services/EventStore.h"
#include "platform/ui/ViewController.h"

namespace brontalzel::platform {

class EventEditViewController;

enum EventEditViewAction : int {
    kEventEditViewActionCanceled = 0,
    kEventEditViewActionSaved = 1,
    kEventEditViewActionDeleted = 2,
};

// What the editor tells its delegate (held weakly); an empty member is not implemented.
struct EventEditViewDelegate {
    // The user is done; the delegate saves as it sees fit and dismisses the editor.
    std::function<void(const std::shared_ptr<EventEditViewController>&, int action)>
        eventEditViewControllerDidCompleteWithAction;
};

// The calendar's event editor over one event of a store. The editor saves
// nothing itself: its delegate does, when told the user saved.
class EventEditViewController : public ViewController {
public:
    static std::shared_ptr<EventEditViewController> create(std::shared_ptr<EventStore> eventStore,
                                                           std::shared_ptr<CalendarEvent> event);

    const std::shared_ptr<EventStore>& eventStore() const { return eventStore_; }
    void setEventStore(std::shared_ptr<EventStore> store) { eventStore_ = std::move(store); }
    // The event being edited; the user's changes land in it.
    const std::shared_ptr<CalendarEvent>& event() const { return event_; }
    void setEvent(std::shared_ptr<CalendarEvent> event) { event_ = std::move(event); }

    std::shared_ptr<EventEditViewDelegate> editViewDelegate() const { return editViewDelegate_.lock(); }
    void setEditViewDelegate(std::weak_ptr<EventEditViewDelegate> delegate) { editViewDelegate_ = std::move(delegate); }

    // ---- Environment face (host shell, demo, tests) ----
    // The user taps Cancel (0), Done (1) or Delete (2): the delegate hears it.
    void completeWithAction(int action);

private:
    EventEditViewController() = default;

    std::shared_ptr<EventStore> eventStore_;
    std::shared_ptr<CalendarEvent> event_;
    std::weak_ptr<EventEditViewDelegate> editViewDelegate_;
};

}  // namespace brontalzel::platform
