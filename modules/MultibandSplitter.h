#pragma once
// The multiband splitter: a filter F run once per frequency band. Every input
// channel is split by Linkwitz-Riley crossovers into up to B bands, each band
// runs through its own copy of F behind a bypass switch (a 10 ms cross-fade
// between the processed and the unprocessed band) and a mute fade (10 ms to
// silence), and the band outputs are summed through compensation all-passes,
// so that with every band filter neutral the output is the input through
// all-passes: flat in magnitude at every frequency, also while a crossover
// frequency moves.
//
// Parameters. With P the parameter count of F and Q = P + 5, the block of
// band i (0 to B - 1) starts at index Q x i:
//   0       band 0: the active band count N; band i >= 1: the order of
//           crossover i - 1 (rounded to the nearest integer)
//   1, 2, 3 band bypass, mute and solo switches (on above 0.5)
//   4 ..    the P parameters of band filter i
//   4 + P   the frequency in Hz of crossover i, between bands i and i + 1
//           (bands 0 to B - 2; the last band has no crossover, its slot is
//           kept and ignored, so the vector holds Q x B values)
// N is kept within 1 and the bands the crossovers allow; each order within 1
// and 2 x (sections per cascade) + 1. Soloing a band silences the bands that
// are not soloed; a silenced band's processing is switched off too (its
// filter runs on silence), a bypassed band passes unprocessed. Crossover
// frequencies are kept within 1 Hz and 0.49 times the sample rate.
//
// Outputs: F's output parameters and strings for every band, band-major. The
// band magnitude responses are kept as curves (GetBandResponse) for derived
// filters, which also own the output curves.
//
// The names of the parameters and outputs, B, the default crossover order and
// the bank size are construction data of the concrete filter
// (CMultibandLayout and MakeMultibandParamsInfo help to build them).
//
// While a crossover frequency ramps within a block, the crossover and its
// compensation all-pass are redesigned after every second sample on the first
// channel and copied to the others. Processing allocates nothing once the
// scratch streams have reached the block length.

#include <memory>
#include <vector>

#include "core/Collections.h"
#include "core/Containers.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/BypassManager.h"
#include "dsp/Filter.h"
#include "dsp/ParamsValues.h"
#include "dsp/ReferencesValueVector.h"
#include "modules/Crossovers.h"

namespace Orrin::Audio::DSP {

// What a concrete multiband filter fixes at construction.
struct CMultibandLayout {
  // B, the number of bands (band filters); at least 1.
  int bands = 1;
  // The order of the crossover cascades when they are made; the cascades
  // hold order / 2 biquad sections (2 x sections + 1 is the highest order).
  int defaultOrder = 4;
  // The bands the crossover banks are made for (at most B are used).
  int bankBands = 1;
};

// The default parameter values of a multiband filter's own parameters.
struct CMultibandDefaults {
  int activeBands = 1;
  int order = 4;
  // Per crossover (B - 1 entries), in Hz.
  std::vector<float> frequencies;
};

// The parameter descriptions of a multiband filter over band filters with
// the given parameters: "Bands" (1 to B), per band "Bypass i", "Mute i",
// "Solo i" (switches "Off;On"), the band filter's parameters named "<name> i",
// per crossover "Order i" (1 to maxOrder) and per band "Frequency i" (20 to
// 20000 Hz; the last band's is the unused slot, 20000 Hz by default),
// numbered from 1.
CoreUtilities::TCollection<DataModel::Objects::CParamInfo, IConstParamInfo> MakeMultibandParamsInfo(
    const IConstParamsInfo& bandParams, int bands, int maxOrder, const CMultibandDefaults& defaults);
// The band filter's descriptions once per band, named "<name> i" (i from 1),
// band-major.
CoreUtilities::TCollection<DataModel::Objects::CParamInfo, IConstParamInfo> MakeMultibandOutputsInfo(
    const IConstParamsInfo& bandOutputs, int bands);

// Everything of the splitter that does not depend on F: the band filters are
// reached through GetBandFilter.
class CMultibandFilterBase : public virtual IFilter {
public:
  ~CMultibandFilterBase() override = default;

