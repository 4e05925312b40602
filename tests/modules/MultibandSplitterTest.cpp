// The multiband splitter with a stereo mixer channel on every band (the
// multiband mixer's core): the all-pass sum, the band switches and their
// fades, crossover orders and ramps, and the clamping of band counts, orders
// and frequencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "ModuleTestSupport.h"
#include "MultibandTestSupport.h"
#include "modules/ModuleSupport.h"
#include "modules/MultibandMixer.h"
#include "support/FloatValues.h"

namespace {

using namespace Orrin::Audio::DSP;
using OrrinTest::CTestChannels;
using PluginsFilters::CStereoGaldren;
using CCore = CStereoGaldren::CCore;

using OrrinTest::kRate48k;
using OrrinTest::kBands;
using OrrinTest::kBlock;
using OrrinTest::MakeCore;
constexpr int kParams = kBlock * kBands;
using OrrinTest::kNaN;

// The core's parameter vector, starting from the defaults.
struct CCoreParams {
  std::vector<float> values;

  CCoreParams() {
    const IConstParamsInfo& info = std::as_const(CStereoGaldren::GetCorePrototype()).GetInputParamsInfo();
    for (int i = 0; i < info.GetCount(); ++i)
      values.push_back(info.GetAt(i)->GetDefault());
  }
  float& Bands() { return values[0]; }
  // Crossover k (0-based), between bands k and k + 1.
  float& Order(int k) { return values[static_cast<size_t>(kBlock * (k + 1))]; }
  float& Frequency(int k) { return values[static_cast<size_t>(kBlock * k + 8)]; }
  float& Bypass(int band) { return values[static_cast<size_t>(kBlock * band + 1)]; }
  float& Mute(int band) { return values[static_cast<size_t>(kBlock * band + 2)]; }
  float& Solo(int band) { return values[static_cast<size_t>(kBlock * band + 3)]; }
  float& Gain(int band) { return values[static_cast<size_t>(kBlock * band + 4)]; }

  void ApplyTo(IFilter& filter) const {
    filter.SetParams(CParamsValues(static_cast<int>(values.size()), values.data()));
  }
};

std::unique_ptr<CCore> PreparedCore(const CCoreParams& params, double rate = kRate48k) {
  auto core = MakeCore();
  OrrinTest::Prepare(*core, rate);
  params.ApplyTo(*core);
  return core;
}

// The stereo output of `left` (and the same on the right) in one block.
std::vector<float> RunLeft(IFilter& filter, const std::vector<float>& input,
                       const IParamsVariations* variations = nullptr) {
  return OrrinTest::ProcessStereo(filter, input, input, variations).first;
}

std::vector<float> Impulse(int samples) {
  std::vector<float> impulse(static_cast<size_t>(samples), 0.0f);
  impulse[0] = 1.0f;
  return impulse;
}

// |H(f)| of an impulse response by direct Fourier sum.
double Magnitude(const std::vector<float>& response, double frequency, double rate) {
  std::complex<double> sum = 0.0;
  const double w = 2.0 * std::numbers::pi * frequency / rate;
  for (size_t n = 0; n < response.size(); ++n)
    sum += static_cast<double>(response[n]) * std::polar(1.0, -w * static_cast<double>(n));
  return std::abs(sum);
}

// 60 frequencies spread evenly in log from 10 Hz to 0.45 times the rate.
std::vector<double> LogFrequencies(double rate) {
  std::vector<double> frequencies;
  for (int i = 0; i < 60; ++i)
    frequencies.push_back(10.0 * std::pow(0.045 * rate, i / 59.0));
  return frequencies;
}

void ExpectAllPass(IFilter& filter, double rate) {
  const std::vector<float> response = RunLeft(filter, Impulse(32768));
  for (const double f : LogFrequencies(rate))
    EXPECT_NEAR(Magnitude(response, f, rate), 1.0, 1e-4) << f << " Hz";
}

TEST(MultibandSplitterTest, Describes) {
  const auto core = MakeCore();
  EXPECT_STREQ(core->GetProductInfo().GetName(), "Galdren Core");
  EXPECT_STREQ(core->GetProductInfo().GetVersion(), "1.0");
  EXPECT_EQ(core->GetProcessInfo().GetInputsInfo().GetCount(), 2);
  EXPECT_EQ(core->GetProcessInfo().GetOutputsInfo().GetCount(), 2);
  EXPECT_EQ(core->GetBandParamsCount(), 4);

  const IConstParamsInfo& params = std::as_const(*core).GetInputParamsInfo();
  ASSERT_EQ(params.GetCount(), kParams);
  const struct {
    int index;
    const char* name;
    float min, max, defaultValue;
  } expected[] = {
      {0, "Bands", 1, 7, 3},          {1, "Bypass 1", 0, 1, 0},        {2, "Mute 1", 0, 1, 0},
      {3, "Solo 1", 0, 1, 0},         {4, "Gain 1", -60, 60, 0},       {7, "Reset Max 1", 0, 1, 0},
      {8, "Frequency 1", 20, 20000, 200}, {9, "Order 1", 1, 5, 4},     {13, "Gain 2", -60, 60, 0},
      {17, "Frequency 2", 20, 20000, 2000}, {53, "Frequency 6", 20, 20000, 15000}, {54, "Order 6", 1, 5, 4},
      {57, "Solo 7", 0, 1, 0},        {61, "Reset Max 7", 0, 1, 0}, {62, "Frequency 7", 20, 20000, 20000}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.index);
    const IConstParamInfo& info = *params.GetAt(e.index);
    EXPECT_STREQ(info.GetName(), e.name);
    EXPECT_EQ(info.GetMin(), e.min);
    EXPECT_EQ(info.GetMax(), e.max);
    EXPECT_EQ(info.GetDefault(), e.defaultValue);
  }
  char* text = nullptr;
  params.GetAt(1)->GetValueToText()->ToText(1.0f, text);
  EXPECT_STREQ(text, "On");
  delete[] text;

