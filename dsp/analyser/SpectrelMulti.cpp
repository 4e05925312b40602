/*
 * Analyses two input streams with one spectrum analyser each and offers their instant, peak and
 * average curves, together with the mean and the maximum of the two channels. ApplyParams sets the
 * stereo mode and configures the analysers, OnProcess feeds them samples (each channel as it is,
 * or mixed to mid and side), and OnUpdateOutputData computes the curves and flags the changed
 * ones. BindOutputCurves ties the outputs to the curves inside this object's own analysers, so
 * each constructor has to call it. The two description tables, the EParam values and the indices
 * used in the binding share one order and must change together.
 */
#include "dsp/analyser/SpectrelMulti.h"

#include <algorithm>
#include <numbers>

#include "datamodel/PluginProductInfo.h"
#include "dsp/AnalysisBins.h"

namespace PluginsFilters {

namespace Objects = Orrin::DataModel::Objects;
namespace Filters = Orrin::Audio::DSP::Filters;
using Orrin::Audio::DSP::IConstParamsValues;

// The analysis parameters come first, in their shared order.
static_assert(CSpectrelMulti::kRelThreshold + 1 == Filters::kAnalysisParamsCount);

namespace {

// Slope in dB per octave to the analyser's tilt exponent.
constexpr float kSlopeToExponent = static_cast<float>(std::numbers::ln10 / (std::numbers::ln2 * 10.0));

const Objects::CParamInfo* GetParamsInfo() {
  const Objects::CParamInfo* analysis = Filters::GetAnalysisParamsInfo();
  // An entry's position is its EParam index, by which ApplyParams and ApplyToAnalyzer read the
  // values. The seven shared descriptions therefore fill places 0 to 6, and "Slope" lands on
  // kSlope = 7.
  static const Objects::CParamInfo params[CSpectrelMulti::kParamsCount] = {
      analysis[0],
      analysis[1],
      analysis[2],
      analysis[3],
      analysis[4],
      analysis[5],
      analysis[6],
      Filters::WholeNumberParamInfo("Slope", -10.0f, 10.0f, 0.0f, "dB/oct"),
      Filters::WholeNumberParamInfo("Offset", -40.0f, 40.0f, 0.0f, "dB"),
      Objects::CParamInfo("Reset Peak", 0.0f, Objects::kParamTypeTrigger, 1.0f, 0.0f, "", ""),
      Objects::CParamInfo("Reset Average", 0.0f, Objects::kParamTypeTrigger, 1.0f, 0.0f, "", ""),
      Objects::CParamInfo("Stereo Mode", 0.0f, Objects::kParamTypeInteger, 2.0f, 0.0f, "", "",
                          new Objects::CEnumToText("Stereo;Mono;Mid-Side", 0)),
  };
  return params;
}

const Objects::CCurveInfo* GetCurvesInfo() {
  const Objects::CParamInfo& x = Filters::GetSpectrumFrequencyAxis();
  const Objects::CParamInfo& y = Filters::GetSpectrumGainAxis();
  // Positions match the indices BindOutputCurves fills; moving an entry here alone would put its
  // name on another spectrum.
  static const Objects::CCurveInfo curves[CSpectrelMulti::kCurvesCount] = {
      Objects::CCurveInfo("Instant Spectrum(1)", x, y),   Objects::CCurveInfo("Max Spectrum(1)", x, y),
      Objects::CCurveInfo("Average Spectrum(1)", x, y),   Objects::CCurveInfo("Instant Spectrum(2)", x, y),
      Objects::CCurveInfo("Max Spectrum(2)", x, y),       Objects::CCurveInfo("Average Spectrum(2)", x, y),
      Objects::CCurveInfo("Instant Spectrum(Avg)", x, y), Objects::CCurveInfo("Max Spectrum(Avg))", x, y),
      Objects::CCurveInfo("Average Spectrum(Avg)", x, y), Objects::CCurveInfo("Instant Spectrum(Max)", x, y),
      Objects::CCurveInfo("Max Spectrum(Max)", x, y),     Objects::CCurveInfo("Average Spectrum(Max)", x, y),
  };
  return curves;
}

} // namespace

CSpectrelMulti::CSpectrelMulti() : m_curves(kCurvesCount), m_curvesDirty(kCurvesCount) {
  SetInputParamsInfo(Orrin::CoreUtilities::TCollection<Objects::CParamInfo, Objects::IConstParamInfo>(
      kParamsCount, GetParamsInfo()));
  SetOutputCurvesInfo(Orrin::CoreUtilities::TCollection<Objects::CCurveInfo, Objects::IConstCurveInfo>(
      kCurvesCount, GetCurvesInfo()));
  ResetParamValues();
  BindOutputCurves();
}

// The button states come along so that the copy's first ApplyParams with unchanged values sees no
// press and resets nothing.
CSpectrelMulti::CSpectrelMulti(const CSpectrelMulti& other)
    : IFilter(), CBaseSpectrumAnalyzer(other), m_curves(kCurvesCount), m_curvesDirty(),
      m_resetAverageState(other.m_resetAverageState), m_resetPeakState(other.m_resetPeakState),
      m_stereoMode(other.m_stereoMode) {
  m_curvesDirty.CopyFrom(other.m_curvesDirty);
  // The other's curves refer to its own analysers, so they are bound anew here instead of copied;
  // otherwise the copy would show the other's spectra and depend on its lifetime.
  BindOutputCurves();
}

const Orrin::Audio::DSP::IConstProductInfo& CSpectrelMulti::GetProductInfo() const {
  static const Objects::CProductInfo info("Spectrel Vivez", "1.0",
                                          Objects::GetPluginProductInfo().GetCopyright(),
                                          "Vivez-Track Spectrum Analyzer");
  return info;
}

const Orrin::Audio::DSP::IProcessInfo& CSpectrelMulti::GetProcessInfo() const {
  static const Orrin::Audio::DSP::CInputInfo inputs[2] = {Orrin::Audio::DSP::CInputInfo("Left"),
                                                          Orrin::Audio::DSP::CInputInfo("Right")};
  static const Orrin::Audio::DSP::CProcessInfo info(2, 0, inputs);
  return info;
}

void CSpectrelMulti::BindOutputCurves() {
  const Orrin::Math::IFunction* channel1[3] = {&m_analyzer1.GetInstantCurve(), &m_analyzer1.GetPeakCurve(),
                                               &m_analyzer1.GetAverageCurve()};
  const Orrin::Math::IFunction* channel2[3] = {&m_analyzer2.GetInstantCurve(), &m_analyzer2.GetPeakCurve(),
                                               &m_analyzer2.GetAverageCurve()};
  const Orrin::Math::IBinaryFunction& average = Orrin::Math::SharedAverage();
  const Orrin::Math::IBinaryFunction& max =
      Orrin::Math::TBinaryFunction<&Orrin::Math::FunctionsLibrary::Max>::GetInstance();
  // One pass binds one kind of spectrum in all four groups. For i = 1 (peak), curves 1 and 4 are
  // the channels' own, curve 7 is their mean through m_combinations[1] and curve 10 their maximum
  // through m_combinations[4].
  for (int i = 0; i < 3; ++i) {
    m_curves.SetValue(i, *channel1[i]);
    m_curves.SetValue(3 + i, *channel2[i]);
    m_combinations[i].SetFunctions(channel1[i], channel2[i], &average);
    m_combinations[3 + i].SetFunctions(channel1[i], channel2[i], &max);
    m_curves.SetValue(6 + i, m_combinations[i]);
    m_curves.SetValue(9 + i, m_combinations[3 + i]);
  }
  for (CFFTAnalyzer* analyser : {&m_analyzer1, &m_analyzer2}) {
    analyser->SetStartFraction(0.0f);
    // ApplyToAnalyzer reads this floor back when Abs Threshold stands at its minimum.
    analyser->SetFloor(Orrin::Audio::DSP::Algorithm::kSpectrumFloor);
    // Storage kept when the frame count falls, so that changing the speed
    // back and forth allocates nothing.
    analyser->SetFreeExtra(false);
  }
}

namespace {

// The transform size of a precision.
int FFTSizeOfPrecision(float precision) { return 1 << (static_cast<int>(precision) + 4); }

} // namespace

void CSpectrelMulti::ReserveAnalyzers() {
  // Sized for the highest precision the parameter allows: 10 gives 1 << 14 = 16384 points, the
  // largest transform ApplyToAnalyzer can ask for within the range.
  const int largest = FFTSizeOfPrecision(GetInputParamsInfo().GetAt(kPrecision)->GetMax());
  ReserveAnalyzer(m_analyzer1, largest);
  ReserveAnalyzer(m_analyzer2, largest);
}

void CSpectrelMulti::ApplyToAnalyzer(CFFTAnalyzer& analyser, const IConstParamsValues& values) const {
  SetupAnalyzer(analyser, values, FFTSizeOfPrecision(values.GetValue(kPrecision)));
  // The lowest Abs Threshold means none: the threshold falls to the floor.
  const float absolute = values.GetValue(kAbsThreshold);
  // The comparison is exact: -120 selects the floor, while -119 is already a real threshold of
  // -119 dB.
  const float level =
      absolute == GetInputParamsInfo().GetAt(kAbsThreshold)->GetMin() ? analyser.GetFloor() : absolute;
  analyser.SetAbsoluteThreshold(Filters::PowerFromdB(level));
  // The factor is about 0.332, so 3 dB per octave becomes about 0.997: 2 to that power is 10^0.3,
  // the power ratio of 3 dB.
  analyser.SetSlope(values.GetValue(kSlope) * kSlopeToExponent);
  analyser.SetOffset(Filters::PowerFromdB(values.GetValue(kOffset)));
}

void CSpectrelMulti::ApplyParams(const IConstParamsValues& values) {
  // Adding 0.5 before the cast rounds to the nearest mode: 1.6 gives 2, 1.4 gives 1. The mode is
  // set first because the branch below depends on it.
  m_stereoMode = static_cast<int>(values.GetValue(kStereoMode) + 0.5f);
  ApplyToAnalyzer(m_analyzer1, values);
  // OnProcess feeds nothing to the second analyser in mono, so it is emptied instead of keeping
  // the spectrum of an earlier mode. Leaving mono is itself a parameter change, which brings its
  // settings up to date here.
  if (m_stereoMode == kMono)
    m_analyzer2.Reset();
  else
    ApplyToAnalyzer(m_analyzer2, values);

  const bool resetPeak = values.GetValue(kResetPeak) > 0.5f;
  // All values arrive at every change, so the last state is remembered; otherwise a button left on
  // would reset the peaks whenever another parameter moved. The states 0, 1, 1, 0 reset twice, at
  // the second and the fourth.
  if (resetPeak != m_resetPeakState) {
    m_resetPeakState = resetPeak;
    m_analyzer1.ResetPeak();
    m_analyzer2.ResetPeak();
  }
  const bool resetAverage = values.GetValue(kResetAverage) > 0.5f;
  if (resetAverage != m_resetAverageState) {
    m_resetAverageState = resetAverage;
    m_analyzer1.ResetAverage();
    m_analyzer2.ResetAverage();
  }
}

void CSpectrelMulti::OnProcess(const Orrin::Audio::DSP::IConstAudioStreams& inputs,
                               Orrin::Audio::DSP::IAudioStreams&, int samplesCount,
                               const Orrin::Audio::DSP::IParamsVariations* variations) {
  if (inputs.GetCount() < 2)
    return;
  // Only order 0, the block's starting values, is used, and it holds for the whole block. It is
  // applied before the switch, so a new stereo mode already governs these samples.
  if (variations && variations->GetCount() > 0)
    SetParams(variations->GetVariation(0));
  const Filters::CStreamReader left(inputs.GetAt(0), samplesCount);
  const Filters::CStreamReader right(inputs.GetAt(1), samplesCount);
  // The shorter stream sets the length, so that both channels can be read at every index.
  const int count = std::min(left.count, right.count);
  switch (m_stereoMode) {
  case kStereo:
    Filters::FeedAnalyzer(m_analyzer1, left, count);
    FeedAnalyzer(m_analyzer2, right, count);
    break;
  case kMono:
  case kMidSide: {
    constexpr int kChunk = Filters::CStreamReader::kChunkSamples;
    float leftChunk[kChunk], rightChunk[kChunk], mid[kChunk], side[kChunk];
    // Mixing goes through fixed buffers on the stack, one chunk at a time; the last chunk may be
    // shorter, which is why n and not kChunk is passed on.
    for (int first = 0; first < count; first += kChunk) {
      const int n = std::min(count - first, kChunk);
      // The samples are read through the returned pointer, not through the buffer handed in.
      const float* l = left.Read(first, n, leftChunk);
      const float* r = right.Read(first, n, rightChunk);
      // Halving keeps the mix within the range of its inputs: 0.8 and 0.8 give mid 0.8 and side 0,
      // while 1 and -1 give mid 0 and side -1.
      for (int i = 0; i < n; ++i)
        mid[i] = (l[i] + r[i]) * 0.5f;
      m_analyzer1.AnalyzeSamples(mid, n);
      if (m_stereoMode == kMidSide) {
        for (int i = 0; i < n; ++i)
          side[i] = (r[i] - l[i]) * 0.5f;
        m_analyzer2.AnalyzeSamples(side, n);
      }
    }
    break;
  }
  default:
    break;
  }
}

void CSpectrelMulti::OnUpdateOutputData() {
  // Both results are stored before they are tested, so that a change in channel 1 cannot skip the
  // computation of channel 2.
  const bool changed1 = m_analyzer1.ComputeSpectrumCurve();
  const bool changed2 = m_analyzer2.ComputeSpectrumCurve();
  Orrin::Core::TDynamicVector<Orrin::Core::CDirty>& flags = m_curvesDirty.GetVector();
  for (int i = 0; i < 3; ++i) {
    if (changed1)
      flags[i].SetDirty();
    if (changed2)
      flags[3 + i].SetDirty();
  }
  // The combined curves depend on both channels, so either one makes them dirty. If only channel 1
  // changed, curves 0 to 2 and 6 to 11 are flagged, and 3 to 5 keep their flags.
  if (changed1 || changed2) {
    for (int i = 6; i < kCurvesCount; ++i)
      flags[i].SetDirty();
  }
}

// Mode and button states stay as they are, so the next ApplyParams does not take the reset for a
// press.
void CSpectrelMulti::OnReset() {
  m_analyzer1.Reset();
  m_analyzer2.Reset();
}

// The caller owns the returned object.
Orrin::Audio::DSP::IFilter* CreateSpectrelMulti() { return new CSpectrelMulti(); }

} // namespace PluginsFilters
