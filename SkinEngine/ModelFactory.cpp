/*
 * Turns a skin file into objects and links inside an ISkinModel. The file is read twice: the
 * pre-pass makes no objects and only marks in the model's exposure the names that elements refer
 * to, then the main pass makes the objects and queues their links as commands. The end of the
 * MODEL element runs those queues in LinkObjects, because a link may name an object that stands
 * later in the file. Persistent and exposed ids are gathered as text on the way and applied last.
 * Where there is a parent model, names are looked up in it and the target's objects are added to
 * it before linking.
 */
#include "SkinEngine/ModelFactory.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ModelFactoryInternals.h"
#include "SkinEngine/ParamAttributes.h"
#include "core/NumberText.h"
#include "math/formula/FormulaBuilders.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::SkinEngine {

namespace ModelFactoryDetail {

// Empty tokens are passed on too: "a;;b" calls use with "a", "" and "b", and "a;" with "a" and "".
// Only a null or empty list makes no call at all.
void ForEachToken(const char* list, const std::function<void(const char*)>& use) {
  // As Core::CCharStringTokenizer splits it, without a copy of the list.
  if (!list || !*list)
    return;
  // One buffer serves all the tokens, so the pointer given to use holds its text only until that
  // call returns.
  std::string token;
  for (const char* start = list;; ++start) {
    const char* end = std::strchr(start, ';');
    token.assign(start, end ? static_cast<std::size_t>(end - start) : std::strlen(start));
    use(token.c_str());
    if (!end)
      return;
    // Leaves start on the separator; the loop's own increment then steps past it. After a trailing
    // ';' start points at the terminator, which gives one last empty token.
    start = end;
  }
}

// Two characters are the minimum, so that a lone quote is not taken for both the opening and the
// closing one.
bool IsQuotedLiteral(const char* value) {
  const std::size_t length = value ? std::strlen(value) : 0;
  return length >= 2 && value[0] == '\'' && value[length - 1] == '\'';
}

// The result says whether a number was read. Callers that keep a default set it again after a
// failure, so they do not depend on what a failed parse leaves in value.
bool ReadIntAttribute(const IConstNamedAttributes& attributes, const char* name, int& value) {
  return Core::ParseNumber(attributes.GetValue(name), value);
}

} // namespace ModelFactoryDetail

namespace {

void Log(IMessageLog* log, int type, const char* text) {
  if (log)
    log->Log(type, text, 0);
}

// The main-pass handler of an element that makes objects: the element counts
// against the parse's object budget before the factory's handler runs.
class CObjectElementHandler : public IStartElementHandler {
public:
  // The element name is kept as a pointer and not copied, so it must outlive the handler.
  // RegisterCommonHandlers passes string literals.
  CObjectElementHandler(CSkinParser& parser, const char* element, std::unique_ptr<IStartElementHandler> handler)
      : m_parser(parser), m_element(element), m_handler(std::move(handler)) {}
  bool Execute(const IConstNamedAttributes& attributes) override {
    // The order matters: when the budget refuses the object, the wrapped handler does not run and
    // the element fails.
    return m_parser.SpendObjects(1, m_element) && m_handler->Execute(attributes);
  }

private:
  CSkinParser& m_parser;
  const char* m_element;
  std::unique_ptr<IStartElementHandler> m_handler;
};

} // namespace

// New objects go to targetModel; parentModel, which may be null, only changes where names are
// looked up. The main-pass handlers are registered at once, so a parser given here can feed this
// factory without a call to Parse.
CSkinModelFactory::CSkinModelFactory(IMessageLog* log, CSkinParser* parser, ISkinModel* targetModel,
                                     ISkinModel* parentModel)
    : m_messageLog(log), m_parser(parser), m_targetModel(targetModel) {
  SetModel(parentModel);
  RegisterHandlers();
}

// The two link queues hold raw pointers that this factory owns, so they need ClearCommandList. The
// count commands are held by smart pointers and a plain clear frees them.
CSkinModelFactory::~CSkinModelFactory() {
  ClearCommandList(m_preLinkCommands);
  ClearCommandList(m_linkCommands);
  m_collectionCountCommands.clear();
}

// Takes ownership: RunCommands deletes the command after running it. A null command is ignored, so
// a caller may pass on a failed creation unchecked.
void CSkinModelFactory::AddLinkCommand(Core::TIReturnCommand<bool>* command) {
  if (command)
    m_linkCommands.push_back(command);
}

// Forgets what belongs to one file: queues, pending collections, link ends, id lists and the
// connection count. The models, the variables, the data folder and the items' context stay for the
// next file.
void CSkinModelFactory::Reset() {
  m_pendingCollection = nullptr;
  m_pendingForEach = nullptr;
  ClearCommandList(m_preLinkCommands);
  ClearCommandList(m_linkCommands);
  m_collectionCountCommands.clear();
  m_linkEnds.clear();
  m_followerEnds.clear();
  m_connections = 0;
  m_persistentIds.Empty();
  m_exposedIds.Empty();
  // Makes the next Parse run a pre-pass of its own, since the finished one belonged to the file
  // just read.
  m_prePassDone = false;
}

// The dictionary and the exposure are taken from the same model, the parent if there is one and
// else the target. Both are pointers into that model, so it must outlive their use here.
void CSkinModelFactory::SetModel(ISkinModel* parentModel) {
  m_parentModel = parentModel;
  ISkinModel* lookup = m_parentModel ? m_parentModel : m_targetModel;
  m_dictionary = lookup ? &lookup->GetObjects() : nullptr;
  m_exposure = lookup ? &lookup->GetExposure() : nullptr;
}

// Runs before each of the two passes, so a variable changed between them has its new value in the
// second.
void CSkinModelFactory::SetParserVariables() {
  if (!m_parser)
    return;
  const auto names = m_variables.GetNames();
  for (names->First(); !names->IsEnd(); names->Next())
    m_parser->SetVariable(names->GetCurrent(), m_variables.GetValue(names->GetCurrent()));
}