  const IConstParamsInfo& outputs = core->GetOutputParamsInfo();
  ASSERT_EQ(outputs.GetCount(), 6 * kBands);
  EXPECT_STREQ(outputs.GetAt(0)->GetName(), "Peak(L) 1");
  EXPECT_STREQ(outputs.GetAt(11)->GetName(), "Max Peak(R) 2");
  EXPECT_EQ(core->GetOutputParamsValues().GetCount(), 6 * kBands);
  EXPECT_EQ(core->GetLatency(), 0);
  EXPECT_EQ(core->GetTailLength(), core->GetBand(0).GetTailLength());
}

// The last band has no crossover: its frequency slot keeps every block at
// Q x i and changes nothing, set once or ramped.
TEST(MultibandSplitterTest, TheLastBandsFrequencySlotIsInert) {
  CCoreParams params;
  params.Bands() = static_cast<float>(kBands);
  for (int band = 0; band < kBands; ++band)
    params.Gain(band) = static_cast<float>(band - 3);
  const auto reference = PreparedCore(params);
  params.Frequency(kBands - 1) = 20.0f;
  const auto changed = PreparedCore(params);
  const std::vector<float> noise = OrrinTest::Noise(2048);
  EXPECT_EQ(RunLeft(*changed, noise), RunLeft(*reference, noise));

  std::vector<float> slope(static_cast<size_t>(kParams), 0.0f);
  slope[static_cast<size_t>(kParams - 1)] = 5.0f;
  const CDynamicParamsVariations ramp = OrrinTest::Variations({params.values, slope});
  EXPECT_EQ(RunLeft(*changed, noise, &ramp), RunLeft(*reference, noise));
}

// The neutral bands sum to the input through all-passes: unit magnitude at
// every frequency, for every crossover order and band count.
TEST(MultibandSplitterTest, NeutralBandsSumToUnitMagnitude) {
  for (const int order : {1, 2, 3, 4, 5}) {
    for (const int bands : {2, 3, 7}) {
      SCOPED_TRACE(testing::Message() << "order " << order << ", " << bands << " bands");
      CCoreParams params;
      params.Bands() = static_cast<float>(bands);
      for (int k = 0; k < kBands - 1; ++k)
        params.Order(k) = static_cast<float>(order);
      const auto core = PreparedCore(params);
      ExpectAllPass(*core, kRate48k);
    }
  }
}

