// The plug-in's editor with its factory skin, attached offscreen as a host
// attaches it, the window system's timers on a clock of the benchmark's:
// - one refresh after 50 ms of new audio (the analyser's spectra published,
//   every shown curve redrawn), at the skin's size (960 x 560) and at half,
//   twice and four times its sides (the skin follows the size its window is
//   given);
// - the same idle time with no new data (nothing should be redrawn);
// - the whole window invalidated and painted again with the curves
//   unchanged;
// - opening the editor again in a running process (its skin parsed, its
//   widgets built and the first picture painted), and closing it;
// - a refresh with each of the skin's other views shown (see
//   BM_EditorRefreshView).
// The counter "pixels_drawn" is the area the editor drew per iteration (what a
// presenter puts on the display), "rectangles" the rectangles it comes in;
// the counter "size_ratio" of a sized run is its pixels over the skin size's.
//
// Compare builds by running them side by side, pinned to one core, e.g.
//   taskset -c 5 bench_editor --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "gui/WidgetAdapter.h"
#include "platform/gui/Presentation.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/WindowSystem.h"
#include "platform/host/HostedInstance.h"
#include "plugin/rtas/PluginEntry.h"

namespace P = Orrin::Platform;
namespace SDK = Orrin::Platform::SDK;

namespace {

constexpr int kRate = 44100;
// The editor's refresh period (its timers) and the audio of one period.
constexpr int kPeriodMilliseconds = 50;
constexpr int kBlock = 441;
constexpr int kBlocksPerPeriod = kRate * kPeriodMilliseconds / 1000 / kBlock;
// The factory skin's own size.
constexpr int kSkinWidth = 960;
constexpr int kSkinHeight = 560;

class CManualClock : public Orrin::System::IClock {
public:
  std::int64_t GetCount() const override { return m_milliseconds; }
  std::int64_t GetFrequency() const override { return 1000; }
  void Advance(std::int64_t milliseconds) { m_milliseconds += milliseconds; }

private:
  std::int64_t m_milliseconds = 1000000;
};

// One editor for all the benchmarks: a stereo instance of the plug-in, its
// editor attached offscreen, a tone and noise to feed it.
struct SEditor {
  CManualClock clock;
  std::unique_ptr<SDK::IPlugInGroup> group;
  std::unique_ptr<P::Host::CHostedInstance> instance;
  std::vector<std::vector<float>> in{2, std::vector<float>(kBlock)};
  std::vector<std::vector<float>> out{2, std::vector<float>(kBlock)};
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  std::vector<P::STopLevelView> windows;
  std::vector<std::uint32_t> pixels;
  std::vector<P::RECT> damaged;
  double phase = 0.0;
  std::minstd_rand random{1};
  bool ready = false;

  SEditor() {
    P::SetWindowSystemClock(&clock);
    OrrinExt::RTASPlugin::InitializePluginLibrary();
    group.reset(OrrinExt::RTASPlugin::CreateProcessGroup());
    if (!group || group->Initialize() != SDK::kNoErr)
      return;
    SDK::IPlugInEffectType* stereo = nullptr;
    for (std::int32_t i = 0; i < group->GetEffectTypeCount(); ++i)
      if (group->GetEffectType(i)->GetInputChannels() == 2)
        stereo = group->GetEffectType(i);
    SDK::TErr error = SDK::kNoErr;
    if (!stereo || !(instance = P::Host::CHostedInstance::Create(*stereo, kRate, true, error)))
      return;
    ready = Open();
    Settle();
  }

  ~SEditor() {
    if (instance)
      instance->DetachView();
    instance.reset();
    group.reset();
    P::PumpUntilIdle();
    P::SetWindowSystemClock(nullptr);
  }

  // As a host opens the editor: its size asked, its view attached, then the
  // first idle time paints it.
  bool Open() {
    SDK::SViewRect rect;
    if (instance->GetViewRect(rect) != SDK::kNoErr || instance->AttachOffscreenView() != SDK::kNoErr)
      return false;
    instance->IdleView();
    return true;
  }

  void Close() {
    instance->DetachView();
    P::PumpUntilIdle();
  }

  // A few periods, so that the spectra have settled and the picture shows
  // them; then the drawing so far is forgotten.
  void Settle() {
    for (int i = 0; ready && i < 20; ++i)
      Period(true);
    Drawn();
  }

