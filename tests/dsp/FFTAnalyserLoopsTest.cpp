#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "FFTCodes.h"
#include "dsp/FFTAnalyserLoops.h"

using namespace Orrin::Audio::DSP::Algorithm;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0;
}

// Random values of every kind: ordinary, tiny, huge, zeros of both signs,
// denormal, infinite and NaN.
std::vector<float> MixedValues(int n, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> kind(0, 15);
  std::vector<float> values(static_cast<size_t>(n));
  for (float& v : values) {
    switch (kind(random)) {
    case 0: v = 0.0f; break;
    case 1: v = -0.0f; break;
    case 2: v = 1e-42f * unit(random); break;
    case 3: v = kInfinity; break;
    case 4: v = std::numeric_limits<float>::quiet_NaN(); break;
    case 5: v = 1e30f * unit(random); break;
    case 6: v = 1e-30f * unit(random); break;
    default: v = unit(random); break;
    }
  }
  return values;
}

// The blend of one bin as the loops document it, written plainly.
float ReferenceBlend(double power, double scale, double attack, double release, float value) {
  power *= scale;
  const double previous = value;
  const double blended = (previous - power) * (previous > power ? release : attack) + power;
  if (blended > std::numeric_limits<float>::max())
    return std::numeric_limits<float>::max();
  const float stored = static_cast<float>(blended);
  return std::isnormal(stored) && stored > 0.0f ? stored : 0.0f;
}

// Every 65537th bit pattern of the 2^32 (so every exponent, both signs,
// denormal numbers and NaNs), both ends of every exponent and the special
// values; the last 11 are 1 and what follows it below.
std::vector<float> FloatRange() {
  std::vector<float> inputs;
  for (std::uint64_t bits = 0; bits < (std::uint64_t(1) << 32); bits += 65537)
    inputs.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  for (std::uint32_t sign : {0u, 0x80000000u})
    for (std::uint32_t exponent = 0; exponent < 256; ++exponent)
      for (std::uint32_t mantissa : {0u, 1u, 2u, 0x3504f3u, 0x3504f4u, 0x400000u, 0x7ffffeu, 0x7fffffu})
        inputs.push_back(std::bit_cast<float>(sign | exponent << 23 | mantissa));
  for (float x : {0.0f, -0.0f, 1.0f, 10.0f, 0.1f, kInfinity, -kInfinity, std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::quiet_NaN(), 1e-20f, 1e20f})
    inputs.push_back(x);
  return inputs;
}

} // namespace

// 10 log10 by the vector code against the scalar logarithm, at every 65537th
// bit pattern of the 2^32 (so at every exponent, both signs, denormal numbers
// and NaNs included), at both ends of every exponent and at the special
// values: within 1e-4 dB, and exactly -inf at the zeros, +inf at +inf and NaN
// where the scalar logarithm gives NaN.
TEST(FFTAnalyserLoops, DecibelsMatchTheScalarLogarithmOverTheWholeFloatRange) {
  const std::vector<float> inputs = FloatRange();

  for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
    std::vector<float> levels(inputs.size());
    GetAnalyserLoops(code).decibels(inputs.data(), levels.data(), static_cast<int>(inputs.size()));
    double worst = 0.0;
    for (size_t i = 0; i < inputs.size(); ++i) {
      const float expected = 10 * std::log10(inputs[i]);
      const float actual = levels[i];
      if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(actual)) << name << " at " << inputs[i];
      } else if (std::isinf(expected)) {
        ASSERT_EQ(actual, expected) << name << " at " << inputs[i];
      } else {
        const double error = std::abs(static_cast<double>(actual) - expected);
        ASSERT_LE(error, 1e-4) << name << " at " << inputs[i] << " (bits " << std::hex
                               << std::bit_cast<std::uint32_t>(inputs[i]) << ")";
        worst = std::max(worst, error);
      }
    }
    EXPECT_EQ(levels[inputs.size() - 11], 0.0f) << name << ": 0 dB at 1";
    std::printf("%s: largest difference %.3g dB over %zu values\n", name, worst, inputs.size());
  }
}

