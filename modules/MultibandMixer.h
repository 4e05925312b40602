#pragma once
// The multiband mixer, a spectrum shaper: every frequency band gets its own
// mixer channel (gain, spread, pan, meters) with bypass, mute and solo, and
// the resulting frequency response is published as curves.
//
// TGaldrenCore<F> is the multiband splitter over band filters F with response
// curves in dB: S sum curves, each the sum over the bands of (the band
// filter's curve c) x (the band's magnitude response), and G groups of
// per-band curves, each that product for one band alone. A band whose
// processing is off counts with its filter's curve at 1, a muted, soloed-away
// or inactive band with a response of 0 (-200 dB). Output curve j < S is sum
// j; per-band curve (group k, band i) is at S + i + k x B.
//
// CStereoGaldren is the module: the core with a stereo mixer channel on each
// of 7 bands, followed by an output mixer channel ("Gain", "Spread" from -100
// to 0 %, "Reset Max") and a stereo spectrum analyser behind an "Analysis"
// switch, whose two instant spectra are its last curves. Its core has 3 sum
// curves (over the band channels' gain, left and right curves) and one group
// of per-band curves (the gain curve).

#include <vector>

#include "core/Collections.h"
#include "core/Values.h"
#include "dsp/FilterChain.h"
#include "dsp/FilterResponses.h"
#include "dsp/SpectrumAnalyser.h"
#include "math/Combinators.h"
#include "modules/MultibandSplitter.h"
#include "modules/StereoMixerChannel.h"

namespace PluginsFilters {

// Which curves of the band filters a core combines: per group of per-band
// curves and per sum curve, the index of the band filter's curve.
struct CMultibandCurveIndices {
  std::vector<int> groups;
  std::vector<int> sums;
};

// The response curves of a multiband mixer core over the band filters of a
// splitter: products, sums and their conversions to dB, with one dirty flag
// per output curve.
class CMultibandMixerCurves {
public:
  explicit CMultibandMixerCurves(const CMultibandCurveIndices& indices);
  CMultibandMixerCurves(const CMultibandMixerCurves&) = delete;
  CMultibandMixerCurves& operator=(const CMultibandMixerCurves&) = delete;

  // Builds the curves over the filter's band filters and band responses,
  // points `curves` (S + G x B entries) at them and marks every curve dirty.
  void Build(Orrin::Audio::DSP::CMultibandFilterBase& filter,
             Orrin::Audio::DSP::TReferencesValueVector<Orrin::Math::IFunction>& curves);
  // After the splitter's output refresh: relinks the products when the
  // splitter's state changed (`changed`), then moves the band filters' curve
  // flags to the output flags. The band flags are read from a snapshot taken
  // first, so that a sum and a group over the same band curve both see a
  // change.
  void Update(Orrin::Audio::DSP::CMultibandFilterBase& filter, bool changed);

  Orrin::Audio::DSP::IDirtyFlags& GetDirty() { return m_dirty; }
  int GetSumsCount() const { return static_cast<int>(m_indices.sums.size()); }
  int GetGroupsCount() const { return static_cast<int>(m_indices.groups.size()); }
  const CMultibandCurveIndices& GetIndices() const { return m_indices; }

private:
  void Relink(Orrin::Audio::DSP::CMultibandFilterBase& filter);
  // The band filter's curve `index`, or null when it has none.
  static const Orrin::Math::IFunction* BandCurve(Orrin::Audio::DSP::CMultibandFilterBase& filter, int band,
                                                 int index);

