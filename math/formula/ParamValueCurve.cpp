/*
 * Maps a curve code to a pair of shared function objects, a forward curve and its inverse, and
 * stores their addresses through the caller's two pointers. Opposite codes, such as Log2 and Exp2,
 * use the same two functions swapped. Codes without a case get the identity both ways.
 */
#include "math/formula/ParamValueCurve.h"

#include "math/LibraryFunctions.h"

using Orrin::DataModel::Objects::EParamValueCurve;

namespace Math = Orrin::Math;

namespace {
// Returns the common instance without cloning it, so callers borrow the object and must not delete
// it.
template <Math::FUnary F>
const Math::IFunction& Shared() {
  return Math::TFunction<F>::GetInstance();
}
} // namespace

void GetParamValueCurveFunctions(EParamValueCurve code, const Math::IFunction*& curve,
                                 const Math::IFunction*& inverse) {
  // Sets both pointers together, so that no path leaves one of them unassigned.
  const auto set = [&](const Math::IFunction& forward, const Math::IFunction& backward) {
    curve = &forward;
    inverse = &backward;
  };
  switch (code) {
  case EParamValueCurve::Log3:
    return set(Shared<&Math::FL::NormLog3>(), Shared<&Math::FL::NormExp3>());
  case EParamValueCurve::Log2:
    return set(Shared<&Math::FL::NormLog2>(), Shared<&Math::FL::NormExp2>());
  case EParamValueCurve::Log1:
    return set(Shared<&Math::FL::NormLog1>(), Shared<&Math::FL::NormExp1>());
  // The root takes 0.25 to 0.5 and the square takes it back. Negative values do not survive the
  // round trip.
  case EParamValueCurve::SquareRoot:
    return set(Shared<&Math::FL::SquareRoot>(), Shared<&Math::FL::Square>());
  case EParamValueCurve::Log:
    return set(Shared<&Math::FL::NormLog>(), Shared<&Math::FL::NormExp>());
  case EParamValueCurve::Exp:
    return set(Shared<&Math::FL::NormExp>(), Shared<&Math::FL::NormLog>());
  case EParamValueCurve::Square:
    return set(Shared<&Math::FL::Square>(), Shared<&Math::FL::SquareRoot>());
  case EParamValueCurve::Exp1:
    return set(Shared<&Math::FL::NormExp1>(), Shared<&Math::FL::NormLog1>());
  case EParamValueCurve::Exp2:
    return set(Shared<&Math::FL::NormExp2>(), Shared<&Math::FL::NormLog2>());
  case EParamValueCurve::Exp3:
    return set(Shared<&Math::FL::NormExp3>(), Shared<&Math::FL::NormLog3>());
  default: // Linear, and the codes that name no curve
    return set(Math::SharedIdentity(), Math::SharedIdentity());
  }
}
