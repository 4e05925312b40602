// orrin-fuzz: the fuzz targets (FuzzTarget.h) as a program.
//
// Built with ORRIN_LIBFUZZER (clang, scripts/fuzz) it is a libFuzzer program:
// the environment variable ORRIN_FUZZ_TARGET names its target, every argument
// is libFuzzer's (corpus folders, -max_len=, -timeout=, ...), and with
// ORRIN_FUZZ_SEEDS=FOLDER it writes the target's own seeds there and ends;
// with ORRIN_FUZZ_SLOW_FOLDER=FOLDER and ORRIN_FUZZ_SLOW_MS=MILLISECONDS it
// sets the slow inputs of its corpus folders aside, as --set-aside does
// below (ORRIN_FUZZ_KEEP_MS, when set, in place of the ten times), and ends.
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
//                                        does; the files that took longer
//                                        than MILLISECONDS (of processor
//                                        time) go to (or stay in) SLOW_FOLDER
//                                        unless they reach enough of what no
//                                        quicker file reaches, within ten
//                                        times MILLISECONDS (or
//                                        ORRIN_FUZZ_KEEP_MS when set); the
//                                        others go to (or stay in) the first
//                                        FOLDER
//
// A fuzzing run mutates the inputs of its corpus over and over: one that
// takes seconds (a hostile seed that spends a budget) holds the run at a few
// inputs a second. scripts/fuzz sets such inputs aside before each run; they
// still run once each, in the pass that measures them. A slow input that
// alone reaches something stays, so that what only it holds (the factory
// skin's knobs, spectra and menus) is still mutated: in the fuzz build what
// an input reaches is the code edges it runs through (the coverage libFuzzer
// counts), elsewhere the kinds of element its text opens (FuzzReach.h).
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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(ORRIN_LIBFUZZER)
#include <sanitizer/allocator_interface.h>

#include <atomic>
#endif

#include "fuzz/FuzzReach.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "tools/CommandLineFiles.h"

namespace {

using namespace OrrinFuzz;

#if defined(ORRIN_LIBFUZZER)
// The blocks allocated less those freed, by every thread of the process, as
// libFuzzer counts them to suspect a leak in an input.
std::atomic<long long> g_allocatedBlocks{0};

void CountAllocation(const volatile void*, std::size_t) { g_allocatedBlocks.fetch_add(1, std::memory_order_relaxed); }
void CountFree(const volatile void*) { g_allocatedBlocks.fetch_sub(1, std::memory_order_relaxed); }
#endif

struct CRunner {
  const SFuzzTargetInfo* info = nullptr;
  std::unique_ptr<IFuzzTarget> target;
  bool setUpPerInput = false;

  void Start(const SFuzzTargetInfo& which) {
    info = &which;
    const char* perInput = std::getenv("ORRIN_FUZZ_SETUP_PER_INPUT");
    setUpPerInput = perInput && std::strcmp(perInput, "1") == 0;
    InitializeFuzzProcess();
#if defined(ORRIN_LIBFUZZER)
    __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountFree);
#endif
    target = info->create();
  }

  EOutcome Run(const std::uint8_t* data, std::size_t size) {
    if (setUpPerInput) {
      target.reset();
      target = info->create();
    }
#if defined(ORRIN_LIBFUZZER)
    const long long before = g_allocatedBlocks.load(std::memory_order_relaxed);
#endif
    const EOutcome outcome = target->Run(data, size);
#if defined(ORRIN_LIBFUZZER)
    // What the formula parser kept would make libFuzzer run the input again
    // and the leak checker after it (FuzzSupport.h).
    if (g_allocatedBlocks.load(std::memory_order_relaxed) > before)
      DropKeptFormulaParsers();
#endif
    return outcome;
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
// milliseconds, -1 when the file cannot be read (said on standard error);
// the bytes run into read, and the milliseconds of processor time the
// process spent on it (all its threads) into processor, when given.
long long RunFile(const std::string& path, std::vector<char>* read = nullptr, long long* processor = nullptr) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "orrin-fuzz: cannot read %s\n", Orrin::Core::EscapeControlBytes(path).c_str());
    return -1;
  }
  std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::printf("%s: ", Orrin::Core::EscapeControlBytes(path).c_str());
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t processorStart = std::clock();
  const EOutcome outcome = Runner().Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const std::clock_t processorEnd = std::clock();
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  if (processor)
    *processor = static_cast<long long>(1000.0 * double(processorEnd - processorStart) / CLOCKS_PER_SEC);
  std::printf("%s (%lld ms)\n", outcome == EOutcome::kAccepted ? "accepted" : "refused",
              static_cast<long long>(took.count()));
  std::fflush(stdout);
  if (read)
    *read = std::move(bytes);
  return took.count();
}

