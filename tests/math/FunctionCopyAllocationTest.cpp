#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "math/Constants.h"
#include "math/LUTFunctions.h"
#include "math/SweptCurvesFunction.h"
#include "support/alloc/AllocationCounter.h"

using namespace Orrin::Math;
using OrrinTest::CCountAllocations;

namespace {

namespace FL = Orrin::Math::FunctionsLibrary;

// size samples, sample i at level * (1 + 7i mod 5) (not monotone, so that the
// spline curves), over [-level, size + level].
template <class F>
std::unique_ptr<F> MakeTable(int size, float level) {
  auto function = std::make_unique<F>();
  std::vector<float> samples(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i)
    samples[static_cast<size_t>(i)] = level * static_cast<float>(1 + (7 * i) % 5);
  function->GetTable().SetValues(samples.data(), size);
  function->GetTable().SetMin(-level);
  function->GetTable().SetMax(static_cast<float>(size) + level);
  return function;
}

template <class F>
std::unique_ptr<IFunction> Table(int size, float level) {
  return MakeTable<F>(size, level);
}

std::unique_ptr<IFunction> Circular(int size, float level) {
  auto function = std::make_unique<CCircularLUTFunction>();
  const auto table = MakeTable<CSplineLUTFunction>(size, level);
  function->SetValues(table->GetTable().GetSamples(), size);
  function->SetRange(0.0f, static_cast<float>(size));
  EXPECT_TRUE(function->SetOffset(static_cast<int>(level) % size));
  return function;
}

std::unique_ptr<IFunction> DeprecatedCircular(int size, float level) {
  auto function = MakeTable<CDeprecatedCircularLUTFunction>(size, level);
  function->SetOffsetValue(level / 2.0f);
  return function;
}

const IFunction* SplineItem(int size, float level) {
  return MakeTable<CSplineLUTFunction>(size, level).release();
}

std::unique_ptr<IFunction> Sum(int size, float level) {
  auto sum = std::make_unique<CFunctionsSum>(3, true);
  sum->SetItem(0, SplineItem(size, level));
  sum->SetItem(1, MakeTable<CLinearLUTFunction>(size, level + 1.0f).release());
  sum->SetItem(2, TFunction<&FL::Square>::GetInstance().Clone());
  return sum;
}

std::unique_ptr<IFunction> Composition(int size, float level) {
  auto composition = std::make_unique<CFunctionsComposition>(2, true);
  composition->SetItem(0, SplineItem(size, level));
  composition->SetItem(1, TFunction<&FL::Negate>::GetInstance().Clone());
  return composition;
}

std::unique_ptr<IFunction> Combination(int size, float level) {
  return std::make_unique<CFunctionsCombination>(SplineItem(size, level), SplineItem(size, level + 0.5f),
                                                 TBinaryFunction<&FL::Max>::GetInstance().Clone(), true);
}

std::unique_ptr<IFunction> Proxy(int size, float level) {
  auto proxy = std::make_unique<CFunctionProxy>();
  proxy->SetFunction(SplineItem(size, level), true);
  return proxy;
}

std::unique_ptr<IBinaryFunction> BinaryComposition(int size, float level) {
  return std::make_unique<CBinaryFunctionComposition>(true, SplineItem(size, level),
                                                      TBinaryFunction<&FL::Sum>::GetInstance().Clone());
}

std::unique_ptr<IBinaryFunction> BinaryCombination(int, float level) {
  return std::make_unique<CBinaryFunctionsCombination>(
      new CConstantBinaryFunction(level), TBinaryFunction<&FL::X>::GetInstance().Clone(),
      TBinaryFunction<&FL::Product>::GetInstance().Clone(), true);
}

std::unique_ptr<IConstant> ConstantComposition(int size, float level) {
  return std::make_unique<CConstantComposition>(SplineItem(size, level), new CConstant(level));
}

std::unique_ptr<IConstant> ConstantsCombination(int, float level) {
  return std::make_unique<CConstantsCombination>(new CConstant(level), new CConstant(2.0f),
                                                 TBinaryFunction<&FL::Product>::GetInstance().Clone(), true);
}

// The values compared: every quarter from `from` to `to` (by default wider than
// the small tables).
std::vector<float> Values(const IFunction& function, int from = -2, int to = 12) {
  std::vector<float> values;
  for (int i = 4 * from; i <= 4 * to; ++i)
    values.push_back(function.GetValue(static_cast<float>(i) / 4.0f));
  return values;
}
std::vector<float> Values(const IBinaryFunction& function) {
  std::vector<float> values;
  for (float x : {-1.0f, 0.5f, 2.25f, 7.0f})
    for (float y : {-2.0f, 0.0f, 3.5f})
      values.push_back(function.GetValue(x, y));
  return values;
}
std::vector<float> Values(const IConstant& constant) { return {constant.GetValue()}; }

// A kind of function object: make(size, level) builds one whose shape grows
// with size (when the kind has one) and whose values follow level.
template <class I>
struct TKind {
  const char* name;
  std::unique_ptr<I> (*make)(int size, float level);
  bool sized;
};

// For each kind: a copy into an object of the same shape succeeds without
// allocating and gives the source's values everywhere, then stays as it is
// when the source changes or goes; copying into itself changes nothing; a
// copy from another size or another kind is refused.
template <class I, size_t N>
void ExpectCopies(const TKind<I> (&kinds)[N]) {
  constexpr int kSize = 6;
  for (const TKind<I>& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::unique_ptr<I> target = kind.make(kSize, 1.0f);
    std::unique_ptr<I> source = kind.make(kSize, 2.0f);
    const std::vector<float> copied = Values(*source);
    ASSERT_NE(Values(*target), copied);
    {
      const CCountAllocations counting;
      EXPECT_TRUE(target->CopyFrom(*source));
      EXPECT_EQ(counting.GetCount(), 0u);
    }
    EXPECT_EQ(Values(*target), copied);

    EXPECT_TRUE(target->CopyFrom(*target));
    EXPECT_EQ(Values(*target), copied);

    ASSERT_TRUE(source->CopyFrom(*kind.make(kSize, 3.0f)));
    EXPECT_NE(Values(*source), copied);
    source.reset();
    EXPECT_EQ(Values(*target), copied);

    if (kind.sized) {
      EXPECT_FALSE(target->CopyFrom(*kind.make(kSize + 1, 2.0f)));
      EXPECT_FALSE(kind.make(kSize + 1, 2.0f)->CopyFrom(*target));
    }
    for (const TKind<I>& other : kinds) {
      if (&other != &kind) {
        EXPECT_FALSE(target->CopyFrom(*other.make(kSize, 2.0f))) << "from " << other.name;
      }
    }
  }
}

TEST(FunctionCopy, CurvesCopyInPlaceOnlyFromTheirClassAndShape) {
  const TKind<IFunction> kinds[] = {
      {"nearest table", &Table<CNearestLUTFunction>, true},
      {"linear table", &Table<CLinearLUTFunction>, true},
      {"spline table", &Table<CSplineLUTFunction>, true},
      {"circular table", &Circular, true},
      {"deprecated circular table", &DeprecatedCircular, true},
      {"sum", &Sum, true},
      {"composition", &Composition, true},
      {"combination", &Combination, true},
      {"proxy", &Proxy, true},
      {"constant",
       [](int, float level) -> std::unique_ptr<IFunction> {
         return std::make_unique<CConstantFunction>(level);
       },
       false},
  };
  ExpectCopies(kinds);
}

TEST(FunctionCopy, SurfacesCopyInPlaceOnlyFromTheirClassAndShape) {
  const TKind<IBinaryFunction> kinds[] = {
      {"composition", &BinaryComposition, true},
      {"combination", &BinaryCombination, false},
      {"constant",
       [](int, float level) -> std::unique_ptr<IBinaryFunction> {
         return std::make_unique<CConstantBinaryFunction>(level);
       },
       false},
  };
  ExpectCopies(kinds);
}

TEST(FunctionCopy, ConstantsCopyInPlaceOnlyFromTheirClassAndShape) {
  const TKind<IConstant> kinds[] = {
      {"composition", &ConstantComposition, true},
      {"combination", &ConstantsCombination, false},
      {"constant",
       [](int, float level) -> std::unique_ptr<IConstant> { return std::make_unique<CConstant>(level); },
       false},
  };
  ExpectCopies(kinds);
}

TEST(FunctionCopy, LibraryFunctionsCopyFromTheirOwnClassOnly) {
  const std::unique_ptr<IFunction> square(TFunction<&FL::Square>::GetInstance().Clone());
  EXPECT_TRUE(square->CopyFrom(TFunction<&FL::Square>::GetInstance()));
  EXPECT_FALSE(square->CopyFrom(TFunction<&FL::Negate>::GetInstance()));
  const std::unique_ptr<IBinaryFunction> max(TBinaryFunction<&FL::Max>::GetInstance().Clone());
  EXPECT_TRUE(max->CopyFrom(TBinaryFunction<&FL::Max>::GetInstance()));
  EXPECT_FALSE(max->CopyFrom(TBinaryFunction<&FL::Min>::GetInstance()));
}

// As the analyser publishes its channel maximum: a combination that references
// two live tables and the shared Max. Its clone owns copies of all three; the
// live tables copy into them without allocating, and the copy shares no table
// with the live ones.
TEST(FunctionCopy, AClonedCombinationOfLiveTablesFollowsThemWithoutSharingThem) {
  const auto left = MakeTable<CSplineLUTFunction>(512, 1.0f);
  const auto right = MakeTable<CSplineLUTFunction>(512, 4.0f);
  const CFunctionsCombination live(left.get(), right.get(), &TBinaryFunction<&FL::Max>::GetInstance(), false);
  const std::unique_ptr<IFunction> copy(live.Clone());

  left->GetTable().SetValue(100, 90.0f);
  right->GetTable().SetValue(300, 70.0f);
  const std::vector<float> published = Values(live, -2, 516);
  {
    const CCountAllocations counting;
    EXPECT_TRUE(copy->CopyFrom(live));
    EXPECT_EQ(counting.GetCount(), 0u);
  }
  EXPECT_EQ(Values(*copy, -2, 516), published);

  left->GetTable().SetValue(100, -90.0f);
  right->GetTable().SetValue(300, -70.0f);
  EXPECT_NE(Values(live, -2, 516), published);
  EXPECT_EQ(Values(*copy, -2, 516), published);
}

// A part that the target merely references can only be the source's own.
TEST(FunctionCopy, AReferencedPartMustBeTheSourcesVeryPart) {
  const auto table = MakeTable<CSplineLUTFunction>(4, 1.0f);
  const auto other = MakeTable<CSplineLUTFunction>(4, 2.0f);
  const IBinaryFunction& max = TBinaryFunction<&FL::Max>::GetInstance();
  CFunctionsCombination target(table.get(), table.get(), &max, false);
  EXPECT_TRUE(target.CopyFrom(CFunctionsCombination(table.get(), table.get(), &max, false)));
  EXPECT_FALSE(target.CopyFrom(CFunctionsCombination(table.get(), other.get(), &max, false)));
  EXPECT_EQ(table.get(), target.GetFunction2());

  CFunctionsSum sum(2, false);
  sum.SetItem(0, table.get());
  CFunctionsSum withNull(2, false);
  withNull.SetItem(1, table.get());
  EXPECT_FALSE(sum.CopyFrom(withNull));
  EXPECT_FALSE(sum.CopyFrom(CFunctionsSum(1, false)));
}

TEST(FunctionCopy, ATableCopyIsRefusedForAnotherCountAndThenChangesNothing) {
  CSplineLookupTable table;
  const float samples[] = {1, 5, 2};
  table.SetValues(samples, 3);
  table.SetMax(2);
  CSplineLookupTable longer(4);
  longer.SetMax(9);
  EXPECT_FALSE(table.CopyFrom(longer));
  EXPECT_EQ(table.GetMax(), 2.0f);
  EXPECT_EQ(table.GetValue(1.0f), 5.0f);

  CSplineLookupTable empty;
  empty.SetMin(-3);
  CSplineLookupTable emptyTarget;
  EXPECT_TRUE(emptyTarget.CopyFrom(empty));
  EXPECT_EQ(emptyTarget.GetMin(), -3.0f);
  EXPECT_EQ(emptyTarget.GetValue(0.0f), 0.0f);
}

// A table with reserved room, and its clones, take copies of every count up
// to the room in place, in either direction, equal to the source; beyond the
// room, or without room, another count is refused.
TEST(FunctionCopy, ATableWithReservedRoomTakesEveryCountUpToItInPlace) {
  CSplineLUTFunction reserved;
  reserved.GetTable().Reserve(40);
  reserved.GetTable().SetCount(8);
  const std::unique_ptr<IFunction> clone(reserved.Clone());
  for (IFunction* target : {static_cast<IFunction*>(&reserved), clone.get()}) {
    for (const int count : {40, 3, 17, 1, 40}) {
      const auto source = MakeTable<CSplineLUTFunction>(count, 2.0f);
      const CCountAllocations counting;
      EXPECT_TRUE(target->CopyFrom(*source)) << count;
      EXPECT_EQ(counting.GetCount(), 0u) << count;
      EXPECT_EQ(counting.GetReleaseCount(), 0u) << count;
      EXPECT_EQ(Values(*target, -2, 45), Values(*source, -2, 45)) << count;
    }
    EXPECT_FALSE(target->CopyFrom(*MakeTable<CSplineLUTFunction>(41, 2.0f)));
    EXPECT_EQ(Values(*target, -2, 45), Values(*MakeTable<CSplineLUTFunction>(40, 2.0f), -2, 45));
  }
  CSplineLUTFunction unreserved;
  unreserved.GetTable().SetCount(40);
  unreserved.GetTable().SetCount(8);
  EXPECT_FALSE(unreserved.CopyFrom(*MakeTable<CSplineLUTFunction>(3, 2.0f)));
}

} // namespace