// With three bands the output is the input through the all-passes of the two
// crossovers, sample for sample.
TEST(MultibandSplitterTest, ThreeBandsGiveTheTwoAllPasses) {
  const auto core = PreparedCore(CCoreParams());
  const std::vector<float> noise = OrrinTest::Noise(4096);
  const std::vector<float> out = RunLeft(*core, noise);

  Algorithm::TButterworthFilter<float> first(4), second(4);
  first.DesignAllPass(2.0 * std::numbers::pi * 200.0 / kRate48k);
  second.DesignAllPass(2.0 * std::numbers::pi * 2000.0 / kRate48k);
  for (size_t i = 0; i < noise.size(); ++i)
    ASSERT_NEAR(out[i], second.Process(first.Process(noise[i])), 2e-5) << i;
}

// Each band's response curve is the magnitude of what the band passes: the
// band soloed, measured by its impulse response.
TEST(MultibandSplitterTest, BandResponsesMatchTheSoloedBands) {
  for (const int bands : {3, 4}) {
    for (int band = 0; band < bands; ++band) {
      SCOPED_TRACE(testing::Message() << "band " << band << " of " << bands);
      CCoreParams params;
      params.Bands() = static_cast<float>(bands);
      params.Frequency(1) = 800.0f;
      params.Frequency(2) = 1500.0f;
      params.Solo(band) = 1.0f;
      const auto core = PreparedCore(params);
      RunLeft(*core, OrrinTest::Constant(2048, 0.0f)); // the solo fades in
      const std::vector<float> response = RunLeft(*core, Impulse(32768));
      core->UpdateOutputs();
      for (const double f : LogFrequencies(kRate48k))
        EXPECT_NEAR(Magnitude(response, f, kRate48k), core->GetBandResponse(band).GetValue(static_cast<float>(f)), 1e-4)
            << f << " Hz";
    }
  }
}

// A tone at half the rate (+1, -1, ...) settles in the top band (band 2 of
// three), which joins the sum last; the band switches then fade it over
// 10 ms (480 samples at 48 kHz).
class MultibandFadeTest : public testing::Test {
protected:
  static std::vector<float> Nyquist(int samples) {
    std::vector<float> tone(static_cast<size_t>(samples));
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = i % 2 == 0 ? 1.0f : -1.0f;
    return tone;
  }
  // The amplitude of each output sample of a block of the tone.
  std::vector<float> Amplitudes(int samples) {
    std::vector<float> out = RunLeft(*core, Nyquist(samples));
    for (float& sample : out)
      sample = std::fabs(sample);
    return out;
  }
  void SetUp() override {
    core = PreparedCore(params);
    Amplitudes(48000);
  }
  // The next block after the parameters changed.
  std::vector<float> Switch(int samples = 1024) {
    params.ApplyTo(*core);
    return Amplitudes(samples);
  }
  // The amplitude moves linearly from `from` to `to` over 480 samples and stays there.
  static void ExpectFade(const std::vector<float>& out, float from, float to) {
    EXPECT_NEAR(out[0], from, 1e-3);
    EXPECT_NEAR(out[240], (from + to) / 2.0f, 1e-3);
    EXPECT_NEAR(out[479], to + (from - to) / 480.0f, 1e-3);
    for (size_t i = 480; i < out.size(); ++i)
      ASSERT_NEAR(out[i], to, 1e-3) << i;
  }

  CCoreParams params;
  std::unique_ptr<CCore> core;
};

TEST_F(MultibandFadeTest, MuteFadesOverTenMilliseconds) {
  params.Mute(2) = 1.0f;
  ExpectFade(Switch(), 1.0f, 0.0f);
  EXPECT_TRUE(core->IsBandSilenced(2));
  EXPECT_FALSE(core->IsBandProcessing(2));
  params.Mute(2) = 0.0f;
  ExpectFade(Switch(), 0.0f, 1.0f);
  EXPECT_TRUE(core->IsBandProcessing(2));
}

