#pragma once
// A window manager (openbox) on a test's X server, for the tests of what one
// does with the presenter's windows (stacking, transient windows, the active
// window); stopped when the object goes.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace Orrin::Platform::Testing {

class CWindowManager {
public:
  static bool IsInstalled() { return std::system("command -v openbox >/dev/null 2>&1") == 0; }

  // Starts openbox on the display with its default settings (not the user's).
  explicit CWindowManager(const std::string& display) {
    // The environment is made before the fork: the child only execs.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
      const std::string text = *variable;
      if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("XDG_CONFIG_HOME=", 0) != 0)
        variables.push_back(text);
    }
    variables.push_back("DISPLAY=" + display);
    variables.push_back("XDG_CONFIG_HOME=/nonexistent");
    std::vector<char*> environment;
    for (std::string& variable : variables)
      environment.push_back(variable.data());
    environment.push_back(nullptr);
    char program[] = "openbox";
    char option[] = "--sm-disable";
    char* arguments[] = {program, option, nullptr};
    m_pid = fork();
    if (m_pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execvpe(program, arguments, environment.data());
      _exit(127);
    }
  }

  ~CWindowManager() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
  }

  CWindowManager(const CWindowManager&) = delete;
  CWindowManager& operator=(const CWindowManager&) = delete;

  // Waits (at most 10 s) until it manages the screen: it names its check
  // window on the root (_NET_SUPPORTING_WM_CHECK).
  bool WaitUntilManaging(Display* display) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                             &format, &count, &after, &data) == Success &&
          data) {
        XFree(data);
        if (count == 1)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

private:
  pid_t m_pid = -1;
};

} // namespace Orrin::Platform::Testing
