/*
 * Holds the process-wide application state: windows, status bar, lifecycle, URL handlers,
 * background tasks and system observers. A device turn passes from deviceDidRotate, which asks the
 * top controller, to rotateInterfaceTo, which records the orientation and has
 * relayoutControllerViews turn the views. Windows are held weakly, so registering one does not
 * keep it alive. Only the system observer list is guarded by a mutex; the other members are used
 * without a lock. URL handlers, expiry handlers and observer callbacks are copied or moved out
 * before they run, so they may change the registry they came from.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace brontalzel::platform {

namespace {

// Portrait and unknown values both give 0 turns.
int quarterTurnsFor(int orientation) {
    switch (orientation) {
        case kInterfaceOrientationLandscapeRight: return 1;
        case kInterfaceOrientationPortraitUpsideDown: return 2;
        case kInterfaceOrientationLandscapeLeft: return 3;
        default: return 0;
    }
}

}  // namespace

Application& Application::sharedApplication() {
    // Held by a shared pointer so that windows can hand it out as their next responder.
    static std::shared_ptr<Application> application(new Application);
    return *application;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> live;
    for (const auto& weak : windows_)
        if (auto window = weak.lock()) live.push_back(window);
    return live;
}

std::shared_ptr<Window> Application::keyWindow() const { return keyWindow_.lock(); }

void Application::registerWindow(const std::shared_ptr<Window>& window) {
    // Entries of destroyed windows are dropped here, on the next registration; until then
    // windows() skips them.
    std::erase_if(windows_, [](const std::weak_ptr<Window>& w) { return w.expired(); });
    windows_.push_back(window);
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

void Application::setStatusBarHidden(bool hidden, int) { statusBarHidden_ = hidden; }

void Application::setStatusBarOrientation(int orientation) {
    // Values outside 1 to 4, including the unknown orientation 0, are ignored and leave the
    // current one in place.
    if (orientation < kInterfaceOrientationPortrait || orientation > kInterfaceOrientationLandscapeLeft) return;
    statusBarOrientation_ = orientation;
    relayoutControllerViews();
}

// The bar moves along the edges of a screen that stays portrait. With a 320 by 480 screen,
// portrait gives {0, 0, 320, 20}, upside down {0, 460, 320, 20}, landscape right {300, 0, 20, 480}
// and landscape left {0, 0, 20, 480}.
Rect Application::statusBarFrame() const {
    if (statusBarHidden_) return {};
    const Rect screen = Screen::mainScreen().bounds();
    switch (statusBarOrientation_) {
        case kInterfaceOrientationPortraitUpsideDown:
            return {0, screen.height() - kStatusBarHeight, screen.width(), kStatusBarHeight};
        case kInterfaceOrientationLandscapeRight:
            return {screen.width() - kStatusBarHeight, 0, kStatusBarHeight, screen.height()};
        case kInterfaceOrientationLandscapeLeft:
            return {0, 0, kStatusBarHeight, screen.height()};
        default:
            return {0, 0, screen.width(), kStatusBarHeight};
    }
}

// True means only that a handler is registered for the scheme. The handler can still refuse the
// URL, and openURL then returns false.
bool Application::canOpenURL(const Url& url) const { return urlHandlers_.count(url.scheme()) != 0; }

bool Application::canOpenURLReportingMissingHandler(const Url& url) {
    if (canOpenURL(url)) return true;
    const std::string scheme = url.scheme();
    // insert reports true only when the scheme was not in the set yet, so a second URL of that
    // scheme returns false without another log line until reset clears the set.
    if (schemesReportedWithoutHandler_.insert(scheme).second) {
        systemLog("No handler opens \"%s\" URLs outside the app, so %s was not opened. Register one with "
                  "Application::sharedApplication().registerURLSchemeHandler(\"%s\", handler).",
                  scheme.c_str(), url.absoluteString().c_str(), scheme.c_str());
    }
    return false;
}

bool Application::openURL(const Url& url) {
    auto it = urlHandlers_.find(url.scheme());
    if (it == urlHandlers_.end()) return false;
    auto handler = it->second;  // the handler may change the registry
    // Recorded before the handler runs, so a URL the handler refuses is listed too, and URLs
    // opened from within the handler come after it.
    openedURLs_.push_back(url.absoluteString());
    return handler(url);
}

void Application::registerURLSchemeHandler(const std::string& scheme, URLHandler handler) {
    // Keys are stored in lower case, while the lookups in canOpenURL and openURL use url.scheme()
    // as it comes.
    const std::string key = toLower(scheme);
    if (handler)
        urlHandlers_[key] = std::move(handler);
    else
        urlHandlers_.erase(key);
}

std::vector<std::string> Application::openedURLs() const { return openedURLs_; }

BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
    // Numbering starts at 1 and goes up, which keeps 0 free for kBackgroundTaskInvalid. A task
    // with an empty handler is still stored and counted.
    const BackgroundTaskIdentifier id = nextTask_++;
    backgroundTasks_[id] = std::move(handler);
    return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) { backgroundTasks_.erase(identifier); }

void Application::expireBackgroundTasks() {
    // The map is emptied before a handler runs. A handler can therefore end its own task, which is
    // then a harmless erase of an absent key, or begin a new one, which stays registered after
    // this call.
    auto tasks = std::move(backgroundTasks_);
    backgroundTasks_.clear();
    for (auto& [id, handler] : tasks)
        if (handler) handler();
}

size_t Application::runningBackgroundTaskCount() const { return backgroundTasks_.size(); }

void Application::enterBackground() {
    if (state_ == kApplicationStateBackground) return;
    auto& center = NotificationCenter::defaultCenter();
    // The state changes before each post, so an observer that reads applicationState sees inactive
    // during the first notification and background during the second.
    state_ = kApplicationStateInactive;
    center.post(kApplicationWillResignActiveNotification, this);
    state_ = kApplicationStateBackground;
    center.post(kApplicationDidEnterBackgroundNotification, this);
}

void Application::enterForeground() {
    if (state_ == kApplicationStateActive) return;
    auto& center = NotificationCenter::defaultCenter();
    // Coming from inactive rather than background, this step is skipped and only did-become-active
    // is posted.
    if (state_ == kApplicationStateBackground) {
        state_ = kApplicationStateInactive;
        center.post(kApplicationWillEnterForegroundNotification, this);
    }
    state_ = kApplicationStateActive;
    center.post(kApplicationDidBecomeActiveNotification, this);
}

void Application::simulateMemoryWarning() {
    for (const auto& controller : ViewController::liveControllers()) controller->didReceiveMemoryWarning();
    NotificationCenter::defaultCenter().post(kApplicationDidReceiveMemoryWarningNotification, this);
}

void Application::addSystemObserver(const void* observer, const std::string& name, std::function<void()> callback) {
    if (!callback) return;
    std::lock_guard lock(systemMutex_);
    // Duplicates are not filtered: an observer added twice for one name is called twice per event.
    // The callback sits behind a shared pointer so that postSystemEvent can hold it after the
    // entry is removed.
    systemObservers_.push_back({observer, name, std::make_shared<std::function<void()>>(std::move(callback))});
}

void Application::removeSystemObserver(const void* observer) {
    std::lock_guard lock(systemMutex_);
    std::erase_if(systemObservers_, [&](const SystemObserver& o) { return o.observer == observer; });
}

void Application::removeSystemObserver(const void* observer, const std::string& name) {
    std::lock_guard lock(systemMutex_);
    std::erase_if(systemObservers_,
                  [&](const SystemObserver& o) { return o.observer == observer && o.name == name; });
}

void Application::postSystemEvent(const std::string& name) {
    std::vector<std::shared_ptr<std::function<void()>>> callbacks;
    {
        // The lock covers only the collecting. Callbacks run after it is released, because one
        // that adds or removes observers would otherwise lock this non-recursive mutex again on
        // the same thread. A callback already collected still runs if its observer is removed
        // meanwhile.
        std::lock_guard lock(systemMutex_);
        for (const auto& o : systemObservers_)
            if (o.name == name) callbacks.push_back(o.callback);
    }
    for (const auto& callback : callbacks) (*callback)();
}

// Gives null without a live key window or a root controller; otherwise the last controller in the
// root's presentation chain.
std::shared_ptr<ViewController> Application::topController() const {
    auto window = keyWindow();
    if (!window || !window->rootViewController()) return nullptr;
    return window->rootViewController()->presentationChain().back();
}

void Application::deviceDidRotate(int orientation) {
    if (orientation < kInterfaceOrientationPortrait || orientation > kInterfaceOrientationLandscapeLeft) return;
    if (orientation == statusBarOrientation_) return;
    auto top = topController();
    if (!top) return;
    bool allowed;
    if (Device::compareVersions(Device::currentDevice().systemVersion(), "6") < 0) {
        allowed = top->shouldAutorotateToInterfaceOrientation(orientation);
    } else {
        // Both masks must allow the orientation. If the controller supports 26 and the app 24, the
        // intersection is 24: landscape right (bit 8) passes, portrait (bit 2) does not.
        allowed = top->shouldAutorotate() &&
                  maskContains(top->supportedInterfaceOrientations() & supportedOrientations_, orientation);
    }
    if (allowed) rotateInterfaceTo(orientation, true);
}

void Application::rotateInterfaceTo(int orientation, bool tellControllers) {
    if (orientation < kInterfaceOrientationPortrait || orientation > kInterfaceOrientationLandscapeLeft) return;
    const int from = statusBarOrientation_;
    // Even without a change the views are laid out again, but the controllers hear nothing.
    if (from == orientation) {
        relayoutControllerViews();
        return;
    }
    // The chain is taken once, before the first callback, so the same controllers get both the
    // will and the did call and stay alive in between, even if a callback alters the presentation.
    // It stays empty when tellControllers is false.
    std::vector<std::shared_ptr<ViewController>> chain;
    if (auto window = keyWindow(); tellControllers && window && window->rootViewController())
        chain = window->rootViewController()->presentationChain();
    for (const auto& controller : chain) controller->willRotateToInterfaceOrientation(orientation);
    statusBarOrientation_ = orientation;
    relayoutControllerViews();
    for (const auto& controller : chain) controller->didRotateFromInterfaceOrientation(from);
}

// Full-screen controller views turn with the interface: in landscape their bounds are
// landscape-shaped while their frame in the window stays the window's portrait rectangle.
void Application::relayoutControllerViews() {
    const int turns = quarterTurnsFor(statusBarOrientation_);
    for (const auto& window : windows()) {
        auto root = window->rootViewController();
        if (!root) continue;
        for (const auto& controller : root->presentationChain()) {
            // Checked before view() is called, so the layout touches only views that are already
            // loaded.
            if (!controller->isViewLoaded()) continue;
            auto view = controller->view();
            // Only views placed directly in the window are turned; one inside another view is left
            // as it is.
            if (view->superview() != window) continue;
            view->setQuarterTurns(turns);
            view->setFrame(window->bounds());
        }
    }
}

void Application::reset() {
    windows_.clear();
    keyWindow_.reset();
    statusBarHidden_ = false;
    statusBarOrientation_ = kInterfaceOrientationPortrait;
    state_ = kApplicationStateActive;
    supportedOrientations_ = kInterfaceOrientationMaskAll;
    urlHandlers_.clear();
    openedURLs_.clear();
    schemesReportedWithoutHandler_.clear();
    backgroundTasks_.clear();
    nextTask_ = 1;
    // The lock is needed for this last step alone, since observers may be added or posted to from
    // other threads.
    std::lock_guard lock(systemMutex_);
    systemObservers_.clear();
}

}  // namespace brontalzel::platform
