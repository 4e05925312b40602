#pragma once
// Second-order low and high pass filters (one input, one output) with the
// Butterworth quality 1/sqrt(2) and one parameter, the cutoff frequency:
//   0 "Frequency"  20..20000 Hz; default 20000 Hz for the low pass, 20 Hz for the high pass
// The cutoff ramps by addition within a block, the coefficients following it
// sample by sample. The design keeps the cutoff within 1 Hz and 0.49 times
// the sample rate, so that any value (or ramp) gives a stable filter.
// Curves over frequency, as every biquad filter: the linear gain, the gain in
// dB and the phase.

#include "dsp/BiquadFilter.h"

namespace Orrin::Audio::DSP::Filters {

// The cutoff ramp and its mapping, shared by the two designs.
class CPassFilter : public CBiquadFilter {
public:
  // The angular frequency (radians per sample) the coefficients are designed
  // for: the cutoff's, kept within 1 Hz and 0.49 times the sample rate.
  double GetDesignAngle() const;

protected:
  // With the description of the cutoff parameter.
  explicit CPassFilter(const IConstParamsInfo& params);
  CPassFilter(const CPassFilter& other) = default;

  // A vector without a value leaves the slot as it is.
  void MapParams(int order, const IConstParamsValues& values) override;
  void StepRamp(int order) override;

private:
  // Radians per sample of the cutoff (slot 0) and of its per-sample changes.
  float m_w[3] = {0.0f, 0.0f, 0.0f};
};

class CLowPassFilter : public CPassFilter {
public:
  CLowPassFilter();
  CLowPassFilter(const CLowPassFilter& other) = default;

  IFilter* Clone() const override { return new CLowPassFilter(*this); }
  const IConstProductInfo& GetProductInfo() const override;

protected:
  void Design() override;
};

class CHighPassFilter : public CPassFilter {
public:
  CHighPassFilter();
  CHighPassFilter(const CHighPassFilter& other) = default;

  IFilter* Clone() const override { return new CHighPassFilter(*this); }
  const IConstProductInfo& GetProductInfo() const override;

protected:
  void Design() override;
};

} // namespace Orrin::Audio::DSP::Filters
