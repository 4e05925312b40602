/*
 * Checks classes that yield constants and proxies that forward to a replaceable function: their
 * values, ownership, saving, loading and cloning. Data usually runs through an in-memory data
 * object, written by Serialize or by hand, and is read back by DeSerialize, whose result and
 * effect on the target are both compared. Ownership follows the flag given to SetFunction: true
 * hands the object to the proxy, false only lends it. Each test starts from the fixture's
 * RegisterMath call.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "StoredForms.h"
#include "math/Constants.h"

using namespace Orrin::Math;
using Orrin::Serialization::CMemDataObject;
using Orrin::Serialization::CTypeSerializer;
using Orrin::Serialization::IWriteDataStream;
using OrrinTest::CWriteWith;
using OrrinTest::SaveAndLoad;

namespace {

namespace FL = Orrin::Math::FunctionsLibrary;

// A curve that counts its deletions, to see that a shared copy dies once.
class CCountedIdentity : public TFunction<&FL::Identity> {
public:
  ~CCountedIdentity() override { ++deleted; }
  // Returns the same class, since a plain TFunction copy would not count its deletion.
  IFunction* Clone() const override { return new CCountedIdentity(); }
  // Static, so it outlives each test and has to be reset before counting.
  static inline int deleted = 0;
};

class Constants : public ::testing::Test {
protected:
  // GoogleTest calls this before every test, so RegisterMath must tolerate being run repeatedly in
  // one process.
  void SetUp() override { OrrinTest::RegisterMath(); }
};

TEST_F(Constants, ReturnTheirValueWhateverTheArguments) {
  const CConstant constant(2.5f);
  const CConstantFunction function(3);
  const CConstantBinaryFunction surface(-1);
  EXPECT_EQ(2.5f, constant.GetValue());
  EXPECT_EQ(3.0f, function.GetValue(-7));
  // NaN would spread through any arithmetic, so a result of 3 shows that the argument is not used.
  EXPECT_EQ(3.0f, function.GetValue(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(3.0f, function.GetStoredValue());
  EXPECT_EQ(-1.0f, surface.GetValue(4, 5));
  EXPECT_EQ(0.0f, CConstant().GetValue());
}

TEST_F(Constants, AMissingValueKeepsTheCurrentOneAndFails) {
  CConstantFunction function(3);
  CMemDataObject empty;
  EXPECT_FALSE(function.DeSerialize(empty));
  EXPECT_EQ(3.0f, function.GetValue(0));

  CMemDataObject data;
  ASSERT_TRUE(CConstantFunction(8).Serialize(data));
  EXPECT_TRUE(function.DeSerialize(data));
  EXPECT_EQ(8.0f, function.GetValue(0));
}

TEST_F(Constants, ProxiesForwardToTheirFunction) {
  CFunctionProxy proxy;
  EXPECT_EQ(4.0f, proxy.GetValue(4));
  // Compares addresses: an empty proxy refers to the shared identity itself, not to a copy.
  EXPECT_EQ(&SharedIdentity(), proxy.GetFunction());
  // The default binary function averages its arguments: (2 + 4) / 2 = 3.
  EXPECT_EQ(3.0f, CBinaryFunctionProxy().GetValue(2, 4));

  proxy.SetFunction(new CConstantFunction(9), true);
  EXPECT_EQ(9.0f, proxy.GetValue(4));
}

TEST_F(Constants, OneCopySharedByThreeProxiesIsDeletedOnceByTheFirst) {
  CCountedIdentity::deleted = 0;
  {
    CFunctionProxy first, second, third;
    const IFunction* copy = CCountedIdentity().Clone();
    // The temporary that was cloned has already died at the end of the previous statement, which
    // gives 1; the heap copy still lives.
    EXPECT_EQ(1, CCountedIdentity::deleted);
    first.SetFunction(copy, true);
    second.SetFunction(copy, false);
    third.SetFunction(copy, false);
    EXPECT_EQ(5.0f, third.GetValue(5));
    // Dropping a lent pointer deletes nothing, so the count stays at 1.
    second.SetFunction(&SharedIdentity(), false);
    EXPECT_EQ(1, CCountedIdentity::deleted);
    // Replacing the function in its owner deletes the copy. From here third holds a dangling
    // pointer and may only be reassigned, not evaluated.
    first.SetFunction(&SharedIdentity(), false);
    EXPECT_EQ(2, CCountedIdentity::deleted);
    third.SetFunction(&SharedIdentity(), false);
  }
  EXPECT_EQ(2, CCountedIdentity::deleted);
}

TEST_F(Constants, AProxyLoadedWithAnUnknownClassHoldsTheIdentityAndFails) {
  CMemDataObject data;
  // Writes by hand the stored form of a non-null object whose type id matches no class.
  data.WriteObject("value", CWriteWith([](IWriteDataStream& stream) {
                     stream.WriteBool("isNull", false);
                     stream.WriteString("type", "{00000000-0000-0000-0000-000000000000}");
                     return stream.WriteObject("content", CWriteWith([](IWriteDataStream&) { return true; }));
                   }));
  CFunctionProxy proxy;
  // A constant 1 makes the outcome visible: after the failed load the proxy returns its argument
  // 6, so the old function was replaced, not kept.
  proxy.SetFunction(new CConstantFunction(1), true);
  EXPECT_FALSE(proxy.DeSerialize(data));
  EXPECT_EQ(&SharedIdentity(), proxy.GetFunction());
  EXPECT_EQ(6.0f, proxy.GetValue(6));

  CMemDataObject nullValue;
  CTypeSerializer::Write(nullValue, "value", nullptr);
  CBinaryFunctionProxy binary;
  EXPECT_FALSE(binary.DeSerialize(nullValue));
  EXPECT_EQ(&SharedAverage(), binary.GetFunction());
}

TEST_F(Constants, ConstantCompositionsApplyTheCurveToTheConstant) {
  EXPECT_EQ(0.0f, CConstantComposition().GetValue());
  // 20 * log10(0.1) = -20; the tolerance absorbs float rounding.
  const CConstantComposition decibels(TFunction<&FL::TodB>::GetInstance().Clone(), new CConstant(0.1f));
  EXPECT_NEAR(-20.0f, decibels.GetValue(), 1e-5f);

  CMemDataObject data;
  ASSERT_TRUE(decibels.Serialize(data));
  // Only the constant is removed, so the curve still loads although the load as a whole reports
  // false.
  data.RemoveValue("constFunction");
  CConstantComposition loaded;
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(-INFINITY, loaded.GetValue()); // TodB of the fallback constant 0
}

TEST_F(Constants, ConstantsCombinationsJoinTwoConstants) {
  const CConstantsCombination power(new CConstant(2), new CConstant(4),
                                    TBinaryFunction<&FL::Power>::GetInstance().Clone(), true);
  EXPECT_EQ(16.0f, power.GetValue());

  auto fresh = std::make_unique<CConstantsCombination>();
  EXPECT_EQ(0.0f, fresh->GetValue());
  std::unique_ptr<IConstant> clone(fresh->Clone());
  // The source goes first, so a clone that still pointed into it would read freed memory.
  fresh.reset();
  EXPECT_EQ(0.0f, clone->GetValue());
}

TEST_F(Constants, ClonesAreIndependentOfTheirSource) {
  CConstant constant(1);
  std::unique_ptr<IConstant> constantClone(constant.Clone());
  constant.SetValue(2);
  EXPECT_EQ(1.0f, constantClone->GetValue());

  CConstantBinaryFunction surface(1);
  std::unique_ptr<IBinaryFunction> surfaceClone(surface.Clone());
  surface.SetValue(2);
  EXPECT_EQ(1.0f, surfaceClone->GetValue(0, 0));

  CFunctionProxy proxy;
  CConstantFunction held(5);
  // Lent, because held lives on the stack and must not be deleted by the proxy.
  proxy.SetFunction(&held, false);
  std::unique_ptr<IFunction> proxyClone(proxy.Clone());
  held.SetValue(6);
  // Also detaches held, which is destroyed before proxy as it was declared later. The clone still
  // returns 5, so it follows neither held nor the proxy.
  proxy.SetFunction(&SharedIdentity(), false);
  EXPECT_EQ(5.0f, proxyClone->GetValue(0));
}

TEST_F(Constants, EveryKindSavesLoadsAndClonesToEqualObjects) {
  const CConstant constant(1.25f);
  const CConstantComposition composition(TFunction<&FL::Square>::GetInstance().Clone(), new CConstant(3));
  const CConstantsCombination combination(new CConstant(2), composition.Clone(),
                                          TBinaryFunction<&FL::Difference>::GetInstance().Clone(), true);
  for (const IConstant* c : std::initializer_list<const IConstant*>{&constant, &composition, &combination}) {
    SCOPED_TRACE(c->GetTypeId());
    const std::unique_ptr<IConstant> loaded = SaveAndLoad<IConstant>(*c);
    ASSERT_NE(nullptr, loaded);
    const std::unique_ptr<IConstant> clone(loaded->Clone());
    EXPECT_EQ(c->GetValue(), loaded->GetValue());
    EXPECT_EQ(c->GetValue(), clone->GetValue());
  }
  // Square of 3 is 9 and 2 - 9 = -7; swapped operands would give 7.
  EXPECT_EQ(-7.0f, combination.GetValue());

  CFunctionProxy proxy;
  proxy.SetFunction(new CConstantFunction(4), true);
  const std::unique_ptr<IFunction> loadedProxy = SaveAndLoad<IFunction>(proxy);
  ASSERT_NE(nullptr, loadedProxy);
  EXPECT_EQ(4.0f, loadedProxy->GetValue(1));

  CBinaryFunctionProxy binaryProxy;
  binaryProxy.SetFunction(new CConstantBinaryFunction(-3), true);
  const std::unique_ptr<IBinaryFunction> loadedBinaryProxy = SaveAndLoad<IBinaryFunction>(binaryProxy);
  ASSERT_NE(nullptr, loadedBinaryProxy);
  EXPECT_EQ(-3.0f, loadedBinaryProxy->GetValue(1, 2));
}

} // namespace
