#pragma once
// The targets through which input and lifecycle events reach application
// code. A widget returns its mouse, keyboard and events targets; callers may
// put their own in their place. IWindowProc passes a native message on to
// the procedure that handled the window before the toolkit attached to it.

#include "gui/Events.h"

namespace Orrin::GUI {

class IWindowProc {
public:
  // Passes the message to the window's previous procedure (or the default
  // handling) and stores the result in the event.
  virtual void CallDefaultWindowProc(INativeEvent& event) = 0;
  virtual ~IWindowProc() = default;
};

class IWidgetBaseEventsTarget {
public:
  virtual void OnSize(const ISizeEvent& event) = 0;
  virtual void OnMove(const IPositionEvent& event) = 0;
  virtual void OnEnable(const IEnableEvent& event) = 0;
  // Raised by no dispatcher of the toolkit.
  virtual void OnEvent(const IEvent& event) = 0;
  virtual ~IWidgetBaseEventsTarget() = default;
};

class IWidgetEventsTarget : public virtual IWidgetBaseEventsTarget {
public:
  // False makes the window's creation fail.
  virtual bool OnCreate(const IWindowCreateEvent& event) = 0;
  virtual void OnDestroy(const IEvent& event) = 0;
  // Raised by no dispatcher of the toolkit.
  virtual void OnNotify(const IEvent& event) = 0;
};

// A click is a button release that follows a press inside the same widget; a
// drag is a mouse move while a button pressed inside the widget is held.
class IMouseTarget {
public:
  virtual void OnLeftButtonDown(const IMouseEvent& event) = 0;
  virtual void OnLeftButtonUp(const IMouseEvent& event) = 0;
  virtual void OnLeftClick(const IMouseEvent& event) = 0;
  virtual void OnLeftDoubleClick(const IMouseEvent& event) = 0;
  virtual void OnRightButtonDown(const IMouseEvent& event) = 0;
  virtual void OnRightButtonUp(const IMouseEvent& event) = 0;
  virtual void OnRightClick(const IMouseEvent& event) = 0;
  virtual void OnRightDoubleClick(const IMouseEvent& event) = 0;
  virtual void OnMouseEnter(const IMouseEvent& event) = 0;
  virtual void OnMouseMove(const IMouseEvent& event) = 0;
  virtual void OnMouseHover(const IMouseEvent& event) = 0;
  virtual void OnMouseLeave(const IEvent& event) = 0;
  virtual void OnMouseDrag(const IMouseEvent& event) = 0;
  virtual void OnMouseWheel(const IMouseWheelEvent& event) = 0;
  virtual ~IMouseTarget() = default;
};

class IKeyboardTarget {
public:
  virtual void OnKeyDown(const IKeyEvent& event) = 0;
  virtual void OnKeyUp(const IKeyEvent& event) = 0;
  virtual void OnHotKey(const IHotKeyEvent& event) = 0;
  // Whether the target handles the key; keys it does not want go to the
  // parent window.
  virtual bool WantsKey(const IKeyEvent& event) = 0;
  virtual void OnSetFocus(const IEvent& event) = 0;
  virtual void OnKillFocus(const IEvent& event) = 0;
  virtual ~IKeyboardTarget() = default;
};

} // namespace Orrin::GUI
