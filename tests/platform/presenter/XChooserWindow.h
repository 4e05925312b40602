#pragma once
// The window of a stand-in file chooser (a process of the test's fake
// choosers, which shows nothing itself): a top-level window titled as the
// dialog, carrying the process's id in _NET_WM_PID as zenity's does, made on
// a connection of its own (another program's, to the presenter). Gone when
// the object goes, or when closed first (as a chooser takes its window away
// before it ends).

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Orrin::Platform::Testing {

class CChooserWindow {
public:
  CChooserWindow(const std::string& display, pid_t processId, const std::string& title)
      : m_display(XOpenDisplay(display.c_str())) {
    if (!m_display)
      return;
    m_window =
        XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 200, 150, 500, 300, 0, 0, 0xE0E0E0);
    const long pid = long(processId);
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False),
                    XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XStoreName(m_display, m_window, title.c_str());
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
  }
  ~CChooserWindow() {
    Close();
    if (m_display)
      XCloseDisplay(m_display);
  }
  CChooserWindow(const CChooserWindow&) = delete;
  CChooserWindow& operator=(const CChooserWindow&) = delete;

  Window Id() const { return m_window; }

  // The window the presenter made it a transient of, once it did (within the
  // time); 0 when it did not.
  Window WaitForOwner(int seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (m_window && std::chrono::steady_clock::now() < end) {
      Window owner = 0;
      if (XGetTransientForHint(m_display, m_window, &owner) && owner)
        return owner;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  // Takes the keyboard's focus, as a click on it would, once it is shown
  // (within 5 s); false when it never was.
  bool Focus() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_window && std::chrono::steady_clock::now() < end) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(m_display, m_window, &attributes) && attributes.map_state == IsViewable) {
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void Close() {
    if (!m_window)
      return;
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
    m_window = 0;
  }

private:
  Display* m_display;
  Window m_window = 0;
};

} // namespace Orrin::Platform::Testing
