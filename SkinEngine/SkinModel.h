#pragma once
// The skin model: the container of one data model built from a MODEL section
// (a skin's, a model file's, or one collection item's). It registers
// parameters, curves, surfaces, strings, actions and collections under string
// ids, publishing each in its object dictionary as a dynamic object that
// answers to the object's interfaces by type id, so that connect commands and
// widgets find them with a typed lookup (ConnectCommands.h). It owns what is
// handed to it, keeps the links and connectors to pause and disconnect,
// records which objects are persistent (saved in its state) and which are
// exposed to other models, and raises events when persistent objects change.
//
// Publication follows the exposure flags its callers take from the model's
// exposure (SkinModelExposure.h): the object under its id, its description
// companions (".info", ".x_info", ".y_info", ".z_info") and a parameter's
// value companions (".default", ".min", ".max"), each only when a skin uses
// that name.
//
// Teardown is ordered: DisconnectAll disconnects the connectors, then the
// links, before Clear empties the dictionaries and deletes the owned objects,
// so nothing that follows an object outlives it connected. The destructor runs
// both.
//
// The state of a model is the value of each persistent object, saved and
// restored as the object "state" (version 2; version 1 has no collection
// counts). A restore writes the values with the links paused and the model
// asleep, sets collection counts first (kept in the collection's declared
// range and below kMaxCollectionCount), resets the persistent objects that the
// state does not name to their defaults, and skips names the model does not
// have or whose object is of another kind. It then resumes the links: they
// write their targets from what their sources hold now, as after any pause,
// but the links that feed their own sources (HoldOnRestore) leave what the
// state restored as it was saved (IDisconnectAndPause::SetHeld): applied once
// more on top of it, such a link would make another value of it, so a
// restored state saves as it was saved whatever the links.
//
// A saved state always loads back: the state of one model, as it is written
// (Serialize, CState::Serialize), holds at most kMaxStateNodes nodes of the
// XML document that stores it (half of what a document may hold,
// CXmlDataObject::kMaxDocumentNodes, less room for what the plug-in stores
// beside it: an instance stores two models). Curves and surfaces that would
// take it past that (long recordings: one of 65,536 points takes 262,000
// nodes) are left out of what is written, in the order the model holds them,
// with a warning that says which (to the model's log for Serialize, else to
// standard error); restored, they keep their default. So are curves and
// surfaces whose saved form nests deeper than kMaxStateEntryDepth elements,
// which leaves the document that stores the state the room of 64 elements
// above it within CXmlDataObject::kMaxDocumentDepth: a function object built
// from others nests two or three elements per object, so a chain of more than
// about 148 of the 1,000 function objects a curve link may combine
// (CLinkLimits::kMaxFunctionNodes) is left out. A state kept in memory
// (GetState, as the editor keeps its model's while it is closed) holds every
// value whole.
//
// Used on one thread; takes no lock. Objects that carry values from other
// threads do so through their own proxies and the thread invoker the model
// hands out.

#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

#include "SkinEngine/DynamicObjectsDictionary.h"
#include "SkinEngine/SkinModelExposure.h"
#include "core/CharString.h"
#include "core/Clock.h"
#include "core/Commands.h"
#include "core/DataStream.h"
#include "core/Events.h"
#include "core/Ownership.h"
#include "core/Serialization.h"
#include "core/ThreadInvoker.h"
#include "core/Values.h"
#include "datamodel/Action.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/Collection.h"
#include "datamodel/LinkInterfaces.h"
#include "datamodel/ThreadSafeProxies.h"
#include "datamodel/TimerProxies.h"
#include "math/Function.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::SkinEngine {

// The ownership argument of the registration calls: the model takes the
// object and deletes it when it is cleared. Any other value leaves the object
// with the caller.
inline constexpr int kOwnedByModel = 1;

// The kinds of objects a model registers.
using DataModel::Objects::ICaptureCurve;
using DataModel::Objects::ICaptureParam;
using DataModel::Objects::ICaptureString;
using DataModel::Objects::ICaptureSurface;
using DataModel::Objects::IConstCaptureCurve;
using DataModel::Objects::IConstCaptureParam;
using DataModel::Objects::IConstCaptureString;
using DataModel::Objects::IConstCaptureSurface;

// Wrappers (capture objects over another object, which the model
// disconnects at teardown).
using IConstParamWrapper = DataModel::IConstParamWrapper;
using IParamWrapper = DataModel::IParamWrapper;
using IConstCurveWrapper =
    DataModel::TIConstCaptureObjectWrapper<const Math::IFunction&, DataModel::Objects::IConstCurveInfo>;