// The folder reaches the context only when this factory is not building an item. An item's factory
// shares its context with others, and a change made there would reach them all.
void CSkinModelFactory::SetDataFolder(const char* folder) {
  m_dataFolder = folder ? folder : "";
  if (m_context && !m_item)
    m_context->SetDataFolder(m_dataFolder.GetString());
}

// The context's folder replaces the factory's own, so an item resolves files as its collection
// does. The item pointer is only kept to be handed to the context in Follow.
void CSkinModelFactory::SetItemsContext(std::shared_ptr<CCollectionItemsContext> context, const void* item) {
  m_context = std::move(context);
  m_item = item;
  if (m_context)
    m_dataFolder = m_context->GetDataFolder();
}

// The context is made on first use, with the log and the folder known by then. A folder set later
// still reaches it through SetDataFolder.
CCollectionItemsContext& CSkinModelFactory::GetContext() {
  if (!m_context) {
    m_context = std::make_shared<CCollectionItemsContext>();
    m_context->SetMessageLog(m_messageLog);
    m_context->SetDataFolder(m_dataFolder.GetString());
  }
  return *m_context;
}

namespace {

// Leads every message with the file, line and element that made the object
// that logs it, and hands it to the dictionary's log of the moment.
class CElementLog : public IMessageLog {
public:
  // The origin is fixed text made in advance, while the dictionary is kept by reference and must
  // outlive this log.
  CElementLog(const ISkinDynamicObjectsDictionary& dictionary, CCharString origin)
      : m_dictionary(dictionary), m_origin(std::move(origin)) {}

  void Log(int type, const char* text, unsigned verbosity) override {
    // Asked for anew with each message, so a log that was replaced or removed after the object was
    // made is respected.
    IMessageLog* log = m_dictionary.GetMessageLog();
    if (!log)
      return;
    CCharString message(m_origin);
    message.Append(": ");
    message.Append(text);
    log->Log(type, message.GetString(), verbosity);
  }

private:
  const ISkinDynamicObjectsDictionary& m_dictionary;
  CCharString m_origin;
};

} // namespace

// Must be called while the parser stands on the element, because file, line and name are read from
// the parser's current position. Without a parser the result is empty.
CCharString CSkinModelFactory::ElementOrigin() const {
  CCharString origin;
  if (m_parser)
    origin.Format("%s: line %d: %s", m_parser->GetCurrentFile(), m_parser->GetLineNumber(),
                  m_parser->GetCurrentElement());
  return origin;
}

// Returns null when there is no parser to name the place or no dictionary to supply a log, so the
// caller must allow for an object without one.
std::unique_ptr<IMessageLog> CSkinModelFactory::MakeElementLog() const {
  if (!m_parser || !m_dictionary)
    return nullptr;
  return std::make_unique<CElementLog>(*m_dictionary, ElementOrigin());
}

// Factories that share a context also share its log, which comes before the factory's own.
IMessageLog* CSkinModelFactory::GetRootLog() const {
  if (m_context && m_context->GetMessageLog())
    return m_context->GetMessageLog();
  return m_messageLog;
}

void CSkinModelFactory::Log(int type, const char* text) const {
  if (m_messageLog)
    m_messageLog->Log(type, text, 0);
}

void CSkinModelFactory::Logf(int type, const char* format, ...) const {
  // Leaving here, before va_start, means there is no argument list to end and no text is formatted
  // for nobody.
  if (!m_messageLog)
    return;
  va_list arguments;
  va_start(arguments, format);
  CCharString text;
  text.FormatV(format, arguments);
  va_end(arguments);
  m_messageLog->Log(type, text.GetString(), 0);
}

// Counts all three queues that LinkObjects empties, not just the links.
int CSkinModelFactory::GetQueuedCommandsCount() const {
  return static_cast<int>(m_preLinkCommands.size() + m_collectionCountCommands.size() + m_linkCommands.size());
}

// -- Handler tables --

void CSkinModelFactory::RegisterCommonHandlers(bool prePass) {
  using F = CSkinModelFactory;
  CSkinParser& p = *m_parser;
  // Each element names a handler for both passes and prePass picks one of them, so the two passes
  // cannot drift apart in the elements they know.
  const auto reg = [&](const char* element, bool (F::*pre)(const IConstNamedAttributes&),
                       bool (F::*main)(const IConstNamedAttributes&)) {
    auto handler =
        std::make_unique<Core::TArgReturnCommand<F, bool, const IConstNamedAttributes&>>(this, prePass ? pre : main);
    // The pre-pass makes no objects, and the id lists only name existing ones, so neither is
    // charged to the object budget. Every other element in the main pass is wrapped in
    // CObjectElementHandler.
    if (prePass || main == &F::OnPersistentObjects || main == &F::OnExposedObjects)
      p.RegisterStartHandler(element, std::move(handler));
    else
      p.RegisterStartHandler(element, std::make_unique<CObjectElementHandler>(p, element, std::move(handler)));
  };
  reg("PARAM", &F::OnPreParam, &F::OnParam);
  // CURVE and STRING share the pre-pass handler of PARAM, which looks only at the element's own
  // id.
  reg("CURVE", &F::OnPreParam, &F::OnCurve);
  reg("STRING", &F::OnPreParam, &F::OnString);
  reg("FORMULA_PARAM", &F::OnPreFormulaParam, &F::OnFormulaParam);
  reg("FORMULA_CURVE", &F::OnPreFormulaCurve, &F::OnFormulaCurve);
  reg("FORMULA_SURFACE", &F::OnPreFormulaSurface, &F::OnFormulaSurface);
  reg("PARAM_ANIMATOR", &F::OnPreRecorder, &F::OnParamAnimator);
  reg("CURVE_FROM_PARAM_OVER_TIME", &F::OnPreRecorder, &F::OnCurveFromParamOverTime);
  reg("CURVE_VALUE_PARAM", &F::OnPreCurveValueParam, &F::OnCurveValueParam);
  reg("SURFACE_FROM_CURVE_OVER_TIME", &F::OnPreSurfaceFromCurveOverTime, &F::OnSurfaceFromCurveOverTime);
  reg("SURFACE_VALUE_PARAM", &F::OnPreSurfaceValueParam, &F::OnSurfaceValueParam);
  reg("FUNCTION_INVOKE_ACTION", &F::OnPreAction, &F::OnFunctionInvokeAction);
  reg("PARAM_LINK", &F::OnPreLink, &F::OnParamLink);
  reg("PARAM_TO_STRING_LINK", &F::OnPreLink, &F::OnParamToStringLink);
  reg("CURVE_LINK", &F::OnPreLink, &F::OnCurveLink);
  reg("STRING_LINK", &F::OnPreLink, &F::OnStringLink);
  reg("PARAM_ANIMATED_LINK", &F::OnPreLink, &F::OnParamAnimatedLink);
  reg("PARAM_MULTI_LINK", &F::OnPreMultiLink, &F::OnParamMultiLink);
  reg("CURVE_MULTI_LINK", &F::OnPreMultiLink, &F::OnCurveMultiLink);
  reg("STRING_MULTI_LINK", &F::OnPreMultiLink, &F::OnStringMultiLink);
  reg("PARAM_CONNECTION", &F::OnPreConnection, &F::OnParamConnection);
  // Two element names lead to one handler, which accepts the ids under either "param_ids" or
  // "object_ids".
  reg("PERSISTENT_PARAMS", &F::OnPreIdLists, &F::OnPersistentObjects);
  reg("PERSISTENT_OBJECTS", &F::OnPreIdLists, &F::OnPersistentObjects);
  reg("EXPOSED_OBJECTS", &F::OnPreIdLists, &F::OnExposedObjects);
  reg("COLLECTION", &F::OnPreCollection, &F::OnCollection);
  reg("FOREACH", &F::OnPreCollection, &F::OnForEach);
  // Collections need an end handler in both passes; in the pre-pass it is the end that replays the
  // recorded body.
  RegisterEndElementHandler(p, "COLLECTION", this, prePass ? &F::OnPreCollectionEnd : &F::OnCollectionEnd);
  RegisterEndElementHandler(p, "FOREACH", this, prePass ? &F::OnPreCollectionEnd : &F::OnForEachEnd);
}

