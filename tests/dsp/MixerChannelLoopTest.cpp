/*
 * Runs ProcessFrameStreams over a small two-channel mixer channel and checks the cursor object it
 * works with, the scaling of the samples, stream strides and parameter ramps. The loop hands
 * parameter vectors to the channel, which stores them per order in its ramp object; SetParams
 * fills slot 0 and then recomputes the output gain. ProcessFrame notes the gain before it scales a
 * frame, so the tests can compare the gain history with closed formulas. The last constructor
 * argument of the cursors is a shift that sets how many frames pass between two gain refreshes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DspTestSupport.h"
#include "dsp/MixerChannelLoop.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::Block;
using OrrinTest::CTestChannels;

// A mixer channel as the loop sees it: gain in dB, two amounts in %, a
// fourth value; the frame is scaled by the output gain.
class CTestMixerChannel {
public:
  // Order 0 holds the values themselves and higher orders their change per sample. A dB change
  // becomes a factor, so 1 dB in order 1 is stored as about 1.122 and multiplies the gain at each
  // step. A vector without exactly four values leaves the slot as it was.
  void ReadParams(const IConstParamsValues& values, int order) {
    if (values.GetCount() != 4)
      return;
    CMixerChannelRamp::CSlot& slot = m_ramp.slots[order];
    slot.gainFactor = std::pow(10.0f, values.GetValue(0) * 0.05f);
    slot.firstAmount = values.GetValue(1) * 0.01f;
    slot.secondAmount = values.GetValue(2) * 0.01f;
  }
  void SetParams(const IConstParamsValues& values) {
    ReadParams(values, 0);
    m_ramp.UpdateOutputGain();
  }
  void ProcessFrame(float* frame) {
    // Pushed before the scaling, so gains[j] belongs to frame j and an empty vector proves that no
    // frame was processed.
    gains.push_back(m_ramp.outputGain);
    frame[0] *= m_ramp.outputGain;
    frame[1] *= m_ramp.outputGain;
  }
  CMixerChannelRamp& GetRamp() { return m_ramp; }

  // The output gain each frame was processed with.
  std::vector<float> gains;

private:
  CMixerChannelRamp m_ramp;
};

using OrrinTest::Variations;

TEST(PeakLevelsTest, SizesItsCursors) {
  const CPeakLevels cursors(2, 3, 4);
  EXPECT_EQ(cursors.frame.GetCount(), 3);
  EXPECT_EQ(cursors.inputBuffers.GetCount(), 2);
  EXPECT_EQ(cursors.outputPositions.GetCount(), 3);
  EXPECT_EQ(cursors.frame[2], 0.0f);
  EXPECT_EQ(cursors.inputBuffers[1], nullptr);
  // The mask is 2^shift - 1: a shift of 4 gives 15, a refresh every 16 frames.
  EXPECT_EQ(cursors.refreshMask, 15);
  EXPECT_EQ(CPeakLevels(2, 2, 0).refreshMask, 0);
  EXPECT_EQ(CPeakLevels(2, 2, 31).refreshMask, 0x7FFFFFFF);
  // A shift of 33 is expected to act like 33 - 32 = 1, which gives the mask 1.
  EXPECT_EQ(CPeakLevels(2, 2, 33).refreshMask, 1);
  const CPeakLevels copy(cursors);
  EXPECT_EQ(copy.outputStrides.GetCount(), 3);
  EXPECT_EQ(copy.refreshMask, 15);
}

TEST(MixerChannelLoopTest, ProcessesFramesInPlace) {
  CPeakLevels cursors(2, 2, 0);
  CTestMixerChannel channel;
  // 20 * log10(2) is about 6.02 dB, which ReadParams turns into a factor of 2.
  const CDynamicParamsVariations values = Variations({{20.0f * std::log10(2.0f), 0.0f, 0.0f, 0.0f}});
  CTestChannels in(2, 3), out(2, 3);
  in[0] = {1.0f, 2.0f, 3.0f};
  in[1] = {-1.0f, 0.5f, 0.0f};
  ProcessFrameStreams(cursors, channel, Block(in, out, 3, &values));
  for (int j = 0; j < 3; ++j) {
    EXPECT_FLOAT_EQ(out[0][static_cast<size_t>(j)], 2.0f * in[0][static_cast<size_t>(j)]);
    EXPECT_FLOAT_EQ(out[1][static_cast<size_t>(j)], 2.0f * in[1][static_cast<size_t>(j)]);
  }
  // Without ramps the output gain stays where SetParams put it.
  EXPECT_EQ(channel.gains, (std::vector<float>(3, channel.gains[0])));
}

TEST(MixerChannelLoopTest, TooFewStreamsLeaveTheOutputsUntouched) {
  CPeakLevels cursors(2, 2, 0);
  CTestMixerChannel channel;
  // One input stream for cursors made for two; the 7.0 in the outputs would show any write.
  CTestChannels in(1, 2, 1.0f), out(2, 2, 7.0f);
  ProcessFrameStreams(cursors, channel, Block(in, out, 2));
  EXPECT_TRUE(channel.gains.empty());
  EXPECT_EQ(out[0], (std::vector<float>{7.0f, 7.0f}));
  CProcessData noOutputs = Block(in, out, 2);
  noOutputs.outputs = nullptr;
  ProcessFrameStreams(cursors, channel, noOutputs);
  EXPECT_TRUE(channel.gains.empty());
}

TEST(MixerChannelLoopTest, FollowsEachStreamsStride) {
  CPeakLevels cursors(2, 2, 0);
  CTestMixerChannel channel;
  // A constant left input (stride 0) and an interleaved right input.
  float constant = 0.5f;
  float interleaved[6] = {1.0f, 0.0f, 2.0f, 0.0f, 3.0f, 0.0f};
  // With stride 0 the left stream reads the same float for all 3 frames; with stride 2 the right
  // one reads 1, 2 and 3 and skips the zeros.
  CAudioStream inputs[2] = {CAudioStream(&constant, 3, 0), CAudioStream(interleaved, 6, 2)};
  CAudioStreams in(inputs, 2);
  float output[6] = {};
  // Both outputs share one buffer; the second starts at offset 1, so left samples land on even
  // indices and right ones on odd indices.
  CAudioStream outputs[2] = {CAudioStream(output, 6, 2), CAudioStream(output, 6, 2, 1)};
  CAudioStreams out(outputs, 2);
  CProcessData block;
  block.inputs = &in;
  block.outputs = &out;
  block.samplesCount = 3;
  ProcessFrameStreams(cursors, channel, block);
  EXPECT_EQ((std::vector<float>(output, output + 6)),
            (std::vector<float>{0.5f, 1.0f, 0.5f, 2.0f, 0.5f, 3.0f}));
}

TEST(MixerChannelLoopTest, GainRampIsGeometric) {
  CPeakLevels cursors(2, 2, 0);
  CTestMixerChannel channel;
  // From 0 dB up by 1 dB per sample.
  const CDynamicParamsVariations ramp = Variations({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}});
  CTestChannels in(2, 5, 1.0f), out(2, 5);
  ProcessFrameStreams(cursors, channel, Block(in, out, 5, &ramp));
  // Adding 1 dB per sample multiplies the gain by a constant, so frame 0 has 1.0 and frame 4 has
  // 10^0.2, about 1.585.
  for (int j = 0; j < 5; ++j)
    EXPECT_NEAR(channel.gains[static_cast<size_t>(j)], std::pow(10.0f, j / 20.0f), 1e-5f) << j;
}

TEST(MixerChannelLoopTest, OutputGainFollowsTheRampAtTheRefreshRate) {
  // Shift 4 gives the mask 15, so a refresh follows the frames whose index is a multiple of 16.
  CPeakLevels cursors(2, 2, 4);
  CTestMixerChannel channel;
  // Gain, first and second amount all ramp, the first with a second order.
  const CDynamicParamsVariations ramp =
      Variations({{0.0f, 0.0f, 0.0f, 0.0f}, {0.1f, 1.0f, -1.0f, 0.0f}, {0.0f, 0.1f, 0.0f, 0.0f}});
  const int samples = 40;
  CTestChannels in(2, samples, 1.0f), out(2, samples);
  ProcessFrameStreams(cursors, channel, Block(in, out, samples, &ramp));
  // The gain is refreshed after frames 0, 16 and 32, so it changes at frames
  // 1, 17 and 33 and nowhere else.
  std::vector<int> changes;
  for (int j = 1; j < samples; ++j)
    if (channel.gains[static_cast<size_t>(j)] != channel.gains[static_cast<size_t>(j - 1)])
      changes.push_back(j);
  EXPECT_EQ(changes, (std::vector<int>{1, 17, 33}));

  // The gain after frame 32 comes from the ramped values after 33 steps.
  const CMixerChannelRamp::CSlot& slot = channel.GetRamp().slots[0];
  // The slots step with every frame, not just at a refresh: after 40 steps the amount is 40 + 820
  // * 0.1 = 122 %, stored as 1.22.
  EXPECT_NEAR(slot.firstAmount, (40.0f + 40.0f * 41.0f / 2.0f * 0.1f) * 0.01f, 1e-4f);
  // After 33 steps the first amount is 33 + 561 * 0.1 = 89.1 % and the second -33 %.
  const float first = (33.0f + 33.0f * 34.0f / 2.0f * 0.1f) * 0.01f, second = -0.33f;
  // The gain is 3.3 dB, a factor of about 1.462, divided by 1.891 * 1.33, which gives about 0.581.
  // The sign of an amount does not matter because its absolute value is used.
  const float expected =
      std::pow(10.0f, 3.3f * 0.05f) / ((1.0f + std::fabs(first)) * (1.0f + std::fabs(second)));
  EXPECT_NEAR(channel.gains[33], expected, 1e-4f);
}

TEST(MixerChannelLoopTest, ShiftZeroRefreshesAfterEveryFrame) {
  CPeakLevels cursors(2, 2, 0);
  CTestMixerChannel channel;
  const CDynamicParamsVariations ramp = Variations({{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}});
  CTestChannels in(2, 4, 1.0f), out(2, 4);
  ProcessFrameStreams(cursors, channel, Block(in, out, 4, &ramp));
  // The second amount grows by 1 % per frame and is applied after each one, so frame 0 still has
  // gain 1 and frame 3 has 1 / 1.03.
  for (int j = 0; j < 4; ++j)
    EXPECT_FLOAT_EQ(channel.gains[static_cast<size_t>(j)], 1.0f / (1.0f + 0.01f * j)) << j;
}

} // namespace
