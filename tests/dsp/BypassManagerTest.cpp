/*
 * Checks how a bypass manager blends a filter's output with its input, and how a cross-fader
 * blends two sources. SetBypass or SetState picks the target, and the following process calls move
 * a linear gain there by one step per sample, so a fade may span several blocks. The step comes
 * from the sample rate and the fade time; without a step the two classes behave differently. Once
 * fully bypassed, the manager passes the input through and keeps the filter running on silence.
 * The test filter's call counts and the exact sample values show which path was taken.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DspTestSupport.h"
#include "dsp/BypassManager.h"

using namespace Orrin::Audio::DSP;
using OrrinTest::CTestChannels;
using OrrinTest::CTestFilter;

namespace {

// A manager and a filter (output = 2 x input) set up as the plug-in does it.
struct CBypassFixture {
  // A tail length of 0 gives a filter that does not ring; tests of ringing pass a length in
  // samples.
  explicit CBypassFixture(double sampleRate, int channels = 1, int tailLength = 0)
      : filter(channels, channels, tailLength) {
    bool reset = true;
    filter.Setup(sampleRate, reset);
    filter.gain = 2.0f;
    manager.Setup(sampleRate);
    // At 44100 Hz these 10 ms are 441 samples, a step of 1/441 per sample.
    manager.SetFadeTime(10.0f);
  }

  CTestFilter filter;
  CFilterBypassManager manager;
};

// The index of the first sample from which the output equals `expected`
// exactly to the end of the block.
int SettledFrom(const std::vector<float>& output, const std::vector<float>& expected) {
  // Searches from the end, so a sample that matches by chance in mid-fade does not count. The
  // result is 0 when all match and the block's size when the last one differs. `expected` must be
  // at least as long as the output.
  int k = static_cast<int>(output.size());
  while (k > 0 && output[static_cast<size_t>(k - 1)] == expected[static_cast<size_t>(k - 1)])
    --k;
  return k;
}

} // namespace

TEST(BypassManager, NeverSetUpCallsTheFilterDirectly) {
  CTestFilter filter(1, 1);
  filter.gain = 2.0f;
  CFilterBypassManager manager;
  EXPECT_TRUE(manager.IsActive());
  EXPECT_FALSE(manager.IsFading());
  CTestChannels in(1, 4, 1.0f), out(1, 4);
  manager.Process(Block(in, out, 4), filter);
  // The input of 1 comes out doubled, so a manager that was never set up is active and adds no
  // fade.
  EXPECT_EQ(out[0], std::vector<float>(4, 2.0f));
  EXPECT_EQ(filter.processCalls, 1);
}

struct CFadeLengthCase {
  double sampleRate;
  int fadeSamples;
};

class BypassFadeLength : public testing::TestWithParam<CFadeLengthCase> {};

TEST_P(BypassFadeLength, FadesOutAndBackInOverTenMilliseconds) {
  const CFadeLengthCase c = GetParam();
  CBypassFixture fixture(c.sampleRate);
  const int samples = 2048;
  CTestChannels in(1, samples, 0.5f), out(1, samples);
  // Dry is 0.5 and wet 1, so during a fade a sample is 0.5 + 0.5 * gain and reveals the gain used
  // for it.
  const std::vector<float> dry(samples, 0.5f), wet(samples, 1.0f);

  fixture.manager.SetBypass(true);
  EXPECT_TRUE(fixture.manager.IsFading());
  fixture.manager.Process(Block(in, out, samples), fixture.filter);
  EXPECT_EQ(out[0][0], 1.0f) << "the first sample uses the old gain exactly";
  // At 44100 Hz sample k uses a gain of 1 - k / 441, so sample 441 is the first that equals the
  // input.
  EXPECT_EQ(SettledFrom(out[0], dry), c.fadeSamples);
  EXPECT_FALSE(fixture.manager.IsFading());
  // Exactly 0: the end of the fade leaves no rounding remainder that would leak the filter into
  // the output.
  EXPECT_EQ(fixture.manager.GetGain(), 0.0f);

  fixture.manager.SetBypass(false);
  fixture.manager.Process(Block(in, out, samples), fixture.filter);
  EXPECT_EQ(out[0][0], 0.5f);
  EXPECT_EQ(SettledFrom(out[0], wet), c.fadeSamples);
  EXPECT_FALSE(fixture.manager.IsFading());
  EXPECT_EQ(fixture.manager.GetGain(), 1.0f);
}

// 10 ms at 96000 Hz are 960 samples, yet 961 is expected: sample 960 is still part of the fade
// there.
INSTANTIATE_TEST_SUITE_P(Bypass, BypassFadeLength,
                         testing::Values(CFadeLengthCase{44100, 441}, CFadeLengthCase{48000, 480},
                                         CFadeLengthCase{96000, 961}));

TEST(BypassManager, BlocksOf256FadeOutOverTwoBlocksThenPassTheInputThrough) {
  CBypassFixture fixture(44100);
  CTestChannels in(1, 256, 0.5f), out(1, 256);
  const std::vector<float> dry(256, 0.5f);
  fixture.manager.SetBypass(true);

  fixture.manager.Process(Block(in, out, 256), fixture.filter);
  EXPECT_TRUE(fixture.manager.IsFading());
  // The block's size as a result means that even the last sample is still mixed.
  EXPECT_EQ(SettledFrom(out[0], dry), 256);

  fixture.manager.Process(Block(in, out, 256), fixture.filter);
  EXPECT_FALSE(fixture.manager.IsFading());
  // The fade takes 441 samples, of which the first block used 256; 441 - 256 = 185 remain.
  EXPECT_EQ(SettledFrom(out[0], dry), 185) << "the gain reaches 0 after the 185th sample";

  // Taken after the fade, during which Process still reached the filter; the count must not rise
  // again once bypassed.
  const int processed = fixture.filter.processCalls;
  fixture.manager.Process(Block(in, out, 256), fixture.filter);
  EXPECT_EQ(out[0], dry);
  EXPECT_EQ(fixture.filter.processSilenceCalls, 1) << "bypassed, the filter runs on silence";
  EXPECT_FALSE(fixture.filter.lastSilenceHadInputs);
  EXPECT_EQ(fixture.filter.processCalls, processed);
}

TEST(BypassManager, SwitchingBackMidwayReversesTheFadeWhereItStands) {
  CBypassFixture fixture(44100);
  CTestChannels in(1, 100, 0.5f), out(1, 100);
  fixture.manager.SetBypass(true);
  fixture.manager.Process(Block(in, out, 100), fixture.filter);
  const float midway = fixture.manager.GetGain();
  // 100 of 441 steps down leave about 0.773.
  EXPECT_NEAR(midway, 1.0f - 100.0f / 441.0f, 1e-5);

  fixture.manager.SetBypass(false);
  EXPECT_TRUE(fixture.manager.IsFading());
  // The step is signed: positive towards the filter's output, negative towards bypass.
  EXPECT_GT(fixture.manager.GetStep(), 0.0f);
  fixture.manager.Process(Block(in, out, 100), fixture.filter);
  // The dry 0.5 plus half of the gain reached, about 0.887. A fade restarted from 0 or 1 would
  // jump here.
  EXPECT_FLOAT_EQ(out[0][0], 0.5f + 0.5f * midway) << "the reversed fade starts from the gain reached";
  EXPECT_EQ(fixture.manager.GetGain(), 1.0f) << "100 samples back bring the gain back to 1";
  EXPECT_FALSE(fixture.manager.IsFading());

  CTestChannels next(1, 4, 0.5f), nextOut(1, 4);
  fixture.manager.Process(Block(next, nextOut, 4), fixture.filter);
  EXPECT_EQ(nextOut[0], std::vector<float>(4, 1.0f)) << "active again: the filter's output";
}

TEST(BypassManager, WithoutASampleRateSwitchesAtOnce) {
  CTestFilter filter(1, 1);
  filter.gain = 2.0f;
  CFilterBypassManager manager;
  manager.SetFadeTime(10.0f);
  // Without Setup there is no rate to turn 10 ms into samples, so the step is 0 and SetBypass
  // switches without a fade.
  EXPECT_EQ(manager.GetStep(), 0.0f);
  manager.SetBypass(true);
  EXPECT_FALSE(manager.IsFading());
  CTestChannels in(1, 8, 0.5f), out(1, 8);
  manager.Process(Block(in, out, 8), filter);
  EXPECT_EQ(out[0], std::vector<float>(8, 0.5f));
}

TEST(BypassManager, BypassedStereoOutputsEqualTheInputs) {
  CBypassFixture fixture(48000, 2);
  // A fade time of 0 makes the switch immediate, so the first block is already bypassed.
  fixture.manager.SetFadeTime(0.0f);
  fixture.manager.SetBypass(true);
  CTestChannels in(2, 64), out(2, 64);
  for (int k = 0; k < 64; ++k) {
    // Opposite signs in the two channels would expose swapped or shared channels.
    in[0][static_cast<size_t>(k)] = static_cast<float>(k);
    in[1][static_cast<size_t>(k)] = -static_cast<float>(k);
  }
  fixture.manager.Process(Block(in, out, 64), fixture.filter);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], in[1]);
  EXPECT_EQ(fixture.filter.processSilenceCalls, 1);
  EXPECT_FALSE(fixture.filter.lastSilenceHadInputs);
}

TEST(BypassManager, SilentBlocksWhileBypassedAreZeroedWhileTheFilterStillRings) {
  CBypassFixture fixture(44100, 1, 300);
  fixture.filter.ringLevel = 0.25f;
  fixture.manager.SetFadeTime(0.0f);
  fixture.manager.SetBypass(true);
  // The output starts at 7, so zeros below prove that the manager wrote them.
  CTestChannels in(1, 256), out(1, 256, 7.0f);
  // The result reports the filter's tail, not the output. A tail of 300 covers the first block of
  // 256 and 44 samples of the second, so the third call returns false.
  EXPECT_TRUE(fixture.manager.ProcessSilence(Block(in, out, 256), fixture.filter));
  EXPECT_EQ(out[0], std::vector<float>(256, 0.0f));
  EXPECT_TRUE(fixture.manager.ProcessSilence(Block(in, out, 256), fixture.filter));
  EXPECT_FALSE(fixture.manager.ProcessSilence(Block(in, out, 256), fixture.filter));
}

TEST(BypassManager, SilentBlocksWhileFadingFadeTheRingingAgainstSilence) {
  CBypassFixture fixture(44100, 1, 10000);
  fixture.filter.ringLevel = 0.25f; // the filter rings at 0.25 x gain 2
  CTestChannels in(1, 441), out(1, 441);
  fixture.manager.SetBypass(true);
  EXPECT_TRUE(fixture.manager.ProcessSilence(Block(in, out, 441), fixture.filter));
  // The first sample has the full gain: 0.25 * 2 = 0.5.
  EXPECT_EQ(out[0][0], 0.5f);
  // Sample 440 has a gain of 1/441, so about 0.0011 is left of 0.5.
  EXPECT_LT(out[0][440], 0.01f);
  EXPECT_FALSE(fixture.manager.IsFading());
}

TEST(BypassManager, SilentBlocksWhileActiveGoStraightToTheFilter) {
  CBypassFixture fixture(44100);
  CTestChannels in(1, 32), out(1, 32, 3.0f);
  EXPECT_FALSE(fixture.manager.ProcessSilence(Block(in, out, 32), fixture.filter));
  EXPECT_EQ(fixture.filter.processSilenceCalls, 1);
  // Unlike in bypass, the filter gets the block with its inputs.
  EXPECT_TRUE(fixture.filter.lastSilenceHadInputs);
  EXPECT_EQ(out[0], std::vector<float>(32, 0.0f));
}

TEST(BypassManager, AFilterWithoutOutputsLeavesTheOutputsAloneAndEndsTheFadeInOneBlock) {
  CTestFilter analyser(2, 0);
  CFilterBypassManager manager;
  manager.Setup(44100);
  manager.SetFadeTime(10.0f);
  manager.SetBypass(true);
  CTestChannels in(2, 64, 0.5f);
  // Zero channels: there is nothing to blend into.
  CTestChannels noOutputs(0, 64);
  manager.Process(Block(in, noOutputs, 64), analyser);
  // 64 samples would not finish a fade of 441, but with no output to smooth it ends after this
  // block.
  EXPECT_FALSE(manager.IsFading());
  EXPECT_EQ(analyser.processCalls, 1) << "the analyser still saw the block while fading";
}

TEST(BypassManager, ACopyTakesTheFadeStateWithScratchOfItsOwn) {
  CBypassFixture fixture(44100);
  CTestChannels in(1, 100, 0.5f), out(1, 100);
  fixture.manager.SetBypass(true);
  fixture.manager.Process(Block(in, out, 100), fixture.filter);
  // Copied in mid-fade, when the gain and step differ from those of a fresh manager.
  CFilterBypassManager copy(fixture.manager);
  EXPECT_FALSE(copy.IsActive());
  EXPECT_TRUE(copy.IsFading());
  EXPECT_EQ(copy.GetGain(), fixture.manager.GetGain());
  EXPECT_EQ(copy.GetStep(), fixture.manager.GetStep());
  // The held buffers are not copied; the copy starts with none.
  EXPECT_EQ(copy.GetHeld().GetCount(), 0);
}

// --- The two-source cross-fader ---

TEST(CrossFader, FadesBetweenTheSourcesInTenMilliseconds) {
  CCrossFader fader;
  fader.Setup(48000);
  // Setup alone does not derive the step; UpdateStep has to follow it.
  fader.UpdateStep();
  CTestChannels first(1, 600, 1.0f), second(1, 600, 3.0f), out(1, 600);
  fader.Process(first.Streams(), second.Streams(), out.Streams(), 600);
  // In the initial state the gain is 0, which means the first source; 1 means the second.
  EXPECT_EQ(out[0], first[0]);

  fader.SetState(true);
  fader.Process(first.Streams(), second.Streams(), out.Streams(), 600);
  EXPECT_EQ(out[0][0], 1.0f);
  // No fade time is set here, so the default gives 10 ms: 480 samples at 48000 Hz.
  EXPECT_EQ(SettledFrom(out[0], second[0]), 480);
  EXPECT_FALSE(fader.IsFading());
  EXPECT_EQ(fader.GetGain(), 1.0f);
}

TEST(CrossFader, AStateChangeWithoutStepStillEndsThroughOneFadingBlock) {
  CCrossFader fader;
  fader.Setup(0.0);
  fader.UpdateStep();
  fader.SetState(true);
  // Differs from the bypass manager, which without a step switches at once.
  EXPECT_TRUE(fader.IsFading());
  CTestChannels first(1, 8, 1.0f), second(1, 8, 3.0f), out(1, 8);
  fader.Process(first.Streams(), second.Streams(), out.Streams(), 8);
  EXPECT_EQ(out[0], first[0]) << "the gain stays at 0: the previous source";
  EXPECT_FALSE(fader.IsFading());
  // The fade ended with the previous block, so this one takes the second source from its first
  // sample.
  fader.Process(first.Streams(), second.Streams(), out.Streams(), 8);
  EXPECT_EQ(out[0], second[0]);
}
