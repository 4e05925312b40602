/*
 * Creates math classes by id and checks that the objects evaluate, save, load and clone as
 * expected. The two long tests expand into one ExpectRegistered call per class, which registers
 * the math classes, creates the object under both keys, compares its value with a known one and
 * sends it through SaveAndLoad and Clone. The remaining tests cover a single factory pair,
 * repeated registration and the stored form of a function member. The process registry is shared
 * state that is filled once through RegisterMath, so the tests need no particular order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "StoredForms.h"
#include "math/Constants.h"
#include "math/LUTFunctions.h"

using namespace Orrin::Math;
using Orrin::Runtime::CreateObject;
using Orrin::Runtime::GetFactoryRegistry;
using Orrin::Runtime::TObjectFactory;
using Orrin::Serialization::CMemDataObject;
using Orrin::Serialization::IReadDataStream;
using OrrinTest::CReadWith;
using OrrinTest::SaveAndLoad;

namespace {

namespace FL = Orrin::Math::FunctionsLibrary;

// Evaluates a function of any shape at (2, 4), as far as it takes arguments.
float Evaluate(const IFunction& f) { return f.GetValue(2.0f); }
// Unequal arguments let swapped operands show for operations that are not symmetric: 2 - 4 is not
// 4 - 2.
float Evaluate(const IBinaryFunction& f) { return f.GetValue(2.0f, 4.0f); }
float Evaluate(const IConstant& f) { return f.GetValue(); }

// NaN is unequal to itself, so EXPECT_EQ alone would fail for a function whose expected value is
// NaN. Other values must match exactly, without a tolerance.
void ExpectSameValue(float expected, float actual) {
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual));
  else
    EXPECT_EQ(expected, actual);
}

// Swaps the case of the hex digits a to f and leaves the rest alone, so "4aB-" becomes "4Ab-". An
// id without such letters would come back unchanged, and the lookup that ExpectRegistered wants to
// fail would then succeed.
std::string FlipCase(const char* id) {
  std::string flipped(id);
  for (char& c : flipped) {
    if (c >= 'a' && c <= 'f')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'F')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return flipped;
}

// C resolves through the registry under both of its keys, and only there;
// what it makes evaluates to `expected` at (2, 4), and survives save, load and
// clone with that value.
template <class C, class I>
void ExpectRegistered(float expected) {
  SCOPED_TRACE(C::TypeId);
  OrrinTest::RegisterMath();
  auto& registry = GetFactoryRegistry();

  // The cast has to name the type that belongs to the key used, here the class itself, because
  // static_cast checks nothing at run time.
  const std::unique_ptr<C> itself(static_cast<C*>(registry.Create(C::TypeId)));
  ASSERT_NE(nullptr, itself);
  ExpectSameValue(expected, Evaluate(static_cast<const I&>(*itself)));

  const std::unique_ptr<I> made(CreateObject<I>(C::TypeId));
  ASSERT_NE(nullptr, made);
  EXPECT_STREQ(C::TypeId, made->GetTypeId());
  ExpectSameValue(expected, Evaluate(*made));

  // Creation under a foreign interface must give null, since a caller would cast the result to the
  // wrong type. The ids are compared as text, not as pointers.
  for (const char* other : {IFunction::TypeId, IBinaryFunction::TypeId, IConstant::TypeId}) {
    if (std::string(other) != I::TypeId) {
      EXPECT_EQ(nullptr, registry.Create(C::TypeId, other));
    }
  }
  // Ids are matched with regard to case.
  EXPECT_EQ(nullptr, registry.Create(FlipCase(C::TypeId).c_str(), I::TypeId));

  const std::unique_ptr<I> loaded = SaveAndLoad<I>(*made);
  ASSERT_NE(nullptr, loaded);
  EXPECT_STREQ(C::TypeId, loaded->GetTypeId());
  const std::unique_ptr<I> clone(loaded->Clone());
  ASSERT_NE(nullptr, clone);
  // Both pointers own what they hold, so a Clone that returned the same object would also be
  // deleted twice.
  EXPECT_NE(loaded.get(), clone.get());
  ExpectSameValue(expected, Evaluate(*loaded));
  ExpectSameValue(expected, Evaluate(*clone));
}

// The fold runs the checks one function after another, with the expected value taken from the
// plain function at 2, the argument Evaluate passes. A fatal failure leaves only that one
// ExpectRegistered call, so the later functions are still checked.
template <FUnary... F>
void ExpectUnaryRegistered() {
  (ExpectRegistered<TFunction<F>, IFunction>(F(2.0f)), ...);
}
// The arguments 2 and 4 must stay the same as those in Evaluate for a binary function.
template <FBinary... F>
void ExpectBinaryRegistered() {
  (ExpectRegistered<TBinaryFunction<F>, IBinaryFunction>(F(2.0f, 4.0f)), ...);
}

TEST(MathFactories, EveryLibraryClassResolvesUnderBothKeys) {
  using namespace FL;
  ExpectUnaryRegistered<&Identity, &Negate, &Square, &SquareRoot, &Exp, &Log, &NormExp, &NormLog, &NormExp1,
                        &NormLog1, &NormExp2, &NormLog2, &NormExp3, &NormLog3, &TodB, &FromdB, &Not, &Cos,
                        &Sin, &Tan, &Cosh, &Sinh, &Tanh, &Floor, &Ceil, &Round, &Abs>();
  ExpectBinaryRegistered<&Average, &Max, &Min, &Sum, &Difference, &Product, &Power, &Division, &Module,
                         &Distance, &Equality, &NotEqual, &LowerThan, &LowerThanEqual, &GreaterThan,
                         &GreaterThanEqual, &And, &Or, &X, &Y>();
}

TEST(MathFactories, EveryOtherClassResolvesUnderBothKeysWithItsDefaults) {
  ExpectRegistered<CNearestLUTFunction, IFunction>(0);
  ExpectRegistered<CLinearLUTFunction, IFunction>(0);
  ExpectRegistered<CSplineLUTFunction, IFunction>(0);
  ExpectRegistered<CCircularLUTFunction, IFunction>(0);
  ExpectRegistered<CDeprecatedCircularLUTFunction, IFunction>(0);
  ExpectRegistered<CFunctionsSum, IFunction>(0);
  ExpectRegistered<CFunctionsDifference, IFunction>(0);
  ExpectRegistered<CFunctionsProduct, IFunction>(0);
  ExpectRegistered<CFunctionsDivision, IFunction>(0);
  // From here some defaults are not 0: the expected 2 is the argument itself.
  ExpectRegistered<CFunctionsComposition, IFunction>(2);
  ExpectRegistered<CFunctionsCombination, IFunction>(2);
  // The expected 3 is the mean of the arguments 2 and 4.
  ExpectRegistered<CBinaryFunctionsCombination, IBinaryFunction>(3);
  ExpectRegistered<CBinaryFunctionComposition, IBinaryFunction>(3);
  ExpectRegistered<CConstant, IConstant>(0);
  ExpectRegistered<CConstantFunction, IFunction>(0);
  ExpectRegistered<CConstantBinaryFunction, IBinaryFunction>(0);
  ExpectRegistered<CFunctionProxy, IFunction>(2);
  ExpectRegistered<CBinaryFunctionProxy, IBinaryFunction>(3);
  ExpectRegistered<CConstantComposition, IConstant>(0);
  ExpectRegistered<CConstantsCombination, IConstant>(0);
}

TEST(MathFactories, TheFactoryOfAPairMakesOnlyThatPair) {
  using CIdentity = TFunction<&FL::Identity>;
  auto& itself = TObjectFactory<CIdentity, CIdentity>::GetInstance();
  auto& asFunction = TObjectFactory<CIdentity, IFunction>::GetInstance();

  const std::unique_ptr<CIdentity> made(static_cast<CIdentity*>(itself.Create(CIdentity::TypeId)));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(7.0f, made->GetValue(7));
  // Asked by class id alone, the factory of the interface pair refuses; that key belongs to the
  // pair of the class with itself.
  EXPECT_EQ(nullptr, asFunction.Create(CIdentity::TypeId));

  const std::unique_ptr<IFunction> function(
      static_cast<IFunction*>(asFunction.Create(CIdentity::TypeId, IFunction::TypeId)));
  ASSERT_NE(nullptr, function);
  EXPECT_EQ(7.0f, function->GetValue(7));
  EXPECT_EQ(nullptr, asFunction.Create(CIdentity::TypeId, IBinaryFunction::TypeId));
}

TEST(MathFactories, RegisteringTwiceKeepsTheFirstFactories) {
  OrrinTest::RegisterMath();
  // RegisterMath runs its registration only once, so the repeat has to be this direct call.
  RegisterMathClasses(GetFactoryRegistry());
  const std::unique_ptr<IFunction> made(CreateObject<IFunction>(CFunctionProxy::TypeId));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(5.0f, made->GetValue(5));
}

TEST(MathFactories, ALibraryFunctionIsSavedWithAnEmptyContent) {
  CMemDataObject data;
  OrrinTest::Save<IFunction>(data, &TFunction<&FL::Tanh>::GetInstance());
  // These starting values are wrong on purpose: if a reader below is not called, the expectations
  // on them fail.
  bool isNull = true;
  int contentCount = -1;
  std::string type;
  CReadWith readMember([&](const IReadDataStream& member) {
    // The string read is an array the caller must delete. Starting from null keeps the delete[]
    // harmless when nothing was read.
    char* text = nullptr;
    member.ReadBool("isNull", isNull);
    if (member.ReadString("type", text))
      type = text;
    delete[] text;
    CReadWith readContent([&](const IReadDataStream& content) {
      // A cast to a reference throws when the stream is of another class, so the test fails
      // instead of counting something else.
      contentCount = dynamic_cast<const CMemDataObject&>(content).GetCount();
      return true;
    });
    return member.ReadObject("content", readContent);
  });
  ASSERT_TRUE(data.ReadObject("f", readMember));
  EXPECT_FALSE(isNull);
  EXPECT_EQ(TFunction<&FL::Tanh>::TypeId, type);
  EXPECT_EQ(0, contentCount);
}

TEST(MathFactories, ANullMemberReadsBackAsNoFunction) {
  CMemDataObject data;
  OrrinTest::Save<IFunction>(data, nullptr);
  EXPECT_EQ(nullptr, OrrinTest::Load<IFunction>(data));
  // Load also returns null when reading fails, so this shows that the null member was really
  // written.
  EXPECT_TRUE(data.HasValue("f"));
}

} // namespace