// The regular files of the folder, smaller first, then by name: small inputs
// tend to be the quick ones, which so reach first what a target does once per
// process (a font opened, an image decoded and kept), and a slow one is not
// taken for the only one that reaches it.
std::vector<std::filesystem::path> FilesOf(const std::string& folder) {
  std::vector<std::pair<std::uintmax_t, std::filesystem::path>> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file(error))
      files.emplace_back(entry.file_size(error), entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::filesystem::path> paths;
  for (auto& file : files)
    paths.push_back(std::move(file.second));
  return paths;
}

// What runs have reached, by number (CReach).
class CReached {
public:
  void Add(const std::vector<std::uint32_t>& reached) {
    for (const std::uint32_t number : reached) {
      if (number >= m_reached.size())
        m_reached.resize(std::size_t{number} + 1, false);
      m_count += !m_reached[number];
      m_reached[number] = true;
    }
  }
  // How many numbers are here.
  std::size_t GetCount() const { return m_count; }
  // The numbers of reached that are not here.
  std::vector<std::uint32_t> Beyond(const std::vector<std::uint32_t>& reached) const {
    std::vector<std::uint32_t> beyond;
    for (const std::uint32_t number : reached)
      if (number >= m_reached.size() || !m_reached[number])
        beyond.push_back(number);
    return beyond;
  }

private:
  std::vector<bool> m_reached;
  std::size_t m_count = 0;
};

// A slow input that alone reaches something stays while it takes no more
// than this many times the threshold (unless told otherwise): slower ones
// (the hostile seeds that spend a budget for seconds) would hold the run at
// a few inputs a second whatever else it mutates.
constexpr long long kKeptUpTo = 10;
constexpr long long kMaxMilliseconds = 1LL << 40;

long long DefaultCeiling(long long milliseconds) {
  return milliseconds > kMaxMilliseconds / kKeptUpTo ? kMaxMilliseconds : milliseconds * kKeptUpTo;
}
// And, where what is reached is code edges, while the edges only it reaches
// are at least this share of those the quick inputs reach together: the code
// of element kinds or of a part of the plug-in (the factory skin alone
// reaches some 800 of the 22,000 edges the quick seeds of skin_render reach:
// its knobs, spectra, menus ...), not the few edges of the bound that most
// hostile seeds spend (1 to 150 of them), whose mutations stay as slow:
// kept, they held the model target at 19 inputs a second where it ran 234
// without them. An element kind is always worth its input.
constexpr std::size_t kSharePer = 100;

// One input of a set-aside pass.
struct SInput {
  std::filesystem::path file;
  // It lay in the slow folder.
  bool wasAside = false;
  // Milliseconds of processor time (-1: it could not be read): other
  // processes on the machine make no input slow.
  long long took = -1;
  // What it reached, kept for a slow one.
  std::vector<std::uint32_t> reached;
  bool goesAside = false;
};

