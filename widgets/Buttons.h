#pragma once
// Push buttons of the skin, all light widgets with a pushable look:
// - parameter buttons step their parameter by one position each click (at
//   the release, over the button), wrapping from the last position to the
//   first unless told not to; with two positions they toggle. The parameter
//   is captured from press to release: one gesture per click.
// - action buttons run their action when released over themselves and are
//   enabled exactly when the action is.
// Each comes drawn from images (one per look; a film strip for the parameter
// button) or invisible (its whole rectangle answers the mouse, nothing is
// drawn). Alt-click and a right click reset a parameter button's parameter,
// and so does "d"; Return, the arrows and the page keys push a focused
// button and their release clicks it. GUI thread only.

#include <utility>

#include "datamodel/Action.h"
#include "graphics/Drawers.h"
#include "graphics/ImageDrawers.h"
#include "gui/LightWidget.h"
#include "widgets/ImageKnob.h"
#include "widgets/WidgetStates.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::DataModel::GUIWidgets {

// One image per look, the one of the current look drawn.
class CPushableImageWidgetGraphics : public Graphics::C2DGraphicsBase {
public:
  using TState = Core::TIConstValue<PushableWidget::EStateValue>;

  // The state must outlive the graphics.
  explicit CPushableImageWidgetGraphics(TState& state);
  CPushableImageWidgetGraphics(const CPushableImageWidgetGraphics&) = delete;
  CPushableImageWidgetGraphics& operator=(const CPushableImageWidgetGraphics&) = delete;
  ~CPushableImageWidgetGraphics() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  bool HitTest(const C2DPoint& point) override;
  void SetSize(const C2DSize& size) override;
  bool IsTransparent() const override;

  // The image of one look, opaque or blended with its alpha; null empties it.
  void SetImage(int state, const Graphics::ISharedImage* image, bool alpha,
                const Graphics::ISharedBitmap* mask = nullptr);
  // The largest width and height among the images.
  void UpdateSize();
  // Shows the image of the current look.
  void Update();

  Graphics::CMultiImageDrawer& GetImages() { return m_images; }

private:
  void Relay(const C2DRectangle& rectangle) { Invalidate(rectangle); }

  TState& m_state;
  Graphics::CMultiImageDrawer m_images;
  Core::TCommand<CPushableImageWidgetGraphics> m_updateCommand{this, &CPushableImageWidgetGraphics::Update};
  Core::TArgCommand<CPushableImageWidgetGraphics, const C2DRectangle&> m_redrawCommand{
      this, &CPushableImageWidgetGraphics::Relay};
};

// The input of a parameter button.
class CButtonUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget {
public:
  CButtonUserControl(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeys, GUI::ILightWidget& widget,
                     Controls::IParamControl& control, CPushableWidgetState& state);

  // Nothing when the button already is (or is not) pushed. Down captures the
  // parameter; up steps it when commit is set (parameters of fewer than two
  // positions are not stepped) and releases it.
  void Press(bool down, bool commit);
  void SetWrap(bool wrap) { m_wrap = wrap; }
  bool GetWrap() const { return m_wrap; }

  void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
  void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
  void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
  void OnRightButtonDown(const GUI::IMouseEvent& event) override;
  void OnRightButtonUp(const GUI::IMouseEvent& event) override;
  void OnMouseEnter(const GUI::IMouseEvent& event) override;
  void OnMouseLeave(const GUI::IEvent& event) override;
  void OnKeyDown(const GUI::IKeyEvent& event) override;
  void OnKeyUp(const GUI::IKeyEvent& event) override;
  bool WantsKey(const GUI::IKeyEvent& event) override;
  // A push whose key-up goes elsewhere ends here, without a step.
  void OnKillFocus(const GUI::IEvent& event) override;

private:
  void Push();

  GUI::ILightWidget& m_widget;
  bool m_pushedOnLeave = false;
  Controls::IParamControl& m_control;
  CPushableWidgetState& m_state;
  bool m_wrap = true;
};

// The input of an action button.
class CActionButtonUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget {
public:
  using TAction = Core::TConnectablePointer<Objects::IConstAction>;

  CActionButtonUserControl(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeys, GUI::ILightWidget& widget,
                           TAction& action, CPushableWidgetState& state);

  // Nothing when the button already is (or is not) pushed; going up with run
  // set runs the action, when there is one.
  void Press(bool down, bool run);

