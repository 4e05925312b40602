// The command-line tools run as a user runs them: the built programs on
// fixture files, their output and exit status read back.
#include "core/TextEncoding.h"
#include "core/XmlDataObject.h"
#include "dsp/AnalysisBins.h"
#include "plugin/rtas/PluginCodes.h"

#include "support/FailingDisk.h"
#include "support/FakeChooser.h"
#include "support/TempDir.h"
#include "support/BoundedRun.h"
#include "support/TestData.h"
#include "support/UnwrittenFifo.h"
#include "pictures/Pictures.h"

#include <gtest/gtest.h>

#include "tests/platform/presenter/XTestInput.h"
#include "tests/platform/presenter/XWindowGrab.h"
#include "tests/platform/presenter/XvfbServer.h"
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

namespace SDK = Orrin::Platform::SDK;
using Orrin::Serialization::CXmlDataObject;

namespace {

// The sanitizers reserve far more address space than a memory limit of the
// tests leaves them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Replaces every `from` in text with `to`.
std::string NamedAs(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A state chunk as a host stores it: the header, the state text and its NUL.
std::string Chunk(const std::string& text) {
  std::string chunk(SDK::kChunkHeaderSize, '\0');
  const std::int32_t size = std::int32_t(chunk.size() + text.size() + 1);
  const std::int32_t id = std::int32_t(OrrinExt::RTASPlugin::kStateChunkID);
  std::memcpy(chunk.data() + SDK::kChunkSizeOffset, &size, sizeof size);
  std::memcpy(chunk.data() + SDK::kChunkIDOffset, &id, sizeof id);
  return chunk + text + std::string(1, '\0');
}

// The state text of a chunk file.
std::string ChunkText(const std::string& path) {
  const std::string chunk = ReadFile(path);
  if (chunk.size() <= std::size_t(SDK::kChunkHeaderSize))
    return std::string();
  return std::string(chunk.c_str() + SDK::kChunkHeaderSize);
}

std::string Fixture(const std::string& name) { return ReadFile(OrrinTest::GetTestDataFolder() + "/tools/" + name); }

// A WAV file of the samples' bytes, of the format (1: integers, 3: floats)
// and the bits per sample; with `streaming`, both sizes in its header are
// 0xFFFFFFFF, as programs writing to a pipe leave them.
std::string WavFile(std::uint16_t format, int rate, int channels, int bits, const std::string& data, bool streaming) {
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t dataSize = streaming ? 0xFFFFFFFFu : std::uint32_t(data.size());
  const std::uint32_t riffSize = streaming ? 0xFFFFFFFFu : std::uint32_t(36 + data.size());
  const auto frameBytes = std::uint16_t(channels * bits / 8);
  return "RIFF" + u32(riffSize) + "WAVE" + "fmt " + u32(16) + u16(format) + u16(std::uint16_t(channels)) +
         u32(std::uint32_t(rate)) + u32(std::uint32_t(rate) * frameBytes) + u16(frameBytes) +
         u16(std::uint16_t(bits)) + "data" + u32(dataSize) + data;
}

// A 16-bit WAV file of a 1 kHz tone; with `streaming`, of unknown length.
std::string Wav(int rate, int channels, int frames, bool streaming) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const auto sample = std::int16_t(8000 * std::sin(2 * M_PI * 1000.0 * i / rate));
    for (int c = 0; c < channels; ++c)
      data.append(reinterpret_cast<const char*>(&sample), 2);
  }
  return WavFile(1, rate, channels, 16, data, streaming);
}

// A mono WAV of 32-bit float samples: a 1 kHz sine of the amplitude given.
std::string FloatWav(int rate, int frames, double amplitude) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const auto sample = float(amplitude * std::sin(2 * M_PI * 1000.0 * i / rate));
    data.append(reinterpret_cast<const char*>(&sample), 4);
  }
  return WavFile(3, rate, 1, 32, data, false);
}

struct CRun {
  int status = -1;     // the exit status; -1 when the program did not exit (a crash)
  int signal = 0;      // the signal that ended it, when one did
  long peakKilobytes = 0; // its peak resident memory
  std::string out;
  std::string err;
};

class SpectrelTools : public testing::Test {
protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

  // Runs the program with the arguments; `input` goes to its standard input
  // through a pipe; `memoryLimit` bounds its address space (bytes, 0: none).
  CRun Run(const char* program, const std::vector<std::string>& arguments, const std::string& input = "",
           rlim_t memoryLimit = 0) {
    return Wait(Start(program, arguments, input, memoryLimit));
  }

  // Starts the program as Run does (`display`: its DISPLAY variable, unset
  // when empty); -1 when it cannot be started.
  pid_t Start(const char* program, const std::vector<std::string>& arguments, const std::string& input = "",
              rlim_t memoryLimit = 0, const std::string* display = nullptr) {
    const std::string outPath = m_dir.File("stdout"), errPath = m_dir.File("stderr");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
      return -1;
    const pid_t child = fork();
    if (child == 0) {
      std::signal(SIGINT, SIG_DFL);
      if (display && display->empty())
        unsetenv("DISPLAY");
      else if (display)
        setenv("DISPLAY", display->c_str(), 1);
      dup2(pipeEnds[0], STDIN_FILENO);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      if (memoryLimit) {
        const rlimit limit{memoryLimit, memoryLimit};
        setrlimit(RLIMIT_AS, &limit);
      }
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(127);
    }
    close(pipeEnds[0]);
    for (std::size_t written = 0; written < input.size();) {
      const ssize_t n = write(pipeEnds[1], input.data() + written, input.size() - written);
      if (n <= 0)
        break;
      written += std::size_t(n);
    }
    close(pipeEnds[1]);
    return child;
  }

  // Waits for a program that Start started; its status and output. With
  // `seconds` (stretched by the sanitizers' slowdown), a program still
  // running then is killed (status -1).
  CRun Wait(pid_t child, int seconds = 0) {
    if (child < 0)
      return CRun();
    int status = 0;
    rusage usage{};
    if (seconds > 0) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds) * OrrinTest::kSlowdown;
      while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > end) {
          kill(child, SIGKILL);
          wait4(child, &status, 0, &usage);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else {
      wait4(child, &status, 0, &usage);
    }
    const std::string outPath = m_dir.File("stdout"), errPath = m_dir.File("stderr");
    CRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.peakKilobytes = usage.ru_maxrss;
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
  }

  CRun Host(const std::vector<std::string>& arguments, const std::string& input = "", rlim_t memoryLimit = 0) {
    return Run(ORRIN_SPECTREL_HOST, arguments, input, memoryLimit);
  }

  // Loads the chunk file and saves the state after a short stream.
  CRun LoadAndSave(const std::string& from, const std::string& to) {
    return Host({"--seconds", "0.05", "--load-chunk", from, "--save-chunk", to});
  }

  std::string File(const std::string& name) const { return m_dir.File(name); }

  OrrinTest::CTempDir m_dir;
};

// The frequencies of the peaks that the summary prints.
std::vector<double> PeakFrequencies(const std::string& summary) {
  std::vector<double> peaks;
  std::istringstream lines(summary);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(" peak ");
    if (at != std::string::npos)
      peaks.push_back(std::stod(line.substr(at + 6)));
  }
  return peaks;
}

// The curves that the summary reports on: with a peak, or without data (a run
// that ends before the first spectrum has none).
int SummaryCurves(const std::string& summary) {
  int curves = 0;
  std::istringstream lines(summary);
  for (std::string line; std::getline(lines, line);)
    curves += line.find(" peak ") != std::string::npos || line.find(" no data (") != std::string::npos;
  return curves;
}

} // namespace

