#pragma once

#include "delivery/DeliveryTest.h"
#include "delivery/XUserAgent.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace brontalzel::test {

// For the parts that talk to a server: an empty cookie store, the internet
// reachable whatever the machine's routes, the default 320 by 568 screen at
// scale 2, a known web-view user agent read afresh, and helpers that wait
// for work finishing on other threads.
class DeliveryNetworkTest : public DeliveryTest {
protected:
    static constexpr const char* kTestUserAgent = "Mozilla/5.0 (BrontalZel Test) Mobile/11D257";

    void SetUp() override {
        DeliveryTest::SetUp();
        platform::CookieStorage::shared().reset();
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        platform::Screen::mainScreen().reset();
        platform::WebView::reset();
        platform::WebView::setUserAgent(kTestUserAgent);
        XUserAgent::sharedProvider().setUserAgent(std::nullopt);
    }

    void TearDown() override {
        platform::BackgroundExecutor::shared().waitIdle();
        XUserAgent::sharedProvider().setUserAgent(std::nullopt);
        platform::WebView::reset();
        platform::Screen::mainScreen().reset();
        platform::CookieStorage::shared().reset();
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
        DeliveryTest::TearDown();
    }

    // Pumps the main loop until `done` holds; false after `seconds` of real time.
    static bool waitUntil(const std::function<bool()>& done, double seconds = 20.0) {
        return platform::RunLoop::main().runUntil(done, seconds);
    }

    static bool hasSystemLine(const std::string& line) {
        const std::vector<std::string> lines = systemLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static size_t countSystemLines(const std::string& line) {
        const std::vector<std::string> lines = systemLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // True when a debug entry's message contains `text`.
    static bool hasDebugText(const std::string& text) {
        for (const std::string& entry : debugLines()) {
            if (entry.find(text) != std::string::npos) return true;
        }
        return false;
    }

    static std::vector<std::string> storedCookieNames() {
        std::vector<std::string> names;
        for (const platform::Cookie& cookie : platform::CookieStorage::shared().allCookies()) {
            names.push_back(cookie.name);
        }
        return names;
    }

    // The DAPROPS value of the default screen (320 by 568 at scale 2).
    static constexpr const char* kDefaultDaprops =
        "sdevicePixelRatio:2|sdeviceAspectRatio:40/71|sjs.deviceOrientation:1";
};

}  // namespace brontalzel::test
