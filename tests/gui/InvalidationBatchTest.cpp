// Batches of the invalidations of the transparent widgets over moved widgets:
// a layout looks at each sibling once rather than once per moved widget, and
// a batch invalidates exactly what the widgets' own walks would have (the
// same update regions in every window, the same pictures).

#include <memory>
#include <random>
#include <vector>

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

// An outline: a transparent drawing.
class CBatchTestOutline : public G::C2DRectangleGraphics {
public:
  CBatchTestOutline() { SetColor(kGreen); }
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

// One random scene: a parent with children (some transparent, some with
// children of their own), all in a top-level window.
struct SRandomWidgetScene {
  std::vector<std::unique_ptr<CTestWidget>> widgets; // [0]: the parent
  std::vector<std::unique_ptr<CRecordingColorDrawer>> drawers;
  CBatchTestOutline outline;
};

void BuildRandomWidgetScene(SRandomWidgetScene& scene, IWidget& host, std::uint32_t seed) {
  std::mt19937 random(seed);
  auto number = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto make = [&](IWidget& parent, const C2DRectangle& r, bool transparent) -> CTestWidget& {
    auto widget = std::make_unique<CTestWidget>();
    if (transparent) {
      widget->graphics = &scene.outline;
    } else {
      scene.drawers.push_back(std::make_unique<CRecordingColorDrawer>(
          G::CRGBColor(std::uint8_t(number(0, 255)), std::uint8_t(number(0, 255)), std::uint8_t(number(0, 255)))));
      widget->graphics = scene.drawers.back().get();
    }
    widget->SetPosition(C2DPoint(r.x, r.y));
    widget->SetSize(C2DSize(r.width, r.height));
    EXPECT_TRUE(widget->Create(parent));
    scene.widgets.push_back(std::move(widget));
    return *scene.widgets.back();
  };
  CTestWidget& parent = make(host, C2DRectangle(5, 5, 150, 110), false);
  const int children = number(2, 14);
  for (int i = 0; i < children; ++i) {
    CTestWidget& child =
        make(parent, C2DRectangle(number(-10, 130), number(-10, 90), number(1, 60), number(1, 50)), number(0, 2) == 0);
    if (number(0, 3) == 0)
      for (int j = number(1, 2); j > 0; --j)
        make(child, C2DRectangle(number(-5, 40), number(-5, 40), number(1, 30), number(1, 30)), number(0, 1) == 0);
  }
}

// Moves and resizes some widgets of the scene, and destroys a few (the same
// ones for the same seed).
void ChangeRandomWidgetScene(SRandomWidgetScene& scene, std::uint32_t seed) {
  std::mt19937 random(seed ^ 0x5bd1e995u);
  auto number = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const int changes = number(1, 8);
  for (int i = 0; i < changes; ++i) {
    CTestWidget& widget = *scene.widgets[std::size_t(number(1, int(scene.widgets.size()) - 1))];
    if (number(0, 2) != 0)
      widget.SetPosition(C2DPoint(number(-10, 130), number(-10, 90)));
    if (number(0, 2) == 0)
      widget.SetSize(C2DSize(number(1, 60), number(1, 50)));
    if (number(0, 4) == 0)
      widget.InvalidateAll();
    if (number(0, 11) == 0)
      widget.Destroy(); // after its moves: its siblings still learn of them
  }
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
      BuildRandomWidgetScene(first, *CWidgetAdapter::GetWidgetFromHandle(direct), seed);
      BuildRandomWidgetScene(second, *CWidgetAdapter::GetWidgetFromHandle(batched), seed);
      P::PumpUntilIdle();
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
