/*
 * Reads a skin's XML files with the Xerces SAX2 reader and turns element starts and ends into
 * handler calls. A start passes through OnElement, HandleElement and HandleStart, which record it,
 * rename it by its definition, expand its variables, replay a template or run a handler; ends take
 * the mirrored path through HandleEnd. Recorded elements enter again by OnRecordedElement, so
 * replays share the depth counters, stacks and budgets with the files being read. BeginParse and
 * EndParse must enclose the work, and once m_aborted is set the callbacks fall through until the
 * next BeginParse.
 */
#include "SkinEngine/SkinParser.h"

#include <algorithm>
#include <utility>
#include <cstdarg>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/Formula/FormulaTree.h"
#include "SkinEngine/XMLNamedAttributes.h"
#include "SkinEngine/XmlReaderSupport.h"
#include "platform/FileCalls.h"
#include "platform/Shell.h"

namespace Orrin::SkinEngine {

namespace {

using Core::CCharString;
using Core::IMessageLog;

// Thrown from a reader callback to stop reading the current file at once
// (the reasons are logged before).
class CStopReading {};

// Line numbers from the reader are wider than int; a value above INT_MAX stays at INT_MAX instead
// of turning negative in a message.
int ClampToInt(unsigned long long value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

// The parts [first, last] joined (last -1: to the end).
CCharString JoinStrings(const CNameParts& parts, int first, int last) {
  // A last index past the end also means "to the end". When first lies beyond last the result is
  // empty, which SearchFile relies on when no parts are left over for the file name.
  if (last < 0 || last >= parts.GetCount())
    last = parts.GetCount() - 1;
  CCharString joined;
  for (int i = std::max(first, 0); i <= last; ++i)
    joined.Append(parts[i]);
  return joined;
}

// The UTF-16 form of a path, for the reader's messages.
std::unique_ptr<XMLCh[]> WidePath(const char* path) {
  // The transcoder owns its buffer and frees it on return, hence the copy. When transcoding
  // throws, the caller gets a name holding only the terminator, so the messages lose the path but
  // the file is still read.
  try {
    const xercesc::TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(path), std::strlen(path), "UTF-8");
    const XMLSize_t length = wide.length();
    auto copy = std::make_unique<XMLCh[]>(length + 1);
    std::copy(wide.str(), wide.str() + length, copy.get());
    copy[length] = 0;
    return copy;
  } catch (...) {
    return std::make_unique<XMLCh[]>(1);
  }
}

} // namespace

// The log of one parser: every message of the parser and its recorders goes
// through it, so that one parse logs at most kMaxMessages of each type.
class CSkinParser::CParseLog : public IMessageLog {
public:
  explicit CParseLog(IMessageLog* log) : m_log(log) {}

  void Log(int type, const char* text, unsigned verbosity) override {
    // Counted before the test for a missing log: HandleElement compares error counts to notice a
    // refused definition, and that has to work without a log too.
    const int count = Count(type);
    if (!m_log)
      return;
    // Messages 1 to kMaxMessages pass, the next one is replaced by a single notice, and later ones
    // are dropped. Types outside the three known ones have count 0 and so pass without a limit.
    if (count <= kMaxMessages) {
      m_log->Log(type, text, verbosity);
    } else if (count == kMaxMessages + 1) {
      static const char* const kTypes[] = {"errors", "warnings", "information messages"};
      CCharString notice;
      notice.Format("More than %d %s; the rest of them are not logged.", kMaxMessages, kTypes[type]);
      m_log->Log(type, notice.GetString(), 0);
    }
  }

  // False when a message of the type would not be logged as itself (its text
  // need not be made).
  bool Accepts(int type) const {
    // Tests the count before the next message is added to it, so "less than" here agrees with "at
    // most" in Log.
    return m_log && (type < IMessageLog::kError || type > IMessageLog::kInformation || m_counts[type] < kMaxMessages);
  }

  void Reset() { m_counts[0] = m_counts[1] = m_counts[2] = 0; }
  // The errors logged in this parse, those dropped included.
  int GetErrorCount() const { return m_counts[IMessageLog::kError]; }

private:
  // Counts a message of the type; answers the count (0 for other types).
  int Count(int type) {
    if (type < IMessageLog::kError || type > IMessageLog::kInformation)
      return 0;
    return ++m_counts[type];
  }