TEST_F(MultibandFadeTest, SoloSilencesTheOtherBands) {
  params.Solo(0) = 1.0f;
  params.Bypass(0) = 1.0f;
  ExpectFade(Switch(), 1.0f, 0.0f);
  for (const int band : {1, 2}) {
    EXPECT_TRUE(core->IsBandSilenced(band)) << band;
    EXPECT_FALSE(core->IsBandProcessing(band)) << band;
  }
  // The soloed band is audible; bypassed, it is not processed.
  EXPECT_FALSE(core->IsBandSilenced(0));
  EXPECT_FALSE(core->IsBandProcessing(0));
  params.Solo(0) = 0.0f;
  ExpectFade(Switch(), 0.0f, 1.0f);
}

TEST_F(MultibandFadeTest, BypassFadesToTheUnprocessedBand) {
  params.Gain(2) = 20.0f * std::log10(2.0f);
  EXPECT_NEAR(Switch(48000).back(), 2.0f, 1e-3);
  params.Bypass(2) = 1.0f;
  ExpectFade(Switch(), 2.0f, 1.0f);
  EXPECT_FALSE(core->IsBandProcessing(2));
  EXPECT_FALSE(core->IsBandSilenced(2));
}

TEST_F(MultibandFadeTest, MutingABypassedBandOnlyFadesItsOutput) {
  params.Bypass(2) = 1.0f;
  Switch();
  params.Mute(2) = 1.0f;
  params.ApplyTo(*core);
  EXPECT_FALSE(core->GetBypassManager(2).IsFading());
  EXPECT_TRUE(core->GetMuteFader(2).IsFading());
  ExpectFade(Amplitudes(1024), 1.0f, 0.0f);
}

// An odd order takes one first-order section per cascade: order 3 is one
// biquad and one first-order section (a Linkwitz-Riley pair of order 6,
// -6 dB at the crossover).
TEST(MultibandSplitterTest, OddOrderUsesAFirstOrderSection) {
  CCoreParams params;
  params.Order(0) = 3.0f;
  params.Order(1) = 3.0f;
  const auto core = PreparedCore(params);
  const CCrossoverFiltersBank& bank = core->GetBank(0);
  for (int k = 0; k < 2; ++k) {
    const CCrossover& crossover = bank.GetCrossover(k);
    for (const CButterworthCascade* cascade : {&crossover.lowPass, &crossover.lowPassAgain, &crossover.allPass}) {
      EXPECT_EQ(cascade->GetOrder(), 3);
      EXPECT_EQ(cascade->GetUsedSections(), 1);
      EXPECT_TRUE(cascade->IsOdd());
    }
  }
  EXPECT_EQ(bank.GetAllPass(0).GetUsedSections(), 1);
  EXPECT_TRUE(bank.GetAllPass(0).IsOdd());

  core->UpdateOutputs();
  EXPECT_NEAR(core->GetBandResponse(0).GetValue(200.0f), 0.5f, 1e-4);
  EXPECT_NEAR(core->GetBandResponse(1).GetValue(200.0f), 0.5f, 1e-4);
  // 36 dB per octave: two octaves above the crossover, 72 dB down.
  EXPECT_NEAR(20.0 * std::log10(core->GetBandResponse(0).GetValue(800.0f)), -72.0, 0.5);
  ExpectAllPass(*core, kRate48k);
}

// One band: the input goes through band 0's channel alone, without crossover.
TEST(MultibandSplitterTest, OneBandPassesBandZeroOnly) {
  CCoreParams params;
  params.Bands() = 1.0f;
  params.Gain(0) = 6.0f;
  params.Gain(1) = -60.0f;
  params.Mute(2) = 1.0f;
  const auto core = PreparedCore(params);
  EXPECT_EQ(core->GetActiveBandsCount(), 1);
  EXPECT_EQ(core->GetBank(0).GetActiveCrossovers(), 0);
  const std::vector<float> noise = OrrinTest::Noise(2048);
  const std::vector<float> out = RunLeft(*core, noise);
  const float gain = std::pow(10.0f, 6.0f / 20.0f);
  for (size_t i = 0; i < noise.size(); ++i)
    ASSERT_NEAR(out[i], noise[i] * gain, 1e-6) << i;
}

