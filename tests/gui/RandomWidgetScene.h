#pragma once
// Random scenes of widgets for the tests of invalidation: a parent with
// children, some transparent, some with children of their own, in a window,
// and random changes of them (the same ones for the same seed).

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "WidgetTestSupport.h"
#include "graphics/Drawers.h"

namespace OrrinTest {

// An outline: a transparent drawing.
class CBatchTestOutline : public G::C2DRectangleGraphics {
public:
  CBatchTestOutline() { SetColor(kGreen); }
};

// One random scene: a parent with children (some transparent, some with
// children of their own), all in a top-level window.
struct SRandomWidgetScene {
  std::vector<std::unique_ptr<CTestWidget>> widgets; // [0]: the parent
  std::vector<std::unique_ptr<CRecordingColorDrawer>> drawers;
  CBatchTestOutline outline;
};

inline void BuildRandomWidgetScene(SRandomWidgetScene& scene, IWidget& host, std::uint32_t seed) {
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

// The same scene built in two top-level windows and drawn, so that each can
// then be changed its own way and the two compared.
inline void BuildTwinWidgetScenes(SRandomWidgetScene& first, P::HWND firstWindow, SRandomWidgetScene& second,
                                  P::HWND secondWindow, std::uint32_t seed) {
  BuildRandomWidgetScene(first, *CWidgetAdapter::GetWidgetFromHandle(firstWindow), seed);
  BuildRandomWidgetScene(second, *CWidgetAdapter::GetWidgetFromHandle(secondWindow), seed);
  P::PumpUntilIdle();
}

// Moves and resizes some widgets of the scene, and destroys a few (the same
// ones for the same seed).
inline void ChangeRandomWidgetScene(SRandomWidgetScene& scene, std::uint32_t seed) {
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

} // namespace OrrinTest
