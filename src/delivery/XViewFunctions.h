#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace brontalzel {

namespace platform {
class View;
class Window;
}  // namespace platform

// Questions about the screen, the interface orientation and the views, asked
// on the main thread. Rectangles are in points.

// The status bar's interface orientation (1..4).
int XDeviceInterfaceOrientation();
// The application's key window; none when there is none.
std::shared_ptr<platform::Window> XKeyWindow();
// 0 when the status bar is hidden; its frame's width in a landscape interface
// orientation (the frame is in portrait coordinates), else its height.
double XDeviceStatusBarHeight();
// The main screen's bounds, width and height exchanged in landscape.
platform::Rect XDeviceScreenBounds();
// The screen area below the status bar.
platform::Rect XApplicationFrame();
// The main screen's scale.
double XDeviceScaleFactor();

// Visible: not hidden, no hidden ancestor, in the key window's tree and
// overlapping the key window. A null view is not visible.
bool XViewIsVisible(const platform::View* view);
inline bool XViewIsVisible(const std::shared_ptr<platform::View>& view) { return XViewIsVisible(view.get()); }
bool XViewHasHiddenAncestor(const platform::View* view);
// The key window is one of the view's ancestors (the view itself does not count).
bool XViewIsDescendantOfKeyWindow(const platform::View* view);
// The view's frame, taken into the key window's coordinates, overlaps the key
// window's frame.
bool XViewIntersectsKeyWindow(const platform::View* view);

}  // namespace brontalzel