void CSkinModelFactory::RegisterPrePassHandlers() {
  if (!m_parser)
    return;
  // Both passes spend connections on multi-links, so each must start from zero or the second would
  // pay for the first as well.
  m_connections = 0;
  RegisterCommonHandlers(true);
  // The end handler of MODEL is LinkObjects. It must not run in the pre-pass, when no object has
  // been made and nothing is queued.
  m_parser->UnregisterStartHandler("MODEL");
  m_parser->UnregisterEndHandler("MODEL");
}

void CSkinModelFactory::RegisterHandlers() {
  if (!m_parser)
    return;
  m_connections = 0;
  RegisterCommonHandlers(false);
  // These two exist only in the main pass. Since linking hangs on the end of MODEL, it takes place
  // inside the parser's Parse call and its result becomes part of that call's result.
  RegisterStartElementHandler(*m_parser, "MODEL", this, &CSkinModelFactory::OnModel);
  RegisterEndElementHandler(*m_parser, "MODEL", this, &CSkinModelFactory::LinkObjects);
}

// -- The two passes --

bool CSkinModelFactory::PreParse(const char* file) {
  if (!m_parser)
    return false;
  // Clears the main-pass handlers that the constructor registered. This takes the preprocessor
  // elements with it, so they are registered again before the pass starts.
  m_parser->ClearHandlers();
  m_parser->RegisterPreprocessorElements();
  m_parser->SetRootElement("MODEL");
  Log(IMessageLog::kInformation, "Pre-Parsing the model...");
  RegisterPrePassHandlers();
  SetParserVariables();
  // Attributes left over from a file that broke off inside a collection would otherwise be paired
  // with the wrong end element. They are cleared again after the pass for the same reason.
  m_preCollectionAttributes.clear();
  m_prePassDone = m_parser->Parse(file);
  m_preCollectionAttributes.clear();
  return m_prePassDone;
}

bool CSkinModelFactory::Parse(const char* file) {
  if (!m_parser)
    return false;
  // A pre-pass the caller has already run is not repeated. In that case the name "*" is added to
  // the exposure, which does not happen when the pre-pass is run from here.
  if (m_prePassDone) {
    MarkInUse("*");
  } else if (!PreParse(file)) {
    Log(IMessageLog::kError, kParsingFailed);
    return false;
  }
  Log(IMessageLog::kInformation, "Parsing the model...");
  // The pre-pass handlers must go before the second reading, or elements would only be marked
  // again instead of made.
  m_parser->ClearHandlers();
  m_parser->RegisterPreprocessorElements();
  m_parser->SetRootElement("MODEL");
  RegisterHandlers();
  SetParserVariables();
  // The links are already connected when this returns, provided the parser reached the end of
  // MODEL.
  const bool result = m_parser->Parse(file);
  // A file that stopped before the MODEL element's end leaves its linking
  // pass undone: what it queued is dropped, so that the next file read with
  // this factory does not run it.
  Reset();
  if (!result)
    Log(IMessageLog::kError, kParsingFailed);
  return result;
}

bool LoadModelFile(ISkinModel& model, const char* file, IMessageLog* log, const char* dataFolder,
                   const Containers::IConstNamedAttributes* variables, CSkinParser* parser) {
  // Declared before the factory, which holds only a raw pointer to the parser, so that the parser
  // is destroyed after it. A parser passed in stays the caller's.
  std::unique_ptr<CSkinParser> own;
  if (!parser) {
    own = std::make_unique<CSkinParser>(log);
    parser = own.get();
  }
  CSkinModelFactory factory(log, parser, &model, nullptr);
  factory.SetDataFolder(dataFolder);
  // The variables must be in the factory before PreParse, which hands them to the parser.
  if (variables) {
    const auto names = variables->GetNames();
    for (names->First(); !names->IsEnd(); names->Next())
      factory.GetVariables().SetValue(names->GetCurrent(), variables->GetValue(names->GetCurrent()));
  }
  // A failed pre-pass ends the load here; calling Parse after it would only run the same pre-pass
  // again.
  if (!factory.PreParse(file)) {
    Log(log, IMessageLog::kError, CSkinModelFactory::kParsingFailed);
    return false;
  }
  return factory.Parse(file);
}