  // Not owned, and may be null: messages are then counted but go nowhere.
  IMessageLog* m_log;
  // Indexed by message type, in the same order as kTypes in Log.
  int m_counts[3] = {0, 0, 0};
};

// Construction and handlers

CSkinParser::CSkinParser(IMessageLog* log)
    : m_parseLog(std::make_unique<CParseLog>(log)), m_definitions(m_parseLog.get()),
      m_templates("TEMPLATE", "TEMPLATE_INNER_CONTENT", m_parseLog.get()),
      m_repeatRecorder("REPEAT", nullptr, m_parseLog.get()), m_publicState(*this) {
  // The recorders and m_definitions are handed the raw pointer of m_parseLog, so m_parseLog must
  // be declared before them in the class: members are initialised in the order of their
  // declaration.
  RegisterPreprocessorElements();
}

// Pending replays go first, while the templates they came from are still alive; leaving this to
// member destruction would make it depend on the order of declaration.
CSkinParser::~CSkinParser() {
  ClearInstances();
  m_contentRecorder.reset();
  ClearHandlers();
}

// Takes ownership in either case: a refused handler is destroyed on return. A second registration
// for the same element replaces the first.
bool CSkinParser::RegisterStartHandler(const char* element, std::unique_ptr<IStartElementHandler> handler) {
  if (!element || !handler)
    return false;
  m_startHandlers.insert_or_assign(CCharString(element), std::shared_ptr<IStartElementHandler>(std::move(handler)));
  return true;
}

bool CSkinParser::RegisterEndHandler(const char* element, std::unique_ptr<IEndElementHandler> handler) {
  if (!element || !handler)
    return false;
  m_endHandlers.insert_or_assign(CCharString(element), std::shared_ptr<IEndElementHandler>(std::move(handler)));
  return true;
}

void CSkinParser::UnregisterStartHandler(const char* element) {
  if (element)
    m_startHandlers.erase(CCharString(element));
}

void CSkinParser::UnregisterEndHandler(const char* element) {
  if (element)
    m_endHandlers.erase(CCharString(element));
}

// Removes the preprocessor's own elements as well, so after this INCLUDE or DEFINE would be
// treated like an unknown tag. ResetHandlers puts them back. The default handler is not touched.
void CSkinParser::ClearHandlers() {
  m_startHandlers.clear();
  m_endHandlers.clear();
}

void CSkinParser::ResetHandlers() {
  ClearHandlers();
  RegisterPreprocessorElements();
}

// DEFINE, UNDEFINE, TEMPLATE and REPEAT open a mode that their end must close, so they alone have
// end handlers. Having a start handler also reserves a name: HandleElement refuses a DEFINE for
// it.
void CSkinParser::RegisterPreprocessorElements() {
  RegisterStartElementHandler(*this, "INCLUDE", this, &CSkinParser::OnInclude);
  RegisterStartElementHandler(*this, "INCLUDE_ONCE", this, &CSkinParser::OnIncludeOnce);
  RegisterStartElementHandler(*this, "DEFINE", this, &CSkinParser::OnDefine);
  RegisterEndElementHandler(*this, "DEFINE", this, &CSkinParser::OnDefineEnd);
  RegisterStartElementHandler(*this, "UNDEFINE", this, &CSkinParser::OnUndefine);
  RegisterEndElementHandler(*this, "UNDEFINE", this, &CSkinParser::OnUndefineEnd);
  RegisterStartElementHandler(*this, "TEMPLATE", this, &CSkinParser::OnTemplate);
  RegisterEndElementHandler(*this, "TEMPLATE", this, &CSkinParser::OnTemplateEnd);
  RegisterStartElementHandler(*this, "VARIABLE", this, &CSkinParser::OnVariable);
  RegisterStartElementHandler(*this, "LOCAL_VARIABLE", this, &CSkinParser::OnLocalVariable);
  RegisterStartElementHandler(*this, "REPEAT", this, &CSkinParser::OnRepeat);
  RegisterEndElementHandler(*this, "REPEAT", this, &CSkinParser::OnRepeatEnd);
  RegisterStartElementHandler(*this, "SCRIPT", this, &CSkinParser::OnScript);
}

void CSkinParser::Log(int type, const char* text) const { m_parseLog->Log(type, text, 0); }

void CSkinParser::Logf(int type, const char* format, ...) const {
  // A message that would be dropped is not formatted, which keeps a skin with thousands of faults
  // from spending its time on text that nobody sees.
  if (!m_parseLog->Accepts(type)) {
    m_parseLog->Log(type, "", 0); // counted, and the notice when it is the first dropped
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  CCharString text;
  text.FormatV(format, arguments);
  va_end(arguments);
  m_parseLog->Log(type, text.GetString(), 0);
}

IMessageLog* CSkinParser::GetParseLog() const { return m_parseLog.get(); }

// Parsing

bool CSkinParser::Parse(const char* file) {
  if (!file)
    file = "";
  // Reached when a handler calls Parse on the parser that is running it. The parse under way is
  // marked as failed too, since both share m_success, but its state is otherwise left alone.
  if (m_parsing) {
    Logf(IMessageLog::kError, "%s: not read, a parse is already under way on this parser.", file);
    m_success = false;
    return false;
  }
  m_parsing = true;
  bool result = false;
  try {
    BeginParse();
    if (!InitializeXmlLibrary()) {
      LogXmlLibraryFailure();
      m_success = false;
    } else {
      // The root file's directory becomes the base for file attributes in the whole parse,
      // included files too. ParseFile still gets the name as passed in, because ReadsRootText
      // compares that spelling with m_rootTextFile.
      CCharString path(file);
      path.NormalizePath();
      m_rootFolder.Attach(path.GetDirectory().release());
      result = ParseFile(file);
    }
  } catch (...) {
    // Memory that ran out outside a file's reading (or in its report) goes to
    // the caller, as std::bad_alloc when the XML library's memory ran out;
    // the parser is ready for the next parse.
    m_success = false;
    EndParse();
    m_parsing = false;
    try {
      // Throwing again inside the handler sorts the exception by type. Xerces'
      // OutOfMemoryException does not derive from std::bad_alloc, so it is translated; an
      // exception of another type leaves Parse unchanged.
      throw;
    } catch (const std::bad_alloc&) {
      m_outOfMemory = true;
      throw;
    } catch (const xercesc::OutOfMemoryException&) {
      m_outOfMemory = true;
      throw std::bad_alloc();
    }
  }
  EndParse();
  m_parsing = false;
  return result;
}

// Resets the counters, limits and results of a parse. Definitions, templates and variables are not
// cleared here but in EndParse, so whatever they hold when a parse begins takes part in it.
void CSkinParser::BeginParse() {
  m_parseLog->Reset();
  m_outOfMemory = false;
  m_readFailurePath.clear();
  m_readFailureError = 0;
  m_repeatRecorder.Clear();
  ResetRepeatState();
  m_includedOnce.clear();
  m_depth = 0;
  m_rootSeen = false;
  m_insideDefine = m_insideUndefine = m_insideTemplate = false;
  m_success = true;
  m_aborted = false;
  m_nesting = 0;
  m_replaying = 0;
  m_fileReads = 0;
  m_elementsLeft = m_elementBudget;
  m_objectsLeft = m_objectBudget;
  m_expansion.Reset();
  m_readBudget.Reset(m_readBytes);
  m_openFiles.clear();
}

// Clears the working state but leaves m_success, m_outOfMemory and the noted read failure
// standing, so they can still be asked for after the parse; BeginParse resets them.
void CSkinParser::EndParse() {
  // The call to Spend that fails leaves a negative remainder. With a budget of 1000 and -5 left
  // the difference is 1005, and the clamp reports 1000.
  m_stepsSpent = std::min(std::max(m_elementBudget - m_elementsLeft, 0LL), m_elementBudget);
  m_objectsSpent = std::min(std::max(m_objectBudget - m_objectsLeft, 0LL), m_objectBudget);
  // What a file that stopped in the middle may have left open goes first:
  // the pending replays refer to the templates cleared below.
  ClearInstances();
  m_localVariables.clear();
  m_openElements.clear();
  m_contentRecorder.reset();
  m_contentTag = 0;
  m_recordingDepth = 0;

  m_definitions.Clear();
  m_templates.Clear();
  m_repeatRecorder.Clear();
  ResetRepeatState();
  m_variables.Clear();
  m_includedOnce.clear();
  m_rootSeen = false;
  m_insideDefine = m_insideUndefine = m_insideTemplate = false;
  m_rootFolder.Empty();
  m_depth = 0;
  m_nesting = 0;
  m_replaying = 0;
  m_openFiles.clear();
  m_reader = nullptr;
  m_locator = nullptr;
  m_lastLine = 0;
}

// Pops from the back so that the innermost replay is destroyed before the one that contains it;
// clear() promises no such order.
void CSkinParser::ClearInstances() {
  while (!m_instances.empty())
    m_instances.pop_back();
}

bool CSkinParser::ParseFile(const char* file) {
  if (m_aborted)
    return false;
  if (!file)
    file = "";
  if (!ReadsRootText(file) && !FileExists(file)) {
    // Reported where the file was asked for.
    const bool there = access(file, F_OK) == 0;
    // errno is looked at only when access failed, so it is the error of that call and not a
    // leftover from an earlier one.
    Logf(IMessageLog::kError,
         there            ? "%s: not read, it is not a regular file"
         : errno == ELOOP ? "%s: not read, its symbolic links loop"
                          : "%s: file does not exist",
         file);
    return false;
  }
  // ReadFile overwrites these three for the new file. They are put back on success and on failure,
  // so that messages after an INCLUDE name the including file and its line again.
  const CCharString savedFile(m_currentFile);
  const xercesc::Locator* savedLocator = m_locator;
  const int savedLine = m_lastLine;
  const bool result = ReadFile(file);
  m_currentFile = savedFile;
  m_locator = savedLocator;
  m_lastLine = savedLine;
  return result;
}

// Works in a fixed order: limits, opening the source, read budget, self-inclusion, nesting, then
// the reading itself. The checks before EnterNesting may simply return, as nothing has been
// changed yet that needs undoing except counters of the whole parse.
bool CSkinParser::ReadFile(const char* file) {
  // m_openFiles holds the chain of files now being read, so this bounds how deep includes go and
  // not how many there are.
  if (static_cast<int>(m_openFiles.size()) >= kMaxIncludeDepth) {
    Logf(IMessageLog::kError, "%s: not read, includes nest more than %d files deep.", file, kMaxIncludeDepth);
    return false;
  }
  // Bounds the total, which depth alone does not: ten files that each include the next one twice
  // are only ten deep but take 1 + 2 + 4 + ... + 512 = 1023 reads. Exceeding it ends the whole
  // parse, not just this file.
  if (++m_fileReads > kMaxFileReads) {
    Logf(IMessageLog::kError, "%s: not read, the parse has read %d files already; reading stopped.", file,
         kMaxFileReads);
    Abort();
    return false;
  }
  const std::unique_ptr<XMLCh[]> systemId = WidePath(file);
  // Declared outside the try block, so it outlives the reader that uses it, also when an exception
  // unwinds the reader.
  std::unique_ptr<xercesc::InputSource> source;
  // Text given for the root file has no identity on the disk: no file can be it.
  CFileIdentity identity{0, 0};
  long long size = 0;
  if (ReadsRootText(file)) {
    size = static_cast<long long>(m_rootText->size());
    // The source reads the text in place without copying it, so m_rootText must stay unchanged
    // until the file is done.
    source = std::make_unique<xercesc::MemBufInputSource>(
        reinterpret_cast<const XMLByte*>(m_rootText->data()), m_rootText->size(), systemId.get());
  } else {
    struct stat status {};
    // FileExists may have answered from its cache, so the file can be gone by now; that is why a
    // missing file is handled here once more. Size and identity come from the status filled in by
    // this same call.
    const int descriptor = Platform::OpenRegularFile(file, &status);
    if (descriptor < 0) {
      // Kept at once, because the calls that follow may change errno.
      const int error = errno;
      if (error == ENOENT)
        Logf(IMessageLog::kError, "%s: file does not exist", file);
      else
        Logf(IMessageLog::kError, "%s: file cannot be read: %s", file, Platform::DescribeFileError(error).c_str());
      NoteReadFailure(file, error);
      return false;
    }
    // A file whose first read fails is refused before a reader is made for
    // it: the XML library's reader leaves what it made of itself when its
    // first read throws.
    if (Platform::HasDataToRead(descriptor) < 0) {
      // Copied before CloseFile, which may set errno itself.
      const int error = errno;
      Platform::CloseFile(descriptor);
      Logf(IMessageLog::kError, "%s: the file cannot be read: %s; the file is not read further.", file,
           Platform::DescribeFileError(error).c_str());
      NoteReadFailure(file, error);
      return false;
    }
    // Device and inode identify the file however its path is spelled: "a.xml", "./a.xml" and a
    // link to it give the same pair.
    identity = CFileIdentity{static_cast<unsigned long long>(status.st_dev),
                             static_cast<unsigned long long>(status.st_ino)};
    size = static_cast<long long>(status.st_size);
    // The descriptor belongs to the input source from here on.
    try {
      source = std::make_unique<CFileInputSource>(descriptor, systemId.get(), &m_readBudget);
    } catch (...) {
      // This lies outside the block that turns exceptions into log lines, so the exception leaves
      // ReadFile. Neither m_openFiles nor the nesting count has been changed at this point.
      Platform::CloseFile(descriptor);
      throw;
    }
  }
  // A file larger than what the budget has left is refused before a reader
  // is made for it (the reader would leave what it had made of itself when
  // its first read stops the parse). A file that grows while it is read is
  // still stopped by the reads themselves; the root file's text is counted
  // here.
  if (size > m_readBudget.Left()) {
    // With 300 bytes left a file of 300 is read and one of 301 stops the parse.
    StopAtReadBudget(std::string(file) + ": not read,");
    return false;
  }
  if (ReadsRootText(file))
    m_readBudget.Spend(static_cast<std::size_t>(size));
  // Only files still open are compared, so reading one file twice in a row is allowed, while a
  // file that includes another which includes the first again is refused. Returning destroys the
  // source, and the descriptor with it.
  for (const CFileIdentity& open : m_openFiles) {
    if (open.device == identity.device && open.inode == identity.inode) {
      Logf(IMessageLog::kError, "%s: not read, the file includes itself.", file);
      return false;
    }
  }
  // From the success of this call on, the function must run to its end: LeaveNesting, the pop of
  // m_openFiles and the restoring of the saved values all stand there. Do not add an early return
  // below.
  if (!EnterNesting(file))
    return false;
  m_openFiles.push_back(identity);
  // From here on messages are about the new file.
  m_currentFile.Assign(file);
  m_currentFile.NormalizePath();

  const CFileScope scope = SaveScope();
  // These counters belong to one file. The included file starts with its own allowance of depth
  // and entity text, and stopping it does not stop the file that included it.
  const long long savedEntityText = m_entityText;
  const int savedElementDepth = m_elementDepth;
  const bool savedStopped = m_fileStopped;
  xercesc::SAX2XMLReader* savedReader = m_reader;
  m_entityText = 0;
  m_elementDepth = 0;
  m_fileStopped = false;
  m_lastLine = 0;
  bool completed = false;
  try {
    // Declared before the reader, which keeps only a pointer to it, so it is destroyed after the
    // reader. The limit is needed because a few short entities that refer to each other can expand
    // to an enormous text.
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kMaxEntityExpansions);
    const std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    // No DTD, schema or entity is ever fetched: the only files that a skin
    // reads are its INCLUDEs.
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
    // Elements are known by their qualified names. Namespace processing would
    // also look every element's prefix up through all the open elements: time
    // that grows with the square of the nesting.
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, false);
    reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setFeature(xercesc::XMLUni::fgXercesSchema, false);
    reader->setFeature(xercesc::XMLUni::fgXercesLoadSchema, false);
    reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &security);
    reader->setContentHandler(this);
    // Without an error handler set here, the faults that the XML reader finds would not reach
    // warning, error and fatalError, and m_success would not learn of them.
    reader->setErrorHandler(this);
    reader->setEntityResolver(this);
    reader->setDeclarationHandler(this);
    reader->setLexicalHandler(this);
    m_reader = reader.get();
    xercesc::XMLPScanToken token;
    // The progressive scan hands control back between tokens, so a stop asked for by a flag ends
    // the reading here without an exception. One token can bring several callbacks, which is why
    // startElement and endElement test the flags as well.
    bool more = reader->parseFirst(*source, token);
    while (more && !m_aborted && !m_fileStopped)
      more = reader->parseNext(token);
    // Still true means the loop was left before the end of the document, and the unfinished scan
    // has to be reset.
    if (more)
      reader->parseReset(token);
    // parseNext also answers false after a fatal error; fatalError has then set m_fileStopped, so
    // such a file does not count as completed.
    completed = !more && !m_fileStopped;
  } catch (const CStopReading&) {
  } catch (const CReadBudget::CSpent&) {
    m_locator = nullptr;
    StopAtReadBudget(std::string(m_currentFile.GetString()) + ": line " + std::to_string(m_lastLine) + ":");
  } catch (const CFileReadFailure& failure) {
    NoteReadFailure(m_currentFile.GetString(), failure.error);
    LogReaderFailure(("the file cannot be read: " + Platform::DescribeFileError(failure.error)).c_str());
  } catch (const xercesc::OutOfMemoryException&) {
    // Memory running out ends this file but does not abort the parse: the including file goes on,
    // with m_success false and the flag telling why.
    m_outOfMemory = true;
    LogReaderFailure("out of memory");
  } catch (const std::bad_alloc& failure) {
    m_outOfMemory = true;
    // A formula refused for want of memory says so.
    LogReaderFailure(dynamic_cast<const Formula::CFormulaMemoryRefusal*>(&failure) ? failure.what()
                                                                                 : "out of memory");
  } catch (...) {
    // Handlers run inside the reader's callbacks, so an exception of theirs that matches none of
    // the types above ends here too, and the restoring below still takes place.
    LogReaderFailure("internal error");
  }
  // The reader and its locator are gone (the caller puts back the one of the
  // file that included this one).
  m_reader = savedReader;
  m_locator = nullptr;
  // A file read to its end has closed its own elements. One left in the middle has not, so what it
  // opened is taken back to the state saved before the reading.
  if (!completed) {
    m_success = false;
    RestoreScope(scope);
  }
  m_entityText = savedEntityText;
  m_elementDepth = savedElementDepth;
  m_fileStopped = savedStopped;
  m_openFiles.pop_back();
  LeaveNesting();
  // m_success covers the whole parse: the answer is also false when this file was read to its end
  // but something before it had failed.
  return completed && m_success;
}