using IConstSurfaceWrapper =
    DataModel::TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, DataModel::Objects::IConstSurfaceInfo>;
using IConstStringWrapper = DataModel::TIConstCaptureObjectWrapper<const char*, DataModel::Objects::IConstStringInfo>;
using IStringWrapper = DataModel::TICaptureObjectWrapper<const char*, DataModel::Objects::IConstStringInfo>;

// Multi-thread proxies (objects of another thread, brought up to date at the
// start of every state restore).
using IConstParamProxy = DataModel::TIConstCaptureObjectProxy<IConstCaptureParam>;
using IParamProxy = DataModel::TICaptureObjectProxy<IConstCaptureParam, ICaptureParam>;
using IConstCurveProxy = DataModel::TIConstCaptureObjectProxy<IConstCaptureCurve>;
using ICurveProxy = DataModel::TICaptureObjectProxy<IConstCaptureCurve, ICaptureCurve>;
using IConstSurfaceProxy = DataModel::TIConstCaptureObjectProxy<IConstCaptureSurface>;
using ISurfaceProxy = DataModel::TICaptureObjectProxy<IConstCaptureSurface, ICaptureSurface>;
using IConstStringProxy = DataModel::TIConstCaptureObjectProxy<IConstCaptureString>;
using IStringProxy = DataModel::TICaptureObjectProxy<IConstCaptureString, ICaptureString>;

// Timer proxies (objects re-read on a refresh timer; they also answer to
// IRefreshTime).
using IConstParamTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<IConstCaptureParam>;
using IParamTimerProxy = DataModel::TICaptureObjectTimerProxy<IConstCaptureParam, ICaptureParam>;
using IConstCurveTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<IConstCaptureCurve>;
using IConstSurfaceTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<IConstCaptureSurface>;
using IConstStringTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<IConstCaptureString>;

class ISkinModel : public virtual Serialization::ISerializable, public virtual Core::IEnable {
public:
  // "" when empty.
  virtual const char* GetName() const = 0;
  virtual void SetName(const char* name) = 0;

  // Objects to bind to in place of one the model does not have; their
  // descriptions say "Parameter not found", "Curve not found" and so on.
  virtual ICaptureParam& GetMissingParam() = 0;
  virtual ICaptureCurve& GetMissingCurve() = 0;
  virtual ICaptureString& GetMissingString() = 0;
  virtual ICaptureSurface& GetMissingSurface() = 0;
  virtual DataModel::Objects::IConstAction& GetMissingAction() = 0;
  // May be null.
  virtual System::ITimerProvider* GetTimerProvider() const = 0;
  virtual System::IThreadInvoker* GetThreadInvoker() const = 0;
  // The clock the timer provider's ticks follow: recorders and animations
  // of the model measure their time on it.
  virtual const System::IClock& GetClock() const = 0;

  // Registers a parameter, curve, surface or string under id with the given
  // exposure flags and ownership; false when a name it publishes is taken
  // (or the object is null). The overload chosen decides what the object
  // answers to: writable forms answer to their read-only kind too, timer
  // proxies to IRefreshTime; wrappers are disconnected at teardown (those
  // the model owns also when refused, as they live on until Clear) and
  // multi-thread proxies updated at each state restore.
  virtual bool AddObject(const char* id, DataModel::Objects::CCaptureParam* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IParamWrapper* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IParamProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IParamTimerProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstCaptureParam* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstParamWrapper* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstParamProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstParamTimerProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, ICaptureCurve* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, ICurveProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstCaptureCurve* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstCurveWrapper* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstCurveProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstCurveTimerProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, ICaptureString* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IStringWrapper* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IStringProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstCaptureString* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstStringWrapper* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstStringProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstStringTimerProxy* object, int flags, int ownership) = 0;
  // A writable surface is accepted only as a multi-thread proxy.
  virtual bool AddObject(const char* id, ISurfaceProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstCaptureSurface* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstSurfaceWrapper* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstSurfaceProxy* object, int flags, int ownership) = 0;
  virtual bool AddObject(const char* id, IConstSurfaceTimerProxy* object, int flags, int ownership) = 0;
  // Actions and collections are published under id whatever the exposure;
  // a collection is disconnected at teardown when published or owned.
  virtual bool AddObject(const char* id, DataModel::Objects::IConstAction* action, int ownership) = 0;
  virtual bool AddObject(const char* id, DataModel::IConstCollection* collection, int ownership) = 0;
  virtual bool AddObject(const char* id, DataModel::ICollection* collection, int ownership) = 0;

