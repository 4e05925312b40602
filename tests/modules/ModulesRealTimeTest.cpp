/*
 * Expects the audio modules to process blocks without heap allocations once they have settled.
 * Most tests hand their filters to one helper, which measures the filter and a clone of it at
 * three block lengths. The last test drives the multiband mixer itself: it changes parameters from
 * block to block, runs a warm-up and only then creates the counter, so buffers that grow in the
 * first blocks do not count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/SteadyStateAllocations.h"
#include "modules/BrickwallLimiter.h"
#include "modules/CorvelEQ.h"
#include "modules/FastCompressor.h"
#include "modules/MultibandMixer.h"
#include "modules/PassFilters.h"
#include "modules/PeakMeter.h"
#include "modules/StereoMixerChannel.h"
#include "modules/TessarEQ.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::SteadyStateAllocations;

// Each module and its clone, over short and long blocks.
void ExpectNoAllocations(IFilter& filter, int channels) {
  // Cloned before the original has run a block, so the clone does not start from a filter that has
  // already processed long blocks.
  const std::unique_ptr<IFilter> clone(filter.Clone());
  // The lengths ascend, so each one is a new maximum. With 8192 first, buffers already grown to
  // that size would hide any growth at 1 and 256.
  for (const int block : {1, 256, 8192}) {
    EXPECT_EQ(SteadyStateAllocations(filter, channels, block), 0u) << filter.GetProductInfo().GetName();
    EXPECT_EQ(SteadyStateAllocations(*clone, channels, block), 0u) << "clone";
  }
}

TEST(ModulesRealTimeTest, MixerChannelAllocatesNothing) {
  PluginsFilters::CStereoMixerChannel channel;
  ExpectNoAllocations(channel, 2);
}

TEST(ModulesRealTimeTest, PassFiltersAllocateNothing) {
  Filters::CLowPassFilter low;
  Filters::CHighPassFilter high;
  ExpectNoAllocations(low, 1);
  ExpectNoAllocations(high, 1);
}

TEST(ModulesRealTimeTest, MetersAllocateNothing) {
  Filters::CPeakMeter mono;
  Filters::CPeakMeter stereo(2);
  ExpectNoAllocations(mono, 1);
  ExpectNoAllocations(stereo, 2);
}

TEST(ModulesRealTimeTest, DynamicsAllocateNothing) {
  Filters::CBrickwallLimiter limiter;
  Filters::CFastCompressor compressor;
  compressor.SetUpdateShift(4);
  ExpectNoAllocations(limiter, 1);
  ExpectNoAllocations(compressor, 1);
}

// The equalisers' buffers only grow to the largest block: after the first
// blocks of a length nothing is allocated, while every parameter ramps (the
// peak-and-shelf equalisers also switch their oversampling back and forth).
TEST(ModulesRealTimeTest, ThreeBandEqualiserAllocatesNothing) {
  PluginsFilters::CCorvelEQ mono;
  PluginsFilters::CStereoCorvelEQ stereo;
  PluginsFilters::CWideningCorvelEQ midSide;
  ExpectNoAllocations(mono, 1);
  ExpectNoAllocations(stereo, 2);
  ExpectNoAllocations(midSide, 2);
}

TEST(ModulesRealTimeTest, PeakAndShelfEqualiserAllocatesNothing) {
  PluginsFilters::CTessarEQ mono;
  ExpectNoAllocations(mono, 1);
}

TEST(ModulesRealTimeTest, StereoPeakAndShelfEqualiserAllocatesNothing) {
  PluginsFilters::CStereoTessarEQ stereo;
  ExpectNoAllocations(stereo, 2);
}

TEST(ModulesRealTimeTest, MidSidePeakAndShelfEqualiserAllocatesNothing) {
  PluginsFilters::CWideningTessarEQ midSide;
  ExpectNoAllocations(midSide, 2);
}

} // namespace

namespace {

using PluginsFilters::CStereoGaldren;

TEST(ModulesRealTimeTest, MultibandMixerAllocatesNothing) {
  CStereoGaldren module;
  ExpectNoAllocations(module, 2);
  CStereoGaldren::CCore core(CStereoGaldren::GetCorePrototype());
  ExpectNoAllocations(core, 2);
}

// Every band in use: switches toggling from block to block (fades), band
// counts and orders changing, crossover frequencies ramping, silent blocks
// and output refreshes with curve reads.
TEST(ModulesRealTimeTest, MultibandMixerAllocatesNothingWhileEverythingMoves) {
  CStereoGaldren module;
  OrrinTest::Prepare(module, 48000.0);
  const int params = std::as_const(module).GetInputParamsInfo().GetCount();
  std::vector<float> defaults;
  for (int i = 0; i < params; ++i)
    defaults.push_back(std::as_const(module).GetInputParamsInfo().GetAt(i)->GetDefault());
  // Order 0 holds the values at the start of the block, order 1 their change per sample.
  CDynamicParamsVariations variations(2, params);
  OrrinTest::CTestChannels loud(2, 512, 0.25f), out(2, 512);
  const auto run = [&](int block) {
    // Rewrites both orders of every parameter, so the switches and ramps of the previous block do
    // not carry over.
    for (int i = 0; i < params; ++i) {
      variations.GetOrder(0).SetValue(i, defaults[static_cast<size_t>(i)]);
      variations.GetOrder(1).SetValue(i, 0.0f);
    }
    // Cycles the band count through 4, 5, 6 and 7.
    variations.GetOrder(0).SetValue(0, static_cast<float>(4 + block % 4));
    for (int band = 0; band < CStereoGaldren::kBands; ++band) {
      const int first = 9 * band;
      // Sets one of the slots first + 1 to first + 3 in each band. In block 13, band 1, first is 9
      // and 13 % 3 is 1, which gives slot 11; 13 + 1 is even, so it becomes 1.
      variations.GetOrder(0).SetValue(first + 1 + block % 3, (block + band) % 2 == 0 ? 1.0f : 0.0f);
      // Band 0 is left out because its first slot is the band count set above.
      if (band > 0)
        variations.GetOrder(0).SetValue(first, static_cast<float>(1 + (block + band) % 5));
      if (band < CStereoGaldren::kBands - 1)
        variations.GetOrder(1).SetValue(first + 8, 0.5f);
    }
    CProcessData data = OrrinTest::Block(loud, out, 512, &variations);
    if (block % 5 == 4)
      module.ProcessSilence(data);
    else
      module.Process(data);
    module.UpdateOutputs();
    for (int c = 0; c < module.GetOutputCurves().GetCount(); ++c)
      module.GetOutputCurves().GetValue(c).GetValue(1000.0f);
  };
  // Twelve blocks go through every pairing of the four band counts with the three switch slots
  // before counting begins.
  for (int block = 0; block < 12; ++block)
    run(block);
  OrrinTest::CCountAllocations counting;
  for (int block = 12; block < 60; ++block)
    run(block);
  EXPECT_EQ(counting.GetCount(), 0u);
}

} // namespace
