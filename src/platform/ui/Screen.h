#pragma once

#include "platform/ui/Geometry.h"

namespace brontalzel::platform {

// The main screen. Bounds are in points and in portrait coordinates whatever the interface
// orientation (the platform's rule before its version 8).
class Screen {
public:
    static Screen& mainScreen();

    Rect bounds() const;
    double scale() const;
    // The bounds less the status bar's frame (the status bar hidden: the bounds).
    Rect applicationFrame() const;

    // ---- Environment face ----
    static constexpr double kDefaultWidth = 320;
    static constexpr double kDefaultHeight = 568;
    static constexpr double kDefaultScale = 2;
    void setBounds(const Rect& bounds);
    void setScale(double scale);
    // Tests: back to 320 by 568 points at scale 2.
    void reset();

private:
    Screen() = default;
    Rect bounds_{0, 0, kDefaultWidth, kDefaultHeight};
    double scale_ = kDefaultScale;
};

}  // namespace brontalzel::platform