  // One refresh period: 50 ms of a tone and noise (or none), then the
  // editor's idle time once its timers are due.
  void Period(bool newData, bool refresh = true) {
    for (int b = 0; newData && b < kBlocksPerPeriod; ++b) {
      for (int i = 0; i < kBlock; ++i) {
        const float noise = std::uniform_real_distribution<float>(-0.05f, 0.05f)(random);
        in[0][std::size_t(i)] = in[1][std::size_t(i)] = float(0.25 * std::sin(phase)) + noise;
        phase = std::fmod(phase + 2.0 * std::numbers::pi * 1000.0 / kRate, 2.0 * std::numbers::pi);
      }
      instance->Render(inputs, outputs, kBlock);
    }
    if (!refresh)
      return;
    clock.Advance(kPeriodMilliseconds);
    instance->IdleView();
  }

  // The port window (the thread's visible top-level window; the others are
  // hidden helpers) with the editor's window in it.
  P::HWND PortWindow() {
    P::GetThreadTopLevelWindows(windows);
    for (const P::STopLevelView& view : windows)
      if (view.visible)
        return view.window;
    return nullptr;
  }

  // Gives the editor a size: its port window and the windows inside, down to
  // the skin's window, whose skin follows it.
  void Resize(int width, int height) {
    std::vector<P::HWND> chain;
    for (P::HWND window = PortWindow(); window; window = P::GetWindow(window, P::GW_CHILD))
      chain.push_back(window);
    // The innermost window holds the skin's widgets and takes their size.
    if (chain.size() < 2)
      return;
    chain.pop_back();
    P::RECT rect;
    P::GetClientRect(chain.back(), &rect);
    if (rect.right - rect.left == width && rect.bottom - rect.top == height)
      return;
    for (const P::HWND window : chain)
      P::SetWindowPos(window, nullptr, 0, 0, width, height, P::SWP_NOMOVE | P::SWP_NOZORDER | P::SWP_NOACTIVATE);
    Settle();
  }

  // The whole editor invalidated (as its widgets invalidate: the window
  // that holds them) and painted again.
  void Repaint() {
    P::HWND inner = nullptr;
    for (P::HWND window = PortWindow(); window; window = P::GetWindow(window, P::GW_CHILD))
      inner = window;
    if (Orrin::GUI::IWidget* widgets = inner ? Orrin::GUI::CWidgetAdapter::GetWidgetFromHandle(inner) : nullptr)
      widgets->InvalidateAll();
    instance->IdleView();
  }

