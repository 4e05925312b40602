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
#include "modules/CorvelEQ.h"
#include "modules/FastCompressor.h"
#include "modules/MultibandMixer.h"
#include "modules/PassFilters.h"
#include "modules/PeakMeter.h"
#include "modules/StereoMixerChannel.h"
#include "modules/TessarEQ.h"

using namespace Orrin::Audio::DSP;

namespace {

// Drives each DSP filter through one shared harness, RunModule, which sets the filter up, gives it
// parameters, runs it past its start and then times it on blocks of prepared noise. The small
// benchmark functions only construct a filter and choose its settings, as pairs of parameter index
// and value. The first benchmark argument is read by RunModule as the ramp switch; a second one,
// where present, is read by the benchmark function itself.
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

using CSettings = std::vector<std::pair<int, float>>;

// Runs the filter over noise; items are frames (one sample per channel). The
// parameters start at their defaults, or at the given settings.
void RunModule(benchmark::State& state, IFilter& filter, const CSettings& settings = {}) {
  const bool ramp = state.range(0) != 0;
  bool reset = true;
  filter.Setup(kRate, reset);
  const int channels = filter.GetProcessInfo().GetInputsInfo().GetCount();
  const IConstParamsInfo& info = filter.GetInputParamsInfo();
  const int params = info.GetCount();

  // Each continuous parameter ramps from its start towards the middle of its
  // range; switches stay.
  CParamsValues start(CParamsDefaults{info});
  // Applied in list order over the defaults, so a later pair with the same index wins.
  for (const auto& [index, value] : settings)
    start.SetValue(index, value);
  filter.SetParams(start);
  // Order 0 holds each parameter's value at the block's start, order 1 its change per sample.
  CDynamicParamsVariations variations(2, params);
  for (int i = 0; i < params; ++i) {
    const IConstParamInfo& param = *info.GetAt(i);
    variations.GetOrder(0).SetValue(i, start.GetValue(i));
    const float middle = 0.5f * (param.GetMin() + param.GetMax());
    const bool continuous = param.GetType() == Orrin::DataModel::Objects::kParamTypeContinuous;
    // The slope would reach the middle after 64 blocks, 32768 samples. A range of 0 to 1 starting
    // at 0 steps by 0.5 / 32768, so one block moves it by about 0.0078. A parameter already at its
    // middle gets slope 0.
    variations.GetOrder(1).SetValue(i, continuous ? (middle - start.GetValue(i)) / (64.0f * kBlock) : 0.0f);
  }
  // Past the start-up fades.
  std::vector<std::vector<float>> silence(static_cast<size_t>(channels), std::vector<float>(kBlock));

  // The fixed seed gives every run and every filter the same noise.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> sample(-0.7f, 0.7f);
  // One second of noise per channel, made beforehand so that generating it is not timed.
  std::vector<std::vector<float>> source(static_cast<size_t>(channels), std::vector<float>(kRate));
  for (auto& channel : source)
    for (float& x : channel)
      x = sample(random);
  // Outputs are sized by the input channel count, so a filter run here needs as many outputs as
  // inputs.
  std::vector<std::vector<float>> outputs(static_cast<size_t>(channels), std::vector<float>(kBlock));
  std::vector<CAudioStream> inputViews(static_cast<size_t>(channels)), outputViews(static_cast<size_t>(channels));
  // Built over the view arrays before the views are set; later calls to Set on a view redirect the
  // block without rebuilding it.
  CAudioStreams inputStreams(inputViews.data(), channels), outputStreams(outputViews.data(), channels);
  for (int c = 0; c < channels; ++c)
    outputViews[static_cast<size_t>(c)].Set(outputs[static_cast<size_t>(c)].data(), kBlock);
  CProcessData block;
  block.inputs = &inputStreams;
  block.outputs = &outputStreams;
  block.samplesCount = kBlock;
  // The same variations go with every block, so each one ramps over the same stretch instead of
  // continuing from the last. The silent blocks below get them too.
  block.variations = ramp ? &variations : nullptr;

  for (int c = 0; c < channels; ++c)
    inputViews[static_cast<size_t>(c)].Set(silence[static_cast<size_t>(c)].data(), kBlock);
  // 4800 / 512 + 1 = 10 blocks, or 5120 samples, which is just over 0.1 s.
  for (int b = 0; b < static_cast<int>(0.1 * kRate) / kBlock + 1; ++b)
    filter.Process(block);

  size_t position = 0;
  for (auto _ : state) {
    // Wraps before a block would run off the end: 93 whole blocks fit in 48000 samples, and the
    // last 384 are not used.
    if (position + kBlock > source[0].size())
      position = 0;
    for (int c = 0; c < channels; ++c)
      inputViews[static_cast<size_t>(c)].Set(source[static_cast<size_t>(c)].data() + position, kBlock);
    position += kBlock;
    filter.Process(block);
    // Makes the compiler treat the output buffers as read, so the writes to them can't be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  // Frames per second, inverted into time per frame: 512 frames in 5.12 microseconds give 10 ns.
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
  // Set before RunModule, so the shift is in place when Setup is called.
  filter.SetUpdateShift(static_cast<int>(state.range(1)));
  RunModule(state, filter);
}

// The multiband mixer with `bands` bands in use (range 1), crossover
// frequencies ramping with the other continuous parameters (ramp 1) or not;
// the band count, an integer, stays.
void BM_MultibandMixer(benchmark::State& state) {
  PluginsFilters::CStereoGaldren filter;
  RunModule(state, filter, {{0, static_cast<float>(state.range(1))}});
}

// The core alone (no output channel, no analyser).
void BM_MultibandCore(benchmark::State& state) {
  using PluginsFilters::CStereoGaldren;
  CStereoGaldren::CCore filter(CStereoGaldren::GetCorePrototype());
  // Parameter 0 takes the band count. Its slope is zero unless its type is continuous, so ramp 1
  // leaves the number of bands alone.
  RunModule(state, filter, {{0, static_cast<float>(state.range(1))}});
}

void BM_CorvelEQ(benchmark::State& state) {
  PluginsFilters::CCorvelEQ filter;
  RunModule(state, filter, {{PluginsFilters::CCorvelEQ::kLow, 6}, {PluginsFilters::CCorvelEQ::kMid, -3}});
}

// The peak-and-shelf equaliser's set-ups: 0 the defaults (every band off),
// 1 the shelves and the five bands on, 2 as 1 and non-linear, 3 as 1 and
// oversampled, 4 as 1, non-linear, oversampled and limited.
CSettings TessarSettings(int setup, int offset = 0) {
  using EQ = PluginsFilters::CTessarEQ;
  // Stays empty for setup 0, which leaves RunModule with the defaults.
  CSettings settings;
  if (setup >= 1) {
    settings = {{EQ::kLowActive, 1}, {EQ::kLowGain, 3}, {EQ::kHighActive, 1}, {EQ::kHighGain, -3}};
    for (int b = 0; b < EQ::kBandsCount; ++b) {
      // Bands lie one after the other, kBandParamsCount indices apart, so band 2 starts at
      // kFirstBand + 2 * kBandParamsCount.
      settings.emplace_back(EQ::kFirstBand + EQ::kBandParamsCount * b + EQ::kBandActive, 1.0f);
      settings.emplace_back(EQ::kFirstBand + EQ::kBandParamsCount * b + EQ::kBandGain, 2.0f);
    }
  }
  if (setup == 2 || setup == 4)
    settings.emplace_back(EQ::kNonLinear, 50.0f);
  if (setup >= 3)
    settings.emplace_back(EQ::kOversample, 1.0f);
  if (setup == 4)
    settings.emplace_back(EQ::kLimiter, 1.0f);
  // Moves the whole list along, for a filter that keeps these parameters at a later index.
  for (auto& setting : settings)
    setting.first += offset;
  return settings;
}

void BM_TessarEQ(benchmark::State& state) {
  PluginsFilters::CTessarEQ filter;
  RunModule(state, filter, TessarSettings(static_cast<int>(state.range(1))));
}

void BM_WideningTessarEQ(benchmark::State& state) {
  PluginsFilters::CWideningTessarEQ filter;
  CSettings settings = TessarSettings(static_cast<int>(state.range(1)), 1);
  // The first set starts at index 1 and this one directly after its kParamsCount entries. Index 0
  // is in neither list and keeps its default.
  const CSettings side = TessarSettings(static_cast<int>(state.range(1)), 1 + PluginsFilters::CTessarEQ::kParamsCount);
  settings.insert(settings.end(), side.begin(), side.end());
  RunModule(state, filter, settings);
}

} // namespace

BENCHMARK(BM_MixerChannel)->ArgName("ramp")->Arg(0)->Arg(1);
BENCHMARK(BM_LowPass)->ArgName("ramp")->Arg(0)->Arg(1);
BENCHMARK(BM_PeakMeterStereo)->ArgName("ramp")->Arg(0);
BENCHMARK(BM_BrickwallLimiter)->ArgName("ramp")->Arg(0)->Arg(1);
// The shift is varied only with ramping parameters: 0 and 4.
BENCHMARK(BM_FastCompressor)->ArgNames({"ramp", "shift"})->Args({0, 0})->Args({1, 0})->Args({1, 4});
BENCHMARK(BM_MultibandCore)->ArgNames({"ramp", "bands"})->Args({0, 1})->Args({0, 3})->Args({0, 7})->Args({1, 3})->Args({1, 7});
BENCHMARK(BM_MultibandMixer)->ArgNames({"ramp", "bands"})->Args({0, 3})->Args({0, 7})->Args({1, 7});
BENCHMARK(BM_CorvelEQ)->ArgName("ramp")->Arg(0)->Arg(1);
// The product gives ten runs, each of the five setups without and with ramps.
BENCHMARK(BM_TessarEQ)->ArgNames({"ramp", "setup"})->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}});
BENCHMARK(BM_WideningTessarEQ)->ArgNames({"ramp", "setup"})->Args({0, 1})->Args({0, 4});
