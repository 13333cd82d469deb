#pragma once

#include "delivery/XGlobalConfiguration.h"
#include "support/PlatformTest.h"

namespace brontalzel::test {

// The fixture for everything built on the delivery subsystem: the platform
// reset, plus the shared global configuration back to its defaults (debug
// switch off, mediation not set, a fresh browser configuration).
class DeliveryTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        XGlobalConfiguration::sharedInstance().reset();
    }
    void TearDown() override {
        XGlobalConfiguration::sharedInstance().reset();
        PlatformTest::TearDown();
    }
};

}  // namespace brontalzel::test
