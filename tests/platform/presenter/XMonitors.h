#pragma once
// Monitors of a test's X server as RandR 1.5 lets a client define them (a
// screen split into parts). The server tells no client of them: a presenter
// reads them when it opens.

#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform::Testing {

// Defines the monitors, the first one primary; their names, for
// DeleteXMonitors.
inline std::vector<Atom> DefineXMonitors(Display* display, const std::vector<RECT>& monitors) {
  std::vector<Atom> names;
  for (const RECT& rect : monitors) {
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
    if (!monitor)
      break;
    monitor->name =
        XInternAtom(display, ("ORRIN_TEST_MONITOR_" + std::to_string(names.size())).c_str(), False);
    monitor->primary = names.empty();
    monitor->x = rect.left;
    monitor->y = rect.top;
    monitor->width = rect.right - rect.left;
    monitor->height = rect.bottom - rect.top;
    monitor->mwidth = monitor->width / 4;
    monitor->mheight = monitor->height / 4;
    XRRSetMonitor(display, DefaultRootWindow(display), monitor);
    names.push_back(monitor->name);
    XRRFreeMonitors(monitor);
  }
  XSync(display, False);
  return names;
}

inline void DeleteXMonitors(Display* display, const std::vector<Atom>& names) {
  for (const Atom name : names)
    XRRDeleteMonitor(display, DefaultRootWindow(display), name);
  XSync(display, False);
}

} // namespace Orrin::Platform::Testing
