// The umbrella header comes first and alone: it must compile on its own.
#include "BrontalZelSDK.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/Reachability.h"
#include "platform/ui/UserInterfaceReset.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTest.h"

namespace brontalzel::test {
namespace {

// The server is a member, so it is built before SetUp runs and its port is known by the time a
// test loads from it.
class SmallestHostTest : public PlatformTest {
protected:
    // The reachability status is forced so that a load does not depend on the network of the
    // machine that runs the test.
    void SetUp() override {
        PlatformTest::SetUp();
        XGlobalConfiguration::sharedInstance().reset();
        platform::resetUserInterfaceForTests();
        platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
    }
    // Undoes SetUp in reverse. The main loop is drained first, so that work still queued runs
    // while this test's configuration and forced status hold.
    void TearDown() override {
        platform::RunLoop::main().drain();
        platform::Reachability::forceStatus(std::nullopt);
        XGlobalConfiguration::sharedInstance().reset();
        PlatformTest::TearDown();
    }
    LoopbackServer server;
};

// What the comment at the top of the header shows, against a real server.
TEST_F(SmallestHostTest, TheHeadersSmallestHostLoadsABanner) {
    server.answer("/sdk/home/@top",
                  ScriptedAnswer::json(R"({"Ad":[{"AdType":"text/html","Text":"<p>ad</p>"}]})"));

    auto window = platform::Window::create();
    window->setRootViewController(platform::ViewController::create());
    window->makeKeyAndVisible();

    // Declared before the host because both callbacks write to it by reference.
    std::vector<std::string> heard;
    auto host = std::make_shared<XAdViewDelegate>();
    host->xAdViewDidLoad = [&](XAdView*) { heard.push_back("didLoad"); };
    host->xAdViewDidFailWithError = [&](XAdView*, std::optional<platform::Error> error) {
        heard.push_back("fail " + std::to_string(error ? error->code : 0));
    };

    auto slot = XAdView::create(platform::Rect{0, 0, 320, 50});
    slot->setDelegate(host);
    window->rootViewController()->view()->addSubview(slot);
    // Zone "home" and position "top" become the path /sdk/home/@top, which must match the scripted
    // answer above.
    slot->loadWithDomainName("127.0.0.1:" + std::to_string(server.port()), "home", "top");

    // Waits for the first callback of either kind, so a failed load ends the wait at once and the
    // comparison below shows its code.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !heard.empty(); }, 20.0));
    EXPECT_EQ(heard, std::vector<std::string>{"didLoad"});
    slot->releaseMemory();
}

// The version a host reads comes from the build's one version, in every form.
TEST_F(SmallestHostTest, VersionSymbolsAgree) {
    const std::string text = BrontalZelSDKVersionString;
    EXPECT_EQ(XAdView::brontalZelSDKVersion(), "Ver " + text);
    EXPECT_EQ(XAdInterstitialViewController::brontalZelSDKVersion(), "Ver " + text);
    int major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%d.%d.%d", &major, &minor, &patch), 3);
    // The number packs two digits for minor and patch: "2.3.4" gives 20000 + 300 + 4 = 20304.
    EXPECT_EQ(BrontalZelSDKVersionNumber, major * 10000.0 + minor * 100.0 + patch);
    EXPECT_EQ(k_RequestTimeOutInterval, 10.0);
}

}  // namespace
}  // namespace brontalzel::test
