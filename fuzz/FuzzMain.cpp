// orrin-fuzz: the fuzz targets (FuzzTarget.h) as a program.
//
// Built with ORRIN_LIBFUZZER (clang, scripts/fuzz) it is a libFuzzer program:
// the environment variable ORRIN_FUZZ_TARGET names its target, every argument
// is libFuzzer's (corpus folders, -max_len=, -timeout=, ...), and with
// ORRIN_FUZZ_SEEDS=FOLDER it writes the target's own seeds there and ends.
//
// Otherwise it runs files through a target, each once, and prints what the
// target made of each; a fault shows as a signal or a sanitizer's report:
//
//   orrin-fuzz --list                    the targets, one a line
//   orrin-fuzz TARGET FILE...            "FILE: accepted" or "FILE: refused"
//                                        (with the milliseconds it took)
//   orrin-fuzz --seeds TARGET FOLDER     writes the target's own seeds
//
// With ORRIN_FUZZ_SETUP_PER_INPUT=1 either form makes the target again for
// every input (its plug-in instance, windows and fonts), as harnesses that
// set up per input do: to measure what making it once saves.
//
// Exit status: 0 when every file ran, 2 on bad arguments (an empty file or
// folder name among them) and for a file that cannot be read.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "tools/CommandLineFiles.h"

namespace {

using namespace OrrinFuzz;

struct CRunner {
  const SFuzzTargetInfo* info = nullptr;
  std::unique_ptr<IFuzzTarget> target;
  bool setUpPerInput = false;

  void Start(const SFuzzTargetInfo& which) {
    info = &which;
    const char* perInput = std::getenv("ORRIN_FUZZ_SETUP_PER_INPUT");
    setUpPerInput = perInput && std::strcmp(perInput, "1") == 0;
    InitializeFuzzProcess();
    target = info->create();
  }

  EOutcome Run(const std::uint8_t* data, std::size_t size) {
    if (setUpPerInput) {
      target.reset();
      target = info->create();
    }
    return target->Run(data, size);
  }
};

// Never destroyed: the process ends with the target alive when libFuzzer
// ends it; main ends the target itself, as a host would.
CRunner& Runner() {
  static CRunner* runner = new CRunner;
  return *runner;
}

void PrintTargets(std::FILE* stream) {
  for (const SFuzzTargetInfo& target : GetFuzzTargets())
    std::fprintf(stream, "%-16s %s\n", target.name, target.description);
}

} // namespace

#if defined(ORRIN_LIBFUZZER)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("ORRIN_FUZZ_TARGET");
  const SFuzzTargetInfo* info = FindFuzzTarget(name);
  if (!info) {
    std::fputs("orrin-fuzz: set ORRIN_FUZZ_TARGET to one of\n", stderr);
    PrintTargets(stderr);
    std::exit(2);
  }
  Runner().Start(*info);
  if (const char* seeds = std::getenv("ORRIN_FUZZ_SEEDS")) {
    // An empty folder name would put the seeds in the root folder.
    if (!*seeds) {
      std::fputs("orrin-fuzz: ORRIN_FUZZ_SEEDS needs a folder name, not an empty one\n", stderr);
      std::exit(2);
    }
    Runner().target->WriteSeeds(seeds);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Runner().Run(data, size);
  return 0;
}

#else

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    PrintTargets(stdout);
    return 0;
  }
  const bool seeds = argc == 4 && std::strcmp(argv[1], "--seeds") == 0;
  const SFuzzTargetInfo* info = argc >= 3 ? FindFuzzTarget(argv[seeds ? 2 : 1]) : nullptr;
  if (!info) {
    std::fputs("usage: orrin-fuzz --list | TARGET FILE... | --seeds TARGET FOLDER\ntargets:\n", stderr);
    PrintTargets(stderr);
    return 2;
  }
  // An empty name (an unset shell variable) names no file or folder.
  for (int i = seeds ? 3 : 2; i < argc; ++i)
    if (!*argv[i]) {
      const std::string refusal = OrrinTools::RefuseEmptyName(seeds ? "FOLDER" : "FILE", argv[i],
                                                              seeds ? "folder name" : "file name");
      std::fprintf(stderr, "orrin-fuzz: %s\n", refusal.c_str());
      return 2;
    }
  Runner().Start(*info);
  if (seeds) {
    Runner().target->WriteSeeds(argv[3]);
    Runner().target.reset();
    return 0;
  }
  for (int i = 2; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "orrin-fuzz: cannot read %s\n", Orrin::Core::EscapeControlBytes(argv[i]).c_str());
      return 2;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto start = std::chrono::steady_clock::now();
    const EOutcome outcome = Runner().Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%s: %s (%lld ms)\n", Orrin::Core::EscapeControlBytes(argv[i]).c_str(),
                outcome == EOutcome::kAccepted ? "accepted" : "refused",
                static_cast<long long>(took.count()));
    std::fflush(stdout);
  }
  // As a host ends: the target (its instance, windows, fonts) before the
  // process.
  Runner().target.reset();
  return 0;
}

#endif
