#pragma once

#include "platform/services/CalendarAlarm.h"

#include <string>
#include <vector>

namespace brontalzel::platform {

// A calendar event as the event store and the event editor share it (held by
// shared_ptr). Dates are seconds since the epoch.
struct CalendarEvent {
    std::string title;
    std::string notes;
    std::string location;
    double startDate = 0;
    double endDate = 0;
    std::vector<CalendarAlarm> alarms;

    void addAlarm(const CalendarAlarm& alarm) { alarms.push_back(alarm); }

    bool operator==(const CalendarEvent&) const = default;
};

}  // namespace brontalzel::platform
