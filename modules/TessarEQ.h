#pragma once
// The peak-and-shelf equaliser (one input, one output): an input gain, a low
// band (a low shelf, or a high pass as "Low Cut"), five peak bands, a high
// band (a high shelf, or a low pass as "High Cut"), an output gain, an
// optional output limiter and a peak meter. After each band a fast
// compressor may add a level-dependent non-linearity ("Non Linear", with
// "Comp-Dist" moving it from slow compression to instant distortion), and the
// bands may run at twice the sample rate between half-band filters
// ("Oversample"). Every band section sits in its own bypass manager, so
// switching it on or off cross-fades over 60 ms; switching the oversampling
// fades the signal out over 200 ms, switches and fades it back in.
//
// Parameters (index: name, range, default, unit):
//   0 "Limiter"       Off/On                  the output limiter (on from 0.5)
//   1 "Oversample"    Off/On                  bands at twice the rate (above 0.5)
//   2 "Non Linear"    0..100, 0 %             the compressors' amount
//   3 "Comp-Dist"     0..100, 30 %            compressor times, slow (0) to instant (100)
//   4 "Clip Reset"    button                  each change of state clears the clip flag
//   5 "Pre"           -40..40, 0 dB           input gain
//   6 "Low Active"    Off/On
//   7 "Low Freq"      20..10000, 100 Hz
//   8 "Low Gain"      -40..40, 0 dB           low shelf gain
//   9 "Low Cut"       Shelf/Cut
//  10 "High Active"   Off/On
//  11 "High Freq"     200..20000, 7000 Hz
//  12 "High Gain"     -40..40, 0 dB           high shelf gain
//  13 "High Cut"      Shelf/Cut
//  14 + 4(n-1) .. 17 + 4(n-1), band n of 1..5:
//                     "Band n Active" Off/On, "Freq n" 20..20000 Hz (200, 400,
//                     800, 1600, 3200), "Bandwidth n" 0.01..5, 1 Oct,
//                     "Gain n" -40..40, 0 dB
//  34 "Post"          -40..40, 0 dB           output gain
// Switches are on above 0.5 ("Limiter" from 0.5 on).
// Outputs: 0 "Limiter Gain" (-60..0 dB), 1 "Level" (the output's, -60..0 dB),
// 2 "Clip" (a sample above full scale since the last clip reset).
// Curves over frequency in Hz: 0 the overall linear gain (the gains and the
// active bands), 1 the same in dB, 2 the low band's gain in dB, 3 the high
// band's, 4 to 8 the peak bands'. The compressors, the limiter and the
// oversampling are not part of the curves.
//
// Processing allocates nothing once the buffers have grown to the largest
// block: the oversampled buffer and the bypass managers' shared scratch
// stream are kept at twice the largest block seen (whether or not the
// oversampling is on, so that switching it allocates nothing); FreeBuffers
// gives them back.

#include <array>
#include <memory>

#include "core/Collections.h"
#include "core/Values.h"
#include "dsp/BiquadEqualizers.h"
#include "dsp/BypassManager.h"
#include "dsp/Filter.h"
#include "dsp/MidSideAdaptor.h"
#include "dsp/ReferencesValueVector.h"
#include "dsp/StereoAdaptors.h"
#include "math/Combinators.h"
#include "modules/BrickwallLimiter.h"
#include "modules/FastCompressor.h"
#include "modules/HalfbandFilter.h"
#include "modules/PassFilters.h"
#include "modules/PeakMeter.h"

namespace PluginsFilters {

class CTessarEQ : public Orrin::Audio::DSP::CBaseCoreDSPFilter {
public:
  using IConstParamsValues = Orrin::Audio::DSP::IConstParamsValues;
  using IParamsVariations = Orrin::Audio::DSP::IParamsVariations;

  enum EParam : int {
    kLimiter,
    kOversample,
    kNonLinear,
    kCompDist,
    kClipReset,
    kPre,
    kLowActive,
    kLowFreq,
    kLowGain,
    kLowCut,
    kHighActive,
    kHighFreq,
    kHighGain,
    kHighCut,
    kFirstBand,
    kPost = 34,
    kParamsCount
  };
  // The parameters of peak band b (0 to 4) are kFirstBand + 4 b + these.
  enum EBandParam : int { kBandActive, kBandFrequency, kBandWidth, kBandGain, kBandParamsCount };
  static constexpr int kBandsCount = 5;
  static constexpr int kCompressorsCount = 7;
  // The chain: 0 low shelf, 1 low cut, 2 compressor 0, then per band b a peak
  // (3 + 2b) and a compressor (4 + 2b), 13 high shelf, 14 high cut,
  // 15 compressor 6.
  enum ESection : int {
    kLowShelfSection = 0,
    kLowCutSection = 1,
    kFirstBandSection = 3,
    kHighShelfSection = 13,
    kHighCutSection = 14,
    kSectionsCount = 16
  };
  enum EOutput : int { kLimiterGain, kLevel, kClip, kOutputsCount };
  enum ECurve : int { kResponseCurve, kResponsedBCurve, kLowCurve, kHighCurve, kFirstBandCurve, kCurvesCount = 9 };

