#pragma once
// X errors are reported through process-wide handlers; the presenter traps
// them around the calls that may fail (foreign windows, shared memory, other
// programs' windows) and logs the others instead of ending the process.
//
// A process may hold more than one copy of the presenter (a host and a
// plug-in it loads each have their own), each with its own displays: a copy's
// handlers take the errors of its own displays and hand those of other
// displays to the handlers that were installed before them.
//
// A broken connection (the server gone, or the client killed) ends nothing:
// the I/O error handler stays quiet and the display's exit handler (which the
// presenter sets) notes the loss. From then on Xlib keeps every request in its
// buffer, and a full buffer crashes it: no request may be made on such a
// display but XCloseDisplay, after DropRequests.

#include <X11/Xlib.h>

namespace Orrin::Platform::Detail {

int OnXError(Display* display, XErrorEvent* error);

// The errors of a display of this copy outside traps are kept (up to 64) until
// the presenter reports them, once it has handled the events that came with
// them: those about windows that are gone by then (another program destroyed
// them while requests to them were on their way) are dropped as expected;
// the others are logged.
void ReportErrors(Display* display, bool (*isGone)(XID window, void* data), void* data);

// The first display of this copy installs the handlers; the last one to go
// puts back the ones it found, unless somebody replaced them since.
void AttachDisplay(Display* display);
// After XCloseDisplay (the display is only compared, not used).
void DetachDisplay(Display* display);

// Whether Xlib found the display's connection broken.
bool IsConnectionBroken(Display* display);
// Forgets the requests Xlib holds for a broken connection (they can never be
// sent), so that XCloseDisplay has room for its own.
void DropRequests(Display* display);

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
