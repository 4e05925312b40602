// A batch of invalidations that runs out of memory as it ends lets nothing
// out of its destructor and invalidates more than the areas it noted, never
// less: the parents of the widgets it noted are drawn again whole, children
// included.

#include <optional>

#include "RandomWidgetScene.h"
#include "WidgetTestSupport.h"
#include "gui/InvalidationBatch.h"
#include "support/alloc/AllocationCounter.h"

namespace OrrinTest {
namespace {

class CInvalidationBatchAllocationTest : public CWidgetTest {
protected:
  P::Testing::CTestClass m_brushed{0, P::CreateSolidBrush(P::RGB(128, 128, 128))};
};

TEST_F(CInvalidationBatchAllocationTest, ABatchWithoutMemoryInvalidatesTheParentsWhole) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    bool failed = true;
    for (std::size_t k = 1; failed; ++k) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", allocation " << k);
      // The same scene, changed the same way, drawn again whole.
      const P::HWND whole = Create(m_brushed.Name(), P::WS_POPUP | P::WS_VISIBLE, P::RECT{0, 0, 160, 120});
      const P::HWND batched = Create(m_brushed.Name(), P::WS_POPUP | P::WS_VISIBLE, P::RECT{200, 0, 360, 120});
      {
        SRandomWidgetScene first, second;
        BuildTwinWidgetScenes(first, whole, second, batched, seed);
        ChangeRandomWidgetScene(first, seed);
        P::RedrawWindow(whole, nullptr, nullptr, P::RDW_INVALIDATE | P::RDW_ALLCHILDREN);
        std::optional<CInvalidationBatch> batch(std::in_place);
        ChangeRandomWidgetScene(second, seed);
        {
          CFailAllocation failing(k);
          batch.reset();
          failed = failing.HasFailed();
        }
        if (failed)
          EXPECT_TRUE(PictureOf(whole).pixels == PictureOf(batched).pixels);
      }
      P::DestroyWindow(whole);
      P::DestroyWindow(batched);
    }
  }
}

} // namespace
} // namespace OrrinTest
