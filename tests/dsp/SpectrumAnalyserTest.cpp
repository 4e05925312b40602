/*
 * Tests a spectrum analyser through its filter interface: tones or silence go in by Process,
 * UpdateOutputs follows, and then the output curves and their dirty flags are read. RunTones
 * drives most of the signal tests in that order, after the test has called Setup with a sample
 * rate. Each channel c owns two curves, the instant spectrum at index 2c and the maximum at 2c +
 * 1, and the tests index curves and flags alike. Tones are placed on exact FFT bins so that the
 * expected levels can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "DspTestSupport.h"
#include "dsp/SpectrumAnalyser.h"

using namespace Orrin::Audio::DSP;
using Orrin::Audio::DSP::Filters::CSpectrumAnalyzer;
using OrrinTest::CTestChannels;

namespace {

// Runs `blocks` blocks of 512 samples: channel c carries a sine of
// frequencies[c] (0: silence) at full scale.
void RunTones(IFilter& filter, double rate, const std::vector<double>& frequencies, int blocks) {
  const int channels = static_cast<int>(frequencies.size());
  CTestChannels inputs(channels, 512);
  for (int b = 0; b < blocks; ++b) {
    for (int c = 0; c < channels; ++c) {
      // The sample index runs on across blocks (b * 512 + i), so the sine has no phase jump at a
      // block edge that would spread energy over other bins.
      for (int i = 0; i < 512; ++i)
        inputs[c][i] =
            static_cast<float>(std::sin(2.0 * std::numbers::pi * frequencies[c] * (b * 512 + i) / rate));
    }
    CProcessData data;
    data.inputs = &inputs.Streams();
    data.outputs = &inputs.Streams();
    data.samplesCount = 512;
    filter.Process(data);
  }
  // Called once after the last block, because the callers read curves and dirty flags straight
  // afterwards.
  filter.UpdateOutputs();
}

} // namespace

TEST(SpectrumAnalyser, FFTSizeFollowsTheSampleRate) {
  struct Case {
    double rate;
    int fftSize;
  };
  // Size grows with the rate, so bins keep about the same width: 44100 / 512, 88200 / 1024 and
  // 22050 / 256 are all 86.13 Hz, and 192000 / 2048 is 93.75 Hz.
  for (const Case c : {Case{44100.0, 512}, Case{48000.0, 512}, Case{88200.0, 1024}, Case{96000.0, 1024},
                       Case{192000.0, 2048}, Case{22050.0, 256}}) {
    EXPECT_EQ(CSpectrumAnalyzer::ScaledFFTSize(5, c.rate), c.fftSize) << c.rate;
  }
  EXPECT_EQ(CSpectrumAnalyzer::ScaledFFTSize(10, 1e15), 0) << "beyond any usable size";
}

TEST(SpectrumAnalyser, DescribesItsParametersCurvesAndInputs) {
  CSpectrumAnalyzer filter(2);
  const IConstParamsInfo& params = filter.GetInputParamsInfo();
  // An assertion that ends the test here, since the loop below would otherwise ask for parameters
  // that do not exist.
  ASSERT_EQ(params.GetCount(), 7);
  const char* names[] = {"Precision",  "Speed",         "Attack",       "Release",
                         "Peak Reset", "Abs Threshold", "Rel Threshold"};
  for (int i = 0; i < 7; ++i)
    EXPECT_STREQ(params.GetAt(i)->GetName(), names[i]);
  const IConstCurvesInfo& curves = filter.GetOutputCurvesInfo();
  ASSERT_EQ(curves.GetCount(), 4);
  EXPECT_STREQ(curves.GetAt(0)->GetName(), "Instant Spectrum(1)");
  EXPECT_STREQ(curves.GetAt(1)->GetName(), "Max Spectrum(1)");
  EXPECT_STREQ(curves.GetAt(3)->GetName(), "Max Spectrum(2)");
  EXPECT_STREQ(curves.GetAt(2)->GetXInfo().GetUnit(), "Hz");
  EXPECT_EQ(filter.GetOutputCurves().GetCount(), 4);
  EXPECT_EQ(filter.GetOutputCurvesDirty().GetCount(), 4);
  ASSERT_EQ(filter.GetProcessInfo().GetInputsInfo().GetCount(), 2);
  EXPECT_STREQ(filter.GetProcessInfo().GetInputsInfo().GetAt(1)->GetName(), "In 2");
  EXPECT_EQ(filter.GetProcessInfo().GetOutputsInfo().GetCount(), 0);
  EXPECT_STREQ(filter.GetProductInfo().GetName(), "Spectrum Analyzer");
  EXPECT_STREQ(filter.GetProductInfo().GetVersion(), "1.0");
}

TEST(SpectrumAnalyser, EachChannelPublishesItsInstantAndPeakCurves) {
  CSpectrumAnalyzer filter(2);
  bool reset = true;
  filter.Setup(48000.0, reset);
  // Flags are cleared after Setup, so those found set below must come from the tones.
  for (int i = 0; i < 4; ++i)
    filter.GetOutputCurvesDirty().GetAt(i)->ClearDirty();
  // Bins of 48000 / 512 = 93.75 Hz: bin 8 and bin 32.
  RunTones(filter, 48000.0, {750.0, 3000.0}, 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(filter.GetOutputCurvesDirty().GetAt(i)->IsDirty());
  const IOutputCurves& curves = filter.GetOutputCurves();
  // The sum of a 512-point Hann window, 0.5 - 0.5 cos(2 pi j / 511), is 0.5 * 511 = 255.5. Divided
  // by 512 this gives 0.499, so a full-scale sine on a bin is expected at about -6.04 dB.
  const double level = 20.0 * std::log10(0.5 * 511 / 512);
  EXPECT_NEAR(curves.GetValue(0).GetValue(750.0f), level, 0.01);
  EXPECT_NEAR(curves.GetValue(1).GetValue(750.0f), level, 0.01);
  EXPECT_NEAR(curves.GetValue(2).GetValue(3000.0f), level, 0.01);
  // Channel 2 holds just the 3000 Hz tone, so a higher level at 750 Hz would mean that channel 1
  // had leaked into it.
  EXPECT_LT(curves.GetValue(2).GetValue(750.0f), -80.0f);
}

TEST(SpectrumAnalyser, DirtyFlagsFollowTheirChannel) {
  CSpectrumAnalyzer filter(2);
  bool reset = true;
  filter.Setup(44100.0, reset);
  for (int i = 0; i < 4; ++i)
    filter.GetOutputCurvesDirty().GetAt(i)->ClearDirty();
  // Channel 1 carries 2048 samples, enough to fill a frame whatever its start;
  // channel 2 none.
  std::vector<float> samples(2048, 0.25f);
  CAudioStream views[2];
  views[0].Set(samples.data(), 2048);
  // Has a valid buffer but length 0, while the block claims 2048 samples: the stream's own length
  // decides what the channel receives.
  views[1].Set(samples.data(), 0);
  CAudioStreams streams(views, 2);
  CProcessData data;
  data.inputs = &streams;
  data.outputs = &streams;
  data.samplesCount = 2048;
  filter.Process(data);
  filter.UpdateOutputs();
  EXPECT_TRUE(filter.GetOutputCurvesDirty().GetAt(0)->IsDirty());
  EXPECT_TRUE(filter.GetOutputCurvesDirty().GetAt(1)->IsDirty());
  EXPECT_FALSE(filter.GetOutputCurvesDirty().GetAt(2)->IsDirty());
  EXPECT_FALSE(filter.GetOutputCurvesDirty().GetAt(3)->IsDirty());
}

TEST(SpectrumAnalyser, LowestAbsThresholdIsAThresholdOfItsOwn) {
  CSpectrumAnalyzer filter(1);
  bool reset = true;
  filter.Setup(44100.0, reset);
  // -120 dB is 10^-12 here, above the floor of -200 dB.
  RunTones(filter, 44100.0, {10 * 44100.0 / 512}, 4);
  const Orrin::Math::IFunction& instant = filter.GetOutputCurves().GetValue(0);
  // An exact comparison with the floor: a bin below the threshold must read -200 dB, not its true
  // level somewhere between -200 and -120. 10000 Hz is near bin 116, far from the tone on bin 10.
  EXPECT_EQ(instant.GetValue(10000.0f), -200.0f) << "the window's far leakage lies below -120 dB";
  EXPECT_GT(instant.GetValue(static_cast<float>(10 * 44100.0 / 512)), -10.0f);
}

TEST(SpectrumAnalyser, CloneHoldsTheSpectraWithANewStart) {
  CSpectrumAnalyzer filter(1);
  bool reset = true;
  filter.Setup(44100.0, reset);
  const float bin10 = static_cast<float>(10 * 44100.0 / 512);
  RunTones(filter, 44100.0, {10 * 44100.0 / 512}, 4);
  // The caller owns the clone, hence the unique_ptr. It is used without a Setup of its own, so
  // rate and state must come from the source.
  std::unique_ptr<IFilter> clone(filter.Clone());
  EXPECT_EQ(clone->GetOutputCurves().GetValue(0).GetValue(bin10),
            filter.GetOutputCurves().GetValue(0).GetValue(bin10));
  EXPECT_EQ(clone->GetOutputCurves().GetValue(1).GetValue(bin10),
            filter.GetOutputCurves().GetValue(1).GetValue(bin10));
  EXPECT_NE(&clone->GetOutputCurves().GetValue(0), &filter.GetOutputCurves().GetValue(0))
      << "curves of its own";
  EXPECT_EQ(clone->GetTailLength(), filter.GetTailLength());
  // Both run on their own: silence makes the clone's level fall (at the
  // release rate), the source keeps its tone.
  RunTones(*clone, 44100.0, {0.0}, 16);
  // 16 blocks are 8192 samples, about 186 ms at 44100 Hz, in which the clone must fall by more
  // than 5 dB.
  EXPECT_LT(clone->GetOutputCurves().GetValue(0).GetValue(bin10),
            filter.GetOutputCurves().GetValue(0).GetValue(bin10) - 5.0f);
  // The tone stands near -6.04 dB, so -7 leaves about 1 dB of margin; a lower value would mean
  // that running the clone had changed the source.
  EXPECT_GT(filter.GetOutputCurves().GetValue(0).GetValue(bin10), -7.0f);
}

TEST(SpectrumAnalyser, MissingOrShortStreamsAreReadSafely) {
  CSpectrumAnalyzer filter(1);
  bool reset = true;
  filter.Setup(44100.0, reset);
  CAudioStream stream; // no buffer: silence
  CAudioStreamToStreams inputs(&stream);
  CProcessData data;
  data.inputs = &inputs;
  data.outputs = &inputs;
  data.samplesCount = 4096;
  filter.Process(data);
  // Shorter than the block: only its own 16 samples are read (the sanitizer
  // build would report a read past them).
  float samples[16] = {};
  stream.Set(samples, 16);
  filter.Process(data);
  filter.UpdateOutputs();
  // Neither block carried any sound, so the curve must rest exactly on the floor.
  EXPECT_EQ(filter.GetOutputCurves().GetValue(0).GetValue(1000.0f), -200.0f);
}
