// The ad view's calendar event command: the page's event text, the offer to
// the host, the editor shown once the system grants access, and the editor's
// end.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "delivery/ExtendNSLog.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/services/CalendarAlarm.h"
#include "platform/services/EventEditViewController.h"
#include "platform/services/EventStore.h"
#include "platform/ui/ViewController.h"
#include "richmedia/XMRAIDEventEmitter.h"
#include "views/NSDateXAdView.h"
#include "views/NSDictionaryXAdView.h"
#include "views/XAdView.h"
#include "views/XClickToActionType.h"
#include "views/XExpandedViewController.h"

namespace brontalzel {
namespace {

constexpr const char* kCalendarAction = "createCalendarEvent";
// The action's runner, whose work the access answer finishes.
constexpr const char* kCalendarRunner = "createCalendarEventWithParamter";
// An event without an end lasts an hour.
constexpr double kDefaultEventDuration = 3600;

const nlohmann::json* memberOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A member that is no text counts as missing.
std::string textMemberOf(const nlohmann::json& object, const char* key) {
    const nlohmann::json* member = memberOf(object, key);
    return member && member->is_string() ? member->get<std::string>() : std::string();
}

std::optional<platform::Date> dateMemberOf(const nlohmann::json& object, const char* key) {
    const std::optional<double> moment = NSDateXAdView::dateFromW3CCalendarDate(memberOf(object, key));
    return moment ? std::optional<platform::Date>(platform::Date{*moment}) : std::nullopt;
}

// The action's parameters from the event's members: start now and end an
// hour after the start unless given, the texts empty unless given, and the
// reminder only when there is one, of whatever kind it was read.
XClickToActionParameters calendarParametersFrom(const nlohmann::json& members) {
    const platform::Date start = dateMemberOf(members, "start").value_or(platform::Date::now());
    const platform::Date end =
        dateMemberOf(members, "end").value_or(start.dateByAddingTimeInterval(kDefaultEventDuration));
    XClickToActionParameters parameters{
        {XParameterCalendarStartDate, start},
        {XParameterCalendarEndDate, end},
        {XParameterCalendarDescription, textMemberOf(members, "description")},
        {XParameterCalendarLocation, textMemberOf(members, "location")},
        {XParameterCalendarSummary, textMemberOf(members, "summary")},
    };
    if (const nlohmann::json* reminder = memberOf(members, "reminder")) {
        parameters[XParameterCalendarReminder] = XClickToActionValue::fromReadValue(*reminder);
    }
    return parameters;
}

// A reminder text names its moment, or else milliseconds from the start (a
// text that is no number reads 0: at the start). Any other kind sets none.
std::optional<platform::CalendarAlarm> reminderAlarm(const XClickToActionParameters& parameters) {
    const auto found = parameters.find(XParameterCalendarReminder);
    const std::string* reminder = found == parameters.end() ? nullptr : found->second.text();
    if (!reminder) return std::nullopt;
    if (const std::optional<double> moment = NSDateXAdView::dateFromW3CCalendarDate(*reminder)) {
        return platform::CalendarAlarm::alarmWithAbsoluteDate(*moment);
    }
    return platform::CalendarAlarm::alarmWithRelativeOffset(platform::doubleValue(*reminder) / 1000);
}

// What the editor's presentation needs, taken on the main thread before the
// access request: the answer comes on a thread of the system's choosing,
// where nothing of the ad view may be touched (a teardown on the main thread
// may be resetting it meanwhile). The emitter's state is all that thread
// reads.
struct PendingCalendarPresentation {
    std::weak_ptr<XAdView> adView;
    std::shared_ptr<XMRAIDEventEmitter> emitter;
    std::shared_ptr<platform::ViewController> presenter;
    std::shared_ptr<platform::ViewController> expandedController;
    std::shared_ptr<platform::EventEditViewController> editor;
};

// On the main loop, the last of the action's work. A view gone, or torn down
// since the request (its emitter dropped or another ad's now), shows nothing.
void presentCalendar(const PendingCalendarPresentation& pending, XMRAIDState state) {
    const std::shared_ptr<XAdView> adView = pending.adView.lock();
    if (!adView || adView->eventEmitter() != pending.emitter) return;
    switch (state) {
        case XMRAIDStateDefault:
        case XMRAIDStateResized:
            BZ_DEBUG_LOG_AS(kCalendarRunner, "\n\nPresenting Calendar on rootViewController");
            pending.presenter->presentViewController(pending.editor, true, nullptr);
            break;
        case XMRAIDStateExpanded:
            BZ_DEBUG_LOG_AS(kCalendarRunner, "\n\nPresenting Calendar on ExpandedViewController");
            pending.expandedController->presentViewController(pending.editor, true, nullptr);
            break;
        default: break;
    }
}

// Any thread. Whatever the answer, the pending presentation goes to the main
// loop, so that the controllers it holds are never released elsewhere.
platform::EventStore::AccessCompletion accessCompletion(PendingCalendarPresentation pending) {
    return [pending = std::move(pending)](bool granted, const std::optional<platform::Error>&) mutable {
        const XMRAIDState state = pending.emitter ? pending.emitter->state() : XMRAIDStateLoading;
        platform::postToMain([pending = std::move(pending), granted, state] {
            if (granted) presentCalendar(pending, state);
        });
    };
}

}  // namespace

void XAdView::makeEventEditDelegate() {
    const std::weak_ptr<XAdView> weak = weakSelf();
    eventEditDelegate_ = std::make_shared<platform::EventEditViewDelegate>();
    eventEditDelegate_->eventEditViewControllerDidCompleteWithAction =
        [weak](const std::shared_ptr<platform::EventEditViewController>& editor, int action) {
            if (const auto self = weak.lock()) self->eventEditViewControllerDidCompleteWithAction(editor, action);
        };
}

void XAdView::reportCalendarError(const std::string& message) {
    if (const auto emitter = eventEmitter_) emitter->reportErrorMessage(message, kCalendarAction, webViewInstance());
}

void XAdView::createCalenderEvent(const AgentPtr& /*agent*/, const std::optional<std::string>& event) {
    BZ_LOG_SCOPE();
    createCalendarEvent(event);
}

void XAdView::createCalendarEvent(const std::optional<std::string>& event) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    const std::optional<nlohmann::json> members = NSDictionaryXAdView::dictionaryWithJavaScriptObject(event);
    if (!members || members->empty()) {
        reportCalendarError("Unable to parse event data.");
        return;
    }
    const ClickToActionParameters parameters = calendarParametersFrom(*members);
    const bool allowed = hostAllowsClickToAction(XClickToActionTypeCalendar, parameters);
    BZ_DEBUG_LOG("\n\nShould Handle Click to Calendar: %d", allowed ? 1 : 0);
    if (allowed) createCalendarEventWithParamter(parameters);
}

