#include <gtest/gtest.h>

#include "support/PlatformTest.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Nothing a test does may touch the user's own app folders.
    brontalzel::test::PlatformTest::useProcessSandbox();
    return RUN_ALL_TESTS();
}
