#pragma once
// The three-band equaliser (one input, one output): a pre-gain, a low shelf,
// a peak and a high shelf placed around one centre frequency and one
// bandwidth, with eleven factory presets, and its stereo (two independent
// equalisers) and mid/side forms.
//
// Parameters (index: name, range, default, unit):
//   0 "Gain"       -40..40, 0 dB     pre-gain
//   1 "Frequency"  20..22000, 650 Hz the peak's centre
//   2 "Bandwidth"  0.01..5, 1 Oct    the peak's width; the shelves sit half of it
//                                    below and above the centre
//   3 "Low"        -40..40, 0 dB     low shelf gain
//   4 "Mid"        -40..40, 0 dB     peak gain
//   5 "High"       -40..40, 0 dB     high shelf gain
// A high shelf above half the sample rate is placed 20 Hz below it. Within a
// block the gain and the peak follow the ramps sample by sample, and each
// shelf's corner moves linearly from its start to its end of the block.
// Curves over frequency in Hz: 0 the overall linear gain, 1 the same in dB,
// 2 to 4 the low shelf's, the peak's and the high shelf's gains in dB, 5 the
// overall phase.
//
// Processing allocates nothing.

#include "core/Collections.h"
#include "core/Values.h"
#include "dsp/BiquadEqualizers.h"
#include "dsp/Filter.h"
#include "dsp/MidSideAdaptor.h"
#include "dsp/ReferencesValueVector.h"
#include "dsp/StereoAdaptors.h"
#include "math/Combinators.h"

namespace PluginsFilters {

class CCorvelEQ : public Orrin::Audio::DSP::CBaseCoreDSPFilter {
public:
  using IConstParamsValues = Orrin::Audio::DSP::IConstParamsValues;
  using IParamsVariations = Orrin::Audio::DSP::IParamsVariations;

  enum EParam : int { kGain, kFrequency, kBandwidth, kLow, kMid, kHigh, kParamsCount };
  enum ECurve : int {
    kResponseCurve,
    kResponsedBCurve,
    kLowCurve,
    kMidCurve,
    kHighCurve,
    kPhaseCurve,
    kCurvesCount
  };

  CCorvelEQ();
  // The members with their state, the curves rebuilt over the copies.
  CCorvelEQ(const CCorvelEQ& other);
  CCorvelEQ& operator=(const CCorvelEQ&) = delete;

  Orrin::Audio::DSP::IFilter* Clone() const override { return new CCorvelEQ(*this); }
  const Orrin::Audio::DSP::IConstProductInfo& GetProductInfo() const override;
  // The members, then the base (which applies the defaults when asked). Set up
  // without the defaults, the equaliser keeps the values it had.
  void Setup(double sampleRate, bool& resetParams) override;
  // Places the four members; the curves follow at the next UpdateOutputs.
  void SetParams(const IConstParamsValues& values) override;
  const Orrin::Audio::DSP::IProcessInfo& GetProcessInfo() const override {
    return Orrin::Audio::DSP::GetMonoProcessInfo();
  }
  Orrin::Audio::DSP::IOutputCurves& GetOutputCurves() override { return m_curves; }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }
  const Orrin::Audio::DSP::ILegacyPresets& GetLegacyPresets() const override;

  const Orrin::Audio::DSP::Filters::CLowShelfFilter& GetLowShelf() const { return m_lowShelf; }
  const Orrin::Audio::DSP::Filters::CPeakFilter& GetPeak() const { return m_peak; }
  const Orrin::Audio::DSP::Filters::CHighShelfFilter& GetHighShelf() const { return m_highShelf; }

protected:
  // Rests the three biquads.
  void OnSilence(int samplesCount) override;
  // Re-applies the last values (without the defaults the members would keep
  // designs of the old rate, or none).
  void OnSetup(bool& resetParams) override;
  void OnUpdateOutputData() override;
  void OnProcess(const Orrin::Audio::DSP::IConstAudioStreams& inputs, Orrin::Audio::DSP::IAudioStreams& outputs,
                 int samplesCount, const IParamsVariations* variations) override;

private:
  // The low or the high shelf's corner and gain from values of one order.
  enum EShelf : int { kLowShelf = -1, kHighShelf = 1 };

  void BindCurves();
  // The members' values from the equaliser's, into the scratch order 0.
  void ApplyParams(const IConstParamsValues& values);
  // The scratch orders for one member: `count` values per order, order k
  // filled by map(order values, target) from the block's order k.
  template <class Map>
  const IParamsVariations& MemberVariations(int orders, int count, const IParamsVariations* variations, Map&& map);
  // The shelf's ramp orders for a block of n samples: its corner moves
  // linearly from the start to the block end of the centre and bandwidth.
  const IParamsVariations& ShelfVariations(EShelf shelf, int orders, int n, const IParamsVariations* variations);
  // The shelf's corner for a centre and bandwidth (the high shelf's kept below
  // half the sample rate), order-0 style.
  float ShelfFrequency(EShelf shelf, float centre, float bandwidth) const;

  Orrin::Audio::DSP::Filters::CGain m_gain;
  Orrin::Audio::DSP::Filters::CLowShelfFilter m_lowShelf;
  Orrin::Audio::DSP::Filters::CPeakFilter m_peak;
  Orrin::Audio::DSP::Filters::CHighShelfFilter m_highShelf;
  Orrin::Audio::DSP::CDynamicParamsVariations m_variations;
  Orrin::Audio::DSP::TReferencesValueVector<Orrin::Math::IFunction> m_curves{kCurvesCount};
  Orrin::Math::CFunctionsProduct m_gainProduct{4};
  Orrin::Math::CFunctionsComposition m_gaindB{2};
  Orrin::Math::CFunctionsSum m_phase{4};
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_curvesDirty{kCurvesCount};
  bool m_outputsNeedUpdate = true;
  // The values last applied (at the end of the last block that ramped).
  Orrin::Audio::DSP::CParamsValues m_lastValues{kParamsCount};
};

// Two independent equalisers, left on channel 0 and right on channel 1, with
// the parameters "... (L)" (0 to 5) then "... (R)" (6 to 11).
class CStereoCorvelEQ : public Orrin::Audio::DSP::TFullStereoFromMonoFilter<CCorvelEQ> {
public:
  CStereoCorvelEQ() = default;
  CStereoCorvelEQ(const CStereoCorvelEQ& other) : IFilter(), TFullStereoFromMonoFilter(other) {}

  Orrin::Audio::DSP::IFilter* Clone() const override { return new CStereoCorvelEQ(*this); }
  const Orrin::Audio::DSP::IConstProductInfo& GetProductInfo() const override;
  // The mono presets, each with its values for both channels.
  const Orrin::Audio::DSP::ILegacyPresets& GetLegacyPresets() const override;
};

// The stereo equaliser on mid (its left channel) and side (its right), with
// "Center" first (-100 to 100 %) and the stereo parameters after it.
class CWideningCorvelEQ : public Orrin::Audio::DSP::TMidSideFromStereoFilter<CStereoCorvelEQ> {
public:
  CWideningCorvelEQ() = default;
  CWideningCorvelEQ(const CWideningCorvelEQ& other) : IFilter(), TMidSideFromStereoFilter(other) {}

  Orrin::Audio::DSP::IFilter* Clone() const override { return new CWideningCorvelEQ(*this); }
  const Orrin::Audio::DSP::IConstProductInfo& GetProductInfo() const override;
  const Orrin::Audio::DSP::ILegacyPresets& GetLegacyPresets() const override;
};

} // namespace PluginsFilters
