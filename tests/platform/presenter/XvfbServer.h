#pragma once
// An X server of its own for a test: Xvfb on a display number it picks itself
// (-displayfd), stopped when the object goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace Orrin::Platform::Testing {

class CXvfbServer {
public:
  // depth: the default visual's depth (24 or 32).
  explicit CXvfbServer(int depth = 24) {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    const std::string screen = "1024x768x" + std::to_string(depth);
    const std::string fd = std::to_string(fds[1]);
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (m_pid < 0) {
      close(fds[0]);
      return;
    }
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd poller{fds[0], POLLIN, 0};
    while (poll(&poller, 1, 10000) > 0) {
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n')
        break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty())
      m_display = ":" + number;
  }

  ~CXvfbServer() { Stop(); }

  // Ends the server (its clients lose their connections); Display() stays.
  void Stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
  }

  CXvfbServer(const CXvfbServer&) = delete;
  CXvfbServer& operator=(const CXvfbServer&) = delete;

  // Empty when Xvfb could not be started.
  const std::string& Display() const { return m_display; }

  static bool IsInstalled() {
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
  }

private:
  pid_t m_pid = -1;
  std::string m_display;
};

} // namespace Orrin::Platform::Testing
