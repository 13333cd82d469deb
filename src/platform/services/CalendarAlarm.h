#pragma once

#include <optional>

namespace brontalzel::platform {

// An alarm of a calendar event: at an absolute moment, or at an offset in
// seconds from the event's start (negative: before it).
struct CalendarAlarm {
    std::optional<double> absoluteDate;  // seconds since the epoch
    double relativeOffset = 0;

    static CalendarAlarm alarmWithAbsoluteDate(double date) { return CalendarAlarm{date, 0}; }
    static CalendarAlarm alarmWithRelativeOffset(double seconds) { return CalendarAlarm{std::nullopt, seconds}; }

    bool operator==(const CalendarAlarm&) const = default;
};

}  // namespace brontalzel::platform
