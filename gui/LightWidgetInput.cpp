/*
 * Finds the light widget that gets a window event and delivers mouse events in that widget's own
 * coordinates. The input manager holds the state the routers share: the captured, hovered and
 * focused widgets. A press sets the capture, which then overrides the position until the last
 * button goes up, while focus picks the receiver of keys and of the wheel. Handlers may change
 * this state, so hover and focus are updated before the call that reports the change, and drag and
 * release compare the capture again before going on.
 */
#include "gui/LightWidgetInput.h"

#include <memory>

#include "gui/NativeEvents.h"

namespace Orrin::GUI {

namespace {

// Whether the widget is the ancestor or lies below it.
bool IsInSubtree(ILightWidget* widget, const ILightWidget& ancestor) {
  for (ILightWidget* w = widget; w; w = w->GetParent())
    if (w == &ancestor)
      return true;
  return false;
}

// Strictly inside: the left and top edges are outside as well.
bool IsStrictlyInside(const C2DPoint& point, const C2DPoint& position, const C2DSize& size) {
  // For a position of 10 and a width of 20, x from 11 to 29 is inside. The sum is taken in long
  // long so that a large position plus size does not overflow a narrower type.
  return position.x < point.x && static_cast<long long>(point.x) < static_cast<long long>(position.x) + size.width &&
         position.y < point.y && static_cast<long long>(point.y) < static_cast<long long>(position.y) + size.height;
}

} // namespace

// Searches depth first from the last child to the first, so a later sibling wins where two
// overlap. A child that contains the point but yields no widget does not block earlier siblings or
// the parent. The enabled and mouse-sensitive flags are tested after the children, so a disabled
// parent can still have a child that answers.
ILightWidget* FindWidgetAt(ILightWidget& widget, const C2DPoint& point) {
  if (!widget.IsVisible())
    return nullptr;
  std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> children(widget.GetChildren());
  for (children->MoveLast(); !children->IsEnd(); children->MovePrevious()) {
    ILightWidget* child = children->GetCurrent();
    if (!child || !child->IsVisible())
      continue;
    const C2DPoint position = child->GetPosition();
    if (!IsStrictlyInside(point, position, child->GetSize()))
      continue;
    // A point of (15, 12) and a child at (10, 10) give (5, 2) in the child's coordinates.
    if (ILightWidget* found = FindWidgetAt(*child, {point.x - position.x, point.y - position.y}))
      return found;
  }
  if (widget.IsEnabled() && widget.IsMouseSensitive() && widget.HitTest(point))
    return &widget;
  return nullptr;
}

namespace Private {

CTranslatedMouseEvent::CTranslatedMouseEvent(const IMouseEvent& event, ILightWidget& widget)
    : m_offset(widget.GetPositionInWindow()), m_event(event) {
  // A widget at (30, 10) in the window gets the offset (-30, -10), so a window point of (50, 40)
  // reads as (20, 30).
  m_offset.Negate();
}

C2DPoint CTranslatedMouseEvent::GetPosition() const {
  C2DPoint position = m_event.GetPosition();
  position += m_offset;
  return position;
}

} // namespace Private

// ---- Input manager ----

ILightWidget* CLightInputManager::SetFocus(ILightWidget* widget) {
  ILightWidget* previous = m_focus;
  m_focus = widget;
  const Private::CDummyEvent dummy;
  if (previous && previous != widget)
    previous->GetKeyboardTarget().OnKillFocus(dummy);
  // The host's focus is changed only when it disagrees with whether a light widget is focused.
  // OnSetFocus is then left to CLightKeyboardRouter::OnSetFocus, which forwards the window's
  // event. Otherwise the widget is told directly, unless the previous widget's OnKillFocus handler
  // has moved the focus elsewhere.
  if (m_host && m_host->HasFocus() != (widget != nullptr))
    m_host->SetFocus(widget != nullptr);
  else if (widget && widget == m_focus)
    widget->GetKeyboardTarget().OnSetFocus(dummy);
  return previous;
}

ILightWidget* CLightInputManager::SetCapture(ILightWidget* widget) {
  ILightWidget* previous = m_capture;
  m_capture = widget;
  return previous;
}

// With leaving set, the hovered and focused widgets are told of their loss; without it they are
// forgotten without a call. Capture is dropped silently either way. IsInSubtree climbs from the
// held widgets, so their parent links up to this widget must still be in place.
void CLightInputManager::ReleaseWidget(ILightWidget& widget, bool leaving) {
  const Private::CDummyEvent dummy;
  if (m_capture && IsInSubtree(m_capture, widget))
    m_capture = nullptr;
  if (m_hovered && IsInSubtree(m_hovered, widget)) {
    ILightWidget* hovered = m_hovered;
    m_hovered = nullptr;
    if (leaving)
      hovered->GetMouseTarget().OnMouseLeave(dummy);
  }
  if (m_focus && IsInSubtree(m_focus, widget)) {
    ILightWidget* focus = m_focus;
    m_focus = nullptr;
    if (leaving)
      focus->GetKeyboardTarget().OnKillFocus(dummy);
  }
}

// ---- Mouse ----

ILightWidget* CLightMouseRouter::HitAt(const C2DPoint& position) const {
  return m_root ? FindWidgetAt(*m_root, position) : nullptr;
}

ILightWidget* CLightMouseRouter::Target(const IMouseEvent& event) const {
  if (ILightWidget* capture = m_manager.GetCapture())
    return capture;
  return HitAt(event.GetPosition());
}

void CLightMouseRouter::Press(const IMouseEvent& event, void (IMouseTarget::*down)(const IMouseEvent&)) {
  ILightWidget* target = Target(event);
  // A press on no widget stores null. When a second button goes down during capture, Target
  // returns the captured widget, so the capture stays put.
  m_manager.SetCapture(target);
  if (target)
    (target->GetMouseTarget().*down)(Private::CTranslatedMouseEvent(event, *target));
}

void CLightMouseRouter::Release(const IMouseEvent& event, void (IMouseTarget::*up)(const IMouseEvent&),
                                void (IMouseTarget::*click)(const IMouseEvent&)) {
  ILightWidget* target = Target(event);
  if (target) {
    // Read before the up handler, which may change the capture. Without a captured press the
    // widget gets the up but no click.
    const bool pressed = target == m_manager.GetCapture();
    (target->GetMouseTarget().*up)(Private::CTranslatedMouseEvent(event, *target));
    // The press's widget may have left the tree meanwhile: then the capture
    // is gone and there is no click.
    if (pressed && target == m_manager.GetCapture())
      (target->GetMouseTarget().*click)(Private::CTranslatedMouseEvent(event, *target));
  }
  // With both buttons down, the first release keeps the capture and the second ends it.
  if (!event.IsAnyButtonPressed())
    m_manager.SetCapture(nullptr);
}

void CLightMouseRouter::OnLeftButtonDown(const IMouseEvent& event) { Press(event, &IMouseTarget::OnLeftButtonDown); }
void CLightMouseRouter::OnRightButtonDown(const IMouseEvent& event) {
  Press(event, &IMouseTarget::OnRightButtonDown);
}
void CLightMouseRouter::OnLeftButtonUp(const IMouseEvent& event) {
  Release(event, &IMouseTarget::OnLeftButtonUp, &IMouseTarget::OnLeftClick);
}
void CLightMouseRouter::OnRightButtonUp(const IMouseEvent& event) {
  Release(event, &IMouseTarget::OnRightButtonUp, &IMouseTarget::OnRightClick);
}

// Takes no capture itself, so with no other button held the button up that follows brings no
// second click.
void CLightMouseRouter::OnLeftDoubleClick(const IMouseEvent& event) {
  if (ILightWidget* target = Target(event))
    target->GetMouseTarget().OnLeftDoubleClick(Private::CTranslatedMouseEvent(event, *target));
}

void CLightMouseRouter::OnRightDoubleClick(const IMouseEvent& event) {
  if (ILightWidget* target = Target(event))
    target->GetMouseTarget().OnRightDoubleClick(Private::CTranslatedMouseEvent(event, *target));
}

void CLightMouseRouter::OnMouseEnter(const IMouseEvent& event) {
  m_manager.SetHovered(nullptr);
  // Position alone decides here, even while another widget has the capture.
  if (ILightWidget* widget = HitAt(event.GetPosition())) {
    m_manager.SetHovered(widget);
    widget->GetMouseTarget().OnMouseEnter(Private::CTranslatedMouseEvent(event, *widget));
  }
}

void CLightMouseRouter::OnMouseHover(const IMouseEvent& event) {
  if (ILightWidget* widget = HitAt(event.GetPosition()))
    widget->GetMouseTarget().OnMouseHover(Private::CTranslatedMouseEvent(event, *widget));
}

void CLightMouseRouter::OnMouseLeave(const IEvent& event) {
  ILightWidget* hovered = m_manager.GetHovered();
  m_manager.SetHovered(nullptr);
  if (hovered)
    hovered->GetMouseTarget().OnMouseLeave(event);
}

void CLightMouseRouter::OnMouseMove(const IMouseEvent& event) {
  ILightWidget* target = Target(event);
  if (target) {
    const Private::CTranslatedMouseEvent translated(event, *target);
    if (m_manager.HasCapture(target) && target->IsMouseOver() && !target->HitTest(translated.GetPosition())) {
      // Out of the captured widget with the button held.
      if (m_manager.GetHovered() == target)
        m_manager.SetHovered(nullptr);
      target->GetMouseTarget().OnMouseLeave(translated);
      if (target != m_manager.GetCapture())
        return;
    }
  }
  if (ILightWidget* hovered = m_manager.GetHovered(); hovered && hovered != target) {
    m_manager.SetHovered(nullptr);
    hovered->GetMouseTarget().OnMouseLeave(Private::CEvent(event.GetNativeEvent()));
  }
  // The move that first reaches a widget arrives as OnMouseEnter, not OnMouseMove. A captured
  // widget with the pointer outside still gets moves, without becoming hovered.
  if (target && m_manager.GetHovered() == target) {
    target->GetMouseTarget().OnMouseMove(Private::CTranslatedMouseEvent(event, *target));
  } else if (target) {
    const Private::CTranslatedMouseEvent translated(event, *target);
    if (m_manager.HasCapture(target) && !target->HitTest(translated.GetPosition())) {
      target->GetMouseTarget().OnMouseMove(translated);
    } else {
      m_manager.SetHovered(target);
      target->GetMouseTarget().OnMouseEnter(translated);
    }
  } else {
    m_manager.SetHovered(nullptr);
  }
}

// Dragging out of the captured widget gives drag then leave, further drags outside give only drag,
// and coming back gives enter then drag.
void CLightMouseRouter::OnMouseDrag(const IMouseEvent& event) {
  ILightWidget* capture = m_manager.GetCapture();
  if (!capture)
    return;
  const Private::CTranslatedMouseEvent translated(event, *capture);
  if (!m_manager.GetHovered() && capture->HitTest(translated.GetPosition())) {
    m_manager.SetHovered(capture);
    capture->GetMouseTarget().OnMouseEnter(translated);
    if (capture != m_manager.GetCapture())
      return;
  }
  capture->GetMouseTarget().OnMouseDrag(translated);
  if (capture != m_manager.GetCapture())
    return;
  if (m_manager.GetHovered() && capture->IsMouseOver() && !capture->HitTest(translated.GetPosition())) {
    m_manager.SetHovered(nullptr);
    capture->GetMouseTarget().OnMouseLeave(translated);
  }
}

void CLightMouseRouter::OnMouseWheel(const IMouseWheelEvent& event) {
  // The wheel goes to the focused widget, not the one under the pointer, and its event is passed
  // on untranslated.
  if (ILightWidget* focus = m_manager.GetFocus())
    focus->GetMouseTarget().OnMouseWheel(event);
}

// ---- Keyboard ----

void CLightKeyboardRouter::OnKeyDown(const IKeyEvent& event) {
  if (ILightWidget* focus = m_manager.GetFocus())
    focus->GetKeyboardTarget().OnKeyDown(event);
}

void CLightKeyboardRouter::OnKeyUp(const IKeyEvent& event) {
  if (ILightWidget* focus = m_manager.GetFocus())
    focus->GetKeyboardTarget().OnKeyUp(event);
}

void CLightKeyboardRouter::OnHotKey(const IHotKeyEvent& event) {
  if (ILightWidget* focus = m_manager.GetFocus())
    focus->GetKeyboardTarget().OnHotKey(event);
}

bool CLightKeyboardRouter::WantsKey(const IKeyEvent& event) {
  ILightWidget* focus = m_manager.GetFocus();
  return focus && focus->GetKeyboardTarget().WantsKey(event);
}

void CLightKeyboardRouter::OnSetFocus(const IEvent& event) {
  if (ILightWidget* focus = m_manager.GetFocus())
    focus->GetKeyboardTarget().OnSetFocus(event);
}

// SetFocus sends OnKillFocus to the light widget. The widget is not remembered, so the window's
// next OnSetFocus reaches none unless one has been focused since.
void CLightKeyboardRouter::OnKillFocus(const IEvent&) { m_manager.SetFocus(nullptr); }

} // namespace Orrin::GUI
