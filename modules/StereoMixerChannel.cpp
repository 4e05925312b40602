/*
 * Applies gain, spread and pan to a stereo signal and meters the result. SetParams fills slot 0 of
 * the ramp and refreshes its output gain; ProcessFrame applies both to a frame in place, then
 * feeds the peak follower, the maxima and the peak-hold follower in that order. OnSetup derives
 * the meter times from the sample rate, and GetTailLength uses them again. The two OnUpdate
 * methods turn this state into decibel values and flat gain curves, marking a curve dirty only
 * when its value changes.
 */
#include "modules/StereoMixerChannel.h"

#include <cmath>

#include "datamodel/FunctionInfo.h"
#include "dsp/Denormals.h"
#include "dsp/MakerInfo.h"
#include "dsp/SampleCounts.h"
#include "math/FunctionsLibrary.h"
#include "modules/ModuleSupport.h"

namespace PluginsFilters {

namespace DSP = Orrin::Audio::DSP;
using DSP::Algorithm::FastTodB;
using DSP::Algorithm::FastTodBHigh;
using DSP::Modules::FormattedParamInfo;
using Orrin::DataModel::Objects::CCurveInfo;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CProductInfo;
using Orrin::DataModel::Objects::kParamTypeContinuous;

namespace {

// The meters fall by 70 dB before the channel counts as silent.
constexpr double kMeterRangedB = 70.0;

const DSP::IConstParamsInfo& ChannelInputParamsInfo() {
  static const CParamInfo params[CStereoMixerChannel::kParamsCount] = {
      FormattedParamInfo("Gain", -60.0f, 60.0f, 0.0f, "dB", "%+.1f"),
      FormattedParamInfo("Spread", -100.0f, 100.0f, 0.0f, "%", "%+.1f"),
      FormattedParamInfo("Pan", -100.0f, 100.0f, 0.0f, "%", "%+.1f"),
      DSP::Modules::ButtonParamInfo("Reset Max"),
  };
  static const DSP::Modules::CParamsInfoCollection collection(CStereoMixerChannel::kParamsCount, params);
  return collection;
}

const DSP::IConstParamsInfo& ChannelOutputParamsInfo() {
  // Left comes first and right repeats the same three in the same order; OnUpdateOutputParams
  // relies on this by adding one offset for the right side.
  static const CParamInfo params[CStereoMixerChannel::kOutputsCount] = {
      FormattedParamInfo("Peak(L)", -60.0f, 0.0f, 0.0f, "dB", "%+.1f"),
      FormattedParamInfo("Peak Hold(L)", -60.0f, 0.0f, 0.0f, "dB", "%+.1f"),
      FormattedParamInfo("Max Peak(L)", -60.0f, 10.0f, 0.0f, "dB", "%+.1f"),
      FormattedParamInfo("Peak(R)", -60.0f, 0.0f, 0.0f, "dB", "%+.1f"),
      FormattedParamInfo("Peak Hold(R)", -60.0f, 0.0f, 0.0f, "dB", "%+.1f"),
      FormattedParamInfo("Max Peak(R)", -60.0f, 10.0f, 0.0f, "dB", "%+.1f"),
  };
  static const DSP::Modules::CParamsInfoCollection collection(CStereoMixerChannel::kOutputsCount, params);
  return collection;
}

const DSP::IConstCurvesInfo& ChannelCurvesInfo() {
  static const CParamInfo frequency("Frequency", 20.0f, kParamTypeContinuous, 22000.0f, 20.0f, "Hz", "");
  static const CParamInfo gain("Gain", 0.001f, kParamTypeContinuous, 1000.0f, 1.0f, "dB", "");
  static const CCurveInfo curves[CStereoMixerChannel::kCurvesCount] = {
      CCurveInfo("Frequency Response (Gain)", frequency, gain),
      CCurveInfo("Frequency Response (Gain) 1", frequency, gain),
      CCurveInfo("Frequency Response (Gain) 2", frequency, gain)};
  static const Orrin::CoreUtilities::TCollection<CCurveInfo, DSP::IConstCurveInfo> collection(
      CStereoMixerChannel::kCurvesCount, curves);
  return collection;
}

// 10^(dB / 20): a gain in dB (or a per-sample change of it) as a factor.
float GainFactor(float dB) { return Orrin::Math::FunctionsLibrary::Power(10.0f, dB * 0.05f); }

} // namespace

CStereoMixerChannel::CStereoMixerChannel() {
  SetInputParamsInfo(ChannelInputParamsInfo());
  SetOutputParamsInfo(ChannelOutputParamsInfo());
  SetOutputCurvesInfo(ChannelCurvesInfo());
  BindCurves();
}

// m_curves is not taken from the other object: BindCurves ties it to this object's own curve
// functions. Those are not copied either; OnUpdateOutputData fills them from the copied ramp.
CStereoMixerChannel::CStereoMixerChannel(const CStereoMixerChannel& other)
    : IFilter(), CBaseCoreDSPFilter(other), m_cursors(other.m_cursors), m_ramp(other.m_ramp),
      m_peak(other.m_peak), m_peakHold(other.m_peakHold), m_resetMaxState(other.m_resetMaxState),
      m_peakRelease(other.m_peakRelease), m_peakHoldHold(other.m_peakHoldHold),
      m_peakHoldRelease(other.m_peakHoldRelease), m_curvesDirty(other.m_curvesDirty),
      m_outputValues(other.m_outputValues) {
  BindCurves();
}

void CStereoMixerChannel::BindCurves() {
  for (int i = 0; i < kCurvesCount; ++i)
    m_curves.SetValue(i, m_curveFunctions[i]);
}

const DSP::IConstProductInfo& CStereoMixerChannel::GetProductInfo() const {
  static const CProductInfo info = DSP::MakeModuleProductInfo("Mixer Channel", "1");
  return info;
}

const DSP::IProcessInfo& CStereoMixerChannel::GetProcessInfo() const {
  static const DSP::CProcessInfo info(2, 2);
  return info;
}

// A vector of another size leaves the slot as it was. Gain -6, Spread 50 and Pan -25 become about
// 0.501, 0.5 and -0.25.
void CStereoMixerChannel::ReadParams(const DSP::IConstParamsValues& values, int order) {
  if (values.GetCount() != kParamsCount)
    return;
  DSP::CMixerChannelRamp::CSlot& slot = m_ramp.slots[order];
  slot.gainFactor = GainFactor(values.GetValue(kGain));
  slot.firstAmount = values.GetValue(kSpread) * 0.01f;
  slot.secondAmount = values.GetValue(kPan) * 0.01f;
}

void CStereoMixerChannel::SetParams(const DSP::IConstParamsValues& values) {
  if (GetSampleRate() == 0.0)
    return;
  ReadParams(values, 0);
  if (values.GetCount() == kParamsCount) {
    const bool resetMax = values.GetValue(kResetMax) > 0.5f;
    // The button acts on a change of state, so holding it down does not keep clearing the maxima.
    // The state is copied with the object, so a copy given the same vector keeps its maxima.
    if (resetMax != m_resetMaxState) {
      m_resetMaxState = resetMax;
      for (int side = 0; side < 2; ++side)
        m_peak.GetMemory()[side] = 0.0f;
    }
  }
  // ProcessFrame multiplies by outputGain and not by the slot's gainFactor, so this has to follow
  // a change of slot 0.
  m_ramp.UpdateOutputGain();
}

void CStereoMixerChannel::ProcessFrame(float* frame) {
  const DSP::CMixerChannelRamp::CSlot& slot = m_ramp.slots[0];
  const float spread = slot.firstAmount;
  const float pan = slot.secondAmount;
  const float gain = m_ramp.outputGain;
  // Both inputs are saved first, because writing frame[0] would otherwise destroy the left sample
  // that the right output needs.
  const float left = frame[0];
  const float right = frame[1];
  // Each side loses spread times the other: with spread 1, equal inputs cancel to 0; with -1, both
  // sides carry left + right. Pan 0.5 then weights left by 0.5 and right by 1.5.
  frame[0] = DSP::Flushed((1.0f - pan) * gain * (left - spread * right));
  frame[1] = DSP::Flushed((1.0f + pan) * gain * (right - spread * left));

  // The follower gets the finished frame, so the meters show the signal after gain, spread and
  // pan.
  m_peak.ProcessFrame(frame);
  Orrin::Core::TFixedArray<float>& peaks = m_peak.GetEnvelopes();
  Orrin::Core::TFixedArray<float>& maxima = m_peak.GetMemory();
  for (int side = 0; side < 2; ++side)
    if (peaks[side] > maxima[side])
      maxima[side] = peaks[side];
  m_peakHold.ProcessFrame(peaks.GetData());
}

void CStereoMixerChannel::OnSetup(bool&) {
  const double rate = GetSampleRate();
  // The added 0.5 rounds to the nearest sample. At 48000 Hz the hold is 72000 samples, the
  // peak-hold release 38400 and the level release 28800.
  m_peakHoldHold = DSP::SaturatedInt(1.5 * rate + 0.5);
  const float peakHoldRelease = static_cast<float>(0.8 * rate);
  m_peakHoldRelease = DSP::SaturatedInt(peakHoldRelease);
  m_peakHold.Setup(0.0f, m_peakHoldHold, peakHoldRelease);
  const float peakRelease = static_cast<float>(0.6 * rate);
  m_peakRelease = DSP::SaturatedInt(peakRelease);
  m_peak.Setup(0.0f, 0, peakRelease);
}

void CStereoMixerChannel::OnReset() {
  m_peak.Reset();
  m_peakHold.Reset();
}

int CStereoMixerChannel::GetTailLength() const {
  // Both followers are timed over the same range and the longer result counts, not the sum. The
  // 0.0 is the level follower's hold, which OnSetup also sets to 0.
  return std::max(DSP::Modules::ReleaseTail(m_peakHoldHold, m_peakHoldRelease, kMeterRangedB),
                  DSP::Modules::ReleaseTail(0.0, m_peakRelease, kMeterRangedB));
}

void CStereoMixerChannel::OnProcess(const DSP::IConstAudioStreams& inputs, DSP::IAudioStreams& outputs,
                                    int samplesCount, const DSP::IParamsVariations* variations) {
  DSP::CProcessData data;
  data.inputs = &inputs;
  data.outputs = &outputs;
  data.samplesCount = samplesCount;
  data.variations = variations;
  ProcessFrameStreams(m_cursors, *this, data);
}

void CStereoMixerChannel::OnUpdateOutputParams() {
  for (int side = 0; side < 2; ++side) {
    const int first = side * (kPeakRight - kPeakLeft);
    const float maximum = GetMaxPeak(side);
    m_outputValues.SetValue(first + kPeakLeft, FastTodB(GetPeak(side)));
    m_outputValues.SetValue(first + kPeakHoldLeft, FastTodB(GetPeakHold(side)));
    // The maximum may be reported above full scale, so values over 1 go to FastTodBHigh.
    m_outputValues.SetValue(first + kMaxPeakLeft, maximum <= 1.0f ? FastTodB(maximum) : FastTodBHigh(maximum));
  }
}

void CStereoMixerChannel::OnUpdateOutputData() {
  const DSP::CMixerChannelRamp::CSlot& slot = m_ramp.slots[0];
  const float gain = slot.gainFactor;
  const float pan = slot.secondAmount;
  // Dividing by 1 + |pan| keeps the stronger side at the plain gain. Gain 1 and pan 0.5 give 0.5 /
  // 1.5 = 0.333 for left and 1.5 / 1.5 = 1 for right. Spread has no part in the curves.
  const float panNorm = 1.0f + std::fabs(pan);
  const float values[kCurvesCount] = {gain, (1.0f - pan) / panNorm * gain, (1.0f + pan) / panNorm * gain};
  for (int i = 0; i < kCurvesCount; ++i) {
    // Each curve is set from a single value, so one reading is enough to compare. Unchanged curves
    // keep their dirty state as it is.
    if (m_curveFunctions[i].GetValue(0.0f) != values[i]) {
      m_curveFunctions[i].SetValue(values[i]);
      m_curvesDirty.GetVector()[i].SetDirty();
    }
  }
}

} // namespace PluginsFilters
