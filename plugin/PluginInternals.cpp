/*
 * Runs one plug-in instance around its filter: it publishes the filter's outputs to the editor,
 * saves and restores the state, and follows the process-wide settings. Outputs are copied into the
 * output factories under m_outputLock, plain curves first and combined curves after them, since
 * the latter reference the stored copies of the former. State leaves through Serialize and comes
 * in through ReadState, which gives absent parts defaults or global settings instead of leaving
 * the old ones. BindHostParams hands the editor and the model pointers into this object, which
 * UnbindHostParams and the destructor withdraw.
 */
#include "plugin/PluginInternals.h"

#include <algorithm>
#include <optional>
#include <typeinfo>

#include "core/MemDataObject.h"
#include "platform/Shell.h"
#include "core/Serialization.h"
#include "datamodel/ParamValueToText.h"
#include "plugin/ParamValue.h"

namespace Orrin::Audio::Plugin {

namespace {

using DataModel::Objects::CParamInfo;
using Serialization::IReadDataStream;
using Serialization::IWriteDataStream;

constexpr const char* kSettingName = "setting";

// Releases a lock that was taken (TryLock) when the scope ends.
class CTakenLock {
public:
  explicit CTakenLock(Core::ILock& lock) : m_lock(lock) {}
  ~CTakenLock() { m_lock.Unlock(); }
  CTakenLock(const CTakenLock&) = delete;
  CTakenLock& operator=(const CTakenLock&) = delete;

private:
  Core::ILock& m_lock;
};

// The description is a function-local static, so its address stays valid for the m_bypassInfo of
// each instance.
const CParamInfo& GetBypassInfo() {
  static const CParamInfo info("Bypass", 0.0f, DataModel::Objects::kParamTypeBoolean, 1.0f, 0.0f, "", "",
                               new DataModel::Objects::CEnumToText("Off;On", 0));
  return info;
}

// The values of the filter's parameters, input parameters 1 .. P - 1 (input
// parameter 0 is Bypass): "paramCount", then "param<k>" for parameter k + 1.
class CInputParamsSerializer : public virtual Serialization::ISerialize {
public:
  explicit CInputParamsSerializer(const IInputParams& params) : m_params(params) {}

  bool Serialize(IWriteDataStream& stream) const override {
    // Bypass is stored apart from these, hence one less: with 6 input parameters "paramCount" is 5
    // and the keys run from "param0" to "param4". With Bypass alone nothing is written, which
    // counts as success.
    const int count = m_params.GetCount() - 1;
    if (count <= 0)
      return true;
    bool result = stream.WriteInt("paramCount", count);
    // The write stands to the left of && so that one failure does not skip the parameters after
    // it.
    for (int k = 0; k < count; ++k)
      result = stream.WriteFloat(Serialization::IndexedKey("param", k).GetString(),
                                 m_params.GetAt(k + 1)->GetValue()) &&
               result;
    return result;
  }

private:
  const IInputParams& m_params;
};

// Reads the values written by CInputParamsSerializer; the instance's count
// rules, and a parameter without a usable value takes its default.
class CInputParamsDeSerializer : public virtual Serialization::IDeSerialize {
public:
  explicit CInputParamsDeSerializer(IInputParams& params) : m_params(params) {}

  // True when "paramCount" was found.
  bool DeSerialize(const IReadDataStream& stream) override {
    m_entered = true;
    const int count = m_params.GetCount() - 1;
    if (count <= 0)
      return true;
    // The stored count only shows that the key exists; the loop follows the instance's own count.
    // A state with 3 values read by an instance with 5 gives "param3" and "param4" their defaults,
    // and of a state with 7 the last two are ignored.
    int storedCount = 0;
    const bool result = stream.ReadInt("paramCount", storedCount);
    for (int k = 0; k < count; ++k) {
      auto& param = *m_params.GetAt(k + 1);
      float value = 0.0f;
      // Stays empty when the key is missing or the value is not finite, and the parameter then
      // takes its default. A finite value outside the range is kept but limited: 1.5 in a range of
      // 0 to 1 becomes 1.
      std::optional<float> limited;
      if (stream.ReadFloat(Serialization::IndexedKey("param", k).GetString(), value))
        limited = LimitParamValue(value, param.GetInfo());
      param.SetValue(limited.value_or(param.GetInfo().GetDefault()));
    }
    return result;
  }

