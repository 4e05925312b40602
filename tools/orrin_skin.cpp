// orrin-skin: the skin parser on the command line, for skin authors and tests.
//
//   orrin-skin check  [options] FILE   parses the skin with every element
//                                      handler the build has and prints each
//                                      message with its file and line
//   orrin-skin expand [options] FILE   prints the element tree that the
//                                      handlers receive (after includes,
//                                      definitions, variables, templates and
//                                      REPEATs) as indented XML
//   orrin-skin model  [options] FILE   loads a model file as the plug-in loads
//                                      its own and prints the model's objects:
//                                      id, kind, value, persistence, exposure
//   orrin-skin render [options] --size WxH --out PNG FILE
//                                      opens the skin in a window of that size
//                                      (no display needed) and writes what it
//                                      shows as a PNG file; a skin that names
//                                      plug-in objects shows their placeholders.
//                                      A size below the smallest one the skin
//                                      states for itself (its SKIN element's
//                                      "min_width" and "min_height") is drawn
//                                      too, with a warning
//
// check reads a file whose first element is MODEL (or with --root MODEL)
// through the model factory, so that its objects, links and collections are
// built and checked too; a file whose root is SKIN goes through the SKIN
// section's two passes (the skin's declarations, its MODEL and SKIN elements
// and the connections of its widgets), without a window.
//
// FILE may be a pipe (a FIFO, /dev/stdin, a shell's <(...)): it is read once,
// within a parse's budget of bytes, and parsed from memory as often as the
// command needs; the files that it names (includes, pictures, fonts) must
// still be regular files, in the folder of the name given.
//
// Options: --define NAME=VALUE sets a variable before the file is read (may be
// repeated); --root NAME sets the element the file must begin with ("SKIN"
// unless given; "" for none); --size and --out are render's (the size is
// 1 to 8192 pixels each way).
//
// --plugin (check and render) reads a skin as the plug-in's editor does: the
// plug-in library beside this program (--library PATH names another) is
// loaded, an instance of it created, and the skin gets the plug-in's
// defines, its objects ("dsp.input0", "dsp.output_curve0", ...), the
// editor's named actions and the parameter widgets' elements; render first
// streams the built-in test signal (a 1 kHz tone and pink noise) through the
// instance, so that the picture shows its spectra.
//
// Exit status: 0 when the parse succeeded, 1 when it failed (the file could not
// be read, from a file or a pipe), 2 on bad arguments (an empty file name
// among them).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "SkinEngine/ModelFactory.h"
#include "platform/FileCalls.h"
#include "SkinEngine/ParserElementHandler.h"
#include "SkinEngine/SkinParser.h"
#include "SkinEngine/ui/GUISkinWindow.h"
#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "gui/WidgetAdapter.h"
#include "platform/TextCase.h"
#include "platform/graphics/DrawingFailures.h"
#include "platform/gui/WindowCapture.h"
#include "platform/gui/WindowSystem.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "core/CharString.h"
#include "core/Clock.h"
#include "core/CoreLibrary.h"
#include "core/MessageLog.h"
#include "platform/Shell.h"
#include "plugin/gui/AudioPluginSkinGUI.h"
#include "plugin/gui/PluginModelObjects.h"
#include "tools/CommandLineFiles.h"
#include "tools/ModelListing.h"
#include "tools/OutputFile.h"
#include "tools/PluginInstance.h"
#include "tools/TestSignal.h"

using Orrin::Containers::INamedAttributes;
using Orrin::Core::CCharString;
using Orrin::Core::IMessageLog;
using Orrin::SkinEngine::CSkinParser;
using OrrinTools::CIdleTimerProvider;
using OrrinTools::WriteText;

namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

const char kUsage[] = "usage: orrin-skin check|expand|model [--define NAME=VALUE]... [--root NAME] FILE\n"
                      "       orrin-skin check --plugin [--library PATH] [--define NAME=VALUE]... FILE\n"
                      "       orrin-skin render [--plugin [--library PATH]] [--define NAME=VALUE]... --size WxH\n"
                      "                         --out PNG FILE\n";

// The largest picture render draws, each way.
constexpr int kMaxRenderSize = 8192;

