// Surfaces over device-independent bitmaps: integer lines and points written
// into pixel memory, the colour values of each format, the origin and clip
// cache, states and detaching.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "graphics/DIBSurface.h"
#include "graphics/Pen.h"
#include "graphics/PixelAccess.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;
namespace Gdi = Orrin::Platform;

using P = C2DPoint;

// The bitmap's depth alone picks the surface class. The casts check that the matching iterator
// type is there and that the other three are not, since a surface with the wrong iterator would
// write pixels of the wrong size.
TEST(DIBSurfaces, CreateDrawSurfaceMakesTheSurfaceOfTheDepth) {
  for (int bits : {8, 16, 24, 32}) {
    CDIBBitmap bitmap(bits, {4, 4});
    // The caller owns the surface that CreateDrawSurface returns; the bitmap stays a separate
    // object, and the surface reports the same handle.
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
    ASSERT_TRUE(surface) << bits;
    const bool expected[] = {bits == 8, bits == 16, bits == 24, bits == 32};
    EXPECT_EQ(expected[0], dynamic_cast<TDIBSurface<CDIB8MonoIterator>*>(surface.get()) != nullptr);
    EXPECT_EQ(expected[1], dynamic_cast<TDIBSurface<CDIB16BGRIterator>*>(surface.get()) != nullptr);
    EXPECT_EQ(expected[2], dynamic_cast<TDIBSurface<CDIB24BGRIterator>*>(surface.get()) != nullptr);
    EXPECT_EQ(expected[3], dynamic_cast<TDIBSurface<CDIB32BGRIterator>*>(surface.get()) != nullptr);
    ASSERT_TRUE(surface->GetBitmap());
    EXPECT_EQ(bitmap.GetHandle(), surface->GetBitmap()->GetHandle());
  }
  // One bit: a plain bitmap surface, drawing through the device context.
  CDIBBitmap mono(1, {8, 2});
  std::unique_ptr<IDrawSurface> surface(mono.CreateDrawSurface(nullptr));
  ASSERT_TRUE(surface);
  EXPECT_TRUE(dynamic_cast<CBitmapSurface*>(surface.get()));
  EXPECT_FALSE(dynamic_cast<TDIBSurface<CDIB8MonoIterator>*>(surface.get()));
  surface->SetColor(kWhite);
  surface->DrawLine(P{1, 0}, P{5, 0});
  surface.reset();
  // Image row 0 is the second row of 4 bytes in memory; pixels 1 to 4 lit.
  EXPECT_EQ(0x78, static_cast<const std::uint8_t*>(mono.GetBits())[4]);
}

// Each pixel along the longer axis takes the nearest position on the other one. In the flat case y
// rises by 3/7 per column: column 2 is at 1.43 and stays in row 1, column 3 is at 1.86 and goes to
// row 2. Swapping the ends must give the same pixels. The extreme ends differ by 2^32 - 1 on each
// axis, so even the subtraction needs more than 32 bits.
TEST(DIBSurfaces, IntegerLinesDrawBothEnds) {
  struct SCase {
    const char* name;
    P from, to;
    std::vector<std::string> rows;
  };
  for (const SCase& c : {
           SCase{"flat",
                 {1, 1},
                 {8, 4},
                 {"..........", ".##.......", "...##.....", ".....##...", ".......##.", ".........."}},
           SCase{"flat backwards",
                 {8, 4},
                 {1, 1},
                 {"..........", ".##.......", "...##.....", ".....##...", ".......##.", ".........."}},
           SCase{"steep",
                 {2, 0},
                 {4, 5},
                 {"..#.......", "..#.......", "...#......", "...#......", "....#.....", "....#....."}},
           SCase{"one pixel", {3, 3}, {3, 3}, {"..........", "..........", "..........", "...#......",
                                               "..........", ".........."}},
           SCase{"cut at both sides", // clipped to (0, 2) - (9, 5), then walked
                 {-3, 1},
                 {12, 6},
                 {"..........", "..........", "##........", "..###.....", ".....###..", "........##"}},
           SCase{"wholly left", {-9, 0}, {-1, 5}, {"..........", "..........", "..........", "..........",
                                                   "..........", ".........."}},
           SCase{"wholly below", {0, 6}, {9, 40}, {"..........", "..........", "..........", "..........",
                                                   "..........", ".........."}},
           // 2e9 x 5 overflows 32 bits: clipped in 64.
           SCase{"far ends",
                 {-2000000000, 0},
                 {2000000000, 5},
                 {"..........", "..........", "##########", "..........", "..........", ".........."}},
           SCase{"extreme ends",
                 {INT_MIN, INT_MIN},
                 {INT_MAX, INT_MAX},
                 {"#.........", ".#........", "..#.......", "...#......", "....#.....", ".....#...."}},
       }) {
    SCOPED_TRACE(c.name);
    // A new bitmap for each case keeps the pixels of one line out of the next picture.
    CSurfaceBitmap bitmap(32, 10, 6);
    bitmap.Surface().SetColor(kWhite);
    bitmap.Surface().DrawLine(c.from, c.to);
    EXPECT_EQ(Rows(c.rows), bitmap.Drawn());
  }
}

