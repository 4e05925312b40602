/*
 * Maps attribute texts to a parameter type code or a response curve by comparing them with fixed
 * names, falling back to a default instead of reporting an error.
 */
#include "SkinEngine/ParamAttributes.h"

#include <cstring>

#include "datamodel/ParamInfo.h"

namespace Orrin::SkinEngine {

using DataModel::Objects::EParamValueCurve;

int ParseParamType(const char* text) {
  if (!text)
    return DataModel::Objects::kParamTypeContinuous;
  if (std::strcmp(text, "boolean") == 0)
    return DataModel::Objects::kParamTypeBoolean;
  // An enumeration shares the integer code, so a caller cannot tell the two apart from the result.
  if (std::strcmp(text, "integer") == 0 || std::strcmp(text, "enumeration") == 0)
    return DataModel::Objects::kParamTypeInteger;
  return DataModel::Objects::kParamTypeContinuous;
}

EParamValueCurve ParseResponseCurve(const char* text) {
  // Names are compared whole, so "exp" does not catch "exp1" and the order of the rows does not
  // matter. A further curve name needs just a row here.
  static constexpr struct {
    const char* name;
    EParamValueCurve curve;
  } kCurves[] = {
      {"exp", EParamValueCurve::Exp},       {"log", EParamValueCurve::Log},
      {"exp1", EParamValueCurve::Exp1},     {"log1", EParamValueCurve::Log1},
      {"exp2", EParamValueCurve::Exp2},     {"log2", EParamValueCurve::Log2},
      {"exp3", EParamValueCurve::Exp3},     {"log3", EParamValueCurve::Log3},
      {"square", EParamValueCurve::Square}, {"square_root", EParamValueCurve::SquareRoot},
  };
  if (text) {
    for (const auto& entry : kCurves) {
      if (std::strcmp(text, entry.name) == 0)
        return entry.curve;
    }
  }
  return EParamValueCurve::Linear;
}

} // namespace Orrin::SkinEngine
