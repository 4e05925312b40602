/*
 * Checks the two adaptors that build a stereo filter from two instances of a mono one, and the
 * parameter list that doubles a range of mono entries. With a probe as the mono filter, the tests
 * act on the adaptor or on one instance and look at the other side. One adaptor hands the same
 * parameters to both instances, while the other splits a doubled list between them. Combined lists
 * put the left instance's entries first, so a right entry sits at its mono index plus the left
 * count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DspTestSupport.h"
#include "ProbeFilter.h"
#include "dsp/BiquadEqualizers.h"
#include "dsp/StereoAdaptors.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::CProbeFilter;
using OrrinTest::CTestChannels;

using CStereoProbe = TStereoFromMonoFilter<CProbeFilter>;
using CFullStereoProbe = TFullStereoFromMonoFilter<CProbeFilter>;

// Copies the names into strings, so that one comparison covers text, order and count.
std::vector<std::string> Names(const IConstParamsInfo& infos) {
  std::vector<std::string> names;
  for (int i = 0; i < infos.GetCount(); ++i)
    names.emplace_back(infos.GetAt(i)->GetName());
  return names;
}

using OrrinTest::SetParams;

TEST(MonoToStereoInfoTest, DoublesTheChosenRange) {
  // The probe's defaults count up from 1 with the position: a is 1, b is 2, c is 3 and d is 4.
  const CProbeFilter mono(1, 1, {"a", "b", "c", "d"});
  // The two numbers are the first and last index to double, both inclusive: 1 and 2 take b and c.
  const TMonoToStereoInfo<Orrin::DataModel::Objects::CParamInfo, IConstParamInfo> range(
      mono.GetInputParamsInfo(), 1, 2);
  // The range is repeated as a block, left then right, not in pairs, and d moves from index 3 to
  // 5.
  EXPECT_EQ(Names(range), (std::vector<std::string>{"a", "b (L)", "c (L)", "b (R)", "c (R)", "d"}));
  // The copies keep every other field.
  EXPECT_FLOAT_EQ(range.GetAt(3)->GetDefault(), 2.0f);
  EXPECT_FLOAT_EQ(range.GetAt(5)->GetDefault(), 4.0f);

  const TMonoToStereoInfo<Orrin::DataModel::Objects::CParamInfo, IConstParamInfo> all(
      mono.GetInputParamsInfo());
  EXPECT_EQ(all.GetCount(), 8);
  EXPECT_STREQ(all.GetAt(4)->GetName(), "a (R)");
}

TEST(StereoFromMonoTest, PresentsBothInstancesOutputsSideBySide) {
  CStereoProbe stereo(CProbeFilter(1, 1, {}));
  EXPECT_EQ(Names(stereo.GetOutputParamsInfo()),
            (std::vector<std::string>{"Level (L)", "Peak (L)", "Level (R)", "Peak (R)"}));
  // Three curves per instance. The count is asserted because the next line reads index 3, the
  // first of the right instance.
  ASSERT_EQ(stereo.GetOutputCurvesInfo().GetCount(), 6);
  EXPECT_STREQ(stereo.GetOutputCurvesInfo().GetAt(3)->GetName(), "Curve 0 (R)");

  stereo.GetRight().SetOutputValue(0, 0.75f);
  stereo.UpdateOutputs();
  EXPECT_EQ(stereo.GetOutputParamsValues().GetCount(), 4);
  // Two output values per instance, so value 0 of the right one shows up at 2 + 0.
  EXPECT_EQ(stereo.GetOutputParamsValues().GetValue(2), 0.75f);
  // Comparing addresses shows that the combined list refers to the instance's own curve and not to
  // a copy.
  EXPECT_EQ(&stereo.GetOutputCurves().GetValue(4), &stereo.GetRight().GetCurve(1));

  stereo.GetRight().ChangeCurve(1, 2.0f);
  // Curve 1 of the right instance is 3 + 1 = 4; index 1, the same curve on the left, must stay
  // clean.
  EXPECT_TRUE(stereo.GetOutputCurvesDirty().GetAt(4)->IsDirty());
  EXPECT_FALSE(stereo.GetOutputCurvesDirty().GetAt(1)->IsDirty());
}

TEST(StereoFromMonoTest, SharesTheMonoParameters) {
  CStereoProbe stereo(CProbeFilter(1, 1, {"a", "b"}));
  EXPECT_EQ(Names(stereo.GetInputParamsInfo()), (std::vector<std::string>{"a", "b"}));
  SetParams(stereo, {5.0f, 6.0f});
  EXPECT_EQ(stereo.GetLeft().params, (std::vector<float>{5.0f, 6.0f}));
  EXPECT_EQ(stereo.GetRight().params, (std::vector<float>{5.0f, 6.0f}));
  bool reset = true;
  stereo.Setup(48000.0, reset);
  EXPECT_EQ(stereo.GetRight().GetSampleRate(), 48000.0);
  // Setup with reset set puts the defaults 1 and 2 in place of the 5 and 6 set before.
  EXPECT_EQ(stereo.GetLeft().params, (std::vector<float>{1.0f, 2.0f}));
}

TEST(StereoFromMonoTest, EachChannelGoesThroughItsInstance) {
  CStereoProbe stereo(CProbeFilter(1, 1, {}));
  stereo.GetLeft().scale = 2.0f;
  stereo.GetRight().scale = 3.0f;
  EXPECT_EQ(stereo.GetProcessInfo().GetInputsInfo().GetCount(), 2);
  EXPECT_STREQ(stereo.GetProcessInfo().GetOutputsInfo().GetAt(1)->GetName(), "Right");
  CTestChannels in(2, 2, 1.0f), out(2, 2);
  stereo.Process(Block(in, out, 2));
  EXPECT_EQ(out[0], (std::vector<float>{2.0f, 2.0f}));
  EXPECT_EQ(out[1], (std::vector<float>{3.0f, 3.0f}));
  // Each instance stays mono: it is given one input channel and one output, although the block
  // carries two.
  EXPECT_EQ(stereo.GetLeft().lastInputSamples.size(), 1u);
  EXPECT_EQ(stereo.GetRight().lastOutputsCount, 1);
}

TEST(StereoFromMonoTest, AnalyserGetsNoOutputStream) {
  CStereoProbe stereo(CProbeFilter(1, 0, {}));
  EXPECT_EQ(stereo.GetProcessInfo().GetOutputsInfo().GetCount(), 0);
  CTestChannels in(2, 2, 1.0f), out(0, 2);
  stereo.Process(Block(in, out, 2));
  EXPECT_EQ(stereo.GetLeft().lastInputSamples, (std::vector<std::vector<float>>{{1.0f, 1.0f}}));
  EXPECT_EQ(stereo.GetLeft().lastOutputsCount, 0);
}

TEST(StereoFromMonoTest, RingsWhileEitherInstanceRings) {
  CStereoProbe stereo(CProbeFilter(1, 1, {}));
  stereo.GetRight().rings = true;
  CTestChannels in(2, 2), out(2, 2);
  EXPECT_TRUE(stereo.ProcessSilence(Block(in, out, 2)));
  // The left instance is called although it does not ring. Stopping at the first one that rings
  // would leave the other channel unprocessed.
  EXPECT_EQ(stereo.GetLeft().silenceCalls, 1);
  EXPECT_EQ(stereo.GetRight().silenceCalls, 1);
  // Only the outputs are narrowed to the channel.
  EXPECT_EQ(stereo.GetLeft().lastInputs, &in.Streams());
  EXPECT_EQ(out[1], (std::vector<float>{0.5f, 0.5f}));
  stereo.GetRight().rings = false;
  EXPECT_FALSE(stereo.ProcessSilence(Block(in, out, 2)));
}

TEST(StereoFromMonoTest, LatencyAndTailAreTheLarger) {
  CStereoProbe stereo(CProbeFilter(1, 1, {}));
  stereo.GetLeft().SetLatencyForTest(3);
  stereo.GetRight().SetLatencyForTest(5);
  stereo.GetLeft().SetTailForTest(100);
  // Each maximum is taken on its own: the latency comes from the right instance, the tail from the
  // left.
  EXPECT_EQ(stereo.GetLatency(), 5);
  EXPECT_EQ(stereo.GetTailLength(), 100);
}

TEST(StereoFromMonoTest, PacesThroughItsInstancesOnlyWhenOneDoes) {
  CStereoProbe stereo(CProbeFilter(1, 1, {}));
  // With no pacing object in either instance the adaptor returns null rather than an idle object.
  EXPECT_EQ(stereo.GetOutputDataSync(), nullptr);
  COutputDataSync pacing;
  pacing.SetRefreshRate(25.0);
  stereo.GetRight().outputDataSync = &pacing;
  ASSERT_NE(stereo.GetOutputDataSync(), nullptr);
  EXPECT_EQ(stereo.GetOutputDataSync()->GetRefreshRate(), 25.0);
}

TEST(StereoFromMonoTest, CopyHasInstancesOfItsOwn) {
  CStereoProbe stereo(CProbeFilter(1, 1, {"a"}));
  // Set before cloning, so the copy has to carry it: an input of 1 plus the offset of 1 gives the
  // 2 expected below.
  stereo.GetLeft().offset = 1.0f;
  const std::unique_ptr<IFilter> copy(stereo.Clone());
  SetParams(*copy, {9.0f});
  EXPECT_TRUE(stereo.GetLeft().params.empty());
  EXPECT_EQ(Names(copy->GetOutputParamsInfo()), Names(stereo.GetOutputParamsInfo()));
  EXPECT_NE(&copy->GetOutputCurves().GetValue(0), &stereo.GetOutputCurves().GetValue(0));
  CTestChannels in(2, 1, 1.0f), out(2, 1);
  copy->Process(Block(in, out, 1));
  EXPECT_EQ(out[0][0], 2.0f);
  // The copy's processing must not have run through the original's instances.
  EXPECT_EQ(stereo.GetLeft().processCalls, 0);
}

TEST(FullStereoFromMonoTest, SplitsTheDoubledParameters) {
  CFullStereoProbe stereo(CProbeFilter(1, 1, {"a", "b", "c", "d"}), 1, 2);
  EXPECT_EQ(Names(stereo.GetInputParamsInfo()),
            (std::vector<std::string>{"a", "b (L)", "c (L)", "b (R)", "c (R)", "d"}));
  // The tens digit tells the parameter and the units digit the channel: 21 is b left, 22 is b
  // right. The undoubled a and d go to both instances.
  SetParams(stereo, {1.0f, 21.0f, 31.0f, 22.0f, 32.0f, 4.0f});
  EXPECT_EQ(stereo.GetLeft().params, (std::vector<float>{1.0f, 21.0f, 31.0f, 4.0f}));
  EXPECT_EQ(stereo.GetRight().params, (std::vector<float>{1.0f, 22.0f, 32.0f, 4.0f}));
}

TEST(FullStereoFromMonoTest, DefaultRangeDoublesEveryParameter) {
  CFullStereoProbe stereo(CProbeFilter(1, 1, {"a", "b"}));
  EXPECT_EQ(Names(stereo.GetInputParamsInfo()),
            (std::vector<std::string>{"a (L)", "b (L)", "a (R)", "b (R)"}));
  SetParams(stereo, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(stereo.GetLeft().params, (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(stereo.GetRight().params, (std::vector<float>{3.0f, 4.0f}));
}

TEST(FullStereoFromMonoTest, EachInstanceRampsWithItsOwnSlice) {
  CFullStereoProbe stereo(CProbeFilter(1, 1, {"a", "b"}), 1, 1);
  // Parameters (a, b (L), b (R)); only b (R) ramps.
  CDynamicParamsVariations variations(2, 3);
  // Row 0 holds the values and row 1 their first-order change, which is zero except for b (R).
  const float orders[2][3] = {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.5f}};
  for (int o = 0; o < 2; ++o)
    for (int i = 0; i < 3; ++i)
      variations.GetOrder(o).SetValue(i, orders[o][i]);
  CTestChannels in(2, 2), out(2, 2);
  stereo.Process(Block(in, out, 2, &variations));
  // The left slice of row 1 is all zeros, so that order is dropped and only the values remain. The
  // right slice keeps both orders because of its 0.5.
  EXPECT_EQ(stereo.GetLeft().lastVariations, (std::vector<std::vector<float>>{{1.0f, 2.0f}}));
  EXPECT_EQ(stereo.GetRight().lastVariations, (std::vector<std::vector<float>>{{1.0f, 3.0f}, {0.0f, 0.5f}}));

  // Without variations the instances get an empty set.
  stereo.Process(Block(in, out, 2));
  // The instance still receives a variations object, one with no orders in it, instead of a null
  // pointer.
  EXPECT_TRUE(stereo.GetLeft().lastHadVariations);
  EXPECT_TRUE(stereo.GetLeft().lastVariations.empty());
  stereo.ProcessSilence(Block(in, out, 2, &variations));
  EXPECT_EQ(stereo.GetRight().lastVariations, (std::vector<std::vector<float>>{{1.0f, 3.0f}, {0.0f, 0.5f}}));
}

TEST(FullStereoFromMonoTest, CopyKeepsTheRange) {
  // First and last are both 2, so only c is doubled.
  CFullStereoProbe stereo(CProbeFilter(1, 1, {"a", "b", "c"}), 2, 2);
  const std::unique_ptr<IFilter> copy(stereo.Clone());
  EXPECT_EQ(Names(copy->GetInputParamsInfo()), (std::vector<std::string>{"a", "b", "c (L)", "c (R)"}));
  SetParams(*copy, {1.0f, 2.0f, 3.0f, 4.0f});
  // A cast to a reference throws if the clone has another type, so the test cannot go on with a
  // wrong object.
  auto& full = dynamic_cast<CFullStereoProbe&>(*copy);
  // The right instance takes the fourth value for c, skipping the 3 meant for the left. A clone
  // that fell back to the default range would have six parameters instead of four.
  EXPECT_EQ(full.GetRight().params, (std::vector<float>{1.0f, 2.0f, 4.0f}));
}

TEST(FullStereoFromMonoTest, StereoEqualizerSetsItsChannelsApart) {
  TFullStereoFromMonoFilter<Filters::CPeakFilter> stereo;
  bool reset = true;
  // Setup comes before the parameters, since its reset would put the defaults back over them.
  stereo.Setup(48000.0, reset);
  // Frequency, bandwidth and gain per channel: +12 dB left, 0 dB right.
  SetParams(stereo, {1000.0f, 1.0f, 12.0f, 1000.0f, 1.0f, 0.0f});
  stereo.UpdateOutputs();
  ASSERT_EQ(stereo.GetOutputCurves().GetCount(), 6);
  // Curve 0 is a linear gain: 12 dB is 10^(12/20) = 3.98107, reached at the centre frequency.
  // Curve 3 is its right-hand twin, where 0 dB gives 1.
  EXPECT_NEAR(stereo.GetOutputCurves().GetValue(0).GetValue(1000.0f), 3.98107f, 1e-4);
  EXPECT_NEAR(stereo.GetOutputCurves().GetValue(3).GetValue(1000.0f), 1.0f, 1e-6);
  // The channel suffix goes after the whole mono name, even one that already ends in brackets.
  EXPECT_STREQ(stereo.GetOutputCurvesInfo().GetAt(4)->GetName(), "Frequency Response (Gain dB) (R)");
}

} // namespace
