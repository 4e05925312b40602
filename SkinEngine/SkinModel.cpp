#include "SkinEngine/SkinModel.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "SkinEngine/ConnectCommands.h"
#include "core/TextEncoding.h"
#include "core/VectorRoom.h"
#include "core/XmlDataObject.h"
#include "datamodel/CallbackHelper.h"

namespace Orrin::SkinEngine {

using DataModel::EParamInfoField;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IParamInfo;

namespace {

// The value types of the four kinds of capture objects.
struct SParamKind {
  using IConst = IConstCaptureParam;
  using I = ICaptureParam;
};
struct SCurveKind {
  using IConst = IConstCaptureCurve;
  using I = ICaptureCurve;
};
struct SSurfaceKind {
  using IConst = IConstCaptureSurface;
  using I = ICaptureSurface;
};
struct SStringKind {
  using IConst = IConstCaptureString;
  using I = ICaptureString;
};

template <class T>
std::unique_ptr<Core::IDestroy> MakeAdapter(T* object) {
  return std::make_unique<CoreUtilities::TDestroyAdapter<T>>(object);
}

// Counts the nodes that an XML data object makes of what is written to it
// (an element for each value or object, a text for each value) and how deep
// its elements nest.
class CNodeCounter : public Serialization::IWriteDataStream {
public:
  long long GetCount() const { return m_count; }
  int GetDepth() const { return m_maxDepth; }

  bool WriteObject(const char*, const Serialization::ISerialize& object) override {
    ++m_count;
    Reach(++m_depth);
    const bool result = object.Serialize(*this);
    --m_depth;
    return result;
  }
  bool WriteData(const char*, const unsigned char*, int) override { return Value(); }
  bool WriteString(const char*, const char*) override { return Value(); }
  bool WriteDouble(const char*, const double&) override { return Value(); }
  bool WriteFloat(const char*, const float&) override { return Value(); }
  bool WriteInt(const char*, const int&) override { return Value(); }
  bool WriteBool(const char*, const bool&) override { return Value(); }

private:
  bool Value() {
    m_count += 2;
    Reach(m_depth + 1);
    return true;
  }
  void Reach(int depth) {
    if (depth > m_maxDepth)
      m_maxDepth = depth;
  }

