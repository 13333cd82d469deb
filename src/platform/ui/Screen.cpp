/*
 * Holds the size and scale of one screen shared by the whole process and works out the area the
 * status bar leaves free.
 */
#include "platform/ui/Screen.h"

#include <cmath>

#include "platform/ui/Application.h"

namespace brontalzel::platform {

Screen& Screen::mainScreen() {
    static Screen screen;
    return screen;
}

Rect Screen::bounds() const { return bounds_; }

double Screen::scale() const { return scale_; }

// A 20-point bar at the top of a 320 by 568 screen leaves (0, 20, 320, 548).
Rect Screen::applicationFrame() const {
    const Application& app = Application::sharedApplication();
    if (app.isStatusBarHidden()) return bounds_;
    const Rect bar = app.statusBarFrame();
    Rect frame = bounds_;
    // The bounds stay portrait, so in landscape the bar runs along a side and takes width. The
    // origin moves only when the bar is at the low edge.
    if (isLandscape(app.statusBarOrientation())) {
        frame.size.width -= bar.width();
        if (bar.x() <= bounds_.x()) frame.origin.x += bar.width();
    } else {
        frame.size.height -= bar.height();
        if (bar.y() <= bounds_.y()) frame.origin.y += bar.height();
    }
    return frame;
}

void Screen::setBounds(const Rect& bounds) {
    const Rect b = bounds.standardized();
    if (std::isfinite(b.width()) && std::isfinite(b.height())) bounds_ = b;
}

void Screen::setScale(double scale) {
    if (std::isfinite(scale) && scale > 0) scale_ = scale;
}

void Screen::reset() {
    bounds_ = Rect(0, 0, kDefaultWidth, kDefaultHeight);
    scale_ = kDefaultScale;
}

}  // namespace brontalzel::platform
