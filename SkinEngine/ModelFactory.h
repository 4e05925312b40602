#pragma once
// The model factory: turns the MODEL section of a skin file or a model file
// into the objects of a skin model (parameters, curves, surfaces, strings,
// actions, links, connections and collections). It is a set of element
// handlers that it registers on a skin parser, and it reads a file in two
// passes:
// - the pre-pass creates nothing; it tells the model's exposure which object
//   names the file refers to;
// - the main pass creates only the objects whose names are in use, adds them
//   to the model and queues every connection between objects as a connect
//   command (ConnectCommands.h).
// The commands run in the linking pass when the MODEL element closes, so an
// element may name objects defined further down, in a later include or
// inside a collection item.
//
// Settings of objects (a link's enabled, reverse and mode, a recorder's
// paused state, a collection's count, refresh times) are published as
// parameters named id "." setting, each only when a skin refers to that name
// (ModelObjectProperties.h).
//
// A factory serves one parser and one target model; the model, the parser
// and the log belong to the caller and must outlive the factory. The
// factory's handlers run on the thread of the parse; it takes no lock.

#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <vector>

#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/SkinCollections.h"
#include "SkinEngine/SkinModel.h"
#include "SkinEngine/SkinParser.h"
#include "core/CharString.h"
#include "core/Commands.h"
#include "core/MessageLog.h"
#include "core/NamedAttributes.h"
#include "datamodel/LinkInterfaces.h"
#include "datamodel/LinkLimits.h"
#include "datamodel/MultiLinks.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/ParamValueToText.h"
#include "math/Combinators.h"
#include "math/formula/ParametrizedFunction.h"

namespace Orrin::SkinEngine {

class CSkinModelFactory {
public:
  // The texts of the factory's own messages.
  static constexpr char kParsingFailed[] = "Fatal error: model parsing failed";

  // targetModel receives every object; with a parent model, ids are looked
  // up in the parent's dictionary and the parent's exposure decides which
  // names are in use (collection items). Registers the main-pass handlers.
  CSkinModelFactory(Core::IMessageLog* log, CSkinParser* parser, ISkinModel* targetModel, ISkinModel* parentModel);
  CSkinModelFactory(const CSkinModelFactory&) = delete;
  CSkinModelFactory& operator=(const CSkinModelFactory&) = delete;
  // Deletes the commands still queued without running them.
  virtual ~CSkinModelFactory();

  // The parent model (null for none): the dictionary and the exposure are
  // taken from it, else from the target model.
  void SetModel(ISkinModel* parentModel);
  // The preprocessor variables set on the parser before each pass.
  Containers::CNamedAttributes& GetVariables() { return m_variables; }
  void SetParserVariables();
  // The folder whose files an OpenUrl action may open (the plug-in's data
  // folder); until one is given no file is opened.
  void SetDataFolder(const char* folder);

  void RegisterPrePassHandlers();
  void RegisterHandlers();

  // The pre-pass: marks the names the file refers to. Its result is the
  // parser's.
  bool PreParse(const char* file);
  // The main pass. After a successful PreParse every object of the file is
  // created; otherwise the pre-pass runs first and only objects whose names
  // are in use are created.
  bool Parse(const char* file);

  // The MODEL element: refresh times of the objects already in the model,
  // the model's name, and "alive" when the factory fills its own model.
  bool OnModel(const IConstNamedAttributes& attributes);
  // The linking pass (the MODEL element's end): adds the objects to the
  // parent model, connects for-each collections, sets collection counts,
  // runs the connections, makes the requested objects persistent and
  // exposed, then enables the target model.
  bool LinkObjects();
  // An id (or several, ';'-separated) to make persistent in the linking pass.
  void AddPersistentObject(const char* id);

