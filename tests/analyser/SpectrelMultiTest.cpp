/*
 * Checks CSpectrelMulti from outside: its published parameters and curves, the way settings reach
 * the two channel analysers, and the levels that known signals produce. Most tests drive it
 * through CHarness, which queues parameter changes for the next block, generates both channels and
 * refreshes the curves. Curves 0 to 2 are the instant, peak and average of channel 1, 3 to 5 those
 * of channel 2, 6 to 8 their mean and 9 to 11 their maximum. A level of -200 dB means that nothing
 * was measured. Tones are mostly centred on a bin, so that the expected level can be calculated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/AudioStream.h"
#include "dsp/ParamsValues.h"
#include "dsp/analyser/SpectrelMulti.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/dsp/DspTestSupport.h"

using namespace Orrin::Audio::DSP;
using Orrin::Audio::DSP::Algorithm::CFFTAnalyzer;
using Orrin::DataModel::Objects::IConstCurveInfo;
using Orrin::DataModel::Objects::IConstParamInfo;
using PluginsFilters::CSpectrelMulti;

namespace {

using OrrinTest::kRate44k1;
// The block is as long as the default transform, so with default settings one block can complete a
// frame.
constexpr int kBlock = 512;

// The centre frequency of bin k of an n-point transform at 44100 Hz.
double BinFrequency(int k, int n = 512) { return k * kRate44k1 / n; }

// The level of a sine of amplitude a centred on a bin of an n-point analysis.
double OnBinLevel(int n = 512, double a = 1.0) { return 20.0 * std::log10(a * 0.5 * (n - 1) / n); }

// The converter hands over a character array that the caller must release with delete[], so the
// text is copied into a string first.
std::string Text(const IConstParamInfo& info, float value) {
  char* text = nullptr;
  info.GetValueToText()->ToText(value, text);
  std::string result(text);
  delete[] text;
  return result;
}

// Drives a CSpectrelMulti as the host adapter does: blocks of two channels,
// parameter changes carried by the next block's variations (one order, the
// values for the whole block), and output refreshes every 882 samples.
class CHarness {
public:
  // m_streams is built on m_views and the views point into the two vectors, so the vectors must
  // keep their size for the harness's whole life.
  CHarness()
      : m_left(kBlock), m_right(kBlock), m_streams(m_views, 2),
        m_variations(1, CSpectrelMulti::kParamsCount) {
    m_views[0].Set(m_left.data(), kBlock);
    m_views[1].Set(m_right.data(), kBlock);
    // The defaults are stored without marking a change, so the first block carries no variations
    // unless a test calls Set.
    const IConstParamsInfo& info = filter.GetInputParamsInfo();
    for (int i = 0; i < info.GetCount(); ++i)
      m_variations.GetOrder(0).SetValue(i, info.GetAt(i)->GetDefault());
  }

  // The rate is kept for Sine, so Setup has to come before a tone is made for another rate.
  void Setup(double rate = kRate44k1, bool reset = true) {
    filter.Setup(rate, reset);
    m_rate = rate;
  }
  // Changes a parameter at the next block.
  void Set(int index, float value) {
    // The value stays in the stored set. Several calls before a block travel together, and a later
    // change sends the earlier values along again.
    m_variations.GetOrder(0).SetValue(index, value);
    m_changed = true;
  }
  // One block of left(t) and right(t) (t counts the samples from the start).
  template <class L, class R>
  void Block(L left, R right) {
    // m_time runs on from block to block, so a tone keeps its phase across block borders and
    // across separate calls of Blocks.
    for (int i = 0; i < kBlock; ++i, ++m_time) {
      m_left[i] = static_cast<float>(left(m_time));
      m_right[i] = static_cast<float>(right(m_time));
    }
    CProcessData data;
    data.inputs = &m_streams;
    data.outputs = &m_streams;
    data.samplesCount = kBlock;
    // The values are sent with one block and then withheld until the next Set. A parameter set
    // directly on the filter therefore stays in force meanwhile.
    data.variations = m_changed ? m_blockVariations : nullptr;
    m_changed = false;
    filter.Process(data);
    m_sinceRefresh += kBlock;
    // The counter goes back to 0 instead of keeping the remainder. With 512-sample blocks it reads
    // 512, then 1024, so a refresh follows every second block, and an even number of blocks from
    // the start ends with fresh curves.
    if (m_sinceRefresh >= 882) {
      m_sinceRefresh = 0;
      filter.UpdateOutputs();
    }
  }
  template <class L, class R>
  void Blocks(int count, L left, R right) {
    for (int b = 0; b < count; ++b)
      Block(left, right);
  }
  // A sine of `frequency` and `amplitude` at sample t.
  auto Sine(double frequency, double amplitude = 1.0) const {
    // The step is calculated from the rate held now and captured by value, so the returned
    // function no longer depends on the harness.
    const double step = 2.0 * std::numbers::pi * frequency / m_rate;
    return [step, amplitude](long t) { return amplitude * std::sin(step * t); };
  }
  static double Silence(long) { return 0.0; }

  // Reads the curve as of the latest refresh; blocks processed since then do not show yet.
  float Curve(int index, float x) { return filter.GetOutputCurves().GetValue(index).GetValue(x); }
  bool Dirty(int index) { return filter.GetOutputCurvesDirty().GetAt(index)->IsDirty(); }
  void ClearDirty() {
    for (int i = 0; i < CSpectrelMulti::kCurvesCount; ++i)
      filter.GetOutputCurvesDirty().GetAt(i)->ClearDirty();
  }

  CSpectrelMulti filter;

private:
  // Members are initialised in this order, so the views exist before m_streams is built from them.
  std::vector<float> m_left, m_right;
  CAudioStream m_views[2];
  CAudioStreams m_streams;
  CDynamicParamsVariations m_variations;
  const IParamsVariations* m_blockVariations = &m_variations;
  bool m_changed = false;
  long m_time = 0;
  int m_sinceRefresh = 0;
  double m_rate = kRate44k1;
};

} // namespace

TEST(SpectrelMulti, PublishesTwelveParameters) {
  // The sample is a value to be shown as text, and text is the expected result: 12.4 ms must read
  // "12".
  struct Case {
    const char* name;
    int type;
    float min, max, defaultValue;
    const char* unit;
    float sample;
    const char* text;
  };
  const Case cases[] = {
      {"Precision", 1, 1, 10, 5, "", 5, "5"},         {"Speed", 2, 0, 200, 100, "%", 100, "100"},
      {"Attack", 2, 0, 5000, 0, "ms", 12.4f, "12"},   {"Release", 2, 0, 5000, 300, "ms", 300, "300"},
      {"Peak Reset", 2, 0, 60, 0, "dB/s", 6, "6"},    {"Abs Threshold", 2, -120, 0, -120, "dB", -60, "-60"},
      {"Rel Threshold", 2, 0, 100, 0, "%", 50, "50"}, {"Slope", 2, -10, 10, 0, "dB/oct", 3, "3"},
      {"Offset", 2, -40, 40, 0, "dB", -6, "-6"},      {"Reset Peak", 3, 0, 1, 0, "", 1, "1"},
      {"Reset Average", 3, 0, 1, 0, "", 0, "0"},      {"Stereo Mode", 1, 0, 2, 0, "", 2, "Mid-Side"},
  };
  CSpectrelMulti filter;
  const IConstParamsInfo& params = filter.GetInputParamsInfo();
  // A wrong count ends the test here, before the loop asks for entries that may not exist.
  ASSERT_EQ(params.GetCount(), 12);
  for (int i = 0; i < 12; ++i) {
    const IConstParamInfo& info = *params.GetAt(i);
    const Case& c = cases[i];
    EXPECT_STREQ(info.GetName(), c.name);
    EXPECT_EQ(info.GetType(), c.type) << c.name;
    EXPECT_EQ(info.GetMin(), c.min) << c.name;
    EXPECT_EQ(info.GetMax(), c.max) << c.name;
    EXPECT_EQ(info.GetDefault(), c.defaultValue) << c.name;
    EXPECT_STREQ(info.GetUnit(), c.unit) << c.name;
    EXPECT_STREQ(info.GetComment(), i == 0 ? "Precision of the audio to frequencies transform." : "")
        << c.name;
    EXPECT_EQ(Text(info, c.sample), c.text) << c.name;
  }
  // The table covers the text of mode 2, so the other two mode names are checked here.
  EXPECT_EQ(Text(*params.GetAt(11), 0), "Stereo");
  EXPECT_EQ(Text(*params.GetAt(11), 1), "Mono");
  EXPECT_EQ(filter.GetOutputParamsInfo().GetCount(), 0);
  EXPECT_EQ(filter.GetOutputStringsInfo().GetCount(), 0);
  EXPECT_EQ(filter.GetOutputSurfacesInfo().GetCount(), 0);
}

TEST(SpectrelMulti, PublishesTwelveCurvesTwoInputsAndItsProduct) {
  const char* names[] = {"Instant Spectrum(1)",   "Max Spectrum(1)",    "Average Spectrum(1)",
                         "Instant Spectrum(2)",   "Max Spectrum(2)",    "Average Spectrum(2)",
                         "Instant Spectrum(Avg)", "Max Spectrum(Avg))", "Average Spectrum(Avg)",
                         "Instant Spectrum(Max)", "Max Spectrum(Max)",  "Average Spectrum(Max)"};
  CSpectrelMulti filter;
  const IConstCurvesInfo& curves = filter.GetOutputCurvesInfo();
  // The three lists share one index, so all of them must have twelve entries before the loop walks
  // them together.
  ASSERT_EQ(curves.GetCount(), 12);
  ASSERT_EQ(filter.GetOutputCurves().GetCount(), 12);
  ASSERT_EQ(filter.GetOutputCurvesDirty().GetCount(), 12);
  for (int i = 0; i < 12; ++i) {
    const IConstCurveInfo& curve = *curves.GetAt(i);
    EXPECT_STREQ(curve.GetName(), names[i]);
    const IConstParamInfo& x = curve.GetXInfo();
    const IConstParamInfo& y = curve.GetYInfo();
    EXPECT_STREQ(x.GetName(), "Frequency");
    EXPECT_EQ(x.GetType(), 2);
    EXPECT_EQ(x.GetMin(), 10.0f);
    EXPECT_EQ(x.GetMax(), 22000.0f);
    EXPECT_EQ(x.GetDefault(), 10.0f);
    EXPECT_STREQ(x.GetUnit(), "Hz");
    EXPECT_STREQ(y.GetName(), "Gain");
    EXPECT_EQ(y.GetType(), 2);
    // The published range is narrower than the levels themselves, which can fall to -200 dB.
    EXPECT_EQ(y.GetMin(), -120.0f);
    EXPECT_EQ(y.GetMax(), 0.0f);
    EXPECT_EQ(y.GetDefault(), -120.0f);
    EXPECT_STREQ(y.GetUnit(), "dB");
    // Before Setup nothing has been built, so no curve is marked as new.
    EXPECT_FALSE(filter.GetOutputCurvesDirty().GetAt(i)->IsDirty());
  }
  const IProcessInfo& process = filter.GetProcessInfo();
  ASSERT_EQ(process.GetInputsInfo().GetCount(), 2);
  EXPECT_STREQ(process.GetInputsInfo().GetAt(0)->GetName(), "Left");
  EXPECT_STREQ(process.GetInputsInfo().GetAt(1)->GetName(), "Right");
  EXPECT_EQ(process.GetOutputsInfo().GetCount(), 0);
  EXPECT_STREQ(filter.GetProductInfo().GetName(), "Spectrel Vivez");
  EXPECT_STREQ(filter.GetProductInfo().GetVersion(), "1.0");
  EXPECT_STREQ(filter.GetProductInfo().GetComment(), "Vivez-Track Spectrum Analyzer");
  EXPECT_EQ(filter.GetLatency(), 0);
  EXPECT_EQ(filter.GetOutputDataSync(), nullptr);

  // The factory returns the interface and leaves ownership to the caller; the cast checks which
  // class stands behind it.
  std::unique_ptr<IFilter> made(PluginsFilters::CreateSpectrelMulti());
  EXPECT_NE(dynamic_cast<CSpectrelMulti*>(made.get()), nullptr);
}

TEST(SpectrelMulti, DefaultsAt44100Hz) {
  CHarness h;
  h.Setup();
  for (int channel : {1, 2}) {
    const CFFTAnalyzer& a = h.filter.GetAnalyzer(channel);
    EXPECT_EQ(a.GetFFTSize(), 512);
    // The count matches the bin nearest to 22000 Hz, plus one for bin 0: 22000 * 512 / 44100 is
    // 255.4, so bins 0 to 255 are kept.
    EXPECT_EQ(a.GetBinsCount(), 256);
    EXPECT_EQ(a.GetFrameCount(), 1);
    EXPECT_EQ(a.GetAttackCoefficient(), 0.0f);
    // This is 10^(-2 * 512 / 13230): a fall of 20 dB in the default 300 ms, taken in steps of one
    // 512-sample frame.
    EXPECT_NEAR(a.GetReleaseCoefficient(), 0.8368, 1e-4);
    // Thresholds are held as power, so -200 dB is 10^(-200 / 10) = 1e-20.
    EXPECT_FLOAT_EQ(a.GetAbsoluteThreshold(), 1e-20f);
    EXPECT_EQ(a.GetFloor(), -200.0f);
  }
  EXPECT_EQ(h.filter.GetStereoMode(), CSpectrelMulti::kStereo);
  // 13230 samples of release from 0 dB down to -200 dB, and two frames.
  EXPECT_EQ(h.filter.GetTailLength(), 132300 + 1024);
  // No block has been processed yet: the curves must be readable, and at the floor, right after
  // Setup.
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(h.Dirty(i)) << "Setup builds all twelve curves";
    EXPECT_EQ(h.Curve(i, 1000.0f), -200.0f) << "curve " << i;
  }
}

TEST(SpectrelMulti, ParameterMapping) {
  struct Case {
    int param;
    float value;
    int fftSize, bins, frames;
    double threshold;
  };
  // The size is 2 to the power of Precision + 4, so 10 gives 16384 and 1 gives 32. An Abs
  // Threshold of -119 dB becomes 10^-11.9, while its default of -120 stands for the floor, 1e-20,
  // and not for 1e-12.
  const Case cases[] = {
      {CSpectrelMulti::kPrecision, 10, 16384, 8174, 4, 1e-20},
      {CSpectrelMulti::kPrecision, 1, 32, 17, 1, 1e-20},
      {CSpectrelMulti::kSpeed, 0, 512, 256, 1, 1e-20},
      {CSpectrelMulti::kAbsThreshold, -119, 512, 256, 1, std::pow(10.0, -11.9)},
      {CSpectrelMulti::kAbsThreshold, -60, 512, 256, 1, 1e-6},
  };
  for (const Case& c : cases) {
    // A new harness for each case leaves the other parameters at their defaults, so the result
    // shows the effect of one parameter.
    CHarness h;
    h.Setup();
    h.Set(c.param, c.value);
    // A queued change reaches the filter with a block, so one block of silence has to pass before
    // the analyser is read.
    h.Block(CHarness::Silence, CHarness::Silence);
    const CFFTAnalyzer& a = h.filter.GetAnalyzer(2);
    EXPECT_EQ(a.GetFFTSize(), c.fftSize) << c.param << " = " << c.value;
    EXPECT_EQ(a.GetBinsCount(), c.bins) << c.param << " = " << c.value;
    EXPECT_EQ(a.GetFrameCount(), c.frames) << c.param << " = " << c.value;
    // The ratio is compared because a fixed tolerance of 1e-5 would accept nearly anything beside
    // a threshold of 1e-20.
    EXPECT_NEAR(a.GetAbsoluteThreshold() / c.threshold, 1.0, 1e-5) << c.param << " = " << c.value;
  }
  CHarness h;
  h.Setup();
  h.Set(CSpectrelMulti::kPrecision, 10);
  h.Set(CSpectrelMulti::kSpeed, 200);
  h.Block(CHarness::Silence, CHarness::Silence);
  // 7 frames spread over 16384 samples start about 2340 samples apart.
  EXPECT_EQ(h.filter.GetAnalyzer(1).GetFrameCount(), 7) << "a spectrum about every 2340 samples";
}

// Values outside their range are clamped and a NaN keeps the value held.
TEST(SpectrelMulti, ParameterValuesAreClampedAndNaNIsRefused) {
  CHarness h;
  h.Setup();
  // The three values lie outside their ranges on both sides and must end at 10, 0 and 2.
  h.Set(CSpectrelMulti::kPrecision, 50);
  h.Set(CSpectrelMulti::kRelease, -300);
  h.Set(CSpectrelMulti::kStereoMode, 7);
  h.Block(CHarness::Silence, CHarness::Silence);
  EXPECT_EQ(h.filter.GetAnalyzer(1).GetFFTSize(), 16384);
  EXPECT_EQ(h.filter.GetAnalyzer(1).GetReleaseCoefficient(), 0.0f) << "release 0, not a diverging negative";
  EXPECT_EQ(h.filter.GetStereoMode(), CSpectrelMulti::kMidSide);

  h.Set(CSpectrelMulti::kPrecision, std::nanf(""));
  h.Set(CSpectrelMulti::kRelease, std::nanf(""));
  // A valid change of mode travels with the two NaN values and proves that the block's parameters
  // were taken at all.
  h.Set(CSpectrelMulti::kStereoMode, -3);
  h.Block(CHarness::Silence, CHarness::Silence);
  EXPECT_EQ(h.filter.GetAnalyzer(1).GetFFTSize(), 16384);
  EXPECT_EQ(h.filter.GetAnalyzer(1).GetReleaseCoefficient(), 0.0f);
  EXPECT_EQ(h.filter.GetStereoMode(), CSpectrelMulti::kStereo);

  // A vector shorter than the parameters leaves the rest as they are.
  const CParamsValues two(2, std::vector<float>{3.0f, 100.0f}.data());
  // SetParams acts without a block. Precision 3 gives 2^7 = 128 points, and the Release stays at
  // the 0 set earlier instead of returning to its default of 300.
  h.filter.SetParams(two);
  EXPECT_EQ(h.filter.GetAnalyzer(1).GetFFTSize(), 128);
  EXPECT_EQ(h.filter.GetAnalyzer(1).GetReleaseCoefficient(), 0.0f);
}

TEST(SpectrelMulti, ParametersBeforeSetupAreIgnored) {
  CSpectrelMulti filter;
  CParamsValues values(12);
  values.SetValue(CSpectrelMulti::kStereoMode, 2.0f);
  filter.SetParams(values);
  EXPECT_EQ(filter.GetStereoMode(), CSpectrelMulti::kStereo);
  // A size of 0 shows that the analyser has not been configured, so the values had nothing to act
  // on.
  EXPECT_EQ(filter.GetAnalyzer(1).GetFFTSize(), 0);
}

TEST(SpectrelMulti, StereoFeedsEachChannelItsOwnAnalyser) {
  CHarness h;
  h.Setup();
  // Two blocks are the least that bring a refresh. The bins lie at 861.33 and 1722.66 Hz, far
  // enough apart for one tone to stay below -80 dB at the other's place.
  h.Blocks(2, h.Sine(BinFrequency(10)), h.Sine(BinFrequency(20), 0.5));
  const float bin10 = static_cast<float>(BinFrequency(10)), bin20 = static_cast<float>(BinFrequency(20));
  EXPECT_NEAR(h.Curve(0, bin10), OnBinLevel(), 0.01);
  EXPECT_LT(h.Curve(0, bin20), -80.0f);
  // Half the amplitude is 6.02 dB less: about -12.06 dB instead of -6.04.
  EXPECT_NEAR(h.Curve(3, bin20), OnBinLevel(512, 0.5), 0.01);
  EXPECT_LT(h.Curve(3, bin10), -80.0f);
}

TEST(SpectrelMulti, CombinedCurvesAreTheMeanAndTheMaximumOfTheChannels) {
  CHarness h;
  h.Setup();
  // Tones of different pitch and level keep the channels apart, so that a mean could not pass for
  // a maximum.
  h.Blocks(4, h.Sine(BinFrequency(10)), h.Sine(BinFrequency(40), 0.25));
  for (float x : {10.0f, 500.0f, 861.33f, 1000.0f, 3445.3f, 12000.0f, 22000.0f}) {
    for (int i = 0; i < 3; ++i) {
      const float a = h.Curve(i, x), b = h.Curve(3 + i, x);
      // The mean is taken of the levels in dB, not of the powers: -10 and -30 dB give -20.
      EXPECT_FLOAT_EQ(h.Curve(6 + i, x), (a + b) * 0.5f) << "curve " << 6 + i << " at " << x;
      EXPECT_FLOAT_EQ(h.Curve(9 + i, x), std::max(a, b)) << "curve " << 9 + i << " at " << x;
    }
  }
}

TEST(SpectrelMulti, MonoAnalysesTheMeanAndResetsChannelTwo) {
  CHarness h;
  h.Setup();
  h.Set(CSpectrelMulti::kRelease, 0); // levels fall at once
  h.Blocks(2, h.Sine(BinFrequency(10)), h.Sine(BinFrequency(20)));
  const float bin20 = static_cast<float>(BinFrequency(20));
  // Channel 2 must show its tone first, or finding it at the floor later would prove nothing.
  ASSERT_NEAR(h.Curve(3, bin20), OnBinLevel(), 0.01);
  ASSERT_NEAR(h.Curve(4, bin20), OnBinLevel(), 0.01);

  h.Set(CSpectrelMulti::kStereoMode, CSpectrelMulti::kMono);
  h.Blocks(2, h.Sine(BinFrequency(10)), h.Sine(BinFrequency(20)));
  EXPECT_EQ(h.filter.GetStereoMode(), CSpectrelMulti::kMono);
  // Mono is half the sum of the channels, so a tone present in one of them arrives with half its
  // amplitude, at about -12.06 dB.
  EXPECT_NEAR(h.Curve(0, static_cast<float>(BinFrequency(10))), OnBinLevel(512, 0.5), 0.01);
  EXPECT_NEAR(h.Curve(0, bin20), OnBinLevel(512, 0.5), 0.01);
  EXPECT_EQ(h.Curve(3, bin20), -200.0f) << "channel 2 is reset and fed nothing";
  EXPECT_EQ(h.Curve(5, bin20), -200.0f);
  EXPECT_NEAR(h.Curve(4, bin20), OnBinLevel(), 0.01) << "its peak stays until Reset Peak";

  // Back to stereo: channel 2 takes its parameters again and analyses.
  h.Set(CSpectrelMulti::kStereoMode, CSpectrelMulti::kStereo);
  // The tone returns at a tenth of its amplitude, about -26.04 dB, so a level left over from
  // before the mono stretch could not pass.
  h.Blocks(2, h.Sine(BinFrequency(10)), h.Sine(BinFrequency(20), 0.1));
  EXPECT_NEAR(h.Curve(3, bin20), OnBinLevel(512, 0.1), 0.01);
}

TEST(SpectrelMulti, MidSideOfIdenticalChannelsLeavesTheSideAtTheFloor) {
  CHarness h;
  h.Setup();
  h.Set(CSpectrelMulti::kStereoMode, CSpectrelMulti::kMidSide);
  const auto tone = h.Sine(BinFrequency(10));
  // Equal channels cancel to exact zeros in the side signal, which is why the floor can be
  // compared without a tolerance.
  h.Blocks(4, tone, tone);
  for (float x : {100.0f, 861.33f, 5000.0f}) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(h.Curve(3 + i, x), -200.0f) << "curve " << 3 + i << " at " << x;
      // With channel 2 at the floor the maximum of the two channels is channel 1 itself, bit for
      // bit.
      EXPECT_EQ(h.Curve(9 + i, x), h.Curve(i, x)) << "curve " << 9 + i << " at " << x;
    }
  }
  EXPECT_NEAR(h.Curve(0, 861.33f), OnBinLevel(), 0.01);
}

TEST(SpectrelMulti, MidSideOfOppositeChannelsLeavesTheMidAtTheFloor) {
  CHarness h;
  h.Setup();
  h.Set(CSpectrelMulti::kStereoMode, CSpectrelMulti::kMidSide);
  const auto tone = h.Sine(BinFrequency(10));
  // The mid cancels here and the side keeps the full amplitude. A level does not show the sign, so
  // the test holds whichever channel is subtracted from the other.
  h.Blocks(
      4, [&](long t) { return -tone(t); }, tone);
  EXPECT_EQ(h.Curve(0, 861.33f), -200.0f);
  EXPECT_NEAR(h.Curve(3, 861.33f), OnBinLevel(), 0.01) << "the side is the right signal";
}

TEST(SpectrelMulti, OneKilohertzReadsItsLevelAtOneKilohertz) {
  CHarness h;
  h.Setup();
  // 1000 Hz lies at 1000 * 512 / 44100 = 11.6 bins, between two centres, so its level may differ
  // from the on-bin level by up to 1.5 dB.
  h.Blocks(4, h.Sine(1000.0), h.Sine(1000.0));
  EXPECT_NEAR(h.Curve(0, 1000.0f), OnBinLevel(), 1.5);
  EXPECT_NEAR(h.Curve(0, static_cast<float>(BinFrequency(12))), h.Curve(0, 1000.0f), 1.5);
  // Bin 12 is the nearest centre and must exceed both neighbours; a frequency axis shifted by one
  // bin would fail here or in the next check.
  EXPECT_GT(h.Curve(0, static_cast<float>(BinFrequency(12))),
            h.Curve(0, static_cast<float>(BinFrequency(11))));
  EXPECT_GT(h.Curve(0, static_cast<float>(BinFrequency(12))),
            h.Curve(0, static_cast<float>(BinFrequency(13))));
}

TEST(SpectrelMulti, ResetPeakActsOnEveryChangeOfTheButton) {
  CHarness h;
  h.Setup();
  h.Set(CSpectrelMulti::kRelease, 0); // levels fall at once
  const float bin10 = static_cast<float>(BinFrequency(10));
  const auto loud = h.Sine(BinFrequency(10)), quiet = h.Sine(BinFrequency(10), 0.1);
  // The button starts at 0, so the steps are: no change, press, no change, release. Both the press
  // and the release must reset the peaks.
  const float pressed[] = {0, 1, 1, 0};
  const bool resets[] = {false, true, false, true};
  for (int b = 0; b < 4; ++b) {
    // A loud peak, then a quiet instant curve below it.
    h.Blocks(2, loud, loud);
    // These blocks bring the instant curve down before the button changes, so a restarted peak
    // finds the quiet tone and not the loud one.
    h.Blocks(2, quiet, quiet);
    h.Set(CSpectrelMulti::kResetPeak, pressed[b]);
    h.Blocks(2, quiet, quiet);
    // A peak that was held still reads the loud tone, about -6.04 dB; one that was reset reads the
    // quiet tone, about -26.04 dB.
    const double expected = resets[b] ? OnBinLevel(512, 0.1) : OnBinLevel();
    EXPECT_NEAR(h.Curve(1, bin10), expected, 0.01) << "step " << b;
    EXPECT_NEAR(h.Curve(4, bin10), expected, 0.01) << "step " << b;
  }
}

TEST(SpectrelMulti, ResetAverageRestartsTheAverages) {
  CHarness h;
  h.Setup();
  h.Set(CSpectrelMulti::kRelease, 0); // levels fall at once
  const float bin10 = static_cast<float>(BinFrequency(10));
  h.Blocks(8, h.Sine(BinFrequency(10)), h.Sine(BinFrequency(10)));
  h.Blocks(8, CHarness::Silence, CHarness::Silence);
  // With a Release of 0 the instant level has already dropped, so a level above the floor must
  // come from the average's memory.
  EXPECT_GT(h.Curve(2, bin10), -150.0f) << "the average remembers the tone";
  h.Set(CSpectrelMulti::kResetAverage, 1);
  // After the restart the average has seen silence alone and must lie exactly at the floor.
  h.Blocks(8, CHarness::Silence, CHarness::Silence);
  EXPECT_EQ(h.Curve(2, bin10), -200.0f);
  EXPECT_EQ(h.Curve(5, bin10), -200.0f);
}

// Samples near the float range's top, carried past it by the largest Offset
// and Slope, give every curve finite levels at every bin (the loudest at the
// largest float's 385.3 dB), and once the input is quiet again the averages
// come back down without a reset.
TEST(SpectrelMulti, OffsetAndSlopeKeepTheLevelsOfSaturatedBinsFinite) {
  CHarness h;
  h.Setup();
  h.Set(CSpectrelMulti::kOffset, 40);
  h.Set(CSpectrelMulti::kSlope, 10);
  h.Set(CSpectrelMulti::kRelease, 0); // levels fall at once
  // An amplitude of 1e19 reads about 380 - 6.04 = 374 dB on its bin. The Offset of 40 dB would
  // carry bin 10 past 385.3 dB, the level of the largest float.
  h.Blocks(8, h.Sine(BinFrequency(10), 1e19), h.Sine(BinFrequency(100), 1e19));
  const int bins = h.filter.GetAnalyzer(1).GetBinsCount();
  // ASSERT_TRUE leaves this lambda and not the test, so the first level that is not finite ends
  // the sweep and the checks below still run.
  const auto expectFinite = [&](const char* when) {
    for (int i = 0; i < CSpectrelMulti::kCurvesCount; ++i)
      for (int k = 0; k < bins; ++k) {
        const float level = h.Curve(i, static_cast<float>(BinFrequency(k)));
        ASSERT_TRUE(std::isfinite(level)) << when << ": curve " << i << ", bin " << k << ": " << level;
      }
  };
  expectFinite("loud");
  const float bin10 = static_cast<float>(BinFrequency(10));
  EXPECT_NEAR(h.Curve(0, bin10), 10.0f * std::log10(std::numeric_limits<float>::max()), 0.01);
  const float loudAverage = h.Curve(2, bin10);
  // One infinite or NaN term would stay in a running mean for good, so a long silence shows
  // whether the loud stretch left one behind.
  h.Blocks(64, CHarness::Silence, CHarness::Silence);
  expectFinite("quiet");
  EXPECT_LT(h.Curve(2, bin10), loudAverage - 100.0f);
  // Curve 11 is the larger of the two averages, so it comes down only if channel 2's average has
  // come down as well.
  EXPECT_LT(h.Curve(11, bin10), loudAverage - 100.0f);
}

// The average of a steady tone reads the tone's level from the first spectrum
// on, whether the analysis has just started or the Precision has just changed
// (which restarts it): a build that comes before any spectrum holds no
// measurement and is not counted into the mean. The peak hold starts the same
// way.
TEST(SpectrelMulti, AverageOfASteadyToneReadsItsInstantLevelFromTheFirstSpectrum) {
  struct Case {
    float precision;
    bool changedWhileRunning;
  };
  // The three Precisions give 512, 4096 and 16384 points, tried both from the start and after a
  // change under way.
  for (const Case c : {Case{5, false}, Case{8, false}, Case{10, false}, Case{5, true}, Case{8, true},
                       Case{10, true}}) {
    SCOPED_TRACE(testing::Message() << "Precision " << c.precision
                                    << (c.changedWhileRunning ? ", changed while running" : ", from the start"));
    CHarness h;
    h.Setup();
    const auto tone = h.Sine(1000.0, 0.25);
    if (c.changedWhileRunning) {
      // Another Precision first, long enough for its average to settle.
      h.Set(CSpectrelMulti::kPrecision, c.precision == 5 ? 7 : 5);
      h.Blocks(100, tone, tone);
    }
    h.Set(CSpectrelMulti::kPrecision, c.precision);
    // The same rule as in the analyser: Precision 5 gives 512 points and 10 gives 16384.
    const int fftSize = 1 << (static_cast<int>(c.precision) + 4);
    // Two seconds, compared after every block from the first refresh that
    // follows the first spectrum (which comes with the N-th sample) on.
    int compared = 0;
    float quietest = 0.0f;
    double averageGap = 0.0, peakGap = 0.0;
    for (int b = 0; b < 172; ++b) {
      h.Block(tone, tone);
      // The wait covers one transform, one refresh interval and one block. At 16384 points
      // comparison starts with block 35 of 172, which leaves 138 comparisons.
      if ((b + 1) * kBlock < fftSize + 882 + kBlock)
        continue;
      ++compared;
      const float instant = h.Curve(0, 1000.0f);
      // The lowest instant level is kept because three curves lying at the floor together would
      // also show no gap between them.
      quietest = std::min(quietest, instant);
      averageGap = std::max(averageGap, std::abs(double(h.Curve(2, 1000.0f)) - instant));
      peakGap = std::max(peakGap, std::abs(double(h.Curve(1, 1000.0f)) - instant));
    }
    // Makes sure that the loop did compare, since gaps that were never measured would stay at 0
    // and pass.
    EXPECT_GT(compared, 100);
    EXPECT_GT(quietest, -30.0f) << "the tone is seen";
    EXPECT_LE(averageGap, 0.5);
    EXPECT_LE(peakGap, 0.5);
  }
}

TEST(SpectrelMulti, DirtyFlagsFollowTheAnalysersWithNewData) {
  CHarness h;
  h.Setup();
  // Setup marks all twelve curves, so the flags are cleared to show what the mode change alone
  // marks.
  h.ClearDirty();
  // Mono resets channel 2 alone: only its curves and the combinations change.
  const IConstParamsInfo& info = h.filter.GetInputParamsInfo();
  CParamsValues values(info.GetCount());
  for (int i = 0; i < info.GetCount(); ++i)
    values.SetValue(i, info.GetAt(i)->GetDefault());
  values.SetValue(CSpectrelMulti::kStereoMode, CSpectrelMulti::kMono);
  // The values go straight to the filter without audio, so channel 1 gets no new spectrum. Curves
  // 6 to 11 draw on both channels and are marked along with channel 2's.
  h.filter.SetParams(values);
  h.filter.UpdateOutputs();
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(h.Dirty(i), i >= 3) << "flag " << i;

  h.ClearDirty();
  h.filter.UpdateOutputs();
  for (int i = 0; i < 12; ++i)
    EXPECT_FALSE(h.Dirty(i)) << "flag " << i << ": no new data";

  // The harness has no change queued and sends no variations, so the mono mode set above stays in
  // force. The second block brings the refresh that sets the flags.
  h.Block(h.Sine(500.0), h.Sine(500.0));
  h.Block(h.Sine(500.0), h.Sine(500.0));
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(h.Dirty(i), i < 3 || i >= 6) << "flag " << i << ": channel 1 analysed, channel 2 idle";
}

TEST(SpectrelMulti, SilenceRingsOutForTheTail) {
  CHarness h;
  h.Setup();
  h.Blocks(2, h.Sine(BinFrequency(10)), h.Sine(BinFrequency(10)));
  CProcessData data;
  CAudioStream views[2];
  float silence = 0.0f;
  // With a step of 0 the single zero serves as a block of 512 samples for both views.
  views[0].Set(&silence, kBlock, 0);
  views[1].Set(&silence, kBlock, 0);
  CAudioStreams outputs(views, 2);
  data.outputs = &outputs;
  data.samplesCount = kBlock;
  int ringing = 0;
  // ProcessSilence returns true as long as the tail lasts, so the loop counts the blocks that
  // still ring.
  while (h.filter.ProcessSilence(data))
    ++ringing;
  // The tail is rounded up to whole blocks: 132300 + 1024 = 133324 samples take 261 blocks of 512.
  EXPECT_EQ(ringing, (h.filter.GetTailLength() + kBlock - 1) / kBlock);
  // The silence went past the harness and its refresh counter, so the curves have to be refreshed
  // by hand.
  h.filter.UpdateOutputs();
  EXPECT_EQ(h.Curve(0, 861.33f), -200.0f) << "the spectra fell to the floor";
}

TEST(SpectrelMulti, SetupWithoutResetFollowsTheNewRateWithTheSameParameters) {
  CHarness h;
  h.Setup();
  h.Set(CSpectrelMulti::kPrecision, 6);
  h.Block(CHarness::Silence, CHarness::Silence);
  // Without a reset the Precision of 6 must survive, while the bins are laid out again for the new
  // rate.
  h.Setup(48000.0, false);
  const CFFTAnalyzer& a = h.filter.GetAnalyzer(1);
  EXPECT_EQ(a.GetFFTSize(), 1024);
  // 22000 * 1024 / 48000 is 469.3, so bins 0 to 469 are kept and the table ends at bin 469,
  // 21984.375 Hz.
  EXPECT_EQ(a.GetBinsCount(), 470);
  EXPECT_FLOAT_EQ(a.GetInstantCurve().GetTable().GetMax(), 48000.0f * 469 / 1024);
}

TEST(SpectrelMulti, CloneKeepsTheSettingsButNoSpectrum) {
  CHarness h;
  h.Setup();
  h.Set(CSpectrelMulti::kStereoMode, CSpectrelMulti::kMidSide);
  h.Blocks(4, h.Sine(BinFrequency(10)), h.Sine(BinFrequency(20)));
  std::unique_ptr<IFilter> clone(h.filter.Clone());
  // A cast to a reference throws if the clone has another class, which fails the test at once.
  auto& copy = dynamic_cast<CSpectrelMulti&>(*clone);
  EXPECT_EQ(copy.GetInputParamsInfo().GetCount(), 12);
  EXPECT_STREQ(copy.GetOutputCurvesInfo().GetAt(7)->GetName(), "Max Spectrum(Avg))");
  EXPECT_EQ(copy.GetSampleRate(), kRate44k1);
  EXPECT_EQ(copy.GetStereoMode(), CSpectrelMulti::kMidSide);
  // The clone knows its rate and mode, but its analysers stay empty until its own Setup.
  EXPECT_EQ(copy.GetAnalyzer(1).GetBinsCount(), 0) << "no spectrum";

  bool reset = false;
  copy.Setup(kRate44k1, reset);
  EXPECT_EQ(copy.GetAnalyzer(1).GetBinsCount(), 256) << "configured from the values it copied";
  EXPECT_EQ(copy.GetOutputCurves().GetValue(0).GetValue(861.33f), -200.0f);
  // The tone is in the left channel alone, so the mid holds it at half its amplitude, about -12.06
  // dB.
  EXPECT_NEAR(h.Curve(0, 861.33f), OnBinLevel(512, 0.5), 0.01) << "the source keeps its spectra (mid)";
}

// The host copies the curves for the display thread; the combined curves are
// copied deeply, so the copy does not read the analysers' live tables.
TEST(SpectrelMulti, CopiesOfTheCurvesAreDeep) {
  CHarness h;
  h.Setup();
  h.Blocks(4, h.Sine(BinFrequency(10)), h.Sine(BinFrequency(10)));
  // Clone hands over ownership, so the copies are held here and outlive the changes made to the
  // filter below.
  std::vector<std::unique_ptr<Orrin::Math::IFunction>> copies;
  for (int i = 0; i < 12; ++i)
    copies.emplace_back(h.filter.GetOutputCurves().GetValue(i).Clone());
  std::vector<float> before;
  for (const auto& copy : copies)
    before.push_back(copy->GetValue(861.33f));
  // Both channels carry the same tone, so their mean must read its full level; copies taken at the
  // floor would make the later comparison worthless.
  EXPECT_NEAR(before[6], OnBinLevel(), 0.01);
  h.Blocks(4, CHarness::Silence, CHarness::Silence);
  // The size goes from 512 to 4096 points, so a copy that still read the live tables would show
  // other values afterwards.
  h.Set(CSpectrelMulti::kPrecision, 8); // the analysers' tables are resized
  h.Blocks(4, CHarness::Silence, CHarness::Silence);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(copies[i]->GetValue(861.33f), before[i]) << "curve " << i;
  // Shows that the live curve did move. Eight blocks of silence alone would lower it by only about
  // 6 dB at the default Release; the restart with the new Precision takes it to the floor.
  EXPECT_EQ(h.Curve(6, 861.33f), -200.0f);
}

// Steady processing, output refreshes and parameter changes that keep the FFT
// size allocate nothing.
TEST(SpectrelMulti, ProcessingAllocatesNothing) {
  for (float precision : {5.0f, 10.0f}) {
    CHarness h;
    h.Setup();
    h.Set(CSpectrelMulti::kPrecision, precision);
    const auto tone = h.Sine(1000.0);
    // The new Precision takes effect here, before counting starts, because a change of size lies
    // outside what this test promises.
    h.Blocks(8, tone, tone);

    OrrinTest::CCountAllocations counting;
    // 40 blocks are 20480 samples, so even the 16384-point transform completes while counting.
    h.Blocks(40, tone, tone);
    // The list visits all three stereo modes, several frame counts and both edges of Reset Peak.
    // Precision is missing because it would change the transform size.
    const std::pair<int, float> changes[] = {
        {CSpectrelMulti::kSpeed, 200},        {CSpectrelMulti::kSpeed, 0},
        {CSpectrelMulti::kSpeed, 150},        {CSpectrelMulti::kRelease, 5000},
        {CSpectrelMulti::kAttack, 20},        {CSpectrelMulti::kSlope, 4.5f},
        {CSpectrelMulti::kSlope, -3},         {CSpectrelMulti::kOffset, 12},
        {CSpectrelMulti::kAbsThreshold, -80}, {CSpectrelMulti::kRelThreshold, 40},
        {CSpectrelMulti::kPeakReset, 30},     {CSpectrelMulti::kStereoMode, 1},
        {CSpectrelMulti::kStereoMode, 2},     {CSpectrelMulti::kStereoMode, 0},
        {CSpectrelMulti::kResetPeak, 1},      {CSpectrelMulti::kResetAverage, 1},
        {CSpectrelMulti::kResetPeak, 0},      {CSpectrelMulti::kSpeed, 200},
    };
    for (const auto& [param, value] : changes) {
      h.Set(param, value);
      // A refresh comes with every second block, so three blocks contain at least one after each
      // change.
      h.Blocks(3, tone, tone);
    }
    EXPECT_EQ(counting.GetCount(), 0u) << "precision " << precision;
  }
}
