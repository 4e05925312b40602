// Native widget painting: a transparent widget over its parent and a sibling
// (the skin window's case), repainting a small rectangle and the whole area,
// straight to the screen and through each offscreen buffer.

#include <benchmark/benchmark.h>

#include <memory>

#include "graphics/Drawers.h"
#include "gui/Widget.h"
#include "gui/WidgetAdapter.h"

namespace {

using namespace Orrin;
using namespace Orrin::GUI;

// Builds a parent widget and two overlapping children inside a plain host window, then times one
// child's invalidation and paint. Each widget draws through a borrowed graphics pointer, set
// before Create. Teardown goes from the inside out: widgets first, then their adapters, then the
// host.
class CPaintedWidget : public CWidget {
public:
  Graphics::I2DGraphics* graphics = nullptr;
  Graphics::I2DGraphics* GetGraphics() override { return graphics; }

protected:
  bool DoCreate(IWidget& parent) override { return CreateChildWindow(parent, false, 0); }
};

Platform::HWND MakeHost() {
  // The static initialiser runs once per process, so the class is registered once although each
  // argument set makes a new host.
  static const char* name = [] {
    Platform::WNDCLASS windowClass;
    windowClass.lpfnWndProc = Platform::DefWindowProc;
    windowClass.lpszClassName = "OrrinGuiWidgetsBenchHost";
    Platform::RegisterClass(&windowClass);
    return "OrrinGuiWidgetsBenchHost";
  }();
  return Platform::CreateWindowEx(0, name, nullptr, Platform::WS_POPUP | Platform::WS_VISIBLE, 0, 0, 420, 320,
                                  nullptr, nullptr, nullptr, nullptr);
}

// args: offscreen type, the side of the invalidated square (0: everything).
void BM_TransparentWidgetRepaint(benchmark::State& state) {
  const Platform::HWND host = MakeHost();
  {
    // Locals are destroyed in reverse order, so these drawers outlive the widgets that point to
    // them.
    Graphics::CColorDrawer blue(Graphics::CRGBColor(40, 60, 200), true);
    Graphics::CColorDrawer red(Graphics::CRGBColor(220, 30, 30), true);
    Graphics::C2DRectangleGraphics outline;
    CPaintedWidget parent, sibling, widget;
    parent.graphics = &blue;
    sibling.graphics = &red;
    widget.graphics = &outline;
    IWidget& hostWidget = *CWidgetAdapter::GetWidgetFromHandle(host);
    parent.SetSize(C2DSize(400, 300));
    parent.Create(hostWidget);
    sibling.SetPosition(C2DPoint(20, 20));
    sibling.SetSize(C2DSize(200, 150));
    sibling.Create(parent);
    widget.SetPosition(C2DPoint(50, 50));
    widget.SetSize(C2DSize(300, 200));
    widget.Create(parent);
    widget.SetOffscreenType(int(state.range(0)));
    widget.InvalidateAll();
    // Finishes creation and the first paint outside the timed loop.
    Platform::PumpUntilIdle();
    const int side = int(state.range(1));
    // In the widget's own coordinates: side 10 covers 150 to 160 by 130 to 140 of the parent,
    // inside the sibling's 20 to 220 by 20 to 170.
    const C2DRectangle area = side ? C2DRectangle(100, 80, side, side) : widget.GetClientRectangle();
    for (auto _ : state) {
      widget.InvalidateRectangle(area, false);
      // Paints at once, so invalidations don't merge and each iteration costs one paint.
      Platform::UpdateWindow(widget.GetHandle());
    }
    state.SetLabel(side ? "small rectangle" : "whole widget");
  }
  DestroyWidgetAdapters();
  Platform::DestroyWindow(host);
}
BENCHMARK(BM_TransparentWidgetRepaint)
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({2, 10})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace
