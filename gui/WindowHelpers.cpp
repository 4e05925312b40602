/*
 * Helper functions over window handles for geometry, styles, opacity, stacking, focus, text,
 * message boxes and system colours. They keep no state: each call asks the window system afresh.
 * Many branch on WS_CHILD, because a child window is placed in its parent's client coordinates and
 * a top-level window in screen coordinates. The position read and the size passed on must
 * therefore come from the matching helpers, or a window shifts or shrinks when it is moved.
 */
#include "gui/WindowHelpers.h"

#include <cmath>
#include <vector>

#include "gui/LightWidget.h"
#include "platform/gui/CommonDialogs.h"

namespace Orrin::GUI {

namespace {

// With these flags SetWindowPos ignores the position and size arguments, so callers pass zeros,
// and the window is restacked without being activated.
constexpr UINT kZOrderOnly = Platform::SWP_NOSIZE | Platform::SWP_NOMOVE | Platform::SWP_NOACTIVATE |
                             Platform::SWP_NOOWNERZORDER; // 0x0213
constexpr UINT kSizeOnly = Platform::SWP_NOMOVE | Platform::SWP_NOZORDER | Platform::SWP_NOACTIVATE |
                           Platform::SWP_NOOWNERZORDER; // 0x0216

C2DPoint Origin(const Platform::RECT& rect) { return C2DPoint(rect.left, rect.top); }

Platform::RECT WindowRect(HWND window) {
  Platform::RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

C2DSize ClientSize(HWND window) {
  Platform::RECT client;
  GetClientRect(window, &client);
  return C2DSize(client.right - client.left, client.bottom - client.top);
}

C2DPoint ClientOriginOnScreen(HWND window) {
  Platform::POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return C2DPoint(origin.x, origin.y);
}

C2DPoint Minus(const C2DPoint& a, const C2DPoint& b) { return C2DPoint(a.x - b.x, a.y - b.y); }

// The position is in screen coordinates for a top-level window and in the parent's client
// coordinates for a child. The size is always the outer one.
void MoveKeepingSize(HWND window, const C2DPoint& position, const C2DSize& size) {
  MoveWindow(window, position.x, position.y, size.width, size.height, true);
}

} // namespace

// Geometry

C2DSize GetWindowSize(HWND window) {
  // A top-level window reports its client area, without caption and borders, while a child reports
  // its outer rectangle. Code that moves top-level windows must not feed this size back to
  // MoveWindow.
  if (!IsChildWindow(window))
    return ClientSize(window);
  const Platform::RECT rect = WindowRect(window);
  return C2DSize(rect.right - rect.left, rect.bottom - rect.top);
}

C2DPoint GetWindowScreenPosition(HWND window) {
  // A child window adds its client rectangle's origin, which is always (0, 0).
  return Origin(WindowRect(window));
}

C2DPoint GetWindowPositionInParent(HWND window) {
  const HWND parent = GetParent(window);
  // GetParent also returns the owner of an owned popup, so a parent alone does not prove that the
  // window is a child.
  if (!parent || !IsChildWindow(window))
    return C2DPoint();
  // Measured from the parent's outer corner, so its caption and border count: a parent at (100,
  // 100) and a child at (110, 140) give (10, 40).
  return Minus(GetWindowScreenPosition(window), GetWindowScreenPosition(parent));
}

C2DPoint GetWindowClientPosition(HWND window) {
  const Platform::RECT rect = WindowRect(window);
  Platform::POINT origin{rect.left, rect.top};
  // Without a parent the result stays in screen coordinates.
  if (const HWND parent = GetParent(window))
    ScreenToClient(parent, &origin);
  return C2DPoint(origin.x, origin.y);
}

C2DRectangle GetWindowClientRectangle(HWND window) {
  if (!window)
    return C2DRectangle();
  // The offset is the thickness of the left and top frame: a window at (100, 100) whose client
  // area starts at (108, 131) gives (8, 31).
  const C2DPoint offset = Minus(ClientOriginOnScreen(window), Origin(WindowRect(window)));
  const C2DSize size = ClientSize(window);
  return C2DRectangle(offset.x, offset.y, size.width, size.height);
}

C2DRectangle GetWindowClientRectangleOfChild(HWND window) {
  if (!window)
    return C2DRectangle();
  if (!IsChildWindow(window)) {
    const C2DSize size = GetWindowSize(window);
    return C2DRectangle(0, 0, size.width, size.height);
  }
  const C2DPoint offset = Minus(ClientOriginOnScreen(window), GetWindowScreenPosition(window));
  const C2DSize size = ClientSize(window);
  return C2DRectangle(offset.x, offset.y, size.width, size.height);
}

void SetChildWindowPosition(HWND window, const C2DPoint& position) {
  if (IsChildWindow(window))
    MoveKeepingSize(window, position, GetWindowSize(window));
}

void OffsetChildWindow(HWND window, const C2DPoint& offset) {
  if (!IsChildWindow(window) || (offset.x == 0 && offset.y == 0))
    return;
  // MoveWindow takes client coordinates of the parent here. Starting from
  // GetWindowPositionInParent instead would add the parent's frame to each move.
  C2DPoint position = GetWindowClientPosition(window);
  position += offset;
  MoveKeepingSize(window, position, GetWindowSize(window));
}

void SetWindowPositionKeepSize(HWND window, const C2DPoint& position) {
  // The outer size is taken directly from the rectangle, since GetWindowSize would return the
  // client size of a top-level window and each move would shrink it.
  const Platform::RECT rect = WindowRect(window);
  MoveKeepingSize(window, position, C2DSize(rect.right - rect.left, rect.bottom - rect.top));
}

void OffsetWindow(HWND window, const C2DPoint& offset) {
  if (offset.x == 0 && offset.y == 0)
    return;
  const Platform::RECT rect = WindowRect(window);
  C2DPoint position = Origin(rect);
  position += offset;
  MoveKeepingSize(window, position, C2DSize(rect.right - rect.left, rect.bottom - rect.top));
}

void SetWindowClientSize(HWND window, const C2DSize& size) {
  C2DSize outer = size;
  if (!IsChildWindow(window)) {
    // The rectangle grows outwards from the client area, so left and top usually turn negative. A
    // 200 by 100 client area that becomes (-8, -31, 208, 108) needs an outer size of 216 by 139. A
    // menu bar is counted as one row, even if it wraps.
    Platform::RECT rect{0, 0, size.width, size.height};
    Platform::AdjustWindowRectEx(&rect, std::uint32_t(GetWindowLong(window, Platform::GWL_STYLE)),
                                 GetMenu(window) != nullptr,
                                 std::uint32_t(GetWindowLong(window, Platform::GWL_EXSTYLE)));
    outer = C2DSize(rect.right - rect.left, rect.bottom - rect.top);
  }
  SetWindowPos(window, nullptr, 0, 0, outer.width, outer.height, kSizeOnly);
}

// Handles, styles and state

HWND GetTopLevelWindow(HWND window) {
  // Stops at the first window without WS_CHILD, which may be the given one; null stays null. The
  // style test matters because GetParent would go on from a popup to its owner.
  while (window && IsChildWindow(window))
    window = GetParent(window);
  return window;
}

bool WindowHitTest(HWND window, const C2DPoint& screenPoint) {
  // The window's own procedure answers, and the call waits for it. Only HTTRANSPARENT counts as a
  // miss.
  return SendMessage(window, Platform::WM_NCHITTEST, 0, Platform::MAKELPARAM(screenPoint.x, screenPoint.y)) !=
         Platform::HTTRANSPARENT;
}

void SetWindowOpacity(HWND window, float opacity) {
  // Truncated like the float-to-integer conversion, without its undefined
  // cases: NaN and values beyond the range.
  const int alpha = std::isnan(opacity) || opacity >= 1.0f ? 255 : opacity > 0.0f ? int(opacity * 255.0f) : 0;
  // An opacity of 0.5 gives 127 and 0.999 gives 254, so only 1 or more, or NaN, drops the layered
  // style altogether.
  if (alpha >= 255) {
    SetWindowLayered(window, false);
    return;
  }
  // The style has to be set first, because SetLayeredWindowAttributes fails on a window that is
  // not layered.
  SetWindowLayered(window, true);
  SetLayeredWindowAttributes(window, 0, std::uint8_t(alpha), Platform::LWA_ALPHA);
}

std::uint8_t GetWindowOpacityAlpha(HWND window) {
  std::uint8_t alpha = 255;
  std::uint32_t flags = 0;
  if (!IsWindow(window) ||
      !(std::uint32_t(GetWindowLong(window, Platform::GWL_EXSTYLE)) & Platform::WS_EX_LAYERED))
    return 255;
  // A layered window may use only a colour key; without LWA_ALPHA the alpha value does not apply
  // and the window counts as opaque.
  if (!GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) || !(flags & Platform::LWA_ALPHA))
    return 255;
  return alpha;
}

void SetWindowPointerProperty(const void* pointer, HWND window, const char* name) {
  if (pointer)
    SetProp(window, name, const_cast<void*>(pointer));
  else
    RemoveProp(window, name);
}

void* GetWindowPointerProperty(HWND window, const char* name) {
  // A handle whose window is already destroyed yields null here.
  if (!IsWindow(window))
    return nullptr;
  return GetProp(window, name);
}

int GetKeyModifierVirtualKey(EModifierKey key) {
  switch (key) {
  case kModifierAlt:
    return Platform::VK_MENU;
  case kModifierShift:
    return Platform::VK_SHIFT;
  case kModifierControl:
    return Platform::VK_CONTROL;
  default: return 0;
  }
}

EKeyCode TranslateVirtualKey(int virtualKey) {
  switch (virtualKey) {
  case Platform::VK_RETURN:
    return kKeyReturn;
  case Platform::VK_SPACE:
    return kKeySpace;
  case Platform::VK_TAB:
    return kKeyTab;
  case Platform::VK_ESCAPE:
    return kKeyEscape;
  case Platform::VK_SHIFT:
    return kKeyShift;
  case Platform::VK_MENU:
    return kKeyAlt;
  case Platform::VK_UP:
    return kKeyUp;
  case Platform::VK_DOWN:
    return kKeyDown;
  case Platform::VK_LEFT:
    return kKeyLeft;
  case Platform::VK_RIGHT:
    return kKeyRight;
  case Platform::VK_PRIOR:
    return kKeyPageUp;
  case Platform::VK_NEXT:
    return kKeyPageDown;
  case Platform::VK_DELETE:
    return kKeyDelete;
  case Platform::VK_BACK:
    return kKeyBackspace;
  default: return kKeyOther;
  }
}

bool HasWindowStyle(HWND window, std::uint32_t bits) {
  if (!IsWindow(window))
    return false;
  // All the bits must be set, not just one of them; for zero bits the answer is true for any
  // existing window.
  return (std::uint32_t(GetWindowLong(window, Platform::GWL_STYLE)) & bits) == bits;
}

bool IsChildWindow(HWND window) { return IsWindow(window) && HasWindowStyle(window, Platform::WS_CHILD); }

bool IsTabStopWindow(HWND window) { return IsWindow(window) && HasWindowStyle(window, Platform::WS_TABSTOP); }

void SetWindowStyle(HWND window, std::uint32_t bits, bool set) {
  const std::uint32_t style = std::uint32_t(GetWindowLong(window, Platform::GWL_STYLE));
  const std::uint32_t changed = set ? style | bits : style & ~bits;
  // An unchanged style is not written, which spares the window the style change messages.
  if (changed != style)
    SetWindowLong(window, Platform::GWL_STYLE, LONG_PTR(changed));
}

void SetWindowLayered(HWND window, bool layered) {
  const std::uint32_t style = std::uint32_t(GetWindowLong(window, Platform::GWL_EXSTYLE));
  const std::uint32_t changed = layered ? style | Platform::WS_EX_LAYERED : style & ~Platform::WS_EX_LAYERED;
  // Clearing the style also discards the alpha value, so it has to be set again once the window is
  // layered anew.
  if (changed != style)
    SetWindowLong(window, Platform::GWL_EXSTYLE, LONG_PTR(changed));
}

Core::CCharString GetWindowTextString(HWND window) {
  Core::CCharString text;
  if (!window)
    return text;
  const int length = GetWindowTextLength(window);
  if (length <= 0)
    return text;
  // The extra character holds the terminator. The reported length may exceed the real one, so the
  // text is assigned up to its terminator and not by length.
  std::vector<char> buffer(std::size_t(length) + 1, '\0');
  GetWindowText(window, buffer.data(), length + 1);
  text.Assign(buffer.data());
  return text;
}

void SetWindowTextString(HWND window, const char* text) {
  if (window)
    SetWindowText(window, text);
}

HWND GetWindowOwner(HWND window) { return GetWindow(window, Platform::GW_OWNER); }

void SetWindowTopMost(HWND window) { SetWindowPos(window, Platform::HWND_TOPMOST, 0, 0, 0, 0, kZOrderOnly); }

void BringWindowToTopOfSiblings(HWND window) {
  SetWindowPos(window, Platform::HWND_TOP, 0, 0, 0, 0, kZOrderOnly);
}

void PlaceWindowAbove(HWND window, HWND other) {
  // SetWindowPos places a window below the one it is given, so the window just above the other is
  // passed. If the other is already topmost among its siblings, that is null, which equals
  // HWND_TOP.
  SetWindowPos(window, GetWindow(other, Platform::GW_HWNDPREV), 0, 0, 0, 0, kZOrderOnly);
}

// GetFocus returns null when no window of the calling thread has the focus; without the first test
// a null handle would then count as focused.
bool WindowHasFocus(HWND window) { return window && Platform::GetFocus() == window; }

bool HoverMayTakeFocus(HWND window) {
  // Hovering never pulls the focus into a window that is not active.
  const HWND topLevel = GetTopLevelWindow(window);
  if (!topLevel || topLevel != Platform::GetActiveWindow())
    return false;
  // A text field of the window (a control that keeps a selection: an edit
  // box) keeps the keys; from any other window the focus follows the pointer,
  // also from one auto-focus widget's window to the next.
  const HWND focus = Platform::GetFocus();
  // Nothing is lost when there is no focus, when it is already on this window or on one that
  // contains it, or when it lies in another top-level window.
  if (!focus || focus == window || IsChild(focus, window) || GetTopLevelWindow(focus) != topLevel)
    return true;
  return (SendMessage(focus, Platform::WM_GETDLGCODE, 0, 0) & Platform::DLGC_HASSETSEL) == 0;
}

// The answer is false if a parent is hidden, but true for a window merely covered by others.
bool IsWindowShown(HWND window) { return IsWindowVisible(window); }

void DestroyNativeWindow(HWND window) {
  if (window)
    DestroyWindow(window);
}

// For other windows GetParent could return an owner, which is no parent in this sense.
HWND GetChildWindowParent(HWND window) { return IsChildWindow(window) ? GetParent(window) : nullptr; }

void SetChildWindowParent(HWND window, HWND parent) {
  if (IsChildWindow(window))
    SetParent(window, parent);
}

C2DPoint GetCursorPosition() {
  Platform::POINT point;
  Platform::GetCursorPos(&point);
  return C2DPoint(point.x, point.y);
}

C2DPoint WindowClientToScreen(HWND window, const C2DPoint& point) {
  Platform::POINT converted{point.x, point.y};
  ClientToScreen(window, &converted);
  return C2DPoint(converted.x, converted.y);
}

C2DPoint WidgetClientToScreen(const C2DPoint& point, ILightWidget& widget) {
  IWidget* host = widget.GetHostWidget();
  if (!host)
    return point;
  // A light widget has no handle, so its offset within the host is added first. With the host's
  // client area at (200, 100) and the widget at (10, 20), the point (3, 4) becomes (213, 124).
  C2DPoint inWindow = widget.GetPositionInWindow();
  inWindow += point;
  return WindowClientToScreen(host->GetHandle(), inWindow);
}

C2DPoint GetWidgetScreenOrigin(ILightWidget& widget) { return WidgetClientToScreen(C2DPoint(0, 0), widget); }

int ShowErrorMessageBox(HWND owner, const char* text, const char* caption) {
  // An icon flag alone leaves the default single OK button. Messages are still dispatched while
  // the box is open, so other handlers can run before this returns.
  return MessageBox(owner, text, caption, Platform::MB_ICONHAND);
}

int ShowWarningMessageBox(HWND owner, const char* text, const char* caption) {
  return MessageBox(owner, text, caption, Platform::MB_ICONEXCLAMATION);
}

int ShowInformationMessageBox(HWND owner, const char* text, const char* caption) {
  return MessageBox(owner, text, caption, Platform::MB_ICONASTERISK);
}

Graphics::CRGBColor GetSystemColor(int index) {
  int systemIndex = -1;
  if (index == 0)
    systemIndex = Platform::kColorWindowText;
  else if (index == 1 || index == 2)
    systemIndex = Platform::kColorWindow;
  // Any index other than 0, 1 or 2 yields black.
  if (systemIndex < 0)
    return Graphics::CRGBColor(0, 0, 0);
  const Platform::COLORREF color = Platform::GetSysColor(systemIndex);
  return Graphics::CRGBColor(Platform::GetRValue(color), Platform::GetGValue(color),
                             Platform::GetBValue(color));
}

} // namespace Orrin::GUI