// -- The MODEL element and the linking pass --

bool CSkinModelFactory::OnModel(const IConstNamedAttributes& attributes) {
  if (!m_targetModel)
    return false;
  // -1 stands for "not given" here and in the loop below, so a file cannot use it as a refresh
  // time.
  int modelRefresh = -1;
  if (!ModelFactoryDetail::ReadIntAttribute(attributes, "refresh_time_ms", modelRefresh))
    modelRefresh = -1;
  // Runs when MODEL opens, so the loop meets the objects the model held before the file's own
  // elements were read.
  ISkinDynamicObjectsDictionary& objects = m_targetModel->GetObjects();
  const std::unique_ptr<Containers::IConstValueIterator<const char*>> ids = objects.GetIds();
  for (ids->First(); !ids->IsEnd(); ids->Next()) {
    const char* id = ids->GetCurrent();
    Runtime::IDynamicObject* object = objects.Get(id);
    Core::IRefreshTime* refresh = object ? Runtime::QueryInterface<Core::IRefreshTime>(*object) : nullptr;
    if (!refresh)
      continue;
    // The object's own attribute wins over the model's. With refresh_time_ms="100" and
    // clock_refresh_time="20", the object "clock" gets 20 and the others get 100.
    CCharString name(id);
    name.Append("_refresh_time");
    int own = -1;
    if (ModelFactoryDetail::ReadIntAttribute(attributes, name.GetString(), own) && own != -1)
      refresh->SetRefreshTime(own);
    else if (modelRefresh != -1)
      refresh->SetRefreshTime(modelRefresh);
  }
  m_targetModel->SetName(attributes.GetValue("id"));
  // "alive" is made only for a model without a parent, and only if the exposure has flags for that
  // name.
  if (!m_parentModel && m_exposure && m_exposure->GetParamExposureFlags("alive")) {
    const CParamInfo description("alive", 0.0f, DataModel::Objects::kParamTypeBoolean, 1.0f, 0.0f, nullptr, nullptr,
                                 new CEnumToText("asleep;alive", 0));
    // The parameter reads the model's enabled state and gets its changes from the model's event
    // provider, so it also follows the SetEnabled(true) that ends LinkObjects.
    Core::IEnable* model = m_targetModel;
    m_targetModel->AddObject("alive",
                             DataModel::TConstParamWrapper<Core::IEnable, bool>::Create(
                                 model, description, &Core::IConstEnable::IsEnabled,
                                 &model->GetEnabledEventProvider()),
                             7, kOwnedByModel);
  }
  return true;
}

// The id is looked up at the time of the call, so the object must be in the dictionary by then.
// Without a context nothing is recorded.
void CSkinModelFactory::Follow(const char* id, Core::IDisconnect* follower) {
  if (m_context && m_dictionary)
    m_context->OnConnected(m_dictionary->Get(id), follower, m_item);
}

// Empties the list and returns true only if every command succeeded. A failure does not stop the
// rest: results of true, false, true mean three runs and a return of false.
bool CSkinModelFactory::RunCommands(CConnectCommandList& list, const DataModel::CLinkWorkBudget* work) {
  bool result = true;
  while (!list.empty()) {
    // The command is owned here and off the list before it runs, so it is freed once and a command
    // that adds to the list does not disturb it. What it adds is run by this same loop.
    std::unique_ptr<Core::TIReturnCommand<bool>> command(list.front());
    list.pop_front();
    // Execute stands first in the condition; the other way round, one failure would keep all later
    // commands from running.
    result = command->Execute() && result;
    // Once the links' work is spent the rest is not connected.
    if (work && work->IsSpent()) {
      ClearCommandList(list);
      return false;
    }
  }
  return result;
}

// The order of the steps is the point here: share the objects with the parent, settle the
// collections, connect the links, then apply persistence and exposure. A failed step lowers the
// result but the later steps still run, so the queues and lists end up empty either way.
bool CSkinModelFactory::LinkObjects() {
  if (!m_targetModel)
    return false;
  bool result = true;
  // With a parent, names are resolved in the parent's dictionary, so the target's objects must be
  // there before any command looks for them. An id the parent refuses makes the result false, but
  // the other objects are still added.
  if (m_parentModel) {
    ISkinDynamicObjectsDictionary& own = m_targetModel->GetObjects();
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> ids = own.GetIds();
    for (ids->First(); !ids->IsEnd(); ids->Next())
      result = m_parentModel->GetObjects().Add(ids->GetCurrent(), own.Get(ids->GetCurrent()), false) && result;
  }
  // Whatever the links write while they are connected (collection items
  // built on the way included) is bounded.
  DataModel::CLinkWorkBudget work;
  Log(IMessageLog::kInformation, "Pre-Linking objects (managing dynamic collections)...");
  // No budget is passed, so this queue runs to its end even if the work is spent; the check after
  // Settle still sees it.
  result = RunCommands(m_preLinkCommands) && result;
  Log(IMessageLog::kInformation, "Setting up collections count...");
  // Each command is moved out and removed before it runs, so it may queue further ones. These
  // commands return nothing, so they cannot change the result.
  while (!m_collectionCountCommands.empty()) {
    const std::unique_ptr<Core::ICommand> command = std::move(m_collectionCountCommands.front());
    m_collectionCountCommands.pop_front();
    command->Execute();
  }
  Log(IMessageLog::kInformation, "Linking objects...");
  // Ordered only now, when the two queues that deal with collections have been run, and before the
  // first link is connected.
  OrderLinks(work);
  result = RunCommands(m_linkCommands, &work) && result;
  // The placed links whose sources changed meanwhile write now, once each.
  work.Settle();
  // Checked after Settle, because the writes made there may use up what was left. The message is
  // skipped if the budget was already reported, so it is not logged twice.
  if (work.IsSpent()) {
    if (!work.WasReported())
      Logf(IMessageLog::kError,
           "while the links were connected they read and wrote more than %lld objects; the skin is refused.",
           DataModel::CLinkWorkBudget::kDefaultUnits);
    result = false;
  }
  WarnOfFeedingLinks();

  Log(IMessageLog::kInformation, "Storing objects information...");
  ModelFactoryDetail::ForEachToken(m_persistentIds.GetString(), [this](const char* id) {
    // The parent is asked only after the target has agreed. A refusal by either gives the one
    // warning and does not fail the load.
    bool made = m_targetModel->MakePersistent(id, true);
    if (made && m_parentModel)
      made = m_parentModel->MakePersistent(id, true);
    if (!made)
      Logf(IMessageLog::kWarning, "%s: cannot make object persistent (already persistent or unknown object).", id);
  });
  ModelFactoryDetail::ForEachToken(m_exposedIds.GetString(), [this](const char* id) {
    if (!m_targetModel->Expose(id))
      Logf(IMessageLog::kWarning, "%s: cannot expose object (already exposed or unknown object).", id);
  });
  Log(IMessageLog::kInformation, "Cleaning...");
  m_persistentIds.Empty();
  m_exposedIds.Empty();
  // A later Parse must not take this file's pre-pass for its own.
  m_prePassDone = false;
  ClearCommandList(m_preLinkCommands);
  ClearCommandList(m_linkCommands);
  m_collectionCountCommands.clear();
  m_followerEnds.clear();
  m_connections = 0;
  // Comes last, so that the model is switched on with its links connected and its ids applied. It
  // also happens when the result is false, so callers must heed the result.
  m_targetModel->SetEnabled(true);
  return result;
}

