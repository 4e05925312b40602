/*
 * Tests the sample tables themselves: how an argument maps to a position, how three interpolators
 * read between samples, and how tables are stored and loaded. Typed tests run the shared rules
 * once for each table kind, and the plain tests cover what differs between kinds. Loading goes
 * through a deserializer that writes into an existing table, so the failure tests start from known
 * contents and check which parts were replaced. Several spline tests read the raw storage, where
 * guard values surround the samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "StoredForms.h"
#include "math/FunctionsLibrary.h"
#include "math/LUTFunctions.h"
#include "support/FloatValues.h"

using namespace Orrin::Core;
using namespace Orrin::Math;
using Orrin::Serialization::CMemDataObject;
using Orrin::Serialization::IReadDataStream;
using Orrin::Serialization::IWriteDataStream;
using Orrin::Serialization::TLookupTableDeSerializer;
using Orrin::Serialization::TLookupTableSerializer;
using Orrin::Serialization::WriteFloatArray;
using OrrinTest::CReadWith;
using OrrinTest::CWriteWith;

namespace {

using OrrinTest::kNaN;

// Builds a table from samples and bounds. The bounds are set one after the other, so the table
// briefly holds the new min with its old max; the setters have to tolerate that.
template <class Table>
Table MakeTable(std::vector<float> samples, float min, float max) {
  Table table;
  table.SetValues(samples.data(), static_cast<int>(samples.size()));
  table.SetMin(min);
  table.SetMax(max);
  return table;
}

// The fixture is empty and serves only to carry the table type, which the tests see as TypeParam.
template <class Table>
class AnyLookupTable : public ::testing::Test {};
using TableKinds = ::testing::Types<CNearestLookupTable, CLinearLookupTable, CSplineLookupTable>;
TYPED_TEST_SUITE(AnyLookupTable, TableKinds);

TYPED_TEST(AnyLookupTable, ArgumentsOutsideTheRangeAndNaNReadTheEndSamples) {
  const auto table = MakeTable<TypeParam>({5, 7, 6, 9}, 10, 13);
  EXPECT_EQ(5.0f, table.GetValue(-100.0f));
  EXPECT_EQ(5.0f, table.GetValue(10.0f));
  EXPECT_EQ(9.0f, table.GetValue(13.0f));
  EXPECT_EQ(9.0f, table.GetValue(1e30f));
  // NaN fails every ordered comparison, so a simple clamp could let it through as a position; it
  // has to end up at sample 0.
  EXPECT_EQ(5.0f, table.GetValue(kNaN));
}

// With no span there is no scale to map by. Even 3, which lies above max, reads sample 0 and not
// the last one.
TYPED_TEST(AnyLookupTable, EqualBoundsReadSampleZeroEverywhere) {
  const auto table = MakeTable<TypeParam>({5, 7, 6}, 2, 2);
  for (float x : {-1.0f, 2.0f, 3.0f})
    EXPECT_EQ(5.0f, table.GetValue(x));
}

// With no samples there is nothing to clamp to, so evaluation must give 0 for any argument, NaN
// included, whether or not the bounds have been set.
TYPED_TEST(AnyLookupTable, AnEmptyTableEvaluatesToZero) {
  TypeParam table;
  EXPECT_EQ(0, table.GetCount());
  EXPECT_EQ(0.0f, table.GetValue(0.5f));
  table.SetMin(-1);
  table.SetMax(1);
  for (float x : {-2.0f, -0.5f, 0.0f, 1.0f, kNaN})
    EXPECT_EQ(0.0f, table.GetValue(x));

  // Emptying a filled table leaves nothing of its samples behind.
  const float samples[] = {3, 4};
  table.SetValues(samples, 2);
  table.SetValues(samples, 0);
  EXPECT_EQ(0.0f, table.GetValue(0.0f));
}

// The scale is (count - 1) / (max - min). Five samples over [0, 2] give 4 / 2 = 2 and nine give 8
// / 2 = 4. While the bounds are equal the old 4 stays, even when the count changes, and [2, 4]
// with three samples then gives 2 / 2 = 1.
TYPED_TEST(AnyLookupTable, ScaleFollowsCountAndBoundsOnlyWhileTheyDiffer) {
  TypeParam table(5);
  table.SetMax(2);
  EXPECT_EQ(2.0f, table.GetScale());
  table.SetCount(9);
  EXPECT_EQ(4.0f, table.GetScale());
  table.SetMin(2); // max = min: scale keeps its value
  EXPECT_EQ(4.0f, table.GetScale());
  table.SetCount(3);
  EXPECT_EQ(4.0f, table.GetScale());
  table.SetMax(4);
  EXPECT_EQ(1.0f, table.GetScale());
}

TYPED_TEST(AnyLookupTable, ACopyIsIndependent) {
  auto table = MakeTable<TypeParam>({1, 2, 3}, 0, 2);
  const TypeParam copy(table);
  // Changing the original after the copy would show up in the copy if the two shared storage.
  table.SetValue(1, 10);
  table.SetMax(4);
  EXPECT_EQ(2.0f, copy.GetValue(1.0f));
  EXPECT_EQ(2.0f, copy.GetMax());
}

TYPED_TEST(AnyLookupTable, SavedAndReadBackIntoAnyKindKeepsTheSamples) {
  const auto table = MakeTable<TypeParam>({1, 4, 2}, -1, 1);
  CMemDataObject data;
  ASSERT_TRUE(data.WriteObject("table", TLookupTableSerializer<TypeParam>(table)));

  // The reader is a spline table whichever kind was saved, which shows that the stored form is
  // common to all three.
  CSplineLookupTable spline;
  TLookupTableDeSerializer<CSplineLookupTable> reader(spline);
  ASSERT_TRUE(data.ReadObject("table", reader));
  EXPECT_EQ(3, spline.GetCount());
  EXPECT_EQ(-1.0f, spline.GetMin());
  EXPECT_EQ(1.0f, spline.GetMax());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(table.GetSamples()[i], spline.GetAt(i));
  // The leading guard of a read table is sample 0.
  EXPECT_EQ(1.0f, spline.GetStoredValues()[0]);
}

TEST(LookupTable, StoredFormHoldsTheBoundsCountAndSamplesWithoutGuards) {
  const auto table = MakeTable<CSplineLookupTable>({1, 2, 3}, 0, 4);
  CMemDataObject data;
  ASSERT_TRUE(data.WriteObject("table", TLookupTableSerializer<CSplineLookupTable>(table)));
  CReadWith inspect([](const IReadDataStream& stream) {
    // The start values differ from the expected ones, so a read that leaves its variable alone is
    // noticed.
    float min = -1, max = -1;
    int count = -1;
    unsigned char* block = nullptr;
    int size = 0;
    EXPECT_TRUE(stream.ReadFloat("min", min));
    EXPECT_TRUE(stream.ReadFloat("max", max));
    EXPECT_TRUE(stream.ReadInt("valuesCount", count));
    // ReadData hands over an array that the caller must release with delete[].
    EXPECT_TRUE(stream.ReadData("values", block, size));
    EXPECT_EQ(0.0f, min);
    EXPECT_EQ(4.0f, max);
    EXPECT_EQ(3, count);
    // Three floats of 4 bytes. A stored guard would make the block longer.
    EXPECT_EQ(12, size);
    float samples[3] = {};
    // The check above does not stop the test on a wrong size, so the copy is guarded against
    // reading past the block.
    if (size == 12)
      std::memcpy(samples, block, 12);
    delete[] block;
    EXPECT_EQ(1.0f, samples[0]);
    EXPECT_EQ(3.0f, samples[2]);
    return true;
  });
  EXPECT_TRUE(data.ReadObject("table", inspect));
}

// Stored tables written by hand (a block of zeros), read into a table of
// samples 7, 8 over [0, 1]: each fails, and only what was sound is applied.
struct BadTableCase {
  const char* what;
  float min;
  int count;
  // Length of the stored block, which may contradict the count on purpose. It must not exceed the
  // 8 bytes of the source array.
  int bytes;
  bool minApplied;
  bool samplesApplied;
};

TEST(LookupTable, BadStoredTablesFailToLoad) {
  // Count and block must agree before samples are replaced, and a bound must be finite before it
  // is applied. The two checks are independent: a bad block still lets min through, and a bad min
  // still lets the samples through. The count 1 << 30 would need 2^32 bytes, more than a 32-bit
  // size can hold.
  const BadTableCase cases[] = {
      {"block shorter than the count", 2, 3, 8, true, false},
      {"block longer than the count", 2, 1, 8, true, false},
      {"negative count", 2, -2, 0, true, false},
      {"absurd count", 2, 1 << 30, 8, true, false},
      {"infinite min", std::numeric_limits<float>::infinity(), 2, 8, false, true},
      {"NaN min", kNaN, 2, 8, false, true},
  };
  for (const BadTableCase& c : cases) {
    SCOPED_TRACE(c.what);
    CMemDataObject data;
    data.WriteObject("table", CWriteWith([&](IWriteDataStream& stream) {
                       const unsigned char block[8] = {};
                       stream.WriteFloat("min", c.min);
                       stream.WriteFloat("max", 3.0f);
                       stream.WriteInt("valuesCount", c.count);
                       return stream.WriteData("values", block, c.bytes);
                     }));
    auto table = MakeTable<CSplineLookupTable>({7, 8}, 0, 1);
    TLookupTableDeSerializer<CSplineLookupTable> reader(table);
    EXPECT_FALSE(data.ReadObject("table", reader));
    // Holds in each case: either the old two samples remain or two zeros have replaced them.
    EXPECT_EQ(2, table.GetCount());
    EXPECT_EQ(c.samplesApplied ? 0.0f : 7.0f, table.GetAt(0));
    EXPECT_EQ(c.samplesApplied ? 0.0f : 8.0f, table.GetAt(1));
    EXPECT_EQ(c.minApplied ? 2.0f : 0.0f, table.GetMin());
    // The stored max is finite in each case and is applied whatever else fails.
    EXPECT_EQ(3.0f, table.GetMax());
  }
}

// Ranges whose span overflows float, or is so small that the scale does.
constexpr std::pair<float, float> kExtremeRanges[] = {
    {-3e38f, 3e38f}, {0.0f, 1e-44f}, {1e-38f, 1.0000001e-38f}, {-1e-45f, 1e-45f}, {3e38f, -3e38f}};

// Here the setters accept ranges that the arithmetic cannot handle. From -3e38 to 3e38 the span
// becomes infinite, and over 1e-44 the scale does; multiplying 0 by an infinite scale yields NaN.
// Positions must still land within 0 to 3, since they select samples.
TYPED_TEST(AnyLookupTable, ExtremeRangesKeepEveryPositionOnTheTable) {
  for (const auto& [min, max] : kExtremeRanges) {
    SCOPED_TRACE(testing::Message() << min << " to " << max);
    const auto table = MakeTable<TypeParam>({5, 7, 6, 9}, min, max);
    const float inf = std::numeric_limits<float>::infinity();
    // The midpoint is formed from halves because min + max or max - min may overflow.
    for (float x : {min, max, 0.0f, min / 2 + max / 2, kNaN, inf, -inf, 1e-45f}) {
      const float position = table.GetPosition(x);
      EXPECT_GE(position, 0.0f);
      EXPECT_LE(position, 3.0f);
      const float value = table.GetValue(x);
      EXPECT_GE(value, 5.0f);
      EXPECT_LE(value, 9.0f);
    }
  }
}

// Unlike the setters, loading rejects a pair of bounds whose scale cannot be represented, although
// each bound is finite by itself. The old bounds 0 and 1 stay together, while the three stored
// samples are still taken over.
TEST(LookupTable, StoredRangesTheSamplesCannotSpanAreRefused) {
  for (const auto& [min, max] : kExtremeRanges) {
    SCOPED_TRACE(testing::Message() << min << " to " << max);
    CMemDataObject data;
    data.WriteObject("table", CWriteWith([&](IWriteDataStream& stream) {
                       const float samples[3] = {1, 2, 3};
                       stream.WriteFloat("min", min);
                       stream.WriteFloat("max", max);
                       return WriteFloatArray(stream, samples, 3);
                     }));
    auto table = MakeTable<CLinearLookupTable>({7, 8}, 0, 1);
    TLookupTableDeSerializer<CLinearLookupTable> reader(table);
    EXPECT_FALSE(data.ReadObject("table", reader));
    EXPECT_EQ(0.0f, table.GetMin());
    EXPECT_EQ(1.0f, table.GetMax());
    EXPECT_EQ(3, table.GetCount());
    EXPECT_EQ(3.0f, table.GetValue(1.0f));
  }
  // One sample spans any range, and equal bounds are fine for any count.
  for (const auto& [count, min, max] : {std::tuple{1, -3e38f, 3e38f}, std::tuple{3, 2.0f, 2.0f}}) {
    CMemDataObject data;
    data.WriteObject("table", CWriteWith([&](IWriteDataStream& stream) {
                       const float samples[3] = {1, 2, 3};
                       stream.WriteFloat("min", min);
                       stream.WriteFloat("max", max);
                       return WriteFloatArray(stream, samples, count);
                     }));
    // These two cases must load. With one sample count - 1 is 0, so the huge span does no harm,
    // and equal bounds need no scale.
    CLinearLookupTable table;
    TLookupTableDeSerializer<CLinearLookupTable> reader(table);
    EXPECT_TRUE(data.ReadObject("table", reader));
    EXPECT_EQ(max, table.GetMax());
  }
}

// Only max is stored. The read reports failure for the absent keys but applies max and leaves the
// two samples alone.
TEST(LookupTable, MissingKeysFailTheReadButKeepWhatWasRead) {
  CMemDataObject data;
  data.WriteObject("table",
                   CWriteWith([](IWriteDataStream& stream) { return stream.WriteFloat("max", 5.0f); }));
  auto table = MakeTable<CLinearLookupTable>({1, 2}, 0, 1);
  TLookupTableDeSerializer<CLinearLookupTable> reader(table);
  EXPECT_FALSE(data.ReadObject("table", reader));
  EXPECT_EQ(5.0f, table.GetMax());
  EXPECT_EQ(2, table.GetCount());
}

TEST(NearestLookupTable, HalfwayPositionsTakeTheHigherSample) {
  // Four samples over [0, 3] make the argument equal to the position.
  const auto table = MakeTable<CNearestLookupTable>({10, 11, 12, 13}, 0, 3);
  EXPECT_EQ(11.0f, table.GetValue(1.49f));
  EXPECT_EQ(12.0f, table.GetValue(1.5f));
}

TEST(LinearLookupTable, InterpolatesBetweenSamplesAndReadsTheGuardAtMax) {
  const auto table = MakeTable<CLinearLookupTable>({10, 20}, 0, 1);
  EXPECT_EQ(12.5f, table.GetValue(0.25f));
  // At max the position is exactly the last sample, so the right-hand neighbour used for
  // interpolation is the guard behind it.
  EXPECT_EQ(20.0f, table.GetValue(1.0f));
}

TEST(LinearLookupTable, SampledDecibelTableMatchesTheFunctionAndClamps) {
  // Samples the function at 2048 evenly spaced points from 0.001 to 1, which TodB maps to -60 and
  // 0.
  const CLinearLookupTable table(2048, &FunctionsLibrary::TodB, 0.001f, 1.0f);
  EXPECT_EQ(2048, table.GetCount());
  EXPECT_NEAR(-60.0f, table.GetValue(0.001f), 1e-4f);
  EXPECT_EQ(0.0f, table.GetValue(1.0f));
  // Clamping happens before evaluation, so 0 gives the value at 0.001 rather than the minus
  // infinity of TodB(0).
  EXPECT_NEAR(-60.0f, table.GetValue(0.0f), 1e-4f);
  EXPECT_EQ(0.0f, table.GetValue(2.0f));
  EXPECT_NEAR(FunctionsLibrary::TodB(0.5f), table.GetValue(0.5f), 1e-3f);
}

// With one sample there is no step between samples, so the function is evaluated at min: 3 * 3 =
// 9, read for any argument.
TEST(LinearLookupTable, ASingleSampleIsTakenAtMin) {
  const CLinearLookupTable table(1, &FunctionsLibrary::Square, 3.0f, 5.0f);
  EXPECT_EQ(9.0f, table.GetValue(4.0f));
}

// The middle sample is a peak, and an ordinary smooth curve might overshoot it or dip below 0 near
// the ends.
TEST(SplineLookupTable, APeakStaysWithinItsSamplesWithFlatEnds) {
  const auto table = MakeTable<CSplineLookupTable>({0, 1, 0}, 0, 2);
  EXPECT_EQ(1.0f, table.GetValue(1.0f));
  EXPECT_EQ(0.0f, table.GetValue(0.0f));
  EXPECT_EQ(0.0f, table.GetValue(2.0f));
  for (int i = 1; i < 200; ++i) {
    const float x = static_cast<float>(i) / 100.0f;
    const float v = table.GetValue(x);
    EXPECT_GT(v, 0.0f) << x;
    EXPECT_LE(v, 1.0f) << x;
  }
  // Slope 0 at both ends: the curve starts and ends flat.
  EXPECT_LT(table.GetValue(0.01f), 0.001f);
  // At 0.01 from an end a straight line would give 0.01. A cubic with slope 0 at both samples
  // gives 3t^2 - 2t^3, about 0.0003, so the limit of 0.001 separates the two.
  EXPECT_LT(table.GetValue(1.99f), 0.001f);
}

TEST(SplineLookupTable, IsMonotoneWhereTheSamplesAre) {
  const auto table = MakeTable<CSplineLookupTable>({0, 1, 2, 3}, 0, 3);
  float previous = table.GetValue(0.0f);
  for (float x = 0.005f; x <= 3.0f; x += 0.005f) {
    const float v = table.GetValue(x);
    EXPECT_GE(v, previous) << x;
    previous = v;
  }
}

TEST(SplineLookupTable, NeverLeavesTheRangeOfTheNeighbouringSamples) {
  // The fixed seed keeps the samples the same in each run with a given standard library.
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> level(-100.0f, 10.0f);
  std::vector<float> samples(512);
  for (float& s : samples)
    s = level(random);
  samples[100] = samples[101] = samples[102]; // plateaus and sharp steps too
  // One huge sample makes steep steps on both sides, where overshoot would be largest.
  samples[200] = 1e6f;
  const auto table = MakeTable<CSplineLookupTable>(samples, 0, 511);
  for (int i = 0; i + 1 < 512; ++i) {
    const float lo = std::min(samples[i], samples[i + 1]);
    const float hi = std::max(samples[i], samples[i + 1]);
    // Rounding grows with the size of the samples, so the allowance is relative to the larger one.
    const float slack = 1e-6f * std::max(std::fabs(lo), std::fabs(hi));
    // Steps of 1/16 are exact in float, and k = 0 and k = 16 hit the two samples themselves.
    for (int k = 0; k <= 16; ++k) {
      const float v = table.GetValue(static_cast<float>(i) + static_cast<float>(k) / 16.0f);
      ASSERT_GE(v, lo - slack) << i << " " << k;
      ASSERT_LE(v, hi + slack) << i << " " << k;
    }
  }
}

// Storage holds one leading guard, the samples, then two trailing guards; three samples occupy
// indices 1 to 3. Writing the last sample also refreshes the guards at 4 and 5, but writing sample
// 0 leaves index 0 as it was. Only SetValues copies the first sample there.
TEST(SplineLookupTable, FilledValueByValueLeavesTheLeadingGuardAlone) {
  CSplineLookupTable table(3);
  table.SetMax(2);
  table.SetValue(0, 5);
  table.SetValue(1, 6);
  table.SetValue(2, 7);
  EXPECT_EQ(0.0f, table.GetStoredValues()[0]);
  EXPECT_EQ(7.0f, table.GetStoredValues()[4]);
  EXPECT_EQ(7.0f, table.GetStoredValues()[5]);
  EXPECT_EQ(7.0f, table.GetValue(2.0f));
  EXPECT_EQ(5.0f, table.GetAt(0));

  const float samples[] = {5, 6, 7};
  table.SetValues(samples, 3);
  EXPECT_EQ(5.0f, table.GetStoredValues()[0]);
  table.SetValue(0, 1);
  EXPECT_EQ(5.0f, table.GetStoredValues()[0]);
}

TEST(SplineLookupTable, ASingleSampleWrittenByValueIsReadEverywhere) {
  CSplineLookupTable table(1);
  table.SetMax(1);
  // Sample 0 is also the last one here, so writing it must refresh the trailing guards as well.
  table.SetValue(0, 4);
  for (float x : {0.0f, 0.5f, 1.0f})
    EXPECT_EQ(4.0f, table.GetValue(x));
}

TEST(SplineLookupTable, GrowingKeepsTheSamplesAndZeroesNewPositions) {
  CSplineLookupTable table;
  const float samples[] = {1, 2};
  table.SetValues(samples, 2);
  // With two samples the trailing guards sat at indices 3 and 4, which now belong to samples 2 and
  // 3. Their old contents must not turn into samples.
  table.SetCount(6);
  EXPECT_EQ(1.0f, table.GetAt(0));
  EXPECT_EQ(2.0f, table.GetAt(1));
  // Six samples need nine stored values, so index 8 is the last trailing guard.
  EXPECT_EQ(0.0f, table.GetStoredValues()[8]);
}

} // namespace
