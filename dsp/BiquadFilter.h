#pragma once
// The base of the second-order (biquad) filters: one input, one output, the
// coefficients and delay state in double precision, and three output curves
// describing the current frequency response over frequency in Hz: the linear
// gain, the gain in dB and the phase.
//
// A concrete biquad filter supplies its parameters, a mapping of parameter
// values (or of their per-sample changes) into its ramp slots, the ramp step
// that advances a slot by the next one, and the coefficient design from slot
// 0. The base runs the filter over a block, redesigning the coefficients after
// every sample while the block's parameters ramp, and flushes zero and
// denormal outputs.

#include "core/Collections.h"
#include "core/Values.h"
#include "dsp/Filter.h"
#include "dsp/MonoBlock.h"
#include "dsp/FilterResponses.h"
#include "dsp/ReferencesValueVector.h"
#include "math/Combinators.h"

namespace Orrin::Audio::DSP::Filters {

// The angle (radians per sample) a filter design uses for the angle w: w kept
// between the angle of 1 Hz and `highest`, a NaN taken as 1 Hz. A design at or
// below 0 Hz, or at or above half the sample rate, would be unstable, so every
// design from a frequency (a value or a ramp) goes through this bound.
double BoundedDesignAngle(double w, double invSampleRate, double highest);

class CBiquadFilter : public CBaseCoreDSPFilter {
public:
  // The order of the output curves.
  enum ECurve : int { kGainCurve = 0, kGaindBCurve = 1, kPhaseCurve = 2, kCurvesCount = 3 };

  ~CBiquadFilter() override = default;

  // The description shared by all biquad filters: one input, one output.
  const IProcessInfo& GetProcessInfo() const override { return GetMonoProcessInfo(); }
  // When the sample rate is known: maps the values into ramp slot 0 and designs
  // the coefficients. Before that, nothing happens.
  void SetParams(const IConstParamsValues& values) override;
  IOutputCurves& GetOutputCurves() override { return m_outputCurves; }
  IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }

  // Takes the base state, the coefficients (also those held by the response
  // curves), the delay state and the inverse sample rate of the other; the
  // curves and their dirty flags stay as they are.
  void CopyFrom(const CBiquadFilter& other);

  const Algorithm::CBiquadCoefficients& GetCoefficients() const { return m_coefficients; }

protected:
  // Silent: every coefficient 0, until the first design.
  CBiquadFilter();
  // The other's coefficients, delay state and responses, with curves of its
  // own whose dirty flags are clear.
  CBiquadFilter(const CBiquadFilter& other);

  // Fills ramp slot `order` (0: the values, 1 and 2: per-sample changes) from
  // the values of that order.
  virtual void MapParams(int order, const IConstParamsValues& values) = 0;
  // Advances ramp slot `order` by slot order + 1.
  virtual void StepRamp(int order) = 0;
  // Designs the coefficients from ramp slot 0 (through SetCoefficients).
  virtual void Design() = 0;

  void SetCoefficients(const Algorithm::CBiquadCoefficients& coefficients) {
    m_coefficients = coefficients;
    m_coefficientsChanged = true;
  }
  // 1 / sample rate, 0 while the sample rate is 0.
  double GetInvSampleRate() const { return m_invSampleRate; }

  // A positive count clears the delay state.
  void OnSilence(int samplesCount) override;
  // Brings the response curves up to date when a design changed the
  // coefficients.
  void OnUpdateOutputData() override;
  void OnSetup(bool& resetParams) override;
  void OnReset() override;
  // The biquad run over the block's ramps.
  void OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                 const IParamsVariations* variations) override;

private:
  void ClearState();
  void WireCurves();

  Algorithm::CBiquadCoefficients m_coefficients;
  double m_x1 = 0.0;
  double m_x2 = 0.0;
  double m_y1 = 0.0;
  double m_y2 = 0.0;
  double m_invSampleRate = 0.0;
  Algorithm::CBiquadGain m_gainResponse;
  Math::CFunctionsComposition m_gaindB{2, false};
  Algorithm::CBiquadPhaseShift m_phaseResponse;
  bool m_coefficientsChanged = false;
  CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> m_curvesDirty{kCurvesCount};
  TReferencesValueVector<Math::IFunction> m_outputCurves{kCurvesCount};
};

// The output curve descriptions of every biquad filter, in curve order: the
// linear gain, the gain in dB and the phase over "Frequency" in Hz. Built on
// first use, shared by all filters.
const IConstCurvesInfo& GetBiquadCurvesInfo();

} // namespace Orrin::Audio::DSP::Filters
