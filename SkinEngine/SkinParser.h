#pragma once
// The skin parser: reads skin files and model files with the XML library's
// SAX2 reader and hands every element to the handlers that its users register
// by element name. Between the reader and the handlers it runs the skin
// language's preprocessor: file inclusion (INCLUDE, INCLUDE_ONCE), element
// definitions (DEFINE, UNDEFINE), templates (TEMPLATE), variables (VARIABLE,
// LOCAL_VARIABLE, and $name$ in attribute values), repetition (REPEAT) and
// scripts (SCRIPT). It enforces the root element of a file, records element
// content for later replay, resolves file attributes relative to the folder of
// the root file and reports every problem to a message log.
//
// Whatever a file holds, a parse ends with a report in the log and bounded
// time, memory and call depth: the reader reads no external DTD or entity and
// expands entities only within a bound, refuses attribute-list declarations,
// files are read only when they are regular files and only up to a number of
// bytes for the whole parse, and includes, templates and repetitions are
// bounded in depth, in count and in the number of elements that they produce
// (see the limits below).
//
// A parser is used by one thread at a time; it never changes the process
// locale.

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/DefineParser.h"
#include "SkinEngine/ParserElementHandler.h"
#include "SkinEngine/TemplateParser.h"
#include "SkinEngine/XmlReaderSupport.h"
#include "core/CharString.h"
#include "core/Commands.h"
#include "core/DataStream.h"
#include "core/DynamicVector.h"
#include "core/MessageLog.h"
#include "core/NamedAttributes.h"

namespace Orrin::SkinEngine {

// The handler of an element's start: receives the element's attributes (valid
// during the call) and returns false when the element failed (after logging
// why).
using IStartElementHandler = Core::TIArgReturnCommand<bool, const IConstNamedAttributes&>;
// The handler of an element's end.
using IEndElementHandler = Core::TIReturnCommand<bool>;

// The parts of a composed attribute name ("image" and "_hover"), joined by
// plain concatenation.
using CNameParts = Core::TDynamicVector<const char*>;

// Runs script files for the SCRIPT element.
class IScriptEngine {
public:
  // Runs the script file, logging to the log; false when it failed.
  virtual bool Run(const char* path, Core::IMessageLog* log) = 0;
  virtual ~IScriptEngine() = default;
};

class CSkinParser : public xercesc::DefaultHandler, public virtual IParserElementHandler {
public:
  // Limits of one parse.
  // Nested instantiations of one template.
  static constexpr int kMaxTemplateDepth = 256;
  // Nested expansions of every kind together: files being read (the root
  // file counts), template instantiations and their resumptions, and REPEAT
  // replays. Above kMaxTemplateDepth, so that one template can reach its own
  // limit from inside a few includes and REPEATs.
  static constexpr int kMaxNesting = 300;
  // Files open at once: the root file and the includes inside each other.
  static constexpr int kMaxIncludeDepth = 16;
  // Files read in one parse, the root file included; past it the parse stops.
  static constexpr int kMaxFileReads = 10000;
  // Bytes read from the files of one parse together, the root file and every
  // include (an include read again counts again); past it the parse stops.
  // The factory skin is 37 KB.
  static constexpr long long kMaxReadBytes = 16LL << 20;
  // The steps that one parse may take: elements that templates, REPEATs and
  // included files produce (the root file's own elements are not counted),
  // instantiations and REPEAT iterations, and formulas (kFormulaCost each).
  // Past it the parse stops.
  static constexpr long long kElementBudget = 1000000;
  // The objects that the handlers of one parse may make (an element that makes
  // model objects or a widget counts one); past it the parse stops. The
  // file's own elements are counted too: this bounds what a long file of
  // small elements costs.
  static constexpr long long kObjectBudget = 10000;
  // What reading one formula (VARIABLE, REPEAT counts, the formulas of model
  // objects and links) costs of that budget: a formula takes about as long to
  // read as twenty elements take to handle, and each of its characters about
  // as long as one element (SpendFormula).
  static constexpr long long kFormulaCost = 20;
  // Iterations of one REPEAT (its count or the items of its index list).
  static constexpr int kMaxRepeatCount = 100000;
  // Characters that the entity declarations of one file may hold, and entity
  // references that the reader expands in one file.
  static constexpr int kMaxEntityText = 8192;
  static constexpr int kMaxEntityExpansions = 1000;
  // Elements open at once in one file; past it the file is not read further.
  static constexpr int kMaxElementDepth = 4096;
  // Messages of each type that one parse logs; the rest are dropped, with a
  // notice.
  static constexpr int kMaxMessages = 10000;

