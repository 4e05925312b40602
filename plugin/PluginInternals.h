#pragma once
// The host-independent core of one plug-in instance. It owns the filter (the
// analyser) and the editor, runs the filter behind a bypass manager with a
// "Bypass" parameter of its own (input parameter 0; the filter's parameters
// follow as 1 .. n), keeps the instance's MIDI controller, program name, undo
// history, factory presets and the thread-safe copies of the filter's outputs,
// paces the output refreshes, follows the global settings, hands all of this
// to the editor in one connections record, and reads and writes the whole
// plug-in state: the record "Preset" that hosts and preset files store.
//
// Threads: the host adapter runs the filter, AdvanceOutputSync and
// PublishOutputs on the audio thread; PublishOutputs takes the output lock
// when no other thread holds it, the only lock the audio thread takes, and
// never waits for it. Everything else runs on the host's GUI thread; the
// settings listeners run on the thread that changed the global settings.

#include <memory>

#include <string>

#include "core/CharString.h"
#include "core/Collections.h"
#include "core/Commands.h"
#include "core/Containers.h"
#include "core/DataStream.h"
#include "core/HistoryManager.h"
#include "core/Lock.h"
#include "core/Values.h"
#include "core/XmlDataObject.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/BypassManager.h"
#include "dsp/Filter.h"
#include "dsp/OutputDataSync.h"
#include "math/Combinators.h"
#include "plugin/AudioPluginModel.h"
#include "plugin/KeptRecord.h"
#include "plugin/MIDIController.h"
#include "plugin/MTCaptureObjectFactory.h"
#include "plugin/PluginConfig.h"
#include "plugin/Presets.h"
#include "plugin/SampleRateParam.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/gui/PluginGUI.h"

namespace Orrin::Audio::Plugin {

using CCurveFactories = TConstMTCaptureObjectFactories<const Math::IFunction&, IConstCurveInfo>;
using CStringFactories = TConstMTCaptureObjectFactories<const char*, IConstStringInfo>;
using CSurfaceFactories = TConstMTCaptureObjectFactories<const Math::IBinaryFunction&, IConstSurfaceInfo>;

class CAudioPluginInternalsBase : public virtual Serialization::ISerializable, public virtual IPresetsOwner {
public:
  using IStaticSettings = IAudioPluginStaticSettings;

  static constexpr int kStateVersion = 2;
  static constexpr int kHistorySize = 128;
  static constexpr float kBypassFadeMilliseconds = 10.0f;

  // Takes ownership of the filter (not null) and of the editor (which may be
  // null). The product description, when given, is copied; the static
  // settings are the process-wide configuration, sized and loaded by the
  // first instance.
  CAudioPluginInternalsBase(DSP::IFilter* filter, IPluginGUI* gui, const IConstProductInfo* productInfo,
                            double defaultOutputRefreshRate, IStaticSettings& staticSettings);
  CAudioPluginInternalsBase(const CAudioPluginInternalsBase&) = delete;
  CAudioPluginInternalsBase& operator=(const CAudioPluginInternalsBase&) = delete;
  ~CAudioPluginInternalsBase() override;

  DSP::IFilter& GetFilter() { return *m_filter; }
  IPluginGUI* GetGUI() { return m_gui.get(); }
  DSP::CFilterBypassManager& GetBypassManager() { return m_bypassManager; }
  // Bypass first, then the filter's input parameters.
  const IConstParamsInfo& GetInputParamsInfo() const { return m_inputParamsInfo; }
  const IConstParamsInfo& GetOutputParamsInfo() const { return m_filter->GetOutputParamsInfo(); }
  CAudioPluginModel& GetModel() { return m_model; }
  // What the instance lacks of what the plug-in ships (a factory presets
  // bank or a model file that is there but did not load), empty when it is
  // whole. Known once the host's parameters are bound.
  std::string DescribeMissingPart() const {
    return !m_missingPart.empty() ? m_missingPart : m_model.GetLoadFailure();
  }
  CMIDIController& GetMIDIController() { return m_midiController; }
  Core::IHistoryManager& GetHistory() { return m_history; }
  const IPresets& GetPresets() const { return *m_presets; }
  const char* GetProgramName() const { return m_programName.GetString(); }
  Core::TIValue<bool>& GetUseGlobalMIDIInputSettings() { return m_useGlobalMIDIInput; }
  Core::TIValue<bool>& GetUseGlobalMIDIOutputSettings() { return m_useGlobalMIDIOutput; }
  Core::TIValue<bool>& GetUseGlobalAutomationSettings() { return m_useGlobalAutomation; }
  const IPluginGUIConnections& GetConnections() const { return m_connections; }
  CCurveFactories& GetCurveOutputs() { return m_curveOutputs; }
  CStringFactories& GetStringOutputs() { return m_stringOutputs; }
  CSurfaceFactories& GetSurfaceOutputs() { return m_surfaceOutputs; }
  Core::ILock& GetOutputLock() { return m_outputLock; }
  // The copy given at construction, else the filter's description.
  const IConstProductInfo& GetProductInfo() const;

  // Sets the output pacing, the bypass fade and the filter up for the rate,
  // and makes the published copies of the curves hold the filter's (see
  // PublishOutputs).
  void SetSampleRate(double sampleRate, bool& resetParams);
  // The filter's own output pacing, or the instance's when it has none.
  DSP::IOutputDataSync& GetOutputDataSync();
  // Counts processed samples on the instance's pacing when the filter has no
  // pacing of its own.
  void AdvanceOutputSync(int samplesCount);
  // Audio thread, after the filter's UpdateOutputs: under the output lock,
  // stores every dirty curve and surface and every changed string into its
  // factory, clears the dirty flags and raises the factories' events. When
  // another thread holds the lock it does nothing and returns false: the
  // outputs stay dirty for a later call. A curve is copied into the storage
  // of the published copy, which SetSampleRate made for the filter's curve
  // (a curve whose table reserved room takes every count up to it there).
  bool PublishOutputs();