// Runs every file of the folders and of the slow folder once (RunFile),
// noting what each reaches (CReach), the slow folder's last. A file that took
// longer than the milliseconds (of processor time) goes aside unless it
// reaches what no quicker one reaches: the quick ones first, then the slow
// ones from the quickest on, each staying when it reaches something that
// neither the quick ones nor the slow ones staying before it reach (so that
// of two slow inputs reaching the same the quicker stays, and a quick one
// that reaches it takes a slow one's place), takes no more than the ceiling
// (milliseconds too) and, counting edges, reaches a kSharePer-th of what
// the quick ones reach. Each slow one that alone reaches something is named,
// with what it reaches. Those going aside move into the slow folder, the
// others that lay there into the first folder. A file that cannot be read or
// moved stays where it is. 0 when every file ran, 2 otherwise.
int SetAsideSlowInputs(long long milliseconds, long long ceiling, const std::string& slowFolder,
                       const std::vector<std::string>& folders) {
  std::error_code error;
  std::filesystem::create_directories(slowFolder, error);
  std::vector<SInput> inputs;
  const auto add = [&inputs](const std::string& folder, bool aside) {
    for (std::filesystem::path& file : FilesOf(folder)) {
      SInput& input = inputs.emplace_back();
      input.file = std::move(file);
      input.wasAside = aside;
    }
  };
  for (const std::string& folder : folders)
    add(folder, false);
  add(slowFolder, true);

  CReach reach;
  const bool readsElements = Runner().info->readsElements;
  // What the quick inputs reach; first what the target's first run does
  // whatever its input (an empty one).
  CReached quick;
  static const std::uint8_t kNone = 0;
  reach.Begin();
  Runner().Run(&kNone, 0);
  quick.Add(reach.End(&kNone, 0, readsElements));
  int status = 0;
  std::vector<SInput*> slow;
  for (SInput& input : inputs) {
    std::vector<char> bytes;
    reach.Begin();
    if (RunFile(input.file.string(), &bytes, &input.took) < 0) {
      input.took = -1;
      status = 2;
      continue;
    }
    std::vector<std::uint32_t> reached =
        reach.End(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), readsElements);
    if (input.took <= milliseconds) {
      quick.Add(reached);
    } else {
      input.reached = std::move(reached);
      slow.push_back(&input);
    }
  }
  std::stable_sort(slow.begin(), slow.end(), [](const SInput* a, const SInput* b) { return a->took < b->took; });
  CReached staying = quick;
  int kept = 0;
  const std::size_t least = CReach::CountsEdges() ? std::max<std::size_t>(1, quick.GetCount() / kSharePer) : 1;
  for (SInput* input : slow) {
    const std::vector<std::uint32_t> own = staying.Beyond(input->reached);
    const bool tooSlow = input->took > ceiling, tooLittle = own.size() < least;
    input->goesAside = own.empty() || tooSlow || tooLittle;
    if (own.empty())
      continue;
    kept += !input->goesAside;
    if (!input->goesAside)
      staying.Add(input->reached);
    std::string what;
    if (CReach::CountsEdges()) {
      what = std::to_string(own.size()) + " edges";
    } else {
      what = "the element kinds";
      for (std::size_t i = 0; i < own.size() && i < 8; ++i)
        what += (i ? ", " : " ") + reach.Describe(own[i]);
      if (own.size() > 8)
        what += ", ... (" + std::to_string(own.size()) + ")";
    }
    const std::string but = tooSlow      ? ", but takes longer than " + std::to_string(ceiling) + " ms"
                            : tooLittle ? ", fewer than " + std::to_string(least) + " (a " +
                                              std::to_string(kSharePer) + "th of what the quick inputs reach)"
                                        : "";
    std::printf("orrin-fuzz: %s %s (%lld ms of processor time): it alone reaches %s%s\n",
                input->goesAside ? "aside" : "kept",
                Orrin::Core::EscapeControlBytes(input->file.string()).c_str(), input->took,
                Orrin::Core::EscapeControlBytes(what).c_str(), but.c_str());
  }

  int setAside = 0, back = 0;
  const auto move = [&](const std::filesystem::path& file, const std::string& folder) {
    std::error_code failed;
    std::filesystem::rename(file, std::filesystem::path(folder) / file.filename(), failed);
    return !failed;
  };
  for (const SInput& input : inputs) {
    if (input.took < 0)
      continue;
    if (input.goesAside && !input.wasAside)
      setAside += move(input.file, slowFolder);
    else if (!input.goesAside && input.wasAside && !folders.empty())
      back += move(input.file, folders.front());
  }
  const int aside = static_cast<int>(FilesOf(slowFolder).size());
  std::printf("orrin-fuzz: %d inputs run once: %d slower than %lld ms set aside in %s (%d newly, %d back), %d slower "
              "ones kept for the %s only they reach\n",
              static_cast<int>(inputs.size()), aside, milliseconds,
              Orrin::Core::EscapeControlBytes(slowFolder).c_str(), setAside, back, kept, CReach::GetUnit());
  return status;
}

// A whole number of milliseconds (at least 0), or -1.
long long Milliseconds(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long long value = text && *text ? std::strtoll(text, &end, 10) : -1;
  return end && *end == '\0' && errno == 0 && value >= 0 ? value : -1;
}

// The ceiling of what a slow input that alone reaches enough may take and
// stay: ORRIN_FUZZ_KEEP_MS when set (scripts/fuzz bounds it by the time one
// input may take; a test gives one no input reaches), ten times the
// threshold otherwise. -1, with a message, when the variable holds no whole
// number of milliseconds.
long long KeepCeiling(long long milliseconds) {
  const char* keep = std::getenv("ORRIN_FUZZ_KEEP_MS");
  const long long ceiling = keep ? Milliseconds(keep) : DefaultCeiling(milliseconds);
  if (ceiling < 0)
    std::fputs("orrin-fuzz: ORRIN_FUZZ_KEEP_MS needs a whole number of milliseconds\n", stderr);
  return ceiling;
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
    const long long ceiling = KeepCeiling(milliseconds);
    if (ceiling < 0)
      std::exit(2);
    std::exit(SetAsideSlowInputs(milliseconds, ceiling, slowFolder, folders));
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
    const long long ceiling = KeepCeiling(Milliseconds(argv[3]));
    if (ceiling < 0)
      return 2;
    Runner().Start(*info);
    const int status =
        SetAsideSlowInputs(Milliseconds(argv[3]), ceiling, argv[4], std::vector<std::string>(argv + 5, argv + argc));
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
