/*
 * Checks a stereo channel strip that applies gain, spread and pan to each frame and meters both
 * sides. Parameters reach it as fixed values or as per-sample changes that a block carries, and
 * both feed one ramp that holds the current factors. The meters and curves are published by
 * UpdateOutputs, so tests call it before reading them. The tail length comes from the meters'
 * fall, and ProcessSilence uses it to run them down after the sound has ended.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "ModuleTestSupport.h"
#include "dsp/MakerInfo.h"
#include "modules/StereoMixerChannel.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::Constant;
using OrrinTest::Prepare;
using OrrinTest::ProcessStereo;
using OrrinTest::SetParams;
using OrrinTest::Variations;
using PluginsFilters::CStereoMixerChannel;

using OrrinTest::kRate44k1;

// A channel set up at 44.1 kHz with the given gain (dB), spread and pan (%).
std::unique_ptr<CStereoMixerChannel> Channel(float gain, float spread, float pan) {
  auto channel = std::make_unique<CStereoMixerChannel>();
  // A rate must be set first: parameters that arrive without one are ignored, as a later test
  // shows.
  Prepare(*channel, kRate44k1);
  SetParams(*channel, {gain, spread, pan, 0.0f});
  return channel;
}

TEST(StereoMixerChannelTest, Describes) {
  CStereoMixerChannel channel;
  EXPECT_STREQ(channel.GetProductInfo().GetName(), "Mixer Channel");
  EXPECT_STREQ(channel.GetProductInfo().GetVersion(), "1");
  EXPECT_STREQ(channel.GetProductInfo().GetComment(), "");
  EXPECT_STREQ(channel.GetProductInfo().GetCopyright(), kMakerLegalNotice);
  EXPECT_EQ(channel.GetProcessInfo().GetInputsInfo().GetCount(), 2);
  EXPECT_EQ(channel.GetProcessInfo().GetOutputsInfo().GetCount(), 2);

  const IConstParamsInfo& params = std::as_const(channel).GetInputParamsInfo();
  ASSERT_EQ(params.GetCount(), 4);
  const struct {
    const char* name;
    float min, max;
    const char* unit;
    int type;
  } inputs[] = {{"Gain", -60, 60, "dB", 2}, {"Spread", -100, 100, "%", 2}, {"Pan", -100, 100, "%", 2},
                {"Reset Max", 0, 1, "", 3}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(params.GetAt(i)->GetName(), inputs[i].name);
    EXPECT_EQ(params.GetAt(i)->GetMin(), inputs[i].min);
    EXPECT_EQ(params.GetAt(i)->GetMax(), inputs[i].max);
    EXPECT_EQ(params.GetAt(i)->GetDefault(), 0.0f);
    EXPECT_STREQ(params.GetAt(i)->GetUnit(), inputs[i].unit);
    EXPECT_EQ(params.GetAt(i)->GetType(), inputs[i].type);
  }
  char* text = nullptr;
  // ToText hands back an array that the caller owns and frees with delete[]. The text carries its
  // sign and one decimal.
  params.GetAt(0)->GetValueToText()->ToText(6.0f, text);
  EXPECT_STREQ(text, "+6.0");
  delete[] text;

  const IConstParamsInfo& outputs = std::as_const(channel).GetOutputParamsInfo();
  ASSERT_EQ(outputs.GetCount(), 6);
  // Three readings for the left side, then the same three for the right. Later tests rely on this
  // order when they add 3 x side to a left index.
  const char* names[] = {"Peak(L)", "Peak Hold(L)", "Max Peak(L)", "Peak(R)", "Peak Hold(R)", "Max Peak(R)"};
  const float maxima[] = {0, 0, 10, 0, 0, 10};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(outputs.GetAt(i)->GetName(), names[i]);
    EXPECT_EQ(outputs.GetAt(i)->GetMin(), -60.0f);
    EXPECT_EQ(outputs.GetAt(i)->GetMax(), maxima[i]);
    EXPECT_STREQ(outputs.GetAt(i)->GetUnit(), "dB");
  }

  const IConstCurvesInfo& curves = std::as_const(channel).GetOutputCurvesInfo();
  ASSERT_EQ(curves.GetCount(), 3);
  EXPECT_STREQ(curves.GetAt(0)->GetName(), "Frequency Response (Gain)");
  EXPECT_STREQ(curves.GetAt(1)->GetName(), "Frequency Response (Gain) 1");
  EXPECT_STREQ(curves.GetAt(2)->GetName(), "Frequency Response (Gain) 2");
  EXPECT_EQ(curves.GetAt(0)->GetXInfo().GetMax(), 22000.0f);
  EXPECT_EQ(curves.GetAt(0)->GetYInfo().GetMin(), 0.001f);
  EXPECT_EQ(curves.GetAt(0)->GetYInfo().GetMax(), 1000.0f);
  EXPECT_EQ(channel.GetOutputCurves().GetCount(), 3);
  EXPECT_EQ(channel.GetOutputCurvesDirty().GetCount(), 3);
}

// Gain, spread and pan on one frame.
TEST(StereoMixerChannelTest, SpreadPanAndGain) {
  // 6 dB as a factor is 10^(6/20) = 1.9953.
  const float sixdB = std::pow(10.0f, 0.3f);
  // With s and p as spread and pan over 100, the rows fit left = (L - s R) / (1 + |s|) and a left
  // pan gain of (1 - p) / (1 + |p|); the right side mirrors both. For spread -50 and the frame (1,
  // 0) that gives 1 / 1.5 on the left and 0.5 / 1.5 on the right, each times the gain.
  const struct {
    float gain, spread, pan;
    float left, right;
    float outLeft, outRight;
  } cases[] = {
      {0, 0, 0, 0.3f, -0.7f, 0.3f, -0.7f},      // neutral
      {0, -100, 0, 1, 0, 0.5f, 0.5f},           // both sides (L + R) / 2
      {0, 100, 0, 1, 1, 0, 0},                  // (L - R) / 2 and (R - L) / 2
      {0, 100, 0, 1, 0, 0.5f, -0.5f},           //
      {0, 0, 100, 1, 1, 0, 1},                  // right only, at unity
      {0, 0, -100, 1, 1, 1, 0},                 // left only, at unity
      {0, 0, 50, 1, 1, 1.0f / 3.0f, 1},         // compensated by 1 + |pan|
      {6, 0, 0, 1, 1, sixdB, sixdB},            //
      {6, -50, 0, 1, 0, sixdB / 1.5f, sixdB / 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gain << " dB, spread " << c.spread << ", pan " << c.pan);
    auto channel = Channel(c.gain, c.spread, c.pan);
    const auto [left, right] = ProcessStereo(*channel, {c.left}, {c.right});
    EXPECT_NEAR(left[0], c.outLeft, 1e-6f);
    EXPECT_NEAR(right[0], c.outRight, 1e-6f);
  }
}

// The gain curves: the factor, and the left and right gains with the pan.
TEST(StereoMixerChannelTest, CurvesShowTheGainAndThePan) {
  auto channel = Channel(6.0f, 80.0f, 50.0f);
  channel->UpdateOutputs();
  const float g = std::pow(10.0f, 0.3f);
  // The spread of 80 has no part in these values: the side curves show gain and pan alone.
  const float expected[] = {g, 0.5f / 1.5f * g, 1.5f / 1.5f * g};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(channel->GetOutputCurves().GetValue(i).GetValue(1000.0f), expected[i], 1e-6f);
    EXPECT_TRUE(channel->GetOutputCurvesDirty().GetAt(i)->IsDirty());
    // The reader clears the flag; the checks further down need it clear to tell a new change from
    // this one.
    channel->GetOutputCurvesDirty().GetAt(i)->ClearDirty();
  }
  // Unchanged values leave the flags alone; a new pan changes the side curves.
  channel->UpdateOutputs();
  // The gain stays at 6 dB, so its curve stays clean even though the spread changes too. The pan
  // moves to the other side, which lifts the left curve from a third of the gain to the full gain.
  SetParams(*channel, {6.0f, 0.0f, -50.0f, 0.0f});
  channel->UpdateOutputs();
  EXPECT_FALSE(channel->GetOutputCurvesDirty().GetAt(0)->IsDirty());
  EXPECT_TRUE(channel->GetOutputCurvesDirty().GetAt(1)->IsDirty());
  EXPECT_TRUE(channel->GetOutputCurvesDirty().GetAt(2)->IsDirty());
  EXPECT_NEAR(channel->GetOutputCurves().GetValue(1).GetValue(50.0f), g, 1e-6f);
}

TEST(StereoMixerChannelTest, MetersReadInDecibels) {
  // 1.5 is +3.52 dB: the peak stops at its 0 dB ceiling while the maximum still shows it. 5.0 is
  // +13.98 dB and passes the maximum's ceiling of 10 as well, and 0.0001 is -80 dB, below the
  // floor of -60.
  const struct {
    float peak;
    float peakdB, maxdB;
  } cases[] = {{1.5f, 0.0f, 3.5218f}, {5.0f, 0.0f, 10.0f}, {0.5f, -6.0206f, -6.0206f}, {0.0001f, -60.0f, -60.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peak);
    auto channel = Channel(0.0f, 0.0f, 0.0f);
    // The sides peak in different frames, so a reading taken from the wrong channel or from the
    // last frame alone would not match.
    ProcessStereo(*channel, {c.peak, 0.0f}, {0.0f, c.peak});
    channel->UpdateOutputs();
    const IConstParamsValues& values = channel->GetOutputParamsValues();
    for (int side = 0; side < 2; ++side) {
      EXPECT_NEAR(values.GetValue(3 * side + CStereoMixerChannel::kPeakLeft), c.peakdB, 0.01f);
      EXPECT_NEAR(values.GetValue(3 * side + CStereoMixerChannel::kPeakHoldLeft), c.peakdB, 0.01f);
      EXPECT_NEAR(values.GetValue(3 * side + CStereoMixerChannel::kMaxPeakLeft), c.maxdB, 0.01f);
    }
  }
}

TEST(StereoMixerChannelTest, PeakFallsAfterThePeakHoldHolds) {
  auto channel = Channel(0.0f, 0.0f, 0.0f);
  ProcessStereo(*channel, {1.0f}, {1.0f});
  // 0.6 s later the peak has fallen by 20 dB; the peak hold still holds.
  const int samples = static_cast<int>(0.6 * kRate44k1);
  ProcessStereo(*channel, Constant(samples, 0.0f), Constant(samples, 0.0f));
  EXPECT_NEAR(channel->GetPeak(0), 0.1f, 0.001f);
  EXPECT_EQ(channel->GetPeakHold(0), 1.0f);
  EXPECT_EQ(channel->GetMaxPeak(0), 1.0f);
}

// The maxima clear on every change of the button, press and release.
TEST(StereoMixerChannelTest, ResetMaxOnPressAndRelease) {
  auto channel = Channel(0.0f, 0.0f, 0.0f);
  // The sides get different levels so that their maxima can be told apart.
  const auto peak = [&] { ProcessStereo(*channel, {0.5f}, {0.25f}); };
  peak();
  EXPECT_EQ(channel->GetMaxPeak(0), 0.5f);
  EXPECT_EQ(channel->GetMaxPeak(1), 0.25f);
  SetParams(*channel, {0, 0, 0, 1});
  EXPECT_EQ(channel->GetMaxPeak(0), 0.0f);
  EXPECT_EQ(channel->GetMaxPeak(1), 0.0f);
  peak();
  SetParams(*channel, {0, 0, 0, 1}); // held: no change
  EXPECT_EQ(channel->GetMaxPeak(0), 0.5f);
  SetParams(*channel, {0, 0, 0, 0}); // released
  EXPECT_EQ(channel->GetMaxPeak(0), 0.0f);
  // Setup resets the meters but keeps the maxima.
  peak();
  // Comes right after a new peak, so the meter has something to reset and the maximum something to
  // keep.
  Prepare(*channel, kRate44k1);
  EXPECT_EQ(channel->GetPeak(0), 0.0f);
  EXPECT_EQ(channel->GetMaxPeak(0), 0.5f);
}

TEST(StereoMixerChannelTest, TailIsThePeakHoldsHoldAndFall) {
  // The peak hold takes 0.8 s for 20 dB, so 70 dB take 3.5 times as long: 35280 x 3.5 = 123480
  // samples at 44.1 kHz, and 189630 with the hold. A rate of 0 leaves no tail.
  const struct {
    double rate;
    int tail;
  } cases[] = {
      // hold int(1.5 fs + 0.5) + int(70 x int(0.8 fs) x 0.05)
      {44100.0, 66150 + 123480},
      {48000.0, 72000 + 134400},
      {0.0, 0},
  };
  for (const auto& c : cases) {
    // No parameters are set, so the tail follows from the rate alone.
    CStereoMixerChannel channel;
    Prepare(channel, c.rate);
    EXPECT_EQ(channel.GetTailLength(), c.tail) << c.rate;
  }
}

// A two-order ramp of the gain: the gain moves by a constant factor per
// sample, starting from the block's value at the first sample.
TEST(StereoMixerChannelTest, GainRampsGeometrically) {
  auto channel = Channel(0.0f, 0.0f, 0.0f);
  const float stepdB = -0.1f;
  const CDynamicParamsVariations ramp = Variations({{0, 0, 0, 0}, {stepdB, 0, 0, 0}});
  const auto [left, right] = ProcessStereo(*channel, Constant(8, 1.0f), Constant(8, 0.5f), &ramp);
  // A step of -0.1 dB is a factor of 10^-0.005 = 0.98855. The first sample still has gain 1 and
  // the eighth has 0.98855^7 = 0.9226.
  const double ratio = std::pow(10.0, stepdB * 0.05);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(left[static_cast<size_t>(i)], std::pow(ratio, i), 1e-5) << i;
    EXPECT_NEAR(right[static_cast<size_t>(i)], 0.5 * std::pow(ratio, i), 1e-5) << i;
  }
}

TEST(StereoMixerChannelTest, PanRampsLinearly) {
  auto channel = Channel(0.0f, 0.0f, 0.0f);
  const CDynamicParamsVariations ramp = Variations({{0, 0, 0, 0}, {0, 0, 10, 0}});
  const auto [left, right] = ProcessStereo(*channel, Constant(5, 1.0f), Constant(5, 1.0f), &ramp);
  for (int i = 0; i < 5; ++i) {
    // The step of 10 % is 0.1 per sample. At i = 4 the pan is 0.4, so the left gain is 0.6 / 1.4 =
    // 0.4286, while the right stays at 1.4 / 1.4 = 1.
    const double pan = 0.1 * i;
    EXPECT_NEAR(left[static_cast<size_t>(i)], (1.0 - pan) / (1.0 + pan), 1e-5) << i;
    EXPECT_NEAR(right[static_cast<size_t>(i)], 1.0, 1e-5) << i;
  }
}

// A new channel, and one whose parameters were never set, process with the
// neutral ramp: gain 1, spread and pan 0.
TEST(StereoMixerChannelTest, RampStartsNeutral) {
  CStereoMixerChannel channel;
  const CMixerChannelRamp& ramp = channel.GetRamp();
  for (const CMixerChannelRamp::CSlot& slot : ramp.slots) {
    EXPECT_EQ(slot.gainFactor, 1.0f);
    EXPECT_EQ(slot.firstAmount, 0.0f);
    EXPECT_EQ(slot.secondAmount, 0.0f);
  }
  EXPECT_EQ(ramp.outputGain, 1.0f);
  bool reset = false;
  // Setup without any SetParams, so the block runs on the ramp as it was constructed. Neutral
  // factors leave the samples bit for bit the same, hence the exact comparison.
  channel.Setup(kRate44k1, reset);
  const auto [left, right] = ProcessStereo(channel, {0.25f, -1.0f}, {0.5f, 0.75f});
  EXPECT_EQ(left, (std::vector<float>{0.25f, -1.0f}));
  EXPECT_EQ(right, (std::vector<float>{0.5f, 0.75f}));
}

// A clone takes the ramp: its current values and its per-sample changes.
TEST(StereoMixerChannelTest, CloneTakesTheRamp) {
  auto channel = Channel(6.0f, -30.0f, 40.0f);
  // The rows are the value, the change per sample and the change of that change; the last one is
  // set for the pan alone. A clone that took the current values without their steps would fail the
  // comparisons below.
  const CDynamicParamsVariations ramp = Variations({{6, -30, 40, 0}, {-0.01f, 0.1f, -0.2f, 0}, {0, 0, 0.001f, 0}});
  ProcessStereo(*channel, Constant(16, 0.5f), Constant(16, 0.25f), &ramp);
  const std::unique_ptr<IFilter> clone(channel->Clone());
  // The cast to a reference throws if the clone is of another type.
  auto& copy = dynamic_cast<CStereoMixerChannel&>(*clone);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(copy.GetRamp().slots[k].gainFactor, channel->GetRamp().slots[k].gainFactor) << k;
    EXPECT_EQ(copy.GetRamp().slots[k].firstAmount, channel->GetRamp().slots[k].firstAmount) << k;
    EXPECT_EQ(copy.GetRamp().slots[k].secondAmount, channel->GetRamp().slots[k].secondAmount) << k;
  }
  EXPECT_EQ(copy.GetRamp().outputGain, channel->GetRamp().outputGain);
  // Both go on alike, meters included.
  const auto original = ProcessStereo(*channel, {0.3f, -0.9f}, {0.1f, 0.2f});
  const auto copied = ProcessStereo(copy, {0.3f, -0.9f}, {0.1f, 0.2f});
  EXPECT_EQ(original, copied);
  EXPECT_EQ(copy.GetPeak(0), channel->GetPeak(0));
  EXPECT_EQ(copy.GetMaxPeak(1), channel->GetMaxPeak(1));
  EXPECT_EQ(copy.GetTailLength(), channel->GetTailLength());
  // The curves start at 0 and follow at the next refresh.
  EXPECT_EQ(copy.GetOutputCurves().GetValue(0).GetValue(100.0f), 0.0f);
  // The clone's gain curve takes its value from the copied ramp, with no new parameters sent.
  copy.UpdateOutputs();
  EXPECT_EQ(copy.GetOutputCurves().GetValue(0).GetValue(100.0f), copy.GetRamp().slots[0].gainFactor);
}

TEST(StereoMixerChannelTest, IgnoresParametersWithoutRateOrOfAnotherCount) {
  CStereoMixerChannel channel;
  // 12 dB would make the gain factor 3.98, so a factor of 1 shows that the values were dropped and
  // not kept for later.
  SetParams(channel, {12.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(channel.GetRamp().slots[0].gainFactor, 1.0f);
  bool reset = false;
  channel.Setup(kRate44k1, reset);
  // One value too few and then one too many: the count has to be exactly four.
  SetParams(channel, {12.0f, 0.0f, 0.0f});
  SetParams(channel, {12.0f, 0.0f, 0.0f, 1.0f, 0.0f});
  EXPECT_EQ(channel.GetRamp().slots[0].gainFactor, 1.0f);
}

TEST(StereoMixerChannelTest, SkipsBlocksWithTooFewStreams) {
  auto channel = Channel(6.0f, 0.0f, 0.0f);
  // One input stream where two are needed. A processed block would hold about 2.0 on a centred
  // side, so the 7s show that neither output was written.
  OrrinTest::CTestChannels in(1, 4, 1.0f), out(2, 4, 7.0f);
  channel->Process(OrrinTest::Block(in, out, 4));
  EXPECT_EQ(out[0], Constant(4, 7.0f));
  EXPECT_EQ(out[1], Constant(4, 7.0f));
}

TEST(StereoMixerChannelTest, RingsOutThroughSilence) {
  auto channel = Channel(0.0f, 0.0f, 0.0f);
  ProcessStereo(*channel, {1.0f}, {1.0f});
  OrrinTest::CTestChannels in(2, 1024), out(2, 1024);
  int silentBlocks = 0;
  // ProcessSilence returns true while some of the tail is left. The cap of 400 blocks ends the
  // loop even if it never returns false.
  for (int block = 0; block < 400 && channel->ProcessSilence(OrrinTest::Block(in, out, 1024)); ++block)
    ++silentBlocks;
  // The tail of 189630 samples runs in blocks of 1024.
  EXPECT_EQ(silentBlocks, (189630 + 1023) / 1024);
  channel->UpdateOutputs();
  // The tail covers a fall of 70 dB, so a peak hold that started at 0 dB has reached the floor by
  // then.
  EXPECT_EQ(channel->GetOutputParamsValues().GetValue(CStereoMixerChannel::kPeakHoldLeft), -60.0f);
}

} // namespace
