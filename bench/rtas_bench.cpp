// The plug-in's audio callback as a host calls it: the cost of one render
// call at 48 kHz for 64- and 512-sample blocks, at the default settings and at
// the most expensive ones (Precision 10, Speed 200, a slope and a relative
// threshold), reported as a multiple of real time ("xRealTime": seconds of
// audio rendered per second); and the longest render call after a change of
// Precision against the longest steady one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/HostedInstance.h"
#include "platform/host/PlugInLibrary.h"
#include "plugin/rtas/PluginEntry.h"

namespace {

namespace SDK = Orrin::Platform::SDK;
using Orrin::Platform::Host::CHostedInstance;

constexpr std::int32_t kRate = 48000;

// The instances' settings go to a temporary folder, never to the user's own.
void UseTemporaryUserFolder() {
  static const bool set = [] {
    static char folder[] = "/tmp/rtas_bench_XXXXXX";
    return mkdtemp(folder) && setenv("XDG_CONFIG_HOME", folder, 1) == 0;
  }();
  (void)set;
}

// An instance at 48 kHz rendering blocks of ten seconds of a tone with a
// little noise, cycled.
class CRenderedInstance {
public:
  explicit CRenderedInstance(int block) : m_block(block) {
    UseTemporaryUserFolder();
    m_library.UseEntry(&OrrinExt::RTASPlugin::PlugInEntry);
    m_group.reset(m_library.NewGroup());
    SDK::TErr error = SDK::kNoErr;
    m_instance = CHostedInstance::Create(*m_group->GetEffectType(0), kRate, true, error);
    const int length = 10 * kRate;
    m_signal.assign(2, std::vector<float>(std::size_t(length) + std::size_t(block)));
    unsigned noise = 1;
    for (auto& channel : m_signal)
      for (std::size_t i = 0; i < channel.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        channel[i] = 0.3f * std::sin(0.13f * float(i)) + float(noise >> 8) * 1e-9f;
      }
    m_output.assign(2, std::vector<float>(std::size_t(block)));
  }

  CHostedInstance* Get() { return m_instance.get(); }
  void Set(const char* name, const char* value) { m_instance->SetControlText(m_instance->FindControl(name), value); }
  void Render() {
    float* in[] = {m_signal[0].data() + m_position, m_signal[1].data() + m_position};
    float* out[] = {m_output[0].data(), m_output[1].data()};
    m_instance->Render(in, out, m_block);
    m_position = (m_position + m_block) % (10 * kRate);
  }
  // Renders a block; the seconds it took.
  double TimedRender() {
    const auto start = std::chrono::steady_clock::now();
    Render();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

private:
  const int m_block;
  Orrin::Platform::Host::CPlugInLibrary m_library;
  std::unique_ptr<SDK::IPlugInGroup> m_group;
  std::unique_ptr<CHostedInstance> m_instance;
  std::vector<std::vector<float>> m_signal;
  std::vector<std::vector<float>> m_output;
  int m_position = 0;
};

void BM_RenderAudio(benchmark::State& state) {
  const int block = int(state.range(0));
  const bool worst = state.range(1) != 0;
  CRenderedInstance instance(block);
  if (!instance.Get()) {
    state.SkipWithError("no instance");
    return;
  }
  if (worst)
    for (auto [name, value] : {std::pair{"Precision", "10"}, std::pair{"Speed", "200"},
                               std::pair{"Slope", "3"}, std::pair{"Rel Threshold", "50"}})
      instance.Set(name, value);
  for (int i = 0; i < kRate / block; ++i)
    instance.Render();
  for (auto _ : state)
    instance.Render();
  state.counters["xRealTime"] =
      benchmark::Counter(double(block) / kRate, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(worst ? "worst settings" : "default settings");
}

BENCHMARK(BM_RenderAudio)->ArgsProduct({{64, 512}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Blocks of 512 samples; each iteration sets the next Precision (1 to 10 and
// round again, so that every size follows every other in turn) on the host's
// thread and renders a second of blocks. Counters: the longest first call
// after a change ("changeMaxUs") and its mean ("changeMeanUs"), against the
// longest of the other calls ("steadyMaxUs") and their mean ("steadyMeanUs"),
// in microseconds. A block lasts 10667 us.
void BM_PrecisionChange(benchmark::State& state) {
  constexpr int kBlock = 512;
  CRenderedInstance instance(kBlock);
  if (!instance.Get()) {
    state.SkipWithError("no instance");
    return;
  }
  for (int i = 0; i < kRate / kBlock; ++i)
    instance.Render();
  // Precisions in an order where each follows each other one.
  static const char* const kPrecisions[] = {"1", "10", "2", "9", "3", "8", "4", "7", "5", "6",
                                            "10", "1", "9", "2", "8", "3", "7", "4", "6", "5"};
  std::size_t next = 0;
  double changeMax = 0, changeSum = 0, steadyMax = 0, steadySum = 0;
  long changes = 0, steady = 0;
  for (auto _ : state) {
    instance.Set("Precision", kPrecisions[next]);
    next = (next + 1) % std::size(kPrecisions);
    const double first = instance.TimedRender();
    changeMax = std::max(changeMax, first);
    changeSum += first;
    ++changes;
    for (int i = 1; i < kRate / kBlock; ++i) {
      const double call = instance.TimedRender();
      steadyMax = std::max(steadyMax, call);
      steadySum += call;
      ++steady;
    }
  }
  state.counters["changeMaxUs"] = changeMax * 1e6;
  state.counters["changeMeanUs"] = changes ? changeSum / double(changes) * 1e6 : 0.0;
  state.counters["steadyMaxUs"] = steadyMax * 1e6;
  state.counters["steadyMeanUs"] = steady ? steadySum / double(steady) * 1e6 : 0.0;
}

BENCHMARK(BM_PrecisionChange)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
