/*
 * Checks the integer points and rectangles of the core geometry, mostly through tables of cases
 * whose expected values are written out by hand. A rectangle holds a position and a size and
 * covers half-open ranges, and a side of zero or less covers nothing. Several rows sit at the
 * limits of int, where adding a size to a position would overflow. Each test builds its own
 * values, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <utility>

#include "core/Geometry.h"

using namespace Orrin::Core;

namespace Orrin::Core {
// Readable failure messages.
void PrintTo(const C2DPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads have to stay in the
// namespace of the geometry types.
void PrintTo(const C2DRectangle& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace Orrin::Core

TEST(Point, ComparesAddsAndNegates) {
  C2DPoint p(3, -4);
  EXPECT_EQ(C2DPoint(0, 0), C2DPoint());
  // Each of these two points differs from p in one coordinate only, so a comparison that skipped x
  // or y would fail.
  EXPECT_NE(C2DPoint(3, 4), p);
  EXPECT_NE(C2DPoint(2, -4), p);
  p += C2DPoint(1, 10);
  EXPECT_EQ(C2DPoint(4, 6), p);
  p.Negate();
  EXPECT_EQ(C2DPoint(-4, -6), p);
}

TEST(Rectangle, IsBuiltFromPositionAndSizeOrFromTwoCorners) {
  EXPECT_EQ(C2DRectangle(1, 2, 3, 4), C2DRectangle(C2DPoint(1, 2), C2DPoint(3, 4)));
  // Both corners belong to the rectangle: equal corners give one pixel, and x from 2 to 6 gives a
  // width of 6 - 2 + 1 = 5.
  EXPECT_EQ(C2DRectangle(2, 3, 1, 1), C2DRectangle::FromCorners(C2DPoint(2, 3), C2DPoint(2, 3)));
  EXPECT_EQ(C2DRectangle(2, 3, 5, 8), C2DRectangle::FromCorners(C2DPoint(2, 3), C2DPoint(6, 10)));
}

TEST(Rectangle, ContainsItsLeftAndTopEdgesButNotItsRightAndBottomEdges) {
  struct Case {
    C2DRectangle rectangle;
    C2DPoint point;
    bool inside;
  };
  // The row of size -5, -5 is not normalized first: normalized it would cover -5 to -1 and hold
  // the point.
  const Case cases[] = {
      {{0, 0, 10, 10}, {0, 0}, true},
      {{0, 0, 10, 10}, {9, 9}, true},
      {{0, 0, 10, 10}, {10, 5}, false},
      {{0, 0, 10, 10}, {5, 10}, false},
      {{0, 0, 10, 10}, {-1, 5}, false},
      {{0, 0, 10, 10}, {5, -1}, false},
      {{0, 0, 0, 10}, {0, 0}, false},
      {{0, 0, -5, -5}, {-1, -1}, false},
      {{INT_MAX - 1, 0, 10, 1}, {INT_MAX, 0}, true}, // right edge beyond the int range
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.inside, c.rectangle.Contains(c.point))
        << testing::PrintToString(c.rectangle) << " " << testing::PrintToString(c.point);
}

TEST(Rectangle, IsEmptyWhenItCoversNoPixel) {
  // The size alone decides: one side of zero or less is enough, and a right edge past INT_MAX does
  // not make a rectangle empty.
  const std::pair<C2DRectangle, bool> cases[] = {
      {{0, 0, 1, 1}, false}, {{-5, -5, 3, 2}, false}, {{0, 0, 0, 10}, true},        {{0, 0, 10, 0}, true},
      {{0, 0, -1, 5}, true}, {{0, 0, 5, -1}, true},   {{INT_MAX, 0, 1, 1}, false}, {{}, true},
  };
  for (const auto& [rectangle, empty] : cases)
    EXPECT_EQ(empty, rectangle.IsEmpty()) << testing::PrintToString(rectangle);
}

TEST(Rectangle, NormalizeMakesTheSizePositiveOverTheSameArea) {
  // A negative side moves the origin: x 10 with width -4 becomes x 6 with width 4. INT_MIN has no
  // positive counterpart in int, so that width becomes INT_MAX.
  const C2DRectangle cases[][2] = {
      {{10, 10, -4, -6}, {6, 4, 4, 6}},
      {{10, 10, 4, -6}, {10, 4, 4, 6}},
      {{1, 2, 3, 4}, {1, 2, 3, 4}},
      {{INT_MIN, 0, INT_MIN, 1}, {INT_MIN, 0, INT_MAX, 1}}, // clamped, no overflow
  };
  for (const auto& c : cases) {
    C2DRectangle r = c[0];
    // Normalize both changes the rectangle and returns the result, so both are compared.
    EXPECT_EQ(c[1], r.Normalize()) << testing::PrintToString(c[0]);
    EXPECT_EQ(c[1], r);
  }
}

// The origin is the larger of the two, and the size runs to the nearer far edge, at least 0. In
// the last row that edge is INT_MIN + INT_MAX = -1, which from -10 leaves 9.
TEST(Rectangle, IntersectGivesTheCommonAreaNeverANegativeSize) {
  // rectangle, other, intersection
  const C2DRectangle cases[][3] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {20, 0, 5, 5}, {20, 0, 0, 5}},    // disjoint: zero width at the larger origin
      {{0, 0, 10, 10}, {0, 20, 5, 5}, {0, 20, 5, 0}},    // disjoint below
      {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},    // touching at the right edge: nothing shared
      {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},      // contained
      {{2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},      // containing
      {{0, 0, -5, 10}, {-10, 0, 20, 10}, {0, 0, 0, 10}}, // a negative width covers nothing
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-10, -10, INT_MAX, INT_MAX}, {-10, -10, 9, 9}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c[2], c[0].Intersect(c[1]))
        << testing::PrintToString(c[0]) << " and " << testing::PrintToString(c[1]);
}

// The other rectangle must span a full side and reach over one end. In the first row it ends at y
// -5 + 8 = 3, leaving height 7. A covered rectangle may end with a negative height (10 - 11 = -1),
// so test the result with IsEmpty, not against zero.
TEST(Rectangle, SubtractCutsAnEndOnlyWhenTheRestIsOneRectangle) {
  // rectangle, other, result
  const C2DRectangle cases[][3] = {
      {{0, 0, 10, 10}, {-5, -5, 20, 8}, {0, 3, 10, 7}},    // top cut
      {{0, 0, 10, 10}, {0, 7, 10, 5}, {0, 0, 10, 7}},      // bottom cut
      {{0, 0, 10, 10}, {-2, 0, 5, 10}, {3, 0, 7, 10}},     // left cut
      {{0, 0, 10, 10}, {6, -1, 10, 20}, {0, 0, 6, 10}},    // right cut
      {{0, 0, 10, 10}, {3, 3, 2, 2}, {0, 0, 10, 10}},      // in the middle
      {{0, 0, 10, 10}, {0, 4, 10, 2}, {0, 0, 10, 10}},     // a band across the middle
      {{0, 0, 10, 10}, {4, 0, 2, 10}, {0, 0, 10, 10}},     // a band down the middle
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 10, 10}},    // a corner
      {{0, 0, 10, 10}, {0, -10, 10, 5}, {0, 0, 10, 10}},   // above, not touching
      {{0, 0, 10, 10}, {0, 20, 10, 5}, {0, 0, 10, 10}},    // below, not touching
      {{0, 0, 10, 10}, {20, 0, 5, 10}, {0, 0, 10, 10}},    // right, not touching
      {{0, 0, 10, 10}, {0, 10, 10, 5}, {0, 0, 10, 10}},    // touching the bottom edge only
      {{0, 0, 10, 10}, {-1, -1, 12, 12}, {0, 11, 10, -1}}, // covered: covers nothing afterwards
      {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 10, 10, 0}},    // exactly covered
  };
  for (const auto& c : cases) {
    // Subtract works in place, so each row's rectangle is copied first.
    C2DRectangle r = c[0];
    r.Subtract(c[1]);
    EXPECT_EQ(c[2], r) << testing::PrintToString(c[0]) << " minus " << testing::PrintToString(c[1]);
  }
}
