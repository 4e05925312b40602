#include <gtest/gtest.h>

#include <memory>

#include "dsp/SteadyStateAllocations.h"
#include "modules/BrickwallLimiter.h"
#include "modules/FastCompressor.h"
#include "modules/PassFilters.h"
#include "modules/PeakMeter.h"
#include "modules/StereoMixerChannel.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::SteadyStateAllocations;

// Each module and its clone, over short and long blocks.
void ExpectNoAllocations(IFilter& filter, int channels) {
  const std::unique_ptr<IFilter> clone(filter.Clone());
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

} // namespace
