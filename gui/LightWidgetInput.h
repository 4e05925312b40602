#pragma once
// Input routing into a tree of light widgets hosted by a native widget: the
// hit search that finds the light widget under a point, the tree's input
// manager (focus, mouse capture and the hovered widget), and the mouse and
// keyboard targets that the native window's dispatcher calls and that pass
// each event to the right light widget, with positions translated into that
// widget's coordinates. The light widget adapter builds one of each.
//
// The mouse goes to the capture holder, else to the widget under the
// pointer; a press captures the mouse for the widget it hits until the
// release that leaves no button pressed, and a click goes to the widget
// that got the press. The wheel and keys go to the focused widget.
//
// GUI thread only.

#include "gui/LightWidget.h"

namespace Orrin::GUI {

// The visible, enabled, mouse-sensitive widget hit at the point (in the
// widget's coordinates) in the widget's subtree, topmost first; null when
// none. A point on a child's left or top edge is outside it. A widget that is
// disabled or not mouse-sensitive lets the mouse through to what lies below,
// while its children still receive it.
ILightWidget* FindWidgetAt(ILightWidget& widget, const C2DPoint& point);

namespace Private {

// A mouse event whose position is moved by an offset; everything else is
// the wrapped event's.
class CTranslatedMouseEvent : public virtual IMouseEvent {
public:
  CTranslatedMouseEvent(const IMouseEvent& event, const C2DPoint& offset) : m_offset(offset), m_event(event) {}
  // For the widget: the position in its own coordinates.
  CTranslatedMouseEvent(const IMouseEvent& event, ILightWidget& widget);

  C2DPoint GetPosition() const override;
  bool IsModifierPressed(EModifierKey key) const override { return m_event.IsModifierPressed(key); }
  bool IsButtonPressed(EMouseButton button) const override { return m_event.IsButtonPressed(button); }
  bool IsAnyButtonPressed() const override { return m_event.IsAnyButtonPressed(); }
  INativeEvent& GetNativeEvent() const override { return m_event.GetNativeEvent(); }

private:
  C2DPoint m_offset;
  const IMouseEvent& m_event;
};

} // namespace Private

// Focus, capture and the hovered widget of one tree. The host gives and
// takes the native focus as the light focus comes and goes.
class CLightInputManager : public virtual IInputManager {
public:
  // The host may be null (no native focus is asked for then).
  explicit CLightInputManager(IWidget* host) : m_host(host) {}
  CLightInputManager(const CLightInputManager&) = delete;
  CLightInputManager& operator=(const CLightInputManager&) = delete;

  // The widget that loses the focus is told; the one that gets it is told
  // directly, or through the native focus message when the host window must
  // take the focus first.
  ILightWidget* SetFocus(ILightWidget* widget) override;
  ILightWidget* GetFocus() override { return m_focus; }
  // No native call: the native widget captures the mouse on presses itself.
  ILightWidget* SetCapture(ILightWidget* widget) override;
  ILightWidget* GetCapture() override { return m_capture; }
  bool HasCapture(const ILightWidget* widget) override { return widget == m_capture; }
  void ReleaseWidget(ILightWidget& widget, bool leaving) override;

  ILightWidget* GetHovered() const { return m_hovered; }
  void SetHovered(ILightWidget* widget) { m_hovered = widget; }

private:
  ILightWidget* m_focus = nullptr;
  ILightWidget* m_capture = nullptr;
  ILightWidget* m_hovered = nullptr;
  IWidget* m_host;
};

// What the host window's dispatcher calls for the mouse.
class CLightMouseRouter : public virtual IMouseTarget {
public:
  CLightMouseRouter(ILightWidget* root, CLightInputManager& manager) : m_root(root), m_manager(manager) {}

  void OnLeftButtonDown(const IMouseEvent& event) override;
  void OnLeftButtonUp(const IMouseEvent& event) override;
  // The router makes its own clicks.
  void OnLeftClick(const IMouseEvent&) override {}
  void OnLeftDoubleClick(const IMouseEvent& event) override;
  void OnRightButtonDown(const IMouseEvent& event) override;
  void OnRightButtonUp(const IMouseEvent& event) override;
  void OnRightClick(const IMouseEvent&) override {}
  void OnRightDoubleClick(const IMouseEvent& event) override;
  void OnMouseEnter(const IMouseEvent& event) override;
  void OnMouseMove(const IMouseEvent& event) override;
  void OnMouseHover(const IMouseEvent& event) override;
  void OnMouseLeave(const IEvent& event) override;
  void OnMouseDrag(const IMouseEvent& event) override;
  void OnMouseWheel(const IMouseWheelEvent& event) override;

  // The widget under the position (window coordinates), ignoring the capture.
  ILightWidget* HitAt(const C2DPoint& position) const;
  void SetRoot(ILightWidget* root) { m_root = root; }

private:
  // The capture holder, else the widget under the event.
  ILightWidget* Target(const IMouseEvent& event) const;
  void Press(const IMouseEvent& event, void (IMouseTarget::*down)(const IMouseEvent&));
  void Release(const IMouseEvent& event, void (IMouseTarget::*up)(const IMouseEvent&),
               void (IMouseTarget::*click)(const IMouseEvent&));

  ILightWidget* m_root;
  CLightInputManager& m_manager;
};

// What the host window's dispatcher calls for the keyboard and the native
// focus.
class CLightKeyboardRouter : public virtual IKeyboardTarget {
public:
  explicit CLightKeyboardRouter(CLightInputManager& manager) : m_manager(manager) {}

  void OnKeyDown(const IKeyEvent& event) override;
  void OnKeyUp(const IKeyEvent& event) override;
  void OnHotKey(const IHotKeyEvent& event) override;
  // The focused widget's answer; false without focus (the key goes to the
  // parent window).
  bool WantsKey(const IKeyEvent& event) override;
  void OnSetFocus(const IEvent& event) override;
  // The native window lost the focus: so does the focused light widget.
  void OnKillFocus(const IEvent& event) override;

private:
  CLightInputManager& m_manager;
};

} // namespace Orrin::GUI
