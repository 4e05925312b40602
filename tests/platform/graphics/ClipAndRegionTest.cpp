// Regions, the clip region of device contexts and their origins and colours.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "GdiTestSupport.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

// Drives regions and device context clips through the GDI-style calls and compares return kinds,
// bounding boxes and point tests with values worked out by hand. The region tests need no device
// context; they build regions, combine or move them, and read them back through BoxOf or
// GetRgnBox. The clip tests run on the context of a CSectionDC, whose bitmap bounds the clip, and
// move between logical coordinates (boxes and rectangles) and device coordinates (regions). Each
// test creates and deletes its own regions, so no state passes between tests, but within a test
// each expectation builds on the calls before it.
bool operator==(const SRect& a, const SRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Drops the kind that GetRgnBox returns, so a check that must tell an empty, simple or complex
// region apart calls GetRgnBox itself.
SRect BoxOf(HRGN region) {
  SRect box;
  GetRgnBox(region, &box);
  return box;
}

TEST(Regions, RectanglesAndTheirCombinations) {
  const HRGN a = CreateRectRgn(10, 20, 40, 60);
  EXPECT_TRUE(BoxOf(a) == (SRect{10, 20, 40, 60}));
  // The region is moved in place: (10, 20, 40, 60) becomes (0, 0, 30, 40), and the combinations
  // below are worked out from that position.
  EXPECT_EQ(OffsetRgn(a, -10, -20), kSimpleRegion);
  EXPECT_TRUE(BoxOf(a) == (SRect{0, 0, 30, 40}));
  const HRGN b = CreateRectRgn(20, 30, 50, 50);
  const HRGN result = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetRgnBox(result, nullptr), kRegionError);
  SRect box;
  EXPECT_EQ(GetRgnBox(result, &box), kNullRegion);
  EXPECT_EQ(CombineRgn(result, a, b, kRgnAnd), kSimpleRegion);
  EXPECT_TRUE(BoxOf(result) == (SRect{20, 30, 30, 40}));
  // The union of (0, 0, 30, 40) and (20, 30, 50, 50) is not a rectangle, so its box covers more
  // than the region: (45, 5) lies in the box but in neither operand.
  EXPECT_EQ(CombineRgn(result, a, b, kRgnOr), kComplexRegion);
  EXPECT_TRUE(BoxOf(result) == (SRect{0, 0, 50, 50}));
  EXPECT_TRUE(PtInRegion(result, 45, 35));
  EXPECT_FALSE(PtInRegion(result, 45, 5));
  EXPECT_EQ(CombineRgn(result, a, b, kRgnDiff), kComplexRegion);
  EXPECT_FALSE(PtInRegion(result, 25, 35));
  EXPECT_TRUE(PtInRegion(result, 5, 35));
  EXPECT_EQ(CombineRgn(result, a, b, kRgnXor), kComplexRegion);
  EXPECT_FALSE(PtInRegion(result, 25, 35));
  EXPECT_TRUE(PtInRegion(result, 45, 35));
  // With no buffer the call only counts. The bands are rows 0 to 29 with one rectangle, rows 30 to
  // 39 with two (columns 0 to 19 and 30 to 49) and rows 40 to 49 with one, which makes 4.
  EXPECT_EQ(GetRegionRects(result, nullptr, 0), 4);
  EXPECT_EQ(CombineRgn(result, a, nullptr, kRgnCopy), kSimpleRegion);
  EXPECT_TRUE(EqualRgn(result, a));
  EXPECT_EQ(CombineRgn(result, a, b, 9), kRegionError);
  // No overlap: empty.
  SetRectRgn(b, 100, 100, 110, 110);
  EXPECT_EQ(CombineRgn(result, a, b, kRgnAnd), kNullRegion);
  EXPECT_TRUE(BoxOf(result) == (SRect{0, 0, 0, 0}));
  const SRect inside{5, 5, 6, 6};
  EXPECT_TRUE(RectInRegion(a, &inside));
  SRect rects[2];
  // The return value is the number of rectangles the region has, not the room in the buffer: 1,
  // although there is space for 2.
  EXPECT_EQ(GetRegionRects(a, rects, 2), 1);
  EXPECT_TRUE(rects[0] == (SRect{0, 0, 30, 40}));
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(result);
}