// The curves take for the powers at or above the threshold the levels of the
// decibels loop, bit for bit, whatever the threshold: a normal number (where
// the levels need no care for zeros, denormal numbers and NaN), a denormal
// one or 0; an infinite power takes the level of the largest float.
TEST(FFTAnalyserLoops, CurvesTakeTheLevelsOfTheDecibelsLoopAtEveryThreshold) {
  const std::vector<float> inputs = FloatRange();
  const int n = static_cast<int>(inputs.size());
  std::vector<float> held = inputs;
  for (float& power : held)
    power = power == kInfinity ? std::numeric_limits<float>::max() : power;
  for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
    const CAnalyserLoops& loops = GetAnalyserLoops(code);
    std::vector<float> levels(inputs.size());
    loops.decibels(held.data(), levels.data(), n);
    for (float threshold : {1e-30f, std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                            0.0f}) {
      std::vector<float> instant(inputs.size()), peak(inputs.size()), average(inputs.size());
      const CCurvesPass pass{inputs.data(), 1.0f, threshold, -1000.0f, 0.0f, 0.0f, 1.0f,
                             instant.data(), peak.data(), average.data(), n};
      loops.curves(pass);
      for (int i = 0; i < n; ++i) {
        const float expected = inputs[i] >= threshold ? levels[i] : -1000.0f;
        ASSERT_TRUE(SameBits(instant[i], expected))
            << name << ", threshold " << threshold << ", power " << inputs[i] << ": " << instant[i];
      }
    }
  }
}

// The accumulation blends with the attack coefficient while the power rises,
// the release coefficient while it falls, and keeps only normal numbers: a
// power beyond the float range is kept as the largest float.
TEST(FFTAnalyserLoops, AccumulationBlendsAndKeepsOnlyNormalNumbers) {
  // Spectrum of a 16-point transform: bins 0 (a[0]), 1 .. 7 (pairs), 8 (a[1]).
  const double spectrum[16] = {2.0, 3.0, 1.0, 1.0, 0.0, 0.0, 1e300, 1e300, std::nan(""), 0.0,
                               1e-30, 0.0, 4.0, 0.0, 0.5, 0.5};
  for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
    const float start[9] = {1.0f, 0.0f, 3.0f, 0.0f, 5.0f, 1.5e-38f, 100.0f, 0.25f, 9.0f};
    float accumulator[9];
    std::memcpy(accumulator, start, sizeof accumulator);
    GetAnalyserLoops(code).accumulate(spectrum, 8, 9, 0.5, 0.25, 0.75, accumulator);
    for (int k = 0; k < 9; ++k) {
      const double power = k == 0 ? 4.0
                           : k == 8
                               ? 9.0
                               : spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];
      EXPECT_TRUE(SameBits(accumulator[k], ReferenceBlend(power, 0.5, 0.25, 0.75, start[k])))
          << name << " bin " << k << ": " << accumulator[k];
    }
    // Bin 1 rose from 0 to 1 (attack), bin 2 fell from 3 to 0 (release).
    EXPECT_FLOAT_EQ(accumulator[1], 0.75f) << name;
    EXPECT_FLOAT_EQ(accumulator[2], 2.25f) << name;
    // Nothing left of zero, infinite (an infinite power blends to NaN), NaN
    // and denormal results.
    EXPECT_EQ(accumulator[3], 0.0f) << name;
    EXPECT_EQ(accumulator[4], 0.0f) << name;
    EXPECT_EQ(accumulator[5], 0.0f) << name;
    // Only the first `count` bins change.
    std::memcpy(accumulator, start, sizeof accumulator);
    GetAnalyserLoops(code).accumulate(spectrum, 8, 5, 0.5, 0.25, 0.75, accumulator);
    for (int k = 5; k < 9; ++k)
      EXPECT_EQ(accumulator[k], start[k]) << name << " bin " << k;
  }
}

// A finite power beyond the float range, rising or falling, is kept as the
// largest float: the loudest bins stay the loudest.
TEST(FFTAnalyserLoops, PowersBeyondTheFloatRangeSaturate) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  // Bin 0 from a[0], bins 1 to 3 from pairs, bin 4 (the last) from a[1]:
  // powers 1e20, 1.6e41, 2e38 (just inside the range), 2e200 and 1e60.
  const double spectrum[8] = {1e10, 1e30, 4e20, 0.0, 1e19, 1e19, 1e100, 1e100};
  const double powers[5] = {1e20, 1.6e41, 2e38, 2e200, 1e60};
  for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
    for (const float start : {0.0f, 1.0f, kLargest}) {
      float accumulator[5] = {start, start, start, start, start};
      GetAnalyserLoops(code).accumulate(spectrum, 4, 5, 1.0, 0.5, 0.5, accumulator);
      for (int k = 0; k < 5; ++k) {
        const float expected = ReferenceBlend(powers[k], 1.0, 0.5, 0.5, start);
        EXPECT_TRUE(SameBits(accumulator[k], expected)) << name << " bin " << k << " from " << start;
        EXPECT_EQ(accumulator[k] == kLargest, k == 1 || k == 3 || k == 4)
            << name << " bin " << k << " from " << start << ": " << accumulator[k];
      }
    }
  }
}

