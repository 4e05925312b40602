/*
 * Shows two parameter positions as the place of a thumb image and lets the mouse and keys change
 * them. The input handlers are given the same axis controls that the graphics listens to, and a
 * position event makes OnThumbMoved redraw the thumb's old and new places. UpdatePixelRanges gives
 * the handlers the same travel that GetThumbOrigin uses, so the two formulas must change together.
 */
#include "widgets/ImageJoystick.h"

#include <algorithm>

#include "graphics/Region.h"

namespace Orrin::DataModel::GUIWidgets {

// ---- CImageJoystickGraphics ----

CImageJoystickGraphics::CImageJoystickGraphics(TState& state, Controls::IParamViewer& x, Controls::IParamViewer& y)
    : m_state(state), m_x(x), m_y(y) {
  m_thumbImages.SetCount(PushableWidget::kStatesCount);
  m_x.GetPositionChangedEventProvider().AddListener(m_moveCommand);
  m_y.GetPositionChangedEventProvider().AddListener(m_moveCommand);
  // A resize moves the thumb although neither position changes.
  GetSizeChangedEventProvider().AddListener(m_moveCommand);
  // Another look's image can differ in size from the normal one, so a look change redraws the
  // whole graphics.
  m_state.GetValueChangedEventProvider().AddListener(m_redrawCommand);
}

// The commands are members, while the state and the axis controls live longer: left registered,
// they would be called after their end.
CImageJoystickGraphics::~CImageJoystickGraphics() {
  m_state.GetValueChangedEventProvider().RemoveListener(&m_redrawCommand);
  GetSizeChangedEventProvider().RemoveListener(&m_moveCommand);
  m_y.GetPositionChangedEventProvider().RemoveListener(&m_moveCommand);
  m_x.GetPositionChangedEventProvider().RemoveListener(&m_moveCommand);
}

int CImageJoystickGraphics::ThumbCenterX() const {
  return m_thumbHCenter == -1 ? GetThumbSize().width / 2 : m_thumbHCenter;
}

int CImageJoystickGraphics::ThumbCenterY() const {
  return m_thumbVCenter == -1 ? GetThumbSize().height / 2 : m_thumbVCenter;
}

// Measured on the normal look whatever look is shown, so a look change does not shift the thumb's
// origin.
C2DSize CImageJoystickGraphics::GetThumbSize() const {
  return m_thumbImages.GetImageSize(PushableWidget::kPushableNormal);
}

int CImageJoystickGraphics::CurrentImage() const {
  const int state = m_state.GetValue();
  return state >= 0 && state < m_thumbImages.GetCount() ? state : -1;
}

C2DPoint CImageJoystickGraphics::GetThumbOrigin() const {
  const C2DSize size = GetSize();
  const float px = m_x.GetPosition();
  const float py = m_y.GetPosition();
  // Adding 0.5 before the cut to int rounds to the nearest pixel. With width 120, margin 10, a
  // thumb 20 wide and position 0.5, int(50.5) + 10 - 10 = 50, which puts the thumb's centre at 60.
  const int left = int(float(size.width - 2 * m_hMargin) * px + 0.5f) + m_hMargin - ThumbCenterX();
  // Screen y grows downward, hence 1 - position: 0.25 with height 120, margin 10 and a thumb 20
  // high gives int(75.5) + 10 - 10 = 75.
  const int top = int(float(size.height - 2 * m_vMargin) * (1.0f - py) + 0.5f) + m_vMargin - ThumbCenterY();
  return C2DPoint(left, top);
}

void CImageJoystickGraphics::OnThumbMoved() {
  const C2DPoint origin = GetThumbOrigin();
  const C2DSize thumb = GetThumbSize();
  // Must come before m_lastThumbX and m_lastThumbY take the new place, or the old image could stay
  // on screen.
  Invalidate(C2DRectangle(m_lastThumbX, m_lastThumbY, thumb.width, thumb.height));
  Invalidate(C2DRectangle(origin.x, origin.y, thumb.width, thumb.height));
  m_lastThumbX = origin.x;
  m_lastThumbY = origin.y;
}

void CImageJoystickGraphics::Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  const int image = CurrentImage();
  if (image < 0)
    return;
  const C2DPoint origin = GetThumbOrigin();
  const C2DSize thumb = m_thumbImages.GetImageSize(image);
  C2DRectangle part(origin.x, origin.y, thumb.width, thumb.height);
  if (region)
    part = part.Intersect(region->GetBoundingBox());
  if (part.width <= 0 || part.height <= 0)
    return;
  m_thumbImages.Draw(image, surface, C2DRectangle(part.x - origin.x, part.y - origin.y, part.width, part.height),
                     C2DPoint(part.x, part.y));
}

