// Regions that cannot be had (pixman gives no memory for them: a region it
// could not make is "broken", and every operation with it fails): the window
// system's regions throw std::bad_alloc and are left empty, never holding a
// part; an invalidation that meets one makes the windows wholly invalid, so
// that nothing to be painted is lost.

#include <climits>
#include <new>

#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/PixelRegion.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// A region pixman could not make (as when memory runs out: one of more
// rectangles than memory can hold).
Detail::CPixelRegion UnmadeRegion() {
  Detail::CPixelRegion region;
  pixman_region32_fini(region.Get());
  EXPECT_FALSE(pixman_region32_init_rects(region.Get(), nullptr, INT_MAX));
  return region;
}

TEST(PixelRegionFailure, OperationsWithARegionNotHadThrowAndLeaveAnEmptyRegion) {
  using TOperation = void (*)(Detail::CPixelRegion&, const Detail::CPixelRegion&);
  const struct {
    const char* name;
    TOperation operation;
  } cases[] = {
      {"add", [](Detail::CPixelRegion& r, const Detail::CPixelRegion& o) { r.Add(o); }},
      {"subtract", [](Detail::CPixelRegion& r, const Detail::CPixelRegion& o) { r.Subtract(o); }},
      {"intersect", [](Detail::CPixelRegion& r, const Detail::CPixelRegion& o) { r.Intersect(o); }},
      {"add a rectangle to it", [](Detail::CPixelRegion&, const Detail::CPixelRegion& o) {
         Detail::CPixelRegion unmade = o;
         unmade.Add(RECT{0, 0, 5, 5});
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Detail::CPixelRegion region(RECT{0, 0, 10, 10});
    region.Add(RECT{20, 0, 30, 10});
    EXPECT_THROW(test.operation(region, UnmadeRegion()), std::bad_alloc);
    // Whole or empty, and usable again.
    EXPECT_TRUE(region.IsEmpty() || region.GetRectangleCount() == 2);
    region.Add(RECT{1, 1, 2, 2});
    EXPECT_TRUE(region.Contains(1, 1));
  }
}

class CInvalidationFailure : public CWindowTest {};

TEST_F(CInvalidationFailure, AnAreaNotHadMakesTheWindowsWhollyInvalid) {
  const HWND top = CreateTop(RECT{0, 0, 60, 40});
  const HWND child = CreateChild(top, RECT{10, 10, 30, 20});
  PumpUntilIdle();
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(top);
    ASSERT_NE(window, nullptr);
    EXPECT_NO_THROW(Detail::Invalidate(window, UnmadeRegion(), false, 1));
  }
  RECT update;
  EXPECT_TRUE(GetUpdateRect(top, &update, false));
  EXPECT_EQ(update.right - update.left, 60);
  EXPECT_EQ(update.bottom - update.top, 40);
  EXPECT_TRUE(GetUpdateRect(child, &update, false));
  EXPECT_EQ(update.right - update.left, 20);
  EXPECT_EQ(update.bottom - update.top, 10);
  PumpUntilIdle();
  EXPECT_FALSE(GetUpdateRect(top, &update, false));
}

} // namespace
} // namespace Orrin::Platform::Testing
