// Giving a shared font back (from its destructor) needs no memory, whatever
// its description; a surface that runs out of memory while it measures text
// leaves the font it was given to its owner.

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "GraphicsTestSupport.h"
#include "graphics/Font.h"
#include "platform/graphics/Gdi.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using namespace Orrin::Graphics;
using OrrinTest::CDCSurface;
using OrrinTest::CFailAllocation;
namespace Gdi = Orrin::Platform;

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

// The surface reads the selected font's description to know its angle; when
// that runs out of memory, the font it read stays the owner's, selected and
// usable: deleting it there left the owner a dead handle, and every later
// text in it was drawn in the layer's default font.
TEST(SurfaceTextAllocation, MeasuringLeavesTheFontItsOwners) {
  CDCSurface bitmap(8, 8);
  IDrawSurface& surface = bitmap.Surface();
  CFont before;
  before.SetFaceName("DejaVu Sans");
  before.SetHeight(-12);
  CFont font;
  font.SetFaceName("A family with a name longer than a short string holds");
  font.SetHeight(-17);
  const Gdi::HFONT handle = font.GetHandle();
  ASSERT_NE(handle, nullptr);
  // Realized once, so that the allocations counted are the surface's own.
  surface.SetFont(font);
  surface.GetTextExtent("Level 12");
  bool failed = true;
  for (std::size_t k = 1; failed; ++k) {
    SCOPED_TRACE(k);
    // The surface last read another font, so that it reads this one anew.
    surface.SetFont(before);
    surface.GetTextExtent("x");
    surface.SetFont(font);
    {
      CFailAllocation failing(k);
      try {
        surface.GetTextExtent("Level 12");
      } catch (const std::bad_alloc&) {
      }
      failed = failing.HasFailed();
    }
    ASSERT_EQ(Gdi::GetObjectType(handle), Gdi::kObjFont);
    EXPECT_EQ(Gdi::GetCurrentObject(surface.GetDC(), Gdi::kObjFont), handle);
    EXPECT_EQ(font.GetHandle(), handle);
  }
}

} // namespace