// Every loop of every code gives the same bits as the portable code, on
// lengths that end inside and outside whole vectors.
TEST(FFTAnalyserLoops, EveryCodeGivesThePortableBits) {
  std::mt19937 random(3);
  const CAnalyserLoops& portable = GetAnalyserLoops(EFFTCode::kPortable);
  for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
    const CAnalyserLoops& loops = GetAnalyserLoops(code);
    for (int n : {1, 7, 8, 9, 15, 16, 17, 31, 63, 257, 1000}) {
      const std::vector<float> a = MixedValues(n, random), b = MixedValues(n, random), c = MixedValues(n, random);

      std::vector<double> spectrum(static_cast<size_t>(2 * n));
      for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] = static_cast<double>(b[i / 2]) * (i % 2 ? 0.5 : 1.0);
      std::vector<float> accumulator1 = c, accumulator2 = c;
      // Accumulator values are never negative nor NaN.
      for (float& v : accumulator1)
        v = std::isnan(v) ? 0.0f : std::abs(v);
      accumulator2 = accumulator1;
      const int half = std::max(n - 1, 1);
      portable.accumulate(spectrum.data(), half, n, 0.01, 0.3, 0.9, accumulator1.data());
      loops.accumulate(spectrum.data(), half, n, 0.01, 0.3, 0.9, accumulator2.data());
      EXPECT_TRUE(SameBits(accumulator1, accumulator2)) << name << " accumulate, " << n;

      EXPECT_TRUE(SameBits(portable.strongest(accumulator1.data(), n), loops.strongest(accumulator1.data(), n)))
          << name << " strongest, " << n;
      EXPECT_EQ(loops.strongest(accumulator1.data(), n),
                std::max(0.0f, *std::max_element(accumulator1.begin(), accumulator1.end())))
          << name << " strongest, " << n;

      // Without and with the gains of every bin.
      for (const float* gains : {static_cast<const float*>(nullptr), c.data()}) {
        for (auto curves : {&CAnalyserLoops::curves, &CAnalyserLoops::exactCurves}) {
          std::vector<float> instant1(a.size()), peak1 = b, average1 = c;
          std::vector<float> instant2(a.size()), peak2 = b, average2 = c;
          CCurvesPass pass{a.data(),        2.0f,        1e-3f,           -200.0f, 0.5f, 3.0f, 0.25f,
                           instant1.data(), peak1.data(), average1.data(), n,       gains};
          (portable.*curves)(pass);
          pass.instant = instant2.data();
          pass.peak = peak2.data();
          pass.average = average2.data();
          (loops.*curves)(pass);
          EXPECT_TRUE(SameBits(instant1, instant2) && SameBits(peak1, peak2) && SameBits(average1, average2))
              << name << " curves, " << n << (gains ? ", with gains" : "");
        }
      }
    }
  }
}

// The rebuild of the curves, as the loops document it, without and with the
// gains of every bin.
TEST(FFTAnalyserLoops, CurvesTakeTheLevelsThePeaksAndTheAverages) {
  const float powers[6] = {0.5f, 1e-3f, 1e-5f, 0.0f, std::nanf(""), 1000.0f};
  const float binGains[6] = {1.0f, 0.1f, 100.0f, 5.0f, 1.0f, 0.5f};
  for (const auto& [code, name] : OrrinTest::SupportedFFTCodes()) {
    for (const float* gains : {static_cast<const float*>(nullptr), binGains}) {
      for (auto curves : {&CAnalyserLoops::curves, &CAnalyserLoops::exactCurves}) {
        float instant[6], peak[6] = {-10.0f, -10.0f, -10.0f, -10.0f, -10.0f, 40.0f};
        float average[6] = {-20.0f, -20.0f, -20.0f, -20.0f, -20.0f, -20.0f};
        // Gain 2, threshold 1e-4, floor -100, fall 5 dB, one level averaged.
        const CCurvesPass pass{powers, 2.0f, 1e-4f, -100.0f, 5.0f, 1.0f, 0.5f, instant, peak, average, 6, gains};
        (GetAnalyserLoops(code).*curves)(pass);
        // Without gains: 1, 2e-3, 2e-5 (below the threshold), 0, NaN and 2000;
        // with them: 1, 2e-4, 2e-3, 0, NaN and 1000.
        const float expected[6] = {0.0f,
                                   10 * std::log10(gains ? 2e-4f : 2e-3f),
                                   gains ? 10 * std::log10(2e-3f) : -100.0f,
                                   -100.0f,
                                   -100.0f,
                                   10 * std::log10(gains ? 1000.0f : 2000.0f)};
        for (int k = 0; k < 6; ++k) {
          EXPECT_NEAR(instant[k], expected[k], 1e-4) << name << " bin " << k;
          const float fallen = k == 5 ? 35.0f : -15.0f;
          EXPECT_NEAR(peak[k], std::max(expected[k], fallen), 1e-4) << name << " bin " << k;
          EXPECT_NEAR(average[k], (-20.0f + expected[k]) * 0.5f, 1e-4) << name << " bin " << k;
        }
      }
    }
  }
}
