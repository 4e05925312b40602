/*
 * Tests an adaptor that turns left and right into mid and side, runs a stereo filter on them and
 * decodes the result. Its own parameter, the center, comes first in the parameter list and sets
 * the mix; the remaining parameters go to the inner filter. The probe passes its input through and
 * records what it received, so a test can look at the encoded signal inside as well as the decoded
 * output. With such a filter, decoding must give back the input for fixed and moving centers
 * alike.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DspTestSupport.h"
#include "ProbeFilter.h"
#include "dsp/MidSideAdaptor.h"
#include "dsp/StereoAdaptors.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::CProbeFilter;
using OrrinTest::CTestChannels;
using OrrinTest::SetParams;

// A stereo filter that passes its input through (and records it).
using CMidSideProbe = TMidSideFromStereoFilter<CProbeFilter>;

CMidSideProbe MidSide(const std::vector<std::string>& params = {"a", "b"}) {
  return CMidSideProbe(CProbeFilter(2, 2, params), "Mid", "Side");
}

// The sample count comes from left alone, so right must have the same length.
CTestChannels Stereo(const std::vector<float>& left, const std::vector<float>& right) {
  CTestChannels channels(2, static_cast<int>(left.size()));
  channels[0] = left;
  channels[1] = right;
  return channels;
}

void ExpectChannelsNear(const std::vector<float>& actual, const std::vector<float>& expected) {
  // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop from
  // reading past the shorter vector.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t j = 0; j < actual.size(); ++j)
    EXPECT_NEAR(actual[j], expected[j], 1e-6f) << j;
}

TEST(MidSideAdaptorTest, CenterComesFirstAndSetsTheAxis) {
  CMidSideProbe adaptor = MidSide();
  const IConstParamsInfo& infos = adaptor.GetInputParamsInfo();
  ASSERT_EQ(infos.GetCount(), 3);
  const IConstParamInfo& center = *infos.GetAt(0);
  EXPECT_STREQ(center.GetName(), "Center");
  EXPECT_EQ(center.GetType(), 2);
  EXPECT_FLOAT_EQ(center.GetMin(), -100.0f);
  EXPECT_FLOAT_EQ(center.GetMax(), 100.0f);
  EXPECT_FLOAT_EQ(center.GetDefault(), 0.0f);
  EXPECT_STREQ(center.GetUnit(), "%");
  EXPECT_STREQ(center.GetComment(), "Defines the Center of Mid/Side conversion");
  char* text = nullptr;
  // ToText allocates the text with new[], and the caller frees it.
  center.GetValueToText()->ToText(25.0f, text);
  EXPECT_STREQ(text, "+25");
  delete[] text;
  EXPECT_STREQ(infos.GetAt(1)->GetName(), "a");

  SetParams(adaptor, {50.0f, 7.0f, 8.0f});
  EXPECT_EQ(adaptor.GetInner().params, (std::vector<float>{7.0f, 8.0f}));
  EXPECT_FLOAT_EQ(adaptor.GetCenter(), 0.5f);
}

TEST(MidSideAdaptorTest, RelabelsLeftAndRightAsMidAndSide) {
  using CStereo = TFullStereoFromMonoFilter<CProbeFilter>;
  TMidSideFromStereoFilter<CStereo> adaptor(CStereo(CProbeFilter(1, 1, {"Gain", "Mode"}), 0, 0), "Mid",
                                            "Side");
  const IConstParamsInfo& infos = adaptor.GetInputParamsInfo();
  // One center, "Gain" once for mid and once for side, and a single "Mode" make four.
  ASSERT_EQ(infos.GetCount(), 4);
  EXPECT_STREQ(infos.GetAt(1)->GetName(), "Gain Mid");
  EXPECT_STREQ(infos.GetAt(2)->GetName(), "Gain Side");
  EXPECT_STREQ(infos.GetAt(3)->GetName(), "Mode");
  EXPECT_STREQ(adaptor.GetOutputParamsInfo().GetAt(2)->GetName(), "Level Side");
  EXPECT_STREQ(adaptor.GetOutputCurvesInfo().GetAt(0)->GetName(), "Curve 0 Mid");
}

TEST(MidSideAdaptorTest, ThroughAPassingFilterGivesBackTheInput) {
  for (const float center : {0.0f, -100.0f, 100.0f, 37.0f, -80.0f}) {
    CMidSideProbe adaptor = MidSide();
    SetParams(adaptor, {center, 0.0f, 0.0f});
    const std::vector<float> left = {1.0f, -0.5f, 0.25f, 0.0f}, right = {0.0f, 0.5f, 0.75f, -1.0f};
    CTestChannels in = Stereo(left, right), out(2, 4);
    adaptor.Process(Block(in, out, 4));
    ExpectChannelsNear(out[0], left);
    ExpectChannelsNear(out[1], right);
  }
}

// The cases fit mid = (1 - c)/2 L + (1 + c)/2 R and side = (1 - c)/2 R - (1 + c)/2 L, with c the
// center from -1 to 1. For L = 1, R = 0.25 and c = 0, mid is 0.625 and side -0.375. At c = 1, mid
// is R and side is -L.
TEST(MidSideAdaptorTest, EncodesMidAndSideAroundTheCenter) {
  const std::vector<float> left = {1.0f, 0.5f}, right = {0.25f, -1.0f};
  const struct {
    float center;
    std::vector<float> mid, side;
  } cases[] = {
      {0.0f, {0.625f, -0.25f}, {-0.375f, -0.75f}}, {-100.0f, left, right}, {100.0f, right, {-1.0f, -0.5f}}};
  for (const auto& c : cases) {
    CMidSideProbe adaptor = MidSide();
    SetParams(adaptor, {c.center, 0.0f, 0.0f});
    CTestChannels in = Stereo(left, right), out(2, 2);
    adaptor.Process(Block(in, out, 2));
    ASSERT_EQ(adaptor.GetInner().lastInputSamples.size(), 2u);
    ExpectChannelsNear(adaptor.GetInner().lastInputSamples[0], c.mid);
    ExpectChannelsNear(adaptor.GetInner().lastInputSamples[1], c.side);
  }
}

TEST(MidSideAdaptorTest, RampingCenterIsUndoneByTheDecoding) {
  CMidSideProbe adaptor = MidSide();
  // Center from -50 % by 10 % per sample, accelerating by 2 % per sample.
  CDynamicParamsVariations variations(3, 3);
  // Rows are orders and columns are parameters, the center first. Only the center has nonzero
  // higher orders, so the inner filter should see constant values.
  const float orders[3][3] = {{-50.0f, 1.0f, 2.0f}, {10.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}};
  for (int o = 0; o < 3; ++o)
    for (int i = 0; i < 3; ++i)
      variations.GetOrder(o).SetValue(i, orders[o][i]);
  const std::vector<float> left = {1.0f, 0.5f, -0.5f, 0.2f}, right = {-1.0f, 0.3f, 0.9f, 0.1f};
  CTestChannels in = Stereo(left, right), out(2, 4);
  // Encoding and decoding have to use the same center for each sample, or the input would not come
  // back. The factor 10 in the final center is 1 + 2 + 3 + 4, as the step itself grows before each
  // sample's advance.
  adaptor.Process(Block(in, out, 4, &variations));
  ExpectChannelsNear(out[0], left);
  ExpectChannelsNear(out[1], right);
  // The center moved along the ramp: -0.5 + 4 (0.1) + 10 (0.02).
  EXPECT_NEAR(adaptor.GetCenter(), 0.1f, 1e-6f);
  // The first sample used the block's first center (-0.5): mid = 0.75 L + 0.25 R.
  EXPECT_NEAR(adaptor.GetInner().lastInputSamples[0][0], 0.5f, 1e-6f);
  // The inner filter's slice leaves the center out; its constant orders go.
  EXPECT_EQ(adaptor.GetInner().lastVariations, (std::vector<std::vector<float>>{{1.0f, 2.0f}}));
}

TEST(MidSideAdaptorTest, MissingInputStreamsSkipProcessingButNotSilence) {
  CMidSideProbe adaptor = MidSide();
  // One input stream is too few for mid and side, so Process leaves the 9.0 in the outputs
  // untouched. ProcessSilence does not need the inputs and still lets the inner filter ring.
  CTestChannels in(1, 2, 1.0f), out(2, 2, 9.0f);
  adaptor.Process(Block(in, out, 2));
  EXPECT_EQ(adaptor.GetInner().processCalls, 0);
  EXPECT_EQ(out[0], (std::vector<float>{9.0f, 9.0f}));
  adaptor.GetInner().rings = true;
  EXPECT_TRUE(adaptor.ProcessSilence(Block(in, out, 2)));
  // The ringing (0.5 on mid and on side) is decoded: left 0, right 1.
  ExpectChannelsNear(out[0], {0.0f, 0.0f});
  ExpectChannelsNear(out[1], {1.0f, 1.0f});
}

TEST(MidSideAdaptorTest, SetupAppliesTheDefaults) {
  CMidSideProbe adaptor = MidSide();
  SetParams(adaptor, {60.0f, 5.0f, 5.0f});
  bool reset = true;
  adaptor.Setup(44100.0, reset);
  EXPECT_EQ(adaptor.GetCenter(), 0.0f);
  EXPECT_EQ(adaptor.GetInner().params, (std::vector<float>{1.0f, 2.0f}));
  // Without the reset flag, Setup must leave the 60 % in place instead of returning to the default
  // center.
  reset = false;
  SetParams(adaptor, {60.0f, 5.0f, 5.0f});
  adaptor.Setup(44100.0, reset);
  EXPECT_FLOAT_EQ(adaptor.GetCenter(), 0.6f);
}

TEST(MidSideAdaptorTest, CopyKeepsCenterAndLabels) {
  // The "(L)" label becomes "Mid" in the adaptor, and the copy must show the same name. The
  // original's call count staying 0 at the end proves that the copy runs an inner filter of its
  // own.
  CMidSideProbe adaptor = MidSide({"x (L)"});
  SetParams(adaptor, {-40.0f, 0.0f});
  const std::unique_ptr<IFilter> copy(adaptor.Clone());
  EXPECT_STREQ(copy->GetInputParamsInfo().GetAt(0)->GetName(), "Center");
  EXPECT_STREQ(copy->GetInputParamsInfo().GetAt(1)->GetName(), "x Mid");
  EXPECT_FLOAT_EQ(dynamic_cast<CMidSideProbe&>(*copy).GetCenter(), -0.4f);
  const std::vector<float> left = {0.3f}, right = {0.7f};
  CTestChannels in = Stereo(left, right), out(2, 1);
  copy->Process(Block(in, out, 1));
  ExpectChannelsNear(out[0], left);
  EXPECT_EQ(adaptor.GetInner().processCalls, 0);
}

TEST(MidSideAdaptorTest, ProcessesAgainAfterFreeingItsBuffers) {
  CMidSideProbe adaptor = MidSide();
  const std::vector<float> left = {0.1f, 0.2f}, right = {0.3f, 0.4f};
  CTestChannels in = Stereo(left, right), out(2, 2);
  adaptor.Process(Block(in, out, 2));
  // Process has to work after this without another Setup, so it must obtain its buffers again by
  // itself.
  adaptor.FreeBuffers();
  adaptor.Process(Block(in, out, 2));
  ExpectChannelsNear(out[1], right);
}

} // namespace