TEST_F(SpectrelTools, ALatin1StateSavesAChunkThatLoadsAgain) {
  WriteFile(File("latin1.chunk"), Chunk(Fixture("state-latin1.xml")));
  ASSERT_EQ(LoadAndSave(File("latin1.chunk"), File("a.chunk")).status, 0);
  const std::string saved = ChunkText(File("a.chunk"));
  EXPECT_TRUE(Orrin::Core::IsValidUtf8(saved));
  EXPECT_NE(saved.find("<progName>Fa\xC3\xA7</progName>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<param0>8</param0>"), std::string::npos) << saved;

  // The saved chunk loads, keeps every parameter, and saves identically.
  const CRun again = Host({"--seconds", "0.05", "--load-chunk", File("a.chunk"), "--save-chunk", File("b.chunk"),
                           "--compare-chunk", File("a.chunk")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("Precision 8"), std::string::npos);
  EXPECT_NE(again.out.find("equal\n"), std::string::npos);
  EXPECT_EQ(ChunkText(File("b.chunk")), saved);
}

TEST_F(SpectrelTools, AnEscapedAmpersandStaysOneFromSaveToSave) {
  WriteFile(File("0.chunk"), Chunk(Fixture("state-ampersand.xml")));
  for (int round = 0; round < 3; ++round) {
    const std::string from = File(std::to_string(round) + ".chunk");
    const std::string to = File(std::to_string(round + 1) + ".chunk");
    ASSERT_EQ(LoadAndSave(from, to).status, 0);
    EXPECT_NE(ChunkText(to).find("<progName>Caf\xC3\xA9 &amp; Bar</progName>"), std::string::npos)
        << ChunkText(to);
  }
  EXPECT_EQ(ChunkText(File("2.chunk")), ChunkText(File("3.chunk")));
}

// A copy of the plug-in without its data folder has no model: the model's
// record is kept as read. The editor reads the record "GUI" by its keys and
// writes its own, which then goes from instance to instance unchanged.
TEST_F(SpectrelTools, TheKeptModelRecordIsWrittenBackVerbatimAndTheEditorWritesItsOwn) {
  const std::string plugin = File("libspectrel.so");
  std::filesystem::copy_file(ORRIN_SPECTREL_PLUGIN, plugin);
  const std::string fixture = Fixture("state-kept-records.xml");
  const std::string model = fixture.substr(fixture.find("<model"), fixture.find("<Automation") - fixture.find("<model"));
  WriteFile(File("kept.chunk"), Chunk(fixture));
  ASSERT_EQ(Host({"--plugin", plugin, "--seconds", "0.05", "--load-chunk", File("kept.chunk"), "--save-chunk",
                  File("saved.chunk")})
                .status,
            0);
  const std::string saved = ChunkText(File("saved.chunk"));
  EXPECT_NE(saved.find(model), std::string::npos) << saved;
  EXPECT_NE(saved.find("<GUI><useDefault>1</useDefault><version>2</version><state>"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("look=\"dark\""), std::string::npos) << saved;
  ASSERT_EQ(Host({"--plugin", plugin, "--seconds", "0.05", "--load-chunk", File("saved.chunk"), "--save-chunk",
                  File("again.chunk")})
                .status,
            0);
  EXPECT_EQ(ReadFile(File("again.chunk")), ReadFile(File("saved.chunk")));
}

// With its factory model the plug-in writes the model's state in place of a
// record it kept, and that state goes from instance to instance unchanged.
TEST_F(SpectrelTools, TheModelRecordIsTheModelsStateAndRoundTrips) {
  WriteFile(File("kept.chunk"), Chunk(Fixture("state-kept-records.xml")));
  ASSERT_EQ(LoadAndSave(File("kept.chunk"), File("a.chunk")).status, 0);
  const std::string saved = ChunkText(File("a.chunk"));
  EXPECT_EQ(saved.find("<![CDATA[<raw>]]>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<model><model><state><version>2</version>"), std::string::npos) << saved;
  const CRun again = Host({"--seconds", "0.05", "--load-chunk", File("a.chunk"), "--save-chunk", File("b.chunk"),
                           "--compare-chunk", File("a.chunk")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("equal\n"), std::string::npos);
  EXPECT_EQ(ReadFile(File("b.chunk")), ReadFile(File("a.chunk")));
}

TEST_F(SpectrelTools, TheModelListingShowsWhatSkinsCanName) {
  const CRun run = Host({"--model"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("id\tkind\tvalue\tpersistence\texposure\n", 0), 0u) << run.out;
  for (const char* line : {"\ndsp.input1\tparam\t5\t", "\ndsp.input1.paused\tparam\t0\t",
                           "\ndsp.output_curve11\tread-only curve\t", "\nmidi.last_message\trefresh time\t50 ms\t",
                           "\nmidi.last_message.channel\tread-only param\t", "\nmidi.input12.enabled\tparam\t0\t",
                           "\n# the instance's model\n", "\n# the shared model's exposed objects\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  EXPECT_EQ(run.out.find("\ndsp.input13"), std::string::npos);
  const std::string objects = run.out.substr(0, run.out.find("\n# the instance's model"));
  EXPECT_EQ(objects.find(".info\t"), std::string::npos) << "the instance's objects without their companions";
}

TEST_F(SpectrelTools, ADeeplyNestedChunkIsRefusedWithoutACrash) {
  std::string deep = "<Preset><version>2</version>";
  for (int i = 0; i < 50000; ++i)
    deep += "<\x7F>";
  WriteFile(File("deep.chunk"), Chunk(deep));
  const CRun run = Host({"--seconds", "0.05", "--load-chunk", File("deep.chunk")});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("refuses the chunk"), std::string::npos) << run.err;
}

// Hostile chunks end with the instance's answer within a gigabyte of address
// space, and a refusal says why: lists nested deep, each declaring a million
// items, cost only the items there; a document of empty elements just under
// the size cap is refused for its nodes before it is parsed.
TEST_F(SpectrelTools, HostileChunksEndWithinAGigabyteAndARefusalSaysWhy) {
  std::string emptyElements = "<Preset><version>2</version>";
  emptyElements.reserve(60 << 20);
  while (emptyElements.size() < (60u << 20))
    emptyElements += "<a/>";
  emptyElements += "</Preset>";
  WriteFile(File("empty-elements.chunk"), Chunk(emptyElements));
  const struct {
    const char* name;
    std::string path;
    int status;
    const char* message;
  } cases[] = {
      {"nested lists declaring millions",
       OrrinTest::GetTestDataFolder() + "/fuzz/chunk/accepted-nested-lists-declaring-millions.chunk", 0, ""},
      {"60 MB of empty elements", File("empty-elements.chunk"), 3,
       "plug-in state chunk refused: it holds more than 1000000 nodes (elements, attributes, texts and "
       "comments)\nspectrel-host: the plug-in refuses the chunk in "},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The clock only catches a hang.
    const CRun run = Wait(Start(ORRIN_SPECTREL_HOST, {"--seconds", "0.05", "--load-chunk", test.path}, "",
                                kUnderSanitizer ? 0 : rlim_t(1) << 30),
                          60);
    EXPECT_EQ(run.status, test.status) << run.err;
    EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
  }
}

// A chunk whose editor record names a skin too costly to read (attribute
// defaults declared for thousands of elements, a part of a megabyte included
// thousands of times; the files that tests/data/skins/hostile-large/make-skins
// writes): the editor refuses the skin within the parse's bounds and shows the
// factory skin, within a gigabyte of address space.
TEST_F(SpectrelTools, AChunkNamingAHostileSkinOpensTheEditorOnTheFactorySkin) {
  setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
  const std::string script = OrrinTest::GetTestDataFolder() + "/skins/hostile-large/make-skins";
  ASSERT_EQ(Run(script.c_str(), {File("skins")}).status, 0);
  for (const char* skin : {"attribute-defaults-2000-on-8000-elements.xml", "attribute-defaults-8000-on-60000-elements.xml",
                           "include-1-MB-part-10000-times.xml"}) {
    SCOPED_TRACE(skin);
    WriteFile(File("state.chunk"),
              Chunk("<?xml version=\"1.0\" encoding=\"utf-8\" ?><Preset><version>2</version><progName>User</progName>"
                    "<bypass>0</bypass><GUI><useDefault>0</useDefault><skinFile>" + File(std::string("skins/") + skin) +
                    "</skinFile><version>2</version><state><version>2</version></state></GUI></Preset>"));
    std::filesystem::remove(File("editor.png"));
    // The clock only catches a hang.
    const CRun run = Wait(Start(ORRIN_SPECTREL_HOST, {"--seconds", "0.05", "--load-chunk", File("state.chunk"),
                                                      "--editor-png", File("editor.png")},
                                "", kUnderSanitizer ? 0 : rlim_t(1) << 30),
                          120);
    ASSERT_EQ(run.status, 0) << run.err;
    OrrinTest::SPicture picture;
    ASSERT_TRUE(OrrinTest::LoadPng(File("editor.png"), picture));
    // The factory skin's size, not the 200 x 100 of the hostile skin.
    EXPECT_EQ(picture.width, 960);
    EXPECT_EQ(picture.height, 560);
  }
}

// Devices and folders are refused at once, the file named; what a command
// line names may be a file or a pipe, so a device is refused as neither. A
// named pipe is waited on until a program opens it for writing; one that the
// program closes again without a byte is read as an empty file is, and so
// refused or compared as an empty file is.
TEST_F(SpectrelTools, DevicesAndFoldersAreRefusedAndAPipeClosedUnwrittenReadsAsEmpty) {
  std::filesystem::create_directory(File("folder"));
  const std::string notRegular = ": it is a device or a socket, not a file or a pipe";
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {ORRIN_SPECTREL_HOST, {"--load-chunk", "/dev/zero"}, "cannot read /dev/zero" + notRegular},
      {ORRIN_SPECTREL_HOST, {"--compare-chunk", "/dev/zero"}, "cannot read /dev/zero" + notRegular},
      {ORRIN_SPECTREL_HOST, {"--input", "/dev/zero"}, "cannot read /dev/zero" + notRegular},
      {ORRIN_SPECTREL_HOST,
       {"--load-chunk", File("folder")},
       "cannot read " + File("folder") + ": it is a folder"},
      {ORRIN_SPECTREL_ANALYSE, {"--input", "/dev/zero"}, "cannot read /dev/zero" + notRegular},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.message);
    std::vector<std::string> arguments = test.arguments;
    arguments.insert(arguments.end(), {"--seconds", "0.05"});
    // The clock only catches a hang.
    const CRun run = Wait(Start(test.program, arguments), 20);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(test.message + "\n"), std::string::npos) << run.err;
  }

  WriteFile(File("empty"), "");
  for (const auto& [program, option] : {std::pair{ORRIN_SPECTREL_HOST, "--load-chunk"},
                                        {ORRIN_SPECTREL_HOST, "--compare-chunk"},
                                        {ORRIN_SPECTREL_HOST, "--input"},
                                        {ORRIN_SPECTREL_ANALYSE, "--input"}}) {
    SCOPED_TRACE(std::string(program) + " " + option);
    const CRun empty = Run(program, {option, File("empty"), "--seconds", "0.05"});
    EXPECT_NE(empty.status, -1);
    // A FIFO of its own, opened for writing and closed 200 ms after this
    // run's start.
    std::filesystem::remove(File("pipe"));
    const OrrinTest::CUnwrittenFifo fifo(File("pipe"), 0.2);
    const CRun piped = Wait(Start(program, {option, fifo.Path(), "--seconds", "0.05"}), 20);
    EXPECT_TRUE(fifo.ReleasedAReader());
    EXPECT_EQ(piped.status, empty.status) << piped.err;
    EXPECT_EQ(piped.err, NamedAs(empty.err, File("empty"), fifo.Path()));
    EXPECT_EQ(piped.out, empty.out);
  }
}

// Every output of the tools replaces its file as a whole: a disk that fills
// up part-way keeps the old file, leaves no part of the new one and is
// reported with the file's name; a file the user may not write is kept.
TEST_F(SpectrelTools, AnOutputThatCannotBeWrittenKeepsTheOldFile) {
  setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
  const std::string out = File("out");
  std::filesystem::create_directory(out);
  // Each output is larger than the disk's room: the chunk about 1 KB, the
  // factory skin's picture far more.
  const std::string old(100, 'o');
  constexpr unsigned long kRoom = 512;
  const struct {
    const char* program;
    const char* option;
    const char* name;
  } cases[] = {
      {ORRIN_SPECTREL_HOST, "--save-chunk", "state.chunk"},
      {ORRIN_SPECTREL_HOST, "--csv", "curves.csv"},
      {ORRIN_SPECTREL_HOST, "--editor-png", "editor.png"},
      {ORRIN_SPECTREL_ANALYSE, "--csv", "curves.csv"},
  };
  for (const auto& test : cases) {
    for (const bool readOnly : {false, true}) {
      const std::string path = out + "/" + test.name;
      SCOPED_TRACE(path + (readOnly ? " read-only" : " on a full disk"));
      WriteFile(path, old);
      chmod(path.c_str(), readOnly ? 0444 : 0644);
      std::vector<std::string> arguments{"--seconds", "0.05", test.option, path};
      if (test.program == std::string(ORRIN_SPECTREL_ANALYSE))
        arguments.insert(arguments.end(), {"--tone", "1000"});
      CRun run;
      if (readOnly) {
        run = Run(test.program, arguments);
      } else {
        const OrrinTest::CFileSizeLimit limit(kRoom);
        run = Run(test.program, arguments);
      }
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find("cannot write " + path + (readOnly ? ": it is read-only\n" : ": it is too large\n")),
                std::string::npos)
          << run.err;
      EXPECT_EQ(ReadFile(path), old);
      EXPECT_EQ(OrrinTest::NamesIn(out), std::vector<std::string>{test.name});
      struct stat status;
      ASSERT_EQ(0, stat(path.c_str(), &status));
      EXPECT_EQ(status.st_mode & 07777, readOnly ? 0444u : 0644u);
      std::filesystem::remove(path);
    }
  }
  // With room the output replaces the old file.
  WriteFile(out + "/state.chunk", old);
  ASSERT_EQ(Host({"--seconds", "0.05", "--save-chunk", out + "/state.chunk"}).status, 0);
  EXPECT_NE(ChunkText(out + "/state.chunk").find("<Preset>"), std::string::npos);
}

TEST_F(SpectrelTools, AWaveFromAPipeIsReadBlockByBlock) {
  // A 4 KB file whose header announces 4 GB of samples, read from a pipe with
  // far less memory than that.
  const std::string wav = Wav(44100, 2, 1000, true);
  const CRun run = Host({"--input", "-"}, wav, kUnderSanitizer ? 0 : rlim_t(1) << 30);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(": 1000 samples of -"), std::string::npos) << run.out;
}

