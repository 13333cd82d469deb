#pragma once

// Plain geometry values in points, as every view and screen uses them.

namespace brontalzel::platform {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    static Rect zero() { return {}; }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // Edges of the rectangle made standard (a negative size counts from the other side).
    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    Point center() const { return {midX(), midY()}; }

    Rect standardized() const;
    bool isEmpty() const;
    // Overlap with a non-zero area; edges that only touch do not intersect.
    bool intersects(const Rect& other) const;
    // The common part, or the zero rectangle when there is none.
    Rect intersection(const Rect& other) const;
    // Inclusive of the left/top edges, exclusive of the right/bottom ones.
    bool contains(Point p) const;
    // The other rectangle lies wholly inside this one (edges included).
    bool contains(const Rect& other) const;
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    Rect insetBy(double dx, double dy) const;

    bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

}  // namespace brontalzel::platform
