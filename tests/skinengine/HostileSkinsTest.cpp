// Hostile skins: each ends with a report in the log and a failed parse, in
// bounded time and memory, without reading anything but its INCLUDEs. The
// corpus lies in tests/data/skins/hostile (every file there is a case; the
// files it includes lie in parts/); the cases too large or too special to keep
// as files (deep nesting, long lists, FIFOs) are written when they run.
//
// In plain builds each parse runs in a child process under a limit of address
// space and of time, so that a parse that grows without bound fails the case
// instead of the machine. Sanitizer builds parse in the test's own process.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SkinEngine/SkinParser.h"
#include "core/MessageLog.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::SkinEngine::CSkinParser;
using OrrinTest::WriteFile;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kInChildProcess = false;
// The sanitizers' code takes tens of times longer per element: the cases
// that spend the whole budget spend a smaller one there.
constexpr long long kElementBudget = 50000;
#else
constexpr bool kInChildProcess = true;
constexpr long long kElementBudget = CSkinParser::kElementBudget;
#endif
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;
constexpr unsigned kSeconds = 60;

const std::string kCorpus = std::string(ORRIN_SKIN_TEST_DATA) + "/hostile";

// The cases kept as files, by name.
const char* const kFileCases[] = {
    "attribute-defaults.xml",
    "billion-laughs-attribute.xml",
    "billion-laughs-content.xml",
    "binary.xml",
    "definition-chain.xml",
    "definition-cycle.xml",
    "empty.xml",
    "entity-quadratic.xml",
    "external-dtd.xml",
    "external-entity.xml",
    "formula-deep.xml",
    "include-cycle.xml",
    "include-missing-and-odd-paths.xml",
    "include-repeated.xml",
    "include-self.xml",
    "messages-flood.xml",
    "not-xml.xml",
    "repeat-empty-bodies.xml",
    "repeat-huge-count.xml",
    "repeat-nested.xml",
    "repeat-start-overflow.xml",
    "script.xml",
    "template-bomb.xml",
    "template-inner-content-recursion.xml",
    "template-mutual-recursion.xml",
    "template-wide.xml",
    "truncated.xml",
    "utf16-broken.xml",
};

// Watches the elements that reach the handlers for one that only a file the
// skin may not read holds.
class CSecretWatch : public Orrin::SkinEngine::IParserElementHandler {
public:
  bool OnElement(const char* name, Orrin::Containers::INamedAttributes&) override {
    seen = seen || std::string(name) == "SECRET";
    return true;
  }
  bool OnElementEnd(const char*) override { return true; }
  bool seen = false;
};

// What a parse must come to: false, with a report (an error or a warning),
// within the message limits, and without the secret.
std::string Check(bool parsed, const CMemMessageLog& log, const CSecretWatch& watch) {
  std::string problems;
  if (parsed)
    problems += "the parse succeeded; ";
  if (log.GetMessagesCount(IMessageLog::kError) + log.GetMessagesCount(IMessageLog::kWarning) == 0)
    problems += "nothing was reported; ";
  for (const int type : {IMessageLog::kError, IMessageLog::kWarning, IMessageLog::kInformation}) {
    if (log.GetMessagesCount(type) > CSkinParser::kMaxMessages + 1)
      problems += "more messages than the limit; ";
  }
  if (watch.seen)
    problems += "an external entity was read; ";
  return problems;
}

void PrintLog(const CMemMessageLog& log) {
  for (int i = 0; i < log.GetCount() && i < 20; ++i)
    std::fprintf(stderr, "  %d: %.300s\n", log.GetMessage(i).type, log.GetMessage(i).text.GetString());
}

// Parses the file as a skin and answers what is wrong with the outcome ("" when
// nothing is).
std::string ParseHostile(const std::string& file) {
  CMemMessageLog log;
  CSkinParser parser(&log);
  CSecretWatch watch;
  parser.SetRootElement("SKIN");
  parser.SetElementBudget(kElementBudget);
  parser.SetDefaultElementHandler(&watch);
  const bool parsed = parser.Parse(file.c_str());
  const std::string problems = Check(parsed, log, watch);
  if (!problems.empty())
    PrintLog(log);
  return problems;
}