  // Band filter 0's.
  const IConstProductInfo& GetProductInfo() const override;
  const IProcessInfo& GetProcessInfo() const override;
  IOutputDataSync* GetOutputDataSync() override;
  // The band filters' largest.
  int GetLatency() const override;
  int GetTailLength() const override;

  // Sets the band filters up, the fades to 10 ms at the new rate (each at its
  // end), clears the crossovers and applies the defaults (with resetParams)
  // or the values last applied, designed for the new rate.
  void Setup(double sampleRate, bool& resetParams) override;
  void FreeBuffers() override;
  const IConstParamsInfo& GetInputParamsInfo() const override { return m_inputParamsInfo; }
  IParamsInfo& GetInputParamsInfo() override { return m_inputParamsInfo; }
  // Each band filter gets its window of the values; then the switches, band
  // count and crossovers are applied. A vector with fewer values than the
  // parameters is ignored.
  void SetParams(const IConstParamsValues& values) override;
  // Before the first Setup, or without enough streams, the block passes the
  // inputs through to the outputs (silence on outputs without an input).
  void Process(const CProcessData& data) override;
  bool ProcessSilence(const CProcessData& data) override;
  // Rebuilds the band responses when the crossovers changed, then refreshes
  // every band filter and copies its outputs.
  void UpdateOutputs() override;
  const IConstParamsInfo& GetOutputParamsInfo() const override { return m_outputParamsInfo; }
  IParamsInfo& GetOutputParamsInfo() override { return m_outputParamsInfo; }
  const IConstParamsValues& GetOutputParamsValues() const override { return m_outputValues; }
  const IConstStringsInfo& GetOutputStringsInfo() const override { return m_outputStringsInfo; }
  IStringsInfo& GetOutputStringsInfo() override { return m_outputStringsInfo; }
  IOutputStrings& GetOutputStrings() override { return m_outputStrings; }
  const IConstCurvesInfo& GetOutputCurvesInfo() const override { return m_outputCurvesInfo; }
  ICurvesInfo& GetOutputCurvesInfo() override { return m_outputCurvesInfo; }
  IOutputCurves& GetOutputCurves() override { return m_outputCurves; }
  // Empty: derived filters give their own.
  IDirtyFlags& GetOutputCurvesDirty() override;
  const IConstSurfacesInfo& GetOutputSurfacesInfo() const override { return m_outputSurfacesInfo; }
  ISurfacesInfo& GetOutputSurfacesInfo() override { return m_outputSurfacesInfo; }
  IOutputSurfaces& GetOutputSurfaces() override { return m_outputSurfaces; }
  IDirtyFlags& GetOutputSurfacesDirty() override;
  const ILegacyPresets& GetLegacyPresets() const override;

  virtual IFilter& GetBandFilter(int band) = 0;
  virtual const IFilter& GetBandFilter(int band) const = 0;

  int GetBandsCount() const { return m_layout.bands; }
  // N as last applied.
  int GetActiveBandsCount() const { return m_activeBands; }
  // The highest N the crossovers allow: min(B, crossovers + 1).
  int GetMaxActiveBands() const;
  // Parameters per band filter (P) and per band block (Q = P + 5).
  int GetBandParamsCount() const { return m_bandParams; }
  int GetBandBlockSize() const { return m_bandParams + 5; }
  double GetSampleRate() const { return m_sampleRate; }

