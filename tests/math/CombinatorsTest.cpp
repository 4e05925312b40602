/*
 * Checks functions that are built out of other functions: sums, products and compositions over a
 * list of items, and combinations that join two parts by a binary function. The tests build small
 * trees, evaluate them where the result can be worked out by hand, and clone them or send them
 * through a data object and back. Ownership is followed with a curve that counts its live
 * instances; the first fixture resets that count before a test and expects 0 after it. The second
 * fixture works on sampled tables and checks which combinations can tell the grid of points of
 * their parts, and which binary functions have the shape that this relies on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "StoredForms.h"
#include "math/Combinators.h"
#include "math/Constants.h"
#include "math/LUTFunctions.h"
#include "math/LibraryFunctions.h"

using namespace Orrin::Math;
using Orrin::Serialization::CMemDataObject;
using Orrin::Serialization::CTypeSerializer;
using Orrin::Serialization::IReadDataStream;
using Orrin::Serialization::IWriteDataStream;
using OrrinTest::CReadWith;
using OrrinTest::CWriteWith;
using OrrinTest::SaveAndLoad;

namespace {

namespace FL = Orrin::Math::FunctionsLibrary;

// A curve that counts its live instances, to see who deletes what.
class CCountedLine : public CConstantFunction {
public:
  // The constant's stored value serves as the slope, so SetValue on a live instance changes the
  // line and shows whether a copy shares it.
  explicit CCountedLine(float slope = 1.0f) : CConstantFunction(slope) { ++live; }
  // Copies must be counted as well: the destructor counts them down, so an uncounted clone would
  // leave the total too low and could hide a leak.
  CCountedLine(const CCountedLine& source) : CConstantFunction(source) { ++live; }
  ~CCountedLine() override { --live; }
  float GetValue(float x) const override { return m_value * x; }
  IFunction* Clone() const override { return new CCountedLine(*this); }
  // Shared by all tests of the process, which is why SetUp sets it back to 0.
  static inline int live = 0;
};

class Combinators : public ::testing::Test {
protected:
  void SetUp() override {
    // Loading creates objects from the class ids in the data, so the types have to be registered
    // before a test loads anything.
    OrrinTest::RegisterMath();
    // A leak in one test would otherwise make the following ones fail too.
    CCountedLine::live = 0;
  }
  // Runs after the test body has returned and its locals are destroyed, so whatever is still
  // counted here was leaked, and a negative count means a double delete.
  void TearDown() override { EXPECT_EQ(0, CCountedLine::live); }
};

TEST_F(Combinators, OperationsFoldTheirItemsLeftToRight) {
  const CConstantFunction two(2), four(4), five(5);
  const auto& x = SharedIdentity();

  // The argument is the number of slots, which start as null. Ownership is off unless asked for,
  // so the items may be locals and shared objects.
  CFunctionsProduct product(2);
  product.SetItem(0, &two);
  product.SetItem(1, &x);
  EXPECT_EQ(6.0f, product.GetValue(3));
  // With its first item null the product is 0 and not the 3 of the remaining item.
  product.SetItem(0, nullptr);
  EXPECT_EQ(0.0f, product.GetValue(3));

  // Slot 0 stays null and adds nothing: 2 + 3 = 5.
  CFunctionsSum sum(3);
  sum.SetItem(1, &two);
  sum.SetItem(2, &x);
  EXPECT_EQ(5.0f, sum.GetValue(3));

  // The order shows in the result: (5 - 2) - 3 = 0, while folding from the right would give 5 - (2
  // - 3) = 6.
  CFunctionsDifference difference(3);
  difference.SetItem(0, &five);
  difference.SetItem(1, &two);
  difference.SetItem(2, &x);
  EXPECT_EQ(0.0f, difference.GetValue(3));

  CFunctionsDivision division(2);
  division.SetItem(0, &four);
  division.SetItem(1, &x);
  EXPECT_EQ(2.0f, division.GetValue(2));
  // 4 / 0 follows float arithmetic and gives infinity; no special value is put in its place.
  EXPECT_TRUE(std::isinf(division.GetValue(0)));

  // Without items the value is 0, for the product as well, where one might expect the neutral 1.
  EXPECT_EQ(0.0f, CFunctionsSum().GetValue(7));
  EXPECT_EQ(0.0f, CFunctionsProduct().GetValue(7));
}

TEST_F(Combinators, CompositionsApplyTheirItemsInOrder) {
  // A composition without items hands its argument through unchanged.
  EXPECT_EQ(7.0f, CFunctionsComposition().GetValue(7));

  // This sum owns its items, so it may be given a clone and a new constant; the composition below
  // owns none of its own.
  CFunctionsSum plusOne(2, true);
  plusOne.SetItem(0, SharedIdentity().Clone());
  plusOne.SetItem(1, new CConstantFunction(1));
  CFunctionsComposition composition(3);
  composition.SetItem(0, &plusOne);
  composition.SetItem(2, new CCountedLine(2)); // not owned: deleted below
  // Slot 1 is null and passes the value on: 3 becomes 3 + 1 = 4, then 2 * 4 = 8. In the reverse
  // order the result would be 2 * 3 + 1 = 7.
  EXPECT_EQ(8.0f, composition.GetValue(3));
  // After the delete the slot holds a dangling pointer until the next line clears it, so nothing
  // may evaluate the composition in between.
  delete composition.GetItem(2);
  composition.SetItem(2, nullptr);
  EXPECT_EQ(4.0f, composition.GetValue(3));
}

TEST_F(Combinators, OwningAggregatesDeleteRemovedItemsAndOthersDoNot) {
  // These three live on the stack, so an aggregate that deleted one of them would be an error;
  // they are the base of 3 in the counts below.
  CCountedLine kept[3];
  {
    CFunctionsSum notOwning(3);
    for (int i = 0; i < 3; ++i)
      notOwning.SetItem(i, &kept[i]);
    // Shrinking drops two items without deleting them. The end of the block then destroys the
    // aggregate, and the 6 expected further down shows that this deletes nothing either.
    notOwning.SetCount(1);
    EXPECT_EQ(3, CCountedLine::live);
  }
  CFunctionsSum owning(3, true);
  for (int i = 0; i < 3; ++i)
    owning.SetItem(i, new CCountedLine());
  EXPECT_EQ(6, CCountedLine::live);
  // Shrinking an owning sum from 3 to 1 deletes the two items cut off: 6 - 2 = 4.
  owning.SetCount(1);
  EXPECT_EQ(4, CCountedLine::live);
  // One instance is created and the one it replaces is deleted, so the count stays at 4.
  owning.SetItem(0, new CCountedLine());
  EXPECT_EQ(4, CCountedLine::live);
  // Were this stored, the owning sum would later delete an element of a stack array.
  owning.SetItem(5, &kept[0]); // past the end: ignored
  EXPECT_EQ(1, owning.GetCount());
  owning.Clear();
  EXPECT_EQ(3, CCountedLine::live);
}

TEST_F(Combinators, CopiesOfAggregatesOwnIndependentItems) {
  CCountedLine line(2);
  CFunctionsSum source(2);
  // Slot 1 is left null on purpose, to see that copying keeps the gap.
  source.SetItem(0, &line);

  const CFunctionsSum copy(source);
  CFunctionsSum assigned(1, true);
  // Gives the target an owned item, which the assignment has to delete; TearDown would count it
  // otherwise.
  assigned.SetItem(0, new CCountedLine(9));
  assigned = source;
  // Changes the original after both copies were made: they still give 2 * 1 = 2, so they hold
  // clones. They own those clones although the source owns nothing.
  line.SetValue(10);
  EXPECT_EQ(2.0f, copy.GetValue(1));
  EXPECT_EQ(2.0f, assigned.GetValue(1));
  EXPECT_EQ(nullptr, copy.GetItem(1));
  EXPECT_TRUE(copy.OwnsItems());

  std::unique_ptr<CFunctionsSum> clone(source.Clone());
  // This clone was taken after the change, so it has the slope 10.
  EXPECT_EQ(10.0f, clone->GetValue(1));
}

TEST_F(Combinators, AnOperationWithANullItemSavesAndLoadsIt) {
  CFunctionsSum sum(2);
  const CConstantFunction three(3);
  sum.SetItem(0, &three);

  CMemDataObject data;
  ASSERT_TRUE(sum.Serialize(data));
  int count = 0;
  bool isNull = false;
  // CReadWith wraps a lambda as an object that ReadObject can fill. The two nest like the stored
  // form: "functions" holds the count and the items, and an item starts with its null flag.
  CReadWith readItem([&](const IReadDataStream& item) { return item.ReadBool("isNull", isNull); });
  CReadWith readList([&](const IReadDataStream& list) {
    return list.ReadInt("itemCount", count) && list.ReadObject("item1", readItem);
  });
  ASSERT_TRUE(data.ReadObject("functions", readList));
  EXPECT_EQ(2, count);
  EXPECT_TRUE(isNull);

  CFunctionsSum loaded;
  ASSERT_TRUE(loaded.DeSerialize(data));
  EXPECT_EQ(2, loaded.GetCount());
  EXPECT_NE(nullptr, loaded.GetItem(0));
  EXPECT_EQ(nullptr, loaded.GetItem(1));
  EXPECT_EQ(3.0f, loaded.GetValue(1));
  // The loaded items were created by the load, so the aggregate has to own them, though the saved
  // one did not.
  EXPECT_TRUE(loaded.OwnsItems());
}

TEST_F(Combinators, AnAggregateThatFailsToLoadIsLeftEmpty) {
  const CConstantFunction one(1);
  CFunctionsSum source(3);
  source.SetItem(0, &one);
  source.SetItem(1, &one);
  source.SetItem(2, &one);
  CMemDataObject data;
  ASSERT_TRUE(source.Serialize(data));
  // Spoil the last item: a class id nobody registered.
  data.WriteObject("functions", CWriteWith([](IWriteDataStream& stream) {
                     const CConstantFunction item(1);
                     // Each write stands before "&& result", so it is carried out even when an
                     // earlier one failed.
                     bool result = stream.WriteInt("itemCount", 3);
                     result = CTypeSerializer::Write(stream, "item0", &item) && result;
                     result = CTypeSerializer::Write(stream, "item1", &item) && result;
                     return stream.WriteObject("item2", CWriteWith([](IWriteDataStream& member) {
                                                 // The item must claim not to be null, or the load
                                                 // would never get as far as its type.
                                                 member.WriteBool("isNull", false);
                                                 return member.WriteString(
                                                     "type", "{72E2E475-5248-41CB-BBE2-9E1F1E4BAF30}");
                                               })) &&
                            result;
                   }));

  // Starts with an owned item, so the failing load must also delete what was there before;
  // TearDown checks that.
  CFunctionsSum loaded(1, true);
  loaded.SetItem(0, new CCountedLine());
  EXPECT_FALSE(loaded.DeSerialize(data));
  // The first two items are valid, yet they are not kept: a failed load leaves no part of the list
  // behind.
  EXPECT_EQ(0, loaded.GetCount());
  EXPECT_EQ(0.0f, loaded.GetValue(1));
}

TEST_F(Combinators, ANegativeStoredItemCountFailsToLoad) {
  CMemDataObject data;
  // The negative count stands alone without items; it has to be refused as a count, and the sum
  // stays empty.
  data.WriteObject("functions",
                   CWriteWith([](IWriteDataStream& stream) { return stream.WriteInt("itemCount", -4); }));
  CFunctionsSum loaded;
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(0, loaded.GetCount());
}

TEST_F(Combinators, CombinationsJoinTheirPartsWithTheBinaryFunction) {
  const CFunctionsCombination fresh;
  // A fresh combination averages two identities: (5 + 5) / 2 = 5.
  EXPECT_EQ(5.0f, fresh.GetValue(5));

  const CConstantFunction two(2);
  CFunctionsCombination power(&two, &SharedIdentity(), &TBinaryFunction<&FL::Power>::GetInstance(), false);
  // The first part is the left argument: 2 to the power of 3 is 8, while swapped parts would give
  // 9.
  EXPECT_EQ(8.0f, power.GetValue(3));

  const CBinaryFunctionsCombination binary;
  // The surface form averages by default too: (2 + 4) / 2 = 3.
  EXPECT_EQ(3.0f, binary.GetValue(2, 4));
}

TEST_F(Combinators, ACombinationMissingItsCombineFunctionAveragesAndReportsFalse) {
  CMemDataObject data;
  const CConstantFunction two(2), six(6);
  // Writes the two parts under the names a combination reads, and leaves out the third.
  CTypeSerializer::Write(data, "func1", &two);
  CTypeSerializer::Write(data, "func2", &six);
  CFunctionsCombination loaded;
  // Unlike an aggregate, a combination stays usable after a failed load: it keeps the parts it
  // could read and joins them with the default average, (2 + 6) / 2 = 4.
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(4.0f, loaded.GetValue(0));
}

TEST_F(Combinators, ANullPartIsAFailedReadReplacedByTheDefault) {
  CMemDataObject data;
  const CConstantFunction two(2);
  // Stores an explicit null, which differs from a missing entry but is treated the same: the load
  // reports false and the default identity stands in.
  CTypeSerializer::Write(data, "func1", nullptr);
  CTypeSerializer::Write(data, "func2", &two);
  CTypeSerializer::Write(data, "combineFunction", &TBinaryFunction<&FL::Sum>::GetInstance());
  CFunctionsCombination loaded;
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(5.0f, loaded.GetValue(3)); // Identity + 2
}

TEST_F(Combinators, BinaryCompositionsApplyTheCurveToTheSurface) {
  const CBinaryFunctionComposition fresh;
  EXPECT_EQ(3.0f, fresh.GetValue(2, 4));

  CBinaryFunctionComposition squaredSum(false, &TFunction<&FL::Square>::GetInstance(),
                                        &TBinaryFunction<&FL::Sum>::GetInstance());
  // The surface comes first and the curve is applied to its result: (2 + 3) squared is 25, where
  // squaring before adding would give 13.
  EXPECT_EQ(25.0f, squaredSum.GetValue(2, 3));

  CMemDataObject data;
  ASSERT_TRUE(squaredSum.Serialize(data));
  // Overwrites just the curve in the saved data with a null; the stored surface is still the sum.
  data.WriteObject("function",
                   CWriteWith([](IWriteDataStream& stream) { return stream.WriteBool("isNull", true); }));
  CBinaryFunctionComposition loaded;
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(5.0f, loaded.GetValue(2, 3)); // Identity of the sum
  // The default is the shared identity itself, by address, and not a clone of it.
  EXPECT_EQ(&SharedIdentity(), loaded.GetFunction());
}

TEST_F(Combinators, ClonesOfCombinationsOwnIndependentParts) {
  CCountedLine line(3);
  // The same curve serves as both parts. Cloning copies it once per part, so the live count goes
  // from 1 to 3.
  CFunctionsCombination combination(&line, &line, &SharedAverage(), false);
  std::unique_ptr<IFunction> clone(combination.Clone());
  EXPECT_EQ(3, CCountedLine::live);
  line.SetValue(1);
  // The clone keeps the slope 3 it was made with: (6 + 6) / 2 = 6.
  EXPECT_EQ(6.0f, clone->GetValue(2));
  clone.reset();
  EXPECT_EQ(1, CCountedLine::live);
}

TEST_F(Combinators, SetFunctionsReleasesOwnedPartsAndOwnsNone) {
  CFunctionsCombination combination(new CCountedLine(), new CCountedLine(), SharedAverage().Clone(), true);
  EXPECT_EQ(2, CCountedLine::live);
  // Declared after the combination, so it is destroyed first; the combination's destructor must
  // then leave its parts alone.
  CCountedLine line(4);
  // Deletes both owned curves and ends ownership. If the flag stayed on, the combination would
  // delete a stack object, and twice, since both parts are the same line.
  combination.SetFunctions(&line, &line, &SharedAverage());
  EXPECT_EQ(1, CCountedLine::live);
  EXPECT_EQ(8.0f, combination.GetValue(2));
}

TEST_F(Combinators, EveryKindSavesLoadsAndClonesToEqualIndependentObjects) {
  // The trees below take clones of this sum, because each owns its parts and two owners would
  // delete the same object twice.
  CFunctionsSum sum(2, true);
  sum.SetItem(0, new CConstantFunction(1.5f));
  sum.SetItem(1, TFunction<&FL::Square>::GetInstance().Clone());
  CFunctionsComposition composition(2, true);
  composition.SetItem(0, sum.Clone());
  composition.SetItem(1, TFunction<&FL::Negate>::GetInstance().Clone());
  const CFunctionsCombination combination(new CConstantFunction(2), sum.Clone(),
                                          TBinaryFunction<&FL::Product>::GetInstance().Clone(), true);
  // The three curves are 1.5 + x * x, its negation, and twice it, so a lost or swapped part shows
  // in the values.
  const IFunction* curves[] = {&sum, &composition, &combination};
  for (const IFunction* curve : curves) {
    SCOPED_TRACE(curve->GetTypeId());
    const std::unique_ptr<IFunction> loaded = SaveAndLoad<IFunction>(*curve);
    ASSERT_NE(nullptr, loaded);
    // Cloned from the loaded object and not from the original, so one comparison covers saving,
    // loading and cloning in a row.
    const std::unique_ptr<IFunction> clone(loaded->Clone());
    for (float x : {-2.0f, 0.0f, 0.5f, 3.0f}) {
      // Compared exactly: a loaded tree does the same float operations in the same order, so a
      // difference would mean that a stored value has changed.
      EXPECT_EQ(curve->GetValue(x), loaded->GetValue(x));
      EXPECT_EQ(curve->GetValue(x), clone->GetValue(x));
    }
  }

  CBinaryFunctionsCombination surfaces(TBinaryFunction<&FL::X>::GetInstance().Clone(),
                                       TBinaryFunction<&FL::Y>::GetInstance().Clone(),
                                       TBinaryFunction<&FL::Difference>::GetInstance().Clone(), true);
  const CBinaryFunctionComposition composed(true, TFunction<&FL::Abs>::GetInstance().Clone(),
                                            surfaces.Clone());
  const IBinaryFunction* binaries[] = {&surfaces, &composed};
  for (const IBinaryFunction* surface : binaries) {
    SCOPED_TRACE(surface->GetTypeId());
    const std::unique_ptr<IBinaryFunction> loaded = SaveAndLoad<IBinaryFunction>(*surface);
    ASSERT_NE(nullptr, loaded);
    const std::unique_ptr<IBinaryFunction> clone(loaded->Clone());
    EXPECT_EQ(surface->GetValue(1, 4), loaded->GetValue(1, 4));
    EXPECT_EQ(surface->GetValue(1, 4), clone->GetValue(1, 4));
  }
  // X - Y at (1, 4) is -3, and its absolute value is 3.
  EXPECT_EQ(3.0f, composed.GetValue(1, 4));
}

// A function's node count: every object of its tree of parts counts once; a
// null item counts for nothing; a proxy and a composition of a constant are
// objects with parts too; a clone counts the same.
TEST_F(Combinators, NodeCountsCountEveryObjectOfTheTree) {
  // Makes a new object per call, as the parents own their items and delete them.
  const auto leaf = [] { return TFunction<&FL::Square>::GetInstance().Clone(); };
  // Slot 1 stays null, so the sum counts 3: itself, the leaf and the constant.
  CFunctionsSum sum(3, true);
  sum.SetItem(0, leaf());
  sum.SetItem(2, new CConstantFunction(1));
  CFunctionsComposition composition(2, true);
  composition.SetItem(0, sum.Clone());
  composition.SetItem(1, leaf());
  const CFunctionsCombination combination(leaf(), composition.Clone(),
                                          TBinaryFunction<&FL::Product>::GetInstance().Clone(), true);
  CFunctionProxy proxy;
  proxy.SetFunction(combination.Clone(), true);
  const CBinaryFunctionComposition onSurface(true, composition.Clone(),
                                             TBinaryFunction<&FL::X>::GetInstance().Clone());
  const CConstantComposition ofConstant(sum.Clone(), new CConstant(2));
  const std::unique_ptr<IFunction> clone(proxy.Clone());
  struct Case {
    const char* what;
    long long count, expected;
  };
  // The counts add up from the inside: the composition is 1 + 3 + 1 = 5, the combination 1 + 1 + 5
  // + 1 = 8 with its joining function counted, the proxy 1 + 8 = 9, the surface composition 1 + 5
  // + 1 = 7, and the constant composition 1 + 3 + 1 = 5.
  for (const Case& c : {Case{"leaf", SharedIdentity().GetNodeCount(), 1},
                        Case{"empty sum", CFunctionsSum().GetNodeCount(), 1}, Case{"sum", sum.GetNodeCount(), 3},
                        Case{"composition", composition.GetNodeCount(), 5},
                        Case{"combination", combination.GetNodeCount(), 8}, Case{"proxy", proxy.GetNodeCount(), 9},
                        Case{"clone of the proxy", clone->GetNodeCount(), 9},
                        Case{"surface composition", onSurface.GetNodeCount(), 7},
                        Case{"constant composition", ofConstant.GetNodeCount(), 5}}) {
    EXPECT_EQ(c.expected, c.count) << c.what;
  }
}

// A table of count samples over [min, max].
CSplineLUTFunction SampledOver(float min, float max, int count) {
  CSplineLUTFunction function;
  function.GetTable().SetMin(min);
  function.GetTable().SetMax(max);
  function.GetTable().SetCount(count);
  return function;
}

// Parts of combinations: two tables with one grid of points, one with a
// finer grid, and a level without points.
class PointGrid : public ::testing::Test {
protected:
  // Both ends are samples, so 101 of them over 0 to 100 lie 1 apart, and 201 lie 0.5 apart.
  const CSplineLUTFunction left = SampledOver(0, 100, 101), right = SampledOver(0, 100, 101),
                           finer = SampledOver(0, 100, 201);
  const CConstantFunction level{-20.0f};
};

// Where a combination holds points: the grid its two parts share, the one
// part's that has points, none when their grids differ or neither has one;
// a grid's points in an interval are the ones inside it, held to the grid.
TEST_F(PointGrid, ACombinationTellsTheGridOfItsPartsAndAGridItsPointsInAnInterval) {
  // The third case has its points in the second part, so a grid must be found on either side.
  const struct {
    const IFunction *first, *second;
    bool has;
    int count;
  } cases[] = {
      {&left, &right, true, 101}, {&left, &level, true, 101}, {&level, &finer, true, 201},
      {&left, &finer, false, 0},  {&level, &level, false, 0},
  };
  for (const auto& c : cases) {
    const CFunctionsCombination combination(c.first, c.second, &SharedAverage(), false);
    SArgumentGrid grid;
    // Stops the test on a mismatch, since the grid is filled in only when the call returns true.
    ASSERT_EQ(c.has, combination.GetPointGrid(grid));
    if (c.has) {
      EXPECT_EQ(c.count, grid.count);
      EXPECT_EQ(0.0f, grid.first);
    }
  }

  const SArgumentGrid grid{0.0f, 1.0f, 101};
  int first = -1, last = -1;
  // The points of this grid equal their indices. The start rounds up, from 2.5 to 3, and an end
  // that falls on a point includes it, so 5 stays.
  EXPECT_TRUE(grid.Within(2.5f, 5.0f, first, last));
  EXPECT_EQ(3, first);
  EXPECT_EQ(5, last);
  // Both ends are held to 0 and 100. The upper one is far beyond what an int can hold, so it has
  // to be limited before it is converted to an index.
  EXPECT_TRUE(grid.Within(-50.0f, 1e30f, first, last));
  EXPECT_EQ(0, first);
  EXPECT_EQ(100, last);
  // Lies between the points 2 and 3 and so contains none.
  EXPECT_FALSE(grid.Within(2.2f, 2.8f, first, last));
  EXPECT_FALSE(grid.Within(101.5f, 200.0f, first, last));
  // A reversed interval and one with a NaN end hold no points either.
  EXPECT_FALSE(grid.Within(5.0f, 2.0f, first, last));
  EXPECT_FALSE(grid.Within(std::nanf(""), 2.0f, first, last));
  // A step of 0 gives no way to turn an argument into an index. The extra parentheses keep the
  // macro from splitting its argument at the commas inside the braces.
  EXPECT_FALSE((SArgumentGrid{0.0f, 0.0f, 101}.Within(0.0f, 1.0f, first, last)));
}

// The binary primitives said to rise with each argument never fall when one
// argument grows, over arguments of both signs and magnitudes (levels in dB
// among them); each of the others falls somewhere.
TEST_F(PointGrid, ThePrimitivesThatRiseWithEachArgumentAreThoseThatNeverFall) {
  const TBinaryFunction<&FL::Module> module;
  const TBinaryFunction<&FL::Distance> distance;
  const struct {
    const char* name;
    const IBinaryFunction& function;
  } primitives[] = {
      {"Average", TBinaryFunction<&FL::Average>::GetInstance()},
      {"Max", TBinaryFunction<&FL::Max>::GetInstance()},
      {"Min", TBinaryFunction<&FL::Min>::GetInstance()},
      {"Sum", TBinaryFunction<&FL::Sum>::GetInstance()},
      {"Difference", TBinaryFunction<&FL::Difference>::GetInstance()},
      {"Product", TBinaryFunction<&FL::Product>::GetInstance()},
      {"Power", TBinaryFunction<&FL::Power>::GetInstance()},
      {"Division", TBinaryFunction<&FL::Division>::GetInstance()},
      {"Module", module},
      {"Distance", distance},
      {"Equality", TBinaryFunction<&FL::Equality>::GetInstance()},
      {"NotEqual", TBinaryFunction<&FL::NotEqual>::GetInstance()},
      {"LowerThan", TBinaryFunction<&FL::LowerThan>::GetInstance()},
      {"LowerThanEqual", TBinaryFunction<&FL::LowerThanEqual>::GetInstance()},
      {"GreaterThan", TBinaryFunction<&FL::GreaterThan>::GetInstance()},
      {"GreaterThanEqual", TBinaryFunction<&FL::GreaterThanEqual>::GetInstance()},
      {"And", TBinaryFunction<&FL::And>::GetInstance()},
      {"Or", TBinaryFunction<&FL::Or>::GetInstance()},
      {"X", TBinaryFunction<&FL::X>::GetInstance()},
      {"Y", TBinaryFunction<&FL::Y>::GetInstance()},
  };
  // Both signs are needed: with positive arguments alone a product would seem to rise, but -1
  // times 0 is 0 and -1 times 1 is less.
  const float arguments[] = {-1e30f, -120.0f, -60.0f, -3.0f, -1.0f, -0.5f,
                             0.0f,   0.5f,    1.0f,   2.0f,  7.0f,  1e30f};
  for (const auto& primitive : primitives) {
    bool falls = false;
    for (const float low : arguments)
      for (const float high : arguments)
        for (const float other : arguments) {
          if (!(low < high))
            continue;
          // Tries the growing argument on either side with the other held fixed. A comparison with
          // NaN is false, so an undefined value does not count as a fall.
          const IBinaryFunction& f = primitive.function;
          if (f.GetValue(high, other) < f.GetValue(low, other) ||
              f.GetValue(other, high) < f.GetValue(other, low))
            falls = true;
        }
    // Holds in both directions: a function that falls must not claim to rise, and one that never
    // falls here must say so.
    EXPECT_EQ(!falls, primitive.function.RisesWithEachArgument()) << primitive.name;
  }
  // What is not a primitive is not known to rise.
  EXPECT_FALSE(CBinaryFunctionsCombination().RisesWithEachArgument());
}

// The binary primitives said to be linear-fractional never turn along a
// straight line of arguments that keep their signs (so that a ratio's divisor
// never passes 0 there): the join of two curves straight between shared
// points then has its extremes at the points. The others are not.
TEST_F(PointGrid, TheLinearFractionalPrimitivesNeverTurnAlongALine) {
  const struct {
    const char* name;
    const IBinaryFunction& function;
    bool linearFractional;
  } primitives[] = {
      {"Average", TBinaryFunction<&FL::Average>::GetInstance(), true},
      {"Sum", TBinaryFunction<&FL::Sum>::GetInstance(), true},
      {"Difference", TBinaryFunction<&FL::Difference>::GetInstance(), true},
      {"Division", TBinaryFunction<&FL::Division>::GetInstance(), true},
      {"X", TBinaryFunction<&FL::X>::GetInstance(), true},
      {"Y", TBinaryFunction<&FL::Y>::GetInstance(), true},
      {"Max", TBinaryFunction<&FL::Max>::GetInstance(), false},
      {"Min", TBinaryFunction<&FL::Min>::GetInstance(), false},
      {"Product", TBinaryFunction<&FL::Product>::GetInstance(), false},
      {"Power", TBinaryFunction<&FL::Power>::GetInstance(), false},
      {"GreaterThan", TBinaryFunction<&FL::GreaterThan>::GetInstance(), false},
  };
  // Ends of lines, in the signs' four quadrants, levels in dB among them.
  const float ends[] = {-120.0f, -60.0f, -3.0f, -0.25f, 0.25f, 1.0f, 7.0f, 40.0f};
  for (const auto& primitive : primitives) {
    const IBinaryFunction& f = primitive.function;
    EXPECT_EQ(primitive.linearFractional, f.IsLinearFractional()) << primitive.name;
    // A line is walked only for the functions that claim the property; two of the others are shown
    // to turn at the end of the test.
    if (!primitive.linearFractional)
      continue;
    int turns = 0;
    for (const float x0 : ends)
      for (const float x1 : ends)
        for (const float y0 : ends)
          for (const float y1 : ends) {
            // Skips lines on which an argument changes its sign, because a divisor would pass 0
            // there and the ratio would jump.
            if ((x0 < 0) != (x1 < 0) || (y0 < 0) != (y1 < 0))
              continue;
            constexpr int kSteps = 64;
            const auto at = [&](int k) {
              const float t = float(k) / kSteps;
              return f.GetValue(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
            };
            const float first = at(0), last = at(kSteps);
            // When both ends are equal the direction is -1, and a rise along the way counts as a
            // turn; a function that never turns would have to be constant there.
            const float direction = last > first ? 1.0f : -1.0f;
            float previous = first;
            for (int k = 1; k <= kSteps; ++k) {
              // The tolerance grows with the value and is at least 1e-5: a ratio of 120 / 0.25 =
              // 480 is allowed 0.0048.
              const float value = at(k);
              // Against the way from end to end by more than rounding.
              if ((value - previous) * direction < -1e-5f * std::max(1.0f, std::fabs(value)))
                ++turns;
              previous = value;
            }
          }
    EXPECT_EQ(0, turns) << primitive.name;
  }
  // Along the line from (0, 1) to (1, 0) the larger of two turns at its
  // corner, and a product (a parabola) at its top.
  for (const IBinaryFunction* f :
       {&TBinaryFunction<&FL::Max>::GetInstance(), &TBinaryFunction<&FL::Product>::GetInstance()}) {
    // Equal ends with a different middle prove a turn: the maximum goes 1, 0.5, 1 and the product
    // 0, 0.25, 0.
    const float middle = f->GetValue(0.5f, 0.5f), end = f->GetValue(0.0f, 1.0f);
    EXPECT_EQ(end, f->GetValue(1.0f, 0.0f));
    EXPECT_NE(middle, end);
  }
}

// A combination holds its parts' points when it rises with each of them (a
// mean, a maximum, a sum: a peak of a part is a peak of it), so that a graph
// draws the greatest of them in a pixel; or when it is linear-fractional (a
// difference or a ratio of two, which may fall where a part rises: a part's
// peak may be its dip), so that a graph draws their whole range; such a part
// makes a combination that rises with it fall with a part too. A product, a
// power, a comparison, a ratio of three (a divisor that is a product), or a
// join by a surface of unknown shape holds none and is sampled. A formula's
// surface parameter (a proxy) joins as the surface it holds. The deprecated
// circular table, which reads its samples shifted, holds none.
TEST_F(PointGrid, ACombinationHoldsItsPartsPointsWhenItRisesWithThemOrIsLinearFractional) {
  const auto combination = [&](const IBinaryFunction& join) {
    // Nothing is owned, so the tables, the joins and the nested difference must outlive the
    // combinations; they are declared before the cases and therefore destroyed after them.
    return std::make_unique<CFunctionsCombination>(&left, &right, &join, false);
  };
  const auto operation = [&](auto made, std::initializer_list<const IFunction*> items) {
    // The argument "made" is used for its type alone. One slot more than there are items leaves
    // room for the null.
    auto op = std::make_unique<decltype(made)>(int(items.size()) + 1, false);
    int index = 0;
    for (const IFunction* item : items) {
      op->SetItem(index, item);
      // Places the items at 0, 2, 3 and so on, with slot 1 null: three items fill slots 0, 2 and 3
      // of four. The gap must not cost an operation its points.
      index += index == 0 ? 2 : 1; // a null item after the first
    }
    return op;
  };
  const CBinaryFunctionsCombination surfaceJoin;
  CBinaryFunctionProxy differenceParameter, meanParameter;
  // The proxies only point to the shared functions and must not delete them.
  differenceParameter.SetFunction(&TBinaryFunction<&FL::Difference>::GetInstance(), false);
  meanParameter.SetFunction(&TBinaryFunction<&FL::Average>::GetInstance(), false);
  const CFunctionsCombination difference(&left, &right, &TBinaryFunction<&FL::Difference>::GetInstance(),
                                         false);
  // Has the same range and count as the other tables, so a differing grid cannot be the reason
  // that it holds no points.
  CDeprecatedCircularLUTFunction circular;
  circular.GetTable().SetMin(0);
  circular.GetTable().SetMax(100);
  circular.GetTable().SetCount(101);
  circular.SetOffsetValue(0.3f);
  // The expected answers: no grid at all, a grid whose last field is false, or one whose last
  // field is true because the function may fall where a part rises.
  enum EHolds { kNone, kPeaks, kFallsWithAPart };
  const struct {
    const char* what;
    std::unique_ptr<IFunction> function;
    EHolds holds;
  } cases[] = {
      {"mean", combination(TBinaryFunction<&FL::Average>::GetInstance()), kPeaks},
      {"maximum", combination(TBinaryFunction<&FL::Max>::GetInstance()), kPeaks},
      {"minimum", combination(TBinaryFunction<&FL::Min>::GetInstance()), kPeaks},
      {"sum", combination(TBinaryFunction<&FL::Sum>::GetInstance()), kPeaks},
      {"difference", combination(TBinaryFunction<&FL::Difference>::GetInstance()), kFallsWithAPart},
      {"ratio", combination(TBinaryFunction<&FL::Division>::GetInstance()), kFallsWithAPart},
      {"product", combination(TBinaryFunction<&FL::Product>::GetInstance()), kNone},
      {"power", combination(TBinaryFunction<&FL::Power>::GetInstance()), kNone},
      {"comparison", combination(TBinaryFunction<&FL::GreaterThan>::GetInstance()), kNone},
      {"join by a surface", combination(surfaceJoin), kNone},
      {"difference by a surface parameter", combination(differenceParameter), kFallsWithAPart},
      {"mean by a surface parameter", combination(meanParameter), kPeaks},
      {"maximum of a difference and a table",
       std::make_unique<CFunctionsCombination>(&difference, &left, &TBinaryFunction<&FL::Max>::GetInstance(),
                                               false),
       kFallsWithAPart},
      {"difference of a table and a level",
       std::make_unique<CFunctionsCombination>(&left, &level,
                                               &TBinaryFunction<&FL::Difference>::GetInstance(), false),
       kFallsWithAPart},
      {"sum of items", operation(CFunctionsSum(), {&left, &right}), kPeaks},
      {"sum of an item and a level", operation(CFunctionsSum(), {&level, &left}), kPeaks},
      {"sum of items with other grids", operation(CFunctionsSum(), {&left, &finer}), kNone},
      {"sum of levels", operation(CFunctionsSum(), {&level, &level}), kNone},
      {"difference of items", operation(CFunctionsDifference(), {&left, &right}), kFallsWithAPart},
      {"difference of three items", operation(CFunctionsDifference(), {&left, &right, &left}),
       kFallsWithAPart},
      {"ratio of items", operation(CFunctionsDivision(), {&left, &right}), kFallsWithAPart},
      {"ratio of three items", operation(CFunctionsDivision(), {&left, &right, &left}), kNone},
      {"product of items", operation(CFunctionsProduct(), {&left, &right}), kNone},
      {"deprecated circular table", std::unique_ptr<IFunction>(circular.Clone()), kNone},
  };
  for (const auto& c : cases) {
    SArgumentGrid grid;
    ASSERT_EQ(c.holds != kNone, c.function->GetPointGrid(grid)) << c.what;
    if (c.holds != kNone) {
      // Compares the whole grid, flag included: it starts at 0, has a step of 1 and 101 points,
      // even when the other part is a level without points.
      EXPECT_EQ((SArgumentGrid{0.0f, 1.0f, 101, c.holds == kFallsWithAPart}), grid) << c.what;
    }
  }
}

} // namespace
