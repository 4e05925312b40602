#pragma once
// The filter contract: every audio processor is an IFilter. It is set up for a
// sample rate, receives its input parameter values, processes blocks of audio
// (or blocks of silence), and publishes output parameters, strings, curves and
// surfaces when its output refresh is due.
//
// The callers' order: Setup before the first block and at every sample-rate
// change; SetParams whenever values change outside a block (inside a block they
// travel in the block record's variations); per block Process, or
// ProcessSilence when every input sample is silent; when the refresh is due
// (the filter's own IOutputDataSync, or the caller's when it has none)
// UpdateOutputs, then the outputs are read. Filters only set their output
// dirty flags; the reader clears a flag after copying the output.
//
// A filter takes no lock and is not safe for concurrent use: its caller makes
// sure that no two of its operations overlap.

#include <cstdint>

#include "core/Collections.h"
#include "core/ContainerInterfaces.h"
#include "core/Values.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/AudioStreamUtilities.h"
#include "dsp/LegacyPresets.h"
#include "dsp/OutputDataSync.h"
#include "dsp/ParamsValues.h"
#include "dsp/ProcessInfo.h"
#include "math/Function.h"

namespace Orrin::Audio::DSP {

using DataModel::Objects::IConstCurveInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IConstProductInfo;
using DataModel::Objects::IConstStringInfo;
using DataModel::Objects::IConstSurfaceInfo;

using IConstParamsInfo = Containers::IConstVector<IConstParamInfo>;
using IParamsInfo = Containers::IVector<IConstParamInfo>;
using IConstStringsInfo = Containers::IConstVector<IConstStringInfo>;
using IStringsInfo = Containers::IVector<IConstStringInfo>;
using IConstCurvesInfo = Containers::IConstVector<IConstCurveInfo>;
using ICurvesInfo = Containers::IVector<IConstCurveInfo>;
using IConstSurfacesInfo = Containers::IConstVector<IConstSurfaceInfo>;
using ISurfacesInfo = Containers::IVector<IConstSurfaceInfo>;
using IOutputStrings = Containers::IValueVector<const char*>;
using IOutputCurves = Containers::IValueVector<const Math::IFunction&>;
using IOutputSurfaces = Containers::IValueVector<const Math::IBinaryFunction&>;
using IDirtyFlags = Containers::IVector<Core::IDirty>;

// The default values of a list of parameter descriptions, read through the
// descriptions (nothing is copied, nothing allocated). The descriptions must
// outlive the view.
class CParamsDefaults : public virtual IConstParamsValues {
public:
  explicit CParamsDefaults(const IConstParamsInfo& descriptions) : m_descriptions(descriptions) {}