TEST(Regions, CombiningIntoAnOperandGivesWhatCombiningIntoAnotherRegionGives) {
  struct SCase {
    int mode;
    bool intoSecond; // the result replaces the second operand instead of the first
    bool sameOperands;
  };
  for (const SCase c : {SCase{kRgnAnd, false, false}, SCase{kRgnOr, false, false}, SCase{kRgnDiff, false, false},
                        SCase{kRgnXor, false, false}, SCase{kRgnOr, true, false}, SCase{kRgnDiff, true, false},
                        SCase{kRgnOr, false, true}, SCase{kRgnXor, false, true}, SCase{kRgnDiff, false, true},
                        SCase{kRgnCopy, false, false}, SCase{9, false, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.intoSecond ? ", into the second" : "")
                                    << (c.sameOperands ? ", one region twice" : ""));
    // Two overlapping parts, so that the operands are complex regions.
    const HRGN a = CreateRectRgn(0, 0, 30, 40);
    const HRGN part = CreateRectRgn(50, 10, 70, 20);
    CombineRgn(a, a, part, kRgnOr);
    // With sameOperands both names hold one handle, which is why b is deleted below only when it
    // is a region of its own.
    const HRGN b = c.sameOperands ? a : CreateRectRgn(20, 30, 60, 50);
    const HRGN expected = CreateRectRgn(0, 0, 0, 0);
    const HRGN before = CreateRectRgn(0, 0, 0, 0);
    // The reference result has to be computed before the target is written, because the target is
    // one of the operands and its old contents are gone afterwards.
    const int expectedKind = CombineRgn(expected, a, b, c.mode);
    const HRGN target = c.intoSecond ? b : a;
    CombineRgn(before, target, nullptr, kRgnCopy);
    EXPECT_EQ(CombineRgn(target, a, b, c.mode), expectedKind);
    // A mode that is not one leaves the region as it was.
    EXPECT_TRUE(EqualRgn(target, expectedKind == kRegionError ? before : expected));
    for (const HRGN region : {a, part, expected, before})
      DeleteObject(region);
    if (!c.sameOperands)
      DeleteObject(b);
  }
}

TEST(Regions, ARegionSetFromAListOfRectanglesIsTheirUnion) {
  // Overlapping, touching, empty, inverted and far-out rectangles, against
  // the same rectangles added one union at a time.
  const std::vector<SRect> rects{{0, 0, 30, 40},   {20, 30, 60, 50},     {60, 30, 70, 50}, {5, 5, 5, 90},
                                 {80, 10, 75, 0},  {INT_MIN, 100, -5, 101}, {100, 100, INT_MAX, 102}};
  const HRGN expected = CreateRectRgn(0, 0, 0, 0);
  for (const SRect& r : rects) {
    // CreateRectRgn takes corners in any order, so the inverted (80, 10, 75, 0) counts as (75, 0,
    // 80, 10), and SetRectListRgn has to read it the same way for the two regions to be equal.
    const HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(expected, expected, part, kRgnOr);
    DeleteObject(part);
  }
  const HRGN region = CreateRectRgn(1, 1, 2, 2);
  ASSERT_TRUE(SetRectListRgn(region, rects.data(), int(rects.size())));
  EXPECT_TRUE(EqualRgn(region, expected));
  SRect box;
  EXPECT_EQ(GetRgnBox(region, &box), kComplexRegion);
  // INT_MIN and INT_MAX are cut to -2^29 and 2^29; the top 0 comes from the first rectangle and
  // the bottom 102 from the last.
  EXPECT_TRUE(box == (SRect{-(1 << 29), 0, 1 << 29, 102}));
  // Nothing: empty.
  ASSERT_TRUE(SetRectListRgn(region, nullptr, 0));
  EXPECT_EQ(GetRgnBox(region, &box), kNullRegion);
  // Refused: no rectangles for a count, or no region.
  EXPECT_FALSE(SetRectListRgn(region, nullptr, 2));
  EXPECT_FALSE(SetRectListRgn(nullptr, rects.data(), 1));
  DeleteObject(region);
  DeleteObject(expected);
}

