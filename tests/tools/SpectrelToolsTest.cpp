// The command-line tools run as a user runs them: the built programs on
// fixture files, their output and exit status read back.
#include "core/TextEncoding.h"
#include "plugin/rtas/PluginCodes.h"

#include "support/TempDir.h"
#include "support/TestData.h"
#include "pictures/Pictures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

namespace SDK = Orrin::Platform::SDK;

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

// A 16-bit WAV file of a 1 kHz tone; with `streaming`, both sizes in its header
// are 0xFFFFFFFF, as programs writing to a pipe leave them.
std::string Wav(int rate, int channels, int frames, bool streaming) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const auto sample = std::int16_t(8000 * std::sin(2 * M_PI * 1000.0 * i / rate));
    for (int c = 0; c < channels; ++c)
      data.append(reinterpret_cast<const char*>(&sample), 2);
  }
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t dataSize = streaming ? 0xFFFFFFFFu : std::uint32_t(data.size());
  const std::uint32_t riffSize = streaming ? 0xFFFFFFFFu : std::uint32_t(36 + data.size());
  return "RIFF" + u32(riffSize) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(std::uint16_t(channels)) +
         u32(std::uint32_t(rate)) + u32(std::uint32_t(rate * channels * 2)) + u16(std::uint16_t(channels * 2)) +
         u16(16) + "data" + u32(dataSize) + data;
}

struct CRun {
  int status = -1;     // the exit status; -1 when the program did not exit (a crash)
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
    const std::string outPath = m_dir.File("stdout"), errPath = m_dir.File("stderr");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
      return CRun();
    const pid_t child = fork();
    if (child == 0) {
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
    int status = 0;
    waitpid(child, &status, 0);
    CRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    EXPECT_NE(line.find("-200.0 dB"), std::string::npos) << line;
  }
  EXPECT_EQ(channel2, 3);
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

// The editor drawn after streaming: a copy of the plug-in whose factory skin
// is a skin of the test's; a copy without skins has nothing to show.
TEST_F(SpectrelTools, TheEditorIsDrawnIntoAPNGAfterStreaming) {
  setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
  const std::string plugin = File("libspectrel.so");
  std::filesystem::copy_file(ORRIN_SPECTREL_PLUGIN, plugin);
  const CRun bare = Host({"--plugin", plugin, "--seconds", "0.05", "--editor-png", File("bare.png")});
  EXPECT_EQ(bare.status, 1);
  EXPECT_NE(bare.err.find("editor shows nothing"), std::string::npos) << bare.err;
  EXPECT_FALSE(std::filesystem::exists(File("bare.png")));

  std::filesystem::create_directories(File("libspectrel data/Skins"));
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
  // The mean's instant, peak-hold and average spectra.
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
  int topX = -1, topY = picture.height;
  for (int y = 0; y < picture.height && topX < 0; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (isCurve(picture.At(x, y))) {
        topX = x;
        topY = y;
        break;
      }
  ASSERT_GE(topX, 0) << "no spectrum drawn";
  // The graph spans 10 Hz to 22 kHz over x 64 to 933 and 0 to -120 dB over y 25 to 432.
  const double frequency = 10.0 * std::pow(2200.0, (topX - 64) / 869.0);
  const double level = -120.0 * (topY - 25) / 407.0;
  EXPECT_NEAR(frequency, 1000.0, 100.0) << topX;
  EXPECT_NEAR(level, -19.0, 5.0) << topY;
}
