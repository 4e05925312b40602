// Light widgets and layouts: laying out a group of 100 children and a table
// of 10 x 10 after a change of the root's size, thousands of children added
// to one root, the hit search in a tree of 100 widgets, drawing such a tree
// into a 400 x 300 bitmap directly, through its root's cache and with a
// translucent root, and one widget's invalidation repainted in its adapter's
// window.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/Drawers.h"
#include "gui/LightWidgetAdapter.h"
#include "gui/LightWidgetInput.h"
#include "gui/LightWidgets.h"
#include "gui/WidgetAdapter.h"
#include "gui/layout/TableLayout.h"

namespace {

using namespace Orrin;
using Core::C2DPoint;
using Core::C2DRectangle;
using Graphics::C2DSize;
using Graphics::CRGBColor;
using GUI::LightWidgets::CGraphicsLightWidget;

// A visible top-level window to host the adapters.
Platform::HWND MakeTop() {
  static const char* name = [] {
    Platform::WNDCLASS windowClass;
    windowClass.lpfnWndProc = Platform::DefWindowProc;
    windowClass.lpszClassName = "OrrinLightBenchTop";
    Platform::RegisterClass(&windowClass);
    return "OrrinLightBenchTop";
  }();
  return Platform::CreateWindowEx(0, name, nullptr, Platform::WS_POPUP | Platform::WS_VISIBLE, 0, 0, 420, 320,
                                  nullptr, nullptr, nullptr, nullptr);
}

Layout::CGroupLayoutCell* Box(int width, int height) {
  auto* box = new Layout::CGroupLayoutCell(width, height, 0, 0, 0, Layout::kLayoutHorizontal);
  box->SetAutoSize(false);
  return box;
}

void BM_GroupLayout(benchmark::State& state) {
  Layout::CGroupLayoutCell group(1000, 40, 4, 4, 2, Layout::kLayoutHorizontal);
  group.SetAutoSize(false);
  for (int i = 0; i < 100; ++i) {
    Layout::CLayoutOptions options;
    options.SetFlex(float(i % 3));
    group.AddChild(Box(5, 10 + i % 7), options, true);
  }
  group.SetLayoutEnabled(true);
  int width = 1000;
  for (auto _ : state) {
    width = width == 1000 ? 1200 : 1000;
    group.SetFixedSize(width, 40);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_GroupLayout);

// Arg(0) children added to a root one after the other, as a skin's elements
// are, then the tree deleted.
void BM_ChildrenAdded(benchmark::State& state) {
  const int count = int(state.range(0));
  for (auto _ : state) {
    auto root = std::make_unique<CGraphicsLightWidget>(new Graphics::CColorDrawer(CRGBColor(90, 90, 90), true));
    for (int i = 0; i < count; ++i)
      root->AddChild(*new CGraphicsLightWidget(new Graphics::CColorDrawer(CRGBColor(10, 100, 200), true)), true);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ChildrenAdded)->Arg(100)->Arg(9000)->Unit(benchmark::kMillisecond);

void BM_TableLayout(benchmark::State& state) {
  Layout::CTableLayoutCell table(4, 4, 2, 2);
  table.SetAutoSize(false);
  for (int r = 0; r < 10; ++r) {
    table.AddRow(r == 0 ? 0.2f : -1.0f);
    for (int c = 0; c < 10; ++c)
      table.AddChild(Box(10 + c, 8 + r % 3), Layout::CLayoutOptions(), true);
  }
  table.SetLayoutEnabled(true);
  int height = 300;
  for (auto _ : state) {
    height = height == 300 ? 320 : 300;
    table.SetFixedSize(400, height);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_TableLayout);

// A 400 x 300 root with 100 widgets of 30 x 20 in rows.
std::unique_ptr<CGraphicsLightWidget> MakeTree() {
  auto root = std::make_unique<CGraphicsLightWidget>(new Graphics::CColorDrawer(CRGBColor(90, 90, 90), true));
  root->SetSize(C2DSize(400, 300));
  for (int i = 0; i < 100; ++i) {
    auto* child = new CGraphicsLightWidget(
        new Graphics::CColorDrawer(CRGBColor(std::uint8_t(i * 2), 100, std::uint8_t(255 - i)), true));
    child->SetPosition(C2DPoint(10 + (i % 10) * 38, 10 + (i / 10) * 28));
    child->SetSize(C2DSize(30, 20));
    root->AddChild(*child, true);
  }
  return root;
}

void BM_FindWidgetAt(benchmark::State& state) {
  // Hit search needs a shown tree: a host window.
  const Platform::HWND top = MakeTop();
  {
    GUI::CLightWidgetAdapter adapter(MakeTree().release(), true);
    adapter.Create(*GUI::CWidgetAdapter::GetWidgetFromHandle(top));
    GUI::ILightWidget& root = *adapter.GetLightWidget();
    int i = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(GUI::FindWidgetAt(root, C2DPoint(15 + (i % 10) * 38, 15 + ((i / 10) % 10) * 28)));
      ++i;
    }
  }
  GUI::DestroyWidgetAdapters();
  Platform::DestroyWindow(top);
}
BENCHMARK(BM_FindWidgetAt);

// 0 direct, 1 buffered root, 2 translucent root.
void BM_DrawTree(benchmark::State& state) {
  auto root = MakeTree();
  if (state.range(0) == 1)
    root->SetBuffered(true);
  if (state.range(0) == 2)
    root->SetOpacity(0.5f);
  Graphics::CDIBBitmap bitmap(32, C2DSize(400, 300));
  std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
  for (auto _ : state)
    root->GetRecursiveGraphics().Draw(*surface, nullptr);
}
BENCHMARK(BM_DrawTree)->Arg(0)->Arg(1)->Arg(2);

void BM_InvalidateAndRepaint(benchmark::State& state) {
  const Platform::HWND top = MakeTop();
  {
    auto* root = MakeTree().release();
    GUI::CLightWidgetAdapter adapter(root, true);
    adapter.Create(*GUI::CWidgetAdapter::GetWidgetFromHandle(top));
    Platform::PumpUntilIdle();
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(root->GetChildren());
    children->MoveFirst();
    for (int i = 0; i < 45; ++i)
      children->MoveNext();
    GUI::ILightWidget& widget = *children->GetCurrent();
    for (auto _ : state) {
      widget.InvalidateAll();
      Platform::PumpUntilIdle();
    }
  }
  GUI::DestroyWidgetAdapters();
  Platform::DestroyWindow(top);
}
BENCHMARK(BM_InvalidateAndRepaint);

} // namespace