  CTessarEQ();
  // The other's sub-filters with their state, its oversampling mode and
  // switch fade, pending and last values, outputs and marks, and the fade
  // state of each bypass manager; curves and presets of its own.
  CTessarEQ(const CTessarEQ& other);
  CTessarEQ& operator=(const CTessarEQ&) = delete;
  ~CTessarEQ() override;

  Orrin::Audio::DSP::IFilter* Clone() const override { return new CTessarEQ(*this); }
  const Orrin::Audio::DSP::IConstProductInfo& GetProductInfo() const override;
  void FreeBuffers() override;
  // Applies the switches and passes each sub-filter its values; outside a
  // block an oversampling change takes effect at once.
  void SetParams(const IConstParamsValues& values) override;
  const Orrin::Audio::DSP::IProcessInfo& GetProcessInfo() const override {
    return Orrin::Audio::DSP::GetMonoProcessInfo();
  }
  // The longer of the meter's and the limiter's tails.
  int GetTailLength() const override;
  void UpdateOutputs() override;
  const IConstParamsValues& GetOutputParamsValues() const override { return m_outputValues; }
  Orrin::Audio::DSP::IOutputCurves& GetOutputCurves() override { return m_curves; }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }
  // One preset, "Flat": the defaults.
  const Orrin::Audio::DSP::ILegacyPresets& GetLegacyPresets() const override { return m_presets; }

  bool IsOversampling() const { return m_oversampling; }
  // The oversampling switch fade: its gain (0 to 1) and its step per sample
  // (negative while fading out, positive while fading in, 0 without a switch).
  float GetSwitchGain() const { return m_switchGain; }
  float GetSwitchStep() const { return m_switchStep; }
  const Orrin::Audio::DSP::CFilterBypassManagerBase& GetSectionBypass(int section) const {
    return *m_sections[static_cast<size_t>(section)].bypass;
  }
  const Orrin::Audio::DSP::CFilterBypassManagerBase& GetLimiterBypass() const { return *m_limiterBypass; }
  const Orrin::Audio::DSP::IFilter& GetSectionFilter(int section) const {
    return *m_sections[static_cast<size_t>(section)].filter;
  }
  // The low shelf or the low cut, whichever "Low Cut" selects; the same for
  // the high band.
  const Orrin::Audio::DSP::Filters::CBiquadFilter& GetCurrentLow() const { return *m_currentLow; }
  const Orrin::Audio::DSP::Filters::CBiquadFilter& GetCurrentHigh() const { return *m_currentHigh; }
  const Orrin::Audio::DSP::Filters::CFastCompressor& GetCompressor(int index) const {
    return m_compressors[static_cast<size_t>(index)];
  }

protected:
  // Rests the sub-filters.
  void OnSilence(int samplesCount) override;
  // Sets up every sub-filter (the bands at twice the rate while oversampling)
  // and clears the half-band filters, then applies the last values again.
  void OnSetup(bool& resetParams) override;
  void OnProcess(const Orrin::Audio::DSP::IConstAudioStreams& inputs, Orrin::Audio::DSP::IAudioStreams& outputs,
                 int samplesCount, const IParamsVariations* variations) override;

private:
  struct CSection {
    Orrin::Audio::DSP::IFilter* filter = nullptr;
    std::unique_ptr<Orrin::Audio::DSP::CFilterBypassManagerBase> bypass;
  };

  // Binds the sections, builds the descriptions, presets and curves.
  void Initialise(const CTessarEQ* source);
  // The switches and the limiter of the values; inside a block an
  // oversampling change starts the switch fade.
  void ApplyParams(const IConstParamsValues& values, bool processing);
  // The gains', the limiter's and the sections' values, kept as the last ones.
  void ApplyFilterParams(const IConstParamsValues& values);
  void ApplyLimiterParams();
  // Section s's values of one order of the equaliser's values into `target`.
  void SectionValues(int section, int order, const IConstParamsValues& values,
                     Orrin::Audio::DSP::CDynamicParamsValues& target) const;
  // The scratch set as section s's variations for the block, `orders` orders.
  const IParamsVariations& SectionVariations(int section, int orders, const IParamsVariations* variations,
                                             bool doubleRate);
  // The gain's variations (one value, the equaliser's `param`) for the block.
  const IParamsVariations& GainVariations(int param, int orders, const IParamsVariations* variations);
  // Grows the oversampled buffer and the shared scratch to 2 x samplesCount.
  void ReserveBuffers(int samplesCount);
  // Runs the oversampling switch fade over the block in place.
  void RunSwitchFade(Orrin::Audio::DSP::IAudioStreams& outputs, int samplesCount);
  // The sections over the stream (2 x samplesCount samples while oversampling).
  void RunChain(Orrin::Audio::DSP::IAudioStreams& outputs, int samplesCount, int orders,
                const IParamsVariations* variations);
  bool IsSectionActive(int section) const { return m_sections[static_cast<size_t>(section)].bypass->IsActive(); }

