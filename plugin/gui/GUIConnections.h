#pragma once
// The record through which an editor reaches its plug-in instance: one link
// per object the editor may use. The plug-in core fills its own record and
// hands it to the editor, which keeps a copy. A missing object is a null link
// and switches off the editor features that need it. The record owns nothing:
// the objects belong to the plug-in core and outlive the editor's use of them.

#include "core/ContainerInterfaces.h"
#include "core/Values.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/ValueFactory.h"
#include "math/Function.h"

namespace Orrin::Core {
class IHistoryManager;
} // namespace Orrin::Core

namespace Orrin::Serialization {
class ISerializable;
} // namespace Orrin::Serialization

namespace Orrin::Audio::DSP {
class IProcessInfo;
} // namespace Orrin::Audio::DSP

namespace Orrin::Audio::Plugin {

class IAudioPluginDataPath;
class IAudioPluginDefaultSettings;
class IAudioPluginModel;
class IMIDIController;
class IPreset;

using DataModel::Objects::IConstCurveInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IConstProductInfo;
using DataModel::Objects::IConstStringInfo;
using DataModel::Objects::IConstSurfaceInfo;

// The parameters as capture objects: the inputs writable, the outputs read-only.
using IInputParams = Containers::IVector<DataModel::TICaptureObject<float, IConstParamInfo>>;
using IOutputParams = Containers::IVector<DataModel::TIConstCaptureObject<float, IConstParamInfo>>;

// The thread-safe copies of the filter's outputs, one factory per output.
using IOutputCurveFactories =
    Containers::IVector<DataModel::TIConstCaptureObjectFactory<const Math::IFunction&, IConstCurveInfo>>;
using IOutputStringFactories =
    Containers::IVector<DataModel::TIConstCaptureObjectFactory<const char*, IConstStringInfo>>;
using IOutputSurfaceFactories = Containers::IVector<
    DataModel::TIConstCaptureObjectFactory<const Math::IBinaryFunction&, IConstSurfaceInfo>>;

using IPresets = Containers::IConstVector<IPreset>;

// The instance's sample rate in Hz (0 until the host gives one), read-only.
using ISampleRate = DataModel::TIConstCaptureObject<float, IConstParamInfo>;

class IPluginGUIConnections {
public:
  virtual const IConstProductInfo* GetProductInfo() const = 0;
  // The filter's inputs and outputs.
  virtual const DSP::IProcessInfo* GetProcessInfo() const = 0;
  virtual IInputParams* GetInputParams() const = 0;
  virtual IOutputParams* GetOutputParams() const = 0;
  virtual IOutputCurveFactories* GetOutputCurveFactories() const = 0;
  virtual IOutputStringFactories* GetOutputStringFactories() const = 0;
  virtual IOutputSurfaceFactories* GetOutputSurfaceFactories() const = 0;
  // The per-instance and shared models and their two events.
  virtual IAudioPluginModel* GetModel() const = 0;
  // The whole plug-in state (the record "Preset").
  virtual Serialization::ISerializable* GetStateSerializer() const = 0;
  // Undo and redo of the plug-in state.
  virtual Core::IHistoryManager* GetHistoryManager() const = 0;
  // The instance's MIDI and automation settings and its last MIDI message.
  virtual IMIDIController* GetMIDIController() const = 0;
  // The process-wide settings.
  virtual IAudioPluginDefaultSettings* GetDefaultSettings() const = 0;
  // Whether the instance follows the global MIDI input, MIDI output and
  // automation settings.
  virtual Core::TIValue<bool>* GetUseGlobalMIDIInputSettings() const = 0;
  virtual Core::TIValue<bool>* GetUseGlobalMIDIOutputSettings() const = 0;
  virtual Core::TIValue<bool>* GetUseGlobalAutomationSettings() const = 0;
  // The factory presets.
  virtual const IPresets* GetPresets() const = 0;
  virtual const IAudioPluginDataPath* GetDataPaths() const = 0;
  // The sample rate the instance runs at.
  virtual ISampleRate* GetSampleRate() const = 0;
  virtual ~IPluginGUIConnections() = default;
};

// The record as eighteen links, all null when made.
class CGUIConnections : public virtual IPluginGUIConnections {
public:
  // The links, in the order of the getters.
  struct CLinks {
    const IConstProductInfo* productInfo = nullptr;
    const DSP::IProcessInfo* processInfo = nullptr;
    IInputParams* inputParams = nullptr;
    IOutputParams* outputParams = nullptr;
    IOutputCurveFactories* outputCurves = nullptr;
    IOutputStringFactories* outputStrings = nullptr;
    IOutputSurfaceFactories* outputSurfaces = nullptr;
    IAudioPluginModel* model = nullptr;
    Serialization::ISerializable* stateSerializer = nullptr;
    Core::IHistoryManager* history = nullptr;
    IMIDIController* midiController = nullptr;
    IAudioPluginDefaultSettings* defaultSettings = nullptr;
    Core::TIValue<bool>* useGlobalMIDIInput = nullptr;
    Core::TIValue<bool>* useGlobalMIDIOutput = nullptr;
    Core::TIValue<bool>* useGlobalAutomation = nullptr;
    const IPresets* presets = nullptr;
    const IAudioPluginDataPath* dataPaths = nullptr;
    ISampleRate* sampleRate = nullptr;
  };

  CGUIConnections() = default;

  // Every link from the source's getters, each called once; null clears them all.
  void Assign(const IPluginGUIConnections* source);
  void Set(const CLinks& links) { m_links = links; }
  const CLinks& GetLinks() const { return m_links; }

  const IConstProductInfo* GetProductInfo() const override { return m_links.productInfo; }
  const DSP::IProcessInfo* GetProcessInfo() const override { return m_links.processInfo; }
  IInputParams* GetInputParams() const override { return m_links.inputParams; }
  IOutputParams* GetOutputParams() const override { return m_links.outputParams; }
  IOutputCurveFactories* GetOutputCurveFactories() const override { return m_links.outputCurves; }
  IOutputStringFactories* GetOutputStringFactories() const override { return m_links.outputStrings; }
  IOutputSurfaceFactories* GetOutputSurfaceFactories() const override { return m_links.outputSurfaces; }
  IAudioPluginModel* GetModel() const override { return m_links.model; }
  Serialization::ISerializable* GetStateSerializer() const override { return m_links.stateSerializer; }
  Core::IHistoryManager* GetHistoryManager() const override { return m_links.history; }
  IMIDIController* GetMIDIController() const override { return m_links.midiController; }
  IAudioPluginDefaultSettings* GetDefaultSettings() const override { return m_links.defaultSettings; }
  Core::TIValue<bool>* GetUseGlobalMIDIInputSettings() const override { return m_links.useGlobalMIDIInput; }
  Core::TIValue<bool>* GetUseGlobalMIDIOutputSettings() const override { return m_links.useGlobalMIDIOutput; }
  Core::TIValue<bool>* GetUseGlobalAutomationSettings() const override { return m_links.useGlobalAutomation; }
  const IPresets* GetPresets() const override { return m_links.presets; }
  const IAudioPluginDataPath* GetDataPaths() const override { return m_links.dataPaths; }
  ISampleRate* GetSampleRate() const override { return m_links.sampleRate; }

private:
  CLinks m_links;
};

} // namespace Orrin::Audio::Plugin
