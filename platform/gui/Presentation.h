#pragma once
// What a presenter needs of the window system to put top-level windows on a
// display: the windows of a thread with their state, the pixels drawn since it
// last looked, a way to be woken when the thread has work, and the time until
// the thread's next timer. A presenter runs on the thread of the windows it
// shows (their pixels are drawn there) and feeds input back through
// InputInjection.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform {

// A top-level window as a presenter sees it. Rectangles are in screen
// coordinates.
struct STopLevelView {
  HWND window = nullptr;
  HWND owner = nullptr;
  RECT rect;   // the window
  RECT client; // its client area
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  bool visible = false;
  bool enabled = false;
  std::string title;
  // Layered windows: the opacity, LWA_* flags and colour key.
  std::uint8_t alpha = 255;
  std::uint32_t layeredFlags = 0;
  COLORREF colorKey = 0;
};

// The top-level windows of the calling thread, bottom of the Z order first.
// With hiddenBriefly, the view of a hidden window holds only its handle and
// visible (false), the rest as it was: all a presenter needs of it, which asks
// many times a second while most of a thread's windows (tooltips, menus) are
// hidden.
void GetThreadTopLevelWindows(std::vector<STopLevelView>& windows, bool hiddenBriefly = false);
// One top-level window; false for a refused handle or a child window.
bool GetTopLevelView(HWND window, STopLevelView& view);

// Where a presenter keeps its copy of a window's pixels: 32-bit 0xAARRGGBB
// values, stride in bytes.
struct SPixelTarget {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
};

// Copies the part of a top-level window's pixels within area (window
// coordinates; the target's (0, 0) is area's top-left corner, its size at
// least area's) that was drawn since the last call, or all of area when
// everything is true, and forgets what was drawn. damaged receives the copied
// rectangles relative to area; empty when nothing changed. False for a
// refused handle or a child window.
bool TakeWindowDamage(HWND window, const RECT& area, const SPixelTarget& target, bool everything,
                      std::vector<RECT>& damaged);

// Called (on any thread, with the window system's lock held: it must not call
// the window system) whenever the calling thread's queue gets work: a posted
// or sent message, input, a queued call. Null removes it.
void SetThreadWakeHandler(std::function<void()> handler);
// Called on the calling thread when a key message (WM_KEYDOWN, WM_KEYUP,
// WM_SYSKEYDOWN, WM_SYSKEYUP) reaches the default handling of one of its
// top-level windows: no window used the key (the toolkit's windows pass the
// keys they do not want on to their parents, and the default handling of a
// child window passes the system keys on to its parent), and when a character
// message (WM_CHAR, WM_SYSCHAR) reaches the default handling of any of its
// windows (which passes no character on): no window used the character. A
// presenter passes such keys on to a host's window that embeds the window.
// Null removes it.
using TUnusedKeyHandler = std::function<void(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;
void SetThreadUnusedKeyHandler(TUnusedKeyHandler handler);
// A monitor of the display: its rectangle and its work area (what the
// desktop's panels leave of it), in screen coordinates.
struct SMonitorArea {
  RECT monitor;
  RECT work;
};
// Tells the window system the display's monitors, the primary one first
// (GetSystemMetrics' screen size, GetWorkAreaAt); any thread. Monitors with an
// empty rectangle are left out, a work area is cut to its monitor (all of it
// when nothing is left). An empty list gives back the fixed screen of
// 1920 x 1080 that the window system has without a display.
void SetMonitors(const std::vector<SMonitorArea>& monitors);

// Milliseconds of the window system's clock until the calling thread's next
// timer or hover falls due, rounded up; 0 when one is due, -1 when none is
// set.
int GetMillisecondsUntilDue();

} // namespace Orrin::Platform