TEST_F(SpectrelTools, RatesTheAnalyserCannotUseAreBadArguments) {
  for (const char* rate : {"0.3", "1", "3", "10"}) {
    SCOPED_TRACE(rate);
    const CRun run = Host({"--rate", rate, "--seconds", "0.01"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--rate"), std::string::npos);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1); // one line
  }
  // A higher Precision needs a higher rate.
  EXPECT_EQ(Host({"--rate", "300", "--seconds", "0.01", "--set", "Precision=10"}).status, 2);
  EXPECT_EQ(Host({"--rate", "8000", "--seconds", "0.01", "--set", "Precision=10"}).status, 0);
}

TEST_F(SpectrelTools, TheCsvRowsAreTheAnalysersBinsAtTheRateUsed) {
  // 22050.4 Hz runs at 22050 Hz: 512-point bins of 22050 / 512 Hz up to
  // 22 kHz.
  const CRun run = Host({"--rate", "22050.4", "--seconds", "0.1", "--csv", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("at 22050 Hz"), std::string::npos) << run.err;
  std::istringstream rows(run.out);
  std::string row;
  std::getline(rows, row);
  int k = 0;
  for (; std::getline(rows, row); ++k)
    EXPECT_DOUBLE_EQ(std::stod(row.substr(0, row.find(','))), k * 22050.0 / 512.0) << row;
  EXPECT_EQ(k, int(512.0 / 22050.0 * 22000.0 + 0.5) + 1);
}

// A control's value as --list shows it (with its unit), and what it takes.
std::pair<std::string, std::string> Listed(const std::string& list, const std::string& name) {
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 24 && line.compare(4, name.size() + 1, name + " ") == 0) {
      const std::string value = line.substr(25, 12);
      const std::string takes = line.size() > 39 ? line.substr(39) : std::string();
      return {value.substr(0, value.find_last_not_of(' ') + 1), takes};
    }
  return {"(not listed)", ""};
}

// --list shows what the instance holds once the chunk is loaded and the
// settings are made (the settings after the chunk).
TEST_F(SpectrelTools, TheListShowsTheControlsAfterTheChunkAndTheSettings) {
  ASSERT_EQ(Host({"--seconds", "0.05", "--set", "Speed=50", "--set", "Precision=7", "--save-chunk",
                  File("state.chunk")})
                .status,
            0);
  const CRun run = Host({"--load-chunk", File("state.chunk"), "--set", "Precision=8", "--list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Listed(run.out, "Speed").first, "50 %") << run.out;
  EXPECT_EQ(Listed(run.out, "Precision").first, "8") << run.out;
  EXPECT_EQ(Listed(run.out, "Release"), std::make_pair(std::string("300 ms"), std::string("0 to 5000 ms")))
      << run.out;
}

namespace {

// The summary of a run without the name of its input: the samples count of
// the first line and the lines after it.
std::string SummaryWithoutInput(const std::string& out) {
  const std::size_t samples = out.find(" samples of ");
  const std::size_t end = out.find('\n');
  if (samples == std::string::npos || end == std::string::npos || samples > end)
    return out;
  return out.substr(0, samples) + out.substr(end);
}

} // namespace

// A file named on the command line may be a pipe: standard input as
// /dev/stdin, a shell's <(...) (a /dev/fd/N), a named pipe that a program
// writes. Each is read as a stream, as "-" is, and gives what the file gives:
// the audio of --input, the chunks of --load-chunk and --compare-chunk.
TEST_F(SpectrelTools, PipesNamedOnTheCommandLineAreReadAsTheirFiles) {
  const std::string wav = Wav(44100, 2, 20000, false);
  WriteFile(File("tone.wav"), wav);
  const CRun file = Host({"--input", File("tone.wav")});
  ASSERT_EQ(file.status, 0) << file.err;
  ASSERT_NE(file.out.find(": 20000 samples of " + File("tone.wav") + " in blocks"), std::string::npos)
      << file.out;
  const std::string expected = SummaryWithoutInput(file.out);

  const CRun standardInput = Host({"--input", "/dev/stdin"}, wav);
  EXPECT_EQ(standardInput.status, 0) << standardInput.err;
  EXPECT_NE(standardInput.out.find(" samples of /dev/stdin in blocks"), std::string::npos)
      << standardInput.out;
  EXPECT_EQ(SummaryWithoutInput(standardInput.out), expected);

  const CRun substituted =
      Run("/bin/bash", {"-c", "exec \"$0\" --input <(cat \"$1\")", ORRIN_SPECTREL_HOST, File("tone.wav")});
  EXPECT_EQ(substituted.status, 0) << substituted.err;
  EXPECT_NE(substituted.out.find(" samples of /dev/fd/"), std::string::npos) << substituted.out;
  EXPECT_EQ(SummaryWithoutInput(substituted.out), expected);

  // A named pipe with its writer there before the tool opens it; the writer
  // gives up when the tool ends without reading it.
  ASSERT_EQ(0, mkfifo(File("pipe.wav").c_str(), 0600));
  const int writer = open(File("pipe.wav").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const pid_t named = Start(ORRIN_SPECTREL_HOST, {"--input", File("pipe.wav")});
  for (std::size_t written = 0; written < wav.size();) {
    pollfd room{writer, POLLOUT, 0};
    poll(&room, 1, 100);
    const ssize_t n = write(writer, wav.data() + written, wav.size() - written);
    if (n > 0) {
      written += std::size_t(n);
      continue;
    }
    siginfo_t ended{};
    if (errno != EAGAIN || waitid(P_PID, id_t(named), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid)
      break;
  }
  close(writer);
  const CRun fromFifo = Wait(named, 60);
  EXPECT_EQ(fromFifo.status, 0) << fromFifo.err;
  EXPECT_EQ(SummaryWithoutInput(fromFifo.out), expected);

  ASSERT_EQ(Host({"--seconds", "0.05", "--set", "Precision=8", "--save-chunk", File("state.chunk")}).status,
            0);
  const CRun listed = Host({"--load-chunk", "/dev/stdin", "--list"}, ReadFile(File("state.chunk")));
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(Listed(listed.out, "Precision").first, "8") << listed.out;
  const CRun compared = Run("/bin/bash", {"-c",
                                          "exec \"$0\" --seconds 0.05 --load-chunk <(cat \"$1\") "
                                          "--compare-chunk <(cat \"$1\")",
                                          ORRIN_SPECTREL_HOST, File("state.chunk")});
  EXPECT_EQ(compared.status, 0) << compared.err;
  EXPECT_NE(compared.out.find("\nequal\n"), std::string::npos) << compared.out;
}

// A chunk file or pipe larger than the largest chunk the plug-in reads (the
// header, a document of its largest size and the NUL) is refused with that
// size, a pipe without being read further, a file by its size without being
// read at all (a sparse file: the run takes no more memory than the program
// itself, where reading it takes 64 MB more); one of that size reaches the
// plug-in (which refuses these bytes at once: their header declares no size).
TEST_F(SpectrelTools, ChunksLargerThanThePlugInReadsAreRefused) {
  const std::size_t largest =
      std::size_t(SDK::kChunkHeaderSize) + std::size_t(CXmlDataObject::kMaxDocumentSize) + 1;
  const std::string tooLarge =
      ": it is too large (a state chunk holds at most " + std::to_string(largest) + " bytes)\n";

  const CRun fits = Host({"--load-chunk", "/dev/stdin", "--list"}, std::string(largest, '\0'));
  EXPECT_EQ(fits.status, 3);
  EXPECT_EQ(fits.err, "spectrel-host: the plug-in refuses the chunk in /dev/stdin\n");

  const CRun pipe = Host({"--load-chunk", "/dev/stdin", "--list"}, std::string(largest + 1, '\0'));
  EXPECT_EQ(pipe.status, 2);
  EXPECT_EQ(pipe.err, "spectrel-host: cannot read /dev/stdin" + tooLarge);

  std::ofstream(File("largest.chunk")).close();
  std::filesystem::resize_file(File("largest.chunk"), largest);
  const CRun file = Host({"--load-chunk", File("largest.chunk"), "--list"});
  EXPECT_EQ(file.status, 3);
  EXPECT_EQ(file.err, "spectrel-host: the plug-in refuses the chunk in " + File("largest.chunk") + "\n");

  std::ofstream(File("large.chunk")).close();
  std::filesystem::resize_file(File("large.chunk"), largest + 1);
  const CRun large = Host({"--load-chunk", File("large.chunk"), "--list"});
  EXPECT_EQ(large.status, 2);
  EXPECT_EQ(large.err, "spectrel-host: cannot read " + File("large.chunk") + tooLarge);
  EXPECT_LT(large.peakKilobytes + 64 * 1024, file.peakKilobytes);
}

// An empty name given to an option that names a file, in every tool, is a
// bad argument (an unset shell variable would otherwise skip a save or a read
// without a word), and nothing is written. A name of one character is a
// name, and "-" is standard output where an option says so.
TEST_F(SpectrelTools, EveryOptionNamingAFileRefusesAnEmptyName) {
  const char* host = ORRIN_SPECTREL_HOST;
  const char* analyse = ORRIN_SPECTREL_ANALYSE;
  const char* skin = ORRIN_SKIN_TOOL;
  const char* fuzz = ORRIN_FUZZ_PROGRAM;
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {host, {"--plugin", ""}, "spectrel-host: --plugin needs a file name, not an empty one\n"},
      {host, {"--input", ""}, "spectrel-host: --input needs a file name, not an empty one\n"},
      {host, {"--csv", ""}, "spectrel-host: --csv needs a file name, not an empty one\n"},
      {host, {"--save-chunk", ""}, "spectrel-host: --save-chunk needs a file name, not an empty one\n"},
      {host, {"--load-chunk", ""}, "spectrel-host: --load-chunk needs a file name, not an empty one\n"},
      {host, {"--compare-chunk", ""}, "spectrel-host: --compare-chunk needs a file name, not an empty one\n"},
      {host, {"--editor-png", ""}, "spectrel-host: --editor-png needs a file name, not an empty one\n"},
      {analyse, {"--input", ""}, "spectrel-analyse: --input needs a file name, not an empty one\n"},
      {analyse,
       {"--tone", "1000", "--csv", ""},
       "spectrel-analyse: --csv needs a file name, not an empty one\n"},
      {skin, {"check", ""}, "orrin-skin: FILE needs a file name, not an empty one\n"},
      {skin,
       {"check", "--library", "", "skin.xml"},
       "orrin-skin: --library needs a file name, not an empty one\n"},
      {skin,
       {"render", "--size", "10x10", "--out", "", "skin.xml"},
       "orrin-skin: --out needs a file name, not an empty one\n"},
      {fuzz, {"chunk", ""}, "orrin-fuzz: FILE needs a file name, not an empty one\n"},
      {fuzz, {"chunk", File("missing"), ""}, "orrin-fuzz: FILE needs a file name, not an empty one\n"},
      {fuzz, {"--seeds", "chunk", ""}, "orrin-fuzz: FOLDER needs a folder name, not an empty one\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.message);
    std::vector<std::string> arguments = test.arguments;
    if (test.program == host)
      arguments.insert(arguments.end(), {"--seconds", "0.05"});
    const CRun run = Wait(Start(test.program, arguments), 60);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), test.message);
    EXPECT_EQ(run.out, "");
  }

  const CRun named = Host({"--seconds", "0.05", "--save-chunk", File("s"), "--csv", "-"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(File("s")));
  EXPECT_EQ(named.out.rfind("frequency,", 0), 0u) << named.out.substr(0, 200);
  EXPECT_EQ(Run(analyse, {"--tone", "1000", "--seconds", "0.05", "--csv", File("c")}).status, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(File("c")));
}

// A name from outside that holds control bytes (a terminal's title sequence,
// ESC ... BEL; a carriage return; DEL; the C1 control CSI as UTF-8) and a
// byte that is no UTF-8 is repeated in every tool's messages with those bytes
// written as \xHH, so that it cannot drive the terminal; the characters of
// any script stay as they are.
TEST_F(SpectrelTools, EveryToolWritesTheControlBytesOfANameItRepeatsAsEscapes) {
  const std::string part = "x\x1b]0;t\a\r\x7f\xC2\x9B\xFF \xC3\xA9 \xE3\x82\xAB\xE3\x83\x8A.wav";
  const std::string shownPart =
      "x\\x1b]0;t\\x07\\x0d\\x7f\\xc2\\x9b\\xff \xC3\xA9 \xE3\x82\xAB\xE3\x83\x8A.wav";
  const std::string name = File(part);
  const std::string shown = File(shownPart);
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    int status;
    std::string line; // the last line of what it wrote
  } cases[] = {
      {ORRIN_SPECTREL_HOST,
       {"--input", name, "--seconds", "0.05"},
       2,
       "spectrel-host: cannot read " + shown + ": it does not exist"},
      {ORRIN_SPECTREL_HOST, {name}, 2, "spectrel-host: unknown option or missing value: " + shown},
      {ORRIN_SPECTREL_ANALYSE,
       {"--input", name},
       2,
       "spectrel-analyse: cannot read " + shown + ": it does not exist"},
      {ORRIN_SKIN_TOOL, {"check", name}, 1, "parse failed: " + shown + " (2 errors, 0 warnings, 1 infos)"},
      {ORRIN_SKIN_TOOL, {part}, 2, "orrin-skin: unknown command '" + shownPart + "'"},
      {ORRIN_FUZZ_PROGRAM, {"chunk", name}, 2, "orrin-fuzz: cannot read " + shown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const CRun run = Wait(Start(c.program, c.arguments), 60);
    EXPECT_EQ(run.status, c.status);
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find(c.line + "\n"), std::string::npos) << all;
    // Nothing else that could drive a terminal, and nothing that is no UTF-8.
    EXPECT_TRUE(Orrin::Core::IsValidUtf8(all)) << all;
    EXPECT_EQ(Orrin::Core::EscapeControlBytes(all, true), all);
  }
}

// A named pipe is waited on until its writer comes, as cat waits (a producer
// started after the tool, 200 ms later here), and read whole: the audio of
// --input in both tools, the chunks of --load-chunk and --compare-chunk give
// what the same bytes give from a file.
TEST_F(SpectrelTools, ANamedPipeIsReadOnceItsWriterComes) {
  const std::string wav = Wav(44100, 2, 20000, false);
  ASSERT_EQ(Host({"--seconds", "0.05", "--set", "Precision=8", "--save-chunk", File("state.chunk")}).status,
            0);
  const std::string chunk = ReadFile(File("state.chunk"));
  const struct {
    const char* program;
    std::vector<std::string> arguments; // "PATH" stands for the file or the pipe
    std::string bytes;
  } cases[] = {
      {ORRIN_SPECTREL_HOST, {"--input", "PATH"}, wav},
      {ORRIN_SPECTREL_ANALYSE, {"--input", "PATH"}, wav},
      {ORRIN_SPECTREL_HOST, {"--load-chunk", "PATH", "--list"}, chunk},
      {ORRIN_SPECTREL_HOST, {"--seconds", "0.05", "--set", "Precision=8", "--compare-chunk", "PATH"}, chunk},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.program) + " " + test.arguments[0]);
    const auto with = [&](const std::string& path) {
      std::vector<std::string> arguments = test.arguments;
      std::replace(arguments.begin(), arguments.end(), std::string("PATH"), path);
      return arguments;
    };
    WriteFile(File("file"), test.bytes);
    const CRun file = Run(test.program, with(File("file")));
    ASSERT_EQ(file.status, 0) << file.err;
    std::filesystem::remove(File("pipe"));
    ASSERT_EQ(0, mkfifo(File("pipe").c_str(), 0600));
    OrrinTest::CLateFifoWriter writer(File("pipe"), test.bytes, 0.2);
    const CRun piped = Wait(Start(test.program, with(File("pipe"))), 60);
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, NamedAs(file.out, File("file"), File("pipe")));
  }
}

// Ctrl+C while a tool waits for the writer of a named pipe ends it at once,
// as SIGINT ends a program, with a line that says what it was reading.
TEST_F(SpectrelTools, CtrlCEndsTheWaitForANamedPipesWriter) {
  ASSERT_EQ(0, mkfifo(File("pipe").c_str(), 0600));
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    const char* name;
  } cases[] = {
      {ORRIN_SPECTREL_HOST, {"--input", File("pipe")}, "spectrel-host"},
      {ORRIN_SPECTREL_HOST, {"--load-chunk", File("pipe")}, "spectrel-host"},
      {ORRIN_SPECTREL_ANALYSE, {"--input", File("pipe")}, "spectrel-analyse"},
      {ORRIN_SKIN_TOOL, {"check", File("pipe")}, "orrin-skin"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.program) + " " + test.arguments[0]);
    const pid_t child = Start(test.program, test.arguments);
    ASSERT_GT(child, 0);
    // Waiting: the program holds the pipe open (it set its handler before)
    // and waits in poll for its writer. (A thread sanitizer's runtime holds a
    // signal that comes between two of the calls it watches until the next
    // one; the signal is sent to the wait itself.)
    const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
    const auto holdsThePipe = [&] {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(descriptors, error))
        if (std::filesystem::read_symlink(entry.path(), error) == File("pipe"))
          return true;
      return false;
    };
    // (Where the system does not tell a process's call, holding the pipe
    // is all that is waited for.)
    const auto waitsInPoll = [&] {
      std::ifstream call("/proc/" + std::to_string(child) + "/syscall");
      std::string line;
      if (!std::getline(call, line) || line.empty())
        return true;
      // A number when it waits in a call, "running" when it runs.
      const long number = std::isdigit(static_cast<unsigned char>(line[0])) ? std::stol(line) : -1;
      return number == SYS_poll || number == SYS_ppoll;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30) * OrrinTest::kSlowdown;
    while (!(holdsThePipe() && waitsInPoll()) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(holdsThePipe());
    EXPECT_TRUE(waitsInPoll());
    kill(child, SIGINT);
    const CRun run = Wait(child, 30);
    EXPECT_EQ(run.signal, SIGINT) << run.status << " " << run.err;
    EXPECT_EQ(run.err, std::string(test.name) + ": interrupted while reading " + File("pipe") + "\n");
  }
}

