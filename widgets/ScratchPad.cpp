/*
 * Turns mouse and key events into position changes on three parameter controls, x, y and z. The
 * handlers first copy the Shift state into the controls' fine mode, then compute a new position
 * from it, and afterwards pass the event on to the next target. A drag computes from an anchor
 * stored at the press, while wheel and keys add to the current position. Each capture taken here
 * is paired with a later release, so the handlers remember what they hold in m_dragging and
 * m_keyCaptured. CThreeAxisControls owns the controls, and CParamScratchPad wires them to both
 * handlers.
 */
#include "widgets/ScratchPad.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// 1 / the control's fine ratio while it is in fine mode, else 1.
float FineScale(const Controls::IParamControl& control) {
  const int ratio = control.GetFineRatio();
  return control.IsFineMode() && ratio >= 1 ? 1.0f / float(ratio) : 1.0f;
}

} // namespace

// ---- CScratchPadMouseControl ----

CScratchPadMouseControl::CScratchPadMouseControl(IMouseTarget* next, GUI::ILightWidget& widget,
                                                 Controls::IParamControl& x, Controls::IParamControl& y,
                                                 Controls::IParamControl& z, CPushableWidgetState* state)
    : CMouseTarget(next), m_widget(widget), m_x(x), m_y(y), m_z(z), m_state(state) {}

// Only x and y follow Shift here; z gets its fine mode in OnMouseWheel, for the length of one
// notch.
void CScratchPadMouseControl::UpdateFineMode(const GUI::IMouseEvent& event) {
  const bool shift = event.IsModifierPressed(GUI::kModifierShift);
  m_x.SetFineMode(shift);
  m_y.SetFineMode(shift);
}

void CScratchPadMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
  // An Alt press leaves m_dragging false, so the drag and release that follow neither move nor
  // release anything.
  if (event.IsModifierPressed(GUI::kModifierAlt)) {
    Controls::ResetToDefaultAsOneEdit({&m_x, &m_y, &m_z});
  } else {
    m_dragging = true;
    m_startPositionX = m_x.GetPosition();
    m_startPositionY = m_y.GetPosition();
    m_start = m_last = event.GetPosition();
    UpdateFineMode(event);
    // Read back from the controls rather than from Shift, the same way OnMouseDrag does, so that
    // the first move compares like with like.
    m_fineAtLastMove = m_x.IsFineMode() || m_y.IsFineMode();
    m_x.Capture();
    m_y.Capture();
    if (m_state)
      m_state->SetPushed(true);
  }
  CMouseTarget::OnLeftButtonDown(event);
}

// Positions are computed from the anchor, not added up move by move, so rounding does not
// accumulate. With a range of 40, a press at pixel 100 on position 0.5 and a move to pixel 110
// give 0.5 + 10 / 40 = 0.75.
void CScratchPadMouseControl::OnMouseDrag(const GUI::IMouseEvent& event) {
  if (m_dragging) {
    UpdateFineMode(event);
    const bool fine = m_x.IsFineMode() || m_y.IsFineMode();
    // The anchor becomes the last handled point and the positions reached there, so the new scale
    // applies only to movement from there on. Continuing from 0.75 at pixel 110 with a fine ratio
    // of 10, 4 more pixels add 4 / 40 / 10 = 0.01.
    if (fine != m_fineAtLastMove) {
      // Re-anchored: pressing or letting go of Shift never moves the values.
      m_start = m_last;
      m_startPositionX = m_x.GetPosition();
      m_startPositionY = m_y.GetPosition();
    }
    const float scaleX = fine && m_x.GetFineRatio() > 0 ? 1.0f / float(m_x.GetFineRatio()) : 1.0f;
    const float scaleY = fine && m_y.GetFineRatio() > 0 ? 1.0f / float(m_y.GetFineRatio()) : 1.0f;
    const C2DPoint p = event.GetPosition();
    if (m_pixelRangeX != 0.0f)
      m_x.SetPosition(m_startPositionX + float(p.x - m_start.x) / m_pixelRangeX * scaleX);
    // The operands are swapped against x because pixel y grows downwards while the position should
    // grow upwards.
    if (m_pixelRangeY != 0.0f)
      m_y.SetPosition(m_startPositionY + float(m_start.y - p.y) / m_pixelRangeY * scaleY);
    m_fineAtLastMove = fine;
    m_last = p;
  }
  CMouseTarget::OnMouseMove(event);
}

void CScratchPadMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
  // Only a drag begun by OnLeftButtonDown holds captures; a release after an Alt press must not
  // give back what was never taken.
  if (m_dragging) {
    m_dragging = false;
    m_x.Release();
    m_y.Release();
    if (m_state)
      m_state->SetPushed(false);
  }
  UpdateFineMode(event);
  CMouseTarget::OnLeftButtonUp(event);
}

void CScratchPadMouseControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
  if (m_editDialogEnabled)
    m_dialog.Open(m_z, m_widget, event.GetPosition());
  CMouseTarget::OnLeftDoubleClick(event);
}

