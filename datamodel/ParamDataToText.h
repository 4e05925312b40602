#pragma once
// A value-to-text converter whose template can also show the fields of a
// parameter description.

#include "datamodel/ParamInfo.h"
#include "datamodel/ParamValueToText.h"

namespace Orrin::DataModel::Objects {

// Beside "{value}" the template may hold "{unit}", "{min}", "{max}",
// "{default}", "{comment}", "{name}" and "{text_value}" (the text that the
// description's own converter makes of the value), all read from the
// converter's own description. Its owner fills that description (Copy of the
// description of the parameter being shown) before converting.
class CParamDataToText : public CParamValueToText {
public:
  // Value format "%.1f", content "{text_value} {unit}", an empty continuous
  // description.
  CParamDataToText();
  // The settings of other and an empty continuous description.
  explicit CParamDataToText(const CParamValueToText& other);

  CParamInfo& GetInfo() { return m_info; }
  const CParamInfo& GetInfo() const { return m_info; }

  // The settings are copied; the clone's description is empty until its owner
  // fills it.
  IParamValueToText* Clone() const override;

protected:
  bool AppendPlaceholder(const char* placeholder, int length, float value,
                         Core::CCharString& text) const override;

private:
  CParamInfo m_info;
};

} // namespace Orrin::DataModel::Objects