void XAdView::createCalendarEventWithParamter(const ClickToActionParameters& parameters) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    const std::shared_ptr<platform::EventStore> store = platform::EventStore::create();
    const std::shared_ptr<platform::CalendarEvent> event = store->newEvent();
    const platform::Date start = dateParameter(parameters, XParameterCalendarStartDate).value_or(platform::Date::now());
    const platform::Date end = dateParameter(parameters, XParameterCalendarEndDate)
                                   .value_or(start.dateByAddingTimeInterval(kDefaultEventDuration));
    event->title = textParameter(parameters, XParameterCalendarDescription);
    event->notes = textParameter(parameters, XParameterCalendarSummary);
    event->location = textParameter(parameters, XParameterCalendarLocation);
    event->startDate = start.timeIntervalSince1970;
    event->endDate = end.timeIntervalSince1970;
    if (const auto alarm = reminderAlarm(parameters)) event->addAlarm(*alarm);

    std::shared_ptr<platform::ViewController> presenter = getRootViewController();
    if (placementType_ == XPlacementTypeInterstitial) presenter = currentViewController();
    if (!presenter) return;
    const auto editor = platform::EventEditViewController::create(store, event);
    editor->setEditViewDelegate(eventEditDelegate_);

    PendingCalendarPresentation pending{weakSelf(), eventEmitter_, presenter, expandedViewController(), editor};
    if (!platform::EventStore::create()->requestAccessToEvents(accessCompletion(std::move(pending)))) {
        BZ_DEBUG_LOG("\n\nError opening calendar: Access Denied");
        reportCalendarError("Access denied.");
    }
}

void XAdView::eventEditViewControllerDidCompleteWithAction(
    const std::shared_ptr<platform::EventEditViewController>& editor, int action) {
    const auto keepAlive = sharedAdView();
    BZ_LOG_SCOPE();
    if (!editor) return;
    switch (action) {
        case platform::kEventEditViewActionSaved:
            if (const auto& store = editor->eventStore()) {
                if (const auto error = store->saveEvent(editor->event(), platform::EventSpan::ThisEvent)) {
                    BZ_DEBUG_LOG("\n\n%s", error->localizedDescription.c_str());
                    reportCalendarError(error->localizedDescription);
                }
            }
            break;
        case platform::kEventEditViewActionCanceled:
        case platform::kEventEditViewActionDeleted:
            BZ_DEBUG_LOG("\n\nUser canceled");
            reportCalendarError("User canceled.");
            break;
        default: break;
    }
    const std::shared_ptr<platform::ViewController> parent = editor->parentViewController();
    const std::shared_ptr<platform::ViewController> dismisser = parent ? parent : editor->presentingViewController();
    if (dismisser) dismisser->dismissViewControllerAnimated(!calendarReExpand_, nullptr);
    if (calendarReExpand_) {
        BZ_DEBUG_LOG("\n\ncalendar is re-expanded, presenting expand view on top view controller");
        presentModalView(expandView());
    }
}

}  // namespace brontalzel
