#include "dsp/FFTAnalyserLoops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// This file is compiled with -ffp-contract=off (dsp/CMakeLists.txt), so that
// the AVX2 code rounds every product and sum as the portable code does, and
// with -fno-trapping-math, so that the compiler may compute both sides of a
// selection and vectorise the loops (it changes no result).

namespace Orrin::Audio::DSP::Algorithm {

namespace {

// Each loop is written once, always inlined into the versions below, so that
// the compiler vectorises it for each instruction set.
#define ORRIN_LOOP [[gnu::always_inline]] inline

// One bin: its power blended into its accumulator value (never negative). A
// value above the float range is kept as the largest float, so that a
// loud bin stays the loudest; zeros, denormal numbers and NaN become 0.
ORRIN_LOOP float Blend(double power, double scale, double attack, double release, float value) {
  power *= scale;
  const double previous = value;
  const double coefficient = previous > power ? release : attack;
  const double blended = (previous - power) * coefficient + power;
  constexpr double kLargest = std::numeric_limits<float>::max();
  const float saturated = static_cast<float>(blended > kLargest ? kLargest : blended);
  return saturated >= std::numeric_limits<float>::min() ? saturated : 0.0f;
}

ORRIN_LOOP void Accumulate(const double* spectrum, int half, int count, double scale, double attack,
                           double release, float* accumulator) {
  if (count <= 0)
    return;
  accumulator[0] = Blend(spectrum[0] * spectrum[0], scale, attack, release, accumulator[0]);
  // Bins 1 .. half - 1 from their (re, im) pairs; the last bin of the
  // transform, half, from its real part at 1.
  const int pairs = std::min(count, half);
  for (int k = 1; k < pairs; ++k) {
    const double re = spectrum[2 * k], im = spectrum[2 * k + 1];
    accumulator[k] = Blend(re * re + im * im, scale, attack, release, accumulator[k]);
  }
  if (count > half)
    accumulator[half] = Blend(spectrum[1] * spectrum[1], scale, attack, release, accumulator[half]);
}

using CFloats8 = float __attribute__((vector_size(32)));
using CFloats16 = float __attribute__((vector_size(64)));

// CVector: the vectors of running maxima, four of them, so that the
// comparisons do not wait for each other. The largest of a set of numbers
// does not depend on the order in which they are compared.
template <class CVector>
ORRIN_LOOP float Strongest(const float* values, int n) {
  constexpr int kLanes = sizeof(CVector) / sizeof(float);
  constexpr int kVectors = 4;
  CVector lanes[kVectors] = {};
  int k = 0;
  for (; k + kVectors * kLanes <= n; k += kVectors * kLanes) {
    for (int i = 0; i < kVectors; ++i) {
      CVector v;
      std::memcpy(&v, values + k + i * kLanes, sizeof v);
      lanes[i] = lanes[i] < v ? v : lanes[i];
    }
  }
  for (; k + kLanes <= n; k += kLanes) {
    CVector v;
    std::memcpy(&v, values + k, sizeof v);
    lanes[0] = lanes[0] < v ? v : lanes[0];
  }
  float strongest = 0.0f;
  for (; k < n; ++k)
    strongest = std::max(strongest, values[k]);
  for (const CVector& vector : lanes)
    for (int l = 0; l < kLanes; ++l)
      strongest = std::max(strongest, vector[l]);
  return strongest;
}

// 10 log10(x) in dB: x = 2^e m with m from sqrt(1/2) to sqrt(2) gives
// 10 log10(2) e + (10 / ln 10) ln(m), and ln(1 + t) = t - t^2/2 + t^3 P(t)
// with P of degree 5 interpolating (ln(1 + t) - t + t^2/2) / t^3 at the
// Chebyshev nodes of the range of t: within 3e-7 of ln(1 + t), 1.3e-6 dB,
// and about one rounding of the result in all.
// Denormal numbers are scaled into the normal range first.
//
// The dB of a positive normal number from its bits, whose exponent field is
// the exponent plus `bias` (127, or 127 + 24 for a denormal number scaled by
// 2^24).
ORRIN_LOOP float DecibelsOfBits(std::uint32_t bits, int bias) {
  // 10 log10(2) in two parts, the first exact in products with exponents.
  constexpr float kDecibelsPerOctave = 3.01025390625f;
  constexpr float kDecibelsPerOctaveRest = 4.605038981195e-05f;
  constexpr float kDecibelsPerNeper = 4.34294481903f;
  constexpr float kSqrt2 = 1.41421356237f;
  const float mantissa = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f800000u);
  const bool high = mantissa > kSqrt2;
  const int exponent = static_cast<int>(bits >> 23) - bias + (high ? 1 : 0);
  const float t = (high ? mantissa * 0.5f : mantissa) - 1.0f;
  float p = -0.10490526258945465f;
  p = p * t + 0.15819388628005981f;
  p = p * t - 0.1700165867805481f;
  p = p * t + 0.19947445392608643f;
  p = p * t - 0.2499184012413025f;
  p = p * t + 0.3333362340927124f;
  const float t2 = t * t;
  const float ln = (t2 * t * p - 0.5f * t2) + t;
  const float octaves = static_cast<float>(exponent);
  return octaves * kDecibelsPerOctave + (octaves * kDecibelsPerOctaveRest + ln * kDecibelsPerNeper);
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kLargest = std::numeric_limits<float>::max();

// The dB of x; atInfinity for +inf.
ORRIN_LOOP float Decibels(float x, float atInfinity = kInfinity) {
  const bool denormal = x < std::numeric_limits<float>::min();
  const float decibels =
      DecibelsOfBits(std::bit_cast<std::uint32_t>(denormal ? x * 16777216.0f : x), denormal ? 127 + 24 : 127);
  // The exact results of the scalar logarithm at its special arguments.
  const float special = x == 0.0f ? -kInfinity : std::numeric_limits<float>::quiet_NaN();
  return x > 0.0f && x < kInfinity ? decibels : x == kInfinity ? atInfinity : special;
}

// Decibels(x) for x from the smallest normal number up to the largest float,
// and the largest float's for +inf (and NaN, which the curves leave out by
// their threshold): the bits of positive floats grow with them and +inf's
// come next, so the smaller of x's bits and the largest float's hold it, in
// one integer operation (cheaper than telling +inf apart).
ORRIN_LOOP float NormalDecibels(float x) {
  constexpr std::uint32_t kLargestBits = std::bit_cast<std::uint32_t>(kLargest);
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  return DecibelsOfBits(bits < kLargestBits ? bits : kLargestBits, 127);
}

ORRIN_LOOP void DecibelsOf(const float* powers, float* levels, int n) {
  for (int k = 0; k < n; ++k)
    levels[k] = Decibels(powers[k]);
}

// The dB of the products at or above the threshold: by the scalar
// logarithm, by the vector one for those that are normal numbers or +inf, or
// by the vector one. The offset and the tilt may carry a loud bin past the
// float range: an infinite product takes the level of the largest float, so
// that no level is infinite (it would stay in the average).
enum class ELevels { kExact, kNormal, kAny };

template <bool kGains, ELevels kLevels>
ORRIN_LOOP void CurvesOf(const CCurvesPass& pass) {
  const float* powers = pass.powers;
  const float* gains = pass.gains;
  const float gain = pass.gain, threshold = pass.threshold, floor = pass.floor, fall = pass.fall;
  const float count = pass.count, inverse = pass.inverse;
  float* const instant = pass.instant;
  float* const peak = pass.peak;
  float* const average = pass.average;
  const float largest = NormalDecibels(kLargest);
  for (int k = 0; k < pass.n; ++k) {
    float v = powers[k] * gain;
    if constexpr (kGains)
      v *= gains[k];
    float level;
    if constexpr (kLevels == ELevels::kExact)
      level = v >= threshold ? 10 * std::log10(v < kLargest ? v : kLargest) : floor;
    else if constexpr (kLevels == ELevels::kNormal)
      level = v >= threshold ? NormalDecibels(v) : floor;
    else
      level = v >= threshold ? Decibels(v, largest) : floor;
    instant[k] = level;
    const float fallen = peak[k] - fall;
    peak[k] = level < fallen ? fallen : level;
    average[k] = (average[k] * count + level) * inverse;
  }
}

template <ELevels kLevels>
ORRIN_LOOP void CurvesWith(const CCurvesPass& pass) {
  if (pass.gains)
    CurvesOf<true, kLevels>(pass);
  else
    CurvesOf<false, kLevels>(pass);
}

template <bool kExact>
ORRIN_LOOP void Curves(const CCurvesPass& pass) {
  if constexpr (kExact)
    CurvesWith<ELevels::kExact>(pass);
  else if (pass.threshold >= std::numeric_limits<float>::min())
    CurvesWith<ELevels::kNormal>(pass);
  else
    CurvesWith<ELevels::kAny>(pass);
}

#undef ORRIN_LOOP

// The versions: every loop inlined into a function of each instruction set,
// with vectors of the type Maxima for the running maxima.
#define ORRIN_ANALYSER_LOOPS(Prefix, Target, Maxima)                                                         \
  Target void Prefix##Accumulate(const double* spectrum, int half, int count, double scale, double attack, \
                                 double release, float* accumulator) {                                    \
    Accumulate(spectrum, half, count, scale, attack, release, accumulator);                                \
  }                                                                                                        \
  Target float Prefix##Strongest(const float* values, int n) { return Strongest<Maxima>(values, n); }      \
  Target void Prefix##Curves(const CCurvesPass& pass) { Curves<false>(pass); }                             \
  Target void Prefix##ExactCurves(const CCurvesPass& pass) { Curves<true>(pass); }                         \
  Target void Prefix##Decibels(const float* powers, float* levels, int n) { DecibelsOf(powers, levels, n); } \
  const CAnalyserLoops k##Prefix##Loops = {Prefix##Accumulate, Prefix##Strongest, Prefix##Curves,          \
                                           Prefix##ExactCurves, Prefix##Decibels};

ORRIN_ANALYSER_LOOPS(Portable, , CFloats8)
#if defined(__x86_64__)
ORRIN_ANALYSER_LOOPS(AVX2, [[gnu::target("avx2,fma")]], CFloats8)
// With vectors of 16 floats, and masks in place of the blends that bound the
// AVX2 code of the curves. (clang takes no vector width preference in a
// target attribute and would ignore the whole attribute; its vector types
// keep their width without it.)
#if defined(__clang__)
#define ORRIN_AVX512_TARGET [[gnu::target("avx2,fma,avx512f,avx512dq,avx512bw,avx512vl")]]
#else
#define ORRIN_AVX512_TARGET [[gnu::target("avx2,fma,avx512f,avx512dq,avx512bw,avx512vl,prefer-vector-width=512")]]
#endif
ORRIN_ANALYSER_LOOPS(AVX512, ORRIN_AVX512_TARGET, CFloats16)
#undef ORRIN_AVX512_TARGET
#endif

#undef ORRIN_ANALYSER_LOOPS

} // namespace

const CAnalyserLoops& GetAnalyserLoops(EFFTCode code) {
#if defined(__x86_64__)
  if (IsFFTCodeSupported(code)) {
    if (code == EFFTCode::kAVX512)
      return kAVX512Loops;
    if (code == EFFTCode::kAVX2)
      return kAVX2Loops;
  }
#endif
  (void)code;
  return kPortableLoops;
}

} // namespace Orrin::Audio::DSP::Algorithm
