// The layer's state under memory running out: made whole or not at all, and
// let go of (as at the end of the process) without needing memory.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/DeviceContext.h"
#include "platform/graphics/detail/Objects.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using namespace Orrin::Platform;
using namespace Orrin::Platform::Detail;
using OrrinTest::CCountAllocations;
using OrrinTest::CFailAllocation;

// A state with what a program leaves at its end: a device context with a
// bitmap and a pen selected, regions, and handles deleted in between (their
// slots free for reuse).
std::unique_ptr<CGdiState> MakeUsedState() {
  auto state = std::make_unique<CGdiState>();
  CHandleTable& handles = state->GetHandles();
  auto* dc = new CDeviceContext(*state, CDeviceContext::EKind::Memory, nullptr);
  EXPECT_NE(handles.Insert(dc), nullptr);
  CBitmapObject* bitmap = CBitmapObject::Create(EPixelFormat::Argb32, 8, 8, true);
  EXPECT_NE(handles.Insert(bitmap), nullptr);
  EXPECT_TRUE(dc->SelectBitmap(bitmap));
  auto* pen = new CPenObject(SLogPen{kPsSolid, 1, RGB(1, 2, 3)});
  EXPECT_NE(handles.Insert(pen), nullptr);
  dc->GetState().pen = TRef<CPenObject>(pen);
  for (int i = 0; i < 40; ++i) {
    const HGDIOBJ region = handles.Insert(new CRegionObject);
    if (i % 3 == 0) {
      EXPECT_TRUE(handles.Remove(region));
    }
  }
  // The pen's handle goes while the device context still selects it.
  EXPECT_TRUE(handles.Remove(pen->GetHandle()));
  return state;
}

TEST(GdiStateAllocation, IsMadeWholeOrNotAtAll) {
  for (std::size_t k = 1;; ++k) {
    CFailAllocation failing(k);
    std::unique_ptr<CGdiState> state;
    try {
      state = std::make_unique<CGdiState>();
    } catch (const std::bad_alloc&) {
    }
    if (!failing.HasFailed()) {
      ASSERT_NE(state, nullptr);
      break;
    }
    EXPECT_EQ(state, nullptr) << "allocation " << k;
  }
}

TEST(GdiStateAllocation, GoesWithoutMemory) {
  // Whether no allocation is made, or every one fails: the state goes whole
  // (the address sanitiser's build sees nothing leak).
  for (const bool failAll : {false, true}) {
    SCOPED_TRACE(failAll ? "every allocation failing" : "counted");
    std::unique_ptr<CGdiState> state = MakeUsedState();
    CCountAllocations counting;
    {
      CFailAllocation failing(1, failAll);
      EXPECT_NO_THROW(state.reset());
    }
    EXPECT_EQ(counting.GetCount(), 0u);
  }
}

TEST(GdiStateAllocation, RemovingHandlesNeedsNoMemory) {
  CGdiState state;
  CHandleTable& handles = state.GetHandles();
  std::vector<HGDIOBJ> made;
  for (int i = 0; i < 100; ++i)
    made.push_back(handles.Insert(new CBrushObject(SLogBrush{kBsSolid, RGB(0, 0, i)})));
  CCountAllocations counting;
  CFailAllocation failing(1, true);
  for (HGDIOBJ handle : made)
    EXPECT_TRUE(handles.Remove(handle));
  EXPECT_EQ(counting.GetCount(), 0u);
  EXPECT_FALSE(failing.HasFailed());
}

} // namespace

namespace {

using namespace Orrin::Platform;

// A region pixman could not make (memory running out): operations with it
// throw std::bad_alloc and leave the region empty, never holding a part.
TEST(GdiStateAllocation, RegionsNotHadAreFailuresNotParts) {
  CRegion unmade;
  pixman_region32_fini(unmade.Get());
  ASSERT_FALSE(pixman_region32_init_rects(unmade.Get(), nullptr, INT_MAX));
  for (int operation = 0; operation < 3; ++operation) {
    SCOPED_TRACE(operation);
    CRegion region(0, 0, 10, 10);
    region.Union(CRegion(20, 0, 30, 10));
    if (operation == 0) {
      EXPECT_THROW(region.Union(unmade), std::bad_alloc);
    } else if (operation == 1) {
      EXPECT_THROW(region.Subtract(unmade), std::bad_alloc);
    } else {
      EXPECT_THROW(region.Intersect(unmade), std::bad_alloc);
    }
    EXPECT_TRUE(region.IsEmpty());
    region.SetRect(1, 1, 2, 2);
    EXPECT_TRUE(region.Contains(1, 1));
  }
}

} // namespace
