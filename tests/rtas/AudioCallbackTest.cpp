// The audio callback: parameter ramps, bypass fades, the silence path, mono
// inserts, the pass-through and the output refresh.

#include <gtest/gtest.h>

#include <cmath>

#include "RtasTestSupport.h"

using namespace OrrinTest;
using OrrinExt::RTASPlugin::ValueToHost;

namespace {

// gtest builds a new fixture for every test, so call counts and ramp state start fresh. Tests
// drive the plug-in through hosted.host and read the effect from the recording filter.
class AudioCallbackTest : public testing::Test {
protected:
  void SetUp() override {
    group = MakeRecordingGroup();
    hosted = HostRecording(*group);
    ASSERT_NE(hosted.process, nullptr);
  }

  void Render(CBlock& in, CBlock& out, int samples) { hosted.host->Render(in.Get(), out.Get(), samples); }
  // The default 0.5 lies far above the silence threshold, so these blocks take the normal
  // processing path.
  void Render(int samples, float value = 0.5f) {
    CBlock in(2, samples, value);
    CBlock out(2, samples);
    Render(in, out, samples);
  }
  // Control numbers run one ahead of the parameter info: control 2 is info entry 1, and the gain
  // appears as column 0 in lastVariations. Control 1 is the bypass switch.
  void SetGain(float gain) {
    hosted.host->SetControlValue(
        2, ValueToHost(gain, *hosted.process->GetInternals().GetInputParamsInfo().GetAt(1)));
  }

