// Hostile skins of pictures and fonts (tests/data/skins/hostile-resources,
// every skin there is a case): one huge picture under many spellings of its
// path, pictures past a skin's budget, one font file loaded under 1,900
// spellings, text turned by angles beyond the escapement's range. Each is
// checked and drawn by orrin-skin as the plug-in's editor reads it, and ends
// with its outcome; in plain builds in a child limited to 1 GB of address
// space and a 1 MB stack (the sanitizers reserve address space of their own).
// The wall-clock limit only catches a hang.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pictures/Pictures.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimited = false;
#else
constexpr bool kLimited = true;
#endif
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;
constexpr rlim_t kStack = rlim_t{1} << 20;
constexpr double kSeconds = 120.0;

const std::string kCorpus = OrrinTest::GetTestDataFolder() + "/skins/hostile-resources";

struct SRun {
  int exitCode = -1; // -1: a signal ended it, or the limit
  bool timedOut = false;
  std::string out;
};

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs orrin-skin in the corpus folder, its output and errors together.
SRun RunTool(const std::vector<std::string>& arguments) {
  const OrrinTest::CTempDir folder;
  const std::string out = folder.File("out");
  std::vector<char*> argv{const_cast<char*>(ORRIN_SKIN_TOOL)};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  SRun run;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return run;
  if (child == 0) {
    if (kLimited) {
      const rlimit space{kAddressSpace, kAddressSpace}, stack{kStack, kStack};
      setrlimit(RLIMIT_AS, &space);
      setrlimit(RLIMIT_STACK, &stack);
    }
    const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    if (chdir(kCorpus.c_str()) == 0)
      execv(ORRIN_SKIN_TOOL, argv.data());
    _exit(127);
  }
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kSeconds) {
      run.timedOut = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll(out);
  return run;
}

// The pixels of the colour, or (other) of any other colour.
int CountPixels(const OrrinTest::SPicture& picture, std::uint32_t rgb, bool other) {
  int count = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      count += ((picture.At(x, y) & 0xFFFFFF) == rgb) != other;
  return count;
}

constexpr std::uint32_t kBackground = 0x203040;

struct SCase {
  const char* file;
  // What render --plugin ends with: 0 drawn, 1 refused.
  int renderExit;
  // Parts of its report, one per line.
  std::vector<const char*> messages;
  // A colour the drawing holds (or, with other, a colour it holds beside),
  // and how many pixels of it at least.
  std::uint32_t color;
  bool other;
  int pixels;
};

const SCase kCases[] = {
    // Sixteen spellings of one 8192 x 8192 picture: decoded once, drawn as
    // sixteen 8 x 8 orange squares.
    {"picture-spellings.xml", 0, {}, 0xFF8000, false, 16 * 64},
    // Three such pictures, and a mask: the first takes the whole budget.
    {"pictures-over-budget.xml",
     1,
     {"pictures-over-budget.xml: line 7: IMAGE: the picture 'pictures/huge-1.png' is not loaded: it takes 256 MiB "
      "decoded, more than the 0 bytes left of the 256 MiB that a skin's pictures may take.",
      "pictures-over-budget.xml: line 9: IMAGE: the picture 'pictures/huge-2.png' is not loaded",
      "pictures-over-budget.xml: line 10: IMAGE: the picture 'pictures/huge-0.png' with the mask "
      "'pictures/../pictures/huge-0.png' is not loaded: it takes 256 MiB decoded"},
     0,
     false,
     0},
    // The font's "O" is a filled square: three of them, white.
    {"font-spellings.xml", 0, {}, 0xFFFFFF, false, 3 * 60},
    // Every text drawn, turned or upright.
    {"font-angles-huge.xml", 0, {}, kBackground, true, 6 * 40},
};

class HostileResources : public testing::TestWithParam<SCase> {};

std::string CaseName(const testing::TestParamInfo<SCase>& info) { return OrrinTest::GetCaseName(info.param.file); }

} // namespace

TEST_P(HostileResources, CheckedAndDrawnWithinBoundsEndWithTheirOutcome) {
  const SCase& c = GetParam();
  const SRun check = RunTool({"check", "--plugin", c.file});
  EXPECT_FALSE(check.timedOut);
  EXPECT_EQ(0, check.exitCode) << check.out;
  const OrrinTest::CTempDir folder;
  const std::string png = folder.File("out.png");
  const SRun render = RunTool({"render", "--plugin", "--size", "320x120", "--out", png, c.file});
  EXPECT_FALSE(render.timedOut);
  EXPECT_EQ(c.renderExit, render.exitCode) << render.out;
  for (const char* message : c.messages)
    EXPECT_NE(std::string::npos, render.out.find(message)) << render.out;
  if (c.renderExit != 0)
    return;
  OrrinTest::SPicture picture;
  ASSERT_TRUE(OrrinTest::LoadPng(png, picture));
  OrrinTest::SaveToLook("hostile_" + OrrinTest::GetCaseName(c.file), picture);
  EXPECT_GE(CountPixels(picture, c.color, c.other), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileResources, testing::ValuesIn(kCases), CaseName);

TEST(HostileResourcesCorpus, EverySkinIsACase) {
  std::set<std::string> listed;
  for (const SCase& c : kCases)
    listed.insert(c.file);
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus))
    if (entry.is_regular_file() && entry.path().extension() == ".xml")
      present.insert(entry.path().filename().string());
  EXPECT_EQ(listed, present);
}
