/*
 * Gives the current time as a Date, from the main loop while its clock is virtual, else from the
 * system clock.
 */
#include "platform/foundation/Date.h"

#include <chrono>

#include "platform/foundation/RunLoop.h"

namespace brontalzel::platform {

Date Date::now() {
    const RunLoop& loop = RunLoop::main();
    if (loop.isVirtual()) return Date{loop.now()};
    using std::chrono::duration;
    using std::chrono::system_clock;
    return Date{duration<double>(system_clock::now().time_since_epoch()).count()};
}

}  // namespace brontalzel::platform