// Prints every message at once with the file and line that the parser is
// reading, and counts them by type.
class CLocatedLog : public IMessageLog {
public:
  CLocatedLog(std::FILE* stream, const char* rootFile) : m_stream(stream), m_rootFile(rootFile) {}
  void SetParser(const CSkinParser* parser) { m_parser = parser; }

  void Log(int type, const char* text, unsigned) override {
    CCharString file(m_rootFile);
    int line = 0;
    if (m_parser && *m_parser->GetCurrentFile()) {
      file = m_parser->GetCurrentFile();
      file.MakeRelativePath(m_parser->GetRootFilePath());
      line = m_parser->GetLineNumber();
    }
    WriteText(m_stream, file.GetString());
    if (line > 0)
      std::fprintf(m_stream, ":%d", line);
    static const char* const kTypes[] = {"error", "warning", "info"};
    std::fprintf(m_stream, ": %s: ", type >= 0 && type <= 2 ? kTypes[type] : "message");
    WriteText(m_stream, text ? text : "");
    std::fputc('\n', m_stream);
    if (type >= 0 && type <= 2)
      ++m_counts[type];
    if (type == kError && m_firstError.empty() && text) {
      // Only for the summary on the standard error: without the memory for
      // it, the summary names the file alone.
      try {
        m_firstError = file.GetString();
        if (line > 0)
          m_firstError += ":" + std::to_string(line);
        m_firstError += ": ";
        m_firstError += text;
      } catch (const std::bad_alloc&) {
        m_firstError.clear();
      }
    }
  }

  int GetCount(int type) const { return m_counts[type]; }
  // The first error as printed ("" when none was logged).
  const std::string& GetFirstError() const { return m_firstError; }

private:
  std::FILE* m_stream;
  const char* m_rootFile;
  const CSkinParser* m_parser = nullptr;
  int m_counts[3] = {0, 0, 0};
  std::string m_firstError;
};

// Calls visit(name, value) for each of the attributes, in their order.
template <class Visit>
void ForEachAttribute(const Orrin::Containers::IConstNamedAttributes& attributes, Visit visit) {
  const auto names = attributes.GetNames();
  const auto values = attributes.GetValues();
  for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
    visit(names->GetCurrent(), values->GetCurrent());
}

// Prints the elements it receives as indented XML.
class CXmlPrinter : public Orrin::SkinEngine::IParserElementHandler {
public:
  explicit CXmlPrinter(std::FILE* stream) : m_stream(stream) {}

  bool OnElement(const char* name, INamedAttributes& attributes) override {
    CloseStartTag(false);
    Indent();
    std::fputc('<', m_stream);
    WriteName(name);
    std::vector<std::pair<std::string, std::string>> sorted;
    ForEachAttribute(attributes, [&](const char* name, const char* value) { sorted.emplace_back(name, value); });
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [attribute, value] : sorted) {
      std::fputc(' ', m_stream);
      WriteName(attribute.c_str());
      std::fputs("=\"", m_stream);
      WriteValue(value.c_str());
      std::fputc('"', m_stream);
    }
    m_open.emplace_back(name);
    m_startOpen = true;
    return true;
  }

  bool OnElementEnd(const char* name) override {
    // An end whose start was refused (a second root element) is not printed.
    if (m_open.empty() || m_open.back() != name)
      return true;
    Close();
    return true;
  }

  // Closes what a file that stopped in the middle left open.
  void Finish() {
    while (!m_open.empty())
      Close();
  }

