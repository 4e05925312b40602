/*
 * Publishes the plug-in's parameters, output objects, sample rate and MIDI mappings in a skin
 * model under fixed names, so that a skin file can refer to them. Loading takes two passes: the
 * first parse comes before publication, which asks the model's exposure record which names are in
 * use, and the second parse then builds the skin on the published objects. Between the plug-in and
 * the model stand proxies driven by the model's timer provider, and listeners are attached to
 * these proxies. The model owns what is created here, and the order in which objects are handed to
 * it matters for their deletion.
 */
#include "plugin/gui/PluginModelObjects.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinParser.h"
#include "core/DynamicObject.h"
#include "datamodel/CallbackHelper.h"
#include "datamodel/ParamValueToText.h"
#include "datamodel/TimerProxies.h"
#include "dsp/ProcessInfo.h"
#include "plugin/DataPath.h"
#include "plugin/MIDIController.h"
#include "plugin/gui/MIDIMessageProxy.h"
#include "plugin/gui/SharedModelObjects.h"
#include "wrappers/MIDIWrappers.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::Audio::Plugin {

namespace {

using Core::CCharString;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CParamValueToText;
using SkinEngine::ISkinModel;
using SkinEngine::ISkinModelExposure;
using SkinEngine::kOwnedByModel;

// The callers take 0 as "not in use" and create nothing for that name. Without an exposure record
// there is no one to ask, so the name gets kExposeWithoutRecord.
int ParamFlags(const ISkinModelExposure* exposure, const char* name) {
  return exposure ? exposure->GetParamExposureFlags(name) : SkinEngine::kExposeWithoutRecord;
}
int CurveFlags(const ISkinModelExposure* exposure, const char* name) {
  return exposure ? exposure->GetCurveExposureFlags(name) : SkinEngine::kExposeWithoutRecord;
}
int SurfaceFlags(const ISkinModelExposure* exposure, const char* name) {
  return exposure ? exposure->GetSurfaceExposureFlags(name) : SkinEngine::kExposeWithoutRecord;
}
// For strings the record is asked a yes-or-no question, so the answer is turned into flags here to
// fit the same flagsOf parameter as the other kinds.
int StringFlags(const ISkinModelExposure* exposure, const char* name) {
  return exposure ? (exposure->IsExposedName(name) ? SkinEngine::kExposeObject : 0)
                  : SkinEngine::kExposeWithoutRecord;
}

// The format must take exactly one int: "dsp.input%d" with 3 gives "dsp.input3".
CCharString Indexed(const char* format, int index) {
  CCharString name;
  name.Format(format, index);
  return name;
}

CCharString Suffixed(const char* name, const char* suffix) {
  CCharString result(name);
  result.Append(suffix);
  return result;
}

// A description with the text conversion "format" in "{value}".
CParamInfo MakeInfo(const char* name, float min, int type, float max, float defaultValue, const char* format) {
  return CParamInfo(name, min, type, max, defaultValue, "", "", new CParamValueToText(format, "{value}"));
}

// For objects the skin cannot look up by name but others depend on. Ownership passes to the model,
// so the caller must not delete the object; the adapter lets objects of unrelated types share one
// list.
template <class T>
void GiveToModel(ISkinModel& model, T* object) {
  model.AddToList(new CoreUtilities::TDestroyAdapter<T>(object));
}

// Keeps listener on provider for as long as the model lives; the model
// removes it before it deletes anything.
void Listen(ISkinModel& model, Core::IEventProvider& provider, Core::ICommand* listener) {
  // A null listener is allowed and means that nobody follows; LoadPluginModelFile relies on this
  // for the MIDI listeners.
  if (listener)
    model.AddDisconnect(new CoreUtilities::CCallbackHelper(provider, *listener), kOwnedByModel);
}

// Publishes a proxy under its name, or, when only its companion is in use,
// gives it to the model unpublished: the companion needs it alive as long as
// the model.
template <class Published, class Proxy>
void AddProxy(ISkinModel& model, const char* name, Proxy* proxy, int flags) {
  // The cast chooses the interface under which the model publishes the proxy, which for outputs is
  // a read-only one.
  if (flags != 0)
    model.AddObject(name, static_cast<Published*>(proxy), flags, kOwnedByModel);
  else
    GiveToModel(model, proxy);
}

// The ".paused" companion of a proxy: reads 1 while the proxy is paused;
// writing anything but 0 pauses it, 0 resumes it. It follows nothing of the
// proxy, so it may outlive it harmlessly.
template <class Proxy>
void AddPausedCompanion(ISkinModel& model, const char* name, Proxy& proxy, int flags) {
  if (flags == 0)
    return;
  const CCharString companion = Suffixed(name, ".paused");
  const CParamInfo info = MakeInfo(companion.GetString(), 0.0f, DataModel::Objects::kParamTypeBoolean, 1.0f,
                                   0.0f, CParamValueToText::kDefaultValueFormat);
  DataModel::IParamWrapper* wrapper = DataModel::TParamWrapper<Proxy, bool, bool>::Create(
      &proxy, info, [](Proxy* owner) { return owner->IsPaused(); },
      [](Proxy* owner, bool paused) { owner->SetPaused(paused); });
  model.AddObject(companion.GetString(), wrapper, flags, kOwnedByModel);
}

// One output object, read only, without listeners, and its companion.
template <class Proxy, class Published, class Source, class FlagsOf>
void ExposeOutput(ISkinModel& model, const ISkinModelExposure* exposure, Source& source, const char* name,
                  FlagsOf flagsOf) {
  const int flags = flagsOf(exposure, name);
  const int companionFlags = ParamFlags(exposure, Suffixed(name, ".paused").GetString());
  // The object and its companion are asked for separately, and either one is reason enough for a
  // proxy. A skin that uses just "dsp.output2.paused" still gets the proxy for output 2,
  // unpublished, because the companion reads and writes its paused state.
  if (flags == 0 && companionFlags == 0)
    return;
  // The timer provider is dereferenced unchecked; ExposePluginObjects has returned before this
  // point when the model has none.
  auto* proxy = new Proxy(source, *model.GetTimerProvider());
  AddProxy<Published>(model, name, proxy, flags);
  AddPausedCompanion(model, name, *proxy, companionFlags);
}

// Output objects of one kind.
template <class Proxy, class Published, class Sources, class FlagsOf>
void ExposeOutputs(ISkinModel& model, const ISkinModelExposure* exposure, Sources* sources, const char* format,
                   FlagsOf flagsOf) {
  if (!sources)
    return;
  // The number in the name is the source's own index, so leaving out an unused output does not
  // renumber the ones after it.
  for (int i = 0; i < sources->GetCount(); ++i)
    ExposeOutput<Proxy, Published>(model, exposure, *sources->GetAt(i), Indexed(format, i).GetString(), flagsOf);
}

void ExposeLastMessage(ISkinModel& model, const ISkinModelExposure* exposure, IConstMIDICCMessage& message) {
  // One proxy serves the "midi.last_message" object and both field wrappers. It is created without
  // asking the exposure record, since the object, which offers the proxy's refresh time, is added
  // in any case; just the fields depend on their flags.
  auto* proxy = new CConstMIDICCMessageTimerProxy(message, *model.GetTimerProvider());
  auto dynamic = std::make_unique<Runtime::CDynamicObject>();
  dynamic->AddInterface<Core::IRefreshTime>(proxy);
  model.GetObjects().Add("midi.last_message", dynamic.release(), true);

  struct SField {
    const char* name;
    const char* label;
    float min, max, defaultValue;
    DataModel::EMIDICCField field;
  };
  // Here the channel runs from 1 to 16, whereas the channel field of a mapping, described in
  // FieldInfo, starts at 0.
  static constexpr SField kFields[] = {
      {"midi.last_message.channel", "Channel", 1.0f, 16.0f, 1.0f, DataModel::EMIDICCField::Channel},
      {"midi.last_message.cc", "CC", 0.0f, 127.0f, 0.0f, DataModel::EMIDICCField::Number},
  };
  for (const SField& field : kFields) {
    const int flags = ParamFlags(exposure, field.name);
    if (flags == 0)
      continue;
    const CParamInfo info = MakeInfo(field.label, field.min, DataModel::Objects::kParamTypeInteger, field.max,
                                     field.defaultValue, CParamValueToText::kDefaultValueFormat);
    model.AddObject(field.name, DataModel::CreateMIDICCMessageWrapper(*proxy, info, field.field), flags,
                    kOwnedByModel);
  }
  // Handed over after the wrappers that follow it, so deleted before them
  // only once they have let it go.
  GiveToModel(model, proxy);
}

// The wrappers follow the setting's own (thread-safe) events and raise theirs
// on the thread that changed the setting, where only the proxies' flag
// setters listen.
using CIntFieldWrapper = DataModel::TMIDICCSettingIntWrapper<System::CMTEventProvider>;
using CFloatFieldWrapper = DataModel::TParamWrapper<IMIDICCSetting, float, float, System::CMTEventProvider>;

// Connects a field name with the setting's getter and setter. The names are compared as string
// views, because comparing the plain pointers would compare addresses. Whatever matches none of
// the four tests becomes the enable wrapper, so a name added to kFields in ExposeMappings needs
// its own branch both here and in FieldInfo, or it would switch the mapping on and off.
DataModel::IParamWrapper* CreateFieldWrapper(IMIDICCSetting& setting, const char* field, const CParamInfo& info) {
  using Setting = IMIDICCSetting;
  Core::IEventProvider* changed = &setting.GetChangedEvents();
  if (std::string_view(field) == "channel")
    return CIntFieldWrapper::Create(&setting, info, &Setting::GetChannel, &Setting::SetChannel, nullptr, nullptr,
                                    changed);
  if (std::string_view(field) == "cc")
    return CIntFieldWrapper::Create(&setting, info, &Setting::GetNumber, &Setting::SetNumber, nullptr, nullptr,
                                    changed);
  if (std::string_view(field) == "min")
    return CFloatFieldWrapper::Create(&setting, info, &Setting::GetMin, &Setting::SetMin, nullptr, nullptr, changed);
  if (std::string_view(field) == "max")
    return CFloatFieldWrapper::Create(&setting, info, &Setting::GetMax, &Setting::SetMax, nullptr, nullptr, changed);
  return DataModel::CreateEnableWrapper<System::CMTEventProvider>(setting, info, true);
}

// The description of a field of the mapping of parameter P.
CParamInfo FieldInfo(const char* field, const DataModel::Objects::IConstParamInfo& param) {
  // A parameter without a name still gets usable labels: "Cutoff" gives "Cutoff CC", a null name
  // gives " CC".
  const char* name = param.GetName() ? param.GetName() : "";
  if (std::string_view(field) == "channel")
    return MakeInfo(Suffixed(name, " Channel").GetString(), 0.0f, DataModel::Objects::kParamTypeInteger, 16.0f,
                    0.0f, "%.0f");
  if (std::string_view(field) == "cc")
    return MakeInfo(Suffixed(name, " CC").GetString(), 0.0f, DataModel::Objects::kParamTypeInteger, 127.0f, 65.0f,
                    "%.0f");
  if (std::string_view(field) == "min" || std::string_view(field) == "max") {
    // The limits are values of the parameter itself, so they take over its description and change
    // the name alone. For a parameter from 20 to 20000, both the min and the max field run from 20
    // to 20000.
    CParamInfo info(param);
    info.SetName(Suffixed(name, std::string_view(field) == "min" ? " min" : " max").GetString());
    return info;
  }
  return CParamInfo(Suffixed(name, " Enabled").GetString(), 0.0f, DataModel::Objects::kParamTypeBoolean, 1.0f, 0.0f,
                    "", "", new DataModel::Objects::CEnumToText("Off;On", 0));
}

// The fields of the mappings of one direction. Mapping i belongs to parameter
// i: only the mappings that have a parameter are published.
template <class Params>
void ExposeMappings(ISkinModel& model, const ISkinModelExposure* exposure, IMIDICCSettings& settings,
                    Params* params, const char* format, std::initializer_list<Core::ICommand*> listeners) {
  if (!params)
    return;
  static constexpr const char* kFields[] = {"channel", "cc", "min", "max", "enabled"};
  System::ITimerProvider& timer = *model.GetTimerProvider();
  // With 8 mappings and 5 parameters, mappings 0 to 4 are published. The bound also keeps both
  // GetAt calls below within range.
  const int count = std::min(settings.GetCount(), params->GetCount());
  for (int i = 0; i < count; ++i) {
    IMIDICCSetting& setting = *settings.GetAt(i);
    const auto& param = params->GetAt(i)->GetInfo();
    const CCharString prefix = Indexed(format, i);
    for (const char* field : kFields) {
      const CCharString name = Suffixed(prefix.GetString(), field);
      const int flags = ParamFlags(exposure, name.GetString());
      if (flags == 0)
        continue;
      DataModel::IParamWrapper* wrapper = CreateFieldWrapper(setting, field, FieldInfo(field, param));
      auto* proxy = new DataModel::Objects::CCaptureParamTimerProxy(*wrapper, timer);
      model.AddObject(name.GetString(), static_cast<SkinEngine::IParamTimerProxy*>(proxy), flags, kOwnedByModel);
      // After the proxy, which follows it: deleted once the proxy has let it go.
      GiveToModel(model, wrapper);
      // The listeners follow the proxy and not the wrapper, because the wrapper raises its event
      // on whichever thread changed the setting. Each field in use gets its own connection, so a
      // listener hears of every field separately.
      for (Core::ICommand* listener : listeners)
        Listen(model, proxy->GetValueChangedEventProvider(), listener);
    }
  }
}

} // namespace