TEST(Regions, ExtremeCoordinatesAreLimited) {
  // Regions reach +-2^29; what is pushed beyond is cut off.
  const HRGN region = CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_TRUE(BoxOf(region) == (SRect{-(1 << 29), -(1 << 29), 1 << 29, 1 << 29}));
  // Both sides move by 2^28, but only the left one has room: -2^29 + 2^28 is -2^28, while the
  // right side would pass 2^29 and stays there.
  EXPECT_EQ(OffsetRgn(region, 1 << 28, 0), kSimpleRegion);
  EXPECT_TRUE(BoxOf(region) == (SRect{-(1 << 28), -(1 << 29), 1 << 29, 1 << 29}));
  EXPECT_EQ(OffsetRgn(region, INT_MAX, INT_MIN), kNullRegion);
  SetRectRgn(region, 40, 30, 10, 20); // corners in any order
  EXPECT_TRUE(BoxOf(region) == (SRect{10, 20, 40, 30}));
  DeleteObject(region);
}

TEST(Clip, TheClipNeverExceedsTheBitmap) {
  CSectionDC section(32, 20, 10);
  const HDC dc = section.DC();
  SRect box;
  EXPECT_EQ(GetClipBox(dc, &box), kSimpleRegion);
  EXPECT_TRUE(box == (SRect{0, 0, 20, 10}));
  const HRGN big = CreateRectRgn(-100, -100, 100, 100);
  SelectClipRgn(dc, big);
  GetClipBox(dc, &box);
  EXPECT_TRUE(box == (SRect{0, 0, 20, 10}));
  const HRGN copy = CreateRectRgn(0, 0, 0, 0);
  // The return value tells whether a clip was selected: 1 here, and 0 once SelectClipRgn(dc,
  // nullptr) has removed it. The copy is already cut to the bitmap.
  EXPECT_EQ(GetClipRgn(dc, copy), 1);
  EXPECT_TRUE(BoxOf(copy) == (SRect{0, 0, 20, 10}));
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetClipRgn(dc, copy), 0);
  // A smaller bitmap selected afterwards narrows the clip too.
  SetRectRgn(big, 5, 5, 15, 8);
  SelectClipRgn(dc, big);
  SBitmapInfo info;
  info.header = {8, 6, 1, 32};
  const HBITMAP small = CreateDIBSection(nullptr, &info, kDibRgbColors, nullptr, nullptr, 0);
  // The earlier bitmap is kept so that it can be selected again before the small one is deleted.
  const HGDIOBJ previous = SelectObject(dc, small);
  GetClipBox(dc, &box);
  // The selected region (5, 5, 15, 8) meets the 8 x 6 bitmap in (5, 5, 8, 6).
  EXPECT_TRUE(box == (SRect{5, 5, 8, 6}));
  SelectObject(dc, previous);
  DeleteObject(small);
  DeleteObject(big);
  DeleteObject(copy);
}

