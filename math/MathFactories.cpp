/*
 * Turns the function library and the other math classes into registry entries. Lists of function
 * pointers become one class each through RegisterUnary and RegisterBinary, while the remaining
 * classes are named one by one. Both ways end in RegisterClass, which makes two entries per class,
 * and the only state touched is the registry passed in.
 */
#include "math/MathFactories.h"

#include "math/Constants.h"
#include "math/LUTFunctions.h"

namespace Orrin::Math {

namespace {

// The class under its own id and under its interface's.
template <class C, class I>
void RegisterClass(Runtime::CObjectsFactory& registry) {
  Runtime::RegisterFactory<C, C>(registry);
  Runtime::RegisterFactory<C, I>(registry);
}

// Each function is a template argument, so each one gives a TFunction type of its own. The fold
// over the comma operator registers them from left to right.
template <FUnary... F>
void RegisterUnary(Runtime::CObjectsFactory& registry) {
  (RegisterClass<TFunction<F>, IFunction>(registry), ...);
}

template <FBinary... F>
void RegisterBinary(Runtime::CObjectsFactory& registry) {
  (RegisterClass<TBinaryFunction<F>, IBinaryFunction>(registry), ...);
}

} // namespace

void RegisterMathClasses(Runtime::CObjectsFactory& registry) {
  using namespace FunctionsLibrary;
  // The list is written by hand: a function added to the library gets no entry until it is named
  // here. These 27 functions make 54 entries.
  RegisterUnary<&Identity, &Negate, &Square, &SquareRoot, &Exp, &Log, &NormExp, &NormLog, &NormExp1,
                &NormLog1, &NormExp2, &NormLog2, &NormExp3, &NormLog3, &TodB, &FromdB, &Not, &Cos, &Sin, &Tan,
                &Cosh, &Sinh, &Tanh, &Floor, &Ceil, &Round, &Abs>(registry);
  RegisterBinary<&Average, &Max, &Min, &Sum, &Difference, &Product, &Power, &Division, &Module, &Distance,
                 &Equality, &NotEqual, &LowerThan, &LowerThanEqual, &GreaterThan, &GreaterThanEqual, &And,
                 &Or, &X, &Y>(registry);

  RegisterClass<CNearestLUTFunction, IFunction>(registry);
  RegisterClass<CLinearLUTFunction, IFunction>(registry);
  RegisterClass<CSplineLUTFunction, IFunction>(registry);
  RegisterClass<CCircularLUTFunction, IFunction>(registry);
  RegisterClass<CDeprecatedCircularLUTFunction, IFunction>(registry);

  RegisterClass<CFunctionsSum, IFunction>(registry);
  RegisterClass<CFunctionsDifference, IFunction>(registry);
  RegisterClass<CFunctionsProduct, IFunction>(registry);
  RegisterClass<CFunctionsDivision, IFunction>(registry);
  RegisterClass<CFunctionsComposition, IFunction>(registry);
  RegisterClass<CFunctionsCombination, IFunction>(registry);
  RegisterClass<CBinaryFunctionsCombination, IBinaryFunction>(registry);
  RegisterClass<CBinaryFunctionComposition, IBinaryFunction>(registry);

  // The interface differs within this group: CConstant goes under IConstant, but
  // CConstantFunction, which is evaluated as a function, under IFunction.
  RegisterClass<CConstant, IConstant>(registry);
  RegisterClass<CConstantFunction, IFunction>(registry);
  RegisterClass<CConstantBinaryFunction, IBinaryFunction>(registry);
  RegisterClass<CFunctionProxy, IFunction>(registry);
  RegisterClass<CBinaryFunctionProxy, IBinaryFunction>(registry);
  RegisterClass<CConstantComposition, IConstant>(registry);
  RegisterClass<CConstantsCombination, IConstant>(registry);
}

} // namespace Orrin::Math