// The captures stay held after the reset until OnRightButtonUp releases them, so the two handlers
// must keep covering the same three controls.
void CScratchPadMouseControl::OnRightButtonDown(const GUI::IMouseEvent& event) {
  for (Controls::IParamControl* control : {&m_x, &m_y, &m_z}) {
    control->Capture();
    control->ResetToDefault();
  }
  CMouseTarget::OnRightButtonDown(event);
}

void CScratchPadMouseControl::OnRightButtonUp(const GUI::IMouseEvent& event) {
  for (Controls::IParamControl* control : {&m_x, &m_y, &m_z})
    control->Release();
  CMouseTarget::OnRightButtonUp(event);
}

void CScratchPadMouseControl::OnMouseWheel(const GUI::IMouseWheelEvent& event) {
  m_z.Capture();
  // Must precede the FineScale call below, which reads the mode back from the control.
  m_z.SetFineMode(event.IsModifierPressed(GUI::kModifierShift));
  const float notches = float(event.GetWheelSteps());
  // A stepped z moves one position per notch whatever Shift says: 5 positions give 1 / 4 = 0.25. A
  // count of 0 or less means a continuous axis, where a range of 40 gives 0.025 a notch.
  const float n = m_z.GetVisiblePositionsCount();
  float change = 0.0f;
  if (n > 1.0f)
    change = notches / (n - 1.0f);
  else if (n <= 0.0f && m_pixelRangeZ != 0.0f)
    change = notches / m_pixelRangeZ * FineScale(m_z);
  // A single position does not move.
  m_z.SetPosition(m_z.GetPosition() + change);
  m_z.SetFineMode(false);
  m_z.Release();
  CMouseTarget::OnMouseWheel(event);
}

// ---- CScratchPadKeyboardControl ----

CScratchPadKeyboardControl::CScratchPadKeyboardControl(IKeyboardTarget* next, GUI::ILightWidget& widget,
                                                       Controls::IParamControl& x, Controls::IParamControl& y,
                                                       Controls::IParamControl& z)
    : CKeyboardTarget(next), m_widget(widget), m_x(x), m_y(y), m_z(z) {}

// With 11 positions a step is 0.1, and neither stepsPerRange nor fine mode matters. A continuous
// control with 40 steps gives 0.025, or 0.0025 in fine mode with a ratio of 10.
float CScratchPadKeyboardControl::GetStepSize(const Controls::IParamControl& control, float stepsPerRange) {
  const float n = control.GetVisiblePositionsCount();
  if (n > 1.0f)
    return 1.0f / (n - 1.0f);
  if (n > 0.0f || stepsPerRange == 0.0f)
    return 0.0f; // a single position does not move
  return FineScale(control) / stepsPerRange;
}

void CScratchPadKeyboardControl::Step(Controls::IParamControl& control, float count, float stepsPerRange) {
  control.Capture();
  // Marks the slot that EndKeyGesture will release. Slots are chosen by address, and a control
  // that is neither x nor y counts as z.
  m_keyCaptured[&control == &m_x ? 0 : &control == &m_y ? 1 : 2] = true;
  control.SetPosition(control.GetPosition() + GetStepSize(control, stepsPerRange) * count);
}

void CScratchPadKeyboardControl::PageStep(Controls::IParamControl& control, float count, float stepsPerRange) {
  Step(control, count * control.GetPageFactor(), stepsPerRange);
}

void CScratchPadKeyboardControl::UpdateFineMode(const GUI::IKeyEvent& event) {
  const bool shift = event.IsModifierPressed(GUI::kModifierShift);
  for (Controls::IParamControl* control : {&m_x, &m_y, &m_z})
    control->SetFineMode(shift);
}

bool CScratchPadKeyboardControl::IsOwnKey(const GUI::IKeyEvent& event) const {
  return IsParamStepOrEditKey(event);
}

// Releases just the controls a key step marked and clears the marks, so a second call, such as a
// key-up after the focus has left, does nothing.
void CScratchPadKeyboardControl::EndKeyGesture() {
  Controls::IParamControl* controls[3] = {&m_x, &m_y, &m_z};
  for (int i = 0; i < 3; ++i)
    if (m_keyCaptured[i]) {
      m_keyCaptured[i] = false;
      controls[i]->Release();
    }
}