// Links in a loop are said to be so, in every tool and for every file it
// reads (the plug-in library in the loader's words), and a file whose reading fails is
// refused with the system's words for the failure. A file of /proc, whose
// size says 0, is still read (and refused by the plug-in as a chunk).
TEST_F(SpectrelTools, LinksInALoopAndFilesThatCannotBeReadAreSaidAsSuch) {
  std::filesystem::create_symlink("b", File("a"));
  std::filesystem::create_symlink("a", File("b"));
  const std::string loop = File("a");
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {ORRIN_SPECTREL_HOST,
       {"--input", loop},
       2,
       "spectrel-host: cannot read " + loop + ": its symbolic links loop\n"},
      {ORRIN_SPECTREL_HOST,
       {"--load-chunk", loop},
       2,
       "spectrel-host: cannot read " + loop + ": its symbolic links loop\n"},
      {ORRIN_SPECTREL_HOST,
       {"--compare-chunk", loop},
       2,
       "spectrel-host: cannot read " + loop + ": its symbolic links loop\n"},
      {ORRIN_SPECTREL_HOST,
       {"--plugin", loop},
       2,
       "spectrel-host: cannot load the plug-in: " + loop +
           ": cannot open shared object file: Too many levels of symbolic links\n"},
      {ORRIN_SPECTREL_ANALYSE,
       {"--input", loop},
       2,
       "spectrel-analyse: cannot read " + loop + ": its symbolic links loop\n"},
      {ORRIN_SKIN_TOOL,
       {"check", loop},
       1,
       loop + ": error: " + loop + ": not read, its symbolic links loop\n"},
      {ORRIN_SPECTREL_HOST,
       {"--load-chunk", "/proc/self/mem"},
       2,
       "spectrel-host: cannot read /proc/self/mem: input/output error\n"},
      {ORRIN_SPECTREL_HOST,
       {"--input", "/proc/self/mem"},
       2,
       "spectrel-host: cannot read /proc/self/mem: input/output error\n"},
      {ORRIN_SPECTREL_ANALYSE,
       {"--input", "/proc/self/mem"},
       2,
       "spectrel-analyse: cannot read /proc/self/mem: input/output error\n"},
      {ORRIN_SPECTREL_HOST,
       {"--load-chunk", "/proc/self/cmdline", "--list"},
       3,
       "spectrel-host: the plug-in refuses the chunk in /proc/self/cmdline\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.message);
    const CRun run = Wait(Start(test.program, test.arguments), 60);
    EXPECT_EQ(run.status, test.status) << run.err;
    EXPECT_NE((run.out + run.err).find(test.message), std::string::npos) << run.out << run.err;
  }
}

