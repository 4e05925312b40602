// spectrel-host: a test host for the plug-in. It loads the plug-in library as
// a host does, creates an instance (stereo or mono) at a sample rate, streams
// an audio file or a built-in test signal (a tone plus pink noise) through the
// instance's render operation in blocks on an audio thread of its own, applies
// control changes by name, reads the analyser's spectra through the editor's
// connection record, prints each curve's strongest peak, and saves, loads and
// compares state chunks. It also lists the names that skins can give the
// instance's objects, draws the instance's editor into a PNG file after
// streaming (offscreen: the editor's pixels are read through the plug-in
// interface), and shows the editor live in an X window (or inside a given X
// window) while streaming in real time, until the window closes, Ctrl+C,
// SIGTERM, the time given, the loss of the display or the window's end.
//
//   spectrel-host [--plugin PATH] [--type stereo|mono] [--input FILE]
//                 [--rate HZ] [--block N] [--seconds S] [--tone HZ]
//                 [--set NAME=VALUE]... [--csv FILE|-] [--save-chunk FILE]
//                 [--load-chunk FILE] [--compare-chunk FILE] [--editor-png FILE]
//                 [--editor] [--parent XID] [--list] [--model]
//
// Exit status: 0 on success, 1 when the plug-in fails (or on an unexpected
// error), 2 for bad arguments, unreadable or unwritable files, an audio file
// without samples and a live editor without a display (or without the --parent
// window), 3 when the plug-in refuses a chunk.

#include "tools/CommandLineFiles.h"
#include "tools/CsvText.h"
#include "tools/OutputFile.h"
#include "tools/ParamSettings.h"
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <chrono>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/NumberText.h"
#include "core/XmlDataObject.h"
#include "datamodel/ParamTextToValue.h"
#include "dsp/AnalysisBins.h"
#include "math/Function.h"
#include "platform/Shell.h"
#include "platform/gui/WindowCapture.h"
#include "platform/gui/WindowSystem.h"
#include "platform/host/HostedInstance.h"
#include "platform/host/PlugInLibrary.h"
#include "plugin/AudioPluginModel.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/gui/PluginModelObjects.h"
#include "tools/ModelListing.h"
#include "tools/PluginInstance.h"
#include "tools/SoundFile.h"
#include "tools/TestSignal.h"
#include "plugin/rtas/PluginCodes.h"
#include "platform/presenter/X11Presenter.h"

