// Lines, rectangles, fills and pixels against small golden pictures.

#include <gtest/gtest.h>

#include <climits>

#include "GdiTestSupport.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

// Untouched pixels of a new 32-bit section, and the opaque colours drawn.
const TLegend kLegend = {
    {'.', 0x00000000}, {'K', 0xFF000000}, {'W', 0xFFFFFFFF}, {'R', 0xFFFF0000},
    {'G', 0xFF00FF00}, {'B', 0xFF0000FF}, {'Y', 0xFFFFFF00},
};

// Captures the section once, hands that picture to SaveToLook and then compares it with the golden
// of the same name, so the picture is saved whether or not it matches. CompareWithTextGolden gives
// an empty string for a match, and any other text shows up in the failed expectation. The golden
// can hold only colours that have a letter in kLegend.
void ExpectGolden(const std::string& name, const CSectionDC& section) {
  const SPicture picture = section.Capture();
  SaveToLook("drawing_" + name, picture);
  EXPECT_EQ(CompareWithTextGolden("platform/graphics/" + name, picture, kLegend), "");
}

TEST(Drawing, LinesLeaveOutTheirEndPoint) {
  CSectionDC section(32, 12, 9);
  const HDC dc = section.DC();
  MoveToEx(dc, 1, 1, nullptr);
  LineTo(dc, 10, 1); // row 1, columns 1 to 9
  // LineTo moves the current position to its end point, so this line starts at (10, 1), the very
  // pixel the line before left out, and the corner is closed.
  LineTo(dc, 10, 6); // column 10, rows 1 to 5
  MoveToEx(dc, 1, 3, nullptr);
  LineTo(dc, 5, 7); // a diagonal, (1, 3) to (4, 6)
  MoveToEx(dc, 8, 8, nullptr);
  LineTo(dc, 2, 6); // leftwards and shallow
  MoveToEx(dc, 6, 4, nullptr);
  LineTo(dc, 6, 4); // no length: nothing
  SPoint position;
  // MoveToEx hands back the position from before the move, which is how the test reads where the
  // line without length ended.
  MoveToEx(dc, 0, 0, &position);
  EXPECT_EQ(position.x, 6);
  EXPECT_EQ(position.y, 4);
  ExpectGolden("lines", section);
}

// Each direction leaves out its own end point, so SetPixel adds it in the default pen's black
// before the pictures are compared. What remains to differ is the rounding: from (2, 2) to (12, 7)
// the line falls half a row per column, so every second column lies midway between two rows, and
// both directions must choose the same one.
TEST(Drawing, AReversedLineSetsTheSamePixelsButItsEnds) {
  CSectionDC forwards(32, 20, 20), backwards(32, 20, 20);
  for (const auto& [x0, y0, x1, y1] : {std::tuple{1, 2, 17, 9}, std::tuple{3, 1, 9, 18}, std::tuple{2, 2, 12, 7},
                                       std::tuple{15, 3, 4, 16}}) {
    MoveToEx(forwards.DC(), x0, y0, nullptr);
    LineTo(forwards.DC(), x1, y1);
    SetPixel(forwards.DC(), x1, y1, RGB(0, 0, 0));
    MoveToEx(backwards.DC(), x1, y1, nullptr);
    LineTo(backwards.DC(), x0, y0);
    SetPixel(backwards.DC(), x0, y0, RGB(0, 0, 0));
  }
  EXPECT_EQ(forwards.Capture().pixels, backwards.Capture().pixels);
}

TEST(Drawing, PolylinesDrawEachVertexOnceAndLeaveOutTheLast) {
  CSectionDC section(32, 10, 8);
  CSelected pen(section.DC(), CreatePen(kPsSolid, 1, RGB(255, 0, 0)));
  // The path stops at (1, 2), just below its start. As the last vertex is left out, that pixel
  // stays untouched and the outline keeps a gap of one pixel.
  const SPoint points[] = {{1, 1}, {8, 1}, {8, 6}, {1, 6}, {1, 2}};
  EXPECT_TRUE(Polyline(section.DC(), points, 5));
  // A single point makes no line, and the call reports failure.
  EXPECT_FALSE(Polyline(section.DC(), points, 1));
  ExpectGolden("polyline", section);
}