  int GetCount() const override { return m_descriptions.GetCount(); }
  float GetValue(int index) const override { return m_descriptions.GetAt(index)->GetDefault(); }

private:
  const IConstParamsInfo& m_descriptions;
};

// The block handed to Process and ProcessSilence.
struct CProcessData {
  // One stream per input of the process description; may be null.
  const IConstAudioStreams* inputs = nullptr;
  // One stream per output; may be null.
  IAudioStreams* outputs = nullptr;
  // Samples in this block; every stream holds at least this many.
  int samplesCount = 0;
  // Parameter values and per-sample ramps for this block; may be null.
  const IParamsVariations* variations = nullptr;
  // Opaque: every stage passes it on unchanged to the stages it drives.
  void* forwarded = nullptr;
};

class IFilter {
public:
  // An independent copy with the current state, owned by the caller.
  virtual IFilter* Clone() const = 0;
  virtual const IConstProductInfo& GetProductInfo() const = 0;
  // Prepares the filter for a sample rate; with resetParams (which the filter
  // may change) the parameters start from their defaults.
  virtual void Setup(double sampleRate, bool& resetParams) = 0;
  // Gives back scratch memory; the filter stays usable and reallocates on demand.
  virtual void FreeBuffers() = 0;
  // Input parameter descriptions in parameter-index order.
  virtual const IConstParamsInfo& GetInputParamsInfo() const = 0;
  virtual IParamsInfo& GetInputParamsInfo() = 0;
  // One value per input parameter, index for index.
  virtual void SetParams(const IConstParamsValues& values) = 0;
  virtual const IProcessInfo& GetProcessInfo() const = 0;
  // Samples during which the output may still differ from silence after the
  // input has fallen silent.
  virtual int GetTailLength() const = 0;
  // Processing delay in samples.
  virtual int GetLatency() const = 0;
  virtual void Process(const CProcessData& data) = 0;
  // Processes a block whose input is silent; true while the outputs may be
  // non-silent.
  virtual bool ProcessSilence(const CProcessData& data) = 0;
  // The filter's own refresh pacing, or null when the caller paces it.
  virtual IOutputDataSync* GetOutputDataSync() = 0;
  // Recomputes the output parameters and the output data.
  virtual void UpdateOutputs() = 0;
  virtual const IConstParamsInfo& GetOutputParamsInfo() const = 0;
  virtual IParamsInfo& GetOutputParamsInfo() = 0;
  virtual const IConstParamsValues& GetOutputParamsValues() const = 0;
  virtual const IConstStringsInfo& GetOutputStringsInfo() const = 0;
  virtual IStringsInfo& GetOutputStringsInfo() = 0;
  // Output strings have no dirty flags: readers compare them by content.
  virtual IOutputStrings& GetOutputStrings() = 0;
  virtual const IConstCurvesInfo& GetOutputCurvesInfo() const = 0;
  virtual ICurvesInfo& GetOutputCurvesInfo() = 0;
  virtual IOutputCurves& GetOutputCurves() = 0;
  // One flag per output curve.
  virtual IDirtyFlags& GetOutputCurvesDirty() = 0;
  virtual const IConstSurfacesInfo& GetOutputSurfacesInfo() const = 0;
  virtual ISurfacesInfo& GetOutputSurfacesInfo() = 0;
  virtual IOutputSurfaces& GetOutputSurfaces() = 0;
  // One flag per output surface.
  virtual IDirtyFlags& GetOutputSurfacesDirty() = 0;
  virtual const ILegacyPresets& GetLegacyPresets() const = 0;
  virtual ~IFilter() = default;
};

// IFilter implemented once as a template method over seven hooks. Concrete
// filters fill the descriptions in their constructors, keep their outputs as
// their own members, override the hooks and implement Clone, GetProductInfo,
// GetProcessInfo and, when they have parameters, SetParams.
class CBaseCoreDSPFilter : public virtual IFilter {
public:
  ~CBaseCoreDSPFilter() override = default;

  // Stores the rate, calls OnSetup, applies the default parameter values when
  // the flag (as OnSetup left it) asks for it, restarts the silence count,
  // calls OnReset and finally UpdateOutputs.
  void Setup(double sampleRate, bool& resetParams) override;
  void FreeBuffers() override {}
  void SetParams(const IConstParamsValues&) override {}
  const IConstParamsInfo& GetInputParamsInfo() const override { return m_inputParamsInfo; }
  IParamsInfo& GetInputParamsInfo() override { return m_inputParamsInfo; }
  int GetTailLength() const override { return m_tailLength; }
  int GetLatency() const override { return m_latency; }
  // OnProcess when the block has inputs and outputs, then OnPostProcess.
  void Process(const CProcessData& data) override;
  // Rings out while fewer than the tail length samples have passed in
  // silence (OnProcess over silent inputs; true); afterwards applies the
  // block-start parameter values, calls OnSilence, zeroes the outputs and
  // returns false. False at once, and nothing else, without outputs.
  bool ProcessSilence(const CProcessData& data) override;
  IOutputDataSync* GetOutputDataSync() override { return nullptr; }
  // OnUpdateOutputParams, then OnUpdateOutputData.
  void UpdateOutputs() override;
  const IConstParamsInfo& GetOutputParamsInfo() const override { return m_outputParamsInfo; }
  IParamsInfo& GetOutputParamsInfo() override { return m_outputParamsInfo; }
  // The defaults of these output accessors are shared empty vectors.
  const IConstParamsValues& GetOutputParamsValues() const override;
  const IConstStringsInfo& GetOutputStringsInfo() const override { return m_outputStringsInfo; }
  IStringsInfo& GetOutputStringsInfo() override { return m_outputStringsInfo; }
  IOutputStrings& GetOutputStrings() override;
  const IConstCurvesInfo& GetOutputCurvesInfo() const override { return m_outputCurvesInfo; }
  ICurvesInfo& GetOutputCurvesInfo() override { return m_outputCurvesInfo; }
  IOutputCurves& GetOutputCurves() override;
  IDirtyFlags& GetOutputCurvesDirty() override;
  const IConstSurfacesInfo& GetOutputSurfacesInfo() const override { return m_outputSurfacesInfo; }
  ISurfacesInfo& GetOutputSurfacesInfo() override { return m_outputSurfacesInfo; }
  IOutputSurfaces& GetOutputSurfaces() override;
  IDirtyFlags& GetOutputSurfacesDirty() override;
  // No presets.
  const ILegacyPresets& GetLegacyPresets() const override;

