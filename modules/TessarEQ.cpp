/*
 * Takes one audio channel through an input gain, a chain of filter sections that can run at twice
 * the sample rate, an output gain, a limiter and a meter. OnProcess drives each block: ApplyParams
 * handles the switches, then the block's parameter ramps are cut down to the values of one filter
 * at a time. These small sets all pass through the shared m_variations, so each must be used up
 * before the next is built. m_lastValues restores the filters after a set-up, and m_pending waits
 * for an oversampling fade to end. UpdateOutputs publishes levels and curves from the filters'
 * state.
 */
#include "modules/TessarEQ.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "dsp/Denormals.h"
#include "dsp/MakerInfo.h"
#include "dsp/MonoBlock.h"
#include "math/LibraryFunctions.h"
#include "modules/ModuleSupport.h"

namespace PluginsFilters {

using Orrin::Audio::DSP::Filters::CBiquadFilter;
using Orrin::Audio::DSP::Modules::EResponse;
using Orrin::Audio::DSP::Modules::FormattedParamInfo;
using Orrin::Audio::DSP::Modules::ResponseCurveInfo;
using Orrin::Audio::DSP::Modules::SwitchParamInfo;
using Orrin::DataModel::Objects::CCurveInfo;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CProductInfo;

namespace {

// A band section's cross-fade when it is switched on or off.
constexpr float kSectionFadeMilliseconds = 60.0f;
// The oversampling switch fades out, and then in, over this time.
constexpr double kSwitchFadeSeconds = 0.2;
// The half-band filters' design: set 0 with three coefficient pairs.
constexpr int kHalfbandPairs = 3;
// The compressors refresh their coefficients every 2^4 samples while ramping.
constexpr int kCompressorUpdateShift = 4;
// The limiter's release (seconds) and knee depth (dB).
constexpr float kLimiterRelease = 0.5f;
constexpr float kLimiterKnee = 3.0f;

// What a section of the chain is, and which band or compressor.
enum class EKind { kLowShelf, kLowCut, kCompressor, kPeak, kHighShelf, kHighCut };
// The index counts within its kind: it picks the element of m_peaks or m_compressors and, for a
// peak, also the band whose parameters are read. The shelves and cuts exist once each, so their 0
// is not looked at.
struct CSectionKind {
  EKind kind;
  int index;
};

// The position in this table is the section number used for m_sections and for the switches in
// ApplyParams, so the order must agree with the section constants of the class. A compressor
// follows the low pair, each peak and the high pair, which is why ApplyParams reaches it with + 1:
// the peak with index 2 sits at kFirstBandSection + 4 and its compressor at + 5.
constexpr CSectionKind kChain[CTessarEQ::kSectionsCount] = {
    {EKind::kLowShelf, 0},   {EKind::kLowCut, 0},     {EKind::kCompressor, 0}, {EKind::kPeak, 0},
    {EKind::kCompressor, 1}, {EKind::kPeak, 1},       {EKind::kCompressor, 2}, {EKind::kPeak, 2},
    {EKind::kCompressor, 3}, {EKind::kPeak, 3},       {EKind::kCompressor, 4}, {EKind::kPeak, 4},
    {EKind::kCompressor, 5}, {EKind::kHighShelf, 0},  {EKind::kHighCut, 0},    {EKind::kCompressor, 6},
};

// The equaliser's index of band b's parameter.
constexpr int BandParam(int band, int param) {
  // Bands lie one after another and b counts from 0. With four parameters per band, the gain of b
  // = 2, shown as "Gain 3", is 2 * 4 + 3 = 11 places after kFirstBand.
  return CTessarEQ::kFirstBand + CTessarEQ::kBandParamsCount * band + param;
}

// The order of the entries is the parameter index, so it must follow the parameter constants of
// the class. Fourteen common entries come first, then four for each band, then "Post": with five
// bands, 14 + 20 + 1 = 35. The list is built on the first call and shared by all instances from
// then on.
const Orrin::Audio::DSP::IConstParamsInfo& TessarInputParamsInfo() {
  static const Orrin::Audio::DSP::Modules::CParamsInfoCollection collection = [] {
    std::vector<CParamInfo> params = {
        SwitchParamInfo("Limiter", 0.0f, "Off;On"),
        SwitchParamInfo("Oversample", 0.0f, "Off;On"),
        FormattedParamInfo("Non Linear", 0.0f, 100.0f, 0.0f, "%", "%.0f"),
        FormattedParamInfo("Comp-Dist", 0.0f, 100.0f, 30.0f, "%", "%.0f"),
        Orrin::Audio::DSP::Modules::ButtonParamInfo("Clip Reset"),
        FormattedParamInfo("Pre", -40.0f, 40.0f, 0.0f, "dB", "%+.1f"),
        SwitchParamInfo("Low Active", 0.0f, "Off;On"),
        FormattedParamInfo("Low Freq", 20.0f, 10000.0f, 100.0f, "Hz", "%.0f"),
        FormattedParamInfo("Low Gain", -40.0f, 40.0f, 0.0f, "dB", "%+.1f"),
        SwitchParamInfo("Low Cut", 0.0f, "Shelf;Cut"),
        SwitchParamInfo("High Active", 0.0f, "Off;On"),
        FormattedParamInfo("High Freq", 200.0f, 20000.0f, 7000.0f, "Hz", "%.0f"),
        FormattedParamInfo("High Gain", -40.0f, 40.0f, 0.0f, "dB", "%+.1f"),
        SwitchParamInfo("High Cut", 0.0f, "Shelf;Cut"),
    };
    for (int n = 1; n <= CTessarEQ::kBandsCount; ++n) {
      char names[CTessarEQ::kBandParamsCount][32];
      std::snprintf(names[CTessarEQ::kBandActive], sizeof names[0], "Band %d Active", n);
      std::snprintf(names[CTessarEQ::kBandFrequency], sizeof names[0], "Freq %d", n);
      std::snprintf(names[CTessarEQ::kBandWidth], sizeof names[0], "Bandwidth %d", n);
      std::snprintf(names[CTessarEQ::kBandGain], sizeof names[0], "Gain %d", n);
      params.push_back(SwitchParamInfo(names[CTessarEQ::kBandActive], 0.0f, "Off;On"));
      // The default frequencies lie an octave apart: 1 << (n - 1) gives 200, 400, 800, 1600 and
      // 3200 Hz for bands 1 to 5. The four entries are pushed in the order that BandParam expects.
      params.push_back(FormattedParamInfo(names[CTessarEQ::kBandFrequency], 20.0f, 20000.0f,
                                          200.0f * static_cast<float>(1 << (n - 1)), "Hz", "%.0f"));
      params.push_back(FormattedParamInfo(names[CTessarEQ::kBandWidth], 0.01f, 5.0f, 1.0f, "Oct", "%.2f"));
      params.push_back(FormattedParamInfo(names[CTessarEQ::kBandGain], -40.0f, 40.0f, 0.0f, "dB", "%+.1f"));
    }
    params.push_back(FormattedParamInfo("Post", -40.0f, 40.0f, 0.0f, "dB", "%+.1f"));
    return Orrin::Audio::DSP::Modules::CParamsInfoCollection(static_cast<int>(params.size()), params.data());
  }();
  return collection;
}

const Orrin::Audio::DSP::IConstParamsInfo& TessarOutputParamsInfo() {
  using Orrin::DataModel::Objects::kParamTypeBoolean;
  static const CParamInfo params[CTessarEQ::kOutputsCount] = {
      FormattedParamInfo("Limiter Gain", -60.0f, 0.0f, 0.0f, "dB", "%.1f"),
      FormattedParamInfo("Level", -60.0f, 0.0f, -60.0f, "dB", "%.1f"),
      CParamInfo("Clip", 0.0f, kParamTypeBoolean, 1.0f, 0.0f, "", ""),
  };
  static const Orrin::Audio::DSP::Modules::CParamsInfoCollection collection(CTessarEQ::kOutputsCount, params);
  return collection;
}

// The order must match the indices under which Initialise binds m_curves: the overall gain as a
// factor, the same in dB, the low and high filters in dB, then one dB curve per band.
const Orrin::Audio::DSP::IConstCurvesInfo& TessarCurvesInfo() {
  static const Orrin::CoreUtilities::TCollection<CCurveInfo, Orrin::Audio::DSP::IConstCurveInfo> collection =
      [] {
        std::vector<CCurveInfo> curves = {
            ResponseCurveInfo("Frequency Response (Gain)", EResponse::kGain),
            ResponseCurveInfo("Frequency Response (Gain dB)", EResponse::kGaindB),
            ResponseCurveInfo("Low Frequency Response (Gain dB)", EResponse::kGaindB),
            ResponseCurveInfo("High Frequency Response (Gain dB)", EResponse::kGaindB),
        };
        for (int n = 1; n <= CTessarEQ::kBandsCount; ++n) {
          char name[64];
          std::snprintf(name, sizeof name, "Band %d Frequency Response (Gain dB)", n);
          curves.push_back(ResponseCurveInfo(name, EResponse::kGaindB));
        }
        return Orrin::CoreUtilities::TCollection<CCurveInfo, Orrin::Audio::DSP::IConstCurveInfo>(
            static_cast<int>(curves.size()), curves.data());
      }();
  return collection;
}

// The presets of each instance are built from the address of this object, so it has to be static
// and outlive them.
const Orrin::Audio::DSP::CLegacyPreset& FlatPreset() {
  static const Orrin::Audio::DSP::CLegacyPreset flat =
      Orrin::Audio::DSP::Modules::DefaultsPreset("Flat", TessarInputParamsInfo());
  return flat;
}

// A bypass manager of the equaliser: fresh, or with the fade state of another.
class CSectionBypass : public Orrin::Audio::DSP::CFilterBypassManagerBase {
public:
  explicit CSectionBypass(Orrin::Audio::DSP::CDynamicAudioStreams* scratch)
      : CFilterBypassManagerBase(scratch) {}
  CSectionBypass(Orrin::Audio::DSP::CDynamicAudioStreams* scratch, const CFilterBypassManagerBase& other)
      : CFilterBypassManagerBase(scratch, other) {}
};

// With a source, the new manager takes over its fade state, so a copied equaliser continues a fade
// where the other stood. The scratch stream is the new owner's in both cases, so two instances do
// not write into the same buffer.
std::unique_ptr<Orrin::Audio::DSP::CFilterBypassManagerBase>
MakeBypass(Orrin::Audio::DSP::CDynamicAudioStreams* scratch,
           const Orrin::Audio::DSP::CFilterBypassManagerBase* source) {
  if (source)
    return std::make_unique<CSectionBypass>(scratch, *source);
  return std::make_unique<CSectionBypass>(scratch);
}

// The manager's rate, with the section fade.
void SetSampleRate(Orrin::Audio::DSP::CFilterBypassManagerBase& bypass, double rate) {
  // The rate must be the one at which the managed filter runs, or the fade would last the wrong
  // time: 60 ms are 2880 samples at 48 kHz but 5760 in a chain doubled to 96 kHz.
  bypass.Setup(rate);
  bypass.SetFadeTime(kSectionFadeMilliseconds);
}

// Denormal samples of the stream become zeros.
void FlushStream(Orrin::Audio::DSP::IAudioStream& stream, int samplesCount) {
  // Samples may lie apart in memory, so the pointer moves by the stride and not by one. A stream
  // without a buffer is left alone.
  float* sample = stream.GetBuffer();
  const int stride = stream.GetStride();
  if (!sample)
    return;
  for (int i = 0; i < samplesCount; ++i, sample += stride)
    *sample = Orrin::Audio::DSP::Flushed(*sample);
}

} // namespace

// --- Construction ---

CTessarEQ::CTessarEQ()
    : m_meterValues(Orrin::Audio::DSP::CParamsDefaults(std::as_const(m_meter).GetInputParamsInfo())),
      m_variations(Orrin::Audio::DSP::kMaxRampOrders,
                   Orrin::Audio::DSP::Filters::CFastCompressor::kParamsCount),
      m_pending(Orrin::Audio::DSP::CParamsDefaults(TessarInputParamsInfo())),
      m_lastValues(Orrin::Audio::DSP::CParamsDefaults(TessarInputParamsInfo())), m_presets(&FlatPreset(), 1) {
  // Both directions take the same half-band design, here and, by copying, in the copy constructor.
  m_upsampler.SetDesign(kHalfbandPairs);
  m_downsampler.SetDesign(kHalfbandPairs);
  Initialise(nullptr);
}

// Filters, fades and values are copied, but whatever points into the object is built anew.
// m_currentLow and m_currentHigh are translated to this object's own filter of the same kind; a
// plain copy of the pointers would leave the new equaliser working on the other's filters.
// Sections, bypass managers and curve bindings follow in Initialise, and the work buffers start
// empty.
CTessarEQ::CTessarEQ(const CTessarEQ& other)
    : IFilter(), CBaseCoreDSPFilter(other), m_lowShelf(other.m_lowShelf), m_lowCut(other.m_lowCut),
      m_highShelf(other.m_highShelf), m_highCut(other.m_highCut), m_peaks(other.m_peaks),
      m_compressors(other.m_compressors), m_inputGain(other.m_inputGain), m_outputGain(other.m_outputGain),
      m_limiter(other.m_limiter), m_meter(other.m_meter), m_meterValues(other.m_meterValues),
      m_variations(Orrin::Audio::DSP::kMaxRampOrders,
                   Orrin::Audio::DSP::Filters::CFastCompressor::kParamsCount),
      m_currentLow(other.m_currentLow == &other.m_lowCut ? static_cast<CBiquadFilter*>(&m_lowCut)
                                                         : &m_lowShelf),
      m_currentHigh(other.m_currentHigh == &other.m_highCut ? static_cast<CBiquadFilter*>(&m_highCut)
                                                            : &m_highShelf),
      m_oversampling(other.m_oversampling), m_switchStep(other.m_switchStep),
      m_switchGain(other.m_switchGain), m_pending(other.m_pending), m_lastValues(other.m_lastValues),
      m_upsampler(other.m_upsampler), m_downsampler(other.m_downsampler),
      m_outputValues(other.m_outputValues), m_presets(&FlatPreset(), 1),
      m_outputsNeedUpdate(other.m_outputsNeedUpdate), m_curvesDirty(other.m_curvesDirty) {
  Initialise(&other);
}

CTessarEQ::~CTessarEQ() = default;

// Shared last step of both constructors: ties sections, bypass managers and curves to the members
// of this object. The source is null for a fresh equaliser and is otherwise read only for its fade
// states. The members it points to must exist already, and m_currentLow and m_currentHigh must be
// set.
void CTessarEQ::Initialise(const CTessarEQ* source) {
  // One stream without a length yet; ReserveBuffers gives it its samples at the first block.
  m_oversampled.GetVector().SetCount(1, false);
  for (int s = 0; s < kSectionsCount; ++s) {
    const CSectionKind& section = kChain[s];
    IFilter* filter = nullptr;
    switch (section.kind) {
    case EKind::kLowShelf:
      filter = &m_lowShelf;
      break;
    case EKind::kLowCut:
      filter = &m_lowCut;
      break;
    case EKind::kCompressor:
      filter = &m_compressors[static_cast<size_t>(section.index)];
      break;
    case EKind::kPeak:
      filter = &m_peaks[static_cast<size_t>(section.index)];
      break;
    case EKind::kHighShelf:
      filter = &m_highShelf;
      break;
    case EKind::kHighCut:
      filter = &m_highCut;
      break;
    }
    // The section does not own its filter: the pointer leads to a member of this object. The
    // bypass manager is owned. All managers share m_scratch, which works because the sections and
    // the limiter run one after another.
    CSection& item = m_sections[static_cast<size_t>(s)];
    item.filter = filter;
    item.bypass = MakeBypass(&m_scratch, source ? source->m_sections[static_cast<size_t>(s)].bypass.get() : nullptr);
  }
  m_limiterBypass = MakeBypass(&m_scratch, source ? source->m_limiterBypass.get() : nullptr);
  for (Orrin::Audio::DSP::Filters::CFastCompressor& compressor : m_compressors)
    compressor.SetUpdateShift(kCompressorUpdateShift);

  SetInputParamsInfo(TessarInputParamsInfo());
  SetOutputParamsInfo(TessarOutputParamsInfo());
  SetOutputCurvesInfo(TessarCurvesInfo());

  // m_curves refers to the curve objects themselves, so later changes go into m_response,
  // m_lowResponse and the others without binding them again.
  m_curves.SetValue(kResponseCurve, m_response);
  m_curves.SetValue(kResponsedBCurve, m_responsedB);
  m_curves.SetValue(kLowCurve, m_lowResponse);
  m_curves.SetValue(kHighCurve, m_highResponse);
  for (int b = 0; b < kBandsCount; ++b)
    m_curves.SetValue(kFirstBandCurve + b,
                      m_peaks[static_cast<size_t>(b)].GetOutputCurves().GetValue(CBiquadFilter::kGaindBCurve));
  // The dB curve is the product curve followed by the conversion to dB, so it follows each change
  // of m_response without data of its own.
  m_responsedB.SetItem(0, &m_response);
  m_responsedB.SetItem(1, &Orrin::Math::TFunction<&Orrin::Math::FunctionsLibrary::TodB>::GetInstance());
  m_lowResponse.SetItem(0, &m_currentLow->GetOutputCurves().GetValue(CBiquadFilter::kGaindBCurve));
  m_highResponse.SetItem(0, &m_currentHigh->GetOutputCurves().GetValue(CBiquadFilter::kGaindBCurve));
  m_response.SetItem(0, &m_inputGain.GetOutputCurves().GetValue(0));
  m_response.SetItem(1, &m_outputGain.GetOutputCurves().GetValue(0));
  // The bands join the product at the next output update.
  m_outputsNeedUpdate = true;
}

const Orrin::Audio::DSP::IConstProductInfo& CTessarEQ::GetProductInfo() const {
  static const CProductInfo info =
      Orrin::Audio::DSP::MakeModuleProductInfo("Tessar'EQ", "3.0", "Tessaric Equalizer");
  return info;
}

// --- Parameters ---

void CTessarEQ::SetParams(const IConstParamsValues& values) {
  // Too short a set of values changes nothing at all; from here on the indices are read without
  // further checks.
  if (!Orrin::Audio::DSP::Modules::HasValues(values, kParamsCount))
    return;
  // This order matters. ApplyParams may call OnSetup, which gives the filters the old m_lastValues
  // back; the new values must therefore be sent afterwards.
  ApplyParams(values, false);
  ApplyFilterParams(values);
}

// Applies what cannot ramp: the oversampling switch, the bypass states and the choice of low and
// high filter. During processing a change of oversampling starts a fade; otherwise it takes effect
// immediately. Continuous values are left to ApplyFilterParams or to the ramps of the block.
void CTessarEQ::ApplyParams(const IConstParamsValues& values, bool processing) {
  m_outputsNeedUpdate = true;

  const bool oversample = values.GetValue(kOversample) > 0.5f;
  const double rate = GetSampleRate();
  if (processing && rate > 0.0) {
    // The sign of m_switchStep is the state of the fade: negative while fading out before a
    // switch, positive while fading back in, 0 at rest. Turning the sign round keeps m_switchGain,
    // so the level carries on from where it is without a jump.
    if (m_switchStep < 0.0f) {
      if (oversample == m_oversampling)
        m_switchStep = -m_switchStep; // back in, without switching
    } else if (oversample != m_oversampling) {
      // At 48 kHz the fade takes 48000 * 0.2 = 9600 samples, so the step is -1/9600. This is also
      // reached while fading in, and the level then falls from the gain reached so far.
      m_switchStep = static_cast<float>(-1.0 / (rate * kSwitchFadeSeconds));
    }
  } else if (oversample != m_oversampling) {
    // At once (outside a block, or while no rate makes a fade possible).
    m_oversampling = oversample;
    // Ends a fade that may still be running, at full gain. m_oversampling has to be set before
    // OnSetup, which derives the rate of the sections from it.
    m_switchStep = 0.0f;
    m_switchGain = 1.0f;
    bool reset = true;
    OnSetup(reset);
  }

  ApplyLimiterParams();
  m_limiterBypass->SetBypass(!(values.GetValue(kLimiter) >= 0.5f));

  const bool lowActive = values.GetValue(kLowActive) > 0.5f;
  const bool lowCut = values.GetValue(kLowCut) > 0.5f;
  const bool highActive = values.GetValue(kHighActive) > 0.5f;
  const bool highCut = values.GetValue(kHighCut) > 0.5f;
  const bool nonLinear = values.GetValue(kNonLinear) > 0.0f;
  // A switched-off section still receives its parameters and each block; its bypass manager
  // decides what gets through. Its settings are thus up to date when it is switched on.
  const auto setActive = [this](int section, bool active) {
    m_sections[static_cast<size_t>(section)].bypass->SetBypass(!active);
  };
  // At most one of shelf and cut is on. Changing between them while the low band is active
  // switches one off and the other on in the same call.
  setActive(kLowShelfSection, lowActive && !lowCut);
  setActive(kLowCutSection, lowActive && lowCut);
  // A compressor works only while its band is on and "Non Linear" is above 0. At 0 % all seven are
  // bypassed, whatever the bands do.
  setActive(kLowCutSection + 1, lowActive && nonLinear);
  for (int b = 0; b < kBandsCount; ++b) {
    const bool bandActive = values.GetValue(BandParam(b, kBandActive)) > 0.5f;
    setActive(kFirstBandSection + 2 * b, bandActive);
    setActive(kFirstBandSection + 2 * b + 1, bandActive && nonLinear);
  }
  setActive(kHighShelfSection, highActive && !highCut);
  setActive(kHighCutSection, highActive && highCut);
  setActive(kHighCutSection + 1, highActive && nonLinear);
  // Follows the shelf or cut switch even while the band is off, so the low curve shows the chosen
  // filter in either case.
  m_currentLow = lowCut ? static_cast<CBiquadFilter*>(&m_lowCut) : &m_lowShelf;
  m_currentHigh = highCut ? static_cast<CBiquadFilter*>(&m_highCut) : &m_highShelf;

  // While the sound fades out, the latest values are kept for the moment of the switch, when
  // RunSwitchFade applies them. The address check avoids copying m_pending onto itself.
  if (m_switchStep < 0.0f && &values != &m_pending)
    for (int i = 0; i < kParamsCount; ++i)
      m_pending.SetValue(i, values.GetValue(i));
}

// Release and knee are fixed and have no parameter of their own. Calling this overwrites
// m_variations, so no set built earlier may still be needed.
void CTessarEQ::ApplyLimiterParams() {
  m_variations.SetOrdersCount(1);
  m_variations.SetParamsCount(Orrin::Audio::DSP::Filters::CBrickwallLimiter::kParamsCount);
  m_variations.GetOrder(0).SetValue(Orrin::Audio::DSP::Filters::CBrickwallLimiter::kRelease, kLimiterRelease);
  m_variations.GetOrder(0).SetValue(Orrin::Audio::DSP::Filters::CBrickwallLimiter::kKnee, kLimiterKnee);
  m_limiter.SetParams(m_variations.GetVariation(0));
}

// Sends one fixed set of values to both gains, the limiter and each section, bypassed ones
// included, then remembers it in m_lastValues. OnSetup calls it with m_lastValues itself, which is
// why the copy at the end is skipped for that object.
void CTessarEQ::ApplyFilterParams(const IConstParamsValues& values) {
  m_variations.SetOrdersCount(1);
  m_variations.SetParamsCount(1);
  m_variations.GetOrder(0).SetValue(0, values.GetValue(kPre));
  m_inputGain.SetParams(m_variations.GetVariation(0));
  m_variations.GetOrder(0).SetValue(0, values.GetValue(kPost));
  m_outputGain.SetParams(m_variations.GetVariation(0));
  ApplyLimiterParams();
  for (int s = 0; s < kSectionsCount; ++s) {
    CSection& section = m_sections[static_cast<size_t>(s)];
    m_variations.SetOrdersCount(1);
    // The set is resized for each section because the kinds differ: SectionValues fills two values
    // for a shelf, one for a cut, three for a peak and five for a compressor.
    m_variations.SetParamsCount(std::as_const(*section.filter).GetInputParamsInfo().GetCount());
    SectionValues(s, 0, values, m_variations.GetOrder(0));
    section.filter->SetParams(m_variations.GetVariation(0));
  }
  if (&values != &m_lastValues)
    for (int i = 0; i < kParamsCount; ++i)
      m_lastValues.SetValue(i, values.GetValue(i));
}

// Translates the equaliser's values into those of one section. Order 0 holds values and higher
// orders hold their changes. Frequencies, widths and gains are copied for either, but the
// compressor's constant offsets may count only in order 0.
void CTessarEQ::SectionValues(int section, int order, const IConstParamsValues& values,
                              Orrin::Audio::DSP::CDynamicParamsValues& target) const {
  const CSectionKind& kind = kChain[section];
  switch (kind.kind) {
  case EKind::kLowShelf:
    target.SetValue(0, values.GetValue(kLowFreq));
    target.SetValue(1, values.GetValue(kLowGain));
    break;
  case EKind::kLowCut:
    target.SetValue(0, values.GetValue(kLowFreq));
    break;
  case EKind::kHighShelf:
    target.SetValue(0, values.GetValue(kHighFreq));
    target.SetValue(1, values.GetValue(kHighGain));
    break;
  case EKind::kHighCut:
    target.SetValue(0, values.GetValue(kHighFreq));
    break;
  case EKind::kPeak:
    target.SetValue(0, values.GetValue(BandParam(kind.index, kBandFrequency)));
    target.SetValue(1, values.GetValue(BandParam(kind.index, kBandWidth)));
    target.SetValue(2, values.GetValue(BandParam(kind.index, kBandGain)));
    break;
  case EKind::kCompressor: {
    using Orrin::Audio::DSP::Filters::CFastCompressor;
    // a: the amount of non-linearity (or its step), c: the time factor.
    const double a = static_cast<double>(values.GetValue(kNonLinear)) * 0.01;
    // The time factor is a fourth power and so not linear in "Comp-Dist": it is taken from order 0
    // and gets no ramp. The default 30 % gives 0.7^4 = 0.2401, thus an attack of about 0.060 and a
    // release of about 0.120; 100 % gives 0 for both.
    double c = 0.0;
    if (order == 0) {
      const double slow = 1.0 - static_cast<double>(values.GetValue(kCompDist)) * 0.01;
      c = slow * slow * slow * slow;
    }
    target.SetValue(CFastCompressor::kAttack, static_cast<float>(c * 0.25));
    target.SetValue(CFastCompressor::kRelease, static_cast<float>(c * 0.5));
    // Threshold, slope and knee are linear in a, so their ramps are the same formulas without the
    // constants. At 50 % they are 5 - 3 = 2, 0.5 - 0.2 = 0.3 and 2.5. A change of 1 % per sample
    // gives -0.06, -0.004 and 0.05 per sample.
    target.SetValue(CFastCompressor::kThreshold, static_cast<float>((order == 0 ? 5.0 : 0.0) - 6.0 * a));
    target.SetValue(CFastCompressor::kSlope, static_cast<float>((order == 0 ? 0.5 : 0.0) - 0.4 * a));
    target.SetValue(CFastCompressor::kKnee, static_cast<float>(5.0 * a));
    break;
  }
  }
}

// --- Set-up ---

void CTessarEQ::OnSetup(bool& resetParams) {
  const double rate = GetSampleRate();
  m_inputGain.Setup(rate, resetParams);
  // Only the sections between the two half-band filters run at the doubled rate, for example 96
  // kHz at a base rate of 48 kHz. Gains, limiter and meter stay at the base rate.
  const double sectionRate = m_oversampling ? 2.0 * rate : rate;
  for (CSection& section : m_sections) {
    SetSampleRate(*section.bypass, sectionRate);
    bool reset = true;
    section.filter->Setup(sectionRate, reset);
  }
  m_limiter.Setup(rate, resetParams);
  SetSampleRate(*m_limiterBypass, rate);
  bool reset = true;
  m_meter.Setup(rate, reset);
  m_outputGain.Setup(rate, resetParams);
  // The half-band filters still hold samples from before the set-up, which must not run into the
  // new signal.
  m_upsampler.Reset();
  m_downsampler.Reset();
  // The sub-filters took their own defaults (or kept values of the old rate):
  // they get the equaliser's values back.
  ApplyFilterParams(m_lastValues);
}

int CTessarEQ::GetTailLength() const { return std::max(m_meter.GetTailLength(), m_limiter.GetTailLength()); }

void CTessarEQ::FreeBuffers() {
  m_inputGain.FreeBuffers();
  for (CSection& section : m_sections)
    section.filter->FreeBuffers();
  m_limiter.FreeBuffers();
  m_meter.FreeBuffers();
  m_outputGain.FreeBuffers();
  // Drops the streams themselves. ReserveBuffers creates them again at the next block, so
  // processing can go on afterwards.
  m_oversampled.GetVector().SetCount(0, true);
  m_scratch.GetVector().SetCount(0, true);
}

// --- Processing ---

const Orrin::Audio::DSP::IParamsVariations& CTessarEQ::GainVariations(int param, int orders,
                                                                      const IParamsVariations* variations) {
  // Picks one parameter out of each order for a gain filter. The result lives in m_variations and
  // holds only until the next call that fills it. With 0 orders the set is empty and variations,
  // which may then be null, is not touched.
  m_variations.SetOrdersCount(orders);
  m_variations.SetParamsCount(1);
  for (int k = 0; k < orders; ++k)
    m_variations.GetOrder(k).SetValue(0, variations->GetVariation(k).GetValue(param));
  if (orders > 0)
    m_variations.Compact();
  return m_variations;
}

const Orrin::Audio::DSP::IParamsVariations&
CTessarEQ::SectionVariations(int section, int orders, const IParamsVariations* variations, bool doubleRate) {
  // The same for a section, with its values translated by SectionValues. The returned reference is
  // overwritten by the next section, so each one must be processed before the next is asked for.
  m_variations.SetOrdersCount(orders);
  m_variations.SetParamsCount(
      std::as_const(*m_sections[static_cast<size_t>(section)].filter).GetInputParamsInfo().GetCount());
  for (int k = 0; k < orders; ++k)
    SectionValues(section, k, variations->GetVariation(k), m_variations.GetOrder(k));
  if (orders > 0) {
    m_variations.Compact();
    // Ramps count changes per sample of the block. With twice as many samples over the same time,
    // a step of 1 Hz per sample has to become 0.5 Hz, or the ramp would run too far.
    if (doubleRate)
      m_variations.ConvertToDoubleRate();
  }
  return m_variations;
}

void CTessarEQ::ReserveBuffers(int samplesCount) {
  // Both only grow; the bypass managers size the scratch stream to each
  // block themselves, within what is reserved here.
  const int doubled = 2 * std::max(samplesCount, 0);
  // Room for the doubled length is kept even while oversampling is off, because RunSwitchFade can
  // turn it on within the same block before the chain runs. A block of 512 samples reserves 1024.
  for (Orrin::Audio::DSP::CDynamicAudioStreams* streams : {&m_oversampled, &m_scratch}) {
    auto& vector = streams->GetVector();
    if (vector.GetCount() < 1)
      vector.SetCount(1, false);
    if (vector[0].GetSamplesCount() < doubled)
      vector[0].SetSamplesCount(doubled);
  }
}

void CTessarEQ::RunSwitchFade(Orrin::Audio::DSP::IAudioStreams& outputs, int samplesCount) {
  // A block of no samples moves no fade.
  if (m_switchStep == 0.0f || samplesCount <= 0)
    return;
  // As long as the ramp has not reached its end, the state stays as it is and the next block
  // continues from m_switchGain.
  if (RampAudioStreams(outputs, outputs, samplesCount, m_switchGain, m_switchStep))
    return;
  if (m_switchStep < 0.0f) {
    // Faded out: switch, start again from rest and fade back in.
    m_oversampling = !m_oversampling;
    // The step turns positive before SetParams runs, so the new set-up is already in its fade-in.
    // OnSetup brings back the old values, then m_pending replaces them; its oversampling value
    // matches the state just switched to, so no second set-up follows.
    m_switchStep = -m_switchStep;
    bool reset = true;
    OnSetup(reset);
    SetParams(m_pending);
  } else {
    m_switchStep = 0.0f;
  }
}

void CTessarEQ::RunChain(Orrin::Audio::DSP::IAudioStreams& outputs, int samplesCount, int orders,
                         const IParamsVariations* variations) {
  Orrin::Audio::DSP::IAudioStream& output = *outputs.GetAt(0);
  // Without oversampling the chain works directly on the output stream. With it, the chain works
  // on m_oversampled with twice the count, and the result returns to the output stream at the end.
  Orrin::Audio::DSP::IAudioStreams* chain = &outputs;
  int count = samplesCount;
  if (m_oversampling) {
    m_upsampler.Upsample(output.GetBuffer(), output.GetStride(), m_oversampled.GetVector()[0].GetBuffer(),
                         samplesCount);
    chain = &m_oversampled;
    count = 2 * samplesCount;
  }
  for (int s = 0; s < kSectionsCount; ++s) {
    Orrin::Audio::DSP::CProcessData block;
    block.inputs = chain;
    block.outputs = chain;
    block.samplesCount = count;
    // Built inside the loop because all sections share m_variations; the section uses the set
    // before the next round overwrites it.
    block.variations = &SectionVariations(s, orders, variations, m_oversampling);
    CSection& section = m_sections[static_cast<size_t>(s)];
    section.bypass->Process(block, *section.filter);
  }
  if (m_oversampling)
    m_downsampler.Downsample(m_oversampled.GetVector()[0].GetBuffer(), output.GetBuffer(), output.GetStride(),
                             samplesCount);
}

void CTessarEQ::OnProcess(const Orrin::Audio::DSP::IConstAudioStreams& inputs,
                          Orrin::Audio::DSP::IAudioStreams& outputs, int samplesCount,
                          const IParamsVariations* variations) {
  // A missing buffer is accepted for a block of no samples, so such a block can still deliver
  // parameters.
  if (inputs.GetCount() < 1 || outputs.GetCount() < 1 || (samplesCount > 0 && !outputs.GetAt(0)->GetBuffer()))
    return;
  const int orders = Orrin::Audio::DSP::Modules::BlockOrders(variations, kParamsCount);
  // Switches take their value from the start of the block, order 0, since they do not ramp. This
  // comes before any audio because the bypass states and the fade it sets hold for this same
  // block.
  if (orders > 0)
    ApplyParams(variations->GetVariation(0), true);
  ReserveBuffers(samplesCount);

  // Everything after the input gain works in place on output stream 0.
  Orrin::Audio::DSP::CAudioStreamToStreams output(outputs.GetAt(0));
  // The input gain is the one stage that reads the inputs; it carries the signal over to the
  // output stream.
  Orrin::Audio::DSP::CProcessData block;
  block.inputs = &inputs;
  block.outputs = &output;
  block.samplesCount = samplesCount;
  block.variations = &GainVariations(kPre, orders, variations);
  m_inputGain.Process(block);

  // The fade acts on the signal before the chain, so the filters are switched while their input is
  // faded out. It must come after the input gain has used its ramps: a switch runs OnSetup and
  // SetParams, which refill m_variations.
  RunSwitchFade(output, samplesCount);
  RunChain(output, samplesCount, orders, variations);

  block.inputs = &output;
  block.variations = &GainVariations(kPost, orders, variations);
  m_outputGain.Process(block);

  // A fading limiter mixes its output with its input; the mix may leave
  // denormals, which the equaliser's output never carries.
  block.variations = nullptr;
  // Asked before Process, because the fade may end within this block and would then no longer be
  // reported.
  const bool limiterFading = m_limiterBypass->IsFading();
  m_limiterBypass->Process(block, m_limiter);
  if (limiterFading)
    FlushStream(*output.GetAt(0), samplesCount);

  if (orders > 0) {
    // Only the reset button is passed on; the meter's other parameters keep the defaults stored in
    // m_meterValues.
    m_meterValues.SetValue(Orrin::Audio::DSP::Filters::CPeakMeter::kClipReset,
                           variations->GetVariation(0).GetValue(kClipReset));
    m_meter.SetParams(m_meterValues);
  }
  m_meter.Process(block);

  // Remembers where the ramps have arrived at the end of the block, so that a later OnSetup
  // restores these values and not those from its start.
  if (orders > 0)
    Orrin::Audio::DSP::Modules::BlockEndValues(*variations, orders, samplesCount, m_lastValues);
}

void CTessarEQ::OnSilence(int samplesCount) {
  m_inputGain.Silence(samplesCount);
  m_outputGain.Silence(samplesCount);
  m_currentLow->Silence(samplesCount);
  for (Orrin::Audio::DSP::Filters::CPeakFilter& peak : m_peaks)
    peak.Silence(samplesCount);
  m_currentHigh->Silence(samplesCount);
  for (Orrin::Audio::DSP::Filters::CFastCompressor& compressor : m_compressors)
    compressor.Silence(samplesCount);
  m_limiter.Silence(samplesCount);
  m_meter.Silence(samplesCount);
}

// --- Outputs ---

void CTessarEQ::UpdateOutputs() {
  m_limiter.UpdateOutputs();
  m_outputValues.SetValue(kLimiterGain, m_limiter.GetOutputParamsValues().GetValue(0));
  m_meter.UpdateOutputs();
  const IConstParamsValues& meter = m_meter.GetOutputParamsValues();
  m_outputValues.SetValue(kLevel, meter.GetValue(Orrin::Audio::DSP::Filters::CPeakMeter::kLevel));
  m_outputValues.SetValue(kClip, meter.GetValue(Orrin::Audio::DSP::Filters::CPeakMeter::kClip));
  // Levels are refreshed on each call. The curves below are rebuilt only after new parameters or
  // construction, as marked by m_outputsNeedUpdate.
  if (!m_outputsNeedUpdate)
    return;
  m_outputsNeedUpdate = false;

  m_inputGain.UpdateOutputs();
  m_outputGain.UpdateOutputs();
  m_currentLow->UpdateOutputs();
  m_currentHigh->UpdateOutputs();
  for (Orrin::Audio::DSP::Filters::CPeakFilter& peak : m_peaks)
    peak.UpdateOutputs();

  auto& dirty = m_curvesDirty.GetVector();
  const std::pair<CBiquadFilter*, Orrin::Math::CFunctionsComposition*> bands[] = {
      {m_currentLow, &m_lowResponse}, {m_currentHigh, &m_highResponse}};
  for (int i = 0; i < 2; ++i) {
    CBiquadFilter& filter = *bands[i].first;
    // Shelf and cut may have changed places since the last update, so the curve is bound again and
    // marked dirty each time, even if the filter's own flag is clear.
    bands[i].second->SetItem(0, &filter.GetOutputCurves().GetValue(CBiquadFilter::kGaindBCurve));
    dirty[kLowCurve + i].SetDirty();
    filter.GetOutputCurvesDirty().GetAt(CBiquadFilter::kGaindBCurve)->ClearDirty();
  }
  for (int b = 0; b < kBandsCount; ++b) {
    // The band curves keep their binding, so the filter's own flag tells whether they changed. It
    // is cleared once passed on, so that one change is reported once.
    Orrin::Core::IDirty& flag =
        *m_peaks[static_cast<size_t>(b)].GetOutputCurvesDirty().GetAt(CBiquadFilter::kGaindBCurve);
    if (flag.IsDirty()) {
      dirty[kFirstBandCurve + b].SetDirty();
      flag.ClearDirty();
    }
  }
  dirty[kResponsedBCurve].SetDirty();
  dirty[kResponseCurve].SetDirty();

  // The gains always, each band while it is active.
  const auto gainCurve = [](IFilter& filter) { return &filter.GetOutputCurves().GetValue(CBiquadFilter::kGainCurve); };
  // Either of the pair counts, as only one is switched on; the curve then comes from the filter
  // currently chosen.
  const bool lowActive = IsSectionActive(kLowShelfSection) || IsSectionActive(kLowCutSection);
  const bool highActive = IsSectionActive(kHighShelfSection) || IsSectionActive(kHighCutSection);
  m_response.SetItem(0, gainCurve(m_inputGain));
  m_response.SetItem(1, gainCurve(m_outputGain));
  // A null entry takes the band out of the product, so the overall response shows only what is
  // switched on. Slots 0 and 1 belong to the gains, 2 and 3 to low and high, and the bands start
  // at 4.
  m_response.SetItem(2, lowActive ? gainCurve(*m_currentLow) : nullptr);
  m_response.SetItem(3, highActive ? gainCurve(*m_currentHigh) : nullptr);
  for (int b = 0; b < kBandsCount; ++b)
    m_response.SetItem(4 + b, IsSectionActive(kFirstBandSection + 2 * b)
                                  ? gainCurve(m_peaks[static_cast<size_t>(b)])
                                  : nullptr);
}

// --- Stereo and mid/side forms ---

namespace {

// The "Flat" preset of a form: the defaults of its parameters, built on the
// first construction of the form.
template <class Form>
const Orrin::Audio::DSP::CLegacyPreset& FormFlatPreset(const Form& form) {
  // Each form gets its own static preset, since the template is instantiated once per form. Only
  // the first instance supplies the parameter list; later ones receive the finished preset.
  static const Orrin::Audio::DSP::CLegacyPreset flat =
      Orrin::Audio::DSP::Modules::DefaultsPreset("Flat", form.GetInputParamsInfo());
  return flat;
}

} // namespace

// The base class is complete before m_presets is initialised, so the form can already be asked for
// its parameters here.
CStereoTessarEQ::CStereoTessarEQ() : m_presets(&FormFlatPreset(std::as_const(*this)), 1) {}

CStereoTessarEQ::CStereoTessarEQ(const CStereoTessarEQ& other)
    : IFilter(), TFullStereoFromMonoFilter(other), m_presets(&FormFlatPreset(std::as_const(*this)), 1) {}

const Orrin::Audio::DSP::IConstProductInfo& CStereoTessarEQ::GetProductInfo() const {
  static const CProductInfo info =
      Orrin::Audio::DSP::MakeModuleProductInfo("Stereo Tessar'EQ", "3.0", "Stereo Tessaric Equalizer");
  return info;
}

CWideningTessarEQ::CWideningTessarEQ() : m_presets(&FormFlatPreset(std::as_const(*this)), 1) {}

// The base copies the filter state. The presets are taken from the shared static object again, so
// they do not depend on the other instance's lifetime.
CWideningTessarEQ::CWideningTessarEQ(const CWideningTessarEQ& other)
    : IFilter(), TMidSideFromStereoFilter(other), m_presets(&FormFlatPreset(std::as_const(*this)), 1) {}

const Orrin::Audio::DSP::IConstProductInfo& CWideningTessarEQ::GetProductInfo() const {
  static const CProductInfo info =
      Orrin::Audio::DSP::MakeModuleProductInfo("Widening Tessar'EQ", "1", "Mid/Side Tessaric Equalizer");
  return info;
}

} // namespace PluginsFilters
