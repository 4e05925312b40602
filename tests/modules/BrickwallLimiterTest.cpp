/*
 * Exercises a peak limiter at three levels: the static gain function, the parameter handling
 * around it, and whole blocks of samples. A signal's magnitude feeds an envelope that jumps up to
 * peaks and falls with the release, the envelope and the knee start t give a gain, and the gain
 * multiplies the signed sample. Most tests build their limiter through one helper, which sets the
 * rate first and the parameters second, because the limiter ignores parameters that come before
 * its setup. Envelope, last gain and tail length are read back to check the state that outlives a
 * block.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "ModuleTestSupport.h"
#include "dsp/MakerInfo.h"
#include "modules/BrickwallLimiter.h"

namespace {

using namespace Orrin::Audio::DSP;
using namespace Orrin::Audio::DSP::Filters;
using OrrinTest::Constant;
using OrrinTest::Noise;
using OrrinTest::Prepare;
using OrrinTest::ProcessBlock;
using OrrinTest::SetParams;
using OrrinTest::Variations;

using OrrinTest::kRate44k1;
// Full scale, up to the rounding of x / |x| in single precision.
constexpr float kFullScale = 1.0000002f;

// The order matters: values handed over before Prepare would be dropped, and the tests would then
// run on the defaults. Release is in seconds, knee in decibels below full scale.
std::unique_ptr<CBrickwallLimiter> Limiter(float release, float knee) {
  auto limiter = std::make_unique<CBrickwallLimiter>();
  Prepare(*limiter, kRate44k1);
  SetParams(*limiter, {release, knee});
  return limiter;
}

TEST(BrickwallLimiterTest, Describes) {
  CBrickwallLimiter limiter;
  EXPECT_STREQ(limiter.GetProductInfo().GetName(), "Brickwall Limiter");
  EXPECT_STREQ(limiter.GetProductInfo().GetVersion(), "1");
  EXPECT_STREQ(limiter.GetProductInfo().GetComment(), "");
  EXPECT_STREQ(limiter.GetProductInfo().GetCopyright(), kMakerLegalNotice);
  EXPECT_EQ(limiter.GetProcessInfo().GetInputsInfo().GetCount(), 1);
  EXPECT_EQ(limiter.GetLatency(), 0);
  // The cast to const selects the read-only overload of the parameter info. The ASSERT on the
  // count ends the test before GetAt could be asked for an index that is not there.
  const IConstParamsInfo& params = std::as_const(limiter).GetInputParamsInfo();
  ASSERT_EQ(params.GetCount(), 2);
  EXPECT_STREQ(params.GetAt(0)->GetName(), "Release");
  EXPECT_STREQ(params.GetAt(0)->GetUnit(), "s");
  EXPECT_EQ(params.GetAt(0)->GetDefault(), 0.5f);
  EXPECT_STREQ(params.GetAt(1)->GetName(), "Knee");
  EXPECT_EQ(params.GetAt(1)->GetDefault(), 3.0f);
  const IConstParamsInfo& outputs = std::as_const(limiter).GetOutputParamsInfo();
  ASSERT_EQ(outputs.GetCount(), 1);
  EXPECT_EQ(outputs.GetAt(0)->GetMin(), -60.0f);
  EXPECT_EQ(outputs.GetAt(0)->GetMax(), 0.0f);
}

// The gain computer: unchanged up to t, a knee up to 2 - t that reaches full
// scale at its top, full scale above.
TEST(BrickwallLimiterTest, KneeIdentities) {
  for (const float kneedB : {0.5f, 3.0f, 6.0f, 12.0f, 40.0f}) {
    SCOPED_TRACE(kneedB);
    // Decibels to a linear level: a 6 dB knee gives t = 10^(-0.3), about 0.501, so the knee runs
    // from 0.501 to 1.499.
    const float t = std::pow(10.0f, -kneedB * 0.05f);
    // An envelope of 0 must give exactly 1; computing output / input here would be 0 / 0.
    EXPECT_EQ(CBrickwallLimiter::Gain(0.0f, t), 1.0f);
    EXPECT_EQ(CBrickwallLimiter::Gain(0.5f * t, t), 1.0f);
    EXPECT_EQ(CBrickwallLimiter::Gain(t, t), 1.0f);
    const float top = 2.0f - t;
    EXPECT_NEAR(CBrickwallLimiter::Gain(top, t) * top, 1.0f, 1e-6f);
    for (const float u : {top * 1.0001f, 2.0f, 5.0f, 1000.0f})
      EXPECT_NEAR(CBrickwallLimiter::Gain(u, t) * u, 1.0f, 1e-6f) << u;
    // In the knee the output envelope rises from t to 1, below both the input
    // and full scale.
    float previous = t;
    // The loop stops at 9 tenths of the knee, since at the top itself the output equals full scale
    // and is checked above.
    for (int i = 1; i < 10; ++i) {
      const float u = t + (top - t) * static_cast<float>(i) / 10.0f;
      const float out = CBrickwallLimiter::Gain(u, t) * u;
      EXPECT_GT(out, previous);
      EXPECT_LT(out, std::min(u, 1.0f) + 1e-7f);
      // The knee is a parabola that leaves the line out = u at t. At u = 2 - t it subtracts (2 -
      // 2t)^2 / (4(1 - t)) = 1 - t, which leaves exactly 1. With t = 0.5 and u = 1 the result is 1
      // - 0.25 / 2 = 0.875.
      EXPECT_NEAR(out, u - (u - t) * (u - t) / (4.0f * (1.0f - t)), 1e-6f);
      previous = out;
    }
  }
  // Knee 0 dB: t = 1, the knee is empty and nothing divides by zero.
  EXPECT_EQ(CBrickwallLimiter::Gain(1.0f, 1.0f), 1.0f);
  EXPECT_EQ(CBrickwallLimiter::Gain(1.5f, 1.0f), 1.0f / 1.5f);
}

// With release 0 the envelope is |x| and the limiter a waveshaper.
TEST(BrickwallLimiterTest, ZeroReleaseShapesEachSample) {
  auto limiter = Limiter(0.0f, 6.0f);
  const float t = limiter->GetKneeStart();
  EXPECT_NEAR(t, std::pow(10.0f, -0.3f), 1e-7f);
  // With t near 0.501 the values cover each region: 0.1, -0.4 and 0.2 pass unchanged, 0.9 and -0.6
  // fall in the knee, and -1.5 and 3 lie above its top at 1.499.
  const std::vector<float> input = {0.1f, -0.4f, 0.9f, -1.5f, 3.0f, 0.2f, -0.6f};
  const std::vector<float> output = ProcessBlock(*limiter, input);
  for (size_t i = 0; i < input.size(); ++i) {
    const float u = std::fabs(input[i]);
    // Exact equality works because the expected value comes from the same Gain function;
    // multiplying by the signed input keeps the polarity.
    EXPECT_EQ(output[i], CBrickwallLimiter::Gain(u, t) * input[i]) << i;
    EXPECT_LE(std::fabs(output[i]), kFullScale);
  }
  // The last input is -0.6, so nothing of the earlier peak of 3 may remain.
  EXPECT_EQ(limiter->GetEnvelope(), 0.6f);
}

// With a release, a peak lowers the gain of the samples that follow it.
TEST(BrickwallLimiterTest, PeaksHoldTheGainDownDuringTheRelease) {
  auto limiter = Limiter(0.1f, 3.0f);
  // The peak of 4 needs a gain of 0.25. Two samples are a tiny part of a release of 4410 samples,
  // so the next 0.5 still comes out near 0.125, under the bound of 0.13.
  const std::vector<float> output = ProcessBlock(*limiter, {4.0f, 0.5f, 0.5f});
  EXPECT_FLOAT_EQ(output[0], 1.0f);
  EXPECT_LT(output[1], 0.5f * 0.26f);
  EXPECT_GT(limiter->GetEnvelope(), 3.99f);
  // Whatever comes in, nothing comes out above full scale.
  std::vector<float> loud = Noise(4410);
  for (float& sample : loud)
    sample *= 4.0f;
  for (const float sample : ProcessBlock(*limiter, loud))
    ASSERT_LE(std::fabs(sample), kFullScale);
}

TEST(BrickwallLimiterTest, GainReadsInDecibels) {
  auto limiter = Limiter(0.0f, 3.0f);
  EXPECT_EQ(limiter->GetOutputParamsValues().GetValue(0), 0.0f);
  ProcessBlock(*limiter, {2.0f});
  limiter->UpdateOutputs();
  // An envelope of 2 gives a gain of 0.5, and 20 log10(0.5) = -6.0206 dB.
  EXPECT_NEAR(limiter->GetOutputParamsValues().GetValue(0), -6.0206f, 0.001f);
  ProcessBlock(*limiter, {5000.0f});
  limiter->UpdateOutputs();
  // A gain of 1/5000 would read about -74 dB; the output stops at its declared minimum of -60.
  EXPECT_EQ(limiter->GetOutputParamsValues().GetValue(0), -60.0f);
  // A second Prepare must clear the envelope, the last gain and the displayed value left by the
  // loud block.
  Prepare(*limiter, kRate44k1);
  EXPECT_EQ(limiter->GetLastGain(), 1.0f);
  EXPECT_EQ(limiter->GetEnvelope(), 0.0f);
  EXPECT_EQ(limiter->GetOutputParamsValues().GetValue(0), 0.0f);
}

TEST(BrickwallLimiterTest, TailIsFourReleases) {
  const struct {
    float release;
    // The tail is 4 x release x rate: 0.5 s gives 4 x 0.5 x 44100 = 88200 samples. A release of
    // 1e30 has to be held at INT_MAX, because converting a float outside the range of int is
    // undefined in C++.
    int tail;
  } cases[] = {{0.0f, 0}, {0.5f, 88200}, {2.0f, 352800}, {1e30f, INT_MAX}, {-1.0f, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Limiter(c.release, 3.0f)->GetTailLength(), c.tail) << c.release;
}

// Knee depths below 0 dB mean no knee (t = 1); releases below 0 mean 0.
TEST(BrickwallLimiterTest, NegativeKneeAndReleaseCountAsZero) {
  auto limiter = Limiter(-0.5f, -6.0f);
  EXPECT_EQ(limiter->GetKneeStart(), 1.0f);
  const std::vector<float> input = {0.5f, 0.99f, 1.5f, -2.0f, 0.25f};
  const std::vector<float> output = ProcessBlock(*limiter, input);
  auto reference = Limiter(0.0f, 0.0f);
  // Exact equality with a limiter set to 0 and 0 shows that the negative values are clamped, not
  // used in the arithmetic.
  EXPECT_EQ(output, ProcessBlock(*reference, input));
  EXPECT_EQ(output[0], 0.5f);
  EXPECT_EQ(output[4], 0.25f);
  for (const float sample : output)
    EXPECT_LE(std::fabs(sample), kFullScale);
}

// The knee start ramps by factors and the release by steps, sample by sample.
TEST(BrickwallLimiterTest, ParametersRamp) {
  auto limiter = Limiter(0.5f, 3.0f);
  // The first row holds the values at the start of the block, the second the change per sample.
  // The knee ends at 3 + 100 x 0.01 = 4 dB.
  const CDynamicParamsVariations ramp = Variations({{0.5f, 3.0f}, {0.001f, 0.01f}});
  ProcessBlock(*limiter, Noise(100), &ramp);
  EXPECT_NEAR(limiter->GetKneeStart(), std::pow(10.0f, -4.0f * 0.05f), 1e-4f);
  // Release 0.5 s + 100 x 0.001 s.
  EXPECT_NEAR(limiter->GetTailLength(), 4.0 * 0.6 * kRate44k1, 2.0);
  // A ramp below 0 dB stops at t = 1.
  const CDynamicParamsVariations down = Variations({{0.5f, 0.5f}, {0.0f, -0.1f}});
  // The knee falls from 0.5 dB to 0 within about five samples, so nearly the whole block runs with
  // t = 1, where dividing by 1 - t would give infinities or NaN.
  for (const float sample : ProcessBlock(*limiter, Noise(100), &down))
    ASSERT_TRUE(std::isfinite(sample));
  EXPECT_EQ(limiter->GetKneeStart(), 1.0f);
}

TEST(BrickwallLimiterTest, CloneKeepsTheEnvelopeAndSettings) {
  auto limiter = Limiter(0.2f, 6.0f);
  // The peak of 3 leaves a raised envelope, so a clone that began from rest would fail the
  // comparisons below.
  ProcessBlock(*limiter, {3.0f, 0.1f});
  const std::unique_ptr<IFilter> clone(limiter->Clone());
  const auto& copy = dynamic_cast<const CBrickwallLimiter&>(*clone);
  EXPECT_EQ(copy.GetEnvelope(), limiter->GetEnvelope());
  EXPECT_EQ(copy.GetKneeStart(), limiter->GetKneeStart());
  EXPECT_EQ(copy.GetTailLength(), limiter->GetTailLength());
  EXPECT_EQ(ProcessBlock(*clone, Noise(64)), ProcessBlock(*limiter, Noise(64)));
}

TEST(BrickwallLimiterTest, IgnoresParametersBeforeSetupAndShortVectors) {
  CBrickwallLimiter limiter;
  SetParams(limiter, {1.0f, 6.0f});
  EXPECT_EQ(limiter.GetKneeStart(), 1.0f);
  EXPECT_EQ(limiter.GetTailLength(), 0);
  Prepare(limiter, kRate44k1);
  // One value for two parameters is refused as a whole. The tail stays at 88200, the default
  // release of 0.5 s; a release of 1 s would give 176400.
  SetParams(limiter, {1.0f});
  EXPECT_EQ(limiter.GetTailLength(), 88200);
}

} // namespace
