/*
 * Blends a filter's output with its input around a bypass switch, and in a second class blends two
 * sources. A switch flips the sign of the per-sample step, and the block calls then move the gain
 * by that step until the cross-fade reports its end. While bypassed or fading, the filter writes
 * into scratch streams, and only the blend or the plain input reaches the caller's outputs. Setup
 * settles the gain but leaves the step alone, so the step has to be computed again after a rate
 * change.
 */
#include "dsp/BypassManager.h"

#include "dsp/AudioStreamUtilities.h"

namespace Orrin::Audio::DSP {

namespace {

// The fade over 10 ms.
constexpr double kCrossFadeSeconds = 0.01;

int FilterOutputsCount(const IFilter& filter) { return filter.GetProcessInfo().GetOutputsInfo().GetCount(); }

} // namespace

CFilterBypassManagerBase::CFilterBypassManagerBase(CDynamicAudioStreams* scratch,
                                                   const CFilterBypassManagerBase& other)
    : m_scratch(scratch), m_sampleRate(other.m_sampleRate), m_fading(other.m_fading), m_gain(other.m_gain),
      m_step(other.m_step), m_active(other.m_active) {}

void CFilterBypassManagerBase::Setup(double sampleRate) {
  m_sampleRate = sampleRate;
  m_fading = false;
  m_gain = m_active ? 1.0f : 0.0f;
}

void CFilterBypassManagerBase::SetFadeTime(float milliseconds) {
  m_step = 0.0f;
  // For 10 ms at 48000 Hz the step is 1 / (10 * 48000 * 0.001) = 1/480, a full fade in 480
  // samples. Zero, negative or NaN input leaves the step at 0.
  if (m_sampleRate > 0.0 && milliseconds > 0.0f)
    m_step = static_cast<float>(1.0 / (double(milliseconds) * m_sampleRate * 0.001));
  if (!m_active)
    m_step = -m_step;
}

void CFilterBypassManagerBase::ReserveScratch(const IFilter& filter, int samplesCount) {
  PrepareScratch(filter, samplesCount);
}

void CFilterBypassManagerBase::Switch() {
  m_active = !m_active;
  // The gain is not touched, so a switch in mid-fade turns round from the present level without a
  // jump.
  m_step = -m_step;
  m_fading = m_step != 0.0f;
}

CDynamicAudioStreams& CFilterBypassManagerBase::PrepareScratch(const IFilter& filter, int samplesCount) {
  auto& streams = m_scratch->GetVector();
  streams.SetCount(FilterOutputsCount(filter), false);
  for (int i = 0; i < streams.GetCount(); ++i)
    streams[i].SetSamplesCount(samplesCount);
  return *m_scratch;
}

void CFilterBypassManagerBase::ProcessBypassed(const CProcessData& data, IFilter& filter) {
  // Missing vectors count as empty ones.
  const CEmptyStreams noInputs(0, 0);
  CEmptyStreams noOutputs(0, 0);
  const IConstAudioStreams& inputs = data.inputs ? *data.inputs : noInputs;
  IAudioStreams& outputs = data.outputs ? *data.outputs : noOutputs;

  // Only the copy of the record is redirected. The filter must not write to the caller's outputs,
  // because the input is still needed for the blend and may share their memory.
  CProcessData scratchData = data;
  scratchData.outputs = &PrepareScratch(filter, data.samplesCount);
  if (m_fading) {
    filter.Process(scratchData);
    // The input is the gain 0 side and the filter the gain 1 side, matching the meaning of m_gain;
    // swapping them would fade the wrong way.
    m_fading = CrossFadeAudioStreams(inputs, *m_scratch, outputs, data.samplesCount, m_gain, m_step);
  } else {
    scratchData.inputs = nullptr;
    // The scratch result is discarded; the call lets the filter's tail run out during the bypass.
    filter.ProcessSilence(scratchData);
    CopyAudioStreams(inputs, outputs, data.samplesCount);
  }
}

bool CFilterBypassManagerBase::ProcessSilenceBypassed(const CProcessData& data, IFilter& filter) {
  CEmptyStreams noOutputs(0, 0);
  IAudioStreams& outputs = data.outputs ? *data.outputs : noOutputs;
  // Silence stands in for the dry input, with as many channels as the filter has outputs, so that
  // each of them has a partner in the fade.
  const CEmptyStreams silence(FilterOutputsCount(filter), data.samplesCount);

  CProcessData scratchData = data;
  scratchData.outputs = &PrepareScratch(filter, data.samplesCount);
  if (m_fading) {
    const bool ringing = filter.ProcessSilence(scratchData);
    m_fading = CrossFadeAudioStreams(silence, *m_scratch, outputs, data.samplesCount, m_gain, m_step);
    return ringing;
  }
  CopyAudioStreams(silence, outputs, data.samplesCount);
  return filter.ProcessSilence(scratchData);
}

void CCrossFader::Setup(double sampleRate) {
  m_sampleRate = sampleRate;
  m_fading = false;
  m_gain = m_secondSelected ? 1.0f : 0.0f;
}

void CCrossFader::UpdateStep() {
  m_step = m_sampleRate > 0.0 ? static_cast<float>(1.0 / (m_sampleRate * kCrossFadeSeconds)) : 0.0f;
  if (!m_secondSelected)
    m_step = -m_step;
}

void CCrossFader::SetState(bool secondSelected) {
  // Without this return a repeated call would flip the step and send the gain away from the
  // selected source.
  if (secondSelected == m_secondSelected)
    return;
  m_secondSelected = secondSelected;
  m_step = -m_step;
  m_fading = true;
}

void CCrossFader::Process(const IConstAudioStreams& first, const IConstAudioStreams& second,
                          IAudioStreams& outputs, int samplesCount) {
  if (m_fading)
    m_fading = CrossFadeAudioStreams(first, second, outputs, samplesCount, m_gain, m_step);
  else
    CopyAudioStreams(m_secondSelected ? second : first, outputs, samplesCount);
}

} // namespace Orrin::Audio::DSP
