// A drawing surface over a bitmap that runs out of memory as it is made
// leaves the bitmap free for the next surface: left selected in the device
// context of the failed one, every later surface over it was refused, and
// what was to be drawn into it was left out without a word.

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "graphics/Bitmap.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using namespace Orrin::Graphics;
using OrrinTest::CFailAllocation;

TEST(BitmapSurfaceAllocation, AFailedSurfaceLeavesTheBitmapToTheNext) {
  for (const int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    CDIBBitmap bitmap(bits, {6, 4});
    bool failedOnce = false;
    for (std::size_t k = 1;; ++k) {
      SCOPED_TRACE(k);
      {
        CFailAllocation failing(k);
        std::unique_ptr<IDrawSurface> surface;
        try {
          surface.reset(bitmap.CreateDrawSurface(nullptr));
        } catch (const std::bad_alloc&) {
        }
        if (!failing.HasFailed()) {
          EXPECT_NE(surface, nullptr);
          break;
        }
        failedOnce = true;
      }
      const std::unique_ptr<IDrawSurface> next(bitmap.CreateDrawSurface(nullptr));
      EXPECT_NE(next, nullptr);
    }
    EXPECT_TRUE(failedOnce);
  }
}

} // namespace
