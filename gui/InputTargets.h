#pragma once
// The targets a native widget starts with, which let its window behave as
// the window system would: every event that came from the system goes back
// to the window's previous procedure; the events the toolkit makes up
// (clicks, drags, mouse enter) do nothing. And forwarding targets, the bases
// of input-handling classes, that pass every call on to another target.

#include "gui/Targets.h"

namespace Orrin::GUI {

// Passes an event's native message to the window's previous procedure.
class CNativeEventPasser {
public:
  explicit CNativeEventPasser(IWindowProc& windowProc) : m_windowProc(windowProc) {}
  CNativeEventPasser(const CNativeEventPasser&) = delete;
  CNativeEventPasser& operator=(const CNativeEventPasser&) = delete;

protected:
  void Pass(const IEvent& event) const { m_windowProc.CallDefaultWindowProc(event.GetNativeEvent()); }
  IWindowProc& GetWindowProc() const { return m_windowProc; }

private:
  IWindowProc& m_windowProc;
};

class CNativeMouseTarget : public virtual IMouseTarget, private CNativeEventPasser {
public:
  explicit CNativeMouseTarget(IWindowProc& windowProc) : CNativeEventPasser(windowProc) {}

  void OnLeftButtonDown(const IMouseEvent& event) override { Pass(event); }
  void OnLeftButtonUp(const IMouseEvent& event) override { Pass(event); }
  void OnLeftClick(const IMouseEvent&) override {}
  void OnLeftDoubleClick(const IMouseEvent& event) override { Pass(event); }
  void OnRightButtonDown(const IMouseEvent& event) override { Pass(event); }
  void OnRightButtonUp(const IMouseEvent& event) override { Pass(event); }
  void OnRightClick(const IMouseEvent&) override {}
  void OnRightDoubleClick(const IMouseEvent& event) override { Pass(event); }
  void OnMouseEnter(const IMouseEvent&) override {}
  void OnMouseMove(const IMouseEvent& event) override { Pass(event); }
  void OnMouseHover(const IMouseEvent& event) override { Pass(event); }
  void OnMouseLeave(const IEvent& event) override { Pass(event); }
  void OnMouseDrag(const IMouseEvent&) override {}
  void OnMouseWheel(const IMouseWheelEvent& event) override { Pass(event); }
};

class CNativeKeyboardTarget : public virtual IKeyboardTarget, private CNativeEventPasser {
public:
  explicit CNativeKeyboardTarget(IWindowProc& windowProc) : CNativeEventPasser(windowProc) {}

  void OnKeyDown(const IKeyEvent& event) override { Pass(event); }
  void OnKeyUp(const IKeyEvent& event) override { Pass(event); }
  void OnHotKey(const IHotKeyEvent& event) override { Pass(event); }
  // Asks the window which keys it takes (WM_GETDLGCODE) and answers by the
  // key, as dialog navigation does.
  bool WantsKey(const IKeyEvent& event) override;
  void OnSetFocus(const IEvent& event) override { Pass(event); }
  void OnKillFocus(const IEvent& event) override { Pass(event); }

  // Whether a window that answers WM_GETDLGCODE with the codes takes the key.
  static bool WantsKeyOfDialogCodes(LRESULT codes, EKeyCode key);
};

class CNativeWidgetEventsHandler : public virtual IWidgetEventsTarget, private CNativeEventPasser {
public:
  explicit CNativeWidgetEventsHandler(IWindowProc& windowProc) : CNativeEventPasser(windowProc) {}

  void OnSize(const ISizeEvent& event) override { Pass(event); }
  void OnMove(const IPositionEvent& event) override { Pass(event); }
  void OnEnable(const IEnableEvent& event) override { Pass(event); }
  void OnEvent(const IEvent& event) override { Pass(event); }
  // Creation goes on.
  bool OnCreate(const IWindowCreateEvent&) override { return true; }
  void OnDestroy(const IEvent& event) override { Pass(event); }
  void OnNotify(const IEvent&) override {}
  // Passes any event on.
  virtual void PassEvent(const IEvent& event) { Pass(event); }
};

// Forwards every call to a target when one is set; without one every call
// does nothing (the target swallows the mouse).
class CMouseTarget : public virtual IMouseTarget {
public:
  explicit CMouseTarget(IMouseTarget* target = nullptr) : m_target(target) {}
  void SetTarget(IMouseTarget* target) { m_target = target; }
  IMouseTarget* GetTarget() const { return m_target; }

