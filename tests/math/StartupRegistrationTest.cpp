/*
 * Checks the start-up registration against a hand-written list of 70 classes. RegisteredClasses
 * pairs each class id with an instantiation of CheckClass, which hides the class and interface
 * types behind a plain function pointer, so that the tests can loop over one vector. A check
 * creates its class under the valid keys and expects null under the other interface ids. The tests
 * that run these checks fill a fresh local registry each; the last test fills the process
 * registry, which CreateObject uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core/DataBuffer.h"
#include "math/Constants.h"
#include "math/LUTFunctions.h"
#include "math/StartupRegistration.h"
#include "math/SweptCurvesFunction.h"
#include "math/SweptValues.h"

using namespace Orrin::Math;
using Orrin::Runtime::CObjectsFactory;
using Orrin::Serialization::CDataBuffer;

namespace {

// CDataBuffer is a class registered only under its own id. Listing it beside the interfaces also
// checks that no math class can be created as a data buffer.
constexpr const char* kInterfaceIds[] = {IFunction::TypeId, IBinaryFunction::TypeId, IConstant::TypeId,
                                         CDataBuffer::TypeId};

// One registered class: C under its own id and, unless C is I, under the id
// of its interface I; under every other interface id it is not creatable.
struct CRegisteredClass {
  const char* classId;
  // Holds CheckClass for one pair of types; the registry must have been filled before it is
  // called.
  void (*check)(CObjectsFactory& registry);
};

template <class C, class I>
void CheckClass(CObjectsFactory& registry) {
  const std::unique_ptr<C> own(static_cast<C*>(registry.Create(C::TypeId, C::TypeId)));
  ASSERT_NE(own, nullptr) << C::TypeId;
  EXPECT_STREQ(own->GetTypeId(), C::TypeId);
  // Leaving out the second id must work like passing the class id twice.
  const std::unique_ptr<C> alone(static_cast<C*>(registry.Create(C::TypeId)));
  EXPECT_NE(alone, nullptr) << C::TypeId;
  // When C is I, as for CDataBuffer, the requests above have already covered its only key.
  if constexpr (!std::is_same_v<C, I>) {
    const std::unique_ptr<I> through(static_cast<I*>(registry.Create(C::TypeId, I::TypeId)));
    ASSERT_NE(through, nullptr) << C::TypeId;
    EXPECT_STREQ(through->GetTypeId(), C::TypeId);
  }
  for (const char* interfaceId : kInterfaceIds) {
    // Ids are compared as text, since equal ids need not share an address. A math class is thus
    // tried under the two other math interfaces and as a CDataBuffer, and CDataBuffer under the
    // three math interfaces.
    if (std::strcmp(interfaceId, I::TypeId) != 0 && std::strcmp(interfaceId, C::TypeId) != 0) {
      EXPECT_EQ(registry.Create(C::TypeId, interfaceId), nullptr) << C::TypeId << " as " << interfaceId;
    }
  }
}

template <class C, class I>
CRegisteredClass Class() {
  return {C::TypeId, &CheckClass<C, I>};
}
// Each function address makes a class of its own with its own id, so the function is passed as a
// template argument and not as a value.
template <FUnary F>
CRegisteredClass Unary() {
  return Class<TFunction<F>, IFunction>();
}
template <FBinary F>
CRegisteredClass Binary() {
  return Class<TBinaryFunction<F>, IBinaryFunction>();
}

// The creatable classes of the core and math libraries, in the order of
// their start-up registration.
std::vector<CRegisteredClass> RegisteredClasses() {
  using namespace FunctionsLibrary;
  // The list holds 27 unary and 20 binary library functions and 23 other classes. A class added
  // here also needs the count in the next test raised; the checks themselves do not depend on the
  // order.
  return {
      Unary<&Identity>(),
      Unary<&Negate>(),
      Unary<&Square>(),
      Unary<&SquareRoot>(),
      Unary<&Exp>(),
      Unary<&Log>(),
      Unary<&NormExp>(),
      Unary<&NormLog>(),
      Unary<&NormExp1>(),
      Unary<&NormLog1>(),
      Unary<&NormExp2>(),
      Unary<&NormLog2>(),
      Unary<&NormExp3>(),
      Unary<&NormLog3>(),
      Unary<&TodB>(),
      Unary<&FromdB>(),
      Unary<&Not>(),
      Unary<&Cos>(),
      Unary<&Sin>(),
      Unary<&Tan>(),
      Unary<&Cosh>(),
      Unary<&Sinh>(),
      Unary<&Tanh>(),
      Unary<&Floor>(),
      Unary<&Ceil>(),
      Unary<&Round>(),
      Unary<&Abs>(),
      Class<CFunctionsCombination, IFunction>(),
      Binary<&Average>(),
      Binary<&Max>(),
      Binary<&Min>(),
      Binary<&Sum>(),
      Binary<&Difference>(),
      Binary<&Product>(),
      Binary<&Power>(),
      Binary<&Division>(),
      Binary<&Module>(),
      Binary<&Distance>(),
      Binary<&Equality>(),
      Binary<&NotEqual>(),
      Binary<&LowerThan>(),
      Binary<&LowerThanEqual>(),
      Binary<&GreaterThan>(),
      Binary<&GreaterThanEqual>(),
      Binary<&And>(),
      Binary<&Or>(),
      Binary<&X>(),
      Binary<&Y>(),
      Class<CNearestLUTFunction, IFunction>(),
      Class<CLinearLUTFunction, IFunction>(),
      Class<CSplineLUTFunction, IFunction>(),
      Class<CCircularLUTFunction, IFunction>(),
      Class<CDeprecatedCircularLUTFunction, IFunction>(),
      Class<CFunctionsComposition, IFunction>(),
      Class<CFunctionsProduct, IFunction>(),
      Class<CConstantFunction, IFunction>(),
      Class<CFunctionsDifference, IFunction>(),
      Class<CFunctionsSum, IFunction>(),
      Class<CDataBuffer, CDataBuffer>(),
      Class<CFunctionsDivision, IFunction>(),
      Class<CBinaryFunctionComposition, IBinaryFunction>(),
      Class<CConstant, IConstant>(),
      Class<CBinaryFunctionProxy, IBinaryFunction>(),
      Class<CFunctionProxy, IFunction>(),
      Class<CBinaryFunctionsCombination, IBinaryFunction>(),
      Class<CConstantsCombination, IConstant>(),
      Class<CConstantBinaryFunction, IBinaryFunction>(),
      Class<CConstantComposition, IConstant>(),
      Class<CSweptValues, IFunction>(),
      Class<CSweptCurvesFunction, IBinaryFunction>(),
  };
}

TEST(StartupRegistration, ListsSeventyDistinctClasses) {
  // A set drops repeats, so a class listed twice, or two classes sharing an id, would bring the
  // size below 70.
  std::set<std::string> ids;
  for (const CRegisteredClass& registered : RegisteredClasses())
    ids.insert(registered.classId);
  EXPECT_EQ(ids.size(), 70u);
}

TEST(StartupRegistration, EveryClassIsCreatableThroughBothKeys) {
  CObjectsFactory registry;
  Orrin::Runtime::RegisterFrameworkClasses(registry);
  for (const CRegisteredClass& registered : RegisteredClasses()) {
    SCOPED_TRACE(registered.classId);
    // A fatal failure returns only from this check, so the loop goes on, and the trace tells which
    // class failed.
    registered.check(registry);
  }
}

TEST(StartupRegistration, RegisteringAgainChangesNothing) {
  CObjectsFactory registry;
  Orrin::Runtime::RegisterFrameworkClasses(registry);
  // The second call meets keys that are already taken. Afterwards the valid keys must still create
  // and the foreign ones must still be refused.
  Orrin::Runtime::RegisterFrameworkClasses(registry);
  for (const CRegisteredClass& registered : RegisteredClasses()) {
    SCOPED_TRACE(registered.classId);
    registered.check(registry);
  }
}

TEST(StartupRegistration, FillsTheProcessRegistry) {
  Orrin::Runtime::RegisterFrameworkClasses(Orrin::Runtime::GetFactoryRegistry());
  // The id is spelled out because the tests above take it from TypeId on both sides and would
  // still pass if that constant changed. Stored data names classes by these ids.
  const std::unique_ptr<IFunction> sine(Orrin::Runtime::CreateObject<IFunction>(
      "{50F1B4E0-13CD-42b1-AD49-4D63F0CF2432}")); // the sine of the function library
  ASSERT_NE(sine, nullptr);
  EXPECT_FLOAT_EQ(sine->GetValue(1.0f), std::sin(1.0f));
  const std::unique_ptr<IFunction> swept(
      Orrin::Runtime::CreateObject<IFunction>("{852FDB81-5DDA-4440-9598-AF98A8CFBC3D}"));
  // The cast of a null pointer is null, so this covers a failed creation as well as an object of
  // the wrong class.
  EXPECT_NE(dynamic_cast<CSweptValues*>(swept.get()), nullptr);
  const std::unique_ptr<IBinaryFunction> sweptCurves(
      Orrin::Runtime::CreateObject<IBinaryFunction>("{D4E5AB2C-72BD-446e-BC18-BA7745DCA94A}"));
  EXPECT_NE(dynamic_cast<CSweptCurvesFunction*>(sweptCurves.get()), nullptr);
  // The id of the swept values again, in lower case: it must not be found.
  EXPECT_EQ(Orrin::Runtime::CreateObject<IFunction>("{852fdb81-5dda-4440-9598-af98a8cfbc3d}"), nullptr);
}

} // namespace
