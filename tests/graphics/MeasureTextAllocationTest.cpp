// Text measured without a surface at hand runs out of memory loudly: a scratch
// bitmap or device context that cannot be made was a size of nothing, and a
// text sized by it (a skin's label, a value box) was laid out without room.

#include <gtest/gtest.h>

#include <new>

#include "graphics/SurfaceText.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using namespace Orrin::Graphics;
using OrrinTest::CFailAllocation;

TEST(MeasureTextAllocation, AMeasureWithoutMemoryThrowsOrGivesTheWholeSize) {
  CTextFormat format;
  const C2DSize whole = MeasureText("Peak hold time", format, 0);
  ASSERT_GT(whole.width, 0);
  ASSERT_GT(whole.height, 0);
  std::size_t failures = 0;
  for (std::size_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    CFailAllocation failing(k);
    try {
      const C2DSize size = MeasureText("Peak hold time", format, 0);
      EXPECT_EQ(size.width, whole.width);
      EXPECT_EQ(size.height, whole.height);
    } catch (const std::bad_alloc&) {
    }
    if (!failing.HasFailed())
      break;
    ++failures;
  }
  EXPECT_GT(failures, 0u);
}

} // namespace
