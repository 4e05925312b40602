#pragma once
// The plug-in's analyser: a two-channel real-time spectrum analyser. It
// computes the instant, peak-hold and average spectra of each channel, of the
// mean of the two and of their maximum as twelve curves, under twelve
// parameters, in stereo, mono or mid/side mode.
//
// Parameters (index: name, range, default, unit):
//    0 "Precision"      1..10, 5          FFT size 2^(4 + precision)
//    1 "Speed"          0..200, 100 %     about 1 + 0.095 * speed spectra a second
//    2 "Attack"         0..5000, 0 ms
//    3 "Release"        0..5000, 300 ms
//    4 "Peak Reset"     0..60, 0 dB/s     fall of the peak curves
//    5 "Abs Threshold"  -120..0, -120 dB  -120: no threshold
//    6 "Rel Threshold"  0..100, 0 %
//    7 "Slope"          -10..10, 0 dB/oct
//    8 "Offset"         -40..40, 0 dB
//    9 "Reset Peak"     button            each change of state resets the peaks
//   10 "Reset Average"  button            each change of state resets the averages
//   11 "Stereo Mode"    0..2, 0           "Stereo", "Mono", "Mid-Side"
// Curves: 0-2 instant, max and average spectrum of channel 1 (left, mono or
// mid), 3-5 those of channel 2 (right or side), 6-8 the mean of the two
// channels' levels in dB, 9-11 the louder channel, point by point.

#include "dsp/SpectrumAnalyser.h"
#include "math/Combinators.h"

namespace PluginsFilters {

using Orrin::Audio::DSP::Filters::CFFTAnalyzer;

class CSpectrelMulti : public Orrin::Audio::DSP::Filters::CBaseSpectrumAnalyzer {
public:
  enum EParam : int {
    kPrecision,
    kSpeed,
    kAttack,
    kRelease,
    kPeakReset,
    kAbsThreshold,
    kRelThreshold,
    kSlope,
    kOffset,
    kResetPeak,
    kResetAverage,
    kStereoMode,
    kParamsCount
  };
  enum EStereoMode : int { kStereo, kMono, kMidSide };
  static constexpr int kCurvesCount = 12;

  CSpectrelMulti();
  // The settings of the other (sample rate, parameter values, button states,
  // stereo mode and dirty flags) with analysers of its own that hold no
  // spectrum and are configured at the next parameter change or setup.
  CSpectrelMulti(const CSpectrelMulti& other);
  CSpectrelMulti& operator=(const CSpectrelMulti&) = delete;

  Orrin::Audio::DSP::IFilter* Clone() const override { return new CSpectrelMulti(*this); }
  const Orrin::Audio::DSP::IConstProductInfo& GetProductInfo() const override;
  // Inputs "Left" and "Right", no output.
  const Orrin::Audio::DSP::IProcessInfo& GetProcessInfo() const override;
  // The tail of channel 1's analyser.
  int GetTailLength() const override { return m_analyzer1.GetTailLength(); }
  Orrin::Audio::DSP::IOutputCurves& GetOutputCurves() override { return m_curves; }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }

  int GetStereoMode() const { return m_stereoMode; }
  // The analyser of channel 1 or 2.
  const CFFTAnalyzer& GetAnalyzer(int channel) const { return channel == 1 ? m_analyzer1 : m_analyzer2; }
  // Runs both analysers with the code of that instruction set, with levels
  // from the scalar logarithm when exactLevels is set (tests compare them).
  void SetAnalyzerCode(Orrin::Audio::DSP::Algorithm::EFFTCode code, bool exactLevels = false) {
    m_analyzer1.SetCode(code, exactLevels);
    m_analyzer2.SetCode(code, exactLevels);
  }

protected:
  void ApplyParams(const Orrin::Audio::DSP::IConstParamsValues& values) override;
  void ReserveAnalyzers() override;
  void OnProcess(const Orrin::Audio::DSP::IConstAudioStreams& inputs,
                 Orrin::Audio::DSP::IAudioStreams& outputs, int samplesCount,
                 const Orrin::Audio::DSP::IParamsVariations* variations) override;
  void OnUpdateOutputData() override;
  void OnReset() override;

private:
  // Points the curves at the analysers and the combinations, and gives the
  // analysers their floor.
  void BindOutputCurves();
  void ApplyToAnalyzer(CFFTAnalyzer& analyser, const Orrin::Audio::DSP::IConstParamsValues& values) const;

  CFFTAnalyzer m_analyzer1;
  CFFTAnalyzer m_analyzer2;
  // The means (curves 6 to 8) and maxima (9 to 11) of the channels' curves.
  Orrin::Math::CFunctionsCombination m_combinations[6];
  Orrin::Audio::DSP::TReferencesValueVector<Orrin::Math::IFunction> m_curves;
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_curvesDirty;
  bool m_resetAverageState = false;
  bool m_resetPeakState = false;
  int m_stereoMode = kStereo;
};

// Makes a new analyser for the host adapter.
Orrin::Audio::DSP::IFilter* CreateSpectrelMulti();

} // namespace PluginsFilters
