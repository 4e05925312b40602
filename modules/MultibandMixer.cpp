/*
 * Wires the band filters' gain curves and the crossover's band responses into a graph of products,
 * sums and dB conversions, and assembles the module around it. Build creates the graph once per
 * core, Relink chooses what each product multiplies, and Update carries change flags from the
 * bands to the published curves. Published curves are numbered sums first, then per-band curves,
 * and the descriptions, the index lists and the flags all depend on that order. Each module copies
 * its core from one static prototype, then registers its three stages in processing order.
 */
#include "modules/MultibandMixer.h"

#include <algorithm>
#include <cstdio>

#include "datamodel/FunctionInfo.h"
#include "dsp/MakerInfo.h"
#include "modules/ModuleSupport.h"

namespace PluginsFilters {

namespace DSP = Orrin::Audio::DSP;
using Orrin::DataModel::Objects::CCurveInfo;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CProductInfo;
using Orrin::DataModel::Objects::kParamTypeContinuous;
using Orrin::Math::IFunction;

namespace {

constexpr int kBands = CStereoGaldren::kBands;
constexpr int kDefaultOrder = CStereoGaldren::kDefaultOrder;
constexpr int kDefaultActiveBands = CStereoGaldren::kDefaultActiveBands;

// The crossover frequencies a new module starts from, in Hz: the first two
// split the three default bands into lows, mids and highs; the others divide
// the highs as more bands are switched on.
const float kDefaultFrequencies[kBands - 1] = {200.0f, 2000.0f, 5000.0f, 8000.0f, 11000.0f,
                                                              15000.0f};

// Output channel parameters the module exposes.
constexpr int kOutputGain = 0;
constexpr int kOutputSpread = 1;
constexpr int kOutputResetMax = 3;
// The analyser's instant spectra of the left and right channels.
constexpr int kLeftSpectrum = 0;
constexpr int kRightSpectrum = 2;

// The core's construction data.
DSP::CMultibandLayout CoreLayout() { return DSP::CMultibandLayout{kBands, kDefaultOrder, kBands}; }

// Built on the first call and shared afterwards. The highest order offered is 2 x (4 / 2) + 1 = 5,
// which is what two biquads and a first-order section can hold, so it has to follow the order
// given in CoreLayout.
const DSP::IConstParamsInfo& CoreParamsInfo() {
  static const auto info = [] {
    const CStereoMixerChannel channel;
    DSP::CMultibandDefaults defaults;
    defaults.activeBands = kDefaultActiveBands;
    defaults.order = kDefaultOrder;
    defaults.frequencies.assign(std::begin(kDefaultFrequencies), std::end(kDefaultFrequencies));
    return DSP::MakeMultibandParamsInfo(std::as_const(channel).GetInputParamsInfo(), kBands,
                                        2 * (kDefaultOrder / 2) + 1, defaults);
  }();
  return info;
}

const DSP::IConstParamsInfo& CoreOutputsInfo() {
  static const auto info = [] {
    const CStereoMixerChannel channel;
    return DSP::MakeMultibandOutputsInfo(channel.GetOutputParamsInfo(), kBands);
  }();
  return info;
}

// The order here must match what Build produces from CoreCurveIndices: three sums, then one curve
// per band, 10 in all. A description added without a matching index would shift the band curves
// against their names.
const DSP::IConstCurvesInfo& CoreCurvesInfo() {
  static const auto info = [] {
    const CParamInfo frequency("Frequency", 20.0f, kParamTypeContinuous, 22000.0f, 20.0f, "Hz", "");
    const CParamInfo gain("Gain", -60.0f, kParamTypeContinuous, 60.0f, 0.0f, "dB", "");
    std::vector<CCurveInfo> curves;
    curves.emplace_back("Frequency Response (dB)", frequency, gain);
    curves.emplace_back("Frequency Response (dB) L", frequency, gain);
    curves.emplace_back("Frequency Response (dB) R", frequency, gain);
    for (int i = 1; i <= kBands; ++i) {
      char name[48];
      std::snprintf(name, sizeof(name), "Band Response (dB) %d", i);
      curves.emplace_back(name, frequency, gain);
    }
    return Orrin::CoreUtilities::TCollection<CCurveInfo, Orrin::DataModel::Objects::IConstCurveInfo>(
        static_cast<int>(curves.size()), curves.data());
  }();
  return info;
}

// The first list gives the per-band group and the second the three sums, in the order of their
// descriptions. The gain curve serves both a group and a sum, so one band flag has to reach two
// outputs.
const CMultibandCurveIndices& CoreCurveIndices() {
  static const CMultibandCurveIndices indices{
      {CStereoMixerChannel::kGainCurve},
      {CStereoMixerChannel::kGainCurve, CStereoMixerChannel::kLeftGainCurve, CStereoMixerChannel::kRightGainCurve}};
  return indices;
}

} // namespace

// --- Curves ---

CMultibandMixerCurves::CMultibandMixerCurves(const CMultibandCurveIndices& indices) : m_indices(indices) {}

const IFunction* CMultibandMixerCurves::BandCurve(DSP::CMultibandFilterBase& filter, int band, int index) {
  DSP::IOutputCurves& curves = filter.GetBandFilter(band).GetOutputCurves();
  return index >= 0 && index < curves.GetCount() ? &curves.GetValue(index) : nullptr;
}

// The products are given pointers into `filter`, so every core needs a graph of its own and a
// copied core builds a new one. With 7 bands, 1 group and 3 sums this makes 28 products, 3 sums
// and 10 outputs.
void CMultibandMixerCurves::Build(DSP::CMultibandFilterBase& filter,
                                  DSP::TReferencesValueVector<IFunction>& curves) {
  m_bands = filter.GetBandsCount();
  // Band 0 stands for all bands here; the count sets the row length of the snapshot.
  m_bandCurves = filter.GetBandFilter(0).GetOutputCurves().GetCount();
  const int groups = GetGroupsCount();
  const int sums = GetSumsCount();
  m_snapshot.assign(static_cast<size_t>(m_bands * m_bandCurves), 0);

  m_products.clear();
  // The products have no factors yet; Relink below supplies them, so no curve may be evaluated
  // before it has run.
  for (int p = 0; p < (groups + sums) * m_bands; ++p)
    m_products.push_back(std::make_unique<Orrin::Math::CFunctionsProduct>(2));
  m_sums.clear();
  for (int j = 0; j < sums; ++j) {
    auto sum = std::make_unique<Orrin::Math::CFunctionsSum>(m_bands);
    // Sum products lie behind the group products: with 1 group and 7 bands, band 2 of sum 1 is
    // product (1 + 1) x 7 + 2 = 16. The raw pointer stays good while m_products grows, because
    // only the owning pointers move, not the products.
    for (int i = 0; i < m_bands; ++i)
      sum->SetItem(i, m_products[static_cast<size_t>((groups + j) * m_bands + i)].get());
    m_sums.push_back(std::move(sum));
  }
  m_outputs.clear();
  const auto addOutput = [&](const IFunction* source) {
    auto output = std::make_unique<Orrin::Math::CFunctionsComposition>(2);
    output->SetItem(0, source);
    output->SetItem(1, &m_todB);
    m_outputs.push_back(std::move(output));
  };
  // Sums go in before the per-band curves; Update computes its flag positions from this order.
  for (int j = 0; j < sums; ++j)
    addOutput(m_sums[static_cast<size_t>(j)].get());
  for (int p = 0; p < groups * m_bands; ++p)
    addOutput(m_products[static_cast<size_t>(p)].get());

  // The descriptions fix how many curves are published, so outputs built beyond that number are
  // left unpublished.
  const int count = std::min(curves.GetCount(), static_cast<int>(m_outputs.size()));
  for (int c = 0; c < count; ++c)
    curves.SetValue(c, *m_outputs[static_cast<size_t>(c)]);
  // A described curve beyond those built reads the constant 0.
  for (int c = count; c < curves.GetCount(); ++c)
    curves.SetValue(c, DSP::CBandResponseCurves::Zero());

  m_dirty.GetVector().SetCount(curves.GetCount(), false);
  Relink(filter);
  for (int c = 0; c < m_dirty.GetCount(); ++c)
    m_dirty.GetVector()[c].SetDirty();
}

// Only the factors are replaced. The product, sum and output objects stay where they are, so the
// pointers already published remain valid when bands are switched, muted or soloed.
void CMultibandMixerCurves::Relink(DSP::CMultibandFilterBase& filter) {
  const int activeBands = filter.GetActiveBandsCount();
  const int groups = GetGroupsCount();
  for (int set = 0; set < groups + GetSumsCount(); ++set) {
    // Sets run through the groups first and then the sums, the same order in which the products
    // are stored.
    const int index = set < groups ? m_indices.groups[static_cast<size_t>(set)]
                                   : m_indices.sums[static_cast<size_t>(set - groups)];
    for (int i = 0; i < m_bands; ++i) {
      Orrin::Math::CFunctionsProduct& product = *m_products[static_cast<size_t>(set * m_bands + i)];
      const IFunction* gain = filter.IsBandProcessing(i) ? BandCurve(filter, i, index) : nullptr;
      const bool audible = i < activeBands && !filter.IsBandSilenced(i);
      // The two factors fail differently. A missing gain curve or a band with processing off
      // becomes 1, which leaves the crossover's response visible, while an inaudible band becomes
      // 0 and drops out of its sums whatever its gain.
      product.SetItem(0, gain ? gain : &DSP::CBandResponseCurves::One());
      product.SetItem(1, audible ? &filter.GetBandResponse(i) : &DSP::CBandResponseCurves::Zero());
    }
  }
}

// The core reads `changed` before its base class refreshes the outputs and calls this afterwards,
// so the relinking sees the refreshed state.
void CMultibandMixerCurves::Update(DSP::CMultibandFilterBase& filter, bool changed) {
  if (changed)
    Relink(filter);
  // The band flags as they stand, before any is cleared.
  for (int i = 0; i < m_bands; ++i) {
    DSP::IDirtyFlags& flags = filter.GetBandFilter(i).GetOutputCurvesDirty();
    // A band with fewer flags than band 0 has curves counts as unchanged for the rest, which keeps
    // the read within its flags.
    for (int c = 0; c < m_bandCurves; ++c)
      m_snapshot[static_cast<size_t>(i * m_bandCurves + c)] = c < flags.GetCount() && flags.GetAt(c)->IsDirty();
  }
  // Reads the snapshot, not the live flag, which an earlier group may already have cleared.
  const auto bandDirty = [&](int band, int index) {
    return index >= 0 && index < m_bandCurves && m_snapshot[static_cast<size_t>(band * m_bandCurves + index)];
  };
  const auto clearBand = [&](int band, int index) {
    DSP::IDirtyFlags& flags = filter.GetBandFilter(band).GetOutputCurvesDirty();
    if (index >= 0 && index < flags.GetCount())
      flags.GetAt(index)->ClearDirty();
  };
  const int sums = GetSumsCount();
  auto& outputs = m_dirty.GetVector();
  for (int k = 0; k < GetGroupsCount(); ++k) {
    const int index = m_indices.groups[static_cast<size_t>(k)];
    for (int i = 0; i < m_bands; ++i) {
      // A changed splitter state marks every band's curve, since audibility or the band response
      // may differ even when the gain curve does not.
      if (!changed && !bandDirty(i, index))
        continue;
      clearBand(i, index);
      // With 3 sums, band 2 of group 0 is output 3 + 2 + 0 x 7 = 5, described as "Band Response
      // (dB) 3" because the names count from 1.
      const int output = sums + i + k * m_bands;
      if (output < outputs.GetCount())
        outputs[output].SetDirty();
    }
  }
  for (int j = 0; j < sums && j < outputs.GetCount(); ++j) {
    const int index = m_indices.sums[static_cast<size_t>(j)];
    bool any = false;
    // The loop goes on after the first dirty band so that the flag of each one is cleared;
    // stopping early would leave flags that mark the sum again at the next update.
    for (int i = 0; i < m_bands; ++i) {
      if (bandDirty(i, index)) {
        clearBand(i, index);
        any = true;
      }
    }
    if (any || changed)
      outputs[j].SetDirty();
  }
}

const DSP::IConstProductInfo& GetGaldrenCoreProductInfo() {
  static const CProductInfo info = DSP::MakeModuleProductInfo("Galdren Core", "1.0");
  return info;
}

// --- The module ---

const CStereoGaldren::CCore& CStereoGaldren::GetCorePrototype() {
  // Constructed on first use, after the static descriptions it takes as arguments, which are
  // themselves built on demand. The order of static initialisation between source files therefore
  // does not matter.
  static const CCore core(CStereoMixerChannel(), CoreLayout(), CoreParamsInfo(), CoreOutputsInfo(), CoreCurvesInfo(),
                          CoreCurveIndices());
  return core;
}

CStereoGaldren::CStereoGaldren() : m_core(GetCorePrototype()), m_analyser(2) {
  Build();
}

// The base chain is constructed empty instead of copied, and Build then registers this object's
// own stages. The output channel is missing from the initialisers, so it starts from its defaults
// and the other's settings for it are not taken over.
CStereoGaldren::CStereoGaldren(const CStereoGaldren& other)
    : IFilter(), CFilterChain(), m_core(other.m_core), m_analyser(other.m_analyser) {
  Build();
}

// Each group of Add calls follows the AddFilter of the stage it exposes, so a call moved past the
// next AddFilter would use its index on the wrong stage. The order also sets the numbering of the
// module's parameters and curves, which callers may rely on.
void CStereoGaldren::Build() {
  SetProductInfo(DSP::MakeModuleProductInfo("Galdren-7", "1.0", "Spectrum Shaper"));

  AddFilter(m_core);
  AddAllInputParams();
  AddAllOutputParams();
  AddAllOutputCurves();

  AddFilter(m_output);
  AddInputParam(kOutputGain);
  const CParamInfo spread("Spread", -100.0f, kParamTypeContinuous, 0.0f, 0.0f, "%", "");
  // The description passed here limits the spread to between -100 and 0 % for this stage alone;
  // the band channels keep the one they came with.
  AddInputParam(kOutputSpread, &spread);
  AddInputParam(kOutputResetMax);
  AddAllOutputParams();

  AddFilter(m_analyser);
  AddAnalysisSwitch();
  // The analyser's curves are picked singly by index, so just the two instant spectra are added,
  // behind the core's 10 curves.
  AddOutputCurve(kLeftSpectrum);
  AddOutputCurve(kRightSpectrum);
}

int CStereoGaldren::GetTailLength() const {
  return std::max({m_core.GetTailLength(), m_output.GetTailLength(), m_analyser.GetTailLength()});
}

} // namespace PluginsFilters