  // The attribute readers that the handlers and the SKIN section share. Each
  // publishes the setting as id "." name when that name is in use (the
  // element's "id" must be present and not empty).
  // prefix + "enabled": anything but "false" enables.
  bool ReadEnabledState(Core::IEnable& object, const IConstNamedAttributes& attributes, const char* prefix);
  // prefix + "reverse": "true" reverses, anything else does not.
  bool ReadReverseState(DataModel::IReverse& object, const IConstNamedAttributes& attributes, const char* prefix);
  // "refresh_time_ms", a decimal integer; absent or not a number keeps the
  // object's own.
  bool ReadRefreshTime(Core::IRefreshTime& object, const IConstNamedAttributes& attributes);
  // "value_format", "content", "value_suffix", "significant_digits". A value
  // format that the converter would refuse is reported with the element's
  // name (the parser's current element when null) and left as it was.
  // Always true.
  bool ReadValueToText(DataModel::Objects::CParamValueToText& converter, const IConstNamedAttributes& attributes,
                       const char* element = nullptr);
  // A parameter description from prefix + "type", "min", "max", "default",
  // "unit", "name", "comment" and "enum_values".
  bool ReadParamInfo(DataModel::Objects::IParamInfo& info, const IConstNamedAttributes& attributes,
                     const char* prefix);
  // prefix + "name" and prefix + "comment".
  bool ReadObjectInfo(const IConstNamedAttributes& attributes, DataModel::IObjectInfo& info, const char* prefix);
  // "from" and "to" (or "id1" and "id2"); false, with an error naming the
  // element and the missing attribute, when either is missing or empty.
  bool ReadLinkEnds(const IConstNamedAttributes& attributes, Core::CCharString& from, Core::CCharString& to);
  bool ReadConnectionEnds(const IConstNamedAttributes& attributes, Core::CCharString& id1, Core::CCharString& id2);
  // The combining function of "mux_function" (the mean when absent or
  // unknown).
  static DataModel::Objects::FMux ReadParamMuxFunction(const IConstNamedAttributes& attributes);
  // The functions operation of "mux_function" ("+", "-", "/", "*"); null for
  // any other value.
  static std::unique_ptr<Math::TNFunctionsAggregate<Math::IFunction>>
  ReadCurveMuxOperation(const IConstNamedAttributes& attributes);

  // For collection items: the context the item's models share and the item
  // this factory builds (null for a factory that fills a model of its own).
  void SetItemsContext(std::shared_ptr<CCollectionItemsContext> context, const void* item);
  const std::shared_ptr<CCollectionItemsContext>& GetItemsContext() const { return m_context; }
  // The context of this model's collection items, made on first use (the
  // SKIN section's collections share it).
  CCollectionItemsContext& GetContext();
  // The steps that building this model's collection items may take in all
  // (CCollectionItemsContext::kStepBudget unless set).
  void SetItemsStepBudget(long long steps) { GetContext().SetStepsLeft(steps); }

  // What the linking pass has queued (for tests).
  int GetQueuedCommandsCount() const;

  // For the SKIN section, which shares this factory's passes: records a name
  // the skin refers to in the model's exposure (pre-pass), queues a connect
  // command (owned) for the next linking pass, and drops everything queued
  // and recorded so far (between two loads).
  void DeclareName(const char* name) { MarkInUse(name); }
  // COLLECTION and FOREACH elements whose items are built by another kind of
  // item factory: open as here, and at the element's end give the recorded
  // body to the maker, whose factory the collection takes.
  using FMakeItemFactory =
      std::function<std::unique_ptr<ISkinCollectionItemFactory>(std::unique_ptr<IParsedTemplate>, CSkinCollectionBase&)>;
  bool OpenCollection(const IConstNamedAttributes& attributes, bool forEach) {
    return forEach ? OnForEach(attributes) : OnCollection(attributes);
  }
  bool CloseCollection(bool forEach, const FMakeItemFactory& make);
  void AddLinkCommand(Core::TIReturnCommand<bool>* command);
  void Reset();
  // The dictionary that ids resolve in (the parent model's, for an item).
  ISkinDynamicObjectsDictionary* GetDictionary() const { return m_dictionary; }
  // A log for what an object made by the element being read reports later
  // (a link that reaches a limit, a 3D view refused a context): each message
  // is led by the file, line and element, and goes to the log of the model's
  // objects at that time, if it has one then. Null without a parser or
  // dictionary.
  std::unique_ptr<Core::IMessageLog> MakeElementLog() const;

private:
  class CFollowingCommand;

