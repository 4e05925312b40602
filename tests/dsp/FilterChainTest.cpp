/*
 * Checks how an aggregate filter maps parameters, outputs and copies onto its sub-filters, and how
 * a chain runs them in series. The tests build a chain from probe filters, which record what they
 * receive and apply a simple scale and offset, so the order of the stages can be read from the
 * output samples. Building is order dependent: the calls that expose a parameter, an output or a
 * switch refer to the sub-filter added last. The first group of tests covers composition, the
 * second the flow of audio, silence, latency and tail.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DspTestSupport.h"
#include "ProbeFilter.h"
#include "dsp/FilterChain.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::CProbeFilter;
using OrrinTest::CTestChannels;

// A chain whose composition the tests build from outside.
class CTestChain : public CFilterChain {
public:
  CTestChain() = default;
  // IFilter is a virtual base, so the most derived class constructs it and has to name it here;
  // the initialiser in CFilterChain's own constructor is not used for it.
  CTestChain(const CTestChain& other) : IFilter(), CFilterChain(other) {}
  // The caller owns the result; the tests put it into a unique_ptr.
  IFilter* Clone() const override { return new CTestChain(*this); }

  using CAggregateFilter::AddAllInputParams;
  using CAggregateFilter::AddAllOutputCurves;
  using CAggregateFilter::AddAllOutputParams;
  using CAggregateFilter::AddAnalysisSwitch;
  using CAggregateFilter::AddFilter;
  using CAggregateFilter::AddInputParam;
  using CAggregateFilter::AddOutputCurve;
  using CAggregateFilter::AddOutputParam;
};

using OrrinTest::SetParams;

// Setup keeping the parameters as they are.
void SetUpFilter(IFilter& filter, double sampleRate = 44100.0) {
  // False keeps the current parameters. SetupReachesEverySubFilter passes true instead and sees
  // the defaults arrive.
  bool reset = false;
  filter.Setup(sampleRate, reset);
}

// --- Aggregate: composition, parameters, outputs ---

TEST(AggregateFilterTest, EmptyAggregateDoesNothing) {
  // With no sub-filter added there is nothing to expose, so the calls below must be harmless and
  // the switch reports -1 instead of an index.
  CTestChain chain;
  chain.AddInputParam(0);
  chain.AddAllInputParams();
  chain.AddOutputCurve(0);
  EXPECT_EQ(chain.AddAnalysisSwitch(), -1);
  SetUpFilter(chain);
  SetParams(chain, {});
  chain.UpdateOutputs();
  chain.FreeBuffers();
  EXPECT_EQ(chain.GetInputParamsInfo().GetCount(), 0);
  EXPECT_EQ(chain.GetOutputCurves().GetCount(), 0);
  EXPECT_EQ(chain.GetProcessInfo().GetInputsInfo().GetCount(), 0);
  EXPECT_EQ(chain.GetProcessInfo().GetOutputsInfo().GetCount(), 0);
  EXPECT_STREQ(chain.GetProductInfo().GetName(), "");
  EXPECT_EQ(chain.GetOutputDataSync(), nullptr);
  EXPECT_EQ(chain.GetLegacyPresets().GetCount(), 0);
}

TEST(AggregateFilterTest, UnexposedParametersStayAtTheirDefaults) {
  CProbeFilter probe(1, 1, {"a", "b", "c"});
  CTestChain chain;
  chain.AddFilter(probe);
  // Exposes only b. The probe still receives a full vector on each change, with the chain filling
  // in a and c from their defaults, 1 and 3.
  chain.AddInputParam(1);
  ASSERT_EQ(chain.GetInputParamsInfo().GetCount(), 1);
  EXPECT_STREQ(chain.GetInputParamsInfo().GetAt(0)->GetName(), "b");
  SetParams(chain, {42.0f});
  EXPECT_EQ(probe.params, (std::vector<float>{1.0f, 42.0f, 3.0f}));
}

TEST(AggregateFilterTest, MapsParametersOfSeveralSubFilters) {
  CProbeFilter first(1, 1, {"a", "b"}), second(1, 1, {"c", "d", "e"});
  // A description that replaces the sub-filter's own towards the outside, including name and
  // default; the value still goes to the same parameter.
  const Orrin::DataModel::Objects::CParamInfo renamed("Drive", 0.0f, 2, 10.0f, 5.0f, "dB", "");
  CTestChain chain;
  chain.AddFilter(first);
  chain.AddAllInputParams();
  chain.AddFilter(second);
  // The index counts within the second probe, where 2 is e. The chain's own order is the order of
  // these calls: a, b, e, c.
  chain.AddInputParam(2, &renamed);
  chain.AddInputParam(0);
  const IConstParamsInfo& infos = chain.GetInputParamsInfo();
  ASSERT_EQ(infos.GetCount(), 4);
  EXPECT_STREQ(infos.GetAt(0)->GetName(), "a");
  EXPECT_STREQ(infos.GetAt(1)->GetName(), "b");
  EXPECT_STREQ(infos.GetAt(2)->GetName(), "Drive");
  EXPECT_FLOAT_EQ(infos.GetAt(2)->GetDefault(), 5.0f);
  EXPECT_STREQ(infos.GetAt(3)->GetName(), "c");

  // The third value goes to e and the fourth to c, against the probe's own order; d was never
  // exposed and keeps its default of 2.
  SetParams(chain, {10.0f, 20.0f, 30.0f, 40.0f});
  EXPECT_EQ(first.params, (std::vector<float>{10.0f, 20.0f}));
  EXPECT_EQ(second.params, (std::vector<float>{40.0f, 2.0f, 30.0f}));
}

TEST(AggregateFilterTest, ShortValueVectorsLeaveMissingParametersAtTheirConstants) {
  CProbeFilter probe(1, 1, {"a", "b"});
  CTestChain chain;
  chain.AddFilter(probe);
  chain.AddAllInputParams();
  // Only a gets a value. The missing b falls back to its default 2 instead of being read past the
  // end of the vector.
  SetParams(chain, {7.0f});
  EXPECT_EQ(probe.params, (std::vector<float>{7.0f, 2.0f}));
}

TEST(AggregateFilterTest, AnalysisSwitchBypassesBelowOneHalf) {
  CProbeFilter probe(1, 1, {"a"});
  // The offset tells a processed block from a bypassed one: 0.25 becomes 1.25 or stays 0.25.
  probe.offset = 1.0f;
  CTestChain chain;
  chain.AddFilter(probe);
  chain.AddAllInputParams();
  // Returns the index of the new parameter, 1 after a. A second switch for the same sub-filter is
  // refused with -1 and adds nothing.
  EXPECT_EQ(chain.AddAnalysisSwitch(), 1);
  EXPECT_EQ(chain.AddAnalysisSwitch(), -1);
  ASSERT_EQ(chain.GetInputParamsInfo().GetCount(), 2);
  const IConstParamInfo& analysis = *chain.GetInputParamsInfo().GetAt(1);
  EXPECT_STREQ(analysis.GetName(), "Analysis");
  EXPECT_EQ(analysis.GetType(), 0);
  EXPECT_FLOAT_EQ(analysis.GetDefault(), 1.0f);
  // ToText hands back a buffer that belongs to the caller and must be freed with delete[].
  char* text = nullptr;
  analysis.GetValueToText()->ToText(0.0f, text);
  EXPECT_STREQ(text, "Off");
  delete[] text;

  // Without a sample rate the switch acts at once.
  SetUpFilter(chain, 0.0);
  CTestChannels in(1, 4, 0.25f), out(1, 4);
  // 0.49 and 0.5 lie on either side of the threshold. The switch value is used by the chain alone,
  // so the probe sees only its own parameter.
  SetParams(chain, {9.0f, 0.49f});
  EXPECT_EQ(probe.params, (std::vector<float>{9.0f}));
  EXPECT_FALSE(chain.GetItem(0).bypassManager->IsActive());
  chain.Process(Block(in, out, 4));
  EXPECT_EQ(out[0][0], 0.25f);
  SetParams(chain, {9.0f, 0.5f});
  EXPECT_TRUE(chain.GetItem(0).bypassManager->IsActive());
  chain.Process(Block(in, out, 4));
  EXPECT_EQ(out[0][0], 1.25f);
}

TEST(AggregateFilterTest, AnalysisSwitchFadesWithTheSampleRate) {
  CProbeFilter probe(1, 1, {});
  CTestChain chain;
  chain.AddFilter(probe);
  chain.AddAnalysisSwitch();
  SetUpFilter(chain, 44100.0);
  // With a sample rate the bypass moves by 1/441 per sample, a fade of 441 samples or 10 ms at
  // 44100 Hz.
  EXPECT_FLOAT_EQ(chain.GetItem(0).bypassManager->GetStep(), static_cast<float>(1.0 / 441.0));
  // The probe has no parameters, so the switch is the only one and sits at index 0.
  SetParams(chain, {0.0f});
  EXPECT_TRUE(chain.GetItem(0).bypassManager->IsFading());
}

TEST(AggregateFilterTest, ExposesOutputValuesAndCurvesOfItsSubFilters) {
  CProbeFilter first(1, 1, {}), second(1, 1, {});
  CTestChain chain;
  chain.AddFilter(first);
  chain.AddOutputParam(1);
  chain.AddOutputCurve(2);
  chain.AddFilter(second);
  chain.AddAllOutputParams();
  chain.AddAllOutputCurves();
  // One value picked from the first probe plus both values of the second. The curves add up
  // likewise: one plus three gives four, with curve 2 of the second probe last.
  ASSERT_EQ(chain.GetOutputParamsInfo().GetCount(), 3);
  EXPECT_STREQ(chain.GetOutputParamsInfo().GetAt(0)->GetName(), "Peak");
  EXPECT_STREQ(chain.GetOutputParamsInfo().GetAt(1)->GetName(), "Level");
  ASSERT_EQ(chain.GetOutputCurves().GetCount(), 4);
  ASSERT_EQ(chain.GetOutputCurvesDirty().GetCount(), 4);
  EXPECT_STREQ(chain.GetOutputCurvesInfo().GetAt(0)->GetName(), "Curve 2");
  // The curves are the sub-filters' own objects.
  EXPECT_EQ(&chain.GetOutputCurves().GetValue(0), &first.GetCurve(2));
  EXPECT_EQ(&chain.GetOutputCurves().GetValue(3), &second.GetCurve(2));

  first.SetOutputValue(1, 0.5f);
  second.SetOutputValue(0, 0.25f);
  first.ChangeCurve(2, 7.0f);
  // Output values and dirty flags reach the chain only through this call, which also updates each
  // sub-filter once.
  chain.UpdateOutputs();
  EXPECT_EQ(first.updateCalls, 1);
  EXPECT_EQ(second.updateCalls, 1);
  EXPECT_EQ(chain.GetOutputParamsValues().GetValue(0), 0.5f);
  EXPECT_EQ(chain.GetOutputParamsValues().GetValue(1), 0.25f);
  EXPECT_TRUE(chain.GetOutputCurvesDirty().GetAt(0)->IsDirty());
  // The flag moves instead of being copied: it is set on the chain and cleared on the sub-filter,
  // so one change is reported once. The untouched curve at index 3 stays unmarked.
  EXPECT_FALSE(first.GetOutputCurvesDirty().GetAt(2)->IsDirty());
  EXPECT_FALSE(chain.GetOutputCurvesDirty().GetAt(3)->IsDirty());
  EXPECT_EQ(chain.GetOutputCurves().GetValue(0).GetValue(0.0f), 7.0f);
}

TEST(AggregateFilterTest, OutputUnderItsOwnDescriptionReadsTheSubFilterOutput) {
  CProbeFilter probe(1, 1, {});
  // Only the description is replaced. The value 0.75 arrives as the probe set it and is not
  // converted to the range given here.
  const Orrin::DataModel::Objects::CParamInfo meter("Meter", -60.0f, 2, 0.0f, -60.0f, "dB", "");
  CTestChain chain;
  chain.AddFilter(probe);
  chain.AddOutputParam(1, &meter);
  EXPECT_STREQ(chain.GetOutputParamsInfo().GetAt(0)->GetName(), "Meter");
  probe.SetOutputValue(1, 0.75f);
  chain.UpdateOutputs();
  EXPECT_EQ(chain.GetOutputParamsValues().GetValue(0), 0.75f);
}

TEST(AggregateFilterTest, ProcessDescriptionCoversTheWidestSubFilter) {
  CProbeFilter analyser(2, 0, {}), mono(1, 1, {}), stereo(2, 2, {});
  CTestChain chain;
  chain.AddFilter(analyser);
  chain.AddFilter(mono);
  // Inputs and outputs are each the maximum over the sub-filters, taken separately: the analyser
  // brings 2 inputs and no outputs, the mono stage 1 and 1, which gives 2 in and 1 out.
  EXPECT_EQ(chain.GetProcessInfo().GetInputsInfo().GetCount(), 2);
  EXPECT_EQ(chain.GetProcessInfo().GetOutputsInfo().GetCount(), 1);
  chain.AddFilter(stereo);
  EXPECT_EQ(chain.GetProcessInfo().GetOutputsInfo().GetCount(), 2);
}

TEST(AggregateFilterTest, ProductDescriptionIsCopied) {
  CTestChain chain;
  const Orrin::DataModel::Objects::CProductInfo info("Strip", "2.0", "Legal", "Channel strip");
  chain.SetProductInfo(info);
  EXPECT_STREQ(chain.GetProductInfo().GetName(), "Strip");
  EXPECT_STREQ(chain.GetProductInfo().GetVersion(), "2.0");
  EXPECT_STREQ(chain.GetProductInfo().GetCopyright(), "Legal");
  EXPECT_STREQ(chain.GetProductInfo().GetComment(), "Channel strip");
}

TEST(AggregateFilterTest, SetupReachesEverySubFilter) {
  CProbeFilter first(1, 1, {"a"}), second(1, 1, {"b"});
  CTestChain chain;
  chain.AddFilter(first);
  chain.AddFilter(second);
  // A requested reset sends the defaults to the sub-filters, although none of their parameters is
  // exposed and SetParams was never called.
  bool reset = true;
  chain.Setup(48000.0, reset);
  EXPECT_EQ(first.GetSampleRate(), 48000.0);
  EXPECT_EQ(second.GetSampleRate(), 48000.0);
  EXPECT_EQ(first.params, (std::vector<float>{1.0f}));
  EXPECT_EQ(second.params, (std::vector<float>{1.0f}));
}

TEST(AggregateFilterTest, CopyWorksOnClonesOfTheSubFilters) {
  CProbeFilter first(1, 1, {"a", "b"});
  first.offset = 1.0f;
  const Orrin::DataModel::Objects::CParamInfo renamed("Renamed", 0.0f, 2, 1.0f, 0.5f, "", "");
  CTestChain chain;
  chain.AddFilter(first);
  chain.AddInputParam(0, &renamed);
  chain.AddInputParam(1);
  chain.AddAnalysisSwitch();
  chain.AddAllOutputCurves();
  // A rate of zero makes the switch act without a fade, so the single short block processed below
  // shows its full effect.
  SetUpFilter(chain, 0.0);

  const std::unique_ptr<IFilter> copy(chain.Clone());
  // Descriptions of the copy are its own or its clone's.
  EXPECT_STREQ(copy->GetInputParamsInfo().GetAt(0)->GetName(), "Renamed");
  EXPECT_STREQ(copy->GetInputParamsInfo().GetAt(1)->GetName(), "b");
  EXPECT_STREQ(copy->GetInputParamsInfo().GetAt(2)->GetName(), "Analysis");
  // Compares addresses: a description shared with the original would dangle once either chain or
  // its sub-filters were gone.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(copy->GetInputParamsInfo().GetAt(i), chain.GetInputParamsInfo().GetAt(i)) << i;
  EXPECT_NE(&copy->GetOutputCurves().GetValue(1), &chain.GetOutputCurves().GetValue(1));

  SetParams(*copy, {5.0f, 6.0f, 1.0f});
  // The original's probe was never given parameters, so any value in it would have come from the
  // copy.
  EXPECT_TRUE(first.params.empty());
  CTestChannels in(1, 2, 1.0f), out(1, 2);
  copy->Process(Block(in, out, 2));
  // The clone took the probe's offset along, 1 + 1 = 2, while the original probe processed
  // nothing.
  EXPECT_EQ(out[0][0], 2.0f);
  EXPECT_EQ(first.processCalls, 0);

  // The copy's switch drives its own bypass manager.
  SetParams(*copy, {5.0f, 6.0f, 0.0f});
  copy->Process(Block(in, out, 2));
  EXPECT_EQ(out[0][0], 1.0f);
  // Switching the copy off must leave the original's bypass manager on.
  EXPECT_TRUE(chain.GetItem(0).bypassManager->IsActive());
}

TEST(AggregateFilterTest, VariationsGiveEachSubFilterItsSlice) {
  CProbeFilter first(1, 1, {"a", "b"}), second(1, 1, {"c", "d"});
  CTestChain chain;
  chain.AddFilter(first);
  chain.AddInputParam(1);
  chain.AddFilter(second);
  chain.AddAllInputParams();
  // Aggregate parameters (b, c, d); b ramps, c and d do not.
  CDynamicParamsVariations variations(3, 3);
  // Row 0 holds the values, row 1 the first-order terms and row 2 a second order that is zero
  // throughout. The columns are b, c and d.
  const float orders[3][3] = {{10.0f, 20.0f, 30.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  for (int o = 0; o < 3; ++o)
    for (int i = 0; i < 3; ++i)
      variations.GetOrder(o).SetValue(i, orders[o][i]);
  CTestChannels in(1, 4), out(1, 4);
  chain.Process(Block(in, out, 4, &variations));
  // The constant a does not ramp; the all-zero order is dropped.
  EXPECT_EQ(first.lastVariations, (std::vector<std::vector<float>>{{1.0f, 10.0f}, {0.0f, 0.5f}}));
  // Trailing zero orders are dropped for each sub-filter by itself: c and d do not ramp, so this
  // probe gets the values alone while the first one keeps two orders.
  EXPECT_EQ(second.lastVariations, (std::vector<std::vector<float>>{{20.0f, 30.0f}}));

  // A block without orders hands the stages no variations.
  CDynamicParamsVariations none(0, 3);
  chain.Process(Block(in, out, 4, &none));
  EXPECT_FALSE(first.lastHadVariations);
}

// --- Chain: processing in series ---

TEST(FilterChainTest, StagesRunInSeriesOnTheOutputs) {
  CProbeFilter first(2, 2, {}), second(2, 2, {});
  // Scaling before adding gives 1 * 2 + 1 = 3; with the stages swapped the result would be 4.
  first.scale = 2.0f;
  second.offset = 1.0f;
  CTestChain chain;
  chain.AddFilter(first);
  chain.AddFilter(second);
  CTestChannels in(2, 3, 1.0f), out(2, 3);
  in[1] = {1.0f, 2.0f, 3.0f};
  chain.Process(Block(in, out, 3));
  // The first stage reads the chain's inputs and writes the outputs; the second works in place on
  // the outputs. The caller's input buffers stay unchanged, as the last check confirms.
  EXPECT_EQ(first.lastInputs, &in.Streams());
  EXPECT_EQ(second.lastInputs, &out.Streams());
  EXPECT_EQ(out[0], (std::vector<float>{3.0f, 3.0f, 3.0f}));
  EXPECT_EQ(out[1], (std::vector<float>{3.0f, 5.0f, 7.0f}));
  EXPECT_EQ(in[1], (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST(FilterChainTest, NarrowStageLetsTheOtherChannelsThrough) {
  CProbeFilter mono(1, 1, {}), stereo(2, 2, {});
  mono.scale = 2.0f;
  stereo.offset = 1.0f;
  CTestChain chain;
  chain.AddFilter(mono);
  chain.AddFilter(stereo);
  CTestChannels in(2, 2), out(2, 2);
  in[0] = {1.0f, 2.0f};
  in[1] = {10.0f, 20.0f};
  chain.Process(Block(in, out, 2));
  // The mono stage covers only one of two channels, so the inputs are first copied to the outputs
  // and it works in place there. Channel 1 then reaches the stereo stage untouched: 10 + 1 = 11.
  EXPECT_EQ(mono.lastInputs, &out.Streams());
  EXPECT_EQ(out[0], (std::vector<float>{3.0f, 5.0f}));
  EXPECT_EQ(out[1], (std::vector<float>{11.0f, 21.0f}));
}

TEST(FilterChainTest, AnalysisStageReadsTheInputs) {
  CProbeFilter analyser(2, 0, {}), stereo(2, 2, {});
  stereo.scale = 3.0f;
  CTestChain chain;
  chain.AddFilter(analyser);
  chain.AddFilter(stereo);
  CTestChannels in(2, 2, 1.0f), out(2, 2);
  chain.Process(Block(in, out, 2));
  EXPECT_EQ(analyser.lastInputs, &in.Streams());
  // A stage without outputs has written nothing, so the stage after it must still read the inputs;
  // the output buffers would hold stale data at this point.
  EXPECT_EQ(stereo.lastInputs, &in.Streams());
  EXPECT_EQ(out[1], (std::vector<float>{3.0f, 3.0f}));
}

TEST(FilterChainTest, WithoutStagesTheOutputsStayAsTheyAre) {
  CTestChain chain;
  CTestChannels in(1, 2, 1.0f), out(1, 2, 5.0f);
  chain.Process(Block(in, out, 2));
  // Without stages nothing rings, so the result is false, and the preset value 5 shows that
  // neither call writes to the outputs.
  EXPECT_FALSE(chain.ProcessSilence(Block(in, out, 2)));
  EXPECT_EQ(out[0], (std::vector<float>{5.0f, 5.0f}));
}

TEST(FilterChainTest, SilenceRunsUntilAStageRings) {
  CProbeFilter stages[4] = {CProbeFilter(1, 1, {}), CProbeFilter(1, 1, {}), CProbeFilter(1, 1, {}),
                            CProbeFilter(1, 1, {})};
  CTestChain chain;
  for (CProbeFilter& stage : stages)
    chain.AddFilter(stage);
  CTestChannels in(1, 2), out(1, 2);
  // False means the output is silent as well. Each stage is then asked through ProcessSilence once
  // and Process is not called.
  EXPECT_FALSE(chain.ProcessSilence(Block(in, out, 2)));
  for (const CProbeFilter& stage : stages) {
    EXPECT_EQ(stage.silenceCalls, 1);
    EXPECT_EQ(stage.processCalls, 0);
  }

  // A ringing stage produces sound from silence. Stages before it still get the silent call, while
  // those after it have a real signal to work on and must run Process.
  stages[1].rings = true;
  stages[2].offset = 1.0f;
  stages[3].scale = 2.0f;
  EXPECT_TRUE(chain.ProcessSilence(Block(in, out, 2)));
  // The counts include the first pass, so stage 1 has two silent calls and stage 2 stays at one.
  // The output is (0.5 + 1) * 2 = 3.
  EXPECT_EQ(stages[1].silenceCalls, 2);
  EXPECT_EQ(stages[2].silenceCalls, 1);
  EXPECT_EQ(stages[2].processCalls, 1);
  EXPECT_EQ(stages[3].processCalls, 1);
  EXPECT_EQ(stages[2].lastInputs, &out.Streams());
  // The ringing (0.5) travels through the later stages in place.
  EXPECT_EQ(out[0], (std::vector<float>{3.0f, 3.0f}));
}

TEST(FilterChainTest, LatencyAndTailAddUp) {
  CProbeFilter stages[3] = {CProbeFilter(1, 1, {}), CProbeFilter(1, 1, {}), CProbeFilter(1, 1, {})};
  const int latencies[3] = {2, 0, 5};
  CTestChain chain;
  for (int i = 0; i < 3; ++i) {
    stages[i].SetLatencyForTest(latencies[i]);
    // Tails of 200, 0 and 500 samples add up to 700 because the stages run one after the other and
    // the ringing of one feeds the next. Latencies add in the same way, 2 + 0 + 5 = 7.
    stages[i].SetTailForTest(100 * latencies[i]);
    chain.AddFilter(stages[i]);
  }
  EXPECT_EQ(chain.GetLatency(), 7);
  EXPECT_EQ(chain.GetTailLength(), 700);
  // The cloned sub-filters bring their latencies along, so the copy reports the same sum.
  const std::unique_ptr<IFilter> copy(chain.Clone());
  EXPECT_EQ(copy->GetLatency(), 7);
}

} // namespace