void CScratchPadKeyboardControl::OnKeyDown(const GUI::IKeyEvent& event) {
  // Comes before the steps because GetStepSize reads the fine mode from the control.
  UpdateFineMode(event);
  // Repeats merged into one event count in full: 3 repeats at 40 steps per range move 3 / 40 =
  // 0.075.
  const float r = float(event.GetRepeatCount());
  switch (event.GetKey()) {
  case GUI::kKeyUp:
    Step(m_y, r, m_stepsPerRangeY);
    break;
  case GUI::kKeyDown:
    Step(m_y, -r, m_stepsPerRangeY);
    break;
  case GUI::kKeyRight:
    Step(m_x, r, m_stepsPerRangeX);
    break;
  case GUI::kKeyLeft:
    Step(m_x, -r, m_stepsPerRangeX);
    break;
  case GUI::kKeyPageUp:
    PageStep(m_y, r, m_stepsPerRangeY);
    break;
  case GUI::kKeyPageDown:
    PageStep(m_y, -r, m_stepsPerRangeY);
    break;
  case GUI::kKeyNone:
    if (IsStepCharacter(event))
      // The Shift that typed "+" is no fine mode (as on the knob).
      m_z.SetFineMode(false);
    switch (event.GetCharacter()) {
    // On a reversed z the two characters swap direction; the arrow and page keys take no account
    // of reversal.
    case '+': Step(m_z, m_z.IsReverse() ? -r : r, m_stepsPerRangeZ); break;
    case '-': Step(m_z, m_z.IsReverse() ? r : -r, m_stepsPerRangeZ); break;
    case 'D':
    case 'd': Controls::ResetToDefaultAsOneEdit({&m_x, &m_y, &m_z}); break;
    case 'E':
    case 'e':
      if (m_editDialogEnabled) {
        // There is no mouse point for a key, so the dialog opens at the middle of the widget.
        const C2DSize size = m_widget.GetGraphics().GetSize();
        m_dialog.Open(m_z, m_widget, C2DPoint(size.width / 2, size.height / 2));
      }
      break;
    default: break;
    }
    break;
  default: break;
  }
  CKeyboardTarget::OnKeyDown(event);
}

void CScratchPadKeyboardControl::OnKeyUp(const GUI::IKeyEvent& event) {
  // Asked before EndKeyGesture clears the marks, since WantsKey uses them to recognise the key-up
  // of a character.
  if (WantsKey(event))
    EndKeyGesture();
  UpdateFineMode(event);
  CKeyboardTarget::OnKeyUp(event);
}

bool CScratchPadKeyboardControl::WantsKey(const GUI::IKeyEvent& event) {
  const bool keyCaptured = m_keyCaptured[0] || m_keyCaptured[1] || m_keyCaptured[2];
  if (IsOwnKey(event) || (keyCaptured && IsKeyUp(event)))
    return true;
  return CKeyboardTarget::WantsKey(event);
}

void CScratchPadKeyboardControl::OnKillFocus(const GUI::IEvent& event) {
  EndKeyGesture();
  CKeyboardTarget::OnKillFocus(event);
}

// ---- CThreeAxisControls ----

CThreeAxisControls::CThreeAxisControls(Objects::ICaptureParam* x, Objects::ICaptureParam* y,
                                       Objects::ICaptureParam* z)
    : m_controlX(x ? *x : m_unconnected), m_controlY(y ? *y : m_unconnected), m_controlZ(z ? *z : m_unconnected) {
  // All axes without a parameter share m_unconnected, so disabling their controls keeps input on
  // one from showing up on another. That member is declared before the controls because they bind
  // to it during construction.
  m_controlX.SetEnabled(x != nullptr);
  m_controlY.SetEnabled(y != nullptr);
  m_controlZ.SetEnabled(z != nullptr);
}

CThreeAxisControls::~CThreeAxisControls() {
  m_controlX.Release();
  m_controlY.Release();
  m_controlZ.Release();
}

// ---- CParamScratchPad ----

CParamScratchPad::CParamScratchPad(Objects::ICaptureParam* x, Objects::ICaptureParam* y, Objects::ICaptureParam* z)
    : CThreeAxisControls(x, y, z),
      m_mouseControl(&GetMouseForwarderMember(), *this, m_controlX, m_controlY, m_controlZ),
      m_keyboardControl(&GetKeyboardForwarderMember(), *this, m_controlX, m_controlY, m_controlZ) {
  ConnectGraphicsEvents();
  SetAutoFocus(true);
  // Both handlers open the dialog on z alone, so without a z parameter there is nothing to edit.
  if (!z) {
    m_mouseControl.DisableEditDialog();
    m_keyboardControl.DisableEditDialog();
  }
}

// Disconnects while m_graphics still exists, as members are destroyed after this body.
CParamScratchPad::~CParamScratchPad() { DisconnectGraphicsEvents(); }

// The range scales drags on each axis, but wheel and keys use it only for continuous axes; a
// stepped one keeps moving by whole positions.
void CParamScratchPad::SetPixelRange(int range) {
  const float r = float(range);
  m_mouseControl.SetPixelRangeX(r);
  m_mouseControl.SetPixelRangeY(r);
  m_mouseControl.SetPixelRangeZ(r);
  m_keyboardControl.SetStepsPerRangeX(r);
  m_keyboardControl.SetStepsPerRangeY(r);
  m_keyboardControl.SetStepsPerRangeZ(r);
}

} // namespace Orrin::DataModel::GUIWidgets