  // -- Pre-pass (ModelFactory.cpp) --
  void RegisterCommonHandlers(bool prePass);
  void MarkInUse(const char* name);
  void MarkList(const char* ids);
  void MarkOwnId(const IConstNamedAttributes& attributes);
  void MarkAttributes(const IConstNamedAttributes& attributes, std::initializer_list<const char*> names);
  bool OnPreParam(const IConstNamedAttributes& attributes);
  bool OnPreFormulaParam(const IConstNamedAttributes& attributes);
  bool OnPreFormulaCurve(const IConstNamedAttributes& attributes);
  bool OnPreFormulaSurface(const IConstNamedAttributes& attributes);
  bool OnPreRecorder(const IConstNamedAttributes& attributes);
  bool OnPreCurveValueParam(const IConstNamedAttributes& attributes);
  bool OnPreSurfaceFromCurveOverTime(const IConstNamedAttributes& attributes);
  bool OnPreSurfaceValueParam(const IConstNamedAttributes& attributes);
  bool OnPreAction(const IConstNamedAttributes& attributes);
  bool OnPreLink(const IConstNamedAttributes& attributes);
  bool OnPreMultiLink(const IConstNamedAttributes& attributes);
  bool OnPreConnection(const IConstNamedAttributes& attributes);
  bool OnPreIdLists(const IConstNamedAttributes& attributes);
  bool OnPreCollection(const IConstNamedAttributes& attributes);
  bool OnPreCollectionEnd();
  template <class T>
  bool MarkFormulaNames(Math::TIParametrizedFunction<T>* formula);
  // Counts reading the element's "formula" with the parser
  // (CSkinParser::SpendFormula); false when it is too long (logged) or the
  // parse's budget is spent. True without a formula or a parser.
  bool SpendFormula(const IConstNamedAttributes& attributes, const char* element);

  // -- Persistence and exposure (ModelFactory.cpp) --
  bool OnPersistentObjects(const IConstNamedAttributes& attributes);
  bool OnExposedObjects(const IConstNamedAttributes& attributes);
  void RecordPersistence(const IConstNamedAttributes& attributes, const char* id);
  static void AppendIds(Core::CCharString& list, const char* ids);

  // -- Objects (ModelObjects.cpp) --
  bool OnParam(const IConstNamedAttributes& attributes);
  bool OnFormulaParam(const IConstNamedAttributes& attributes);
  bool OnParamAnimator(const IConstNamedAttributes& attributes);
  bool OnCurve(const IConstNamedAttributes& attributes);
  bool OnFormulaCurve(const IConstNamedAttributes& attributes);
  bool OnCurveFromParamOverTime(const IConstNamedAttributes& attributes);
  bool OnCurveValueParam(const IConstNamedAttributes& attributes);
  bool OnFormulaSurface(const IConstNamedAttributes& attributes);
  bool OnSurfaceFromCurveOverTime(const IConstNamedAttributes& attributes);
  bool OnSurfaceValueParam(const IConstNamedAttributes& attributes);
  bool OnString(const IConstNamedAttributes& attributes);
  bool OnFunctionInvokeAction(const IConstNamedAttributes& attributes);
  bool OnCollection(const IConstNamedAttributes& attributes);
  bool OnCollectionEnd();
  bool OnForEach(const IConstNamedAttributes& attributes);
  bool OnForEachEnd();
  // Attaches the body recorded since the element's start to the collection;
  // true also when nothing was recorded.
  bool AttachItemFactory(CSkinCollectionBase* collection);
  // The element's "id" when present and not empty; else logs the error and
  // answers null.
  const char* RequireId(const IConstNamedAttributes& attributes, const char* error);
  // The target model's timer provider; when it has none, logs that the
  // element id cannot do what without one, and answers null.
  System::ITimerProvider* RequireTimer(const char* id, const char* what);
  template <class Formula>
  void QueueFormulaVariables(Formula& object, const char* id);
  // Adds a formula object to the model under its wrapper interface, records
  // its persistence and queues the links of its variables; false when the
  // model refuses it.
  template <class Wrapper, class Formula>
  bool AddFormulaObject(const IConstNamedAttributes& attributes, const char* id, std::unique_ptr<Formula> object,
                        int flags);
  // Publishes the paused switch of a recorder as id ".paused".
  template <class Recorder>
  bool PublishPaused(const IConstNamedAttributes& attributes, Recorder& recorder);
  // Reads a recorder's attributes (duration, refresh time, comment, name,
  // paused), adds it to the model under its wrapper interface, records its
  // persistence, queues the link to the object named by sourceAttribute and
  // publishes its paused switch; false when the model refuses it or an
  // attribute is bad.
  template <class Wrapper, class Source, class Recorder, class Connect>
  bool AddRecorder(const IConstNamedAttributes& attributes, const char* id, int flags,
                   std::unique_ptr<Recorder> recorder, Connect connect, const char* sourceAttribute);