  // Whether band i's filter processes (its bypass manager's state) and
  // whether the band is muted or soloed away (its mute fader's state).
  bool IsBandProcessing(int band) const { return m_bypass[static_cast<size_t>(band)]->IsActive(); }
  bool IsBandSilenced(int band) const { return m_muteFaders[static_cast<size_t>(band)].IsSecondSelected(); }
  const CFilterBypassManager& GetBypassManager(int band) const { return *m_bypass[static_cast<size_t>(band)]; }
  const CCrossFader& GetMuteFader(int band) const { return m_muteFaders[static_cast<size_t>(band)]; }
  const CCrossoverFiltersBank& GetBank(int channel) const { return *m_banks[static_cast<size_t>(channel)]; }
  // The magnitude response of band i over frequency in Hz, as of the last
  // output refresh.
  const Math::IFunction& GetBandResponse(int band) const { return m_responses.GetBandResponse(band); }

protected:
  // Own descriptions: input parameters (Q x B - 1 of them), output
  // parameters, strings, curves (the curves vector gets as many entries, to
  // be filled by the derived filter) and surfaces. AttachBands completes the
  // construction once the band filters exist.
  CMultibandFilterBase(const CMultibandLayout& layout, const IConstParamsInfo& params,
                       const IConstParamsInfo& outputParams, const IConstStringsInfo& outputStrings,
                       const IConstCurvesInfo& outputCurves, const IConstSurfacesInfo& outputSurfaces);
  // The other's construction data, descriptions, fades, rate and parameter
  // values, with new crossovers; AttachBands designs them from those values.
  CMultibandFilterBase(const CMultibandFilterBase& other);
  CMultibandFilterBase& operator=(const CMultibandFilterBase&) = delete;

  // Reads the band filters' counts, sizes the outputs and the scratch,
  // applies the values held (the defaults of a new filter), builds the band
  // responses and copies the band filters' current outputs.
  void AttachBands();

  // True when the crossovers, band count or switches changed since the last
  // output refresh.
  bool IsCurvesRebuildNeeded() const { return m_curvesNeedRebuild; }
  TReferencesValueVector<Math::IFunction>& GetCurvesVector() { return m_outputCurves; }

private:
  using CStreams = CDynamicAudioStreams;

  // Switches, band count, orders and crossover designs from the values.
  void ApplyParams(const IConstParamsValues& values);
  // The block's variations when they carry values for every parameter, else null.
  const IParamsVariations* UsableVariations(const IParamsVariations* variations) const;
  // Copies the inputs to the outputs and silences the outputs beyond them.
  void PassThrough(const CProcessData& data) const;
  bool CanProcess(const CProcessData& data) const;
  // Sizes the scratch streams (and the bypass managers' scratch, as they grow).
  void PrepareStreams(int samplesCount);
  // The band pipeline over the remainder streams into the outputs. With
  // `silent`, a band whose split is silent runs its filter's silence
  // processing; returns whether any band still sounds.
  bool RunBands(IAudioStreams& outputs, int samplesCount, const IParamsVariations* variations,
                void* forwarded, bool silent);
  const IParamsVariations* BandVariations(int band, const IParamsVariations* variations);
  // Loads the frequency ramp of crossover k from the variations; returns the
  // orders that ramp (up to the last one that is not 0).
  int LoadRamp(int crossover, const IParamsVariations* variations);
  void StepRamp(int crossover, int orders);
  double DesignAngle(int crossover) const;
  // Crossover k of every channel designed at its ramp's angle.
  void DesignCrossover(int crossover);
  // Compensation all-pass j of every channel designed at crossover j + 1's angle.
  void DesignAllPass(int allPass);
  void Split(int crossover, int samplesCount, const IParamsVariations* variations);
  void AddBand(int band, IAudioStreams& outputs, int samplesCount, const IParamsVariations* variations);
  int FrequencyIndex(int crossover) const { return GetBandBlockSize() * crossover + 4 + m_bandParams; }
  // The compensation all-pass of one output channel through its whole block.
  void CompensateOne(IAudioStreams& outputs, int channel, int allPass, int samplesCount);
  static float* OutputBuffer(IAudioStreams& outputs, int channel);
  CCrossover& Crossover(int channel, int crossover) {
    return m_banks[static_cast<size_t>(channel)]->GetCrossover(crossover);
  }
  CButterworthCascade& AllPass(int channel, int allPass) {
    return m_banks[static_cast<size_t>(channel)]->GetAllPass(allPass);
  }
  float* Remainder(int channel) { return m_remainder.GetVector()[channel].GetBuffer(); }
  float* Band(int channel) { return m_band.GetVector()[channel].GetBuffer(); }