  void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
  void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
  void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
  void OnMouseEnter(const GUI::IMouseEvent& event) override;
  void OnMouseLeave(const GUI::IEvent& event) override;
  void OnKeyDown(const GUI::IKeyEvent& event) override;
  void OnKeyUp(const GUI::IKeyEvent& event) override;
  bool WantsKey(const GUI::IKeyEvent& event) override;

private:
  GUI::ILightWidget& m_widget;
  bool m_pushedOnLeave = false;
  TAction& m_action;
  CPushableWidgetState& m_state;
};

// A Base that draws nothing: its whole rectangle answers the mouse. Base
// takes the arguments of the constructor.
template <class Base>
class TInvisibleWidget : public Base {
public:
  template <class... Args>
  explicit TInvisibleWidget(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->ConnectGraphicsEvents();
  }
  ~TInvisibleWidget() override { this->DisconnectGraphicsEvents(); }

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;

private:
  Graphics::C2DEmptyGraphics m_graphics;
};

// What the pushed parameter widgets (buttons, toggle switches) share: the
// binding, the look and the input, which UserControl handles. They take the
// focus on a click; a press cut short by the widget's end still ends for the
// host.
template <class UserControl>
class TParamPushWidgetBase : public GUI::CLightWidget {
public:
  ~TParamPushWidgetBase() override { m_control.Release(); }

  GUI::IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_userControl; }
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_userControl; }

  Controls::CParamControl& GetControl() { return m_control; }
  CPushableWidgetState& GetPushState() { return m_pushState; }
  UserControl& GetUserControl() { return m_userControl; }

protected:
  explicit TParamPushWidgetBase(Objects::ICaptureParam& param)
      : m_control(param),
        m_pushState(*this),
        m_userControl(&GetMouseForwarderMember(), &GetKeyboardForwarderMember(), *this, m_control, m_pushState) {
    SetAutoFocus(true);
  }

private:
  Controls::CParamControl m_control;
  CPushableWidgetState m_pushState;
  UserControl m_userControl;
};

// What both parameter buttons share.
class CParamButtonBase : public TParamPushWidgetBase<CButtonUserControl> {
public:
  // Stepping past the last position goes back to the first (the default).
  void SetWrap(bool wrap) { GetUserControl().SetWrap(wrap); }

protected:
  explicit CParamButtonBase(Objects::ICaptureParam& param) : TParamPushWidgetBase(param) {}
};

// Drawn from a film strip per look (the knob's graphics): the frame of the
// parameter's position.
class CGUIImageParamButton : public CParamButtonBase {
public:
  explicit CGUIImageParamButton(Objects::ICaptureParam& param);
  ~CGUIImageParamButton() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  CParamKnobGraphics& GetKnobGraphics() { return m_graphics; }

private:
  CParamKnobGraphics m_graphics;
};

class CGUIInvisibleParamButton : public TInvisibleWidget<CParamButtonBase> {
public:
  explicit CGUIInvisibleParamButton(Objects::ICaptureParam& param) : TInvisibleWidget(param) {}
};

// What both action buttons share: the action, the look, the input, and the
// enabled state that follows the action's.
class CActionButtonBase : public GUI::CLightWidget {
public:
  ~CActionButtonBase() override;

  GUI::IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_userControl; }
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_userControl; }

  // The action (not owned; null: none). Replace it through SetPointer.
  CActionButtonUserControl::TAction& GetAction() { return m_action; }
  CPushableWidgetState& GetPushState() { return m_pushState; }
  CActionButtonUserControl& GetUserControl() { return m_userControl; }

protected:
  CActionButtonBase();

private:
  void UpdateEnabled();
  void ConnectAction();
  void DisconnectAction();

  CActionButtonUserControl::TAction m_action;
  CPushableWidgetState m_pushState;
  CActionButtonUserControl m_userControl;
  Core::TCommand<CActionButtonBase> m_updateEnabled{this, &CActionButtonBase::UpdateEnabled};
  Core::TCommand<CActionButtonBase> m_connectAction{this, &CActionButtonBase::ConnectAction};
  Core::TCommand<CActionButtonBase> m_disconnectAction{this, &CActionButtonBase::DisconnectAction};
};

class CGUIImageActionButton : public CActionButtonBase {
public:
  CGUIImageActionButton();
  ~CGUIImageActionButton() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  CPushableImageWidgetGraphics& GetImageGraphics() { return m_graphics; }

private:
  CPushableImageWidgetGraphics m_graphics;
};

class CGUIInvisibleActionButton : public TInvisibleWidget<CActionButtonBase> {};

// Whether a key event is one of the keys that push a button: Return, the
// arrows and the page keys.
bool IsPushKey(const GUI::IKeyEvent& event);

} // namespace Orrin::DataModel::GUIWidgets
