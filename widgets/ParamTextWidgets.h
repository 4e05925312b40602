#pragma once
// Parameters shown as text, through the parameter's own value-to-text
// conversion (a CParamTextViewer):
// - CGUIParamTextWidget only shows the text and never takes the mouse, so
//   that a label laid over a knob does not steal the knob's clicks;
// - CGUIParamTextControl is edited exactly like a knob (drag over a pixel
//   range, wheel, keys, resets, the fine-edit dialog) and draws its text in
//   the colour of its look (disabled, normal, focused, mouse over, pushed).
// Until the look first changes, or a look's colour is set, the control's
// text keeps the system's window-text colour. GUI thread only.

#include "graphics/Drawers.h"
#include "gui/LightWidget.h"
#include "widgets/ImageKnob.h"
#include "widgets/WidgetStates.h"
#include "widgets/controls/ParamTextViewer.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::DataModel::GUIWidgets {

// A text drawer whose colour follows a pushable look and whose size follows
// the text's automatic size.
class CTextControlGraphics : public Graphics::C2DGraphicsBase {
public:
  using TState = Core::TIConstValue<PushableWidget::EStateValue>;

  // The text and the state must outlive the graphics. Every look's colour is
  // black at first.
  CTextControlGraphics(Core::TIConstValue<const char*>& text, TState& state);
  CTextControlGraphics(const CTextControlGraphics&) = delete;
  CTextControlGraphics& operator=(const CTextControlGraphics&) = delete;
  ~CTextControlGraphics() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  bool HitTest(const C2DPoint& point) override;
  // The drawer's size first, then the graphics' own.
  void SetSize(const C2DSize& size) override;
  bool IsTransparent() const override;

  // The colour of one look (PushableWidget::EStateValue); the text takes the
  // current look's colour unless nothing changed. Other indices are ignored.
  void SetTextColor(int state, const Graphics::CRGBColor& color);
  const Graphics::CRGBColor& GetTextColor(int state) const;
  // Font, format, background, transparency and automatic size are set here.
  Graphics::CTextDrawer& GetTextDrawer() { return m_textDrawer; }

  // The text takes the colour of the current look.
  void UpdateTextColor();
  // The graphics take the drawer's size.
  void UpdateSize();

private:
  void Relay(const C2DRectangle& rectangle) { Invalidate(rectangle); }

  Graphics::CTextDrawer m_textDrawer;
  Graphics::CRGBColor m_colors[PushableWidget::kStatesCount];
  Core::TArgCommand<CTextControlGraphics, const C2DRectangle&> m_redrawRelay{this, &CTextControlGraphics::Relay};
  Core::TCommand<CTextControlGraphics> m_colorCommand{this, &CTextControlGraphics::UpdateTextColor};
  Core::TCommand<CTextControlGraphics> m_sizeCommand{this, &CTextControlGraphics::UpdateSize};
  TState& m_state;
};

// A parameter's text, edited like a knob.
class CGUIParamTextControl : public GUI::CLightWidget {
public:
  // The parameter must outlive the widget; transparent draws the text
  // without filling its background (the skin's choice).
  CGUIParamTextControl(Objects::ICaptureParam& param, bool transparent);
  ~CGUIParamTextControl() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  GUI::IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_keyboardControl; }
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_mouseControl; }

  // Both the drag's pixel range and the keys' steps per range.
  void SetPixelRange(int pixels);
  void SetHorizontal(bool horizontal) { m_mouseControl.SetHorizontal(horizontal); }

  Controls::CParamControl& GetControl() { return m_control; }
  Controls::CParamTextViewer& GetTextViewer() { return m_textViewer; }
  CPushableWidgetState& GetPushState() { return m_pushState; }
  CTextControlGraphics& GetTextGraphics() { return m_graphics; }
  Graphics::CTextDrawer& GetTextDrawer() { return m_graphics.GetTextDrawer(); }
  CParamKnobMouseControl& GetMouseControl() { return m_mouseControl; }
  CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
  Controls::CParamControl m_control;
  Controls::CParamTextViewer m_textViewer;
  CPushableWidgetState m_pushState;
  CTextControlGraphics m_graphics;
  CParamKnobMouseControl m_mouseControl;
  CParamKnobKeyboardControl m_keyboardControl;
};

// A parameter's text, shown only.
class CGUIParamTextWidget : public GUI::CLightWidget {
public:
  // The parameter must outlive the widget (or be replaced through the
  // viewer's Connect first).
  explicit CGUIParamTextWidget(Objects::IConstCaptureParam& param);
  ~CGUIParamTextWidget() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_textDrawer; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CParamTextViewer& GetTextViewer() { return m_textViewer; }
  Graphics::CTextDrawer& GetTextDrawer() { return m_textDrawer; }

private:
  Controls::CParamTextViewer m_textViewer;
  Graphics::CTextDrawer m_textDrawer;
};

} // namespace Orrin::DataModel::GUIWidgets
