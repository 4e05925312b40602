// The X11 presenter on an Xvfb server of its own: the cost of presenting one
// full-window update (paint, copy, put, sync), and of a pump with nothing to
// do.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/gui/WindowSystem.h"
#include "platform/presenter/X11Presenter.h"
#include "tests/platform/presenter/XvfbServer.h"

using namespace Orrin::Platform;

namespace {

// Both benchmarks share this window size, and the byte rate is derived from it: 800 * 600 * 4 =
// 1,920,000 bytes an update.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

LRESULT FillProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    static std::uint32_t frame = 0;
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    // The low six bits of the counter change the colour at each paint: 0x203041 first, up to
    // 0x20307F, then 0x203040. The sum stays within the lowest byte, and two paints in a row never
    // fill with the same colour.
    const HBRUSH brush = CreateSolidBrush(COLORREF(0x203040 + (++frame & 0x3F)));
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// One server, presenter and window for all the benchmarks.
struct SScene {
  // Declared before the presenter, so destroyed after it: the presenter still has its server while
  // it closes.
  Orrin::Platform::Testing::CXvfbServer server;
  CX11Presenter presenter;
  HWND window = nullptr;
  bool ready = false;

  // Each early return leaves ready false, which the benchmarks turn into a skip.
  explicit SScene(bool sharedMemory) {
    if (server.Display().empty())
      return;
    SPresenterOptions options;
    options.display = server.Display();
    options.useSharedMemory = sharedMemory;
    if (!presenter.Open(options))
      return;
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = FillProcedure;
    windowClass.lpszClassName = "PresenterBench";
    RegisterClass(&windowClass);
    window = CreateWindowEx(0, "PresenterBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                            nullptr, nullptr, nullptr);
    // Pumps until the first put is counted, so that the window's first showing stays out of the
    // timings; gives up after 100 pumps.
    for (int i = 0; i < 100 && !presenter.GetStatistics().puts; ++i)
      presenter.PumpOnce(10);
    ready = window && presenter.GetStatistics().puts > 0;
  }
  // Runs before the members are destroyed, so the pump after DestroyWindow still has a presenter
  // and a server.
  ~SScene() {
    if (window)
      DestroyWindow(window);
    presenter.PumpOnce(0);
  }
};

// Makes a scene at its first use, one for each value of the flag. A scene that failed is kept too,
// and not tried again.
SScene* Scene(bool sharedMemory) {
  static std::unique_ptr<SScene> scenes[2];
  std::unique_ptr<SScene>& scene = scenes[sharedMemory ? 1 : 0];
  if (!scene)
    scene = std::make_unique<SScene>(sharedMemory);
  return scene.get();
}

void BM_PresentFullWindowUpdate(benchmark::State& state) {
  if (!Orrin::Platform::Testing::CXvfbServer::IsInstalled()) {
    state.SkipWithError("Xvfb is not installed");
    return;
  }
  SScene* scene = Scene(state.range(0) != 0);
  if (!scene->ready) {
    state.SkipWithError("no presenter on Xvfb");
    return;
  }
  // Without this the row named shm:1 could report the cost of the other path.
  if (state.range(0) && !scene->presenter.UsesSharedMemory()) {
    state.SkipWithError("the server offers no shared memory here");
    return;
  }
  for (auto _ : state) {
    InvalidateRect(scene->window, nullptr, false);
    scene->presenter.PumpOnce(0);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_PresentFullWindowUpdate)->Arg(0)->Arg(1)->ArgName("shm")->Unit(benchmark::kMicrosecond);

void BM_IdlePump(benchmark::State& state) {
  if (!Orrin::Platform::Testing::CXvfbServer::IsInstalled()) {
    state.SkipWithError("Xvfb is not installed");
    return;
  }
  SScene* scene = Scene(true);
  if (!scene->ready) {
    state.SkipWithError("no presenter on Xvfb");
    return;
  }
  // Takes what is still pending before the count is read, so that the counter holds only puts made
  // by the timed pumps.
  scene->presenter.PumpOnce(0);
  const std::uint64_t puts = scene->presenter.GetStatistics().puts;
  for (auto _ : state)
    scene->presenter.PumpOnce(0);
  state.counters["puts"] = double(scene->presenter.GetStatistics().puts - puts);
}
BENCHMARK(BM_IdlePump)->Unit(benchmark::kMicrosecond);

} // namespace
