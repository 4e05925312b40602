#pragma once
// Ready-made mono equaliser filters (one input, one output): the peak (bell)
// and the low and high shelf biquads, designed after the cookbook biquad
// equalisers (the bandwidth in octaves, shelf slope 1), and a plain gain
// stage in dB.
//
// Parameters, in index order:
//   CPeakFilter                       "Frequency" (Hz), "Bandwidth" (octaves), "Gain" (dB)
//   CLowShelfFilter, CHighShelfFilter "Frequency" (Hz, the corner), "Gain" (dB)
//   CGain                             "Gain" (dB)
// Values are not clamped to their described ranges, but the designs keep the
// frequency between 1 Hz and 20 Hz below half the sample rate and a peak's
// bandwidth at or above 0.01 octave, where they are stable. Within a block the frequency and bandwidth ramp by addition,
// gains by multiplication of their linear factors. The gain stage writes
// denormal results as zeros.

#include "core/Collections.h"
#include "dsp/BiquadFilter.h"
#include "dsp/ReferencesValueVector.h"
#include "math/Constants.h"

namespace Orrin::Audio::DSP::Filters {

// A bell around "Frequency", "Bandwidth" octaves wide, raising or cutting by
// "Gain" dB; 0 dB passes the signal unchanged.
class CPeakFilter : public CBiquadFilter {
public:
  CPeakFilter();
  CPeakFilter(const CPeakFilter& other);

  IFilter* Clone() const override { return new CPeakFilter(*this); }
  const IConstProductInfo& GetProductInfo() const override;

  // The biquad state and the ramp slots of the other.
  void CopyFrom(const CPeakFilter& other);

protected:
  void MapParams(int order, const IConstParamsValues& values) override;
  void StepRamp(int order) override;
  void Design() override;

private:
  // Design inputs of one ramp order.
  struct CSlot {
    float w = 0.0f; // angular frequency, radians per sample
    float h = 0.0f; // half the bandwidth, octaves
    float a = 1.0f; // amplitude factor, 10^(gain / 40)
  };
  CSlot m_slots[3];
};

// The ramp slots and parameter mapping shared by the two shelves.
class CShelfFilter : public CBiquadFilter {
protected:
  CShelfFilter();
  CShelfFilter(const CShelfFilter& other) = default;

  void MapParams(int order, const IConstParamsValues& values) override;
  void StepRamp(int order) override;

  // Design inputs of one ramp order.
  struct CSlot {
    float w = 0.0f; // angular frequency, radians per sample
    float k = 1.0f; // square root of the amplitude factor, 10^(gain / 80)
  };
  CSlot m_slots[3];
};

// Raises or cuts below "Frequency" by "Gain" dB.
class CLowShelfFilter : public CShelfFilter {
public:
  CLowShelfFilter() = default;
  CLowShelfFilter(const CLowShelfFilter& other) = default;

  IFilter* Clone() const override { return new CLowShelfFilter(*this); }
  const IConstProductInfo& GetProductInfo() const override;

protected:
  void Design() override;
};

// Raises or cuts above "Frequency" by "Gain" dB.
class CHighShelfFilter : public CShelfFilter {
public:
  CHighShelfFilter() = default;
  CHighShelfFilter(const CHighShelfFilter& other) = default;

  IFilter* Clone() const override { return new CHighShelfFilter(*this); }
  const IConstProductInfo& GetProductInfo() const override;

protected:
  void Design() override;
};

// Multiplies the signal by 10^("Gain" / 20). Its curves are constants: the
// linear gain applied and the phase, 0.
class CGain : public CBaseCoreDSPFilter {
public:
  CGain();
  // Starts with the other's gain factors, curves and dirty flags.
  CGain(const CGain& other);

  IFilter* Clone() const override { return new CGain(*this); }
  const IConstProductInfo& GetProductInfo() const override;
  const IProcessInfo& GetProcessInfo() const override { return GetMonoProcessInfo(); }
  // When the sample rate is known: maps the values into ramp slot 0.
  void SetParams(const IConstParamsValues& values) override;
  IOutputCurves& GetOutputCurves() override { return m_outputCurves; }
  IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }

protected:
  void OnUpdateOutputData() override;
  void OnProcess(const IConstAudioStreams& inputs, IAudioStreams& outputs, int samplesCount,
                 const IParamsVariations* variations) override;

private:
  // Sets ramp slot `order` from a vector of exactly one value; any other
  // vector leaves it unchanged.
  void MapParams(int order, const IConstParamsValues& values);

  // Slot 0 the factor applied, slots 1 and 2 per-sample ratios.
  float m_gains[3] = {1.0f, 1.0f, 1.0f};
  Math::CConstantFunction m_gainCurve{0.0f};
  Math::CConstantFunction m_phaseCurve{0.0f};
  TReferencesValueVector<Math::IFunction> m_outputCurves{2};
  CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> m_curvesDirty{2};
};

} // namespace Orrin::Audio::DSP::Filters
