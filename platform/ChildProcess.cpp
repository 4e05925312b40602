/*
 * Runs a helper program with posix_spawn, collects what it writes through non-blocking pipes and
 * reaps it with waitpid. Start builds the pipes, descriptors, signals and environment, and sets
 * the object's state only once the spawn has succeeded. Poll then moves data and control forward:
 * it drains the pipes, checks for the end and, once the child has ended, drains again and closes
 * them; Wait only adds a bounded pause before polling. Terminate and Release are the two ways to
 * let go of a child that still runs. They share the process id and the ended flag, which together
 * decide whether the id may still be signalled or waited for.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/FileCalls.h"
#include "platform/Shell.h"

extern char** environ;

namespace Orrin::Platform {

namespace {

bool IsExecutableFile(const std::string& path) {
  // The regular-file test matters because a folder usually passes the X_OK check too; stat follows
  // symbolic links, so a link to a program counts.
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The process's environment with the variables given set on top.
std::vector<std::string> MakeEnvironment(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    // For "HOME=/root" the name is "HOME"; an entry without '=' is compared whole.
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& change : changes)
      replaced = replaced || change.first == name;
    if (!replaced)
      result.push_back(text);
  }
  for (const auto& [name, value] : changes)
    result.push_back(name + "=" + value);
  return result;
}

// The pointers lead into the strings themselves, so the vector given must outlive the result and
// stay unchanged. The closing null is the end mark that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A pipe whose reading end (the parent's) does not block; both ends close on
// exec (the child's end is duplicated onto its standard descriptor).
bool MakePipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0)
    return false;
  // Only the parent's end is switched: the child's end keeps blocking writes, which ordinary
  // programs expect.
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  return true;
}

void CloseDescriptor(int& descriptor) {
  if (descriptor >= 0)
    CloseFile(descriptor);
  descriptor = -1;
}

} // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty())
    return std::string();
  if (name.find('/') != std::string::npos)
    return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = folders.find(':', start);
    // With "/usr/bin:/bin" the first colon is at 8, giving "/usr/bin", and the next search starts
    // at 9. A trailing colon leaves one last empty entry, which is tried as well.
    std::string candidate = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry is the working folder.
    if (candidate.empty())
      candidate.push_back('.');
    candidate += '/';
    candidate += name;
    if (IsExecutableFile(candidate))
      return candidate;
    if (end == std::string::npos)
      return std::string();
    start = end + 1;
  }
}

CChildProcess::~CChildProcess() {
  // With the default grace time this can hold the destructor for about half a second when the
  // child does not react to SIGTERM.
  if (IsRunning())
    Terminate();
  CloseStreams();
}

bool CChildProcess::Start(const SChildStart& start, std::string& error) {
  error.clear();
  if (m_pid > 0) {
    error = "a child was started already";
    return false;
  }
  if (start.arguments.empty() || start.arguments.front().empty()) {
    error = "no program named";
    return false;
  }
  const std::string program = FindProgram(start.arguments.front());
  if (program.empty()) {
    error = start.arguments.front() + " is not installed (not found in PATH)";
    return false;
  }
  // The -1 marks an end that was never opened, so the clean-up below can close all four without
  // knowing which pipe failed.
  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};
  if ((start.readOutput && !MakePipe(output)) || (start.readErrors && !MakePipe(errors))) {
    // The message is made before the closing calls, which could overwrite errno.
    error = std::string("no pipe: ") + std::strerror(errno);
    for (int* ends : {output, errors}) {
      CloseDescriptor(ends[0]);
      CloseDescriptor(ends[1]);
    }
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (start.readOutput)
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (start.readErrors)
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // File actions run in the order they were added, so this must come after the duplications: it
  // closes everything from 3 up, the pipes' original ends included.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // A blocked signal mask and ignored signals survive an exec, so without these two settings the
  // child would inherit the parent's.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (start.newSession)
    flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<std::string> arguments = start.arguments;
  std::vector<std::string> environment = MakeEnvironment(start.environment);
  const std::vector<char*> argv = Pointers(arguments);
  const std::vector<char*> envp = Pointers(environment);
  pid_t child = 0;
  // The result is the error number itself, which is why the message below uses it and not errno.
  const int result = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While the parent held a writing end open, reading would never report the end of the output.
  CloseDescriptor(output[1]);
  CloseDescriptor(errors[1]);
  if (result != 0) {
    CloseDescriptor(output[0]);
    CloseDescriptor(errors[0]);
    error = "cannot start " + program + ": " + std::strerror(result);
    return false;
  }
  m_pid = child;
  m_keepBytes = start.keepBytes;
  m_output.descriptor = output[0];
  m_errors.descriptor = errors[0];
  return true;
}

bool CChildProcess::ReadFrom(SStream& stream) {
  if (stream.descriptor < 0)
    return false;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ReadSome(stream.descriptor, buffer, sizeof buffer);
    if (count > 0) {
      // With 65536 bytes to keep and 65000 held, a read of 4096 appends 536 and marks the text as
      // truncated. Reading goes on with no room left, so that a full pipe does not stall the
      // child.
      const std::size_t room = m_keepBytes > stream.text.size() ? m_keepBytes - stream.text.size() : 0;
      stream.text.append(buffer, std::min<std::size_t>(room, std::size_t(count)));
      if (std::size_t(count) > room)
        stream.truncated = true;
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return true;
    // The end, or an error: nothing more comes.
    CloseDescriptor(stream.descriptor);
    return false;
  }
}

void CChildProcess::Reap(bool block) {
  // Once reaped, the id may be given to another process, so it must not be waited for again.
  if (m_pid <= 0 || m_ended)
    return;
  int status = 0;
  pid_t result;
  do
    result = waitpid(m_pid, &status, block ? 0 : WNOHANG);
  while (result < 0 && errno == EINTR);
  if (result == m_pid) {
    m_ended = true;
    if (WIFEXITED(status)) {
      m_exitStatus = WEXITSTATUS(status);
    } else {
      // After exit(3) the status is 3 and the signal 0; after SIGKILL they are -1 and 9.
      m_exitStatus = -1;
      m_termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
  } else if (result < 0) {
    // Reaped by someone else: its status is unknown.
    m_ended = true;
    m_exitStatus = -1;
  }
}

bool CChildProcess::Poll() {
  if (m_pid <= 0)
    return false;
  ReadFrom(m_output);
  ReadFrom(m_errors);
  Reap(false);
  if (m_ended) {
    // What it wrote before it ended is all in the pipes now.
    ReadFrom(m_output);
    ReadFrom(m_errors);
    CloseStreams();
  }
  return !m_ended;
}

bool CChildProcess::Wait(int milliseconds) {
  // Without a running child there is nothing to wait for; the result is false.
  if (!IsRunning())
    return Poll();
  pollfd fds[2];
  nfds_t count = 0;
  for (const SStream* stream : {&m_output, &m_errors})
    if (stream->descriptor >= 0)
      fds[count++] = pollfd{stream->descriptor, POLLIN, 0};
  if (count > 0) {
    // A child that ends closes its pipes, which wakes the poll.
    poll(fds, count, std::max(0, milliseconds));
    return Poll();
  }
  using TClock = std::chrono::steady_clock;
  const auto end = TClock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  // With no open pipe to wake on, the end is looked for every 2 ms. Poll comes first, so even a
  // time of 0 checks once.
  while (Poll() && TClock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return IsRunning();
}

void CChildProcess::Terminate(int graceMilliseconds) {
  if (!IsRunning()) {
    CloseStreams();
    return;
  }
  kill(m_pid, SIGTERM);
  using TClock = std::chrono::steady_clock;
  const auto end = TClock::now() + std::chrono::milliseconds(std::max(0, graceMilliseconds));
  for (;;) {
    Reap(false);
    if (m_ended || TClock::now() >= end)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!m_ended) {
    // An ended child keeps its id until it is reaped, and m_ended is still false, so the signal
    // cannot reach a stranger. The blocking reap then leaves no zombie.
    kill(m_pid, SIGKILL);
    Reap(true);
  }
  CloseStreams();
}

void CChildProcess::Release() {
  CloseStreams();
  if (IsRunning())
    ReapWhenEnded(m_pid);
  // Forgetting the id keeps the destructor from ending the child that was just let go.
  m_pid = -1;
  m_ended = false;
}

void CChildProcess::CloseStreams() {
  CloseDescriptor(m_output.descriptor);
  CloseDescriptor(m_errors.descriptor);
}

} // namespace Orrin::Platform