namespace {

using OrrinTools::CIdleTimerProvider;
using OrrinTools::CTestSignal;
using OrrinTools::ISource;
using OrrinTools::CsvField;
using OrrinTools::Number;
using OrrinTools::ParseNumber;


namespace SDK = Orrin::Platform::SDK;
using Orrin::Platform::Host::CHostedInstance;

constexpr int kExitPluginFailed = 1;
constexpr int kExitBadArguments = 2;
constexpr int kExitChunkRefused = 3;
// How long the editor refreshes before its picture is taken.
constexpr int kEditorRefreshMilliseconds = 300;
// How long the live editor's loop waits for X input before it lets the
// editor run its timers and painting again.
constexpr int kEditorPumpMilliseconds = 10;

// What a call into the plug-in that failed answered, for its message:
// " (error -1: out of memory)".
std::string Answered(SDK::TErr error) {
  return " (error " + std::to_string(error) + ": " + SDK::GetErrorText(error) + ")";
}

// Why the editor cannot be shown, by what the plug-in answered when asked
// for its size.
std::string NoEditor(SDK::TErr error) {
  return error == SDK::kErrNoView ? std::string("the plug-in has no editor")
                                  : "the plug-in's editor cannot be made" + Answered(error);
}

// A failure that ends the program with a one-line message and a status.
struct CFailure {
  std::string message;
  int status = kExitBadArguments;
};

// A thread of the host, started; one the system refuses is a failure that
// says which.
template <class Body>
std::thread StartThread(const char* what, Body&& body) {
  try {
    return std::thread(std::forward<Body>(body));
  } catch (const std::system_error& refused) {
    throw CFailure{std::string("cannot start ") + what + ": " + std::strerror(refused.code().value()),
                   kExitPluginFailed};
  }
}

// The highest sample rate taken, from --rate or from a file.
constexpr double kHighestRate = 768000.0;

struct COptions {
  std::string plugin;
  bool mono = false;
  std::string input;
  std::optional<int> rate;
  int block = 512;
  std::optional<double> seconds;
  double tone = 1000.0;
  OrrinTools::CSettings settings;
  std::string csv;
  std::string saveChunk;
  std::string loadChunk;
  std::string compareChunk;
  std::string editorPng;
  bool editor = false;
  std::uint64_t parent = 0;
  bool list = false;
  bool model = false;
};

double PositiveNumber(const std::string& option, const std::string& text, double max) {
  const std::optional<double> value = ParseNumber(text);
  if (!value || *value <= 0.0 || *value > max)
    throw CFailure{option + " needs a number above 0 and up to " + std::to_string(int(max)) + ", not \"" +
                   text + "\""};
  return *value;
}

void PrintHelp() {
  std::printf(
      "usage: spectrel-host [--plugin PATH] [--type stereo|mono] [--input FILE] [--rate HZ]\n"
      "                     [--block N] [--seconds S] [--tone HZ] [--set NAME=VALUE]...\n"
      "                     [--csv FILE|-] [--save-chunk FILE] [--load-chunk FILE]\n"
      "                     [--compare-chunk FILE] [--editor-png FILE] [--editor] [--parent XID]\n"
      "                     [--list] [--model]\n"
      "\n"
      "Loads the plug-in as a host does, streams audio through an instance and prints\n"
      "each spectrum curve's strongest peak.\n"
      "\n"
      "  --plugin PATH         the plug-in library (default: libspectrel.so beside this program)\n"
      "  --type stereo|mono    the effect type (default stereo)\n"
      "  --input FILE          an audio file that libsndfile reads (\"-\" for standard input; a\n"
      "                        pipe such as /dev/stdin or <(...) is read as a stream as well, a\n"
      "                        named pipe once a program writes it), read block by block; its last\n"
      "                        channel feeds the further channels (a file without data or samples\n"
      "                        is refused); without it, the built-in signal: a tone and pink noise\n"
      "  --tone HZ             the tone of the built-in signal (default 1000)\n"
      "  --rate HZ             the sample rate, rounded to whole hertz (default: the file's, else\n"
      "                        44100); a rate at which the analyser would need more than 2^20\n"
      "                        bins for its Precision is refused\n"
      "  --block N             samples per render call (default 512)\n"
      "  --seconds S           how much to stream (default: the whole file, or 2 s of the signal);\n"
      "                        with --editor or --parent, how long to run (default: until closed)\n"
      "%s"
      "                        (--list shows the controls in these forms). Settings reach the\n"
      "                        analyser before the first block: one silent sample is rendered first\n"
      "  --csv FILE|-          writes the curves: a header \"frequency\" and the curve names, then\n"
      "                        one row per analysis bin (the bins the curves have at the end, after\n"
      "                        any change of Precision in the editor); \"-\" for standard output\n"
      "                        (the summary then goes to standard error)\n"
      "  --save-chunk FILE     writes the instance's state chunk after streaming\n"
      "  --load-chunk FILE     restores the instance from a chunk before streaming (and --set);\n"
      "                        this and --compare-chunk read a file or a pipe (a named pipe\n"
      "                        once a program writes it; Ctrl+C ends the wait)\n"
      "  --compare-chunk FILE  prints \"equal\" or \"different\": whether the chunk matches the\n"
      "                        instance's state after streaming\n"
      "  --editor-png FILE     opens the instance's editor after streaming (offscreen), lets it\n"
      "                        refresh and writes its picture as a PNG file\n"
      "  --editor              shows the instance's editor live in an X window while streaming in\n"
      "                        real time, looping the file or the built-in signal, until the window\n"
      "                        is closed, Ctrl+C, SIGTERM, or --seconds of real time have passed (a\n"
      "                        dialog or menu of the editor is then cancelled); the run ends the same\n"
      "                        way, saying why, when the X connection is lost or another program\n"
      "                        destroys the editor's window\n"
      "  --parent XID          like --editor, with the editor inside the X window of that id\n"
      "                        (decimal or 0x...) rather than a window of its own; it runs until\n"
      "                        Ctrl+C, SIGTERM, --seconds, or that window is destroyed\n"
      "  --list                prints the instance's controls, their values with their units (after\n"
      "                        --load-chunk and --set) and what each takes, and stops\n"
      "  --model               prints the names skins and model files can use: the instance's\n"
      "                        objects, its model's objects and the shared model's exposed\n"
      "                        objects (id, kind, value, persistence, exposure), and stops\n"
      "  --help                prints this text\n"
      "\n"
      "Exit status: 0 on success; 1 when the plug-in fails (no process group, no instance, no\n"
      "state chunk, no spectra) or on an unexpected error; 2 for bad arguments, for files that\n"
      "cannot be read or written, for an audio file without samples, for --editor or --parent\n"
      "without an X display, and for a --parent window that does not exist; 3 when the plug-in\n"
      "refuses the chunk of --load-chunk or cannot take it (out of memory).\n",
      OrrinTools::kSetHelp);
}

COptions ParseOptions(int argc, char** argv) {
  COptions options;
  options.plugin = OrrinTools::PluginBesideProgram();
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      PrintHelp();
      std::exit(0);
    }
    if (option == "--list") {
      options.list = true;
      continue;
    }
    if (option == "--model") {
      options.model = true;
      continue;
    }
    if (option == "--editor") {
      options.editor = true;
      continue;
    }
    if (i + 1 >= argc)
      throw CFailure{"unknown option or missing value: " + option};
    const std::string value = argv[++i];
    for (const char* naming :
         {"--plugin", "--input", "--csv", "--save-chunk", "--load-chunk", "--compare-chunk", "--editor-png"})
      if (option == naming && value.empty())
        throw CFailure{OrrinTools::RefuseEmptyName(option, value)};
    if (option == "--plugin")
      options.plugin = value;
    else if (option == "--type") {
      if (value != "stereo" && value != "mono")
        throw CFailure{"--type is stereo or mono, not \"" + value + "\""};
      options.mono = value == "mono";
    } else if (option == "--input")
      options.input = value;
    else if (option == "--rate") {
      options.rate = int(std::lround(PositiveNumber(option, value, kHighestRate)));
      if (*options.rate < 1)
        throw CFailure{"--rate needs at least 1 Hz once rounded to whole hertz, not \"" + value + "\""};
    }
    else if (option == "--block")
      options.block = int(PositiveNumber(option, value, 65536.0));
    else if (option == "--seconds")
      options.seconds = PositiveNumber(option, value, 3600.0);
    else if (option == "--tone")
      options.tone = PositiveNumber(option, value, 384000.0);
    else if (option == "--set") {
      std::string refusal;
      if (!OrrinTools::AddSetting(value, options.settings, refusal))
        throw CFailure{refusal};
    } else if (option == "--csv")
      options.csv = value;
    else if (option == "--save-chunk")
      options.saveChunk = value;
    else if (option == "--load-chunk")
      options.loadChunk = value;
    else if (option == "--compare-chunk")
      options.compareChunk = value;
    else if (option == "--editor-png")
      options.editorPng = value;
    else if (option == "--parent") {
      std::uint64_t id = 0;
      const bool hex = value.rfind("0x", 0) == 0 || value.rfind("0X", 0) == 0;
      const char* first = value.data() + (hex ? 2 : 0);
      const char* last = value.data() + value.size();
      const auto [end, error] = std::from_chars(first, last, id, hex ? 16 : 10);
      if (first == last || error != std::errc() || end != last || id == 0 || id > 0xFFFFFFFFu)
        throw CFailure{"--parent needs an X window id (decimal or 0x...), not \"" + value + "\""};
      options.parent = id;
      options.editor = true;
    }
    else
      throw CFailure{"unknown option: " + option};
  }
  if (options.block < 1)
    throw CFailure{"--block needs at least 1 sample"};
  return options;
}