// A ramping crossover frequency is redesigned after every second sample:
// after a block of n samples the design is the one of the angle after the
// last odd sample.
TEST(MultibandSplitterTest, FrequencyRampRedesignsOnOddSamples) {
  const float start = 1000.0f;
  const float step = 100.0f;
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    CCoreParams params;
    params.Frequency(0) = start;
    const auto core = PreparedCore(params);
    std::vector<float> slope(static_cast<size_t>(kParams), 0.0f);
    slope[8] = step;
    const CDynamicParamsVariations ramp = OrrinTest::Variations({params.values, slope});
    RunLeft(*core, OrrinTest::Constant(n, 0.0f), &ramp);

    const float factor = static_cast<float>(2.0 * std::numbers::pi / kRate48k);
    float angle = start * factor;
    const float angleStep = step * factor;
    for (int s = 0; s < n - n % 2; ++s)
      angle += angleStep;
    Algorithm::TButterworthFilter<float> expected(4);
    expected.DesignLowPass(angle);
    const Algorithm::CCascadeSection& designed = core->GetBank(0).GetCrossover(0).lowPass.GetSection(0);
    EXPECT_DOUBLE_EQ(designed.b1, expected.GetSection(0).b1);
    EXPECT_DOUBLE_EQ(designed.a1, expected.GetSection(0).a1);
    // Every channel has the same design.
    EXPECT_EQ(core->GetBank(1).GetCrossover(0).lowPass.GetSection(0).b1, designed.b1);
  }
}

// While crossover 1 moves, the compensation all-pass of the lower bands
// moves with it: the output stays the input through the two all-passes.
TEST(MultibandSplitterTest, SumStaysAllPassWhileACrossoverRamps) {
  CCoreParams params;
  params.Frequency(1) = 1000.0f;
  const auto core = PreparedCore(params);
  const int n = 4096;
  std::vector<float> slope(static_cast<size_t>(kParams), 0.0f);
  slope[kBlock + 8] = 3000.0f / n;
  const CDynamicParamsVariations ramp = OrrinTest::Variations({params.values, slope});
  const std::vector<float> noise = OrrinTest::Noise(n);
  const std::vector<float> out = RunLeft(*core, noise, &ramp);

  const double invRate = 1.0 / kRate48k;
  const float factor = static_cast<float>(2.0 * std::numbers::pi * invRate);
  Algorithm::TButterworthFilter<float> first(4), second(4);
  first.DesignAllPass(2.0 * std::numbers::pi * 200.0 * invRate);
  float angle = 1000.0f * factor;
  const float angleStep = slope[kBlock + 8] * factor;
  second.DesignAllPass(Orrin::Audio::DSP::Modules::ClampedDesignAngle(angle, invRate));
  double largestError = 0.0;
  for (int s = 0; s < n; ++s) {
    const float expected = second.Process(first.Process(noise[static_cast<size_t>(s)]));
    largestError = std::max(largestError, std::fabs(double(out[static_cast<size_t>(s)]) - expected));
    angle += angleStep;
    if (s & 1)
      second.DesignAllPass(Orrin::Audio::DSP::Modules::ClampedDesignAngle(angle, invRate));
  }
  EXPECT_LT(largestError, 1e-5);
}