// True only while no file is open, so an INCLUDE that names the root file goes to the disk and not
// to the given text. The answer changes once ReadFile has pushed the file on m_openFiles, so it
// must be asked before.
bool CSkinParser::ReadsRootText(const char* file) const {
  return m_rootText && m_openFiles.empty() && m_rootTextFile == file;
}

// place is the start of the message, with its own punctuation, since one caller knows a line and
// the other has not begun to read.
void CSkinParser::StopAtReadBudget(const std::string& place) {
  Logf(IMessageLog::kError, "%s the skin's files (with every include) hold more than %lld bytes; reading stopped.",
       place.c_str(), m_readBytes);
  Abort();
}

// Sizes are enough, because whatever a file opens lies on top of what was open before it.
CSkinParser::CFileScope CSkinParser::SaveScope() const {
  return CFileScope{m_instances.size(), m_openElements.size(), m_depth, m_contentRecorder != nullptr};
}

void CSkinParser::RestoreScope(const CFileScope& scope) {
  while (m_instances.size() > scope.instances)
    m_instances.pop_back();
  // The depth must be set first: PopLocalVariables removes the variables whose level lies above
  // it.
  m_depth = scope.depth;
  PopLocalVariables();
  // The minimum keeps resize from growing the stack with made-up entries when it is already
  // shorter than at the start of the file.
  m_openElements.resize(std::min(m_openElements.size(), scope.openElements));
  // A file begins outside every mode: DEFINE, UNDEFINE, TEMPLATE and REPEAT
  // elements are run only when they are not recorded, and an INCLUDE inside
  // them is not run.
  m_insideDefine = m_insideUndefine = false;
  // An open template is closed, while an unfinished REPEAT below is thrown away whole, together
  // with its state.
  if (m_insideTemplate) {
    m_templates.EndTemplate();
    m_insideTemplate = false;
  }
  if (m_repeatRecording) {
    m_repeatRecorder.Clear();
    ResetRepeatState();
  }
  // A recording that was already running when the file began belongs to the including file and
  // goes on.
  if (!scope.contentRecording && m_contentRecorder) {
    m_contentRecorder.reset();
    m_contentTag = 0;
    m_recordingDepth = 0;
  }
}

