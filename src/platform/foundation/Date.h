#pragma once

#include <compare>

namespace brontalzel::platform {

// A moment in time: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double timeIntervalSince1970 = 0;

    static Date dateWithTimeIntervalSince1970(double seconds) { return Date{seconds}; }
    // Now by the main loop's clock: the system's wall clock while the loop
    // keeps real time; on the virtual clock, its time taken as seconds since
    // 1970, so that advancing the loop moves it. Main thread.
    static Date now();

    Date dateByAddingTimeInterval(double seconds) const { return Date{timeIntervalSince1970 + seconds}; }

    auto operator<=>(const Date&) const = default;
};

}  // namespace brontalzel::platform
