/*
 * Checks the behavior a filter inherits from its base, using a test filter that counts the calls
 * it receives. Setup stores the rate, applies parameter defaults on request, then resets and
 * updates the outputs. Process applies parameter ramps and restarts the tail count, while
 * ProcessSilence lets the filter ring until that count reaches the tail length and then writes
 * zeros. The last tests cover the shared empty outputs and cloning.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DspTestSupport.h"
#include "dsp/Filter.h"

using namespace Orrin::Audio::DSP;
using OrrinTest::CTestChannels;
using OrrinTest::CTestFilter;

namespace {

// The block only points to the streams and variations, so they must outlive it. A null argument
// stays null, which is how the tests leave out inputs or outputs.
CProcessData Block(CTestChannels* inputs, CTestChannels* outputs, int samples,
                   const IParamsVariations* variations = nullptr) {
  CProcessData data;
  data.inputs = inputs ? &inputs->Streams() : nullptr;
  data.outputs = outputs ? &outputs->Streams() : nullptr;
  data.samplesCount = samples;
  data.variations = variations;
  return data;
}

} // namespace

TEST(FilterContract, SetupStoresTheRateAppliesDefaultsResetsAndUpdatesOutputs) {
  CTestFilter filter(1, 1);
  EXPECT_EQ(filter.GetSampleRate(), 0.0);
  bool reset = true;
  filter.Setup(44100.0, reset);
  EXPECT_EQ(filter.GetSampleRate(), 44100.0);
  EXPECT_EQ(filter.setParamsCalls, 1);
  EXPECT_EQ(filter.gain, 1.0f) << "the default of \"Gain\"";
  EXPECT_EQ(filter.resetCalls, 1);
  EXPECT_EQ(filter.updateCalls, 1);
}

TEST(FilterContract, SetupWithoutResetKeepsTheParametersButResetsAndUpdates) {
  CTestFilter filter(1, 1);
  // A value other than the default of 1, so that defaults applied by mistake would show.
  filter.gain = 0.5f;
  bool reset = false;
  filter.Setup(48000.0, reset);
  EXPECT_EQ(filter.setParamsCalls, 0);
  EXPECT_EQ(filter.gain, 0.5f);
  EXPECT_EQ(filter.resetCalls, 1);
  EXPECT_EQ(filter.updateCalls, 1);
}

TEST(FilterContract, ProcessRunsOnlyWithInputsAndOutputsButAlwaysPostProcesses) {
  CTestFilter filter(1, 1);
  CTestChannels in(1, 8, 1.0f), out(1, 8);
  filter.Process(Block(nullptr, &out, 8));
  filter.Process(Block(&in, nullptr, 8));
  EXPECT_EQ(filter.processCalls, 0);
  EXPECT_EQ(filter.postProcessCalls, 2);
  filter.gain = 2.0f;
  filter.Process(Block(&in, &out, 8));
  EXPECT_EQ(filter.processCalls, 1);
  EXPECT_EQ(filter.postProcessCalls, 3);
  EXPECT_EQ(out[0], std::vector<float>(8, 2.0f));
}

TEST(FilterContract, ProcessAppliesTheBlocksRampSampleBySample) {
  CTestFilter filter(1, 1);
  CTestChannels in(1, 4, 1.0f), out(1, 4);
  CDynamicParamsVariations ramp(2, 1);
  // Order 0 is the value at the block's start and order 1 the step per sample. Sample n gets 1 +
  // 0.25 n, and after four samples the gain stands at 1 + 4 * 0.25 = 2.
  ramp.GetOrder(0).SetValue(0, 1.0f);
  ramp.GetOrder(1).SetValue(0, 0.25f);
  filter.Process(Block(&in, &out, 4, &ramp));
  EXPECT_EQ(out[0], (std::vector<float>{1.0f, 1.25f, 1.5f, 1.75f}));
  EXPECT_EQ(filter.gain, 2.0f) << "the filter holds the value the ramp reached";
}

// The tail/silence state machine: block after block of silence, whether each
// ProcessSilence reports ringing.
struct CTailCase {
  int tailLength;
  int blockSize;
  std::vector<bool> ringing;
};

class FilterSilence : public testing::TestWithParam<CTailCase> {};

TEST_P(FilterSilence, RingsOutForTheTailThenZeroesTheOutputs) {
  const CTailCase& c = GetParam();
  // The filter has two inputs but the blocks below pass none, so ProcessSilence has to supply two
  // constant silent streams for the tail. The counters keep growing from block to block, which is
  // why the loop compares them with values saved before the call.
  CTestFilter filter(2, 1, c.tailLength);
  filter.ringLevel = 0.5f;
  bool reset = true;
  filter.Setup(44100.0, reset);
  CTestChannels out(1, c.blockSize, 9.0f);
  for (size_t b = 0; b < c.ringing.size(); ++b) {
    const int processed = filter.processCalls;
    const int silences = filter.silenceCalls;
    EXPECT_EQ(filter.ProcessSilence(Block(nullptr, &out, c.blockSize)), c.ringing[b]) << "block " << b;
    if (c.ringing[b]) {
      EXPECT_EQ(filter.processCalls, processed + 1) << "the tail is processed over silent inputs";
      EXPECT_EQ(filter.lastInputsCount, 2);
      EXPECT_TRUE(filter.lastInputsConstant);
      EXPECT_EQ(out[0].back(), 0.5f);
    } else {
      EXPECT_EQ(filter.processCalls, processed);
      EXPECT_EQ(filter.silenceCalls, silences + 1);
      EXPECT_EQ(out[0], std::vector<float>(static_cast<size_t>(c.blockSize), 0.0f));
    }
  }
}

// A block rings while the samples counted before it are fewer than the tail length. With 1000 and
// blocks of 256, the counts 0, 256, 512 and 768 ring and 1024 does not. A tail of 1024 ends on the
// same block, and a tail of 1 still takes one whole block.
INSTANTIATE_TEST_SUITE_P(Filters, FilterSilence,
                         testing::Values(CTailCase{0, 256, {false, false}},
                                         CTailCase{1000, 256, {true, true, true, true, false, false}},
                                         CTailCase{1024, 256, {true, true, true, true, false}},
                                         CTailCase{1, 64, {true, false}}));

TEST(FilterSilence, ProcessStartsTheTailCountAgain) {
  // A tail of 300 lasts two blocks of 256: the counts 0 and 256 are below it, 512 is not. Process
  // sets the count back to 0, so the same two blocks ring again.
  CTestFilter filter(1, 1, 300);
  CTestChannels in(1, 256, 1.0f), out(1, 256);
  filter.ProcessSilence(Block(nullptr, &out, 256));
  filter.ProcessSilence(Block(nullptr, &out, 256));
  EXPECT_FALSE(filter.ProcessSilence(Block(nullptr, &out, 256)));
  filter.Process(Block(&in, &out, 256));
  EXPECT_TRUE(filter.ProcessSilence(Block(nullptr, &out, 256)));
  EXPECT_TRUE(filter.ProcessSilence(Block(nullptr, &out, 256)));
  EXPECT_FALSE(filter.ProcessSilence(Block(nullptr, &out, 256)));
}

TEST(FilterSilence, WithoutOutputsReturnsFalseAndDoesNotCount) {
  // The tail is exactly one block long, so had the call without outputs been counted, the last
  // call would return false.
  CTestFilter filter(1, 1, 256);
  CTestChannels out(1, 256);
  EXPECT_FALSE(filter.ProcessSilence(Block(nullptr, nullptr, 256)));
  EXPECT_EQ(filter.processCalls + filter.silenceCalls, 0);
  EXPECT_TRUE(filter.ProcessSilence(Block(nullptr, &out, 256))) << "the counter did not advance";
}

TEST(FilterSilence, AfterTheTailAppliesTheBlockStartValuesOnlyWhenThereAreOrders) {
  CTestFilter filter(1, 1);
  CTestChannels out(1, 16);
  CDynamicParamsVariations variations(2, 1);
  variations.GetOrder(0).SetValue(0, 0.75f);
  // This step must have no effect: the gain ends at 0.75, not at 0.75 + 16 * 0.01 = 0.91.
  variations.GetOrder(1).SetValue(0, 0.01f);
  filter.ProcessSilence(Block(nullptr, &out, 16, &variations));
  EXPECT_EQ(filter.setParamsCalls, 1);
  EXPECT_EQ(filter.gain, 0.75f);

  variations.SetOrdersCount(0);
  filter.ProcessSilence(Block(nullptr, &out, 16, &variations));
  EXPECT_EQ(filter.setParamsCalls, 1) << "no order, no SetParams";
}

TEST(FilterSilence, ZeroesEveryOutputAtItsStride) {
  CTestFilter filter(0, 2);
  std::vector<float> interleaved(8, 1.0f);
  CAudioStream views[2];
  // The two views share one buffer, taking the even and the odd positions. Four samples at stride
  // 2 cover all eight values; ignoring the stride would leave the last ones at 1.
  views[0].Set(interleaved.data(), 8, 2);
  views[1].Set(interleaved.data() + 1, 8, 2);
  CAudioStreams outputs(views, 2);
  CProcessData data;
  data.outputs = &outputs;
  data.samplesCount = 4;
  EXPECT_FALSE(filter.ProcessSilence(data));
  EXPECT_EQ(interleaved, std::vector<float>(8, 0.0f));
}

TEST(FilterContract, BaseOutputsAreSharedEmptyVectors) {
  CTestFilter a(1, 1), b(2, 2);
  EXPECT_EQ(a.GetOutputDataSync(), nullptr);
  EXPECT_EQ(a.GetOutputParamsValues().GetCount(), 0);
  // Equal addresses show that the vector belongs to neither filter.
  EXPECT_EQ(&a.GetOutputParamsValues(), &b.GetOutputParamsValues());
  EXPECT_EQ(a.GetOutputStrings().GetCount(), 0);
  EXPECT_EQ(a.GetOutputCurves().GetCount(), 0);
  EXPECT_EQ(&a.GetOutputCurves(), &b.GetOutputCurves());
  EXPECT_EQ(a.GetOutputCurvesDirty().GetCount(), 0);
  EXPECT_EQ(a.GetOutputSurfaces().GetCount(), 0);
  EXPECT_EQ(a.GetOutputSurfacesDirty().GetCount(), 0);
  EXPECT_EQ(a.GetLegacyPresets().GetCount(), 0);
  EXPECT_EQ(a.GetOutputParamsInfo().GetCount(), 0);
  EXPECT_EQ(a.GetOutputCurvesInfo().GetCount(), 0);
}

TEST(FilterContract, CloneCopiesStateAndDescriptionsIndependently) {
  CTestFilter filter(1, 1, 500);
  bool reset = true;
  filter.Setup(96000.0, reset);
  std::unique_ptr<IFilter> clone(filter.Clone());
  EXPECT_EQ(clone->GetTailLength(), 500);
  EXPECT_EQ(dynamic_cast<CTestFilter&>(*clone).GetSampleRate(), 96000.0);
  ASSERT_EQ(clone->GetInputParamsInfo().GetCount(), 1);
  EXPECT_STREQ(clone->GetInputParamsInfo().GetAt(0)->GetName(), "Gain");
  // The clone needs its own description objects, or it would depend on the lifetime of the
  // original.
  EXPECT_NE(clone->GetInputParamsInfo().GetAt(0), filter.GetInputParamsInfo().GetAt(0));
  EXPECT_EQ(clone->GetInputParamsInfo().GetAt(0)->GetDefault(), 1.0f);
}