bool CImageJoystickGraphics::HitTest(const C2DPoint& point) {
  const int image = CurrentImage();
  return image >= 0 && m_thumbImages.HitTest(image, point, GetThumbOrigin());
}

void CImageJoystickGraphics::SetHMargin(int margin) {
  margin = std::max(margin, 0);
  if (margin == m_hMargin)
    return;
  m_hMargin = margin;
  // Raised after the new margin is stored, since the widget's UpdatePixelRanges reads it back.
  m_marginsChanged.Notify();
  Invalidate();
}

void CImageJoystickGraphics::SetVMargin(int margin) {
  margin = std::max(margin, 0);
  if (margin == m_vMargin)
    return;
  m_vMargin = margin;
  m_marginsChanged.Notify();
  Invalidate();
}

void CImageJoystickGraphics::SetThumbImage(int state, const Graphics::ISharedImage* image, bool alpha,
                                           const Graphics::ISharedBitmap* mask) {
  if (alpha)
    m_thumbImages.SetAlphaImage(state, image, mask);
  else
    m_thumbImages.SetNormalImage(state, image, mask);
  // Covers the replaced image, whose size is no longer known; OnThumbMoved then records the place
  // that the new image gives.
  Invalidate();
  OnThumbMoved();
}

// ---- CGUIImageParamJoystick ----

CGUIImageParamJoystick::CGUIImageParamJoystick(Objects::ICaptureParam* x, Objects::ICaptureParam* y,
                                               Objects::ICaptureParam* z)
    : CThreeAxisControls(x, y, z),
      m_pushState(*this),
      m_graphics(m_pushState, m_controlX, m_controlY),
      m_mouseControl(&GetMouseForwarderMember(), *this, m_controlX, m_controlY, m_controlZ, &m_pushState),
      m_keyboardControl(&GetKeyboardForwarderMember(), *this, m_controlX, m_controlY, m_controlZ) {
  m_graphics.GetSizeChangedEventProvider().AddListener(m_rangeCommand);
  m_graphics.GetMarginsChangedEventProvider().AddListener(m_rangeCommand);
  ConnectGraphicsEvents();
  SetAutoFocus(true);
  if (!z) {
    m_mouseControl.DisableEditDialog();
    m_keyboardControl.DisableEditDialog();
  }
  // The events report only later changes, so the first ranges are set here.
  UpdatePixelRanges();
}

CGUIImageParamJoystick::~CGUIImageParamJoystick() {
  DisconnectGraphicsEvents();
  m_graphics.GetMarginsChangedEventProvider().RemoveListener(&m_rangeCommand);
  m_graphics.GetSizeChangedEventProvider().RemoveListener(&m_rangeCommand);
}

void CGUIImageParamJoystick::UpdatePixelRanges() {
  const C2DSize size = m_graphics.GetSize();
  const float w = float(size.width - 2 * m_graphics.GetHMargin());
  const float h = float(size.height - 2 * m_graphics.GetVMargin());
  m_mouseControl.SetPixelRangeX(w);
  m_mouseControl.SetPixelRangeY(h);
  m_keyboardControl.SetStepsPerRangeX(w);
  m_keyboardControl.SetStepsPerRangeY(h);
}

} // namespace Orrin::DataModel::GUIWidgets