TEST(DIBSurfaces, IntegerLinesAreClippedToTheClipAndMovedByTheOrigin) {
  CSurfaceBitmap bitmap(32, 10, 8);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetColor(kWhite);
  // The origin moves before the clip is set, so the clip rectangle is read in the moved
  // coordinates. In the other order it would cover pixels 1 to 6 by 1 to 5.
  surface.OffsetOrigin({1, 1});
  surface.IntersectClip({1, 1, 6, 5}); // pixels 2 .. 7, 2 .. 6
  // Row 3 becomes pixel row 4 and columns -1 to 20 are cut to pixels 2 to 7. The line after it
  // becomes pixel column 4, cut to rows 2 to 6.
  surface.DrawLine(P{-1, 3}, P{20, 3});
  surface.DrawLine(P{3, -5}, P{3, 30});
  surface.DrawLine(P{8, 0}, P{8, 6}); // right of the clip
  EXPECT_EQ(Rows({"..........", "..........", "....#.....", "....#.....", "..######..", "....#.....", "....#.....",
                  ".........."}),
            bitmap.Drawn());
}

TEST(DIBSurfaces, IntegerPointsInsideTheClipOnly) {
  CSurfaceBitmap bitmap(32, 8, 6);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetColor(kWhite);
  surface.IntersectClip({2, 3, 4, 2}); // pixels 2 .. 5, 3 .. 4
  // The first two points are opposite corners of the clip, the next four lie one pixel beyond its
  // right, left, top and bottom edges. The extreme coordinates must be rejected before a pixel
  // address is formed from them.
  const P points[] = {{2, 3}, {5, 4}, {6, 3}, {1, 3}, {2, 2}, {2, 5}, {INT_MAX, 3}, {INT_MIN, INT_MIN}};
  surface.DrawPoints(points, 8);
  EXPECT_EQ(Rows({"........", "........", "........", "..#.....", ".....#..", "........"}), bitmap.Drawn());
  surface.DrawPoint(P{3, 4});
  // Moving the origin leaves the clip on the same pixels: x = 4 now means pixel 5, still the last
  // column inside. Without the move this point would light pixel 4 instead.
  surface.OffsetOrigin({1, 0});
  surface.DrawPoint(P{1, 3}); // (2, 3) moved by the origin
  surface.DrawPoint(P{4, 3}); // (5, 3)
  EXPECT_EQ(Rows({"........", "........", "........", "..#..#..", "...#.#..", "........"}), bitmap.Drawn());
}

// A polyline must give the same pixels as its segments drawn one by one, with integer lines that
// include both ends. Corners are therefore written twice, which changes nothing with a solid
// colour.
TEST(DIBSurfaces, PolylinesDrawEverySegment) {
  CSurfaceBitmap polyline(32, 10, 6), lines(32, 10, 6);
  const P points[] = {{1, 1}, {8, 1}, {8, 4}, {2, 5}};
  polyline.Surface().SetColor(kWhite);
  polyline.Surface().DrawPolyline(points, 4);
  lines.Surface().SetColor(kWhite);
  for (int i = 0; i < 3; ++i)
    lines.Surface().DrawLine(points[i], points[i + 1]);
  EXPECT_EQ(lines.Drawn(), polyline.Drawn());
  EXPECT_EQ(Rows({"..........", ".########.", "........#.", "........#.", "......###.", "..####...."}),
            polyline.Drawn());
  // With red selected, a pixel touched by either of the next two calls would differ from the white
  // picture. One point makes no segment, and a null array draws nothing even with a count of 4.
  polyline.Surface().SetColor({255, 0, 0});
  polyline.Surface().DrawPolyline(points, 1);
  // The cast picks the integer overload; a bare nullptr would fit the one for float points as
  // well.
  polyline.Surface().DrawPolyline(static_cast<const P*>(nullptr), 4);
  EXPECT_EQ(lines.Drawn(), polyline.Drawn());
}

