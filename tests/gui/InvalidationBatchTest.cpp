// Batches of the invalidations of the transparent widgets over moved widgets:
// a layout looks at each sibling once rather than once per moved widget, and
// a batch invalidates exactly what the widgets' own walks would have (the
// same update regions in every window, the same pictures).

#include <memory>
#include <random>
#include <vector>

#include "RandomWidgetScene.h"
#include "WidgetTestSupport.h"
#include "graphics/Drawers.h"
#include "gui/InvalidationBatch.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/layout/GroupLayout.h"

namespace OrrinTest {
namespace {

namespace L = Orrin::Layout;

// A test widget that counts how often it is asked whether it is transparent
// (the walks over the widgets above a changed one ask every sibling they
// pass).
class CTransparencyCountingWidget : public CTestWidget {
public:
  int* asked = nullptr;
  bool IsTransparent() const override {
    if (asked)
      ++*asked;
    return CTestWidget::IsTransparent();
  }
};

L::CLayoutOptions TopLeftOptions() {
  L::CLayoutOptions options;
  options.SetHAlign(Orrin::Core::Align::kHAlignLeft);
  options.SetVAlign(Orrin::Core::Align::kVAlignTop);
  return options;
}

class CInvalidationBatchTest : public CWidgetTest {
protected:
  P::Testing::CTestClass m_brushed{0, P::CreateSolidBrush(P::RGB(128, 128, 128))};
};

TEST_F(CInvalidationBatchTest, ALayoutAsksEachSiblingOnceNotOncePerMovedWidget) {
  // 300 widgets in a column, every fifth transparent; the column moves by
  // one pixel, which moves each of them. Walks one per moved widget ask
  // every widget above it: some 300 * 300 questions.
  constexpr int kCount = 300;
  const P::HWND host = Create(m_brushed.Name(), P::WS_POPUP | P::WS_VISIBLE, P::RECT{0, 0, 400, 400});
  IWidget& hostWidget = *CWidgetAdapter::GetWidgetFromHandle(host);
  int asked = 0;
  CBatchTestOutline outline;
  std::vector<std::unique_ptr<CRecordingColorDrawer>> drawers;
  std::vector<std::unique_ptr<CTransparencyCountingWidget>> widgets;
  L::CGroupLayoutCell root(400, 400, 0, 0, 0, L::kLayoutVertical);
  for (int i = 0; i < kCount; ++i) {
    auto widget = std::make_unique<CTransparencyCountingWidget>();
    drawers.push_back(std::make_unique<CRecordingColorDrawer>(kRed));
    widget->graphics = i % 5 == 0 ? static_cast<G::I2DGraphics*>(&outline) : drawers.back().get();
    ASSERT_TRUE(CreateAt(*widget, hostWidget, C2DRectangle(0, 0, 20, 1)));
    widget->asked = &asked;
    root.AddChild(new CWidgetLayoutCell(*widget, 0, 0, 0, L::kLayoutVertical), TopLeftOptions(), true);
    widgets.push_back(std::move(widget));
  }
  root.SetLayoutEnabled(true);
  P::PumpUntilIdle();
  ASSERT_EQ(widgets[1]->GetPosition(), C2DPoint(0, 1));

  asked = 0;
  root.SetHMargin(1);
  EXPECT_EQ(widgets[1]->GetPosition(), C2DPoint(1, 1));
  // One walk over the host's children, and what the widgets' own painting
  // and hit testing ask: a few questions per widget.
  EXPECT_LE(asked, 4 * kCount);
  EXPECT_GT(asked, 0); // transparent widgets above moved ones were looked at

  // The transparent widgets show what moved under them: the same picture as
  // a fresh one of the same layout.
  const SPicture moved = PictureOf(host);
  for (auto& widget : widgets)
    widget->InvalidateAll();
  EXPECT_TRUE(moved.pixels == PictureOf(host).pixels);
  root.Clear();
}

TEST_F(CInvalidationBatchTest, ABatchInvalidatesWhatTheWalksOnePerWidgetWould) {
  // The same scene in two windows, changed the same way: in the first each
  // widget walks over what is above it at once; in the second in a batch.
  // Every window has the same update region after, and both show the same.
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const P::HWND direct = Create(m_brushed.Name(), P::WS_POPUP | P::WS_VISIBLE, P::RECT{0, 0, 160, 120});
    const P::HWND batched = Create(m_brushed.Name(), P::WS_POPUP | P::WS_VISIBLE, P::RECT{200, 0, 360, 120});
    {
      SRandomWidgetScene first, second;
      BuildTwinWidgetScenes(first, direct, second, batched, seed);
      ChangeRandomWidgetScene(first, seed);
      {
        CInvalidationBatch batch;
        ChangeRandomWidgetScene(second, seed);
      }
      ASSERT_EQ(first.widgets.size(), second.widgets.size());
      EXPECT_EQ(UpdateRectangles(direct), UpdateRectangles(batched));
      for (std::size_t i = 0; i < first.widgets.size(); ++i)
        EXPECT_EQ(UpdateRectangles(first.widgets[i]->GetHandle()), UpdateRectangles(second.widgets[i]->GetHandle()))
            << "widget " << i;
      EXPECT_TRUE(PictureOf(direct).pixels == PictureOf(batched).pixels);
    }
    P::DestroyWindow(direct);
    P::DestroyWindow(batched);
  }
}

} // namespace
} // namespace OrrinTest
