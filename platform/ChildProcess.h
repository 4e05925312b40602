#pragma once
// Helper programs run as children of the process: started from an argument
// vector (never through a shell), with what they write read without blocking
// and kept up to a bound, watched until they end, and ended on request.
//
// A child has /dev/null as its standard input, and as its standard output and
// error unless they are read; it inherits no other descriptor, starts with no
// signal blocked and every signal at its default action, and sees the
// process's environment with the variables given set on top.
//
// One thread owns a child object. Children that are let go (Release) are
// reaped by the process later, as those of Spawn (Shell.h) are.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Orrin::Platform {

struct SChildStart {
  // The program (searched in PATH unless it holds a '/') and its arguments.
  std::vector<std::string> arguments;
  // Variables set for the child: (name, value).
  std::vector<std::pair<std::string, std::string>> environment;
  // Whether the parent reads the child's standard output and error.
  bool readOutput = false;
  bool readErrors = false;
  // The bytes kept of each; what comes after is read and dropped.
  std::size_t keepBytes = 64 * 1024;
  // A session of its own: no controlling terminal, so that nothing the child
  // starts takes over the terminal the process runs in.
  bool newSession = false;
};

class CChildProcess {
public:
  CChildProcess() = default;
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;
  // A child still running is ended (Terminate).
  ~CChildProcess();

  // Starts the child. False, with why in error, when it could not be started
  // (the program is not installed, no process could be made); an object can
  // start one child only.
  bool Start(const SChildStart& start, std::string& error);

  // Reads what the child has written and notes whether it has ended, without
  // blocking; true while it runs (or its output is still open).
  bool Poll();
  // Waits up to the time for the child to write or end, then polls.
  bool Wait(int milliseconds);
  bool IsRunning() const { return m_pid > 0 && !m_ended; }
  bool HasEnded() const { return m_ended; }

  // Once ended: its exit status, -1 when a signal ended it (TermSignal says
  // which).
  int ExitStatus() const { return m_exitStatus; }
  int TermSignal() const { return m_termSignal; }

  // What it wrote, up to the bound; whether more was dropped.
  const std::string& Output() const { return m_output.text; }
  const std::string& Errors() const { return m_errors.text; }
  bool OutputTruncated() const { return m_output.truncated; }

  // Ends a running child: SIGTERM, SIGKILL when it has not ended within the
  // grace time, then reaps it.
  void Terminate(int graceMilliseconds = 500);
  // Lets the child run on without the object: its pipes are closed and the
  // process reaps it once it ends.
  void Release();

  pid_t Id() const { return m_pid; }

private:
  struct SStream {
    int descriptor = -1;
    std::string text;
    bool truncated = false;
  };

  bool ReadFrom(SStream& stream);
  void CloseStreams();
  void Reap(bool block);

  pid_t m_pid = -1;
  bool m_ended = false;
  int m_exitStatus = -1;
  int m_termSignal = 0;
  std::size_t m_keepBytes = 0;
  SStream m_output;
  SStream m_errors;
};

// Searches PATH (as the shell does, the current folder for empty entries) for
// an executable file; its path, empty when there is none. A name holding a
// '/' is taken as it is when executable.
std::string FindProgram(const std::string& name);

} // namespace Orrin::Platform