// The 16-bit format keeps the top five bits of each channel: {8, 16, 248} becomes 1 << 10 | 2 << 5
// | 31 = 0x045F, and 7 vanishes altogether. The 8-bit values fit a grey of (r + 2g + b) / 4
// rounded down: red gives 255 / 4 = 63, and {100, 50, 0} gives 200 / 4 = 50.
TEST(DIBSurfaces, ColourValuesOfEachFormat) {
  struct SCase {
    int bits;
    CRGBColor color;
    std::uint32_t value;
  };
  for (const SCase& c : {
           SCase{32, {255, 255, 255}, 0xFFFFFFFF}, SCase{32, {1, 2, 3}, 0xFF010203},
           SCase{24, {255, 128, 1}, 0xFF8001},     SCase{16, {255, 255, 255}, 0x7FFF},
           SCase{16, {8, 16, 248}, 0x045F},        SCase{16, {7, 7, 7}, 0x0000},
           SCase{8, {255, 0, 0}, 63},              SCase{8, {0, 255, 0}, 127},
           SCase{8, {255, 255, 255}, 255},         SCase{8, {100, 50, 0}, 50},
       }) {
    SCOPED_TRACE(c.bits);
    // A width of 5 makes rows end in padding at 8, 16 and 24 bits (5, 10 and 15 bytes, filled up
    // to a multiple of 4), so a row length worked out from the width alone would miss the pixel.
    CSurfaceBitmap bitmap(c.bits, 5, 10);
    bitmap.Surface().SetColor(c.color);
    bitmap.Surface().DrawPoint(P{0, 0});
    std::uint32_t value = 0;
    switch (c.bits) {
    case 32:
      value = bitmap.Pixel32(0, 0);
      break;
    case 24:
      value = bitmap.Pixel24(0, 0);
      break;
    case 16:
      value = bitmap.Pixel16(0, 0);
      break;
    default:
      value = bitmap.Pixel8(0, 0);
    }
    // This check depends on the helper's own addressing, the next one reads raw memory. There the
    // lowest byte of a value comes first: 0x045F starts with 0x5F.
    EXPECT_EQ(c.value, value);
    // The pixel (0, 0) of a bitmap 10 rows high lies in memory row 9.
    EXPECT_EQ(std::uint8_t(c.value), bitmap.Bytes()[9 * bitmap.RowBytes()]);
  }
}

