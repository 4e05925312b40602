// Spectrum analysis: the real FFT against FFTW's double-precision
// real-to-complex transform, the analyser's cost per input sample, and the
// cost of one curve rebuild.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/AudioStream.h"
#include "dsp/FFTAnalyser.h"
#include "dsp/OutputDataSync.h"
#include "dsp/ParamsValues.h"
#include "dsp/RealFFT.h"
#include "dsp/analyser/SpectrelMulti.h"

using namespace Orrin::Audio::DSP;
using PluginsFilters::CSpectrelMulti;

namespace {

std::vector<double> RandomBlock(int n) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  std::vector<double> block(static_cast<size_t>(n));
  for (double& x : block)
    x = sample(random);
  return block;
}

// Our transform and FFTW's, both fed a fresh copy of the same block for every
// transform, timed in alternating batches. Both work on buffers from FFTW's
// allocator, which aligns them for its vector code; ours starts `offset`
// doubles into its buffer: 0 for the same alignment, 2 for a block 16 bytes
// off it, as a block from the ordinary heap may be. The reported time is ours;
// the counters give both times per transform and their ratio (ours / FFTW).
void BM_RealFFTAgainstFFTW(benchmark::State& state) {
  using CClock = std::chrono::steady_clock;
  const int n = static_cast<int>(state.range(0));
  const int offset = static_cast<int>(state.range(1));
  const std::vector<double> input = RandomBlock(n);
  const size_t bytes = sizeof(double) * static_cast<size_t>(n);

  Algorithm::TFFT<double> fft;
  fft.SetCount(n);
  double* const oursBuffer = fftw_alloc_real(static_cast<size_t>(n + offset));
  double* const ours = oursBuffer + offset;
  std::memcpy(ours, input.data(), bytes);
  fft.Forward(ours); // builds the tables

  double* in = fftw_alloc_real(static_cast<size_t>(n));
  fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
  const fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);

  const int batch = std::max(1, 32768 / n);
  double oursSeconds = 0.0, fftwSeconds = 0.0;
  for (auto _ : state) {
    const auto start = CClock::now();
    for (int b = 0; b < batch; ++b) {
      std::memcpy(ours, input.data(), bytes);
      fft.Forward(ours);
      benchmark::DoNotOptimize(ours);
      benchmark::ClobberMemory();
    }
    const auto middle = CClock::now();
    for (int b = 0; b < batch; ++b) {
      std::memcpy(in, input.data(), bytes);
      fftw_execute(plan);
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
    const auto end = CClock::now();
    const double oursTime = std::chrono::duration<double>(middle - start).count();
    oursSeconds += oursTime;
    fftwSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(oursTime);
  }
  const double transforms = static_cast<double>(state.iterations()) * batch;
  state.counters["ours_ns"] = oursSeconds / transforms * 1e9;
  state.counters["fftw_ns"] = fftwSeconds / transforms * 1e9;
  state.counters["ratio"] = oursSeconds / fftwSeconds;
  state.SetItemsProcessed(static_cast<int64_t>(transforms));

  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
  fftw_free(oursBuffer);
}
BENCHMARK(BM_RealFFTAgainstFFTW)
    ->ArgNames({"n", "offset"})
    ->ArgsProduct({benchmark::CreateRange(32, 16384, 2), {0, 2}})
    ->UseManualTime();

// The product analyser over stereo noise in blocks of 512 samples, with an
// output refresh every 882 samples (50 a second at 44100 Hz), at the given
// Precision and Speed. Items are stereo samples.
void BM_SpectrelPerSample(benchmark::State& state) {
  constexpr int kBlock = 512;
  CSpectrelMulti filter;
  bool reset = true;
  filter.Setup(44100.0, reset);
  const IConstParamsInfo& info = filter.GetInputParamsInfo();
  CParamsValues values(info.GetCount());
  for (int i = 0; i < info.GetCount(); ++i)
    values.SetValue(i, info.GetAt(i)->GetDefault());
  values.SetValue(CSpectrelMulti::kPrecision, static_cast<float>(state.range(0)));
  values.SetValue(CSpectrelMulti::kSpeed, static_cast<float>(state.range(1)));
  filter.SetParams(values);

  std::mt19937 random(5);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  std::vector<float> left(44100), right(44100);
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = sample(random);
    right[i] = sample(random);
  }
  COutputDataSync sync;
  sync.SetRefreshRate(50.0);
  sync.SetSampleRate(44100.0);
  CAudioStream views[2];
  CAudioStreams streams(views, 2);
  CProcessData block;
  block.inputs = &streams;
  block.outputs = &streams;
  block.samplesCount = kBlock;
  size_t position = 0;
  for (auto _ : state) {
    if (position + kBlock > left.size())
      position = 0;
    views[0].Set(left.data() + position, kBlock);
    views[1].Set(right.data() + position, kBlock);
    position += kBlock;
    filter.Process(block);
    sync.AddSamples(kBlock);
    if (sync.IsUpdateDue()) {
      sync.ResetCounter();
      filter.UpdateOutputs();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpectrelPerSample)->ArgNames({"precision", "speed"})->Args({5, 100})->Args({10, 200});

// The storage of the product analyser's two FFT analysers once set up at a
// sample rate (room for the largest transform size included; the tables that
// every instance shares not counted), in bytes ("bytes"), and the time of the
// setup.
void BM_SpectrelStorage(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    CSpectrelMulti filter;
    bool reset = true;
    filter.Setup(rate, reset);
    bytes = filter.GetAnalyzer(1).GetStorageBytes() + filter.GetAnalyzer(2).GetStorageBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SpectrelStorage)->ArgName("rate")->Arg(44100)->Arg(48000)->Arg(96000)->Arg(22050)
    ->Unit(benchmark::kMicrosecond);

// One rebuild of the three curves of an analyser with 8174 bins (N = 16384 at
// 44100 Hz) after a spectrum of noise: without slope, with a steady slope, and
// with a slope that changes before every rebuild.
void BM_CurveRebuild(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  Algorithm::CFFTAnalyzer analyser;
  analyser.Setup(16384, 0.0f, 0.0f, 1, 44100.0);
  analyser.SetFloor(-200.0f);
  std::mt19937 random(9);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  for (int i = 0; i < 16384; ++i)
    analyser.AnalyzeSample(sample(random));
  if (mode == 1)
    analyser.SetSlope(1.5f);
  bool flip = false;
  for (auto _ : state) {
    // A new setting makes the next build due.
    flip = !flip;
    if (mode == 2)
      analyser.SetSlope(flip ? 1.5f : -1.5f);
    else
      analyser.SetOffset(flip ? 1.0f : 1.001f);
    benchmark::DoNotOptimize(analyser.ComputeSpectrumCurve());
  }
}
BENCHMARK(BM_CurveRebuild)->ArgName("slope")->Arg(0)->Arg(1)->Arg(2);

} // namespace