// An audio file read block by block (it may be a pipe, whose header cannot
// tell its length): its channel c feeds host channel c, and its last channel
// feeds the host channels beyond its own. A file without a single sample is
// refused.
class CFileSource : public ISource {
public:
  CFileSource(const std::string& path, std::optional<double> seconds) {
    std::string error;
    const OrrinTools::CInterruptedRead interruption("spectrel-host", path);
    if (!m_file.Open(path, error))
      throw CFailure{error};
    if (seconds)
      m_remaining = m_length = std::llround(*seconds * m_file.GetRate());
  }

  int GetRate() const { return m_file.GetRate(); }

  bool Rewind() override {
    if (!m_file.Rewind())
      return false;
    m_remaining = m_length;
    return true;
  }

  int Fill(std::vector<std::vector<float>>& channels, int count) override {
    const int channelsInFile = m_file.GetChannels();
    if (m_remaining)
      count = int(std::min<long long>(count, *m_remaining));
    const int n = m_file.Read(m_frames, count);
    for (int i = 0; i < n; ++i)
      for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::size_t source = std::min<std::size_t>(c, std::size_t(channelsInFile - 1));
        channels[c][std::size_t(i)] = m_frames[std::size_t(i) * std::size_t(channelsInFile) + source];
      }
    if (m_remaining)
      *m_remaining -= n;
    return n;
  }

private:
  OrrinTools::CSoundFile m_file;
  std::optional<long long> m_length;
  std::optional<long long> m_remaining;
  std::vector<float> m_frames;
};

// The largest state chunk the plug-in reads: the header, a document of the
// largest size it takes and the document's NUL.
constexpr std::size_t kMaxChunkBytes = std::size_t(SDK::kChunkHeaderSize) +
                                       std::size_t(Orrin::Serialization::CXmlDataObject::kMaxDocumentSize) +
                                       1;