  // The pixels drawn in the thread's top-level windows since the last call
  // (and in how many rectangles a presenter gets them).
  std::int64_t Drawn(std::int64_t* rectangles = nullptr) {
    std::int64_t drawn = 0;
    P::GetThreadTopLevelWindows(windows);
    for (const P::STopLevelView& view : windows) {
      const P::RECT area{0, 0, view.rect.right - view.rect.left, view.rect.bottom - view.rect.top};
      // Grown only: clearing a new buffer every time would evict what the
      // refresh works on from the caches.
      const std::size_t needed = std::size_t(std::max(area.right, 1)) * std::size_t(std::max(area.bottom, 1));
      if (pixels.size() < needed)
        pixels.resize(needed);
      const P::SPixelTarget target{pixels.data(), int(area.right), int(area.bottom),
                                   std::ptrdiff_t(area.right) * 4};
      if (P::TakeWindowDamage(view.window, area, target, false, damaged)) {
        for (const P::RECT& r : damaged)
          drawn += std::int64_t(r.right - r.left) * (r.bottom - r.top);
        if (rectangles)
          *rectangles += std::int64_t(damaged.size());
      }
    }
    return drawn;
  }
};

SEditor& Editor() {
  static SEditor editor;
  return editor;
}

SEditor* ReadyEditor(benchmark::State& state) {
  SEditor& editor = Editor();
  if (!editor.ready) {
    state.SkipWithError("the plug-in's editor could not be opened (its data folder?)");
    return nullptr;
  }
  return &editor;
}

void Run(benchmark::State& state, bool newData, bool refresh = true) {
  SEditor* editor = ReadyEditor(state);
  if (!editor)
    return;
  const int width = state.range(0) ? int(state.range(0)) : kSkinWidth;
  const int height = state.range(1) ? int(state.range(1)) : kSkinHeight;
  editor->Resize(width, height);
  if (!newData) {
    // What came before is shown first: the idle time starts from a settled
    // editor.
    editor->Period(true);
    editor->Period(false);
  }
  editor->Drawn();
  std::int64_t drawn = 0, rectangles = 0;
  for (auto _ : state) {
    editor->Period(newData, refresh);
    state.PauseTiming();
    drawn += editor->Drawn(&rectangles);
    state.ResumeTiming();
  }
  editor->Resize(kSkinWidth, kSkinHeight);
  state.counters["pixels_drawn"] = benchmark::Counter(double(drawn), benchmark::Counter::kAvgIterations);
  state.counters["rectangles"] = benchmark::Counter(double(rectangles), benchmark::Counter::kAvgIterations);
  state.counters["size_ratio"] = double(width) * height / (double(kSkinWidth) * kSkinHeight);
}

// 50 ms of new audio rendered and one refresh: the analyser's work for the
// period is in it too (as a host's GUI thread sees it, the rendering is on the
// audio thread). Arguments: the editor's width and height.
void BM_EditorRefreshWithNewData(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_EditorRefreshWithNewData)
    ->Args({kSkinWidth, kSkinHeight})
    ->Args({kSkinWidth / 2, kSkinHeight / 2})
    ->Args({kSkinWidth * 2, kSkinHeight * 2})
    ->Args({kSkinWidth * 4, kSkinHeight * 4})
    ->Unit(benchmark::kMillisecond);

// The audio of the period alone (the analyser's share of the above).
void BM_EditorNewDataWithoutRefresh(benchmark::State& state) { Run(state, true, false); }
BENCHMARK(BM_EditorNewDataWithoutRefresh)->Args({kSkinWidth, kSkinHeight})->Unit(benchmark::kMillisecond);

// The same period with no new audio: the editor's timers run, nothing changed.
void BM_EditorIdleWithoutNewData(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_EditorIdleWithoutNewData)->Args({kSkinWidth, kSkinHeight})->Unit(benchmark::kMicrosecond);

// The whole window invalidated and painted again, the curves unchanged (as
// after an expose or a change of the skin's colours).
void BM_EditorRepaintAll(benchmark::State& state) {
  SEditor* editor = ReadyEditor(state);
  if (!editor)
    return;
  editor->Period(true);
  editor->Drawn();
  std::int64_t drawn = 0;
  for (auto _ : state) {
    editor->Repaint();
    state.PauseTiming();
    drawn += editor->Drawn();
    state.ResumeTiming();
  }
  state.counters["pixels_drawn"] = benchmark::Counter(double(drawn), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EditorRepaintAll)->Unit(benchmark::kMillisecond);

// Opening the editor again (the host attaches its view: the skin is parsed,
// its widgets built, the first picture painted) after closing it; the close
// is timed apart.
void BM_EditorOpen(benchmark::State& state) {
  SEditor* editor = ReadyEditor(state);
  if (!editor)
    return;
  for (auto _ : state) {
    state.PauseTiming();
    editor->Close();
    state.ResumeTiming();
    if (!editor->Open()) {
      state.SkipWithError("the editor could not be opened again");
      break;
    }
  }
  editor->Settle();
}
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond);

void BM_EditorClose(benchmark::State& state) {
  SEditor* editor = ReadyEditor(state);
  if (!editor)
    return;
  for (auto _ : state) {
    editor->Close();
    state.PauseTiming();
    if (!editor->Open()) {
      state.SkipWithError("the editor could not be opened again");
      break;
    }
    state.ResumeTiming();
  }
  editor->Settle();
}
BENCHMARK(BM_EditorClose)->Unit(benchmark::kMillisecond);

// Clicks a tab of the factory skin's tool bar (at its centre, in the editor's
// coordinates) in the port window.
void ClickTab(SEditor& editor, P::POINT tab) {
  if (const P::HWND port = editor.PortWindow())
    P::CScriptedInput().Click(port, tab);
}

// 50 ms of new audio and one refresh with the sonogram shown: the spectra
// are hidden, the sonogram takes its new column (every 40 ms) and its colour
// map is drawn again.
void BM_EditorRefreshWithSonogram(benchmark::State& state) {
  SEditor* editor = ReadyEditor(state);
  if (!editor)
    return;
  ClickTab(*editor, P::POINT{192, 25});
  // Ten seconds of history, so that the whole map shows the signal.
  for (int i = 0; i < 10000 / kPeriodMilliseconds; ++i)
    editor->Period(true);
  Run(state, true);
  ClickTab(*editor, P::POINT{106, 25});
  editor->Period(true);
}
BENCHMARK(BM_EditorRefreshWithSonogram)->Args({kSkinWidth, kSkinHeight})->Unit(benchmark::kMillisecond);

} // namespace
