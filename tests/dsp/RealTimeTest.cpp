#include <gtest/gtest.h>

#include "DspTestSupport.h"
#include "dsp/AudioStreamUtilities.h"
#include "dsp/BypassManager.h"
#include "dsp/OutputDataSync.h"
#include "dsp/ParamsValues.h"
#include "support/alloc/AllocationCounter.h"

using namespace Orrin::Audio::DSP;
using OrrinTest::CCountAllocations;
using OrrinTest::CTestChannels;
using OrrinTest::CTestFilter;

namespace {

constexpr int kBlock = 512;

// The audio path of one instance, set up as the plug-in does it: a filter run
// through a bypass manager, parameter ramps, and output pacing.
class RealTime : public testing::Test {
protected:
  RealTime()
      : filter(2, 2, 2000), variations(2, 1), loud(2, kBlock, 0.25f), quiet(2, kBlock), out(2, kBlock) {
    bool reset = true;
    filter.Setup(44100.0, reset);
    manager.Setup(44100.0);
    manager.SetFadeTime(10.0f);
    sync.SetRefreshRate(50.0);
    sync.SetSampleRate(44100.0);
  }

  // One block as the host adapter runs it: a ramp towards `target`, bypass,
  // the block (silent or not), pacing and the refresh when it is due.
  void RunBlock(int samples, float target, bool bypassed, bool silent) {
    variations.SetOrdersCount(2);
    variations.GetOrder(0).SetValue(0, current);
    variations.GetOrder(1).SetValue(0, (target - current) / static_cast<float>(samples));
    current = target;
    variations.Compact();
    manager.SetBypass(bypassed);
    CTestChannels& in = silent ? quiet : loud;
    CProcessData data;
    data.inputs = &in.Streams();
    data.outputs = &out.Streams();
    data.samplesCount = samples;
    data.variations = &variations;
    if (AreAudioStreamsSilent(in.Streams(), 1e-10))
      manager.ProcessSilence(data, filter);
    else
      manager.Process(data, filter);
    sync.AddSamples(samples);
    if (sync.IsUpdateDue()) {
      sync.ResetCounter();
      filter.UpdateOutputs();
    }
  }

  // Every kind of block: active, fading both ways, reversed midway, bypassed,
  // silent in each state (the filter ringing out, then silent), and blocks of
  // other lengths.
  void RunEveryKindOfBlock() {
    RunBlock(kBlock, 1.5f, false, false);
    RunBlock(100, 0.5f, true, false);
    RunBlock(100, 0.5f, false, false);
    RunBlock(kBlock, 0.75f, true, true);
    for (int b = 0; b < 8; ++b)
      RunBlock(kBlock, 1.0f, true, b % 2 == 0);
    RunBlock(64, 1.0f, false, true);
    for (int b = 0; b < 8; ++b)
      RunBlock(kBlock, 1.25f, false, b < 6);
  }

  CTestFilter filter;
  CFilterBypassManager manager;
  COutputDataSync sync;
  CDynamicParamsVariations variations;
  float current = 1.0f;
  CTestChannels loud, quiet, out;
};

} // namespace

TEST_F(RealTime, ProcessingAndBypassSwitchingAllocateNothingOnceSetUp) {
  manager.ReserveScratch(filter, kBlock);
  CCountAllocations counting;
  RunEveryKindOfBlock();
  EXPECT_EQ(counting.GetCount(), 0u);
}

TEST_F(RealTime, WithoutReservationOnlyTheFirstFadeAllocates) {
  {
    CCountAllocations warmingUp;
    RunEveryKindOfBlock();
    EXPECT_GT(warmingUp.GetCount(), 0u) << "the first fade sizes the scratch streams";
  }
  CCountAllocations counting;
  RunEveryKindOfBlock();
  EXPECT_EQ(counting.GetCount(), 0u);
}

TEST(AllocationCounter, CountsTheAllocationsOfItsScope) {
  CCountAllocations counting;
  // Direct calls of the allocation functions: unlike new-expressions, the
  // optimiser may not leave them out.
  void* single = ::operator new(24);
  void* array = ::operator new[](8);
  ::operator delete[](array);
  ::operator delete(single);
  EXPECT_EQ(counting.GetCount(), 2u);
}
