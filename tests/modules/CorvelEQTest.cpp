/*
 * Checks a three-band equaliser, made of a low shelf, a peak and a high shelf behind a pre-gain,
 * and the stereo and mid/side filters that hold two sets of its parameters. Parameters go in
 * through SetParams or as ramps within a block, and the results are read from the member filters'
 * coefficients, from the response curves and from processed audio. Expected coefficients come from
 * standalone filters set to the corner a band should have, so the tests pin where bands are placed
 * and not the design formulas. Curves are read after UpdateOutputs, which brings them and their
 * dirty flags up to date. Later tests cover what must survive a setup, a clone or an empty block.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ModuleTestSupport.h"
#include "dsp/MakerInfo.h"
#include "modules/CorvelEQ.h"

namespace {

using namespace Orrin::Audio::DSP;
using Orrin::DataModel::Objects::kParamTypeContinuous;
using OrrinTest::Constant;
using OrrinTest::CTestChannels;
using OrrinTest::MeasuredGaindB;
using OrrinTest::Noise;
using OrrinTest::Prepare;
using OrrinTest::ProcessBlock;
using OrrinTest::ProcessStereo;
using OrrinTest::SetParams;
using OrrinTest::Variations;
using PluginsFilters::CCorvelEQ;
using PluginsFilters::CStereoCorvelEQ;
using PluginsFilters::CWideningCorvelEQ;

using OrrinTest::kRate44k1;

// Values are in parameter order: pre-gain, centre frequency, bandwidth in octaves, then the low,
// mid and high gains. UpdateOutputs comes last so that callers can read the curves at once.
std::unique_ptr<CCorvelEQ> Equaliser(std::initializer_list<float> values, double rate = kRate44k1) {
  auto eq = std::make_unique<CCorvelEQ>();
  Prepare(*eq, rate);
  SetParams(*eq, values);
  eq->UpdateOutputs();
  return eq;
}

// The coefficients a member filter of the given type has for the values.
template <class F>
Algorithm::CBiquadCoefficients Designed(std::initializer_list<float> values, double rate = kRate44k1) {
  // The reference takes the same route as a band inside the equaliser, setup followed by float
  // parameters, so its rounding matches and a tolerance of 1e-12 can hold.
  F filter;
  Prepare(filter, rate);
  SetParams(filter, values);
  return filter.GetCoefficients();
}

// The default tolerance suits corners set directly. Tests that reach a corner through a ramp pass
// a wider one, since adding float steps leaves a small error.
void ExpectCoefficients(const Algorithm::CBiquadCoefficients& actual, const Algorithm::CBiquadCoefficients& expected,
                        double tolerance = 1e-12) {
  EXPECT_NEAR(actual.b0, expected.b0, tolerance);
  EXPECT_NEAR(actual.b1, expected.b1, tolerance);
  EXPECT_NEAR(actual.b2, expected.b2, tolerance);
  EXPECT_NEAR(actual.c1, expected.c1, tolerance);
  EXPECT_NEAR(actual.c2, expected.c2, tolerance);
}

using OrrinTest::Curve;

TEST(CorvelEQTest, Describes) {
  CCorvelEQ eq;
  EXPECT_STREQ(eq.GetProductInfo().GetName(), "CorvelEQ");
  EXPECT_STREQ(eq.GetProductInfo().GetVersion(), "3.0");
  EXPECT_STREQ(eq.GetProductInfo().GetComment(), "");
  EXPECT_STREQ(eq.GetProductInfo().GetCopyright(), kMakerLegalNotice);
  EXPECT_EQ(eq.GetProcessInfo().GetInputsInfo().GetCount(), 1);
  EXPECT_EQ(eq.GetProcessInfo().GetOutputsInfo().GetCount(), 1);

  const IConstParamsInfo& params = std::as_const(eq).GetInputParamsInfo();
  // Each row gives name, type, minimum, maximum, default and unit, then a sample value and the
  // text it should be shown as: 459.6 Hz reads "460", and gains carry a sign, also at zero.
  OrrinTest::ExpectParams(params, {
                                      {"Gain", kParamTypeContinuous, -40, 40, 0, "dB", 6, "+6"},
                                      {"Frequency", kParamTypeContinuous, 20, 22000, 650, "Hz", 459.6f, "460"},
                                      {"Bandwidth", kParamTypeContinuous, 0.01f, 5, 1, "Oct", 1.5f, "1.50"},
                                      {"Low", kParamTypeContinuous, -40, 40, 0, "dB", -3, "-3"},
                                      {"Mid", kParamTypeContinuous, -40, 40, 0, "dB", 0, "+0"},
                                      {"High", kParamTypeContinuous, -40, 40, 0, "dB", 40, "+40"},
                                  });
  EXPECT_STREQ(params.GetAt(0)->GetComment(), "Pre-gain");
  EXPECT_STREQ(params.GetAt(1)->GetComment(), "");

  struct CCurveRow {
    const char* name;
    const char* y;
    float min, max, defaultValue;
    const char* unit;
  };
  // Curve 0 is linear and curve 1 shows the same range in decibels: 0.01 to 100 is -40 to 40 dB.
  // The row order is the curve index that the dirty flag test relies on.
  const CCurveRow curves[] = {{"Frequency Response (Gain)", "Gain", 0.01f, 100, 1, ""},
                              {"Frequency Response (Gain dB)", "Gain", -40, 40, 0, "dB"},
                              {"Low Frequency Response (Gain dB)", "Gain", -40, 40, 0, "dB"},
                              {"Mid Frequency Response (Gain dB)", "Gain", -40, 40, 0, "dB"},
                              {"High Frequency Response (Gain dB)", "Gain", -40, 40, 0, "dB"},
                              {"Frequency Response (Phase)", "Phase", 0, 1, 0, ""}};
  const IConstCurvesInfo& infos = std::as_const(eq).GetOutputCurvesInfo();
  // The infos, the curves and their dirty flags are parallel lists, so a curve added to one must
  // be added to the others. ASSERT stops the test before the loop could read past a shorter list.
  ASSERT_EQ(infos.GetCount(), 6);
  ASSERT_EQ(eq.GetOutputCurves().GetCount(), 6);
  ASSERT_EQ(eq.GetOutputCurvesDirty().GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const auto& info = *infos.GetAt(i);
    SCOPED_TRACE(curves[i].name);
    EXPECT_STREQ(info.GetName(), curves[i].name);
    EXPECT_STREQ(info.GetXInfo().GetName(), "Frequency");
    EXPECT_EQ(info.GetXInfo().GetMin(), 20.0f);
    EXPECT_EQ(info.GetXInfo().GetMax(), 22000.0f);
    EXPECT_EQ(info.GetXInfo().GetDefault(), 20.0f);
    EXPECT_STREQ(info.GetXInfo().GetUnit(), "Hz");
    EXPECT_STREQ(info.GetYInfo().GetName(), curves[i].y);
    EXPECT_EQ(info.GetYInfo().GetMin(), curves[i].min);
    EXPECT_EQ(info.GetYInfo().GetMax(), curves[i].max);
    EXPECT_EQ(info.GetYInfo().GetDefault(), curves[i].defaultValue);
    EXPECT_STREQ(info.GetYInfo().GetUnit(), curves[i].unit);
  }
}

// The factory presets, as published.
const std::vector<std::pair<const char*, std::vector<float>>> kPresets = {
    {"Guitar Speaker", {0, 876, 5, -6, 6, -40}},
    {"High Pass", {-40, 200, 1.71f, -40, -40, 40}},
    {"Low Pass", {-40, 6000, 3.75f, 40, -40, -40}},
    {"Metal", {0, 2400, 5, 5, -3, 4}},
    {"Mid Cut", {0, 748, 0.41f, 0, -40, 0}},
    {"Mid Cut 2", {0, 748, 0.21f, 0, -40, 0}},
    {"Mid Guitar", {0, 286, 2.36f, -40, 18, 6}},
    {"Old Speaker", {-4, 925, 4.35f, -40, 15, -28}},
    {"Resonator Filter", {-14, 472, 1.31f, 9, 23, -17}},
    {"Snare Mid", {0, 500, 1, -9, 12, 0}},
    {"Ultra Bass", {0, 280, 5, 15, 0, 0}},
};

// Checks a preset list against kPresets, with each row's six values expected repeat times in
// succession: once for the mono filter, twice for the stereo one, whose two sides share the same
// settings.
void ExpectPresets(const ILegacyPresets& presets, int repeat) {
  ASSERT_EQ(presets.GetCount(), static_cast<int>(kPresets.size()));
  EXPECT_EQ(presets.GetValuesCount(), presets.GetCount());
  for (int p = 0; p < presets.GetCount(); ++p) {
    const ILegacyPreset& preset = presets.GetAt(p);
    const auto& [name, values] = kPresets[static_cast<size_t>(p)];
    EXPECT_STREQ(preset.GetName(), name);
    EXPECT_EQ(preset.GetType(), ILegacyPreset::kValues);
    ASSERT_EQ(preset.GetValues().GetCount(), 6 * repeat) << name;
    // The modulo wraps into the second side: with 12 values, index 7 compares with entry 1, the
    // frequency.
    for (int i = 0; i < 6 * repeat; ++i)
      EXPECT_EQ(preset.GetValues().GetValue(i), values[static_cast<size_t>(i % 6)]) << name << " " << i;
  }
}

TEST(CorvelEQTest, FactoryPresets) {
  CCorvelEQ eq;
  ExpectPresets(eq.GetLegacyPresets(), 1);
}

// Centre 650 Hz, one octave: shelves half an octave below and above.
TEST(CorvelEQTest, PlacesTheBandsAroundTheCentre) {
  const auto eq = Equaliser({3, 650, 1, 6, -4, 9});
  // Half an octave below 650 Hz is 650 x 2^(-1/2), about 459.6 Hz. The corner is computed in
  // double and narrowed once, because filter parameters are floats.
  ExpectCoefficients(eq->GetLowShelf().GetCoefficients(),
                     Designed<Filters::CLowShelfFilter>({static_cast<float>(650.0 * std::sqrt(0.5)), 6}));
  // The peak takes the centre and the full bandwidth unchanged; the shelves get their corners from
  // these two values.
  ExpectCoefficients(eq->GetPeak().GetCoefficients(), Designed<Filters::CPeakFilter>({650, 1, -4}));
  ExpectCoefficients(eq->GetHighShelf().GetCoefficients(),
                     Designed<Filters::CHighShelfFilter>({static_cast<float>(650.0 * std::sqrt(2.0)), 9}));
  EXPECT_NEAR(650.0 * std::sqrt(0.5), 459.6, 0.05);
  EXPECT_NEAR(650.0 * std::sqrt(2.0), 919.2, 0.05);
  // The pre-gain is the first factor of curve 0.
  EXPECT_NEAR(Curve(*eq, CCorvelEQ::kResponsedBCurve, 650.0f),
              3.0f + Curve(*eq, CCorvelEQ::kLowCurve, 650.0f) + Curve(*eq, CCorvelEQ::kMidCurve, 650.0f) +
                  Curve(*eq, CCorvelEQ::kHighCurve, 650.0f),
              1e-3);
}

TEST(CorvelEQTest, HighShelfAboveHalfTheRateSitsBelowIt) {
  // Two octaves around 20000 Hz would put the high shelf at 20000 x 2 = 40000 Hz, beyond half the
  // rate at 22050. It is expected 20 Hz below that limit, at 22030; a corner reached by a ramp is
  // held 50 Hz below instead, as ShelfCornersRampToTheBlockEnd checks.
  const auto eq = Equaliser({0, 20000, 2, 0, 0, 6});
  ExpectCoefficients(eq->GetHighShelf().GetCoefficients(), Designed<Filters::CHighShelfFilter>({22030, 6}));
  // Just below half the rate it is placed where it falls.
  const auto below = Equaliser({0, 15000, 1, 0, 0, 6});
  ExpectCoefficients(below->GetHighShelf().GetCoefficients(),
                     Designed<Filters::CHighShelfFilter>({static_cast<float>(15000.0 * std::sqrt(2.0)), 6}));
}

TEST(CorvelEQTest, FlatAtZeroGains) {
  const auto eq = Equaliser({0, 650, 1, 0, 0, 0});
  for (const float f : {20.0f, 100.0f, 650.0f, 1000.0f, 5000.0f, 20000.0f}) {
    EXPECT_NEAR(Curve(*eq, CCorvelEQ::kResponseCurve, f), 1.0f, 1e-6f) << f;
    EXPECT_NEAR(Curve(*eq, CCorvelEQ::kResponsedBCurve, f), 0.0f, 1e-5f) << f;
  }
  // Noise reaches all frequencies at once, so this also catches a band that is flat in its curve
  // but not in the audio path.
  const std::vector<float> input = Noise(4096);
  const std::vector<float> output = ProcessBlock(*eq, input);
  for (size_t i = 0; i < input.size(); ++i)
    ASSERT_NEAR(output[i], input[i], 1e-5f) << i;
}

// The measured gain of a sine follows curve 1 (the pre-gain included).
TEST(CorvelEQTest, MeasuredGainFollowsTheCurve) {
  for (const auto& [name, values] : kPresets) {
    // A new equaliser for each preset keeps the filter memory of one preset out of the next
    // measurement.
    auto eq = std::make_unique<CCorvelEQ>();
    Prepare(*eq, kRate44k1);
    // The presets are vectors, so the value object is built from a count and a pointer; each row
    // must hold six entries.
    eq->SetParams(CParamsValues(6, values.data()));
    eq->UpdateOutputs();
    for (const double f : {100.0, 1000.0, 8000.0}) {
      const float curve = Curve(*eq, CCorvelEQ::kResponsedBCurve, static_cast<float>(f));
      if (curve < -70.0f)
        continue; // beyond what a float sine measures well
      EXPECT_NEAR(MeasuredGaindB(*eq, f, kRate44k1), curve, 0.05) << name << " at " << f << " Hz";
    }
  }
}

TEST(CorvelEQTest, HighPassPresetCutsTheLowEnd) {
  const auto eq = Equaliser({-40, 200, 1.71f, -40, -40, 40});
  // At 15 kHz the pre-gain of -40 dB and the high shelf of +40 dB cancel to about 0 dB. This is
  // how the preset passes the highs although its pre-gain is far down.
  EXPECT_NEAR(Curve(*eq, CCorvelEQ::kResponsedBCurve, 15000.0f), 0.0f, 1.0f);
  // At 50 Hz, below the low shelf corner near 111 Hz, the pre-gain and the low shelf add up to
  // almost -80 dB.
  EXPECT_LT(Curve(*eq, CCorvelEQ::kResponsedBCurve, 50.0f), -75.0f);
  EXPECT_NEAR(Curve(*eq, CCorvelEQ::kLowCurve, 20.0f), -40.0f, 0.5f);
  EXPECT_NEAR(Curve(*eq, CCorvelEQ::kHighCurve, 20000.0f), 40.0f, 0.5f);
}

// A change of one band marks that band's curve, the overall ones and the
// phase; the others stay clean.
TEST(CorvelEQTest, MarksTheCurvesThatChanged) {
  auto eq = Equaliser({0, 650, 1, 0, 0, 0});
  IDirtyFlags& flags = eq->GetOutputCurvesDirty();
  // The flags are cleared first, so that a flag found set later can come from nothing but the next
  // update.
  for (int i = 0; i < flags.GetCount(); ++i)
    flags.GetAt(i)->ClearDirty();
  // The fifth value, the mid gain, is the one that differs.
  SetParams(*eq, {0, 650, 1, 0, 5, 0});
  eq->UpdateOutputs();
  // In curve order: linear, dB, low, mid, high, phase. The low and high entries stay false because
  // their bands were not redesigned.
  const bool expected[] = {true, true, false, true, false, true};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(flags.GetAt(i)->IsDirty(), expected[i]) << i;

  for (int i = 0; i < flags.GetCount(); ++i)
    flags.GetAt(i)->ClearDirty();
  // A pre-gain change moves only the overall curves.
  SetParams(*eq, {2, 650, 1, 0, 5, 0});
  eq->UpdateOutputs();
  // The phase flag stays clear here: a pre-gain is a positive real factor and turns no phase.
  const bool gainOnly[] = {true, true, false, false, false, false};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(flags.GetAt(i)->IsDirty(), gainOnly[i]) << i;

  // No change, no update.
  for (int i = 0; i < flags.GetCount(); ++i)
    flags.GetAt(i)->ClearDirty();
  // The values are the same as at the last update, so a redraw must not be asked for.
  eq->UpdateOutputs();
  for (int i = 0; i < 6; ++i)
    EXPECT_FALSE(flags.GetAt(i)->IsDirty()) << i;
}

// Within a block the shelf corners move linearly to where the block's end
// puts them; the low shelf stops at 10 Hz, the high shelf 50 Hz below half
// the rate.
TEST(CorvelEQTest, ShelfCornersRampToTheBlockEnd) {
  struct CCase {
    float centre0, centre1, bandwidth0, bandwidth1;
    double lowEnd, highEnd;
  };
  const int n = 512;
  // The cases move the centre alone, the bandwidth alone, then run into each limit. In the third
  // the low corner would be 20 x 2^(-2.5), about 3.5 Hz, and is held at 10. In the fourth the high
  // corner would be 40000 Hz and is held at 22000.
  const CCase cases[] = {
      {650, 1300, 1, 1, 1300 * std::sqrt(0.5), 1300 * std::sqrt(2.0)},
      {650, 650, 1, 3, 650 * std::pow(2.0, -1.5), 650 * std::pow(2.0, 1.5)},
      {100, 20, 1, 5, 10.0, 20 * std::pow(2.0, 2.5)},
      {650, 20000, 1, 2, 20000 * 0.5, 22050.0 - 50.0},
  };
  for (const CCase& c : cases) {
    auto eq = Equaliser({0, c.centre0, c.bandwidth0, 6, 0, 6});
    // The second row is the change per sample, so the total is divided by the block length: 650 to
    // 1300 Hz over 512 samples is a step of about 1.27 Hz.
    const auto variations = Variations({{0, c.centre0, c.bandwidth0, 6, 0, 6},
                                        {0, (c.centre1 - c.centre0) / n, (c.bandwidth1 - c.bandwidth0) / n, 0, 0, 0}});
    ProcessBlock(*eq, Noise(n), &variations);
    // The last design of the block is that of its end.
    ExpectCoefficients(eq->GetLowShelf().GetCoefficients(),
                       Designed<Filters::CLowShelfFilter>({static_cast<float>(c.lowEnd), 6}), 1e-4);
    // After the block the filter must hold the design for the end corner, not one for a corner
    // short of it. The tolerance of 1e-4 leaves room for the summed float steps.
    ExpectCoefficients(eq->GetHighShelf().GetCoefficients(),
                       Designed<Filters::CHighShelfFilter>({static_cast<float>(c.highEnd), 6}), 1e-4);
  }
}

// A block of no samples with ramps divides nothing by its length.
TEST(CorvelEQTest, EmptyBlockDoesNoRampArithmetic) {
  auto eq = Equaliser({0, 650, 1, 6, 0, 6});
  // Both centre and bandwidth have a step, so the equaliser sees a ramp even though there is no
  // sample to spread it over.
  const auto variations = Variations({{0, 650, 1, 6, 0, 6}, {0, 1, 0.001f, 0, 0, 0}});
  CTestChannels in(1, 0), out(1, 0);
  // Floating-point exception flags stay set until cleared, so leftovers from the setup would make
  // the check below fail.
  std::feclearexcept(FE_ALL_EXCEPT);
  eq->Process(OrrinTest::Block(in, out, 0, &variations));
  // A nonzero number divided by 0 raises FE_DIVBYZERO and 0 / 0 raises FE_INVALID; both are
  // checked because a corner difference may be zero or not.
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
  // The next block ramps from where the values are.
  const std::vector<float> output = ProcessBlock(*eq, Noise(256), &variations);
  for (const float v : output)
    ASSERT_TRUE(std::isfinite(v));
}

// Set up without the defaults, the equaliser keeps its values, also those it
// was given before it knew its rate, and designs them for the new rate.
TEST(CorvelEQTest, SetupWithoutResetKeepsTheValues) {
  // The first pass gives the values before any setup, the second after one at 96 kHz. Both must
  // end with the same design for 44.1 kHz. In this the equaliser differs from the limiter and the
  // compressor, which ignore values given before setup.
  for (const bool setUpBefore : {false, true}) {
    CCorvelEQ eq;
    if (setUpBefore)
      Prepare(eq, 96000.0);
    SetParams(eq, {-6, 1000, 1, 12, 0, 0});
    // False asks Setup not to load the defaults, which would replace the values just given.
    bool reset = false;
    eq.Setup(kRate44k1, reset);
    ExpectCoefficients(eq.GetLowShelf().GetCoefficients(),
                       Designed<Filters::CLowShelfFilter>({static_cast<float>(1000.0 * std::sqrt(0.5)), 12}));
    // 100 Hz lies well below the low shelf corner at 707 Hz, so the shelf gives nearly its full 12
    // dB and the pre-gain takes off 6.
    EXPECT_NEAR(MeasuredGaindB(eq, 100.0, kRate44k1), 6.0, 0.3) << setUpBefore;
  }
}

TEST(CorvelEQTest, RampsAreKeptForTheNextSetup) {
  auto eq = Equaliser({0, 650, 1, 0, 0, 0});
  const int n = 400;
  // Over 400 samples the pre-gain climbs to 400 x 0.01 = 4 dB, the centre to 650 + 400 = 1050 Hz
  // and the low gain to 400 x 0.02 = 8 dB.
  const auto variations = Variations({{0, 650, 1, 0, 0, 0}, {0.01f, 1, 0, 0.02f, 0, 0}});
  ProcessBlock(*eq, Noise(n), &variations);
  bool reset = false;
  // Setup designs the filters again from the stored values. If a ramp moved just the running
  // coefficients, this call would bring back the corner for 650 Hz and a flat shelf.
  eq->Setup(kRate44k1, reset);
  ExpectCoefficients(eq->GetLowShelf().GetCoefficients(),
                     Designed<Filters::CLowShelfFilter>({static_cast<float>(1050.0 * std::sqrt(0.5)), 8}), 1e-6);
  // At 20 kHz the low shelf no longer acts and the other bands are at 0 dB, so what remains is the
  // ramped pre-gain of 4 dB.
  EXPECT_NEAR(Curve(*eq, CCorvelEQ::kResponsedBCurve, 20000.0f), 4.0f, 0.05f);
}

TEST(CorvelEQTest, CloneContinuesTheSameWay) {
  auto eq = Equaliser({2, 800, 2, 6, -6, 3});
  // The clone is taken in the middle of a signal, when the filters hold past samples. A copy of
  // the settings without that memory would give other output at first.
  ProcessBlock(*eq, Noise(300));
  const std::unique_ptr<IFilter> clone(eq->Clone());
  const std::vector<float> input = Noise(700);
  EXPECT_EQ(ProcessBlock(*eq, input), ProcessBlock(*clone, input));
  clone->UpdateOutputs();
  EXPECT_EQ(Curve(*clone, CCorvelEQ::kResponsedBCurve, 800.0f), Curve(*eq, CCorvelEQ::kResponsedBCurve, 800.0f));
}

TEST(CorvelEQTest, SilenceRestsTheFilters) {
  auto eq = Equaliser({0, 650, 1, 12, 12, 12});
  // A constant level through three 12 dB boosts fills the filter memory, so that there is
  // something to clear.
  ProcessBlock(*eq, Constant(512, 0.5f));
  // The output is filled with 3 beforehand, so the zeros found after the call must have been
  // written by it.
  CTestChannels in(1, 64), out(1, 64, 3.0f);
  EXPECT_FALSE(eq->ProcessSilence(OrrinTest::Block(in, out, 64)));
  for (const float v : out[0])
    EXPECT_EQ(v, 0.0f);
  // From rest, silence in gives silence out.
  for (const float v : ProcessBlock(*eq, Constant(64, 0.0f)))
    EXPECT_EQ(v, 0.0f);
}

// --- Stereo and mid/side forms ---

TEST(CorvelEQTest, StereoDescribes) {
  CStereoCorvelEQ eq;
  EXPECT_STREQ(eq.GetProductInfo().GetName(), "Stereo CorvelEQ");
  EXPECT_STREQ(eq.GetProductInfo().GetVersion(), "1");
  EXPECT_STREQ(eq.GetProductInfo().GetComment(), "Stereo 3 Bands Equalizer");
  EXPECT_STREQ(eq.GetProductInfo().GetCopyright(), kMakerLegalNotice);
  EXPECT_EQ(eq.GetProcessInfo().GetInputsInfo().GetCount(), 2);
  const IConstParamsInfo& params = std::as_const(eq).GetInputParamsInfo();
  // Two sets of six parameters, the left side's first and then the right side's.
  ASSERT_EQ(params.GetCount(), 12);
  EXPECT_STREQ(params.GetAt(0)->GetName(), "Gain (L)");
  EXPECT_STREQ(params.GetAt(11)->GetName(), "High (R)");
  ExpectPresets(eq.GetLegacyPresets(), 2);
  // Cloning through the base interface must return the stereo filter with its own name and
  // presets.
  const std::unique_ptr<IFilter> clone(eq.Clone());
  EXPECT_STREQ(clone->GetProductInfo().GetName(), "Stereo CorvelEQ");
  EXPECT_EQ(clone->GetLegacyPresets().GetCount(), 11);
}

TEST(CorvelEQTest, StereoSidesAreIndependent) {
  CStereoCorvelEQ eq;
  Prepare(eq, kRate44k1);
  // The left side gets a 6 dB low shelf while the right stays flat. With the same noise in both,
  // the right output must match the input and the left must not, so a swap or leak between sides
  // shows up.
  SetParams(eq, {0, 650, 1, 6, 0, 0, 0, 650, 1, 0, 0, 0});
  const std::vector<float> input = Noise(2048);
  const auto [left, right] = ProcessStereo(eq, input, input);
  double difference = 0.0;
  for (size_t i = 0; i < input.size(); ++i) {
    difference = std::max(difference, static_cast<double>(std::fabs(left[i] - input[i])));
    ASSERT_NEAR(right[i], input[i], 1e-5f) << i;
  }
  // Without this bound the test would also pass if neither side did any filtering.
  EXPECT_GT(difference, 0.1);
}

TEST(CorvelEQTest, WideningDescribes) {
  CWideningCorvelEQ eq;
  EXPECT_STREQ(eq.GetProductInfo().GetName(), "Widening Corvel EQ");
  EXPECT_STREQ(eq.GetProductInfo().GetVersion(), "1");
  EXPECT_STREQ(eq.GetProductInfo().GetComment(), "Mid/Side 3 bands equalizer");
  const IConstParamsInfo& params = std::as_const(eq).GetInputParamsInfo();
  // One Center value, then six for mid and six for side. The preset rows below follow the same
  // order, so index 1 is the mid pre-gain and index 7 the side pre-gain.
  ASSERT_EQ(params.GetCount(), 13);
  EXPECT_STREQ(params.GetAt(0)->GetName(), "Center");
  EXPECT_STREQ(params.GetAt(1)->GetName(), "Gain (M)");
  EXPECT_STREQ(params.GetAt(12)->GetName(), "High (S)");

  const std::vector<std::pair<const char*, std::vector<float>>> presets = {
      {"Bass Removal", {0, 0, 200, 0.01f, -40, 0, 0, 0, 500, 1, 0, 0, 0}},
      {"Bass Removal 2", {0, -40, 280, 1.56f, -40, 40, 36, 0, 500, 1, 0, 0, 0}},
      {"Center Bass", {0, 0, 200, 1, 8, 0, 0, -40, 200, 1, -40, 40, 40}},
      {"Cymbals Stereo Boost", {0, 0, 200, 0.46f, 0, 0, 0, 0, 500, 1, 0, 0, 13}},
      {"Drums Stereo Enhancement", {0, 0, 1226, 2.06f, 4, 0, 0, 0, 500, 1, 0, 0, 10}},
      {"Female Vocal Remover", {0, -40, 1226, 2.06f, 38, -40, 40, 0, 500, 1, 0, 0, 0}},
      {"Center Guitar Remover", {0, -40, 977, 0.96f, 40, -40, 40, 0, 500, 1, 0, 0, 0}},
      {"Mid Enlarge", {0, 0, 587, 0.11f, 0, -40, 0, 0, 500, 5, 0, 7, 0}},
      {"Mono Bass Guitar to Stereo", {0.24f, 0, 500, 1, 0, 0, 0, 0, 500, 1, -40, 23, 7}},
      {"Widen Mono Guitar", {0.2f, 0, 500, 1, 7, -23, 7, 0, 500, 1, 0, 0, 0}},
      {"Mono Only", {0, 0, 500, 1, 0, 0, 0, -40, 500, 1, 0, 0, 0}},
      {"Stereo Only", {0, -40, 500, 1, 0, 0, 0, 0, 500, 1, 0, 0, 0}},
      {"Snare Drum Boost", {0, 0, 492, 0.46f, 0, 11, 0, 0, 500, 1, 0, 0, 0}},
      {"Snare Drum High Boost", {0, 0, 1226, 0.46f, 0, 11, 0, 0, 500, 1, 0, 0, 0}},
  };
  const ILegacyPresets& legacy = eq.GetLegacyPresets();
  ASSERT_EQ(legacy.GetCount(), static_cast<int>(presets.size()));
  for (int p = 0; p < legacy.GetCount(); ++p) {
    const auto& [name, values] = presets[static_cast<size_t>(p)];
    EXPECT_STREQ(legacy.GetAt(p).GetName(), name);
    ASSERT_EQ(legacy.GetAt(p).GetValues().GetCount(), 13) << name;
    for (int i = 0; i < 13; ++i)
      EXPECT_EQ(legacy.GetAt(p).GetValues().GetValue(i), values[static_cast<size_t>(i)]) << name << " " << i;
  }
  const std::unique_ptr<IFilter> clone(eq.Clone());
  EXPECT_STREQ(clone->GetProductInfo().GetName(), "Widening Corvel EQ");
}

// Looks a preset up by name and returns a copy of its values. An unknown name records a failure
// without ending the test and returns an empty vector, so the caller goes on with no values.
std::vector<float> Preset(const IFilter& filter, const char* name) {
  const ILegacyPresets& presets = filter.GetLegacyPresets();
  for (int p = 0; p < presets.GetCount(); ++p)
    if (std::string(presets.GetAt(p).GetName()) == name) {
      const IConstParamsValues& values = presets.GetAt(p).GetValues();
      std::vector<float> result(static_cast<size_t>(values.GetCount()));
      for (int i = 0; i < values.GetCount(); ++i)
        result[static_cast<size_t>(i)] = values.GetValue(i);
      return result;
    }
  ADD_FAILURE() << name;
  return {};
}

// Flat inner equalisers give the input back at any centre.
TEST(CorvelEQTest, WideningIsTransparentWhenFlat) {
  const std::vector<float> left = Noise(1024);
  // The reversed noise makes left and right differ, so both their sum and their difference carry
  // signal; equal channels would leave the side path untested.
  std::vector<float> right(left.rbegin(), left.rend());
  for (const float center : {0.0f, 50.0f, -100.0f, 100.0f}) {
    CWideningCorvelEQ eq;
    Prepare(eq, kRate44k1);
    SetParams(eq, {center, 0, 650, 1, 0, 0, 0, 0, 650, 1, 0, 0, 0});
    // Center is given in percent and kept as a fraction: -100 becomes -1. Whatever it does to the
    // signal must cancel out when both inner equalisers are flat.
    EXPECT_FLOAT_EQ(eq.GetCenter(), center * 0.01f);
    const auto [l, r] = ProcessStereo(eq, left, right);
    for (size_t i = 0; i < left.size(); ++i) {
      ASSERT_NEAR(l[i], left[i], 2e-6f) << center << " " << i;
      ASSERT_NEAR(r[i], right[i], 2e-6f) << center << " " << i;
    }
  }
}

TEST(CorvelEQTest, MonoAndStereoOnly) {
  struct CCase {
    const char* preset;
    float left, right;
  };
  // Each input holds just the part its preset turns down. Opposite channels are pure side and
  // equal channels pure mid, so the -40 dB pre-gain should leave a factor of 0.01 with the signs
  // kept.
  for (const CCase& c : {CCase{"Mono Only", 1.0f, -1.0f}, CCase{"Stereo Only", 1.0f, 1.0f}}) {
    CWideningCorvelEQ eq;
    Prepare(eq, kRate44k1);
    const std::vector<float> values = Preset(eq, c.preset);
    eq.SetParams(CParamsValues(static_cast<int>(values.size()), values.data()));
    const auto [l, r] = ProcessStereo(eq, Constant(4096, c.left), Constant(4096, c.right));
    // The last of 4096 samples is compared, long after any start-up effect of the filters has died
    // away.
    EXPECT_NEAR(l.back(), 0.01f * c.left, 1e-4f) << c.preset;
    EXPECT_NEAR(r.back(), 0.01f * c.right, 1e-4f) << c.preset;
  }
}

} // namespace
