/*
 * Splits each input channel into frequency bands, runs one band filter per band and sums the
 * results back into the outputs. ApplyParams turns the flat parameter vector into switches, band
 * count, orders and crossover designs; RunBands then walks the active bands upwards, taking each
 * band out of m_remainder, filtering it into m_bandOutput, fading it for mute and adding it to the
 * outputs. The order matters, since each split consumes what the previous one left. Construction
 * is in two steps: AttachBands can only run once the derived class has made its band filters.
 * Curves and output values are refreshed separately by UpdateOutputs.
 */
#include "modules/MultibandSplitter.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

#include "datamodel/ParamValueToText.h"
#include "dsp/Denormals.h"
#include "dsp/MonoBlock.h"
#include "dsp/SampleCounts.h"
#include "modules/ModuleSupport.h"

namespace Orrin::Audio::DSP {

namespace {

using DataModel::Objects::CParamInfo;
using CParamsInfoCollection = CoreUtilities::TCollection<CParamInfo, IConstParamInfo>;

// Every fade of the splitter lasts 10 ms.
constexpr float kFadeMilliseconds = 10.0f;
// Offsets within a band's parameter block.
constexpr int kCountOrOrder = 0;
constexpr int kBypass = 1;
constexpr int kMute = 2;
constexpr int kSolo = 3;
// The band filter's P parameters start here and the crossover frequency follows them, so with P =
// 3 a block has 8 values and its frequency sits at offset 7.
constexpr int kBandFilterParams = 4;

// Exactly 0.5 counts as off, and so does NaN, because the comparison is then false.
bool IsOn(float value) { return value > 0.5f; }

// Value `index`, 0 for an index the vector does not hold.
float ValueAt(const IConstParamsValues& values, int index) {
  // LoadRamp relies on this fallback: a vector of a higher ramp order may be shorter than the
  // parameter list, and its absent entries then mean no movement.
  return index < values.GetCount() ? values.GetValue(index) : 0.0f;
}

// "<name> <number>".
Core::CCharString Numbered(const char* name, int number) {
  // Room for the space, the longest 32-bit number with its sign (11 characters) and the
  // terminator; snprintf cuts off anything longer.
  char suffix[16];
  std::snprintf(suffix, sizeof(suffix), " %d", number);
  Core::CCharString text(name ? name : "");
  text.Append(suffix);
  return text;
}

// Starts from the band filter's own description and replaces just the name, so one prototype
// description serves all bands.
CParamInfo NumberedCopy(const IConstParamInfo& description, int number) {
  CParamInfo copy(description);
  copy.StoreName(Numbered(description.GetName(), number).GetString());
  return copy;
}

// The default 0 reads as off in IsOn, so a new filter starts with no band bypassed, muted or
// soloed.
CParamInfo SwitchInfo(const char* name, int number) {
  return Modules::SwitchParamInfo(Numbered(name, number).GetString(), 0.0f, "Off;On");
}

using CStream = Algorithm::CBlockStream<float>;

} // namespace

// --- Descriptions ---

CParamsInfoCollection MakeMultibandParamsInfo(const IConstParamsInfo& bandParams, int bands, int maxOrder,
                                              const CMultibandDefaults& defaults) {
  // With fewer than 1 band the clamp of the default band count below would have its upper bound
  // under its lower one, which std::clamp does not allow.
  bands = std::max(bands, 1);
  std::vector<CParamInfo> params;
  for (int i = 0; i < bands; ++i) {
    // The first slot means something different in block 0 than in the others. "Order 1" therefore
    // sits in block 1 while "Frequency 1" sits in block 0, yet both describe crossover 0.
    if (i == 0)
      params.emplace_back("Bands", 1.0f, DataModel::Objects::kParamTypeInteger, static_cast<float>(bands),
                          static_cast<float>(std::clamp(defaults.activeBands, 1, bands)), "", "");
    else
      params.emplace_back(Numbered("Order", i).GetString(), 1.0f, DataModel::Objects::kParamTypeInteger,
                          static_cast<float>(maxOrder), static_cast<float>(std::clamp(defaults.order, 1, maxOrder)),
                          "", "");
    // The order of these pushes has to match kBypass, kMute and kSolo, and exactly
    // kBandFilterParams entries must precede the band filter's parameters, because values are
    // later found by index alone.
    params.push_back(SwitchInfo("Bypass", i + 1));
    params.push_back(SwitchInfo("Mute", i + 1));
    params.push_back(SwitchInfo("Solo", i + 1));
    for (int k = 0; k < bandParams.GetCount(); ++k)
      params.push_back(NumberedCopy(*bandParams.GetAt(k), i + 1));
    // Every block ends with its crossover's frequency; the last band has no
    // crossover, and its slot stays, unused, so that the blocks keep their
    // places (it reads the top of the range).
    const size_t crossover = static_cast<size_t>(i);
    // A defaults list that is too short is tolerated: crossovers without an entry start at 1000
    // Hz.
    const float frequency = i == bands - 1 ? 20000.0f
                            : crossover < defaults.frequencies.size() ? defaults.frequencies[crossover]
                                                                      : 1000.0f;
    params.push_back(Modules::FormattedParamInfo(Numbered("Frequency", i + 1).GetString(), 20.0f, 20000.0f,
                                                 frequency, "Hz", "%.0f"));
  }
  return CParamsInfoCollection(static_cast<int>(params.size()), params.data());
}

// Output k of band i lands at i x count + k, the same layout AttachBands and UpdateOutputs use for
// the values.
CParamsInfoCollection MakeMultibandOutputsInfo(const IConstParamsInfo& bandOutputs, int bands) {
  std::vector<CParamInfo> outputs;
  for (int i = 0; i < bands; ++i)
    for (int k = 0; k < bandOutputs.GetCount(); ++k)
      outputs.push_back(NumberedCopy(*bandOutputs.GetAt(k), i + 1));
  return CParamsInfoCollection(static_cast<int>(outputs.size()), outputs.data());
}

// --- Construction ---

CMultibandFilterBase::CMultibandFilterBase(const CMultibandLayout& layout, const IConstParamsInfo& params,
                                           const IConstParamsInfo& outputParams,
                                           const IConstStringsInfo& outputStrings,
                                           const IConstCurvesInfo& outputCurves,
                                           const IConstSurfacesInfo& outputSurfaces)
    : m_layout{std::max(layout.bands, 1), std::max(layout.defaultOrder, 1), std::max(layout.bankBands, 1)},
      m_responses(m_layout.bands, m_layout.defaultOrder / 2), m_outputCurves(outputCurves.GetCount()),
      m_outputSurfaces(0) {
  // The band filters belong to the derived class and do not exist yet, so nothing in this
  // constructor may call GetBandFilter; whatever depends on them waits for AttachBands.
  m_inputParamsInfo.CopyFrom(params);
  m_outputParamsInfo.CopyFrom(outputParams);
  m_outputStringsInfo.CopyFrom(outputStrings);
  m_outputCurvesInfo.CopyFrom(outputCurves);
  m_outputSurfacesInfo.CopyFrom(outputSurfaces);
  m_values = CParamsValues(params.GetCount());
  // Holding the defaults from the start gives AttachBands a full set of values to apply before
  // anyone calls SetParams.
  for (int i = 0; i < params.GetCount(); ++i)
    m_values.SetValue(i, params.GetAt(i)->GetDefault());
  for (int i = 0; i < m_layout.bands; ++i) {
    m_bypass.push_back(std::make_unique<CFilterBypassManager>());
    m_muteFaders.emplace_back();
  }
}

// The banks, angles and scratch streams are not taken over. The angle factor and sample rate are,
// because AttachBands needs them to design the new crossovers from the copied values; the active
// band count comes out of the same pass.
CMultibandFilterBase::CMultibandFilterBase(const CMultibandFilterBase& other)
    : IFilter(), m_layout(other.m_layout), m_muteFaders(other.m_muteFaders),
      m_responses(other.m_layout.bands, other.m_layout.defaultOrder / 2),
      m_outputCurves(other.m_outputCurves.GetCount()), m_outputSurfaces(0), m_values(other.m_values),
      m_angleFactor(other.m_angleFactor), m_sampleRate(other.m_sampleRate) {
  m_inputParamsInfo.CopyFrom(other.m_inputParamsInfo);
  m_outputParamsInfo.CopyFrom(other.m_outputParamsInfo);
  m_outputStringsInfo.CopyFrom(other.m_outputStringsInfo);
  m_outputCurvesInfo.CopyFrom(other.m_outputCurvesInfo);
  m_outputSurfacesInfo.CopyFrom(other.m_outputSurfacesInfo);
  // The managers are held by unique_ptr, so each one is cloned to give the copy its own fade
  // state.
  for (const auto& manager : other.m_bypass)
    m_bypass.push_back(std::make_unique<CFilterBypassManager>(*manager));
}

// Must be called from the derived constructor after its band filters are in place, since
// GetBandFilter is virtual and reads them. Call it once per object: a second call would append
// another set of banks.
void CMultibandFilterBase::AttachBands() {
  const IFilter& first = GetBandFilter(0);
  m_inputs = first.GetProcessInfo().GetInputsInfo().GetCount();
  m_outputs = first.GetProcessInfo().GetOutputsInfo().GetCount();
  m_bandParams = first.GetInputParamsInfo().GetCount();
  m_paramsCount = GetBandBlockSize() * m_layout.bands;

  // Split indexes the banks by input channel and AddBand by output channel, so the larger count is
  // needed. At least one bank is made because designs and responses are read from bank 0.
  const int channels = std::max({m_inputs, m_outputs, 1});
  for (int c = 0; c < channels; ++c)
    m_banks.push_back(std::make_unique<CCrossoverFiltersBank>(m_layout.bankBands, m_layout.defaultOrder));
  for (std::vector<float>& order : m_angles)
    order.assign(static_cast<size_t>(m_layout.bands), 0.0f);

  const int bandOutputs = first.GetOutputParamsValues().GetCount();
  const int bandStrings = std::as_const(first).GetOutputStringsInfo().GetCount();
  m_outputValues = CParamsValues(bandOutputs * m_layout.bands);
  m_outputStrings.GetStrings().SetCount(bandStrings * m_layout.bands, false);
  m_remainder.GetVector().SetCount(m_inputs, false);
  m_band.GetVector().SetCount(m_inputs, false);
  m_bandOutput.GetVector().SetCount(m_outputs, false);
  m_bandVariations.SetOrdersCount(kMaxRampOrders);
  m_bandVariations.SetParamsCount(m_bandParams);

  // On a new filter the sample rate is still 0, so this sets switches, band count and orders but
  // designs nothing. On a copy the rate is known and the crossovers are designed here.
  if (m_values.GetCount() >= m_paramsCount)
    ApplyParams(m_values);
  m_responses.Rebuild(*m_banks[0], m_sampleRate);
  // Stays set although the responses were just built, so the first UpdateOutputs builds them again
  // and a derived filter sees its curves as changed.
  m_curvesNeedRebuild = true;
  for (int i = 0; i < m_layout.bands; ++i) {
    IFilter& band = GetBandFilter(i);
    for (int k = 0; k < bandOutputs; ++k)
      m_outputValues.SetValue(i * bandOutputs + k, band.GetOutputParamsValues().GetValue(k));
    for (int k = 0; k < bandStrings; ++k)
      m_outputStrings.SetValue(i * bandStrings + k, band.GetOutputStrings().GetValue(k));
  }
}

// --- IFilter ---

const IConstProductInfo& CMultibandFilterBase::GetProductInfo() const { return GetBandFilter(0).GetProductInfo(); }

const IProcessInfo& CMultibandFilterBase::GetProcessInfo() const { return GetBandFilter(0).GetProcessInfo(); }

IOutputDataSync* CMultibandFilterBase::GetOutputDataSync() { return GetBandFilter(0).GetOutputDataSync(); }

int CMultibandFilterBase::GetLatency() const {
  int latency = 0;
  for (int i = 0; i < m_layout.bands; ++i)
    latency = std::max(latency, GetBandFilter(i).GetLatency());
  return latency;
}

int CMultibandFilterBase::GetTailLength() const {
  int tail = 0;
  for (int i = 0; i < m_layout.bands; ++i)
    tail = std::max(tail, GetBandFilter(i).GetTailLength());
  return tail;
}

// The static is shared by all instances and handed out by non-const reference, so it has to stay
// empty.
IDirtyFlags& CMultibandFilterBase::GetOutputCurvesDirty() {
  static CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> empty;
  return empty;
}

IDirtyFlags& CMultibandFilterBase::GetOutputSurfacesDirty() {
  static CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> empty;
  return empty;
}

const ILegacyPresets& CMultibandFilterBase::GetLegacyPresets() const {
  static const CLegacyPresets empty(nullptr, 0);
  return empty;
}

// Before AttachBands has made the banks the answer is 1, which keeps the clamp in ApplyParams
// valid.
int CMultibandFilterBase::GetMaxActiveBands() const {
  return std::min(m_layout.bands, m_banks.empty() ? 1 : m_banks[0]->GetMaxBands());
}

// The new rate and angle factor have to be stored before parameters are applied at the end,
// because the designs use both. resetParams is passed by reference to each band filter, so its
// value is read only after they have all been set up.
void CMultibandFilterBase::Setup(double sampleRate, bool& resetParams) {
  m_sampleRate = sampleRate > 0.0 ? sampleRate : 0.0;
  // Turns Hz into radians per sample: at 48000 Hz, 1000 Hz becomes about 0.131. Without a valid
  // rate the factor is 0 and all angles are 0 too.
  m_angleFactor = m_sampleRate > 0.0 ? static_cast<float>(2.0 * std::numbers::pi / m_sampleRate) : 0.0f;
  // A ProcessSilence call right after Setup then takes the short path, as no earlier signal is
  // left to ring out.
  m_processingActive = false;
  for (int i = 0; i < m_layout.bands; ++i) {
    GetBandFilter(i).Setup(sampleRate, resetParams);
    CFilterBypassManager& bypass = *m_bypass[static_cast<size_t>(i)];
    bypass.Setup(m_sampleRate);
    bypass.SetFadeTime(kFadeMilliseconds);
    CCrossFader& mute = m_muteFaders[static_cast<size_t>(i)];
    mute.Setup(m_sampleRate);
    mute.UpdateStep();
  }
  m_bandParams = GetBandFilter(0).GetInputParamsInfo().GetCount();
  for (auto& bank : m_banks)
    bank->Reset();
  if (resetParams) {
    CParamsValues defaults(m_inputParamsInfo.GetCount());
    for (int i = 0; i < defaults.GetCount(); ++i)
      defaults.SetValue(i, m_inputParamsInfo.GetAt(i)->GetDefault());
    // A reset goes through SetParams so that the band filters receive their defaults as well.
    SetParams(defaults);
  } else if (m_values.GetCount() >= m_paramsCount) {
    // The values are unchanged, but angles in radians per sample depend on the rate, so the
    // crossovers are designed anew. The band filters are not given their parameters again here.
    ApplyParams(m_values);
  }
}

void CMultibandFilterBase::FreeBuffers() {
  // Going through a count of 0 discards the streams; restoring the count afterwards keeps the
  // channel indices used by Remainder and Band valid.
  for (CStreams* streams : {&m_remainder, &m_band, &m_bandOutput}) {
    const int count = streams->GetCount();
    streams->GetVector().SetCount(0, true);
    streams->GetVector().SetCount(count, false);
  }
  // Makes the next non-empty block reserve the bypass managers' scratch again.
  m_reservedSamples = 0;
  for (int i = 0; i < m_layout.bands; ++i)
    GetBandFilter(i).FreeBuffers();
}

// With P = 3 a block is 8 long, so band 2 gets the window from 20 to 22, both ends included.
// Process uses ApplyParams instead when it has variations, because there the band filters receive
// their parameters with the band's own variations.
void CMultibandFilterBase::SetParams(const IConstParamsValues& values) {
  if (!Modules::HasValues(values, m_paramsCount))
    return;
  const int block = GetBandBlockSize();
  for (int i = 0; i < m_layout.bands; ++i) {
    const int first = block * i + kBandFilterParams;
    const CConstParamsValuesDeMux window(first, first + m_bandParams - 1, values);
    GetBandFilter(i).SetParams(window);
  }
  ApplyParams(values);
}

// The caller must have checked that the vector holds m_paramsCount values. Passing m_values itself
// is allowed and reapplies what is held.
void CMultibandFilterBase::ApplyParams(const IConstParamsValues& values) {
  if (&values != &m_values)
    for (int i = 0; i < m_paramsCount; ++i)
      m_values.SetValue(i, values.GetValue(i));

  const int block = GetBandBlockSize();
  bool anySolo = false;
  for (int i = 0; i < m_layout.bands && !anySolo; ++i)
    anySolo = IsOn(values.GetValue(block * i + kSolo));
  // Mute wins over solo. With band 1 of 3 soloed, bands 0 and 2 are silenced; if band 1 is also
  // muted, all three are. A silenced band is bypassed too, so its filter stops processing while
  // the mute fader takes its output to silence.
  for (int i = 0; i < m_layout.bands; ++i) {
    const bool soloedAway = anySolo && !IsOn(values.GetValue(block * i + kSolo));
    const bool silenced = IsOn(values.GetValue(block * i + kMute)) || soloedAway;
    m_bypass[static_cast<size_t>(i)]->SetBypass(IsOn(values.GetValue(block * i + kBypass)) || silenced);
    m_muteFaders[static_cast<size_t>(i)].SetState(silenced);
  }
  // Only order 0, the angle itself, is set here; LoadRamp supplies the per-sample changes when a
  // block carries variations.
  for (int k = 0; k + 1 < m_layout.bands; ++k)
    m_angles[0][static_cast<size_t>(k)] = values.GetValue(FrequencyIndex(k)) * m_angleFactor;

  // trunc, NaN giving 0; then within what the banks can split into.
  m_activeBands = std::clamp(SaturatedInt(values.GetValue(kCountOrOrder)), 1, GetMaxActiveBands());
  // Keeps the banks in step with m_activeBands, since AddBand asks bank 0 how many all-passes are
  // active.
  for (auto& bank : m_banks)
    bank->SetActiveBands(m_activeBands);
  // Crossover k finds its order at the start of block k + 1 and its frequency at the end of block
  // k: with P = 3, crossover 1 reads indices 16 and 15. Adding 0.5 before truncating rounds, so
  // 2.4 gives 2 and 3.6 gives 4.
  for (int k = 0; k + 1 < m_activeBands; ++k) {
    // Rounded to the nearest integer; each cascade keeps it to its sections.
    const int order = SaturatedInt(static_cast<double>(values.GetValue(block * (k + 1) + kCountOrOrder)) + 0.5);
    // All-pass k - 1 compensates the lower bands for crossover k, so it needs the same order.
    // Crossover 0 has no bands below it to compensate and gets none.
    for (auto& bank : m_banks) {
      bank->GetCrossover(k).SetOrder(order);
      if (k > 0)
        bank->GetAllPass(k - 1).SetOrder(order);
    }
    // Designed after the orders are set on every channel, because the coefficients depend on them.
    // The compensation all-pass then copies the crossover's own all-pass instead of being designed
    // a second time.
    DesignCrossover(k);
    if (k > 0)
      for (auto& bank : m_banks)
        bank->GetAllPass(k - 1).CopyCoefficients(bank->GetCrossover(k).allPass);
  }
  m_curvesNeedRebuild = true;
}

// The clamping applies to the result only; m_angles keeps the unclamped angle, so a ramp that
// leaves the allowed range continues from its true position.
double CMultibandFilterBase::DesignAngle(int crossover) const {
  return Modules::ClampedDesignAngle(m_angles[0][static_cast<size_t>(crossover)],
                                     m_sampleRate > 0.0 ? 1.0 / m_sampleRate : 0.0);
}

// Only channel 0 computes a design and the others copy it, which relies on ApplyParams having
// given all channels the same order.
void CMultibandFilterBase::DesignCrossover(int crossover) {
  if (m_sampleRate <= 0.0)
    return;
  CCrossover& first = m_banks[0]->GetCrossover(crossover);
  first.Design(DesignAngle(crossover));
  for (size_t c = 1; c < m_banks.size(); ++c)
    m_banks[c]->GetCrossover(crossover).CopyCoefficients(first);
}

// All-pass j belongs to crossover j + 1, so all-pass 0 follows the angle of crossover 1.
void CMultibandFilterBase::DesignAllPass(int allPass) {
  if (m_sampleRate <= 0.0)
    return;
  CButterworthCascade& first = m_banks[0]->GetAllPass(allPass);
  first.DesignAllPass(DesignAngle(allPass + 1));
  for (size_t c = 1; c < m_banks.size(); ++c)
    m_banks[c]->GetAllPass(allPass).CopyCoefficients(first);
}

// Only the order 0 vector has to be complete; ValueAt covers shorter vectors of the higher orders.
const IParamsVariations* CMultibandFilterBase::UsableVariations(const IParamsVariations* variations) const {
  if (!variations || variations->GetCount() < 1 || !Modules::HasValues(variations->GetVariation(0), m_paramsCount))
    return nullptr;
  return variations;
}

bool CMultibandFilterBase::CanProcess(const CProcessData& data) const {
  return m_sampleRate > 0.0 && data.inputs && data.outputs && data.inputs->GetCount() >= m_inputs &&
         data.outputs->GetCount() >= m_outputs;
}

// With one input and two outputs, output 0 gets the input and output 1 gets silence. Null output
// streams beyond the inputs are skipped.
void CMultibandFilterBase::PassThrough(const CProcessData& data) const {
  if (!data.outputs)
    return;
  const int samples = std::max(data.samplesCount, 0);
  const int inputs = data.inputs ? data.inputs->GetCount() : 0;
  if (data.inputs)
    CopyAudioStreams(*data.inputs, *data.outputs, samples);
  const CEmptyStreams silence(data.outputs->GetCount(), samples);
  for (int c = inputs; c < data.outputs->GetCount(); ++c)
    if (IAudioStream* output = data.outputs->GetAt(c))
      CopyAudioStream(*silence.GetAt(c), *output, samples);
}

void CMultibandFilterBase::PrepareStreams(int samplesCount) {
  for (CStreams* streams : {&m_remainder, &m_band, &m_bandOutput})
    for (int c = 0; c < streams->GetCount(); ++c)
      streams->GetVector()[c].SetSamplesCount(samplesCount);
  // Runs only when a block is longer than any since the last FreeBuffers, so blocks of a settled
  // length do not reserve again.
  if (samplesCount > m_reservedSamples) {
    // Bypass fades need scratch for the band outputs: reserved before a fade can start.
    for (int i = 0; i < m_layout.bands; ++i)
      m_bypass[static_cast<size_t>(i)]->ReserveScratch(GetBandFilter(i), samplesCount);
    m_reservedSamples = samplesCount;
  }
}

void CMultibandFilterBase::Process(const CProcessData& data) {
  if (!CanProcess(data)) {
    // Parameters are taken over even when the block cannot be processed. SetParams is used because
    // the band filters will not see these variations through RunBands.
    if (const IParamsVariations* variations = UsableVariations(data.variations))
      SetParams(variations->GetVariation(0));
    PassThrough(data);
    return;
  }
  m_processingActive = true;
  const int samples = std::max(data.samplesCount, 0);
  const IParamsVariations* variations = UsableVariations(data.variations);
  if (variations)
    ApplyParams(variations->GetVariation(0));
  PrepareStreams(samples);
  // All inputs are copied before RunBands writes any output, so an output may share its buffer
  // with an input. A null input counts as silence.
  for (int c = 0; c < m_inputs; ++c) {
    if (const IAudioStream* input = data.inputs->GetAt(c))
      CopyAudioStream(*input, m_remainder.GetVector()[c], samples);
    else
      ClearAudioStream(m_remainder.GetVector()[c]);
  }
  RunBands(*data.outputs, samples, variations, data.forwarded, false);
}

// Returns whether anything still sounds. After a processed block the full pipeline keeps running
// on silence until no band sounds; from then on the short path below is taken.
bool CMultibandFilterBase::ProcessSilence(const CProcessData& data) {
  const IParamsVariations* variations = UsableVariations(data.variations);
  if (variations)
    ApplyParams(variations->GetVariation(0));
  const int samples = std::max(data.samplesCount, 0);
  if (m_sampleRate <= 0.0 || !data.outputs || data.outputs->GetCount() < m_outputs) {
    if (data.outputs)
      ClearAudioStreams(*data.outputs);
    return false;
  }
  PrepareStreams(samples);
  if (m_processingActive) {
    ClearAudioStreams(m_remainder);
    m_processingActive = RunBands(*data.outputs, samples, variations, data.forwarded, true);
    return m_processingActive;
  }
  // Everything has died away, so the crossovers are left out. The band filters still get their
  // silence processing and variations, but their output goes to scratch and is dropped.
  for (int i = 0; i < m_layout.bands; ++i) {
    CProcessData band;
    band.outputs = &m_bandOutput;
    band.samplesCount = samples;
    band.variations = BandVariations(i, variations);
    band.forwarded = data.forwarded;
    m_bypass[static_cast<size_t>(i)]->ProcessSilence(band, GetBandFilter(i));
  }
  ClearAudioStreams(*data.outputs);
  return false;
}

// The result points to one shared member that the next call overwrites, so it must be used before
// moving on to another band.
const IParamsVariations* CMultibandFilterBase::BandVariations(int band, const IParamsVariations* variations) {
  if (!variations)
    return nullptr;
  m_bandVariations.SetFromRange(*variations, GetBandBlockSize() * band + kBandFilterParams, m_bandParams);
  m_bandVariations.Compact();
  return &m_bandVariations;
}

// With 3 active bands, Split(0) takes band 0 out of the remainder, Split(1) takes band 1, and band
// 2 is whatever remains.
bool CMultibandFilterBase::RunBands(IAudioStreams& outputs, int samplesCount, const IParamsVariations* variations,
                                    void* forwarded, bool silent) {
  const CEmptyStreams silence(m_outputs, samplesCount);
  bool sounding = false;
  for (int i = 0; i < m_activeBands; ++i) {
    if (i < m_activeBands - 1)
      Split(i, samplesCount, variations);
    else
      CopyAudioStreams(m_remainder, m_band, samplesCount);

    CProcessData band;
    band.inputs = &m_band;
    band.outputs = &m_bandOutput;
    band.samplesCount = samplesCount;
    band.variations = BandVariations(i, variations);
    band.forwarded = forwarded;
    CFilterBypassManager& bypass = *m_bypass[static_cast<size_t>(i)];
    // Silent input is not enough: the crossovers can still ring, so the split band itself is
    // checked before its filter is treated as idle.
    if (silent && AreAudioStreamsSilent(m_band)) {
      // The call stands before the || so that it runs for each silent band even when an earlier
      // band already sounds.
      sounding = bypass.ProcessSilence(band, GetBandFilter(i)) || sounding;
    } else {
      bypass.Process(band, GetBandFilter(i));
      sounding = true;
    }
    // Towards silence while muting, back while unmuting; cleared while muted.
    m_muteFaders[static_cast<size_t>(i)].Process(m_bandOutput, silence, m_bandOutput, samplesCount);
    AddBand(i, outputs, samplesCount, variations);
  }
  return sounding;
}

// Returns the number of orders up to the last one that is not 0: a start angle alone gives 1, a
// start with a slope 2, and a start with zero slope but some curvature 3. Orders above that number
// may hold stale values, which StepRamp does not read.
int CMultibandFilterBase::LoadRamp(int crossover, const IParamsVariations* variations) {
  if (!variations)
    return 0;
  const int orders = std::min(variations->GetCount(), kMaxRampOrders);
  const int index = FrequencyIndex(crossover);
  int ramping = 0;
  for (int o = 0; o < orders; ++o) {
    float& angle = m_angles[o][static_cast<size_t>(crossover)];
    angle = ValueAt(variations->GetVariation(o), index) * m_angleFactor;
    if (angle != 0.0f)
      ramping = o + 1;
  }
  return ramping;
}

// Works from the highest order down, so each order adds the already advanced one above it. From
// 100, 2, 1 the first step gives 103, 3, 1 and the second 107, 4, 1.
void CMultibandFilterBase::StepRamp(int crossover, int orders) {
  const size_t k = static_cast<size_t>(crossover);
  for (int o = orders - 2; o >= 0; --o)
    m_angles[o][k] += m_angles[o + 1][k];
}

void CMultibandFilterBase::Split(int crossover, int samplesCount, const IParamsVariations* variations) {
  const int ramping = LoadRamp(crossover, variations);
  if (ramping < 2) {
    // Fixed coefficients: one channel at a time.
    // Fixed coefficients: whole blocks, two channels at a time.
    int c = 0;
    // With 5 inputs this handles channels 0-1 and 2-3 and leaves c at 4 for the single split
    // below. The remainder is both source and destination.
    for (; c + 1 < m_inputs; c += 2)
      Crossover(c, crossover).SplitBlockPair(Crossover(c + 1, crossover), Remainder(c), Band(c), Remainder(c + 1),
                                             Band(c + 1), samplesCount);
    if (c < m_inputs)
      Crossover(c, crossover).SplitBlock(Remainder(c), Band(c), samplesCount);
    return;
  }
  // Samples form the outer loop because the coefficients change along the block and all channels
  // must use the same ones for a given sample. Samples 0 and 1 use the design from ApplyParams, 2
  // and 3 the angle after two steps, and so on.
  for (int s = 0; s < samplesCount; ++s) {
    for (int c = 0; c < m_inputs; ++c) {
      float& remainder = Remainder(c)[s];
      Crossover(c, crossover).Split(remainder, Band(c)[s], remainder);
    }
    StepRamp(crossover, ramping);
    if (s & 1)
      DesignCrossover(crossover);
  }
}

void CMultibandFilterBase::AddBand(int band, IAudioStreams& outputs, int samplesCount,
                                   const IParamsVariations* variations) {
  // Band 0 starts the sum. Band i > 0 joins the sum of the bands below it,
  // which first passes the all-pass of crossover i (compensation all-pass
  // i - 1) when that crossover splits higher bands, so that every band has
  // gone through the same all-passes.
  const int allPass = band - 1;
  const bool compensate = band > 0 && allPass < m_banks[0]->GetActiveAllPasses();
  // Split has already stepped this crossover's angles to the end of the block; loading the ramp
  // again rewinds them to its start.
  const int ramping = compensate ? LoadRamp(band, variations) : 0;
  if (compensate && ramping > 1) {
    // The all-pass follows the crossover's frequency ramp sample by sample,
    // as the split did.
    for (int s = 0; s < samplesCount; ++s) {
      for (int c = 0; c < m_outputs; ++c) {
        if (float* out = OutputBuffer(outputs, c)) {
          float& sample = out[s * outputs.GetAt(c)->GetStride()];
          // The old sum goes through the all-pass first and the band is added afterwards, since
          // the band has already been through this crossover.
          sample = Flushed(AllPass(c, allPass).Process(sample) + m_bandOutput.GetVector()[c].GetBuffer()[s]);
        }
      }
      StepRamp(band, ramping);
      if (s & 1)
        DesignAllPass(allPass);
    }
    // The band was added inside the loop, so falling through would add it twice.
    return;
  }
  if (compensate) {
    // The sum through the all-pass, two channels at a time, then the band.
    int c = 0;
    // Source and destination are the same buffer, so the sum is compensated in place. A pair needs
    // both buffers; otherwise each channel is tried alone and CompensateOne skips the one without
    // a buffer.
    for (; c + 1 < m_outputs; c += 2) {
      float* out = OutputBuffer(outputs, c);
      float* next = OutputBuffer(outputs, c + 1);
      if (out && next) {
        const CStream first{out, outputs.GetAt(c)->GetStride(), out, outputs.GetAt(c)->GetStride()};
        const CStream second{next, outputs.GetAt(c + 1)->GetStride(), next, outputs.GetAt(c + 1)->GetStride()};
        AllPass(c, allPass).ProcessBlockPair(AllPass(c + 1, allPass), first, second, samplesCount);
      } else {
        CompensateOne(outputs, c, allPass, samplesCount);
        CompensateOne(outputs, c + 1, allPass, samplesCount);
      }
    }
    if (c < m_outputs)
      CompensateOne(outputs, c, allPass, samplesCount);
  }
  for (int c = 0; c < m_outputs; ++c) {
    float* out = OutputBuffer(outputs, c);
    if (!out)
      continue;
    const int stride = outputs.GetAt(c)->GetStride();
    const float* in = m_bandOutput.GetVector()[c].GetBuffer();
    // Band 0 overwrites the output instead of adding to it, so earlier buffer contents do not
    // matter and RunBands need not clear the outputs first.
    if (band == 0) {
      for (int s = 0; s < samplesCount; ++s)
        out[s * stride] = Flushed(in[s]);
    } else {
      for (int s = 0; s < samplesCount; ++s)
        out[s * stride] = Flushed(out[s * stride] + in[s]);
    }
  }
}

void CMultibandFilterBase::CompensateOne(IAudioStreams& outputs, int channel, int allPass, int samplesCount) {
  if (float* out = OutputBuffer(outputs, channel)) {
    const int stride = outputs.GetAt(channel)->GetStride();
    AllPass(channel, allPass).ProcessBlock(CStream{out, stride, out, stride}, samplesCount);
  }
}

// Null stands for a channel without a stream or buffer, and the callers skip it.
float* CMultibandFilterBase::OutputBuffer(IAudioStreams& outputs, int channel) {
  IAudioStream* output = outputs.GetAt(channel);
  return output ? output->GetBuffer() : nullptr;
}

void CMultibandFilterBase::UpdateOutputs() {
  // The flag is cleared here, so a derived filter that depends on IsCurvesRebuildNeeded must read
  // it before calling this method. Bank 0 can stand for every channel because they share their
  // coefficients.
  if (m_curvesNeedRebuild) {
    m_responses.Rebuild(*m_banks[0], m_sampleRate);
    m_curvesNeedRebuild = false;
  }
  // AttachBands sized both collections as per-band count times bands, so dividing gives the
  // per-band count back.
  const int bandOutputs = m_layout.bands > 0 ? m_outputValues.GetCount() / m_layout.bands : 0;
  const int bandStrings = m_layout.bands > 0 ? m_outputStrings.GetCount() / m_layout.bands : 0;
  for (int i = 0; i < m_layout.bands; ++i) {
    IFilter& band = GetBandFilter(i);
    // Each band filter must refresh its outputs before they are copied, otherwise the values of
    // the previous refresh would be published.
    band.UpdateOutputs();
    for (int k = 0; k < bandOutputs; ++k)
      m_outputValues.SetValue(i * bandOutputs + k, band.GetOutputParamsValues().GetValue(k));
    for (int k = 0; k < bandStrings; ++k)
      m_outputStrings.GetStrings()[i * bandStrings + k].Assign(band.GetOutputStrings().GetValue(k), false);
  }
}

} // namespace Orrin::Audio::DSP
