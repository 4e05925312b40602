/*
 * Translates each native message into a typed event on the stack and calls the widget's current
 * target with it. The button flags link the messages: a press sets one, moves turn into drags
 * while one is set, and the release clears it and decides on the click and the capture. Move and
 * size messages share the last covered rectangle, from which the repaint of uncovered areas is
 * worked out. Targets are asked for anew at each message, so a replaced target takes effect at
 * once.
 */
#include "gui/MessageDispatcher.h"

#include "gui/NativeEvents.h"
#include "gui/WindowHelpers.h"

namespace Orrin::GUI {

void CWidgetMessageDispatcher::HandleMessage(INativeEvent& event) {
  const HWND window = event.GetHandle();
  switch (event.GetMessage()) {
  case Platform::WM_CREATE: {
    const CWin32OpenEvent open(event);
    if (!m_widget.GetEventsTarget().OnCreate(open)) {
      // A result of -1 for WM_CREATE makes the creation of the window fail.
      event.SetResult(-1);
      return;
    }
    m_widget.ResetPainting();
    event.SetResult(0);
    return;
  }
  case Platform::WM_DESTROY:
    m_widget.GetEventsTarget().OnDestroy(Private::CEvent(event));
    m_widget.ResetPainting();
    return;
  case Platform::WM_MOVE: {
    const CWin32PositionEvent move(event);
    RepaintAfterGeometryChange(false);
    m_widget.GetEventsTarget().OnMove(move);
    return;
  }
  case Platform::WM_SIZE: {
    const CWin32SizeEvent size(event);
    m_widget.OnClientSizeChanged(size.GetSize());
    RepaintAfterGeometryChange(true);
    m_widget.GetEventsTarget().OnSize(size);
    return;
  }
  case Platform::WM_SETFOCUS:
    m_widget.GetKeyboardTarget().OnSetFocus(Private::CEvent(event));
    return;
  case Platform::WM_KILLFOCUS:
    m_widget.GetKeyboardTarget().OnKillFocus(Private::CEvent(event));
    return;
  case Platform::WM_ENABLE:
    m_widget.GetEventsTarget().OnEnable(CWin32EnableEvent(event));
    return;
  case Platform::WM_PAINT:
  case Platform::WM_ERASEBKGND:
  case Platform::WM_PRINTCLIENT:
    if (!m_widget.HandlePaintMessage(event))
      Default(event);
    return;
  case Platform::WM_NCHITTEST: {
    // WM_NCHITTEST carries screen coordinates, while the widget tests client ones. HTTRANSPARENT
    // makes the system go on to the windows of the same thread that lie beneath.
    Platform::POINT point{Platform::GET_X_LPARAM(event.GetLParam()),
                          Platform::GET_Y_LPARAM(event.GetLParam())};
    ScreenToClient(window, &point);
    if (m_widget.HitTestClient(C2DPoint(point.x, point.y)))
      Default(event);
    else
      event.SetResult(Platform::HTTRANSPARENT);
    return;
  }
  case Platform::WM_GETDLGCODE:
    if (HasNativeKeyboardTarget())
      Default(event);
    else
      event.SetResult(Platform::DLGC_WANTALLKEYS);
    return;
  case Platform::WM_KEYDOWN:
  // Characters go to OnKeyDown as well, so one typed letter can reach the target twice, as a key
  // and as a character.
  case Platform::WM_CHAR:
    HandleKey(event, true);
    return;
  case Platform::WM_KEYUP:
    HandleKey(event, false);
    return;
  case Platform::WM_HOTKEY:
    m_widget.GetKeyboardTarget().OnHotKey(CWin32HotKeyEvent(event));
    return;
  case Platform::WM_MOUSEMOVE:
    HandleMouseMove(event);
    return;
  case Platform::WM_LBUTTONDOWN:
    ButtonDown(event, m_leftPressed, &IMouseTarget::OnLeftButtonDown);
    return;
  case Platform::WM_LBUTTONUP:
    ButtonUp(event, m_leftPressed, &IMouseTarget::OnLeftButtonUp, &IMouseTarget::OnLeftClick);
    return;
  case Platform::WM_LBUTTONDBLCLK:
    // Sets no pressed flag, so the release that follows gives no click: down, up, double click, up
    // makes one OnLeftClick and one OnLeftDoubleClick.
    m_widget.GetMouseTarget().OnLeftDoubleClick(CWin32MouseEvent(event));
    return;
  case Platform::WM_RBUTTONDOWN:
    ButtonDown(event, m_rightPressed, &IMouseTarget::OnRightButtonDown);
    return;
  case Platform::WM_RBUTTONUP:
    ButtonUp(event, m_rightPressed, &IMouseTarget::OnRightButtonUp, &IMouseTarget::OnRightClick);
    return;
  case Platform::WM_RBUTTONDBLCLK:
    m_widget.GetMouseTarget().OnRightDoubleClick(CWin32MouseEvent(event));
    return;
  case Platform::WM_MBUTTONDOWN:
    // The middle button has no target calls, but it counts for drags and for holding the capture.
    m_middlePressed = true;
    PressTail(window);
    return;
  case Platform::WM_MBUTTONUP:
    m_middlePressed = false;
    ReleaseRule();
    return;
  case Platform::WM_MOUSEWHEEL:
    m_widget.GetMouseTarget().OnMouseWheel(CWin32MouseWheelEvent(event));
    return;
  case Platform::WM_MOUSEHOVER:
    m_widget.GetMouseTarget().OnMouseHover(CWin32MouseEvent(event));
    return;
  case Platform::WM_MOUSELEAVE: {
    const CWin32MouseEvent leave(event);
    m_widget.SetMouseOver(false);
    m_widget.GetMouseTarget().OnMouseLeave(leave);
    m_widget.NotifyMouseOverChanged();
    return;
  }
  default:
    // The window may no longer exist, in which case there is no default procedure to call.
    if (IsWindow(window))
      Default(event);
    return;
  }
}

void CWidgetMessageDispatcher::ButtonDown(INativeEvent& event, bool& pressed, TMouseCall down) {
  pressed = true;
  (m_widget.GetMouseTarget().*down)(CWin32MouseEvent(event));
  PressTail(event.GetHandle());
}

void CWidgetMessageDispatcher::ButtonUp(INativeEvent& event, bool& pressed, TMouseCall up, TMouseCall click) {
  // Kept because the flag has to be cleared before ReleaseRule looks at the buttons still held.
  // With left and right down, releasing left keeps the capture and still clicks. The click comes
  // last, so its handler runs after the capture has been given up. A button pressed elsewhere and
  // released here gets the up call only.
  const bool pressedHere = pressed;
  pressed = false;
  const CWin32MouseEvent release(event);
  (m_widget.GetMouseTarget().*up)(release);
  ReleaseRule();
  if (pressedHere)
    (m_widget.GetMouseTarget().*click)(release);
}

void CWidgetMessageDispatcher::PressTail(HWND window) {
  if (m_widget.IsMouseSensitive())
    m_widget.SetFocus(true);
  if (!HasNativeMouseTarget())
    SetCapture(window);
}

void CWidgetMessageDispatcher::ReleaseRule() {
  if (!HasNativeMouseTarget() && !AnyButtonPressed())
    Platform::ReleaseCapture();
}

void CWidgetMessageDispatcher::HandleKey(INativeEvent& event, bool down) {
  const CWin32KeyEvent key(event);
  IKeyboardTarget& target = m_widget.GetKeyboardTarget();
  if (target.WantsKey(key)) {
    if (down)
      target.OnKeyDown(key);
    else
      target.OnKeyUp(key);
    return;
  }
  // Not lost: the parent (a dialog, the host) gets its chance; at the top
  // the window's default handling (which passes it on to a window that
  // embeds it).
  if (const HWND parent = GetParent(event.GetHandle()))
    PostMessage(parent, event.GetMessage(), event.GetWParam(), event.GetLParam());
  else
    Default(event);
}

void CWidgetMessageDispatcher::HandleMouseMove(INativeEvent& event) {
  const CWin32MouseEvent move(event);
  IMouseTarget& target = m_widget.GetMouseTarget();
  // The first move after the pointer was outside counts as entering, so the target hears enter,
  // then move, then drag if a button is held. The flag is set before the target and the listeners
  // are told.
  if (!m_widget.IsMouseOver()) {
    m_widget.SetMouseOver(true);
    target.OnMouseEnter(move);
    m_widget.NotifyMouseOverChanged();
  }
  target.OnMouseMove(move);
  if (AnyButtonPressed())
    target.OnMouseDrag(move);
}

void CWidgetMessageDispatcher::RepaintAfterGeometryChange(bool resized) {
  const HWND window = m_widget.GetHandle();
  // Only child windows uncover parts of a parent widget; for others the previous rectangle stays
  // as it was.
  if (!IsChildWindow(window))
    return;
  const C2DPoint position = m_widget.GetPositionInParent();
  const C2DSize size = m_widget.GetClientSize();
  const C2DRectangle current(position.x, position.y, size.width, size.height);
  const C2DRectangle previous = m_previousRectangle;
  // Recorded also while hidden, so that the next change after showing
  // starts from where the widget really is.
  m_previousRectangle = current;
  if (!m_widget.IsVisible())
    return;
  // What it covers now, and what it covered (in its own coordinates: the
  // widget passes it on to the transparent widgets over it and its parents).
  m_widget.InvalidateAll();
  if (previous.width <= 0 || previous.height <= 0)
    return;
  // Shifts the old rectangle from the parent's coordinates into the widget's new ones: a 100 by 20
  // widget moved from (10, 10) to (30, 10) invalidates (-20, 0, 100, 20).
  m_widget.Invalidate(
      C2DRectangle(previous.x - position.x, previous.y - position.y, previous.width, previous.height));
  // A shrunk widget no longer covers its whole old area, so the parent repaints that too, in its
  // own coordinates and therefore unshifted.
  if (resized)
    if (IWidget* parent = m_widget.GetParent())
      parent->InvalidateRectangle(previous, false);
}

} // namespace Orrin::GUI
