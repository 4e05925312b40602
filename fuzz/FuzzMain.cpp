// orrin-fuzz: the fuzz targets (FuzzTarget.h) as a program.
//
// Built with ORRIN_LIBFUZZER (clang, scripts/fuzz) it is a libFuzzer program:
// the environment variable ORRIN_FUZZ_TARGET names its target, every argument
// is libFuzzer's (corpus folders, -max_len=, -timeout=, ...), and with
// ORRIN_FUZZ_SEEDS=FOLDER it writes the target's own seeds there and ends;
// with ORRIN_FUZZ_SLOW_FOLDER=FOLDER and ORRIN_FUZZ_SLOW_MS=MILLISECONDS it
// sets the slow inputs of its corpus folders aside, as --set-aside does
// below, and ends.
//
// Otherwise it runs files through a target, each once, and prints what the
// target made of each; a fault shows as a signal or a sanitizer's report:
//
//   orrin-fuzz --list                    the targets, one a line
//   orrin-fuzz TARGET FILE...            "FILE: accepted" or "FILE: refused"
//                                        (with the milliseconds it took)
//   orrin-fuzz --seeds TARGET FOLDER     writes the target's own seeds
//   orrin-fuzz --set-aside TARGET MILLISECONDS SLOW_FOLDER FOLDER...
//                                        runs every file of the FOLDERs and
//                                        of SLOW_FOLDER once, as TARGET FILE
//                                        does; moves the files of the FOLDERs
//                                        that took longer than MILLISECONDS
//                                        into SLOW_FOLDER, and those of
//                                        SLOW_FOLDER that took no longer into
//                                        the first FOLDER
//
// A fuzzing run mutates the inputs of its corpus over and over: one that
// takes seconds (a hostile seed that spends a budget) holds the run at a few
// inputs a second. scripts/fuzz sets such inputs aside before each run; they
// still run once each, in the pass that measures them.
//
// With ORRIN_FUZZ_SETUP_PER_INPUT=1 either form makes the target again for
// every input (its plug-in instance, windows and fonts), as harnesses that
// set up per input do: to measure what making it once saves.
//
// Exit status: 0 when every file ran, 2 on bad arguments (an empty file or
// folder name among them) and for a file that cannot be read.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// Runs the bytes of the file through the target and prints
// "FILE: accepted (N ms)" (or "refused"); the name is printed before the run,
// so that a fault's report follows the name of the file that made it. The
// milliseconds, -1 when the file cannot be read (said on standard error).
long long RunFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "orrin-fuzz: cannot read %s\n", Orrin::Core::EscapeControlBytes(path).c_str());
    return -1;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::printf("%s: ", Orrin::Core::EscapeControlBytes(path).c_str());
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const EOutcome outcome = Runner().Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("%s (%lld ms)\n", outcome == EOutcome::kAccepted ? "accepted" : "refused",
              static_cast<long long>(took.count()));
  std::fflush(stdout);
  return took.count();
}

