#include "support/BoundedRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/TempDir.h"

extern char** environ;

namespace OrrinTest {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

} // namespace

SRunResult RunBounded(const char* program, const std::vector<std::string>& arguments, const SRunBounds& bounds) {
  const CTempDir folder;
  const std::string out = folder.File("out"), err = folder.File("err");
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const rlim_t addressSpace = kBoundsApply ? bounds.addressSpace : 0;
  const rlim_t stack = kBoundsApply ? bounds.stack : 0;
  // glibc reserves 64 MB of address space for the malloc arena of each
  // thread that allocates (up to eight per core): with the GL driver's
  // rendering threads, one per core, a skin with a 3D view reserves 1.5 GB on
  // eight cores, and the driver crashes when the reservation fails. Two
  // arenas keep a bound of address space about what the program itself uses.
  std::vector<std::string> environment{"MALLOC_ARENA_MAX=2"};
  for (char** variable = environ; *variable; ++variable)
    if (std::strncmp(*variable, "MALLOC_ARENA_MAX=", 17) != 0)
      environment.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : environment)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  SRunResult run;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return run;
  if (child == 0) {
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 ||
        (!bounds.folder.empty() && chdir(bounds.folder.c_str()) != 0))
      _exit(127);
    if (addressSpace) {
      const rlimit space{addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &space);
    }
    if (stack) {
      const rlimit limit{stack, stack};
      setrlimit(RLIMIT_STACK, &limit);
    }
    execve(program, argv.data(), addressSpace ? envp.data() : environ);
    _exit(127);
  }
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (elapsed() > bounds.seconds * kSlowdown) {
      run.timedOut = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.seconds = elapsed();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

} // namespace OrrinTest
