/*
 * Turns mouse and key events into pushes of a button, and pushes into parameter steps or executed
 * actions. The user controls handle an event first and then pass it on to the next target through
 * their base class. Mouse and keys share one pushed flag in the widget state, and Press acts only
 * when that flag changes, which keeps captures and releases paired. The image graphics listen to
 * the state and show the matching image, while action buttons also follow their action's enabled
 * state.
 */
#include "widgets/Buttons.h"

#include "core/Numbers.h"

namespace Orrin::DataModel::GUIWidgets {

bool IsPushKey(const GUI::IKeyEvent& event) {
  switch (event.GetKey()) {
  case GUI::kKeyReturn:
  case GUI::kKeyUp:
  case GUI::kKeyDown:
  case GUI::kKeyLeft:
  case GUI::kKeyRight:
  case GUI::kKeyPageUp:
  case GUI::kKeyPageDown:
    return true;
  default: return false;
  }
}

namespace {

// The character counts only when the event carries no special key.
bool IsResetCharacter(const GUI::IKeyEvent& event) {
  return event.GetKey() == GUI::kKeyNone && (event.GetCharacter() == 'd' || event.GetCharacter() == 'D');
}

} // namespace

// ---- CPushableImageWidgetGraphics ----

CPushableImageWidgetGraphics::CPushableImageWidgetGraphics(TState& state) : m_state(state) {
  // Each state value serves directly as an image index, so the catalog needs a slot for every
  // state before Update selects one.
  m_images.GetCatalog().SetCount(PushableWidget::kStatesCount);
  m_state.GetValueChangedEventProvider().AddListener(m_updateCommand);
  // The inner drawer's redraw requests are passed on as this object's own through Relay.
  m_images.GetRedrawEventProvider().AddListener(m_redrawCommand);
  Update();
}

CPushableImageWidgetGraphics::~CPushableImageWidgetGraphics() {
  // The state outlives this object, so a listener left behind would be called after its
  // destruction.
  m_state.GetValueChangedEventProvider().RemoveListener(&m_updateCommand);
  m_images.GetRedrawEventProvider().RemoveListener(&m_redrawCommand);
}

void CPushableImageWidgetGraphics::Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  m_images.Draw(surface, region);
}

bool CPushableImageWidgetGraphics::HitTest(const C2DPoint& point) { return m_images.HitTest(point); }

void CPushableImageWidgetGraphics::SetSize(const C2DSize& size) {
  // The inner drawer and this object must keep the same size, since drawing and hit testing are
  // handed to the drawer.
  m_images.SetSize(size);
  C2DGraphicsBase::SetSize(size);
}

bool CPushableImageWidgetGraphics::IsTransparent() const { return m_images.IsTransparent(); }

void CPushableImageWidgetGraphics::SetImage(int state, const Graphics::ISharedImage* image, bool alpha,
                                            const Graphics::ISharedBitmap* mask) {
  if (alpha)
    m_images.GetCatalog().SetAlphaImage(state, image, mask);
  else
    m_images.GetCatalog().SetNormalImage(state, image, mask);
  // An image that is not showing can change without a redraw; it appears when its state comes up.
  if (state == m_images.GetCurrentImage())
    Invalidate();
}

void CPushableImageWidgetGraphics::UpdateSize() {
  m_images.FitToImages();
  // The base version is enough here, as the inner drawer has already taken its new size.
  C2DGraphicsBase::SetSize(m_images.GetSize());
}

void CPushableImageWidgetGraphics::Update() { m_images.SetCurrentImage(m_state.GetValue()); }

// ---- CButtonUserControl ----

CButtonUserControl::CButtonUserControl(IMouseTarget* nextMouse, IKeyboardTarget* nextKeys,
                                       GUI::ILightWidget& widget, Controls::IParamControl& control,
                                       CPushableWidgetState& state)
    : CMouseTarget(nextMouse), CKeyboardTarget(nextKeys), m_widget(widget), m_control(control),
      m_state(state) {}

void CButtonUserControl::Push() {
  // A held key can send repeated key-downs; only the first one captures the parameter.
  if (m_state.IsPushed())
    return;
  m_control.Capture();
  m_state.SetPushed(true);
}

