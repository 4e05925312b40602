// The surface over a device context: shapes through the pen, fills, images
// and blends, copies, text, origin, clip and saved states, detaching.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "graphics/Image.h"
#include "graphics/Offscreen.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;
namespace Gdi = Orrin::Platform;

using P = C2DPoint;

// A 32- or 24-bit bitmap filled with one 32-bit value (24 bits: its colour).
std::unique_ptr<CDIBBitmap> FilledBitmap(int bits, int width, int height, std::uint32_t value) {
  auto bitmap = std::make_unique<CDIBBitmap>(bits, C2DSize(width, height));
  Gdi::SBitmap d;
  // The row length comes from the bitmap, since rows are padded: three 24-bit pixels take 9 bytes
  // but the row occupies 12. All pixels are equal, so the order of the rows in memory does not
  // matter here.
  Gdi::GetObject(bitmap->GetHandle(), d);
  auto* bytes = static_cast<std::uint8_t*>(d.bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::memcpy(bytes + std::size_t(y) * std::size_t(d.widthBytes) + std::size_t(x) * (bits / 8), &value,
                  std::size_t(bits / 8));
  return bitmap;
}

// Lines here go through the device context and stop before their last point, unlike the integer
// lines of a surface over pixel memory. A point still has to light its one pixel, and a rectangle
// of 10 by 4 ends at column 9 and row 3.
TEST(DrawSurface, APointIsOnePixelAndARectangleAnOutline) {
  CDCSurface bitmap(12, 9);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetColor({255, 0, 0});
  surface.DrawPoint(P{5, 7});
  surface.DrawRectangle({0, 0, 10, 4});
  const P points[] = {{11, 0}, {11, 2}};
  surface.DrawPoints(points, 2);
  surface.DrawLine(P{1, 5}, P{6, 5}); // the end is left out
  const P corners[] = {{8, 5}, {10, 5}, {10, 8}};
  // The corner (10, 5) is drawn because the second segment starts there. Only the final point (10,
  // 8) stays dark.
  surface.DrawPolyline(corners, 3);
  EXPECT_EQ(Rows({"RRRRRRRRRR.R", "R........R..", "R........R.R", "RRRRRRRRRR..", "............",
                  ".RRRRR..RRR.", "..........R.", ".....R....R.", "............"}),
            bitmap.Drawn());
}

TEST(DrawSurface, FillsNeedABackgroundColour) {
  CDCSurface bitmap(6, 3);
  IDrawSurface& surface = bitmap.Surface();
  // No background colour has been set yet, so the fill leaves the bitmap untouched.
  surface.FillRectangle({0, 0, 6, 3});
  EXPECT_EQ(Rows({"......", "......", "......"}), bitmap.Drawn());
  surface.SetBackgroundColor({0, 0, 255});
  // The rectangle reaches down to row 5 of a bitmap with 3 rows; the part below the edge is cut
  // off.
  surface.FillRectangle({1, 1, 3, 5});
  surface.SetBackgroundColor({0, 255, 0});
  surface.FillRectangle({5, 0, 1, 1});
  EXPECT_EQ(Rows({".....G", ".BBB..", ".BBB.."}), bitmap.Drawn());
  // The device context must know the last colour as well, because opaque text takes its background
  // from there.
  EXPECT_EQ(Gdi::RGB(0, 255, 0), Gdi::GetBkColor(surface.GetDC()));
}

TEST(DrawSurface, TextTakesTheColourTheFontAndTheBackground) {
  CDCSurface bitmap(40, 20);
  IDrawSurface& surface = bitmap.Surface();
  CTestFont font(-14);
  surface.SetFont(font);
  // The surface selects the font's own handle and not a copy of it.
  EXPECT_EQ(font.GetHandle(), Gdi::GetCurrentObject(surface.GetDC(), Gdi::kObjFont));
  surface.SetColor({255, 0, 0});
  // With a transparent background only the glyph itself is drawn, so the count below meets no
  // background pixels.
  surface.SetTransparentBackground(true);
  surface.DrawText("I", P{2, 2});
  // Aliased text: the stem has the colour itself (text leaves alpha 0).
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      red += bitmap.Pixel32(x, y) == 0x00FF0000;
  // The exact number depends on the font, so the test asks only for more pixels than a stray dot
  // could give.
  EXPECT_GT(red, 8);
  // Opaque text fills its cell with the background colour.
  surface.SetBackgroundColor({0, 0, 255});
  surface.SetTransparentBackground(false);
  const C2DSize extent = surface.GetTextExtent("I");
  EXPECT_GT(extent.width, 0);
  EXPECT_GT(extent.height, 10);
  surface.DrawText("I", P{22, 2});
  // The cell starts exactly at the given position: its corner is blue and the pixel to the left
  // still has its initial 0.
  EXPECT_EQ(0x000000FFu, bitmap.Pixel32(22, 2));
  EXPECT_EQ(0u, bitmap.Pixel32(21, 2));
  // Null texts draw and measure nothing.
  const SPicture before = bitmap.Picture32();
  surface.DrawText(nullptr, P{0, 0});
  surface.DrawText(nullptr, C2DRectangle(0, 0, 40, 20), CTextFormat());
  EXPECT_EQ(before.pixels, bitmap.Picture32().pixels);
  EXPECT_EQ(C2DSize(), surface.GetTextExtent(nullptr));
  EXPECT_EQ(C2DSize(), surface.GetTextExtent(nullptr, CTextFormat(), 100));
}

TEST(DrawSurface, TextInARectangleFollowsTheFormat) {
  CDCSurface bitmap(60, 60);
  IDrawSurface& surface = bitmap.Surface();
  CTestFont font(-12);
  surface.SetFont(font);
  const C2DSize line = surface.GetTextExtent("word word");
  // One pixel less than the line needs forces a break at the space, so the height doubles.
  const C2DSize wrapped = surface.GetTextExtent("word word", CTextFormat(CTextFormat::kWordWrap, 0, 0), line.width - 1);
  EXPECT_EQ(2 * line.height, wrapped.height);
  // A single line ignores the width of 5 and reports its full extent.
  EXPECT_EQ(line, surface.GetTextExtent("word word", CTextFormat(CTextFormat::kSingleLine, 0, 0), 5));
  // Centred both ways: the ink's box is centred in the rectangle.
  surface.SetColor({255, 255, 255});
  // The rectangle runs from 10 to 50 on both axes, so its centre is 30.
  surface.DrawText("II", C2DRectangle(10, 10, 40, 40),
                   CTextFormat(CTextFormat::kSingleLine, CTextFormat::kVCenter, CTextFormat::kCenter));
  int left = 60, right = -1, top = 60, bottom = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      if (bitmap.Pixel32(x, y) != 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // The + 1 counts the last pixel up to its far edge: ink in columns 25 to 34 has its centre at
  // (25 + 34 + 1) / 2 = 30.
  EXPECT_NEAR(30, (left + right + 1) / 2.0, 2);
  EXPECT_NEAR(30, (top + bottom + 1) / 2.0, 3);
}

// Each saved state holds origin, clip and pen together. Origins add up, (2, 1) + (3, 3) = (5, 4),
// while the clip rectangle is always reported relative to the current origin, so after the inner
// clip it reads (0, 0, 2, 2) and not pixel positions.
TEST(DrawSurface, NestedStatesRestoreOriginClipAndPen) {
  CDCSurface bitmap(20, 10);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetColor({0, 255, 0});
  const C2DRectangle whole = surface.GetClipRect();
  EXPECT_EQ(C2DRectangle(0, 0, 20, 10), whole);
  surface.SaveState();
  surface.OffsetOrigin({2, 1});
  surface.IntersectClip({0, 0, 10, 6});
  surface.SetColor({255, 0, 0});
  surface.SaveState();
  surface.OffsetOrigin({3, 3});
  surface.IntersectClip({0, 0, 2, 2});
  EXPECT_EQ(P(5, 4), surface.GetOrigin());
  EXPECT_EQ(C2DRectangle(0, 0, 2, 2), surface.GetClipRect());
  surface.RestoreState();
  EXPECT_EQ(P(2, 1), surface.GetOrigin());
  EXPECT_EQ(C2DRectangle(0, 0, 10, 6), surface.GetClipRect());
  // One restore goes back one level only: the origin is (2, 1) and the pen red, so the line lights
  // pixels 2 to 4 of row 1.
  surface.DrawLine(P{0, 0}, P{3, 0});
  surface.RestoreState();
  EXPECT_EQ(P(0, 0), surface.GetOrigin());
  EXPECT_EQ(whole, surface.GetClipRect());
  // The outer restore brings back green and the origin (0, 0), so this line starts at pixel 0 of
  // row 5.
  surface.DrawLine(P{0, 5}, P{3, 5});
  // Nothing saved any more: a further restore changes nothing.
  surface.OffsetOrigin({1, 0});
  // Had this call gone back to some older state, the origin would be (0, 0) again and the last
  // line would start in column 0 and not in column 1.
  surface.RestoreState();
  EXPECT_EQ(P(1, 0), surface.GetOrigin());
  surface.DrawLine(P{0, 7}, P{3, 7});
  EXPECT_EQ(Rows({"....................", "..RRR...............", "....................", "....................",
                  "....................", "GGG.................", "....................", ".GGG................",
                  "....................", "...................."}),
            bitmap.Drawn());
}

TEST(DrawSurface, RestoringWithNothingSavedKeepsThePenSelected) {
  CDCSurface bitmap(6, 2);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetColor({0, 0, 255});
  const Gdi::HGDIOBJ pen = Gdi::GetCurrentObject(surface.GetDC(), Gdi::kObjPen);
  surface.RestoreState();
  // The same handle must still be selected, and the next check makes sure that it still names a
  // living pen.
  EXPECT_EQ(pen, Gdi::GetCurrentObject(surface.GetDC(), Gdi::kObjPen));
  EXPECT_EQ(Gdi::kObjPen, Gdi::GetObjectType(pen));
  surface.DrawLine(P{0, 0}, P{6, 0});
  // The float line is smoothed: its two end pixels are partly covered and appear as ?, the four
  // between them have the full colour. The integer line above it lights columns 0 to 5 and leaves
  // out 6.
  surface.DrawLine(C2DFloatPoint{0, 1}, C2DFloatPoint{5, 1});
  EXPECT_EQ(Rows({"BBBBBB", "?BBBB?"}), ToText(bitmap.Picture32(), {{'B', 0xFF0000FF}}));
}

TEST(DrawSurface, OriginMovesDrawingAndTheClipRectangle) {
  CDCSurface bitmap(30, 30);
  IDrawSurface& surface = bitmap.Surface();
  surface.IntersectClip({5, 5, 20, 20});
  const P origin = surface.GetOrigin();
  const C2DRectangle clip = surface.GetClipRect();
  surface.OffsetOrigin({10, 20});
  EXPECT_EQ(P(origin.x + 10, origin.y + 20), surface.GetOrigin());
  // The clip stays on the same pixels while the coordinates move under it, so its reported
  // position shifts the opposite way: 5 - 10 = -5 and 5 - 20 = -15, with the size unchanged.
  EXPECT_EQ(C2DRectangle(clip.x - 10, clip.y - 20, clip.width, clip.height), surface.GetClipRect());
  surface.SetColor({255, 255, 255});
  surface.DrawPoint(P{0, 0});
  // Pixel (10, 20) lies inside the clip, which covers pixels 5 to 24 on both axes.
  EXPECT_EQ(0xFFFFFFFFu, bitmap.Pixel32(10, 20));
  surface.OffsetOrigin({-10, -20});
  EXPECT_EQ(origin, surface.GetOrigin());
}

TEST(DrawSurface, ImagesAreCopiedBlendedAndStretched) {
  CDCSurface bitmap(8, 6);
  IDrawSurface& surface = bitmap.Surface();
  // Opaque black below makes the blends easy to predict: what arrives is the source's own share,
  // 255 x 128 / 255 = 128 for white at half opacity.
  bitmap.Fill32(0xFF000000);
  // A 24-bit white bitmap at half opacity: every pixel half strength.
  auto white = FilledBitmap(24, 3, 2, 0xFFFFFF);
  surface.DrawImage(*white, P{0, 0}, P{1, 1}, C2DSize(3, 2), 128);
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 4; ++x)
      EXPECT_NEAR(128, int(bitmap.Pixel32(x, y) & 0xFF), 1) << x << ", " << y;
  // The pixels just left and right of the image keep their black, so the blend stays within its 3
  // x 2 area.
  EXPECT_EQ(0xFF000000u, bitmap.Pixel32(0, 1));
  EXPECT_EQ(0xFF000000u, bitmap.Pixel32(4, 1));
  // A transparent 32-bit bitmap leaves everything as it was.
  const SPicture before = bitmap.Picture32();
  auto transparent = FilledBitmap(32, 8, 6, 0);
  // Both opacities are tried because full opacity must not become a plain copy: the alpha of each
  // pixel still counts, and a copy would overwrite the picture with zeros.
  surface.DrawImage(*transparent, P{0, 0}, P{0, 0}, C2DSize(8, 6), 128);
  surface.DrawImage(*transparent, P{0, 0}, P{0, 0}, C2DSize(8, 6), 255);
  EXPECT_EQ(before.pixels, bitmap.Picture32().pixels);
  // Per-pixel alpha (premultiplied half white) at full opacity.
  auto halfWhite = FilledBitmap(32, 1, 1, 0x80808080);
  // Premultiplied colour is added as it stands: 0x80 = 128 from the image plus half of the black
  // below.
  surface.DrawImage(*halfWhite, P{0, 0}, P{6, 4}, C2DSize(1, 1), 255);
  EXPECT_NEAR(128, int(bitmap.Pixel32(6, 4) & 0xFF), 1);
  // A copy takes the pixels as they are, from the source position.
  auto red = FilledBitmap(32, 4, 4, 0xFFFF0000);
  static_cast<std::uint32_t*>(red->GetBits())[0] = 0xFF00FF00; // image row 3, column 0
  // Without an opacity the pixels are copied. Image rows 2 and 3 land in rows 0 and 1, so the
  // green pixel of image row 3, column 0 arrives at (5, 1).
  surface.DrawImage(*red, P{0, 2}, P{5, 0}, C2DSize(2, 2));
  EXPECT_EQ(0xFFFF0000u, bitmap.Pixel32(5, 0));
  EXPECT_EQ(0xFF00FF00u, bitmap.Pixel32(5, 1));
  // Stretched: smoothly, and the stretch mode is put back.
  Gdi::SetStretchBltMode(surface.GetDC(), Gdi::kColorOnColor);
  // The source area takes image rows 0 and 1, which are wholly red, so smoothing cannot mix in
  // another colour and the result can be compared exactly.
  surface.DrawImage(*red, C2DRectangle(0, 0, 2, 2), C2DRectangle(0, 4, 4, 2));
  EXPECT_EQ(Gdi::kColorOnColor, Gdi::GetStretchBltMode(surface.GetDC()));
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(0xFFFF0000u, bitmap.Pixel32(x, 4)) << x;
}

TEST(DrawSurface, ImagesComeThroughTheImageInterfaceToo) {
  CDCSurface bitmap(4, 2);
  CSharedImage image(CreateDIBSectionBitmap({2, 1}, 24));
  Gdi::SBitmap d;
  Gdi::GetObject(image.GetHandle(), d);
  // A 24-bit pixel lies in memory as blue, green, red, so byte 2 is the red of pixel 0. With a
  // single row the order of rows does not matter.
  static_cast<std::uint8_t*>(d.bits)[2] = 255; // pixel 0 red
  bitmap.Surface().DrawImage(image, P{0, 0}, P{1, 1}, C2DSize(2, 1));
  // The image has no alpha of its own, yet its pixels arrive as opaque: 0xFF in the top byte, for
  // the black pixel too.
  EXPECT_EQ(0xFFFF0000u, bitmap.Pixel32(1, 1));
  EXPECT_EQ(0xFF000000u, bitmap.Pixel32(2, 1));
  bitmap.Surface().DrawImage(image, P{0, 0}, P{0, 0}, C2DSize(1, 1), 255);
  EXPECT_EQ(0xFFFF0000u, bitmap.Pixel32(0, 0));
  bitmap.Surface().DrawImage(image, C2DRectangle(0, 0, 1, 1), C2DRectangle(2, 0, 2, 1));
  // One source pixel is stretched over columns 2 and 3, and the far one must be filled as well.
  EXPECT_EQ(0xFFFF0000u, bitmap.Pixel32(3, 0));
}

TEST(DrawSurface, TheBitmapASurfaceDrawsIntoCannotBeItsImage) {
  CSurfaceBitmap bitmap(32, 4, 4);
  bitmap.Fill32(0xFFFF0000);
  bitmap.SetPixel32(0, 0, 0xFF00FF00);
  // The bitmap is already selected into its own surface's device context, and GDI does not let a
  // bitmap be selected into two at once. The call therefore draws nothing: (2, 2) keeps its red
  // and does not take the green of (0, 0).
  bitmap.Surface().DrawImage(bitmap.Bitmap(), P{0, 0}, P{2, 2}, C2DSize(2, 2));
  EXPECT_EQ(0xFFFF0000u, bitmap.Pixel32(2, 2));
}

TEST(DrawSurface, CopyFromAnotherSurface) {
  CDCSurface source(4, 4), target(6, 6);
  source.Fill32(0xFF0000FF);
  source.SetPixel32(1, 1, 0xFFFF0000);
  // The arguments are the position in the source, the position in the target and the size. The red
  // marker at (1, 1) is the first pixel copied and so lands on (3, 2).
  target.Surface().CopyFrom(source.Surface(), P{1, 1}, P{3, 2}, C2DSize(2, 2));
  EXPECT_EQ(Rows({"......", "......", "...RB.", "...BB.", "......", "......"}), target.Drawn());
}

TEST(DrawSurface, ADetachedDeviceContextOutlivesTheSurface) {
  CDIBBitmap bitmap(32, {4, 4});
  const Gdi::HDC dc = Gdi::CreateCompatibleDC(nullptr);
  // The bitmap selected before is kept, so that it can go back in before the device context is
  // deleted.
  const Gdi::HGDIOBJ previous = Gdi::SelectObject(dc, bitmap.GetHandle());
  auto* surface = new CDrawSurface(dc);
  surface->SetColor({255, 0, 0});
  surface->SetBackgroundColor({0, 255, 0});
  // A state is left saved on purpose: the restore after detaching then has something to go back to
  // but no device context to do it with.
  surface->SaveState();
  EXPECT_EQ(dc, surface->DetachDC());
  EXPECT_EQ(nullptr, surface->GetDC());
  surface->RestoreState();
  // A background colour was set earlier, so the missing device context is what must stop this
  // fill.
  surface->FillRectangle({0, 0, 4, 4});
  delete surface;
  EXPECT_EQ(Gdi::kObjDC, Gdi::GetObjectType(dc));
  // The deleted surface left the device context working: SetPixel reports the colour it has set.
  EXPECT_EQ(Gdi::RGB(1, 2, 3), Gdi::SetPixel(dc, 0, 0, Gdi::RGB(1, 2, 3)));
  Gdi::SelectObject(dc, previous);
  Gdi::DeleteDC(dc);
}

TEST(DrawSurface, ASurfaceDeletesItsMemoryDeviceContext) {
  const Gdi::HDC dc = Gdi::CreateCompatibleDC(nullptr);
  // A surface owns the memory device context it is given and deletes it, unless DetachDC has
  // handed it back first.
  delete new CDrawSurface(dc);
  // GDI reports type 0 for a handle that no longer names an object.
  EXPECT_EQ(0, Gdi::GetObjectType(dc));
}

// A surface over a null device context accepts calls of each kind, with integer and float points,
// with and without opacity, and ignores them. Queries answer with an empty rectangle and a null
// bitmap, so callers must be ready for both.
TEST(DrawSurface, WithoutADeviceContextNothingHappens) {
  CDrawSurface surface(nullptr);
  auto image = FilledBitmap(32, 2, 2, 0xFFFFFFFF);
  surface.SetColor({1, 2, 3});
  surface.DrawLine(P{0, 0}, P{3, 3});
  surface.DrawLine(C2DFloatPoint{0, 0}, C2DFloatPoint{3, 3});
  surface.DrawImage(*image, P{0, 0}, P{0, 0}, C2DSize(2, 2));
  surface.DrawImage(*image, P{0, 0}, P{0, 0}, C2DSize(2, 2), 100);
  surface.SaveState();
  surface.RestoreState();
  EXPECT_EQ(C2DRectangle(), surface.GetClipRect());
  EXPECT_EQ(nullptr, surface.GetBitmap());
}

} // namespace