// -- Persistence and exposure --

void CSkinModelFactory::AppendIds(CCharString& list, const char* ids) {
  // ids may itself be a list: "a" followed by "b;c" becomes "a;b;c". The separator is left out for
  // the first entry, as a leading one would read as an empty id.
  if (list.GetLength() > 0)
    list.Append(";");
  list.Append(ids ? ids : "");
}

void CSkinModelFactory::AddPersistentObject(const char* id) { AppendIds(m_persistentIds, id); }

// Only notes the ids. LinkObjects applies them, which lets an element be marked before its object
// is in the model.
void CSkinModelFactory::RecordPersistence(const IConstNamedAttributes& attributes, const char* id) {
  if (AttributeEquals(attributes, "persistent", "true"))
    AppendIds(m_persistentIds, id);
  if (AttributeEquals(attributes, "exposed", "true"))
    AppendIds(m_exposedIds, id);
}

bool CSkinModelFactory::OnPersistentObjects(const IConstNamedAttributes& attributes) {
  // "object_ids" is looked at only when "param_ids" is absent; an empty "param_ids" does not fall
  // back to it.
  const char* ids = attributes.GetValue("param_ids");
  if (!ids)
    ids = attributes.GetValue("object_ids");
  if (ids && *ids)
    AppendIds(m_persistentIds, ids);
  return true;
}

bool CSkinModelFactory::OnExposedObjects(const IConstNamedAttributes& attributes) {
  const char* ids = attributes.GetValue("object_ids");
  // An empty list is skipped because AppendIds would still add a separator, and with it an empty
  // id that LinkObjects would try to expose.
  if (ids && *ids)
    AppendIds(m_exposedIds, ids);
  return true;
}

// -- Pre-pass --

void CSkinModelFactory::MarkInUse(const char* name) {
  // Accepts null, so the handlers can pass an attribute's value without checking that it was
  // given.
  if (m_exposure && name)
    m_exposure->AddExposedName(name);
}

void CSkinModelFactory::MarkList(const char* ids) {
  if (ids)
    ModelFactoryDetail::ForEachToken(ids, [this](const char* id) { MarkInUse(id); });
}

// An id alone does not count as use. The element must be persistent or exposed, or another element
// must refer to it.
void CSkinModelFactory::MarkOwnId(const IConstNamedAttributes& attributes) {
  if (AttributeEquals(attributes, "persistent", "true") || AttributeEquals(attributes, "exposed", "true"))
    MarkInUse(attributes.GetValue("id"));
}

void CSkinModelFactory::MarkAttributes(const IConstNamedAttributes& attributes,
                                       std::initializer_list<const char*> names) {
  for (const char* name : names)
    MarkInUse(attributes.GetValue(name));
}

bool CSkinModelFactory::OnPreParam(const IConstNamedAttributes& attributes) {
  MarkOwnId(attributes);
  return true;
}

template <class T>
bool CSkinModelFactory::MarkFormulaNames(Math::TIParametrizedFunction<T>* formula) {
  // Null means that the formula could not be built, which the callers report as an invalid
  // formula.
  if (!formula)
    return false;
  // Takes over the formula. It was built only to learn which names it uses and is deleted on
  // return; the main pass does not get it from here.
  const std::unique_ptr<Math::TIParametrizedFunction<T>> owned(formula);
  const auto mark = [this](std::unique_ptr<Containers::IConstValueIterator<const char*>> names) {
    for (names->First(); !names->IsEnd(); names->Next())
      MarkInUse(names->GetCurrent());
  };
  // A formula can refer to parameters, to curves and to surfaces; the three lists cover plain
  // values, functions of one argument and functions of two.
  mark(formula->GetParamNames());
  mark(formula->GetFunctionParamNames());
  mark(formula->GetBinaryFunctionParamNames());
  return true;
}

// An element without a formula has nothing to charge and passes, as does a factory without a
// parser. The caller charges first and builds after, so an oversized formula is turned down before
// any work goes into it.
bool CSkinModelFactory::SpendFormula(const IConstNamedAttributes& attributes, const char* element) {
  const char* formula = attributes.GetValue("formula");
  return !formula || !m_parser || m_parser->SpendFormula(element, "formula", formula);
}

bool CSkinModelFactory::OnPreFormulaParam(const IConstNamedAttributes& attributes) {
  MarkOwnId(attributes);
  // Without an id the element is passed over, and its formula is neither charged nor checked.
  if (!attributes.GetValue("id"))
    return true;
  if (!SpendFormula(attributes, "FORMULA_PARAM"))
    return false;
  if (MarkFormulaNames(CreateParametrizedConstantFromFormula(attributes.GetValue("formula"))))
    return true;
  Log(IMessageLog::kError, "Cannot create param, invalid formula.");
  return false;
}

