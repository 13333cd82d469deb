/*
 * Computes edges, overlap, containment and insets for rectangles whose width or height may be
 * negative. The other operations work from the four edge methods, so they need no sign handling of
 * their own.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>

namespace brontalzel::platform {

// With x 10 and width -4 the edges are 6 and 10.
double Rect::minX() const { return std::min(origin.x, origin.x + size.width); }
double Rect::maxX() const { return std::max(origin.x, origin.x + size.width); }
double Rect::minY() const { return std::min(origin.y, origin.y + size.height); }
double Rect::maxY() const { return std::max(origin.y, origin.y + size.height); }

Rect Rect::standardized() const {
    return {minX(), minY(), maxX() - minX(), maxY() - minY()};
}

// Tests for zero only; a negative size still covers an area.
bool Rect::isEmpty() const { return size.width == 0 || size.height == 0; }

bool Rect::intersects(const Rect& other) const {
    if (isEmpty() || other.isEmpty()) return false;
    return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() &&
           other.minY() < maxY();
}

Rect Rect::intersection(const Rect& other) const {
    // Without this, rectangles that lie apart would give a negative width or height below.
    if (!intersects(other)) return {};
    const double left = std::max(minX(), other.minX());
    const double top = std::max(minY(), other.minY());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::min(maxY(), other.maxY());
    return {left, top, right - left, bottom - top};
}

bool Rect::contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

// Negative amounts enlarge the rectangle. A width of 10 inset by 6 would become -2 and gives the
// zero rectangle, while an inset of 5 keeps a zero-width one.
Rect Rect::insetBy(double dx, double dy) const {
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    if (r.size.width < 0 || r.size.height < 0) return {};
    return r;
}

}  // namespace brontalzel::platform