  std::array<CSection, kSectionsCount> m_sections;
  Orrin::Audio::DSP::Filters::CLowShelfFilter m_lowShelf;
  Orrin::Audio::DSP::Filters::CHighPassFilter m_lowCut;
  Orrin::Audio::DSP::Filters::CHighShelfFilter m_highShelf;
  Orrin::Audio::DSP::Filters::CLowPassFilter m_highCut;
  std::array<Orrin::Audio::DSP::Filters::CPeakFilter, kBandsCount> m_peaks;
  std::array<Orrin::Audio::DSP::Filters::CFastCompressor, kCompressorsCount> m_compressors;
  Orrin::Audio::DSP::Filters::CGain m_inputGain;
  Orrin::Audio::DSP::Filters::CGain m_outputGain;
  Orrin::Audio::DSP::Filters::CBrickwallLimiter m_limiter;
  // Shared by the seventeen bypass managers, which run one after another.
  Orrin::Audio::DSP::CDynamicAudioStreams m_scratch;
  std::unique_ptr<Orrin::Audio::DSP::CFilterBypassManagerBase> m_limiterBypass;
  Orrin::Audio::DSP::Filters::CPeakMeter m_meter;
  // The meter's values: its own defaults, with "Clip Reset" from the blocks.
  Orrin::Audio::DSP::CParamsValues m_meterValues;
  // The scratch parameter set handed to each sub-filter in turn.
  Orrin::Audio::DSP::CDynamicParamsVariations m_variations;
  Orrin::Audio::DSP::CDynamicAudioStreams m_oversampled;
  Orrin::Audio::DSP::Filters::CBiquadFilter* m_currentLow = &m_lowShelf;
  Orrin::Audio::DSP::Filters::CBiquadFilter* m_currentHigh = &m_highShelf;
  bool m_oversampling = false;
  float m_switchStep = 0.0f;
  float m_switchGain = 1.0f;
  // The values that arrived while the switch faded out.
  Orrin::Audio::DSP::CParamsValues m_pending;
  // The values last applied (at the end of the last block that carried
  // values), applied again by every Setup.
  Orrin::Audio::DSP::CParamsValues m_lastValues;
  Orrin::Audio::DSP::Algorithm::CHalfbandFilter m_upsampler;
  Orrin::Audio::DSP::Algorithm::CHalfbandFilter m_downsampler;
  Orrin::Audio::DSP::CParamsValues m_outputValues{kOutputsCount};
  Orrin::Audio::DSP::TReferencesValueVector<Orrin::Math::IFunction> m_curves{kCurvesCount};
  // The product's factors: the input and output gains, the low band, the
  // high band and the five peak bands, each band only while it is active.
  Orrin::Math::CFunctionsProduct m_response{4 + kBandsCount};
  Orrin::Math::CFunctionsComposition m_responsedB{2};
  Orrin::Math::CFunctionsComposition m_lowResponse{1};
  Orrin::Math::CFunctionsComposition m_highResponse{1};
  Orrin::Audio::DSP::CLegacyPresets m_presets;
  bool m_outputsNeedUpdate = true;
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_curvesDirty{kCurvesCount};
};

// Two independent equalisers, left on channel 0 and right on channel 1, with
// the parameters "... (L)" (0 to 34) then "... (R)" (35 to 69), and a "Flat"
// preset of the defaults.
class CStereoTessarEQ : public Orrin::Audio::DSP::TFullStereoFromMonoFilter<CTessarEQ> {
public:
  CStereoTessarEQ();
  CStereoTessarEQ(const CStereoTessarEQ& other);

  Orrin::Audio::DSP::IFilter* Clone() const override { return new CStereoTessarEQ(*this); }
  const Orrin::Audio::DSP::IConstProductInfo& GetProductInfo() const override;
  const Orrin::Audio::DSP::ILegacyPresets& GetLegacyPresets() const override { return m_presets; }

private:
  Orrin::Audio::DSP::CLegacyPresets m_presets;
};

// The stereo equaliser on mid (its left set) and side (its right set), with
// "Center" first (-100 to 100 %) and the stereo parameters after it (71 in
// all), and a "Flat" preset of the defaults.
class CWideningTessarEQ : public Orrin::Audio::DSP::TMidSideFromStereoFilter<CStereoTessarEQ> {
public:
  CWideningTessarEQ();
  CWideningTessarEQ(const CWideningTessarEQ& other);

  Orrin::Audio::DSP::IFilter* Clone() const override { return new CWideningTessarEQ(*this); }
  const Orrin::Audio::DSP::IConstProductInfo& GetProductInfo() const override;
  const Orrin::Audio::DSP::ILegacyPresets& GetLegacyPresets() const override { return m_presets; }

private:
  Orrin::Audio::DSP::CLegacyPresets m_presets;
};

} // namespace PluginsFilters