// A replayed element's recorded line comes first, then the reader's current position, and last the
// line kept from the latest element read, which is all that remains once the reader is gone.
int CSkinParser::GetLineNumber() const {
  if (m_replayedLine > 0)
    return m_replayedLine;
  return m_locator ? ClampToInt(static_cast<unsigned long long>(m_locator->getLineNumber())) : m_lastLine;
}

// Keeps the first failure of a parse; a nonzero m_readFailureError marks the place as taken.
void CSkinParser::NoteReadFailure(const char* file, int error) {
  // A file that is not there is the skin's own fault.
  if (m_readFailureError != 0 || error == ENOENT)
    return;
  m_readFailurePath = file ? file : "";
  m_readFailureError = error;
}

void CSkinParser::LogXmlLibraryFailure() {
  // The library reports its failure as text only, so this compares the exact words. Changing them
  // where they are made would silently turn this flag off.
  m_outOfMemory = std::strcmp(GetXmlLibraryFailure(), "not enough memory") == 0;
  Logf(IMessageLog::kError, "The XML library could not be started (%s): no skin is read in this process.",
       GetXmlLibraryFailure());
}

void CSkinParser::LogReaderFailure(const char* what) {
  // The reader that the exception left is gone, and its locator with it:
  // the line is the one of the last element it delivered.
  m_locator = nullptr;
  // 0 means that the file has delivered no element yet, so there is no line to name.
  if (m_lastLine > 0)
    Logf(IMessageLog::kError, "%s: line %d: %s; the file is not read further.", m_currentFile.GetString(), m_lastLine,
         what);
  else
    Logf(IMessageLog::kError, "%s: %s; the file is not read further.", m_currentFile.GetString(), what);
}

// Bounds

bool CSkinParser::Spend(long long count) {
  // Once the parse is aborted the answer is false without another message, so the limit is
  // reported a single time. Spending down to exactly 0 is still allowed: with 3 left, Spend(3)
  // succeeds and a following Spend(1) aborts.
  if (m_aborted)
    return false;
  m_elementsLeft -= count;
  if (m_elementsLeft >= 0)
    return true;
  Logf(IMessageLog::kError,
       "%s: reading the skin takes more than %lld steps (elements made by templates, REPEATs and includes, and "
       "formulas); reading stopped.",
       m_currentFile.GetString(), m_elementBudgetNamed);
  Abort();
  return false;
}

bool CSkinParser::SpendObjects(long long count, const char* element) {
  if (m_aborted)
    return false;
  // A budget separate from the steps: one element may make many objects, so counting elements
  // alone would not bound them.
  m_objectsLeft -= count;
  if (m_objectsLeft >= 0)
    return true;
  Logf(IMessageLog::kError,
       "%s: line %d: %s: the skin makes more than %lld objects (model objects and widgets); reading stopped.",
       m_currentFile.GetString(), GetLineNumber(), element ? element : "", m_objectBudgetNamed);
  Abort();
  return false;
}

