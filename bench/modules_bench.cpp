// The per-sample cost of the DSP modules, in blocks of 512 frames of noise,
// with fixed parameters (ramp 0) or with every parameter ramping
// through the block (ramp 1: values and per-sample steps).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "dsp/AudioStream.h"
#include "dsp/Filter.h"
#include "dsp/ParamsValues.h"
#include "modules/BrickwallLimiter.h"
#include "modules/FastCompressor.h"
#include "modules/MultibandMixer.h"
#include "modules/PassFilters.h"
#include "modules/PeakMeter.h"
#include "modules/StereoMixerChannel.h"

using namespace Orrin::Audio::DSP;

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

// Runs the filter over noise; items are frames (one sample per channel).
// `settings` replace the defaults of some parameters (index, value).
void RunModule(benchmark::State& state, IFilter& filter, const std::vector<std::pair<int, float>>& settings = {}) {
  const bool ramp = state.range(0) != 0;
  bool reset = true;
  filter.Setup(kRate, reset);
  const int channels = filter.GetProcessInfo().GetInputsInfo().GetCount();
  const IConstParamsInfo& info = filter.GetInputParamsInfo();
  const int params = info.GetCount();

  // Each parameter ramps from its default towards the middle of its range.
  CDynamicParamsVariations variations(2, params);
  for (int i = 0; i < params; ++i) {
    const IConstParamInfo& param = *info.GetAt(i);
    variations.GetOrder(0).SetValue(i, param.GetDefault());
    const float middle = 0.5f * (param.GetMin() + param.GetMax());
    variations.GetOrder(1).SetValue(i, (middle - param.GetDefault()) / (64.0f * kBlock));
  }
  CParamsValues values(params);
  for (int i = 0; i < params; ++i)
    values.SetValue(i, info.GetAt(i)->GetDefault());
  for (const auto& [index, value] : settings) {
    values.SetValue(index, value);
    variations.GetOrder(0).SetValue(index, value);
    variations.GetOrder(1).SetValue(index, 0.0f);
  }
  filter.SetParams(values);

  std::mt19937 random(3);
  std::uniform_real_distribution<float> sample(-0.7f, 0.7f);
  std::vector<std::vector<float>> source(static_cast<size_t>(channels), std::vector<float>(kRate));
  for (auto& channel : source)
    for (float& x : channel)
      x = sample(random);
  std::vector<std::vector<float>> outputs(static_cast<size_t>(channels), std::vector<float>(kBlock));
  std::vector<CAudioStream> inputViews(static_cast<size_t>(channels)), outputViews(static_cast<size_t>(channels));
  CAudioStreams inputStreams(inputViews.data(), channels), outputStreams(outputViews.data(), channels);
  for (int c = 0; c < channels; ++c)
    outputViews[static_cast<size_t>(c)].Set(outputs[static_cast<size_t>(c)].data(), kBlock);
  CProcessData block;
  block.inputs = &inputStreams;
  block.outputs = &outputStreams;
  block.samplesCount = kBlock;
  block.variations = ramp ? &variations : nullptr;

  size_t position = 0;
  for (auto _ : state) {
    if (position + kBlock > source[0].size())
      position = 0;
    for (int c = 0; c < channels; ++c)
      inputViews[static_cast<size_t>(c)].Set(source[static_cast<size_t>(c)].data() + position, kBlock);
    position += kBlock;
    filter.Process(block);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixerChannel(benchmark::State& state) {
  PluginsFilters::CStereoMixerChannel filter;
  RunModule(state, filter);
}

void BM_LowPass(benchmark::State& state) {
  Filters::CLowPassFilter filter;
  RunModule(state, filter);
}

void BM_PeakMeterStereo(benchmark::State& state) {
  Filters::CPeakMeter filter(2);
  RunModule(state, filter);
}

void BM_BrickwallLimiter(benchmark::State& state) {
  Filters::CBrickwallLimiter filter;
  RunModule(state, filter);
}

void BM_FastCompressor(benchmark::State& state) {
  Filters::CFastCompressor filter;
  filter.SetUpdateShift(static_cast<int>(state.range(1)));
  RunModule(state, filter);
}

// The multiband mixer with `bands` bands in use (range 1), crossover
// frequencies ramping with the other parameters (ramp 1) or not; the band
// count itself stays.
void BM_MultibandMixer(benchmark::State& state) {
  PluginsFilters::CStereoGaldren filter;
  RunModule(state, filter, {{0, static_cast<float>(state.range(1))}});
}

// The core alone (no output channel, no analyser).
void BM_MultibandCore(benchmark::State& state) {
  using PluginsFilters::CStereoGaldren;
  CStereoGaldren::CCore filter(CStereoGaldren::GetCorePrototype());
  RunModule(state, filter, {{0, static_cast<float>(state.range(1))}});
}

} // namespace

BENCHMARK(BM_MixerChannel)->ArgName("ramp")->Arg(0)->Arg(1);
BENCHMARK(BM_LowPass)->ArgName("ramp")->Arg(0)->Arg(1);
BENCHMARK(BM_PeakMeterStereo)->ArgName("ramp")->Arg(0);
BENCHMARK(BM_BrickwallLimiter)->ArgName("ramp")->Arg(0)->Arg(1);
BENCHMARK(BM_FastCompressor)->ArgNames({"ramp", "shift"})->Args({0, 0})->Args({1, 0})->Args({1, 4});
BENCHMARK(BM_MultibandCore)->ArgNames({"ramp", "bands"})->Args({0, 1})->Args({0, 3})->Args({0, 7})->Args({1, 3})->Args({1, 7});
BENCHMARK(BM_MultibandMixer)->ArgNames({"ramp", "bands"})->Args({0, 3})->Args({0, 7})->Args({1, 7});