void CButtonUserControl::Press(bool down, bool commit) {
  // The flag, not the look: a button disabled while pushed still ends its
  // gesture.
  if (down == m_state.IsPushed())
    return;
  if (down) {
    m_control.Capture();
  } else {
    if (commit) {
      const int n = Core::SaturatedInt(m_control.GetVisiblePositionsCount());
      // With fewer than two positions there is no step to take, and n - 1 below would divide by
      // zero.
      if (n > 1) {
        const int i = FrameOfPosition(m_control.GetPosition(), n);
        // Positions are spread evenly over 0 to 1. With n 5, frame 2 steps to 3 / 4 = 0.75, and
        // frame 4 wraps to 0 or, without wrapping, stays. With n 2 the value alternates between 0
        // and 1.
        if (i < n - 1)
          m_control.SetPosition(float(i + 1) / float(n - 1));
        else if (m_wrap)
          m_control.SetPosition(0.0f);
      }
    }
    // The release comes after the step, so that the edit falls inside the captured gesture.
    m_control.Release();
  }
  m_state.SetPushed(down);
}

void CButtonUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
  m_control.SetFineMode(event.IsModifierPressed(GUI::kModifierShift));
  if (event.IsModifierPressed(GUI::kModifierAlt)) {
    // The reset does not push the button, so this click gives the button-up nothing to step.
    Controls::ResetToDefaultAsOneEdit({&m_control});
  } else {
    Push();
  }
  CMouseTarget::OnLeftButtonDown(event);
}

void CButtonUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
  m_control.SetFineMode(event.IsModifierPressed(GUI::kModifierShift));
  Press(false, m_widget.IsMouseOver());
  // Once the mouse button is up, coming back over the widget must not push it again.
  m_pushedOnLeave = false;
  CMouseTarget::OnLeftButtonUp(event);
}

void CButtonUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
  CMouseTarget::OnLeftDoubleClick(event);
}

void CButtonUserControl::OnRightButtonDown(const GUI::IMouseEvent& event) {
  // The capture stays open until the right button goes up, with the reset inside it. The pushed
  // flag is not involved.
  m_control.Capture();
  m_control.ResetToDefault();
  CMouseTarget::OnRightButtonDown(event);
}

void CButtonUserControl::OnRightButtonUp(const GUI::IMouseEvent& event) {
  m_control.Release();
  CMouseTarget::OnRightButtonUp(event);
}

void CButtonUserControl::OnMouseLeave(const GUI::IEvent& event) {
  // Dragging off the button ends the capture without a step but remembers the push. Coming back
  // captures afresh, so a press, an exit, a return and a release make two captures and one step.
  m_pushedOnLeave = m_state.IsPushed();
  if (m_pushedOnLeave) {
    m_control.Release();
    m_state.SetPushed(false);
  }
  CMouseTarget::OnMouseLeave(event);
}

void CButtonUserControl::OnMouseEnter(const GUI::IMouseEvent& event) {
  // Commit is false because entering is no click: it only restores the push that leaving
  // interrupted.
  Press(m_pushedOnLeave, false);
  CMouseTarget::OnMouseEnter(event);
}

void CButtonUserControl::OnKeyDown(const GUI::IKeyEvent& event) {
  if (IsResetCharacter(event))
    Controls::ResetToDefaultAsOneEdit({&m_control});
  else if (IsPushKey(event))
    Push();
  CKeyboardTarget::OnKeyDown(event);
}

void CButtonUserControl::OnKeyUp(const GUI::IKeyEvent& event) {
  if (IsPushKey(event))
    Press(false, true);
  CKeyboardTarget::OnKeyUp(event);
}

bool CButtonUserControl::WantsKey(const GUI::IKeyEvent& event) {
  // Must cover the keys that OnKeyDown and OnKeyUp act on, or they may go unclaimed.
  return IsResetCharacter(event) || IsPushKey(event) || CKeyboardTarget::WantsKey(event);
}

void CButtonUserControl::OnKillFocus(const GUI::IEvent& event) {
  Press(false, false);
  CKeyboardTarget::OnKillFocus(event);
}

// ---- CActionButtonUserControl ----

CActionButtonUserControl::CActionButtonUserControl(IMouseTarget* nextMouse, IKeyboardTarget* nextKeys,
                                                   GUI::ILightWidget& widget, TAction& action,
                                                   CPushableWidgetState& state)
    : CMouseTarget(nextMouse), CKeyboardTarget(nextKeys), m_widget(widget), m_action(action), m_state(state) {
}