  // A link to pause during state restores and to disconnect at teardown.
  virtual void AddLink(DataModel::IDisconnectAndPause* link, int ownership) = 0;
  // A link added with AddLink whose targets lead back to its own sources,
  // directly or through other links: while the links resume after a restore
  // it leaves what the restore wrote as it was saved.
  virtual void HoldOnRestore(DataModel::IDisconnectAndPause* link) = 0;
  // An object to disconnect at teardown.
  virtual void AddDisconnect(Core::IDisconnect* object, int ownership) = 0;
  // An object the model deletes when it is cleared.
  virtual void AddToList(Core::IDestroy* object) = 0;

  virtual ISkinModelExposure& GetExposure() = 0;
  // Saves the object of id in the state and follows its changes (with
  // raiseStateEvent also as state changes). False when the model has no such
  // object or it is persistent already.
  virtual bool MakePersistent(const char* id, bool raiseStateEvent) = 0;
  // Offers the object of id to other models. False when the model has no
  // such object or it is exposed already.
  virtual bool Expose(const char* id) = 0;
  virtual const ISkinDynamicObjectsDictionary& GetExposedObjects() const = 0;
  virtual ISkinDynamicObjectsDictionary& GetExposedObjects() = 0;
  virtual const ISkinDynamicObjectsDictionary& GetPersistentObjects() const = 0;
  virtual ISkinDynamicObjectsDictionary& GetPersistentObjects() = 0;
  virtual const ISkinDynamicObjectsDictionary& GetObjects() const = 0;
  virtual ISkinDynamicObjectsDictionary& GetObjects() = 0;
  // Unpublishes id: no longer exposed, persistent or followed. An owned
  // object lives on until the model is cleared; companions stay.
  virtual void RemoveObject(const char* id) = 0;
  // Raised when any persistent object changes.
  virtual Core::IEventProvider& GetObjectChangedEventProvider() = 0;
  // Raised when a persistent object made persistent with raiseStateEvent
  // changes.
  virtual Core::IEventProvider& GetStateChangedEventProvider() = 0;
};

class CSkinModel : public virtual ISkinModel {
public:
  // The values of a model's persistent objects, by id.
  class CState : public virtual Serialization::ISerializable {
  public:
    static constexpr int kVersion = 2;

    using CParamStates = std::list<Serialization::TSerializableNamedValue<float>>;
    using CCurveStates = std::list<Serialization::TSerializableNamedTypedPointer<Math::IFunction>>;
    using CSurfaceStates = std::list<Serialization::TSerializableNamedTypedPointer<Math::IBinaryFunction>>;
    using CStringStates = std::list<Serialization::TSerializableNamedValue<char*>>;
    using CCollectionCountStates = std::list<Serialization::TSerializableNamedValue<int>>;

    CState() = default;
    CState(const CState&) = delete;
    CState& operator=(const CState&) = delete;

    void Clear();
    bool IsEmpty() const;
    // Trades the lists with another state's; needs no memory.
    void Swap(CState& other) noexcept {
      m_params.swap(other.m_params);
      m_curves.swap(other.m_curves);
      m_surfaces.swap(other.m_surfaces);
      m_strings.swap(other.m_strings);
      m_collectionCounts.swap(other.m_collectionCounts);
    }

    // "version" 2, then the five lists ("paramStates" of "param",
    // "curveStates" of "curve", "surfaceStates" of "surface", "stringStates"
    // of "string", "collectionCountStates" of "collection"), less the curves
    // and surfaces past the bound of a saved state (kMaxStateNodes,
    // kMaxStateEntryDepth), named on standard error (CSavedState names them
    // to a log); the state itself keeps them. True when every write
    // succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Clears, then reads the lists (the collection counts only from version
    // 2 on; a missing "version" is 0). A list keeps the entries read before
    // its first failed one. True only when every list was read whole.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    CParamStates& GetParamStates() { return m_params; }
    const CParamStates& GetParamStates() const { return m_params; }
    CCurveStates& GetCurveStates() { return m_curves; }
    const CCurveStates& GetCurveStates() const { return m_curves; }
    CSurfaceStates& GetSurfaceStates() { return m_surfaces; }
    const CSurfaceStates& GetSurfaceStates() const { return m_surfaces; }
    CStringStates& GetStringStates() { return m_strings; }
    const CStringStates& GetStringStates() const { return m_strings; }
    // Named by the collection's id followed by ".count".
    CCollectionCountStates& GetCollectionCountStates() { return m_collectionCounts; }
    const CCollectionCountStates& GetCollectionCountStates() const { return m_collectionCounts; }

