#pragma once
// The skin's linear slider: a parameter drawn as a level-bar track with a
// thumb (the track-and-thumb graphics of the linear meter) and edited like
// the knob, except that a press on the track outside the thumb first moves
// the value to the pressed place. Its drag range is the track's usable
// length, so one pixel of drag moves the thumb by one pixel; the range is
// recomputed whenever the track's size changes. GUI thread only.

#include "widgets/ImageKnob.h"
#include "widgets/ImageMeters.h"

namespace Orrin::DataModel::GUIWidgets {

// The knob's mouse with the jump to the pressed place.
class CParamSliderMouseTarget : public CParamKnobMouseControl {
public:
  CParamSliderMouseTarget(GUI::IMouseTarget* next, GUI::ILightWidget& widget, Controls::IParamControl& control,
                          CPushableWidgetState* state, CTrackAndThumbGraphics& graphics);

  void OnLeftButtonDown(const GUI::IMouseEvent& event) override;

private:
  CTrackAndThumbGraphics& m_graphics;
};

class CSkinLinearParamSlider : public GUI::CLightWidget {
public:
  explicit CSkinLinearParamSlider(Objects::ICaptureParam& param);
  ~CSkinLinearParamSlider() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  GUI::IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_keyboardControl; }
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_mouseControl; }

  // The track's direction and the drag's.
  void SetHorizontal(bool horizontal);
  // The track's margins (negative counts as 0).
  void SetMargins(int before, int after);
  // Both ranges to a given value (the skin's "pixel_range"); a later change of
  // the track's size computes them again.
  void SetPixelRange(int range);
  // Both ranges to the track's usable length: its length along its axis less
  // both margins.
  void UpdatePixelRange();

  Controls::CParamControl& GetControl() { return m_control; }
  CPushableWidgetState& GetPushState() { return m_pushState; }
  CSkinParamLinearSliderGraphics& GetSliderGraphics() { return m_graphics; }
  CParamSliderMouseTarget& GetMouseControl() { return m_mouseControl; }
  CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

protected:
  virtual void OnTrackSizeChanged() { UpdatePixelRange(); }

private:
  Controls::CParamControl m_control;
  CPushableWidgetState m_pushState;
  CSkinParamLinearSliderGraphics m_graphics;
  CParamSliderMouseTarget m_mouseControl;
  CParamKnobKeyboardControl m_keyboardControl;
  Core::TCommand<CSkinLinearParamSlider> m_trackSizeCommand{this, &CSkinLinearParamSlider::OnTrackSizeChanged};
};

} // namespace Orrin::DataModel::GUIWidgets