bool CSkinModelFactory::OnPreFormulaCurve(const IConstNamedAttributes& attributes) {
  MarkOwnId(attributes);
  if (!attributes.GetValue("id"))
    return true;
  if (!SpendFormula(attributes, "FORMULA_CURVE"))
    return false;
  // "x" is the curve's own argument, as "x" and "y" are for a surface below, while a FORMULA_PARAM
  // has none.
  if (MarkFormulaNames(CreateParametrizedFunctionFromFormula(attributes.GetValue("formula"), "x")))
    return true;
  Log(IMessageLog::kError, "Cannot create curve, invalid formula.");
  return false;
}

bool CSkinModelFactory::OnPreFormulaSurface(const IConstNamedAttributes& attributes) {
  MarkOwnId(attributes);
  if (!attributes.GetValue("id"))
    return true;
  if (!SpendFormula(attributes, "FORMULA_SURFACE"))
    return false;
  if (MarkFormulaNames(CreateParametrizedBinaryFunctionFromFormula(attributes.GetValue("formula"), "x", "y")))
    return true;
  Log(IMessageLog::kError, "Cannot create surface, invalid formula.");
  return false;
}

bool CSkinModelFactory::OnPreRecorder(const IConstNamedAttributes& attributes) {
  MarkAttributes(attributes, {"param_id"});
  MarkOwnId(attributes);
  return true;
}

bool CSkinModelFactory::OnPreCurveValueParam(const IConstNamedAttributes& attributes) {
  MarkAttributes(attributes, {"curve_id", "x_param_id"});
  MarkOwnId(attributes);
  return true;
}

bool CSkinModelFactory::OnPreSurfaceFromCurveOverTime(const IConstNamedAttributes& attributes) {
  MarkAttributes(attributes, {"curve_id"});
  MarkOwnId(attributes);
  return true;
}

bool CSkinModelFactory::OnPreSurfaceValueParam(const IConstNamedAttributes& attributes) {
  MarkAttributes(attributes, {"surface_id", "x_param_id", "y_param_id"});
  MarkOwnId(attributes);
  return true;
}

// Only an unquoted arg_url of OpenUrl names an object: "page" marks the name page, while "'page'"
// is literal text and marks nothing.
bool CSkinModelFactory::OnPreAction(const IConstNamedAttributes& attributes) {
  const char* url = attributes.GetValue("arg_url");
  if (AttributeEquals(attributes, "function", "OpenUrl") && url && !ModelFactoryDetail::IsQuotedLiteral(url))
    MarkInUse(url);
  return true;
}

// A link with a missing end is logged by ReadLinkEnds, yet true is returned, so this alone does
// not fail the pre-pass.
bool CSkinModelFactory::OnPreLink(const IConstNamedAttributes& attributes) {
  CCharString from, to;
  if (!ReadLinkEnds(attributes, from, to))
    return true;
  MarkInUse(from.GetString());
  MarkInUse(to.GetString());
  return true;
}

bool CSkinModelFactory::OnPreMultiLink(const IConstNamedAttributes& attributes) {
  CCharString from, to;
  if (!ReadLinkEnds(attributes, from, to))
    return true;
  // What the main pass would refuse is not read further here either.
  if (!SpendConnections(from.GetString(), to.GetString()))
    return false;
  // Both ends are lists here, unlike in OnPreLink: from="a;b" marks a and b as two names.
  MarkList(from.GetString());
  MarkList(to.GetString());
  return true;
}

bool CSkinModelFactory::OnPreConnection(const IConstNamedAttributes& attributes) {
  CCharString id1, id2;
  if (!ReadConnectionEnds(attributes, id1, id2))
    return true;
  MarkInUse(id1.GetString());
  MarkInUse(id2.GetString());
  return true;
}

// Serves all the id list elements and reads both attributes, so it may mark names that the main
// handler, which settles for one of them, does not use.
bool CSkinModelFactory::OnPreIdLists(const IConstNamedAttributes& attributes) {
  MarkList(attributes.GetValue("object_ids"));
  MarkList(attributes.GetValue("param_ids"));
  return true;
}

bool CSkinModelFactory::OnPreCollection(const IConstNamedAttributes& attributes) {
  // The end handler gets no attributes, so they are copied now. The copies form a stack, which
  // pairs each end with the start nearest to it.
  auto copy = std::make_unique<Containers::CNamedAttributes>(attributes);
  m_preCollectionAttributes.push_back(std::move(copy));
  m_parser->StartContentRecording(0);
  return true;
}

bool CSkinModelFactory::OnPreCollectionEnd() {
  int tag = 0;
  // Comes before the early returns, so that the recording begun by the start handler is ended on
  // every path.
  const std::unique_ptr<IParsedTemplate> body = m_parser->StopContentRecording(&tag);
  if (m_preCollectionAttributes.empty())
    return true;
  const std::unique_ptr<Containers::CNamedAttributes> copy = std::move(m_preCollectionAttributes.back());
  // Removed before the replay, because a collection inside the body pushes and pops its own entry
  // while it is replayed.
  m_preCollectionAttributes.pop_back();
  if (!body)
    return true;
  const char* itemName = copy->GetValue("item_name");
  const CCharString item(itemName ? itemName : "item_id");
  const char* id = copy->GetValue("id");
  // The items do not exist yet, so a pattern stands in for their ids. For id="list" and no
  // item_name, item_id becomes "list[*]"; collection_id="a;b" adds a_item_id as "a[*]" and
  // b_item_id as "b[*]".
  Containers::CNamedAttributes variables;
  CCharString pattern(id ? id : "");
  pattern.Append("[*]");
  variables.SetValue(item.GetString(), pattern.GetString());
  if (const char* sources = copy->GetValue("collection_id")) {
    ModelFactoryDetail::ForEachToken(sources, [&](const char* source) {
      CCharString name(source);
      name.Append("_");
      name.Append(item.GetString());
      CCharString value(source);
      value.Append("[*]");
      variables.SetValue(name.GetString(), value.GetString());
    });
  }
  // One replay covers all the items. The body's elements run through the pre-pass handlers and
  // mark their names with the patterns filled in.
  m_parser->Replay(*body, variables);
  return true;
}

// -- Attribute readers --

