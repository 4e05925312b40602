#pragma once
// The stereo mixer channel: two inputs, two outputs. It applies a gain, a
// stereo spread and a pan, meters the result per side (peak, peak hold and
// the maximum peak since the last "Reset Max") and publishes its gain as flat
// frequency-response curves.
//
// Parameters (index: name, range, default, unit):
//   0 "Gain"       -60..60, 0 dB
//   1 "Spread"     -100..100, 0 %   -100: both sides (L + R) / 2; +100: (L - R) / 2 and (R - L) / 2
//   2 "Pan"        -100..100, 0 %   -100 keeps the left side at unity and silences the right
//   3 "Reset Max"  button           each change of state (press and release) clears the maxima
// The output is compensated so that spread and pan never raise the level:
// gain / ((1 + |pan|) (1 + |spread|)).
// Outputs (dB): 0 "Peak(L)", 1 "Peak Hold(L)", 2 "Max Peak(L)", 3 to 5 the
// same for the right side; peaks read -60 to 0 dB, maxima up to +10 dB.
// Curves over frequency: 0 the gain factor, 1 and 2 the left and right gains
// with the pan (spread is not included).
//
// Within a block the gain ramps by multiplication of its factor, spread and
// pan by addition, sample by sample. Processing allocates nothing.

#include "core/Collections.h"
#include "core/Values.h"
#include "dsp/EnvelopeFollowers.h"
#include "dsp/Filter.h"
#include "dsp/MixerChannelLoop.h"
#include "dsp/ReferencesValueVector.h"
#include "math/Constants.h"

namespace PluginsFilters {

class CStereoMixerChannel : public Orrin::Audio::DSP::CBaseCoreDSPFilter {
public:
  enum EParam : int { kGain, kSpread, kPan, kResetMax, kParamsCount };
  enum EOutput : int { kPeakLeft, kPeakHoldLeft, kMaxPeakLeft, kPeakRight, kPeakHoldRight, kMaxPeakRight, kOutputsCount };
  enum ECurve : int { kGainCurve, kLeftGainCurve, kRightGainCurve, kCurvesCount };

  // Neutral: gain 0 dB, spread and pan 0, meters at rest.
  CStereoMixerChannel();
  // The other's settings, ramps, meters (with their maxima), button state,
  // dirty flags and output values; the curves start at 0 until the next
  // output refresh.
  CStereoMixerChannel(const CStereoMixerChannel& other);
  CStereoMixerChannel& operator=(const CStereoMixerChannel&) = delete;

  Orrin::Audio::DSP::IFilter* Clone() const override { return new CStereoMixerChannel(*this); }
  const Orrin::Audio::DSP::IConstProductInfo& GetProductInfo() const override;
  // Before the first Setup (sample rate 0) nothing happens.
  void SetParams(const Orrin::Audio::DSP::IConstParamsValues& values) override;
  const Orrin::Audio::DSP::IProcessInfo& GetProcessInfo() const override;
  // The longer of the two meters' hold and 70 dB fall.
  int GetTailLength() const override;
  const Orrin::Audio::DSP::IConstParamsValues& GetOutputParamsValues() const override { return m_outputValues; }
  Orrin::Audio::DSP::IOutputCurves& GetOutputCurves() override { return m_curves; }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }

  // What the frame loop drives (see dsp/MixerChannelLoop.h).
  // Fills ramp slot `order` from a vector of exactly four values (a ramp
  // order's per-sample changes in dB become factors); others are ignored.
  void ReadParams(const Orrin::Audio::DSP::IConstParamsValues& values, int order);
  // Spread, pan and gain applied to the frame (left, right) in place, then
  // metered.
  void ProcessFrame(float* frame);
  Orrin::Audio::DSP::CMixerChannelRamp& GetRamp() { return m_ramp; }
  const Orrin::Audio::DSP::CMixerChannelRamp& GetRamp() const { return m_ramp; }

  // Linear levels of side 0 (left) or 1 (right).
  float GetPeak(int side) const { return m_peak.GetEnvelopes()[side]; }
  float GetPeakHold(int side) const { return m_peakHold.GetEnvelopes()[side]; }
  float GetMaxPeak(int side) const { return m_peak.GetMemory()[side]; }

protected:
  // The meters' times: peak release 0.6 s; peak hold 1.5 s, release 0.8 s.
  void OnSetup(bool& resetParams) override;
  // Clears the meters; the maxima stay.
  void OnReset() override;
  void OnProcess(const Orrin::Audio::DSP::IConstAudioStreams& inputs, Orrin::Audio::DSP::IAudioStreams& outputs,
                 int samplesCount, const Orrin::Audio::DSP::IParamsVariations* variations) override;
  void OnUpdateOutputParams() override;
  void OnUpdateOutputData() override;

private:
  void BindCurves();

  Orrin::Audio::DSP::CPeakLevels m_cursors{2, 2, 0};
  Orrin::Audio::DSP::CMixerChannelRamp m_ramp;
  // Envelopes: the peak per side; memory: the maximum peak per side.
  Orrin::Audio::DSP::Algorithm::TMemPeakEnvelopeFollower<float> m_peak;
  // Follows the peak envelopes.
  Orrin::Audio::DSP::Algorithm::TPeakEnvelopeFollower<float> m_peakHold{2};
  bool m_resetMaxState = false;
  // Hold and release times (samples) of the two followers, for the tail.
  int m_peakRelease = 0;
  int m_peakHoldHold = 0;
  int m_peakHoldRelease = 0;
  Orrin::Math::CConstantFunction m_curveFunctions[kCurvesCount];
  Orrin::Audio::DSP::TReferencesValueVector<Orrin::Math::IFunction> m_curves{kCurvesCount};
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_curvesDirty{kCurvesCount};
  Orrin::Audio::DSP::CParamsValues m_outputValues{kOutputsCount};
};

} // namespace PluginsFilters
