// The inputs that fuzzing found faults with, kept in tests/data/fuzz/TARGET/
// (every file there is a case), each run through its fuzz target by
// orrin-fuzz, the program libFuzzer runs (scripts/fuzz, docs/fuzzing.md).
// A case's name starts with what the plug-in must make of it: "accepted-"
// (a sound load) or "refused-" (a clear refusal). Each must end normally with
// that outcome within bounded time (and, in plain builds, address space).
// Each runs in a child process of its own, so that a fault fails its case
// alone; under the sanitizers a report ends the child with an error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/BoundedRun.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

// In plain builds (the sanitizers reserve address space of their own).
constexpr rlim_t kAddressSpace = rlim_t{3} << 30;
constexpr unsigned kSeconds = 60;

// orrin-fuzz's targets, as its --list prints them.
const char* const kTargets[] = {"skin_check", "skin_render", "model", "png", "bmp", "font",
                                "preset", "bank", "global_settings", "chunk"};

std::string CasesFolder() { return OrrinTest::GetTestDataFolder() + "/fuzz"; }

// orrin-fuzz's argument vector (pointing into arguments).
std::vector<char*> ProgramArguments(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(ORRIN_FUZZ_PROGRAM)};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// What orrin-fuzz printed on its standard output for the arguments ("" when it
// did not end normally, with the reason and what it printed on its standard
// error in failure).
std::string RunProgram(const std::vector<std::string>& arguments, std::string& failure) {
  OrrinTest::SRunBounds bounds;
  bounds.addressSpace = kAddressSpace;
  bounds.seconds = kSeconds;
  const OrrinTest::SRunResult run = OrrinTest::RunBounded(ORRIN_FUZZ_PROGRAM, arguments, bounds);
  if (run.timedOut)
    failure = "stopped at the time limit";
  else if (run.signal)
    failure = "stopped by signal " + std::to_string(run.signal);
  else if (run.exitCode != 0)
    failure = "exit status " + std::to_string(run.exitCode);
  else
    return run.out;
  failure += "\n" + run.err;
  return std::string();
}

// The outcome the case's name records ("" when it records none).
std::string ExpectedOutcome(const std::string& name) {
  for (const char* outcome : {"accepted", "refused"})
    if (name.rfind(std::string(outcome) + "-", 0) == 0)
      return outcome;
  return std::string();
}

// The files of the target's folder, sorted.
std::vector<std::filesystem::path> CasesOf(const std::string& target) {
  std::vector<std::filesystem::path> cases;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(CasesFolder() + "/" + target, error))
    if (entry.is_regular_file())
      cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  return cases;
}

class FuzzRegression : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(FuzzRegression, EveryCaseEndsWithTheOutcomeItsNameRecords) {
  for (const std::filesystem::path& input : CasesOf(GetParam())) {
    SCOPED_TRACE(input.string());
    std::string failure;
    const std::string printed = RunProgram({GetParam(), input.string()}, failure);
    ASSERT_FALSE(printed.empty()) << failure;
    // "FILE: accepted (N ms)"
    const std::string prefix = input.string() + ": ";
    ASSERT_EQ(0u, printed.rfind(prefix, 0)) << printed;
    const std::string outcome = printed.substr(prefix.size(), printed.find(' ', prefix.size()) - prefix.size());
    EXPECT_EQ(ExpectedOutcome(input.filename().string()), outcome) << printed;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(FuzzRegressionCases, EveryFileIsInATargetsFolderAndRecordsItsOutcome) {
  const std::set<std::string> targets(std::begin(kTargets), std::end(kTargets));
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CasesFolder())) {
    const std::filesystem::path relative = std::filesystem::relative(entry.path(), CasesFolder());
    if (entry.is_directory()) {
      EXPECT_EQ(1u, targets.count(relative.string())) << relative << " names no target";
      continue;
    }
    ++count;
    EXPECT_EQ(1u, targets.count(relative.parent_path().string())) << relative << " is in no target's folder";
    EXPECT_NE("", ExpectedOutcome(relative.filename().string()))
        << relative << ": a case's name starts with accepted- or refused-";
  }
  EXPECT_GT(count, 0);
}

TEST(FuzzRegressionCases, TheTargetsAreTheProgramsTargets) {
  std::string failure;
  const std::string printed = RunProgram({"--list"}, failure);
  ASSERT_FALSE(printed.empty()) << failure;
  std::set<std::string> listed;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);)
    listed.insert(line.substr(0, line.find(' ')));
  EXPECT_EQ(std::set<std::string>(std::begin(kTargets), std::end(kTargets)), listed);
}

namespace {

// The names of the work folders under base ("orrin-fuzz-PID-XXXXXX").
std::set<std::string> WorkFolders(const std::string& base) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(base))
    if (entry.path().filename().string().rfind("orrin-fuzz-", 0) == 0)
      names.insert(entry.path().filename().string());
  return names;
}

