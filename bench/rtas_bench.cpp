// The plug-in's audio callback as a host calls it: the cost of one render
// call at 48 kHz for 64- and 512-sample blocks, at the default settings and at
// the most expensive ones (Precision 10, Speed 200, a slope and a relative
// threshold), reported as a multiple of real time ("xRealTime": seconds of
// audio rendered per second).
#include <benchmark/benchmark.h>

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

void BM_RenderAudio(benchmark::State& state) {
  UseTemporaryUserFolder();
  const int block = int(state.range(0));
  const bool worst = state.range(1) != 0;
  Orrin::Platform::Host::CPlugInLibrary library;
  library.UseEntry(&OrrinExt::RTASPlugin::PlugInEntry);
  const std::unique_ptr<SDK::IPlugInGroup> group(library.NewGroup());
  SDK::TErr error = SDK::kNoErr;
  const std::unique_ptr<CHostedInstance> instance =
      CHostedInstance::Create(*group->GetEffectType(0), kRate, true, error);
  if (!instance) {
    state.SkipWithError("no instance");
    return;
  }
  if (worst)
    for (auto [name, value] : {std::pair{"Precision", "10"}, std::pair{"Speed", "200"},
                               std::pair{"Slope", "3"}, std::pair{"Rel Threshold", "50"}})
      instance->SetControlText(instance->FindControl(name), value);

  // Ten seconds of a tone with a little noise, cycled.
  const int length = 10 * kRate;
  std::vector<std::vector<float>> signal(2, std::vector<float>(std::size_t(length) + std::size_t(block)));
  unsigned noise = 1;
  for (auto& channel : signal)
    for (std::size_t i = 0; i < channel.size(); ++i) {
      noise = noise * 1664525u + 1013904223u;
      channel[i] = 0.3f * std::sin(0.13f * float(i)) + float(noise >> 8) * 1e-9f;
    }
  std::vector<std::vector<float>> output(2, std::vector<float>(std::size_t(block)));
  float* out[] = {output[0].data(), output[1].data()};
  int position = 0;
  const auto render = [&] {
    float* in[] = {signal[0].data() + position, signal[1].data() + position};
    instance->Render(in, out, block);
    position = (position + block) % length;
  };
  for (int i = 0; i < kRate / block; ++i)
    render();
  for (auto _ : state)
    render();
  state.counters["xRealTime"] =
      benchmark::Counter(double(block) / kRate, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(worst ? "worst settings" : "default settings");
}

BENCHMARK(BM_RenderAudio)->ArgsProduct({{64, 512}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