TEST(Drawing, RectanglesExcludeTheirRightAndBottomEdges) {
  CSectionDC section(32, 14, 12);
  const HDC dc = section.DC();
  {
    CSelected pen(dc, CreatePen(kPsSolid, 1, RGB(255, 0, 0)));
    CSelected brush(dc, CreateSolidBrush(RGB(0, 0, 255)));
    Rectangle(dc, 1, 1, 7, 6); // outline columns 1 to 6, rows 1 to 5
    SelectObject(dc, GetStockObject(kNullBrush));
    Rectangle(dc, 8, 1, 13, 4); // outline only
    SelectObject(dc, GetStockObject(kNullPen));
    SelectObject(dc, GetStockObject(kWhiteBrush));
    Rectangle(dc, 8, 5, 12, 7); // brush only: columns 8 to 11, rows 5 and 6
    Rectangle(dc, 3, 7, 3, 10); // no width: nothing
  }
  const SRect fill{1, 8, 5, 11}; // columns 1 to 4, rows 8 to 10
  EXPECT_EQ(FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(kBlackBrush))), 1);
  // FillRect does not put corners in order as CreateRectRgn does, so right before left means an
  // empty rectangle.
  const SRect inverted{12, 11, 9, 8};
  FillRect(dc, &inverted, static_cast<HBRUSH>(GetStockObject(kBlackBrush))); // empty: nothing
  {
    CSelected pen(dc, CreatePen(kPsSolid, 1, RGB(0, 255, 0)));
    Rectangle(dc, 7, 9, 8, 12);  // one column wide: rows 9 to 11
    Rectangle(dc, 9, 10, 13, 11); // one row high: columns 9 to 12
  }
  ExpectGolden("rectangles", section);
}

TEST(Drawing, ThePenStylesWithTransparentAndOpaqueGaps) {
  CSectionDC section(32, 64, 11);
  const HDC dc = section.DC();
  SetBkColor(dc, RGB(255, 255, 0));
  // Counts on the style constants following one another. Each style takes two rows, transparent
  // gaps above opaque ones: style 3 is drawn in rows 6 and 7. Opaque gaps take the yellow
  // background colour, transparent ones leave the pixels untouched.
  for (int style = kPsSolid; style <= kPsDashDotDot; ++style) {
    CSelected pen(dc, CreatePen(style, 1, RGB(0, 0, 0)));
    SetBkMode(dc, kTransparent);
    MoveToEx(dc, 1, 2 * style, nullptr);
    LineTo(dc, 63, 2 * style);
    SetBkMode(dc, kOpaque);
    MoveToEx(dc, 1, 2 * style + 1, nullptr);
    LineTo(dc, 63, 2 * style + 1);
  }
  {
    // The pattern goes on across the lines of a polyline and of LineTo calls.
    CSelected pen(dc, CreatePen(kPsDot, 1, RGB(255, 0, 0)));
    // The loop above leaves the mode opaque, so it has to be set back for the gaps to stay
    // untouched.
    SetBkMode(dc, kTransparent);
    MoveToEx(dc, 0, 10, nullptr);
    for (int x = 2; x <= 16; x += 2)
      LineTo(dc, x, 10);
    // Four lines of two pixels and one of eight cover columns 20 to 35, so the pattern has to be
    // carried over several vertices in a single call.
    const SPoint points[] = {{20, 10}, {22, 10}, {24, 10}, {26, 10}, {28, 10}, {36, 10}};
    Polyline(dc, points, 6);
  }
  ExpectGolden("pen_styles", section);
}

TEST(Drawing, StyledRectangleOutlines) {
  CSectionDC section(32, 24, 10);
  CSelected pen(section.DC(), CreatePen(kPsDot, 1, RGB(0, 0, 255)));
  SelectObject(section.DC(), GetStockObject(kNullBrush));
  SetBkMode(section.DC(), kTransparent);
  Rectangle(section.DC(), 1, 1, 23, 9);
  ExpectGolden("styled_rectangle", section);
}

TEST(Drawing, WidePensAreSolidSquaresAlongTheLine) {
  CSectionDC section(32, 16, 12);
  // GDI's dash styles hold only for pens one pixel wide, so this one draws without gaps. Gaps
  // would come out white, as background mode and colour are at their defaults.
  CSelected pen(section.DC(), CreatePen(kPsDash, 3, RGB(0, 0, 255)));
  MoveToEx(section.DC(), 2, 2, nullptr);
  LineTo(section.DC(), 13, 2);
  MoveToEx(section.DC(), 2, 6, nullptr);
  LineTo(section.DC(), 9, 10);
  ExpectGolden("wide_pen", section);
}

