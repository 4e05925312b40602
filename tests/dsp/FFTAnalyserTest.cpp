/*
 * Checks CFFTAnalyzer against levels, bins and timings that can be worked out by hand. Samples go
 * in through AnalyzeSample or AnalyzeSamples, a completed frame marks the curves dirty, and
 * ComputeSpectrumCurve then rebuilds the instant, peak and average curves and returns whether it
 * did so. A new or restarted analyser is dirty from the start, so tests that watch for the first
 * spectrum make one build beforehand to clear the flag. Tones mostly sit exactly on a bin and fill
 * whole frames, which makes the expected level a closed formula. FrameCountForSpeed is tested
 * last, as a plain function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/FFTAnalyser.h"
#include "tests/dsp/DspTestSupport.h"

using Orrin::Audio::DSP::Algorithm::CFFTAnalyzer;
using Orrin::Audio::DSP::Algorithm::FrameCountForSpeed;

namespace {

using OrrinTest::kRate44k1;

// A sine fed sample by sample, continuing its phase across calls.
class CSine {
public:
  // The step is the phase advance in radians per sample. For 10 * 44100 / 512 Hz it is 2 pi * 10 /
  // 512, so 512 samples hold exactly ten periods.
  CSine(double frequency, double amplitude, double rate = kRate44k1)
      : m_step(2.0 * std::numbers::pi * frequency / rate), m_amplitude(amplitude) {}
  // The phase is computed from the running index instead of being summed up, so rounding does not
  // build up over long feeds. Only samples of this object move the index: silence fed in between
  // leaves the phase where it was.
  void Feed(CFFTAnalyzer& analyser, int samples) {
    for (int i = 0; i < samples; ++i, ++m_index)
      analyser.AnalyzeSample(static_cast<float>(m_amplitude * std::sin(m_step * m_index)));
  }

private:
  double m_step, m_amplitude;
  // Index of the next sample to generate; it survives between calls to Feed, which keeps the tone
  // continuous over frame borders.
  long m_index = 0;
};

void FeedSilence(CFFTAnalyzer& analyser, int samples) {
  for (int i = 0; i < samples; ++i)
    analyser.AnalyzeSample(0.0f);
}

// Reads the stored table entry of a bin directly, in dB. The curve's GetValue takes a frequency in
// Hz instead.
float Instant(const CFFTAnalyzer& analyser, int bin) {
  return analyser.GetInstantCurve().GetTable().GetAt(bin);
}
float Peak(const CFFTAnalyzer& analyser, int bin) { return analyser.GetPeakCurve().GetTable().GetAt(bin); }
float Average(const CFFTAnalyzer& analyser, int bin) {
  return analyser.GetAverageCurve().GetTable().GetAt(bin);
}

// The level of a full-scale sine centred on a bin: power 1/4 after the 4 / N^2
// scale, less the symmetric Hann window's (N - 1) / N.
double OnBinLevel(int fftSize, double amplitude = 1.0) {
  // For 512 points at full scale this is 20 log10(0.5 * 511 / 512) = -6.04 dB; an amplitude of 0.1
  // gives 20 dB less, -26.04 dB.
  return 20.0 * std::log10(amplitude * 0.5 * (fftSize - 1) / fftSize);
}

// Attack and release of zero switch the smoothing off, so a spectrum shows its own frame only and
// one whole frame of silence brings the instant curve to the floor. Tests of the smoothing call
// Setup themselves.
CFFTAnalyzer MakeAnalyser(int fftSize, int frames = 1, double rate = kRate44k1, float release = 0.0f) {
  CFFTAnalyzer analyser;
  analyser.Setup(fftSize, 0.0f, release, frames, rate);
  return analyser;
}

} // namespace

TEST(FFTAnalyser, SetupSizesTheCurvesAtTheFloorWithBinsAtTheirCentreFrequencies) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  EXPECT_EQ(analyser.GetFFTSize(), 512);
  EXPECT_EQ(analyser.GetFrameCount(), 1);
  ASSERT_EQ(analyser.GetBinsCount(), 256);
  // Entry k at k * 44100 / 512: entry 255 at 21963.87 Hz.
  EXPECT_FLOAT_EQ(analyser.GetInstantCurve().GetTable().GetMax(), 44100.0f * 255 / 512);
  EXPECT_FLOAT_EQ(analyser.GetInstantCurve().GetTable().GetMin(), 0.0f);
  for (const CFFTAnalyzer::CCurve* curve :
       {&analyser.GetInstantCurve(), &analyser.GetPeakCurve(), &analyser.GetAverageCurve()}) {
    // 10 Hz falls between entries 0 and 1, which are 86.13 Hz apart, and 22000 Hz lies beyond the
    // last entry at 21963.87 Hz, so the lookup is also tried between entries and past the end.
    for (float x : {0.0f, 10.0f, 1000.0f, 21000.0f, 22000.0f})
      EXPECT_EQ(curve->GetValue(x), -120.0f) << "at " << x << " Hz";
  }
}

TEST(FFTAnalyser, BinsFollowTheSampleRate) {
  struct Case {
    int fftSize;
    double rate;
    int bins;
  };
  // These counts equal 22000 * N / rate rounded to the nearest integer, plus one for bin 0. For 32
  // points at 44100 Hz that is 15.96, rounded to 16, giving 17; for 512 points it is 255.4, giving
  // 256.
  for (const Case c : {Case{512, 44100.0, 256}, Case{32, 44100.0, 17}, Case{16384, 44100.0, 8174},
                       Case{512, 32000.0, 353}, Case{1024, 96000.0, 236}}) {
    const CFFTAnalyzer analyser = MakeAnalyser(c.fftSize, 1, c.rate);
    EXPECT_EQ(analyser.GetBinsCount(), c.bins) << c.fftSize << " at " << c.rate;
    // The table ends at the frequency of its last bin, which can lie a little above 22 kHz: 235 *
    // 96000 / 1024 = 22031.25 Hz in the last case.
    EXPECT_FLOAT_EQ(analyser.GetInstantCurve().GetTable().GetMax(),
                    static_cast<float>(c.rate * (c.bins - 1) / c.fftSize));
  }
}

TEST(FFTAnalyser, FirstSpectrumArrivesWithTheNthSample) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  // This build clears the flag a new analyser starts with. Without it the check after 511 samples
  // would find the curves dirty although no frame is complete.
  EXPECT_TRUE(analyser.ComputeSpectrumCurve());
  FeedSilence(analyser, 511);
  EXPECT_FALSE(analyser.AreCurvesDirty());
  FeedSilence(analyser, 1);
  EXPECT_TRUE(analyser.AreCurvesDirty());
}

TEST(FFTAnalyser, OverlappingFramesTakeSpectraEveryNOverFramesSamples) {
  CFFTAnalyzer analyser = MakeAnalyser(1024, 2);
  // Takes the initial build out of the way; otherwise the loop would record sample 1 as a
  // spectrum.
  analyser.ComputeSpectrumCurve();
  std::vector<int> spectra;
  // Polling after each sample gives the exact sample at which a spectrum arrives. The first needs
  // all 1024 samples, the later ones follow 512 apart, and 2600 stops between the fourth at 2560
  // and the next at 3072.
  for (int sample = 1; sample <= 2600; ++sample) {
    analyser.AnalyzeSample(0.0f);
    if (analyser.ComputeSpectrumCurve())
      spectra.push_back(sample);
  }
  EXPECT_EQ(spectra, (std::vector<int>{1024, 1536, 2048, 2560}));
}

TEST(FFTAnalyser, SecondBuildWithoutNewDataChangesNothing) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  // 861.328125 Hz is 10 * 44100 / 512, the centre of bin 10, and 512 samples complete exactly one
  // frame.
  CSine(861.328125, 1.0).Feed(analyser, 512);
  EXPECT_TRUE(analyser.ComputeSpectrumCurve());
  const float level = Instant(analyser, 10);
  // The first build used up the only spectrum and no setting has changed, so there is nothing to
  // rebuild and the level must stay identical, not merely close.
  EXPECT_FALSE(analyser.ComputeSpectrumCurve());
  EXPECT_EQ(Instant(analyser, 10), level);
}

TEST(FFTAnalyser, SineOnABinReadsItsLevelThere) {
  // Bin 10 of a 512-point analysis at 44100 Hz: 861.33 Hz.
  CFFTAnalyzer analyser = MakeAnalyser(512);
  CSine(10 * kRate44k1 / 512, 1.0).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  // The literal -6.04 pins the level independently of OnBinLevel; the next check then holds the
  // formula to a tighter tolerance, and the last one reads the same level through the frequency
  // lookup.
  EXPECT_NEAR(Instant(analyser, 10), -6.04, 0.01);
  EXPECT_NEAR(Instant(analyser, 10), OnBinLevel(512), 1e-3);
  EXPECT_NEAR(analyser.GetInstantCurve().GetValue(861.328125f), -6.04, 0.01);
}

// The x-axis puts entry k at the centre frequency of bin k: a tone on a bin
// peaks at its own frequency, also with the short 32-point transform.
TEST(FFTAnalyser, ToneOnABinPeaksAtItsFrequency) {
  struct Case {
    int fftSize, bin;
  };
  // The bins are far enough from both ends for the scan below to stay on the axis: with 32 points
  // the bins are 1378.125 Hz apart, and three bins above bin 12 is 20671.875 Hz.
  for (const Case c : {Case{32, 5}, Case{32, 12}, Case{512, 10}, Case{4096, 300}}) {
    const double frequency = c.bin * kRate44k1 / c.fftSize;
    CFFTAnalyzer analyser = MakeAnalyser(c.fftSize);
    CSine(frequency, 1.0).Feed(analyser, c.fftSize);
    analyser.ComputeSpectrumCurve();
    const CFFTAnalyzer::CCurve& curve = analyser.GetInstantCurve();
    const double spacing = kRate44k1 / c.fftSize;
    double loudest = 0.0;
    // Starts far below the -120 dB floor, so the first point of the scan replaces it in any case.
    float loudestLevel = -1000.0f;
    // Scans three bins to either side in steps of 1/64 bin through the frequency lookup. A table
    // shifted by even one entry would move the maximum by 64 steps, while the check allows two.
    for (double x = frequency - 3 * spacing; x <= frequency + 3 * spacing; x += spacing / 64) {
      const float level = curve.GetValue(static_cast<float>(x));
      // The strict comparison keeps the lowest frequency among points of equal level.
      if (level > loudestLevel) {
        loudestLevel = level;
        loudest = x;
      }
    }
    EXPECT_NEAR(loudest, frequency, spacing / 32) << c.fftSize << " points, bin " << c.bin;
    EXPECT_NEAR(loudestLevel, OnBinLevel(c.fftSize), 0.01) << c.fftSize << " points, bin " << c.bin;
  }
}

TEST(FFTAnalyser, OneKilohertzPeaksAtTheNearestBinAndReadsItsLevelAtOneKilohertz) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  CSine(1000.0, 1.0).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  int loudest = 0;
  for (int k = 1; k < analyser.GetBinsCount(); ++k) {
    if (Instant(analyser, k) > Instant(analyser, loudest))
      loudest = k;
  }
  // 1000 / 86.13 is 11.61, so the tone lies between bin 11 at 947.5 Hz and bin 12 at 1033.6 Hz,
  // nearer to the latter.
  EXPECT_EQ(loudest, 12) << "1033.6 Hz is the bin nearest 1 kHz";
  // The window's scalloping costs at most 1.5 dB between bins.
  EXPECT_NEAR(analyser.GetInstantCurve().GetValue(1000.0f), OnBinLevel(512), 1.5);
}

TEST(FFTAnalyser, SmoothingCoefficients) {
  CFFTAnalyzer analyser;
  analyser.Setup(512, 0.0f, 13230.0f, 1, kRate44k1);
  EXPECT_EQ(analyser.GetAttackCoefficient(), 0.0f);
  // Times are given in samples. With one frame a spectrum comes every 512 samples, so the
  // coefficient is 10^(-2 * 512 / 13230) = 0.8368.
  EXPECT_NEAR(analyser.GetReleaseCoefficient(), 0.8368, 1e-4);
  // After `time` samples a steady level is within 20 dB: 10^(-2 N / frames / time).
  analyser.Setup(1024, 2048.0f, 4096.0f, 2, kRate44k1);
  // Two frames of 1024 points give a spectrum every 512 samples: the attack coefficient is
  // 10^(-0.5) = 0.3162 and the release coefficient 10^(-0.25) = 0.5623.
  EXPECT_NEAR(analyser.GetAttackCoefficient(), std::pow(10.0, -2.0 * 512 / 2048), 1e-6);
  EXPECT_NEAR(analyser.GetReleaseCoefficient(), std::pow(10.0, -2.0 * 512 / 4096), 1e-6);
  // A time that is not positive follows at once.
  analyser.Setup(1024, -5.0f, std::nanf(""), 2, kRate44k1);
  // Zero keeps nothing of the previous power. The -5 and the NaN must both end here; a NaN that
  // reached the coefficient would spoil the smoothed powers.
  EXPECT_EQ(analyser.GetAttackCoefficient(), 0.0f);
  EXPECT_EQ(analyser.GetReleaseCoefficient(), 0.0f);
}

TEST(FFTAnalyser, ReleaseSmoothsAFallingLevel) {
  // With the release coefficient c, each new spectrum of silence keeps c of
  // the power: the level falls by 10 log10(c) dB per spectrum.
  CFFTAnalyzer analyser;
  // The coefficient is 10^(-2 * 512 / 5120) = 0.631, a fall of 2 dB per spectrum. With no attack
  // time the tone's first frame still reaches its full level at once.
  analyser.Setup(512, 0.0f, 5120.0f, 1, kRate44k1);
  const double c = analyser.GetReleaseCoefficient();
  CSine(10 * kRate44k1 / 512, 1.0).Feed(analyser, 512);
  // Three silent frames pass without a build in between, so the smoothing has to run once per
  // spectrum and not once per build. The expected level is -6.04 - 3 * 2 = -12.04 dB.
  FeedSilence(analyser, 512 * 3);
  analyser.ComputeSpectrumCurve();
  EXPECT_NEAR(Instant(analyser, 10), OnBinLevel(512) + 3 * 10 * std::log10(c), 1e-3);
}

TEST(FFTAnalyser, PeakFallsAtTheDecayRate) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  // The decay is given in dB per sample; this one is 60 dB per second at 44100 Hz.
  analyser.SetPeakDecay(60.0f / 44100.0f);
  // -20 dB on bin 10.
  CSine(10 * kRate44k1 / 512, 0.2 * 512 / 511).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  ASSERT_NEAR(Peak(analyser, 10), -20.0, 1e-3);
  // 882 samples are 20 ms, so the peak falls by 882 * 60 / 44100 = 1.2 dB. Only one silent frame
  // completes in that time, after 512 samples; the expected value counts the samples beyond it as
  // well.
  FeedSilence(analyser, 882);
  analyser.ComputeSpectrumCurve();
  EXPECT_EQ(Instant(analyser, 10), -120.0f);
  EXPECT_NEAR(Peak(analyser, 10), -21.2, 1e-3);
}

TEST(FFTAnalyser, AverageIsTheMeanOfTheInstantCurvesSinceTheReset) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  CSine(10 * kRate44k1 / 512, 1.0).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  const float before = Instant(analyser, 10);
  analyser.ResetAverage();
  // ResetAverage acts without a build: the average takes over the instant curve at once, and that
  // curve counts as the first measurement of the new mean.
  EXPECT_EQ(Average(analyser, 10), before);
  CSine(10 * kRate44k1 / 512, 0.1).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  const float after = Instant(analyser, 10);
  EXPECT_NEAR(after, OnBinLevel(512, 0.1), 1e-3);
  // The mean is taken over dB values, not over powers: -6.04 and -26.04 dB give -16.04 dB, where a
  // mean of the powers would give about -9 dB.
  EXPECT_FLOAT_EQ(Average(analyser, 10), (before + after) / 2);
}

// After whatever clears the accumulator, the curves are rebuilt (at the floor)
// before the first new spectrum arrives; that build measured nothing and is
// not averaged: the first spectrum after it gives an average equal to its
// instant curve, also when Reset Average was pressed in between.
TEST(FFTAnalyser, AverageStartsWithTheFirstSpectrumAfterARestart) {
  struct Case {
    // Names the case in the trace of a failing check.
    const char* restart;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*apply)(CFFTAnalyzer&);
    int fftSize;
    int toneBin; // the bin nearest the tone afterwards
  };
  // The tone stays at 861.33 Hz while the bins move under it: 2048 points put it on bin 40, and
  // 48000 Hz puts it at 9.19, nearest to bin 9.
  const Case cases[] = {
      {"none: a new analyser", [](CFFTAnalyzer&) {}, 512, 10},
      {"Reset", [](CFFTAnalyzer& a) { a.Reset(); }, 512, 10},
      {"Reset, then Reset Average before the first spectrum",
       [](CFFTAnalyzer& a) {
         // The build after Reset has no spectrum behind it, so ResetAverage must not take that
         // floor curve as a first measurement.
         a.Reset();
         a.ComputeSpectrumCurve();
         a.ResetAverage();
       },
       512, 10},
      {"a new transform size", [](CFFTAnalyzer& a) { a.Setup(2048, 0.0f, 0.0f, 1, kRate44k1); }, 2048, 40},
      {"a new sample rate", [](CFFTAnalyzer& a) { a.Setup(512, 0.0f, 0.0f, 1, 48000.0); }, 512, 9},
      // 256 bins as at 44.1 kHz, each 0.2 % wider.
      {"a new sample rate that keeps the bin count", [](CFFTAnalyzer& a) { a.Setup(512, 0.0f, 0.0f, 1, 44200.0); },
       512, 10},
      // Spectra of samples that are not finite are no measurement.
      {"Reset, then a frame of NaN samples",
       [](CFFTAnalyzer& a) {
         a.Reset();
         // Fills one whole frame, so a spectrum really is taken and has to be rejected.
         for (int i = 0; i < 512; ++i)
           a.AnalyzeSample(std::numeric_limits<float>::quiet_NaN());
       },
       512, 10},
      {"Reset, then a frame with an infinite sample",
       [](CFFTAnalyzer& a) {
         a.Reset();
         // One bad sample is enough to spoil a frame; the 511 zeros only complete it.
         a.AnalyzeSample(-std::numeric_limits<float>::infinity());
         FeedSilence(a, 511);
       },
       512, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restart);
    CFFTAnalyzer analyser = MakeAnalyser(512);
    CSine tone(10 * kRate44k1 / 512, 0.5);
    // The first case is recognised by its function pointer and keeps its analyser unused. The
    // others first average two frames of tone and two of silence, so that an old average surviving
    // the restart would differ from the new instant curve.
    if (c.apply != cases[0].apply) {
      tone.Feed(analyser, 1024);
      analyser.ComputeSpectrumCurve();
      FeedSilence(analyser, 1024);
      analyser.ComputeSpectrumCurve();
    }
    c.apply(analyser);
    EXPECT_TRUE(analyser.ComputeSpectrumCurve()) << "a build before the first spectrum";
    // Exactly one frame of the size in force after the restart, so the next build has a single
    // valid spectrum to average.
    tone.Feed(analyser, c.fftSize);
    EXPECT_TRUE(analyser.ComputeSpectrumCurve());
    EXPECT_GT(Instant(analyser, c.toneBin), -20.0f) << "the tone is seen";
    // Counts the bins that differ and checks the count once, which gives one message instead of
    // one per bin. The comparison is exact because a mean of one curve is that curve.
    int differing = 0;
    for (int k = 0; k < analyser.GetBinsCount(); ++k)
      differing += Average(analyser, k) != Instant(analyser, k);
    EXPECT_EQ(differing, 0) << "at the tone, average " << Average(analyser, c.toneBin) << " dB, instant "
                            << Instant(analyser, c.toneBin) << " dB";
    // And the running mean goes on from there.
    const float first = Instant(analyser, c.toneBin);
    // One silent frame puts the instant curve at the floor, and the mean of two measurements is
    // then about (-12.06 - 120) / 2 = -66.03 dB. A wrongly counted first build would shift this
    // value.
    FeedSilence(analyser, c.fftSize);
    analyser.ComputeSpectrumCurve();
    EXPECT_FLOAT_EQ(Average(analyser, c.toneBin), (first + analyser.GetFloor()) / 2);
  }
}

// A burst of samples that are not finite leaves the average and the peak as
// they were: its spectra are no measurement.
TEST(FFTAnalyser, SpectraOfSamplesThatAreNotFiniteStayOutOfTheCurves) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    // Four overlapping frames give a spectrum every 128 samples, so one burst touches several
    // frames at once.
    CFFTAnalyzer analyser = MakeAnalyser(512, 4);
    CSine tone(10 * kRate44k1 / 512, 1.0);
    for (int i = 0; i < 8; ++i) {
      // The first spectrum comes after the fourth step; by the eighth, five spectra of the same
      // steady tone have been measured, which gives the average and the peak a settled level.
      tone.Feed(analyser, 128);
      analyser.ComputeSpectrumCurve();
    }
    const float level = Instant(analyser, 10);
    ASSERT_NEAR(level, OnBinLevel(512), 1e-3);
    // 300 bad samples: every frame that holds one of them.
    for (int i = 0; i < 6; ++i) {
      // Steps of 50 do not line up with the 128-sample spacing, so some builds happen with no new
      // spectrum and others with one that has to be ignored.
      for (int j = 0; j < 50; ++j)
        analyser.AnalyzeSample(bad);
      analyser.ComputeSpectrumCurve();
    }
    // The burst covers samples 1024 to 1323, counted from zero, so the frames ending at 1152
    // through 1792 hold bad samples. The frame ending at 1920 is the first one clear of them, and
    // the 1024 samples fed here reach past it.
    for (int i = 0; i < 8; ++i) {
      tone.Feed(analyser, 128);
      analyser.ComputeSpectrumCurve();
    }
    // The tone's bin and its two neighbours, where the window spreads it. Their level is the same
    // in all valid spectra, so a floor or infinite value that slipped in would pull the average or
    // the peak away.
    for (int k : {9, 10, 11}) {
      EXPECT_NEAR(Average(analyser, k), Instant(analyser, k), 1e-3) << "bin " << k;
      EXPECT_NEAR(Peak(analyser, k), Instant(analyser, k), 1e-3) << "bin " << k;
    }
    EXPECT_NEAR(Average(analyser, 10), level, 1e-3);
  }
}

// A tone too loud for the float range of the powers is drawn at its bin, at
// the level of the largest float (385.3 dB) where it exceeds it, also when
// the offset carries it there: never as silence, never as an infinite level.
TEST(FFTAnalyser, TonesBeyondTheFloatRangeSaturateAtTheirBin) {
  // 10 log10 of about 3.4e38, the highest level a finite float power can stand for.
  const float largest = 10.0f * std::log10(std::numeric_limits<float>::max());
  struct Case {
    double amplitude;
    float offset; // dB
    float expected;
  };
  // An amplitude of 1e18 gives 360 - 6.04 = 353.96 dB and still fits. 4e20 would give about 406 dB
  // and saturates, and so does 1e18 once 40 dB of offset lift it to 393.96 dB. 3e38 is still a
  // finite float sample.
  const Case cases[] = {
      {1e18, 0.0f, static_cast<float>(OnBinLevel(512, 1e18))},
      {4e20, 0.0f, largest},
      {4e25, 0.0f, largest},
      {4e30, 0.0f, largest},
      {3e38, 0.0f, largest},
      {1e18, 40.0f, largest},
      {4e20, 40.0f, largest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "amplitude " << c.amplitude << ", offset " << c.offset << " dB");
    CFFTAnalyzer analyser = MakeAnalyser(512, 2);
    // SetOffset takes a factor on the power, hence the division by 10 and not 20: 40 dB become
    // 10000.
    analyser.SetOffset(std::pow(10.0f, c.offset / 10));
    CSine tone(10 * kRate44k1 / 512, c.amplitude);
    for (int i = 0; i < 4; ++i) {
      tone.Feed(analyser, 256);
      analyser.ComputeSpectrumCurve();
    }
    for (const CFFTAnalyzer::CCurve* curve :
         {&analyser.GetInstantCurve(), &analyser.GetPeakCurve(), &analyser.GetAverageCurve()}) {
      const float* levels = curve->GetTable().GetSamples();
      // The tone's bin must equal the maximum, not exceed it, because neighbouring bins may
      // saturate at the same level.
      const float strongest = *std::max_element(levels, levels + analyser.GetBinsCount());
      EXPECT_NEAR(levels[10], c.expected, 2e-3);
      EXPECT_EQ(levels[10], strongest);
      EXPECT_TRUE(std::isfinite(strongest));
    }
  }
}

TEST(FFTAnalyser, ResetPeakRestartsFromTheInstantCurve) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  CSine(10 * kRate44k1 / 512, 1.0).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  FeedSilence(analyser, 512);
  analyser.ComputeSpectrumCurve();
  // No peak decay is set, so the peak still holds the tone although the instant curve has gone
  // silent.
  ASSERT_NEAR(Peak(analyser, 10), OnBinLevel(512), 1e-3);
  analyser.ResetPeak();
  // The peak takes the instant curve's floor immediately, before any build, and the curves are
  // also marked dirty.
  EXPECT_EQ(Peak(analyser, 10), -120.0f);
  EXPECT_TRUE(analyser.AreCurvesDirty());
}

TEST(FFTAnalyser, RelativeThresholdKeepsBinsNearTheStrongest) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  CSine(10 * kRate44k1 / 512, 1.0).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  ASSERT_GT(Instant(analyser, 9), -20.0f) << "the window spreads the tone over its neighbours";

  // The threshold is a fraction of the strongest power. At 1.0 only the strongest bin passes and
  // its neighbours, about 6 dB lower, drop to the floor.
  analyser.SetRelativeThreshold(1.0f);
  EXPECT_TRUE(analyser.ComputeSpectrumCurve()) << "a new setting rebuilds the curves";
  for (int k = 0; k < analyser.GetBinsCount(); ++k) {
    if (k != 10) {
      EXPECT_EQ(Instant(analyser, k), -120.0f) << "bin " << k;
    }
  }
  EXPECT_NEAR(Instant(analyser, 10), OnBinLevel(512), 1e-3);

  // No samples were fed since, so the neighbour can only come back if the threshold acted on the
  // drawn curve and left the stored powers alone.
  analyser.SetRelativeThreshold(0.0f);
  analyser.ComputeSpectrumCurve();
  EXPECT_GT(Instant(analyser, 9), -20.0f);
}

TEST(FFTAnalyser, AbsoluteThresholdHidesQuietBinsAndHasNoEffectBelowTheFloor) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  CSine(10 * kRate44k1 / 512, 1.0).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  const float neighbour = Instant(analyser, 9);
  analyser.SetAbsoluteThreshold(1e-14f); // -140 dB, below the floor
  analyser.ComputeSpectrumCurve();
  EXPECT_EQ(Instant(analyser, 9), neighbour);
  // Converts a level 1 dB above the neighbour back to a power. The neighbour is near -12 dB and
  // the tone at -6.04 dB, so the threshold falls between them and must hide only the former.
  analyser.SetAbsoluteThreshold(std::pow(10.0f, (neighbour + 1.0f) * 0.1f));
  analyser.ComputeSpectrumCurve();
  EXPECT_EQ(Instant(analyser, 9), -120.0f);
  EXPECT_NEAR(Instant(analyser, 10), OnBinLevel(512), 1e-3);
}

TEST(FFTAnalyser, OffsetAndSlopeShiftTheLevels) {
  struct Case {
    float offsetGain, exponent;
    double shiftAtBin8;
  };
  // The slope multiplies the power of bin k by k to the exponent, which at bin 8 is 10 log10(8) =
  // 9.03 dB per unit. The last case combines both settings: -10 + 18.06 = 8.06 dB.
  for (const Case c :
       {Case{10.0f, 0.0f, 10.0}, Case{1.0f, 1.0f, 10.0 * std::log10(8.0)},
        Case{1.0f, -0.5f, -5.0 * std::log10(8.0)}, Case{0.1f, 2.0f, -10.0 + 20.0 * std::log10(8.0)}}) {
    CFFTAnalyzer analyser = MakeAnalyser(512);
    analyser.SetSlope(0.25f); // a first exponent, replaced before the build
    analyser.SetSlope(c.exponent);
    analyser.SetOffset(c.offsetGain);
    CSine(8 * kRate44k1 / 512, 0.5).Feed(analyser, 512);
    analyser.ComputeSpectrumCurve();
    EXPECT_NEAR(Instant(analyser, 8), OnBinLevel(512, 0.5) + c.shiftAtBin8, 1e-3)
        << "offset " << c.offsetGain << ", exponent " << c.exponent;
  }
}

TEST(FFTAnalyser, SlopeChangesRebuildTheTilt) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  CSine(8 * kRate44k1 / 512, 0.5).Feed(analyser, 512);
  analyser.SetSlope(1.0f);
  analyser.ComputeSpectrumCurve();
  EXPECT_NEAR(Instant(analyser, 8), OnBinLevel(512, 0.5) + 10.0 * std::log10(8.0), 1e-3);
  // The new exponent must replace the old tilt: -12.06 - 9.03 = -21.09 dB. Applied on top of the
  // first it would cancel out and leave -12.06 dB.
  analyser.SetSlope(-1.0f);
  analyser.ComputeSpectrumCurve();
  EXPECT_NEAR(Instant(analyser, 8), OnBinLevel(512, 0.5) - 10.0 * std::log10(8.0), 1e-3);
}

TEST(FFTAnalyser, TailLength) {
  CFFTAnalyzer analyser;
  analyser.Setup(512, 0.0f, 13230.0f, 1, kRate44k1);
  // The release loses 20 dB per 13230 samples, so 120 dB take six times that, 79380, plus two
  // transform lengths.
  EXPECT_EQ(analyser.GetTailLength(), 79380 + 1024);
  analyser.SetPeakDecay(1.0f / 1024); // 120 dB in 122880 samples
  // The slower of the two falls decides the tail: the peak's 122880 samples replace the release's
  // 79380 and are not added to them.
  EXPECT_EQ(analyser.GetTailLength(), 122880 + 1024);
}

TEST(FFTAnalyser, FrameCountChangeKeepsTheCurvesAndSizeChangeRestarts) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  CSine(10 * kRate44k1 / 512, 1.0).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  FeedSilence(analyser, 512);
  analyser.ComputeSpectrumCurve();
  ASSERT_NEAR(Peak(analyser, 10), OnBinLevel(512), 1e-3);
  const float average = Average(analyser, 10);

  // Only the number of frames changes here, so the peak and the average, a mean of tone and
  // silence, must survive.
  analyser.Setup(512, 0.0f, 0.0f, 3, kRate44k1);
  EXPECT_EQ(analyser.GetFrameCount(), 3);
  EXPECT_NEAR(Peak(analyser, 10), OnBinLevel(512), 1e-3);
  EXPECT_EQ(Average(analyser, 10), average);

  // Twice the size at twice the rate keeps the bins; the peak comes down to
  // the instant curve, which ended in silence.
  analyser.Setup(1024, 0.0f, 0.0f, 3, 2 * kRate44k1);
  // 88200 / 1024 equals 44100 / 512, so the bin count alone does not show that the transform has
  // changed.
  ASSERT_EQ(analyser.GetBinsCount(), 256);
  for (int k = 0; k < analyser.GetBinsCount(); ++k)
    ASSERT_EQ(Peak(analyser, k), Instant(analyser, k)) << "bin " << k;
  EXPECT_EQ(Peak(analyser, 10), -120.0f);
}

TEST(FFTAnalyser, BinsAboveHalfTheTransformStayAtTheFloor) {
  CFFTAnalyzer analyser = MakeAnalyser(512, 1, 32000.0);
  ASSERT_EQ(analyser.GetBinsCount(), 353);
  // Bins are 62.5 Hz apart at this rate, which puts the tone at 6250 Hz.
  CSine(100 * 32000.0 / 512, 1.0, 32000.0).Feed(analyser, 512);
  analyser.ComputeSpectrumCurve();
  EXPECT_NEAR(Instant(analyser, 100), OnBinLevel(512), 1e-3);
  // A 512-point transform yields bins 0 to 256, up to 16 kHz here, while the axis runs on to bin
  // 352 at 22 kHz. The entries in between have no data behind them.
  for (int k = 257; k < 353; ++k)
    ASSERT_EQ(Instant(analyser, k), -120.0f) << "bin " << k;
}

TEST(FFTAnalyser, SamplesThatAreNotFiniteDoNotStickInTheSmoothing) {
  CFFTAnalyzer analyser;
  analyser.Setup(512, 0.0f, 5120.0f, 1, kRate44k1);
  for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
    // The bad sample and 511 zeros make one complete frame. With a release running, a NaN or
    // infinite power taken into the smoothing would be carried into the spectra after it, and the
    // tone's frame would not read its level.
    analyser.AnalyzeSample(bad);
    FeedSilence(analyser, 511);
    CSine(10 * kRate44k1 / 512, 1.0).Feed(analyser, 512);
    analyser.ComputeSpectrumCurve();
    EXPECT_NEAR(Instant(analyser, 10), OnBinLevel(512), 1e-3) << bad;
  }
}

TEST(FFTAnalyser, StartFractionDelaysTheFramesAfterReset) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  analyser.SetStartFraction(0.25f);
  // Reset restarts the frames with the delay: 0.25 * 512 = 128 samples pass first, so the spectrum
  // is due at sample 640 instead of 512.
  analyser.Reset();
  analyser.ComputeSpectrumCurve();
  FeedSilence(analyser, 512 + 127);
  EXPECT_FALSE(analyser.AreCurvesDirty());
  FeedSilence(analyser, 1);
  EXPECT_TRUE(analyser.AreCurvesDirty());
}

// Blocks of any length give the spectra of the same samples fed one by one,
// also when the frames skip more than N samples before they start (a late
// start fraction over several frames) and a block is longer than N.
TEST(FFTAnalyser, BlocksOfAnyLengthGiveTheSpectraOfSampleBySampleFeeding) {
  std::vector<float> signal(6000);
  for (size_t i = 0; i < signal.size(); ++i)
    signal[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)) + 0.1 * std::sin(1.3 * static_cast<double>(i)));
  const auto spectra = [&signal](int block) {
    // 256 / 3 is not a whole number, so the frames cannot be evenly spaced. The release makes a
    // spectrum depend on those before it, which lets a misplaced or missing one show up even in
    // the final curve.
    CFFTAnalyzer analyser = MakeAnalyser(256, 3, kRate44k1, 500.0f);
    // Some samples first, so that the history no longer starts at its
    // beginning when the frames restart.
    for (int i = 0; i < 100; ++i)
      analyser.AnalyzeSample(signal[static_cast<size_t>(i)]);
    analyser.SetStartFraction(0.9f);
    analyser.Reset();
    std::vector<float> levels;
    for (size_t first = 0; first < signal.size(); first += static_cast<size_t>(block)) {
      // The last block is usually shorter: 6000 samples in blocks of 700 leave 400.
      const int n = static_cast<int>(std::min(signal.size() - first, static_cast<size_t>(block)));
      if (block == 1)
        analyser.AnalyzeSample(signal[first]);
      else
        analyser.AnalyzeSamples(signal.data() + first, n);
      // The build comes first in the condition, so it runs for each block. The second half records
      // the last block even without a refresh, so the list ends with the final curve for any block
      // length.
      if (analyser.ComputeSpectrumCurve() || first + static_cast<size_t>(n) == signal.size())
        for (int k = 0; k < analyser.GetBinsCount(); ++k)
          levels.push_back(Instant(analyser, k));
    }
    return levels;
  };
  const std::vector<float> expected = spectra(1);
  ASSERT_FALSE(expected.empty());
  // One length well below a frame, one equal to it, one beyond it, and the whole signal in a
  // single call.
  for (int block : {7, 256, 700, 6000}) {
    const std::vector<float> actual = spectra(block);
    // Refreshes come at block ends, so compare the final curves.
    ASSERT_GE(actual.size(), static_cast<size_t>(129)) << block;
    // 129 is the bin count of a 256-point transform at 44100 Hz. The match must be exact: block
    // feeding has to do the same arithmetic as single samples.
    EXPECT_TRUE(std::equal(actual.end() - 129, actual.end(), expected.end() - 129)) << "blocks of " << block;
  }
}

TEST(FFTAnalyser, InvalidSetupsAreRefused) {
  CFFTAnalyzer analyser = MakeAnalyser(512);
  // 500 is not a power of two and 2 is too short. Each refused call must leave the earlier set-up
  // standing, which the checks after the last of them confirm together.
  analyser.Setup(500, 0.0f, 0.0f, 1, kRate44k1);
  analyser.Setup(2, 0.0f, 0.0f, 1, kRate44k1);
  analyser.Setup(512, 0.0f, 0.0f, 1, 0.0);
  analyser.Setup(512, 0.0f, 0.0f, 1, -44100.0);
  analyser.Setup(512, 0.0f, 0.0f, 1, std::nan(""));
  analyser.Setup(16384, 0.0f, 0.0f, 1, 1.0); // hundreds of millions of bins
  EXPECT_EQ(analyser.GetFFTSize(), 512);
  EXPECT_EQ(analyser.GetBinsCount(), 256);
  analyser.Setup(512, 0.0f, 0.0f, 0, kRate44k1);
  EXPECT_EQ(analyser.GetFrameCount(), 1) << "no frame counts as one";
}

TEST(FFTAnalyser, CopyCarriesTheStateAndRunsOnItsOwn) {
  // Two frames, the second starting at sample 256; the copy is made when the
  // second is half full.
  CFFTAnalyzer analyser = MakeAnalyser(512, 2);
  CSine sine(10 * kRate44k1 / 512, 1.0);
  sine.Feed(analyser, 512);
  // Copied in the middle of a frame, so the sample history and the frame positions have to come
  // along, not only settings and curves.
  CFFTAnalyzer copy(analyser);
  sine.Feed(analyser, 256);
  // Both now complete their second frame, one with tone and one with silence in its latter half. A
  // history shared between them would mix the two feeds.
  FeedSilence(copy, 256);
  analyser.ComputeSpectrumCurve();
  copy.ComputeSpectrumCurve();
  EXPECT_NEAR(Instant(analyser, 10), OnBinLevel(512), 1e-3);
  EXPECT_LT(Instant(copy, 10), Instant(analyser, 10) - 3.0f) << "the copy's second frame ended in silence";
  EXPECT_GT(Instant(copy, 10), -60.0f) << "but started from the samples they shared";
}

TEST(FFTAnalyser, FrameCountForSpeed) {
  struct Case {
    int fftSize;
    float speed;
    double rate;
    int frames;
  };
  // The counts fit N * speed / (10 * rate), rounded to the nearest integer and at least 1: 16384 *
  // 100 / 441000 = 3.7 gives 4, and a speed of 0 still gives one frame.
  for (const Case c :
       {Case{512, 100.0f, kRate44k1, 1}, Case{16384, 100.0f, kRate44k1, 4}, Case{512, 200.0f, kRate44k1, 1},
        Case{16384, 200.0f, kRate44k1, 7}, Case{16384, 0.0f, kRate44k1, 1}, Case{2048, 200.0f, 8000.0, 5}})
    EXPECT_EQ(FrameCountForSpeed(c.fftSize, c.speed, c.rate), c.frames) << c.fftSize << " at " << c.speed;
}