  double GetSampleRate() const { return m_sampleRate; }
  // Runs the silence hook alone: for a filter that drives this one as a part
  // of itself and passes its own silence on.
  void Silence(int samplesCount) { OnSilence(samplesCount); }

protected:
  CBaseCoreDSPFilter() = default;
  CBaseCoreDSPFilter(const CBaseCoreDSPFilter& other);
  CBaseCoreDSPFilter& operator=(const CBaseCoreDSPFilter&) = delete;

  // Takes sample rate, tail length, latency, silence count and every
  // description of the other.
  void CopyFrom(const CBaseCoreDSPFilter& other);

  void SetTailLength(int samples) { m_tailLength = samples; }
  void SetLatency(int samples) { m_latency = samples; }
  // Each copies a whole vector of descriptions into the filter's own.
  void SetInputParamsInfo(const IConstParamsInfo& descriptions) { m_inputParamsInfo.CopyFrom(descriptions); }
  void SetOutputParamsInfo(const IConstParamsInfo& descriptions) {
    m_outputParamsInfo.CopyFrom(descriptions);
  }
  void SetOutputCurvesInfo(const IConstCurvesInfo& descriptions) {
    m_outputCurvesInfo.CopyFrom(descriptions);
  }
  void SetOutputStringsInfo(const IConstStringsInfo& descriptions) {
    m_outputStringsInfo.CopyFrom(descriptions);
  }
  void SetOutputSurfacesInfo(const IConstSurfacesInfo& descriptions) {
    m_outputSurfacesInfo.CopyFrom(descriptions);
  }

  // Once per silent block after the tail has run out, before the outputs are
  // zeroed: clear the processing state.
  virtual void OnSilence(int /*samplesCount*/) {}
  // First step of UpdateOutputs: compute the output parameter values.
  virtual void OnUpdateOutputParams() {}
  // Second step of UpdateOutputs: recompute curves, surfaces and strings and
  // set the dirty flag of every curve and surface that changed.
  virtual void OnUpdateOutputData() {}
  // Inside Setup, after the new rate is stored; may change the flag.
  virtual void OnSetup(bool& /*resetParams*/) {}
  // Inside Setup: clear all processing state.
  virtual void OnReset() {}
  // After every Process, also when OnProcess was skipped.
  virtual void OnPostProcess(const CProcessData& /*data*/) {}
  // The signal processing of one block.
  virtual void OnProcess(const IConstAudioStreams& /*inputs*/, IAudioStreams& /*outputs*/,
                         int /*samplesCount*/, const IParamsVariations* /*variations*/) {}

private:
  double m_sampleRate = 0.0;
  int m_tailLength = 0;
  int m_latency = 0;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CParamInfo, IConstParamInfo> m_inputParamsInfo;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CParamInfo, IConstParamInfo> m_outputParamsInfo;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CStringInfo, IConstStringInfo> m_outputStringsInfo;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CCurveInfo, IConstCurveInfo> m_outputCurvesInfo;
  CoreUtilities::TDynamicCollection<DataModel::Objects::CSurfaceInfo, IConstSurfaceInfo> m_outputSurfacesInfo;
  // Samples processed through ProcessSilence since the last Process or Setup.
  std::int64_t m_silenceCounter = 0;
};

} // namespace Orrin::Audio::DSP