bool CSkinParser::SpendFormula(const char* element, const char* attribute, const char* text) {
  if (m_aborted)
    return false;
  const std::size_t limit = static_cast<std::size_t>(Formula::kMaxFormulaLength);
  // Looks at no more than limit + 1 characters, enough to tell a formula of exactly the limit,
  // which passes, from a longer one of whatever length.
  const std::size_t length = text ? strnlen(text, limit + 1) : 0;
  if (length > limit) {
    Logf(IMessageLog::kError, "%s: line %d: %s%s%s: the formula is longer than %zu characters; it is not read.",
         m_currentFile.GetString(), GetLineNumber(), element ? element : "", element ? ": " : "",
         attribute ? attribute : "", limit);
    // An overlong formula fails the parse but does not abort it, so later faults are still
    // reported.
    m_success = false;
    return false;
  }
  // The fixed part makes even an empty or null formula cost something; a text of 40 characters
  // costs kFormulaCost + 40 steps.
  return Spend(kFormulaCost + static_cast<long long>(length));
}

void CSkinParser::StopParse(const char* element, const char* reason) {
  if (m_aborted)
    return;
  Logf(IMessageLog::kError, "%s: line %d: %s: %s; reading stopped.", m_currentFile.GetString(), GetLineNumber(),
       element ? element : "", reason ? reason : "");
  Abort();
}

// A true answer must be paired with one LeaveNesting, a false one with none. Templates, includes
// and replays share the counter because they can contain each other, and each level uses more of
// the call stack.
bool CSkinParser::EnterNesting(const char* what) {
  if (m_nesting >= kMaxNesting) {
    Logf(IMessageLog::kError, "%s: not expanded, templates, REPEATs and includes nest more than %d deep.", what,
         kMaxNesting);
    m_success = false;
    return false;
  }
  ++m_nesting;
  return true;
}

// Fetches a refusal that an earlier expansion left in m_expansion. Spending the total allowance
// ends the parse, while a single overlong value only fails it and reading goes on; the answer is
// false for both.
bool CSkinParser::CheckExpansions() {
  CCharString name;
  bool workSpent = false;
  if (!m_expansion.TakeRefusal(name, workSpent))
    return true;
  if (workSpent) {
    Logf(IMessageLog::kError, "%s%sline %d: variables expand to more than %lld characters in this skin; reading stopped.",
         name.GetString(), name.GetLength() > 0 ? ": " : "", GetLineNumber(), m_expansion.GetWork());
    Abort();
  } else {
    Logf(IMessageLog::kError, "%s: line %d: the variable expands to a value of more than %lld characters; the value "
         "is left unexpanded.", name.GetString(), GetLineNumber(), CExpansionBudget::kMaxLength);
    m_success = false;
  }
  return false;
}

// Only sets flags. The calls already under way return by themselves as they meet m_aborted, and
// ReadFile leaves its loop after the current token.
void CSkinParser::Abort() {
  m_aborted = true;
  m_success = false;
}

// The reader's callbacks

void CSkinParser::characters(const XMLCh* const, const XMLSize_t) {}

void CSkinParser::startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                               const xercesc::Attributes& attributes) {
  if (m_aborted || m_fileStopped)
    return;
  // An element read (from a file that a replayed INCLUDE opens, say) is at
  // the reader's line.
  struct CReadLine {
    int& line;
    const int replayed = std::exchange(line, 0);
    ~CReadLine() { line = replayed; }
  } readLine{m_replayedLine};
  // Kept for messages written after the reader and its locator are gone.
  m_lastLine = GetLineNumber();
  // Not counted down again when the limit is met: endElement ignores a stopped file, and ReadFile
  // puts back the including file's depth.
  if (++m_elementDepth > kMaxElementDepth) {
    Logf(IMessageLog::kError, "%s: line %d: elements nest more than %d deep; the file is not read further.",
         m_currentFile.GetString(), GetLineNumber(), kMaxElementDepth);
    m_success = false;
    m_fileStopped = true;
    return;
  }
  // A local copy: an INCLUDE reads other elements before this one is done.
  CCharString name;
  ToUtf8(qname, name);
  m_currentElement = name;
  CXMLNamedAttributes set;
  const XMLSize_t count = attributes.getLength();
  for (XMLSize_t i = 0; i < count; ++i)
    set.SetXMLValue(attributes.getQName(i), attributes.getValue(i));
  // The result is not needed here, since a failure has already been entered in m_success.
  OnElement(name.GetString(), set);
}

void CSkinParser::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname) {
  if (m_aborted || m_fileStopped)
    return;
  --m_elementDepth;
  CCharString name;
  ToUtf8(qname, name);
  OnElementEnd(name.GetString());
}

// The locator belongs to the reader and dies with it, so ReadFile and LogReaderFailure clear the
// pointer before it can be used again.
void CSkinParser::setDocumentLocator(const xercesc::Locator* const locator) { m_locator = locator; }

namespace {

// The reader's message for the log: prefix, line, message, and the file made
// relative to the root folder.
CCharString ReaderMessage(const char* format, const xercesc::SAXParseException& exception, const CCharString& file,
                          const CCharString& rootFolder) {
  CCharString text;
  // The format must hold exactly one %d. The reader's own text is appended rather than formatted,
  // so a percent sign in it has no effect.
  text.Format(format, ClampToInt(static_cast<unsigned long long>(exception.getLineNumber())));
  CCharString message;
  ToUtf8(exception.getMessage(), message);
  CCharString relative(file);
  relative.MakeRelativePath(rootFolder.GetString());
  text.Append(message.GetString());
  text.Append(" (");
  text.Append(relative.GetString());
  text.Append(")");
  return text;
}

} // namespace

// Leaves m_success alone, unlike the two callbacks below.
void CSkinParser::warning(const xercesc::SAXParseException& exception) {
  Log(IMessageLog::kWarning, ReaderMessage("%d: ", exception, m_currentFile, m_rootFolder).GetString());
}

// The reader can go on after such an error, so the file is read further to find more, but the
// parse has failed.
void CSkinParser::error(const xercesc::SAXParseException& exception) {
  Log(IMessageLog::kError, ReaderMessage("line %d: ", exception, m_currentFile, m_rootFolder).GetString());
  m_success = false;
}

// Ends the current file only; an including file continues after its INCLUDE, in a parse that
// counts as failed.
void CSkinParser::fatalError(const xercesc::SAXParseException& exception) {
  Log(IMessageLog::kError, ReaderMessage("Fatal error line %d: ", exception, m_currentFile, m_rootFolder).GetString());
  m_success = false;
  m_fileStopped = true;
}

void CSkinParser::resetErrors() {}

void CSkinParser::resetDocument() {}

