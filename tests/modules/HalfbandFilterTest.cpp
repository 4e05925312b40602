#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "ModuleTestSupport.h"
#include "modules/HalfbandFilter.h"

namespace {

using Orrin::Audio::DSP::Algorithm::CHalfbandFilter;
using OrrinTest::Noise;
using OrrinTest::Sine;

const double kDesign3A[] = {0.060297390957124372, 0.41259072036105632, 0.77271565374292339};
const double kDesign3B[] = {0.21597144456092948, 0.60435862646583627, 0.92388613865329061};

// The textbook form at the doubled rate: every allpass section runs on every
// oversampled value with the input and output of two calls back, and the
// delayed output of chain B is added to chain A's.
class CFullRateHalfband {
public:
  float Up(float x, float& second) {
    const float first = static_cast<float>((static_cast<double>(Run(m_a, x)) + m_d) * 0.5 * 2.0);
    m_d = Run(m_b, x);
    second = static_cast<float>((static_cast<double>(Run(m_a, 0.0f)) + m_d) * 0.5 * 2.0);
    m_d = Run(m_b, 0.0f);
    return first;
  }
  float Down(float v, float w) {
    float out = static_cast<float>((static_cast<double>(Run(m_a, v)) + m_d) * 0.5);
    if (std::fpclassify(out) == FP_SUBNORMAL)
      out = 0.0f;
    m_d = Run(m_b, v);
    Run(m_a, w);
    m_d = Run(m_b, w);
    return out;
  }

private:
  struct CStage {
    double a;
    double x[3] = {0, 0, 0};
    double y[3] = {0, 0, 0};
  };
  using CChain = std::vector<CStage>;

  static float Run(CChain& chain, float input) {
    double v = input;
    for (CStage& s : chain) {
      double y = s.a * (v - s.y[1]) + s.x[1];
      if (std::fabs(y) < 0x1p-1021)
        y = 0.0;
      s.x[2] = s.x[1];
      s.x[1] = s.x[0];
      s.x[0] = v;
      s.y[2] = s.y[1];
      s.y[1] = s.y[0];
      s.y[0] = y;
      v = y;
    }
    float result = static_cast<float>(v);
    return std::fpclassify(result) == FP_SUBNORMAL ? 0.0f : result;
  }