TEST(Drawing, ClippingWithOrigins) {
  CSectionDC section(32, 16, 12);
  const HDC dc = section.DC();
  OffsetViewportOrgEx(dc, 5, 3, nullptr);
  IntersectClipRect(dc, -2, 0, 6, 5); // device columns 3 to 10, rows 3 to 7
  const SRect everything{-100, -100, 100, 100};
  FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(kWhiteBrush)));
  CSelected pen(dc, CreatePen(kPsSolid, 1, RGB(255, 0, 0)));
  // With the origin at (5, 3) this runs from device (0, 0) towards (16, 12), so it enters and
  // leaves the clip on its way.
  MoveToEx(dc, -5, -3, nullptr);
  LineTo(dc, 11, 9); // the diagonal through the clip box
  SetPixel(dc, 0, 0, RGB(0, 255, 0));
  // Logical column 6 is device column 11, and the clip ends with column 10. A pixel outside the
  // clip can be neither set nor read, although it lies inside the bitmap.
  EXPECT_EQ(SetPixel(dc, 6, 0, RGB(0, 255, 0)), kClrInvalid); // one column past the clip
  EXPECT_EQ(GetPixel(dc, 6, 0), kClrInvalid);
  // Cuts device columns 6 and 7, rows 4 and 5 out of the clip. The black fill below covers the
  // rest of the clip, so the earlier drawing survives only in that hole.
  ExcludeClipRect(dc, 1, 1, 3, 3);
  FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(kBlackBrush)));
  ExpectGolden("clipping", section);
}

TEST(Drawing, NestedSaveAndRestore) {
  CSectionDC section(32, 12, 10);
  const HDC dc = section.DC();
  // The rectangle is larger than the bitmap under every origin used here, so what a fill colours
  // is exactly the current clip.
  const auto fill = [&](COLORREF color) {
    const SRect all{-50, -50, 50, 50};
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  };
  const int first = SaveDC(dc);
  // Comes before the origin is moved, so these logical coordinates are device coordinates too.
  IntersectClipRect(dc, 1, 1, 11, 9);
  OffsetViewportOrgEx(dc, 1, 1, nullptr);
  const HPEN red = CreatePen(kPsSolid, 1, RGB(255, 0, 0));
  SelectObject(dc, red);
  const int second = SaveDC(dc);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  IntersectClipRect(dc, 2, 2, 6, 6); // device (3, 3) to (7, 7)
  SelectObject(dc, GetStockObject(kWhitePen));
  fill(RGB(0, 0, 255));
  EXPECT_TRUE(RestoreDC(dc, -1));
  // The clip of the first level (device columns 1 to 10) and the red pen are
  // back.
  MoveToEx(dc, -5, 7, nullptr);
  LineTo(dc, 20, 7); // device row 8
  // Puts the default pen back in the context, so the red one is no longer selected when it is
  // deleted below.
  RestoreDC(dc, first);
  EXPECT_FALSE(RestoreDC(dc, 1)); // nothing saved any more
  SPoint origin;
  GetViewportOrgEx(dc, &origin);
  EXPECT_EQ(origin.x, 0);
  MoveToEx(dc, 0, 0, nullptr);
  // Row 0 lies outside the clip of the first level, so this line shows only if that clip is really
  // gone.
  LineTo(dc, 12, 0); // the black pen again, unclipped
  DeleteObject(red);
  ExpectGolden("save_restore", section);
}

TEST(Drawing, DrawingOnThirtyTwoBitsWritesOpaquePixels) {
  CSectionDC section(32, 8, 8);
  const HDC dc = section.DC();
  SetPixel(dc, 1, 1, RGB(10, 20, 30));
  MoveToEx(dc, 0, 3, nullptr);
  LineTo(dc, 8, 3);
  const SRect rect{2, 5, 4, 7};
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(kGrayBrush)));
  // A COLORREF has red in its lowest byte and no alpha; the section keeps red above green and
  // blue, with alpha set to 255. So (10, 20, 30) is stored as 0xFF0A141E.
  EXPECT_EQ(section.Pixel32(1, 1), 0xFF0A141Eu);
  EXPECT_EQ(section.Pixel32(5, 3), 0xFF000000u);
  EXPECT_EQ(section.Pixel32(3, 6), 0xFF808080u);
  EXPECT_EQ(section.Pixel32(0, 0), 0u); // untouched
}

