/*
 * Checks two capacity rules, the growable vectors built on them and a fixed-size array, comparing
 * counts, capacities, buffer pointers and element contents with hand-worked values. The strategy
 * tests call ComputeCapacity directly; the vector tests reach it through SetCount, assignment and
 * Add. Tests that need to see element lifetimes use CCounted, whose static counters are shared
 * between tests, so the fixture resets them before a test and checks the balance after it.
 * CCountedVector carries elements over when its buffer grows, while CCountedNCVector starts again
 * with fresh ones.
 */
#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <stdexcept>

#include "core/DynamicVector.h"

using namespace Orrin::Core;

namespace {

// An element that counts its constructions, destructions and assignments, and
// can be told to fail its n-th default construction.
class CCounted {
public:
  static inline int constructed = 0;
  static inline int destroyed = 0;
  static inline int assigned = 0;
  static inline int failAt = -1; // the default construction that throws, or -1

  static void Reset() {
    // Live is the difference of two counters, so both must restart together, and only while no
    // CCounted exists.
    constructed = destroyed = assigned = 0;
    failAt = -1;
  }
  static int Live() { return constructed - destroyed; }

  CCounted() {
    // The check comes before the count: an object whose constructor throws is never destroyed, so
    // counting it would leave Live one too high. The index compared is the number of constructions
    // so far, copies included.
    if (failAt >= 0 && constructed == failAt)
      throw std::bad_alloc();
    ++constructed;
  }
  CCounted(const CCounted& other) : value(other.value) { ++constructed; }
  CCounted& operator=(const CCounted& other) {
    value = other.value;
    // Assignment leaves the lifetime counters alone, since the target already exists; this
    // separate count shows how many elements a vector copied.
    ++assigned;
    return *this;
  }
  ~CCounted() { ++destroyed; }

  int value = 0;
};

using CCountedVector = TDynamicVector<CCounted>;
using CCountedNCVector = TNCDynamicVector<CCounted>;

class DynamicVectorTest : public ::testing::Test {
protected:
  void SetUp() override { CCounted::Reset(); }
  // Runs after the test body's locals are gone, so a positive result means a leak and a negative
  // one a double destruction.
  void TearDown() override { EXPECT_EQ(0, CCounted::Live()) << "an element was leaked or destroyed twice"; }
};

// A vector of count elements with the values 1, 2, ...
template <class Vector>
void Fill(Vector& v, int count) {
  // On an empty step vector the capacity becomes exactly count, which later capacity checks rely
  // on: for 3 it is the larger of 3 and 0 + 1.
  v.SetCount(count, true);
  for (int i = 0; i < count; ++i)
    v[i].value = i + 1;
}

} // namespace

// --- Growth strategies ---

TEST(ExpGrowthStrategy, AppendingOneByOneGivesTheDocumentedCapacities) {
  // Pairs of the count that forces a growth and the capacity it gives. Growth is by half, rounded
  // up to a multiple of 4: at count 13 the capacity 12 gives 18, then 20.
  const int expected[][2] = {{1, 4},   {5, 8},   {9, 12},   {13, 20},   {21, 32},
                             {33, 48}, {49, 72}, {73, 108}, {109, 164}, {165, 248}};
  int capacity = 0;
  int k = 0;
  for (int count = 1; count <= 165; ++count) {
    int next = CExpGrowthStrategy::ComputeCapacity(count, capacity);
    if (next != capacity) {
      // Stops before an unexpected extra growth would read past the table; the check after the
      // loop catches a missing one.
      ASSERT_LT(k, 10);
      EXPECT_EQ(expected[k][0], count);
      EXPECT_EQ(expected[k][1], next);
      ++k;
    }
    capacity = next;
  }
  EXPECT_EQ(10, k);
}

TEST(ExpGrowthStrategy, KeepAndShrinkRules) {
  struct Case {
    int needed, capacity, expected;
  };
  // A capacity of 20 is kept down to 20 * 2 / 3 = 13, so 12 shrinks to 12 and 5 to 8, the next
  // multiple of 4. Capacity 1 survives a count of 0 because 1 * 2 / 3 is 0, whereas capacity 2 has
  // the limit 1 and is freed.
  for (const Case& c :
       {Case{13, 20, 20}, Case{20, 20, 20}, Case{12, 20, 12}, Case{5, 20, 8}, Case{0, 20, 0}, Case{0, 2, 0},
        Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 1, 4}, Case{21, 20, 32}, Case{7, 3, 8}, Case{0, 0, 0}}) {
    EXPECT_EQ(c.expected, CExpGrowthStrategy::ComputeCapacity(c.needed, c.capacity))
        << "needed " << c.needed << ", capacity " << c.capacity;
  }
}