// Band counts are kept within 1 and 7 (NaN counts as 0), and every block
// writes its outputs.
TEST(MultibandSplitterTest, BandCountIsClamped) {
  const struct {
    float value;
    int bands;
  } cases[] = {{0.0f, 1}, {-3.0f, 1}, {0.99f, 1}, {kNaN, 1}, {2.7f, 2}, {7.0f, 7}, {8.0f, 7}, {1e30f, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CCoreParams params;
    params.Bands() = c.value;
    const auto core = PreparedCore(params);
    EXPECT_EQ(core->GetActiveBandsCount(), c.bands);
    CTestChannels in(2, 256), out(2, 256, 123.0f);
    const std::vector<float> noise = OrrinTest::Noise(256);
    in[0] = noise;
    in[1] = noise;
    core->Process(OrrinTest::Block(in, out, 256));
    for (int ch = 0; ch < 2; ++ch)
      for (const float sample : out[ch])
        ASSERT_TRUE(std::isfinite(sample) && sample != 123.0f);
    if (c.bands == 1) {
      EXPECT_EQ(out[0], in[0]);
    }
  }
}

// Orders are rounded and kept within 1 and 5 (two biquads and a first-order
// section).
TEST(MultibandSplitterTest, OrderIsClamped) {
  const struct {
    float value;
    int order;
  } cases[] = {{0.0f, 1}, {-2.0f, 1}, {kNaN, 1}, {1.4f, 1}, {2.5f, 3}, {5.0f, 5}, {6.0f, 5}, {1e9f, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CCoreParams params;
    params.Order(0) = c.value;
    const auto core = PreparedCore(params);
    const CButterworthCascade& lowPass = core->GetBank(0).GetCrossover(0).lowPass;
    EXPECT_EQ(lowPass.GetOrder(), c.order);
    EXPECT_EQ(lowPass.GetUsedSections(), c.order / 2);
    EXPECT_EQ(lowPass.IsOdd(), c.order % 2 == 1);
    ExpectAllPass(*core, kRate48k);
  }
}

// Crossovers at and above half the rate are designed at 0.49 times the
// rate, the sum staying an all-pass; negative and NaN frequencies at 1 Hz.
TEST(MultibandSplitterTest, CrossoverFrequencyIsClamped) {
  for (const float frequency : {24000.0f, 30000.0f, 1e9f}) {
    SCOPED_TRACE(frequency);
    CCoreParams params;
    params.Frequency(1) = frequency;
    const auto core = PreparedCore(params);
    Algorithm::TButterworthFilter<float> expected(4);
    expected.DesignLowPass(2.0 * std::numbers::pi * 0.49);
    EXPECT_DOUBLE_EQ(core->GetBank(0).GetCrossover(1).lowPass.GetSection(1).a2, expected.GetSection(1).a2);
    ExpectAllPass(*core, kRate48k);
  }
  for (const float frequency : {-5.0f, 0.0f, kNaN}) {
    SCOPED_TRACE(frequency);
    CCoreParams params;
    params.Frequency(0) = frequency;
    const auto core = PreparedCore(params);
    Algorithm::TButterworthFilter<float> expected(4);
    expected.DesignLowPass(2.0 * std::numbers::pi / kRate48k);
    for (int k = 0; k < 2; ++k) {
      const Algorithm::CCascadeSection& section = core->GetBank(0).GetCrossover(0).lowPass.GetSection(k);
      EXPECT_DOUBLE_EQ(section.a2, expected.GetSection(k).a2);
      // Poles inside the unit circle.
      EXPECT_LT(-section.a2, 1.0);
    }
  }
}

// A block that cannot be processed passes the input (or silence) through.
TEST(MultibandSplitterTest, UnprocessableBlocksWriteTheInputOrSilence) {
  const std::vector<float> noise = OrrinTest::Noise(64);
  {
    // Before the first setup.
    auto core = MakeCore();
    CTestChannels in(2, 64), out(2, 64, 123.0f);
    in[0] = noise;
    in[1] = noise;
    core->Process(OrrinTest::Block(in, out, 64));
    EXPECT_EQ(out[0], noise);
    EXPECT_EQ(out[1], noise);
  }
  {
    // One input for two outputs: the second output is silent.
    const auto core = PreparedCore(CCoreParams());
    CTestChannels in(1, 64), out(2, 64, 123.0f);
    in[0] = noise;
    core->Process(OrrinTest::Block(in, out, 64));
    EXPECT_EQ(out[0], noise);
    EXPECT_EQ(out[1], OrrinTest::Constant(64, 0.0f));
  }
  {
    // Without inputs.
    const auto core = PreparedCore(CCoreParams());
    CTestChannels out(2, 64, 123.0f);
    CProcessData block;
    block.outputs = &out.Streams();
    block.samplesCount = 64;
    core->Process(block);
    EXPECT_EQ(out[0], OrrinTest::Constant(64, 0.0f));
  }
}

// Parameter vectors (and variations) without a value for every parameter
// are ignored.
TEST(MultibandSplitterTest, ShortParameterVectorsAreIgnored) {
  CCoreParams params;
  params.Bands() = 5.0f;
  const auto core = PreparedCore(params);
  const float shortValues[3] = {2.0f, 1.0f, 1.0f};
  core->SetParams(CParamsValues(3, shortValues));
  EXPECT_EQ(core->GetActiveBandsCount(), 5);
  const CDynamicParamsVariations shortRamp = OrrinTest::Variations({{2.0f, 1.0f}, {0.0f, 0.0f}});
  RunLeft(*core, OrrinTest::Noise(64), &shortRamp);
  EXPECT_EQ(core->GetActiveBandsCount(), 5);
  EXPECT_TRUE(core->IsBandProcessing(0));
}

// A setup that keeps the parameters designs the crossovers for the new rate.
TEST(MultibandSplitterTest, SetupRedesignsForTheNewRate) {
  CCoreParams params;
  params.Frequency(0) = 1000.0f;
  const auto core = PreparedCore(params, 44100.0);
  bool reset = false;
  core->Setup(96000.0, reset);
  core->UpdateOutputs();
  EXPECT_NEAR(core->GetBandResponse(0).GetValue(1000.0f), 0.5f, 1e-4);
  ExpectAllPass(*core, 96000.0);
}

// A copy has the original's design and switches and processes like it.
TEST(MultibandSplitterTest, CopyProcessesLikeTheOriginal) {
  CCoreParams params;
  params.Bands() = 4.0f;
  params.Order(1) = 3.0f;
  params.Gain(2) = -6.0f;
  params.Mute(3) = 1.0f;
  const auto core = PreparedCore(params);
  const std::unique_ptr<IFilter> copy(core->Clone());
  const std::vector<float> noise = OrrinTest::Noise(4096);
  EXPECT_EQ(RunLeft(*copy, noise), RunLeft(*core, noise));
}

// Giving the scratch back leaves a filter that processes as before.
TEST(MultibandSplitterTest, FreeBuffersKeepsTheFilterUsable) {
  const auto core = PreparedCore(CCoreParams());
  const auto copy = std::unique_ptr<IFilter>(core->Clone());
  const std::vector<float> noise = OrrinTest::Noise(1024);
  RunLeft(*core, noise);
  RunLeft(*copy, noise);
  core->FreeBuffers();
  EXPECT_EQ(RunLeft(*core, noise), RunLeft(*copy, noise));
}

// Silence: the bands ring out, then the outputs are cleared and nothing rings.
TEST(MultibandSplitterTest, SilenceRingsOutThenStops) {
  const auto core = PreparedCore(CCoreParams());
  RunLeft(*core, OrrinTest::Noise(512));
  CTestChannels out(2, 512, 123.0f);
  CProcessData block;
  block.outputs = &out.Streams();
  block.samplesCount = 512;
  EXPECT_TRUE(core->ProcessSilence(block));
  for (const float sample : out[0])
    ASSERT_TRUE(std::isfinite(sample) && sample != 123.0f);
  int blocks = 0;
  while (core->ProcessSilence(block) && blocks < 1000)
    ++blocks;
  EXPECT_LT(blocks, 1000);
  EXPECT_FALSE(core->ProcessSilence(block));
  EXPECT_EQ(out[0], OrrinTest::Constant(512, 0.0f));
  EXPECT_EQ(out[1], OrrinTest::Constant(512, 0.0f));
}

} // namespace