xercesc::InputSource* CSkinParser::resolveEntity(const XMLCh* const, const XMLCh* const systemId) {
  CCharString name;
  ToUtf8(systemId, name);
  Logf(IMessageLog::kError, "%s: line %d: the external entity '%s' is not read.", m_currentFile.GetString(),
       GetLineNumber(), name.GetString());
  m_success = false;
  // An empty source is returned in place of the entity, so the reader goes on as if it had no
  // content. The reader deletes the source but not the buffer, which is static and passed as not
  // adopted.
  static const XMLByte kNothing[1] = {0};
  static const XMLCh kNoName[1] = {0};
  return new xercesc::MemBufInputSource(kNothing, 0, systemId ? systemId : kNoName, false);
}

// A DOCTYPE with only an internal subset has no system id and passes. An external DTD would not be
// loaded in any case; this makes its absence an error instead of a silent omission.
void CSkinParser::startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const systemId) {
  if (!systemId || !*systemId)
    return;
  CCharString name;
  ToUtf8(systemId, name);
  Logf(IMessageLog::kError, "%s: line %d: the external DTD '%s' is not read.", m_currentFile.GetString(),
       GetLineNumber(), name.GetString());
  m_success = false;
}

void CSkinParser::internalEntityDecl(const XMLCh* const, const XMLCh* const value) {
  // Sums all entity declarations of the file in UTF-16 units, so many small ones count the same as
  // one large one.
  m_entityText += static_cast<long long>(value ? xercesc::XMLString::stringLen(value) : 0);
  if (m_entityText <= kMaxEntityText)
    return;
  Logf(IMessageLog::kError, "%s: line %d: the entity declarations hold more than %d characters; the file is not read "
       "further.", m_currentFile.GetString(), GetLineNumber(), kMaxEntityText);
  m_success = false;
  m_fileStopped = true;
  // The reader would expand the entities in the element that follows before
  // it returns: only leaving it stops that.
  throw CStopReading();
}

// Defaults declared this way would be added by the reader to elements that never wrote them. The
// exception leaves the reader at once, as the flag alone is seen only when the current token is
// done.
void CSkinParser::attributeDecl(const XMLCh* const element, const XMLCh* const, const XMLCh* const,
                                 const XMLCh* const, const XMLCh* const) {
  CCharString name;
  ToUtf8(element, name);
  Logf(IMessageLog::kError, "%s: line %d: the attribute-list declaration (<!ATTLIST) of '%s' is not read: skins "
       "declare no attributes or defaults; the file is not read further.", m_currentFile.GetString(),
       GetLineNumber(), name.GetString());
  m_success = false;
  m_fileStopped = true;
  throw CStopReading();
}

// Elements

bool CSkinParser::OnElement(const char* name, INamedAttributes& attributes) {
  if (m_aborted || !name)
    return false;
  // A replayed element's parameters may have been refused.
  CheckExpansions();
  // An overlong variable has only failed the parse and the element is still handled; a spent
  // allowance has aborted it.
  if (m_aborted)
    return false;
  // Elements written directly in the root file are free, since the size of that file bounds them.
  // Those from includes and replays cost a step each, because a short text can produce very many
  // of them.
  if ((m_replaying > 0 || m_openFiles.size() > 1) && !Spend(1))
    return false;
  return HandleElement(name, attributes);
}

// Gives a recorded element its own name and line for messages while it is handled, then puts back
// those of the element that caused the replay. A line of 0 or less leaves the current one in
// force.
bool CSkinParser::OnRecordedElement(const char* name, INamedAttributes& attributes, int line) {
  const CCharString element = std::exchange(m_currentElement, CCharString(name));
  const int replayedLine = m_replayedLine;
  if (line > 0)
    m_replayedLine = line;
  const bool result = OnElement(name, attributes);
  m_replayedLine = replayedLine;
  m_currentElement = element;
  return result;
}

bool CSkinParser::HandleElement(const char* name, INamedAttributes& attributes) {
  bool result = true;
  // The order of the modes matters: inside a REPEAT even a DEFINE or TEMPLATE is only recorded,
  // and it takes effect when the replay brings it through here again.
  if (m_repeatRecording) {
    // Its replays report its own line, in the file being read.
    result = m_repeatRecorder.RecordElement(name, attributes, GetLineNumber());
  } else if (m_insideDefine) {
    // The end of this element goes through the common tail of HandleEnd, which takes one entry and
    // one level away. Recorded elements add neither, as their ends are recorded and return early.
    ++m_depth;
    OpenElement(false);
    // HandleStart applies definitions before it looks for handlers, so a definition of this name
    // would hide the handler.
    if (m_startHandlers.find(name) != m_startHandlers.end()) {
      Logf(IMessageLog::kError,
           "%s: you cannot redefine reserved elements. Please choose another name for your definition", name);
      result = false;
    } else {
      // Variables are expanded when the definition is made; giving a variable a new value later
      // does not change it.
      ExpandAttributeVariables(m_variables, attributes, &m_expansion);
      CheckExpansions();
      // A refused definition fails the parse.
      const int errors = m_parseLog->GetErrorCount();
      m_definitions.Define(name, attributes);
      result = m_parseLog->GetErrorCount() == errors;
    }
  } else if (m_insideTemplate) {
    // Recorded before its variables are expanded. They get their values in HandleStart at each
    // replay, so one template can give different results.
    result = m_templates.RecordElement(name, attributes);
  } else if (m_insideUndefine) {
    ++m_depth;
    OpenElement(false);
    m_definitions.Undefine(name);
  } else {
    return HandleStart(name, attributes);
  }
  // A success never clears an earlier failure.
  m_success = m_success && result;
  return result;
}

