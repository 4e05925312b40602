#pragma once
// The image joystick: a thumb image moving inside the widget's rectangle, its
// horizontal place showing the x parameter and its vertical place the y
// parameter (position 0 at the bottom); z follows the wheel and "+" and "-".
// Input is the scratch pad's, with drag ranges equal to the thumb's travel,
// so the thumb stays under the mouse while it is dragged. Only the thumb is
// drawn and hit; the thumb image follows the pushable look (pushed while
// dragged). GUI thread only.

#include "graphics/ImageCatalog.h"
#include "widgets/ScratchPad.h"

namespace Orrin::DataModel::GUIWidgets {

class CImageJoystickGraphics : public Graphics::C2DGraphicsBase {
public:
  using TState = Core::TIConstValue<PushableWidget::EStateValue>;

  // The state and the controls must outlive the graphics.
  CImageJoystickGraphics(TState& state, Controls::IParamViewer& x, Controls::IParamViewer& y);
  CImageJoystickGraphics(const CImageJoystickGraphics&) = delete;
  CImageJoystickGraphics& operator=(const CImageJoystickGraphics&) = delete;
  ~CImageJoystickGraphics() override;

  // The thumb's part inside the area, from the current look's image.
  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  // The current look's thumb image at the thumb's place.
  bool HitTest(const C2DPoint& point) override;
  bool IsTransparent() const override { return true; }

  // The band at each side that the thumb's centre does not enter; a change
  // raises the margins event and redraws. Negative margins count as 0.
  void SetHMargin(int margin);
  void SetVMargin(int margin);
  int GetHMargin() const { return m_hMargin; }
  int GetVMargin() const { return m_vMargin; }
  Core::IEventProvider& GetMarginsChangedEventProvider() { return m_marginsChanged; }
  // The thumb image of a look (PushableWidget::EStateValue), blended with its
  // alpha or opaque; null empties it. Redraws the thumb.
  void SetThumbImage(int state, const Graphics::ISharedImage* image, bool alpha,
                     const Graphics::ISharedBitmap* mask = nullptr);
  // The normal look's thumb size.
  C2DSize GetThumbSize() const;
  // The thumb image's top-left corner in the graphics.
  C2DPoint GetThumbOrigin() const;
  const Graphics::CDynamicImageCatalog& GetThumbImages() const { return m_thumbImages; }

private:
  // Redraws the thumb's old and new places.
  void OnThumbMoved();
  void Redraw() { Invalidate(); }
  int ThumbCenterX() const;
  int ThumbCenterY() const;
  int CurrentImage() const;

  int m_lastThumbX = 0;
  int m_lastThumbY = 0;
  // The thumb's centre in its image; -1 is half the normal image's size.
  int m_thumbHCenter = -1;
  int m_thumbVCenter = -1;
  Graphics::CDynamicImageCatalog m_thumbImages;
  TState& m_state;
  Controls::IParamViewer& m_x;
  Controls::IParamViewer& m_y;
  int m_hMargin = 0;
  int m_vMargin = 0;
  Core::TCommand<CImageJoystickGraphics> m_moveCommand{this, &CImageJoystickGraphics::OnThumbMoved};
  Core::TCommand<CImageJoystickGraphics> m_redrawCommand{this, &CImageJoystickGraphics::Redraw};
  Core::CEventProvider m_marginsChanged;
};

class CGUIImageParamJoystick : public GUI::CLightWidget, public CThreeAxisControls {
public:
  // Null leaves an axis unconnected; the parameters must outlive the widget.
  CGUIImageParamJoystick(Objects::ICaptureParam* x, Objects::ICaptureParam* y, Objects::ICaptureParam* z);
  ~CGUIImageParamJoystick() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  GUI::IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_keyboardControl; }
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_mouseControl; }

  // The drag ranges and key steps of x and y: the thumb's travel.
  void UpdatePixelRanges();

  CPushableWidgetState& GetPushState() { return m_pushState; }
  CImageJoystickGraphics& GetJoystickGraphics() { return m_graphics; }
  CScratchPadMouseControl& GetMouseControl() { return m_mouseControl; }
  CScratchPadKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
  CPushableWidgetState m_pushState;
  CImageJoystickGraphics m_graphics;
  CScratchPadMouseControl m_mouseControl;
  CScratchPadKeyboardControl m_keyboardControl;
  Core::TCommand<CGUIImageParamJoystick> m_rangeCommand{this, &CGUIImageParamJoystick::UpdatePixelRanges};
};

} // namespace Orrin::DataModel::GUIWidgets
