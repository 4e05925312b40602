/*
 * Turns mouse and key events into position changes of one parameter control. Drags, the wheel and
 * key presses first set the fine mode from Shift, because the size of a movement depends on it,
 * and the handlers pass each event to their base class at the end. A drag works from an anchor
 * taken at the press, while the wheel and the keys add to the current position. The widget owns
 * the control and hands it to the graphics and both handlers.
 */
#include "widgets/ImageKnob.h"

#include "gui/WindowHelpers.h"

namespace Orrin::DataModel::GUIWidgets {

// ---- CParamKnobMouseControl ----

CParamKnobMouseControl::CParamKnobMouseControl(IMouseTarget* next, GUI::ILightWidget& widget,
                                               Controls::IParamControl& control, CPushableWidgetState* state)
    : CMouseTarget(next), m_widget(widget), m_control(control), m_state(state) {}

// The mode is read back from the control before it is used. A fine ratio of 10 gives 0.1; a ratio
// below 1 leaves the scale at 1, which also avoids a division by zero.
float CParamKnobMouseControl::UpdateFineMode(bool shift) {
  m_control.SetFineMode(shift);
  const int ratio = m_control.GetFineRatio();
  return m_control.IsFineMode() && ratio >= 1 ? 1.0f / float(ratio) : 1.0f;
}

void CParamKnobMouseControl::StartPress(const GUI::IMouseEvent& event) {
  UpdateFineMode(event.IsModifierPressed(GUI::kModifierShift));
  // A reset does not set m_dragging, so it starts no drag.
  if (event.IsModifierPressed(GUI::kModifierAlt)) {
    Controls::ResetToDefaultAsOneEdit({&m_control});
    return;
  }
  m_dragging = true;
  // Each move is computed from this anchor and not from the move before, so rounding does not add
  // up.
  m_startPosition = m_control.GetPosition();
  m_start = m_last = event.GetPosition();
  m_fineAtLastMove = m_control.IsFineMode();
  m_control.Capture();
  if (m_state)
    m_state->SetPushed(true);
}

void CParamKnobMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
  StartPress(event);
  CMouseTarget::OnLeftButtonDown(event);
}

void CParamKnobMouseControl::OnMouseDrag(const GUI::IMouseEvent& event) {
  if (m_dragging) {
    const float scale = UpdateFineMode(event.IsModifierPressed(GUI::kModifierShift));
    const bool fine = m_control.IsFineMode();
    // With pixel range 60 and fine ratio 10, 30 pixels take 0.2 to 0.7. If Shift is then pressed,
    // 6 more pixels add 6 * 0.1 / 60 and give 0.71; from the old anchor, 36 * 0.1 / 60 would throw
    // the value back to 0.26.
    if (fine != m_fineAtLastMove) {
      // Re-anchored: pressing or letting go of Shift never moves the value.
      m_start = m_last;
      m_startPosition = m_control.GetPosition();
    }
    const C2DPoint p = event.GetPosition();
    if (m_pixelRange != 0.0f) {
      // Screen y grows downward, so start minus current makes an upward drag positive.
      const float travel = m_horizontal ? float(p.x - m_start.x) : float(m_start.y - p.y);
      m_control.SetPosition(m_startPosition + travel * scale / m_pixelRange);
    }
    m_fineAtLastMove = fine;
    m_last = p;
  }
  CMouseTarget::OnMouseMove(event);
}

void CParamKnobMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
  UpdateFineMode(event.IsModifierPressed(GUI::kModifierShift));
  m_dragging = false;
  m_control.Release();
  if (m_state)
    m_state->SetPushed(false);
  CMouseTarget::OnLeftButtonUp(event);
}

void CParamKnobMouseControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
  m_dialog.Open(m_control, m_widget, event.GetPosition());
  CMouseTarget::OnLeftDoubleClick(event);
}

void CParamKnobMouseControl::OnRightButtonDown(const GUI::IMouseEvent& event) {
  // Held until OnRightButtonUp, so the reset lies inside one capture.
  m_control.Capture();
  m_control.ResetToDefault();
  CMouseTarget::OnRightButtonDown(event);
}

void CParamKnobMouseControl::OnRightButtonUp(const GUI::IMouseEvent& event) {
  m_control.Release();
  CMouseTarget::OnRightButtonUp(event);
}

void CParamKnobMouseControl::OnMouseWheel(const GUI::IMouseWheelEvent& event) {
  const float scale = UpdateFineMode(event.IsModifierPressed(GUI::kModifierShift));
  const float notches = float(event.GetWheelSteps());
  // Above 1 the positions are discrete: with 5, a notch moves 0.25 and the fine mode has no
  // effect. 0 or less is a continuous mapping: with pixel range 60 a notch moves 1/60, or 1/600 at
  // fine ratio 10.
  const float n = m_control.GetVisiblePositionsCount();
  float change = 0.0f;
  if (n > 1.0f)
    change = notches / (n - 1.0f);
  else if (n <= 0.0f && m_pixelRange != 0.0f)
    change = notches / m_pixelRange * scale;
  // A single position does not move.
  m_control.Capture();
  m_control.SetPosition(m_control.GetPosition() + change);
  m_control.Release();
  CMouseTarget::OnMouseWheel(event);
}

// ---- CParamKnobKeyboardControl ----

