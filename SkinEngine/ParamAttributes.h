#pragma once
// Readers of the attribute texts that name a parameter type or a response
// curve. Both compare the whole text exactly (case-sensitive, no trimming) and
// never fail: any other text, null included, gives the default.

#include "math/formula/ParamValueCurve.h"

namespace Orrin::SkinEngine {

// "boolean" 0, "integer" and "enumeration" 1, anything else 2 (continuous):
// the parameter type codes of the parameter description.
int ParseParamType(const char* text);

// "exp", "log", "exp1", "log1", "exp2", "log2", "exp3", "log3", "square" and
// "square_root" give their curves; anything else gives Linear.
DataModel::Objects::EParamValueCurve ParseResponseCurve(const char* text);

} // namespace Orrin::SkinEngine