private:
  void Close() {
    const std::string name = m_open.back();
    m_open.pop_back();
    if (m_startOpen) {
      CloseStartTag(true);
      return;
    }
    Indent();
    std::fputs("</", m_stream);
    WriteName(name.c_str());
    std::fputs(">\n", m_stream);
  }

  void CloseStartTag(bool empty) {
    if (!m_startOpen)
      return;
    std::fputs(empty ? "/>\n" : ">\n", m_stream);
    m_startOpen = false;
  }

  void Indent() {
    for (size_t i = 0; i < m_open.size(); ++i)
      std::fputs("  ", m_stream);
  }

  // Names made by definitions may hold any text: what a name cannot hold
  // becomes '_'.
  void WriteName(const char* name) {
    for (const char* c = name; *c; ++c) {
      const unsigned char byte = static_cast<unsigned char>(*c);
      const bool allowed = byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '_' || byte == '-' || byte == '.' || byte == ':';
      std::fputc(allowed ? byte : '_', m_stream);
    }
  }

  void WriteValue(const char* value) {
    for (const char* c = value; *c; ++c) {
      const unsigned char byte = static_cast<unsigned char>(*c);
      switch (byte) {
      case '&':
        std::fputs("&amp;", m_stream);
        break;
      case '<':
        std::fputs("&lt;", m_stream);
        break;
      case '>':
        std::fputs("&gt;", m_stream);
        break;
      case '"':
        std::fputs("&quot;", m_stream);
        break;
      default:
        if (byte < 0x20 || byte == 0x7F)
          std::fprintf(m_stream, "&#x%X;", byte);
        else
          std::fputc(byte, m_stream);
      }
    }
  }

  std::FILE* m_stream;
  std::vector<std::string> m_open;
  bool m_startOpen = false;
};

struct CArguments {
  bool expand = false;
  bool model = false;
  bool render = false;
  int width = 0;
  int height = 0;
  const char* out = nullptr;
  bool rootGiven = false;
  const char* file = nullptr;
  // The file's text when it is a pipe (ReadPipedFile); null for a file.
  std::shared_ptr<const std::string> pipedText;
  const char* root = "SKIN";
  std::vector<std::pair<std::string, std::string>> defines;
  // Read as the plug-in's editor reads it, over an instance of the library.
  bool plugin = false;
  std::string library;
  bool libraryGiven = false; // --library named it (else the one beside the program)
};

// False, with the reason printed, when the arguments are not understood.
bool ReadArguments(int argc, char** argv, CArguments& arguments) {
  if (argc < 2) {
    std::fputs("orrin-skin: no command given\n", stderr);
    return false;
  }
  const std::string command = argv[1];
  if (command != "check" && command != "expand" && command != "model" && command != "render") {
    std::fputs("orrin-skin: unknown command '", stderr);
    WriteText(stderr, argv[1]);
    std::fputs("'\n", stderr);
    return false;
  }
  arguments.expand = command == "expand";
  arguments.model = command == "model";
  arguments.render = command == "render";
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (arguments.render && (argument == "--size" || argument == "--out")) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "orrin-skin: %s needs a value\n", argument.c_str());
        return false;
      }
      const char* value = argv[++i];
      if (argument == "--out") {
        arguments.out = value;
        continue;
      }
      char* end = nullptr;
      const long width = std::strtol(value, &end, 10);
      const long height = end && (*end == 'x' || *end == 'X') ? std::strtol(end + 1, &end, 10) : 0;
      if (!end || *end || width < 1 || height < 1 || width > kMaxRenderSize || height > kMaxRenderSize) {
        std::fputs("orrin-skin: --size takes WxH (1 to 8192 each)\n", stderr);
        return false;
      }
      arguments.width = static_cast<int>(width);
      arguments.height = static_cast<int>(height);
    } else if (argument == "--plugin") {
      arguments.plugin = true;
    } else if (argument == "--library") {
      if (i + 1 >= argc) {
        std::fputs("orrin-skin: --library needs a value\n", stderr);
        return false;
      }
      arguments.library = argv[++i];
      arguments.libraryGiven = true;
      arguments.plugin = true;
    } else if (argument == "--define" || argument == "--root") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "orrin-skin: %s needs a value\n", argument.c_str());
        return false;
      }
      const char* value = argv[++i];
      if (argument == "--root") {
        arguments.root = value;
        arguments.rootGiven = true;
        continue;
      }
      const char* equals = std::strchr(value, '=');
      if (!equals || equals == value) {
        std::fputs("orrin-skin: --define takes NAME=VALUE\n", stderr);
        return false;
      }
      arguments.defines.emplace_back(std::string(value, equals), std::string(equals + 1));
    } else if (argument.size() > 1 && argument[0] == '-') {
      std::fputs("orrin-skin: unknown option '", stderr);
      WriteText(stderr, argv[i]);
      std::fputs("'\n", stderr);
      return false;
    } else if (arguments.file) {
      std::fputs("orrin-skin: more than one file given\n", stderr);
      return false;
    } else {
      arguments.file = argv[i];
    }
  }
  if (!arguments.file) {
    std::fputs("orrin-skin: no file given\n", stderr);
    return false;
  }
  // An empty name (an unset shell variable) names no file: not the plug-in
  // beside the program either.
  for (const auto& [option, name] :
       {std::pair<const char*, const char*>{"FILE", arguments.file},
        {"--out", arguments.out},
        {"--library", arguments.libraryGiven ? arguments.library.c_str() : nullptr}})
    if (name && !*name) {
      std::fprintf(stderr, "orrin-skin: %s\n", OrrinTools::RefuseEmptyName(option, name).c_str());
      return false;
    }
  if (arguments.render && (!arguments.out || arguments.width < 1)) {
    std::fputs("orrin-skin: render needs --size and --out\n", stderr);
    return false;
  }
  if (arguments.plugin && (arguments.expand || arguments.model || arguments.rootGiven)) {
    std::fputs("orrin-skin: --plugin reads skins with check and render\n", stderr);
    return false;
  }
  if (arguments.plugin && arguments.library.empty())
    arguments.library = OrrinTools::PluginBesideProgram();
  return true;
}