TEST(Drawing, PixelsInEveryDepth) {
  struct SCase {
    int bits;
    COLORREF set;
    COLORREF expected; // what the bitmap holds of it
  };
  // SetPixel returns the colour the bitmap really holds, not the one asked for. At 16 bits 248
  // becomes 31, the highest value of five bits, and reads back as 255, while 8 and 16 become 1 and
  // 2 and read back unchanged. At 8 bits the colour turns grey, at 1 bit black or white.
  for (const SCase& c : {SCase{32, RGB(100, 50, 0), RGB(100, 50, 0)}, SCase{24, RGB(1, 2, 3), RGB(1, 2, 3)},
                         SCase{16, RGB(255, 255, 255), RGB(255, 255, 255)},
                         SCase{16, RGB(8, 16, 248), RGB(8, 16, 255)}, SCase{8, RGB(100, 50, 0), RGB(50, 50, 50)},
                         SCase{1, RGB(200, 180, 120), RGB(255, 255, 255)}, SCase{1, RGB(90, 100, 80), RGB(0, 0, 0)}}) {
    CSectionDC section(c.bits, 5, 4);
    EXPECT_EQ(SetPixel(section.DC(), 2, 1, c.set), c.expected) << c.bits;
    EXPECT_EQ(GetPixel(section.DC(), 2, 1), c.expected) << c.bits;
    EXPECT_EQ(GetPixel(section.DC(), 5, 1), kClrInvalid) << c.bits;
  }
}

TEST(Drawing, SixteenBitPixelsAreFiveBitsAChannel) {
  CSectionDC section(16, 3, 2);
  SetPixel(section.DC(), 0, 0, RGB(255, 255, 255));
  SetPixel(section.DC(), 1, 0, RGB(8, 16, 248));
  const auto* rows = static_cast<const std::uint16_t*>(section.Bits());
  // Rows of 16-bit pixels are padded to 4 bytes; row 0 of the picture is the
  // last in memory.
  EXPECT_EQ(rows[4 + 0], 0x7FFF);
  // Red 8 gives 1, green 16 gives 2 and blue 248 gives 31, so the pixel is 1 << 10 | 2 << 5 | 31 =
  // 0x045F. Three pixels take 6 bytes, padded to 8, so the second row in memory starts at index 4.
  EXPECT_EQ(rows[4 + 1], 0x045F);
}

TEST(Drawing, HugeCoordinatesDrawNothingOrOnlyTheVisiblePart) {
  CSectionDC section(32, 16, 16);
  const HDC dc = section.DC();
  // Within the accepted range: only the part inside the bitmap is walked.
  MoveToEx(dc, -(1 << 26), 8, nullptr);
  EXPECT_TRUE(LineTo(dc, 1 << 26, 8));
  EXPECT_EQ(section.Pixel32(0, 8), 0xFF000000u);
  EXPECT_EQ(section.Pixel32(15, 8), 0xFF000000u);
  // Beyond it: refused, nothing drawn.
  MoveToEx(dc, INT_MIN, 0, nullptr);
  // The distance from INT_MIN to INT_MAX does not fit an int, and such a line is refused as a
  // whole instead of being cut to the bitmap.
  EXPECT_FALSE(LineTo(dc, INT_MAX, 0));
  EXPECT_EQ(section.Pixel32(5, 0), 0u);
  const SRect huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  EXPECT_EQ(FillRect(dc, &huge, static_cast<HBRUSH>(GetStockObject(kBlackBrush))), 0);
  EXPECT_FALSE(Rectangle(dc, INT_MIN, 0, INT_MAX, 4));
  EXPECT_EQ(section.Pixel32(5, 1), 0u);
  OffsetViewportOrgEx(dc, INT_MAX, INT_MAX, nullptr);
  // The two shifts add up to more than an int can hold. Drawing after them has to fail cleanly,
  // with kClrInvalid from SetPixel and false from Polyline.
  OffsetViewportOrgEx(dc, INT_MAX, INT_MAX, nullptr);
  EXPECT_EQ(SetPixel(dc, 0, 0, 0), kClrInvalid);
  const SPoint far[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
  EXPECT_FALSE(Polyline(dc, far, 2));
}

} // namespace