  // -- Links (ModelLinks.cpp) --
  bool OnParamLink(const IConstNamedAttributes& attributes);
  bool OnParamToStringLink(const IConstNamedAttributes& attributes);
  bool OnParamAnimatedLink(const IConstNamedAttributes& attributes);
  bool OnCurveLink(const IConstNamedAttributes& attributes);
  bool OnStringLink(const IConstNamedAttributes& attributes);
  bool OnParamMultiLink(const IConstNamedAttributes& attributes);
  bool OnCurveMultiLink(const IConstNamedAttributes& attributes);
  bool OnStringMultiLink(const IConstNamedAttributes& attributes);
  bool OnParamConnection(const IConstNamedAttributes& attributes);
  template <class Link>
  bool BuildMultiLinks(const IConstNamedAttributes& attributes, Link& link);
  // The ends, the link handed to the model, the two commands and the trigger
  // condition. Null when an end is missing.
  template <class Link>
  Link* CreateSingleLink(const IConstNamedAttributes& attributes, std::unique_ptr<Link> link);
  // Publishes a link's or connection's difference mode as id ".mode".
  template <class Owner>
  bool PublishMode(const IConstNamedAttributes& attributes, Owner& owner);

  // -- Links that feed their own sources (ModelLinks.cpp) --
  // A link's ends as the element named them, for the linking pass to find
  // the links whose targets lead back to their own sources.
  struct SLinkEnds {
    // A parameter multi-link may join a group of parameters that follow one
    // another, a connection joins its two parameters both ways: what they do
    // by design is no feedback of theirs.
    enum class EKind { kLink, kParamGroup, kConnection };
    EKind kind = EKind::kLink;
    DataModel::IDisconnectAndPause* link = nullptr;
    // "FILE: line N: ELEMENT", as the messages of the element's objects begin.
    Core::CCharString origin;
    std::vector<Core::CCharString> sources;
    std::vector<Core::CCharString> targets;
    // The ids of the settings that the link publishes ("ID.enabled", ...):
    // what writes them changes what the link writes, as its sources do.
    std::vector<Core::CCharString> settings;
    // The limits through which the linking pass places the link (null: it
    // is never placed), and whether what it ends holding depends on its
    // sources' last values alone (none: it does not).
    DataModel::CLinkLimits* limits = nullptr;
    std::function<bool()> followsSourcesAlone;
  };
  // Each id as the link's connections read it: a whole attribute for the
  // end of a single link or a connection, one token of a ';' list for a
  // multi-link. linkId is the element's "id" (null: none), which names the
  // link's settings.
  void RecordLinkEnds(SLinkEnds::EKind kind, DataModel::IDisconnectAndPause* link, const char* linkId,
                      std::vector<Core::CCharString> sources, std::vector<Core::CCharString> targets,
                      DataModel::CLinkLimits* limits = nullptr, std::function<bool()> followsSourcesAlone = nullptr);
  // Records what an object that is not a link follows and writes (a formula
  // object, a value of a curve or a surface, an animator), for the order of
  // the linking pass; sources and targets are ids, each whole.
  void RecordFollower(std::vector<Core::CCharString> sources, std::vector<Core::CCharString> targets,
                      bool followsSourcesAlone);
  // Counts the connections of a multi-link over the lists of ids (one for
  // each id), with those queued since the last linking pass, against the
  // linking budget's connections before they are queued; false, the parse
  // stopped with an error naming the element, when they are more than it
  // has.
  bool SpendConnections(const char* sources, const char* targets);
  // Places in the linking pass's order (CLinkWorkBudget::Order) every link
  // recorded since the last pass that the order of the changes during the
  // pass cannot matter to: a link that no cycle joins, what it ends holding
  // depends on its sources' last values alone, and nothing leads from it to
  // a cycle, to an object that several links or objects write, or to
  // something that more than its sources' last values matter to (a link
  // whose settings something writes: what it writes depends on whether it
  // was enabled, reversed, ... at each change).
  // Those write once, when the pass settles, each after the links that
  // write its sources; the others follow every change at once, as before.
  void OrderLinks(DataModel::CLinkWorkBudget& pass);
  // Warns of every link recorded since the last linking pass whose targets
  // lead, through itself or other links, back to one of its sources, naming
  // that source, and tells the model to hold what a restore restored from
  // every link on such a cycle; then forgets them.
  void WarnOfFeedingLinks();