  CMultibandCurveIndices m_indices;
  int m_bands = 0;
  int m_bandCurves = 0;
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_dirty;
  // Band-major snapshot of the band filters' curve flags.
  std::vector<char> m_snapshot;
  // G x B per-band products (group-major), then S x B sum products.
  std::vector<std::unique_ptr<Orrin::Math::CFunctionsProduct>> m_products;
  std::vector<std::unique_ptr<Orrin::Math::CFunctionsSum>> m_sums;
  // The output curves: S sums, then G x B per-band curves, in dB.
  std::vector<std::unique_ptr<Orrin::Math::CFunctionsComposition>> m_outputs;
  Orrin::Audio::DSP::Algorithm::CTodBFunction m_todB;
};

template <class F>
class TGaldrenCore : public Orrin::Audio::DSP::TMultibandFromFilterBase<F> {
  using Base = Orrin::Audio::DSP::TMultibandFromFilterBase<F>;

public:
  // `curves` describes the S + G x B output curves.
  TGaldrenCore(const F& prototype, const Orrin::Audio::DSP::CMultibandLayout& layout,
               const Orrin::Audio::DSP::IConstParamsInfo& params,
               const Orrin::Audio::DSP::IConstParamsInfo& outputParams,
               const Orrin::Audio::DSP::IConstCurvesInfo& curves, const CMultibandCurveIndices& indices)
      : Base(prototype, layout, params, outputParams, NoStrings(), curves, NoSurfaces()), m_curves(indices) {
    m_curves.Build(*this, this->GetCurvesVector());
  }
  TGaldrenCore(const TGaldrenCore& other) : Orrin::Audio::DSP::IFilter(), Base(other), m_curves(other.m_curves.GetIndices()) {
    m_curves.Build(*this, this->GetCurvesVector());
  }

  Orrin::Audio::DSP::IFilter* Clone() const override { return new TGaldrenCore(*this); }
  // "Galdren Core" 1.0.
  const Orrin::Audio::DSP::IConstProductInfo& GetProductInfo() const override;
  void UpdateOutputs() override {
    const bool changed = this->IsCurvesRebuildNeeded();
    Base::UpdateOutputs();
    m_curves.Update(*this, changed);
  }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputCurvesDirty() override { return m_curves.GetDirty(); }

private:
  static const Orrin::Audio::DSP::IConstStringsInfo& NoStrings() {
    static const Orrin::CoreUtilities::TCollection<Orrin::DataModel::Objects::CStringInfo,
                                                   Orrin::DataModel::Objects::IConstStringInfo>
        none(0);
    return none;
  }
  static const Orrin::Audio::DSP::IConstSurfacesInfo& NoSurfaces() {
    static const Orrin::CoreUtilities::TCollection<Orrin::DataModel::Objects::CSurfaceInfo,
                                                   Orrin::DataModel::Objects::IConstSurfaceInfo>
        none(0);
    return none;
  }

  CMultibandMixerCurves m_curves;
};

// The product description of every multiband mixer core.
const Orrin::Audio::DSP::IConstProductInfo& GetGaldrenCoreProductInfo();

template <class F>
const Orrin::Audio::DSP::IConstProductInfo& TGaldrenCore<F>::GetProductInfo() const {
  return GetGaldrenCoreProductInfo();
}

class CStereoGaldren : public Orrin::Audio::DSP::CFilterChain {
public:
  using CCore = TGaldrenCore<CStereoMixerChannel>;

  static constexpr int kBands = 7;
  static constexpr int kDefaultOrder = 4;
  static constexpr int kDefaultActiveBands = 3;

  // The module with its defaults: the prototype that copies are made from.
  CStereoGaldren();
  // The other's core and analyser, a new output channel.
  CStereoGaldren(const CStereoGaldren& other);
  CStereoGaldren& operator=(const CStereoGaldren&) = delete;
  ~CStereoGaldren() override = default;

  Orrin::Audio::DSP::IFilter* Clone() const override { return new CStereoGaldren(*this); }
  // The longest of the stages' tails.
  int GetTailLength() const override;

  CCore& GetCore() { return m_core; }
  CStereoMixerChannel& GetOutputChannel() { return m_output; }
  Orrin::Audio::DSP::Filters::CSpectrumAnalyzer& GetAnalyser() { return m_analyser; }

  // The core every module starts from (copies of it), never set up: 7
  // bands, 3 of them active, crossovers of order 4 (two biquads per cascade,
  // orders 1 to 5).
  static const CCore& GetCorePrototype();

private:
  // The chain: core, output channel, analyser.
  void Build();

  CCore m_core;
  CStereoMixerChannel m_output;
  Orrin::Audio::DSP::Filters::CSpectrumAnalyzer m_analyser;
};

} // namespace PluginsFilters