// --set takes a control's values in the forms --list shows them (numbers
// with their unit or without, labels in any case, another prefix of the
// unit) and refuses anything else, out-of-range values included, naming the
// control and what it takes.
TEST_F(SpectrelTools, SettingsTakeTheListedFormsAndRefuseTheRest) {
  struct SAccepted {
    const char* setting;
    const char* control;
    const char* listed;
  };
  for (const std::vector<SAccepted>& run :
       {std::vector<SAccepted>{{"Precision=8", "Precision", "8"},
                               {"Stereo Mode=Mid-Side", "Stereo Mode", "Mid-Side"},
                               {"Bypass=on", "Bypass", "on"},
                               {"Release=2 s", "Release", "2000 ms"},
                               {"Abs Threshold=-60 dB", "Abs Threshold", "-60 dB"},
                               {"Speed=50 %", "Speed", "50 %"},
                               {"Reset Peak=1", "Reset Peak", "1"}},
        std::vector<SAccepted>{{"Stereo Mode=mono", "Stereo Mode", "Mono"},
                               {"Bypass=1", "Bypass", "on"},
                               {"Release=250ms", "Release", "250 ms"},
                               {"Speed=50", "Speed", "50 %"},
                               {"Precision=10", "Precision", "10"}}}) {
    std::vector<std::string> arguments;
    for (const SAccepted& a : run)
      arguments.insert(arguments.end(), {"--set", a.setting});
    arguments.push_back("--list");
    const CRun listed = Host(arguments);
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const SAccepted& a : run)
      EXPECT_EQ(Listed(listed.out, a.control).first, a.listed) << a.setting << "\n" << listed.out;
  }
  struct SRefused {
    const char* setting;
    const char* message;
  };
  for (const SRefused& r : {SRefused{"Precision=abc", "Precision takes whole numbers from 1 to 10"},
                            SRefused{"Precision=11", "Precision takes whole numbers from 1 to 10"},
                            SRefused{"Precision=5.5", "Precision takes whole numbers from 1 to 10"},
                            SRefused{"Stereo Mode=Side", "Stereo Mode takes Stereo, Mono or Mid-Side"},
                            SRefused{"Stereo Mode=3", "Stereo Mode takes Stereo, Mono or Mid-Side"},
                            SRefused{"Bypass=yes", "Bypass takes Off or On"},
                            SRefused{"Release=9 s", "Release takes 0 to 5000 ms"},
                            SRefused{"Release=2 min", "Release takes 0 to 5000 ms"},
                            SRefused{"Speed=3,5", "Speed takes 0 to 200 %"},
                            SRefused{"Abs Threshold=", "Abs Threshold takes -120 to 0 dB"}}) {
    SCOPED_TRACE(r.setting);
    const CRun run = Host({"--set", r.setting, "--list"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err; // one line
  }
}

// spectrel-analyse reads --set as spectrel-host does: the same forms taken
// (units, other prefixes, labels in any case), the same refused with the same
// message, and the same paragraph of --help on it.
TEST_F(SpectrelTools, BothToolsReadSettingsAlike) {
  const auto analyse = [&](const std::string& setting) {
    return Run(ORRIN_SPECTREL_ANALYSE, {"--tone", "1000", "--seconds", "0.05", "--set", setting, "--csv",
                                        File("settings.csv")});
  };
  for (const char* setting : {"Release=2 s", "Speed=150 %", "Release=250ms", "Stereo Mode=mid-side", "Reset Peak=1",
                              "Precision=8", "Abs Threshold=-60 dB"}) {
    SCOPED_TRACE(setting);
    const CRun analysed = analyse(setting);
    EXPECT_EQ(analysed.status, 0) << analysed.err;
    const CRun hosted = Host({"--set", setting, "--list"});
    EXPECT_EQ(hosted.status, 0) << hosted.err;
  }
  for (const char* setting : {"Precision=11", "Precision=5.5", "Release=9 s", "Release=300 Ms", "Speed=3,5",
                              "Stereo Mode=Side", "Abs Threshold="}) {
    SCOPED_TRACE(setting);
    const CRun analysed = analyse(setting);
    const CRun hosted = Host({"--set", setting, "--list"});
    EXPECT_EQ(analysed.status, 2);
    EXPECT_EQ(hosted.status, 2);
    const std::string prefix = "spectrel-analyse: ";
    ASSERT_EQ(analysed.err.rfind(prefix, 0), 0u) << analysed.err;
    EXPECT_EQ("spectrel-host: " + analysed.err.substr(prefix.size()), hosted.err);
  }
  const CRun analyseHelp = Run(ORRIN_SPECTREL_ANALYSE, {"--help"});
  const CRun hostHelp = Host({"--help"});
  const std::size_t start = analyseHelp.out.find("\n  --set NAME=VALUE");
  ASSERT_NE(start, std::string::npos) << analyseHelp.out;
  const std::size_t end = analyseHelp.out.find("\n  --", start + 1);
  ASSERT_NE(end, std::string::npos) << analyseHelp.out;
  const std::string paragraph = analyseHelp.out.substr(start, end - start);
  EXPECT_NE(paragraph.find("Release=2 s"), std::string::npos) << paragraph;
  EXPECT_NE(hostHelp.out.find(paragraph), std::string::npos) << paragraph << "\n" << hostHelp.out;
}

TEST_F(SpectrelTools, HelpExplainsEveryOptionAndTheExitStatuses) {
  const CRun help = Host({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--plugin", "--type", "--input", "--tone", "--rate", "--block", "--seconds", "--set",
                             "--csv", "--save-chunk", "--load-chunk", "--compare-chunk", "--list", "--help"}) {
    const std::size_t explained = help.out.find("\n  " + std::string(option));
    EXPECT_NE(explained, std::string::npos) << option;
  }
  EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
  const CRun list = Host({"--list"});
  EXPECT_EQ(list.status, 0);
  ASSERT_FALSE(list.out.empty());
  EXPECT_EQ(list.out.back(), '\n');
  EXPECT_EQ(Host({"--bogus", "1"}).status, 2);
  EXPECT_EQ(Host({"--input", File("absent.wav")}).status, 2);
  EXPECT_EQ(Host({"--load-chunk", File("absent.chunk")}).status, 2);
}

TEST_F(SpectrelTools, PeaksLieBetweenTheFirstBinAnd22kHz) {
  for (const std::vector<std::string>& settings :
       {std::vector<std::string>{"--set", "Stereo Mode=2"},
        std::vector<std::string>{"--set", "Peak Reset=60", "--seconds", "6"}}) {
    const CRun run = Host(settings);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<double> peaks = PeakFrequencies(run.out);
    EXPECT_EQ(peaks.size(), 12u);
    for (double peak : peaks) {
      EXPECT_GT(peak, 0.0) << run.out;
      EXPECT_LT(peak, 22000.0) << run.out;
    }
  }
}

TEST_F(SpectrelTools, SettingsHoldFromTheFirstStreamedSample) {
  // In Mono the second channel's curves rest at the floor, peak hold included.
  const CRun run = Host({"--set", "Stereo Mode=1", "--seconds", "0.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  int channel2 = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Spectrum(2)") == std::string::npos)
      continue;
    ++channel2;
    EXPECT_NE(line.find("no data (every bin at the floor, -200.0 dB)"), std::string::npos) << line;
  }
  EXPECT_EQ(channel2, 3);
}

// A curve at the floor in every bin has no peak to report: the summary says it
// has no data (a file shorter than one transform, the second input of a mono
// instance, which reads silence), and gives the others their peaks.
TEST_F(SpectrelTools, TheSummarySaysWhichCurvesHaveNoData) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int frames; // of the input file; 0: the built-in signal
    std::vector<std::string> withoutData;
  };
  const std::vector<std::string> all = {"Instant Spectrum(1)",   "Max Spectrum(1)",    "Average Spectrum(1)",
                                        "Instant Spectrum(2)",   "Max Spectrum(2)",    "Average Spectrum(2)",
                                        "Instant Spectrum(Avg)", "Max Spectrum(Avg))", "Average Spectrum(Avg)",
                                        "Instant Spectrum(Max)", "Max Spectrum(Max)",  "Average Spectrum(Max)"};
  const Case cases[] = {
      {"441 samples, fewer than a transform", {}, 441, all},
      {"a mono instance", {"--type", "mono", "--seconds", "0.2"}, 0,
       {"Instant Spectrum(2)", "Max Spectrum(2)", "Average Spectrum(2)"}},
      {"a stereo instance", {"--seconds", "0.2"}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    if (c.frames > 0) {
      WriteFile(File("short.wav"), Wav(44100, 1, c.frames, false));
      arguments.insert(arguments.end(), {"--input", File("short.wav")});
    }
    const CRun run = Host(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> withoutData;
    int peaks = 0;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find(" no data (every bin at the floor, -200.0 dB)");
      if (at != std::string::npos) {
        withoutData.push_back(line.substr(2, line.find_last_not_of(' ', at) - 1));
      } else if (const std::size_t peak = line.find(" peak "); peak != std::string::npos) {
        ++peaks;
        EXPECT_GT(std::stod(line.substr(line.find("Hz", peak) + 2)), -200.0) << line;
      }
    }
    EXPECT_EQ(withoutData, c.withoutData) << run.out;
    EXPECT_EQ(peaks + int(withoutData.size()), 12) << run.out;
  }
}

