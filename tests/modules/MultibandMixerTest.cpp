// The multiband mixer: the core's sum and per-band response curves and their
// dirty flags, and the module chain (core, output channel, analyser).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "ModuleTestSupport.h"
#include "MultibandTestSupport.h"
#include "dsp/MakerInfo.h"
#include "modules/MultibandMixer.h"

namespace {

using namespace Orrin::Audio::DSP;
using PluginsFilters::CStereoGaldren;
using CCore = CStereoGaldren::CCore;

using OrrinTest::kRate48k;
using OrrinTest::kBands;
using OrrinTest::kBlock;
using OrrinTest::MakeCore;
constexpr int kCoreParams = kBlock * kBands;
// Output curves: three sums, then one per band.
constexpr int kSums = 3;
constexpr int kCurves = kSums + kBands;
constexpr float kFrequencies[] = {20.0f, 50.0f, 200.0f, 632.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f};

// The core's defaults with changes: band count, and per band gain (dB),
// mute and bypass.
struct CSettings {
  int bands = 3;
  std::vector<float> gains = std::vector<float>(kBands, 0.0f);
  std::vector<int> muted;
  std::vector<int> bypassed;
};

std::vector<float> CoreValues(const CSettings& settings) {
  std::vector<float> values;
  const IConstParamsInfo& info = std::as_const(CStereoGaldren::GetCorePrototype()).GetInputParamsInfo();
  for (int i = 0; i < info.GetCount(); ++i)
    values.push_back(info.GetAt(i)->GetDefault());
  values[0] = static_cast<float>(settings.bands);
  for (int i = 0; i < kBands; ++i)
    values[static_cast<size_t>(kBlock * i + 4)] = settings.gains[static_cast<size_t>(i)];
  for (const int band : settings.muted)
    values[static_cast<size_t>(kBlock * band + 2)] = 1.0f;
  for (const int band : settings.bypassed)
    values[static_cast<size_t>(kBlock * band + 1)] = 1.0f;
  return values;
}

// A core set up at 48 kHz with the settings, its outputs refreshed.
std::unique_ptr<CCore> Core(const CSettings& settings) {
  auto core = MakeCore();
  OrrinTest::Prepare(*core, kRate48k);
  const std::vector<float> values = CoreValues(settings);
  core->SetParams(CParamsValues(static_cast<int>(values.size()), values.data()));
  core->UpdateOutputs();
  return core;
}

using OrrinTest::Curve;

void ClearFlags(IFilter& filter) {
  IDirtyFlags& flags = filter.GetOutputCurvesDirty();
  for (int i = 0; i < flags.GetCount(); ++i)
    flags.GetAt(i)->ClearDirty();
}

bool IsDirty(IFilter& filter, int curve) { return filter.GetOutputCurvesDirty().GetAt(curve)->IsDirty(); }

TEST(MultibandMixerTest, CoreDescribesItsCurves) {
  const auto core = MakeCore();
  const IConstCurvesInfo& curves = std::as_const(*core).GetOutputCurvesInfo();
  ASSERT_EQ(curves.GetCount(), kCurves);
  EXPECT_STREQ(curves.GetAt(0)->GetName(), "Frequency Response (dB)");
  EXPECT_STREQ(curves.GetAt(1)->GetName(), "Frequency Response (dB) L");
  EXPECT_STREQ(curves.GetAt(2)->GetName(), "Frequency Response (dB) R");
  EXPECT_STREQ(curves.GetAt(3)->GetName(), "Band Response (dB) 1");
  EXPECT_STREQ(curves.GetAt(9)->GetName(), "Band Response (dB) 7");
  EXPECT_EQ(core->GetOutputCurves().GetCount(), kCurves);
  EXPECT_EQ(core->GetOutputCurvesDirty().GetCount(), kCurves);
  for (int i = 0; i < kCurves; ++i)
    EXPECT_TRUE(IsDirty(*core, i)) << i;
}

// Two bands at 0 dB sum to 0 dB at every frequency; equal gains g to g.
TEST(MultibandMixerTest, EqualGainsGiveAFlatSum) {
  const struct {
    int bands;
    float gain;
  } cases[] = {{2, 0.0f}, {3, 0.0f}, {7, 0.0f}, {2, -12.0f}, {5, 9.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bands << " bands at " << c.gain << " dB");
    CSettings settings;
    settings.bands = c.bands;
    settings.gains.assign(kBands, c.gain);
    const auto core = Core(settings);
    for (const float f : kFrequencies)
      for (int sum = 0; sum < kSums; ++sum)
        EXPECT_NEAR(Curve(*core, sum, f), c.gain, 1e-3) << f << " Hz, sum " << sum;
  }
}

// One active band: the sum reads that band's gain; the others count for nothing.
TEST(MultibandMixerTest, OneBandReadsItsGain) {
  CSettings settings;
  settings.bands = 1;
  settings.gains = {6.0f, -20.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const auto core = Core(settings);
  for (const float f : kFrequencies) {
    EXPECT_NEAR(Curve(*core, 0, f), 6.0f, 1e-3) << f;
    EXPECT_NEAR(Curve(*core, kSums + 0, f), 6.0f, 1e-3) << f;
    EXPECT_EQ(Curve(*core, kSums + 1, f), -200.0f) << f;
  }
}

// Muting band 1 of three: its curve reads -200 dB, the sum dips in its range.
TEST(MultibandMixerTest, MutedBandReadsMinus200dB) {
  CSettings settings;
  settings.muted = {1};
  const auto core = Core(settings);
  for (const float f : kFrequencies)
    EXPECT_EQ(Curve(*core, kSums + 1, f), -200.0f) << f;
  // Between the crossovers at 200 and 2000 Hz.
  EXPECT_LT(Curve(*core, 0, 632.0f), -20.0f);
  EXPECT_NEAR(Curve(*core, 0, 20.0f), 0.0f, 0.01f);
  EXPECT_NEAR(Curve(*core, 0, 20000.0f), 0.0f, 0.01f);
  // The other bands keep their responses: band 0 at its crossover is -6 dB.
  EXPECT_NEAR(Curve(*core, kSums + 0, 200.0f), -6.02f, 0.01f);
}

// A bypassed band reads as if its gain were 0 dB.
TEST(MultibandMixerTest, BypassedBandReadsUnitGain) {
  CSettings settings;
  settings.bands = 2;
  settings.gains[0] = 6.0f;
  settings.bypassed = {0};
  const auto core = Core(settings);
  for (const float f : kFrequencies)
    EXPECT_NEAR(Curve(*core, 0, f), 0.0f, 1e-3) << f;
  EXPECT_NEAR(Curve(*core, kSums + 0, 20.0f), 0.0f, 1e-3);
}

// The left and right sums follow the band channels' pan.
TEST(MultibandMixerTest, SidesFollowThePan) {
  CSettings settings;
  settings.bands = 2;
  auto core = Core(settings);
  std::vector<float> values = CoreValues(settings);
  values[6] = values[kBlock + 6] = -100.0f; // both bands panned left
  core->SetParams(CParamsValues(static_cast<int>(values.size()), values.data()));
  core->UpdateOutputs();
  for (const float f : kFrequencies) {
    EXPECT_NEAR(Curve(*core, 1, f), 0.0f, 1e-3) << f;
    EXPECT_EQ(Curve(*core, 2, f), -200.0f) << f;
  }
}

// Flags: every curve after a change of the splitter's state; none after a
// refresh without change.
TEST(MultibandMixerTest, ChangesMarkTheCurves) {
  CSettings settings;
  const auto core = Core(settings);
  ClearFlags(*core);
  core->UpdateOutputs();
  for (int i = 0; i < kCurves; ++i)
    EXPECT_FALSE(IsDirty(*core, i)) << i;

  settings.muted = {2};
  const std::vector<float> values = CoreValues(settings);
  core->SetParams(CParamsValues(static_cast<int>(values.size()), values.data()));
  core->UpdateOutputs();
  for (int i = 0; i < kCurves; ++i)
    EXPECT_TRUE(IsDirty(*core, i)) << i;
}

// A band channel's curve that changes on its own marks the sums over it and
// the band's curve, though a per-band group and a sum read the same band curve.
TEST(MultibandMixerTest, SumSeesBandChangesAlsoWhenAGroupSharesTheCurve) {
  const auto core = Core(CSettings());
  ClearFlags(*core);
  const float gain[] = {6.0f, 0.0f, 0.0f, 0.0f};
  core->GetBand(1).SetParams(CParamsValues(4, gain));
  core->UpdateOutputs();
  EXPECT_TRUE(IsDirty(*core, 0));
  EXPECT_TRUE(IsDirty(*core, 1));
  EXPECT_TRUE(IsDirty(*core, 2));
  EXPECT_TRUE(IsDirty(*core, kSums + 1));
  EXPECT_FALSE(IsDirty(*core, kSums + 0));
  EXPECT_FALSE(IsDirty(*core, kSums + 2));
  // The band's flags are taken over.
  EXPECT_FALSE(core->GetBand(1).GetOutputCurvesDirty().GetAt(0)->IsDirty());
  EXPECT_NEAR(Curve(*core, kSums + 1, 632.0f), 6.0f, 0.1f);
}

// --- The module ---

TEST(MultibandMixerTest, ModuleDescribes) {
  CStereoGaldren module;
  EXPECT_STREQ(module.GetProductInfo().GetName(), "Galdren-7");
  EXPECT_STREQ(module.GetProductInfo().GetVersion(), "1.0");
  EXPECT_STREQ(module.GetProductInfo().GetComment(), "Spectrum Shaper");
  EXPECT_STREQ(module.GetProductInfo().GetCopyright(), kMakerLegalNotice);
  EXPECT_EQ(module.GetProcessInfo().GetInputsInfo().GetCount(), 2);
  EXPECT_EQ(module.GetProcessInfo().GetOutputsInfo().GetCount(), 2);

  const IConstParamsInfo& params = std::as_const(module).GetInputParamsInfo();
  // Seven blocks of nine (the last band's unused frequency slot included),
  // then the output stage's three and the analysis switch: hosts and presets
  // address them by these indices.
  ASSERT_EQ(kCoreParams, 63);
  ASSERT_EQ(params.GetCount(), 67);
  EXPECT_STREQ(params.GetAt(62)->GetName(), "Frequency 7");
  EXPECT_STREQ(params.GetAt(63)->GetName(), "Gain");
  EXPECT_STREQ(params.GetAt(66)->GetName(), "Analysis");
  EXPECT_STREQ(params.GetAt(0)->GetName(), "Bands");
  EXPECT_STREQ(params.GetAt(kCoreParams)->GetName(), "Gain");
  const IConstParamInfo& spread = *params.GetAt(kCoreParams + 1);
  EXPECT_STREQ(spread.GetName(), "Spread");
  EXPECT_EQ(spread.GetMin(), -100.0f);
  EXPECT_EQ(spread.GetMax(), 0.0f);
  EXPECT_EQ(spread.GetDefault(), 0.0f);
  EXPECT_STREQ(spread.GetUnit(), "%");
  EXPECT_STREQ(spread.GetComment(), "");
  EXPECT_EQ(spread.GetType(), Orrin::DataModel::Objects::kParamTypeContinuous);
  EXPECT_STREQ(params.GetAt(kCoreParams + 2)->GetName(), "Reset Max");
  EXPECT_STREQ(params.GetAt(kCoreParams + 3)->GetName(), "Analysis");

  const IConstParamsInfo& outputs = module.GetOutputParamsInfo();
  ASSERT_EQ(outputs.GetCount(), 6 * kBands + 6);
  EXPECT_STREQ(outputs.GetAt(6 * kBands)->GetName(), "Peak(L)");

  const IConstCurvesInfo& curves = std::as_const(module).GetOutputCurvesInfo();
  ASSERT_EQ(curves.GetCount(), kCurves + 2);
  EXPECT_STREQ(curves.GetAt(0)->GetName(), "Frequency Response (dB)");
  EXPECT_STREQ(curves.GetAt(kCurves)->GetName(), "Instant Spectrum(1)");
  EXPECT_STREQ(curves.GetAt(kCurves + 1)->GetName(), "Instant Spectrum(2)");
}

std::vector<float> ModuleValues(IFilter& module) {
  std::vector<float> values;
  const IConstParamsInfo& info = std::as_const(module).GetInputParamsInfo();
  for (int i = 0; i < info.GetCount(); ++i)
    values.push_back(info.GetAt(i)->GetDefault());
  return values;
}

// The neutral module passes the input through all-passes; the output
// channel's gain and spread act on the sum.
TEST(MultibandMixerTest, ModuleProcessesThroughCoreAndOutputChannel) {
  CStereoGaldren module;
  OrrinTest::Prepare(module, kRate48k);
  std::vector<float> impulse(16384, 0.0f);
  impulse[0] = 1.0f;
  const std::vector<float> response = OrrinTest::ProcessStereo(module, impulse, impulse).first;
  for (const double f : {20.0, 200.0, 1000.0, 2000.0, 15000.0}) {
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < response.size(); ++n)
      sum += static_cast<double>(response[n]) * std::polar(1.0, -2.0 * std::numbers::pi * f / kRate48k * n);
    EXPECT_NEAR(std::abs(sum), 1.0, 1e-4) << f;
  }

  std::vector<float> values = ModuleValues(module);
  values[kCoreParams] = 20.0f * std::log10(2.0f);
  values[kCoreParams + 1] = -100.0f;
  module.SetParams(CParamsValues(static_cast<int>(values.size()), values.data()));
  const std::vector<float> left = OrrinTest::Noise(2048);
  const std::vector<float> silent = OrrinTest::Constant(2048, 0.0f);
  const auto out = OrrinTest::ProcessStereo(module, left, silent);
  // Full negative spread makes both sides (L + R) / 2; at a gain of 2 the
  // left signal comes out at its own level on both sides.
  EXPECT_EQ(out.first, out.second);
  double energyIn = 0.0, energyOut = 0.0;
  for (size_t i = 0; i < left.size(); ++i) {
    energyIn += left[i] * left[i];
    energyOut += out.first[i] * out.first[i];
  }
  EXPECT_NEAR(std::sqrt(energyOut / energyIn), 1.0, 0.02);
}

// A copy takes the core (with its settings) and the analyser; its output
// channel starts anew.
TEST(MultibandMixerTest, CloneTakesCoreAndAnalyserButANewOutputChannel) {
  CStereoGaldren module;
  OrrinTest::Prepare(module, kRate48k);
  std::vector<float> values = ModuleValues(module);
  values[0] = 5.0f;
  values[kCoreParams] = 12.0f;
  module.SetParams(CParamsValues(static_cast<int>(values.size()), values.data()));
  EXPECT_NE(module.GetOutputChannel().GetRamp().slots[0].gainFactor, 1.0f);

  const std::unique_ptr<IFilter> copy(module.Clone());
  auto& clone = dynamic_cast<CStereoGaldren&>(*copy);
  EXPECT_EQ(clone.GetCore().GetActiveBandsCount(), 5);
  EXPECT_EQ(clone.GetOutputChannel().GetRamp().slots[0].gainFactor, 1.0f);
  EXPECT_EQ(std::as_const(clone).GetInputParamsInfo().GetCount(), kCoreParams + 4);
  EXPECT_EQ(clone.GetOutputCurves().GetCount(), kCurves + 2);
  // The copy's curves are its own core's.
  EXPECT_EQ(&clone.GetOutputCurves().GetValue(0), &clone.GetCore().GetOutputCurves().GetValue(0));
  EXPECT_EQ(clone.GetTailLength(),
            std::max({clone.GetCore().GetTailLength(), clone.GetOutputChannel().GetTailLength(),
                      clone.GetAnalyser().GetTailLength()}));
}

} // namespace
