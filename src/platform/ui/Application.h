#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Url.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace brontalzel::platform {

class Window;
class ViewController;

// Interface orientations (the status bar's) and their masks.
enum InterfaceOrientation : int {
    kInterfaceOrientationUnknown = 0,
    kInterfaceOrientationPortrait = 1,
    kInterfaceOrientationPortraitUpsideDown = 2,
    kInterfaceOrientationLandscapeRight = 3,
    kInterfaceOrientationLandscapeLeft = 4,
};
enum InterfaceOrientationMask : unsigned {
    kInterfaceOrientationMaskPortrait = 1u << kInterfaceOrientationPortrait,                      // 2
    kInterfaceOrientationMaskPortraitUpsideDown = 1u << kInterfaceOrientationPortraitUpsideDown,  // 4
    kInterfaceOrientationMaskLandscapeRight = 1u << kInterfaceOrientationLandscapeRight,          // 8
    kInterfaceOrientationMaskLandscapeLeft = 1u << kInterfaceOrientationLandscapeLeft,            // 16
    kInterfaceOrientationMaskLandscape = 24,
    kInterfaceOrientationMaskAll = 30,
    kInterfaceOrientationMaskAllButUpsideDown = 26,
};
inline bool isLandscape(int orientation) { return orientation == 3 || orientation == 4; }
inline bool isPortrait(int orientation) { return orientation == 1 || orientation == 2; }
inline bool maskContains(unsigned mask, int orientation) {
    return orientation >= 1 && orientation <= 4 && (mask & (1u << orientation)) != 0;
}

enum StatusBarAnimation : int { kStatusBarAnimationNone = 0, kStatusBarAnimationFade = 1, kStatusBarAnimationSlide = 2 };
enum ApplicationState : int { kApplicationStateActive = 0, kApplicationStateInactive = 1, kApplicationStateBackground = 2 };

inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
// The system-wide event of the device being locked.
inline constexpr const char* kDeviceLockCompleteNotification = "com.apple.springboard.lockcomplete";

using BackgroundTaskIdentifier = uint64_t;
inline constexpr BackgroundTaskIdentifier kBackgroundTaskInvalid = 0;

// The shared application: windows, status bar, lifecycle, opening URLs. Lifecycle
// notifications go through NotificationCenter::defaultCenter() with this object as sender.
class Application : public Responder {
public:
    static Application& sharedApplication();

    // Live windows in creation order, and the key window (none when it is gone).
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const;

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, int animation = kStatusBarAnimationNone);
    int statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(int orientation);
    // In portrait coordinates; zero when hidden.
    Rect statusBarFrame() const;
    static constexpr double kStatusBarHeight = 20;

    int applicationState() const { return state_; }

    // URLs outside the app go to the handler registered for their scheme; never a shell.
    bool canOpenURL(const Url& url) const;
    bool openURL(const Url& url);
    // canOpenURL for a URL the user asked to open (an ad's click-through):
    // the first time a scheme finds no handler, one line in the system log
    // names it and says how the host registers one, so a tap that does
    // nothing is never silent.
    bool canOpenURLReportingMissingHandler(const Url& url);

    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    void endBackgroundTask(BackgroundTaskIdentifier identifier);

    // The orientations the app allows at all (intersected with each controller's own).
    unsigned supportedInterfaceOrientations() const { return supportedOrientations_; }
    void setSupportedInterfaceOrientations(unsigned mask) { supportedOrientations_ = mask; }

    // System-wide events (the device lock): the callback runs on the posting thread, at once.
    void addSystemObserver(const void* observer, const std::string& name, std::function<void()> callback);
    void removeSystemObserver(const void* observer);
    void removeSystemObserver(const void* observer, const std::string& name);

    // ---- Environment face ----
    using URLHandler = std::function<bool(const Url&)>;
    // Handlers by lower-case scheme; an empty handler removes the scheme.
    void registerURLSchemeHandler(const std::string& scheme, URLHandler handler);
    // Every URL handed to a handler, in order.
    std::vector<std::string> openedURLs() const;
    // Active -> inactive -> background, posting will-resign-active and did-enter-background.
    void enterBackground();
    // Background -> active, posting will-enter-foreground and did-become-active.
    void enterForeground();
    // Every live view controller gets didReceiveMemoryWarning (creation order), then the
    // notification is posted.
    void simulateMemoryWarning();
    // Runs and forgets the expiry handlers of the running background tasks.
    void expireBackgroundTasks();
    size_t runningBackgroundTaskCount() const;
    // Any thread: every observer of the name is called on this thread.
    void postSystemEvent(const std::string& name);
    // The device turned to an interface orientation: the top controller of the key window is
    // asked (shouldAutorotate and its supported mask; below system 6 the per-orientation
    // question); when it agrees the interface rotates and the controllers hear the rotation.
    void deviceDidRotate(int orientation);
    // Tests: no windows, status bar shown in portrait, active, no handlers, no tasks.
    void reset();

    // ---- Platform internals (windows and controllers report to the application) ----
    void registerWindow(const std::shared_ptr<Window>& window);
    void setKeyWindow(const std::shared_ptr<Window>& window);
    // Rotates the interface without asking; the controllers of the key window hear
    // will/did-rotate when tellControllers is set (a device turn, not a presentation).
    void rotateInterfaceTo(int orientation, bool tellControllers);
    // Re-lays the full-screen controller views of every window for the interface orientation.
    void relayoutControllerViews();

private:
    Application() = default;
    struct SystemObserver {
        const void* observer;
        std::string name;
        std::shared_ptr<std::function<void()>> callback;
    };
    std::shared_ptr<ViewController> topController() const;

    std::vector<std::weak_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    bool statusBarHidden_ = false;
    int statusBarOrientation_ = kInterfaceOrientationPortrait;
    int state_ = kApplicationStateActive;
    unsigned supportedOrientations_ = kInterfaceOrientationMaskAll;
    std::map<std::string, URLHandler> urlHandlers_;
    std::vector<std::string> openedURLs_;
    std::set<std::string> schemesReportedWithoutHandler_;
    std::map<BackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
    BackgroundTaskIdentifier nextTask_ = 1;
    mutable std::mutex systemMutex_;
    std::vector<SystemObserver> systemObservers_;
};

}  // namespace brontalzel::platform
