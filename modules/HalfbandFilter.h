#pragma once
// A polyphase IIR half-band filter for 2x oversampling: two chains A and B of
// first-order allpass sections in z^-2, y = a (x - y[-2]) + x[-2], whose
// average 0.5 (A(z^2) + z^-1 B(z^2)) passes the lower half of the doubled
// band and stops the upper half. The upsampler runs it on the input with a
// zero between samples (times 2 for the lost energy), the downsampler on the
// oversampled signal before it keeps every second output.
//
// Both directions run each chain only on the phase that reaches the output:
// the samples the zeros of the upsampler meet, and the branch outputs the
// downsampler drops, never change what comes out, so every output equals that
// of the full-rate filter while each input sample costs one pass through A and
// one through B.
//
// The sections compute in double precision; a section output below 2^-1021 in
// magnitude is kept and passed on as 0, and a chain result that is denormal
// as a float becomes 0.

#include <vector>

namespace Orrin::Audio::DSP::Algorithm {

class CHalfbandFilter {
public:
  // The design the filter starts with: set 0 with 4 coefficient pairs.
  CHalfbandFilter();

  // Takes design `set` with `pairs` coefficients per chain from the table of
  // designs; sections kept from the previous design keep their state, new ones
  // start at rest. False, and nothing changes, for a design the table lacks
  // (it holds set 0 with 3 and with 4 pairs).
  bool SetDesign(int pairs, int set = 0);
  int GetPairs() const { return static_cast<int>(m_a.size()); }
  double GetCoefficient(int chain, int index) const;

  // Clears every section and the delayed branch output.
  void Reset();

  // 2 x count output samples (stride 1) from count input samples read with a
  // stride. Input and output must not overlap.
  void Upsample(const float* input, int inputStride, float* output, int count);
  // count output samples, written with a stride, from 2 x count input samples
  // (stride 1). Input and output must not overlap.
  void Downsample(const float* input, float* output, int outputStride, int count);

private:
  // One allpass section: its coefficient and the input and output of its
  // previous call on the phase it runs.
  struct CSection {
    double a = 0.0;
    double x = 0.0;
    double y = 0.0;
  };
  using CChain = std::vector<CSection>;

  static float Run(CChain& chain, float x);

  CChain m_a;
  CChain m_b;
  // The output of chain B one oversampled sample back.
  double m_delayed = 0.0;
};

} // namespace Orrin::Audio::DSP::Algorithm