// Capacities near the top of the int range: the rules hold as for small ones
// (growth by half, keep above two thirds), computed without wrapping, and a
// capacity that cannot be rounded up to 4 within the range is the range's top.
TEST(ExpGrowthStrategy, RulesHoldUpToTheTopOfTheIntRange) {
  constexpr int kTop = std::numeric_limits<int>::max();
  struct Case {
    int needed, capacity, expected;
  };
  // Intermediate values leave the int range here: half more than 1,500,000,000 is 2,250,000,000,
  // and doubling 2,000,000,000 for the two-thirds test gives 4,000,000,000. Rounding kTop - 2 up
  // to a multiple of 4 would also pass the top.
  for (const Case& c : {Case{1'000'000'001, 1'000'000'000, 1'500'000'000}, Case{kTop, 2'000'000'000, kTop},
                        Case{kTop - 2, 0, kTop}, Case{2'000'000'001, 1'500'000'000, kTop},
                        Case{1'500'000'000, 2'000'000'000, 2'000'000'000}, Case{1000, 2'000'000'000, 1000},
                        Case{kTop, kTop, kTop}}) {
    EXPECT_EQ(c.expected, CExpGrowthStrategy::ComputeCapacity(c.needed, c.capacity))
        << "needed " << c.needed << ", capacity " << c.capacity;
  }
}

TEST(StepGrowthStrategy, Rules) {
  struct Case {
    int step, needed, capacity, expected;
  };
  // Growth gives the larger of needed and capacity + step, so step 3 turns 10 into 13 for 11 but
  // into 14 for 14. The capacity is kept while needed >= capacity - step: with step 3, 7 keeps 10
  // and 6 shrinks to 6.
  for (const Case& c : {Case{1, 9, 10, 10}, Case{1, 8, 10, 8}, Case{1, 11, 10, 11}, Case{1, 10, 10, 10},
                        Case{1, 20, 10, 20}, Case{1, 0, 10, 0}, Case{1, 0, 1, 1}, Case{3, 11, 10, 13},
                        Case{3, 7, 10, 10}, Case{3, 6, 10, 6}, Case{3, 14, 10, 14}}) {
    const CStepGrowthStrategy strategy(c.step);
    EXPECT_EQ(c.expected, strategy.ComputeCapacity(c.needed, c.capacity))
        << "step " << c.step << ", needed " << c.needed << ", capacity " << c.capacity;
  }
}

TEST(StepGrowthStrategy, GrowthStopsAtTheTopOfTheIntRange) {
  constexpr int kTop = std::numeric_limits<int>::max();
  EXPECT_EQ(kTop, CStepGrowthStrategy(3).ComputeCapacity(kTop, kTop - 1));
  // The sum kTop - 80 + 100 lies 20 above the range, so the result is capped although needed
  // itself is below the top.
  EXPECT_EQ(kTop, CStepGrowthStrategy(100).ComputeCapacity(kTop - 60, kTop - 80));
  EXPECT_EQ(kTop, CStepGrowthStrategy(1).ComputeCapacity(kTop, kTop - 1));
}

// --- SetCount ---

TEST(DynamicVector, StepVectorFreeExtraRules) {
  struct Case {
    int count;
    bool freeExtra;
    int capacity;
  };
  // The default step behaves as 1: freeing at 9 keeps 10, as 9 >= 10 - 1, but at 8 it shrinks.
  // Without freeing, a smaller count leaves the capacity alone.
  for (const Case& c : {Case{9, true, 10}, Case{8, true, 8}, Case{8, false, 10}, Case{11, false, 11},
                        Case{11, true, 11}, Case{0, true, 0}, Case{0, false, 10}}) {
    TDynamicVector<int> v(10);
    v.SetCount(c.count, c.freeExtra);
    EXPECT_EQ(c.count, v.GetCount());
    EXPECT_EQ(c.capacity, v.GetCapacity()) << c.count << (c.freeExtra ? " freeing" : " keeping");
    // Capacity 0 and a null buffer go together; a count of 0 alone does not imply either.
    EXPECT_EQ(c.capacity == 0, v.GetData() == nullptr);
  }
}