// Reads the file named on the command line when it is a pipe (a FIFO,
// /dev/stdin, a shell's <(...)) into arguments.pipedText, once: a pipe cannot
// be read again, and every pass of every parse reads the file. Up to one byte
// past a parse's read budget is read, so that the parse refuses a longer pipe
// with its message and the pipe is read no further. A regular file is left to
// the parser, and so is what is neither (a device, a folder), which it
// refuses. A named pipe is waited on until a program writes it (Ctrl+C ends
// the wait). False, with the reason printed, when the pipe cannot be read.
bool ReadPipedFile(CArguments& arguments) {
  struct stat status {};
  const OrrinTools::CInterruptedRead interruption("orrin-skin", arguments.file);
  const int descriptor = Orrin::Platform::OpenFileOrPipe(arguments.file, &status);
  if (descriptor < 0)
    return true;
  bool read = true;
  if (S_ISFIFO(status.st_mode)) {
    auto text = std::make_shared<std::string>();
    read =
        Orrin::Platform::ReadFromDescriptor(descriptor, std::size_t(CSkinParser::kMaxReadBytes) + 1, *text);
    if (read) {
      arguments.pipedText = std::move(text);
    } else {
      const std::string why = Orrin::Platform::DescribeFileError(errno);
      std::fputs("orrin-skin: cannot read ", stderr);
      WriteText(stderr, arguments.file);
      std::fprintf(stderr, ": %s\n", why.c_str());
    }
  }
  Orrin::Platform::CloseFile(descriptor);
  return read;
}

// The name of the file's first element, from its first 64 KiB ("" when none
// is found there): a model file begins with MODEL. Only a regular file (or a
// pipe's text) is read; the parse reports any other.
std::string FirstElementName(const CArguments& arguments) {
  constexpr std::size_t kHead = 65536;
  std::string text;
  if (arguments.pipedText) {
    text = arguments.pipedText->substr(0, kHead);
  } else if (std::FILE* file = Orrin::Platform::OpenRegularFileStream(arguments.file)) {
    text.resize(kHead);
    text.resize(Orrin::Platform::ReadStream(file, text.data(), text.size()));
    Orrin::Platform::CloseStream(file);
  }
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    const std::size_t start = at + 1;
    if (start < text.size() && (Orrin::Platform::IsAsciiAlpha(text[start]) || text[start] == '_')) {
      std::size_t end = start;
      while (end < text.size() && !Orrin::Platform::IsAsciiSpace(text[end]) && text[end] != '>' &&
             text[end] != '/')
        ++end;
      return text.substr(start, end - start);
    }
  }
  return std::string();
}

// Prints the model's objects, one a line, sorted by id.
void PrintModel(Orrin::SkinEngine::ISkinModel& model) {
  OrrinTools::PrintObjectsHeader(stdout);
  OrrinTools::PrintObjects(stdout, model, model.GetObjects());
}