TEST(Clip, OriginsShiftTheClipBoxAndLogicalRectangles) {
  CSectionDC section(32, 40, 30);
  const HDC dc = section.DC();
  SPoint previous;
  EXPECT_TRUE(OffsetViewportOrgEx(dc, 10, 20, &previous));
  EXPECT_EQ(previous.x, 0);
  SPoint origin;
  GetViewportOrgEx(dc, &origin);
  EXPECT_EQ(origin.x, 10);
  EXPECT_EQ(origin.y, 20);
  SRect box;
  GetClipBox(dc, &box);
  // The box is given in logical coordinates, so the device box (0, 0, 40, 30) less the origin (10,
  // 20) gives (-10, -20, 30, 10).
  EXPECT_TRUE(box == (SRect{-10, -20, 30, 10}));
  // Rectangles in logical coordinates, regions in device coordinates.
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 5, 5), kSimpleRegion);
  GetClipBox(dc, &box);
  EXPECT_TRUE(box == (SRect{0, 0, 5, 5}));
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  GetClipRgn(dc, region);
  EXPECT_TRUE(BoxOf(region) == (SRect{10, 20, 15, 25}));
  SetRectRgn(region, 12, 22, 30, 30);
  EXPECT_EQ(ExtSelectClipRgn(dc, region, kRgnAnd), kSimpleRegion);
  GetClipBox(dc, &box);
  // In device coordinates (10, 20, 15, 25) and (12, 22, 30, 30) share (12, 22, 15, 25); less the
  // origin that is (2, 2, 5, 5).
  EXPECT_TRUE(box == (SRect{2, 2, 5, 5}));
  SetRectRgn(region, 0, 0, 1, 1);
  EXPECT_EQ(ExtSelectClipRgn(dc, region, kRgnOr), kComplexRegion);
  // A null region has a meaning for kRgnCopy only, where it takes the clip back to the whole
  // bitmap.
  EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, kRgnAnd), kRegionError);
  EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, kRgnCopy), kSimpleRegion);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  EXPECT_EQ(IntersectClipRect(dc, 50, 50, 60, 60), kNullRegion);
  GetClipBox(dc, &box);
  EXPECT_TRUE(box == (SRect{0, 0, 0, 0}));
  DeleteObject(region);
}

TEST(Clip, SaveAndRestoreByLevel) {
  CSectionDC section(32, 40, 30);
  const HDC dc = section.DC();
  SRect box;
  // SaveDC returns the level it has just saved, counted from 1. Level 1 holds the defaults that
  // the last checks come back to.
  EXPECT_EQ(SaveDC(dc), 1);
  OffsetViewportOrgEx(dc, 3, 4, nullptr);
  IntersectClipRect(dc, 0, 0, 10, 10);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, kTransparent);
  SetStretchBltMode(dc, kHalftone);
  EXPECT_EQ(SaveDC(dc), 2);
  OffsetViewportOrgEx(dc, 1, 1, nullptr);
  IntersectClipRect(dc, 0, 0, 2, 2);
  SetBkColor(dc, RGB(9, 9, 9));
  EXPECT_EQ(SaveDC(dc), 3);
  // Back to level 2: the state saved there, and level 3 is dropped.
  EXPECT_TRUE(RestoreDC(dc, 2));
  SPoint origin;
  GetViewportOrgEx(dc, &origin);
  EXPECT_EQ(origin.x, 3);
  GetClipBox(dc, &box);
  EXPECT_TRUE(box == (SRect{0, 0, 10, 10}));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  // Restoring a level uses it up. Only level 1 is left now, so 2 and -2 reach past what is saved,
  // and 0 names no level.
  EXPECT_FALSE(RestoreDC(dc, 2));
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_FALSE(RestoreDC(dc, -2));
  EXPECT_TRUE(RestoreDC(dc, -1));
  GetClipBox(dc, &box);
  EXPECT_TRUE(box == (SRect{0, 0, 40, 30}));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkMode(dc), kOpaque);
  EXPECT_EQ(GetStretchBltMode(dc), kBlackOnWhite);
  EXPECT_FALSE(RestoreDC(dc, -1));
}

TEST(Clip, ColoursAndModes) {
  CSectionDC section(32, 4, 4);
  const HDC dc = section.DC();
  EXPECT_EQ(SetTextColor(dc, RGB(10, 20, 30)), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(dc), RGB(10, 20, 30));
  EXPECT_EQ(SetBkColor(dc, 0xFF123456), RGB(255, 255, 255));
  EXPECT_EQ(GetBkColor(dc), 0x00123456u); // only the colour bytes are kept
  EXPECT_EQ(SetBkMode(dc, kTransparent), kOpaque);
  // A refused mode returns 0 instead of the previous one, and the mode set before stays in force.
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  EXPECT_EQ(GetBkMode(dc), kTransparent);
  EXPECT_EQ(SetStretchBltMode(dc, kHalftone), kBlackOnWhite);
  EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
}

} // namespace