// The regular files of the folder, by name.
std::vector<std::filesystem::path> FilesOf(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file(error))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Runs every file of the folders and of the slow folder once (RunFile); moves
// those of the folders that took longer than the milliseconds into the slow
// folder, and those of the slow folder that took no longer into the first
// folder. A file that cannot be read or moved stays where it is. 0 when
// every file ran, 2 otherwise.
int SetAsideSlowInputs(long long milliseconds, const std::string& slowFolder,
                       const std::vector<std::string>& folders) {
  std::error_code error;
  std::filesystem::create_directories(slowFolder, error);
  // Those set aside before; those set aside now have run.
  const std::vector<std::filesystem::path> slowBefore = FilesOf(slowFolder);
  int status = 0, setAside = 0, back = 0, inputs = 0;
  const auto move = [&](const std::filesystem::path& file, const std::string& folder) {
    std::error_code failed;
    std::filesystem::rename(file, std::filesystem::path(folder) / file.filename(), failed);
    return !failed;
  };
  for (const std::string& folder : folders)
    for (const std::filesystem::path& file : FilesOf(folder)) {
      const long long took = RunFile(file.string());
      ++inputs;
      if (took < 0)
        status = 2;
      else if (took > milliseconds && move(file, slowFolder))
        ++setAside;
    }
  for (const std::filesystem::path& file : slowBefore) {
    const long long took = RunFile(file.string());
    ++inputs;
    if (took < 0)
      status = 2;
    else if (took <= milliseconds && !folders.empty() && move(file, folders.front()))
      ++back;
  }
  const long long slow = static_cast<long long>(FilesOf(slowFolder).size());
  std::printf(
      "orrin-fuzz: %d inputs run once: %lld slower than %lld ms set aside in %s (%d newly, %d back)\n",
      inputs, slow, milliseconds, Orrin::Core::EscapeControlBytes(slowFolder).c_str(), setAside, back);
  return status;
}

// A whole number of milliseconds (at least 0), or -1.
long long Milliseconds(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long long value = text && *text ? std::strtoll(text, &end, 10) : -1;
  return end && *end == '\0' && errno == 0 && value >= 0 ? value : -1;
}

void PrintTargets(std::FILE* stream) {
  for (const SFuzzTargetInfo& target : GetFuzzTargets())
    std::fprintf(stream, "%-16s %s\n", target.name, target.description);
}

} // namespace

#if defined(ORRIN_LIBFUZZER)

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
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
  if (const char* slowFolder = std::getenv("ORRIN_FUZZ_SLOW_FOLDER")) {
    const long long milliseconds = Milliseconds(std::getenv("ORRIN_FUZZ_SLOW_MS"));
    if (!*slowFolder || milliseconds < 0) {
      std::fputs(
          "orrin-fuzz: ORRIN_FUZZ_SLOW_FOLDER needs a folder name and ORRIN_FUZZ_SLOW_MS a whole number of "
          "milliseconds\n",
          stderr);
      std::exit(2);
    }
    // The corpus folders are the arguments that are not libFuzzer's options.
    std::vector<std::string> folders;
    for (int i = 1; argc && argv && i < *argc; ++i)
      if ((*argv)[i][0] != '-')
        folders.emplace_back((*argv)[i]);
    std::exit(SetAsideSlowInputs(milliseconds, slowFolder, folders));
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
  const bool setAside = argc >= 5 && std::strcmp(argv[1], "--set-aside") == 0;
  const SFuzzTargetInfo* info = argc >= 3 ? FindFuzzTarget(argv[seeds || setAside ? 2 : 1]) : nullptr;
  if (!info || (setAside && Milliseconds(argv[3]) < 0)) {
    std::fputs("usage: orrin-fuzz --list | TARGET FILE... | --seeds TARGET FOLDER\n"
               "       orrin-fuzz --set-aside TARGET MILLISECONDS SLOW_FOLDER FOLDER...\ntargets:\n",
               stderr);
    PrintTargets(stderr);
    return 2;
  }
  if (setAside) {
    for (int i = 4; i < argc; ++i)
      if (!*argv[i]) {
        std::fprintf(
            stderr, "orrin-fuzz: %s\n",
            OrrinTools::RefuseEmptyName(i == 4 ? "SLOW_FOLDER" : "FOLDER", argv[i], "folder name").c_str());
        return 2;
      }
    Runner().Start(*info);
    const int status =
        SetAsideSlowInputs(Milliseconds(argv[3]), argv[4], std::vector<std::string>(argv + 5, argv + argc));
    Runner().target.reset();
    return status;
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
  for (int i = 2; i < argc; ++i)
    if (RunFile(argv[i]) < 0)
      return 2;
  // As a host ends: the target (its instance, windows, fonts) before the
  // process.
  Runner().target.reset();
  return 0;
}

#endif