bool CSkinParser::HandleStart(const char* name, INamedAttributes& attributes) {
  bool result = true;
  // An empty m_rootElement turns the check off. Otherwise the first element to arrive must have
  // that name and no later one may: with "SKIN" set, an included file that starts with SKIN is
  // refused, since m_rootSeen lasts for the whole parse.
  if (m_rootElement.GetLength() > 0) {
    const bool isRoot = m_rootElement == name;
    if (!m_rootSeen) {
      m_rootSeen = true;
      if (!isRoot) {
        OpenElement(false);
        Logf(IMessageLog::kError, "Invalid file: root element must be '%s'", m_rootElement.GetString());
        m_success = false;
        return false;
      }
    } else if (isRoot) {
      OpenElement(false);
      Logf(IMessageLog::kError, "Invalid file: '%s' is reserved for root element", m_rootElement.GetString());
      m_success = false;
      return false;
    }
  }

  if (m_definitions.GetBaseType(name)) {
    if (const char* base = m_definitions.ApplyDefinitionChain(name, attributes)) {
      // The element goes on under its base type, with the definitions merged
      // into its attributes.
      const CCharString baseName(base);
      // Goes back to HandleElement under the base name, which may itself be a template or have a
      // handler. The result is dropped because m_success already holds it.
      HandleElement(baseName.GetString(), attributes);
      return true;
    }
    result = false; // a chain too long to expand (logged)
  }

  ExpandAttributeVariables(m_variables, attributes, &m_expansion);
  if (!CheckExpansions()) {
    // An overlong value is left as it was and the element still runs, but it reports failure.
    result = false;
    if (m_aborted)
      return false;
  }

  // Templates are looked up before the recorder and the handlers. A template therefore wins over a
  // handler of the same name, and while content is recorded a template element is expanded and its
  // replayed elements are recorded instead.
  if (IParsedTemplate* parsedTemplate = m_templates.GetTemplatesMap().Get(name)) {
    result = InstantiateTemplate(name, *parsedTemplate, attributes) && result;
  } else if (m_contentRecorder && m_recordingDepth >= 0) {
    // Counts the recorded elements still open, so that HandleEnd can tell their ends from the end
    // of the element whose handler started the recording, which arrives at 0.
    ++m_recordingDepth;
    result = m_contentRecorder->RecordElement(name, attributes) && result;
  } else {
    ++m_depth;
    const auto found = m_startHandlers.find(name);
    // Notes whether the default handler receives this start, so that it also receives the matching
    // end, even if handlers are registered or removed in between. It is noted before the handler
    // runs, because an INCLUDE opens elements of its own.
    OpenElement(found == m_startHandlers.end() && m_defaultHandler);
    if (found != m_startHandlers.end()) {
      // Held while it runs: the handler may replace or remove itself.
      const std::shared_ptr<IStartElementHandler> handler = found->second;
      // The call stands before "&& result" so that it is made even when an earlier step has
      // failed.
      result = handler->Execute(attributes) && result;
    } else if (m_defaultHandler) {
      result = m_defaultHandler->OnElement(name, attributes) && result;
    } else {
      // An unknown tag is no failure; its children are still handled.
      Logf(IMessageLog::kInformation, "Skipping '%s': unknown tag", name);
    }
  }
  m_success = m_success && result;
  return result;
}

// Replays a template up to its inner content and keeps the unfinished instance for the element's
// end. For a template PANEL, <PANEL><BUTTON/></PANEL> replays the first part, handles BUTTON, then
// resumes at </PANEL>. When the replay is refused a null instance is still pushed, so that each
// end finds the entry of its own start.
bool CSkinParser::InstantiateTemplate(const char* name, IParsedTemplate& parsedTemplate,
                                      INamedAttributes& attributes) {
  std::unique_ptr<IParsedTemplateInstance> instance;
  bool result = false;
  // Stops a template that contains itself. It is logged as a warning, yet the false result fails
  // the parse.
  if (parsedTemplate.GetInstantiationDepth() >= kMaxTemplateDepth) {
    Logf(IMessageLog::kWarning, "Recursion detected: '%s has been recursively instantiated more than %d times.", name,
         kMaxTemplateDepth);
  } else if (EnterNesting(name)) {
    if (Spend(1)) {
      ++m_depth;
      ++m_replaying;
      instance = parsedTemplate.Instantiate(attributes, *this);
      // The counters go back before PopLocalVariables, which then drops the local variables whose
      // level lies above the depth of the template element.
      --m_replaying;
      --m_depth;
      PopLocalVariables();
      result = true;
    }
    LeaveNesting();
  }
  // The element's end resumes the replay (or finds nothing to resume).
  m_instances.push_back(std::move(instance));
  return result;
}

bool CSkinParser::OnElementEnd(const char* name) {
  if (m_aborted || !name)
    return false;
  return HandleEnd(name);
}

// Mirrors the choices made for the start, in the same order, so that each end undoes what its
// start did. Paths that return early had starts that left m_depth and m_openElements as they were.
bool CSkinParser::HandleEnd(const char* name) {
  // The end of a nested REPEAT finds a nesting count above 0 and is recorded like its content. The
  // end that closes the recording finds 0 and goes on to the REPEAT end handler.
  if (m_repeatRecording && m_repeatRecorder.GetOpenCount() != 1 &&
      (std::strcmp(name, "REPEAT") != 0 || m_repeatRecorder.GetNestingCount() > 0)) {
    m_repeatRecorder.RecordElementEnd(name);
    return true;
  }
  if (m_insideTemplate && m_templates.GetOpenCount() != 1 &&
      (std::strcmp(name, "TEMPLATE") != 0 || m_templates.GetNestingCount() > 0)) {
    m_templates.RecordElementEnd(name);
    return true;
  }
  // In these two modes the names are the ones being defined or removed and their starts were not
  // renamed, so their ends must not be either.
  if (!m_insideDefine && !m_insideUndefine) {
    if (const char* base = m_definitions.GetChainBaseType(name)) {
      const CCharString baseName(base);
      HandleEnd(baseName.GetString());
      return true;
    }
  }
  if (m_templates.GetTemplatesMap().Get(name)) {
    if (!m_instances.empty()) {
      // Taken off the stack before it resumes, because the rest of the template may push and pop
      // instances of its own.
      const std::unique_ptr<IParsedTemplateInstance> instance = std::move(m_instances.back());
      m_instances.pop_back();
      if (instance && EnterNesting(name)) {
        ++m_replaying;
        instance->Resume();
        --m_replaying;
        LeaveNesting();
      }
    }
    return true;
  }
  if (m_contentRecorder && m_recordingDepth > 0) {
    --m_recordingDepth;
    m_contentRecorder->RecordElementEnd(name);
    return true;
  }
  bool result = true;
  const auto found = m_endHandlers.find(name);
  if (found != m_endHandlers.end()) {
    // Held as in HandleStart, in case the handler unregisters itself while it runs.
    const std::shared_ptr<IEndElementHandler> handler = found->second;
    result = handler->Execute();
  }
  if (!m_openElements.empty()) {
    const bool inDefaultHandler = m_openElements.back();
    m_openElements.pop_back();
    // Runs after a registered end handler, and only if the default handler had the start and is
    // still set.
    if (inDefaultHandler && m_defaultHandler)
      result = m_defaultHandler->OnElementEnd(name) && result;
  }
  // Comes after the handlers, so the element's local variables can still be read while its end is
  // handled.
  --m_depth;
  PopLocalVariables();
  m_success = m_success && result;
  return result;
}

void CSkinParser::PopLocalVariables() {
  // Levels do not fall from front to back, so looking at the last entry is enough. With levels 1,
  // 2, 3 and m_depth back at 1, levels 3 and 2 are removed and 1 stays.
  while (!m_localVariables.empty() && m_localVariables.back().level > m_depth) {
    m_variables.RemoveValue(m_localVariables.back().name.GetString());
    m_localVariables.pop_back();
  }
}

// Content recording

void CSkinParser::StartContentRecording(int tag) {
  // Recordings do not nest: a second start is ignored, and the tag of the first one is kept.
  if (m_contentRecorder)
    return;
  m_contentRecorder = std::make_unique<CTemplateParser>("", "", GetParseLog());
  CNamedAttributes id;
  // StopContentRecording fetches the recording by this same id, so the two must change together.
  id.SetValue("id", "RecordedContent");
  m_contentRecorder->BeginTemplate(id);
  m_contentTag = tag;
  m_recordingDepth = 0;
}

