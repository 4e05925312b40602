/*
 * Drives a peak meter and checks that it leaves the signal alone while it follows the level of
 * each channel. Blocks move a level with attack, hold and release, a slower peak hold, the maximum
 * so far and a clip flag. The getters give the linear values at once, whereas the decibel outputs
 * are read after UpdateOutputs has refreshed them. The envelopes restart at setup, but the maximum
 * and the clip flag last until their buttons change.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <utility>

#include "ModuleTestSupport.h"
#include "dsp/MakerInfo.h"
#include "modules/PeakMeter.h"

namespace {

using namespace Orrin::Audio::DSP;
using namespace Orrin::Audio::DSP::Filters;
using OrrinTest::Constant;
using OrrinTest::Noise;
using OrrinTest::Prepare;
using OrrinTest::ProcessBlock;
using OrrinTest::ProcessStereo;
using OrrinTest::SetParams;
using OrrinTest::Variations;

using OrrinTest::kRate48k;

// A meter at 48 kHz with the given attack, hold, release, peak hold (ms),
// decay (dB/s) and button states.
std::unique_ptr<CPeakMeter> Meter(int channels, std::initializer_list<float> values) {
  // The rate comes before the parameters because times turn into sample counts: at 48 kHz, 1 ms is
  // 48 samples.
  auto meter = std::make_unique<CPeakMeter>(channels);
  Prepare(*meter, kRate48k);
  SetParams(*meter, values);
  return meter;
}

float Output(const CPeakMeter& meter, int channel, int k) {
  // The outputs lie in one flat list, channel after channel. With four per channel, the maximum of
  // the second channel is at 1 x 4 + 2 = 6, which is "Max 2" in the test below.
  return meter.GetOutputParamsValues().GetValue(channel * CPeakMeter::kOutputsPerChannel + k);
}

TEST(PeakMeterTest, Describes) {
  CPeakMeter meter;
  EXPECT_STREQ(meter.GetProductInfo().GetName(), "Peak Meter");
  EXPECT_STREQ(meter.GetProductInfo().GetVersion(), "1.0");
  EXPECT_STREQ(meter.GetProductInfo().GetComment(), "Peak Level Meter");
  EXPECT_STREQ(meter.GetProductInfo().GetCopyright(), kMakerLegalNotice);
  EXPECT_EQ(meter.GetChannels(), 1);
  EXPECT_EQ(meter.GetProcessInfo().GetInputsInfo().GetCount(), 1);
  EXPECT_EQ(meter.GetProcessInfo().GetOutputsInfo().GetCount(), 1);
  const IConstParamsInfo& params = std::as_const(meter).GetInputParamsInfo();
  ASSERT_EQ(params.GetCount(), CPeakMeter::kParamsCount);
  const char* names[] = {"Attack", "Hold", "Release", "Peak Hold", "Peak Decay", "Clip Reset", "Max Reset"};
  for (int i = 0; i < CPeakMeter::kParamsCount; ++i)
    EXPECT_STREQ(params.GetAt(i)->GetName(), names[i]);
  EXPECT_EQ(params.GetAt(CPeakMeter::kClipReset)->GetType(), Orrin::DataModel::Objects::kParamTypeTrigger);

  const IConstParamsInfo& outputs = std::as_const(meter).GetOutputParamsInfo();
  ASSERT_EQ(outputs.GetCount(), 4);
  EXPECT_STREQ(outputs.GetAt(0)->GetName(), "Level");
  EXPECT_STREQ(outputs.GetAt(3)->GetName(), "Clip");
  EXPECT_EQ(outputs.GetAt(2)->GetMax(), 10.0f);

  CPeakMeter stereo(2);
  // With more than one channel the names carry a channel number counted from 1; a mono meter has
  // the plain names.
  const IConstParamsInfo& stereoOutputs = std::as_const(stereo).GetOutputParamsInfo();
  ASSERT_EQ(stereoOutputs.GetCount(), 8);
  EXPECT_STREQ(stereoOutputs.GetAt(1)->GetName(), "Peak Hold 1");
  EXPECT_STREQ(stereoOutputs.GetAt(6)->GetName(), "Max 2");
  EXPECT_EQ(stereo.GetProcessInfo().GetOutputsInfo().GetCount(), 2);
  // A channel count of 0 is raised to 1.
  EXPECT_EQ(CPeakMeter(0).GetChannels(), 1);
}

TEST(PeakMeterTest, PassesTheSignalUnchanged) {
  auto meter = Meter(2, {1, 5, 300, 1500, 20, 0, 0});
  const std::vector<float> left = Noise(300);
  // The right channel is the left one reversed, so swapped or mixed channels would show. The 3.5
  // put in next lies above full scale and must come out unlimited.
  std::vector<float> right(left.rbegin(), left.rend());
  right[7] = 3.5f;
  const auto [outLeft, outRight] = ProcessStereo(*meter, left, right);
  EXPECT_EQ(outLeft, left);
  EXPECT_EQ(outRight, right);
}

// A sample of exactly full scale does not clip; the next float above does.
TEST(PeakMeterTest, ClipsAboveFullScale) {
  // 1.0000001f rounds to 1 + 2^-23, the closest float above 1.
  const struct {
    float sample;
    bool clips;
  } cases[] = {{1.0f, false}, {-1.0f, false}, {1.0000001f, true}, {-1.0000001f, true}, {0.5f, false}};
  for (const auto& c : cases) {
    auto meter = Meter(2, {0, 0, 300, 1500, 20, 0, 0});
    ProcessStereo(*meter, {c.sample, 0.0f}, {0.0f, 0.0f});
    meter->UpdateOutputs();
    EXPECT_EQ(meter->GetClip(0), c.clips) << c.sample;
    EXPECT_EQ(Output(*meter, 0, CPeakMeter::kClip), c.clips ? 1.0f : 0.0f);
    EXPECT_FALSE(meter->GetClip(1));
  }
}

// Each button clears on its press and on its release; the other button's
// record stays.
TEST(PeakMeterTest, ResetButtonsClearOnPressAndRelease) {
  auto meter = Meter(1, {0, 0, 300, 1500, 20, 0, 0});
  // One sample of 2.0 sets both records, so each check can show that one button cleared its own
  // and left the other.
  const auto loud = [&] { ProcessBlock(*meter, {2.0f}); };
  loud();
  EXPECT_TRUE(meter->GetClip(0));
  EXPECT_EQ(meter->GetMaximum(0), 2.0f);
  SetParams(*meter, {0, 0, 300, 1500, 20, 1, 0});
  EXPECT_FALSE(meter->GetClip(0));
  EXPECT_EQ(meter->GetMaximum(0), 2.0f);
  loud();
  // Sending the same value again is no change, so the clip set by the second loud sample survives
  // a held button.
  SetParams(*meter, {0, 0, 300, 1500, 20, 1, 0}); // held
  EXPECT_TRUE(meter->GetClip(0));
  SetParams(*meter, {0, 0, 300, 1500, 20, 0, 0}); // released
  EXPECT_FALSE(meter->GetClip(0));
  SetParams(*meter, {0, 0, 300, 1500, 20, 0, 1});
  EXPECT_EQ(meter->GetMaximum(0), 0.0f);
  loud();
  SetParams(*meter, {0, 0, 300, 1500, 20, 0, 0});
  EXPECT_EQ(meter->GetMaximum(0), 0.0f);
  // Setup resets the envelopes only.
  loud();
  // The last loud sample came after the release, so both records are set when setup runs; the
  // level goes back to 0 and they stay.
  Prepare(*meter, kRate48k);
  EXPECT_EQ(meter->GetLevel(0), 0.0f);
  EXPECT_TRUE(meter->GetClip(0));
  EXPECT_EQ(meter->GetMaximum(0), 2.0f);
}

TEST(PeakMeterTest, LevelHoldsThenReleases) {
  // Hold 1 ms (48 samples), release 10 ms (480 samples).
  auto meter = Meter(1, {0, 1, 10, 0, 0, 0, 0});
  // With an attack of 0 a single sample lifts the level all the way.
  ProcessBlock(*meter, {0.5f});
  EXPECT_EQ(meter->GetLevel(0), 0.5f);
  ProcessBlock(*meter, Constant(48, 0.0f));
  EXPECT_EQ(meter->GetLevel(0), 0.5f);
  // The release time is the time to fall by 20 dB: 480 samples take 0.5 to 0.05.
  ProcessBlock(*meter, Constant(480, 0.0f));
  EXPECT_NEAR(meter->GetLevel(0), 0.05f, 1e-4f);
  meter->UpdateOutputs();
  EXPECT_NEAR(Output(*meter, 0, CPeakMeter::kLevel), 20.0f * std::log10(0.05f), 0.01f);
  EXPECT_NEAR(Output(*meter, 0, CPeakMeter::kMaximum), 20.0f * std::log10(0.5f), 0.001f);
}

// Without decay the peak hold stays until a louder level arrives.
TEST(PeakMeterTest, PeakHoldWithoutDecayKeepsItsLevel) {
  auto meter = Meter(1, {0, 0, 0, 0, 0, 0, 0});
  ProcessBlock(*meter, {0.5f});
  // A release of 0 lets the level drop to 0.1 at once, while a decay of 0 leaves the peak hold at
  // 0.5 for this whole second.
  ProcessBlock(*meter, Constant(48000, 0.1f));
  EXPECT_EQ(meter->GetPeakHoldLevel(0), 0.5f);
  EXPECT_EQ(meter->GetLevel(0), 0.1f);
  ProcessBlock(*meter, {0.75f, 0.0f});
  EXPECT_EQ(meter->GetPeakHoldLevel(0), 0.75f);
}

// With a decay, the peak hold falls by that many dB a second towards the level.
TEST(PeakMeterTest, PeakHoldDecays) {
  auto meter = Meter(1, {0, 0, 0, 100, 20, 0, 0});
  ProcessBlock(*meter, {1.0f});
  ProcessBlock(*meter, Constant(4800, 0.0f)); // 100 ms of hold
  EXPECT_EQ(meter->GetPeakHoldLevel(0), 1.0f);
  ProcessBlock(*meter, Constant(48000, 0.0f)); // one second: -20 dB
  EXPECT_NEAR(meter->GetPeakHoldLevel(0), 0.1f, 1e-3f);
}

TEST(PeakMeterTest, SilentChannelReadsTheFloor) {
  auto meter = Meter(2, {0, 0, 300, 1500, 20, 0, 0});
  ProcessStereo(*meter, Constant(64, 0.0f), Constant(64, 0.5f));
  meter->UpdateOutputs();
  // The logarithm of 0 is minus infinity, so silence has to read as the floor.
  for (int k : {CPeakMeter::kLevel, CPeakMeter::kPeakHoldLevel, CPeakMeter::kMaximum})
    EXPECT_EQ(Output(*meter, 0, k), meter->GetFloor()) << k;
  EXPECT_EQ(meter->GetFloor(), -60.0f);
  EXPECT_NEAR(Output(*meter, 1, CPeakMeter::kLevel), -6.0206f, 0.001f);
  // Levels above full scale read the ceilings.
  ProcessStereo(*meter, {8.0f}, {0.0f});
  meter->UpdateOutputs();
  EXPECT_EQ(Output(*meter, 0, CPeakMeter::kLevel), 0.0f);
  EXPECT_EQ(Output(*meter, 0, CPeakMeter::kMaximum), 10.0f);
}

TEST(PeakMeterTest, TailIsTheFallThroughTheDisplayRange) {
  // The tail is the longer of the two falls, each a hold plus a range in dB times the samples for
  // 20 dB, divided by 20. In the first row the level needs 70 x 24000 / 20 = 84000 samples, so the
  // peak hold's 72000 + 144000 = 216000 decides. In the second, the level's 340800 beats the peak
  // hold's 72000.
  const struct {
    // Each list refers to an array that lives as long as this table, because it is initialised in
    // place here.
    std::initializer_list<float> values;
    int tail;
  } cases[] = {
      // peak hold: 72000 + int(60 x 48000 x 0.05); level: int(70 x 24000 x 0.05)
      {{0, 0, 500, 1500, 20, 0, 0}, 72000 + 144000},
      // level: 4800 + int(70 x 96000 x 0.05); peak hold: 0 + int(60 x 24000 x 0.05)
      {{0, 100, 2000, 0, 40, 0, 0}, 4800 + 336000},
      // no release at all: the holds
      {{0, 50, 0, 20, 0, 0, 0}, 2400},
      // capped at ten seconds
      {{0, 0, 5000, 10000, 0.5f, 0, 0}, 480000},
  };
  for (const auto& c : cases) {
    auto meter = Meter(1, c.values);
    EXPECT_EQ(meter->GetTailLength(), c.tail);
  }
}

TEST(PeakMeterTest, OnlyValuesOfBlocksCount) {
  auto meter = Meter(1, {0, 0, 0, 0, 0, 0, 0});
  ProcessBlock(*meter, {2.0f});
  // A block's values apply (the clip button pressed); its ramps do not.
  const CDynamicParamsVariations variations = Variations({{0, 0, 0, 0, 0, 1, 0}, {1, 1, 1, 1, 1, 1, 1}});
  ProcessBlock(*meter, {0.5f, 0.25f}, &variations);
  EXPECT_FALSE(meter->GetClip(0));
  EXPECT_EQ(meter->GetLevel(0), 0.25f);
}

TEST(PeakMeterTest, CloneKeepsLevelsMaximaAndClips) {
  auto meter = Meter(2, {0, 0, 300, 1500, 20, 0, 0});
  // Only the left channel clips and the levels differ, so a clone that mixed up the channels would
  // fail.
  ProcessStereo(*meter, {1.5f, 0.2f}, {0.1f, 0.3f});
  const std::unique_ptr<IFilter> clone(meter->Clone());
  const auto& copy = dynamic_cast<const CPeakMeter&>(*clone);
  EXPECT_EQ(copy.GetChannels(), 2);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(copy.GetLevel(c), meter->GetLevel(c));
    EXPECT_EQ(copy.GetPeakHoldLevel(c), meter->GetPeakHoldLevel(c));
    EXPECT_EQ(copy.GetMaximum(c), meter->GetMaximum(c));
    EXPECT_EQ(copy.GetClip(c), meter->GetClip(c));
  }
  EXPECT_EQ(copy.GetTailLength(), meter->GetTailLength());
}

// Times and the decay below 0 count as 0.
TEST(PeakMeterTest, NegativeTimesCountAsZero) {
  auto meter = Meter(1, {-10, -5, -300, -1500, -20, 0, 0});
  auto reference = Meter(1, {0, 0, 0, 0, 0, 0, 0});
  const std::vector<float> input = {0.5f, 0.1f, 0.7f, 0.2f, 0.0f};
  // One-sample blocks allow a comparison after each step. The input rises and falls, so a leftover
  // attack, hold or release would show in the level.
  for (const float x : input) {
    ProcessBlock(*meter, {x});
    ProcessBlock(*reference, {x});
    EXPECT_EQ(meter->GetLevel(0), std::fabs(x));
    EXPECT_EQ(meter->GetPeakHoldLevel(0), reference->GetPeakHoldLevel(0));
  }
  EXPECT_EQ(meter->GetTailLength(), 0);
}

// Times too long for an int saturate: the level holds, the tail stays at
// ten seconds.
TEST(PeakMeterTest, HugeTimesSaturate) {
  // 1e30 ms is far beyond what an int can count in samples, and converting such a float to int is
  // undefined in C++, so the value has to be limited first.
  auto meter = Meter(1, {0, 1e30f, 1e30f, 1e30f, 1e-30f, 0, 0});
  EXPECT_EQ(meter->GetTailLength(), 480000);
  ProcessBlock(*meter, {0.5f});
  ProcessBlock(*meter, Constant(1000, 0.0f));
  EXPECT_EQ(meter->GetLevel(0), 0.5f);
  EXPECT_EQ(meter->GetPeakHoldLevel(0), 0.5f);
}

TEST(PeakMeterTest, IgnoresShortVectorsAndParametersBeforeSetup) {
  CPeakMeter meter;
  SetParams(meter, {0, 0, 0, 0, 0, 1, 1});
  Prepare(meter, kRate48k);
  SetParams(meter, {0, 0, 0, 0, 0, 0, 0});
  ProcessBlock(meter, {2.0f});
  // The sixth value is the clip button, pressed here. Had the short vector been taken, the flag
  // would be cleared.
  SetParams(meter, {0, 0, 0, 0, 0, 1}); // six values: ignored
  EXPECT_TRUE(meter.GetClip(0));
  // One stream is too few for a stereo meter. The output starts at 7 so that a skipped block can
  // be told from one that copied the input or wrote zeros.
  OrrinTest::CTestChannels in(1, 4, 1.0f), out(1, 4, 7.0f);
  CPeakMeter stereo(2);
  Prepare(stereo, kRate48k);
  stereo.Process(OrrinTest::Block(in, out, 4));
  EXPECT_EQ(out[0], Constant(4, 7.0f));
}

} // namespace
