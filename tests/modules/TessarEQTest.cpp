/*
 * Exercises the equaliser in its mono, stereo and mid/side forms: descriptions, section switching,
 * fades, curves, metering, cloning and stability. Tests build a full set of values from the
 * defaults plus a short list of changes, then hand it over in one of two ways. SetParams applies
 * it outside processing, while variations passed along with a block apply it as audio runs, which
 * is what makes the oversampling switch fade. Sections take 60 ms to fade in or out, so a test
 * that needs a settled equaliser runs more than that first. Level, clip and curve flags are read
 * after UpdateOutputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "ModuleTestSupport.h"
#include "dsp/MakerInfo.h"
#include "modules/TessarEQ.h"

namespace {

using namespace Orrin::Audio::DSP;
using namespace Orrin::DataModel::Objects;
using OrrinTest::Constant;
using OrrinTest::CTestChannels;
using OrrinTest::Defaults;
using OrrinTest::MeasuredGaindB;
using OrrinTest::Noise;
using OrrinTest::Prepare;
using OrrinTest::ProcessBlock;
using OrrinTest::ProcessStereo;
using OrrinTest::Variations;
using PluginsFilters::CStereoTessarEQ;
using PluginsFilters::CTessarEQ;
using PluginsFilters::CWideningTessarEQ;

using OrrinTest::kRate44k1;
using EQ = CTessarEQ;

// Turns a band number counted from 1 and an offset within the band into an index in the flat list
// of values. With four parameters to a band, band 3 starts eight places after kFirstBand. Passing
// 0 for n would land on the parameters in front of the bands.
constexpr int Band(int n, int param) { return EQ::kFirstBand + EQ::kBandParamsCount * (n - 1) + param; }

// An equaliser at the rate with the defaults changed as given, after the
// start-up fades.
std::unique_ptr<CTessarEQ> TessarEQ(std::initializer_list<std::pair<int, float>> changes, double rate = kRate44k1) {
  auto eq = std::make_unique<CTessarEQ>();
  Prepare(*eq, rate);
  eq->SetParams(Defaults(*eq, changes));
  // 70 ms of silence outlasts the 60 ms section fades: about 3087 samples against 2646 at 44.1
  // kHz. Silence also keeps the filters from ringing into the caller's first block.
  ProcessBlock(*eq, Constant(static_cast<int>(rate * 0.07), 0.0f));
  // Callers read curves straight from the returned equaliser, so the outputs are brought up to
  // date here.
  eq->UpdateOutputs();
  return eq;
}

// The block's values as one order.
CDynamicParamsVariations Values(const IFilter& filter, std::initializer_list<std::pair<int, float>> changes) {
  const CParamsValues values = Defaults(filter, changes);
  std::vector<float> row(static_cast<size_t>(values.GetCount()));
  for (int i = 0; i < values.GetCount(); ++i)
    row[static_cast<size_t>(i)] = values.GetValue(i);
  // A single order means values that stay constant over the block. Tests that need a ramp add a
  // second order, which holds the change per sample.
  return Variations({row});
}

using OrrinTest::Curve;

// Lets a test attribute any flag it finds later to what it did after this call.
void ClearCurveFlags(IFilter& filter) {
  for (int i = 0; i < filter.GetOutputCurvesDirty().GetCount(); ++i)
    filter.GetOutputCurvesDirty().GetAt(i)->ClearDirty();
}

TEST(TessarEQTest, Describes) {
  CTessarEQ eq;
  EXPECT_STREQ(eq.GetProductInfo().GetName(), "Tessar'EQ");
  EXPECT_STREQ(eq.GetProductInfo().GetVersion(), "3.0");
  EXPECT_STREQ(eq.GetProductInfo().GetComment(), "Tessaric Equalizer");
  EXPECT_STREQ(eq.GetProductInfo().GetCopyright(), kMakerLegalNotice);
  EXPECT_EQ(eq.GetProcessInfo().GetInputsInfo().GetCount(), 1);
  EXPECT_EQ(eq.GetProcessInfo().GetOutputsInfo().GetCount(), 1);

  const int b = kParamTypeBoolean, c = kParamTypeContinuous;
  // A row reads: name, type, minimum, maximum, default, unit, then a sample value and the text
  // expected for it. The rows stand in index order, so moving one means moving the matching index
  // constant as well.
  std::vector<OrrinTest::CParamRow> rows = {
      {"Limiter", b, 0, 1, 0, "", 1, "On"},
      {"Oversample", b, 0, 1, 0, "", 0, "Off"},
      {"Non Linear", c, 0, 100, 0, "%", 50, "50"},
      {"Comp-Dist", c, 0, 100, 30, "%", 30, "30"},
      {"Clip Reset", kParamTypeTrigger, 0, 1, 0, "", 1, "1"},
      {"Pre", c, -40, 40, 0, "dB", 1.5f, "+1.5"},
      {"Low Active", b, 0, 1, 0, "", 1, "On"},
      {"Low Freq", c, 20, 10000, 100, "Hz", 100, "100"},
      {"Low Gain", c, -40, 40, 0, "dB", -3, "-3.0"},
      {"Low Cut", b, 0, 1, 0, "", 0, "Shelf"},
      {"High Active", b, 0, 1, 0, "", 0, "Off"},
      {"High Freq", c, 200, 20000, 7000, "Hz", 7000, "7000"},
      {"High Gain", c, -40, 40, 0, "dB", 0, "+0.0"},
      {"High Cut", b, 0, 1, 0, "", 1, "Cut"},
  };
  const char* bandNames[][4] = {{"Band 1 Active", "Freq 1", "Bandwidth 1", "Gain 1"},
                                {"Band 2 Active", "Freq 2", "Bandwidth 2", "Gain 2"},
                                {"Band 3 Active", "Freq 3", "Bandwidth 3", "Gain 3"},
                                {"Band 4 Active", "Freq 4", "Bandwidth 4", "Gain 4"},
                                {"Band 5 Active", "Freq 5", "Bandwidth 5", "Gain 5"}};
  const float bandFrequencies[] = {200, 400, 800, 1600, 3200};
  // Adds four rows for each of the five bands. With the 14 rows above and "Post" below that makes
  // 35, the count the ramp and preset tests rely on. The sample values also pin the rounding of
  // the text: 1234.4 loses its decimals, and -12.25, exactly half way, shows as -12.2.
  for (int n = 0; n < 5; ++n) {
    rows.push_back({bandNames[n][0], b, 0, 1, 0, "", 1, "On"});
    rows.push_back({bandNames[n][1], c, 20, 20000, bandFrequencies[n], "Hz", 1234.4f, "1234"});
    rows.push_back({bandNames[n][2], c, 0.01f, 5, 1, "Oct", 1, "1.00"});
    rows.push_back({bandNames[n][3], c, -40, 40, 0, "dB", -12.25f, "-12.2"});
  }
  rows.push_back({"Post", c, -40, 40, 0, "dB", 2, "+2.0"});
  const IConstParamsInfo& params = std::as_const(eq).GetInputParamsInfo();
  OrrinTest::ExpectParams(params, rows);
  for (int i = 0; i < params.GetCount(); ++i)
    EXPECT_STREQ(params.GetAt(i)->GetComment(), "") << i;

  const IConstParamsInfo& outputs = std::as_const(eq).GetOutputParamsInfo();
  // The counts are asserted, not just expected, because the lines below index into these lists and
  // must not run past their end.
  ASSERT_EQ(outputs.GetCount(), 3);
  ASSERT_EQ(eq.GetOutputParamsValues().GetCount(), 3);
  EXPECT_STREQ(outputs.GetAt(EQ::kLimiterGain)->GetName(), "Limiter Gain");
  EXPECT_STREQ(outputs.GetAt(EQ::kLevel)->GetName(), "Level");
  EXPECT_STREQ(outputs.GetAt(EQ::kClip)->GetName(), "Clip");

  const char* curves[] = {"Frequency Response (Gain)",
                          "Frequency Response (Gain dB)",
                          "Low Frequency Response (Gain dB)",
                          "High Frequency Response (Gain dB)",
                          "Band 1 Frequency Response (Gain dB)",
                          "Band 2 Frequency Response (Gain dB)",
                          "Band 3 Frequency Response (Gain dB)",
                          "Band 4 Frequency Response (Gain dB)",
                          "Band 5 Frequency Response (Gain dB)"};
  ASSERT_EQ(std::as_const(eq).GetOutputCurvesInfo().GetCount(), 9);
  ASSERT_EQ(eq.GetOutputCurves().GetCount(), 9);
  ASSERT_EQ(eq.GetOutputCurvesDirty().GetCount(), 9);
  for (int i = 0; i < 9; ++i)
    EXPECT_STREQ(std::as_const(eq).GetOutputCurvesInfo().GetAt(i)->GetName(), curves[i]);
}

TEST(TessarEQTest, FlatPresetHoldsTheDefaults) {
  CTessarEQ eq;
  const ILegacyPresets& presets = eq.GetLegacyPresets();
  ASSERT_EQ(presets.GetCount(), 1);
  EXPECT_STREQ(presets.GetAt(0).GetName(), "Flat");
  const IConstParamsValues& values = presets.GetAt(0).GetValues();
  ASSERT_EQ(values.GetCount(), 35);
  // Starts from zero so that only the parameters with another default need a line; every switch
  // and gain is thereby expected to be 0.
  std::vector<float> expected(35, 0.0f);
  expected[EQ::kCompDist] = 30;
  expected[EQ::kLowFreq] = 100;
  expected[EQ::kHighFreq] = 7000;
  for (int n = 1; n <= 5; ++n) {
    // The band frequencies double from 200 Hz: band 1 gives 200 * 1, band 3 gives 200 * 4 = 800
    // and band 5 gives 200 * 16 = 3200.
    expected[static_cast<size_t>(Band(n, EQ::kBandFrequency))] = 200.0f * static_cast<float>(1 << (n - 1));
    expected[static_cast<size_t>(Band(n, EQ::kBandWidth))] = 1;
  }
  for (int i = 0; i < 35; ++i)
    EXPECT_EQ(values.GetValue(i), expected[static_cast<size_t>(i)]) << i;
  // A clone must bring the preset with it, not only the current values.
  const std::unique_ptr<IFilter> clone(eq.Clone());
  EXPECT_EQ(clone->GetLegacyPresets().GetCount(), 1);
}

// After the start-up fades the defaults pass the signal unchanged.
TEST(TessarEQTest, DefaultsPassTheInputOnceTheFadesEnd) {
  auto eq = std::make_unique<CTessarEQ>();
  Prepare(*eq, kRate44k1);
  for (int s = 0; s < EQ::kSectionsCount; ++s)
    EXPECT_FALSE(eq->GetSectionBypass(s).IsActive()) << s;
  EXPECT_FALSE(eq->GetLimiterBypass().IsActive());
  // The sections fade out over 60 ms.
  const std::vector<float> start = ProcessBlock(*eq, Noise(static_cast<int>(kRate44k1 * 0.06) + 1));
  // The block above is one sample longer than the 2646 of the fade, so no section may still be
  // fading.
  for (int s = 0; s < EQ::kSectionsCount; ++s)
    EXPECT_FALSE(eq->GetSectionBypass(s).IsFading()) << s;
  const std::vector<float> input = Noise(4096);
  // Compared for exact equality: bypassed sections and gains of 0 dB must leave the samples bit
  // for bit as they came, without even a rounding error.
  EXPECT_EQ(ProcessBlock(*eq, input), input);
}

// "Flat" measures flat within 0.01 dB, at the rate and oversampled (to 0.9 of
// half the rate), and so do active bands at 0 dB.
TEST(TessarEQTest, FlatIsFlat) {
  struct CCase {
    const char* name;
    std::vector<std::pair<int, float>> changes;
  };
  const CCase cases[] = {
      {"Flat", {}},
      {"Flat oversampled", {{EQ::kOversample, 1}}},
      {"active at 0 dB",
       {{EQ::kLowActive, 1},
        {EQ::kHighActive, 1},
        {Band(1, EQ::kBandActive), 1},
        {Band(3, EQ::kBandActive), 1},
        {Band(5, EQ::kBandActive), 1}}},
  };
  for (const CCase& c : cases) {
    for (const double f : {30.0, 200.0, 1000.0, 5000.0, 12000.0, 19000.0}) {
      // A new equaliser for each frequency keeps the ringing of one measurement out of the next.
      auto eq = std::make_unique<CTessarEQ>();
      Prepare(*eq, kRate44k1);
      CParamsValues values = Defaults(*eq);
      for (const auto& [index, value] : c.changes)
        values.SetValue(index, value);
      // Set outside processing, so the oversampled case runs oversampled from the first sample
      // instead of fading over to it.
      eq->SetParams(values);
      EXPECT_NEAR(MeasuredGaindB(*eq, f, kRate44k1, 8192, 16384), 0.0, 0.01) << c.name << " at " << f << " Hz";
    }
  }
}

// Which sections and whether the limiter are on for a set of values.
TEST(TessarEQTest, SwitchThresholds) {
  struct CCase {
    const char* name;
    std::vector<std::pair<int, float>> changes;
    std::vector<int> active;
    bool limiter;
  };
  // The section numbers show the layout: 0 is the low shelf, 1 the low cut and 2 the low end's
  // non-linear stage; band n has 3 + 2 * (n - 1) and the one after it, so band 3 has 7 and 8; 13,
  // 14 and 15 repeat the low pattern for the high end. "Limiter" counts as on from 0.5 inclusive,
  // the other switches only above 0.5, and "Non Linear" adds its stage to an active shelf or band
  // for any amount above 0.
  const CCase cases[] = {
      {"defaults", {}, {}, false},
      {"limiter at 0.5", {{EQ::kLimiter, 0.5f}}, {}, true},
      {"limiter below 0.5", {{EQ::kLimiter, 0.49f}}, {}, false},
      {"low at 0.5", {{EQ::kLowActive, 0.5f}}, {}, false},
      {"low above 0.5", {{EQ::kLowActive, 0.51f}}, {0}, false},
      {"low cut", {{EQ::kLowActive, 1}, {EQ::kLowCut, 1}}, {1}, false},
      {"linear low", {{EQ::kLowActive, 1}, {EQ::kNonLinear, 0}}, {0}, false},
      {"non-linear low", {{EQ::kLowActive, 1}, {EQ::kNonLinear, 1}}, {0, 2}, false},
      {"non-linear off", {{EQ::kNonLinear, 100}}, {}, false},
      {"band 3", {{Band(3, EQ::kBandActive), 1}, {EQ::kNonLinear, 50}}, {7, 8}, false},
      {"band 5 linear", {{Band(5, EQ::kBandActive), 1}}, {11}, false},
      {"high", {{EQ::kHighActive, 1}, {EQ::kNonLinear, 0.1f}}, {13, 15}, false},
      {"high cut", {{EQ::kHighActive, 1}, {EQ::kHighCut, 0.6f}}, {14}, false},
      {"high cut at 0.5", {{EQ::kHighActive, 1}, {EQ::kHighCut, 0.5f}}, {13}, false},
  };
  for (const CCase& c : cases) {
    CTessarEQ eq;
    Prepare(eq, kRate44k1);
    CParamsValues values = Defaults(eq);
    for (const auto& [index, value] : c.changes)
      values.SetValue(index, value);
    eq.SetParams(values);
    // Goes through all sections, so one that is on without being listed fails too. No block has
    // run since SetParams: IsActive has to tell the state a section is heading for, not how far
    // its fade has got.
    for (int s = 0; s < EQ::kSectionsCount; ++s) {
      const bool expected = std::find(c.active.begin(), c.active.end(), s) != c.active.end();
      EXPECT_EQ(eq.GetSectionBypass(s).IsActive(), expected) << c.name << ", section " << s;
    }
    EXPECT_EQ(eq.GetLimiterBypass().IsActive(), c.limiter) << c.name;
  }
}

// The compressors' settings from "Non Linear" and "Comp-Dist".
TEST(TessarEQTest, NonLinearSettings) {
  for (const float amount : {0.0f, 50.0f, 100.0f}) {
    // The expectations below do not use this value: "Comp-Dist" must leave threshold, slope and
    // knee alone.
    for (const float times : {0.0f, 30.0f, 100.0f}) {
      const auto eq = TessarEQ({{EQ::kNonLinear, amount}, {EQ::kCompDist, times}});
      const double a = amount * 0.01;
      for (int i = 0; i < EQ::kCompressorsCount; ++i) {
        const Filters::CFastCompressor& compressor = eq->GetCompressor(i);
        // The threshold falls from +5 dB at amount 0 (about 1.778) through +2 dB at 50 (1.259) to
        // -1 dB at 100 (0.891).
        const double threshold = std::pow(10.0, (5.0 - 6.0 * a) / 20.0);
        EXPECT_NEAR(compressor.GetThreshold(), threshold, 1e-5) << amount;
        // The slope goes from 0.5 at amount 0 through 0.3 at 50 to 0.1 at 100.
        EXPECT_NEAR(compressor.GetSlope(), 0.5 - 0.4 * a, 1e-6) << amount;
        // The knee reaches down from the threshold by 5 dB times the amount, expressed as a linear
        // difference. It is 0 at amount 0, a hard knee, and about 0.891 - 0.501 = 0.390 at 100.
        EXPECT_NEAR(compressor.GetKneeHalfWidth(), threshold - threshold / std::pow(10.0, 5.0 * a / 20.0), 1e-5)
            << amount;
      }
    }
  }
}

// Ramps of "Non Linear" reach the compressors.
TEST(TessarEQTest, NonLinearRampsReachTheCompressors) {
  auto eq = TessarEQ({{EQ::kLowActive, 1}, {EQ::kNonLinear, 10}});
  const int n = 1024;
  CDynamicParamsVariations ramp = Values(*eq, {{EQ::kLowActive, 1}, {EQ::kNonLinear, 10}});
  ramp.SetOrdersCount(2);
  // Gives the other parameters a slope of 0, so that only the two set below move during the block.
  for (int i = 0; i < 35; ++i)
    ramp.GetOrder(1).SetValue(i, 0.0f);
  // A change per sample: 80 / 1024 takes "Non Linear" from 10 to 90 over the block.
  ramp.GetOrder(1).SetValue(EQ::kNonLinear, 80.0f / n);
  ramp.GetOrder(1).SetValue(EQ::kCompDist, 50.0f / n);
  ProcessBlock(*eq, Noise(n), &ramp);
  // The last refresh of the coefficients was 16 samples before the end.
  const double a = (10.0 + 80.0 * (n - 16) / n) * 0.01;
  EXPECT_NEAR(eq->GetCompressor(0).GetSlope(), 0.5 - 0.4 * a, 1e-3);
}

// The oversampling switch fades out over 200 ms, switches, and fades back in
// over 200 ms; while processing, a switch back during the fade-out fades
// back in without switching; outside processing the switch is immediate.
TEST(TessarEQTest, OversamplingSwitchFades) {
  // 441 samples are 10 ms at 44.1 kHz, so one block moves the 200 ms fade by a twentieth, 0.05 of
  // the gain.
  const int block = 441;
  const int fadeBlocks = static_cast<int>(kRate44k1 * 0.2) / block; // 20
  auto eq = TessarEQ({});
  const CDynamicParamsVariations on = Values(*eq, {{EQ::kOversample, 1}});
  const CDynamicParamsVariations off = Values(*eq, {});

  std::vector<float> out = ProcessBlock(*eq, Constant(block, 1.0f), &on);
  EXPECT_FALSE(eq->IsOversampling());
  EXPECT_LT(eq->GetSwitchStep(), 0.0f);
  // The first sample still has gain 1, so the last one is 440 steps down: 1 - 440 / 8820, about
  // 0.950.
  EXPECT_NEAR(out.back(), 1.0f - static_cast<float>(block - 1) / (kRate44k1 * 0.2), 1e-4f);
  // Runs 18 more blocks, 19 with the one above, which leaves one block's worth of gain, 0.05, and
  // the old mode still in use.
  for (int b = 1; b < fadeBlocks - 1; ++b)
    ProcessBlock(*eq, Constant(block, 1.0f), &on);
  EXPECT_FALSE(eq->IsOversampling());
  EXPECT_NEAR(eq->GetSwitchGain(), static_cast<float>(block) / (kRate44k1 * 0.2), 1e-3f);
  // The block in which the gain reaches 0 switches.
  ProcessBlock(*eq, Constant(block, 1.0f), &on);
  ProcessBlock(*eq, Constant(block, 1.0f), &on);
  EXPECT_TRUE(eq->IsOversampling());
  EXPECT_GT(eq->GetSwitchStep(), 0.0f);
  // Back in over 200 ms (single-precision steps may need one sample more).
  int fadeIn = 0;
  // The bound makes a fade that never ends fail the checks below instead of hanging the test; the
  // loop stops after 21 blocks at the latest.
  while (eq->GetSwitchStep() != 0.0f && fadeIn <= fadeBlocks) {
    ProcessBlock(*eq, Constant(block, 1.0f), &on);
    ++fadeIn;
  }
  EXPECT_GE(fadeIn, fadeBlocks);
  EXPECT_LE(fadeIn, fadeBlocks + 1);
  EXPECT_EQ(eq->GetSwitchGain(), 1.0f);
  out = ProcessBlock(*eq, Constant(block, 1.0f), &on);
  EXPECT_NEAR(out.back(), 1.0f, 1e-4f);
  EXPECT_TRUE(eq->IsOversampling());

  // Back off, changing the mind half way through the fade-out.
  for (int b = 0; b < fadeBlocks / 2; ++b)
    ProcessBlock(*eq, Constant(block, 1.0f), &off);
  // Ten blocks of 0.05 have brought the gain to about 0.5, and the equaliser is still oversampling
  // since it switches only at 0.
  EXPECT_LT(eq->GetSwitchStep(), 0.0f);
  const float lowest = eq->GetSwitchGain();
  EXPECT_NEAR(lowest, 0.5f, 0.01f);
  // Asking for the mode still in use must turn the fade round from where it stands, with no jump
  // in gain and no switch.
  ProcessBlock(*eq, Constant(block, 1.0f), &on);
  EXPECT_GT(eq->GetSwitchStep(), 0.0f);
  EXPECT_GT(eq->GetSwitchGain(), lowest);
  // The block above already won back about 0.05, so up to ten more leave one spare for rounding in
  // the single-precision steps.
  for (int b = 0; b < fadeBlocks / 2 && eq->GetSwitchStep() != 0.0f; ++b)
    ProcessBlock(*eq, Constant(block, 1.0f), &on);
  EXPECT_EQ(eq->GetSwitchStep(), 0.0f);
  EXPECT_EQ(eq->GetSwitchGain(), 1.0f);
  EXPECT_TRUE(eq->IsOversampling());

  // Outside processing: at once.
  eq->SetParams(Defaults(*eq));
  EXPECT_FALSE(eq->IsOversampling());
  EXPECT_EQ(eq->GetSwitchStep(), 0.0f);
  EXPECT_EQ(eq->GetSwitchGain(), 1.0f);
}

// A block of no samples moves no fade and ends none.
TEST(TessarEQTest, EmptyBlockKeepsTheSwitchFade) {
  auto eq = TessarEQ({});
  const CDynamicParamsVariations on = Values(*eq, {{EQ::kOversample, 1}});
  CTestChannels in(1, 0), out(1, 0);
  eq->Process(OrrinTest::Block(in, out, 0, &on));
  // The empty block does register the request, as the step turns negative, but without samples the
  // gain has nothing to move by.
  EXPECT_LT(eq->GetSwitchStep(), 0.0f);
  EXPECT_EQ(eq->GetSwitchGain(), 1.0f);
  eq->Process(OrrinTest::Block(in, out, 0, &on));
  EXPECT_FALSE(eq->IsOversampling());
  EXPECT_LT(eq->GetSwitchStep(), 0.0f);
  EXPECT_EQ(eq->GetSwitchGain(), 1.0f);
}

// Oversampled, the ramps of a block land where they would at the rate.
TEST(TessarEQTest, OversampledRampsLandAtTheBlockEnd) {
  auto eq = TessarEQ({{EQ::kOversample, 1}, {Band(1, EQ::kBandActive), 1}, {Band(1, EQ::kBandGain), 6}});
  const int n = 512;
  CDynamicParamsVariations ramp = Values(*eq, {{EQ::kOversample, 1}, {Band(1, EQ::kBandActive), 1},
                                               {Band(1, EQ::kBandGain), 6}});
  ramp.SetOrdersCount(2);
  for (int i = 0; i < 35; ++i)
    ramp.GetOrder(1).SetValue(i, 0.0f);
  // Takes the band from 200 to 800 Hz over the 512 samples of the block. The filter sees 1024
  // samples at the doubled rate, so the slope has to be halved for it; unscaled, the ramp would
  // end at 1400 Hz.
  ramp.GetOrder(1).SetValue(Band(1, EQ::kBandFrequency), 600.0f / n);
  ProcessBlock(*eq, Noise(n), &ramp);
  // A reference filter set directly to where the ramp should end: 800 Hz, one octave, 6 dB, at
  // twice the rate. Comparing coefficients avoids having to measure a response that is still
  // moving.
  Filters::CPeakFilter expected;
  Prepare(expected, 2.0 * kRate44k1);
  OrrinTest::SetParams(expected, {800.0f, 1.0f, 6.0f});
  // Casting to a reference throws if the section holds another kind of filter, which fails the
  // test instead of comparing unrelated data.
  const auto& actual = dynamic_cast<const Filters::CPeakFilter&>(eq->GetSectionFilter(EQ::kFirstBandSection));
  EXPECT_NEAR(actual.GetCoefficients().b1, expected.GetCoefficients().b1, 1e-5);
  EXPECT_NEAR(actual.GetCoefficients().b0, expected.GetCoefficients().b0, 1e-5);
}

// Switching "Low Cut" cross-fades from the shelf to the high pass over 60 ms
// and marks curves 2, 1 and 0.
TEST(TessarEQTest, LowCutCrossFades) {
  auto eq = TessarEQ({{EQ::kLowActive, 1}, {EQ::kLowGain, 6}});
  // Compares addresses: the current low filter has to be the section's own object, not a copy with
  // equal settings.
  EXPECT_EQ(&eq->GetCurrentLow(), &eq->GetSectionFilter(EQ::kLowShelfSection));
  ClearCurveFlags(*eq);
  const CDynamicParamsVariations cut = Values(*eq, {{EQ::kLowActive, 1}, {EQ::kLowGain, 6}, {EQ::kLowCut, 1}});
  const int fade = static_cast<int>(kRate44k1 * 0.06);
  // Stops 10 samples short of the 2646 of the fade, where both sections must still be sounding;
  // the 20 samples that follow carry it past the end.
  ProcessBlock(*eq, Noise(fade - 10), &cut);
  EXPECT_TRUE(eq->GetSectionBypass(EQ::kLowShelfSection).IsFading());
  EXPECT_TRUE(eq->GetSectionBypass(EQ::kLowCutSection).IsFading());
  ProcessBlock(*eq, Noise(20), &cut);
  EXPECT_FALSE(eq->GetSectionBypass(EQ::kLowShelfSection).IsFading());
  EXPECT_FALSE(eq->GetSectionBypass(EQ::kLowShelfSection).IsActive());
  EXPECT_TRUE(eq->GetSectionBypass(EQ::kLowCutSection).IsActive());
  EXPECT_EQ(&eq->GetCurrentLow(), &eq->GetSectionFilter(EQ::kLowCutSection));
  eq->UpdateOutputs();
  const bool expected[] = {true, true, true, true, false, false, false, false, false};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(eq->GetOutputCurvesDirty().GetAt(i)->IsDirty(), expected[i]) << i;
  // The high pass at 100 Hz: curve 2 is its response.
  EXPECT_NEAR(Curve(*eq, EQ::kLowCurve, 100.0f), -3.01f, 0.05f);
  // With the other sections off and "Pre" and "Post" at 0 dB, the whole response equals that of
  // the low cut. The "Low Gain" of 6 dB must not lift it: the cut has half power, -3.01 dB, at its
  // own frequency.
  EXPECT_NEAR(Curve(*eq, EQ::kResponsedBCurve, 100.0f), -3.01f, 0.05f);
}

// An inactive band stays out of curve 0 while its own curve follows it.
TEST(TessarEQTest, InactiveBandsStayOutOfTheResponse) {
  auto eq = TessarEQ({{Band(2, EQ::kBandGain), 12}, {EQ::kPre, -3}, {EQ::kPost, 1}});
  // Band 2 is centred on 400 Hz by default, so its own curve shows the full 12 dB there although
  // the band is off.
  EXPECT_NEAR(Curve(*eq, EQ::kFirstBandCurve + 1, 400.0f), 12.0f, 1e-3f);
  // Only "Pre" and "Post" count: -3 + 1 = -2 dB. The linear curve below shows the same as 10^(-2 /
  // 20), about 0.794.
  EXPECT_NEAR(Curve(*eq, EQ::kResponsedBCurve, 400.0f), -2.0f, 1e-3f);
  EXPECT_NEAR(Curve(*eq, EQ::kResponseCurve, 400.0f), std::pow(10.0f, -0.1f), 1e-5f);
  eq->SetParams(Defaults(*eq, {{Band(2, EQ::kBandGain), 12}, {EQ::kPre, -3}, {EQ::kPost, 1},
                               {Band(2, EQ::kBandActive), 1}}));
  eq->UpdateOutputs();
  // The band is now on and adds its 12 dB to the -2 dB of "Pre" and "Post".
  EXPECT_NEAR(Curve(*eq, EQ::kResponsedBCurve, 400.0f), 10.0f, 1e-3f);
  // The measured gain follows.
  EXPECT_NEAR(MeasuredGaindB(*eq, 400.0, kRate44k1), 10.0, 0.02);
}

TEST(TessarEQTest, TailIsTheLongerOfLimiterAndMeter) {
  for (const double rate : {44100.0, 192000.0}) {
    CTessarEQ eq;
    Prepare(eq, rate);
    Filters::CPeakMeter meter;
    Prepare(meter, rate);
    // The limiter's share is 4 * 0.5 s, two seconds: 88200 samples at 44.1 kHz and 384000 at 192
    // kHz. The meter's share comes from a meter prepared at the same rate, so this test needs no
    // knowledge of its length.
    EXPECT_EQ(eq.GetTailLength(), std::max(meter.GetTailLength(), static_cast<int>(4 * 0.5 * rate))) << rate;
  }
}

// --- Mended faults ---

// Set up without the defaults, the sections keep the equaliser's values
// (at the new rate), instead of their own defaults.
TEST(TessarEQTest, SetupWithoutResetKeepsTheValues) {
  for (const bool oversample : {false, true}) {
    auto eq = TessarEQ({{EQ::kLowActive, 1}, {EQ::kLowGain, 12}, {EQ::kOversample, oversample ? 1.0f : 0.0f}});
    const double before = MeasuredGaindB(*eq, 40.0, kRate44k1);
    // Makes sure the shelf is really lifting 40 Hz. Without it, a shelf at its default 0 dB both
    // before and after Setup would pass unnoticed.
    EXPECT_GT(before, 10.0);
    // The same equaliser goes through both setups in turn, first at its current rate and then at a
    // new one, so the values have to survive twice.
    for (const double rate : {kRate44k1, 96000.0}) {
      bool reset = false;
      eq->Setup(rate, reset);
      EXPECT_NEAR(MeasuredGaindB(*eq, 40.0, rate, 16384), before, 0.05) << oversample << " " << rate;
    }
  }
}

// The meter inside keeps its own settings: its level falls 20 dB per 500 ms
// after a block that carried values; "Clip Reset" comes from the block.
TEST(TessarEQTest, MeterKeepsItsOwnSettings) {
  const std::initializer_list<std::pair<int, float>> changes = {
      {EQ::kNonLinear, 50}, {EQ::kLowActive, 1}, {EQ::kHighActive, 1}};
  auto eq = TessarEQ(changes);
  const CDynamicParamsVariations values = Values(*eq, changes);
  ProcessBlock(*eq, Constant(1024, 0.5f), &values);
  eq->UpdateOutputs();
  // A constant 0.5 is 20 * log10(0.5) = -6.02 dB.
  EXPECT_NEAR(eq->GetOutputParamsValues().GetValue(EQ::kLevel), -6.02f, 0.05f);
  ProcessBlock(*eq, Constant(static_cast<int>(kRate44k1 * 0.05), 0.0f));
  eq->UpdateOutputs();
  // 50 ms of silence at 20 dB per 500 ms takes 2 dB off: -6.02 becomes -8.02.
  EXPECT_NEAR(eq->GetOutputParamsValues().GetValue(EQ::kLevel), -8.02f, 0.05f);

  ProcessBlock(*eq, Constant(64, 2.0f));
  eq->UpdateOutputs();
  // The limiter is off by default, so the 2.0 reaches the meter above full scale and sets the
  // indicator.
  EXPECT_EQ(eq->GetOutputParamsValues().GetValue(EQ::kClip), 1.0f);
  ProcessBlock(*eq, Constant(64, 0.1f), &values);
  eq->UpdateOutputs();
  // The quiet block carried "Clip Reset" at 0: the indicator stays set until a block asks for the
  // reset, whatever the level does meanwhile.
  EXPECT_EQ(eq->GetOutputParamsValues().GetValue(EQ::kClip), 1.0f);
  const CDynamicParamsVariations reset = Values(*eq, {{EQ::kNonLinear, 50}, {EQ::kLowActive, 1},
                                                      {EQ::kHighActive, 1}, {EQ::kClipReset, 1}});
  ProcessBlock(*eq, Constant(64, 0.1f), &reset);
  eq->UpdateOutputs();
  EXPECT_EQ(eq->GetOutputParamsValues().GetValue(EQ::kClip), 0.0f);
}

// Design frequencies beyond half the rate (20 kHz at 32 kHz) stay stable.
TEST(TessarEQTest, FrequenciesAboveHalfTheRateStayStable) {
  // Half of this rate is 16 kHz, so the 20 kHz settings lie above it and the 16 kHz band exactly
  // on it.
  const double rate = 32000.0;
  const std::vector<std::vector<std::pair<int, float>>> cases = {
      {{EQ::kHighActive, 1}, {EQ::kHighFreq, 20000}, {EQ::kHighGain, 12}},
      {{EQ::kHighActive, 1}, {EQ::kHighFreq, 20000}, {EQ::kHighCut, 1}},
      {{Band(5, EQ::kBandActive), 1}, {Band(5, EQ::kBandFrequency), 20000}, {Band(5, EQ::kBandGain), 12},
       {Band(5, EQ::kBandWidth), 0.01f}},
      {{EQ::kLowActive, 1}, {EQ::kLowFreq, 10000}, {EQ::kLowGain, -20}, {Band(1, EQ::kBandActive), 1},
       {Band(1, EQ::kBandFrequency), 16000}, {Band(1, EQ::kBandGain), 40}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    auto eq = std::make_unique<CTessarEQ>();
    Prepare(*eq, rate);
    CParamsValues values = Defaults(*eq);
    for (const auto& [index, value] : cases[c])
      values.SetValue(index, value);
    eq->SetParams(values);
    const std::vector<float> out = ProcessBlock(*eq, Noise(static_cast<int>(rate)));
    // The largest gain used, 40 dB, is a factor of 100, so 1000 leaves room for honest peaks while
    // a diverging filter soon passes it over a second of noise. The comparison is also false for
    // NaN, so that fails as well.
    for (const float v : out)
      ASSERT_LT(std::fabs(v), 1000.0f) << "case " << c;
  }
}

TEST(TessarEQTest, CloneContinuesTheSameWay) {
  const std::initializer_list<std::pair<int, float>> changes = {
      {EQ::kOversample, 1}, {EQ::kLimiter, 1},          {EQ::kNonLinear, 40},
      {EQ::kLowActive, 1},  {EQ::kLowCut, 1},           {Band(2, EQ::kBandActive), 1},
      {Band(2, EQ::kBandGain), 9}, {EQ::kHighActive, 1}, {EQ::kPre, 6}};
  auto eq = TessarEQ(changes);
  ProcessBlock(*eq, Noise(1000));
  // A band switched off just before the copy: the copy fades it out too.
  CParamsValues values = Defaults(*eq, changes);
  values.SetValue(Band(2, EQ::kBandActive), 0.0f);
  eq->SetParams(values);
  // No block runs between SetParams and the copy, so the band's fade-out is still entirely ahead
  // for both.
  const std::unique_ptr<IFilter> clone(eq->Clone());
  const std::vector<float> input = Noise(3000);
  // 3000 samples cover the 2646 of the fade and some of the settled state after it. Exact equality
  // means that filter histories, fade positions and limiter state all have to be copied.
  EXPECT_EQ(ProcessBlock(*eq, input), ProcessBlock(*clone, input));
  eq->UpdateOutputs();
  clone->UpdateOutputs();
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(Curve(*clone, i, 1000.0f), Curve(*eq, i, 1000.0f)) << i;
}

TEST(TessarEQTest, FreeBuffersKeepsItWorking) {
  const std::initializer_list<std::pair<int, float>> changes = {{EQ::kOversample, 1}, {EQ::kLimiter, 1}};
  auto eq = TessarEQ(changes);
  // The twin gets the same settings and input but keeps its buffers, which makes it the reference
  // for what should come out.
  auto twin = TessarEQ(changes);
  const std::vector<float> input = Noise(2048);
  ProcessBlock(*eq, input);
  ProcessBlock(*twin, input);
  eq->FreeBuffers();
  // The first block is still in the filters, the oversampling and the limiter at this point. A
  // match sample for sample shows that freeing the buffers changed nothing the next block depends
  // on.
  EXPECT_EQ(ProcessBlock(*eq, input), ProcessBlock(*twin, input));
}

TEST(TessarEQTest, LimiterKeepsTheOutputAtFullScale) {
  auto eq = TessarEQ({{EQ::kLimiter, 1}, {EQ::kPre, 12}});
  const std::vector<float> out = ProcessBlock(*eq, Noise(8192));
  // 12 dB of "Pre" is a gain of about 4, so the limiter has real work to do here; the small margin
  // allows for single-precision rounding.
  for (const float v : out)
    ASSERT_LE(std::fabs(v), 1.0f + 1e-6f);
  eq->UpdateOutputs();
  // The reduction is reported in dB as a negative number. Without this check an output that was
  // merely quiet would pass too.
  EXPECT_LT(eq->GetOutputParamsValues().GetValue(EQ::kLimiterGain), -3.0f);
}

// --- Stereo and mid/side forms ---

TEST(TessarEQTest, StereoAndMidSideDescribe) {
  CStereoTessarEQ stereo;
  EXPECT_STREQ(stereo.GetProductInfo().GetName(), "Stereo Tessar'EQ");
  EXPECT_STREQ(stereo.GetProductInfo().GetVersion(), "3.0");
  EXPECT_STREQ(stereo.GetProductInfo().GetComment(), "Stereo Tessaric Equalizer");
  EXPECT_STREQ(stereo.GetProductInfo().GetCopyright(), kMakerLegalNotice);
  CWideningTessarEQ wide;
  EXPECT_STREQ(wide.GetProductInfo().GetName(), "Widening Tessar'EQ");
  EXPECT_STREQ(wide.GetProductInfo().GetVersion(), "1");
  EXPECT_STREQ(wide.GetProductInfo().GetComment(), "Mid/Side Tessaric Equalizer");

  const IConstParamsInfo& stereoParams = std::as_const(stereo).GetInputParamsInfo();
  // The 35 mono parameters twice: index i for the left side and 35 + i for the right. The mid/side
  // form has "Center" in front, which moves both halves up by one, so its second half starts at
  // 36.
  ASSERT_EQ(stereoParams.GetCount(), 70);
  EXPECT_STREQ(stereoParams.GetAt(0)->GetName(), "Limiter (L)");
  EXPECT_STREQ(stereoParams.GetAt(35)->GetName(), "Limiter (R)");
  EXPECT_STREQ(stereoParams.GetAt(69)->GetName(), "Post (R)");
  const IConstParamsInfo& wideParams = std::as_const(wide).GetInputParamsInfo();
  ASSERT_EQ(wideParams.GetCount(), 71);
  EXPECT_STREQ(wideParams.GetAt(0)->GetName(), "Center");
  EXPECT_STREQ(wideParams.GetAt(1)->GetName(), "Limiter (M)");
  EXPECT_STREQ(wideParams.GetAt(70)->GetName(), "Post (S)");
  EXPECT_EQ(stereo.GetOutputParamsValues().GetCount(), 6);
  EXPECT_EQ(stereo.GetOutputCurves().GetCount(), 18);
  EXPECT_EQ(wide.GetOutputCurves().GetCount(), 18);
  EXPECT_EQ(stereo.GetProcessInfo().GetInputsInfo().GetCount(), 2);
  EXPECT_EQ(wide.GetProcessInfo().GetOutputsInfo().GetCount(), 2);

  // "Flat": the defaults, the mono ones twice, "Center" 0 first.
  const CTessarEQ mono;
  const IConstParamsValues& monoFlat = mono.GetLegacyPresets().GetAt(0).GetValues();
  for (const IFilter* form : {static_cast<const IFilter*>(&stereo), static_cast<const IFilter*>(&wide)}) {
    const std::unique_ptr<IFilter> clone(form->Clone());
    // Checks the clone along with the original, since a clone has to carry the doubled preset as
    // well.
    for (const IFilter* filter : {form, static_cast<const IFilter*>(clone.get())}) {
      const ILegacyPresets& presets = filter->GetLegacyPresets();
      ASSERT_EQ(presets.GetCount(), 1);
      EXPECT_STREQ(presets.GetAt(0).GetName(), "Flat");
      const IConstParamsValues& values = presets.GetAt(0).GetValues();
      // 0 for the stereo form and 1 for the mid/side form, whose extra value is "Center". The
      // assertion that follows guards the indexing further down.
      const int offset = values.GetCount() - 70;
      ASSERT_EQ(values.GetCount(), form == &stereo ? 70 : 71);
      if (offset == 1) {
        EXPECT_EQ(values.GetValue(0), 0.0f);
      }
      for (int i = 0; i < 70; ++i)
        EXPECT_EQ(values.GetValue(offset + i), monoFlat.GetValue(i % 35)) << i;
    }
  }
}

// Mid/side around any centre with flat inner equalisers gives the input back.
TEST(TessarEQTest, MidSideIsTransparentWhenFlat) {
  const std::vector<float> left = Noise(2048);
  // The right channel is the left one reversed. Equal channels would leave the side signal empty
  // and prove nothing about it.
  const std::vector<float> right(left.rbegin(), left.rend());
  for (const float center : {0.0f, 50.0f, -30.0f}) {
    CWideningTessarEQ eq;
    Prepare(eq, kRate44k1);
    CParamsValues values = Defaults(eq, {{0, center}});
    eq.SetParams(values);
    ProcessStereo(eq, Constant(static_cast<int>(kRate44k1 * 0.07), 0.0f), Constant(static_cast<int>(kRate44k1 * 0.07), 0.0f));
    const auto [l, r] = ProcessStereo(eq, left, right);
    for (size_t i = 0; i < left.size(); ++i) {
      // Not exact as in the mono test: going to mid and side and back adds and subtracts samples,
      // which costs a little rounding.
      ASSERT_NEAR(l[i], left[i], 2e-6f) << center << " " << i;
      ASSERT_NEAR(r[i], right[i], 2e-6f) << center << " " << i;
    }
  }
}

// A stereo block without variations leaves both equalisers as they are; the
// sides are independent.
TEST(TessarEQTest, StereoSides) {
  CStereoTessarEQ eq;
  Prepare(eq, kRate44k1);
  // Indexes without an offset address the left equaliser; the right one keeps its defaults.
  CParamsValues values = Defaults(eq, {{EQ::kLowActive, 1}, {EQ::kLowGain, 12}});
  eq.SetParams(values);
  const std::vector<float> input = Noise(static_cast<int>(kRate44k1 * 0.1));
  // 100 ms outlasts the section fades. UpdateOutputs then has to come before the flags are
  // cleared, so that changes from the new values are not taken for effects of the second block.
  ProcessStereo(eq, input, input);
  eq.UpdateOutputs();
  ClearCurveFlags(eq);
  const auto [left, right] = ProcessStereo(eq, input, input);
  eq.UpdateOutputs();
  for (int i = 0; i < eq.GetOutputCurvesDirty().GetCount(); ++i)
    EXPECT_FALSE(eq.GetOutputCurvesDirty().GetAt(i)->IsDirty()) << i;
  EXPECT_NEAR(Curve(eq, EQ::kLowCurve, 20.0f), 12.0f, 0.1f);
  // The right side's curves follow the nine of the left, so this is its low curve, flat because
  // its shelf was never changed.
  EXPECT_NEAR(Curve(eq, 9 + EQ::kLowCurve, 20.0f), 0.0f, 1e-3f);
  // The right side passes its input bit for bit while the left, given the same input, must differ;
  // shared settings or state would break one of the two.
  EXPECT_EQ(right, input);
  EXPECT_NE(left, input);
}

} // namespace