// The data folder is not given directly but taken as the directory of the manual's path, whether
// or not that file exists. Without data paths or a manual path the result is empty, which the
// loader turns into a null folder.
CCharString GetPluginDataFolder(const IPluginGUIConnections& connections) {
  const IAudioPluginDataPath* paths = connections.GetDataPaths();
  const char* manual = paths ? paths->GetManualFile() : nullptr;
  if (!manual || !*manual)
    return CCharString();
  const std::unique_ptr<char[]> folder = CCharString(manual).GetDirectory();
  return CCharString(folder.get());
}

void SetPluginDefines(Containers::INamedAttributes& defines, const IPluginGUIConnections& connections) {
  // Without process information the two counts stay undefined and are not set to 0, and without
  // product information the name stays undefined too. A product whose name is null does define
  // PLUGIN_NAME, as an empty text.
  if (const DSP::IProcessInfo* process = connections.GetProcessInfo()) {
    defines.SetValue("PLUGIN_AUDIO_INPUTS_COUNT", Indexed("%d", process->GetInputsInfo().GetCount()).GetString());
    defines.SetValue("PLUGIN_AUDIO_OUTPUTS_COUNT", Indexed("%d", process->GetOutputsInfo().GetCount()).GetString());
  }
  if (const IConstProductInfo* product = connections.GetProductInfo())
    defines.SetValue("PLUGIN_NAME", product->GetName() ? product->GetName() : "");
}