TEST(DynamicVector, StringBufferFreeExtraRules) {
  TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier<char>> v;
  v.SetCount(3, true);
  EXPECT_EQ(4, v.GetCapacity());
  v.SetCount(0, false);
  EXPECT_EQ(4, v.GetCapacity());
  EXPECT_NE(nullptr, v.GetData());
  v.SetCount(0, true);
  EXPECT_EQ(0, v.GetCapacity());
  EXPECT_EQ(nullptr, v.GetData());

  // A capacity-1 buffer is kept, since 0 >= (1 * 2) / 3.
  v.Attach(new char[1]{'\0'}, 1, 1);
  v.SetCount(0, true);
  EXPECT_EQ(1, v.GetCapacity());
}

TEST(DynamicVector, NegativeCountCountsAsZero) {
  TDynamicVector<int> v(3);
  v.SetCount(-2, true);
  EXPECT_EQ(0, v.GetCount());
  EXPECT_EQ(0, v.GetCapacity());
  TNCDynamicVector<char, CExpGrowthStrategy> nc(5);
  nc.SetCount(-1, false);
  EXPECT_EQ(0, nc.GetCount());
}

TEST_F(DynamicVectorTest, CopyingGrowthKeepsTheLeadingElementsOnly) {
  CCountedVector v;
  Fill(v, 3);
  v.SetCount(2, false); // capacity 3 kept: 2 >= 3 - 1
  ASSERT_EQ(3, v.GetCapacity());
  // Leaves out assignments made so far, so that the next count covers the growth alone.
  CCounted::assigned = 0;
  v.SetCount(5, false);
  EXPECT_EQ(5, v.GetCapacity());
  EXPECT_EQ(2, CCounted::assigned); // the old count, not the old capacity
  EXPECT_EQ(1, v[0].value);
  EXPECT_EQ(2, v[1].value);
  for (int i = 2; i < 5; ++i)
    EXPECT_EQ(0, v[i].value) << i; // fresh, even where the old buffer held 3
  EXPECT_EQ(5, CCounted::Live());
}

TEST_F(DynamicVectorTest, NonCopyingGrowthShowsFreshElements) {
  CCountedNCVector v(3);
  for (int i = 0; i < 3; ++i)
    v[i].value = i + 1;
  v.SetCount(4, false);
  EXPECT_EQ(0, CCounted::assigned);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(0, v[i].value) << i;
  EXPECT_EQ(4, CCounted::Live());
}

TEST_F(DynamicVectorTest, SetCountThroughTheBaseKeepsTheContentOfACopyingVector) {
  CCountedVector v;
  Fill(v, 2);
  // Growth reached through the non-copying base must still use the copying behaviour of the actual
  // vector, or the two values would be lost.
  CCountedNCVector& base = v;
  base.SetCount(6, false);
  EXPECT_EQ(1, v[0].value);
  EXPECT_EQ(2, v[1].value);
}

TEST_F(DynamicVectorTest, GrowingWithinTheCapacityExposesOldSlots) {
  CCountedVector v;
  Fill(v, 3);
  v.SetCount(2, false);
  v.SetCount(3, false);
  // Shrinking without freeing does not destroy the third element, and growing back within the
  // capacity does not reset it, so a caller sees the old value 3.
  EXPECT_EQ(3, v[2].value);
  EXPECT_EQ(3, CCounted::Live());
}

TEST_F(DynamicVectorTest, EveryElementIsDestroyedOnce) {
  {
    CCountedVector v;
    for (int count : {1, 5, 2, 9, 0, 3})
      v.SetCount(count, true);
    CCountedNCVector nc(4);
    nc.SetCount(8, true);
    nc.SetCount(1, true);
    // Live elements match capacity, not count, because the whole buffer is constructed. Here the
    // capacities end at 3 and 1, so 4 are alive.
    EXPECT_EQ(v.GetCapacity() + nc.GetCapacity(), CCounted::Live());
  }
  EXPECT_EQ(CCounted::constructed, CCounted::destroyed);
}

TEST_F(DynamicVectorTest, FailedGrowthLeavesTheVectorAsItWas) {
  CCountedVector v;
  Fill(v, 3);
  const CCounted* data = v.GetData();
  // With 3 constructions done the limit is 5: two elements of the new buffer succeed and the third
  // throws. The new buffer must be complete before the old one is given up.
  CCounted::failAt = CCounted::constructed + 2; // the third element of the new buffer
  EXPECT_THROW(v.SetCount(10, false), std::bad_alloc);
  CCounted::failAt = -1;
  EXPECT_EQ(3, v.GetCount());
  EXPECT_EQ(3, v.GetCapacity());
  EXPECT_EQ(data, v.GetData());
  EXPECT_EQ(3, v[2].value);
  EXPECT_EQ(3, CCounted::Live()); // the partly built buffer was destroyed
}

