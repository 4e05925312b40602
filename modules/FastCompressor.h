#pragma once
// A fast compressor (one input, one output): a peak envelope follower D drives
// a static gain computer on linear amplitudes (no logarithm in the audio
// path) with a quadratic soft knee of half-width B around the threshold C:
//   D > C + B:  output level (D - C) S + C       (S the slope above the knee)
//   D > C - B:  the quadratic blend between the two lines
//   otherwise:  unchanged
// Its parameters ramp within a block; the derived coefficients are refreshed
// every 2^n samples while they do (n = 0 by default).
//
// Parameters (index: name, range, default, unit), as published:
//   0 "Attack Time"  0..5000, 100 "ms"   attack in samples = value x sample rate
//   1 "Decay Time"   0..5000, 700 "ms"   release in samples = value x sample rate
//   2 "Threshold"    -60..0, 0 dB        C = 10^(value / 20)
//   3 "Knee"         0..30, 0 dB         used as the slope S above the knee (1: no compression)
//   4 ""             0..0, 0             the knee width: factor k = 10^(value / 20), B = C - C / k
// (the times act as seconds despite their unit). Times below 0 count as 0, a
// knee factor below 1 as 1.
// Output 0 "Compression": the current gain, -60..0 dB.

#include "dsp/EnvelopeFollowers.h"
#include "dsp/Filter.h"
#include "dsp/MonoBlock.h"

namespace Orrin::Audio::DSP::Filters {

class CFastCompressor : public CBaseCoreDSPFilter {
public:
  enum EParam : int { kAttack, kRelease, kThreshold, kSlope, kKnee, kParamsCount };

  // The ramp state zeroed, slope 1, threshold 1, no knee, gain 1.
  CFastCompressor();
  // Everything of the other: settings, ramps, envelope, gain and update
  // interval.
  CFastCompressor(const CFastCompressor& other) = default;
  // Takes only the other's base state (rate, descriptions) and ramp state; the
  // rest waits for the next SetParams or Setup.
  CFastCompressor& operator=(const CFastCompressor& other);

  IFilter* Clone() const override { return new CFastCompressor(*this); }
  const IConstProductInfo& GetProductInfo() const override;
  // Before the first Setup (sample rate 0), and for a vector of fewer than
  // five values, nothing happens.
  void SetParams(const IConstParamsValues& values) override;
  const IProcessInfo& GetProcessInfo() const override { return GetMonoProcessInfo(); }
  const IConstParamsValues& GetOutputParamsValues() const override { return m_outputValues; }

  // While parameters ramp, the coefficients are refreshed at the samples
  // whose index is a multiple of 2^shift (the shift taken modulo 32).
  void SetUpdateShift(int shift) { m_updateShift = shift; }
  int GetUpdateShift() const { return m_updateShift; }

  float GetLastGain() const { return m_lastGain; }
  float GetEnvelope() const { return m_follower.GetEnvelopes()[0]; }
  // The gain computer: slope S, knee half-width B, threshold C.
  float GetSlope() const { return m_slope; }
  float GetKneeHalfWidth() const { return m_kneeHalfWidth; }
  float GetThreshold() const { return m_threshold; }

  // The gain for an envelope D.
  float Gain(float d) const;

protected:
  // Clears the envelope; the gain returns to 1.
  void OnReset() override;
  void OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                 const IParamsVariations* variations) override;
  void OnUpdateOutputParams() override;

private:
  // One ramp order: the values (order 0) or their per-sample changes.
  struct CSlot {
    float attack = 0.0f;    // samples; changes add
    float release = 0.0f;   // samples; changes add
    float threshold = 0.0f; // linear; changes multiply
    float slope = 0.0f;     // changes add
    float knee = 0.0f;      // linear factor; changes multiply
  };

  // Fills ramp slot `order` from a vector of at least five values.
  void MapParams(int order, const IConstParamsValues& values);
  // The follower and the gain computer from slot 0.
  void Apply();

  CSlot m_slots[3];
  Algorithm::TPeakEnvelopeFollower<float> m_follower{1};
  float m_slope = 1.0f;
  float m_kneeHalfWidth = 0.0f;
  float m_threshold = 1.0f;
  float m_lastGain = 1.0f;
  CParamsValues m_outputValues{1};
  int m_updateShift = 0;
};

} // namespace Orrin::Audio::DSP::Filters
