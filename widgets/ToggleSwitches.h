#pragma once
// Toggle switches: a parameter held at its high end (normalized position 1)
// while the switch is pressed, with the left button or with Return, an arrow
// or a page key, and back at its low end (position 0) otherwise, captured for
// the whole press. The mouse leaving lets the switch go; coming back while
// the button is still held presses it again. The switch does not watch the
// parameter: changes from elsewhere change neither its state nor its look.
// Drawn from one image per look, or invisible (its whole rectangle answers
// the mouse). GUI thread only.

#include "widgets/Buttons.h"

namespace Orrin::DataModel::GUIWidgets {

class CToggleSwitchUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget {
public:
  CToggleSwitchUserControl(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeys, GUI::ILightWidget& widget,
                           Controls::IParamControl& control, CPushableWidgetState& pushState);

  // Capture, then position 1.
  void Press();
  // Position 0, then release.
  void ReleasePress();
  void SetPressed(bool pressed);
  bool IsPressed() const { return m_pressed; }

  void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
  void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
  // A press and a release within the one event.
  void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
  void OnMouseEnter(const GUI::IMouseEvent& event) override;
  void OnMouseLeave(const GUI::IEvent& event) override;
  void OnKeyDown(const GUI::IKeyEvent& event) override;
  void OnKeyUp(const GUI::IKeyEvent& event) override;
  bool WantsKey(const GUI::IKeyEvent& event) override;

private:
  GUI::ILightWidget& m_widget;
  bool m_pressed = false;
  bool m_pressedAtLeave = false;
  Controls::IParamControl& m_control;
  CPushableWidgetState& m_pushState;
};

// What both switches share: the binding (two positions), the look and the
// input.
class CToggleSwitchBase : public TParamPushWidgetBase<CToggleSwitchUserControl> {
protected:
  explicit CToggleSwitchBase(Objects::ICaptureParam& param);
};

class CGUIImageParamToggleSwitch : public CToggleSwitchBase {
public:
  explicit CGUIImageParamToggleSwitch(Objects::ICaptureParam& param);
  ~CGUIImageParamToggleSwitch() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  CPushableImageWidgetGraphics& GetImageGraphics() { return m_graphics; }

private:
  CPushableImageWidgetGraphics m_graphics;
};

class CGUIInvisibleParamToggleSwitch : public TInvisibleWidget<CToggleSwitchBase> {
public:
  explicit CGUIInvisibleParamToggleSwitch(Objects::ICaptureParam& param) : TInvisibleWidget(param) {}
};

} // namespace Orrin::DataModel::GUIWidgets