// A 32-bit pixel blends its three channels as BlendChannel blends one (the
// rule of every other format and of the pens), for every old value, colour
// value and weight; its alpha becomes the weight. A pair of pixels blended
// in one go blends each the same way (the pair lies side by side for even
// weights, one above the other for odd ones: the two share their arithmetic).
TEST(DIBSurfaces, A32BitBlendIsTheChannelBlendOnEachChannel) {
  std::uint32_t block[4] = {};
  const CDIB32BGRIterator pixels(block, 2, 2);
  // The reference result works on one channel at a time, so nothing can carry from one into
  // another. The weight goes into the top byte, and the alphas of the old pixel and of the colour
  // value have no part in it.
  const auto blended = [](std::uint32_t old, std::uint32_t value, int weight) {
    const auto channel = [&](int shift) {
      return std::uint32_t(Detail::BlendChannel(int(old >> shift & 0xFF), int(value >> shift & 0xFF), weight))
             << shift;
    };
    return std::uint32_t(weight) << 24 | channel(16) | channel(8) | channel(0);
  };
  // Mistakes are counted and checked once at the end, because the loops make 256 x 256 x 256 =
  // 16,777,216 rounds and an expectation in each would be slow.
  long wrong = 0;
  for (int weight = 0; weight <= 255; ++weight)
    for (int d = 0; d <= 255; ++d)
      for (int s = 0; s <= 255; ++s) {
        // Red, green and blue of unlike values: each lane meets its neighbours' extremes.
        const std::uint32_t old =
            0x5A000000u | std::uint32_t(d) << 16 | std::uint32_t(255 - d) << 8 | std::uint32_t(d ^ 0x55);
        // The channels of the colour value differ from each other too. With s = 0 they are 0, 0xAA
        // and 255, so a carry out of one lane would spoil its neighbour and show.
        const std::uint32_t value =
            0xFF000000u | std::uint32_t(s) << 16 | std::uint32_t(s ^ 0xAA) << 8 | std::uint32_t(255 - s);
        const std::uint32_t want = blended(old, value, weight);
        *pixels.At(0, 0) = old;
        pixels.Blend(0, 0, value, weight);
        wrong += *pixels.At(0, 0) != want;
        // The second pixel of a pair: other old values, the other weights.
        const bool down = weight & 1;
        // The second pixel lies below the first for odd weights and to its right for even ones.
        // Blend has already changed the first pixel, so both get their old values again before the
        // pair is blended.
        std::uint32_t* const second = pixels.At(down ? 0 : 1, down ? 1 : 0);
        *pixels.At(0, 0) = old;
        *second = ~old;
        // The template argument states the direction and must agree with where second points. The
        // weights are complementary: with weight 3 the first pixel is blended by 3 and the second
        // by 252.
        if (down)
          pixels.BlendPair<true>(0, 0, value, weight, 255 - weight);
        else
          pixels.BlendPair<false>(0, 0, value, weight, 255 - weight);
        wrong += *pixels.At(0, 0) != want || *second != blended(~old, value, 255 - weight);
      }
  EXPECT_EQ(wrong, 0);
}

TEST(DIBSurfaces, LinesInEveryFormatTakeTheSamePixels) {
  // The integer points include one above the bitmap, so clipping is compared across the formats as
  // well. The float curve adds pixels of partial brightness.
  const P points[] = {{0, 0}, {13, 4}, {2, 9}, {11, 11}, {6, -3}};
  const C2DFloatPoint curve[] = {{0.5f, 3.25f}, {4.75f, 9.5f}, {9.2f, 1.8f}, {13.1f, 7.7f}};
  CSurfaceBitmap reference(32, 14, 12);
  reference.Surface().SetColor(kWhite);
  reference.Surface().DrawPolyline(points, 5);
  reference.Surface().DrawPolyline(curve, 4);
  for (int bits : {8, 16, 24}) {
    CSurfaceBitmap bitmap(bits, 14, 12);
    bitmap.Surface().SetColor(kWhite);
    bitmap.Surface().DrawPolyline(points, 5);
    bitmap.Surface().DrawPolyline(curve, 4);
    // Pixel access turns each format into a CRGBColor, so one comparison serves all three depths.
    std::unique_ptr<IRGBPixelAccess> pixels(bitmap.Bitmap().CreatePixelAccess());
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 14; ++x) {
        // Whether touched, and how bright on the format's scale.
        const std::uint32_t expected = reference.Pixel32(x, y) & 0xFFFFFF;
        const CRGBColor got = pixels->GetPixel({x, y});
        // A five-bit channel moves in steps of about 8 on the byte scale, so 16 allows two steps;
        // the 8- and 24-bit formats keep whole bytes and may differ by one.
        const int tolerance = bits == 16 ? 16 : 1;
        EXPECT_NEAR(int(expected & 0xFF), got.r, tolerance) << bits << " at " << x << ", " << y;
      }
  }
}

// This surface writes points and lines into memory itself, so restoring the pen in the device
// context is not enough: the pixel value used for those writes must return to red too. The point
// and the line both check it.
TEST(DIBSurfaces, RestoreStateBringsBackThePensColour) {
  CSurfaceBitmap bitmap(32, 6, 2);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetColor({255, 0, 0});
  surface.SaveState();
  surface.SetColor({0, 255, 0});
  surface.DrawPoint(P{0, 0});
  surface.RestoreState();
  surface.DrawPoint(P{1, 0});
  surface.DrawLine(P{2, 1}, P{5, 1});
  EXPECT_EQ(Rows({"GR....", "..RRRR"}), bitmap.Drawn());
}