// Reads a chunk file: a regular file or a pipe (a FIFO, /dev/stdin, a shell's
// <(...)), never a device, which might never end. One larger than the
// plug-in reads is refused without being read further.
std::vector<std::uint8_t> ReadChunkFile(const std::string& path) {
  std::string bytes;
  const OrrinTools::CInterruptedRead interruption("spectrel-host", path);
  if (!Orrin::Platform::ReadFileOrPipe(path.c_str(), kMaxChunkBytes, bytes)) {
    const int error = errno;
    throw CFailure{"cannot read " + path + ": " + Orrin::Platform::DescribeFileError(error) +
                   (error == EFBIG
                        ? " (a state chunk holds at most " + std::to_string(kMaxChunkBytes) + " bytes)"
                        : std::string())};
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Writes an output as OrrinTools::WriteOutput does: a failure keeps the old
// file.
void WriteFile(const std::string& path, const void* data, std::size_t size,
               OrrinTools::EDash dash = OrrinTools::EDash::kFile) {
  std::string why;
  if (!OrrinTools::WriteOutput(path, data, size, why, dash))
    throw CFailure{"cannot write " + path + ": " + why};
}

// Renders the whole source on an audio thread of its own, as a host's audio
// engine does; the calling thread, the host's GUI thread, waits for it. The
// plug-in applies a setting changed between blocks from the block after the
// next one on (it ramps to it over the next), so one silent sample goes first:
// what was set before streaming then holds from the first sample streamed.
// The host's buffers of one block: a channel of samples per input and output
// of the instance. Rendering them first renders one silent sample (below).
struct CBlockBuffers {
  CBlockBuffers(CHostedInstance& host, int block)
      : instance(host),
        in(std::size_t(host.GetProcess().GetInputChannels()), std::vector<float>(std::size_t(block), 0.0f)),
        out(in) {
    for (std::size_t c = 0; c < in.size(); ++c) {
      inPointers.push_back(in[c].data());
      outPointers.push_back(out[c].data());
    }
    Render(1);
  }
  void Render(int samples) { instance.Render(inPointers.data(), outPointers.data(), samples); }

  CHostedInstance& instance;
  std::vector<std::vector<float>> in;
  std::vector<std::vector<float>> out;
  std::vector<float*> inPointers;
  std::vector<float*> outPointers;
};

long Stream(CHostedInstance& instance, ISource& source, int block) {
  long rendered = 0;
  std::exception_ptr failure;
  std::thread audio = StartThread("the audio thread", [&] {
    try {
      CBlockBuffers buffers(instance, block);
      for (int n; (n = source.Fill(buffers.in, block)) > 0; rendered += n)
        buffers.Render(n);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  audio.join();
  if (failure)
    std::rethrow_exception(failure);
  return rendered;
}

// Streams a source in real time on an audio thread of its own, as a host's
// audio engine does while its editor is open: block after block at the
// sample rate's pace, looping the source (silence once a source that cannot
// start again has ended), until stopped.
class CLiveStream {
public:
  CLiveStream(CHostedInstance& instance, ISource& source, int block, int rate)
      : m_thread(StartThread("the audio thread",
                             [this, &instance, &source, block, rate] { Run(instance, source, block, rate); })) {}
  ~CLiveStream() { Join(); }
  CLiveStream(const CLiveStream&) = delete;
  CLiveStream& operator=(const CLiveStream&) = delete;

  // Stops the stream; the samples rendered.
  long Stop() {
    Join();
    if (m_failure)
      std::rethrow_exception(m_failure);
    return m_rendered;
  }

private:
  void Join() {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
  }

  void Run(CHostedInstance& instance, ISource& source, int block, int rate) {
    try {
      CBlockBuffers buffers(instance, block);
      const auto start = std::chrono::steady_clock::now();
      long rendered = 0;
      bool ended = false;
      while (!m_stop) {
        int n = ended ? 0 : source.Fill(buffers.in, block);
        if (n == 0 && !ended) {
          ended = !source.Rewind() || (n = source.Fill(buffers.in, block)) == 0;
        }
        if (n == 0) {
          for (auto& channel : buffers.in)
            std::fill(channel.begin(), channel.end(), 0.0f);
          n = block;
        }
        buffers.Render(n);
        rendered += n;
        m_rendered = rendered;
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(double(rendered) / rate)));
      }
    } catch (...) {
      m_failure = std::current_exception();
    }
  }

  std::atomic<bool> m_stop{false};
  std::atomic<long> m_rendered{0};
  std::exception_ptr m_failure;
  std::thread m_thread;
};

// The record the instance gives its editor; null when it offers none.
const Orrin::Audio::Plugin::IPluginGUIConnections* FindConnections(CHostedInstance& instance) {
  return static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
      instance.GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
}

const Orrin::Audio::Plugin::IPluginGUIConnections& GetConnections(CHostedInstance& instance) {
  const auto* connections = FindConnections(instance);
  if (!connections || !connections->GetOutputCurveFactories())
    throw CFailure{"the plug-in offers no spectra to read", kExitPluginFailed};
  return *connections;
}

// The description of the parameter behind a control: control 1 + i is input
// parameter i (Bypass first), the output parameters follow; null when the
// plug-in describes none.
const Orrin::DataModel::Objects::IConstParamInfo* GetControlInfo(CHostedInstance& instance, std::int32_t control) {
  const auto* connections = FindConnections(instance);
  int index = control - 1;
  if (!connections || index < 0)
    return nullptr;
  if (const auto* inputs = connections->GetInputParams()) {
    if (index < inputs->GetCount())
      return inputs->GetAt(index) ? &inputs->GetAt(index)->GetInfo() : nullptr;
    index -= inputs->GetCount();
  }
  const auto* outputs = connections->GetOutputParams();
  return outputs && index < outputs->GetCount() && outputs->GetAt(index) ? &outputs->GetAt(index)->GetInfo()
                                                                          : nullptr;
}

// Sets a control from the value of --set, read as the editor reads a typed
// value (a number with or without the parameter's unit, or a label), and
// handed to the plug-in as the number a host user would type. A value the
// control cannot take (unreadable, out of its range, not whole for a switch,
// button or integer) is a bad argument.
void ApplySetting(CHostedInstance& instance, const std::string& name, const std::string& text) {
  namespace Objects = Orrin::DataModel::Objects;
  const std::int32_t control = instance.FindControl(name.c_str());
  if (control == 0)
    throw CFailure{"the plug-in has no control named \"" + name + "\" (--list shows them)"};
  const Objects::IConstParamInfo* info = GetControlInfo(instance, control);
  if (!info)
    throw CFailure{"the plug-in does not describe its control \"" + name + "\"", kExitPluginFailed};
  double value = 0.0;
  std::string refusal;
  if (!OrrinTools::ReadSetting(*info, name, text, value, refusal))
    throw CFailure{refusal};
  if (instance.SetControlText(control, Orrin::Core::FormatNumber(value).c_str()) != SDK::kNoErr)
    throw CFailure{"the plug-in refuses " + name + "=" + text, kExitPluginFailed};
}

// The controls, their values with their units, and what each takes.
void PrintControls(CHostedInstance& instance) {
  for (std::int32_t c = 1; c <= instance.GetProcess().GetControlCount(); ++c) {
    std::string value = instance.GetControlText(c);
    std::string takes;
    if (const Orrin::DataModel::Objects::IConstParamInfo* info = GetControlInfo(instance, c)) {
      const std::string unit = info->GetUnit() ? info->GetUnit() : "";
      if (!unit.empty() && !value.ends_with(unit))
        value += " " + unit;
      takes = Orrin::DataModel::Objects::DescribeParamValues(*info);
    }
    if (takes.empty())
      std::printf("%2d  %-20s %s\n", c, instance.GetControlName(c).c_str(), value.c_str());
    else
      std::printf("%2d  %-20s %-12s  %s\n", c, instance.GetControlName(c).c_str(), value.c_str(), takes.c_str());
  }
}

// Every name in use, without its companions (".info", ".default", ...).
class CEveryNameExposure : public Orrin::SkinEngine::ISkinModelExposure {
public:
  void AddExposedName(const char*) override {}
  int GetParamExposureFlags(const char*) const override { return Orrin::SkinEngine::kExposeObject; }
  bool IsExposedName(const char*) const override { return true; }
  int GetCurveExposureFlags(const char*) const override { return Orrin::SkinEngine::kExposeObject; }
  int GetSurfaceExposureFlags(const char*) const override { return Orrin::SkinEngine::kExposeObject; }
  bool IsExposed(const char*) const override { return true; }
};

// Runs work on the thread of a model of the plug-in and waits for it.
template <class Work>
void OnModelThread(Orrin::SkinEngine::ISkinModel& model, Work work) {
  struct CWork : Orrin::Core::ICommand {
    explicit CWork(Work& w) : work(w) {}
    void Execute() override { work(); }
    Work& work;
  } command(work);
  if (Orrin::System::IThreadInvoker* invoker = model.GetThreadInvoker())
    invoker->Invoke(&command, false);
  else
    command.Execute();
}

// The names a skin or model file can use: the instance's objects as a skin
// gets them, the objects of the instance's model and the shared model's
// exposed objects under the shared model's name.
void PrintModels(CHostedInstance& instance) {
  const auto* connections = static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
      instance.GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
  if (!connections)
    throw CFailure{"the plug-in offers no objects to list", kExitPluginFailed};
  OrrinTools::PrintObjectsHeader(stdout);
  std::puts("# the instance's objects, as skins and model files name them");
  {
    CIdleTimerProvider timer;
    Orrin::SkinEngine::CSkinModel skin(&timer, nullptr, nullptr);
    const CEveryNameExposure exposure;
    Orrin::Audio::Plugin::ExposePluginObjects(*connections, skin, &exposure, nullptr, nullptr, nullptr, nullptr);
    OrrinTools::PrintObjects(stdout, skin, skin.GetObjects());
  }
  Orrin::Audio::Plugin::IAudioPluginModel* models = connections->GetModel();
  if (!models)
    return;
  if (Orrin::SkinEngine::ISkinModel* model = models->GetModel()) {
    std::puts("# the instance's model");
    OnModelThread(*model, [model] { OrrinTools::PrintObjects(stdout, *model, model->GetObjects()); });
  }
  if (Orrin::SkinEngine::ISkinModel* shared = models->GetSharedModel()) {
    std::puts("# the shared model's exposed objects");
    const std::string prefix = *shared->GetName() ? std::string(shared->GetName()) + "." : std::string();
    OnModelThread(*shared, [shared, &prefix] {
      OrrinTools::PrintObjects(stdout, *shared, shared->GetExposedObjects(), prefix);
    });
  }
}

// The analysis bins: bin k lies at start + k × rate / FFT size (start 0 Hz),
// up to 22 kHz, for the FFT size that the Precision control sets (32 points at
// 1, doubling per step).
struct CBins {
  double width = 0.0;
  int count = 0;
  int fftSize = 0;
  double start = 0.0;

  double Frequency(double bin) const { return start + bin * width; }
};

CBins GetBins(CHostedInstance& instance, int rate) {
  const std::optional<double> precision =
      ParseNumber(instance.GetControlText(instance.FindControl("Precision")));
  const int fftSize = 16 << std::clamp(int(precision.value_or(5.0)), 1, 10);
  return CBins{double(rate) / fftSize, Orrin::Audio::DSP::Algorithm::GetAnalysisBinsCount(fftSize, rate), fftSize};
}

// Finds the first lookup table in a curve's stored form (a curve of the
// analyser is one, or combines two): its sample count and its range.
class CTableProbe final : public Orrin::Serialization::IWriteDataStream {
public:
  bool found = false;
  int count = 0;
  float min = 0.0f, max = 0.0f;

  bool WriteObject(const char* name, const Orrin::Serialization::ISerialize& object) override {
    if (found)
      return true;
    if (std::strcmp(name, "table") != 0)
      return object.Serialize(*this);
    CTableFields table;
    object.Serialize(table);
    if (table.fields == 3) {
      found = true;
      count = table.count;
      min = table.min;
      max = table.max;
    }
    return true;
  }
  bool WriteData(const char*, const unsigned char*, int) override { return true; }
  bool WriteString(const char*, const char*) override { return true; }
  bool WriteDouble(const char*, const double&) override { return true; }
  bool WriteFloat(const char*, const float&) override { return true; }
  bool WriteInt(const char*, const int&) override { return true; }
  bool WriteBool(const char*, const bool&) override { return true; }

private:
  // A table's "min", "max" and "valuesCount" (its samples are not needed).
  struct CTableFields final : Orrin::Serialization::IWriteDataStream {
    int fields = 0;
    int count = 0;
    float min = 0.0f, max = 0.0f;
    bool WriteObject(const char*, const Orrin::Serialization::ISerialize&) override { return true; }
    bool WriteData(const char*, const unsigned char*, int) override { return true; }
    bool WriteString(const char*, const char*) override { return true; }
    bool WriteDouble(const char*, const double&) override { return true; }
    bool WriteFloat(const char* name, const float& value) override {
      if (std::strcmp(name, "min") == 0) {
        min = value;
        ++fields;
      } else if (std::strcmp(name, "max") == 0) {
        max = value;
        ++fields;
      }
      return true;
    }
    bool WriteInt(const char* name, const int& value) override {
      if (std::strcmp(name, "valuesCount") == 0) {
        count = value;
        ++fields;
      }
      return true;
    }
    bool WriteBool(const char*, const bool&) override { return true; }
  };
};

// The bins the curves have now: the axis of the first curve kept as a lookup
// table (the Precision may have changed since streaming began, in the editor
// or through a preset, and the curves follow it a few blocks later); the
// bins of the Precision the instance holds when no curve tells.
CBins GetCurveBins(CHostedInstance& instance, int rate) {
  auto& curves = *GetConnections(instance).GetOutputCurveFactories();
  for (int c = 0; c < curves.GetCount(); ++c) {
    const std::unique_ptr<Orrin::Math::IFunction> curve(curves.GetAt(c)->CreateValue());
    CTableProbe probe;
    if (!curve || !curve->Serialize(probe) || !probe.found || probe.count < 2 || !(probe.max > probe.min))
      continue;
    // The table's range is kept in single precision: the transform's size it
    // stands for gives the bins' exact spacing.
    const double width = (double(probe.max) - double(probe.min)) / (probe.count - 1);
    const int fftSize = int(std::lround(rate / width));
    if (fftSize < 1)
      continue;
    return CBins{double(rate) / fftSize, probe.count, fftSize, double(probe.min)};
  }
  return GetBins(instance, rate);
}

// Each curve's strongest bin from bin 1 up to the last bin below 22 kHz. A bin
// that stands at least as high as both its neighbours has its frequency
// refined by the parabola through the three levels, within half a bin; a run
// of bins at the strongest level, within 0.001 dB (a tone too loud for the
// analyser's float powers saturates several), peaks at its middle. A
// curve at the analyser's floor in all those bins has no data to show (no
// spectrum yet, an input that the stereo mode leaves unused, or silence).
void PrintSummary(CHostedInstance& instance, const CBins& bins, std::FILE* report) {
  auto& curves = *GetConnections(instance).GetOutputCurveFactories();
  int last = bins.count - 1;
  while (last > 1 && bins.Frequency(last) >= Orrin::Audio::DSP::Algorithm::kTopFrequency)
    --last;
  for (int c = 0; c < curves.GetCount(); ++c) {
    auto& factory = *curves.GetAt(c);
    const std::unique_ptr<Orrin::Math::IFunction> curve(factory.CreateValue());
    if (!curve)
      continue;
    const auto level = [&](int k) { return double(curve->GetValue(float(bins.Frequency(k)))); };
    int peak = 1;
    for (int k = 2; k <= last; ++k)
      if (level(k) > level(peak))
        peak = k;
    const double centre = level(peak);
    if (centre <= Orrin::Audio::DSP::Algorithm::kSpectrumFloor) {
      std::fprintf(report, "  %-24s no data (every bin at the floor, %.1f dB)\n", factory.GetInfo().GetName(),
                   double(Orrin::Audio::DSP::Algorithm::kSpectrumFloor));
      continue;
    }
    const double left = level(peak - 1);
    const double right = peak + 1 < bins.count ? level(peak + 1) : centre;
    const double curvature = left - 2.0 * centre + right;
    double offset = 0.0;
    int end = peak;
    while (end < last && std::abs(level(end + 1) - centre) < 1e-3)
      ++end;
    if (end > peak)
      offset = 0.5 * (end - peak);
    else if (centre >= left && centre >= right && curvature < 0.0)
      offset = std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
    std::fprintf(report, "  %-24s peak %8.1f Hz %7.1f dB\n", factory.GetInfo().GetName(),
                 bins.Frequency(peak + offset), centre);
  }
}

// The curves as spectrel-analyse writes them: a header "frequency" and the
// curve names, then one row per analysis bin.
void WriteCsv(CHostedInstance& instance, const CBins& bins, const std::string& path) {
  auto& curves = *GetConnections(instance).GetOutputCurveFactories();
  std::vector<std::unique_ptr<Orrin::Math::IFunction>> values;
  std::string header = "frequency";
  for (int c = 0; c < curves.GetCount(); ++c) {
    values.emplace_back(curves.GetAt(c)->CreateValue());
    header.push_back(',');
    header += CsvField(curves.GetAt(c)->GetInfo().GetName());
  }

  std::string text = header + "\n";
  for (int k = 0; k < bins.count; ++k) {
    const double frequency = bins.Frequency(k);
    text += Number(frequency);
    for (const auto& curve : values) {
      text.push_back(',');
      text += curve ? Number(curve->GetValue(float(frequency))) : std::string("nan");
    }
    text.push_back('\n');
  }
  WriteFile(path, text.data(), text.size(), OrrinTools::EDash::kStandardOutput);
}

// Opens the editor offscreen, gives it the time of a few refreshes of its
// 50 ms timers (the spectra reach the skin on those ticks), then writes its
// pixels.
void WriteEditorPicture(CHostedInstance& instance, const std::string& path) {
  SDK::SViewRect rect;
  if (const SDK::TErr error = instance.GetViewRect(rect); error != SDK::kNoErr)
    throw CFailure{NoEditor(error), kExitPluginFailed};
  if (const SDK::TErr error = instance.AttachOffscreenView(); error != SDK::kNoErr)
    throw CFailure{"the plug-in's editor cannot be opened" + Answered(error), kExitPluginFailed};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEditorRefreshMilliseconds);
  do {
    instance.IdleView();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  instance.IdleView();
  Orrin::Platform::SWindowImage image;
  const SDK::TErr captured = instance.CaptureView(image.pixels, image.width, image.height);
  if (captured == SDK::kErrViewIncomplete)
    throw CFailure{"a part of the plug-in's editor could not be drawn (see the messages above)", kExitPluginFailed};
  if (captured == SDK::kErrNoView)
    throw CFailure{"the plug-in's editor shows nothing (no skin could be loaded)", kExitPluginFailed};
  if (captured != SDK::kNoErr)
    throw CFailure{"the plug-in's editor cannot be captured" + Answered(captured), kExitPluginFailed};
  instance.DetachView();
  std::string why;
  if (!OrrinTools::WritePngOutput(path, image, why))
    throw CFailure{"cannot write " + path + ": " + why};
}

namespace P = Orrin::Platform;

// The signals that end a live run, and the pipe through which their handler
// wakes the watcher (writing to a pipe is safe in a signal handler).
std::atomic<int> g_stopSignal{0};
std::atomic<int> g_stopPipe{-1};

extern "C" void OnStopSignal(int signal) {
  g_stopSignal = signal;
  const int pipe = g_stopPipe;
  if (pipe >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = Orrin::Platform::WriteSome(pipe, &byte, 1);
  }
}

// Ends a live run from outside the GUI thread: Ctrl+C (SIGINT), SIGTERM, the
// end of --seconds, and the close button of the host's window. The GUI thread
// may be waiting inside the editor for the user to answer a dialog, message
// box or menu, so a watcher thread then asks the plug-in to cancel them (again
// every 50 ms, for what the editor opens while they end), until the GUI thread
// has left the run's loop. While the GUI thread is inside the editor the
// host's presenter is not pumped: the watcher takes the window manager's
// request to close the host's window itself.
class CLiveRunStop {
public:
  using Clock = std::chrono::steady_clock;

  // closeWindow: the host's X window whose closing ends the run (0: none).
  CLiveRunStop(CHostedInstance& instance, Clock::time_point end, P::CX11Presenter& presenter,
               unsigned long closeWindow)
      : m_instance(instance), m_end(end), m_presenter(presenter), m_closeWindow(closeWindow) {
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
      throw CFailure{"cannot watch for Ctrl+C: " + std::string(std::strerror(errno)), kExitPluginFailed};
    g_stopSignal = 0;
    g_stopPipe = m_pipe[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_previousInt);
    sigaction(SIGTERM, &action, &m_previousTerm);
    try {
      m_watcher = StartThread("the thread that watches for Ctrl+C", [this] { Watch(); });
    } catch (...) {
      Restore();
      throw;
    }
  }

  ~CLiveRunStop() {
    m_quit = true;
    Wake();
    m_watcher.join();
    Restore();
  }
  CLiveRunStop(const CLiveRunStop&) = delete;
  CLiveRunStop& operator=(const CLiveRunStop&) = delete;

  // The signals' handlers as they were before, and the pipe closed.
  void Restore() {
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    g_stopPipe = -1;
    Orrin::Platform::CloseFile(m_pipe[0]);
    Orrin::Platform::CloseFile(m_pipe[1]);
  }

  // Whether the run is to end: a signal came, the time is up or the host's
  // window was closed while the GUI thread was in the editor.
  bool Requested() const { return g_stopSignal != 0 || m_closed || Clock::now() >= m_end; }

  // The GUI thread calls into the editor (which may run a modal loop of its
  // own there) and comes back. Coming back waits while the watcher takes a
  // close request from the host's display: the presenter's pump assumes that
  // no other thread takes its events.
  void EnterEditor() {
    const std::lock_guard<std::mutex> lock(m_editor);
    m_inEditor = true;
  }
  void LeaveEditor() {
    const std::lock_guard<std::mutex> lock(m_editor);
    m_inEditor = false;
  }

private:
  void Wake() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = Orrin::Platform::WriteSome(m_pipe[1], &byte, 1);
  }

  void Watch() {
    constexpr int kCancelAgainMilliseconds = 50;
    // How often the host's window is looked at for a close request.
    constexpr int kCloseLookMilliseconds = 100;
    while (!m_quit) {
      int timeout = kCancelAgainMilliseconds;
      if (!Requested() && m_end != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - Clock::now()).count();
        timeout = int(std::clamp<long long>(left, 0, 60000));
      } else if (!Requested()) {
        timeout = -1;
      }
      if (!Requested() && m_closeWindow)
        timeout = timeout < 0 ? kCloseLookMilliseconds : std::min(timeout, kCloseLookMilliseconds);
      pollfd woken{m_pipe[0], POLLIN, 0};
      if (poll(&woken, 1, timeout) > 0) {
        char bytes[64];
        while (Orrin::Platform::ReadSome(m_pipe[0], bytes, sizeof(bytes)) > 0) {
        }
      }
      // Out of the editor the GUI thread takes the request itself.
      if (!m_quit && m_closeWindow) {
        const std::lock_guard<std::mutex> lock(m_editor);
        if (m_inEditor && m_presenter.TakeCloseRequest(m_closeWindow))
          m_closed = true;
      }
      if (!m_quit && Requested())
        m_instance.CancelViewModal();
    }
  }

  CHostedInstance& m_instance;
  const Clock::time_point m_end;
  P::CX11Presenter& m_presenter;
  const unsigned long m_closeWindow;
  std::mutex m_editor; // guards m_inEditor across a taking of the close request
  bool m_inEditor = false;
  std::atomic<bool> m_closed{false};
  int m_pipe[2] = {-1, -1};
  struct sigaction m_previousInt {};
  struct sigaction m_previousTerm {};
  std::atomic<bool> m_quit{false};
  std::thread m_watcher;
};

// The host's window for the editor: captioned, of a fixed size, which the
// editor fills.
constexpr std::uint32_t kEditorWindowStyle =
    P::WS_OVERLAPPED | P::WS_CAPTION | P::WS_SYSMENU | P::WS_MINIMIZEBOX | P::WS_CLIPCHILDREN;

P::SIZE EditorWindowSize(const SDK::SViewRect& view) {
  P::RECT rect{0, 0, std::max(view.right - view.left, 1), std::max(view.bottom - view.top, 1)};
  P::AdjustWindowRectEx(&rect, kEditorWindowStyle, false, 0);
  return P::SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

P::HWND MakeEditorWindow(const std::string& title, const SDK::SViewRect& view) {
  static const char kClass[] = "SpectrelHostEditorWindow";
  P::WNDCLASS windowClass;
  windowClass.lpfnWndProc = &P::DefWindowProc;
  windowClass.lpszClassName = kClass;
  P::RegisterClass(&windowClass);
  const P::SIZE size = EditorWindowSize(view);
  return P::CreateWindowEx(0, kClass, title.c_str(), kEditorWindowStyle, 0, 0, size.cx, size.cy, nullptr, nullptr,
                           nullptr, nullptr);
}

std::string WindowId(std::uint64_t id) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(id));
  return text;
}

