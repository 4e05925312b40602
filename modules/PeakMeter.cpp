/*
 * Measures peaks per channel while the audio passes through unchanged. In OnProcess each frame
 * runs through the level follower, whose envelopes raise the maxima and then feed the peak-hold
 * follower, so both later measures see the level and not the raw samples. SetParams turns times
 * into sample counts and needs a sample rate first; it also runs at the start of a block that
 * brings variations. OnUpdateOutputParams converts the linear state into bounded decibel values,
 * and the release lengths noted by SetParams serve GetTailLength.
 */
#include "modules/PeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dsp/MakerInfo.h"
#include "dsp/SampleCounts.h"
#include "modules/ModuleSupport.h"

namespace Orrin::Audio::DSP::Filters {

namespace {

using DataModel::Objects::CParamInfo;
using DataModel::Objects::CProductInfo;
using Modules::FormattedParamInfo;
using Modules::NonNegative;

// The longest tail, in seconds.
constexpr double kMaxTailSeconds = 10.0;
// The level falls through the display range widened by this much.
constexpr double kLevelTailMargindB = 10.0;

const IConstParamsInfo& MeterInputParamsInfo() {
  static const CParamInfo params[CPeakMeter::kParamsCount] = {
      FormattedParamInfo("Attack", 0.0f, 1000.0f, 0.0f, "ms", "%.0f"),
      FormattedParamInfo("Hold", 0.0f, 5000.0f, 0.0f, "ms", "%.0f"),
      FormattedParamInfo("Release", 0.0f, 5000.0f, 500.0f, "ms", "%.0f"),
      FormattedParamInfo("Peak Hold", 0.0f, 10000.0f, 1500.0f, "ms", "%.0f"),
      FormattedParamInfo("Peak Decay", 0.0f, 120.0f, 20.0f, "dB/s", "%.1f"),
      Modules::ButtonParamInfo("Clip Reset"),
      Modules::ButtonParamInfo("Max Reset"),
  };
  static const Modules::CParamsInfoCollection collection(CPeakMeter::kParamsCount, params);
  return collection;
}

// The four outputs of every channel; the names end in the channel number
// when there is more than one channel.
Modules::CParamsInfoCollection MeterOutputParamsInfo(int channels, float floor, float levelCeiling,
                                                     float maximumCeiling) {
  using DataModel::Objects::kParamTypeBoolean;
  std::vector<CParamInfo> params;
  params.reserve(static_cast<size_t>(channels) * CPeakMeter::kOutputsPerChannel);
  for (int c = 0; c < channels; ++c) {
    char names[CPeakMeter::kOutputsPerChannel][32];
    const char* const bases[CPeakMeter::kOutputsPerChannel] = {"Level", "Peak Hold", "Max", "Clip"};
    for (int k = 0; k < CPeakMeter::kOutputsPerChannel; ++k) {
      if (channels > 1)
        std::snprintf(names[k], sizeof names[k], "%s %d", bases[k], c + 1);
      else
        std::snprintf(names[k], sizeof names[k], "%s", bases[k]);
    }
    // Pushed in the order of EOutput, so that description 4c + k belongs to the value written at
    // the same index.
    params.push_back(FormattedParamInfo(names[CPeakMeter::kLevel], floor, levelCeiling, floor, "dB", "%.1f"));
    params.push_back(
        FormattedParamInfo(names[CPeakMeter::kPeakHoldLevel], floor, levelCeiling, floor, "dB", "%.1f"));
    params.push_back(FormattedParamInfo(names[CPeakMeter::kMaximum], floor, maximumCeiling, floor, "dB", "%.1f"));
    params.push_back(CParamInfo(names[CPeakMeter::kClip], 0.0f, kParamTypeBoolean, 1.0f, 0.0f, "", ""));
  }
  return Modules::CParamsInfoCollection(static_cast<int>(params.size()), params.data());
}

// Samples of a time in milliseconds.
double Samples(float milliseconds, double rate) { return static_cast<double>(NonNegative(milliseconds)) * rate * 0.001; }

} // namespace

CPeakMeter::CPeakMeter(int channels)
    : m_cursors(std::max(channels, 1), std::max(channels, 1), 0),
      m_processInfo(std::max(channels, 1), std::max(channels, 1)), m_level(std::max(channels, 1)),
      m_peakHold(std::max(channels, 1)), m_outputValues(std::max(channels, 1) * kOutputsPerChannel) {
  SetInputParamsInfo(MeterInputParamsInfo());
  SetOutputParamsInfo(MeterOutputParamsInfo(GetChannels(), m_floor, m_levelCeiling, m_maximumCeiling));
  // The decibel outputs start at the floor, because 0 would read as full scale on a meter that has
  // not run yet.
  for (int c = 0; c < GetChannels(); ++c) {
    m_outputValues.SetValue(c * kOutputsPerChannel + kLevel, m_floor);
    m_outputValues.SetValue(c * kOutputsPerChannel + kPeakHoldLevel, m_floor);
    m_outputValues.SetValue(c * kOutputsPerChannel + kMaximum, m_floor);
  }
}

const IConstProductInfo& CPeakMeter::GetProductInfo() const {
  static const CProductInfo info = MakeModuleProductInfo("Peak Meter", "1.0", "Peak Level Meter");
  return info;
}

void CPeakMeter::SetParams(const IConstParamsValues& values) {
  const double rate = GetSampleRate();
  // Leaving early also leaves the button states alone, so a change sent before the first setup
  // still counts when it is sent again.
  if (rate == 0.0 || !Modules::HasValues(values, kParamsCount))
    return;

  const double release = Samples(values.GetValue(kRelease), rate);
  m_levelRelease = SaturatedInt(release);
  m_level.Setup(static_cast<float>(Samples(values.GetValue(kAttack), rate)),
                SaturatedInt(Samples(values.GetValue(kHold), rate) + 0.5), static_cast<float>(release));

  // The decay as the fraction x of a 20 dB fall per sample.
  const double x = static_cast<double>(NonNegative(values.GetValue(kPeakHoldDecay))) / (rate * 20.0);
  const int hold = SaturatedInt(Samples(values.GetValue(kPeakHoldTime), rate));
  if (x > 0.0) {
    // One step multiplies by 10^-x. For 20 dB/s at 48000 Hz, x is 1 / 48000, so 48000 steps
    // multiply by 0.1, a fall of 20 dB, and m_peakHoldRelease is about 48000.
    static const double minusLn10 = -std::log(10.0);
    m_peakHold.SetCoefficients(0.0f, hold, static_cast<float>(std::exp(minusLn10 * x)));
    m_peakHoldRelease = SaturatedInt(1.0 / x);
  } else {
    // A factor of 1 holds the peak without any fall, and this branch avoids dividing by an x of 0.
    m_peakHold.SetCoefficients(0.0f, hold, 1.0f);
    m_peakHoldRelease = 0;
  }

  const bool clipReset = values.GetValue(kClipReset) > 0.5f;
  // Pressing and releasing both count, while a repeated vector with the same state clears nothing.
  // OnProcess may apply a vector in every block, so clearing on the value alone would wipe the
  // flags again and again.
  if (clipReset != m_clipResetState) {
    m_clipResetState = clipReset;
    for (int c = 0; c < GetChannels(); ++c)
      m_level.GetClipFlags()[c] = false;
  }
  const bool maxReset = values.GetValue(kMaxReset) > 0.5f;
  if (maxReset != m_maxResetState) {
    m_maxResetState = maxReset;
    for (int c = 0; c < GetChannels(); ++c)
      m_level.GetMemory()[c] = 0.0f;
  }
}

int CPeakMeter::GetTailLength() const {
  // With the default bounds this is 60 dB, and the level tail is figured for 70 dB.
  const double range = std::fabs(static_cast<double>(m_levelCeiling) - static_cast<double>(m_floor));
  const int peakHoldTail = Modules::ReleaseTail(m_peakHold.GetHoldLength(), m_peakHoldRelease, range);
  const int levelTail =
      Modules::ReleaseTail(m_level.GetHoldLength(), m_levelRelease, range + kLevelTailMargindB);
  // The limit matters for slow decays: 0.1 dB/s over 60 dB would last 600 seconds. At 48000 Hz it
  // is 480000 samples.
  return std::min(std::max(peakHoldTail, levelTail), std::max(0, SaturatedInt(GetSampleRate() * kMaxTailSeconds)));
}

void CPeakMeter::OnReset() {
  m_level.Reset();
  m_peakHold.Reset();
}

void CPeakMeter::OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                           const IParamsVariations* variations) {
  if (!m_cursors.CanRun(&inputs, &outputs))
    return;
  // Only the first variation is used, and it holds for the whole block; there is no ramp within
  // it.
  if (variations && variations->GetCount() > 0)
    SetParams(variations->GetVariation(0));

  m_cursors.Attach(inputs, outputs);
  const int channels = GetChannels();
  Core::TFixedArray<float>& levels = m_level.GetEnvelopes();
  Core::TFixedArray<float>& maxima = m_level.GetMemory();
  for (int s = 0; s < samplesCount; ++s) {
    m_level.ProcessFrame(m_cursors.ReadFrame());
    for (int c = 0; c < channels; ++c)
      if (levels[c] > maxima[c])
        maxima[c] = levels[c];
    m_peakHold.ProcessFrame(levels.GetData());
    m_cursors.WriteFrame();
  }
}

float CPeakMeter::Bounded(float level, float ceiling) const {
  // The negated test also sends NaN to the floor and keeps zero and negative levels away from
  // log10.
  if (!(level > 0.0f))
    return m_floor;
  // A level of 0.5 gives about -6.02 dB. A level of 2 gives 6.02 dB, which is cut to 0 for Level
  // and Peak Hold but shown in full for Max.
  return std::clamp(20.0f * std::log10(level), m_floor, ceiling);
}

void CPeakMeter::OnUpdateOutputParams() {
  for (int c = 0; c < GetChannels(); ++c) {
    const int first = c * kOutputsPerChannel;
    m_outputValues.SetValue(first + kLevel, Bounded(GetLevel(c), m_levelCeiling));
    m_outputValues.SetValue(first + kPeakHoldLevel, Bounded(GetPeakHoldLevel(c), m_levelCeiling));
    m_outputValues.SetValue(first + kMaximum, Bounded(GetMaximum(c), m_maximumCeiling));
    m_outputValues.SetValue(first + kClip, GetClip(c) ? 1.0f : 0.0f);
  }
}

} // namespace Orrin::Audio::DSP::Filters
