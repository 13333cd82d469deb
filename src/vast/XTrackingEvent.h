#pragma once

#include <cstdint>
#include <memory>

#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// The code of a tracking event. 12 and 13 are not used; an event whose name
// is not known gets XTrackingEventTypeUnknown.
enum XTrackingEventType : int32_t {
    XTrackingEventTypeUnknown = 0,
    XTrackingEventTypeStart = 1,
    XTrackingEventTypeMidpoint = 2,
    XTrackingEventTypeFirstQuartile = 3,
    XTrackingEventTypeThirdQuartile = 4,
    XTrackingEventTypeComplete = 5,
    XTrackingEventTypeMute = 6,
    XTrackingEventTypeUnmute = 7,
    XTrackingEventTypePause = 8,
    XTrackingEventTypeRewind = 9,
    XTrackingEventTypeResume = 10,
    XTrackingEventTypeFullscreen = 11,
    XTrackingEventTypeAcceptInvitation = 14,
    XTrackingEventTypeClose = 15,
    XTrackingEventTypeExitFullscreen = 16,
    XTrackingEventTypeSkip = 17,
    XTrackingEventTypeProgress = 18,
};

// One Tracking element: the URL to hit when the event happens.
struct XTrackingEvent {
    int32_t eventType = XTrackingEventTypeUnknown;  // an XTrackingEventType
    XVASTText eventURL;

    // A new event whose type is the code of `event` (the name compared
    // exactly, letter case included; any other name, or none, gives 0) and
    // whose URL is `url` unchanged.
    static std::shared_ptr<XTrackingEvent> getTrackingEventWithEvent(const XVASTText& event, const XVASTText& url);
};

}  // namespace brontalzel
