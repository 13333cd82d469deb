#include "platform/foundation/Date.h"

#include <ctime>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "support/PlatformTest.h"

namespace brontalzel::platform {
namespace {

class DateTest : public test::PlatformTest {};

TEST_F(DateTest, NowFollowsTheVirtualClockAndOtherwiseTheWallClock) {
    RunLoop& loop = RunLoop::main();
    loop.useVirtualClock(1'433'152'800);
    EXPECT_EQ(Date::now(), Date::dateWithTimeIntervalSince1970(1'433'152'800));
    loop.advance(90);
    EXPECT_EQ(Date::now(), Date::dateWithTimeIntervalSince1970(1'433'152'890));

    // The real loop clock counts from the loop's making; a date does not.
    loop.useRealClock();
    const double wall = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(Date::now().timeIntervalSince1970, wall, 5.0);
    loop.useVirtualClock();
}

}  // namespace
}  // namespace brontalzel::platform
