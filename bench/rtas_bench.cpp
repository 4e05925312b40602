// The plug-in's audio callback as a host calls it: the cost of one render
// call at 48 kHz for 64- and 512-sample blocks, at the default settings and at
// the most expensive ones (Precision 10, Speed 200, a slope and a relative
// threshold), reported as a multiple of real time ("xRealTime": seconds of
// audio rendered per second); and the longest render call after a change of
// Precision against the longest steady one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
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
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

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
  // Renders a block; the seconds of processor time (the thread's, the
  // system's work for it included) it took: other programs on the machine
  // that take the processor meanwhile do not count.
  double TimedRender() {
    const double start = ThreadSeconds();
    Render();
    return ThreadSeconds() - start;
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
// thread and renders a second of blocks. The block after the change takes the
// new value (the first ramps to it) and the refreshes after it publish the
// new size's curves: the first kWindow calls after a change are the change's,
// the last kWindow calls of the second are steady. Counters, in microseconds
// of the thread's processor time: the longest call of all the changes'
// ("changeMaxUs") and of all the steady ones ("steadyMaxUs"); the median over
// the iterations of the longest call of a change ("changeMedianMaxUs") and of
// the steady calls ("steadyMedianMaxUs"), which the rare interruptions of a
// busy machine do not move; and the means of the calls. A block lasts
// 10667 us.
void BM_PrecisionChange(benchmark::State& state) {
  constexpr int kBlock = 512;
  constexpr int kWindow = 8;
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
  std::vector<double> changeMaxima, steadyMaxima;
  double changeSum = 0, steadySum = 0;
  const int blocks = kRate / kBlock;
  for (auto _ : state) {
    instance.Set("Precision", kPrecisions[next]);
    next = (next + 1) % std::size(kPrecisions);
    double changeMax = 0, steadyMax = 0;
    for (int i = 0; i < blocks; ++i) {
      const double call = instance.TimedRender();
      if (i < kWindow) {
        changeMax = std::max(changeMax, call);
        changeSum += call;
      } else if (i >= blocks - kWindow) {
        steadyMax = std::max(steadyMax, call);
        steadySum += call;
      }
    }
    changeMaxima.push_back(changeMax);
    steadyMaxima.push_back(steadyMax);
  }
  const auto report = [&](const char* name, std::vector<double>& maxima, double sum) {
    if (maxima.empty())
      return;
    std::sort(maxima.begin(), maxima.end());
    state.counters[std::string(name) + "MaxUs"] = maxima.back() * 1e6;
    state.counters[std::string(name) + "MedianMaxUs"] = maxima[maxima.size() / 2] * 1e6;
    state.counters[std::string(name) + "MeanUs"] = sum / double(maxima.size() * kWindow) * 1e6;
  };
  report("change", changeMaxima, changeSum);
  report("steady", steadyMaxima, steadySum);
}

BENCHMARK(BM_PrecisionChange)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