// Creates a proxy for each object that the exposure record reports as used, or as having a used
// companion. The proxies and wrappers are built on the plug-in's own objects, so those must
// outlive the model. Listeners may be null. Outputs and the sample rate get none, as they are
// published for reading.
void ExposePluginObjects(const IPluginGUIConnections& connections, ISkinModel& model,
                         const ISkinModelExposure* exposure, Core::ICommand* changeListener,
                         Core::ICommand* valueListener, Core::ICommand* midiInputListener,
                         Core::ICommand* midiOutputListener) {
  System::ITimerProvider* timer = model.GetTimerProvider();
  // Every proxy needs the timer provider, so without one nothing is published, not even the MIDI
  // objects.
  if (!timer)
    return;

  if (IInputParams* inputs = connections.GetInputParams()) {
    for (int i = 0; i < inputs->GetCount(); ++i) {
      const CCharString name = Indexed("dsp.input%d", i);
      const int flags = ParamFlags(exposure, name.GetString());
      const int companionFlags = ParamFlags(exposure, Suffixed(name.GetString(), ".paused").GetString());
      if (flags == 0 && companionFlags == 0)
        continue;
      auto* proxy = new DataModel::Objects::CCaptureParamTimerProxy(*inputs->GetAt(i), *timer);
      AddProxy<SkinEngine::IParamTimerProxy>(model, name.GetString(), proxy, flags);
      Listen(model, proxy->GetValueChangedEventProvider(), changeListener);
      // A trigger reaches the change listener but not the value listener. Both are attached even
      // when just the ".paused" companion is in use, since the proxy exists then as well.
      if (proxy->GetInfo().GetType() != DataModel::Objects::kParamTypeTrigger)
        Listen(model, proxy->GetValueChangedEventProvider(), valueListener);
      AddPausedCompanion(model, name.GetString(), *proxy, companionFlags);
    }
  }
  ExposeOutputs<DataModel::Objects::CConstCaptureParamTimerProxy, SkinEngine::IConstParamTimerProxy>(
      model, exposure, connections.GetOutputParams(), "dsp.output%d", ParamFlags);
  ExposeOutputs<DataModel::TConstCaptureObjectTimerProxy<const Math::IFunction&, IConstCurveInfo>,
                SkinEngine::IConstCurveTimerProxy>(model, exposure, connections.GetOutputCurveFactories(),
                                                    "dsp.output_curve%d", CurveFlags);
  ExposeOutputs<DataModel::TConstCaptureObjectTimerProxy<const char*, IConstStringInfo>,
                SkinEngine::IConstStringTimerProxy>(model, exposure, connections.GetOutputStringFactories(),
                                                     "dsp.output_string%d", StringFlags);
  ExposeOutputs<DataModel::TConstCaptureObjectTimerProxy<const Math::IBinaryFunction&, IConstSurfaceInfo>,
                SkinEngine::IConstSurfaceTimerProxy>(model, exposure, connections.GetOutputSurfaceFactories(),
                                                      kOutputSurfaceNameFormat, SurfaceFlags);
  if (ISampleRate* rate = connections.GetSampleRate())
    ExposeOutput<DataModel::Objects::CConstCaptureParamTimerProxy, SkinEngine::IConstParamTimerProxy>(
        model, exposure, *rate, kSampleRateName, ParamFlags);

  IMIDIController* midi = connections.GetMIDIController();
  // This leaves the whole function, so objects that do not depend on MIDI have to be published
  // above it.
  if (!midi)
    return;
  ExposeLastMessage(model, exposure, midi->GetLastMessage());
  // Mapping i is paired with the parameter of the same direction, and the field name follows the
  // format's closing dot, as in "midi.input0.cc". The first two listeners hear both directions;
  // the third tells input mappings from output mappings.
  ExposeMappings(model, exposure, midi->GetMIDIInputSettings(), connections.GetInputParams(), "midi.input%d.",
                 {changeListener, valueListener, midiInputListener});
  ExposeMappings(model, exposure, midi->GetMIDIOutputSettings(), connections.GetOutputParams(), "midi.output%d.",
                 {changeListener, valueListener, midiOutputListener});
}

