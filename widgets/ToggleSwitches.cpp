/*
 * Turns mouse and key input into a momentary press of a parameter. The event handlers come down to
 * Press and ReleasePress, which guard on m_pressed so that Capture and Release stay paired however
 * the events overlap. Both also update the push state that the look follows, and the handlers pass
 * their event on to the base class.
 */
#include "widgets/ToggleSwitches.h"

namespace Orrin::DataModel::GUIWidgets {

CToggleSwitchUserControl::CToggleSwitchUserControl(IMouseTarget* nextMouse, IKeyboardTarget* nextKeys,
                                                   GUI::ILightWidget& widget,
                                                   Controls::IParamControl& control,
                                                   CPushableWidgetState& pushState)
    : CMouseTarget(nextMouse), CKeyboardTarget(nextKeys), m_widget(widget), m_control(control),
      m_pushState(pushState) {}

void CToggleSwitchUserControl::Press() {
  // Repeated key-down events while a key is held end here, so one press captures once.
  if (m_pressed)
    return;
  m_pressed = true;
  m_control.Capture();
  m_control.SetPosition(1.0f);
  m_pushState.SetPushed(true);
}

void CToggleSwitchUserControl::ReleasePress() {
  if (!m_pressed)
    return;
  m_pressed = false;
  // Set before Release, so the return to 0 still falls inside the capture.
  m_control.SetPosition(0.0f);
  m_control.Release();
  m_pushState.SetPushed(false);
}

void CToggleSwitchUserControl::SetPressed(bool pressed) {
  if (pressed)
    Press();
  else
    ReleasePress();
}

void CToggleSwitchUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
  Press();
  CMouseTarget::OnLeftButtonDown(event);
}

void CToggleSwitchUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
  ReleasePress();
  m_pressedAtLeave = false;
  CMouseTarget::OnLeftButtonUp(event);
}

void CToggleSwitchUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
  // The whole press runs here, 1 and then 0, so a button-up that follows finds m_pressed false and
  // changes nothing.
  OnLeftButtonDown(event);
  OnLeftButtonUp(event);
  CMouseTarget::OnLeftDoubleClick(event);
}

void CToggleSwitchUserControl::OnMouseLeave(const GUI::IEvent& event) {
  // Saved first, since ReleasePress clears m_pressed.
  m_pressedAtLeave = m_pressed;
  ReleasePress();
  CMouseTarget::OnMouseLeave(event);
}

void CToggleSwitchUserControl::OnMouseEnter(const GUI::IMouseEvent& event) {
  SetPressed(m_pressedAtLeave);
  CMouseTarget::OnMouseEnter(event);
}

void CToggleSwitchUserControl::OnKeyDown(const GUI::IKeyEvent& event) {
  if (IsPushKey(event))
    Press();
  CKeyboardTarget::OnKeyDown(event);
}

void CToggleSwitchUserControl::OnKeyUp(const GUI::IKeyEvent& event) {
  if (IsPushKey(event))
    ReleasePress();
  CKeyboardTarget::OnKeyUp(event);
}

bool CToggleSwitchUserControl::WantsKey(const GUI::IKeyEvent& event) {
  return IsPushKey(event) || CKeyboardTarget::WantsKey(event);
}

CToggleSwitchBase::CToggleSwitchBase(Objects::ICaptureParam& param) : TParamPushWidgetBase(param) {
  GetControl().SetPositionsCount(2);
}

CGUIImageParamToggleSwitch::CGUIImageParamToggleSwitch(Objects::ICaptureParam& param)
    : CToggleSwitchBase(param), m_graphics(GetPushState()) {
  ConnectGraphicsEvents();
}

// Must run in this body: m_graphics is destroyed before the base classes are.
CGUIImageParamToggleSwitch::~CGUIImageParamToggleSwitch() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
