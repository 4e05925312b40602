/*
 * Expands the placeholders of a display template from a parameter description that the converter
 * holds itself. Each placeholder is offered to the base class first and then compared with the
 * names known here; false means that neither knew it.
 */
#include "datamodel/ParamDataToText.h"

#include <memory>

namespace Orrin::DataModel::Objects {

CParamDataToText::CParamDataToText() : CParamValueToText("%.1f", "{text_value} {unit}") {}

CParamDataToText::CParamDataToText(const CParamValueToText& other) : CParamValueToText(other) {}

IParamValueToText* CParamDataToText::Clone() const {
  // The cast picks the constructor that takes the settings alone; without it the implicit copy
  // constructor would copy the description too.
  return new CParamDataToText(static_cast<const CParamValueToText&>(*this));
}

bool CParamDataToText::AppendPlaceholder(const char* placeholder, int length, float value,
                                         Core::CCharString& text) const {
  if (CParamValueToText::AppendPlaceholder(placeholder, length, value, text))
    return true;
  if (IsPlaceholder(placeholder, length, "{unit}"))
    text.Append(m_info.GetUnit(), false);
  else if (IsPlaceholder(placeholder, length, "{min}"))
    FormatValue(m_info.GetMin(), text);
  else if (IsPlaceholder(placeholder, length, "{max}"))
    FormatValue(m_info.GetMax(), text);
  else if (IsPlaceholder(placeholder, length, "{default}"))
    FormatValue(m_info.GetDefault(), text);
  else if (IsPlaceholder(placeholder, length, "{comment}"))
    text.Append(m_info.GetComment(), false);
  else if (IsPlaceholder(placeholder, length, "{name}"))
    text.Append(m_info.GetName(), false);
  else if (IsPlaceholder(placeholder, length, "{text_value}")) {
    // Without a converter nothing is appended, yet the placeholder counts as known and the result
    // is true.
    if (const IParamValueToText* converter = m_info.GetValueToText()) {
      char* converted = nullptr;
      converter->ToText(value, converted);
      // Frees the array that ToText handed over.
      const std::unique_ptr<char[]> held(converted);
      text.Append(held.get(), false);
    }
  } else
    return false;
  return true;
}

} // namespace Orrin::DataModel::Objects
