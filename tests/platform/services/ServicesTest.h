#pragma once

#include "platform/services/ClassRegistry.h"
#include "platform/services/EventStore.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/services/MessageComposeViewController.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/TelephonyNetworkInfo.h"
#include "platform/ui/Application.h"
#include "support/PlatformTest.h"

namespace brontalzel::test {

// The platform reset plus the process-wide service state: calendar access and
// events, the album folder, the class registry, the carrier, what the compose
// sheets can send, and the application's windows.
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
        platform::MessageComposeViewController::reset();
        platform::MailComposeViewController::reset();
        platform::Application::sharedApplication().reset();
    }
};

}  // namespace brontalzel::test