namespace {

// A class whose CopyFrom its subclass inherits, placed after another base in
// that subclass, so that its part does not start the whole object.
class CLevel : public virtual IFunction {
public:
  explicit CLevel(float level) : m_level(level) {}
  float GetValue(float) const override { return m_level; }
  IFunction* Clone() const override { return new CLevel(*this); }
  bool CopyFrom(const IFunction& source) override {
    const CLevel* other = AsSameClass(*this, source);
    if (other)
      m_level = other->m_level;
    return other != nullptr;
  }
  const char* GetTypeId() const override { return "level"; }
  bool Serialize(Orrin::Serialization::IWriteDataStream&) const override { return true; }
  bool DeSerialize(const Orrin::Serialization::IReadDataStream&) override { return true; }

private:
  float m_level;
};

struct CPadding {
  virtual ~CPadding() = default;
  double padding[3] = {1.0, 2.0, 3.0};
};

class CPaddedLevel : public CPadding, public CLevel {
public:
  explicit CPaddedLevel(float level) : CLevel(level) {}
  IFunction* Clone() const override { return new CPaddedLevel(*this); }
};

} // namespace

// The class test of CopyFrom finds the copied class's part wherever it lies in
// the whole object, and refuses a base object or another subclass.
TEST(FunctionCopy, TheClassTestFindsThePartOfAnInheritedCopyFrom) {
  CPaddedLevel target(1.0f), source(2.0f);
  ASSERT_NE(static_cast<const void*>(static_cast<const CLevel*>(&source)), static_cast<const void*>(&source));
  EXPECT_TRUE(target.CopyFrom(source));
  EXPECT_EQ(target.GetValue(0.0f), 2.0f);
  EXPECT_EQ(source.padding[2], 3.0);
  const CLevel base(5.0f);
  EXPECT_FALSE(target.CopyFrom(base));
  EXPECT_EQ(target.GetValue(0.0f), 2.0f);
  CLevel other(7.0f);
  EXPECT_FALSE(other.CopyFrom(source));
  EXPECT_TRUE(other.CopyFrom(base));
  EXPECT_EQ(other.GetValue(0.0f), 5.0f);
}

