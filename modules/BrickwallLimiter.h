#pragma once
// A brickwall limiter (one input, one output) that keeps the envelope of its
// output at or below full scale: an instant-attack peak envelope u with an
// adjustable release drives a gain computer on linear amplitudes with a
// quadratic soft knee from t = 10^(-knee / 20) to 2 - t. Below t the signal
// passes unchanged; in the knee the output envelope is
// u - (u - t)^2 / (4 (1 - t)); above 2 - t it is exactly 1. No look-ahead,
// no latency.
//
// Parameters (index: name, range, default, unit):
//   0 "Release"  0..5, 0.5 s     the envelope falls 20 dB closer to the input per release time
//   1 "Knee"     0..12, 3 dB     how far below full scale the knee starts
// A release or knee below 0 counts as 0. Both ramp within a block (the
// release by addition, the knee start by multiplication of t).
// Output 0 "Gain": the current gain, -60..0 dB.

#include "dsp/EnvelopeFollowers.h"
#include "dsp/Filter.h"
#include "dsp/MonoBlock.h"

namespace Orrin::Audio::DSP::Filters {

class CBrickwallLimiter : public CBaseCoreDSPFilter {
public:
  enum EParam : int { kRelease, kKnee, kParamsCount };

  CBrickwallLimiter();
  // Everything of the other, the envelope and the ramps included.
  CBrickwallLimiter(const CBrickwallLimiter& other) = default;
  CBrickwallLimiter& operator=(const CBrickwallLimiter&) = delete;

  IFilter* Clone() const override { return new CBrickwallLimiter(*this); }
  const IConstProductInfo& GetProductInfo() const override;
  // Before the first Setup (sample rate 0), and for a vector of fewer than two
  // values, nothing happens.
  void SetParams(const IConstParamsValues& values) override;
  const IProcessInfo& GetProcessInfo() const override { return GetMonoProcessInfo(); }
  // Four release times: the envelope has fallen by 80 dB.
  int GetTailLength() const override;
  const IConstParamsValues& GetOutputParamsValues() const override { return m_outputValues; }

  // The gain of the last sample (linear) and the knee start t.
  float GetLastGain() const { return m_lastGain; }
  float GetKneeStart() const { return m_kneeStart; }
  float GetEnvelope() const { return m_follower.GetEnvelopes()[0]; }

  // The gain for an envelope u with the knee starting at t (0 < t <= 1).
  static float Gain(float u, float t);

protected:
  // Clears the envelope; the gain returns to 1.
  void OnReset() override;
  void OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                 const IParamsVariations* variations) override;
  void OnUpdateOutputParams() override;

private:
  // One ramp order: the values (order 0) or their per-sample changes.
  struct CSlot {
    float release = 0.0f;   // samples; changes add
    float kneeStart = 1.0f; // t; changes multiply
  };

  // Fills ramp slot `order` from a vector of at least two values.
  void MapParams(int order, const IConstParamsValues& values);
  // The knee start and the follower from slot 0.
  void Apply();

  CSlot m_slots[3];
  float m_kneeStart = 1.0f;
  Algorithm::TPeakEnvelopeFollower<float> m_follower{1};
  float m_lastGain = 1.0f;
  CParamsValues m_outputValues{1};
};

} // namespace Orrin::Audio::DSP::Filters
