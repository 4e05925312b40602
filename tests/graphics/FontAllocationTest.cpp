// Giving a shared font back (from its destructor) needs no memory, whatever
// its description.

#include <gtest/gtest.h>

#include <memory>

#include "graphics/Font.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using namespace Orrin::Graphics;
using OrrinTest::CFailAllocation;

TEST(SharedFontAllocation, GoesWithoutMemory) {
  for (const char* face : {"DejaVu Sans", "A family with a name longer than a short string holds"}) {
    SCOPED_TRACE(face);
    CFontManager manager;
    CFontDescription description;
    description.SetFaceName(face);
    description.SetHeight(-17);
    {
      auto font = std::make_unique<CSharedFont>(description, manager);
      auto other = std::make_unique<CSharedFont>(description, manager);
      ASSERT_NE(font->GetHandle(), nullptr);
      ASSERT_NE(other->GetHandle(), nullptr);
      ASSERT_EQ(manager.GetUsersCount(description), 2);
      CFailAllocation failing(1, true);
      EXPECT_NO_THROW(font.reset());
      EXPECT_NO_THROW(other.reset());
      EXPECT_FALSE(failing.HasFailed());
    }
    EXPECT_EQ(manager.GetFontsCount(), 0);
  }
}

} // namespace