// A recording over time keeps its curves in a ring: once the ring is full, a
// new curve of the shape it holds is copied into the oldest curve's storage
// (nothing allocated), and its slot gets a new serial; a curve of another
// shape is cloned into the slot. Every slot reads back what was added there.
TEST(FunctionCopy, ARecordingReusesItsOldestCurveForTheNewOne) {
  CSweptCurvesFunction swept;
  ASSERT_TRUE(swept.SetCapacity(4));
  const int capacity = swept.GetCapacity();
  std::vector<std::vector<float>> added(static_cast<size_t>(capacity));
  float time = 0.0f;
  // The allocations of the addition itself.
  const auto add = [&](const IFunction& curve) -> size_t {
    const int slot = swept.GetTimeline().GetNextIndex();
    const std::uint64_t serial = swept.GetCurveSerial(slot);
    size_t allocations = 0;
    {
      const CCountAllocations counting;
      EXPECT_TRUE(swept.AddCurve(time += 1.0f, curve));
      allocations = counting.GetCount();
    }
    EXPECT_NE(swept.GetCurveSerial(slot), serial);
    EXPECT_NE(swept.GetCurve(slot), nullptr);
    added[static_cast<size_t>(slot)] = Values(curve);
    return allocations;
  };
  for (int i = 0; i < capacity; ++i)
    add(*Combination(6, static_cast<float>(i)));
  for (int i = 0; i < 2 * capacity; ++i)
    EXPECT_EQ(add(*Combination(6, 10.0f + static_cast<float>(i))), 0u) << i;
  EXPECT_NE(add(*Combination(7, 50.0f)), 0u);
  EXPECT_NE(add(*Table<CSplineLUTFunction>(6, 60.0f)), 0u);
  for (int slot = 0; slot < capacity; ++slot)
    EXPECT_EQ(Values(*swept.GetCurve(slot)), added[static_cast<size_t>(slot)]) << slot;
}