TEST(DIBSurfaces, RestoreStateWithoutASavedStateChangesNothing) {
  CSurfaceBitmap bitmap(32, 6, 3);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetColor({0, 0, 255});
  // Two restores in a row, with nothing saved, must not take the pen out of the device context or
  // upset the count of saved states.
  surface.RestoreState();
  surface.RestoreState();
  surface.DrawPoint(P{0, 0});
  // The pen is still the blue one selected: outlines draw with it.
  const Gdi::HGDIOBJ pen = Gdi::GetCurrentObject(surface.GetDC(), Gdi::kObjPen);
  EXPECT_EQ(Gdi::kObjPen, Gdi::GetObjectType(pen));
  // The outline goes through the device context and shows that the selected pen still works, while
  // the point before it used the surface's own colour. The rectangle covers columns 2 to 4 and
  // rows 0 to 1.
  surface.DrawRectangle({2, 0, 3, 2});
  EXPECT_EQ(Rows({"B.BBB.", "..BBB.", "......"}), bitmap.Drawn());
  // A save and a restore still pair up afterwards.
  surface.SaveState();
  surface.SetColor({255, 0, 0});
  // This restore has a state to go back to, so blue must replace red. If the earlier restores had
  // been counted, the pair would no longer match.
  surface.RestoreState();
  surface.DrawPoint(P{0, 2});
  EXPECT_EQ(Rows({"B.BBB.", "..BBB.", "B....."}), bitmap.Drawn());
}

TEST(DIBSurfaces, AfterDetachingTheDeviceContextTheSurfaceDrawsNothing) {
  CDIBBitmap bitmap(32, {6, 4});
  auto* surface = bitmap.CreateDrawSurface(nullptr);
  ASSERT_TRUE(surface);
  surface->SetColor(kWhite);
  // DetachDC is reached through IAdaptedDrawSurface. From here on the test owns the device context
  // and has to delete it, while the surface must stop writing to pixel memory although the bitmap
  // still exists.
  const Gdi::HDC dc = dynamic_cast<IAdaptedDrawSurface*>(surface)->DetachDC();
  ASSERT_TRUE(dc);
  surface->DrawLine(P{0, 0}, P{5, 3});
  surface->DrawPoint(C2DFloatPoint{2, 2});
  surface->DrawPoints(static_cast<const P*>(nullptr), 0);
  delete surface;
  // The memory belongs to the bitmap, so it can be read after the surface is gone. All 6 x 4 = 24
  // values must still be 0, alpha included.
  const auto* bits = static_cast<const std::uint32_t*>(bitmap.GetBits());
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(0u, bits[i]);
  // The device context lives on, with the bitmap selected.
  EXPECT_EQ(bitmap.GetHandle(), Gdi::GetCurrentObject(dc, Gdi::kObjBitmap));
  // SetPixel returns the colour it has set, which shows that the device context still accepts
  // drawing after the surface was deleted.
  EXPECT_EQ(Gdi::RGB(0, 0, 0), Gdi::SetPixel(dc, 1, 1, Gdi::RGB(0, 0, 0)));
  // The device context goes before the bitmap, which is still selected in it and is destroyed at
  // the end of the scope.
  Gdi::DeleteDC(dc);
}

TEST(DIBSurfaces, RectanglesFillsAndStylesGoThroughTheDeviceContext) {
  CSurfaceBitmap bitmap(32, 8, 5);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetBackgroundColor({0, 255, 0});
  // The fill covers columns and rows 1 to 3 exactly, with no outline around it. The rectangle
  // drawn next has its far edges inside its size: columns 4 to 7, rows 0 to 4.
  surface.FillRectangle({1, 1, 3, 3});
  surface.SetColor({255, 0, 0});
  surface.DrawRectangle({4, 0, 4, 5});
  // The pen style does not reach the surface's own lines.
  surface.SetPenStyle(kPenDot);
  // The line comes out solid and includes pixel 3, because it is written straight into memory and
  // not with the dotted pen.
  surface.DrawLine(P{0, 4}, P{3, 4});
  EXPECT_EQ(Rows({"....RRRR", ".GGGR..R", ".GGGR..R", ".GGGR..R", "RRRRRRRR"}), bitmap.Drawn());
}

} // namespace