// Shows the editor live while the source streams in real time: in a window of
// the host's own (titled, of the editor's size and following its size
// changes) or inside the X window of --parent. Runs until the window is
// closed, Ctrl+C, SIGTERM or --seconds of real time, also while the editor
// shows a dialog, message box or menu (they are cancelled), and ends the same
// way, with a line saying why, when the X connection is lost or another
// program destroys the editor's window or the one around it. Returns the
// samples streamed.
long RunLiveEditor(CHostedInstance& instance, P::CX11Presenter& presenter, ISource& source,
                   const COptions& options, int rate, const std::string& title) {
  SDK::SViewRect view;
  if (const SDK::TErr error = instance.GetViewRect(view); error != SDK::kNoErr)
    throw CFailure{NoEditor(error), kExitPluginFailed};
  P::HWND window = nullptr;
  std::uint64_t port = options.parent;
  if (!port) {
    window = MakeEditorWindow(title, view);
    P::ShowWindow(window, P::SW_SHOW);
    presenter.PumpOnce(0);
    port = presenter.GetXWindow(window);
    if (!port)
      throw CFailure{"the editor's window cannot be shown", kExitPluginFailed};
  }
  // The port window and the editor the plug-in puts in it, for their end.
  if (!presenter.WatchXWindow(port))
    throw CFailure{"cannot show the editor: there is no X window " + WindowId(port)};
  CLiveStream stream(instance, source, options.block, rate);
  if (const SDK::TErr error = instance.AttachView(SDK::SViewPort{port, 0, 0}); error != SDK::kNoErr)
    throw CFailure{"the plug-in's editor cannot be opened" + Answered(error), kExitPluginFailed};
  using Clock = CLiveRunStop::Clock;
  const Clock::time_point end =
      options.seconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(*options.seconds))
                      : Clock::time_point::max();
  std::string ending; // why the run ended, when the user did not end it
  {
    CLiveRunStop stop(instance, end, presenter, window ? port : 0);
    int resizes = instance.GetViewResizes();
    while (!stop.Requested() && (!window || P::IsWindow(window))) {
      if (!presenter.PumpOnce(kEditorPumpMilliseconds)) {
        ending = presenter.GetError();
        break;
      }
      stop.EnterEditor();
      instance.IdleView();
      stop.LeaveEditor();
      if (presenter.IsXWindowGone(port)) {
        ending = window ? std::string("another program destroyed the editor's window")
                        : "the window " + WindowId(port) + " that held the editor (or the editor in it) was destroyed";
        break;
      }
      if (window && P::IsWindow(window) && instance.GetViewResizes() != resizes) {
        resizes = instance.GetViewResizes();
        if (instance.GetViewRect(view) == SDK::kNoErr) {
          const P::SIZE size = EditorWindowSize(view);
          P::SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, P::SWP_NOMOVE | P::SWP_NOZORDER);
        }
      }
    }
  }
  if (!ending.empty())
    std::fprintf(stderr, "spectrel-host: %s: the run ends\n",
                 Orrin::Core::EscapeControlBytes(ending).c_str());
  instance.DetachView();
  if (window && P::IsWindow(window))
    P::DestroyWindow(window);
  presenter.PumpOnce(0);
  return stream.Stop();
}

