#pragma once
// A peak meter: it passes its inputs unchanged to its outputs and measures,
// per channel, the level (a peak envelope with attack, hold and release), a
// peak-hold level that follows the level with its own hold time and a decay,
// the maximum level since the last reset and a clip flag (a sample above full
// scale since the last reset).
//
// Parameters (index: name, range, default, unit):
//   0 "Attack"      0..1000, 0 ms        level rise: 20 dB closer per attack time (0: at once)
//   1 "Hold"        0..5000, 0 ms        level hold after a peak
//   2 "Release"     0..5000, 500 ms      level fall: 20 dB closer per release time
//   3 "Peak Hold"   0..10000, 1500 ms    peak-hold hold time
//   4 "Peak Decay"  0..120, 20 dB/s      peak-hold fall (0: it never falls)
//   5 "Clip Reset"  button               each change of state clears the clip flags
//   6 "Max Reset"   button               each change of state clears the maxima
// Times and the decay below 0 count as 0.
// Outputs, four per channel c at 4c + k: 0 "Level", 1 "Peak Hold" (-60..0 dB),
// 2 "Max" (-60..+10 dB), 3 "Clip" (0 or 1); with more than one channel the
// names end in the channel number (" 1", " 2", ...).
//
// Processing allocates nothing.

#include "dsp/EnvelopeFollowers.h"
#include "dsp/Filter.h"
#include "dsp/MixerChannelLoop.h"

namespace Orrin::Audio::DSP::Filters {

class CPeakMeter : public CBaseCoreDSPFilter {
public:
  enum EParam : int {
    kAttack,
    kHold,
    kRelease,
    kPeakHoldTime,
    kPeakHoldDecay,
    kClipReset,
    kMaxReset,
    kParamsCount
  };
  enum EOutput : int { kLevel, kPeakHoldLevel, kMaximum, kClip, kOutputsPerChannel };

  // A meter of `channels` inputs and as many outputs (at least 1).
  explicit CPeakMeter(int channels = 1);
  // Everything of the other, levels, maxima and clip flags included.
  CPeakMeter(const CPeakMeter& other) = default;
  CPeakMeter& operator=(const CPeakMeter&) = delete;

  IFilter* Clone() const override { return new CPeakMeter(*this); }
  const IConstProductInfo& GetProductInfo() const override;
  // Before the first Setup (sample rate 0), and for a vector of fewer than
  // seven values, nothing happens.
  void SetParams(const IConstParamsValues& values) override;
  const IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
  // The time both envelopes need to fall through the display range after
  // their holds, at most ten seconds.
  int GetTailLength() const override;
  const IConstParamsValues& GetOutputParamsValues() const override { return m_outputValues; }

  int GetChannels() const { return m_cursors.inputsCount; }
  // Linear levels of a channel.
  float GetLevel(int channel) const { return m_level.GetEnvelopes()[channel]; }
  float GetPeakHoldLevel(int channel) const { return m_peakHold.GetEnvelopes()[channel]; }
  float GetMaximum(int channel) const { return m_level.GetMemory()[channel]; }
  bool GetClip(int channel) const { return m_level.GetClipFlags()[channel]; }

  // The display bounds of the outputs in dB: the floor, the ceiling of the
  // level and peak-hold values, the ceiling of the maximum.
  float GetFloor() const { return m_floor; }
  float GetLevelCeiling() const { return m_levelCeiling; }
  float GetMaximumCeiling() const { return m_maximumCeiling; }

protected:
  // Clears the envelopes and hold counters; maxima and clip flags stay.
  void OnReset() override;
  void OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                 const IParamsVariations* variations) override;
  void OnUpdateOutputParams() override;

private:
  // 20 log10(level) within [floor, ceiling]; the floor for a level of 0 or less.
  float Bounded(float level, float ceiling) const;

  CPeakLevels m_cursors;
  CProcessInfo m_processInfo;
  // Envelopes: the levels; memory: the maxima; clip flags.
  Algorithm::TMemPeakEnvelopeFollower<float> m_level;
  // Follows the levels.
  Algorithm::TPeakEnvelopeFollower<float> m_peakHold;
  bool m_clipResetState = false;
  bool m_maxResetState = false;
  float m_floor = -60.0f;
  float m_levelCeiling = 0.0f;
  float m_maximumCeiling = 10.0f;
  // Release times (samples, 0 for none) of the two followers, for the tail.
  int m_levelRelease = 0;
  int m_peakHoldRelease = 0;
  CParamsValues m_outputValues;
};

} // namespace Orrin::Audio::DSP::Filters
