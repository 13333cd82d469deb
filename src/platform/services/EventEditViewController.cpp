/*
 * Ties an editor to a store and an event, and passes the user's closing action to the delegate
 * without touching either of them.
 */
#include "platform/services/EventEditViewController.h"

namespace brontalzel::platform {

std::shared_ptr<EventEditViewController> EventEditViewController::create(std::shared_ptr<EventStore> eventStore,
                                                                         std::shared_ptr<CalendarEvent> event) {
    std::shared_ptr<EventEditViewController> editor(new EventEditViewController());
    editor->eventStore_ = std::move(eventStore);
    editor->event_ = std::move(event);
    return editor;
}

void EventEditViewController::completeWithAction(int action) {
    // The locked pointer keeps the delegate alive through the call, even if the callback drops its
    // last other owner.
    auto delegate = editViewDelegate_.lock();
    if (delegate && delegate->eventEditViewControllerDidCompleteWithAction) {
        delegate->eventEditViewControllerDidCompleteWithAction(
            std::static_pointer_cast<EventEditViewController>(sharedController()), action);
    }
}

}  // namespace brontalzel::platform
