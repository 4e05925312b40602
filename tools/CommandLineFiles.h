#pragma once
// What the command-line tools do alike with the files named on their command
// lines. An empty name is a bad argument: an unset shell variable
// ("--save-chunk "$out"") would otherwise skip a save or a read without a
// word. Ctrl+C while a tool waits for the writer of a named pipe, or reads
// what a file or pipe holds, ends the tool with a line that says so. Every
// message that repeats a name or text from outside (an argument, a file's
// name or content, another program's words) writes its control bytes and
// invalid bytes as \xHH (Orrin::Core::EscapeControlBytes), so that no
// name can drive the terminal.

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

#include "core/TextEncoding.h"
#include "platform/FileCalls.h"

namespace OrrinTools {

// The refusal of an empty name given to an option ("--save-chunk") or as an
// argument ("FILE", as the usage line calls it): "" when the name is not
// empty. "--save-chunk needs a file name, not an empty one".
inline std::string RefuseEmptyName(std::string_view what, std::string_view name,
                                   std::string_view noun = "file name") {
  if (!name.empty())
    return std::string();
  return std::string(what) + " needs a " + std::string(noun) + ", not an empty one";
}

namespace Detail {
// The line that Ctrl+C writes, made before the handler is installed: a
// signal handler may only write what is ready.
inline char g_interruptLine[4096];
inline std::size_t g_interruptLength = 0;

extern "C" inline void OnInterruptedRead(int signal) {
  [[maybe_unused]] const ssize_t written = Orrin::Platform::WriteSome(STDERR_FILENO, g_interruptLine, g_interruptLength);
  // Ended as the signal ends a process, for the shell that waits on it (a
  // loop of a script stops).
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
} // namespace Detail

// While it lives, Ctrl+C (SIGINT) ends the process as SIGINT does, after the
// line "PROGRAM: interrupted while reading FILE" on standard error: a tool
// that opens a named pipe waits until a program writes it, as cat does, and
// the user who gives up on the wait is told what it was.
class CInterruptedRead {
public:
  CInterruptedRead(std::string_view program, std::string_view path) {
    const std::string line =
        std::string(program) + ": interrupted while reading " + Orrin::Core::EscapeControlBytes(path) + "\n";
    Detail::g_interruptLength = std::min(line.size(), sizeof Detail::g_interruptLine);
    std::memcpy(Detail::g_interruptLine, line.data(), Detail::g_interruptLength);
    // A tool started with SIGINT ignored (in the background of a script)
    // keeps ignoring it.
    sigaction(SIGINT, nullptr, &m_previous);
    if (m_previous.sa_handler == SIG_IGN)
      return;
    struct sigaction action {};
    action.sa_handler = Detail::OnInterruptedRead;
    sigemptyset(&action.sa_mask);
    m_installed = sigaction(SIGINT, &action, &m_previous) == 0;
  }
  ~CInterruptedRead() {
    if (m_installed)
      sigaction(SIGINT, &m_previous, nullptr);
  }
  CInterruptedRead(const CInterruptedRead&) = delete;
  CInterruptedRead& operator=(const CInterruptedRead&) = delete;

private:
  struct sigaction m_previous {};
  bool m_installed = false;
};

} // namespace OrrinTools
