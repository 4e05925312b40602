#pragma once
// X errors are reported through one process-wide handler; the presenter traps
// them around the calls that may fail (foreign windows, shared memory, other
// programs' windows) and logs the others instead of ending the process.

#include <X11/Xlib.h>

namespace Orrin::Platform::Detail {

int OnXError(Display* display, XErrorEvent* error);

class CErrorTrap {
public:
  explicit CErrorTrap(Display* display);
  // Waits for the server's answers; the error of the trapped calls, 0 for none.
  int End();
  ~CErrorTrap();
  CErrorTrap(const CErrorTrap&) = delete;
  CErrorTrap& operator=(const CErrorTrap&) = delete;

private:
  Display* m_display;
  bool m_ended = false;
};

} // namespace Orrin::Platform::Detail
