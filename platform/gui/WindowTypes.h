#pragma once
// Value types of the window system: handles, message parameters and the
// records that cross its calls.
//
// Handles are opaque, pointer-sized values. The window system never
// dereferences one: every call looks its handle up and refuses a handle that
// is null, unknown or belongs to a window that was destroyed. A handle value is
// never given out twice in a process.

#include <cstdint>

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Platform {

struct SCursorHandle;
struct SMenuHandle;
struct SModuleHandle;

// HWND (a window), HDC, HRGN, HBRUSH, HFONT, HBITMAP and COLORREF come from the
// device-context layer's types.
using HCURSOR = SCursorHandle*;  // a cursor (built-in shape or loaded from a file)
using HICON = SCursorHandle*;    // icons share the cursor handles
using HMENU = SMenuHandle*;      // a menu; for a child window, its identifier
using HINSTANCE = SModuleHandle*; // a module, only recorded and compared
using HANDLE = void*;            // a window property's value

// Message parameters, results and timer ids are pointer-sized: callers pass
// addresses through them.
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ATOM = std::uint16_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, std::uint32_t);

// The device-context layer's geometry under the names the GUI classes use.
// Right and bottom are exclusive. A rectangle whose right is not above its
// left, or whose bottom is not below its top, is empty.
using POINT = SPoint;
using SIZE = SSize;
using RECT = SRect;

inline bool operator==(const SPoint& a, const SPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const SSize& a, const SSize& b) { return a.cx == b.cx && a.cy == b.cy; }
inline bool operator==(const SRect& a, const SRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::uint32_t time = 0; // milliseconds of the window system's clock
  POINT pt;               // the pointer's screen position when the message was made
};

// A window class. The name and the procedure are required; the name is copied.
struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0; // bytes of class data (multiples of a pointer)
  int cbWndExtra = 0; // bytes of per-window data (multiples of a pointer)
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr; // a brush, or a system colour index + 1
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

// lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  std::int32_t cy = 0;
  std::int32_t cx = 0;
  std::int32_t y = 0;
  std::int32_t x = 0;
  std::uint32_t style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
  std::uint32_t dwExStyle = 0;
};

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false; // true when the background still has to be erased
  RECT rcPaint;        // bounding box of the region being painted, client coordinates
};

struct TRACKMOUSEEVENT {
  std::uint32_t dwFlags = 0; // TME_*
  HWND hwndTrack = nullptr;
  std::uint32_t dwHoverTime = 0; // milliseconds; HOVER_DEFAULT for the system's
};

// lParam of WM_NOTIFY.
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};

// A scroll bar's range, page and position (GetScrollInfo, SetScrollInfo).
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0; // SIF_*
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0; // the thumb's position while it is dragged
};

constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) {
  return WPARAM((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
constexpr LPARAM MAKELPARAM(int low, int high) {
  return LPARAM(std::int32_t(std::uint32_t(low & 0xFFFF) | (std::uint32_t(high & 0xFFFF) << 16)));
}
constexpr unsigned LOWORD(std::uintptr_t value) { return unsigned(value & 0xFFFFu); }
constexpr unsigned HIWORD(std::uintptr_t value) { return unsigned((value >> 16) & 0xFFFFu); }
// The signed coordinates packed into a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM value) { return int(std::int16_t(std::uint16_t(value & 0xFFFF))); }
constexpr int GET_Y_LPARAM(LPARAM value) { return int(std::int16_t(std::uint16_t((value >> 16) & 0xFFFF))); }
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM value) { return int(std::int16_t(std::uint16_t(HIWORD(value)))); }

} // namespace Orrin::Platform