// Starts orrin-fuzz with TMPDIR set to base (its work folders go there).
pid_t StartProgram(const std::string& base, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = ProgramArguments(arguments);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setenv("TMPDIR", base.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    alarm(static_cast<unsigned>(kSeconds * OrrinTest::kSlowdown));
    execv(ORRIN_FUZZ_PROGRAM, argv.data());
    _exit(127);
  }
  return child;
}

} // namespace

// A run that is killed (as libFuzzer's runs end on a crash, a time-out or
// running out of memory) cannot remove its work folder; the next run removes
// it, and leaves the folders of processes that still run.
TEST(FuzzWorkFolder, AFolderLeftByAKilledRunIsRemovedByTheNextRun) {
  const OrrinTest::CTempDir base;
  // This process runs: a folder in its name is kept.
  const std::string running = "orrin-fuzz-" + std::to_string(getpid()) + "-kept00";
  std::filesystem::create_directory(base.File(running));
  // Reading a FIFO that no one writes holds the run after it made its folder.
  const std::string fifo = base.File("input.png");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const pid_t killed = StartProgram(base.Path(), {"png", fifo});
  ASSERT_GT(killed, 0);
  const std::string killedPrefix = "orrin-fuzz-" + std::to_string(killed) + "-";
  // Up to 30 s (stretched in the sanitizers' builds) for the run to start.
  bool made = false;
  for (int i = 0; i < 3000 * OrrinTest::kSlowdown && !made; ++i) {
    for (const std::string& name : WorkFolders(base.Path()))
      made = made || name.rfind(killedPrefix, 0) == 0;
    if (!made)
      usleep(10000);
  }
  kill(killed, SIGKILL);
  int status = 0;
  waitpid(killed, &status, 0);
  ASSERT_TRUE(made) << "the run made no work folder";
  ASSERT_EQ(2u, WorkFolders(base.Path()).size());

  const std::string picture = CasesOf("png").front().string();
  const pid_t next = StartProgram(base.Path(), {"png", picture});
  ASSERT_GT(next, 0);
  waitpid(next, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The killed run's folder is gone, the next run removed its own at its end.
  EXPECT_EQ(std::set<std::string>{running}, WorkFolders(base.Path()));
}

namespace {

// How many lines of what a run printed begin with "PATH: " (a run of the file).
int RunsOf(const std::string& printed, const std::string& path) {
  int runs = 0;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);)
    runs += line.rfind(path + ": ", 0) == 0;
  return runs;
}

} // namespace

// Before a fuzzing run every input runs once, timed: one slower than the
// threshold (here multi-links in a cycle, some 180 ms in a release build,
// against a few for a small one, up to 20 as the first input) goes aside, out of the folder
// libFuzzer mutates, after its one run; at the next pass it runs once again
// from where it was set aside, and with a threshold above its time it goes
// back.
TEST(FuzzSetAside, ASlowInputRunsOnceAndIsLeftOutOfTheCorpus) {
  const OrrinTest::CTempDir dir;
  const std::string corpus = dir.File("corpus"), slow = dir.File("slow");
  std::filesystem::create_directory(corpus);
  const std::string fast = "accepted-links-params.model", heavy = "refused-multi-links-in-a-cycle.model";
  for (const std::string& name : {fast, heavy})
    std::filesystem::copy_file(CasesFolder() + "/model/" + name, corpus + "/" + name);
  // A quick twin of the heavy one (over 4 parameters) holds the kinds of
  // element it holds: the heavy one reaches nothing of its own.
  std::ifstream heavyFile(corpus + "/" + heavy);
  std::string twin{std::istreambuf_iterator<char>(heavyFile), std::istreambuf_iterator<char>()};
  twin.replace(twin.find("count=\"3999\""), 12, "count=\"3\"");
  std::ofstream(corpus + "/quick-twin.model") << twin;
  const std::string threshold = std::to_string(int(60 * OrrinTest::kSlowdown));

  std::string failure;
  std::string printed = RunProgram({"--set-aside", "model", threshold, slow, corpus}, failure);
  ASSERT_FALSE(printed.empty()) << failure;
  EXPECT_EQ(1, RunsOf(printed, corpus + "/" + fast)) << printed;
  EXPECT_EQ(1, RunsOf(printed, corpus + "/" + heavy)) << printed;
  EXPECT_TRUE(std::filesystem::exists(corpus + "/" + fast));
  EXPECT_FALSE(std::filesystem::exists(corpus + "/" + heavy));
  EXPECT_TRUE(std::filesystem::exists(slow + "/" + heavy));

  printed = RunProgram({"--set-aside", "model", "60000", slow, corpus}, failure);
  ASSERT_FALSE(printed.empty()) << failure;
  EXPECT_EQ(1, RunsOf(printed, corpus + "/" + fast)) << printed;
  EXPECT_EQ(1, RunsOf(printed, slow + "/" + heavy)) << printed;
  EXPECT_EQ(0, RunsOf(printed, corpus + "/" + heavy)) << printed;
  EXPECT_TRUE(std::filesystem::exists(corpus + "/" + heavy));
  EXPECT_FALSE(std::filesystem::exists(slow + "/" + heavy));
}
