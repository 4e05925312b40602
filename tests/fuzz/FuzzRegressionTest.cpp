// The inputs that fuzzing found faults with, kept in tests/data/fuzz/TARGET/
// (every file there is a case), each run through its fuzz target by
// orrin-fuzz, the entry libFuzzer runs (scripts/fuzz, docs/fuzzing.md): each
// ends normally, within bounded time (and, in plain builds, address space),
// with the outcome recorded for it: the plug-in took the file or refused it.
// Each runs in a child process of its own, so that a fault fails its case
// alone; under the sanitizers a report ends the child with an error.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve address space of their own.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
constexpr rlim_t kAddressSpace = rlim_t{3} << 30;
constexpr unsigned kSeconds = 120;

struct SCase {
  const char* target;
  const char* file;
  // "accepted" or "refused".
  const char* outcome;
};

const SCase kCases[] = {
    {"bmp", "placeholder.bmp", "refused"},
};

std::string CorpusFolder() { return OrrinTest::GetTestDataFolder() + "/fuzz"; }

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// What orrin-fuzz printed for the file ("" when it did not end normally, with
// the reason in failure).
std::string Run(const SCase& c, std::string& failure) {
  const OrrinTest::CTempDir folder;
  const std::string out = folder.File("out");
  const std::string input = CorpusFolder() + "/" + c.target + "/" + c.file;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    failure = "fork failed";
    return std::string();
  }
  if (child == 0) {
    if (kLimitAddressSpace) {
      const rlimit space{kAddressSpace, kAddressSpace};
      setrlimit(RLIMIT_AS, &space);
    }
    const int stream = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (stream < 0 || dup2(stream, 1) < 0)
      _exit(127);
    // The alarm outlives the exec.
    alarm(kSeconds);
    execl(ORRIN_FUZZ_PROGRAM, ORRIN_FUZZ_PROGRAM, c.target, input.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    failure = "stopped by signal " + std::to_string(WTERMSIG(status)) +
              (WTERMSIG(status) == SIGALRM ? " (time limit)" : "");
    return std::string();
  }
  if (WEXITSTATUS(status) != 0) {
    failure = "exit status " + std::to_string(WEXITSTATUS(status)) + " (see the report above)";
    return std::string();
  }
  const std::string printed = ReadAll(out);
  const std::size_t colon = printed.rfind(": ");
  const std::size_t end = printed.find(' ', colon + 2);
  return colon == std::string::npos ? printed : printed.substr(colon + 2, end - colon - 2);
}

class FuzzRegression : public testing::TestWithParam<SCase> {};

std::string CaseName(const testing::TestParamInfo<SCase>& info) {
  std::string name = std::string(info.param.target) + "_" + info.param.file;
  name = name.substr(0, name.rfind('.'));
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  return name;
}

} // namespace

TEST_P(FuzzRegression, EndsWithItsOutcome) {
  const SCase& c = GetParam();
  std::string failure;
  EXPECT_EQ(c.outcome, Run(c, failure)) << c.target << "/" << c.file << ": " << failure;
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzRegression, testing::ValuesIn(kCases), CaseName);

TEST(FuzzRegressionCorpus, EveryFileIsACase) {
  std::set<std::string> listed, present;
  for (const SCase& c : kCases)
    listed.insert(std::string(c.target) + "/" + c.file);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusFolder()))
    if (entry.is_regular_file())
      present.insert(std::filesystem::relative(entry.path(), CorpusFolder()).string());
  EXPECT_EQ(listed, present);
}