// The order of steps is fixed: data folder and defines go in before the first pass, so both passes
// work with the same values, and the objects are published between the passes, so the second finds
// them. The log and the shared model may be null.
bool LoadPluginModelFile(const char* path, const IPluginGUIConnections& connections, Core::ICommand* changeListener,
                         Core::ICommand* valueListener, ISkinModel* sharedModel, Core::IMessageLog* log,
                         ISkinModel& model) {
  SkinEngine::CSkinParser parser(log);
  SkinEngine::CSkinModelFactory factory(log, &parser, &model, nullptr);
  const CCharString dataFolder = GetPluginDataFolder(connections);
  factory.SetDataFolder(dataFolder.GetLength() > 0 ? dataFolder.GetString() : nullptr);
  SetPluginDefines(factory.GetVariables(), connections);
  // A failure here returns before any plug-in object has been published in the model.
  if (!factory.PreParse(path)) {
    if (log)
      log->Log(Core::IMessageLog::kError, SkinEngine::CSkinModelFactory::kParsingFailed, 0);
    return false;
  }
  // With null MIDI listeners, changes of the mappings reach the change and value listeners alone.
  ExposePluginObjects(connections, model, &model.GetExposure(), changeListener, valueListener, nullptr, nullptr);
  if (sharedModel)
    ExposeSharedModelObjects(model, *sharedModel, &model.GetExposure());
  // When this second pass fails, the objects published above stay in the model; they are not taken
  // back here.
  return factory.Parse(path);
}

} // namespace Orrin::Audio::Plugin