// Prints the skin window's parse report.
class CPrintedReport : public Orrin::SkinEngine::IParseReportSink {
public:
  void ShowReport(const Orrin::SkinEngine::CParseReport& report) override {
    WriteText(stdout, report.caption.GetString());
    std::fputs(":\n", stdout);
    WriteText(stdout, report.text.GetString(), true);
    std::fputc('\n', stdout);
    if (report.kind == Orrin::SkinEngine::EParseReportKind::kError && m_firstError.empty()) {
      // Only for the summary on the standard error (see CLocatedLog).
      try {
        // Its first error, after the report's heading.
        const std::string text = report.text.GetString();
        const std::string item = "- error: ";
        const std::size_t at = text.find(item);
        const std::size_t start = at == std::string::npos ? 0 : at + item.size();
        m_firstError = text.substr(start, text.find('\n', start) - start);
      } catch (const std::bad_alloc&) {
        m_firstError.clear();
      }
    }
  }

  // The first error of the first error report ("" when none was shown).
  const std::string& GetFirstError() const { return m_firstError; }

private:
  std::string m_firstError;
};

// Says on the standard error what failed and why: the messages of a parse
// go to the standard output, and a caller that reads only the errors learns
// of the failure too. The reason is the first error logged, which names its
// file itself when located (else the file is named before it).
void PrintFailure(const char* what, const char* file, const std::string& reason, bool located) {
  std::fputs("orrin-skin: ", stderr);
  std::fputs(what, stderr);
  std::fputs(": ", stderr);
  if (!located || reason.empty()) {
    WriteText(stderr, file);
    if (!reason.empty())
      std::fputs(": ", stderr);
  }
  WriteText(stderr, reason.c_str());
  std::fputc('\n', stderr);
}

// The plug-in as its editor sees it: an instance of the library, fed the
// built-in test signal, and an editor object of this program over the
// instance's connections record, which gives skins what the plug-in's own
// editor gives them.
class CPluginSession {
public:
  static constexpr int kRate = 44100;
  static constexpr int kBlock = 441;

  // False, with the reason printed, when the library cannot be loaded or
  // gives no instance; status tells which (bad arguments or failed).
  bool Open(const std::string& library, int& status) {
    std::string error;
    if (!m_plugin.Open(library, false, kRate, error) || !m_plugin.GetConnections()) {
      if (error.empty())
        error = "the plug-in offers no objects to skins";
      std::fputs("orrin-skin: ", stderr);
      WriteText(stderr, error.c_str());
      std::fputc('\n', stderr);
      status = m_plugin.GetFailure() == OrrinTools::CPluginInstance::EFailure::kFile ? kBadArguments : kFailed;
      return false;
    }
    const auto& connections = *m_plugin.GetConnections();
    m_editor = std::make_unique<Orrin::Audio::Plugin::CAudioPluginSkinGUI>(
        Orrin::Audio::Plugin::GetPluginDataFolder(connections).GetString());
    m_editor->SetConnections(&connections);
    return true;
  }

  ~CPluginSession() {
    if (m_editor)
      m_editor->SetConnections(nullptr);
  }

  // What the editor does before a skin's main pass: the plug-in's defines,
  // then the objects the pre-pass found in use.
  void SetDefines(Orrin::Containers::INamedAttributes& variables) {
    Orrin::Audio::Plugin::SetPluginDefines(variables, *m_plugin.GetConnections());
  }
  void Publish(Orrin::SkinEngine::ISkinModel& model, const Orrin::SkinEngine::ISkinModelExposure& exposure) {
    m_editor->PublishToSkinModel(model, exposure);
  }

  // Renders the next samples of the signal through the instance.
  void Stream(int samples) {
    while (samples > 0) {
      const int n = m_signal.Fill(m_in, std::min(samples, kBlock));
      if (n == 0) {
        m_signal.Rewind();
        continue;
      }
      m_plugin.GetInstance().Render(m_inPointers, m_outPointers, n);
      samples -= n;
    }
  }

private:
  OrrinTools::CPluginInstance m_plugin;
  std::unique_ptr<Orrin::Audio::Plugin::CAudioPluginSkinGUI> m_editor;
  OrrinTools::CTestSignal m_signal{1000.0, kRate, 10.0, 2};
  std::vector<std::vector<float>> m_in{2, std::vector<float>(kBlock)};
  std::vector<std::vector<float>> m_out{2, std::vector<float>(kBlock)};
  float* m_inPointers[2] = {m_in[0].data(), m_in[1].data()};
  float* m_outPointers[2] = {m_out[0].data(), m_out[1].data()};
};

