/*
 * Stores new values in the capture objects and tells their listeners. Each write opens a
 * CChangeScope before it stores or notifies, so whatever the listeners do in response still runs
 * inside it.
 */
#include "datamodel/CaptureObjects.h"

#include <cmath>
#include <cstring>

#include "datamodel/LinkLimits.h"

namespace Orrin::DataModel {

void CCaptureText::SetValue(const char* text) {
  const CChangeScope change;
  m_value = text;
  m_valueChanged.Notify();
}

namespace Objects {

void CCaptureParam::SetValue(float value) {
  const CChangeScope change;
  if (!std::isnan(value)) {
    if (m_info.GetMin() > value)
      value = m_info.GetMin();
    if (value > m_info.GetMax())
      value = m_info.GetMax();
    // Compared after clamping: with a range of 0 to 1 and 1 stored, setting 1.5 raises only the
    // set event.
    if (value != m_value) {
      m_value = value;
      m_valueChanged.Notify();
    }
  }
  m_set.Notify();
}

void CCaptureString::SetValue(const char* text) {
  if (std::strcmp(GetValue(), text ? text : "") == 0)
    return;
  const CChangeScope change;
  StoreValue(text);
  m_valueChanged.Notify();
}

void CParamTextEnumValueBuilderString::StoreValue(const char* text) {
  CCaptureString::StoreValue(text);
  // The label of the minimum comes first; a minimum beyond the int range
  // counts as 0.
  const float first = m_target.GetMin() + 0.5f;
  const int offset = first > -2147483648.0f && first < 2147483648.0f ? static_cast<int>(first) : 0;
  // Built from the stored copy, which is never null as text may be.
  m_target.SetValueToText(new CEnumToText(GetValue(), offset), true);
}

} // namespace Objects
} // namespace Orrin::DataModel
