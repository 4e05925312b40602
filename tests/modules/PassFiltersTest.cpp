/*
 * Runs second-order low and high pass filters and compares them with values worked out by hand or
 * by formula. A filter gets its rate, then its cutoff, and from there a test reads the designed
 * coefficients, refreshes and samples the published curves, or pushes blocks of sound through. The
 * same test bodies serve both kinds through the common base class. Later tests change the cutoff
 * within a block, push it out of range or copy a running filter, where the design and the signal
 * memory have to stay consistent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

#include "ModuleTestSupport.h"
#include "dsp/MakerInfo.h"
#include "modules/PassFilters.h"

namespace {

using namespace Orrin::Audio::DSP;
using namespace Orrin::Audio::DSP::Filters;
using Orrin::Audio::DSP::Algorithm::CBiquadCoefficients;
using OrrinTest::Constant;
using OrrinTest::MeasuredAmplitude;
using OrrinTest::Noise;
using OrrinTest::Prepare;
using OrrinTest::ProcessBlock;
using OrrinTest::SetParams;
using OrrinTest::Sine;
using OrrinTest::Variations;

constexpr double kPi = std::numbers::pi;

// The squared magnitude of the second-order Butterworth low pass after the
// bilinear transform with its cutoff prewarped: 1 / (1 + r^4), r the ratio
// of the warped frequencies; the high pass is r^4 / (1 + r^4).
double ButterworthGain(bool lowPass, double frequency, double cutoff, double rate) {
  // Holds for frequencies below half the rate, where both tangents are positive and finite. At the
  // cutoff itself r is 1, so either kind gives sqrt(0.5), the -3 dB point.
  const double r = std::tan(kPi * frequency / rate) / std::tan(kPi * cutoff / rate);
  const double r4 = r * r * r * r;
  return std::sqrt((lowPass ? 1.0 : r4) / (1.0 + r4));
}

std::unique_ptr<CPassFilter> MakeFilter(bool lowPass) {
  if (lowPass)
    return std::make_unique<CLowPassFilter>();
  return std::make_unique<CHighPassFilter>();
}

// The rate goes in before the cutoff because the design angle is 2 pi x cutoff / rate.
std::unique_ptr<CPassFilter> Filter(bool lowPass, double rate, float cutoff) {
  auto filter = MakeFilter(lowPass);
  Prepare(*filter, rate);
  SetParams(*filter, {cutoff});
  return filter;
}

TEST(PassFiltersTest, Describe) {
  const struct {
    bool lowPass;
    const char* name;
    float defaultCutoff;
  } cases[] = {{true, "Low Pass Filter", 20000.0f}, {false, "High Pass Filter", 20.0f}};
  for (const auto& c : cases) {
    auto filter = MakeFilter(c.lowPass);
    EXPECT_STREQ(filter->GetProductInfo().GetName(), c.name);
    EXPECT_STREQ(filter->GetProductInfo().GetVersion(), "1.0");
    EXPECT_STREQ(filter->GetProductInfo().GetComment(), "");
    EXPECT_STREQ(filter->GetProductInfo().GetCopyright(), kMakerLegalNotice);
    const IConstParamsInfo& params = std::as_const(*filter).GetInputParamsInfo();
    ASSERT_EQ(params.GetCount(), 1);
    EXPECT_STREQ(params.GetAt(0)->GetName(), "Frequency");
    EXPECT_STREQ(params.GetAt(0)->GetUnit(), "Hz");
    EXPECT_EQ(params.GetAt(0)->GetMin(), 20.0f);
    EXPECT_EQ(params.GetAt(0)->GetMax(), 20000.0f);
    EXPECT_EQ(params.GetAt(0)->GetDefault(), c.defaultCutoff);
    EXPECT_EQ(filter->GetProcessInfo().GetInputsInfo().GetCount(), 1);
    EXPECT_EQ(filter->GetOutputCurves().GetCount(), 3);
  }
}

// At a quarter of the rate (w = pi/2): c1 = 0 and c2 = -(1 - a) d with
// a = sqrt(2)/2, d = 1 / (1 + a).
TEST(PassFiltersTest, QuarterRateCoefficients) {
  // In numbers a = 0.7071 and d = 0.5858, so the low pass has b = 0.2929, 0.5858, 0.2929 and c2 =
  // -0.1716. The feedback terms are added, not subtracted, which is why c2 is negative: the gain
  // at 0 Hz is 2d / (1 - c2) = 1.1716 / 1.1716 = 1.
  const double a = std::numbers::sqrt2 / 2.0;
  const double d = 1.0 / (1.0 + a);
  const struct {
    bool lowPass;
    CBiquadCoefficients expected;
  } cases[] = {{true, {0.5 * d, d, 0.5 * d, 0.0, -(1.0 - a) * d}},
               {false, {0.5 * d, -d, 0.5 * d, 0.0, -(1.0 - a) * d}}};
  for (const auto& c : cases) {
    auto filter = Filter(c.lowPass, 48000.0, 12000.0f);
    const CBiquadCoefficients& actual = filter->GetCoefficients();
    EXPECT_NEAR(actual.b0, c.expected.b0, 1e-7);
    EXPECT_NEAR(actual.b1, c.expected.b1, 1e-7);
    EXPECT_NEAR(actual.b2, c.expected.b2, 1e-7);
    EXPECT_NEAR(actual.c1, c.expected.c1, 1e-7);
    EXPECT_NEAR(actual.c2, c.expected.c2, 1e-7);
  }
}

// The published response against the Butterworth magnitude.
TEST(PassFiltersTest, ResponseCurvesAreButterworth) {
  const struct {
    double rate;
    float cutoff;
  } settings[] = {{44100.0, 1000.0f}, {48000.0, 80.0f}, {96000.0, 12000.0f}, {8000.0, 3000.0f}};
  const double frequencies[] = {20.0, 100.0, 440.0, 1000.0, 2500.0, 3900.0, 15000.0};
  for (const bool lowPass : {true, false}) {
    for (const auto& s : settings) {
      auto filter = Filter(lowPass, s.rate, s.cutoff);
      filter->UpdateOutputs();
      const Orrin::Math::IFunction& gain = filter->GetOutputCurves().GetValue(CBiquadFilter::kGainCurve);
      const Orrin::Math::IFunction& gaindB = filter->GetOutputCurves().GetValue(CBiquadFilter::kGaindBCurve);
      for (const double f : frequencies) {
        // The formula ends at half the rate. Of these settings this skips 15000 Hz at the 8000 Hz
        // rate; 3900 Hz still lies below 4000 Hz and is tested.
        if (f >= s.rate / 2)
          continue;
        SCOPED_TRACE(testing::Message() << (lowPass ? "low" : "high") << " pass " << s.cutoff << " Hz at "
                                        << s.rate << " Hz, " << f << " Hz");
        const double expected = ButterworthGain(lowPass, f, s.cutoff, s.rate);
        EXPECT_NEAR(gain.GetValue(static_cast<float>(f)), expected, 1e-4 + 1e-4 * expected);
        // 0.01 dB is about 0.1 % of the gain, too strict deep in the stop band. The 80 Hz low pass
        // at 15000 Hz has a gain near 1.2e-5, where the absolute tolerance above is already larger
        // than the value.
        if (expected > 1e-3) {
          EXPECT_NEAR(gaindB.GetValue(static_cast<float>(f)), 20.0 * std::log10(expected), 0.01);
        }
      }
      // -3 dB at the cutoff.
      EXPECT_NEAR(gain.GetValue(s.cutoff), std::sqrt(0.5), 1e-4);
    }
  }
}

// Sines through the filter come out with the amplitude the curve gives.
TEST(PassFiltersTest, MeasuredSinesMatchTheCurve) {
  // One second, which holds a whole number of periods of each tested frequency. The input runs for
  // two such seconds, far longer than a 1000 Hz filter needs to settle.
  const double rate = 48000.0;
  const int samples = 48000;
  for (const bool lowPass : {true, false}) {
    auto filter = MakeFilter(lowPass);
    // Taken once and read again after each UpdateOutputs below, so the curve object has to stay in
    // place while its content is refreshed.
    const Orrin::Math::IFunction& gain = filter->GetOutputCurves().GetValue(CBiquadFilter::kGainCurve);
    for (const double f : {100.0, 500.0, 1000.0, 2000.0, 8000.0}) {
      SCOPED_TRACE(testing::Message() << (lowPass ? "low" : "high") << " pass, " << f << " Hz");
      Prepare(*filter, rate);
      SetParams(*filter, {1000.0f});
      filter->UpdateOutputs();
      const std::vector<float> out = ProcessBlock(*filter, Sine(f, rate, 2 * samples));
      EXPECT_NEAR(MeasuredAmplitude(out, samples), gain.GetValue(static_cast<float>(f)), 2e-4);
    }
  }
}

TEST(PassFiltersTest, SilenceDecaysToExactZeros) {
  for (const bool lowPass : {true, false}) {
    auto filter = Filter(lowPass, 44100.0, 200.0f);
    ProcessBlock(*filter, Noise(512));
    // At 200 Hz the angle is 0.0285 and the poles shrink the state by about e^-0.02 per sample.
    // Even a double passes below its smallest normal value (about e^-708) after some 35000
    // samples, so 200000 leave ample room.
    const std::vector<float> out = ProcessBlock(*filter, Constant(200000, 0.0f));
    // The tail ends in exact zeros (no denormals), and the state is clear:
    // zeros keep giving zeros.
    for (size_t i = out.size() - 1000; i < out.size(); ++i)
      ASSERT_EQ(out[i], 0.0f) << i;
    // Checks the whole decay, not just its end: the output has to go from normal floats straight
    // to zero.
    for (const float sample : out)
      ASSERT_NE(std::fpclassify(sample), FP_SUBNORMAL);
    EXPECT_EQ(ProcessBlock(*filter, Constant(8, 0.0f)), Constant(8, 0.0f));
  }
}

TEST(PassFiltersTest, BlockWithoutRampsKeepsTheCoefficients) {
  auto filter = Filter(true, 44100.0, 500.0f);
  // Taken by value, so the final comparison is with the design before the blocks and not with the
  // filter's live coefficients.
  const CBiquadCoefficients before = filter->GetCoefficients();
  // A single row gives the block its value with no change per sample. It repeats the cutoff
  // already set, and the block after it carries no variations at all.
  const CDynamicParamsVariations values = Variations({{500.0f}});
  ProcessBlock(*filter, Noise(64), &values);
  ProcessBlock(*filter, Noise(64));
  EXPECT_EQ(filter->GetCoefficients(), before);
}

// A ramp of the cutoff redesigns after every sample: the block ends at the
// design of its last value.
TEST(PassFiltersTest, CutoffRampsSampleBySample) {
  const double rate = 44100.0;
  for (const bool lowPass : {true, false}) {
    auto filter = Filter(lowPass, rate, 500.0f);
    // The rows are the value, its change per sample, and the change of that change. The last is
    // added to the step before the step is taken, so the first sample moves the cutoff by 10.5 to
    // 510.5 Hz.
    const CDynamicParamsVariations ramp = Variations({{500.0f}, {10.0f}, {0.5f}});
    ProcessBlock(*filter, Noise(100), &ramp);
    // 500 + 100 x 10 + 0.5 x 100 x 101 / 2
    const double expected = 2.0 * kPi * (500.0 + 1000.0 + 2525.0) / rate;
    EXPECT_NEAR(filter->GetDesignAngle(), expected, 1e-5);
    auto reference = Filter(lowPass, rate, 4025.0f);
    EXPECT_NEAR(filter->GetCoefficients().b0, reference->GetCoefficients().b0, 1e-5);
    EXPECT_NEAR(filter->GetCoefficients().c1, reference->GetCoefficients().c1, 1e-5);
  }
}

// Cutoffs outside 1 Hz .. 0.49 x rate are designed at the nearer bound, so
// the filter stays stable whatever it is given.
TEST(PassFiltersTest, CutoffIsClampedToAStableRange) {
  // The upper bound is 0.49 x 44100 = 21609 Hz, so half the rate, 22050 Hz, is already out of
  // range. Infinity goes to the upper bound, while NaN counts as too low and goes to 1 Hz.
  const double rate = 44100.0;
  const struct {
    float cutoff;
    float designed;
  } cases[] = {{22050.0f, 0.49f * 44100.0f}, {30000.0f, 0.49f * 44100.0f}, {1e30f, 0.49f * 44100.0f},
               {std::numeric_limits<float>::infinity(), 0.49f * 44100.0f}, {0.0f, 1.0f}, {-500.0f, 1.0f},
               {0.25f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
  for (const bool lowPass : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (lowPass ? "low" : "high") << " pass at " << c.cutoff << " Hz");
      auto filter = Filter(lowPass, rate, c.cutoff);
      auto reference = Filter(lowPass, rate, c.designed);
      EXPECT_NEAR(filter->GetDesignAngle(), 2.0 * kPi * c.designed / rate, 1e-6);
      EXPECT_NEAR(filter->GetCoefficients().c1, reference->GetCoefficients().c1, 1e-6);
      EXPECT_NEAR(filter->GetCoefficients().c2, reference->GetCoefficients().c2, 1e-6);
      // Poles inside the unit circle: |c2| < 1 and the output stays bounded.
      EXPECT_LT(std::fabs(filter->GetCoefficients().c2), 1.0);
      // For a complex pole pair |c2| is the squared radius, but it says less about real poles, so
      // the output is checked as well. A growing response has 20000 samples to pass the bound, and
      // a NaN fails too because it compares false.
      for (const float sample : ProcessBlock(*filter, Noise(20000)))
        ASSERT_LT(std::fabs(sample), 10.0f);
    }
  }
}

TEST(PassFiltersTest, RampThroughNyquistStaysStable) {
  const double rate = 48000.0;
  for (const bool lowPass : {true, false}) {
    auto filter = Filter(lowPass, rate, 20000.0f);
    // From 20 kHz up to 60 kHz and back down below 0 Hz.
    const CDynamicParamsVariations up = Variations({{20000.0f}, {10.0f}});
    // The first ramp climbs 4000 x 10 Hz and crosses the 23520 Hz bound after 352 samples. This
    // one starts where it ended, falls 4000 x 20 Hz to -20000 Hz and passes 0 Hz after 3000
    // samples, on the state the first block left.
    const CDynamicParamsVariations down = Variations({{60000.0f}, {-20.0f}});
    for (const auto* ramp : {&up, &down})
      for (const float sample : ProcessBlock(*filter, Noise(4000), ramp))
        ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) < 10.0f);
  }
}

TEST(PassFiltersTest, CloneKeepsTheDesignAndState) {
  auto filter = Filter(false, 44100.0, 300.0f);
  // Fills the signal memory, so a clone that copied the design but not the state would differ in
  // the first samples below.
  ProcessBlock(*filter, Noise(100));
  const std::unique_ptr<IFilter> clone(filter->Clone());
  EXPECT_EQ(dynamic_cast<CHighPassFilter&>(*clone).GetCoefficients(), filter->GetCoefficients());
  // Relies on Noise giving the same samples on both calls.
  EXPECT_EQ(ProcessBlock(*clone, Noise(50)), ProcessBlock(*filter, Noise(50)));
}

} // namespace
