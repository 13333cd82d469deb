#pragma once

#include "platform/services/ClassRegistry.h"
#include "platform/services/EventStore.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/TelephonyNetworkInfo.h"
#include "support/PlatformTest.h"

namespace brontalzel::test {

// The platform reset plus the process-wide service state: calendar access and
// events, the album folder, the class registry and the carrier.
class ServicesTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetServices();
    }
    void TearDown() override {
        resetServices();
        PlatformTest::TearDown();
    }

private:
    static void resetServices() {
        platform::EventStore::reset();
        platform::PhotoAlbum::reset();
        platform::ClassRegistry::shared().reset();
        platform::TelephonyNetworkInfo::reset();
    }
};

}  // namespace brontalzel::test