int Run(const COptions& options) {
  // The live editor needs a display: said at once, before anything streams.
  P::CX11Presenter presenter;
  if (options.editor) {
    P::SPresenterOptions presenterOptions;
    presenterOptions.instanceName = "spectrel-host";
    presenterOptions.className = "Spectrel";
    if (!presenter.Open(presenterOptions))
      throw CFailure{"cannot show the editor: " + presenter.GetError()};
  }
  std::unique_ptr<CFileSource> file;
  if (!options.input.empty())
    file = std::make_unique<CFileSource>(options.input, options.editor ? std::nullopt : options.seconds);
  const int rate = options.rate ? *options.rate : file ? file->GetRate() : 44100;
  // A file plays at its own rate unless --rate sets one, within the same range.
  if (file && !options.rate) {
    const std::string refusal = OrrinTools::RefuseRateAbove(options.input, rate, int(kHighestRate));
    if (!refusal.empty())
      throw CFailure{refusal};
  }
  std::vector<std::uint8_t> loadChunk;
  if (!options.loadChunk.empty())
    loadChunk = ReadChunkFile(options.loadChunk);
  std::vector<std::uint8_t> compareChunk;
  if (!options.compareChunk.empty())
    compareChunk = ReadChunkFile(options.compareChunk);

  OrrinTools::CPluginInstance plugin;
  std::string error;
  if (!plugin.Open(options.plugin, options.mono, rate, error))
    throw CFailure{error, plugin.GetFailure() == OrrinTools::CPluginInstance::EFailure::kPlugin ? kExitPluginFailed
                                                                                                 : kExitBadArguments};
  SDK::IPlugInEffectType* type = &plugin.GetType();
  CHostedInstance* instance = &plugin.GetInstance();

  if (options.model) {
    PrintModels(*instance);
    return 0;
  }
  if (!options.loadChunk.empty()) {
    // A chunk refused for what it holds is explained by the plug-in on the
    // line before; any other failure (out of memory) is named here.
    if (const SDK::TErr error = instance->LoadChunk(OrrinExt::RTASPlugin::kStateChunkID, loadChunk);
        error == SDK::kErrBadChunk || (error != SDK::kNoErr && loadChunk.empty()))
      throw CFailure{"the plug-in refuses the chunk in " + options.loadChunk +
                         (loadChunk.empty() ? std::string(": it holds no data") : std::string()),
                     kExitChunkRefused};
    else if (error != SDK::kNoErr)
      throw CFailure{"the plug-in could not take the chunk in " + options.loadChunk + Answered(error),
                     kExitChunkRefused};
  }
  for (const auto& [name, value] : options.settings)
    ApplySetting(*instance, name, value);
  // The controls as the instance holds them after the chunk and the settings.
  if (options.list) {
    PrintControls(*instance);
    return 0;
  }
  const CBins bins = GetBins(*instance, rate);
  if (bins.count == 0)
    throw CFailure{std::string(options.rate ? "--rate" : "the file's rate") + " of " + std::to_string(rate) +
                   " Hz is too low for the analyser's " + std::to_string(bins.fftSize) +
                   "-point transforms: they would need more than 2^20 bins (raise the rate or lower Precision)"};

  const int channels = instance->GetProcess().GetInputChannels();
  std::unique_ptr<ISource> signal;
  if (!file)
    signal = std::make_unique<CTestSignal>(options.tone, rate, options.seconds.value_or(2.0), channels);
  std::string names = type->GetNames();
  names = names.substr(0, names.find('\n'));
  const std::string input = file ? options.input : "a " + Number(options.tone) + " Hz tone and pink noise";
  ISource& source = file ? static_cast<ISource&>(*file) : *signal;
  const long samples = options.editor
                           ? RunLiveEditor(*instance, presenter, source, options, rate, names + " - " + input)
                           : Stream(*instance, source, options.block);

  // With the CSV on standard output the summary goes to standard error.
  std::FILE* report = options.csv == "-" ? stderr : stdout;
  std::fprintf(report, "%s (%s) at %d Hz: %ld samples of %s in blocks of %d\n", names.c_str(),
               options.mono ? "mono" : "stereo", rate, samples,
               Orrin::Core::EscapeControlBytes(input).c_str(), options.block);
  std::string controls;
  for (std::int32_t c = 1; c <= instance->GetProcess().GetControlCount(); ++c)
    controls += (c > 1 ? ", " : "") + instance->GetControlName(c) + " " + instance->GetControlText(c);
  std::fprintf(report, "  %s\n", controls.c_str());
  const CBins curveBins = GetCurveBins(*instance, rate);
  PrintSummary(*instance, curveBins, report);

  if (!options.csv.empty())
    WriteCsv(*instance, curveBins, options.csv);
  if (!options.saveChunk.empty()) {
    std::vector<std::uint8_t> chunk;
    if (const SDK::TErr error = instance->SaveChunk(OrrinExt::RTASPlugin::kStateChunkID, chunk);
        error != SDK::kNoErr)
      throw CFailure{"the plug-in gives no state chunk" + Answered(error), kExitPluginFailed};
    WriteFile(options.saveChunk, chunk.data(), chunk.size());
  }
  if (!options.editorPng.empty())
    WriteEditorPicture(*instance, options.editorPng);
  if (!options.compareChunk.empty()) {
    bool equal = false;
    if (const SDK::TErr error = instance->CompareChunk(compareChunk, equal); error != SDK::kNoErr)
      throw CFailure{"the plug-in cannot compare its state with the chunk" + Answered(error), kExitPluginFailed};
    std::printf("%s\n", equal ? "equal" : "different");
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // The character type of the user's locale, as desktop programs take it, so
  // that the editor's input method composes what the user's locale does;
  // numbers are read and written the same in every locale.
  std::setlocale(LC_CTYPE, "");
  try {
    return Run(ParseOptions(argc, argv));
  } catch (const CFailure& failure) {
    std::fprintf(stderr, "spectrel-host: %s\n", Orrin::Core::EscapeControlBytes(failure.message).c_str());
    return failure.status;
  } catch (const std::bad_alloc&) {
    // Said without memory of its own.
    std::fputs("spectrel-host: not enough memory\n", stderr);
    return kExitPluginFailed;
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "spectrel-host: %s\n", Orrin::Core::EscapeControlBytes(exception.what()).c_str());
    return kExitPluginFailed;
  } catch (...) {
    std::fprintf(stderr, "spectrel-host: unexpected failure\n");
    return kExitPluginFailed;
  }
}
