/*
 * Checks the peak envelope followers frame by frame against hand-worked levels, then the
 * table-based gain to dB conversions against the logarithm. A follower keeps an envelope, a hold
 * counter and a clip flag per channel, and each test makes its own, so no state passes between
 * tests. Setup takes the attack, the hold and the release in that order, counted in frames. Where
 * a time is 0 the expected levels are exact; smoothed levels are compared within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/EnvelopeFollowers.h"

namespace {

using namespace Orrin::Audio::DSP::Algorithm;

using CFollower = TPeakEnvelopeFollower<float>;

// The envelope of channel 0 after each of the frames (one channel each).
std::vector<float> Follow(CFollower& follower, const std::vector<float>& input) {
  // The follower is not reset here, so a second call goes on from the envelope and hold the first
  // one left.
  std::vector<float> envelope;
  for (const float x : input) {
    // ProcessFrame reads one sample per channel, so the address of a single float is enough only
    // for a one-channel follower.
    follower.ProcessFrame(&x);
    envelope.push_back(follower.GetEnvelopes()[0]);
  }
  return envelope;
}

TEST(PeakEnvelopeFollowerTest, StartsSilentAndFollowsAtOnceWithoutSetup) {
  CFollower follower(3);
  EXPECT_EQ(follower.GetChannels(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(follower.GetEnvelopes()[i], 0.0f);
    EXPECT_FALSE(follower.GetClipFlags()[i]);
  }
  const float frame[] = {0.5f, -0.25f, 0.0f};
  follower.ProcessFrame(frame);
  EXPECT_EQ(follower.GetEnvelopes()[0], 0.5f);
  EXPECT_EQ(follower.GetEnvelopes()[1], 0.25f);
  EXPECT_EQ(follower.GetEnvelopes()[2], 0.0f);
}

TEST(PeakEnvelopeFollowerTest, InstantAttackJumpsToThePeak) {
  CFollower follower(1);
  // Both inputs rise in magnitude, so the long release plays no part.
  follower.Setup(0.0f, 0, 1000.0f);
  EXPECT_EQ(Follow(follower, {0.2f, -0.9f}), (std::vector<float>{0.2f, 0.9f}));
}

TEST(PeakEnvelopeFollowerTest, InstantReleaseFollowsTheMagnitude) {
  CFollower follower(1);
  follower.Setup(0.0f, 0, 0.0f);
  const std::vector<float> input = {0.5f, -0.1f, 0.8f, 0.0f, -0.3f};
  EXPECT_EQ(Follow(follower, input), (std::vector<float>{0.5f, 0.1f, 0.8f, 0.0f, 0.3f}));
}

TEST(PeakEnvelopeFollowerTest, HoldsAPeakForTheHoldLength) {
  CFollower follower(1);
  // The peak lasts for three frames after the one that set it: frames 2 to 4 use up the hold, and
  // frame 5 drops straight to 0.5 because the release is instant.
  follower.Setup(0.0f, 3, 0.0f);
  // An input equal to the envelope does not rise: it counts towards the hold.
  EXPECT_EQ(Follow(follower, {1.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f}),
            (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f}));
  // A new peak starts the hold again.
  EXPECT_EQ(Follow(follower, {0.7f, 0.1f, 0.1f, 0.1f, 0.1f}),
            (std::vector<float>{0.7f, 0.7f, 0.7f, 0.7f, 0.1f}));
}

TEST(PeakEnvelopeFollowerTest, SmoothsWithItsCoefficients) {
  CFollower follower(1);
  follower.Setup(10.0f, 0, 1000.0f);
  // The coefficient is the factor that, applied 1000 times, leaves a tenth: exp(-ln 10 / 1000),
  // about 0.9977.
  EXPECT_NEAR(follower.GetReleaseCoefficient(), std::exp(-std::log(10.0) / 1000.0), 1e-7);
  EXPECT_NEAR(follower.GetReleaseCoefficient(), 0.99770f, 1e-5);
  EXPECT_EQ(follower.GetHoldLength(), 0);
  // After the attack time of a constant input the distance has shrunk to a tenth.
  const std::vector<float> rising = Follow(follower, std::vector<float>(10, 1.0f));
  EXPECT_NEAR(rising.back(), 0.9f, 1e-5);
  // And after the release time of silence the level has fallen to a tenth.
  const std::vector<float> falling = Follow(follower, std::vector<float>(1000, 0.0f));
  // The fall starts from about 0.9, not 1, so it ends near 0.09.
  EXPECT_NEAR(falling.back(), 0.1f * rising.back(), 1e-4);
}

TEST(PeakEnvelopeFollowerTest, ClipFlagIsSticky) {
  CFollower follower(2);
  const float loud[] = {0.5f, -1.5f};
  const float quiet[] = {0.0f, 0.0f};
  follower.ProcessFrame(loud);
  // The quiet frame would clear a flag that only described the latest frame.
  follower.ProcessFrame(quiet);
  EXPECT_FALSE(follower.GetClipFlags()[0]);
  EXPECT_TRUE(follower.GetClipFlags()[1]);
  // Exactly 1 is not a clip.
  const float full[] = {1.0f, 0.0f};
  follower.ProcessFrame(full);
  EXPECT_FALSE(follower.GetClipFlags()[0]);
}

TEST(PeakEnvelopeFollowerTest, FlushesDenormalEnvelopes) {
  CFollower follower(1);
  // A release of 2 frames divides the level by 10 every 2 frames, so 1e-36 reaches 1e-38, below
  // the smallest normal float (about 1.18e-38), at the fourth frame.
  follower.Setup(0.0f, 0, 2.0f);
  Follow(follower, {1e-36f});
  // The release takes the level below the smallest normal float: it becomes 0.
  const std::vector<float> falling = Follow(follower, std::vector<float>(20, 0.0f));
  // Every level is checked, since 20 frames of plain decay would end at 0 anyway after passing
  // through denormal values.
  for (const float level : falling)
    EXPECT_TRUE(level == 0.0f || std::isnormal(level)) << level;
  EXPECT_EQ(falling.back(), 0.0f);
}

TEST(PeakEnvelopeFollowerTest, ResetKeepsClipFlagsAndSettings) {
  CFollower follower(1);
  follower.Setup(0.0f, 5, 100.0f);
  // The silent second frame falls within the hold of 5, so Reset comes while a peak is still being
  // held.
  Follow(follower, {2.0f, 0.0f});
  follower.Reset();
  EXPECT_EQ(follower.GetEnvelopes()[0], 0.0f);
  EXPECT_EQ(follower.GetHoldCounters()[0], 0);
  EXPECT_TRUE(follower.GetClipFlags()[0]);
  EXPECT_EQ(follower.GetHoldLength(), 5);
}

TEST(MemPeakEnvelopeFollowerTest, CopiesStateAndMemory) {
  TMemPeakEnvelopeFollower<float> follower;
  EXPECT_EQ(follower.GetChannels(), 2);
  EXPECT_EQ(follower.GetMemory().GetCount(), 2);
  EXPECT_EQ(follower.GetMemory()[0], 0.0f);
  follower.Setup(0.0f, 2, 50.0f);
  const float frame[] = {0.3f, 0.6f};
  follower.ProcessFrame(frame);
  follower.GetMemory()[1] = 0.6f;

  TMemPeakEnvelopeFollower<float> copy(follower);
  EXPECT_EQ(copy.GetMemory()[1], 0.6f);
  EXPECT_EQ(copy.GetEnvelopes()[0], 0.3f);
  const float next[] = {0.0f, 0.0f};
  // Four silent frames run through the hold of 2 and into the release, so the copy stays equal
  // only if its hold state and coefficients came along too.
  for (int i = 0; i < 4; ++i) {
    follower.ProcessFrame(next);
    copy.ProcessFrame(next);
    EXPECT_EQ(copy.GetEnvelopes()[1], follower.GetEnvelopes()[1]);
  }
}

TEST(FastTodBTest, ReadsTheTables) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  // Inputs outside a table take the level at its nearer end: -60 or 0 dB for FastTodB, 0 or 10 dB
  // for FastTodBHigh. NaN takes the lower end.
  const struct {
    float (*function)(float);
    float x;
    float dB;
  } cases[] = {{&FastTodB, 1.0f, 0.0f},
               {&FastTodB, 0.001f, -60.0f},
               {&FastTodB, 0.1f, -20.0f},
               {&FastTodB, 0.5f, -6.0206f},
               {&FastTodB, 0.0f, -60.0f},
               {&FastTodB, -1.0f, -60.0f},
               {&FastTodB, 2.0f, 0.0f},
               {&FastTodB, nan, -60.0f},
               {&FastTodB, infinity, 0.0f},
               {&FastTodB, -infinity, -60.0f},
               {&FastTodBHigh, 3.16227766f, 10.0f},
               {&FastTodBHigh, 2.0f, 6.0206f},
               {&FastTodBHigh, 0.5f, 0.0f},
               {&FastTodBHigh, 100.0f, 10.0f},
               {&FastTodBHigh, nan, 0.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(c.function(c.x), c.dB, 2e-3) << c.x;
}

TEST(FastTodBTest, InterpolatesCloseToTheLogarithm) {
  // The table is evenly spaced in gain, so it is coarsest in dB at its bottom.
  for (float x = 0.001f; x <= 1.0f; x *= 1.07f)
    EXPECT_NEAR(FastTodB(x), 20.0f * std::log10(x), x < 0.01f ? 0.2f : 0.005f) << x;
  // Stops just short of the square root of 10 (about 3.1623), where the upper table ends at 10 dB.
  for (float x = 1.0f; x <= 3.16f; x += 0.01f)
    EXPECT_NEAR(FastTodBHigh(x), 20.0f * std::log10(x), 1e-3f) << x;
}

} // namespace
