/*
 * Checks rectangle overlap, containment and insetting against results worked out by hand. Overlap
 * cases run through one table, while the other two tests state their expectations line by line.
 */
#include <gtest/gtest.h>

#include "platform/ui/Geometry.h"

namespace brontalzel::platform {
namespace {

struct IntersectCase {
    Rect a, b;
    bool intersects;
    Rect common;
};

TEST(GeometryTest, IntersectionNeedsCommonArea) {
    const IntersectCase cases[] = {
        {{0, 0, 100, 100}, {50, 50, 100, 100}, true, {50, 50, 50, 50}},
        {{0, 0, 100, 100}, {100, 0, 10, 10}, false, {}},   // edges touching only
        {{0, 0, 100, 100}, {10, 10, 0, 50}, false, {}},    // empty rectangle
        {{0, 0, 100, 100}, {-10, -10, 20, 20}, true, {0, 0, 10, 10}},
        {{0, 0, 100, 100}, {20, 20, 10, 10}, true, {20, 20, 10, 10}},
        {{100, 100, -50, -50}, {60, 60, 10, 10}, true, {60, 60, 10, 10}},  // negative size counts back
        {{0, 0, 320, 50}, {0, 600, 320, 50}, false, {}},
    };
    // Overlap is asked from both sides, because the answer must not depend on which rectangle is
    // the receiver. Pairs without overlap must yield a default Rect.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.intersects) << c.b.x() << "," << c.b.y();
        EXPECT_EQ(c.b.intersects(c.a), c.intersects);
        EXPECT_EQ(c.a.intersection(c.b), c.common);
    }
}

TEST(GeometryTest, ContainmentIncludesTheOriginEdgesOnly) {
    const Rect r(10, 10, 20, 20);
    EXPECT_TRUE(r.contains(Point{10, 10}));
    EXPECT_TRUE(r.contains(Point{29.5, 29.5}));
    // The far edge is 10 + 20 = 30 and counts as outside, so 30 fails where 29.5 passes.
    EXPECT_FALSE(r.contains(Point{30, 15}));
    EXPECT_FALSE(r.contains(Point{9.9, 15}));
    EXPECT_TRUE(r.contains(Rect(10, 10, 20, 20)));
    EXPECT_TRUE(r.contains(Rect(15, 15, 5, 5)));
    EXPECT_FALSE(r.contains(Rect(15, 15, 20, 5)));
}

TEST(GeometryTest, InsetThatSwallowsTheRectangleGivesZero) {
    EXPECT_EQ(Rect(0, 0, 100, 50).insetBy(10, 5), Rect(10, 5, 80, 40));
    // Taking 6 from both sides leaves 10 - 12 = -2, which must become the zero rectangle.
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(6, 0), Rect());
}

}  // namespace
}  // namespace brontalzel::platform
