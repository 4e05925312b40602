#include "math/formula/ParamValueCurve.h"

#include "math/LibraryFunctions.h"

using Orrin::DataModel::Objects::EParamValueCurve;
using namespace Orrin::Math;

namespace {
template <FUnary F>
const IFunction& Shared() {
  return TFunction<F>::GetInstance();
}
} // namespace

void GetParamValueCurveFunctions(EParamValueCurve code, const IFunction*& curve, const IFunction*& inverse) {
  const auto set = [&](const IFunction& forward, const IFunction& backward) {
    curve = &forward;
    inverse = &backward;
  };
  switch (code) {
  case EParamValueCurve::Log3:
    return set(Shared<&FL::NormLog3>(), Shared<&FL::NormExp3>());
  case EParamValueCurve::Log2:
    return set(Shared<&FL::NormLog2>(), Shared<&FL::NormExp2>());
  case EParamValueCurve::Log1:
    return set(Shared<&FL::NormLog1>(), Shared<&FL::NormExp1>());
  case EParamValueCurve::SquareRoot:
    return set(Shared<&FL::SquareRoot>(), Shared<&FL::Square>());
  case EParamValueCurve::Log:
    return set(Shared<&FL::NormLog>(), Shared<&FL::NormExp>());
  case EParamValueCurve::Exp:
    return set(Shared<&FL::NormExp>(), Shared<&FL::NormLog>());
  case EParamValueCurve::Square:
    return set(Shared<&FL::Square>(), Shared<&FL::SquareRoot>());
  case EParamValueCurve::Exp1:
    return set(Shared<&FL::NormExp1>(), Shared<&FL::NormLog1>());
  case EParamValueCurve::Exp2:
    return set(Shared<&FL::NormExp2>(), Shared<&FL::NormLog2>());
  case EParamValueCurve::Exp3:
    return set(Shared<&FL::NormExp3>(), Shared<&FL::NormLog3>());
  default: // Linear, and the codes that name no curve
    return set(SharedIdentity(), SharedIdentity());
  }
}
