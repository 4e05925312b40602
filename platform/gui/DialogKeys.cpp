/*
 * Replaces a control's window procedure with one that sees its key messages first and hands on
 * what it does not use. The replaced procedure is kept as a property of the window, so each
 * message can find it without a table here. Return, Escape and Tab are taken only after the
 * control has been asked whether it wants them. For Tab, the window tree is walked afresh on each
 * press, so controls shown, hidden or moved meanwhile are accounted for.
 */
#include "platform/gui/DialogKeys.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform {

namespace {

constexpr const char* kPreviousProcedure = "OrrinDialogKeysPrevious";

// The question goes through the subclass procedure to the control's own one, with the key's
// message attached, so the answer can depend on the control's state at that moment.
bool WantsKey(HWND control, WPARAM key) {
  MSG message;
  message.hwnd = control;
  message.message = WM_KEYDOWN;
  message.wParam = key;
  const LRESULT code = SendMessage(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&message));
  return (code & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS)) != 0;
}

struct SPlaced {
  HWND window;
  RECT rect;
};

// The shown, enabled windows inside a window, in reading order, each before
// the windows inside it.
void CollectInReadingOrder(HWND parent, std::vector<HWND>& order) {
  std::vector<SPlaced> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Leaving a window out leaves out everything inside it too, since only collected windows are
    // descended into.
    if (!(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE) || !IsWindowEnabled(child))
      continue;
    RECT rect{};
    GetWindowRect(child, &rect);
    children.push_back(SPlaced{child, rect});
  }
  // Rows from the top (stable: windows at one place keep their sibling
  // order), then each row left to right.
  std::stable_sort(children.begin(), children.end(),
                   [](const SPlaced& a, const SPlaced& b) { return a.rect.top < b.rect.top; });
  for (std::size_t first = 0; first < children.size();) {
    const RECT& lead = children[first].rect;
    const int middle = lead.top + (lead.bottom - lead.top) / 2;
    std::size_t end = first + 1;
    // With a lead from 100 to 124 the middle is 112: a top of 111 joins the row, 112 starts the
    // next. For a lead of no height, top + 1 still lets windows with the same top join.
    while (end < children.size() && children[end].rect.top < std::max(middle, lead.top + 1))
      ++end;
    std::stable_sort(children.begin() + std::ptrdiff_t(first), children.begin() + std::ptrdiff_t(end),
                     [](const SPlaced& a, const SPlaced& b) { return a.rect.left < b.rect.left; });
    first = end;
  }
  for (const SPlaced& child : children) {
    order.push_back(child.window);
    CollectInReadingOrder(child.window, order);
  }
}

bool IsTabStop(HWND window) { return (GetWindowLong(window, GWL_STYLE) & WS_TABSTOP) != 0; }

LRESULT DialogKeysProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(GetProp(window, kPreviousProcedure));
  const bool enterOrEscape = wParam == WPARAM(VK_RETURN) || wParam == WPARAM(VK_ESCAPE);
  if (message == WM_KEYDOWN && wParam == WPARAM(VK_RETURN) && IsPushButton(window)) {
    // Return answers the push button that has the focus (Tab moved it there).
    SendMessage(window, BM_CLICK, 0, 0);
    // The click may have destroyed the window, so nothing touches it afterwards.
    return 0;
  }
  if (message == WM_KEYDOWN && enterOrEscape && !WantsKey(window, wParam))
    return SendMessage(GetParent(window), message, wParam, lParam);
  if (message == WM_KEYDOWN && wParam == WPARAM(VK_TAB) && !WantsKey(window, wParam)) {
    if (const HWND next = NextDialogTabStop(GetAncestor(window, GA_ROOT), window,
                                            (GetKeyState(VK_SHIFT) & 0x8000) != 0))
      SetDialogFocus(next);
    return 0;
  }
  // These character codes equal the virtual keys, so WantsKey can be asked with them unchanged.
  if (message == WM_CHAR && (wParam == WPARAM('\r') || wParam == WPARAM(0x1B) || wParam == WPARAM('\t')) &&
      !WantsKey(window, wParam))
    return 0;
  // The last message of the window: the procedure read above outlives the property and still gets
  // this message below.
  if (message == WM_NCDESTROY) {
    RemoveProp(window, kPreviousProcedure);
    SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  return CallWindowProc(previous, window, message, wParam, lParam);
}

} // namespace

HWND NextDialogTabStop(HWND dialog, HWND from, bool backwards) {
  if (!IsWindow(dialog))
    return nullptr;
  std::vector<HWND> order;
  CollectInReadingOrder(dialog, order);
  const auto count = std::ptrdiff_t(order.size());
  if (count == 0)
    return nullptr;
  // Where the walk starts: the window's place, else (the dialog, a window
  // hidden meanwhile) before the first one or after the last.
  std::ptrdiff_t at = backwards ? count : -1;
  for (std::ptrdiff_t i = 0; i < count; ++i)
    if (order[std::size_t(i)] == from)
      at = i;
  const std::ptrdiff_t step = backwards ? -1 : 1;
  for (std::ptrdiff_t i = 1; i <= count; ++i) {
    // Of 5 windows, forwards from 4 gives 0; backwards from 0 gives -1, made 4 by adding the
    // count. The last step returns to the start, so a lone tab stop finds itself.
    const HWND candidate = order[std::size_t(((at + step * i) % count + count) % count)];
    if (IsTabStop(candidate))
      return candidate;
  }
  return nullptr;
}

void SetDialogFocus(HWND control) {
  SetFocus(control);
  // Focus handlers may have moved the focus on, hence the check.
  if (GetFocus() == control && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessage(control, EM_SETSEL, 0, -1);
}

void RouteDialogKeys(HWND control) {
  // Subclassing twice would store this procedure as its own predecessor, and it would call itself
  // endlessly.
  if (!IsWindow(control) || GetProp(control, kPreviousProcedure))
    return;
  const LONG_PTR previous = SetWindowLong(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogKeysProcedure));
  SetProp(control, kPreviousProcedure, reinterpret_cast<HANDLE>(previous));
}

} // namespace Orrin::Platform
