#pragma once
// Runs a program in a child process of its own, as a host with little to
// spare would run it: in a folder, with bounds on its address space and
// stack, killed when it takes too long. Its standard output and error are
// kept. For the tests that run the tools and the fuzz program on hostile
// files.

#include <sys/resource.h>

#include <string>
#include <utility>
#include <vector>

namespace OrrinTest {

// The sanitizers reserve terabytes of address space and make every stack
// frame several times larger: their builds run without the bounds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kBoundsApply = false;
#else
inline constexpr bool kBoundsApply = true;
#endif

// How many times longer a program takes in this build than in the release
// build, with the sanitizers' instrumentation: measured on the hostile skins,
// about 10 times under ASan + UBSan and 10 to 20 times under ThreadSanitizer
// on two cores shared with other tests. A guard against a run that does not
// end is stretched by as much, so that a slow build on a busy machine is not
// taken for a hang.
#if defined(__SANITIZE_THREAD__)
inline constexpr double kSlowdown = 20.0;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr double kSlowdown = 10.0;
#else
inline constexpr double kSlowdown = 1.0;
#endif

struct SRunBounds {
  // Bytes of address space and of stack (0: no bound; none in the
  // sanitizers' builds).
  rlim_t addressSpace = 0;
  rlim_t stack = 0;
  // Past this, in the release build (times kSlowdown in the sanitizers'
  // builds), the program is killed: a guard against a run that does not end,
  // far above what it takes.
  double seconds = 300.0;
  // The folder it runs in ("": the test's own).
  std::string folder;
};

// What a hostile file may take: a gibibyte of address space and the stack of
// a host's thread (a mebibyte), in the folder given, killed past seconds.
inline SRunBounds HostileFileBounds(std::string folder = "", double seconds = 120.0) {
  SRunBounds bounds;
  bounds.addressSpace = rlim_t{1} << 30;
  bounds.stack = rlim_t{1} << 20;
  bounds.seconds = seconds;
  bounds.folder = std::move(folder);
  return bounds;
}

struct SRunResult {
  // -1 when the program did not exit (a signal ended it).
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;
  double seconds = 0.0;
  std::string out;
  std::string err;
};

// Runs the program (no shell) with the arguments within the bounds.
SRunResult RunBounded(const char* program, const std::vector<std::string>& arguments, const SRunBounds& bounds);

} // namespace OrrinTest