  CChain m_a = {{kDesign3A[0]}, {kDesign3A[1]}, {kDesign3A[2]}};
  CChain m_b = {{kDesign3B[0]}, {kDesign3B[1]}, {kDesign3B[2]}};
  double m_d = 0.0;
};

CHalfbandFilter Design3() {
  CHalfbandFilter filter;
  EXPECT_TRUE(filter.SetDesign(3, 0));
  return filter;
}

TEST(HalfbandFilterTest, DesignsFromTheTable) {
  CHalfbandFilter filter;
  ASSERT_EQ(filter.GetPairs(), 4);
  EXPECT_EQ(filter.GetCoefficient(0, 0), 0.035832788431062107);
  EXPECT_EQ(filter.GetCoefficient(1, 3), 0.94150309417375511);

  ASSERT_TRUE(filter.SetDesign(3, 0));
  ASSERT_EQ(filter.GetPairs(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(filter.GetCoefficient(0, i), kDesign3A[i]);
    EXPECT_EQ(filter.GetCoefficient(1, i), kDesign3B[i]);
  }
  // Designs the table lacks change nothing.
  for (const auto& [pairs, set] : {std::pair{2, 0}, std::pair{5, 0}, std::pair{3, 1}, std::pair{0, 0}}) {
    EXPECT_FALSE(filter.SetDesign(pairs, set));
    EXPECT_EQ(filter.GetPairs(), 3);
  }
}

// The one-pass-per-sample form gives every output of the full-rate form,
// bit for bit, also after a reset.
TEST(HalfbandFilterTest, EqualsTheFullRateFilter) {
  std::vector<float> input = Noise(2048);
  input[100] = 1e-39f; // a denormal input
  for (int i = 1500; i < 2048; ++i)
    input[static_cast<size_t>(i)] *= 1e-36f; // decays through the denormal range
  CHalfbandFilter up = Design3(), down = Design3();
  for (int pass = 0; pass < 2; ++pass) {
    CFullRateHalfband referenceUp, referenceDown;
    std::vector<float> upsampled(2 * input.size()), downsampled(input.size());
    up.Upsample(input.data(), 1, upsampled.data(), static_cast<int>(input.size()));
    down.Downsample(upsampled.data(), downsampled.data(), 1, static_cast<int>(input.size()));
    for (size_t i = 0; i < input.size(); ++i) {
      float second = 0.0f;
      const float first = referenceUp.Up(input[i], second);
      ASSERT_EQ(upsampled[2 * i], first) << "pass " << pass << ", sample " << i;
      ASSERT_EQ(upsampled[2 * i + 1], second) << "pass " << pass << ", sample " << i;
      ASSERT_EQ(downsampled[i], referenceDown.Down(first, second)) << "pass " << pass << ", sample " << i;
    }
    up.Reset();
    down.Reset();
  }
}

TEST(HalfbandFilterTest, StridesOnTheOriginalRateSide) {
  const std::vector<float> input = Noise(256);
  std::vector<float> strided(2 * input.size(), 7.0f);
  for (size_t i = 0; i < input.size(); ++i)
    strided[2 * i] = input[i];
  CHalfbandFilter up = Design3(), stridedUp = Design3(), down = Design3(), stridedDown = Design3();
  std::vector<float> a(2 * input.size()), b(2 * input.size());
  up.Upsample(input.data(), 1, a.data(), 256);
  stridedUp.Upsample(strided.data(), 2, b.data(), 256);
  EXPECT_EQ(a, b);
  std::vector<float> outA(256), outB(512, 7.0f);
  down.Downsample(a.data(), outA.data(), 1, 256);
  stridedDown.Downsample(b.data(), outB.data(), 2, 256);
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(outA[i], outB[2 * i]);
    EXPECT_EQ(outB[2 * i + 1], 7.0f);
  }
}

// Up and down again: flat to 0.9 of the original half band; the images of
// the upsampler lie 80 dB down. The sines fall on whole periods of the
// measured windows (the last `window` samples), so nothing leaks.
TEST(HalfbandFilterTest, PassesTheLowerBandAndStopsTheImages) {
  const double rate = 48000.0;
  const int window = 8192;
  const int n = 2 * window;
  for (const double ratio : {0.01, 0.1, 0.25, 0.4, 0.6, 0.8, 0.9}) {
    const double frequency = std::round(ratio * window / 2) * rate / window;
    SCOPED_TRACE(frequency);
    const std::vector<float> sine = Sine(frequency, rate, n);
    CHalfbandFilter up = Design3(), down = Design3();
    std::vector<float> upsampled(2 * n), back(n);
    up.Upsample(sine.data(), 1, upsampled.data(), n);
    down.Downsample(upsampled.data(), back.data(), 1, n);
    EXPECT_NEAR(20.0 * std::log10(OrrinTest::MeasuredAmplitude(back, window)), 0.0, 1e-4);

    if (ratio > 0.8)
      continue; // the image lies in the transition band
    // The image at twice the rate: the component at rate - frequency.
    std::complex<double> image = 0.0;
    const double w = 2.0 * std::numbers::pi * (rate - frequency) / (2.0 * rate);
    for (int i = 2 * n - 2 * window; i < 2 * n; ++i)
      image += static_cast<double>(upsampled[static_cast<size_t>(i)]) * std::polar(1.0, -w * i);
    const double amplitude = std::abs(image) / window;
    EXPECT_LT(20.0 * std::log10(amplitude + 1e-30), -80.0);
  }
}

TEST(HalfbandFilterTest, DecaysToExactZeros) {
  CHalfbandFilter up = Design3(), down = Design3();
  std::vector<float> impulse(4096, 0.0f), upsampled(8192), back(4096);
  impulse[0] = 1e-30f;
  up.Upsample(impulse.data(), 1, upsampled.data(), 4096);
  down.Downsample(upsampled.data(), back.data(), 1, 4096);
  for (const std::vector<float>* signal : {&upsampled, &back})
    for (const float v : *signal)
      ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
  EXPECT_EQ(back.back(), 0.0f);
  EXPECT_EQ(upsampled.back(), 0.0f);
}

} // namespace