  // Connects the host's parameter adapters (Bypass first), loads the
  // plug-in's models over the connections record and hands the record to the
  // editor.
  void BindHostParams(IInputParams& inputs, IOutputParams& outputs);
  void UnbindHostParams();

  // The plug-in state: "version", "progName", "bypass" and "inputParams"
  // (while parameters are connected), "MIDIInputDefault" and, when false,
  // "MIDIInputSettings", the same for MIDI output, "GUI", "model",
  // "AutomationOutputDefault" and, when false, "AutomationOutputSettings".
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // Reads what is present; absent parts take their defaults, parameter
  // values are limited to their ranges (values that are not finite count as
  // absent), states older than version 2 keep the global automation
  // settings. Always true.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

  // IPresetsOwner.
  const Serialization::IReadDataStream& GetPresetData() const override { return m_presetData; }
  void LoadState(const Serialization::IReadDataStream& source, const char* key) override;
  const DSP::ILegacyPresets& GetLegacyPresets() const override { return m_filter->GetLegacyPresets(); }
  IInputParams* GetInputParams() const override { return m_connections.GetInputParams(); }
  void SetProgramName(const char* name) override { m_programName = name; }

private:
  class CStateReader;

  void ReadState(const Serialization::IReadDataStream& stream);
  // A part read by a member when there is one, else kept as read.
  void ReadPart(const Serialization::IReadDataStream& stream, const char* name,
                Serialization::IDeSerialize* reader, CKeptRecord& kept);
  bool WriteInputParams(Serialization::IWriteDataStream& stream) const;
  void ReadInputParams(const Serialization::IReadDataStream& stream);

  // A curve, and when it combines two other curves (not combinations
  // themselves), first and second, by a shared combining function, the
  // combination.
  struct CCombinedCurve {
    const Math::IFunction* output;
    const Math::CFunctionsCombination* combination;
    int first, second;
  };
  // Finds the curves that are such combinations (the others get a null
  // combination).
  void FindCombinedCurves();
  // Under the output lock: the published copy of each such combination
  // becomes a combination over the published copies of its parts.
  void StoreCombinedCurves();
  // Under the output lock: every curve that is no combination stored in its
  // factory, and the combinations over them.
  void StoreCurves();

  void OnInputCCSettingsChanged();
  void OnOutputCCSettingsChanged();
  void OnAutomationSettingsChanged();
  void OnRefreshRateChanged();

  std::unique_ptr<DSP::IFilter> m_filter;
  std::unique_ptr<IPluginGUI> m_gui;
  DSP::CFilterBypassManager m_bypassManager;
  CoreUtilities::TCollection<DataModel::Objects::CParamInfo, IConstParamInfo> m_bypassInfo;
  Containers::TConstVectorMux<IConstParamInfo> m_inputParamsInfo;
  CGUIConnections m_connections;
  CAudioPluginModel m_model;
  std::unique_ptr<DataModel::Objects::CProductInfo> m_productInfo;
  CMIDIController m_midiController;
  Core::TValue<bool> m_useGlobalMIDIInput{true};
  Core::TValue<bool> m_useGlobalMIDIOutput{true};
  Core::TValue<bool> m_useGlobalAutomation{true};
  Serialization::CXmlDataObject m_presetData{"Presets"};
  // What the instance lacks of what the plug-in ships, found while it was made.
  std::string m_missingPart;
  Core::CCharString m_programName{"User"};
  Core::CIncrementalHistoryManager m_history{this};
  IStaticSettings& m_staticSettings;
  System::CCriticalSection m_outputLock;
  CSampleRateParam m_sampleRate;
  CCurveFactories m_curveOutputs;
  CStringFactories m_stringOutputs;
  CSurfaceFactories m_surfaceOutputs;
  std::unique_ptr<bool[]> m_stringChanged;
  // One per curve.
  std::unique_ptr<CCombinedCurve[]> m_combinedCurves;
  Core::TCommand<CAudioPluginInternalsBase> m_inputCCListener{
      this, &CAudioPluginInternalsBase::OnInputCCSettingsChanged};
  Core::TCommand<CAudioPluginInternalsBase> m_outputCCListener{
      this, &CAudioPluginInternalsBase::OnOutputCCSettingsChanged};
  Core::TCommand<CAudioPluginInternalsBase> m_automationListener{
      this, &CAudioPluginInternalsBase::OnAutomationSettingsChanged};
  Core::TCommand<CAudioPluginInternalsBase> m_refreshRateListener{
      this, &CAudioPluginInternalsBase::OnRefreshRateChanged};
  DSP::COutputDataSync m_outputSync;
  std::unique_ptr<IPresets> m_presets;
  // The editor's and the model's parts of the last state read, while the
  // instance has no editor or no model to read them; written back as read.
  CKeptRecord m_keptGUI;
  CKeptRecord m_keptModel;
};

// The internals over the plug-in module's process-wide configuration.
class CAudioPluginInternals : public CAudioPluginInternalsBase {
public:
  CAudioPluginInternals(DSP::IFilter* filter, IPluginGUI* gui, const IConstProductInfo* productInfo,
                        double defaultOutputRefreshRate)
      : CAudioPluginInternalsBase(filter, gui, productInfo, defaultOutputRefreshRate, GetPluginConfig()) {}
};

} // namespace Orrin::Audio::Plugin
