/*
 * Turns the event name of a Tracking element into a numeric code and pairs it with the URL. The
 * factory looks the name up in a constant table, so supporting another name takes one more row and
 * a matching enum value.
 */
#include "vast/XTrackingEvent.h"

#include <array>
#include <string_view>

namespace brontalzel {

namespace {

// A row of the table; several names may share one code, as "close" and "closeLinear" both give 15.
struct EventName {
    std::string_view name;
    XTrackingEventType code;
};

// Searched in this order; the first equal name wins.
constexpr std::array<EventName, 18> kEventNames{{
    {"start", XTrackingEventTypeStart},
    {"firstQuartile", XTrackingEventTypeFirstQuartile},
    {"midpoint", XTrackingEventTypeMidpoint},
    {"thirdQuartile", XTrackingEventTypeThirdQuartile},
    {"complete", XTrackingEventTypeComplete},
    {"mute", XTrackingEventTypeMute},
    {"unmute", XTrackingEventTypeUnmute},
    {"pause", XTrackingEventTypePause},
    {"rewind", XTrackingEventTypeRewind},
    {"resume", XTrackingEventTypeResume},
    {"fullscreen", XTrackingEventTypeFullscreen},
    {"exitFullscreen", XTrackingEventTypeExitFullscreen},
    {"acceptInvitationLinear", XTrackingEventTypeAcceptInvitation},
    {"acceptInvitation", XTrackingEventTypeAcceptInvitation},
    {"closeLinear", XTrackingEventTypeClose},
    {"close", XTrackingEventTypeClose},
    {"skip", XTrackingEventTypeSkip},
    {"progress", XTrackingEventTypeProgress},
}};

XTrackingEventType codeOfEvent(const XVASTText& event) {
    if (!event) return XTrackingEventTypeUnknown;
    for (const EventName& entry : kEventNames) {
        // The whole text is compared, so "Start" or "start " matches no row and ends as 0.
        if (entry.name == *event) return entry.code;
    }
    return XTrackingEventTypeUnknown;
}

}  // namespace

std::shared_ptr<XTrackingEvent> XTrackingEvent::getTrackingEventWithEvent(const XVASTText& event,
                                                                          const XVASTText& url) {
    auto trackingEvent = std::make_shared<XTrackingEvent>();
    trackingEvent->eventType = codeOfEvent(event);
    // Kept as read; escaping and parsing wait until the event is tracked.
    trackingEvent->eventURL = url;
    return trackingEvent;
}

}  // namespace brontalzel