// An audio file without a single sample is a bad argument, as an empty file
// is, in both tools and whether its header tells its length or not (a pipe);
// one sample is enough. An input without a byte says so, from a file or a
// pipe (libsndfile would call it a format it does not recognise).
TEST_F(SpectrelTools, AFileWithoutSamplesIsRefused) {
  struct Case {
    const char* name;
    std::string wav;
    bool pipe;
  };
  const Case cases[] = {
      {"a WAV file of 0 samples", Wav(44100, 2, 0, false), false},
      {"the same through a pipe", Wav(44100, 2, 0, false), true},
      {"a WAV of unknown length, and none, through a pipe", Wav(44100, 2, 0, true), true},
      {"an empty file", "", false},
      {"an empty pipe", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(File("none.wav"), c.wav);
    const std::string input = c.pipe ? "-" : File("none.wav");
    const std::string piped = c.pipe ? c.wav : "";
    for (const char* program : {ORRIN_SPECTREL_HOST, ORRIN_SPECTREL_ANALYSE}) {
      if (c.pipe && program != std::string(ORRIN_SPECTREL_HOST))
        continue;
      SCOPED_TRACE(program);
      const CRun run = Run(program, {"--input", input}, piped);
      EXPECT_EQ(run.status, 2);
      EXPECT_TRUE(run.out.empty()) << run.out;
      EXPECT_NE(run.err.find(input + (c.wav.empty() ? " holds no data\n" : " holds no samples\n")),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
  }
  WriteFile(File("one.wav"), Wav(44100, 2, 1, false));
  const CRun one = Host({"--input", File("one.wav")});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find(": 1 samples of"), std::string::npos) << one.out;
  EXPECT_EQ(Run(ORRIN_SPECTREL_ANALYSE, {"--input", File("one.wav")}).status, 0);
}

TEST_F(SpectrelTools, TheAnalyserToolReportsRatesItCannotUse) {
  for (int rate : {1, 3}) {
    SCOPED_TRACE(rate);
    const std::string path = File("rate.wav");
    WriteFile(path, Wav(rate, 1, 64, false));
    const CRun run = Run(ORRIN_SPECTREL_ANALYSE, {"--input", path});
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("2^20 bins"), std::string::npos) << run.err;
  }
  const std::string path = File("tone.wav");
  WriteFile(path, Wav(44100, 1, 4410, false));
  const CRun run = Run(ORRIN_SPECTREL_ANALYSE, {"--input", path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("frequency,", 0), 0u);
  EXPECT_EQ(Run(ORRIN_SPECTREL_ANALYSE, {"--input", File("absent.wav")}).status, 2);
}

// A 1 kHz tone too loud for the analyser's float powers saturates at the
// level of the largest float (385.3 dB) in every curve, its own bin
// included: never silence. The bins around it saturate with it (at 4e25 and
// 4e30 nearly all of them); the summary names the middle of the run of
// saturated bins, which is the tone while the run is narrow.
TEST_F(SpectrelTools, TonesBeyondTheFloatRangeSaturateAtTheirFrequency) {
  const struct {
    double amplitude;
    bool located; // the summary's peak lies within half a bin of the tone
  } cases[] = {{4e20, true}, {4e25, false}, {4e30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amplitude);
    WriteFile(File("loud.wav"), FloatWav(44100, 44100, c.amplitude));
    const CRun run = Host({"--input", File("loud.wav"), "--csv", File("loud.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    int peaks = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.find("no data"), std::string::npos) << line;
      // "  <curve> peak <hertz> Hz <level> dB"
      const std::size_t at = line.find(" peak "), unit = line.find(" Hz ");
      if (at == std::string::npos || unit == std::string::npos)
        continue;
      const auto number = [&line](std::size_t from, double& value) {
        from = line.find_first_not_of(' ', from);
        return std::from_chars(line.data() + from, line.data() + line.size(), value).ec == std::errc();
      };
      double hertz = 0, decibels = 0;
      ASSERT_TRUE(number(at + 6, hertz) && number(unit + 4, decibels)) << line;
      ++peaks;
      if (c.located) {
        EXPECT_NEAR(hertz, 1000.0, 44100.0 / 512 / 2) << line;
      }
      EXPECT_NEAR(decibels, 385.3, 0.05) << line;
    }
    EXPECT_EQ(peaks, 12) << run.out;
    // The row of the bin nearest the tone (12, at 1033.6 Hz): every curve at
    // the largest float's level.
    std::ifstream csv(File("loud.csv"));
    std::string row;
    for (int i = 0; i <= 13 && std::getline(csv, row); ++i) {
    }
    ASSERT_EQ(row.rfind("1033.59375,", 0), 0u) << row;
    std::size_t comma = row.find(',');
    for (int curve = 0; curve < 12; ++curve, comma = row.find(',', comma + 1)) {
      double level = 0;
      ASSERT_NE(comma, std::string::npos) << row;
      ASSERT_EQ(std::from_chars(row.data() + comma + 1, row.data() + row.size(), level).ec, std::errc()) << row;
      EXPECT_NEAR(level, 385.3, 0.05) << "curve " << curve << ": " << row;
    }
  }
}

// A file plays at its own rate only when --rate would take it: above the
// highest rate of --rate it is refused in one line that says why (with --rate
// it plays at that rate).
TEST_F(SpectrelTools, FilesAboveTheHighestRateOfRateAreRefused) {
  struct Case {
    const char* tool;
    int rate;
    int status;
    const char* highest;
  };
  const Case cases[] = {
      {ORRIN_SPECTREL_HOST, 768000, 0, ""},           {ORRIN_SPECTREL_HOST, 768001, 2, "768000 Hz"},
      {ORRIN_SPECTREL_HOST, 2147483647, 2, "768000 Hz"}, {ORRIN_SPECTREL_ANALYSE, 1000000, 0, ""},
      {ORRIN_SPECTREL_ANALYSE, 1000001, 2, "1000000 Hz"}, {ORRIN_SPECTREL_ANALYSE, 2147483647, 2, "1000000 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool << " at " << c.rate << " Hz");
    const std::string path = File("fast.wav");
    WriteFile(path, Wav(c.rate, 1, 4410, false));
    const CRun run = Run(c.tool, {"--input", path, "--csv", File("fast.csv")});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0)
      continue;
    EXPECT_NE(run.err.find(path + " has a sample rate of " + std::to_string(c.rate) + " Hz"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(c.highest), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1); // one line
  }
  // With --rate, the file's own rate is not used.
  WriteFile(File("fast.wav"), Wav(2147483647, 1, 4410, false));
  EXPECT_EQ(Host({"--input", File("fast.wav"), "--rate", "48000"}).status, 0);
}

// The level scale the user manual states is the one the analyser reads (a
// sine 6 dB below its level in dBFS at a band's centre, a 1 kHz tone between
// two bands at Precision 5 and 44.1 kHz at -6.9 and -18.9 dB), and so are the
// defaults of the MIDI mappings it states.
TEST_F(SpectrelTools, TheLevelsAndMIDIDefaultsTheManualStatesAreThePlugInsOwn) {
  const struct {
    const char* tone;
    const char* amplitude;
    double level;
  } cases[] = {
      {"1033.59375", "1", -6.04}, // 12 x 44100 / 512: a band's centre
      {"1033.59375", "0.251189", -18.04},
      {"1000", "1", -6.89},
      {"1000", "0.251189", -18.89},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tone) + " Hz at " + c.amplitude);
    const CRun run = Run(ORRIN_SPECTREL_ANALYSE, {"--tone", c.tone, "--amplitude", c.amplitude, "--csv", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The strongest bin of the first curve (the left channel's instant
    // spectrum).
    std::istringstream rows(run.out);
    std::string row;
    std::getline(rows, row);
    double strongest = -1000.0;
    while (std::getline(rows, row)) {
      const std::size_t first = row.find(',');
      strongest = std::max(strongest, std::stod(row.substr(first + 1, row.find(',', first + 1) - first - 1)));
    }
    EXPECT_NEAR(strongest, c.level, 0.05);
  }
  // The manual's text, its lines joined.
  std::string manual;
  std::istringstream lines(ReadFile(OrrinTest::GetTestDataFolder() + "/../../docs/manual.md"));
  for (std::string line; std::getline(lines, line);)
    manual += line.substr(line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                            : line.find_first_not_of(' ')) + " ";
  ASSERT_FALSE(manual.empty());
  for (const char* said : {"a full-scale sine reads about -6 dB", "-6.9 dB at full scale", "-18.9 dB at -12 dBFS",
                           // The MIDI input mappings' defaults (DefaultSettingsTest holds them).
                           "on channel 0 (any channel) with controller numbers 0, 1, 2"})
    EXPECT_NE(manual.find(said), std::string::npos) << said;
  EXPECT_EQ(manual.find("A level of 0 dB is a sine"), std::string::npos);
}

// The topmost point of the factory skin's three spectra of the mean (instant,
// peak-hold and average) in its picture, as a frequency and a level: the
// graph spans 10 Hz to 22 kHz over x 64 to 817 and 0 to -120 dB over y 50 to
// 429 (only its inside is searched: the skin's lamps and tabs are lit in the
// same colours).
struct SPoint {
  bool found = false;
  double frequency = 0.0;
  double level = 0.0;
};

SPoint TopmostSpectrumPoint(const OrrinTest::SPicture& picture) {
  const std::uint32_t colours[] = {0x58c4f5, 0xf0b44c, 0x6fd08c};
  const auto isCurve = [&](std::uint32_t pixel) {
    for (std::uint32_t colour : colours) {
      int distance = 0;
      for (int shift : {0, 8, 16})
        distance = std::max(distance, std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)));
      if (distance <= 40)
        return true;
    }
    return false;
  };
  for (int y = 51; y < std::min(429, picture.height); ++y)
    for (int x = 65; x < std::min(817, picture.width); ++x)
      if (isCurve(picture.At(x, y)))
        return SPoint{true, 10.0 * std::pow(2200.0, (x - 64) / 753.0), -120.0 * (y - 50) / 379.0};
  return SPoint();
}

// The editor drawn after streaming: a copy of the plug-in whose factory skin
// is a skin of the test's; a copy without skins, or whose skin fails to
// load, has nothing to show.
TEST_F(SpectrelTools, TheEditorIsDrawnIntoAPNGAfterStreaming) {
  setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
  const std::string plugin = File("libspectrel.so");
  std::filesystem::copy_file(ORRIN_SPECTREL_PLUGIN, plugin);
  const CRun bare = Host({"--plugin", plugin, "--seconds", "0.05", "--editor-png", File("bare.png")});
  EXPECT_EQ(bare.status, 1);
  EXPECT_NE(bare.err.find("editor shows nothing"), std::string::npos) << bare.err;
  EXPECT_FALSE(std::filesystem::exists(File("bare.png")));

  // A skin that is read but whose parse fails (as one does without the
  // memory for it) leaves the editor's window blank: nothing is written.
  std::filesystem::create_directories(File("libspectrel data/Skins"));
  WriteFile(File("libspectrel data/Skins/default.xml"), R"(<SKIN name="Test"><PARAM_TEXT param_id="none"/></SKIN>)");
  const CRun failed = Host({"--plugin", plugin, "--seconds", "0.05", "--editor-png", File("failed.png")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("editor shows nothing"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("plug-in: the editor shows no skin: Could not load factory default skin."),
            std::string::npos)
      << failed.err;
  EXPECT_FALSE(std::filesystem::exists(File("failed.png")));

  WriteFile(File("libspectrel data/Skins/default.xml"), R"(<SKIN name="Test"><MODEL/></SKIN>)");
  const CRun run = Host({"--plugin", plugin, "--seconds", "0.05", "--editor-png", File("editor.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string png = ReadFile(File("editor.png"));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The size in the header: a skin without a size is 20 x 20.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x14\0\0\0\x14", 8));
  // The global settings now name the skin shown.
  EXPECT_TRUE(std::filesystem::exists(File("config/Halvard Audio/libspectrel/global.pref")));
}

// A file the plug-in ships that is there but does not load (its model files,
// its factory presets) leaves the instance without a part, which would run
// and save its state without it: the instance is refused, and the plug-in's
// line says which file and why.
TEST_F(SpectrelTools, AnInstanceLackingAPartItShipsIsRefusedWithTheReason) {
  setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
  const struct {
    const char* file;
    const char* content;
    const char* said;
  } cases[] = {
      {"Model/model.model", "<MODEL><PARAM id=", "the model file "},
      {"Model/shared.model", "<MODEL id='S'><PARAM_LINK from='x'/></MODEL>", "the model file "},
      {"Presets/factory.presets", "<Presets><Preset0>", "the factory presets file "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string folder = File(std::string("plugin-") + std::to_string(&c - cases));
    std::filesystem::create_directories(folder + "/libspectrel data/Model");
    std::filesystem::create_directories(folder + "/libspectrel data/Presets");
    std::filesystem::copy_file(ORRIN_SPECTREL_PLUGIN, folder + "/libspectrel.so");
    const std::string broken = folder + "/libspectrel data/" + c.file;
    WriteFile(broken, c.content);
    const CRun run = Host({"--plugin", folder + "/libspectrel.so", "--seconds", "0.05"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("plug-in: cannot create an instance: ") + c.said + broken), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("spectrel-host: the plug-in cannot create an instance (error -8: "), std::string::npos)
        << run.err;
    // Whole again, it runs.
    std::filesystem::remove(broken);
    EXPECT_EQ(Host({"--plugin", folder + "/libspectrel.so", "--seconds", "0.05"}).status, 0);
  }
}

// The built plug-in's factory skin shows the spectra of what was streamed:
// the topmost point of the three spectra it shows (the mean's) is the tone's
// peak, 1 kHz at about -19 dB.
TEST_F(SpectrelTools, TheFactorySkinShowsTheSpectraOfTheStreamedSignal) {
  setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
  const CRun run = Host({"--seconds", "1", "--editor-png", File("editor.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  OrrinTest::SPicture picture;
  ASSERT_TRUE(OrrinTest::LoadPng(File("editor.png"), picture));
  ASSERT_EQ(picture.width, 960);
  ASSERT_EQ(picture.height, 560);
  const SPoint top = TopmostSpectrumPoint(picture);
  ASSERT_TRUE(top.found) << "no spectrum drawn";
  EXPECT_NEAR(top.frequency, 1000.0, 100.0);
  EXPECT_NEAR(top.level, -19.0, 5.0);
}

// --- The live editor ---------------------------------------------------------

// Without a display the live editor says so in one line, before anything
// streams; a window id that is no number is a bad argument too.
TEST_F(SpectrelTools, TheLiveEditorWithoutADisplayIsOneLineAndStatus2) {
  const std::string noDisplay;
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--editor"}, "spectrel-host: cannot show the editor: no X display (DISPLAY is not set)\n"},
      {{"--parent", "0x400002"}, "spectrel-host: cannot show the editor: no X display (DISPLAY is not set)\n"},
      {{"--parent", "0"}, "spectrel-host: --parent needs an X window id (decimal or 0x...), not \"0\"\n"},
      {{"--parent", "window"}, "spectrel-host: --parent needs an X window id (decimal or 0x...), not \"window\"\n"},
  };
  for (const auto& c : cases) {
    const CRun run = Wait(Start(ORRIN_SPECTREL_HOST, c.arguments, "", 0, &noDisplay), 60);
    EXPECT_EQ(run.status, 2) << c.arguments.back();
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
  }
}

// The pixels where a channel differs by more than the tolerance (all of them
// for pictures of different sizes).
int DifferingPixels(const OrrinTest::SPicture& a, const OrrinTest::SPicture& b, int tolerance) {
  if (a.width != b.width || a.height != b.height)
    return std::max(a.width * a.height, b.width * b.height);
  int differing = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {0, 8, 16})
      if (std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF)) > tolerance) {
        ++differing;
        break;
      }
  return differing;
}

// What the live editor shows matches the editor's offscreen picture but for
// where the spectra of the two runs part (the live run's noise and timing are
// its own): the grid, the labels and the tone's peak are the same.
constexpr int kChannelTolerance = 48;
constexpr double kDifferingShare = 0.03;

using Orrin::Platform::Testing::ClickXWindow;
using Orrin::Platform::Testing::CXvfbServer;
using Orrin::Platform::Testing::GrabXWindow;
using Orrin::Platform::Testing::GetXChildren;
using Orrin::Platform::Testing::ReadXProperty;
using Orrin::Platform::Testing::TypeXKeys;

// The host on an X server of the test's own, and a connection to the server
// for looking at what it shows.
class SpectrelLiveEditor : public SpectrelTools {
protected:
  void SetUp() override {
    if (!CXvfbServer::IsInstalled())
      GTEST_SKIP() << "Xvfb is not installed";
    m_server = std::make_unique<CXvfbServer>();
    ASSERT_FALSE(m_server->Display().empty()) << "Xvfb did not start";
    m_display = XOpenDisplay(m_server->Display().c_str());
    ASSERT_NE(m_display, nullptr);
    // Windows come and go while the test looks at them: an error about one
    // that went is no failure (Xlib's default handler would end the test).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
  }

  void TearDown() override {
    if (m_display)
      XCloseDisplay(m_display);
  }

  pid_t StartHost(const std::vector<std::string>& arguments) {
    const std::string display = m_server->Display();
    return Start(ORRIN_SPECTREL_HOST, arguments, "", 0, &display);
  }

  // Waits until the condition holds (60 s at most: the host under the
  // sanitizers loads slowly).
  static bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  std::vector<Window> Children(Window window) { return GetXChildren(m_display, window); }

  // The viewable child of `parent` whose WM_CLASS instance name is
  // `instance`; 0 when none.
  Window FindShown(Window parent, const std::string& instance) {
    for (Window window : Children(parent)) {
      XClassHint hint{};
      if (!XGetClassHint(m_display, window, &hint))
        continue;
      const bool named = hint.res_name && instance == hint.res_name;
      XFree(hint.res_name);
      XFree(hint.res_class);
      XWindowAttributes attributes;
      if (named && XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable)
        return window;
    }
    return 0;
  }

  // What the editor's X window shows once the spectra have had a second of
  // streaming: the tone's peak on top, and the picture within the tolerance
  // of the offscreen one (test failures when it never gets there).
  OrrinTest::SPicture WaitForTheSpectra(Window editor, const OrrinTest::SPicture& expected) {
    const auto shownAt = std::chrono::steady_clock::now();
    const int allowed = int(kDifferingShare * expected.width * expected.height);
    OrrinTest::SPicture shown;
    const bool settled = WaitFor([&] {
      if (std::chrono::steady_clock::now() - shownAt < std::chrono::seconds(1))
        return false;
      shown = Grab(editor);
      const SPoint top = TopmostSpectrumPoint(shown);
      return top.found && std::abs(top.frequency - 1000.0) <= 100.0 && std::abs(top.level + 19.0) <= 5.0 &&
             DifferingPixels(shown, expected, kChannelTolerance) <= allowed;
    });
    const SPoint top = TopmostSpectrumPoint(shown);
    EXPECT_TRUE(settled) << DifferingPixels(shown, expected, kChannelTolerance) << " pixels differ, " << allowed
                         << " may; top of the spectra " << top.frequency << " Hz, " << top.level << " dB";
    return shown;
  }

  // Clicks and keys through the server, as a user gives them.
  void Click(Window window, int x, int y) { ClickXWindow(m_display, window, x, y); }
  void Keys(std::initializer_list<KeySym> keys) { TypeXKeys(m_display, keys); }

  // A viewable window of the plug-in's own on the screen (not inside the
  // host's): a menu, or a dialog whose title starts with `title`.
  Window FindPluginWindow(const std::string& title = "") {
    for (Window window : Children(DefaultRootWindow(m_display))) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
        continue;
      XClassHint hint{};
      if (!XGetClassHint(m_display, window, &hint))
        continue;
      const bool plugin = hint.res_name && std::string(hint.res_name) == "orrin-plugin";
      XFree(hint.res_name);
      XFree(hint.res_class);
      if (plugin && (title.empty() ? bool(attributes.override_redirect)
                                   : ReadXProperty(m_display, window, "_NET_WM_NAME").rfind(title, 0) == 0))
        return window;
    }
    return 0;
  }

  // Starts the host's editor in a window of its own; the host's window and
  // the editor in it (test failures when they do not show).
  pid_t StartEditor(std::vector<std::string> arguments, Window& window, Window& editor) {
    arguments.insert(arguments.begin(), "--editor");
    const pid_t host = StartHost(arguments);
    const Window root = DefaultRootWindow(m_display);
    window = editor = 0;
    EXPECT_TRUE(WaitFor([&] { return (window = FindShown(root, "spectrel-host")) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return window && (editor = FindShown(window, "orrin-plugin")) != 0; }));
    return host;
  }

  // Starts the host's editor as StartEditor does, saving the state into
  // `chunk` at the end (a file of the test's; removed first).
  pid_t StartEditorSavingState(const std::string& chunk, Window& window, Window& editor) {
    std::filesystem::remove(chunk);
    return StartEditor({"--save-chunk", chunk}, window, editor);
  }

  // Opens the factory skin's Precision list (a drop-down menu in the panel
  // beside the spectra, at 898, 103 of the 960 x 560 editor); its menu window.
  Window OpenPrecisionList(Window editor) {
    Click(editor, 898, 103);
    Window menu = 0;
    EXPECT_TRUE(WaitFor([&] { return (menu = FindPluginWindow()) != 0; }));
    return menu;
  }

  // Chooses an item of the editor's menu (the button at 30, 452 of the
  // editor) by the keyboard: the item `fromLast` items up from the end
  // (About, the last, is 1; Global Settings 6; Save Preset 8).
  bool ChooseMenuItem(Window editor, int fromLast) {
    Click(editor, 30, 452);
    if (!WaitFor([&] { return FindPluginWindow() != 0; }))
      return false;
    for (int i = 0; i < fromLast; ++i)
      Keys({XK_Up});
    Keys({XK_Return});
    return true;
  }

  // Opens the editor's About box through its menu.
  Window OpenAboutBox(Window editor) {
    if (!ChooseMenuItem(editor, 1))
      return 0;
    Window box = 0;
    EXPECT_TRUE(WaitFor([&] { return (box = FindPluginWindow("About ")) != 0; }));
    return box;
  }

  // Asks the window manager's way to close a window (WM_DELETE_WINDOW).
  void AskToClose(Window window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &close);
    XFlush(m_display);
  }

  // The X window's pixels as a picture (opaque).
  OrrinTest::SPicture Grab(Window window) {
    OrrinTest::SPicture picture;
    picture.pixels = GrabXWindow(m_display, window, picture.width, picture.height);
    for (std::uint32_t& pixel : picture.pixels)
      pixel |= 0xFF000000u;
    return picture;
  }

  std::unique_ptr<CXvfbServer> m_server;
  Display* m_display = nullptr;
};


// The host's window: titled with the product's name and the input, of the
// skin's size and fixed, showing the skin's pixels; the window manager's close
// request ends the run, which then prints its summary.
TEST_F(SpectrelLiveEditor, TheEditorIsShownInAWindowOfTheSkinsSizeUntilTheWindowIsClosed) {
  const CRun offscreen = Host({"--seconds", "1", "--editor-png", File("offscreen.png")});
  ASSERT_EQ(offscreen.status, 0) << offscreen.err;
  OrrinTest::SPicture expected;
  ASSERT_TRUE(OrrinTest::LoadPng(File("offscreen.png"), expected));

  const pid_t host = StartHost({"--editor"});
  ASSERT_GT(host, 0);
  const Window root = DefaultRootWindow(m_display);
  Window window = 0;
  ASSERT_TRUE(WaitFor([&] { return (window = FindShown(root, "spectrel-host")) != 0; })) << Wait(host, 1).err;

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(m_display, window, &attributes));
  EXPECT_EQ(attributes.width, expected.width);
  EXPECT_EQ(attributes.height, expected.height);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(m_display, window, &hints, &supplied));
  EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, expected.width);
  EXPECT_EQ(hints.max_width, expected.width);
  EXPECT_EQ(hints.min_height, expected.height);
  EXPECT_EQ(hints.max_height, expected.height);
  const std::string product = offscreen.out.substr(0, offscreen.out.find(" (stereo)"));
  EXPECT_EQ(ReadXProperty(m_display, window, "_NET_WM_NAME"), product + " - a 1000 Hz tone and pink noise");

  // The editor is the plug-in's window inside the host's.
  Window editor = 0;
  ASSERT_TRUE(WaitFor([&] { return (editor = FindShown(window, "orrin-plugin")) != 0; }));
  const OrrinTest::SPicture shown = WaitForTheSpectra(editor, expected);
  // Kept for people and CI: what the live editor showed.
  const std::filesystem::path artefact = std::filesystem::path(ORRIN_TEST_ARTEFACTS) / "live-editor.png";
  std::filesystem::create_directories(artefact.parent_path());
  EXPECT_TRUE(OrrinTest::SavePng(artefact.string(), shown));
  OrrinTest::SaveToLook("live-editor", shown);

  AskToClose(window);
  const CRun run = Wait(host, 60);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(product + " (stereo) at 44100 Hz: "), std::string::npos) << run.out;
  EXPECT_EQ(PeakFrequencies(run.out).size(), PeakFrequencies(offscreen.out).size());
  EXPECT_TRUE(WaitFor([&] { return FindShown(root, "spectrel-host") == 0; }));
}

// A change of Precision in the editor: the summary and the CSV read the bins
// the curves have at the end (4096-point transforms at Precision 8), not
// those of the Precision the run began with.
TEST_F(SpectrelLiveEditor, APrecisionChosenInTheEditorIsThatOfTheSummaryAndTheCsv) {
  Window window = 0, editor = 0;
  const pid_t host = StartEditor({"--csv", File("curves.csv")}, window, editor);
  ASSERT_GT(host, 0);
  ASSERT_NE(editor, 0u) << Wait(host, 1).err;
  ASSERT_NE(OpenPrecisionList(editor), 0u);
  // The items are 1 to 10: the eighth, two above the last. Up reaches the
  // last from none as from the first, on which the pointer rests when the
  // list opens over the button (at the right edge of a narrow screen it opens
  // to the button's left).
  Keys({XK_Up, XK_Up, XK_Up, XK_Return});
  EXPECT_TRUE(WaitFor([&] { return FindPluginWindow() == 0; }));
  // Time for the spectra of the new size (4096 samples each).
  std::this_thread::sleep_for(std::chrono::seconds(2));
  kill(host, SIGINT);
  const CRun run = Wait(host, 60);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(", Precision 8,"), std::string::npos) << run.out;

  const double width = 44100.0 / 4096.0;
  std::istringstream rows(ReadFile(File("curves.csv")));
  std::string row;
  std::getline(rows, row);
  int k = 0;
  for (; std::getline(rows, row); ++k) {
    if (k < 3) {
      EXPECT_DOUBLE_EQ(std::stod(row.substr(0, row.find(','))), k * width) << row;
    }
  }
  EXPECT_EQ(k, Orrin::Audio::DSP::Algorithm::GetAnalysisBinsCount(4096, 44100));
  // The tone's peak, as narrow as 10.8 Hz bins show it.
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.find("Instant Spectrum") != std::string::npos) {
      const std::size_t at = line.find(" peak ");
      ASSERT_NE(at, std::string::npos) << line;
      std::istringstream values(line.substr(at + 6));
      double frequency = 0.0, level = 0.0;
      std::string hertz;
      values >> frequency >> hertz >> level;
      EXPECT_NEAR(frequency, 1000.0, width / 2) << line;
      EXPECT_NEAR(level, -18.5, 2.0) << line;
    }
}