  private:
    CParamStates m_params;
    CCurveStates m_curves;
    CSurfaceStates m_surfaces;
    CStringStates m_strings;
    CCollectionCountStates m_collectionCounts;
  };

  // A state as it is written: the record of CState::Serialize, less the
  // curves and surfaces past the bound of a saved state, named as a warning
  // to the log (standard error when it is null). The state and the log must
  // outlive it.
  class CSavedState : public Serialization::ISerialize {
  public:
    CSavedState(const CState& state, Core::IMessageLog* log) : m_state(state), m_log(log) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

  private:
    const CState& m_state;
    Core::IMessageLog* m_log;
  };

  // None of the three is owned; each may be null. The log receives the object
  // dictionary's messages (refused ids, failed lookups).
  CSkinModel(System::ITimerProvider* timerProvider, System::IThreadInvoker* threadInvoker,
             Core::IMessageLog* log);
  CSkinModel(const CSkinModel&) = delete;
  CSkinModel& operator=(const CSkinModel&) = delete;
  // Disconnects, then clears.
  ~CSkinModel() override;

  const char* GetName() const override { return m_name.GetString(); }
  void SetName(const char* name) override { m_name = name; }

  ICaptureParam& GetMissingParam() override { return m_missingParam; }
  ICaptureCurve& GetMissingCurve() override { return m_missingCurve; }
  ICaptureString& GetMissingString() override { return m_missingString; }
  ICaptureSurface& GetMissingSurface() override { return m_missingSurface; }
  DataModel::Objects::IConstAction& GetMissingAction() override { return m_missingAction; }
  System::ITimerProvider* GetTimerProvider() const override { return m_timerProvider; }
  System::IThreadInvoker* GetThreadInvoker() const override { return m_threadInvoker; }
  // The process's steady clock unless set (null sets it back); the clock
  // must outlive the model's objects.
  const System::IClock& GetClock() const override { return m_clock ? *m_clock : System::GetSteadyClock(); }
  void SetClock(const System::IClock* clock) { m_clock = clock; }

  bool AddObject(const char* id, DataModel::Objects::CCaptureParam* object, int flags, int ownership) override;
  bool AddObject(const char* id, IParamWrapper* object, int flags, int ownership) override;
  bool AddObject(const char* id, IParamProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, IParamTimerProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstCaptureParam* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstParamWrapper* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstParamProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstParamTimerProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, ICaptureCurve* object, int flags, int ownership) override;
  bool AddObject(const char* id, ICurveProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstCaptureCurve* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstCurveWrapper* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstCurveProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstCurveTimerProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, ICaptureString* object, int flags, int ownership) override;
  bool AddObject(const char* id, IStringWrapper* object, int flags, int ownership) override;
  bool AddObject(const char* id, IStringProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstCaptureString* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstStringWrapper* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstStringProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstStringTimerProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, ISurfaceProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstCaptureSurface* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstSurfaceWrapper* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstSurfaceProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, IConstSurfaceTimerProxy* object, int flags, int ownership) override;
  bool AddObject(const char* id, DataModel::Objects::IConstAction* action, int ownership) override;
  bool AddObject(const char* id, DataModel::IConstCollection* collection, int ownership) override;
  bool AddObject(const char* id, DataModel::ICollection* collection, int ownership) override;

  void AddLink(DataModel::IDisconnectAndPause* link, int ownership) override;
  void HoldOnRestore(DataModel::IDisconnectAndPause* link) override;
  void AddDisconnect(Core::IDisconnect* object, int ownership) override;
  void AddToList(Core::IDestroy* object) override;

  ISkinModelExposure& GetExposure() override { return m_exposure; }
  bool MakePersistent(const char* id, bool raiseStateEvent) override;
  bool Expose(const char* id) override;
  const ISkinDynamicObjectsDictionary& GetExposedObjects() const override { return m_exposed; }
  ISkinDynamicObjectsDictionary& GetExposedObjects() override { return m_exposed; }
  const ISkinDynamicObjectsDictionary& GetPersistentObjects() const override { return m_persistent; }
  ISkinDynamicObjectsDictionary& GetPersistentObjects() override { return m_persistent; }
  const ISkinDynamicObjectsDictionary& GetObjects() const override { return m_objects; }
  ISkinDynamicObjectsDictionary& GetObjects() override { return m_objects; }
  void RemoveObject(const char* id) override;
  Core::IEventProvider& GetObjectChangedEventProvider() override { return m_objectChanged; }
  Core::IEventProvider& GetStateChangedEventProvider() override { return m_stateChanged; }

