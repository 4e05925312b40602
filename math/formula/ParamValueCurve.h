#pragma once
// Response curves: the codes by which links, viewers and MIDI mappings choose
// how a parameter's value is shaped, and the pair of shared library functions
// (the curve and its inverse) that each code stands for.

#include "math/Function.h"

namespace Orrin::DataModel::Objects {

// The response-curve codes; skins write them as "log3", "log2", "log1",
// "square_root", "log", "exp", "square", "exp1", "exp2" and "exp3", and any
// other word as Linear. Log0 and Exp0 name no curve.
enum class EParamValueCurve : int {
  Log3 = 0,
  Log2 = 1,
  Log1 = 2,
  Log0 = 3,
  SquareRoot = 4,
  Log = 5,
  Linear = 6,
  Exp = 7,
  Square = 8,
  Exp0 = 9,
  Exp1 = 10,
  Exp2 = 11,
  Exp3 = 12,
};

} // namespace Orrin::DataModel::Objects

// Stores the curve of the code and its inverse: shared instances of the
// function library, which the caller never deletes. A code that names no curve
// gives the identity twice.
void GetParamValueCurveFunctions(Orrin::DataModel::Objects::EParamValueCurve code,
                                 const Orrin::Math::IFunction*& curve,
                                 const Orrin::Math::IFunction*& inverse);