  // The file context of the parse (the root folder, the current file and
  // the line there), as "rootFilePath", "currentFile" and "line":
  // collections keep it to read their content later in a parser of their
  // own, whose messages then give the line of the collection. True only when
  // the folder and the file were written, or read (the line is optional).
  class CPublicState : public virtual Serialization::ISerializable {
  public:
    explicit CPublicState(CSkinParser& parser) : m_parser(parser) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

  private:
    CSkinParser& m_parser;
  };

  // The log receives every message (verbosity 0); it is not owned. The
  // preprocessor elements are registered.
  explicit CSkinParser(Core::IMessageLog* log);
  CSkinParser(const CSkinParser&) = delete;
  CSkinParser& operator=(const CSkinParser&) = delete;
  ~CSkinParser() override;

  // Handlers. Registering a name again replaces its handler; a null name is
  // refused (false). Names compare byte for byte. A handler that is replaced or
  // cleared while it runs stays alive until it returns.
  bool RegisterStartHandler(const char* element, std::unique_ptr<IStartElementHandler> handler);
  bool RegisterEndHandler(const char* element, std::unique_ptr<IEndElementHandler> handler);
  void UnregisterStartHandler(const char* element);
  void UnregisterEndHandler(const char* element);
  // Removes every handler, the preprocessor's included.
  void ClearHandlers();
  // ClearHandlers, then RegisterPreprocessorElements.
  void ResetHandlers();
  // INCLUDE, INCLUDE_ONCE, DEFINE, UNDEFINE, TEMPLATE, VARIABLE,
  // LOCAL_VARIABLE, REPEAT and SCRIPT.
  void RegisterPreprocessorElements();
  // Receives the elements that have no start handler (instead of the
  // "unknown tag" message), with their ends; null for none. Not owned.
  void SetDefaultElementHandler(IParserElementHandler* handler) { m_defaultHandler = handler; }

  // Parses a root file. False when the XML library could not be initialised,
  // the file is missing, the reader reported an error, an element was refused,
  // a handler failed or a limit was reached. Every per-parse state
  // (definitions, templates, variables, included-once files) is dropped when
  // it returns; a parse cannot start inside another on the same parser.
  bool Parse(const char* file);
  // Reads one more file into the running parse (INCLUDE); false when it does
  // not exist or failed.
  bool ParseFile(const char* file);
  // The bytes of the root file `file` when they were read already: a pipe
  // named on a command line can be read only once, and a skin is parsed more
  // than once (its passes). Each later parse of `file` as its root reads them
  // in place of the file, as a file of those bytes (the read budget counts
  // them); the name still names it in messages and its folder is still where
  // its INCLUDEs and pictures are looked for, which stay files. Null: none.
  void SetRootText(const char* file, std::shared_ptr<const std::string> text) {
    m_rootTextFile.Assign(file);
    m_rootText = std::move(text);
  }