// Hands the recorded content to the caller, who owns it from then on. Without a recording it
// answers null and sets the tag to 0.
std::unique_ptr<IParsedTemplate> CSkinParser::StopContentRecording(int* tag) {
  if (tag)
    *tag = 0;
  if (!m_contentRecorder)
    return nullptr;
  m_contentRecorder->EndTemplate();
  // Detached before the recorder is destroyed, as its map would otherwise take the content with
  // it.
  std::unique_ptr<IParsedTemplate> content = m_contentRecorder->GetTemplatesMap().Detach("RecordedContent");
  m_contentRecorder.reset();
  if (tag)
    *tag = m_contentTag;
  m_contentTag = 0;
  m_recordingDepth = 0;
  return content;
}

// During a parse the content is replayed as part of it, with its definitions, variables and
// budgets, and the answer is false also when the parse had failed earlier. Outside one, the replay
// is a parse of its own.
bool CSkinParser::Replay(IParsedTemplate& content, const IConstNamedAttributes& attributes) {
  if (m_parsing) {
    if (m_aborted || !EnterNesting("the recorded content"))
      return false;
    ++m_depth;
    ++m_replaying;
    // Recorded content has no inner-content element: the replay runs through.
    content.Instantiate(attributes, *this);
    --m_replaying;
    --m_depth;
    PopLocalVariables();
    LeaveNesting();
    return m_success && !m_aborted;
  }
  // BeginParse leaves m_rootFolder alone and EndParse empties it. A root folder put back by
  // CPublicState::DeSerialize thus serves one replay, and has to be restored again before the
  // next.
  m_parsing = true;
  BeginParse();
  bool result = false;
  if (!InitializeXmlLibrary()) {
    LogXmlLibraryFailure();
    m_success = false;
  } else if (EnterNesting("the recorded content")) {
    // Makes each replayed element cost a step, although no file is open.
    ++m_replaying;
    content.Instantiate(attributes, *this);
    --m_replaying;
    LeaveNesting();
    result = m_success && !m_aborted;
  }
  EndParse();
  m_parsing = false;
  return result;
}

// File attributes

bool CSkinParser::FileExists(const char* path) {
  if (!path || !*path)
    return false;
  // A "no" is remembered as well as a "yes", and neither BeginParse nor EndParse forgets them: a
  // file created after the first question is still answered as missing.
  const auto found = m_fileCache.find(path);
  if (found != m_fileCache.end())
    return found->second;
  const bool exists = IsRegularFile(path);
  m_fileCache.emplace(CCharString(path), exists);
  return exists;
}

std::unique_ptr<char[]> CSkinParser::ResolveFileAttribute(const IConstNamedAttributes& attributes,
                                                          const char* name) const {
  // Null when the attribute is missing; whether the file exists is not checked.
  const char* value = attributes.GetValue(name);
  return value ? MakeFilePath(m_rootFolder.GetString(), value) : nullptr;
}

std::unique_ptr<char[]> CSkinParser::SearchFile(const CNameParts& parts, const IConstNamedAttributes& attributes) {
  const int count = parts.GetCount();
  // Tries the longest attribute name first and puts the unused parts into the file name. For
  // {"image", "_over", "_down"} and only image="btn.png" set, j = 0 is the first match and the
  // file looked for is btn_over_down.png. Only a path that exists is returned.
  for (int j = count - 1; j >= 0; --j) {
    const CCharString name = JoinStrings(parts, 0, j);
    const char* value = attributes.GetValue(name.GetString());
    if (!value)
      continue;
    CCharString path;
    path.Attach(MakeFilePath(m_rootFolder.GetString(), value).release());
    path.InsertBeforeExtension(JoinStrings(parts, j + 1, count - 1).GetString());
    if (FileExists(path.GetString()))
      return path.Duplicate();
  }
  return nullptr;
}

std::unique_ptr<char[]> CSkinParser::FindFileAttribute(const CNameParts& parts,
                                                       const IConstNamedAttributes& attributes) {
  // An attribute with the full name is an explicit choice, so its path is returned without looking
  // for the file.
  if (const char* value = attributes.GetValue(JoinStrings(parts, 0, -1).GetString()))
    return MakeFilePath(m_rootFolder.GetString(), value);
  // Drops parts from the end until a file is found. For {"image", "_over"} and image="btn.png" it
  // looks for btn_over.png, then for btn.png itself.
  for (int n = parts.GetCount(); n >= 1; --n) {
    CNameParts first;
    for (int i = 0; i < n; ++i)
      first.Add(parts[i]);
    if (auto path = SearchFile(first, attributes))
      return path;
  }
  return nullptr;
}

std::unique_ptr<char[]> CSkinParser::FindFileAttributeWithSuffix(const IConstNamedAttributes& attributes,
                                                                 const CNameParts& parts,
                                                                 const CNameParts& suffix) {
  CCharString all = JoinStrings(parts, 0, -1);
  all.Append(JoinStrings(suffix, 0, -1));
  if (const char* value = attributes.GetValue(all.GetString()))
    return MakeFilePath(m_rootFolder.GetString(), value);
  // The suffix is shortened from its front, and at least its last part is kept. For {"image",
  // "_over"} with {"_a", "_b"} the names tried are image_over_a_b, image_over_b, image_a_b and
  // image_b. An empty suffix therefore finds nothing here.
  for (int n = parts.GetCount(); n >= 1; --n) {
    for (int c = 0; c < suffix.GetCount(); ++c) {
      CNameParts list;
      for (int i = 0; i < n; ++i)
        list.Add(parts[i]);
      for (int i = c; i < suffix.GetCount(); ++i)
        list.Add(suffix[i]);
      if (auto path = SearchFile(list, attributes))
        return path;
    }
  }
  return nullptr;
}

// The public state

bool CSkinParser::CPublicState::Serialize(Serialization::IWriteDataStream& stream) const {
  // Each write is made before the results are combined, so a failed one does not leave out those
  // after it.
  const bool root = stream.WriteString("rootFilePath", m_parser.m_rootFolder.GetString());
  const bool current = stream.WriteString("currentFile", m_parser.m_currentFile.GetString());
  const bool line = stream.WriteInt("line", m_parser.GetLineNumber());
  return root && current && line;
}

bool CSkinParser::CPublicState::DeSerialize(const Serialization::IReadDataStream& stream) {
  char* root = nullptr;
  const bool rootRead = stream.ReadString("rootFilePath", root);
  // Attach takes over the string that was read. If the read fails, the parser keeps the value it
  // had.
  if (rootRead)
    m_parser.m_rootFolder.Attach(root);
  char* current = nullptr;
  const bool currentRead = stream.ReadString("currentFile", current);
  if (currentRead)
    m_parser.m_currentFile.Attach(current);
  // Outside the reader of a file the parser's line is the last one it read.
  int line = 0;
  // A missing or negative line becomes 0, meaning that no line is known, and does not make the
  // whole read fail.
  m_parser.m_lastLine = stream.ReadInt("line", line) ? std::max(line, 0) : 0;
  return rootRead && currentRead;
}

} // namespace Orrin::SkinEngine
