/*
 * Equalises one channel by running a gain, a peak and two shelves in series, all placed from one
 * set of six values. SetParams and OnSetup place the members through ApplyParams, while OnProcess
 * translates the ramps of a block into ramps for each member in turn. Both paths reuse
 * m_variations as scratch space, so a member has to finish with it before the next one is
 * prepared. The output curves are combinations of the members' own curves, and OnUpdateOutputData
 * passes the members' change flags on to them. The stereo and mid/side classes add only their
 * names and presets here.
 */
#include "modules/CorvelEQ.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "dsp/MakerInfo.h"
#include "dsp/MonoBlock.h"
#include "math/LibraryFunctions.h"
#include "modules/ModuleSupport.h"

namespace PluginsFilters {

namespace DSP = Orrin::Audio::DSP;
using DSP::Modules::EResponse;
using DSP::Modules::FormattedParamInfo;
using DSP::Modules::ResponseCurveInfo;
using Orrin::DataModel::Objects::CCurveInfo;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CProductInfo;

namespace {

// A high shelf placed above half the sample rate sits this far below it.
constexpr double kHighShelfMarginHz = 20.0;
// The block-end corner of a ramping high shelf above half the sample rate
// sits this far below it; that of a low shelf is at least kLowestRampEndHz.
constexpr double kHighShelfRampMarginHz = 50.0;
constexpr double kLowestRampEndHz = 10.0;

// The entries stand in the order of EParam, because values are read by that index everywhere else.
const DSP::IConstParamsInfo& CorvelInputParamsInfo() {
  using Orrin::DataModel::Objects::CParamValueToText;
  using Orrin::DataModel::Objects::kParamTypeContinuous;
  static const CParamInfo params[CCorvelEQ::kParamsCount] = {
      CParamInfo("Gain", -40.0f, kParamTypeContinuous, 40.0f, 0.0f, "dB", "Pre-gain",
                 new CParamValueToText("%+.0f", "{value}")),
      FormattedParamInfo("Frequency", 20.0f, 22000.0f, 650.0f, "Hz", "%.0f"),
      FormattedParamInfo("Bandwidth", 0.01f, 5.0f, 1.0f, "Oct", "%.2f"),
      FormattedParamInfo("Low", -40.0f, 40.0f, 0.0f, "dB", "%+.0f"),
      FormattedParamInfo("Mid", -40.0f, 40.0f, 0.0f, "dB", "%+.0f"),
      FormattedParamInfo("High", -40.0f, 40.0f, 0.0f, "dB", "%+.0f"),
  };
  static const DSP::Modules::CParamsInfoCollection collection(CCorvelEQ::kParamsCount, params);
  return collection;
}

// The entries stand in the order of ECurve, which also indexes m_curves and the dirty flags.
const DSP::IConstCurvesInfo& CorvelCurvesInfo() {
  static const CCurveInfo curves[CCorvelEQ::kCurvesCount] = {
      ResponseCurveInfo("Frequency Response (Gain)", EResponse::kGain),
      ResponseCurveInfo("Frequency Response (Gain dB)", EResponse::kGaindB),
      ResponseCurveInfo("Low Frequency Response (Gain dB)", EResponse::kGaindB),
      ResponseCurveInfo("Mid Frequency Response (Gain dB)", EResponse::kGaindB),
      ResponseCurveInfo("High Frequency Response (Gain dB)", EResponse::kGaindB),
      ResponseCurveInfo("Frequency Response (Phase)", EResponse::kPhase),
  };
  static const Orrin::CoreUtilities::TCollection<CCurveInfo, DSP::IConstCurveInfo> collection(
      CCorvelEQ::kCurvesCount, curves);
  return collection;
}

// The factory presets, values in parameter order: "Gain", "Frequency",
// "Bandwidth", "Low", "Mid", "High".
struct CPresetValues {
  const char* name;
  // An entry with too few numbers still compiles and is filled up with zeros, so count the values
  // when adding a preset.
  float values[CCorvelEQ::kParamsCount];
};

// The pre-gain and the bands add up in dB. "High Pass" takes 40 dB off everything and its high
// shelf gives 40 dB back, so the far highs end near 0 dB while the far lows end near -80 dB.
constexpr CPresetValues kMonoPresets[] = {
    {"Guitar Speaker", {0, 876, 5, -6, 6, -40}},
    {"High Pass", {-40, 200, 1.71f, -40, -40, 40}},
    {"Low Pass", {-40, 6000, 3.75f, 40, -40, -40}},
    {"Metal", {0, 2400, 5, 5, -3, 4}},
    {"Mid Cut", {0, 748, 0.41f, 0, -40, 0}},
    {"Mid Cut 2", {0, 748, 0.21f, 0, -40, 0}},
    {"Mid Guitar", {0, 286, 2.36f, -40, 18, 6}},
    {"Old Speaker", {-4, 925, 4.35f, -40, 15, -28}},
    {"Resonator Filter", {-14, 472, 1.31f, 9, 23, -17}},
    {"Snare Mid", {0, 500, 1, -9, 12, 0}},
    {"Ultra Bass", {0, 280, 5, 15, 0, 0}},
};

// The mid/side presets: "Center", then the mid equaliser's six values, then
// the side equaliser's.
struct CWideningPresetValues {
  const char* name;
  float values[1 + 2 * CCorvelEQ::kParamsCount];
};

// "Mono Only" shows the layout: Center 0, then a flat mid equaliser at 0 dB, then a side equaliser
// whose pre-gain is -40 dB. "Stereo Only" has the -40 dB on the mid instead.
constexpr CWideningPresetValues kWideningPresets[] = {
    {"Bass Removal", {0, 0, 200, 0.01f, -40, 0, 0, 0, 500, 1, 0, 0, 0}},
    {"Bass Removal 2", {0, -40, 280, 1.56f, -40, 40, 36, 0, 500, 1, 0, 0, 0}},
    {"Center Bass", {0, 0, 200, 1, 8, 0, 0, -40, 200, 1, -40, 40, 40}},
    {"Cymbals Stereo Boost", {0, 0, 200, 0.46f, 0, 0, 0, 0, 500, 1, 0, 0, 13}},
    {"Drums Stereo Enhancement", {0, 0, 1226, 2.06f, 4, 0, 0, 0, 500, 1, 0, 0, 10}},
    {"Female Vocal Remover", {0, -40, 1226, 2.06f, 38, -40, 40, 0, 500, 1, 0, 0, 0}},
    {"Center Guitar Remover", {0, -40, 977, 0.96f, 40, -40, 40, 0, 500, 1, 0, 0, 0}},
    {"Mid Enlarge", {0, 0, 587, 0.11f, 0, -40, 0, 0, 500, 5, 0, 7, 0}},
    {"Mono Bass Guitar to Stereo", {0.24f, 0, 500, 1, 0, 0, 0, 0, 500, 1, -40, 23, 7}},
    {"Widen Mono Guitar", {0.2f, 0, 500, 1, 7, -23, 7, 0, 500, 1, 0, 0, 0}},
    {"Mono Only", {0, 0, 500, 1, 0, 0, 0, -40, 500, 1, 0, 0, 0}},
    {"Stereo Only", {0, -40, 500, 1, 0, 0, 0, 0, 500, 1, 0, 0, 0}},
    {"Snare Drum Boost", {0, 0, 492, 0.46f, 0, 11, 0, 0, 500, 1, 0, 0, 0}},
    {"Snare Drum High Boost", {0, 0, 1226, 0.46f, 0, 11, 0, 0, 500, 1, 0, 0, 0}},
};

// The collection of a table of presets, each vector `repeat` times the
// table's values.
template <class Table, size_t N>
DSP::CLegacyPresets MakePresets(const Table (&table)[N], int repeat) {
  // The size comes from the array type, so it is the same for every entry of the table: 6 for the
  // mono presets and 13 for the mid/side ones.
  const int count = static_cast<int>(std::size(table[0].values));
  std::vector<DSP::CLegacyPreset> presets;
  presets.reserve(N);
  for (const Table& entry : table) {
    std::vector<float> values;
    // Repeating the whole block keeps the channels apart: with repeat 2 the six left values are
    // followed by the same six for the right.
    for (int r = 0; r < repeat; ++r)
      values.insert(values.end(), entry.values, entry.values + count);
    presets.emplace_back(entry.name, DSP::CParamsValues(static_cast<int>(values.size()), values.data()));
  }
  return DSP::CLegacyPresets(presets.data(), static_cast<int>(presets.size()));
}

} // namespace

// --- CCorvelEQ ---

CCorvelEQ::CCorvelEQ()
    : m_variations(DSP::kMaxRampOrders, kParamsCount),
      m_lastValues(DSP::CParamsDefaults(CorvelInputParamsInfo())) {
  // m_lastValues already holds the defaults at this point, so a Setup that does not ask for them
  // still has usable values to apply.
  SetInputParamsInfo(CorvelInputParamsInfo());
  SetOutputCurvesInfo(CorvelCurvesInfo());
  BindCurves();
}

CCorvelEQ::CCorvelEQ(const CCorvelEQ& other)
    : IFilter(), CBaseCoreDSPFilter(other), m_gain(other.m_gain), m_lowShelf(other.m_lowShelf),
      m_peak(other.m_peak), m_highShelf(other.m_highShelf), m_variations(DSP::kMaxRampOrders, kParamsCount),
      m_curvesDirty(other.m_curvesDirty), m_outputsNeedUpdate(other.m_outputsNeedUpdate),
      m_lastValues(other.m_lastValues) {
  // The combined curves hold pointers to member curves. They are therefore not copied from the
  // other equaliser but bound again, as copied pointers would lead into the other object and
  // dangle once it is deleted.
  BindCurves();
}

void CCorvelEQ::BindCurves() {
  using Orrin::Math::IFunction;
  const IFunction* gains[] = {
      &m_gain.GetOutputCurves().GetValue(0),
      &m_lowShelf.GetOutputCurves().GetValue(DSP::Filters::CBiquadFilter::kGainCurve),
      &m_peak.GetOutputCurves().GetValue(DSP::Filters::CBiquadFilter::kGainCurve),
      &m_highShelf.GetOutputCurves().GetValue(DSP::Filters::CBiquadFilter::kGainCurve)};
  const IFunction* phases[] = {
      &m_gain.GetOutputCurves().GetValue(1),
      &m_lowShelf.GetOutputCurves().GetValue(DSP::Filters::CBiquadFilter::kPhaseCurve),
      &m_peak.GetOutputCurves().GetValue(DSP::Filters::CBiquadFilter::kPhaseCurve),
      &m_highShelf.GetOutputCurves().GetValue(DSP::Filters::CBiquadFilter::kPhaseCurve)};
  for (int i = 0; i < 4; ++i) {
    // Gains of filters in series multiply and their phases add, so the same four members feed a
    // product and a sum.
    m_gainProduct.SetItem(i, gains[i]);
    m_phase.SetItem(i, phases[i]);
  }
  // The dB curve takes the finished product and converts it once. It points to m_gainProduct
  // inside this object, which is another reason to bind per instance.
  m_gaindB.SetItem(0, &m_gainProduct);
  m_gaindB.SetItem(1, &Orrin::Math::TFunction<&Orrin::Math::FunctionsLibrary::TodB>::GetInstance());
  m_curves.SetValue(kResponseCurve, m_gainProduct);
  m_curves.SetValue(kResponsedBCurve, m_gaindB);
  m_curves.SetValue(kLowCurve,
                    m_lowShelf.GetOutputCurves().GetValue(DSP::Filters::CBiquadFilter::kGaindBCurve));
  m_curves.SetValue(kMidCurve, m_peak.GetOutputCurves().GetValue(DSP::Filters::CBiquadFilter::kGaindBCurve));
  m_curves.SetValue(kHighCurve,
                    m_highShelf.GetOutputCurves().GetValue(DSP::Filters::CBiquadFilter::kGaindBCurve));
  m_curves.SetValue(kPhaseCurve, m_phase);
}

const DSP::IConstProductInfo& CCorvelEQ::GetProductInfo() const {
  static const CProductInfo info = DSP::MakeModuleProductInfo("CorvelEQ", "3.0");
  return info;
}

const DSP::ILegacyPresets& CCorvelEQ::GetLegacyPresets() const {
  static const DSP::CLegacyPresets presets = MakePresets(kMonoPresets, 1);
  return presets;
}

void CCorvelEQ::Setup(double sampleRate, bool& resetParams) {
  // The base comes last because its Setup may apply parameters, and by then the members must
  // already know the new sample rate.
  m_gain.Setup(sampleRate, resetParams);
  m_lowShelf.Setup(sampleRate, resetParams);
  m_peak.Setup(sampleRate, resetParams);
  m_highShelf.Setup(sampleRate, resetParams);
  CBaseCoreDSPFilter::Setup(sampleRate, resetParams);
}

void CCorvelEQ::OnSetup(bool& resetParams) {
  if (!resetParams)
    ApplyParams(m_lastValues);
}

// The shelf's enum value, -1 or 1, is the sign of the half bandwidth in octaves. With a centre of
// 650 Hz and 1 octave the corners are 650 * 2^-0.5 = 460 Hz and 650 * 2^0.5 = 919 Hz.
float CCorvelEQ::ShelfFrequency(EShelf shelf, float centre, float bandwidth) const {
  const double f = static_cast<double>(centre) * std::exp2(static_cast<double>(shelf) * bandwidth * 0.5);
  const double nyquist = GetSampleRate() * 0.5;
  // At 48000 Hz a centre of 22000 Hz with 5 octaves would put the high shelf at about 124 kHz, so
  // it is placed at 23980 Hz instead. The low shelf is not limited here.
  if (shelf == kHighShelf && f > nyquist)
    return static_cast<float>(nyquist - kHighShelfMarginHz);
  return static_cast<float>(f);
}

void CCorvelEQ::SetParams(const IConstParamsValues& values) {
  if (!DSP::Modules::HasValues(values, kParamsCount))
    return;
  // The values are stored before they are applied, so that OnSetup can place the members again at
  // another sample rate. A vector that is too short changes nothing at all.
  for (int i = 0; i < kParamsCount; ++i)
    m_lastValues.SetValue(i, values.GetValue(i));
  ApplyParams(m_lastValues);
}

void CCorvelEQ::ApplyParams(const IConstParamsValues& values) {
  m_outputsNeedUpdate = true;
  const float centre = values.GetValue(kFrequency);
  const float bandwidth = values.GetValue(kBandwidth);
  // order and scratch are two views of the same order 0: one is written, the other handed to the
  // member. Each block below sets the count and the values its member expects, and the member must
  // have taken them before the next block overwrites them.
  m_variations.SetOrdersCount(1);
  DSP::CDynamicParamsValues& order = m_variations.GetOrder(0);
  const IConstParamsValues& scratch = m_variations.GetVariation(0);

  m_variations.SetParamsCount(1);
  order.SetValue(0, values.GetValue(kGain));
  m_gain.SetParams(scratch);

  m_variations.SetParamsCount(3);
  order.SetValue(0, centre);
  order.SetValue(1, bandwidth);
  order.SetValue(2, values.GetValue(kMid));
  m_peak.SetParams(scratch);

  m_variations.SetParamsCount(2);
  order.SetValue(0, ShelfFrequency(kLowShelf, centre, bandwidth));
  order.SetValue(1, values.GetValue(kLow));
  m_lowShelf.SetParams(scratch);

  // The count of 2 set for the low shelf still holds, so both values only need replacing.
  order.SetValue(0, ShelfFrequency(kHighShelf, centre, bandwidth));
  order.SetValue(1, values.GetValue(kHigh));
  m_highShelf.SetParams(scratch);
}

template <class Map>
const DSP::IParamsVariations& CCorvelEQ::MemberVariations(int orders, int count,
                                                          const IParamsVariations* variations, Map&& map) {
  // The result is m_variations itself, so it is valid only until the next call. With zero orders
  // the loop does not run and variations is not read, so it may then be null.
  m_variations.SetOrdersCount(orders);
  m_variations.SetParamsCount(count);
  for (int k = 0; k < orders; ++k)
    map(variations->GetVariation(k), m_variations.GetOrder(k));
  return m_variations;
}

const DSP::IParamsVariations& CCorvelEQ::ShelfVariations(EShelf shelf, int orders, int n,
                                                         const IParamsVariations* variations) {
  // The gain ramps like any other parameter and its orders are copied over. The corner is an
  // exponential function of the bandwidth and cannot be copied that way, so only its start and end
  // are computed exactly.
  const int gain = shelf == kLowShelf ? kLow : kHigh;
  MemberVariations(orders, 2, variations,
                   [gain](const IConstParamsValues& from, DSP::CDynamicParamsValues& to) {
                     // Zero in every order to begin with: orders 0 and 1 are filled in below, and
                     // any higher order stays zero, which keeps the corner's path a straight line.
                     to.SetValue(0, 0.0f);
                     to.SetValue(1, from.GetValue(gain));
                   });
  if (orders == 0)
    return m_variations;
  const IConstParamsValues& start = variations->GetVariation(0);
  const float f0 = ShelfFrequency(shelf, start.GetValue(kFrequency), start.GetValue(kBandwidth));
  m_variations.GetOrder(0).SetValue(0, f0);
  // The corner moves linearly to where the block's end places it; a block of
  // no samples has no end to move to.
  if (orders > 1 && n > 0) {
    // Adds up each parameter's orders to its value at the block's end. A centre of 650 Hz rising 1
    // Hz per sample over 100 samples reaches 750 Hz, and a second order of 0.01 adds 100 * 100 *
    // 0.01 / 2 = 50 Hz more.
    double centre = start.GetValue(kFrequency);
    double bandwidth = start.GetValue(kBandwidth);
    double power = 1.0;
    for (int k = 1; k < orders; ++k) {
      power *= n;
      const IConstParamsValues& order = variations->GetVariation(k);
      centre += power * order.GetValue(kFrequency) / k;
      bandwidth += power * order.GetValue(kBandwidth) / k;
    }
    // Computed in full here instead of through ShelfFrequency, because the end of a ramp has
    // limits of its own for both shelves.
    double end = centre * std::exp2(static_cast<double>(shelf) * bandwidth * 0.5);
    const double nyquist = GetSampleRate() * 0.5;
    if (shelf == kLowShelf && end < kLowestRampEndHz)
      end = kLowestRampEndHz;
    else if (shelf == kHighShelf && end > nyquist)
      end = nyquist - kHighShelfRampMarginHz;
    // The slope per sample. With the bandwidth steady at 1 octave, a centre going from 650 to 750
    // Hz in 100 samples moves the low corner from 460 to 530 Hz, about 0.71 Hz per sample.
    m_variations.GetOrder(1).SetValue(0, static_cast<float>((end - f0) / n));
  }
  m_variations.Compact();
  return m_variations;
}

void CCorvelEQ::OnProcess(const DSP::IConstAudioStreams& inputs, DSP::IAudioStreams& outputs,
                          int samplesCount, const IParamsVariations* variations) {
  if (inputs.GetCount() < 1 || outputs.GetCount() < 1)
    return;
  // Zero orders means that the block brings no values: the members then get empty variations, and
  // neither m_lastValues nor the curves need an update.
  const int orders = DSP::Modules::BlockOrders(variations, kParamsCount);
  if (orders > 0)
    m_outputsNeedUpdate = true;

  DSP::CProcessData block;
  block.inputs = &inputs;
  block.outputs = &outputs;
  block.samplesCount = samplesCount;
  // block.variations points to the shared scratch, so each member is processed right after its
  // orders are filled. Preparing two members before processing them would give both the second
  // one's values.
  block.variations = &MemberVariations(orders, 1, variations,
                                       [](const IConstParamsValues& from, DSP::CDynamicParamsValues& to) {
                                         to.SetValue(0, from.GetValue(kGain));
                                       });
  if (orders > 0)
    m_variations.Compact();
  m_gain.Process(block);

  // The members after the gain work in place.
  block.inputs = &outputs;
  // The gain has to run first, since it is the member that carries the signal from the inputs to
  // the outputs. The peak takes the centre and the bandwidth as they are, so its ramps are copied
  // order by order.
  block.variations = &MemberVariations(orders, 3, variations,
                                       [](const IConstParamsValues& from, DSP::CDynamicParamsValues& to) {
                                         to.SetValue(0, from.GetValue(kFrequency));
                                         to.SetValue(1, from.GetValue(kBandwidth));
                                         to.SetValue(2, from.GetValue(kMid));
                                       });
  if (orders > 0)
    m_variations.Compact();
  m_peak.Process(block);

  // The shelves also need the sample count, because the slope of their corners depends on the
  // length of the block.
  block.variations = &ShelfVariations(kLowShelf, orders, samplesCount, variations);
  m_lowShelf.Process(block);
  block.variations = &ShelfVariations(kHighShelf, orders, samplesCount, variations);
  m_highShelf.Process(block);

  if (orders > 0)
    DSP::Modules::BlockEndValues(*variations, orders, samplesCount, m_lastValues);
}

void CCorvelEQ::OnSilence(int samplesCount) {
  m_lowShelf.Silence(samplesCount);
  m_peak.Silence(samplesCount);
  m_highShelf.Silence(samplesCount);
}

void CCorvelEQ::OnUpdateOutputData() {
  // The flag is set when parameters are applied or a block brings values, so a call with nothing
  // new costs almost nothing.
  if (!m_outputsNeedUpdate)
    return;
  m_outputsNeedUpdate = false;
  // The members go first: their change flags, read below, are then up to date.
  m_gain.UpdateOutputs();
  m_lowShelf.UpdateOutputs();
  m_peak.UpdateOutputs();
  m_highShelf.UpdateOutputs();

  auto& dirty = m_curvesDirty.GetVector();
  // Takes a member's flag: true when it was set.
  const auto take = [](DSP::IDirtyFlags& flags, int index) {
    // Reading also clears the flag, so one change in a member is passed on once.
    Orrin::Core::IDirty& flag = *flags.GetAt(index);
    const bool wasDirty = flag.IsDirty();
    flag.ClearDirty();
    return wasDirty;
  };
  // Low, mid, high: the order must match kLowCurve, kMidCurve and kHighCurve, because the loop
  // below finds a band's curve by adding its index to kLowCurve.
  DSP::Filters::CBiquadFilter* const biquads[] = {&m_lowShelf, &m_peak, &m_highShelf};
  bool gainChanged = take(m_gain.GetOutputCurvesDirty(), 0);
  for (int b = 0; b < 3; ++b) {
    if (take(biquads[b]->GetOutputCurvesDirty(), DSP::Filters::CBiquadFilter::kGaindBCurve)) {
      dirty[kLowCurve + b].SetDirty();
      gainChanged = true;
    }
  }
  // A change in the pre-gain or in a single band alters the product, so both overall gain curves
  // are marked, while the band curves are marked one by one.
  if (gainChanged) {
    dirty[kResponseCurve].SetDirty();
    dirty[kResponsedBCurve].SetDirty();
  }
  bool phaseChanged = false;
  // take stands to the left of || so that it runs for each biquad. The other way round, the first
  // change found would skip the rest and leave their flags set until a later update.
  for (DSP::Filters::CBiquadFilter* biquad : biquads)
    phaseChanged =
        take(biquad->GetOutputCurvesDirty(), DSP::Filters::CBiquadFilter::kPhaseCurve) || phaseChanged;
  if (phaseChanged)
    dirty[kPhaseCurve].SetDirty();
}

// --- Stereo and mid/side forms ---

const DSP::IConstProductInfo& CStereoCorvelEQ::GetProductInfo() const {
  static const CProductInfo info =
      DSP::MakeModuleProductInfo("Stereo CorvelEQ", "1", "Stereo 3 Bands Equalizer");
  return info;
}

const DSP::ILegacyPresets& CStereoCorvelEQ::GetLegacyPresets() const {
  // Twelve values per preset, so both channels get identical settings.
  static const DSP::CLegacyPresets presets = MakePresets(kMonoPresets, 2);
  return presets;
}

const DSP::IConstProductInfo& CWideningCorvelEQ::GetProductInfo() const {
  static const CProductInfo info =
      DSP::MakeModuleProductInfo("Widening Corvel EQ", "1", "Mid/Side 3 bands equalizer");
  return info;
}

const DSP::ILegacyPresets& CWideningCorvelEQ::GetLegacyPresets() const {
  // The table already holds both equalisers' values after "Center", hence a single copy.
  static const DSP::CLegacyPresets presets = MakePresets(kWideningPresets, 1);
  return presets;
}

} // namespace PluginsFilters