// Keeps the attributes of the first element it receives (the root).
class CRootAttributes : public Orrin::SkinEngine::IParserElementHandler {
public:
  bool OnElement(const char*, INamedAttributes& attributes) override {
    if (m_seen)
      return true;
    m_seen = true;
    ForEachAttribute(attributes, [&](const char* name, const char* value) { m_attributes.SetValue(name, value); });
    return true;
  }
  bool OnElementEnd(const char*) override { return true; }

  const Orrin::Containers::CNamedAttributes& Get() const { return m_attributes; }

private:
  bool m_seen = false;
  Orrin::Containers::CNamedAttributes m_attributes;
};

// The smallest size the skin states for itself, each way: its SKIN element's
// "min_width" and "min_height" read with the variables (0 for one that is
// absent or no number of 1 or more). The engine lays a skin out at any size;
// below this one its parts may overlap or be cut off.
std::pair<long, long> ReadStatedMinimumSize(const CArguments& arguments, const INamedAttributes& variables) {
  const char* file = arguments.file;
  CSkinParser reader(nullptr);
  reader.SetRootText(file, arguments.pipedText);
  CRootAttributes root;
  reader.SetDefaultElementHandler(&root);
  reader.SetRootElement("SKIN");
  ForEachAttribute(variables, [&](const char* name, const char* value) { reader.SetVariable(name, value); });
  reader.Parse(file);
  const auto read = [&](const char* name) {
    const char* text = root.Get().GetValue(name);
    char* end = nullptr;
    const long value = text ? std::strtol(text, &end, 10) : 0;
    return end != text && value >= 1 ? std::min<long>(value, kMaxRenderSize) : 0;
  };
  return {read("min_width"), read("min_height")};
}

// How render lets a plug-in skin refresh before its picture is taken: the
// window system's timers run on a clock of ours, which moves a refresh
// period for each period of the signal streamed; eleven seconds, so that
// what a skin records over time (a sonogram's ten seconds) is full too.
constexpr int kRenderPeriodMilliseconds = 20;
constexpr int kRenderPeriods = 550;