  // Declared before hosted, which is created from *group, so that hosted is destroyed first.
  std::unique_ptr<OrrinExt::RTASPlugin::CRTASProcessGroup> group;
  CHostedRecording hosted;
};

// lastVariations holds one row for constant values, two rows (start values, then change per
// sample) for a ramp, and is empty when there is nothing to tell the filter.
TEST_F(AudioCallbackTest, FirstBlockCarriesTheValuesThenNothing) {
  Render(64);
  ASSERT_EQ(hosted.filter->lastVariations.size(), 1u);
  EXPECT_EQ(hosted.filter->lastVariations[0], (std::vector<float>{0.0f, 2.0f, 0.0f}));
  Render(64);
  EXPECT_TRUE(hosted.filter->lastVariations.empty());
}

TEST_F(AudioCallbackTest, RampLandsOnTheNewValueAtBlockEnd) {
  Render(64);
  SetGain(6.0f);
  Render(100);
  const auto& ramp = hosted.filter->lastVariations;
  ASSERT_EQ(ramp.size(), 2u);
  EXPECT_FLOAT_EQ(ramp[0][0], 0.0f);
  // The step is the change divided by the block length: (6 - 0) / 100 = 0.06.
  EXPECT_FLOAT_EQ(ramp[1][0], 0.06f);
  EXPECT_FLOAT_EQ(ramp[0][0] + 100 * ramp[1][0], 6.0f);
  // The other parameters stand still at their values.
  EXPECT_FLOAT_EQ(ramp[0][1], 2.0f);
  EXPECT_FLOAT_EQ(ramp[1][1], 0.0f);
  // One more block carries the final values, then nothing.
  Render(100);
  ASSERT_EQ(hosted.filter->lastVariations.size(), 1u);
  EXPECT_FLOAT_EQ(hosted.filter->lastVariations[0][0], 6.0f);
  Render(100);
  EXPECT_TRUE(hosted.filter->lastVariations.empty());
}

// Settled blocks carry nothing, however many; the next change ramps from the
// value reached, even when an empty block comes first.
TEST_F(AudioCallbackTest, AfterSettlingTheNextChangeRampsFromTheSettledValue) {
  Render(64);
  SetGain(6.0f);
  Render(64);
  // The block after the ramp carries the final values; only from the next one on are the blocks
  // empty.
  Render(64);
  for (int samples : {64, 0, 64, 64}) {
    Render(samples);
    EXPECT_TRUE(hosted.filter->lastVariations.empty()) << samples;
  }
  SetGain(2.0f);
  Render(0);
  Render(50);
  const auto& ramp = hosted.filter->lastVariations;
  ASSERT_EQ(ramp.size(), 2u);
  EXPECT_FLOAT_EQ(ramp[0][0], 6.0f);
  // (2 - 6) / 50 = -0.08: the ramp length comes from the 50-sample block, not from the empty one
  // before it.
  EXPECT_FLOAT_EQ(ramp[1][0], -0.08f);
  Render(50);
  ASSERT_EQ(hosted.filter->lastVariations.size(), 1u);
  EXPECT_FLOAT_EQ(hosted.filter->lastVariations[0][0], 2.0f);
}

// A block of no samples has no length to spread the change over, so the change must wait: the next
// block ramps by -6 / 10 = -0.6.
TEST_F(AudioCallbackTest, EmptyBlockKeepsTheRampPending) {
  Render(64);
  SetGain(-6.0f);
  Render(0);
  Render(10);
  const auto& ramp = hosted.filter->lastVariations;
  ASSERT_EQ(ramp.size(), 2u);
  EXPECT_FLOAT_EQ(ramp[0][0], 0.0f);
  EXPECT_FLOAT_EQ(ramp[1][0], -0.6f);
}

TEST_F(AudioCallbackTest, SilencePathNeedsEverySampleWithin1e10) {
  // 1e-10 itself is not a float: the largest float below it.
  Render(64, std::nextafter(1e-10f, 0.0f));
  EXPECT_EQ(hosted.filter->silenceCalls, 1);
  EXPECT_EQ(hosted.filter->processCalls, 0);
  CBlock in(2, 64, 0.0f);
  CBlock out(2, 64);
  // One sample over the limit, in one channel, is enough to leave the silence path.
  in.data[1][17] = 2e-10f;
  Render(in, out, 64);
  EXPECT_EQ(hosted.filter->processCalls, 1);
  // NaN compares false with everything, so a test that looks for samples above the limit would
  // take it for silence.
  in.data[1][17] = NAN;
  Render(in, out, 64);
  EXPECT_EQ(hosted.filter->processCalls, 2);
}

TEST_F(AudioCallbackTest, OutputsEqualInputsSampleForSample) {
  CBlock in(2, 257);
  for (int i = 0; i < 257; ++i) {
    in.data[0][std::size_t(i)] = std::sin(0.1f * float(i));
    // Runs down to -64, so clipping to the range -1 to 1 would show.
    in.data[1][std::size_t(i)] = -0.25f * float(i);
  }
  CBlock out(2, 257, 99.0f);
  Render(in, out, 257);
  EXPECT_EQ(out.data, in.data);
  // In place, the same buffers for both sides.
  Render(in, in, 257);
  // out still holds the copy from the first render, which makes it the reference for the in-place
  // result.
  EXPECT_EQ(out.data, in.data);
}

TEST_F(AudioCallbackTest, BypassStillPassesTheAudio) {
  Render(64);
  hosted.host->SetControlValue(1, 1);
  CBlock in(2, 441, 0.25f);
  CBlock out(2, 441);
  Render(in, out, 441);
  EXPECT_EQ(out.data, in.data);
  // IsActive() refers to the filter, not to the bypass: it turns false once bypass is on.
  EXPECT_FALSE(hosted.process->GetInternals().GetBypassManager().IsActive());
}

// A filter with outputs of its own (zeros) shows the bypass fade in the
// host's output: the dry input fades in over 10 ms, 441 samples at 44100 Hz.
class BypassFadeTest : public AudioCallbackTest {
protected:
  void SetUp() override {
    // The setting must be in place before the base SetUp creates the filter. It outlives the
    // fixture, so it goes back to 0 for later tests; a failed assertion in the base only leaves
    // the base function, and the reset still runs.
    RecordingFilterOutputs() = 2;
    AudioCallbackTest::SetUp();
    RecordingFilterOutputs() = 0;
  }
};

TEST_F(BypassFadeTest, FadesOver10ms) {
  CBlock in(2, 600, 1.0f);
  CBlock out(2, 600, 9.0f);
  Render(in, out, 600);
  EXPECT_EQ(out.data[0], std::vector<float>(600, 0.0f));
  hosted.host->SetControlValue(1, 1);
  Render(in, out, 600);
  // The wet signal is 0 and the input 1, so the output is the dry gain itself: n / 441, for
  // example 220 / 441 = 0.499.
  for (int n : {0, 100, 220, 440})
    EXPECT_NEAR(out.data[0][std::size_t(n)], float(n) / 441.0f, 1e-4f) << n;
  EXPECT_FLOAT_EQ(out.data[1][441], 1.0f);
  EXPECT_FLOAT_EQ(out.data[1][599], 1.0f);
  EXPECT_FALSE(hosted.process->GetInternals().GetBypassManager().IsFading());
}

TEST_F(BypassFadeTest, ToggleReversesTheFadeWhereItStands) {
  Render(64);
  hosted.host->SetControlValue(1, 1);
  CBlock in(2, 100, 1.0f);
  CBlock out(2, 100);
  Render(in, out, 100);
  // The dry gain reached is 99 / 441, about 0.224.
  const float dry = out.data[0][99];
  hosted.host->SetControlValue(1, 0);
  Render(in, out, 100);
  // The fade turns without a jump: the first sample continues to 100 / 441, and 99 steps down from
  // there leave 1 / 441 at the last sample.
  EXPECT_NEAR(out.data[0][0], dry + 1.0f / 441.0f, 1e-4f);
  EXPECT_NEAR(out.data[0][99], dry - 98.0f / 441.0f, 1e-4f);
  EXPECT_TRUE(hosted.process->GetInternals().GetBypassManager().IsActive());
}

TEST_F(AudioCallbackTest, RefreshIsDueEvery882SamplesAndAtOnceAfterARateChange) {
  const int updates = hosted.filter->updateCalls;
  Render(64);
  EXPECT_EQ(hosted.filter->updateCalls, updates + 1) << "the first block after the rate is set is due";
  Render(800);
  EXPECT_EQ(hosted.filter->updateCalls, updates + 1);
  // 800 + 81 = 881, one short of the interval. The 64 samples of the refreshing block do not count
  // towards the next one.
  Render(81);
  EXPECT_EQ(hosted.filter->updateCalls, updates + 1);
  Render(1);
  EXPECT_EQ(hosted.filter->updateCalls, updates + 2);
  EXPECT_EQ(hosted.host->GetProcess().ChangeSampleRate(48000), SDK::kNoErr);
  // Read again after the rate change, so that updates made during the change itself are not
  // counted.
  const int afterSetup = hosted.filter->updateCalls;
  Render(1);
  EXPECT_EQ(hosted.filter->updateCalls, afterSetup + 1);
}

TEST_F(AudioCallbackTest, SameRateChangesNothing) {
  Render(64);
  Render(100);
  const int updates = hosted.filter->updateCalls;
  EXPECT_EQ(hosted.host->GetProcess().ChangeSampleRate(44100), SDK::kNoErr);
  // 165 samples in all, far below 882, so a refresh here could come only from the rate call.
  Render(1);
  EXPECT_EQ(hosted.filter->updateCalls, updates);
}

TEST_F(AudioCallbackTest, RefreshPublishesTheCurveToTheConnections) {
  Render(64);
  auto* connections = static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
      hosted.host->GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
  ASSERT_NE(connections, nullptr);
  std::unique_ptr<Orrin::Math::IFunction> curve(
      connections->GetOutputCurveFactories()->GetAt(0)->CreateValue());
  ASSERT_NE(curve, nullptr);
  // The recording filter's curve returns its update count, so equality shows that the published
  // curve is from the latest update.
  EXPECT_EQ(curve->GetValue(0.5f), float(hosted.filter->updateCalls));
}

TEST_F(AudioCallbackTest, OutputParametersReachTheirHostControls) {
  hosted.filter->SetOutputLevel(-20.0f);
  Render(64);
  EXPECT_FLOAT_EQ(hosted.process->GetOutputAdapters().GetAdapter(0).GetValue(), -20.0f);
  EXPECT_EQ(hosted.host->GetControlText(5), "-20.00");
}

TEST_F(AudioCallbackTest, LatencyIsTheFilters) {
  // Starts at -1 so that a result of 0 proves the query wrote it.
  std::int32_t latency = -1;
  EXPECT_EQ(hosted.host->GetProcess().QueryLatency(latency), SDK::kNoErr);
  EXPECT_EQ(latency, 0);
}

class MonoInsertTest : public AudioCallbackTest {
protected:
  // Replaces the base SetUp instead of calling it, because the channel count is fixed when the
  // plug-in is hosted.
  void SetUp() override {
    group = MakeRecordingGroup();
    hosted = HostRecording(*group, 1);
    ASSERT_NE(hosted.process, nullptr);
  }
};

TEST_F(MonoInsertTest, FeedsSilenceToTheMissingInput) {
  ASSERT_EQ(hosted.host->GetProcess().GetInputChannels(), 1);
  CBlock in(1, 32, 0.75f);
  CBlock out(1, 32);
  Render(in, out, 32);
  ASSERT_EQ(hosted.filter->lastInputs.size(), 2u);
  EXPECT_EQ(hosted.filter->lastInputs[0], in.data[0]);
  // The filter still receives two inputs. With 0.75 in the first, zeros in the second rule out a
  // copied channel.
  EXPECT_EQ(hosted.filter->lastInputs[1], std::vector<float>(32, 0.0f));
  EXPECT_EQ(out.data, in.data);
}

} // namespace
