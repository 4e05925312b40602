// The plug-in's editor with its factory skin at the default size, attached
// offscreen as a host attaches it, the window system's timers on a clock of
// the benchmark's: the cost of one refresh after 50 ms of new audio (the
// analyser's spectra published, every curve redrawn), of the same idle time
// with no new data (nothing should be redrawn), and of the refresh with the
// skin's sonogram shown instead of the spectra. The counter "pixels_drawn"
// is the area the editor drew per refresh.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "core/Clock.h"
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
    SDK::SViewRect rect;
    ready = instance->GetViewRect(rect) == SDK::kNoErr && instance->AttachOffscreenView() == SDK::kNoErr;
    for (int i = 0; ready && i < 20; ++i)
      Period(true);
    Drawn();
  }

  ~SEditor() {
    if (instance)
      instance->DetachView();
    instance.reset();
    group.reset();
    P::PumpUntilIdle();
    P::SetWindowSystemClock(nullptr);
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

  // The pixels drawn in the thread's top-level windows since the last call.
  std::int64_t Drawn() {
    std::int64_t drawn = 0;
    P::GetThreadTopLevelWindows(windows);
    for (const P::STopLevelView& view : windows) {
      const P::RECT area{0, 0, view.rect.right - view.rect.left, view.rect.bottom - view.rect.top};
      pixels.resize(std::size_t(std::max(area.right, 1)) * std::size_t(std::max(area.bottom, 1)));
      const P::SPixelTarget target{pixels.data(), int(area.right), int(area.bottom),
                                   std::ptrdiff_t(area.right) * 4};
      if (P::TakeWindowDamage(view.window, area, target, false, damaged))
        for (const P::RECT& r : damaged)
          drawn += std::int64_t(r.right - r.left) * (r.bottom - r.top);
    }
    return drawn;
  }
};

SEditor& Editor() {
  static SEditor editor;
  return editor;
}

void Run(benchmark::State& state, bool newData, bool refresh = true) {
  SEditor& editor = Editor();
  if (!editor.ready) {
    state.SkipWithError("the plug-in's editor could not be opened (its data folder?)");
    return;
  }
  if (!newData) {
    // What came before is shown first: the idle time starts from a settled
    // editor.
    editor.Period(true);
    editor.Period(false);
  }
  editor.Drawn();
  std::int64_t drawn = 0;
  for (auto _ : state) {
    editor.Period(newData, refresh);
    state.PauseTiming();
    drawn += editor.Drawn();
    state.ResumeTiming();
  }
  state.counters["pixels_drawn"] = benchmark::Counter(double(drawn), benchmark::Counter::kAvgIterations);
}

// 50 ms of new audio rendered and one refresh: the analyser's work for the
// period is in it too (as a host's GUI thread sees it, the rendering is on the
// audio thread).
void BM_EditorRefreshWithNewData(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_EditorRefreshWithNewData)->Unit(benchmark::kMillisecond);

// The audio of the period alone (the analyser's share of the above).
void BM_EditorNewDataWithoutRefresh(benchmark::State& state) { Run(state, true, false); }
BENCHMARK(BM_EditorNewDataWithoutRefresh)->Unit(benchmark::kMillisecond);

// The same period with no new audio: the editor's timers run, nothing changed.
void BM_EditorIdleWithoutNewData(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_EditorIdleWithoutNewData)->Unit(benchmark::kMicrosecond);

// Clicks a tab of the factory skin's tool bar (at its centre, in the editor's
// coordinates) in the thread's visible top-level window, the host's port.
void ClickTab(SEditor& editor, P::POINT tab) {
  P::GetThreadTopLevelWindows(editor.windows);
  for (const P::STopLevelView& view : editor.windows)
    if (view.visible) {
      P::CScriptedInput().Click(view.window, tab);
      return;
    }
}

// 50 ms of new audio and one refresh with the sonogram shown: the spectra
// are hidden, the sonogram takes its new column (every 40 ms) and its colour
// map is drawn again.
void BM_EditorRefreshWithSonogram(benchmark::State& state) {
  SEditor& editor = Editor();
  if (!editor.ready) {
    state.SkipWithError("the plug-in's editor could not be opened (its data folder?)");
    return;
  }
  ClickTab(editor, P::POINT{192, 25});
  // Ten seconds of history, so that the whole map shows the signal.
  for (int i = 0; i < 10000 / kPeriodMilliseconds; ++i)
    editor.Period(true);
  Run(state, true);
  ClickTab(editor, P::POINT{106, 25});
  editor.Period(true);
}
BENCHMARK(BM_EditorRefreshWithSonogram)->Unit(benchmark::kMillisecond);

} // namespace
