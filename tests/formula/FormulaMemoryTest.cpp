// A parse in a process short of address space (as under ulimit -v) is
// refused with std::bad_alloc before the parser's runtime, which does not
// check its own allocations, runs out inside it.

#include "SkinEngine/Formula/FormulaTree.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

namespace Orrin::Formula {
namespace {

// The address space the process holds now, in bytes.
rlim_t CurrentAddressSpace() {
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1)
      pages = 0;
    std::fclose(statm);
  }
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

enum EOutcome { kParsed = 10, kRefused = 11, kOther = 12 };

// Parses the formula in a child process whose address space may grow by
// `room` bytes past what it holds once a short formula has been parsed (so
// that a set of the parser's objects is already made and kept): what became
// of the parse, or the signal that ended the child (negative).
int ParseInChild(const std::string& formula, rlim_t room) {
  const pid_t child = fork();
  if (child == 0) {
    ParseFormula("a+b");
    const rlim_t limit = CurrentAddressSpace() + room;
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0)
      _exit(kOther);
    try {
      // A result, with its tree or its diagnostics (a chain this long nests
      // deeper than a formula may).
      const CFormulaParseResult result = ParseFormula(formula.c_str());
      _exit(result.GetRoot() != nullptr || !result.GetDiagnostics().empty() ? kParsed : kOther);
    } catch (const std::bad_alloc&) {
      _exit(kRefused);
    } catch (...) {
      _exit(kOther);
    }
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return kOther;
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

TEST(FormulaMemory, AParseThatCannotHaveItsMemoryIsRefusedNotFollowedIntoTheRuntime) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
#endif
  // Some 12,000 tokens: pools of tokens and trees the kept set does not have.
  std::string formula = "x";
  while (formula.size() + 10 < static_cast<std::size_t>(kMaxFormulaLength))
    formula += "+sin(x*2)";
  const struct {
    rlim_t room;
    int outcome;
  } cases[] = {
      {rlim_t{64} << 20, kParsed},
      {rlim_t{1} << 20, kRefused},
      {rlim_t{256} << 10, kRefused},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.outcome, ParseInChild(formula, c.room)) << (c.room >> 10) << " KiB of room";
}

} // namespace Orrin::Formula
