/*
 * Checks the shared application, screen and device objects: URL handlers, lifecycle notifications,
 * status bar geometry, windows, background tasks, system events, version comparison and
 * orientation changes. Tests change a shared object, then read its state back or look at what
 * their callbacks recorded in locals or in the fixture. Observers are registered under the
 * fixture's address, which serves as the key for removing them again. Most of this runs on the
 * test's thread; the device lock test posts from a second one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "UiTest.h"

namespace brontalzel::platform {
namespace {

using test::UiTest;

class ApplicationTest : public UiTest {
protected:
    Application& app = Application::sharedApplication();

    // The null sender lets posts from any object through, and the callback then insists that the
    // application sent them. Names are kept in order of arrival, so a test can compare the whole
    // sequence.
    void observe(std::initializer_list<const char*> names) {
        for (const char* name : names)
            NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const Notification& n) {
                seen.push_back(n.name);
                EXPECT_EQ(n.sender, &app);
            });
    }
    std::vector<std::string> seen;
};

TEST_F(ApplicationTest, URLsOpenOnlyThroughARegisteredSchemeHandler) {
    std::vector<std::string> handled;
    // Registered in capitals but matched by a "tel" URL, so schemes have to compare without regard
    // to case.
    app.registerURLSchemeHandler("TEL", [&](const Url& url) {
        handled.push_back(url.absoluteString());
        return true;
    });
    const auto tel = Url::parse("tel://5551234");
    const auto unknown = Url::parse("itms-apps://itunes.example/id1");
    const auto shellish = Url::parse("file:///bin/sh");
    // All three must parse, since they are dereferenced below; the refusals that follow then come
    // from the missing handler, not from a bad URL.
    ASSERT_TRUE(tel && unknown && shellish);

    EXPECT_TRUE(app.canOpenURL(*tel));
    EXPECT_TRUE(app.openURL(*tel));
    EXPECT_FALSE(app.canOpenURL(*unknown));
    EXPECT_FALSE(app.openURL(*unknown));
    EXPECT_FALSE(app.openURL(*shellish));
    // A single entry shows that canOpenURL() did not call the handler and that refused URLs were
    // not recorded as opened.
    EXPECT_EQ(handled, std::vector<std::string>{"tel://5551234"});
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"tel://5551234"});

    // A text with a space forms no URL at all, so nothing can be asked to open it.
    EXPECT_FALSE(Url::parse("tel://555 1234").has_value());

    // A null handler takes the registration away, again across the difference in case.
    app.registerURLSchemeHandler("tel", nullptr);
    EXPECT_FALSE(app.canOpenURL(*tel));
}

TEST_F(ApplicationTest, LifecycleNotificationsComeInThePlatformOrder) {
    observe({kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
             kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification});
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), kApplicationStateBackground);
    app.enterBackground();  // already there: nothing
    app.enterForeground();
    EXPECT_EQ(app.applicationState(), kApplicationStateActive);
    // Spelled out instead of using the constants, so a changed constant value fails here as well.
    // Four entries in all also prove that the second enterBackground() posted nothing.
    const std::vector<std::string> expected = {
        "UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
        "UIApplicationWillEnterForegroundNotification", "UIApplicationDidBecomeActiveNotification"};
    EXPECT_EQ(seen, expected);
}

TEST_F(ApplicationTest, StatusBarFrameIsInPortraitCoordinatesAndZeroWhenHidden) {
    // The bar is 20 thick on a 320 x 568 screen whose axes stay in portrait. Upside down it lies
    // at y = 568 - 20 = 548; in landscape right it is a vertical strip at x = 320 - 20 = 300.
    struct Case {
        int orientation;
        Rect frame;
    };
    const Case cases[] = {
        {kInterfaceOrientationPortrait, {0, 0, 320, 20}},
        {kInterfaceOrientationPortraitUpsideDown, {0, 548, 320, 20}},
        {kInterfaceOrientationLandscapeRight, {300, 0, 20, 568}},
        {kInterfaceOrientationLandscapeLeft, {0, 0, 20, 568}},
    };
    for (const auto& c : cases) {
        app.setStatusBarOrientation(c.orientation);
        EXPECT_EQ(app.statusBarFrame(), c.frame) << c.orientation;
        // The bounds must not swap width and height when the orientation changes.
        EXPECT_EQ(Screen::mainScreen().bounds(), Rect(0, 0, 320, 568));
    }
    app.setStatusBarOrientation(kInterfaceOrientationPortrait);
    // The bar's 20 come off the top, leaving 568 - 20 = 548. Hiding the bar gives the whole screen
    // back.
    EXPECT_EQ(Screen::mainScreen().applicationFrame(), Rect(0, 20, 320, 548));
    app.setStatusBarHidden(true, kStatusBarAnimationFade);
    EXPECT_EQ(app.statusBarFrame(), Rect());
    EXPECT_EQ(Screen::mainScreen().applicationFrame(), Screen::mainScreen().bounds());

    app.setStatusBarOrientation(9);  // not an orientation: ignored
    EXPECT_EQ(app.statusBarOrientation(), kInterfaceOrientationPortrait);
}

TEST_F(ApplicationTest, WindowsAreListedWhileAliveAndOneIsKey) {
    auto first = Window::create();
    auto second = Window::create(Rect(0, 0, 10, 10));
    // Creating a window does not make it key; that takes makeKeyAndVisible().
    EXPECT_EQ(app.keyWindow(), nullptr);
    second->makeKeyAndVisible();
    EXPECT_TRUE(second->isKeyWindow());
    EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<Window>>{first, second}));
    // Drops the last lasting reference. The application must not own its windows, so this one
    // leaves the list and the key window becomes null instead of dangling.
    second.reset();
    EXPECT_EQ(app.keyWindow(), nullptr);
    EXPECT_EQ(app.windows(), std::vector<std::shared_ptr<Window>>{first});
}

TEST_F(ApplicationTest, BackgroundTasksExpireThroughTheirHandlers) {
    // The handlers add 1 and 10, so the sum tells which ran: 1 means only the task still running,
    // 11 would mean the ended one expired too.
    int expired = 0;
    const auto a = app.beginBackgroundTaskWithExpirationHandler([&] { ++expired; });
    const auto b = app.beginBackgroundTaskWithExpirationHandler([&] { expired += 10; });
    EXPECT_NE(a, kBackgroundTaskInvalid);
    EXPECT_NE(a, b);
    app.endBackgroundTask(b);
    EXPECT_EQ(app.runningBackgroundTaskCount(), 1u);
    app.expireBackgroundTasks();
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(app.runningBackgroundTaskCount(), 0u);
}

TEST_F(ApplicationTest, TheDeviceLockReachesObserversOnThePostingThread) {
    // The counter is atomic because another thread raises it. The thread id is a plain variable,
    // which is fine as it is read only after join().
    std::atomic<int> calls{0};
    std::thread::id callbackThread;
    app.addSystemObserver(this, kDeviceLockCompleteNotification, [&] {
        callbackThread = std::this_thread::get_id();
        ++calls;
    });
    std::thread other([&] { app.postSystemEvent(kDeviceLockCompleteNotification); });
    // Has to be read before join(), after which the thread object no longer carries the id.
    const auto otherId = other.get_id();
    other.join();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(callbackThread, otherId);

    app.removeSystemObserver(this);
    app.postSystemEvent(kDeviceLockCompleteNotification);
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(ApplicationTest, SystemVersionsCompareNumerically) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // Parts compare as numbers: "10.0" beats "9.3", where a text comparison would put '1' before
    // '9'. Missing parts count as zero, so "6" equals "6.0.0" and an empty version equals "0".
    const Case cases[] = {{"7.1", "6", 1},   {"7.1", "8.0", -1}, {"10.0", "9.3", 1},  {"6", "6.0.0", 0},
                          {"5.1.1", "5.1", 1}, {"", "0", 0},      {"abc", "1", -1}};
    for (const auto& c : cases) EXPECT_EQ(Device::compareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
    EXPECT_EQ(Device::currentDevice().systemVersion(), "7.1");
    EXPECT_EQ(Device::currentDevice().systemMajorVersion(), 7);
}

TEST_F(ApplicationTest, OrientationNotificationsFollowBeginEndCounting) {
    Device& device = Device::currentDevice();
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(this, kDeviceOrientationDidChangeNotification, &device,
                                                    [&](const Notification&) { ++posted; });
    device.setOrientation(kDeviceOrientationLandscapeLeft);
    EXPECT_EQ(posted, 0);  // not generating

    // Two begins and one end leave the count at 1, so the next change is still posted.
    device.beginGeneratingDeviceOrientationNotifications();
    device.beginGeneratingDeviceOrientationNotifications();
    device.endGeneratingDeviceOrientationNotifications();
    device.setOrientation(kDeviceOrientationFaceUp);
    device.setOrientation(kDeviceOrientationFaceUp);  // unchanged: no post
    EXPECT_EQ(posted, 1);
    device.endGeneratingDeviceOrientationNotifications();
    device.endGeneratingDeviceOrientationNotifications();  // extra end: stays at zero
    // The orientation itself changes even while nothing is posted, as the last check shows.
    device.setOrientation(kDeviceOrientationPortrait);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(device.orientation(), kDeviceOrientationPortrait);
}

}  // namespace
}  // namespace brontalzel::platform