  // The alive flag: false until a state is applied or someone enables the
  // model. A change raises the enabled event.
  bool IsEnabled() const override { return m_alive; }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledChanged; }
  void SetEnabled(bool enabled) override;

  // Puts the model to sleep, stops following its persistent objects and
  // disconnects the connectors, then the links, each once.
  virtual void DisconnectAll();
  // DisconnectAll, then empties the dictionaries and deletes the owned
  // objects in the order they were handed over.
  virtual void Clear();

  // The values of the persistent objects, in the persistent dictionary's
  // order, every one whole: only what is written is bounded.
  void GetState(CState& state) const;
  static constexpr long long kMaxStateNodes = 490000;
  // The deepest an entry of the state (a curve's or a surface's, its own
  // element included) may nest its elements.
  static constexpr int kMaxStateEntryDepth = 448;
  // Writes a state into the persistent objects; leaves the model enabled.
  void SetState(const CState& state);
  // The state as the object "state", bounded as CState::Serialize bounds it;
  // what it leaves out is named as a warning to the model's log (standard
  // error without one).
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // Reads the object "state" and applies it only when it was read whole;
  // otherwise the model keeps its values.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  enum class EExtra { None, Disconnect, Update };
  template <class Kind, class T>
  bool AddCaptureObject(const char* id, T* object, int flags, int ownership, EExtra extra);
  template <class Kind, class T>
  bool PublishCaptureObject(const char* id, T* object);
  // Publishes object under id answering to Interfaces, for actions and
  // collections.
  template <class T, class... Interfaces>
  bool AddPlainObject(const char* id, T* object, int ownership);
  template <class Kind>
  bool AddInfoCompanions(const char* id, typename Kind::IConst& object);
  bool AddInfoCompanion(const char* id, const char* suffix, DataModel::Objects::IConstParamInfo& info);
  bool AddValueCompanion(const char* id, DataModel::Objects::IConstParamInfo& info,
                         DataModel::Objects::IParamInfo* writableInfo, DataModel::EParamInfoField field);
  template <class T>
  void Own(T* object);
  // The provider whose events tell that the object changed, or null.
  static Core::IEventProvider* GetChangeSource(Runtime::IDynamicObject& object);
  void StopFollowing(Runtime::IDynamicObject& object);
  void SetLinksPaused(bool paused);

  void OnObjectChanged() { m_objectChanged.Notify(); }
  void OnStateChanged() { m_stateChanged.Notify(); }

  std::vector<DataModel::IDisconnectAndPause*> m_links;
  // The links of m_links that a restore holds.
  std::unordered_set<const DataModel::IDisconnectAndPause*> m_heldLinks;
  std::vector<Core::IDisconnect*> m_disconnects;
  std::vector<DataModel::IProxyValueUpdate*> m_updates;
  std::vector<std::unique_ptr<Core::IDestroy>> m_owned;
  DataModel::Objects::CCaptureParam m_missingParam;
  DataModel::Objects::CCaptureCurve m_missingCurve;
  DataModel::Objects::CCaptureSurface m_missingSurface;
  DataModel::Objects::CCaptureString m_missingString;
  DataModel::Objects::CAction m_missingAction{nullptr, false};
  System::ITimerProvider* m_timerProvider;
  const System::IClock* m_clock = nullptr;
  System::IThreadInvoker* m_threadInvoker;
  CDynamicObjectsDictionary m_persistent;
  CDynamicObjectsDictionary m_exposed;
  CDynamicObjectsDictionary m_objects;
  Core::CCharString m_name;
  Core::CEventProvider m_stateChanged;
  Core::CEventProvider m_objectChanged;
  Core::CEventProvider m_enabledChanged;
  Core::TCommand<CSkinModel> m_objectChangedListener{this, &CSkinModel::OnObjectChanged};
  Core::TCommand<CSkinModel> m_stateChangedListener{this, &CSkinModel::OnStateChanged};
  bool m_alive = false;
  CSkinModelExposure m_exposure;
};

// Removes from target every id of source's objects: a collection item takes
// its objects out of its parent model before it is destroyed. Ids the target
// does not have are ignored.
void RemoveModelObjects(ISkinModel& source, ISkinModel& target);

} // namespace Orrin::SkinEngine