// --- Construction, copy and assignment ---

TEST_F(DynamicVectorTest, ConstructionFromAnInitArray) {
  const int init[3] = {4, 5, 6};
  TDynamicVector<int, CStepGrowthStrategy, TMemoryCopier<int>> v(3, init);
  EXPECT_EQ(3, v.GetCount());
  EXPECT_EQ(3, v.GetCapacity());
  EXPECT_EQ(6, v[2]);

  // A null init array is accepted and leaves the elements default-constructed, with no assignment.
  CCountedVector defaults(2, nullptr);
  EXPECT_EQ(0, defaults[1].value);
  EXPECT_EQ(0, CCounted::assigned);
}

TEST_F(DynamicVectorTest, CopyAndAssignment) {
  CCountedVector source;
  Fill(source, 3);
  CCountedVector copy(source);
  EXPECT_EQ(3, copy.GetCount());
  EXPECT_EQ(3, copy.GetCapacity());
  copy[0].value = 10;
  EXPECT_EQ(1, source[0].value);

  CCountedVector target;
  Fill(target, 5);
  target = source;
  EXPECT_EQ(3, target.GetCount());
  // 3 is below 5 - 1, so the buffer shrinks; a source of 4 elements would have left the capacity
  // at 5.
  EXPECT_EQ(3, target.GetCapacity()); // assignment frees extra space
  EXPECT_EQ(3, target[2].value);

  // An empty vector assigned to a non-empty one frees its buffer.
  target = CCountedVector();
  EXPECT_EQ(0, target.GetCount());
  EXPECT_EQ(nullptr, target.GetData());
}

TEST_F(DynamicVectorTest, AddAnElementOfTheVectorItself) {
  CCountedVector v;
  Fill(v, 2);
  v.Add(v[0]); // the buffer moves while the value is read
  // The capacity is 3 after the first Add, so this one moves the buffer again, with its argument
  // in the old one.
  v.Add(v[2]);
  ASSERT_EQ(4, v.GetCount());
  EXPECT_EQ(1, v[2].value);
  EXPECT_EQ(1, v[3].value);
}

TEST(DynamicVector, AttachDetachAndSwap) {
  TDynamicVector<int> a;
  // The arguments are buffer, count and capacity. The vector takes over the buffer, which must
  // come from new[].
  a.Attach(new int[4]{1, 2, 3, 4}, 2, 4);
  EXPECT_EQ(2, a.GetCount());
  EXPECT_EQ(4, a.GetCapacity());

  TDynamicVector<int> b(1);
  b[0] = 9;
  a.Swap(b);
  EXPECT_EQ(9, a[0]);
  EXPECT_EQ(1, a.GetCount());
  EXPECT_EQ(2, b[1]);

  // Ownership passes to the caller, who must use delete[]. The buffer still holds its 4 values, so
  // data[2] is readable although the count was 2.
  int* data = b.Detach();
  EXPECT_EQ(0, b.GetCount());
  EXPECT_EQ(0, b.GetCapacity());
  EXPECT_EQ(nullptr, b.GetData());
  EXPECT_EQ(3, data[2]);
  delete[] data;
}

// --- TFixedArray ---

TEST(FixedArray, CopyOfAnEmptyArrayHasNoElements) {
  const TFixedArray<float> empty;
  const TFixedArray<float> copy(empty);
  EXPECT_EQ(0, copy.GetCount());
  EXPECT_EQ(nullptr, copy.GetData());
}

TEST(FixedArray, CopiesAreDeep) {
  TFixedArray<int> source(3);
  EXPECT_EQ(0, source[2]); // counted arrays start zeroed
  source[1] = 7;
  TFixedArray<int> copy(source);
  // Changed after the copy was taken: the copy must keep 7, while the later assignment picks up 8.
  source[1] = 8;
  EXPECT_EQ(3, copy.GetCount());
  EXPECT_EQ(7, copy[1]);

  TFixedArray<int> assigned;
  assigned = source;
  EXPECT_EQ(8, assigned[1]);
  EXPECT_NE(source.GetData(), assigned.GetData());
}
