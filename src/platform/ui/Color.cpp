/*
 * Builds colour values whose components are clamped to 0..1 on the way in, and compares them
 * either by component or by pattern.
 */
#include "platform/ui/Color.h"

#include <algorithm>

namespace brontalzel::platform {

namespace {
double clampUnit(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

Color Color::rgba(double red, double green, double blue, double alpha) {
    Color c;
    c.red_ = clampUnit(red);
    c.green_ = clampUnit(green);
    c.blue_ = clampUnit(blue);
    c.alpha_ = clampUnit(alpha);
    return c;
}

Color Color::white(double white, double alpha) { return rgba(white, white, white, alpha); }

Color Color::patternImage(std::shared_ptr<Image> image) {
    // A null image leaves a plain opaque black, since only a set pointer makes a pattern.
    Color c = rgba(0, 0, 0, 1);
    c.pattern_ = std::move(image);
    return c;
}

Color Color::withAlpha(double alpha) const {
    Color c = *this;
    c.alpha_ = clampUnit(alpha);
    return c;
}

bool Color::operator==(const Color& other) const {
    // Once either side has a pattern, the red, green and blue values are ignored; a pattern never
    // equals a plain colour.
    if (pattern_ || other.pattern_) return pattern_ == other.pattern_ && alpha_ == other.alpha_;
    return red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ &&
           alpha_ == other.alpha_;
}

}  // namespace brontalzel::platform
