#include "widgets/controls/ParamViewerConfig.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Numbers.h"
#include "math/LibraryFunctions.h"

namespace Orrin::DataModel::Controls {

using Core::SaturatedInt;
using Objects::IConstParamInfo;

CParamViewerConfig::CParamViewerConfig(IConstParamInfo& info)
    : m_forward(&Math::SharedIdentity()), m_inverse(&Math::SharedIdentity()) {
  SetParamInfo(info);
}

CParamViewerConfig::~CParamViewerConfig() { m_info->GetEventProvider().RemoveListener(&m_infoListener); }

void CParamViewerConfig::SetParamInfo(IConstParamInfo& info) {
  if (m_info)
    m_info->GetEventProvider().RemoveListener(&m_infoListener);
  m_info = &info;
  m_info->GetEventProvider().AddListener(&m_infoListener);
  OnParamInfoChanged();
  m_paramInfoChanged.Notify();
}

int CParamViewerConfig::GetParamPositionsCount() const {
  switch (m_info->GetType()) {
  case Objects::kParamTypeInteger:
    return SaturatedInt(m_info->GetMax() - m_info->GetMin() + 1.0f);
  case Objects::kParamTypeBoolean:
  case Objects::kParamTypeTrigger:
    return 2;
  default: // continuous, and types the data model does not know
    return -1;
  }
}

void CParamViewerConfig::OnParamInfoChanged() {
  const int natural = GetParamPositionsCount();
  int count = m_positionsCount;
  if (count == -1 || (natural != -1 && count > natural))
    count = natural;
  StorePositionsCount(count);

  m_min = m_info->GetMin();
  m_max = m_info->GetMax();
  m_inverseSpan = 0.0f;
  m_inverseLogRatio = 0.0f;
  m_ratio = 1.0f;
  if (m_max - m_min != 0.0f)
    m_inverseSpan = 1.0f / (m_max - m_min);
  if (m_min != 0.0f) {
    m_ratio = m_max / m_min;
    // Limits of different signs give no logarithm; such a scale maps linearly.
    if (m_ratio != 1.0f && m_ratio > 0.0f)
      m_inverseLogRatio = 1.0f / std::log(m_ratio);
  }
  UpdateScale();
  m_changed.Notify();
}

void CParamViewerConfig::UpdateScale() {
  // A zero minimum keeps the logarithmic scale, under which everything maps
  // to the minimum; limits of different signs, or a zero maximum, fall back
  // to the linear scale.
  m_useLog = m_logScale && (m_min == 0.0f || (m_max != 0.0f && (m_min < 0.0f) == (m_max < 0.0f)));
}

float CParamViewerConfig::ValueToNormalized(float value) const {
  if (!m_useLog)
    return LinearNormalized(value);
  if (m_min == 0.0f)
    return 0.0f;
  const float ratio = value / m_min;
  // 0, and values of the other sign than the minimum, have no logarithm:
  // they map to the minimum's end.
  const float normalized = ratio > 0.0f ? std::log(ratio) * m_inverseLogRatio : 0.0f;
  return std::isnan(normalized) ? 0.0f : normalized;
}

float CParamViewerConfig::NormalizedToValue(float normalized) const {
  if (m_useLog)
    return m_min == 0.0f ? 0.0f : std::pow(m_ratio, normalized) * m_min;
  return (m_max - m_min) * normalized + m_min;
}

float CParamViewerConfig::ValueToPosition(float value, bool clamp) const {
  float position = m_inverse->GetValue(ValueToNormalized(value));
  // A curve undefined there (a value far below the range): the minimum's end.
  if (std::isnan(position))
    position = 0.0f;
  if (m_reversed)
    position = 1.0f - position;
  if (m_positionsCount != -1) {
    const int count = GetPositionsCount();
    const int step = SaturatedInt(static_cast<float>(count - 1) * position + 0.5f);
    position = count > 1 ? static_cast<float>(step) / static_cast<float>(count - 1) : static_cast<float>(step);
  }
  return ZoomedPosition(position, clamp);
}

void CParamViewerConfig::ValuesToPositions(std::span<float> values, bool clamp) const {
  // The common mapping (linear, no response curve, continuous) in one plain
  // loop: the same operations as ValueToPosition in the same order, so the
  // same positions, without a call per value.
  if (m_useLog || m_inverse != &Math::SharedIdentity() || m_positionsCount != -1) {
    IParamViewerConfig::ValuesToPositions(values, clamp);
    return;
  }
  for (float& value : values) {
    // Never NaN: the identity keeps it so.
    float position = LinearNormalized(value);
    if (m_reversed)
      position = 1.0f - position;
    value = ZoomedPosition(position, clamp);
  }
}

float CParamViewerConfig::PositionToValue(float position) const {
  float normalized = (m_zoomShift + position) * m_inverseZoom;
  const int count = GetPositionsCount();
  if (count > 1)
    normalized = static_cast<float>(SaturatedInt(static_cast<float>(count - 1) * normalized + 0.5f)) /
                 static_cast<float>(count - 1);
  else if (count == 1)
    normalized = 0.0f;
  if (m_reversed)
    normalized = 1.0f - normalized;
  const float value = NormalizedToValue(m_forward->GetValue(normalized));
  switch (m_info->GetType()) {
  case Objects::kParamTypeContinuous:
    return value;
  case Objects::kParamTypeBoolean:
  case Objects::kParamTypeTrigger: {
    // Half the span, not the midpoint between the limits.
    const float min = m_info->GetMin();
    const float max = m_info->GetMax();
    return value > (max - min) * 0.5f ? max : min;
  }
  default: // rounded half away from zero
    return static_cast<float>(value > 0.0f ? SaturatedInt(value + 0.5f) : SaturatedInt(value - 0.5f));
  }
}

float CParamViewerConfig::GetDefaultPosition(bool clamp) const {
  return ValueToPosition(m_info->GetDefault(), clamp);
}

float CParamViewerConfig::GetMinPosition(bool clamp) const {
  return ValueToPosition(m_reversed ? m_info->GetMax() : m_info->GetMin(), clamp);
}

float CParamViewerConfig::GetMaxPosition(bool clamp) const {
  return ValueToPosition(m_reversed ? m_info->GetMin() : m_info->GetMax(), clamp);
}

void CParamViewerConfig::StorePositionsCount(int count) {
  if (m_info->GetType() != Objects::kParamTypeContinuous) {
    const int natural = GetParamPositionsCount();
    if (count > natural || count < 0)
      count = natural;
  }
  if (count == m_positionsCount)
    return;
  m_positionsCount = count == 0 ? 1 : (count < 0 ? -1 : count);
}

void CParamViewerConfig::SetPositionsCount(int count) {
  const int stored = m_positionsCount;
  StorePositionsCount(count);
  if (m_positionsCount != stored)
    m_changed.Notify();
}

int CParamViewerConfig::GetPositionsCount() const {
  // A continuous mapping stays continuous whatever the zoom.
  if (m_zoomPositions || m_positionsCount < 0)
    return m_positionsCount;
  return SaturatedInt(static_cast<float>(m_positionsCount - 1) * m_zoom + 1.0f);
}

float CParamViewerConfig::GetVisiblePositionsCount() const {
  if (m_positionsCount < 0)
    return -1.0f;
  return static_cast<float>(GetPositionsCount() - 1) * m_inverseZoom + 1.0f;
}

void CParamViewerConfig::ResetPositionsCount() { SetPositionsCount(GetParamPositionsCount()); }

void CParamViewerConfig::SetReverse(bool reverse) {
  if (reverse == m_reversed)
    return;
  m_reversed = reverse;
  m_reversedChanged.Notify();
  m_changed.Notify();
}

void CParamViewerConfig::SetResponseCurveFunctions(const Math::IFunction& forward, const Math::IFunction& inverse) {
  m_forward = &forward;
  m_inverse = &inverse;
  m_changed.Notify();
}

void CParamViewerConfig::SetResponseCurve(Objects::EParamValueCurve code) {
  const Math::IFunction* forward = nullptr;
  const Math::IFunction* inverse = nullptr;
  GetParamValueCurveFunctions(code, forward, inverse);
  SetResponseCurveFunctions(*forward, *inverse);
}

void CParamViewerConfig::SetLogScale(bool logScale) {
  if (logScale == m_logScale)
    return;
  m_logScale = logScale;
  UpdateScale();
  m_changed.Notify();
}

void CParamViewerConfig::SetZoom(float zoom) {
  // Below 1 (or NaN) is 1; an infinite zoom would make every position NaN.
  zoom = zoom >= 1.0f ? std::min(zoom, FLT_MAX) : 1.0f;
  if (zoom == m_zoom)
    return;
  m_zoom = zoom;
  m_zoomShift = (m_zoom - 1.0f) * m_offset;
  m_inverseZoom = 1.0f / m_zoom;
  m_zoomChanged.Notify();
  m_changed.Notify();
}

void CParamViewerConfig::SetOffset(float offset) {
  // A NaN or infinite offset would make every position NaN.
  if (offset == m_offset || !std::isfinite(offset))
    return;
  m_offset = offset;
  m_zoomShift = (m_zoom - 1.0f) * m_offset;
  m_offsetChanged.Notify();
  m_changed.Notify();
}

void CParamViewerConfig::SetZoomPositions(bool zoomPositions) {
  if (zoomPositions == m_zoomPositions)
    return;
  m_zoomPositions = zoomPositions;
  m_changed.Notify();
}

} // namespace Orrin::DataModel::Controls
