/*
 * Answers layout and visibility questions from the shared application, its key window and the main
 * screen, and keeps no state, so a result holds only for the moment of the call. The orientation
 * decides the status bar height and the screen bounds, and these two together give the application
 * frame. The visibility test at the end chains the three view checks before it.
 */
#include "delivery/XViewFunctions.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace brontalzel {

int XDeviceInterfaceOrientation() { return platform::Application::sharedApplication().statusBarOrientation(); }

std::shared_ptr<platform::Window> XKeyWindow() { return platform::Application::sharedApplication().keyWindow(); }

double XDeviceStatusBarHeight() {
    const auto& application = platform::Application::sharedApplication();
    if (application.isStatusBarHidden()) return 0;
    const platform::Rect frame = application.statusBarFrame();
    return platform::isLandscape(XDeviceInterfaceOrientation()) ? frame.width() : frame.height();
}

platform::Rect XDeviceScreenBounds() {
    platform::Rect bounds = platform::Screen::mainScreen().bounds();
    if (platform::isLandscape(XDeviceInterfaceOrientation())) {
        // Both sides are read before the assignment, so 320 x 568 becomes 568 x 320 without a
        // temporary.
        bounds.size = {bounds.height(), bounds.width()};
    }
    return bounds;
}

platform::Rect XApplicationFrame() {
    platform::Rect frame = XDeviceScreenBounds();
    const double statusBarHeight = XDeviceStatusBarHeight();
    // The bottom edge stays put: 320 x 568 with a 20 point bar gives y 20 and height 548.
    frame.origin.y += statusBarHeight;
    frame.size.height -= statusBarHeight;
    return frame;
}

double XDeviceScaleFactor() { return platform::Screen::mainScreen().scale(); }

bool XViewHasHiddenAncestor(const platform::View* view) {
    if (!view) return false;
    for (auto ancestor = view->superview(); ancestor; ancestor = ancestor->superview()) {
        if (ancestor->isHidden()) return true;
    }
    return false;
}

bool XViewIsDescendantOfKeyWindow(const platform::View* view) {
    const auto keyWindow = XKeyWindow();
    if (!view || !keyWindow) return false;
    for (auto ancestor = view->superview(); ancestor; ancestor = ancestor->superview()) {
        if (ancestor.get() == keyWindow.get()) return true;
    }
    return false;
}

bool XViewIntersectsKeyWindow(const platform::View* view) {
    const auto keyWindow = XKeyWindow();
    if (!view || !keyWindow) return false;
    const auto superview = view->superview();
    // A view's frame is in its superview's coordinates, so the conversion starts there.
    const platform::Rect inWindow = keyWindow->convertRectFromView(view->frame(), superview.get());
    return inWindow.intersects(keyWindow->frame());
}

bool XViewIsVisible(const platform::View* view) {
    if (!view || view->isHidden()) return false;
    if (XViewHasHiddenAncestor(view)) return false;
    // Passing this proves that the view has a superview, which the next check converts from.
    if (!XViewIsDescendantOfKeyWindow(view)) return false;
    return XViewIntersectsKeyWindow(view);
}

}  // namespace brontalzel
