#pragma once
// The message handler of native widgets: turns the native messages it knows
// into typed events for the widget's mouse, keyboard and events targets, and
// leaves everything else to the window's previous procedure. It also keeps
// the state that needs: which buttons were pressed inside the widget (for
// clicks, drags and the capture) and the rectangle the widget covered last
// (so that moving or resizing it repaints what it uncovered).
//
// Clicks: a button release after a press inside the same widget. Drags:
// mouse moves while a button pressed inside the widget is held. A press
// gives a mouse-sensitive widget the focus, and the capture unless its mouse
// target is its own native one (a system control keeps its own capture); the
// release of the last button releases that capture. Keys the keyboard target
// does not want are posted to the parent window.

#include "gui/Interfaces.h"
#include "gui/Targets.h"

namespace Orrin::GUI {

// What the handler needs of its widget beyond IWidget (the native widget
// implements it).
class IDispatchedWidget : public virtual IWidget, public virtual IWindowProc {
public:
  // The targets in force now.
  virtual IWidgetEventsTarget& GetEventsTarget() = 0;
  virtual IMouseTarget& GetMouseTarget() = 0;
  virtual IKeyboardTarget& GetKeyboardTarget() = 0;
  // The widget's own native targets, to tell whether the ones in force were
  // replaced.
  virtual const IMouseTarget& GetNativeMouseTarget() const = 0;
  virtual const IKeyboardTarget& GetNativeKeyboardTarget() const = 0;
  // Whether a client point belongs to the widget (WM_NCHITTEST).
  virtual bool HitTestClient(const C2DPoint& clientPoint) = 0;
  // The mouse-over flag, and its event.
  virtual void SetMouseOver(bool over) = 0;
  virtual void NotifyMouseOverChanged() = 0;
  // Painting: WM_PAINT, WM_ERASEBKGND and WM_PRINTCLIENT; false leaves the
  // message to the default handling (a widget without content of its own).
  virtual bool HandlePaintMessage(INativeEvent& event) = 0;
  // The painting state is dropped: the window was created or is destroyed.
  virtual void ResetPainting() = 0;
  // WM_SIZE, before the events target hears of it: the content follows the
  // new client size.
  virtual void OnClientSizeChanged(const C2DSize& size) = 0;
};

class CWidgetMessageDispatcher {
public:
  explicit CWidgetMessageDispatcher(IDispatchedWidget& widget) : m_widget(widget) {}
  CWidgetMessageDispatcher(const CWidgetMessageDispatcher&) = delete;
  CWidgetMessageDispatcher& operator=(const CWidgetMessageDispatcher&) = delete;

  // Handles one message; the event's result is what the procedure returns.
  void HandleMessage(INativeEvent& event);

  bool IsLeftPressed() const { return m_leftPressed; }
  bool IsRightPressed() const { return m_rightPressed; }
  bool IsMiddlePressed() const { return m_middlePressed; }
  // In the parent's client coordinates; empty until the window first moved
  // or was sized while visible.
  const C2DRectangle& GetPreviousRectangle() const { return m_previousRectangle; }

private:
  void Default(INativeEvent& event) { m_widget.CallDefaultWindowProc(event); }
  bool HasNativeMouseTarget() { return &m_widget.GetMouseTarget() == &m_widget.GetNativeMouseTarget(); }
  bool HasNativeKeyboardTarget() { return &m_widget.GetKeyboardTarget() == &m_widget.GetNativeKeyboardTarget(); }
  bool AnyButtonPressed() const { return m_leftPressed || m_rightPressed || m_middlePressed; }
  using TMouseCall = void (IMouseTarget::*)(const IMouseEvent&);
  // A press of a button that clicks: its flag, the target's call and the
  // press tail. A release: the call, the release rule, and the click when the
  // press was inside.
  void ButtonDown(INativeEvent& event, bool& pressed, TMouseCall down);
  void ButtonUp(INativeEvent& event, bool& pressed, TMouseCall up, TMouseCall click);
  // After a button-down call: the focus, and the capture for a replaced
  // mouse target.
  void PressTail(HWND window);
  // After a button-up call: the capture goes with the last button.
  void ReleaseRule();
  void HandleKey(INativeEvent& event, bool down);
  void HandleMouseMove(INativeEvent& event);
  // Repaints the areas the widget covered before and covers now.
  void RepaintAfterGeometryChange(bool resized);

  IDispatchedWidget& m_widget;
  C2DRectangle m_previousRectangle;
  bool m_rightPressed = false;
  bool m_leftPressed = false;
  bool m_middlePressed = false;
};

} // namespace Orrin::GUI