// Opens the skin in a skin window inside a top-level window of the size and
// writes the skin window's pixels. The messages of the load go to the log.
// With a plug-in session, the skin is read as the editor reads it and shows
// the instance's spectra.
bool RenderSkin(const CArguments& arguments, CPluginSession* session) {
  namespace P = Orrin::Platform;
  Orrin::System::CManualClock clock;
  if (session)
    P::SetWindowSystemClock(&clock);
  P::WNDCLASS windowClass{};
  windowClass.lpfnWndProc = P::DefWindowProc;
  windowClass.lpszClassName = "OrrinSkinRenderHost";
  P::RegisterClass(&windowClass);
  const P::HWND host = P::CreateWindowEx(0, windowClass.lpszClassName, "orrin-skin", P::WS_POPUP | P::WS_VISIBLE, 0, 0,
                                         arguments.width, arguments.height, nullptr, nullptr, nullptr, nullptr);
  Orrin::GUI::IWidget* hostWidget = host ? Orrin::GUI::CWidgetAdapter::GetWidgetFromHandle(host) : nullptr;
  if (!hostWidget) {
    std::fputs("orrin-skin: could not create the window\n", stderr);
    return false;
  }
  bool succeeded = false;
  {
    Orrin::SkinEngine::CGUISkinWindow window;
    window.GetParser().SetRootText(arguments.file, arguments.pipedText);
    CPrintedReport report;
    window.SetParseReportSink(&report);
    if (session)
      session->SetDefines(window.GetVariables());
    for (const auto& [name, value] : arguments.defines)
      window.GetVariables().SetValue(name.c_str(), value.c_str());
    bool opened = false;
    if (!session) {
      opened = window.OpenSkin(arguments.file, *hostWidget);
    } else if (const Orrin::SkinEngine::ISkinModelExposure* exposure = window.PreParseSkin(arguments.file)) {
      session->Publish(window.GetSkinData().GetSkinModel(), *exposure);
      opened = window.OpenSkin(arguments.file, *hostWidget);
    }
    if (!opened)
      PrintFailure("render failed", arguments.file,
                   report.GetFirstError().empty() ? std::string("the skin did not load") : report.GetFirstError(),
                   false);
    if (opened) {
      window.SetPosition(Orrin::Graphics::C2DPoint(0, 0));
      window.SetSize(Orrin::Graphics::C2DSize(arguments.width, arguments.height));
      P::PumpUntilIdle();
      for (int period = 0; session && period < kRenderPeriods; ++period) {
        session->Stream(CPluginSession::kRate * kRenderPeriodMilliseconds / 1000);
        clock.AdvanceMilliseconds(kRenderPeriodMilliseconds);
        P::PumpUntilIdle();
      }
      // The picture is opaque: what a 32-bit drawing left transparent shows
      // the colours it holds. It is encoded straight from the window's
      // pixels, a band of rows at a time.
      std::vector<std::uint8_t> png;
      // A paint that failed and was made again whole leaves nothing out; a
      // file that could not be read does.
      const bool whole = P::IsDrawnWhole(window.GetHandle()) && P::GetLastingDrawingFailureCount() == 0;
      std::string why = "a part of the picture could not be drawn (see the messages above)";
      const char* reason = "";
      const bool encoded = whole && P::EncodeWindowPNG(window.GetHandle(), png, true, &reason);
      if (whole && !encoded)
        why = std::string("the picture cannot be encoded: ") + reason;
      succeeded = encoded && OrrinTools::WriteOutput(arguments.out, png.data(), png.size(), why);
      if (!succeeded) {
        std::fputs("orrin-skin: could not write '", stderr);
        WriteText(stderr, arguments.out);
        std::fputs("': ", stderr);
        WriteText(stderr, why.c_str());
        std::fputs("\n", stderr);
      }
      P::DestroyWindow(window.GetHandle());
      const auto [minWidth, minHeight] = ReadStatedMinimumSize(arguments, window.GetVariables());
      if (arguments.width < minWidth || arguments.height < minHeight) {
        const std::string smallest = minWidth && minHeight ? std::to_string(minWidth) + "x" + std::to_string(minHeight)
                                     : minWidth            ? std::to_string(minWidth) + " wide"
                                                           : std::to_string(minHeight) + " high";
        WriteText(stdout, arguments.file);
        std::printf(": warning: %dx%d is below the skin's smallest size, %s (the SKIN element's min_width and "
                    "min_height): parts of it may overlap or be cut off\n",
                    arguments.width, arguments.height, smallest.c_str());
      }
    }
  }
  P::DestroyWindow(host);
  P::PumpUntilIdle();
  Orrin::GUI::DestroyWidgetAdapters();
  if (session)
    P::SetWindowSystemClock(nullptr);
  return succeeded;
}