  // -- Commands --
  // Queues a connect command over the dictionary; follower is what keeps
  // following the object found (recorded when that object belongs to a
  // collection item).
  template <template <class, class> class Command, class Capture, class Target, class Member>
  void Queue(CConnectCommandList& list, Target* target, Member member, const char* id,
             Core::IDisconnect* follower);
  // The object that id names is now followed by follower: the collection
  // items' context is told (CCollectionItemsContext::OnConnected).
  void Follow(const char* id, Core::IDisconnect* follower);
  // Runs and deletes the commands in order; stops (deleting the rest) once
  // the work budget, when given, is spent.
  bool RunCommands(CConnectCommandList& list, const DataModel::CLinkWorkBudget* work = nullptr);

  // -- Published properties --
  // The exposure flags of the property's name id + "." + name; 0 without an
  // id.
  int PropertyFlags(const IConstNamedAttributes& attributes, const char* name, Core::CCharString& fullName) const;

  Core::IMessageLog* GetRootLog() const;
  // "FILE: line N: ELEMENT" of the element being read ("" without a parser).
  Core::CCharString ElementOrigin() const;
  void Log(int type, const char* text) const;
  void Logf(int type, const char* format, ...) const __attribute__((format(printf, 3, 4)));

  CConnectCommandList m_preLinkCommands;
  std::list<std::unique_ptr<Core::ICommand>> m_collectionCountCommands;
  CConnectCommandList m_linkCommands;
  std::vector<SLinkEnds> m_linkEnds;
  std::vector<SLinkEnds> m_followerEnds;
  // The connections queued since the last linking pass (counted by the
  // pre-pass as well, from its start).
  long long m_connections = 0;
  Core::CCharString m_persistentIds;
  Core::CCharString m_exposedIds;
  Core::IMessageLog* m_messageLog;
  CSkinParser* m_parser;
  ISkinModel* m_targetModel;
  ISkinModel* m_parentModel = nullptr;
  ISkinDynamicObjectsDictionary* m_dictionary = nullptr;
  ISkinModelExposure* m_exposure = nullptr;
  bool m_prePassDone = false;
  CForEachSkinCollection* m_pendingForEach = nullptr;
  CSkinCollection* m_pendingCollection = nullptr;
  Containers::CNamedAttributes m_variables;

  // The pre-pass's copies of the attributes of the COLLECTION and FOREACH
  // elements being recorded, innermost last.
  std::vector<std::unique_ptr<Containers::CNamedAttributes>> m_preCollectionAttributes;
  std::shared_ptr<CCollectionItemsContext> m_context;
  Core::CCharString m_dataFolder;
  // The collection item whose model this factory fills; null for a root.
  const void* m_item = nullptr;
};

// Loads a model file into model as the plug-in loads its own model: a
// pre-pass, then a main pass that creates every object of the file, then the
// linking pass (at the MODEL element's end), which leaves the model enabled.
// Messages go to log (may be null); dataFolder is the folder whose files the
// file's OpenUrl actions may open (null: none); variables, when given, are set
// as preprocessor variables of both passes. The parser (its handlers are
// replaced) may be given, for a caller that follows the parse's position;
// otherwise one is made for the call. Returns the parse's result; objects made
// before a failure stay in the model.
bool LoadModelFile(ISkinModel& model, const char* file, Core::IMessageLog* log, const char* dataFolder = nullptr,
                   const Containers::IConstNamedAttributes* variables = nullptr, CSkinParser* parser = nullptr);

} // namespace Orrin::SkinEngine
