/*
 * Looks up graph positions by turning axis positions into arguments, evaluating the source's
 * current function and turning the result back into a position.
 */
#include "widgets/controls/FunctionViewers.h"

namespace Orrin::DataModel::Controls {

void CCurveViewer::SetVertical(bool vertical) {
  if (vertical == m_vertical)
    return;
  m_vertical = vertical;
  OnAxesChanged();
}

float CCurveViewer::GetYPosition(float xPosition, bool clamp) const {
  const float x = GetConfig(0).PositionToValue(xPosition);
  // The clamp flag reaches only this last conversion; the argument is not clamped by it.
  return GetConfig(1).ValueToPosition(GetSource().GetValue().GetValue(x), clamp);
}

float CSurfaceViewer::GetValuePosition(float xPosition, float yPosition, bool clamp) const {
  const float x = GetConfig(0).PositionToValue(xPosition);
  const float y = GetConfig(1).PositionToValue(yPosition);
  return GetConfig(2).ValueToPosition(GetSource().GetValue().GetValue(x, y), clamp);
}

} // namespace Orrin::DataModel::Controls