  // Whether DeSerialize ran, i.e. the object was present.
  bool WasEntered() const { return m_entered; }

private:
  IInputParams& m_params;
  bool m_entered = false;
};

// Reads a settings list in place: the list keeps its count.
template <class Settings>
void ReadSettingsList(const IReadDataStream& stream, const char* name, Settings& settings) {
  Serialization::TVectorDeSerializer reader(settings.GetVector(), kSettingName);
  // The result is not needed: without the object the list keeps what the caller put there
  // beforehand, which is the global settings.
  stream.ReadObject(name, reader);
}

template <class Settings>
bool WriteSettingsList(IWriteDataStream& stream, const char* name, const Settings& settings) {
  return stream.WriteObject(name, Serialization::TVectorSerializer(settings.GetVector(), kSettingName));
}

} // namespace

// Reads a whole state found as an object of a data object (a bank entry).
class CAudioPluginInternalsBase::CStateReader : public virtual Serialization::IDeSerialize {
public:
  explicit CStateReader(CAudioPluginInternalsBase& internals) : m_internals(internals) {}

  bool DeSerialize(const IReadDataStream& stream) override {
    m_internals.ReadState(stream);
    return true;
  }

private:
  CAudioPluginInternalsBase& m_internals;
};

// Members are initialised in the order of their declaration, whatever the order written here. The
// initialisers use m_filter, m_bypassInfo, m_inputParamsInfo and the output collections, so each
// of these must stay declared ahead of the members built from it. The filter must not be null,
// while gui and productInfo may be.
CAudioPluginInternalsBase::CAudioPluginInternalsBase(DSP::IFilter* filter, IPluginGUI* gui,
                                                     const IConstProductInfo* productInfo,
                                                     double defaultOutputRefreshRate,
                                                     IStaticSettings& staticSettings)
    : m_filter(filter), m_gui(gui), m_bypassInfo(1, &GetBypassInfo()),
      m_inputParamsInfo(m_bypassInfo, m_filter->GetInputParamsInfo()),
      m_midiController(m_filter->GetOutputParamsInfo().GetCount(), m_inputParamsInfo.GetCount()),
      m_staticSettings(staticSettings),
      m_curveOutputs(m_filter->GetOutputCurvesInfo(), m_filter->GetOutputCurves(), m_outputLock),
      m_stringOutputs(m_filter->GetOutputStringsInfo(), m_filter->GetOutputStrings(), m_outputLock),
      m_surfaceOutputs(m_filter->GetOutputSurfacesInfo(), m_filter->GetOutputSurfaces(), m_outputLock),
      m_stringChanged(new bool[static_cast<size_t>(m_stringOutputs.GetCount())]),
      m_combinedCurves(new CCombinedCurve[static_cast<size_t>(m_curveOutputs.GetCount())]()) {
  std::fill_n(m_stringChanged.get(), m_stringOutputs.GetCount(), true);
  // Made here, the published combinations need no allocation when they are
  // first refreshed on the audio thread.
  FindCombinedCurves();
  // The factories received their first values in the initialiser list, so the parts' stored copies
  // that the combinations point to exist by now.
  StoreCombinedCurves();

  CAudioPluginDefaultSettings& settings = m_staticSettings.GetDefaultSettings();
  settings.GetInputCCSettingsEventProvider().AddListener(m_inputCCListener);
  settings.GetOutputCCSettingsEventProvider().AddListener(m_outputCCListener);
  settings.GetOutputAutomationSettingsEventProvider().AddListener(m_automationListener);
  settings.GetOutputRefreshRateEventProvider().AddListener(m_refreshRateListener);

  if (productInfo)
    m_productInfo = std::make_unique<DataModel::Objects::CProductInfo>(*productInfo);
  m_history.SetMaximum(kHistorySize);

  // Set before Initialize, so that the default is in place when the global settings file is
  // loaded.
  settings.SetDefaultOutputRefreshRate(defaultOutputRefreshRate);
  m_staticSettings.Initialize(m_inputParamsInfo, GetOutputParamsInfo());
  // Initialize does its work only for the first instance of the process, so a later instance gets
  // no lists from it. These copies give each instance the current global lists.
  settings.GetInputCCSettings(m_midiController.GetMIDIInputSettings());
  settings.GetOutputCCSettings(m_midiController.GetMIDIOutputSettings());
  settings.GetOutputAutomationSettings(m_midiController.GetAutomationOutputSettings());

  m_outputSync.SetRefreshRate(settings.GetOutputRefreshRate());
  if (DSP::IOutputDataSync* filterSync = m_filter->GetOutputDataSync())
    filterSync->SetRefreshRate(settings.GetOutputRefreshRate());

  const char* bank = m_staticSettings.GetDataPath().GetFactoryPresetsFile();
  // An empty path means there is no bank, and no load is tried. Both branches set m_presets, so
  // BindHostParams has presets to link in either case.
  if (*bank && m_presetData.LoadFile(bank)) {
    m_presets = std::make_unique<CAudioPluginXMLPresets>(*this);
  } else {
    // A bank that is there but does not read is a part the instance lacks.
    if (*bank && Platform::PathExists(bank))
      m_missingPart = std::string("the factory presets file ") + bank + " could not be read: " +
                      m_presetData.GetLoadError();
    m_presets = std::make_unique<CAudioPluginLegacyPresets>(*this);
  }
}

CAudioPluginInternalsBase::~CAudioPluginInternalsBase() {
  // The links hold pointers into this object and its filter, so the editor and the model are cut
  // off from them before anything is destroyed. The editor also goes before the filter, because
  // the output descriptions it reaches through the factories belong to the filter.
  if (m_gui)
    m_gui->SetConnections(nullptr);
  m_model.SetConnections(nullptr);
  m_gui.reset();
  m_filter.reset();
  m_productInfo.reset();
  m_presets.reset();
  CAudioPluginDefaultSettings& settings = m_staticSettings.GetDefaultSettings();
  settings.GetInputCCSettingsEventProvider().RemoveListener(&m_inputCCListener);
  settings.GetOutputCCSettingsEventProvider().RemoveListener(&m_outputCCListener);
  settings.GetOutputAutomationSettingsEventProvider().RemoveListener(&m_automationListener);
  settings.GetOutputRefreshRateEventProvider().RemoveListener(&m_refreshRateListener);
}

const IConstProductInfo& CAudioPluginInternalsBase::GetProductInfo() const {
  if (m_productInfo)
    return *m_productInfo;
  return m_filter->GetProductInfo();
}

// The curves are stored after the filter's Setup, which may change their shape. Neither the dirty
// flags nor the listeners are touched here: a curve the filter marked dirty is announced by the
// next PublishOutputs.
void CAudioPluginInternalsBase::SetSampleRate(double sampleRate, bool& resetParams) {
  m_sampleRate.SetRate(sampleRate);
  m_outputSync.SetSampleRate(sampleRate);
  m_bypassManager.Setup(sampleRate);
  m_bypassManager.SetFadeTime(kBypassFadeMilliseconds);
  m_filter->Setup(sampleRate, resetParams);
  // Stored here, the copies are made (and the combinations over them) on
  // this thread, with the room the filter's curves have for the rate: the
  // audio thread then copies into them.
  Core::CAutoLock lock(m_outputLock);
  StoreCurves();
}

// Stores the curves whether dirty or not. The caller must hold m_outputLock, since the factories'
// Store does not take it.
void CAudioPluginInternalsBase::StoreCurves() {
  const DSP::IOutputCurves& curves = m_filter->GetOutputCurves();
  FindCombinedCurves();
  for (int i = 0; i < m_curveOutputs.GetCount(); ++i) {
    if (!m_combinedCurves[i].combination)
      m_curveOutputs.GetFactory(i).Store(curves.GetValue(i));
  }
  StoreCombinedCurves();
}

DSP::IOutputDataSync& CAudioPluginInternalsBase::GetOutputDataSync() {
  DSP::IOutputDataSync* filterSync = m_filter->GetOutputDataSync();
  return filterSync ? *filterSync : m_outputSync;
}

// When the filter has its own sync, GetOutputDataSync returns that one, so m_outputSync is not in
// use and need not count.
void CAudioPluginInternalsBase::AdvanceOutputSync(int samplesCount) {
  if (!m_filter->GetOutputDataSync())
    m_outputSync.AddSamples(samplesCount);
}

// Tries the lock instead of waiting, so a reader that is copying an output cannot stall the audio
// thread. On false the dirty flags are still set, and the next call publishes the same changes.
// All values are stored before the first event is raised, so a listener never meets a mix of new
// and old outputs.
bool CAudioPluginInternalsBase::PublishOutputs() {
  if (!m_outputLock.TryLock())
    return false;
  const CTakenLock lock(m_outputLock);
  DSP::IDirtyFlags& curvesDirty = m_filter->GetOutputCurvesDirty();
  DSP::IDirtyFlags& surfacesDirty = m_filter->GetOutputSurfacesDirty();
  const DSP::IOutputCurves& curves = m_filter->GetOutputCurves();
  const DSP::IOutputSurfaces& surfaces = m_filter->GetOutputSurfaces();
  const DSP::IOutputStrings& strings = m_filter->GetOutputStrings();

  // The curves that combine two other curves follow the copies of those.
  FindCombinedCurves();
  for (int i = 0; i < m_curveOutputs.GetCount(); ++i) {
    if (curvesDirty.GetAt(i)->IsDirty() && !m_combinedCurves[i].combination)
      m_curveOutputs.GetFactory(i).Store(curves.GetValue(i));
  }
  StoreCombinedCurves();
  for (int i = 0; i < m_surfaceOutputs.GetCount(); ++i) {
    if (surfacesDirty.GetAt(i)->IsDirty())
      m_surfaceOutputs.GetFactory(i).Store(surfaces.GetValue(i));
  }
  // Strings have no dirty flags: Store compares the text and reports a difference. The answer is
  // kept in m_stringChanged because the events wait until everything is stored.
  for (int i = 0; i < m_stringOutputs.GetCount(); ++i)
    m_stringChanged[i] = m_stringOutputs.GetFactory(i).Store(strings.GetValue(i));

  for (int i = 0; i < m_curveOutputs.GetCount(); ++i) {
    if (curvesDirty.GetAt(i)->IsDirty()) {
      curvesDirty.GetAt(i)->ClearDirty();
      m_curveOutputs.GetFactory(i).NotifyValueChanged();
    }
  }
  for (int i = 0; i < m_surfaceOutputs.GetCount(); ++i) {
    if (surfacesDirty.GetAt(i)->IsDirty()) {
      surfacesDirty.GetAt(i)->ClearDirty();
      m_surfaceOutputs.GetFactory(i).NotifyValueChanged();
    }
  }
  for (int i = 0; i < m_stringOutputs.GetCount(); ++i) {
    if (m_stringChanged[i]) {
      m_stringOutputs.GetFactory(i).NotifyValueChanged();
      m_stringChanged[i] = false;
    }
  }
  return true;
}

// Decides which curves can be published as a combination over the stored copies of two other
// outputs. For example, if outputs 0 and 1 publish A and B and output 2 combines A with B, entry 2
// gets first 0 and second 1. If B is not an output itself, entry 2 loses its combination and is
// copied like a plain curve. The callers run this before storing, since the filter may publish
// other objects than last time.
void CAudioPluginInternalsBase::FindCombinedCurves() {
  const DSP::IOutputCurves& curves = m_filter->GetOutputCurves();
  const int count = m_curveOutputs.GetCount();
  for (int i = 0; i < count; ++i) {
    // Class ids first: a cheap test that rules out every other class.
    const Math::IFunction& value = curves.GetValue(i);
    const Math::CFunctionsCombination* combination = nullptr;
    // The typeid test excludes derived classes. The cast to const void* then yields the start of
    // the complete object, which is known to be a CFunctionsCombination, so the static_cast from
    // there is valid.
    if (value.GetTypeId() == Math::CFunctionsCombination::TypeId &&
        typeid(value) == typeid(Math::CFunctionsCombination))
      combination = static_cast<const Math::CFunctionsCombination*>(dynamic_cast<const void*>(&value));
    // The stored combination references the combining function without owning it. One owned by the
    // filter's object would vanish with that object, so such a curve is copied instead.
    if (combination && (!combination->GetCombineFunction() || combination->OwnsCombineFunction()))
      combination = nullptr;
    CCombinedCurve& combined = m_combinedCurves[i];
    // Another combination object makes the remembered part indexes worthless, so they restart at
    // -1. This also applies to an entry whose parts were not found last time: its pointer was
    // cleared, so it is searched again.
    if (combination != combined.combination)
      combined = {&value, combination, -1, -1};
    combined.output = &value;
  }
  // The parts found at the last refresh, while they still are the parts.
  const auto isPart = [this, count](int j, const Math::IFunction* function) {
    return j >= 0 && j < count && m_combinedCurves[j].output == function && !m_combinedCurves[j].combination;
  };
  for (int i = 0; i < count; ++i) {
    CCombinedCurve& combined = m_combinedCurves[i];
    if (!combined.combination)
      continue;
    const Math::IFunction* first = combined.combination->GetFunction1();
    const Math::IFunction* second = combined.combination->GetFunction2();
    // In steady running the remembered indexes still match, which spares the search through all
    // curves at each refresh.
    if (combined.first != i && combined.second != i && isPart(combined.first, first) &&
        isPart(combined.second, second))
      continue;
    combined.first = combined.second = -1;
    for (int j = 0; j < count; ++j) {
      // Parts that are combinations themselves are copied as they are.
      const CCombinedCurve& part = m_combinedCurves[j];
      if (j == i || part.combination)
        continue;
      // Two separate tests, not an else: a combination of A with itself finds the same output for
      // both parts.
      if (combined.first < 0 && part.output == first)
        combined.first = j;
      if (combined.second < 0 && part.output == second)
        combined.second = j;
    }
    if (combined.first < 0 || combined.second < 0)
      combined.combination = nullptr;
  }
}

// Must run after the plain curves are stored. Storing a part may replace its copy with a new clone
// at another address, and only this call then points the combination at it. Needs the indexes from
// FindCombinedCurves, which are both valid wherever combination is set.
void CAudioPluginInternalsBase::StoreCombinedCurves() {
  for (int i = 0; i < m_curveOutputs.GetCount(); ++i) {
    const CCombinedCurve& combined = m_combinedCurves[i];
    if (combined.combination)
      m_curveOutputs.GetFactory(i).StoreCombination(*combined.combination,
                                                     m_curveOutputs.GetFactory(combined.first).GetStored(),
                                                     m_curveOutputs.GetFactory(combined.second).GetStored());
  }
}

// The links are plain pointers, so inputs and outputs must stay alive until UnbindHostParams. The
// connections are filled before the model and the editor receive them.
void CAudioPluginInternalsBase::BindHostParams(IInputParams& inputs, IOutputParams& outputs) {
  CGUIConnections::CLinks links;
  links.productInfo = &GetProductInfo();
  links.processInfo = &m_filter->GetProcessInfo();
  links.inputParams = &inputs;
  links.outputParams = &outputs;
  links.outputCurves = &m_curveOutputs;
  links.outputStrings = &m_stringOutputs;
  links.outputSurfaces = &m_surfaceOutputs;
  links.model = &m_model;
  links.stateSerializer = this;
  links.history = &m_history;
  links.midiController = &m_midiController;
  links.defaultSettings = &m_staticSettings.GetDefaultSettings();
  links.useGlobalMIDIInput = &m_useGlobalMIDIInput;
  links.useGlobalMIDIOutput = &m_useGlobalMIDIOutput;
  links.useGlobalAutomation = &m_useGlobalAutomation;
  links.presets = m_presets.get();
  links.dataPaths = &m_staticSettings.GetDataPath();
  links.sampleRate = &m_sampleRate;
  m_connections.Set(links);
  m_model.SetConnections(&m_connections);
  if (m_gui)
    m_gui->SetConnections(&m_connections);
}

// The reverse of binding: the users let go before the links are emptied.
void CAudioPluginInternalsBase::UnbindHostParams() {
  if (m_gui)
    m_gui->SetConnections(nullptr);
  m_model.SetConnections(nullptr);
  m_connections.Assign(nullptr);
}

// Tries every entry even after a failure and returns false if one of them failed. A settings list
// is written only when its flag says that the instance does not use the global one. Without an
// editor or a model, the record kept from the last read is written in its place, so it survives a
// save.
bool CAudioPluginInternalsBase::Serialize(IWriteDataStream& stream) const {
  bool result = stream.WriteInt("version", kStateVersion);
  result = stream.WriteString("progName", m_programName.GetString()) && result;
  if (const IInputParams* params = GetInputParams(); params && params->GetCount() > 0) {
    result = stream.WriteFloat("bypass", params->GetAt(0)->GetValue()) && result;
    result = stream.WriteObject("inputParams", CInputParamsSerializer(*params)) && result;
  }
  result = stream.WriteBool("MIDIInputDefault", m_useGlobalMIDIInput.GetValue()) && result;
  if (!m_useGlobalMIDIInput.GetValue())
    result =
        WriteSettingsList(stream, "MIDIInputSettings", m_midiController.GetInputCCSettingsList()) && result;
  result = stream.WriteBool("MIDIOutputDefault", m_useGlobalMIDIOutput.GetValue()) && result;
  if (!m_useGlobalMIDIOutput.GetValue())
    result =
        WriteSettingsList(stream, "MIDIOutputSettings", m_midiController.GetOutputCCSettingsList()) && result;
  if (m_gui)
    result = stream.WriteObject("GUI", *m_gui) && result;
  else
    result = stream.WriteObject("GUI", m_keptGUI) && result;
  if (m_model.GetModel())
    result = stream.WriteObject("model", m_model) && result;
  else
    result = stream.WriteObject("model", m_keptModel) && result;
  result = stream.WriteBool("AutomationOutputDefault", m_useGlobalAutomation.GetValue()) && result;
  if (!m_useGlobalAutomation.GetValue())
    result =
        WriteSettingsList(stream, "AutomationOutputSettings", m_midiController.GetAutomationSettingsList()) &&
        result;
  return result;
}

// True whatever the stream holds, since ReadState has a fallback for missing entries.
bool CAudioPluginInternalsBase::DeSerialize(const IReadDataStream& stream) {
  ReadState(stream);
  return true;
}

void CAudioPluginInternalsBase::LoadState(const IReadDataStream& source, const char* key) {
  CStateReader reader(*this);
  source.ReadObject(key, reader);
}

void CAudioPluginInternalsBase::ReadState(const IReadDataStream& stream) {
  int version = 0;
  stream.ReadInt("version", version);
  char* name = nullptr;
  if (stream.ReadString("progName", name))
    m_programName.Attach(name);
  else
    m_programName = "Default";

  if (IInputParams* params = GetInputParams(); params && params->GetCount() > 0) {
    auto& bypass = *params->GetAt(0);
    float value = 0.0f;
    stream.ReadFloat("bypass", value);
    bypass.SetValue(LimitParamValue(value, bypass.GetInfo()).value_or(0.0f));
    ReadInputParams(stream);
  }

  CAudioPluginDefaultSettings& settings = m_staticSettings.GetDefaultSettings();
  // The global list is copied in even when the state brings its own, so that entries the state
  // does not supply hold global values and not those of the state before.
  settings.GetInputCCSettings(m_midiController.GetMIDIInputSettings());
  bool useGlobal = true;
  stream.ReadBool("MIDIInputDefault", useGlobal);
  m_useGlobalMIDIInput.SetValue(useGlobal);
  if (!useGlobal) {
    ReadSettingsList(stream, "MIDIInputSettings", m_midiController.GetInputCCSettingsList());
    LimitMIDICCSettingsToParams(m_midiController.GetMIDIInputSettings(), m_inputParamsInfo);
  }

  settings.GetOutputCCSettings(m_midiController.GetMIDIOutputSettings());
  // Set back to true before each read: a state without this flag then means global settings, not
  // the answer to the previous flag.
  useGlobal = true;
  stream.ReadBool("MIDIOutputDefault", useGlobal);
  m_useGlobalMIDIOutput.SetValue(useGlobal);
  if (!useGlobal) {
    ReadSettingsList(stream, "MIDIOutputSettings", m_midiController.GetOutputCCSettingsList());
    LimitMIDICCSettingsToParams(m_midiController.GetMIDIOutputSettings(), GetOutputParamsInfo());
  }

  ReadPart(stream, "GUI", m_gui.get(), m_keptGUI);
  ReadPart(stream, "model", m_model.GetModel() ? &m_model : nullptr, m_keptModel);

  settings.GetOutputAutomationSettings(m_midiController.GetAutomationOutputSettings());
  // Set before the version test, so that a state with a version below 2, or with none (read as 0),
  // ends up with the global automation switches.
  m_useGlobalAutomation.SetValue(true);
  if (version < 2)
    return;
  useGlobal = true;
  stream.ReadBool("AutomationOutputDefault", useGlobal);
  m_useGlobalAutomation.SetValue(useGlobal);
  if (!useGlobal)
    ReadSettingsList(stream, "AutomationOutputSettings", m_midiController.GetAutomationSettingsList());
}

void CAudioPluginInternalsBase::ReadPart(const IReadDataStream& stream, const char* name,
                                         Serialization::IDeSerialize* reader, CKeptRecord& kept) {
  if (reader) {
    // When the object cannot be read, the part reads an empty data object instead, which lets it
    // fall back to its own defaults rather than keep the previous state.
    if (!stream.ReadObject(name, *reader)) {
      const Serialization::CMemDataObject empty;
      reader->DeSerialize(empty);
    }
    return;
  }
  // Without this, Serialize would write the record of an earlier state into the next save.
  if (!stream.ReadObject(name, kept))
    kept.Clear();
}

void CAudioPluginInternalsBase::ReadInputParams(const IReadDataStream& stream) {
  CInputParamsDeSerializer reader(*GetInputParams());
  // ReadObject may also be false for an object that is present but lacks "paramCount". The reader
  // has then set the parameters from what it found, and WasEntered keeps a second pass over an
  // empty object from replacing them with defaults.
  if (!stream.ReadObject("inputParams", reader) && !reader.WasEntered()) {
    const Serialization::CMemDataObject empty;
    reader.DeSerialize(empty);
  }
}

// The midi controller holds a copy of the global list, so a change must be copied again. An
// instance with mappings of its own ignores it; the next two listeners follow the same rule with
// their own flags.
void CAudioPluginInternalsBase::OnInputCCSettingsChanged() {
  if (m_useGlobalMIDIInput.GetValue())
    m_staticSettings.GetDefaultSettings().GetInputCCSettings(m_midiController.GetMIDIInputSettings());
}

void CAudioPluginInternalsBase::OnOutputCCSettingsChanged() {
  if (m_useGlobalMIDIOutput.GetValue())
    m_staticSettings.GetDefaultSettings().GetOutputCCSettings(m_midiController.GetMIDIOutputSettings());
}

void CAudioPluginInternalsBase::OnAutomationSettingsChanged() {
  if (m_useGlobalAutomation.GetValue())
    m_staticSettings.GetDefaultSettings().GetOutputAutomationSettings(
        m_midiController.GetAutomationOutputSettings());
}

// The refresh rate has no setting per instance, so the change applies without a flag, to whichever
// sync is in use.
void CAudioPluginInternalsBase::OnRefreshRateChanged() {
  GetOutputDataSync().SetRefreshRate(m_staticSettings.GetDefaultSettings().GetOutputRefreshRate());
}

} // namespace Orrin::Audio::Plugin
