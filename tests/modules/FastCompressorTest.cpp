/*
 * Tests a compressor that follows the signal with an envelope, turns the envelope into a gain
 * through a threshold, a slope and a knee, and applies that gain to each sample. The gain function
 * is checked alone against its formula, then through whole blocks, then with parameters that ramp.
 * The helper sets the rate before the values, since values given earlier are ignored. Setup also
 * resets the envelope and the reported compression, while cloning keeps the running state and
 * assignment does not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "ModuleTestSupport.h"
#include "core/DynamicVector.h"
#include "dsp/MakerInfo.h"
#include "modules/FastCompressor.h"

namespace {

using namespace Orrin::Audio::DSP;
using namespace Orrin::Audio::DSP::Filters;
using OrrinTest::Constant;
using OrrinTest::Noise;
using OrrinTest::Prepare;
using OrrinTest::ProcessBlock;
using OrrinTest::SetParams;
using OrrinTest::Variations;

using OrrinTest::kRate48k;

// attack and release in seconds, threshold dB, slope, knee dB.
std::unique_ptr<CFastCompressor> Compressor(std::initializer_list<float> values) {
  auto compressor = std::make_unique<CFastCompressor>();
  // Prepare must come first; it also loads the defaults, which the complete list of five values
  // then replaces.
  Prepare(*compressor, kRate48k);
  SetParams(*compressor, values);
  return compressor;
}

TEST(FastCompressorTest, DescribesAsPublished) {
  CFastCompressor compressor;
  EXPECT_STREQ(compressor.GetProductInfo().GetName(), "Fast Compressor");
  EXPECT_STREQ(compressor.GetProductInfo().GetVersion(), "1");
  EXPECT_STREQ(compressor.GetProductInfo().GetComment(), "");
  EXPECT_STREQ(compressor.GetProductInfo().GetCopyright(), kMakerLegalNotice);
  const IConstParamsInfo& params = std::as_const(compressor).GetInputParamsInfo();
  ASSERT_EQ(params.GetCount(), 5);
  const struct {
    const char* name;
    float min, max, defaultValue;
    const char* unit;
  } expected[] = {{"Attack Time", 0, 5000, 100, "ms"},
                  {"Decay Time", 0, 5000, 700, "ms"},
                  {"Threshold", -60, 0, 0, "dB"},
                  {"Knee", 0, 30, 0, "dB"},
                  {"", 0, 0, 0, ""}};
  // The values are taken by position: the tests pass the slope at index 3 and the knee depth at
  // index 4, whatever the names listed above for these places.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(params.GetAt(i)->GetName(), expected[i].name);
    EXPECT_EQ(params.GetAt(i)->GetMin(), expected[i].min);
    EXPECT_EQ(params.GetAt(i)->GetMax(), expected[i].max);
    EXPECT_EQ(params.GetAt(i)->GetDefault(), expected[i].defaultValue);
    EXPECT_STREQ(params.GetAt(i)->GetUnit(), expected[i].unit);
    EXPECT_STREQ(params.GetAt(i)->GetComment(), "");
  }
  const IConstParamsInfo& outputs = std::as_const(compressor).GetOutputParamsInfo();
  ASSERT_EQ(outputs.GetCount(), 1);
  EXPECT_STREQ(outputs.GetAt(0)->GetName(), "Compression");
  EXPECT_EQ(outputs.GetAt(0)->GetMin(), -60.0f);
  EXPECT_EQ(outputs.GetAt(0)->GetMax(), 0.0f);
  EXPECT_EQ(compressor.GetUpdateShift(), 0);
  EXPECT_EQ(compressor.GetTailLength(), 0);
}

TEST(FastCompressorTest, ParametersSetTheGainComputer) {
  auto compressor = Compressor({0, 0, -6, 0.5f, 6});
  // -6 dB is 10^(-0.3), about 0.501. The 6 dB knee is a factor of about 1.995, so the half width
  // is 0.501 - 0.501 / 1.995, about 0.25.
  const float c = std::pow(10.0f, -0.3f);
  EXPECT_FLOAT_EQ(compressor->GetThreshold(), c);
  EXPECT_FLOAT_EQ(compressor->GetSlope(), 0.5f);
  EXPECT_FLOAT_EQ(compressor->GetKneeHalfWidth(), c - c / std::pow(10.0f, 0.3f));
}

// The three branches of the gain computer and their borders.
TEST(FastCompressorTest, GainBranches) {
  auto compressor = Compressor({0, 0, -6, 0.5f, 6});
  const float c = compressor->GetThreshold();
  const float b = compressor->GetKneeHalfWidth();
  const float s = compressor->GetSlope();
  // The formula is output / input, where the output is d plus a parabola starting at c - b. At d =
  // c + b the parabola is (s - 1) x 4b^2 / (4b) = (s - 1)b, which gives the output c + s b, the
  // same as the upper line there.
  const auto knee = [&](float d) { return ((s - 1.0f) * (d - c + b) * (d - c + b) / (4.0f * b) + d) / d; };
  const auto above = [&](float d) { return ((d - c) * s + c) / d; };
  const struct {
    float d;
    float gain;
  } cases[] = {
      {0.0f, 1.0f},         {0.1f, 1.0f},          {c - b, 1.0f},       // below the knee (its lower border included)
      {c - b * 0.5f, knee(c - b * 0.5f)},      {c, knee(c)},          // in the knee
      {c + b, knee(c + b)},                                            // the upper border is the knee's
      {(c + b) * 1.01f, above((c + b) * 1.01f)}, {1.0f, above(1.0f)}, {8.0f, above(8.0f)},
  };
  // The zero input in the table is below the knee and must return 1 without dividing by d.
  for (const auto& e : cases)
    EXPECT_FLOAT_EQ(compressor->Gain(e.d), e.gain) << e.d;
  // The knee joins both lines.
  EXPECT_NEAR(knee(c - b), 1.0f, 1e-6f);
  // If the half width and the factor 4b ever disagreed, the gain would jump at this border and be
  // heard as distortion.
  EXPECT_NEAR(knee(c + b), above(c + b), 1e-6f);
}

// Hard knee (knee factor 1): B = 0 and the quadratic branch is never taken.
TEST(FastCompressorTest, HardKnee) {
  auto compressor = Compressor({0, 0, -6, 0.25f, 0});
  EXPECT_EQ(compressor->GetKneeHalfWidth(), 0.0f);
  const float c = compressor->GetThreshold();
  // With B = 0 the lower knee border falls on the threshold and belongs to the unchanged range, so
  // the gain is exactly 1 and 4B is never a divisor.
  EXPECT_EQ(compressor->Gain(c), 1.0f);
  // At twice the threshold the output is c + 0.25c, so the gain is 1.25 / 2 = 0.625.
  EXPECT_EQ(compressor->Gain(2.0f * c), (c * 0.25f + c) / (2.0f * c));
}

TEST(FastCompressorTest, SlopeOnePassesTheSignal) {
  for (const float threshold : {0.0f, -20.0f, -60.0f}) {
    // With slope 1 the parabola's factor s - 1 is 0 and the upper line becomes d itself, so the
    // gain is 1 at each threshold up to rounding. The tolerance therefore scales with the sample,
    // with a tiny floor for zeros.
    auto compressor = Compressor({0.001f, 0.1f, threshold, 1.0f, 6.0f});
    const std::vector<float> input = Noise(2000);
    const std::vector<float> output = ProcessBlock(*compressor, input);
    for (size_t i = 0; i < input.size(); ++i)
      ASSERT_NEAR(output[i], input[i], 1e-6f * std::fabs(input[i]) + 1e-30f) << threshold << " dB, " << i;
  }
}

// The defaults with instant times: slope 0 at 0 dB holds every envelope above
// full scale at full scale.
TEST(FastCompressorTest, DefaultsLimitAtFullScale) {
  auto compressor = Compressor({0, 0, 0, 0, 0});
  // An input of 2 gets a gain of 0.5 and -4 a gain of 0.25, both landing on full scale with their
  // sign. The final 0.25 comes back unchanged because a release of 0 forgets the peak at once.
  const std::vector<float> output = ProcessBlock(*compressor, {0.5f, 2.0f, -4.0f, 0.25f});
  EXPECT_EQ(output[0], 0.5f);
  EXPECT_EQ(output[1], 1.0f);
  EXPECT_EQ(output[2], -1.0f);
  EXPECT_EQ(output[3], 0.25f);
}

TEST(FastCompressorTest, AttackZeroJumpsAndAttackTimeRises) {
  auto fast = Compressor({0, 1, 0, 0, 0});
  ProcessBlock(*fast, {0.8f});
  EXPECT_EQ(fast->GetEnvelope(), 0.8f);
  // An attack of 1 ms (times are value x rate): 48 samples to come within a
  // tenth of the step.
  auto slow = Compressor({0.001f, 1, 0, 0, 0});
  ProcessBlock(*slow, Constant(48, 1.0f));
  EXPECT_NEAR(slow->GetEnvelope(), 0.9f, 1e-4f);
}

TEST(FastCompressorTest, CompressionReadsInDecibels) {
  auto compressor = Compressor({0, 0, -6, 0, 0});
  EXPECT_EQ(compressor->GetOutputParamsValues().GetValue(0), 0.0f);
  ProcessBlock(*compressor, {1.0f});
  compressor->UpdateOutputs();
  // With slope 0 a full-scale sample is brought down to the -6 dB threshold, so the reading equals
  // the threshold.
  EXPECT_NEAR(compressor->GetOutputParamsValues().GetValue(0), -6.0f, 0.01f);
  ProcessBlock(*compressor, {1000.0f});
  compressor->UpdateOutputs();
  // An input of 1000 is 60 dB over full scale and would need -66 dB; the reading is held at its
  // minimum of -60.
  EXPECT_EQ(compressor->GetOutputParamsValues().GetValue(0), -60.0f);
  Prepare(*compressor, kRate48k);
  EXPECT_EQ(compressor->GetLastGain(), 1.0f);
  EXPECT_EQ(compressor->GetOutputParamsValues().GetValue(0), 0.0f);
}

// While parameters ramp, the coefficients follow at every 2^n-th sample; a
// block without ramps leaves them as they are.
TEST(FastCompressorTest, RampsRefreshEveryTwoToTheNSamples) {
  const float stepdB = -0.1f;
  // A constant step in decibels is a constant factor on the linear threshold, here about 0.9886
  // per sample.
  const float ratio = std::pow(10.0f, stepdB * 0.05f);
  for (const int shift : {0, 4}) {
    SCOPED_TRACE(shift);
    auto compressor = Compressor({0, 0, 0, 0.5f, 0});
    compressor->SetUpdateShift(shift);
    const CDynamicParamsVariations ramp = Variations({{0, 0, 0, 0.5f, 0}, {0, 0, stepdB, 0, 0}});
    ProcessBlock(*compressor, Noise(20), &ramp);
    // The last refresh came after sample 19 (shift 0) or sample 16 (shift 4).
    const int steps = shift == 0 ? 20 : 17;
    EXPECT_NEAR(compressor->GetThreshold(), std::pow(ratio, static_cast<float>(steps)), 1e-5f);
    const float threshold = compressor->GetThreshold();
    // Without ramps the threshold must stay exactly where the last refresh left it, even with
    // shift 4, where it lags behind the ramped value.
    ProcessBlock(*compressor, Noise(40));
    EXPECT_EQ(compressor->GetThreshold(), threshold);
  }
}

// Times below 0 count as 0 and a knee factor below 1 as 1, also when a ramp
// takes them there.
TEST(FastCompressorTest, NegativeTimesAndKneeAreClamped) {
  auto compressor = Compressor({-0.5f, -1.0f, -6.0f, 0.5f, -6.0f});
  EXPECT_EQ(compressor->GetKneeHalfWidth(), 0.0f);
  // A release clamped to 0 lets the envelope drop from 0.9 to 0.1 in one sample.
  ProcessBlock(*compressor, {0.9f, 0.1f});
  EXPECT_EQ(compressor->GetEnvelope(), 0.1f);

  auto ramped = Compressor({0.001f, 0.001f, -6.0f, 0.5f, 3.0f});
  const CDynamicParamsVariations down =
      Variations({{0.001f, 0.001f, -6.0f, 0.5f, 3.0f}, {-1e-5f, -1e-5f, 0.0f, 0.0f, -0.1f}});
  for (const float sample : ProcessBlock(*ramped, Noise(1000), &down))
    ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) <= 1.0f);
  EXPECT_EQ(ramped->GetKneeHalfWidth(), 0.0f);
  // A negative time used in the coefficients could push the envelope outside the range of its
  // input, so its bounds are checked too.
  EXPECT_GE(ramped->GetEnvelope(), 0.0f);
  EXPECT_LE(ramped->GetEnvelope(), 1.0f);
}

// Copies take everything; assignment (what a vector of compressors uses)
// takes the base and the ramps only.
TEST(FastCompressorTest, CopyAndAssignment) {
  auto compressor = Compressor({0.01f, 0.1f, -12.0f, 0.3f, 6.0f});
  compressor->SetUpdateShift(4);
  // One loud sample sets an envelope above zero, which the clone must keep and the assigned object
  // must not.
  ProcessBlock(*compressor, {0.9f});
  const std::unique_ptr<IFilter> clone(compressor->Clone());
  const auto& copy = dynamic_cast<const CFastCompressor&>(*clone);
  EXPECT_EQ(copy.GetEnvelope(), compressor->GetEnvelope());
  EXPECT_EQ(copy.GetThreshold(), compressor->GetThreshold());
  EXPECT_EQ(copy.GetUpdateShift(), 4);
  EXPECT_EQ(ProcessBlock(*clone, Noise(64)), ProcessBlock(*compressor, Noise(64)));

  CFastCompressor assigned;
  // The sample rate comes across, while slope, update shift and envelope keep the values of a
  // newly constructed compressor. An assigned object therefore needs its parameters set again
  // before it compresses.
  assigned = *compressor;
  EXPECT_EQ(assigned.GetSampleRate(), kRate48k);
  EXPECT_EQ(assigned.GetSlope(), 1.0f);
  EXPECT_EQ(assigned.GetUpdateShift(), 0);
  EXPECT_EQ(assigned.GetEnvelope(), 0.0f);
  // A vector of compressors grows by default construction and assignment.
  Orrin::Core::TDynamicVector<CFastCompressor> compressors;
  compressors.SetCount(7, false);
  // Writing to each element checks that all seven are usable after the vector has grown.
  for (int i = 0; i < 7; ++i)
    compressors[i].SetUpdateShift(4);
  EXPECT_EQ(compressors.GetCount(), 7);
}

TEST(FastCompressorTest, IgnoresParametersBeforeSetupAndShortVectors) {
  CFastCompressor compressor;
  SetParams(compressor, {0, 0, -6, 0.5f, 0});
  EXPECT_EQ(compressor.GetThreshold(), 1.0f);
  EXPECT_EQ(compressor.GetSlope(), 1.0f);
  Prepare(compressor, kRate48k);
  // A slope of 0 is the default loaded by Prepare; the 0.5 given before it was not stored for
  // later.
  EXPECT_EQ(compressor.GetSlope(), 0.0f);
  // Four values for five parameters are refused as a whole: the threshold stays at 1, where -6 dB
  // would have given about 0.501.
  SetParams(compressor, {0, 0, -6, 0.5f});
  EXPECT_EQ(compressor.GetThreshold(), 1.0f);
}

} // namespace
