/*
 * Checks the value types CRect, CPoint and CSize on their own, without a device context. A table
 * drives intersection and union through both the member functions and the operators, and the
 * remaining tests follow single rectangles through hit testing, normalising, moving and resizing.
 * Edges are half-open throughout, and a rectangle with top below bottom counts as empty until it
 * is normalised.
 */
#include <gtest/gtest.h>

#include "platform/base/Geometry.h"

namespace {

struct SetCase {
    const char* name;
    RECT a, b;
    BOOL intersects;
    RECT intersection;  // all zero when they do not overlap
    // An empty operand adds nothing, so the union is then the other rectangle unchanged.
    RECT unionRect;
};

// The rectangle rules of the set operations: right and bottom edges are outside, empty and
// upside-down (y-up) rectangles cover nothing.
const SetCase kSetCases[] = {
    {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, TRUE, {5, 5, 10, 10}, {0, 0, 20, 20}},
    {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, {0, 0, 10, 10}},
    {"touching edges", {0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},
    {"disjoint", {0, 0, 10, 10}, {30, 30, 40, 40}, FALSE, {0, 0, 0, 0}, {0, 0, 40, 40}},
    {"empty operand", {0, 0, 10, 10}, {5, 5, 5, 20}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
    {"y-up operand", {0, 0, 10, 10}, {2, 8, 6, 2}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
};

TEST(GeometryTest, IntersectAndUnionFollowTheRectangleRules) {
    for (const SetCase& c : kSetCases) {
        SCOPED_TRACE(c.name);
        // IntersectRect writes its result here even when it returns FALSE, and the result must
        // then be all zero.
        CRect r;
        EXPECT_EQ(r.IntersectRect(&c.a, &c.b), c.intersects);
        EXPECT_EQ(r, CRect(c.intersection));
        EXPECT_EQ(CRect(c.a) & c.b, CRect(c.intersection));
        EXPECT_EQ(CRect(c.a) | c.b, CRect(c.unionRect));
    }
    CRect none;
    const RECT empty{3, 3, 3, 3};
    // With both operands empty the result is set to all zero; the position (3,3) is not kept.
    EXPECT_FALSE(none.UnionRect(&empty, &empty));
    EXPECT_TRUE(none.IsRectNull());
}

TEST(GeometryTest, PointsOnTheRightAndBottomEdgeAreOutside) {
    const CRect r(10, 20, 30, 40);
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_TRUE(r.PtInRect(CPoint(29, 39)));
    EXPECT_FALSE(r.PtInRect(CPoint(30, 39)));
    EXPECT_FALSE(r.PtInRect(CPoint(29, 40)));
    // A printout rectangle (y upward) holds no point until it is normalised.
    CRect up(140, -140, 1840, -240);
    EXPECT_EQ(up.Height(), -100);
    EXPECT_TRUE(up.IsRectEmpty());
    EXPECT_FALSE(up.PtInRect(CPoint(500, -200)));
    // Swaps top and bottom because -140 is greater than -240; left and right are already in order.
    up.NormalizeRect();
    EXPECT_EQ(up, CRect(140, -240, 1840, -140));
    EXPECT_TRUE(up.PtInRect(CPoint(500, -200)));
}

TEST(GeometryTest, MovingGrowingAndMeasuring) {
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.Size(), CSize(100, 50));
    EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
    EXPECT_EQ(r.BottomRight(), CPoint(110, 70));
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));

    r.OffsetRect(5, -5);
    EXPECT_EQ(r, CRect(15, 15, 115, 65));
    r.InflateRect(2, 3);
    EXPECT_EQ(r, CRect(13, 12, 117, 68));
    // The four values apply to left, top, right and bottom in turn: 13+1, 12+2, 117-3, 68-4.
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(14, 14, 114, 64));
    // Adding a point or subtracting a size shifts the whole rectangle, and r itself stays as it
    // was.
    EXPECT_EQ(r + CPoint(1, 1), CRect(15, 15, 115, 65));
    EXPECT_EQ(r - CSize(4, 4), CRect(10, 10, 110, 60));
    const RECT margin{1, 1, 1, 1};
    // A pointer to a RECT is taken as margins, not as an offset: + moves each edge outward and -
    // moves it inward.
    EXPECT_EQ(r + &margin, CRect(13, 13, 115, 65));
    EXPECT_EQ(r - &margin, CRect(15, 15, 113, 63));

    r.SetRectEmpty();
    EXPECT_TRUE(r.IsRectNull());
    EXPECT_TRUE(r.IsRectEmpty());

    EXPECT_EQ(CPoint(7, 9) - CPoint(2, 4), CSize(5, 5));
    EXPECT_EQ(CPoint(7, 9) + CSize(1, 1), CPoint(8, 10));
    EXPECT_EQ(-CSize(3, -4), CSize(-3, 4));
    EXPECT_NE(CRect(0, 0, 1, 1), CRect(0, 0, 1, 2));
}

}  // namespace
