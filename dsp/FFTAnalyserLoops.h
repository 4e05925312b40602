#pragma once
// The inner loops of the FFT analyser over the bins of its spectrum and
// curves (the window is applied by the transform's first pass). Like the
// transform they are compiled once for every processor, once for AVX2 with FMA
// and once for AVX-512 on x86-64, and the analyser runs the best that the
// processor supports. Every code gives the same bits: the loops are compiled
// without fused multiply-adds, so that each operation rounds as written.

#include "dsp/RealFFT.h"

namespace Orrin::Audio::DSP::Algorithm {

// One rebuild of the curves from the linear powers of the bins.
struct CCurvesPass {
  // n powers; each is multiplied by gain, then (unless gains is null) by its
  // own gain, and the products at or above the threshold become 10 log10 of
  // themselves in dB (an infinite one, where the gains carry a power past the
  // float range, that of the largest float: 385.3 dB), the others (and NaN)
  // the floor.
  const float* powers;
  float gain;
  float threshold;
  float floor;
  // dB by which the peak levels fall before they are compared.
  float fall;
  // Instant levels already in the average, and 1 / (count + 1).
  float count;
  float inverse;
  // Written in place: the instant levels; the peak levels, each the larger
  // of the level and the fallen peak; the average levels, the running mean.
  float* instant;
  float* peak;
  float* average;
  int n;
  const float* gains = nullptr;
};

struct CAnalyserLoops {
  // Blends the power spectrum of a transform of 2 half samples (its layout:
  // RealFFT.h), scaled, into the first `count` (at most half + 1) accumulator
  // values: the attack coefficient while a power rises above its value, the
  // release coefficient otherwise, in double precision. Results that are not
  // normal numbers (zero, denormal, infinite, NaN) become 0.
  void (*accumulate)(const double* spectrum, int half, int count, double scale, double attack,
                     double release, float* accumulator);
  // The largest of 0 and the n values (none of them NaN).
  float (*strongest)(const float* values, int n);
  // The curves with levels from the vector logarithm, within 1e-4 dB of the
  // scalar one.
  void (*curves)(const CCurvesPass& pass);
  // The same with the scalar logarithm of the C library, for comparisons.
  void (*exactCurves)(const CCurvesPass& pass);
  // levels[k] = 10 log10(powers[k]) by the vector logarithm: exactly -inf for
  // zeros, +inf for +inf and NaN for NaN and negative numbers.
  void (*decibels)(const float* powers, float* levels, int n);
};

// The loops of a code, or the portable ones when the processor lacks it.
const CAnalyserLoops& GetAnalyserLoops(EFFTCode code);

} // namespace Orrin::Audio::DSP::Algorithm