  // The element that the root file must begin with, and that no other element
  // may be; empty for no check.
  void SetRootElement(const char* name) { m_rootElement.Assign(name); }
  // A variable for the next parse (cleared when it ends).
  void SetVariable(const char* name, const char* value) { m_variables.SetValue(name, value); }
  void SetScriptEngine(IScriptEngine* engine) { m_scriptEngine = engine; }
  // The element budget of the next parses (kElementBudget unless set): tests
  // that reach it under a sanitizer's slower code use a smaller one. A parse
  // given part of a budget that it shares (a collection item's, with the
  // other items of its model) names the whole budget when it spends its
  // part.
  void SetElementBudget(long long budget, long long shared = -1) {
    m_elementBudget = budget;
    m_elementBudgetNamed = shared >= 0 ? shared : budget;
  }
  // The object budget of the next parses (kObjectBudget unless set), the
  // same.
  void SetObjectBudget(long long budget, long long shared = -1) {
    m_objectBudget = budget;
    m_objectBudgetNamed = shared >= 0 ? shared : budget;
  }
  // The bytes that the files of each next parse may deliver (kMaxReadBytes
  // unless set).
  void SetReadBudget(long long bytes) { m_readBytes = bytes; }
  // Counts objects that the handler of the element is about to make against
  // the object budget; false (the parse stops, with an error naming the
  // element) once it is spent.
  bool SpendObjects(long long count, const char* element);
  // Counts reading a formula that the attribute of the element holds against
  // the element budget (kFormulaCost, and one step per character). A formula
  // longer than Formula::kMaxFormulaLength is not read: an error names the
  // element, the attribute and the line, and the parse fails. False when the
  // formula is refused or the budget is spent (the parse stops).
  bool SpendFormula(const char* element, const char* attribute, const char* text);
  // Stops the parse for a reason a handler found past one of its own bounds:
  // logs "FILE: line N: ELEMENT: REASON; reading stopped." (the reason is
  // text, not a format) and fails the parse.
  void StopParse(const char* element, const char* reason);

  // The line of the element being read in the current file (after the reader
  // of the file failed, the line of the last element it delivered); 0 outside
  // a file.
  int GetLineNumber() const;
  // The name of the last start element read or replayed ("" before any).
  const char* GetCurrentElement() const { return m_currentElement.GetString(); }
  // The folder of the root file, with its trailing '/'; "" between parses.
  const char* GetRootFilePath() const { return m_rootFolder.GetString(); }
  // The file being read (normalised); "" between parses.
  const char* GetCurrentFile() const { return m_currentFile.GetString(); }
  CPublicState& GetPublicState() { return m_publicState; }

  // Content recording, for handlers whose element's content is replayed later
  // (collections): from StartContentRecording in a start handler on, the
  // content of the element is recorded, after definitions, variables and
  // templates, instead of being handled; StopContentRecording (in the end
  // handler) hands it over. Nothing happens when a recording is under way.
  void StartContentRecording(int tag);
  // The recorded content (null when nothing was recorded) and the tag given
  // to StartContentRecording (0 when none).
  std::unique_ptr<IParsedTemplate> StopContentRecording(int* tag);
  // Replays recorded content into the handlers with the attributes as its
  // parameters, every element counted against the element budget. Inside a
  // parse the replay is part of it (a level of nesting); otherwise it is a
  // parse of its own, with the per-parse state dropped at its end and the
  // steps it took kept for GetStepsSpent. False when an element failed or a
  // limit was reached.
  bool Replay(IParsedTemplate& content, const IConstNamedAttributes& attributes);
  // The steps that the last parse or replay of its own took (at most the
  // element budget), and the objects its handlers counted (at most the object
  // budget).
  long long GetStepsSpent() const { return m_stepsSpent; }
  long long GetObjectsSpent() const { return m_objectsSpent; }

  // File attributes, joined to the root folder (MakeFilePath). Null when the
  // attribute is absent.
  std::unique_ptr<char[]> ResolveFileAttribute(const IConstNamedAttributes& attributes, const char* name) const;
  // The file of a composed attribute name: for the parts image and _hover,
  // the attribute image_hover (unchecked), else the file of image with _hover
  // before its extension, else the file of image, each when it exists. Null
  // when nothing was found.
  std::unique_ptr<char[]> FindFileAttribute(const CNameParts& parts, const IConstNamedAttributes& attributes);
  // The same with suffix parts that are dropped from the front, never the
  // last one.
  std::unique_ptr<char[]> FindFileAttributeWithSuffix(const IConstNamedAttributes& attributes,
                                                      const CNameParts& parts, const CNameParts& suffix);
  // True when the path names a regular file; answers are cached.
  bool FileExists(const char* path);
  void ClearFileCache() { m_fileCache.clear(); }