  void OnLeftButtonDown(const IMouseEvent& event) override { Forward(&IMouseTarget::OnLeftButtonDown, event); }
  void OnLeftButtonUp(const IMouseEvent& event) override { Forward(&IMouseTarget::OnLeftButtonUp, event); }
  void OnLeftClick(const IMouseEvent& event) override { Forward(&IMouseTarget::OnLeftClick, event); }
  void OnLeftDoubleClick(const IMouseEvent& event) override { Forward(&IMouseTarget::OnLeftDoubleClick, event); }
  void OnRightButtonDown(const IMouseEvent& event) override { Forward(&IMouseTarget::OnRightButtonDown, event); }
  void OnRightButtonUp(const IMouseEvent& event) override { Forward(&IMouseTarget::OnRightButtonUp, event); }
  void OnRightClick(const IMouseEvent& event) override { Forward(&IMouseTarget::OnRightClick, event); }
  void OnRightDoubleClick(const IMouseEvent& event) override { Forward(&IMouseTarget::OnRightDoubleClick, event); }
  void OnMouseEnter(const IMouseEvent& event) override { Forward(&IMouseTarget::OnMouseEnter, event); }
  void OnMouseMove(const IMouseEvent& event) override { Forward(&IMouseTarget::OnMouseMove, event); }
  void OnMouseHover(const IMouseEvent& event) override { Forward(&IMouseTarget::OnMouseHover, event); }
  void OnMouseLeave(const IEvent& event) override { Forward(&IMouseTarget::OnMouseLeave, event); }
  void OnMouseDrag(const IMouseEvent& event) override { Forward(&IMouseTarget::OnMouseDrag, event); }
  void OnMouseWheel(const IMouseWheelEvent& event) override { Forward(&IMouseTarget::OnMouseWheel, event); }

private:
  template <class E>
  void Forward(void (IMouseTarget::*call)(const E&), const E& event) {
    if (m_target)
      (m_target->*call)(event);
  }

  IMouseTarget* m_target;
};

// Forwards every call to a target when one is set; without one every call
// does nothing and no key is wanted.
class CKeyboardTarget : public virtual IKeyboardTarget {
public:
  explicit CKeyboardTarget(IKeyboardTarget* target = nullptr) : m_target(target) {}
  void SetTarget(IKeyboardTarget* target) { m_target = target; }
  IKeyboardTarget* GetTarget() const { return m_target; }

  void OnKeyDown(const IKeyEvent& event) override { Forward(&IKeyboardTarget::OnKeyDown, event); }
  void OnKeyUp(const IKeyEvent& event) override { Forward(&IKeyboardTarget::OnKeyUp, event); }
  void OnHotKey(const IHotKeyEvent& event) override { Forward(&IKeyboardTarget::OnHotKey, event); }
  bool WantsKey(const IKeyEvent& event) override { return m_target && m_target->WantsKey(event); }
  void OnSetFocus(const IEvent& event) override { Forward(&IKeyboardTarget::OnSetFocus, event); }
  void OnKillFocus(const IEvent& event) override { Forward(&IKeyboardTarget::OnKillFocus, event); }

private:
  template <class E>
  void Forward(void (IKeyboardTarget::*call)(const E&), const E& event) {
    if (m_target)
      (m_target->*call)(event);
  }

  IKeyboardTarget* m_target;
};

// Forwards every call to its target, which must be set.
class CWidgetEventsTarget : public virtual IWidgetEventsTarget {
public:
  explicit CWidgetEventsTarget(IWidgetEventsTarget& target) : m_target(target) {}

  void OnSize(const ISizeEvent& event) override { m_target.OnSize(event); }
  void OnMove(const IPositionEvent& event) override { m_target.OnMove(event); }
  void OnEnable(const IEnableEvent& event) override { m_target.OnEnable(event); }
  void OnEvent(const IEvent& event) override { m_target.OnEvent(event); }
  bool OnCreate(const IWindowCreateEvent& event) override { return m_target.OnCreate(event); }
  void OnDestroy(const IEvent& event) override { m_target.OnDestroy(event); }
  void OnNotify(const IEvent& event) override { m_target.OnNotify(event); }

private:
  IWidgetEventsTarget& m_target;
};

} // namespace Orrin::GUI