  CMultibandLayout m_layout;
  int m_inputs = 0;
  int m_outputs = 0;
  int m_bandParams = 0;
  int m_paramsCount = 0;
  // One bank per channel (the larger of the input and output counts).
  std::vector<std::unique_ptr<CCrossoverFiltersBank>> m_banks;
  std::vector<std::unique_ptr<CFilterBypassManager>> m_bypass;
  std::vector<CCrossFader> m_muteFaders;
  CBandResponseCurves m_responses;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CParamInfo, IConstParamInfo> m_inputParamsInfo;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CParamInfo, IConstParamInfo> m_outputParamsInfo;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CStringInfo, IConstStringInfo> m_outputStringsInfo;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CCurveInfo, IConstCurveInfo> m_outputCurvesInfo;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CSurfaceInfo, IConstSurfaceInfo> m_outputSurfacesInfo;
  CParamsValues m_outputValues;
  Containers::TValueVector<const char*, Core::CCharString> m_outputStrings;
  TReferencesValueVector<Math::IFunction> m_outputCurves;
  TReferencesValueVector<Math::IBinaryFunction> m_outputSurfaces;
  // The parameter values last applied (the defaults until the first change).
  CParamsValues m_values;
  // Crossover angles (radians per sample) and their per-sample changes, per
  // crossover: order 0, 1 and 2.
  std::vector<float> m_angles[3];
  bool m_curvesNeedRebuild = true;
  int m_activeBands = 1;
  // Set by Process, cleared by Setup, kept by ProcessSilence while a band sounds.
  bool m_processingActive = false;
  CStreams m_remainder;
  CStreams m_band;
  CStreams m_bandOutput;
  int m_reservedSamples = 0;
  CDynamicParamsVariations m_bandVariations;
  float m_angleFactor = 0.0f;
  double m_sampleRate = 0.0;
};

// The splitter over band filters of type F, all copies of one prototype.
template <class F>
class TMultibandFromFilterBase : public CMultibandFilterBase {
public:
  TMultibandFromFilterBase(const F& prototype, const CMultibandLayout& layout, const IConstParamsInfo& params,
                           const IConstParamsInfo& outputParams, const IConstStringsInfo& outputStrings,
                           const IConstCurvesInfo& outputCurves, const IConstSurfacesInfo& outputSurfaces)
      : CMultibandFilterBase(layout, params, outputParams, outputStrings, outputCurves, outputSurfaces) {
    m_bandFilters.reserve(static_cast<size_t>(GetBandsCount()));
    for (int i = 0; i < GetBandsCount(); ++i)
      m_bandFilters.emplace_back(prototype);
    AttachBands();
  }
  // The other's band filters with their state.
  TMultibandFromFilterBase(const TMultibandFromFilterBase& other)
      : IFilter(), CMultibandFilterBase(other) {
    m_bandFilters.reserve(other.m_bandFilters.size());
    for (const F& band : other.m_bandFilters)
      m_bandFilters.emplace_back(band);
    AttachBands();
  }

  IFilter& GetBandFilter(int band) override { return m_bandFilters[static_cast<size_t>(band)]; }
  const IFilter& GetBandFilter(int band) const override { return m_bandFilters[static_cast<size_t>(band)]; }
  F& GetBand(int band) { return m_bandFilters[static_cast<size_t>(band)]; }

private:
  // Never reallocated after construction: output curves point into them.
  std::vector<F> m_bandFilters;
};

} // namespace Orrin::Audio::DSP