  // The element interface, called by the reader and by replays.
  bool OnElement(const char* name, INamedAttributes& attributes) override;
  bool OnElementEnd(const char* name) override;
  // A replayed element is the current element while it is handled, and the
  // line it was recorded at (when known) the line of what it reports.
  bool OnRecordedElement(const char* name, INamedAttributes& attributes, int line) override;
  // The bounds of the parse's variable and parameter expansions.
  CExpansionBudget* GetExpansionBudget() override { return &m_expansion; }

  // An int attribute of the element that may also be written as a formula
  // ("2*8"); a missing attribute reads as 0. False, with an error logged,
  // when the text is neither, is too long a formula, or its value lies outside
  // the range of int.
  bool ReadIntegerAttribute(const IConstNamedAttributes& attributes, const char* name, int* out,
                            const char* element = nullptr);

  // The preprocessor's handlers.
  bool OnInclude(const IConstNamedAttributes& attributes);
  bool OnIncludeOnce(const IConstNamedAttributes& attributes);
  bool OnDefine(const IConstNamedAttributes& attributes);
  bool OnDefineEnd();
  bool OnUndefine(const IConstNamedAttributes& attributes);
  bool OnUndefineEnd();
  bool OnTemplate(const IConstNamedAttributes& attributes);
  bool OnTemplateEnd();
  bool OnVariable(const IConstNamedAttributes& attributes);
  bool OnLocalVariable(const IConstNamedAttributes& attributes);
  bool OnRepeat(const IConstNamedAttributes& attributes);
  bool OnRepeatEnd();
  bool OnScript(const IConstNamedAttributes& attributes);

