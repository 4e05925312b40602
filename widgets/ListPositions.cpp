/*
 * Turns values into text by setting each one on a private parameter and reading its text viewer.
 */
#include "widgets/ListPositions.h"

namespace Orrin::DataModel::GUIWidgets {

void CParamValueTexts::SetParamInfo(const Objects::IConstParamInfo& info) { m_valueParam.GetInfo().Copy(info); }

const char* CParamValueTexts::GetText(float value) {
  m_valueParam.SetValue(value);
  return m_textViewer.GetValue();
}

} // namespace Orrin::DataModel::GUIWidgets
