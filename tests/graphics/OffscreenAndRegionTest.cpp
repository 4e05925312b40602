// Offscreens as double buffers, and regions.

#include <gtest/gtest.h>

#include <memory>

#include "GraphicsTestSupport.h"
#include "graphics/Offscreen.h"
#include "graphics/Region.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;
namespace Gdi = Orrin::Platform;

TEST(Offscreens, AnEmptySizeHasNoBitmap) {
  // One empty or negative side is enough. The offscreen then reports 0 x 0 instead of the size
  // asked for and returns no surface, so callers must check for null.
  for (const C2DSize& size : {C2DSize(0, 10), C2DSize(10, 0), C2DSize(-3, 4)}) {
    CDDBOffscreen offscreen(size, nullptr);
    EXPECT_EQ(nullptr, offscreen.GetHandle());
    EXPECT_EQ(C2DSize(), offscreen.GetSize());
    EXPECT_EQ(nullptr, offscreen.CreateDrawSurface(nullptr));
  }
}

TEST(Offscreens, WhatIsDrawnIntoAnOffscreenIsCopiedToTheSamePlace) {
  CSurfaceBitmap window(32, 12, 8);
  CDDBOffscreen offscreen({12, 8}, &window.Surface());
  ASSERT_TRUE(offscreen.GetHandle());
  EXPECT_EQ(C2DSize(12, 8), offscreen.GetSize());
  EXPECT_EQ(nullptr, Describe(offscreen.GetHandle()).bits);
  {
    std::unique_ptr<IDrawSurface> surface(offscreen.CreateDrawSurface(&window.Surface()));
    ASSERT_TRUE(surface);
    EXPECT_EQ(nullptr, surface->GetBitmap());
    surface->SetBackgroundColor({255, 0, 0});
    surface->FillRectangle({2, 2, 4, 4});
  }
  // The surface is gone, the drawing stays: a second surface sees it.
  ASSERT_EQ(Gdi::kObjBitmap, Gdi::GetObjectType(offscreen.GetHandle()));
  std::unique_ptr<IDrawSurface> again(offscreen.CreateDrawSurface(nullptr));
  ASSERT_TRUE(again);
  EXPECT_EQ(Gdi::RGB(255, 0, 0), Gdi::GetPixel(again->GetDC(), 2, 3));
  // As in GDI, where a bitmap can be selected into one device context at a time, the surface is
  // released before the offscreen serves as a source. The block above ends the first surface
  // before the second is made.
  again.reset();

  window.Surface().DrawImage(offscreen, C2DPoint(0, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      // The fill of 4 x 4 at (2, 2) covers 2 to 5 on both axes; the rest of the new offscreen
      // comes out as opaque black.
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      EXPECT_EQ(inside ? 0xFFFF0000u : 0xFF000000u, window.Pixel32(x, y)) << x << ", " << y;
    }
  // Blended at half strength, and stretched.
  window.Fill32(0xFF000000);
  window.Surface().DrawImage(offscreen, C2DPoint(0, 0), 128);
  EXPECT_NEAR(128, int(window.Pixel32(2, 3) >> 16 & 0xFF), 1);
  // 12 x 8 into 6 x 4 halves the coordinates, so red at 2 to 5 lands on 1 to 2. (4, 3) held half
  // red from the blend and must now be black.
  window.Surface().DrawImage(offscreen, C2DRectangle(0, 0, 6, 4));
  EXPECT_EQ(0xFFFF0000u, window.Pixel32(1, 1));
  EXPECT_EQ(0xFFFF0000u, window.Pixel32(2, 2));
  EXPECT_EQ(0xFF000000u, window.Pixel32(4, 3));
}

TEST(Offscreens, TheScreensFormatWithoutACompatibleSurface) {
  CDDBOffscreen offscreen({3, 2}, nullptr);
  ASSERT_TRUE(offscreen.GetHandle());
  EXPECT_EQ(32, Describe(offscreen.GetHandle()).bitsPixel);
  // The size follows the handle, so an offscreen without a bitmap is 0 x 0 again.
  offscreen.SetHandle(nullptr);
  EXPECT_EQ(C2DSize(), offscreen.GetSize());
}

TEST(Regions, BoundingBoxesOffsetsAndIntersections) {
  CSimple2DRegion region({10, 20, 30, 40});
  EXPECT_EQ(C2DRectangle(10, 20, 30, 40), region.GetBoundingBox());
  EXPECT_FALSE(region.IsEmpty());
  region.Offset({-10, -20});
  EXPECT_EQ(C2DRectangle(0, 0, 30, 40), region.GetBoundingBox());
  // The intersection box leaves the region as it is.
  EXPECT_EQ(C2DRectangle(20, 30, 10, 10), region.GetIntersectionBox({20, 30, 50, 50}));
  EXPECT_EQ(C2DRectangle(), region.GetIntersectionBox({100, 100, 5, 5}));
  EXPECT_EQ(C2DRectangle(0, 0, 30, 40), region.GetBoundingBox());
  // Rows 5 to 105 meet rows 0 to 40 and leave a height of 35.
  region.Intersect({5, 5, 10, 100});
  EXPECT_EQ(C2DRectangle(5, 5, 10, 35), region.GetBoundingBox());
  region.Intersect({50, 50, 10, 10});
  EXPECT_TRUE(region.IsEmpty());
  EXPECT_EQ(C2DRectangle(), region.GetBoundingBox());
  EXPECT_TRUE(IsEmptyRegion(region.GetHandle()));
}

TEST(Regions, ClonesAreIndependent) {
  CSimple2DRegion region({0, 0, 8, 8});
  std::unique_ptr<ISimple2DRegion> clone(region.Clone());
  EXPECT_EQ(C2DRectangle(0, 0, 8, 8), clone->GetBoundingBox());
  // The order matters: cutting at (2, 2) and then moving by one gives (3, 3), while moving first
  // would leave the box at (2, 2).
  clone->Intersect({2, 2, 2, 2});
  clone->Offset({1, 1});
  EXPECT_EQ(C2DRectangle(3, 3, 2, 2), clone->GetBoundingBox());
  EXPECT_EQ(C2DRectangle(0, 0, 8, 8), region.GetBoundingBox());
}

TEST(Regions, EmptyAndBorrowedRegions) {
  CSimple2DRegion empty;
  EXPECT_TRUE(empty.IsEmpty());
  ASSERT_TRUE(empty.GetHandle());
  EXPECT_TRUE(IsEmptyRegion(empty.GetHandle()));
  EXPECT_TRUE(IsEmptyRegion(nullptr));
  // CreateRectRgn takes edges where C2DRectangle takes a size: 1, 2, 3, 4 is a region of 2 x 2 at
  // (1, 2).
  const Gdi::HRGN handle = Gdi::CreateRectRgn(1, 2, 3, 4);
  EXPECT_FALSE(IsEmptyRegion(handle));
  {
    // The flag decides who deletes the handle: with false it outlives the object, with true it
    // goes with the object and its type then reads 0.
    CSimple2DRegion borrowed(handle, false);
    EXPECT_EQ(C2DRectangle(1, 2, 2, 2), borrowed.GetBoundingBox());
  }
  EXPECT_EQ(Gdi::kObjRegion, Gdi::GetObjectType(handle));
  {
    CSimple2DRegion owned(handle, true);
  }
  EXPECT_EQ(0, Gdi::GetObjectType(handle));
  // A region that could not be made behaves as empty.
  CSimple2DRegion none(nullptr, true);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(C2DRectangle(), none.GetIntersectionBox({0, 0, 4, 4}));
}

} // namespace
