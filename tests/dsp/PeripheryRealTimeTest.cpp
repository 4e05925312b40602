/*
 * Checks that processing audio takes no heap memory once things are set up, for single filters, a
 * filter chain, stereo and mid/side adaptors, envelope followers and the mixer channel loop. The
 * filters go through a shared helper that returns the number of allocations. The other tests
 * create a counter object after their own setup, so only the work between its creation and the
 * reading of its count is measured.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DspTestSupport.h"
#include "ProbeFilter.h"
#include "SteadyStateAllocations.h"
#include "dsp/BiquadEqualizers.h"
#include "dsp/EnvelopeFollowers.h"
#include "dsp/FilterChain.h"
#include "dsp/MidSideAdaptor.h"
#include "dsp/MixerChannelLoop.h"
#include "dsp/StereoAdaptors.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::CCountAllocations;
using OrrinTest::CRamps;
using OrrinTest::CTestChannels;
using OrrinTest::SteadyStateAllocations;

constexpr int kPeripheryBlock = 256;

TEST(PeripheryRealTimeTest, BiquadsAndGainAllocateNothing) {
  Filters::CPeakFilter peak;
  Filters::CLowShelfFilter low;
  Filters::CHighShelfFilter high;
  Filters::CGain gain;
  for (IFilter* filter : std::initializer_list<IFilter*>{&peak, &low, &high, &gain})
    EXPECT_EQ(SteadyStateAllocations(*filter, 1), 0u) << filter->GetProductInfo().GetName();
}

// A chain of a gain stage with an "Analysis" switch and a peak filter.
class CStrip : public CFilterChain {
public:
  CStrip() {
    AddFilter(m_gain);
    AddAllInputParams();
    AddAnalysisSwitch();
    AddFilter(m_peak);
    AddAllInputParams();
    AddAllOutputCurves();
  }

private:
  Filters::CGain m_gain;
  Filters::CPeakFilter m_peak;
};

TEST(PeripheryRealTimeTest, ChainAllocatesNothing) {
  CStrip strip;
  EXPECT_EQ(SteadyStateAllocations(strip, 1), 0u);
  // The clone is measured on its own, since its state is built by copying and not by the CStrip
  // constructor. The unique_ptr frees it.
  const std::unique_ptr<IFilter> copy(strip.Clone());
  EXPECT_EQ(SteadyStateAllocations(*copy, 1), 0u);
}

TEST(PeripheryRealTimeTest, StereoAndMidSideAdaptorsAllocateNothing) {
  using CStereoEqualizer = TFullStereoFromMonoFilter<Filters::CPeakFilter>;
  CStereoEqualizer stereo(Filters::CPeakFilter(), 1, 2);
  EXPECT_EQ(SteadyStateAllocations(stereo, 2), 0u);
  // Built on the stereo equalizer, which itself wraps a mono filter, so this measures both adaptor
  // layers together.
  TMidSideFromStereoFilter<CStereoEqualizer> midSide(stereo);
  EXPECT_EQ(SteadyStateAllocations(midSide, 2), 0u);
}

TEST(PeripheryRealTimeTest, FollowersAndTablesAllocateNothing) {
  Algorithm::TMemPeakEnvelopeFollower<float> follower;
  follower.Setup(0.0f, 100, 4410.0f);
  // Calls both conversions once before counting starts, so that any work they do on first use is
  // not counted. The follower's Setup stands before the counter for the same reason.
  float sum = Algorithm::FastTodB(0.5f) + Algorithm::FastTodBHigh(2.0f);
  CCountAllocations counting;
  for (int j = 0; j < 1000; ++j) {
    const float frame[2] = {std::sin(0.01f * static_cast<float>(j)), 0.5f};
    follower.ProcessFrame(frame);
    // The results are summed and checked at the end, so the compiler cannot drop the calls as
    // unused.
    sum +=
        Algorithm::FastTodB(follower.GetEnvelopes()[0]) + Algorithm::FastTodBHigh(follower.GetEnvelopes()[1]);
  }
  EXPECT_EQ(counting.GetCount(), 0u);
  EXPECT_TRUE(std::isfinite(sum));
}

// The smallest mixer channel: the frame scaled by the output gain.
class CMixerChannel {
public:
  void ReadParams(const IConstParamsValues& values, int order) {
    // Only the gain factor is set; the two amounts keep their initial values. Vectors without four
    // values are ignored.
    if (values.GetCount() == 4)
      m_ramp.slots[order].gainFactor = std::pow(10.0f, values.GetValue(0) * 0.05f);
  }
  void SetParams(const IConstParamsValues& values) {
    ReadParams(values, 0);
    m_ramp.UpdateOutputGain();
  }
  void ProcessFrame(float* frame) {
    frame[0] *= m_ramp.outputGain;
    frame[1] *= m_ramp.outputGain;
  }
  CMixerChannelRamp& GetRamp() { return m_ramp; }

private:
  CMixerChannelRamp m_ramp;
};

TEST(PeripheryRealTimeTest, MixerChannelLoopAllocatesNothing) {
  CPeakLevels cursors(2, 2, 0);
  CMixerChannel channel;
  // The sample buffers and the ramps own memory, so they are created before the counter.
  CTestChannels in(2, kPeripheryBlock, 0.25f), out(2, kPeripheryBlock);
  CRamps ramps(4);
  CCountAllocations counting;
  for (int block = 0; block < 8; ++block) {
    // The block description is a local that only points to the streams and variations made
    // elsewhere, so building it anew for each block costs no allocation.
    CProcessData data;
    data.inputs = &in.Streams();
    data.outputs = &out.Streams();
    data.samplesCount = kPeripheryBlock;
    data.variations = ramps.Next(block);
    ProcessFrameStreams(cursors, channel, data);
  }
  EXPECT_EQ(counting.GetCount(), 0u);
}

} // namespace
