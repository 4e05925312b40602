/*
 * Runs the biquad filters and the gain on sample blocks and compares the results with
 * coefficients, response curves or the input. The usual path is that Prepare gives a filter its
 * sample rate, SetParams or a ramp handed to ProcessBlock leads to a new design, and UpdateOutputs
 * then publishes that design to the curves. The order matters: a rate of 0 makes the peak filter
 * ignore parameters, and curves keep the old response until an update. CFixedBiquad leaves design
 * out, so that state handling shows in plain numbers. Elsewhere a second filter, set directly to
 * the expected values, serves as the reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>
#include <numbers>

#include "DspTestSupport.h"
#include "dsp/BiquadEqualizers.h"
#include "dsp/MakerInfo.h"

namespace {

using namespace Orrin::Audio::DSP;
using namespace Orrin::Audio::DSP::Filters;
using Orrin::Audio::DSP::Algorithm::CBiquadCoefficients;
using OrrinTest::CTestChannels;
using OrrinTest::Noise;
using OrrinTest::Prepare;
using OrrinTest::ProcessBlock;
using OrrinTest::SetParams;
using OrrinTest::Variations;


// A biquad whose coefficients the test sets; it has no parameters.
class CFixedBiquad : public CBiquadFilter {
public:
  // Setting the coefficients here makes the filter usable without Prepare or SetParams.
  explicit CFixedBiquad(const CBiquadCoefficients& coefficients) { SetCoefficients(coefficients); }
  // The caller owns the returned object; the tests hold clones in a unique_ptr.
  IFilter* Clone() const override { return new CFixedBiquad(*this); }
  const IConstProductInfo& GetProductInfo() const override {
    // A static local outlives the filters, so the returned reference stays valid after any one of
    // them is destroyed.
    static const Orrin::DataModel::Objects::CProductInfo info("Fixed", "1", nullptr, nullptr);
    return info;
  }

protected:
  // The three empty overrides keep the base from replacing the coefficients given to the
  // constructor, even when a ramp or new parameters arrive.
  void MapParams(int, const IConstParamsValues&) override {}
  void StepRamp(int) override {}
  void Design() override {}
};

// y = x + y1: an integrator, which shows its state in its output.
CFixedBiquad Integrator() { return CFixedBiquad({1.0, 0.0, 0.0, 1.0, 0.0}); }

// The tolerance is absolute and applies to the coefficients one by one, so a failure names the one
// that differs.
void ExpectCoefficientsNear(const CBiquadCoefficients& actual, const CBiquadCoefficients& expected,
                            double tolerance) {
  EXPECT_NEAR(actual.b0, expected.b0, tolerance);
  EXPECT_NEAR(actual.b1, expected.b1, tolerance);
  EXPECT_NEAR(actual.b2, expected.b2, tolerance);
  EXPECT_NEAR(actual.c1, expected.c1, tolerance);
  EXPECT_NEAR(actual.c2, expected.c2, tolerance);
}

// Reads the flags without clearing them, so a test can ask again or clear them itself.
bool AnyCurveDirty(IFilter& filter) {
  for (int i = 0; i < filter.GetOutputCurvesDirty().GetCount(); ++i)
    if (filter.GetOutputCurvesDirty().GetAt(i)->IsDirty())
      return true;
  return false;
}

// Resets the flags before a step, so that flags found afterwards come from that step alone.
void ClearCurvesDirty(IFilter& filter) {
  for (int i = 0; i < filter.GetOutputCurvesDirty().GetCount(); ++i)
    filter.GetOutputCurvesDirty().GetAt(i)->ClearDirty();
}

// --- The biquad base ---

TEST(BiquadFilterTest, NewFilterIsSilentUntilItsFirstDesign) {
  CPeakFilter filter;
  // The comparison is exact: undesigned coefficients give a true 0 for noise, not merely a small
  // value.
  for (const float sample : ProcessBlock(filter, Noise(64)))
    EXPECT_EQ(sample, 0.0f);
}

TEST(BiquadFilterTest, DescribesOneChannelAndThreeResponseCurves) {
  CPeakFilter filter;
  EXPECT_EQ(filter.GetProcessInfo().GetInputsInfo().GetCount(), 1);
  EXPECT_EQ(filter.GetProcessInfo().GetOutputsInfo().GetCount(), 1);
  // as_const picks the const overload, which returns the IConstCurvesInfo interface.
  const IConstCurvesInfo& curves = std::as_const(filter).GetOutputCurvesInfo();
  // ASSERT rather than EXPECT, because the GetAt calls below need all three curves to exist.
  ASSERT_EQ(curves.GetCount(), 3);
  EXPECT_STREQ(curves.GetAt(0)->GetName(), "Frequency Response (Gain)");
  EXPECT_STREQ(curves.GetAt(1)->GetName(), "Frequency Response (Gain dB)");
  EXPECT_STREQ(curves.GetAt(2)->GetName(), "Frequency Response (Phase)");
  // The linear and decibel curves describe the same span: 20 log10(0.01) = -40 dB, and a factor of
  // 100 is +40 dB.
  EXPECT_FLOAT_EQ(curves.GetAt(0)->GetYInfo().GetMin(), 0.01f);
  EXPECT_FLOAT_EQ(curves.GetAt(0)->GetYInfo().GetMax(), 100.0f);
  EXPECT_FLOAT_EQ(curves.GetAt(1)->GetYInfo().GetMin(), -40.0f);
  EXPECT_FLOAT_EQ(curves.GetAt(2)->GetXInfo().GetMax(), 22000.0f);
  EXPECT_STREQ(curves.GetAt(2)->GetXInfo().GetUnit(), "Hz");
  EXPECT_EQ(filter.GetOutputCurves().GetCount(), 3);
  EXPECT_EQ(filter.GetOutputCurvesDirty().GetCount(), 3);
}

TEST(BiquadFilterTest, ZeroSampleRateIgnoresParameters) {
  CPeakFilter filter;
  Prepare(filter, 0.0);
  // The coefficients are still the default-constructed ones, so Prepare made no design at rate 0.
  EXPECT_EQ(filter.GetCoefficients(), CBiquadCoefficients());
  SetParams(filter, {1000.0f, 1.0f, 12.0f});
  EXPECT_EQ(filter.GetCoefficients(), CBiquadCoefficients());
  // Without an inverse rate the curves read every frequency at 0 Hz.
  EXPECT_EQ(filter.GetOutputCurves().GetValue(0).GetValue(1000.0f), 0.0f);
}

TEST(BiquadFilterTest, FlushesDenormalOutputsAndTheirState) {
  CFixedBiquad filter = Integrator();
  // 1e-39 is a denormal float: it is written as 0 and not accumulated.
  const std::vector<float> output = ProcessBlock(filter, {1e-39f, 2e-38f, 0.0f});
  EXPECT_EQ(output[0], 0.0f);
  // The smallest normal float is about 1.18e-38, so 2e-38 passes. Had the first sample stayed in
  // the state, this output would be 2.1e-38.
  EXPECT_EQ(output[1], 2e-38f);
  // The input is 0 here, so the output is the integrator's state and shows that the normal value
  // was kept.
  EXPECT_EQ(output[2], 2e-38f);
}

TEST(BiquadFilterTest, SilenceClearsTheStateOnlyForAPositiveCount) {
  // After one sample of 1 the integrator holds 1. A count of 0 must leave it, so the next zero
  // input gives 1; a count of 16 clears it and gives 0.
  for (const int silentSamples : {0, 16}) {
    CFixedBiquad filter = Integrator();
    ProcessBlock(filter, {1.0f});
    CTestChannels out(1, 16);
    CProcessData silent;
    // Just the outputs and the count are filled in; no inputs are assigned for a silent block.
    silent.outputs = &out.Streams();
    silent.samplesCount = silentSamples;
    EXPECT_FALSE(filter.ProcessSilence(silent));
    EXPECT_EQ(ProcessBlock(filter, {0.0f})[0], silentSamples > 0 ? 0.0f : 1.0f) << silentSamples;
  }
}

TEST(BiquadFilterTest, RampRedesignsAfterEverySample) {
  const int samples = 64;
  // Frequency from 1000 Hz by 10 Hz per sample, gain from 0 dB by 0.1 dB per
  // sample, accelerating by 0.01 dB per sample.
  const CDynamicParamsVariations ramp =
      Variations({{1000.0f, 1.0f, 0.0f}, {10.0f, 0.0f, 0.1f}, {0.0f, 0.0f, 0.01f}});
  CPeakFilter filter;
  Prepare(filter, 48000.0);
  const std::vector<float> input = Noise(samples);
  const std::vector<float> output = ProcessBlock(filter, input, &ramp);

  // The first sample used the design of order 0.
  CPeakFilter start;
  Prepare(start, 48000.0);
  SetParams(start, {1000.0f, 1.0f, 0.0f});
  // The equality is exact, which shows that the ramp's first step is applied after the first
  // sample and not before it.
  EXPECT_EQ(ProcessBlock(start, {input[0]})[0], output[0]);

  // Afterwards the coefficients are those of the values the ramp reached:
  // a + n b + n (n + 1) / 2 c after n samples.
  const float n = samples;
  // A filter set in one go to the final values, to compare with the one that got there in 64
  // steps.
  CPeakFilter end;
  Prepare(end, 48000.0);
  // With n = 64 the frequency is 1000 + 640 = 1640 Hz and the gain 6.4 + 2080 * 0.01 = 27.2 dB.
  // The factor n (n + 1) / 2 means that the acceleration joins the step before the step is added:
  // after one sample the value is a + b + c.
  SetParams(end, {1000.0f + n * 10.0f, 1.0f, n * 0.1f + n * (n + 1.0f) / 2.0f * 0.01f});
  // The redesign after the last sample counts too, so the coefficients belong to n = 64, not 63.
  // The tolerance leaves room for the rounding of the single steps.
  ExpectCoefficientsNear(filter.GetCoefficients(), end.GetCoefficients(), 1e-4);
}

TEST(BiquadFilterTest, OrdersBeyondTheThirdAreIgnored) {
  const CDynamicParamsVariations three =
      Variations({{500.0f, 1.0f, 3.0f}, {5.0f, 0.01f, 0.1f}, {0.0f, 0.0f, 0.01f}});
  // The fourth row is large on purpose: 7 in any parameter would soon move the design visibly if
  // it were applied.
  const CDynamicParamsVariations four =
      Variations({{500.0f, 1.0f, 3.0f}, {5.0f, 0.01f, 0.1f}, {0.0f, 0.0f, 0.01f}, {7.0f, 7.0f, 7.0f}});
  CPeakFilter a, b;
  Prepare(a, 44100.0);
  Prepare(b, 44100.0);
  const std::vector<float> input = Noise(32);
  // Both filters run the same arithmetic on the same input, so outputs and coefficients can be
  // compared exactly.
  EXPECT_EQ(ProcessBlock(a, input, &three), ProcessBlock(b, input, &four));
  EXPECT_EQ(a.GetCoefficients(), b.GetCoefficients());
}

TEST(BiquadFilterTest, CurvesAreFlaggedOnceForEachChangeOfCoefficients) {
  CPeakFilter filter;
  Prepare(filter, 48000.0);
  // Drops any flags left by Prepare, so the checks below see the effect of SetParams.
  ClearCurvesDirty(filter);

  SetParams(filter, {1000.0f, 1.0f, 6.0f});
  filter.UpdateOutputs();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(filter.GetOutputCurvesDirty().GetAt(i)->IsDirty()) << i;
  ClearCurvesDirty(filter);
  // No design came between the two updates, so this one must not raise the flags again.
  filter.UpdateOutputs();
  EXPECT_FALSE(AnyCurveDirty(filter));

  // A design that gives the same coefficients changes no curve.
  SetParams(filter, {1000.0f, 1.0f, 6.0f});
  filter.UpdateOutputs();
  EXPECT_FALSE(AnyCurveDirty(filter));
}

TEST(BiquadFilterTest, CurvesFollowTheCoefficientsOnlyAfterAnUpdate) {
  CPeakFilter filter;
  Prepare(filter, 48000.0);
  // The reference is taken once and read across later designs: the curves object stays the same
  // while its response changes.
  const IOutputCurves& curves = filter.GetOutputCurves();
  // After Prepare the filter has its default gain of 0 dB, a factor of 1.
  EXPECT_FLOAT_EQ(curves.GetValue(0).GetValue(1000.0f), 1.0f);
  SetParams(filter, {1000.0f, 1.0f, 12.0f});
  // Still the old response: SetParams has changed the coefficients but not the published curve.
  EXPECT_FLOAT_EQ(curves.GetValue(0).GetValue(1000.0f), 1.0f);
  filter.UpdateOutputs();
  // 12 dB is a factor of 10^0.6, about 3.98, read at the peak's center frequency.
  EXPECT_NEAR(curves.GetValue(0).GetValue(1000.0f), std::pow(10.0f, 12.0f / 20.0f), 1e-4);
  EXPECT_NEAR(curves.GetValue(1).GetValue(1000.0f), 12.0f, 1e-4);
}

TEST(BiquadFilterTest, CopyProcessesAsTheSourceWould) {
  CPeakFilter source;
  Prepare(source, 44100.0);
  SetParams(source, {2000.0f, 0.5f, -9.0f});
  // Fills the state with past samples; a clone that took the coefficients but started from zero
  // state would fail the comparison below.
  ProcessBlock(source, Noise(100));
  const std::unique_ptr<IFilter> copy(source.Clone());
  const std::vector<float> next = Noise(50);
  EXPECT_EQ(ProcessBlock(*copy, next), ProcessBlock(source, next));
  // The copy's curves are its own.
  EXPECT_NE(&copy->GetOutputCurves().GetValue(0), &source.GetOutputCurves().GetValue(0));
}

TEST(BiquadFilterTest, AssignmentTakesStateAndResponses) {
  CPeakFilter source, target;
  Prepare(source, 44100.0);
  // The target has another sample rate on purpose, so the curve comparison at 300 Hz also depends
  // on the assignment replacing what came from the 48000 Hz setup.
  Prepare(target, 48000.0);
  SetParams(source, {300.0f, 2.0f, 5.0f});
  // Publishes the source's response before the copy, so the target can show it without an update
  // of its own.
  source.UpdateOutputs();
  ProcessBlock(source, Noise(20));
  target.CopyFrom(source);
  const std::vector<float> next = Noise(30);
  EXPECT_EQ(ProcessBlock(target, next), ProcessBlock(source, next));
  EXPECT_EQ(target.GetOutputCurves().GetValue(0).GetValue(300.0f),
            source.GetOutputCurves().GetValue(0).GetValue(300.0f));
}

// --- Peak, shelves and gain ---

// The steady-state amplitude of the filter's answer to a unit sine: the RMS
// over whole periods after the filter has settled.
float MeasuredGain(IFilter& filter, float frequency, double sampleRate) {
  // The window spans 0.1 s, which holds 10, 100 and 600 periods. A frequency without whole periods
  // in it would bias the RMS.
  const int settle = 9600, measured = 4800; // whole periods of 100, 1000 and 6000 Hz at 48 kHz
  std::vector<float> sine(static_cast<size_t>(settle + measured));
  for (size_t j = 0; j < sine.size(); ++j)
    sine[j] = static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(j) / sampleRate));
  const std::vector<float> output = ProcessBlock(filter, sine);
  double energy = 0.0;
  // The first 9600 samples carry the filter's transient and are left out of the sum.
  for (size_t j = settle; j < output.size(); ++j)
    energy += static_cast<double>(output[j]) * output[j];
  // A sine of amplitude A has a mean square of A * A / 2, hence the factor 2. An amplitude of 1
  // gives an energy of 2400, and 2 * 2400 / 4800 = 1.
  return static_cast<float>(std::sqrt(2.0 * energy / measured));
}

TEST(EqualizerTest, MagnitudeMatchesTheGainResponse) {
  struct CCase {
    const char* name;
    std::unique_ptr<IFilter> filter;
    std::vector<float> params;
  };
  CCase cases[] = {{"peak", std::make_unique<CPeakFilter>(), {1000.0f, 1.0f, 12.0f}},
                   {"narrow cut", std::make_unique<CPeakFilter>(), {6000.0f, 0.3f, -18.0f}},
                   {"low shelf", std::make_unique<CLowShelfFilter>(), {300.0f, 6.0f}},
                   {"high shelf", std::make_unique<CHighShelfFilter>(), {3000.0f, -9.0f}}};
  for (CCase& c : cases) {
    Prepare(*c.filter, 48000.0);
    c.filter->SetParams(CParamsValues(static_cast<int>(c.params.size()), c.params.data()));
    // The curves read below are those of the last update, so it has to follow SetParams.
    c.filter->UpdateOutputs();
    const Orrin::Math::IFunction& gain = c.filter->GetOutputCurves().GetValue(0);
    const Orrin::Math::IFunction& gaindB = c.filter->GetOutputCurves().GetValue(1);
    for (const float frequency : {100.0f, 1000.0f, 6000.0f}) {
      // Measuring changes the filter's state, so each frequency starts from a clone that has the
      // coefficients but has processed nothing.
      const std::unique_ptr<IFilter> fresh(c.filter->Clone());
      const float expected = gain.GetValue(frequency);
      // The tolerance is relative, 0.1 percent: at -18 dB, a factor of about 0.126, it is about
      // 0.000126.
      EXPECT_NEAR(MeasuredGain(*fresh, frequency, 48000.0), expected, 1e-3 * expected)
          << c.name << " " << frequency;
      EXPECT_NEAR(gaindB.GetValue(frequency), 20.0f * std::log10(expected), 1e-4)
          << c.name << " " << frequency;
    }
  }
}

TEST(EqualizerTest, PeakGainAtItsCenterIsItsGain) {
  CPeakFilter filter;
  Prepare(filter, 48000.0);
  SetParams(filter, {1000.0f, 1.0f, 12.0f});
  filter.UpdateOutputs();
  EXPECT_NEAR(filter.GetOutputCurves().GetValue(0).GetValue(1000.0f), std::pow(10.0, 12.0 / 20.0), 1e-4);
}

TEST(EqualizerTest, ZeroGainPassesTheSignal) {
  const std::vector<float> input = Noise(256);
  std::unique_ptr<IFilter> filters[] = {std::make_unique<CPeakFilter>(), std::make_unique<CLowShelfFilter>(),
                                        std::make_unique<CHighShelfFilter>(), std::make_unique<CGain>()};
  for (auto& filter : filters) {
    // No parameters are set, so this relies on the default gain of 0 dB in all four filters.
    Prepare(*filter, 44100.0);
    const std::vector<float> output = ProcessBlock(*filter, input);
    for (size_t j = 0; j < input.size(); ++j)
      EXPECT_NEAR(output[j], input[j], 1e-5f) << filter->GetProductInfo().GetName() << " " << j;
  }
  // Any frequency and bandwidth.
  CPeakFilter peak;
  Prepare(peak, 44100.0);
  // An extreme setting for the peak: a high center and a band of 0.05 octave, where rounding in
  // the recursion has the most chance to show.
  SetParams(peak, {12000.0f, 0.05f, 0.0f});
  const std::vector<float> output = ProcessBlock(peak, input);
  for (size_t j = 0; j < input.size(); ++j)
    EXPECT_NEAR(output[j], input[j], 1e-5f);
}

TEST(EqualizerTest, ShelvesReachTheirGainOnTheirSide) {
  const float factor = std::pow(10.0f, 6.0f / 20.0f);
  CLowShelfFilter low;
  CHighShelfFilter high;
  // The casts give both list elements one pointer type; without them the loop's list type cannot
  // be deduced.
  for (IFilter* shelf : {static_cast<IFilter*>(&low), static_cast<IFilter*>(&high)}) {
    Prepare(*shelf, 48000.0);
    SetParams(*shelf, {1000.0f, 6.0f});
    shelf->UpdateOutputs();
  }
  const Orrin::Math::IFunction& lowGain = low.GetOutputCurves().GetValue(0);
  const Orrin::Math::IFunction& highGain = high.GetOutputCurves().GetValue(0);
  // 1 Hz stands for the low end and 24000 Hz is half the rate. The low shelf has its 6 dB, about
  // 1.995, at the bottom and 1 at the top; the high shelf mirrors it.
  EXPECT_NEAR(lowGain.GetValue(1.0f), factor, 1e-4);
  EXPECT_NEAR(lowGain.GetValue(24000.0f), 1.0f, 1e-4);
  EXPECT_NEAR(highGain.GetValue(1.0f), 1.0f, 1e-4);
  EXPECT_NEAR(highGain.GetValue(24000.0f), factor, 1e-4);
}

// Frequencies at or beyond half the sample rate (or at or below 0 Hz) are
// designed 20 Hz below half the rate (or at 1 Hz), where the filters are
// stable.
TEST(EqualizerTest, DesignFrequenciesStayWhereTheFiltersAreStable) {
  // Half of this rate is 16000 Hz, so the highest design frequency is 16000 - 20 = 15980 Hz.
  const double rate = 32000.0;
  struct CCase {
    const char* name;
    // The reference is of the same type as the filter and gets the limited frequency directly.
    std::unique_ptr<IFilter> filter, reference;
    float value, designed;
  };
  CCase cases[] = {
      {"peak", std::make_unique<CPeakFilter>(), std::make_unique<CPeakFilter>(), 20000.0f, 15980.0f},
      {"peak at half the rate", std::make_unique<CPeakFilter>(), std::make_unique<CPeakFilter>(), 16000.0f,
       15980.0f},
      {"low shelf", std::make_unique<CLowShelfFilter>(), std::make_unique<CLowShelfFilter>(), 40000.0f, 15980.0f},
      {"high shelf", std::make_unique<CHighShelfFilter>(), std::make_unique<CHighShelfFilter>(), 20000.0f,
       15980.0f},
      {"negative", std::make_unique<CHighShelfFilter>(), std::make_unique<CHighShelfFilter>(), -100.0f, 1.0f},
      {"zero", std::make_unique<CLowShelfFilter>(), std::make_unique<CLowShelfFilter>(), 0.0f, 1.0f},
  };
  for (CCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The peak takes three parameters and the shelves two, so the type decides which vector is
    // sent.
    const bool peak = dynamic_cast<CPeakFilter*>(c.filter.get()) != nullptr;
    // Sets up both filters alike except for the frequency, so a difference in coefficients can
    // come from nothing else.
    for (auto [filter, frequency] : {std::pair{c.filter.get(), c.value}, std::pair{c.reference.get(), c.designed}}) {
      Prepare(*filter, rate);
      if (peak)
        SetParams(*filter, {frequency, 0.5f, 12.0f});
      else
        SetParams(*filter, {frequency, 12.0f});
    }
    // GetCoefficients belongs to CBiquadFilter, not IFilter. The reference cast throws if a case
    // holds another kind of filter.
    ExpectCoefficientsNear(dynamic_cast<CBiquadFilter&>(*c.filter).GetCoefficients(),
                           dynamic_cast<CBiquadFilter&>(*c.reference).GetCoefficients(), 1e-9);
    // One second of noise at this rate gives an unstable recursion time to grow far past the
    // bound.
    const std::vector<float> output = ProcessBlock(*c.filter, Noise(32000));
    // The comparison is false for NaN as well, so a NaN output fails here too.
    for (const float v : output)
      ASSERT_LT(std::fabs(v), 100.0f);
  }
}

// A peak's bandwidth at or below 0 (or NaN), as a value or in a ramp that
// bends below 0, is designed at the narrowest described, 0.01 octave, where
// the filter is stable.
TEST(EqualizerTest, PeakBandwidthsStayWhereTheFilterIsStable) {
  const double rate = 48000.0;
  CPeakFilter narrowest;
  Prepare(narrowest, rate);
  SetParams(narrowest, {3000.0f, 0.01f, 12.0f});
  // 0.001 is positive but still below the limit. NaN compares false with everything, so a plain
  // "less than" test would let it through.
  for (const float bandwidth : {-0.5f, 0.0f, 0.001f, std::nanf("")}) {
    SCOPED_TRACE(bandwidth);
    CPeakFilter filter;
    Prepare(filter, rate);
    SetParams(filter, {3000.0f, bandwidth, 12.0f});
    ExpectCoefficientsNear(filter.GetCoefficients(), narrowest.GetCoefficients(), 1e-12);
  }

  // From 0.1 octave down through 0 to -0.3 octave over the block.
  const int samples = 8000;
  // Each sample takes off 0.00005 octave: the ramp passes 0.01 after 1800 samples and 0 after
  // 2000, so most of the block runs at the limit.
  const CDynamicParamsVariations ramp = Variations({{3000.0f, 0.1f, 12.0f}, {0.0f, -0.4f / samples, 0.0f}});
  CPeakFilter filter;
  Prepare(filter, rate);
  const std::vector<float> output = ProcessBlock(filter, Noise(samples), &ramp);
  for (const float v : output)
    ASSERT_LT(std::fabs(v), 100.0f);
  ExpectCoefficientsNear(filter.GetCoefficients(), narrowest.GetCoefficients(), 1e-9);
}

TEST(EqualizerTest, GainRampMultipliesTheAmplitudeFactor) {
  const int samples = 100;
  const float rise = 8.0f;
  // The step is 0.08 dB per sample, a factor of about 1.00925. A hundred of them make 8 dB, from
  // -4 to +4 dB.
  const CDynamicParamsVariations ramp = Variations({{800.0f, 1.0f, -4.0f}, {0.0f, 0.0f, rise / samples}});
  CPeakFilter filter;
  Prepare(filter, 48000.0);
  ProcessBlock(filter, Noise(samples), &ramp);
  CPeakFilter end;
  Prepare(end, 48000.0);
  SetParams(end, {800.0f, 1.0f, -4.0f + rise});
  ExpectCoefficientsNear(filter.GetCoefficients(), end.GetCoefficients(), 1e-5);
}

TEST(EqualizerTest, DescribesItsParametersAndProducts) {
  CPeakFilter peak;
  const IConstParamsInfo& params = std::as_const(peak).GetInputParamsInfo();
  ASSERT_EQ(params.GetCount(), 3);
  // These ranges describe the parameters and do not restrict what SetParams accepts: a shelf set
  // to -100 Hz is designed at 1 Hz, below the minimum of 20 listed here for the peak.
  const struct {
    const char* name;
    float min, max, def;
    const char* unit;
  } expected[] = {{"Frequency", 20.0f, 16000.0f, 500.0f, "Hz"},
                  {"Bandwidth", 0.01f, 5.0f, 1.0f, "Octave"},
                  {"Gain", -40.0f, 40.0f, 0.0f, "dB"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(params.GetAt(i)->GetName(), expected[i].name);
    EXPECT_FLOAT_EQ(params.GetAt(i)->GetMin(), expected[i].min);
    EXPECT_FLOAT_EQ(params.GetAt(i)->GetMax(), expected[i].max);
    EXPECT_FLOAT_EQ(params.GetAt(i)->GetDefault(), expected[i].def);
    EXPECT_STREQ(params.GetAt(i)->GetUnit(), expected[i].unit);
    EXPECT_EQ(params.GetAt(i)->GetType(), 2);
  }
  // A const object selects the const overload without as_const.
  const CLowShelfFilter shelf;
  EXPECT_EQ(shelf.GetInputParamsInfo().GetCount(), 2);
  const CGain gain;
  EXPECT_EQ(gain.GetInputParamsInfo().GetCount(), 1);

  const struct {
    std::unique_ptr<IFilter> filter;
    const char* name;
    const char* version;
  } products[] = {{std::make_unique<CPeakFilter>(), "Peak Filter", "1.0"},
                  {std::make_unique<CLowShelfFilter>(), "Low Shelf Filter", "1.0"},
                  {std::make_unique<CHighShelfFilter>(), "High Shelf Filter", "1.0"},
                  {std::make_unique<CGain>(), "Gain", "1"}};
  for (const auto& product : products) {
    EXPECT_STREQ(product.filter->GetProductInfo().GetName(), product.name);
    EXPECT_STREQ(product.filter->GetProductInfo().GetVersion(), product.version);
    EXPECT_STREQ(product.filter->GetProductInfo().GetComment(), "");
    EXPECT_STREQ(product.filter->GetProductInfo().GetCopyright(), kMakerLegalNotice);
  }
}

TEST(GainFilterTest, AppliesItsGainInDecibels) {
  CGain gain;
  Prepare(gain, 44100.0);
  SetParams(gain, {-6.0f});
  const std::vector<float> input = Noise(64);
  const std::vector<float> output = ProcessBlock(gain, input);
  // -6 / 20 = -0.3, a factor of about 0.501.
  const float factor = std::pow(10.0f, -0.3f);
  for (size_t j = 0; j < input.size(); ++j)
    EXPECT_FLOAT_EQ(output[j], input[j] * factor);

  // A vector of another length leaves the factor as it is.
  SetParams(gain, {12.0f, 3.0f});
  // An input of 1 makes the output the factor itself: still about 0.501, not the 3.98 of 12 dB.
  EXPECT_FLOAT_EQ(ProcessBlock(gain, {1.0f})[0], factor);
}

TEST(GainFilterTest, RampsGeometricallyAndPublishesItsFactor) {
  CGain gain;
  Prepare(gain, 44100.0);
  // From 0 dB up by 1 dB per sample.
  const CDynamicParamsVariations ramp = Variations({{0.0f}, {1.0f}});
  const std::vector<float> output = ProcessBlock(gain, {1.0f, 1.0f, 1.0f, 1.0f}, &ramp);
  // The factor is stepped after the sample: the outputs are 1, 1.122, 1.259 and 1.413, and the
  // gain then stands at 4 dB.
  for (int j = 0; j < 4; ++j)
    EXPECT_NEAR(output[static_cast<size_t>(j)], std::pow(10.0f, j / 20.0f), 1e-5) << j;

  ClearCurvesDirty(gain);
  gain.UpdateOutputs();
  // The gain publishes its factor through curve 0 alone; curve 1 stays unflagged and reads 0.
  EXPECT_TRUE(gain.GetOutputCurvesDirty().GetAt(0)->IsDirty());
  EXPECT_FALSE(gain.GetOutputCurvesDirty().GetAt(1)->IsDirty());
  EXPECT_NEAR(gain.GetOutputCurves().GetValue(0).GetValue(1000.0f), std::pow(10.0f, 4.0f / 20.0f), 1e-5);
  EXPECT_EQ(gain.GetOutputCurves().GetValue(1).GetValue(1000.0f), 0.0f);
  ClearCurvesDirty(gain);
  gain.UpdateOutputs();
  EXPECT_FALSE(AnyCurveDirty(gain));

  // A copy starts from its source's factor, and its curve reads it.
  const std::unique_ptr<IFilter> copy(gain.Clone());
  EXPECT_EQ(copy->GetOutputCurves().GetValue(0).GetValue(1000.0f),
            gain.GetOutputCurves().GetValue(0).GetValue(1000.0f));
  EXPECT_EQ(ProcessBlock(*copy, {1.0f})[0], ProcessBlock(gain, {1.0f})[0]);
}

TEST(GainFilterTest, WritesDenormalResultsAsZeros) {
  CGain gain;
  Prepare(gain, 44100.0);
  SetParams(gain, {-40.0f});
  // The inputs are normal floats and the results decide: 1e-37 * 0.01 = 1e-39 is denormal, while
  // 1e-30 * 0.01 = 1e-32 is not.
  const std::vector<float> output = ProcessBlock(gain, {1e-37f, -1e-37f, 1e-30f});
  EXPECT_EQ(output[0], 0.0f);
  // -0.0 equals 0.0 in this comparison, so the sign of the zero is left open.
  EXPECT_EQ(output[1], 0.0f);
  EXPECT_FLOAT_EQ(output[2], 1e-32f);
}

} // namespace
