#include "platform/gui/DialogKeys.h"

#include <vector>

#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform {

namespace {

constexpr const char* kPreviousProcedure = "OrrinDialogKeysPrevious";

bool WantsKey(HWND control, WPARAM key) {
  MSG message;
  message.hwnd = control;
  message.message = WM_KEYDOWN;
  message.wParam = key;
  const LRESULT code = SendMessage(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&message));
  return (code & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS)) != 0;
}

// The next (or previous) enabled, visible sibling with WS_TABSTOP, around.
HWND NextTabStop(HWND control, bool backwards) {
  const HWND dialog = GetParent(control);
  std::vector<HWND> stops;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if ((GetWindowLong(child, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(child) && IsWindowEnabled(child))
      stops.push_back(child);
  for (std::size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == control)
      return stops[(i + (backwards ? stops.size() - 1 : 1)) % stops.size()];
  return stops.empty() ? nullptr : stops.front();
}

LRESULT DialogKeysProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(GetProp(window, kPreviousProcedure));
  const bool enterOrEscape = wParam == WPARAM(VK_RETURN) || wParam == WPARAM(VK_ESCAPE);
  if (message == WM_KEYDOWN && enterOrEscape && !WantsKey(window, wParam))
    return SendMessage(GetParent(window), message, wParam, lParam);
  if (message == WM_KEYDOWN && wParam == WPARAM(VK_TAB) && !WantsKey(window, wParam)) {
    if (const HWND next = NextTabStop(window, (GetKeyState(VK_SHIFT) & 0x8000) != 0))
      SetFocus(next);
    return 0;
  }
  if (message == WM_CHAR && (wParam == WPARAM('\r') || wParam == WPARAM(0x1B) || wParam == WPARAM('\t')) &&
      !WantsKey(window, wParam))
    return 0;
  if (message == WM_NCDESTROY) {
    RemoveProp(window, kPreviousProcedure);
    SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  return CallWindowProc(previous, window, message, wParam, lParam);
}

} // namespace

void RouteDialogKeys(HWND control) {
  if (!IsWindow(control) || GetProp(control, kPreviousProcedure))
    return;
  const LONG_PTR previous = SetWindowLong(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogKeysProcedure));
  SetProp(control, kPreviousProcedure, reinterpret_cast<HANDLE>(previous));
}

} // namespace Orrin::Platform