namespace {

} // namespace

CParamKnobKeyboardControl::CParamKnobKeyboardControl(IKeyboardTarget* next, GUI::ILightWidget& widget,
                                                     Controls::IParamControl& control)
    : CKeyboardTarget(next), m_control(control), m_widget(widget) {}

// The wheel's rule for one step, with m_stepsPerRange in place of the pixel range.
float CParamKnobKeyboardControl::StepSize() const {
  const int ratio = m_control.GetFineRatio();
  const float scale = m_control.IsFineMode() && ratio >= 1 ? 1.0f / float(ratio) : 1.0f;
  const float n = m_control.GetVisiblePositionsCount();
  if (n > 1.0f)
    return 1.0f / (n - 1.0f);
  if (n > 0.0f || m_stepsPerRange == 0.0f)
    return 0.0f; // a single position does not move
  return scale / m_stepsPerRange;
}

void CParamKnobKeyboardControl::Step(float steps) {
  m_control.Capture();
  // Tells EndKeyGesture that there is a capture to release.
  m_keyCaptured = true;
  m_control.SetPosition(m_control.GetPosition() + StepSize() * steps);
}

bool CParamKnobKeyboardControl::IsOwnKey(const GUI::IKeyEvent& event) const {
  // Shift switches the fine mode.
  return event.GetKey() == GUI::kKeyShift || IsParamStepOrEditKey(event);
}

void CParamKnobKeyboardControl::EndKeyGesture() {
  if (!m_keyCaptured)
    return;
  // Cleared so that a key-up followed by a loss of focus releases the parameter once, not twice.
  m_keyCaptured = false;
  m_control.Release();
}

void CParamKnobKeyboardControl::OnKeyDown(const GUI::IKeyEvent& event) {
  // Has to precede the steps, because StepSize reads the mode.
  m_control.SetFineMode(event.IsModifierPressed(GUI::kModifierShift));
  const float r = float(event.GetRepeatCount());
  const float page = m_control.GetPageFactor();
  // Arrows and page keys move the position. "+" and "-" follow the value, which falls as the
  // position rises in a reversed mapping, so their sign is swapped.
  const bool reversed = m_control.IsReverse();
  switch (event.GetKey()) {
  case GUI::kKeyUp:
  case GUI::kKeyRight:
    Step(r);
    break;
  case GUI::kKeyDown:
  case GUI::kKeyLeft:
    Step(-r);
    break;
  case GUI::kKeyPageUp:
    Step(r * page);
    break;
  case GUI::kKeyPageDown:
    Step(-r * page);
    break;
  case GUI::kKeyNone:
    if (IsStepCharacter(event))
      // Most keyboards need Shift for "+": the character's own step wins
      // over the fine mode that Shift stands for.
      m_control.SetFineMode(false);
    switch (event.GetCharacter()) {
    case '+': Step(reversed ? -r : r); break;
    case '-': Step(reversed ? r : -r); break;
    case 'D':
    case 'd': Controls::ResetToDefaultAsOneEdit({&m_control}); break;
    case 'E':
    case 'e': m_dialog.Open(m_control, m_widget, C2DPoint(0, 0)); break;
    default: break;
    }
    break;
  default: break;
  }
  CKeyboardTarget::OnKeyDown(event);
}

void CParamKnobKeyboardControl::OnKeyUp(const GUI::IKeyEvent& event) {
  m_control.SetFineMode(event.IsModifierPressed(GUI::kModifierShift));
  // Shift counts too: letting it go ends the capture even while an arrow is still held.
  if (WantsKey(event))
    EndKeyGesture();
  CKeyboardTarget::OnKeyUp(event);
}

bool CParamKnobKeyboardControl::WantsKey(const GUI::IKeyEvent& event) {
  // A character's key-up carries no character: while a step holds the
  // parameter, the key-up that ends it is taken whatever its key.
  if (IsOwnKey(event) || (m_keyCaptured && IsKeyUp(event)))
    return true;
  return CKeyboardTarget::WantsKey(event);
}

void CParamKnobKeyboardControl::OnKillFocus(const GUI::IEvent& event) {
  EndKeyGesture();
  CKeyboardTarget::OnKillFocus(event);
}

// ---- CGUIImageParamKnob ----

CGUIImageParamKnob::CGUIImageParamKnob(Objects::ICaptureParam& param)
    : m_control(param),
      m_pushState(*this),
      m_graphics(m_control, m_pushState),
      m_mouseControl(&GetMouseForwarderMember(), *this, m_control, &m_pushState),
      m_keyboardControl(&GetKeyboardForwarderMember(), *this, m_control) {
  ConnectGraphicsEvents();
  SetAutoFocus(true);
  m_graphics.SetFrameCount(2);
}

CGUIImageParamKnob::~CGUIImageParamKnob() {
  DisconnectGraphicsEvents();
  // A gesture cut short by the widget's end still ends for the host.
  m_control.Release();
}

// On a continuous mapping one pixel of drag then equals one arrow step: 1/200 each at range 200.
void CGUIImageParamKnob::SetPixelRange(int range) {
  m_mouseControl.SetPixelRange(float(range));
  m_keyboardControl.SetStepsPerRange(float(range));
}

} // namespace Orrin::DataModel::GUIWidgets