int Run(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return kSucceeded;
  }
  CArguments arguments;
  if (!ReadArguments(argc, argv, arguments)) {
    std::fputs(kUsage, stderr);
    return kBadArguments;
  }
  // A pipe that cannot be read fails as a file that cannot be read does.
  if (!ReadPipedFile(arguments))
    return kFailed;
  Orrin::Core::InitializeCoreLibrary();

  // With expand, the tree goes to the standard output and the messages to the
  // standard error.
  // With model, the objects go to the standard output and the messages and
  // the summary to the standard error.
  std::FILE* messages = arguments.expand || arguments.model ? stderr : stdout;
  CLocatedLog log(messages, arguments.file);
  CSkinParser parser(&log);
  parser.SetRootText(arguments.file, arguments.pipedText);
  log.SetParser(&parser);
  CXmlPrinter printer(stdout);
  if (arguments.expand)
    parser.SetDefaultElementHandler(&printer);
  parser.SetRootElement(arguments.root);
  for (const auto& [name, value] : arguments.defines)
    parser.SetVariable(name.c_str(), value.c_str());

  const bool modelFile = arguments.model || (!arguments.expand &&
                                             (arguments.rootGiven ? std::strcmp(arguments.root, "MODEL") == 0
                                                                  : FirstElementName(arguments) == "MODEL"));
  Orrin::SkinEngine::RegisterLayoutElementBuilders();
  Orrin::SkinEngine::RegisterGraphElementBuilders();
  Orrin::SkinEngine::RegisterImageElementBuilders();
  Orrin::SkinEngine::Register3DViewElementBuilders();
  std::unique_ptr<CPluginSession> session;
  if (arguments.plugin) {
    if (modelFile) {
      std::fputs("orrin-skin: --plugin reads skins, not model files\n", stderr);
      return kBadArguments;
    }
    // The parameter widgets' elements need the plug-in's objects: they are
    // built only over an instance.
    Orrin::SkinEngine::RegisterParamWidgetElements();
    session = std::make_unique<CPluginSession>();
    int status = kFailed;
    if (!session->Open(arguments.library, status))
      return status;
  }
  if (arguments.render) {
    const bool rendered = RenderSkin(arguments, session.get());
    std::fputs(rendered ? "render succeeded: " : "render failed: ", stdout);
    WriteText(stdout, arguments.file);
    std::fputc('\n', stdout);
    return rendered ? kSucceeded : kFailed;
  }
  CIdleTimerProvider timer;
  Orrin::SkinEngine::CSkinModel model(&timer, nullptr, &log);
  bool succeeded = false;
  if (modelFile) {
    Orrin::Containers::CNamedAttributes variables;
    for (const auto& [name, value] : arguments.defines)
      variables.SetValue(name.c_str(), value.c_str());
    succeeded = Orrin::SkinEngine::LoadModelFile(model, arguments.file, &log, nullptr, &variables, &parser);
  } else if (!arguments.expand && std::strcmp(arguments.root, "SKIN") == 0) {
    Orrin::SkinEngine::CWindowlessSkinWindow window(&timer, &log);
    Orrin::SkinEngine::CSkinUIFactory factory(&log, &parser, window, nullptr);
    // The parser forgets its variables after each pass: both passes get them
    // from the factory.
    auto& variables = factory.GetHandler().GetModelFactory().GetVariables();
    if (session)
      session->SetDefines(variables);
    for (const auto& [name, value] : arguments.defines)
      variables.SetValue(name.c_str(), value.c_str());
    if (!session) {
      succeeded = factory.Parse(arguments.file);
    } else if (factory.PreParse(arguments.file)) {
      // As the editor does: the plug-in's objects under the names the
      // pre-pass found in use, then the main pass.
      auto& model = window.GetSkinData().GetSkinModel();
      session->Publish(model, model.GetExposure());
      succeeded = factory.Parse(arguments.file);
    } else {
      log.Log(IMessageLog::kError, Orrin::SkinEngine::CSkinUIFactory::kParsingFailed, 0);
    }
  } else {
    succeeded = parser.Parse(arguments.file);
  }
  printer.Finish();
  log.SetParser(nullptr);
  // As the editor and the plug-in do: a file whose reading logged an error
  // (a collection item that was not built, say) is not used.
  succeeded = succeeded && log.GetCount(IMessageLog::kError) == 0;
  if (arguments.model)
    PrintModel(model);
  if (!arguments.expand) {
    std::fputs(succeeded ? "parse succeeded: " : "parse failed: ", messages);
    WriteText(messages, arguments.file);
    std::fprintf(messages, " (%d errors, %d warnings, %d infos)\n", log.GetCount(IMessageLog::kError),
                log.GetCount(IMessageLog::kWarning), log.GetCount(IMessageLog::kInformation));
  }
  std::fflush(stdout);
  if (!succeeded && messages != stderr)
    PrintFailure("parse failed", arguments.file, log.GetFirstError(), true);
  return succeeded ? kSucceeded : kFailed;
}

} // namespace

// What stops a command (memory that runs out, above all) ends it with its
// message and the failure status, never by std::terminate.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("orrin-skin: not enough memory; stopped\n", stderr);
  } catch (const std::exception& error) {
    std::fputs("orrin-skin: stopped by an error: ", stderr);
    try {
      WriteText(stderr, error.what());
    } catch (...) {
      std::fputs("(its text cannot be shown: not enough memory)", stderr);
    }
    std::fputc('\n', stderr);
  } catch (...) {
    std::fputs("orrin-skin: stopped by an unknown error\n", stderr);
  }
  return kFailed;
}