void CActionButtonUserControl::Press(bool down, bool run) {
  if (down == m_state.IsPushed())
    return;
  // The button is up again before the action runs, so a nested Press(false, ...) from within the
  // action returns at once.
  m_state.SetPushed(down);
  if (!down && run && m_action.GetPointer())
    m_action->Execute();
}

void CActionButtonUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
  Press(true, false);
  CMouseTarget::OnLeftButtonDown(event);
}

void CActionButtonUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
  Press(false, m_widget.IsMouseOver());
  m_pushedOnLeave = false;
  CMouseTarget::OnLeftButtonUp(event);
}

void CActionButtonUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event) {
  CMouseTarget::OnLeftDoubleClick(event);
}

void CActionButtonUserControl::OnMouseLeave(const GUI::IEvent& event) {
  // Read before Press clears the flag; OnMouseEnter puts the push back from it.
  m_pushedOnLeave = m_state.IsPushed();
  Press(false, false);
  CMouseTarget::OnMouseLeave(event);
}

void CActionButtonUserControl::OnMouseEnter(const GUI::IMouseEvent& event) {
  // There is no capture to reopen here, so the flag is set directly.
  m_state.SetPushed(m_pushedOnLeave);
  CMouseTarget::OnMouseEnter(event);
}

void CActionButtonUserControl::OnKeyDown(const GUI::IKeyEvent& event) {
  // Only Return pushes an action button; the arrows and page keys that IsPushKey accepts go on
  // unused.
  if (event.GetKey() == GUI::kKeyReturn)
    Press(true, false);
  CKeyboardTarget::OnKeyDown(event);
}

void CActionButtonUserControl::OnKeyUp(const GUI::IKeyEvent& event) {
  if (event.GetKey() == GUI::kKeyReturn)
    Press(false, true);
  CKeyboardTarget::OnKeyUp(event);
}

bool CActionButtonUserControl::WantsKey(const GUI::IKeyEvent& event) {
  return event.GetKey() == GUI::kKeyReturn || CKeyboardTarget::WantsKey(event);
}

// ---- Parameter buttons ----

CGUIImageParamButton::CGUIImageParamButton(Objects::ICaptureParam& param)
    : CParamButtonBase(param), m_graphics(GetControl(), GetPushState()) {
  ConnectGraphicsEvents();
}

// Disconnects in the destructor's body, while m_graphics still exists.
CGUIImageParamButton::~CGUIImageParamButton() { DisconnectGraphicsEvents(); }


// ---- Action buttons ----

CActionButtonBase::CActionButtonBase()
    : m_pushState(*this),
      m_userControl(&GetMouseForwarderMember(), &GetKeyboardForwarderMember(), *this, m_action, m_pushState) {
  SetAutoFocus(true);
  m_action.GetConnectEventProvider().AddListener(m_connectAction);
  m_action.GetDisconnectEventProvider().AddListener(m_disconnectAction);
  // The listeners report later changes of the pointer; this call covers an action already set and
  // does nothing when there is none.
  ConnectAction();
}

CActionButtonBase::~CActionButtonBase() {
  // The action is not owned and may live on, so it must not keep a listener into this button.
  DisconnectAction();
  m_action.GetConnectEventProvider().RemoveListener(&m_connectAction);
  m_action.GetDisconnectEventProvider().RemoveListener(&m_disconnectAction);
}

// Without an action the enabled state stays as it was last set.
void CActionButtonBase::UpdateEnabled() {
  if (Objects::IConstAction* action = m_action.GetPointer())
    SetEnabled(action->IsEnabled());
}

void CActionButtonBase::ConnectAction() {
  if (Objects::IConstAction* action = m_action.GetPointer()) {
    action->GetEnabledEventProvider().AddListener(m_updateEnabled);
    UpdateEnabled();
  }
}

// Relies on m_action still pointing at the action being left; otherwise the listener would stay on
// the old one.
void CActionButtonBase::DisconnectAction() {
  if (Objects::IConstAction* action = m_action.GetPointer())
    action->GetEnabledEventProvider().RemoveListener(&m_updateEnabled);
}

CGUIImageActionButton::CGUIImageActionButton() : m_graphics(GetPushState()) { ConnectGraphicsEvents(); }

CGUIImageActionButton::~CGUIImageActionButton() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
