#pragma once
// Helpers of the module tests: stereo blocks, sines and their measured
// amplitudes, on top of the DSP tests' channels and blocks.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

// The value of a filter's output curve at a frequency.
inline float Curve(Orrin::Audio::DSP::IFilter& filter, int curve, float frequency) {
  return filter.GetOutputCurves().GetValue(curve).GetValue(frequency);
}

// n values of v.
inline std::vector<float> Constant(int n, float v) { return std::vector<float>(static_cast<size_t>(n), v); }

// The text a description gives for a value.
inline std::string ValueText(const Orrin::Audio::DSP::IConstParamInfo& info, float value) {
  char* text = nullptr;
  info.GetValueToText()->ToText(value, text);
  const std::string result(text ? text : "");
  delete[] text;
  return result;
}

// One row of a table of parameter descriptions, with the text of one value.
struct CParamRow {
  const char* name;
  int type;
  float min;
  float max;
  float defaultValue;
  const char* unit;
  float sample;
  const char* sampleText;
};

inline void ExpectParams(const Orrin::Audio::DSP::IConstParamsInfo& params, const std::vector<CParamRow>& rows) {
  ASSERT_EQ(params.GetCount(), static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const CParamRow& row = rows[i];
    const Orrin::Audio::DSP::IConstParamInfo& info = *params.GetAt(static_cast<int>(i));
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(info.GetName(), row.name);
    EXPECT_EQ(info.GetType(), row.type);
    EXPECT_EQ(info.GetMin(), row.min);
    EXPECT_EQ(info.GetMax(), row.max);
    EXPECT_EQ(info.GetDefault(), row.defaultValue);
    EXPECT_STREQ(info.GetUnit(), row.unit);
    EXPECT_EQ(ValueText(info, row.sample), row.sampleText);
  }
}

// The gain in dB a one-channel filter gives a sine of `frequency` Hz, once
// `settle` samples have passed, measured over the whole periods that fit in
// the following `measured` samples.
inline double MeasuredGaindB(Orrin::Audio::DSP::IFilter& filter, double frequency, double rate, int settle = 8192,
                             int measured = 8192) {
  const double period = rate / frequency;
  const int window = static_cast<int>(std::lround(std::floor(measured / period) * period));
  const std::vector<float> out = ProcessBlock(filter, Sine(frequency, rate, settle + window));
  return 20.0 * std::log10(MeasuredAmplitude(out, window));
}

// The values of every input parameter at its default, then the given ones.
inline Orrin::Audio::DSP::CParamsValues Defaults(const Orrin::Audio::DSP::IFilter& filter,
                                                 std::initializer_list<std::pair<int, float>> changes = {}) {
  Orrin::Audio::DSP::CParamsValues values(Orrin::Audio::DSP::CParamsDefaults(filter.GetInputParamsInfo()));
  for (const auto& [index, value] : changes)
    values.SetValue(index, value);
  return values;
}

} // namespace OrrinTest