  // The reader's callbacks.
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                    const xercesc::Attributes& attributes) override;
  void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;
  void setDocumentLocator(const xercesc::Locator* const locator) override;
  void warning(const xercesc::SAXParseException& exception) override;
  void error(const xercesc::SAXParseException& exception) override;
  void fatalError(const xercesc::SAXParseException& exception) override;
  void resetErrors() override;
  void resetDocument() override;
  // No file is read for an external entity or DTD: an external entity reads
  // as empty, and both fail the parse.
  void startDTD(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override;
  xercesc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;
  // Counts the text of entity declarations; past kMaxEntityText the file is
  // not read further.
  void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override;
  // Attribute-list declarations are refused: the file is not read further.
  // Skins declare no attributes, and the defaults that a declaration gives
  // would be added to every element of its name.
  void attributeDecl(const XMLCh* const element, const XMLCh* const attribute, const XMLCh* const type,
                     const XMLCh* const mode, const XMLCh* const value) override;

  // Whether the last parse failed, or met a failure, for want of memory (a
  // formula refused for it among them): the skin is no fault of its author's.
  bool RanOutOfMemory() const { return m_outOfMemory; }
  // The first file of the last parse that is there but could not be read for
  // a reason of the system, and that reason (an errno value); 0 for none.
  const std::string& GetReadFailurePath() const { return m_readFailurePath; }
  int GetReadFailureError() const { return m_readFailureError; }

private:
  template <class Handler>
  using THandlers = std::unordered_map<Core::CCharString, std::shared_ptr<Handler>, CoreUtilities::CCharStringHash,
                                       CoreUtilities::CCharStringEquals>;

  struct CLocalVariable {
    int level;
    Core::CCharString name;
  };

  // What a file may leave open when it stops in the middle.
  struct CFileScope {
    size_t instances;
    size_t openElements;
    int depth;
    bool contentRecording;
  };

  // The identity of a file being read.
  struct CFileIdentity {
    unsigned long long device;
    unsigned long long inode;
  };

  void Log(int type, const char* text) const;
  // A message made with a literal printf format (texts from files go in as
  // arguments). Out of line, so that the frames of the deep paths (replays
  // inside replays) carry no message buffers.
  [[gnu::noinline, gnu::cold]] void Logf(int type, const char* format, ...) const
      __attribute__((format(printf, 3, 4)));
  // The log of the parse (messages are counted against kMaxMessages).
  Core::IMessageLog* GetParseLog() const;
  void BeginParse();
  // Notes what the parse spent, then drops its state.
  void EndParse();
  bool ReadFile(const char* file);
  // True when file, read now, is the root file whose text SetRootText gave.
  bool ReadsRootText(const char* file) const;
  // Reports that the reader of the current file stopped with an exception
  // (the reader is gone).
  [[gnu::noinline, gnu::cold]] void LogReaderFailure(const char* what);
  // Keeps the first file of the parse that could not be read for a reason of
  // the system (GetReadFailurePath).
  void NoteReadFailure(const char* file, int error);
  // Logs why the XML library could not be started.
  [[gnu::noinline, gnu::cold]] void LogXmlLibraryFailure();
  // Reports that the files of the parse passed the read budget, at the place
  // ("file: line N:", or "file: not read," for a file refused before it was
  // read), and stops the parse.
  [[gnu::noinline, gnu::cold]] void StopAtReadBudget(const std::string& place);
  CFileScope SaveScope() const;
  // Closes what the file left open after it stopped in the middle.
  void RestoreScope(const CFileScope& scope);

  // OnElement without the element budget (definitions hand an element on
  // under its base type).
  bool HandleElement(const char* name, INamedAttributes& attributes);
  bool InstantiateTemplate(const char* name, IParsedTemplate& parsedTemplate, INamedAttributes& attributes);
  bool HandleStart(const char* name, INamedAttributes& attributes);
  bool HandleEnd(const char* name);
  void PopLocalVariables();
  // An element that takes the end path: its end closes it, in the default
  // handler when it went there.
  void OpenElement(bool inDefaultHandler) { m_openElements.push_back(inDefaultHandler); }
  void ClearInstances();

  // Counts elements against the budget; false (the parse stops, with an
  // error) once it is spent.
  bool Spend(long long count);
  // Reports an expansion that the budget refused (the parse fails; it stops
  // when the work is spent); false when there was one.
  bool CheckExpansions();
  // Enters one more level of nesting; false, with an error about what, when
  // the limit is reached.
  bool EnterNesting(const char* what);
  void LeaveNesting() { --m_nesting; }
  void Abort();

  // The value of a constant formula (its reading counted by SpendFormula
  // before); false when the text is not one.
  static bool EvaluateFormula(const char* text, float& value);
  bool SetVariableFromAttributes(const IConstNamedAttributes& attributes, const char* element);
  bool Include(const IConstNamedAttributes& attributes, bool once);
  void ResetRepeatState();
  // The replays of a REPEAT body: over start .. start + count - 1, or over
  // the items of the index list. Out of line, to keep the frames of nested
  // REPEATs small.
  [[gnu::noinline]] void RepeatCount(IParsedTemplate& body, const char* indexName, int start, int count);
  [[gnu::noinline]] void RepeatList(IParsedTemplate& body, const char* indexName, const Core::CCharString& indexList);
  bool RepeatOnce(IParsedTemplate& body, const char* indexName, const char* value);

  // The search of FindFileAttribute over the parts [0, count) of a list.
  std::unique_ptr<char[]> SearchFile(const CNameParts& parts, const IConstNamedAttributes& attributes);

  class CParseLog;

  std::unique_ptr<CParseLog> m_parseLog;
  std::unordered_map<Core::CCharString, bool, CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals>
      m_fileCache;
  THandlers<IStartElementHandler> m_startHandlers;
  THandlers<IEndElementHandler> m_endHandlers;
  bool m_success = true;
  bool m_outOfMemory = false;
  std::string m_readFailurePath;
  int m_readFailureError = 0;
  Core::CCharString m_currentElement;
  bool m_rootSeen = false;
  CDefineParser m_definitions;
  CTemplateParser m_templates;
  CTemplateParser m_repeatRecorder;
  // The REPEAT being recorded.
  int m_repeatCount = 0;
  int m_repeatStart = 0;
  Core::CCharString m_repeatIndexList;
  Core::CCharString m_repeatIndexName;
  bool m_repeatRecording = false;
  std::unique_ptr<CTemplateParser> m_contentRecorder;
  int m_contentTag = 0;
  int m_recordingDepth = 0;
  bool m_insideDefine = false;
  bool m_insideUndefine = false;
  bool m_insideTemplate = false;
  xercesc::SAX2XMLReader* m_reader = nullptr;
  // The reader's locator while it reads the current file, else null.
  const xercesc::Locator* m_locator = nullptr;
  // The line of the last element that the current file's reader delivered.
  int m_lastLine = 0;
  // The line of the replayed element being handled, recorded with it (0 when
  // none is, or its line is unknown: the reader's line counts).
  int m_replayedLine = 0;
  CNamedAttributes m_variables;
  Core::CCharString m_rootElement;
  Core::CCharString m_currentFile;
  Core::CCharString m_rootFolder;
  std::set<Core::CCharString> m_includedOnce;
  std::deque<std::unique_ptr<IParsedTemplateInstance>> m_instances;
  std::deque<CLocalVariable> m_localVariables;
  int m_depth = 0;
  IScriptEngine* m_scriptEngine = nullptr;
  CPublicState m_publicState;
  IParserElementHandler* m_defaultHandler = nullptr;
  // The elements open on the end path (handled, refused, or read inside
  // DEFINE or UNDEFINE), in order: whether the default handler has each.
  std::vector<bool> m_openElements;

  // Bounds of the parse.
  bool m_parsing = false;
  bool m_aborted = false;
  int m_nesting = 0;
  int m_replaying = 0;
  int m_fileReads = 0;
  long long m_elementBudget = kElementBudget;
  long long m_elementBudgetNamed = kElementBudget;
  long long m_elementsLeft = kElementBudget;
  long long m_stepsSpent = 0;
  long long m_objectBudget = kObjectBudget;
  long long m_objectBudgetNamed = kObjectBudget;
  long long m_objectsLeft = kObjectBudget;
  long long m_objectsSpent = 0;
  CExpansionBudget m_expansion;
  long long m_readBytes = kMaxReadBytes;
  CReadBudget m_readBudget;
  // SetRootText's.
  Core::CCharString m_rootTextFile;
  std::shared_ptr<const std::string> m_rootText;
  std::vector<CFileIdentity> m_openFiles;
  // The current file: its entity text so far, its open elements, and whether
  // it stopped.
  long long m_entityText = 0;
  int m_elementDepth = 0;
  bool m_fileStopped = false;
};

// Registers owner->method as the start, or end, handler of an element.
template <class Owner, class Base>
bool RegisterStartElementHandler(CSkinParser& parser, const char* element, Owner* owner,
                                 bool (Base::*method)(const IConstNamedAttributes&)) {
  return parser.RegisterStartHandler(
      element, std::make_unique<Core::TArgReturnCommand<Owner, bool, const IConstNamedAttributes&>>(owner, method));
}

template <class Owner, class Base>
bool RegisterEndElementHandler(CSkinParser& parser, const char* element, Owner* owner, bool (Base::*method)()) {
  return parser.RegisterEndHandler(element, std::make_unique<Core::TReturnCommand<Owner, bool>>(owner, method));
}

// The text of a number as VARIABLE stores it: an integral value in range of
// int as a decimal integer, any other through FloatToText.
void NumberToText(float value, Core::CCharString& out);
// The value in the general notation with 11 significant digits.
void FloatToText(Core::CCharString& out, const float* value);

} // namespace Orrin::SkinEngine
