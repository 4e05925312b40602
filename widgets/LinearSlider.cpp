/*
 * Joins the track-and-thumb graphics to the knob's mouse and keyboard handling to make a slider. A
 * press outside the thumb is turned into a position from the track's origin, size and margins,
 * then goes on to the knob's handler. The track is the one source for direction, margins and
 * length: changes to them lead to UpdatePixelRange, which gives mouse and keyboard the same range.
 */
#include "widgets/LinearSlider.h"

namespace Orrin::DataModel::GUIWidgets {

CParamSliderMouseTarget::CParamSliderMouseTarget(IMouseTarget* next, GUI::ILightWidget& widget,
                                                 Controls::IParamControl& control,
                                                 CPushableWidgetState* state,
                                                 CTrackAndThumbGraphics& graphics)
    : CParamKnobMouseControl(next, widget, control, state), m_graphics(graphics) {}

void CParamSliderMouseTarget::OnLeftButtonDown(const GUI::IMouseEvent& event) {
  const C2DPoint m = event.GetPosition();
  // With Alt held the jump is skipped wherever the press lands, and the knob's handler alone deals
  // with it.
  if (!m_graphics.ThumbHitTest(m) && !event.IsModifierPressed(GUI::kModifierAlt)) {
    // A press on the track: the value jumps under the mouse first.
    Controls::IParamControl& control = GetControl();
    // Comes before SetPosition so that the jump is made with the parameter already captured.
    control.Capture();
    const CMultiBitmapLinearDrawer& track = m_graphics.GetTrack();
    const C2DSize size = track.GetSize();
    const C2DPoint origin = m_graphics.GetTrackOrigin();
    const int before = track.GetMarginBefore();
    const int after = track.GetMarginAfter();
    float p = 0.0f;
    if (track.IsHorizontal()) {
      // With width 100, margins of 5 and the origin at 0, d is 90 and a press at x = 50 gives 45 /
      // 90 = 0.5. Margins that use up the whole track leave p at 0 and avoid a division by zero.
      const int d = size.width - after - before;
      if (d > 0)
        p = float(m.x - before - origin.x) / float(d);
    } else {
      // The top is the maximum end, so the fraction is turned round: height 100, margins of 5 and
      // a press 23 below the origin give 1 - 18 / 90 = 0.8.
      const int d = size.height - after - before;
      if (d > 0)
        p = 1.0f - float(m.y - origin.y - after) / float(d);
    }
    control.SetPosition(p);
  }
  // Runs for every press, and after the jump, so the control already holds the new position.
  CParamKnobMouseControl::OnLeftButtonDown(event);
}

CSkinLinearParamSlider::CSkinLinearParamSlider(Objects::ICaptureParam& param)
    : m_control(param),
      m_pushState(*this),
      m_graphics(m_control, GetWidgetState()),
      m_mouseControl(&GetMouseForwarderMember(), *this, m_control, &m_pushState, m_graphics),
      m_keyboardControl(&GetKeyboardForwarderMember(), *this, m_control) {
  SetAutoFocus(true);
  ConnectGraphicsEvents();
  m_graphics.GetTrack().GetSizeChangedEventProvider().AddListener(m_trackSizeCommand);
  // The listener hears only later size changes, so the first range is computed here.
  UpdatePixelRange();
}

CSkinLinearParamSlider::~CSkinLinearParamSlider() {
  DisconnectGraphicsEvents();
  m_graphics.GetTrack().GetSizeChangedEventProvider().RemoveListener(&m_trackSizeCommand);
  // A gesture cut short by the widget's end still ends for the host.
  m_control.Release();
}

void CSkinLinearParamSlider::SetHorizontal(bool horizontal) {
  m_graphics.GetTrack().SetHorizontal(horizontal);
  m_mouseControl.SetHorizontal(horizontal);
  // Turning swaps which side counts as the length, even if the track's size stays the same: a 100
  // by 20 track without margins goes from 100 to 20.
  UpdatePixelRange();
}

void CSkinLinearParamSlider::SetMargins(int before, int after) {
  m_graphics.GetTrack().SetMarginBefore(before);
  m_graphics.GetTrack().SetMarginAfter(after);
  UpdatePixelRange();
}

void CSkinLinearParamSlider::SetPixelRange(int range) {
  m_mouseControl.SetPixelRange(float(range));
  m_keyboardControl.SetStepsPerRange(float(range));
}

void CSkinLinearParamSlider::UpdatePixelRange() {
  const CMultiBitmapLinearDrawer& track = m_graphics.GetTrack();
  const C2DSize size = track.GetSize();
  const int length = track.IsHorizontal() ? size.width : size.height;
  SetPixelRange(length - track.GetMarginAfter() - track.GetMarginBefore());
}

} // namespace Orrin::DataModel::GUIWidgets