// Runs the parse, in a limited child process in plain builds.
void ExpectBoundedFailure(const std::string& file) {
  if (!kInChildProcess) {
    EXPECT_EQ("", ParseHostile(file)) << file;
    return;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit space{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &space);
    alarm(kSeconds);
    const std::string problems = ParseHostile(file);
    if (!problems.empty())
      std::fprintf(stderr, "%s\n", problems.c_str());
    std::fflush(nullptr);
    _exit(problems.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  if (WIFSIGNALED(status))
    ADD_FAILURE() << file << ": the parse was stopped by signal " << WTERMSIG(status)
                  << (WTERMSIG(status) == SIGALRM ? " (time limit)" : "");
  else
    EXPECT_EQ(0, WEXITSTATUS(status)) << file << ": see the messages above";
}

class HostileSkinFile : public testing::TestWithParam<const char*> {};

class HostileSkin : public testing::Test {
protected:
  OrrinTest::CTempDir folder;
};

std::string SkinFileCaseName(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  name = name.substr(0, name.rfind('.'));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

} // namespace

TEST_P(HostileSkinFile, EndsWithAReportAndFalse) { ExpectBoundedFailure(kCorpus + "/" + GetParam()); }

INSTANTIATE_TEST_SUITE_P(Corpus, HostileSkinFile, testing::ValuesIn(kFileCases), SkinFileCaseName);

TEST(HostileSkinCorpus, EveryFileIsACase) {
  std::set<std::string> listed(std::begin(kFileCases), std::end(kFileCases));
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    if (entry.is_regular_file())
      present.insert(entry.path().filename().string());
  }
  EXPECT_EQ(listed, present);
}

TEST_F(HostileSkin, DeepNestingThatBreaksOff) {
  std::string text = "<SKIN>";
  for (int i = 0; i < CSkinParser::kMaxElementDepth - 2; ++i)
    text += "<E><LOCAL_VARIABLE id='v" + std::to_string(i % 7) + "' value='x'/>";
  WriteFile(folder.File("skin.xml"), text);
  ExpectBoundedFailure(folder.File("skin.xml"));
}

TEST_F(HostileSkin, DeepNesting) {
  std::string text = "<SKIN>";
  for (int i = 0; i < 1000000; ++i)
    text += "<E>";
  WriteFile(folder.File("skin.xml"), text);
  ExpectBoundedFailure(folder.File("skin.xml"));
}

TEST_F(HostileSkin, DeepNestingInsideATemplate) {
  std::string text = "<SKIN><TEMPLATE id='T'>";
  for (int i = 0; i < 1000; ++i)
    text += "<E>";
  for (int i = 0; i < 1000; ++i)
    text += "</E>";
  WriteFile(folder.File("skin.xml"), text + "</TEMPLATE><T/><T/></SKIN>");
  ExpectBoundedFailure(folder.File("skin.xml"));
}

TEST_F(HostileSkin, IncludesNestedTooDeep) {
  for (int i = 0; i < 40; ++i)
    WriteFile(folder.File("f" + std::to_string(i) + ".xml"),
              "<G><INCLUDE file='f" + std::to_string(i + 1) + ".xml'/></G>");
  WriteFile(folder.File("skin.xml"), "<SKIN><INCLUDE file='f0.xml'/></SKIN>");
  ExpectBoundedFailure(folder.File("skin.xml"));
}

TEST_F(HostileSkin, AHugeIndexList) {
  std::string list;
  for (int i = 0; i < 200000; ++i)
    list += "a;";
  WriteFile(folder.File("skin.xml"), "<SKIN><REPEAT index_list='" + list + "'><E/></REPEAT></SKIN>");
  ExpectBoundedFailure(folder.File("skin.xml"));
}

TEST_F(HostileSkin, FifosAndLinksAreNotRead) {
  ASSERT_EQ(0, mkfifo(folder.File("fifo.xml").c_str(), 0600));
  ASSERT_EQ(0, symlink("loop.xml", folder.File("loop.xml").c_str()));
  ASSERT_EQ(0, symlink("fifo.xml", folder.File("to-fifo.xml").c_str()));
  WriteFile(folder.File("skin.xml"), "<SKIN><INCLUDE file='fifo.xml'/><INCLUDE file='loop.xml'/>"
                                     "<INCLUDE_ONCE file='to-fifo.xml'/></SKIN>");
  ExpectBoundedFailure(folder.File("skin.xml"));
  ExpectBoundedFailure(folder.File("fifo.xml")); // as the root file
  ExpectBoundedFailure(folder.File("to-fifo.xml"));
}
