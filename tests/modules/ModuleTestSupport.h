#pragma once
// Helpers of the module tests: stereo blocks, sines and their measured
// amplitudes, on top of the DSP tests' channels and blocks.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "dsp/DspTestSupport.h"
#include "dsp/Filter.h"

namespace OrrinTest {

// Runs one block of two channels through a filter and returns its two outputs.
inline std::pair<std::vector<float>, std::vector<float>> ProcessStereo(
    Orrin::Audio::DSP::IFilter& filter, const std::vector<float>& left, const std::vector<float>& right,
    const Orrin::Audio::DSP::IParamsVariations* variations = nullptr) {
  const int samples = static_cast<int>(left.size());
  CTestChannels in(2, samples), out(2, samples);
  in[0] = left;
  in[1] = right;
  filter.Process(Block(in, out, samples, variations));
  return {out[0], out[1]};
}

// A sine of `frequency` Hz at `rate`, amplitude 1.
inline std::vector<float> Sine(double frequency, double rate, int samples) {
  std::vector<float> sine(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i)
    sine[static_cast<size_t>(i)] =
        static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
  return sine;
}

// The amplitude of a sine from its last `samples` samples: sqrt(2) times
// their RMS.
inline double MeasuredAmplitude(const std::vector<float>& signal, int samples) {
  double sum = 0.0;
  for (size_t i = signal.size() - static_cast<size_t>(samples); i < signal.size(); ++i)
    sum += static_cast<double>(signal[i]) * static_cast<double>(signal[i]);
  return std::sqrt(2.0 * sum / samples);
}

// n values of v.
inline std::vector<float> Constant(int n, float v) { return std::vector<float>(static_cast<size_t>(n), v); }

} // namespace OrrinTest