int CSkinModelFactory::PropertyFlags(const IConstNamedAttributes& attributes, const char* name,
                                     CCharString& fullName) const {
  // Builds the property's name, such as "clock.enabled", and returns its exposure flags. On 0 the
  // callers make no property object; fullName is left untouched if the element has no id or there
  // is no exposure.
  const char* id = attributes.GetValue("id");
  if (!id || !*id || !m_exposure)
    return 0;
  fullName = id;
  fullName.Append(".");
  fullName.Append(name);
  return m_exposure->GetParamExposureFlags(fullName.GetString());
}

bool CSkinModelFactory::ReadEnabledState(Core::IEnable& object, const IConstNamedAttributes& attributes,
                                         const char* prefix) {
  // The prefix goes into both names: "x_" reads the attribute x_enabled and gives the property
  // "clock.x_enabled".
  CCharString name(prefix ? prefix : "");
  name.Append("enabled");
  // Enabled is the default and only "false" turns it off. The state is set whether or not a
  // property is made for it.
  const bool enabled = !AttributeEquals(attributes, name.GetString(), "false");
  object.SetEnabled(enabled);
  CCharString fullName;
  const int flags = PropertyFlags(attributes, name.GetString(), fullName);
  if (!flags)
    return true;
  // The state just read becomes the property's default value, so going back to the default returns
  // to what the file asked for.
  const CParamInfo description(fullName.GetString(), 0.0f, DataModel::Objects::kParamTypeBoolean, 1.0f,
                               enabled ? 1.0f : 0.0f, nullptr, nullptr, new CEnumToText("disabled;enabled", 0));
  return m_targetModel->AddObject(fullName.GetString(),
                                  DataModel::CreateEnableWrapper<Core::CEventProvider>(object, description, true),
                                  flags, kOwnedByModel);
}

bool CSkinModelFactory::ReadReverseState(DataModel::IReverse& object, const IConstNamedAttributes& attributes,
                                         const char* prefix) {
  CCharString name(prefix ? prefix : "");
  name.Append("reverse");
  // The opposite default to the enabled state: only "true" reverses, and a missing attribute sets
  // the object to normal.
  const bool reverse = AttributeEquals(attributes, name.GetString(), "true");
  object.SetReverse(reverse);
  CCharString fullName;
  const int flags = PropertyFlags(attributes, name.GetString(), fullName);
  if (!flags)
    return true;
  const CParamInfo description(fullName.GetString(), 0.0f, DataModel::Objects::kParamTypeBoolean, 1.0f,
                               reverse ? 1.0f : 0.0f, nullptr, nullptr, new CEnumToText("normal;reverse", 0));
  using Wrapper = DataModel::TParamWrapper<DataModel::IReverse, bool, bool>;
  return m_targetModel->AddObject(fullName.GetString(),
                                  Wrapper::Create(&object, description, &DataModel::IReverse::IsReverse,
                                                  &DataModel::IReverse::SetReverse, nullptr, nullptr,
                                                  &object.GetReverseEventProvider()),
                                  flags, kOwnedByModel);
}

bool CSkinModelFactory::ReadRefreshTime(Core::IRefreshTime& object, const IConstNamedAttributes& attributes) {
  // Taken before the attribute is applied, so the property's default is the object's original
  // refresh time and not the one from the file.
  const int before = object.GetRefreshTime();
  int value = 0;
  // A missing or unreadable number leaves the object's refresh time as it was.
  if (ModelFactoryDetail::ReadIntAttribute(attributes, "refresh_time_ms", value))
    object.SetRefreshTime(value);
  CCharString fullName;
  const int flags = PropertyFlags(attributes, "refresh_time_ms", fullName);
  if (!flags)
    return true;
  const CParamInfo description(fullName.GetString(), 0.0f, DataModel::Objects::kParamTypeInteger, 1000000.0f,
                               static_cast<float>(before), "ms", nullptr);
  using Wrapper = DataModel::TParamWrapper<Core::IRefreshTime, int, int>;
  return m_targetModel->AddObject(fullName.GetString(),
                                  Wrapper::Create(&object, description, &Core::IRefreshTime::GetRefreshTime,
                                                  &Core::IRefreshTime::SetRefreshTime),
                                  flags, kOwnedByModel);
}

bool CSkinModelFactory::ReadValueToText(DataModel::Objects::CParamValueToText& converter,
                                        const IConstNamedAttributes& attributes, const char* element) {
  // The attribute holds only the middle of a printf format: "0.2" becomes "%0.2f". It must begin
  // with a number, and the complete format must pass the converter's own check.
  if (const char* format = attributes.GetValue("value_format")) {
    CCharString full("%");
    full.Append(format);
    full.Append("f");
    // The converter uses only formats it can print safely; what it would
    // replace is refused here, with a warning, and the old format kept.
    if (FindNumberStart(format) == 0 && DataModel::Objects::CParamValueToText::IsSafeValueFormat(full.GetString())) {
      converter.SetValueFormat(full.GetString());
    } else {
      // The element name is optional; without it the message uses the one the parser stands on.
      const char* name = element ? element : (m_parser ? m_parser->GetCurrentElement() : "");
      Logf(IMessageLog::kWarning, "%s, '%s' : Invalid value format. Using default.", name, format);
    }
  }
  const char* content = attributes.GetValue("content");
  if (content && std::strcmp(content, converter.GetContent()) != 0)
    converter.SetContent(content);
  // Set on every call, so a missing attribute turns the suffix off. The digits below likewise go
  // back to -1 when missing or unreadable, while format and content keep their old values.
  converter.SetValueSuffix(AttributeEquals(attributes, "value_suffix", "true"));
  int digits = -1;
  if (!ModelFactoryDetail::ReadIntAttribute(attributes, "significant_digits", digits))
    digits = -1;
  converter.SetSignificantDigits(digits);
  return true;
}