  long long m_count = 0;
  int m_depth = 0;
  int m_maxDepth = 0;
};

// The room the documents that store a model's state leave it: the elements
// above an entry of the state's lists (the document's root, the plug-in's
// own elements, "state" and the list) take far fewer than the rest.
static_assert(CSkinModel::kMaxStateEntryDepth + 64 <= Serialization::CXmlDataObject::kMaxDocumentDepth);

// The entries of the list that fit in what is left of budget and nest no
// deeper than kMaxStateEntryDepth elements, in order; names those left out in
// `left`.
template <class List>
std::vector<const typename List::value_type*> KeepWithin(const List& list, long long& budget,
                                                         std::string& left) {
  std::vector<const typename List::value_type*> kept;
  for (const auto& entry : list) {
    CNodeCounter counter;
    counter.WriteObject("entry", entry);
    const long long nodes = counter.GetCount();
    const int depth = counter.GetDepth();
    if (nodes <= budget && depth <= CSkinModel::kMaxStateEntryDepth) {
      budget -= nodes;
      kept.push_back(&entry);
      continue;
    }
    left += (left.empty() ? "\"" : ", \"") + std::string(entry.GetName().GetString()) + "\" (" +
            std::to_string(nodes) + " nodes, " + std::to_string(depth) + " elements deep)";
  }
  return kept;
}

template <class List>
bool WriteList(Serialization::IWriteDataStream& stream, const char* name, const List& list, const char* itemName) {
  return Serialization::TStdContainerSerializer<List>::Write(stream, name, list, itemName);
}

// Names what a saved state leaves out, as a warning to the log (to standard
// error without one).
void WarnOfLeftOut(Core::IMessageLog* log, const std::string& left) {
  const std::string message =
      "the saved state leaves out " + left + ": with it the state would hold more than " +
      std::to_string(CSkinModel::kMaxStateNodes) + " nodes or nest elements deeper than " +
      std::to_string(CSkinModel::kMaxStateEntryDepth) + " and could not be loaded.";
  if (log)
    log->Log(Core::IMessageLog::kWarning, message.c_str(), 0);
  else
    std::fputs(("skin model: " + Core::EscapeControlBytes(message) + "\n").c_str(), stderr);
}

// The objects that a restore wrote, which the links that feed their own
// sources leave as they are while the links resume: each through the
// writable interface that links write it through.
class CHeldObjects : public DataModel::IHeldObjects {
public:
  void Add(const void* object) { m_objects.insert(object); }
  bool IsHeld(const void* object) const override { return m_objects.count(object) != 0; }

private:
  std::unordered_set<const void*> m_objects;
};

Core::CCharString Suffixed(const char* id, const char* suffix) {
  Core::CCharString name(id);
  name.Append(suffix);
  return name;
}

} // namespace

// -- Construction and teardown ------------------------------------------------

CSkinModel::CSkinModel(System::ITimerProvider* timerProvider, System::IThreadInvoker* threadInvoker,
                       Core::IMessageLog* log)
    : m_timerProvider(timerProvider), m_threadInvoker(threadInvoker), m_objects(log) {
  CParamInfo& param = m_missingParam.GetInfo();
  param.StoreName("?");
  param.StoreUnit("?");
  param.StoreComment("Parameter not found");

  DataModel::Objects::CCurveInfo& curve = m_missingCurve.GetInfo();
  curve.GetXInfo().Copy(param);
  curve.GetYInfo().Copy(param);
  curve.StoreName("?");
  curve.StoreComment("Curve not found");

  DataModel::Objects::CSurfaceInfo& surface = m_missingSurface.GetInfo();
  surface.GetXInfo().Copy(param);
  surface.GetYInfo().Copy(param);
  surface.GetZInfo().Copy(param);
  surface.StoreName("?");
  surface.StoreComment("Surface not found");

  DataModel::Objects::CStringInfo& string = m_missingString.GetInfo();
  string.SetName("?");
  string.SetComment("String not found");
  m_missingString.SetValue("?");

  DataModel::Objects::CActionInfo& action = m_missingAction.GetInfo();
  action.SetName("?");
  action.SetComment("Action not found");
}

CSkinModel::~CSkinModel() {
  CSkinModel::DisconnectAll();
  CSkinModel::Clear();
}

void CSkinModel::SetEnabled(bool enabled) {
  if (enabled == m_alive)
    return;
  m_alive = enabled;
  m_enabledChanged.Notify();
}

void CSkinModel::DisconnectAll() {
  SetEnabled(false);
  // In place: this runs on destruction, where nothing may be allocated.
  m_persistent.ForEachObject([this](Runtime::IDynamicObject& object) { StopFollowing(object); });
  // The lists are taken over first: a connector may register or remove
  // objects while it disconnects.
  const std::vector<Core::IDisconnect*> disconnects = std::exchange(m_disconnects, {});
  const std::vector<DataModel::IDisconnectAndPause*> links = std::exchange(m_links, {});
  m_heldLinks.clear();
  m_updates.clear();
  // Each is disconnected whatever another's disconnection met: one that
  // throws (for want of memory, say) leaves the rest connected to objects
  // about to go.
  for (Core::IDisconnect* object : disconnects) {
    try {
      object->Disconnect();
    } catch (...) {
    }
  }
  for (DataModel::IDisconnectAndPause* link : links) {
    try {
      link->Disconnect();
    } catch (...) {
    }
  }
}

void CSkinModel::Clear() {
  DisconnectAll();
  m_exposed.Clear();
  m_persistent.Clear();
  m_objects.Clear();
  // Objects handed over while others are deleted are deleted in turn.
  while (!m_owned.empty()) {
    std::vector<std::unique_ptr<Core::IDestroy>> owned = std::exchange(m_owned, {});
    for (std::unique_ptr<Core::IDestroy>& object : owned)
      object.reset();
  }
}

// -- Registration -------------------------------------------------------------

// Room for an entry is made before it is added: an object the model owns
// (and deletes when taking it fails) is listed only once it is owned, and one
// that is owned is always listed.
using Core::RoomForOne;

template <class T>
void CSkinModel::Own(T* object) {
  // The object is the model's from the call on: one whose record cannot be
  // made goes at once, the exception passed on.
  try {
    RoomForOne(m_owned);
    m_owned.push_back(MakeAdapter(object));
  } catch (...) {
    const Core::TOwnership<T> lost(object, true);
    throw;
  }
}

template <class Kind, class T>
bool CSkinModel::PublishCaptureObject(const char* id, T* object) {
  auto dynamic = std::make_unique<Runtime::CDynamicObject>();
  dynamic->AddInterface<Core::IValueChangedEventProvider>(object);
  dynamic->AddInterface<typename Kind::IConst>(object);
  if constexpr (std::is_base_of_v<typename Kind::I, T>)
    dynamic->AddInterface<typename Kind::I>(object);
  if constexpr (std::is_base_of_v<Core::IRefreshTime, T>)
    dynamic->AddInterface<Core::IRefreshTime>(object);
  return m_objects.Add(id, dynamic.release(), true);
}

bool CSkinModel::AddInfoCompanion(const char* id, const char* suffix, IConstParamInfo& info) {
  auto dynamic = std::make_unique<Runtime::CDynamicObject>();
  dynamic->AddInterface<IConstParamInfo>(&info);
  // The name is made before the object is handed over.
  const Core::CCharString name = Suffixed(id, suffix);
  return m_objects.Add(name.GetString(), dynamic.release(), true);
}

template <class Kind>
bool CSkinModel::AddInfoCompanions(const char* id, typename Kind::IConst& object) {
  if constexpr (std::is_same_v<Kind, SParamKind>) {
    return AddInfoCompanion(id, ".info", object.GetInfo());
  } else if constexpr (std::is_same_v<Kind, SCurveKind>) {
    auto& info = object.GetInfo();
    return AddInfoCompanion(id, ".x_info", info.GetXInfo()) && AddInfoCompanion(id, ".y_info", info.GetYInfo());
  } else {
    static_assert(std::is_same_v<Kind, SSurfaceKind>);
    auto& info = object.GetInfo();
    return AddInfoCompanion(id, ".x_info", info.GetXInfo()) && AddInfoCompanion(id, ".y_info", info.GetYInfo()) &&
           AddInfoCompanion(id, ".z_info", info.GetZInfo());
  }
}

bool CSkinModel::AddValueCompanion(const char* id, IConstParamInfo& info, IParamInfo* writableInfo,
                                   EParamInfoField field) {
  constexpr float kLimit = std::numeric_limits<float>::max();
  const char* suffix = field == EParamInfoField::Default ? ".default" : field == EParamInfoField::Min ? ".min" : ".max";
  const char* nameSuffix =
      field == EParamInfoField::Default ? " Default" : field == EParamInfoField::Min ? " Min" : " Max";

  CParamInfo description(info);
  description.SetName(Suffixed(info.GetName(), nameSuffix).GetString());
  if (writableInfo) {
    // A writable companion can take any value.
    if (field == EParamInfoField::Min)
      description.SetDefault(info.GetMin());
    else if (field == EParamInfoField::Max)
      description.SetDefault(info.GetMax());
    description.SetMin(-kLimit);
    description.SetMax(kLimit);
  } else if (field == EParamInfoField::Min) {
    description.SetMax(info.GetMin());
    description.SetDefault(info.GetMin());
  } else if (field == EParamInfoField::Max) {
    description.SetMin(info.GetMax());
    description.SetDefault(info.GetMax());
  }

  std::unique_ptr<IConstParamWrapper> wrapper;
  auto dynamic = std::make_unique<Runtime::CDynamicObject>();
  if (writableInfo) {
    IParamWrapper* writable = DataModel::CreateParamInfoWrapper(*writableInfo, description, field);
    wrapper.reset(writable);
    dynamic->AddInterface<ICaptureParam>(writable);
  } else {
    wrapper.reset(DataModel::CreateConstParamInfoWrapper(info, description, field));
  }
  dynamic->AddInterface<Core::IValueChangedEventProvider>(wrapper.get());
  dynamic->AddInterface<IConstCaptureParam>(wrapper.get());
  const Core::CCharString name = Suffixed(id, suffix);
  // The wrapper follows the parameter's description, which may be deleted
  // before it when the model owns the parameter: it is disconnected with the
  // connectors, before anything is deleted. Room for that is made before the
  // object that publishes it is handed over, so that nothing published
  // outlives it when memory runs out.
  RoomForOne(m_disconnects);
  if (!m_objects.Add(name.GetString(), dynamic.release(), true))
    return false;
  auto* const held = wrapper.get();
  try {
    Own(wrapper.release());
  } catch (...) {
    // Gone with its record: its entry goes too.
    m_objects.Remove(name.GetString());
    throw;
  }
  m_disconnects.push_back(held);
  return true;
}

template <class Kind, class T>
bool CSkinModel::AddCaptureObject(const char* id, T* object, int flags, int ownership, EExtra extra) {
  if (!object)
    return false;
  if (ownership == kOwnedByModel) {
    if (flags == 0) {
      // Nothing refers to it.
      delete object;
      return true;
    }
    // Owned before it is published, so that nothing it is published with
    // outlives it when memory runs out on the way.
    Own(object);
  }
  bool ok = true;
  if (flags & kExposeObject)
    ok = PublishCaptureObject<Kind>(id, object);
  if constexpr (!std::is_same_v<Kind, SStringKind>) {
    if ((flags & kExposeInfo) && ok)
      ok = AddInfoCompanions<Kind>(id, *static_cast<typename Kind::IConst*>(object)) && ok;
  }
  if constexpr (std::is_same_v<Kind, SParamKind>) {
    if (ok) {
      IConstCaptureParam& param = *object;
      IParamInfo* writableInfo = nullptr;
      if constexpr (std::is_same_v<T, CCaptureParam>)
        writableInfo = &object->GetInfo();
      if (flags & kExposeDefault)
        ok = AddValueCompanion(id, param.GetInfo(), writableInfo, EParamInfoField::Default) && ok;
      if (flags & kExposeMin)
        ok = AddValueCompanion(id, param.GetInfo(), writableInfo, EParamInfoField::Min) && ok;
      if (flags & kExposeMax)
        ok = AddValueCompanion(id, param.GetInfo(), writableInfo, EParamInfoField::Max) && ok;
    }
  }
  // A wrapper follows its owner's events: one the model keeps is
  // disconnected before anything is deleted, also when its id was taken, for
  // its owner may have been handed over before it and go first.
  const bool kept = ok || ownership == kOwnedByModel;
  if (flags != 0 && extra == EExtra::Disconnect && kept) {
    if constexpr (std::is_base_of_v<Core::IDisconnect, T>)
      m_disconnects.push_back(object);
  } else if (flags != 0 && extra == EExtra::Update && ok) {
    if constexpr (std::is_base_of_v<DataModel::IProxyValueUpdate, T>)
      m_updates.push_back(object);
  }
  return ok;
}

bool CSkinModel::AddObject(const char* id, CCaptureParam* object, int flags, int ownership) {
  return AddCaptureObject<SParamKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, IParamWrapper* object, int flags, int ownership) {
  return AddCaptureObject<SParamKind>(id, object, flags, ownership, EExtra::Disconnect);
}
bool CSkinModel::AddObject(const char* id, IParamProxy* object, int flags, int ownership) {
  return AddCaptureObject<SParamKind>(id, object, flags, ownership, EExtra::Update);
}
bool CSkinModel::AddObject(const char* id, IParamTimerProxy* object, int flags, int ownership) {
  return AddCaptureObject<SParamKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, IConstCaptureParam* object, int flags, int ownership) {
  return AddCaptureObject<SParamKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, IConstParamWrapper* object, int flags, int ownership) {
  return AddCaptureObject<SParamKind>(id, object, flags, ownership, EExtra::Disconnect);
}
bool CSkinModel::AddObject(const char* id, IConstParamProxy* object, int flags, int ownership) {
  return AddCaptureObject<SParamKind>(id, object, flags, ownership, EExtra::Update);
}
bool CSkinModel::AddObject(const char* id, IConstParamTimerProxy* object, int flags, int ownership) {
  return AddCaptureObject<SParamKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, ICaptureCurve* object, int flags, int ownership) {
  return AddCaptureObject<SCurveKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, ICurveProxy* object, int flags, int ownership) {
  return AddCaptureObject<SCurveKind>(id, object, flags, ownership, EExtra::Update);
}
bool CSkinModel::AddObject(const char* id, IConstCaptureCurve* object, int flags, int ownership) {
  return AddCaptureObject<SCurveKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, IConstCurveWrapper* object, int flags, int ownership) {
  return AddCaptureObject<SCurveKind>(id, object, flags, ownership, EExtra::Disconnect);
}
bool CSkinModel::AddObject(const char* id, IConstCurveProxy* object, int flags, int ownership) {
  return AddCaptureObject<SCurveKind>(id, object, flags, ownership, EExtra::Update);
}
bool CSkinModel::AddObject(const char* id, IConstCurveTimerProxy* object, int flags, int ownership) {
  return AddCaptureObject<SCurveKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, ICaptureString* object, int flags, int ownership) {
  return AddCaptureObject<SStringKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, IStringWrapper* object, int flags, int ownership) {
  return AddCaptureObject<SStringKind>(id, object, flags, ownership, EExtra::Disconnect);
}
bool CSkinModel::AddObject(const char* id, IStringProxy* object, int flags, int ownership) {
  return AddCaptureObject<SStringKind>(id, object, flags, ownership, EExtra::Update);
}
bool CSkinModel::AddObject(const char* id, IConstCaptureString* object, int flags, int ownership) {
  return AddCaptureObject<SStringKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, IConstStringWrapper* object, int flags, int ownership) {
  return AddCaptureObject<SStringKind>(id, object, flags, ownership, EExtra::Disconnect);
}
bool CSkinModel::AddObject(const char* id, IConstStringProxy* object, int flags, int ownership) {
  return AddCaptureObject<SStringKind>(id, object, flags, ownership, EExtra::Update);
}
bool CSkinModel::AddObject(const char* id, IConstStringTimerProxy* object, int flags, int ownership) {
  return AddCaptureObject<SStringKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, ISurfaceProxy* object, int flags, int ownership) {
  return AddCaptureObject<SSurfaceKind>(id, object, flags, ownership, EExtra::Update);
}
bool CSkinModel::AddObject(const char* id, IConstCaptureSurface* object, int flags, int ownership) {
  return AddCaptureObject<SSurfaceKind>(id, object, flags, ownership, EExtra::None);
}
bool CSkinModel::AddObject(const char* id, IConstSurfaceWrapper* object, int flags, int ownership) {
  return AddCaptureObject<SSurfaceKind>(id, object, flags, ownership, EExtra::Disconnect);
}
bool CSkinModel::AddObject(const char* id, IConstSurfaceProxy* object, int flags, int ownership) {
  return AddCaptureObject<SSurfaceKind>(id, object, flags, ownership, EExtra::Update);
}
bool CSkinModel::AddObject(const char* id, IConstSurfaceTimerProxy* object, int flags, int ownership) {
  return AddCaptureObject<SSurfaceKind>(id, object, flags, ownership, EExtra::None);
}

template <class T, class... Interfaces>
bool CSkinModel::AddPlainObject(const char* id, T* object, int ownership) {
  if (!object)
    return false;
  auto dynamic = std::make_unique<Runtime::CDynamicObject>();
  (dynamic->AddInterface<Interfaces>(object), ...);
  const bool ok = m_objects.Add(id, dynamic.release(), true);
  if (ownership == kOwnedByModel)
    Own(object);
  // Collections are disconnected at teardown once they are published, and
  // those the model keeps also when their id was taken: their items follow
  // objects the model deletes.
  if constexpr (std::is_base_of_v<Core::IDisconnect, T>) {
    if (ok || ownership == kOwnedByModel)
      m_disconnects.push_back(object);
  }
  return ok;
}

bool CSkinModel::AddObject(const char* id, DataModel::Objects::IConstAction* action, int ownership) {
  return AddPlainObject<DataModel::Objects::IConstAction, DataModel::Objects::IConstAction>(id, action, ownership);
}

bool CSkinModel::AddObject(const char* id, DataModel::IConstCollection* collection, int ownership) {
  return AddPlainObject<DataModel::IConstCollection, DataModel::IConstCollection>(id, collection, ownership);
}

bool CSkinModel::AddObject(const char* id, DataModel::ICollection* collection, int ownership) {
  return AddPlainObject<DataModel::ICollection, DataModel::IConstCollection, DataModel::ICollection>(id, collection,
                                                                                                    ownership);
}

void CSkinModel::AddLink(DataModel::IDisconnectAndPause* link, int ownership) {
  if (!link)
    return;
  RoomForOne(m_links);
  if (ownership == kOwnedByModel)
    Own(link);
  m_links.push_back(link);
}

void CSkinModel::HoldOnRestore(DataModel::IDisconnectAndPause* link) {
  if (link)
    m_heldLinks.insert(link);
}

void CSkinModel::AddDisconnect(Core::IDisconnect* object, int ownership) {
  if (!object)
    return;
  RoomForOne(m_disconnects);
  if (ownership == kOwnedByModel)
    Own(object);
  m_disconnects.push_back(object);
}

void CSkinModel::AddToList(Core::IDestroy* object) {
  if (object)
    m_owned.emplace_back(object);
}

// -- Persistence, exposure and removal ----------------------------------------

Core::IEventProvider* CSkinModel::GetChangeSource(Runtime::IDynamicObject& object) {
  if (auto* value = Runtime::QueryInterface<Core::IValueChangedEventProvider>(object))
    return &value->GetValueChangedEventProvider();
  if (auto* collection = Runtime::QueryInterface<DataModel::ICollection>(object))
    return &collection->GetChangedEventProvider();
  return nullptr;
}

void CSkinModel::StopFollowing(Runtime::IDynamicObject& object) {
  if (Core::IEventProvider* source = GetChangeSource(object)) {
    source->RemoveListener(&m_objectChangedListener);
    source->RemoveListener(&m_stateChangedListener);
  }
}

bool CSkinModel::MakePersistent(const char* id, bool raiseStateEvent) {
  Runtime::IDynamicObject* object = m_objects.Get(id);
  if (!object || !m_persistent.Add(id, object, false))
    return false;
  if (Core::IEventProvider* source = GetChangeSource(*object)) {
    source->AddListener(&m_objectChangedListener);
    if (raiseStateEvent)
      source->AddListener(&m_stateChangedListener);
  }
  return true;
}

bool CSkinModel::Expose(const char* id) {
  Runtime::IDynamicObject* object = m_objects.Get(id);
  return object && m_exposed.Add(id, object, false);
}

void CSkinModel::RemoveObject(const char* id) {
  if (Runtime::IDynamicObject* object = m_objects.Get(id))
    StopFollowing(*object);
  // The caller's id may be a key of one of the dictionaries: keep a copy.
  const Core::CCharString key(id);
  const char* name = id ? key.GetString() : nullptr;
  m_exposed.Remove(name);
  m_persistent.Remove(name);
  m_objects.Remove(name);
}

void RemoveModelObjects(ISkinModel& source, ISkinModel& target) {
  std::vector<Core::CCharString> ids;
  if (auto walk = std::as_const(source).GetObjects().GetIds()) {
    for (walk->First(); !walk->IsEnd(); walk->Next())
      ids.emplace_back(walk->GetCurrent());
  }
  for (const Core::CCharString& id : ids)
    target.RemoveObject(id.GetString());
}

// -- State ---------------------------------------------------------------------

void CSkinModel::CState::Clear() {
  m_params.clear();
  m_curves.clear();
  m_surfaces.clear();
  m_strings.clear();
  m_collectionCounts.clear();
}

bool CSkinModel::CState::IsEmpty() const {
  return m_params.empty() && m_curves.empty() && m_surfaces.empty() && m_strings.empty() &&
         m_collectionCounts.empty();
}

bool CSkinModel::CState::Serialize(Serialization::IWriteDataStream& stream) const {
  return CSavedState(*this, nullptr).Serialize(stream);
}

bool CSkinModel::CSavedState::Serialize(Serialization::IWriteDataStream& stream) const {
  // The lists' own elements and counts, then the small values first: the
  // curves and surfaces take what is left.
  long long budget = kMaxStateNodes - 32;
  std::string left;
  const auto collectionCounts = KeepWithin(m_state.GetCollectionCountStates(), budget, left);
  const auto params = KeepWithin(m_state.GetParamStates(), budget, left);
  const auto strings = KeepWithin(m_state.GetStringStates(), budget, left);
  const auto curves = KeepWithin(m_state.GetCurveStates(), budget, left);
  const auto surfaces = KeepWithin(m_state.GetSurfaceStates(), budget, left);
  if (!left.empty())
    WarnOfLeftOut(m_log, left);
  bool result = stream.WriteInt("version", CState::kVersion);
  result = WriteList(stream, "paramStates", params, "param") && result;
  result = WriteList(stream, "curveStates", curves, "curve") && result;
  result = WriteList(stream, "surfaceStates", surfaces, "surface") && result;
  result = WriteList(stream, "stringStates", strings, "string") && result;
  result = WriteList(stream, "collectionCountStates", collectionCounts, "collection") && result;
  return result;
}

bool CSkinModel::CState::DeSerialize(const Serialization::IReadDataStream& stream) {
  using Serialization::TStdContainerDeSerializer;
  Clear();
  int version = 0;
  stream.ReadInt("version", version);
  bool result = TStdContainerDeSerializer<CParamStates>::Read(stream, "paramStates", m_params, "param");
  result = TStdContainerDeSerializer<CCurveStates>::Read(stream, "curveStates", m_curves, "curve") && result;
  result = TStdContainerDeSerializer<CSurfaceStates>::Read(stream, "surfaceStates", m_surfaces, "surface") && result;
  result = TStdContainerDeSerializer<CStringStates>::Read(stream, "stringStates", m_strings, "string") && result;
  if (version >= 2)
    result = TStdContainerDeSerializer<CCollectionCountStates>::Read(stream, "collectionCountStates",
                                                                     m_collectionCounts, "collection") &&
             result;
  return result;
}

void CSkinModel::GetState(CState& state) const {
  state.Clear();
  auto objects = m_persistent.GetConstObjects();
  auto ids = m_persistent.GetIds();
  if (!objects || !ids)
    return;
  // Collection counts first: a restore sizes the collections before it
  // writes the values of their items.
  for (objects->First(), ids->First(); !objects->IsEnd() && !ids->IsEnd(); objects->Next(), ids->Next()) {
    if (const auto* collection = Runtime::QueryInterface<DataModel::ICollection>(*objects->GetCurrent()))
      state.GetCollectionCountStates().emplace_back(Suffixed(ids->GetCurrent(), ".count").GetString(),
                                                    collection->GetCount());
  }
  for (objects->First(), ids->First(); !objects->IsEnd() && !ids->IsEnd(); objects->Next(), ids->Next()) {
    const Runtime::IDynamicObject& object = *objects->GetCurrent();
    const char* id = ids->GetCurrent();
    if (const auto* param = Runtime::QueryInterface<ICaptureParam>(object))
      state.GetParamStates().emplace_back(id, param->GetValue());
    if (const auto* curve = Runtime::QueryInterface<ICaptureCurve>(object)) {
      // A function that makes no copy of itself has nothing to restore.
      if (Math::IFunction* clone = curve->GetValue().Clone())
        state.GetCurveStates().emplace_back(id, std::unique_ptr<Math::IFunction>(clone));
    }
    if (const auto* surface = Runtime::QueryInterface<ICaptureSurface>(object)) {
      if (Math::IBinaryFunction* clone = surface->GetValue().Clone())
        state.GetSurfaceStates().emplace_back(id, std::unique_ptr<Math::IBinaryFunction>(clone));
    }
    if (const auto* string = Runtime::QueryInterface<IConstCaptureString>(object))
      state.GetStringStates().emplace_back(id, Core::CCharString(string->GetValue()));
  }
}

void CSkinModel::SetLinksPaused(bool paused) {
  // A link may register objects while it pauses or resumes.
  const std::vector<DataModel::IDisconnectAndPause*> links = m_links;
  for (DataModel::IDisconnectAndPause* link : links)
    link->SetPaused(paused);
}

void CSkinModel::SetState(const CState& state) {
  SetEnabled(false);
  SetLinksPaused(true);
  const std::vector<DataModel::IProxyValueUpdate*> updates = m_updates;
  for (DataModel::IProxyValueUpdate* proxy : updates)
    proxy->UpdateValue();

  // Collection counts, kept in the range the collection was declared with.
  constexpr int kSuffixLength = 6; // ".count"
  for (const auto& entry : state.GetCollectionCountStates()) {
    const Core::CCharString& name = entry.GetName();
    Core::CCharString id;
    if (name.GetLength() > kSuffixLength)
      id.AssignLeft(name.GetLength() - kSuffixLength, name);
    DataModel::ICollection* collection = FindDynamicObject<DataModel::ICollection>(id.GetString(), m_persistent);
    if (!collection)
      continue;
    int minCount = 0;
    int maxCount = DataModel::kMaxCollectionCount;
    if (const auto* range = dynamic_cast<const DataModel::IConstCollectionCountRange*>(collection)) {
      minCount = range->GetMinCount();
      maxCount = range->GetMaxCount();
    }
    const int count = DataModel::ClampCollectionCount(entry.GetValue(), minCount, maxCount);
    if (count != collection->GetCount())
      collection->SetCount(count);
  }

  // Persistent objects the state does not name return to their defaults. The
  // ids are taken first: writing a value may change the dictionary.
  std::unordered_set<std::string_view> named;
  const auto addNames = [&named](const auto& list) {
    for (const auto& entry : list)
      named.insert(entry.GetName().GetString());
  };
  addNames(state.GetParamStates());
  addNames(state.GetCurveStates());
  addNames(state.GetSurfaceStates());
  addNames(state.GetStringStates());
  addNames(state.GetCollectionCountStates());
  std::vector<Core::CCharString> unnamed;
  if (auto ids = m_persistent.GetIds()) {
    for (ids->First(); !ids->IsEnd(); ids->Next()) {
      if (named.find(ids->GetCurrent()) == named.end())
        unnamed.emplace_back(ids->GetCurrent());
    }
  }
  for (const Core::CCharString& id : unnamed) {
    Runtime::IDynamicObject* object = m_persistent.Get(id.GetString());
    if (!object)
      continue;
    if (auto* param = Runtime::QueryInterface<ICaptureParam>(*object))
      param->SetValue(param->GetInfo().GetDefault());
    else if (auto* curve = Runtime::QueryInterface<ICaptureCurve>(*object))
      curve->SetValue(curve->GetInfo().GetDefaultCurve());
    else if (auto* string = Runtime::QueryInterface<ICaptureString>(*object))
      string->SetValue(string->GetInfo().GetDefaultText());
  }

  CHeldObjects restored;
  for (const auto& entry : state.GetParamStates()) {
    if (auto* param = FindDynamicObject<ICaptureParam>(entry.GetName().GetString(), m_persistent)) {
      param->SetValue(entry.GetValue());
      restored.Add(param);
    }
  }
  for (const auto& entry : state.GetCurveStates()) {
    auto* curve = FindDynamicObject<ICaptureCurve>(entry.GetName().GetString(), m_persistent);
    if (curve && entry.GetObject()) {
      curve->SetValue(*entry.GetObject());
      restored.Add(curve);
    }
  }
  for (const auto& entry : state.GetSurfaceStates()) {
    auto* surface = FindDynamicObject<ICaptureSurface>(entry.GetName().GetString(), m_persistent);
    if (surface && entry.GetObject()) {
      surface->SetValue(*entry.GetObject());
      restored.Add(surface);
    }
  }
  for (const auto& entry : state.GetStringStates()) {
    if (auto* string = FindDynamicObject<ICaptureString>(entry.GetName().GetString(), m_persistent)) {
      string->SetValue(entry.GetValue().GetString());
      restored.Add(string);
    }
  }

  // The links resume as after any pause, writing their targets from what
  // their sources hold now; those that feed their own sources (directly or
  // through other links) leave what the state restored as it was saved: it
  // already holds what they made, and they would apply themselves once more
  // on top of it.
  // The hold ends however the resume ends (with the links it made, if any).
  class CHold {
  public:
    CHold(const std::vector<DataModel::IDisconnectAndPause*>& links,
          const std::unordered_set<const DataModel::IDisconnectAndPause*>& which, const CHeldObjects& held) {
      for (DataModel::IDisconnectAndPause* link : links) {
        if (which.count(link) != 0)
          m_links.push_back(link);
      }
      for (DataModel::IDisconnectAndPause* link : m_links)
        link->SetHeld(&held);
    }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;
    ~CHold() {
      for (DataModel::IDisconnectAndPause* link : m_links)
        link->SetHeld(nullptr);
    }

  private:
    std::vector<DataModel::IDisconnectAndPause*> m_links;
  };
  {
    const CHold hold(m_links, m_heldLinks, restored);
    SetLinksPaused(false);
  }
  SetEnabled(true);
}

bool CSkinModel::Serialize(Serialization::IWriteDataStream& stream) const {
  CState state;
  GetState(state);
  return stream.WriteObject("state", CSavedState(state, m_objects.GetMessageLog()));
}

bool CSkinModel::DeSerialize(const Serialization::IReadDataStream& stream) {
  CState state;
  if (!stream.ReadObject("state", state))
    return false;
  SetState(state);
  return true;
}

} // namespace Orrin::SkinEngine