// Ctrl+C, SIGTERM and the end of --seconds end the run while the editor shows
// a menu or its About box (which waits for the user): the menu or box goes,
// the summary is printed and the state saved.
TEST_F(SpectrelLiveEditor, ARunEndsWhileTheEditorWaitsInAMenuOrADialog) {
  enum class EOpen { kMenu, kAboutBox };
  const struct {
    EOpen open;
    int signal; // 0: --seconds
  } cases[] = {{EOpen::kMenu, SIGINT}, {EOpen::kAboutBox, SIGTERM}, {EOpen::kAboutBox, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.open == EOpen::kMenu ? "menu" : "About box") + ", signal " + std::to_string(c.signal));
    const std::string chunk = File("state" + std::to_string(c.signal) + ".chunk");
    std::vector<std::string> arguments = {"--save-chunk", chunk};
    if (!c.signal)
      arguments.insert(arguments.end(), {"--seconds", "8"});
    Window window = 0, editor = 0;
    const pid_t host = StartEditor(arguments, window, editor);
    ASSERT_GT(host, 0);
    ASSERT_NE(editor, 0u) << Wait(host, 1).err;
    if (c.open == EOpen::kMenu) {
      ASSERT_NE(OpenPrecisionList(editor), 0u);
    } else {
      const Window box = OpenAboutBox(editor);
      ASSERT_NE(box, 0u);
      // The box shows its text and its button (dark on light).
      const OrrinTest::SPicture picture = Grab(box);
      const auto dark = std::count_if(picture.pixels.begin(), picture.pixels.end(),
                                      [](std::uint32_t pixel) { return (pixel & 0xFF) < 0x60; });
      EXPECT_GT(dark, 200) << "the About box shows nothing";
      OrrinTest::SaveToLook("live-editor-about", picture);
    }
    // Still running: the run is not over yet.
    int status = 0;
    ASSERT_EQ(waitpid(host, &status, WNOHANG), 0);
    if (c.signal)
      kill(host, c.signal);
    const CRun run = Wait(host, 60);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SummaryCurves(run.out), 12) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(ChunkText(chunk).find("<GUI>"), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return FindShown(DefaultRootWindow(m_display), "spectrel-host") == 0; }));
  }
}