bool CSkinModelFactory::ReadObjectInfo(const IConstNamedAttributes& attributes, DataModel::IObjectInfo& info,
                                       const char* prefix) {
  // A missing name or comment is written as empty text, so whatever info held before is lost.
  CCharString name(prefix ? prefix : "");
  name.Append("name");
  CCharString comment(prefix ? prefix : "");
  comment.Append("comment");
  const char* nameValue = attributes.GetValue(name.GetString());
  const char* commentValue = attributes.GetValue(comment.GetString());
  info.SetName(nameValue ? nameValue : "");
  info.SetComment(commentValue ? commentValue : "");
  return true;
}

bool CSkinModelFactory::ReadParamInfo(DataModel::Objects::IParamInfo& info, const IConstNamedAttributes& attributes,
                                      const char* prefix) {
  const CCharString start(prefix ? prefix : "");
  // Returns the full key by value. The temporary lives to the end of the expression that looks it
  // up, so its GetString pointer must not be kept beyond that.
  const auto key = [&start](const char* name) {
    CCharString full(start);
    full.Append(name);
    return full;
  };
  const char* typeText = attributes.GetValue(key("type").GetString());
  const int type = typeText ? ParseParamType(typeText) : DataModel::Objects::kParamTypeContinuous;
  info.SetType(type);
  // Sets the range before min and max are read, so values given in the file still override 0 to 1.
  if (type == DataModel::Objects::kParamTypeBoolean || type == DataModel::Objects::kParamTypeTrigger) {
    info.SetMin(0.0f);
    info.SetMax(1.0f);
  }
  float number = 0.0f;
  // Kept for the enumeration check below, which warns only if the file gave a max itself.
  const char* maxText = attributes.GetValue(key("max").GetString());
  if (Core::ParseNumber(maxText, number))
    info.SetMax(number);
  if (Core::ParseNumber(attributes.GetValue(key("min").GetString()), number))
    info.SetMin(number);
  if (Core::ParseNumber(attributes.GetValue(key("default").GetString()), number))
    info.SetDefault(number);
  if (const char* unit = attributes.GetValue(key("unit").GetString()))
    info.SetUnit(unit);
  bool result = ReadObjectInfo(attributes, info, prefix);
  const char* labels = attributes.GetValue(key("enum_values").GetString());
  if (typeText && std::strcmp(typeText, "enumeration") == 0 && labels) {
    // One separator fewer than values, which is just the width of the range. "off;low;high" has 2,
    // so with min 0 the max becomes 2 and the values are 0, 1 and 2.
    const int separators = static_cast<int>(std::count(labels, labels + std::strlen(labels), ';'));
    if (maxText && info.GetMax() - info.GetMin() != static_cast<float>(separators))
      Log(IMessageLog::kWarning,
          "the number of values in the enumeration list is different from specified min/max range");
    // The labels win over a max from the file: with max="3" and the three labels above, 3 differs
    // from 2, a warning is logged and max is set to 2.
    info.SetMax(info.GetMin() + static_cast<float>(separators));
    // Made after the max is corrected, as it is built from info.
    auto builder = std::make_unique<DataModel::Objects::CParamTextEnumValueBuilderString>(info);
    builder->GetInfo().SetName("Enum Values");
    builder->SetValue(labels);
    const char* id = attributes.GetValue("id");
    // Without an id there is no name to add the builder under, and it is deleted at the end of the
    // block.
    if (id && *id) {
      CCharString name(id);
      // The prefix follows the id directly: "clock" with the prefix "x_" gives
      // "clockx_.enum_values".
      name.Append(start.GetString());
      name.Append(".enum_values");
      // Release gives the builder up to the model. AddObject stands before result, so the labels
      // are added even if an earlier step failed.
      result = m_targetModel->AddObject(name.GetString(), static_cast<ICaptureString*>(builder.release()), 7,
                                        kOwnedByModel) &&
               result;
    }
  }
  return result;
}

bool CSkinModelFactory::ReadLinkEnds(const IConstNamedAttributes& attributes, CCharString& from, CCharString& to) {
  const char* fromValue = attributes.GetValue("from");
  const char* toValue = attributes.GetValue("to");
  // Both outputs are set even on failure, with a missing attribute as empty text. If both are
  // missing, the message names "to".
  from = fromValue ? fromValue : "";
  to = toValue ? toValue : "";
  if (from.GetLength() > 0 && to.GetLength() > 0)
    return true;
  Logf(IMessageLog::kError, "%s: invalid link, missing %s attribute.",
       m_parser ? m_parser->GetCurrentElement() : "", to.GetLength() == 0 ? "to" : "from");
  return false;
}

bool CSkinModelFactory::ReadConnectionEnds(const IConstNamedAttributes& attributes, CCharString& id1,
                                           CCharString& id2) {
  const char* first = attributes.GetValue("id1");
  const char* second = attributes.GetValue("id2");
  // The same rules as in ReadLinkEnds, with "id2" named when both are missing.
  id1 = first ? first : "";
  id2 = second ? second : "";
  if (id1.GetLength() > 0 && id2.GetLength() > 0)
    return true;
  Logf(IMessageLog::kError, "%s: invalid connection, missing %s attribute.",
       m_parser ? m_parser->GetCurrentElement() : "", id2.GetLength() == 0 ? "id2" : "id1");
  return false;
}

DataModel::Objects::FMux CSkinModelFactory::ReadParamMuxFunction(const IConstNamedAttributes& attributes) {
  return DataModel::Objects::GetMuxFunction(attributes.GetValue("mux_function"));
}

std::unique_ptr<Math::TNFunctionsAggregate<Math::IFunction>>
CSkinModelFactory::ReadCurveMuxOperation(const IConstNamedAttributes& attributes) {
  // Null covers both a missing and an unknown mux_function and nothing is logged here, so the
  // caller must decide what null means.
  const char* name = attributes.GetValue("mux_function");
  if (!name)
    return nullptr;
  if (std::strcmp(name, "+") == 0)
    return std::make_unique<Math::CFunctionsSum>();
  if (std::strcmp(name, "-") == 0)
    return std::make_unique<Math::CFunctionsDifference>();
  if (std::strcmp(name, "/") == 0)
    return std::make_unique<Math::CFunctionsDivision>();
  if (std::strcmp(name, "*") == 0)
    return std::make_unique<Math::CFunctionsProduct>();
  return nullptr;
}

} // namespace Orrin::SkinEngine
