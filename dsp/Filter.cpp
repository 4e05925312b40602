/*
 * Runs the fixed sequences behind setup, audio blocks, silent blocks and output refresh, leaving
 * the signal work to virtual hooks. A silence counter links the block calls: Setup and Process
 * zero it, and ProcessSilence advances it and compares it with the tail length to choose between
 * ringing out and clearing. The remaining accessors hand out empty function-local statics, shared
 * by the filters that do not override them.
 */
#include "dsp/Filter.h"

#include <limits>

#include "core/Containers.h"

namespace Orrin::Audio::DSP {

CBaseCoreDSPFilter::CBaseCoreDSPFilter(const CBaseCoreDSPFilter& other) : IFilter() { CopyFrom(other); }

void CBaseCoreDSPFilter::CopyFrom(const CBaseCoreDSPFilter& other) {
  m_sampleRate = other.m_sampleRate;
  m_tailLength = other.m_tailLength;
  m_latency = other.m_latency;
  // Copied too, so that a copy taken while ringing out has only the rest of the tail left.
  m_silenceCounter = other.m_silenceCounter;
  m_inputParamsInfo.CopyFrom(other.m_inputParamsInfo);
  m_outputParamsInfo.CopyFrom(other.m_outputParamsInfo);
  m_outputStringsInfo.CopyFrom(other.m_outputStringsInfo);
  m_outputCurvesInfo.CopyFrom(other.m_outputCurvesInfo);
  m_outputSurfacesInfo.CopyFrom(other.m_outputSurfacesInfo);
}

void CBaseCoreDSPFilter::Setup(double sampleRate, bool& resetParams) {
  m_sampleRate = sampleRate;
  OnSetup(resetParams);
  // Tested only after OnSetup, which may change the flag; the defaults are then in place before
  // OnReset and UpdateOutputs run.
  if (resetParams)
    SetParams(CParamsDefaults(GetInputParamsInfo()));
  m_silenceCounter = 0;
  OnReset();
  UpdateOutputs();
}

void CBaseCoreDSPFilter::Process(const CProcessData& data) {
  m_silenceCounter = 0;
  if (data.inputs && data.outputs)
    OnProcess(*data.inputs, *data.outputs, data.samplesCount, data.variations);
  OnPostProcess(data);
}

bool CBaseCoreDSPFilter::ProcessSilence(const CProcessData& data) {
  if (!data.outputs)
    return false;
  const std::int64_t tail = GetTailLength();
  // Whole blocks ring out: with a tail of 1000 and blocks of 512 the counter goes 0, 512, 1024, so
  // two blocks return true and the third is cleared.
  if (m_silenceCounter < tail) {
    m_silenceCounter += data.samplesCount;
    const CEmptyStreams silentInputs(GetProcessInfo().GetInputsInfo().GetCount(), data.samplesCount);
    OnProcess(silentInputs, *data.outputs, data.samplesCount, data.variations);
    return true;
  }
  // OnProcess, which otherwise receives the variations, is not called on this path, so the values
  // are handed over here.
  if (data.variations && data.variations->GetCount() > 0)
    SetParams(data.variations->GetVariation(0));
  OnSilence(data.samplesCount);
  ClearAudioStreams(*data.outputs);
  // Stops the count before it would overflow; it stays past the tail.
  if (data.samplesCount > 0 &&
      m_silenceCounter <= std::numeric_limits<std::int64_t>::max() - data.samplesCount)
    m_silenceCounter += data.samplesCount;
  return false;
}

void CBaseCoreDSPFilter::UpdateOutputs() {
  OnUpdateOutputParams();
  OnUpdateOutputData();
}

const IConstParamsValues& CBaseCoreDSPFilter::GetOutputParamsValues() const {
  static const CParamsValues empty;
  return empty;
}

IOutputStrings& CBaseCoreDSPFilter::GetOutputStrings() {
  static Containers::TValueVector<const char*, Core::CCharString> empty;
  return empty;
}

IOutputCurves& CBaseCoreDSPFilter::GetOutputCurves() {
  static Containers::TPointersValueVector<Math::IFunction> empty;
  return empty;
}

IDirtyFlags& CBaseCoreDSPFilter::GetOutputCurvesDirty() {
  static CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> empty;
  return empty;
}

IOutputSurfaces& CBaseCoreDSPFilter::GetOutputSurfaces() {
  static Containers::TPointersValueVector<Math::IBinaryFunction> empty;
  return empty;
}

IDirtyFlags& CBaseCoreDSPFilter::GetOutputSurfacesDirty() {
  static CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> empty;
  return empty;
}

const ILegacyPresets& CBaseCoreDSPFilter::GetLegacyPresets() const {
  static const CLegacyPresets empty(nullptr, 0);
  return empty;
}

} // namespace Orrin::Audio::DSP
