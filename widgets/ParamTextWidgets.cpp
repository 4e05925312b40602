/*
 * Shows a parameter's text, either as a control edited like the knob or as a display without mouse
 * input. For the control, CTextControlGraphics wraps a text drawer, passes its redraw and size
 * events on, and gives it the colour of the current widget state. The display uses a text drawer
 * directly and has no colours per state.
 */
#include "widgets/ParamTextWidgets.h"

#include "gui/LightWidgets.h"

namespace Orrin::DataModel::GUIWidgets {

// ---- CTextControlGraphics ----

CTextControlGraphics::CTextControlGraphics(Core::TIConstValue<const char*>& text, TState& state)
    : m_textDrawer(text), m_state(state) {
  m_textDrawer.GetRedrawEventProvider().AddListener(m_redrawRelay);
  m_textDrawer.GetSizeChangedEventProvider().AddListener(m_sizeCommand);
  m_state.GetValueChangedEventProvider().AddListener(m_colorCommand);
  // The drawer had its size before the listener was added, so size and colour are taken over once
  // by hand.
  SetSize(m_textDrawer.GetSize());
  UpdateTextColor();
}

CTextControlGraphics::~CTextControlGraphics() {
  m_state.GetValueChangedEventProvider().RemoveListener(&m_colorCommand);
  m_textDrawer.GetSizeChangedEventProvider().RemoveListener(&m_sizeCommand);
  m_textDrawer.GetRedrawEventProvider().RemoveListener(&m_redrawRelay);
}

void CTextControlGraphics::Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  m_textDrawer.Draw(surface, region);
}

bool CTextControlGraphics::HitTest(const C2DPoint& point) { return m_textDrawer.HitTest(point); }

// The drawer and the base must hold the same size. When the drawer changes its own size,
// UpdateSize brings the new one back through here.
void CTextControlGraphics::SetSize(const C2DSize& size) {
  m_textDrawer.SetSize(size);
  C2DGraphicsBase::SetSize(size);
}

bool CTextControlGraphics::IsTransparent() const { return m_textDrawer.IsTransparent(); }

void CTextControlGraphics::SetTextColor(int state, const Graphics::CRGBColor& color) {
  // The range check protects the colour array, and an unchanged colour causes no update.
  if (state < 0 || state >= PushableWidget::kStatesCount || m_colors[state] == color)
    return;
  m_colors[state] = color;
  UpdateTextColor();
}

const Graphics::CRGBColor& CTextControlGraphics::GetTextColor(int state) const {
  // A state outside the table gets the normal look's colour, so the index stays valid.
  return m_colors[state >= 0 && state < PushableWidget::kStatesCount ? state : PushableWidget::kPushableNormal];
}

// Applies the current state's colour, whichever look was just edited.
void CTextControlGraphics::UpdateTextColor() { m_textDrawer.SetTextColor(GetTextColor(m_state.GetValue())); }

void CTextControlGraphics::UpdateSize() { SetSize(m_textDrawer.GetSize()); }

// ---- CGUIParamTextControl ----

CGUIParamTextControl::CGUIParamTextControl(Objects::ICaptureParam& param, bool transparent)
    : m_control(param),
      m_textViewer(param),
      m_pushState(*this),
      m_graphics(m_textViewer, m_pushState),
      m_mouseControl(&GetMouseForwarderMember(), *this, m_control, &m_pushState),
      m_keyboardControl(&GetKeyboardForwarderMember(), *this, m_control) {
  SetAutoFocus(true);
  SetMouseSensitive(true);
  ConnectGraphicsEvents();
  // This has to follow the construction of m_graphics, whose constructor already set the colour of
  // the current state and would otherwise win over the system colours.
  Graphics::CTextDrawer& drawer = m_graphics.GetTextDrawer();
  drawer.SetTransparent(transparent);
  // Holds until the look first changes or a look's colour is set.
  GUI::LightWidgets::UseSystemTextColors(drawer);
}

CGUIParamTextControl::~CGUIParamTextControl() {
  // Done while m_graphics still exists, since members are destroyed only after this body.
  DisconnectGraphicsEvents();
  // A gesture cut short by the widget's end still ends for the host.
  m_control.Release();
}

// Dragging and keys share one range, so both must change together.
void CGUIParamTextControl::SetPixelRange(int pixels) {
  m_mouseControl.SetPixelRange(float(pixels));
  m_keyboardControl.SetStepsPerRange(float(pixels));
}

// ---- CGUIParamTextWidget ----

CGUIParamTextWidget::CGUIParamTextWidget(Objects::IConstCaptureParam& param)
    : m_textViewer(param), m_textDrawer(m_textViewer) {
  GUI::LightWidgets::UseSystemTextColors(m_textDrawer);
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUIParamTextWidget::~CGUIParamTextWidget() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