// Closing the host's window ends the run while the editor waits in its
// settings dialog (a modal loop) or in the desktop's file chooser: what is
// open goes, the summary is printed and the state saved.
TEST_F(SpectrelLiveEditor, ClosingTheWindowEndsTheRunWhileTheEditorWaitsInADialog) {
  for (const bool chooser : {false, true}) {
    SCOPED_TRACE(chooser ? "the file chooser" : "the settings");
    // A chooser that outlasts the test's wait unless it is ended.
    OrrinTest::CFakeChoosers fake{"zenity"};
    fake.Behave("exec sleep 120");
    const std::string chunk = File("state.chunk");
    Window window = 0, editor = 0;
    const pid_t host = StartEditorSavingState(chunk, window, editor);
    ASSERT_GT(host, 0);
    ASSERT_NE(editor, 0u) << Wait(host, 1).err;
    // Save Preset, or Global Settings.
    ASSERT_TRUE(ChooseMenuItem(editor, chooser ? 8 : 6));
    if (chooser) {
      ASSERT_TRUE(WaitFor([&] { return fake.HasStarted(); }));
    } else {
      // The dialog's title is the product's name and "Global Settings".
      const std::string ending = "Global Settings";
      ASSERT_TRUE(WaitFor([&] {
        for (Window shown : Children(DefaultRootWindow(m_display))) {
          const std::string title = ReadXProperty(m_display, shown, "_NET_WM_NAME");
          if (title.size() > ending.size() && title.compare(title.size() - ending.size(), ending.size(), ending) == 0)
            return true;
        }
        return false;
      }));
    }
    AskToClose(window);
    const CRun run = Wait(host, 60);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PeakFrequencies(run.out).size(), 12u) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(ChunkText(chunk).find("<GUI>"), std::string::npos);
    if (chooser) {
      EXPECT_NE(kill(fake.LastPid(), 0), 0);
    }
  }
}

// The run ends as if the window was closed (summary, --save-chunk), with one
// line saying why, when the X connection goes (the server ends, or another
// client kills the host's) or another program destroys the editor's window;
// also while the editor shows a menu (the editor's own connection lives on).
TEST_F(SpectrelLiveEditor, LosingTheDisplayOrTheWindowEndsTheRunWithItsSummary) {
  enum class EEnd { kServerEnds, kHostKilled, kWindowDestroyed, kEditorKilled };
  const struct {
    EEnd end;
    bool menu;
    const char* why;
  } cases[] = {
      {EEnd::kServerEnds, false, "the connection to the X display \"%s\" was lost"},
      {EEnd::kHostKilled, false, "the connection to the X display \"%s\" was lost"},
      {EEnd::kWindowDestroyed, false, "another program destroyed the editor's window"},
      {EEnd::kEditorKilled, false, "another program destroyed the editor's window"},
      {EEnd::kHostKilled, true, "the connection to the X display \"%s\" was lost"},
      {EEnd::kWindowDestroyed, true, "another program destroyed the editor's window"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.why) + (c.menu ? ", with a menu open" : ""));
    if (!m_display) {
      m_server = std::make_unique<CXvfbServer>();
      m_display = XOpenDisplay(m_server->Display().c_str());
      ASSERT_NE(m_display, nullptr);
    }
    const std::string chunk = File("state.chunk");
    Window window = 0, editor = 0;
    const pid_t host = StartEditorSavingState(chunk, window, editor);
    ASSERT_GT(host, 0);
    ASSERT_NE(editor, 0u) << Wait(host, 1).err;
    if (c.menu) {
      ASSERT_NE(OpenPrecisionList(editor), 0u);
    }
    switch (c.end) {
    case EEnd::kServerEnds:
      // Our own connection first: it would end the test.
      XCloseDisplay(m_display);
      m_display = nullptr;
      m_server->Stop();
      break;
    case EEnd::kHostKilled: XKillClient(m_display, window); break;
    case EEnd::kWindowDestroyed: XDestroyWindow(m_display, window); break;
    case EEnd::kEditorKilled: XKillClient(m_display, editor); break;
    }
    if (m_display)
      XSync(m_display, False);
    const CRun run = Wait(host, 60);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SummaryCurves(run.out), 12) << run.out;
    char why[256];
    std::snprintf(why, sizeof(why), c.why, m_server->Display().c_str());
    EXPECT_EQ(run.err, "spectrel-host: " + std::string(why) + ": the run ends\n");
    EXPECT_NE(ChunkText(chunk).find("<GUI>"), std::string::npos);
  }
}

// --parent: the editor inside a window of another program, shown there until
// Ctrl+C, after which the run ends as any run does (summary, --save-chunk); it
// leaves the window as it was.
TEST_F(SpectrelLiveEditor, TheEditorIsShownInsideTheParentWindowUntilCtrlC) {
  const CRun offscreen = Host({"--seconds", "1", "--editor-png", File("offscreen.png")});
  ASSERT_EQ(offscreen.status, 0) << offscreen.err;
  OrrinTest::SPicture expected;
  ASSERT_TRUE(OrrinTest::LoadPng(File("offscreen.png"), expected));

  const Window parent = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1000, 600, 0, 0,
                                            0x203040);
  XMapWindow(m_display, parent);
  XSync(m_display, False);
  const pid_t host =
      StartHost({"--parent", std::to_string(parent), "--seconds", "120", "--save-chunk", File("state.chunk")});
  ASSERT_GT(host, 0);
  Window editor = 0;
  ASSERT_TRUE(WaitFor([&] { return (editor = FindShown(parent, "orrin-plugin")) != 0; })) << Wait(host, 1).err;
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(m_display, editor, &attributes));
  EXPECT_EQ(attributes.x, 0);
  EXPECT_EQ(attributes.y, 0);
  const OrrinTest::SPicture shown = WaitForTheSpectra(editor, expected);

  kill(host, SIGINT);
  const CRun run = Wait(host, 60);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PeakFrequencies(run.out).size(), PeakFrequencies(offscreen.out).size());
  // The state is saved at the end as after any run.
  EXPECT_NE(ChunkText(File("state.chunk")).find("<GUI>"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return Children(parent).empty(); }));
  XDestroyWindow(m_display, parent);
}

// --parent: the run ends when the window around the editor goes (and at once
// for a window that does not exist).
TEST_F(SpectrelLiveEditor, TheRunEndsWhenTheParentWindowIsDestroyed) {
  const Window parent = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1000, 600, 0, 0, 0);
  XMapWindow(m_display, parent);
  XSync(m_display, False);
  const pid_t host = StartHost({"--parent", std::to_string(parent), "--save-chunk", File("state.chunk")});
  ASSERT_GT(host, 0);
  ASSERT_TRUE(WaitFor([&] { return FindShown(parent, "orrin-plugin") != 0; })) << Wait(host, 1).err;
  XDestroyWindow(m_display, parent);
  XSync(m_display, False);
  const CRun run = Wait(host, 60);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SummaryCurves(run.out), 12) << run.out;
  char id[32];
  std::snprintf(id, sizeof(id), "0x%lx", parent);
  EXPECT_EQ(run.err, "spectrel-host: the window " + std::string(id) +
                         " that held the editor (or the editor in it) was destroyed: the run ends\n");
  EXPECT_NE(ChunkText(File("state.chunk")).find("<GUI>"), std::string::npos);

  const CRun missing = Wait(StartHost({"--parent", std::string(id)}), 60);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "spectrel-host: cannot show the editor: there is no X window " + std::string(id) + "\n");
  EXPECT_EQ(missing.out, "");
}
