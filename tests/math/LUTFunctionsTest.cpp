/*
 * Exercises functions that evaluate a sample table, through saving, loading, cloning and
 * evaluation. Most tests fill a table, set its range so that expected values can be worked out by
 * hand, then pass the function through a CMemDataObject or a clone and compare the results. The
 * circular variants add an offset that has to stay consistent with the table, so several tests
 * change or damage one of the two and check the other.
 */
#include <gtest/gtest.h>

#include <memory>

#include "StoredForms.h"
#include "math/LUTFunctions.h"

using namespace Orrin::Math;
using Orrin::Serialization::CMemDataObject;
using OrrinTest::SaveAndLoad;

namespace {

// Samples 10, 11, ..., 17 (sample i is 10 + i) over [0, 7].
constexpr float kEight[] = {10, 11, 12, 13, 14, 15, 16, 17};

// The samples must go in before the offset, because SetOffset accepts only 0 to count - 1. With 8
// samples over [0, 7] the argument equals the sample position.
CCircularLUTFunction MakeCircular(int offset) {
  CCircularLUTFunction function;
  function.SetValues(kEight, 8);
  function.SetRange(0, 7);
  EXPECT_TRUE(function.SetOffset(offset));
  return function;
}

TEST(LUTFunction, SavesOneTableObjectAndLoadsBackEveryValue) {
  CSplineLUTFunction function;
  const float samples[] = {0, 3, 1, 4, 1, 5};
  function.GetTable().SetValues(samples, 6);
  function.GetTable().SetMax(5);

  CMemDataObject data;
  ASSERT_TRUE(function.Serialize(data));
  // A single entry: the function adds nothing of its own beside the table.
  EXPECT_EQ(1, data.GetCount());
  EXPECT_TRUE(data.HasValue("table"));

  CSplineLUTFunction loaded;
  ASSERT_TRUE(loaded.DeSerialize(data));
  for (int i = 0; i <= 50; ++i) {
    const float x = static_cast<float>(i) / 10.0f;
    // Exact equality is right here, since both objects evaluate the same samples over the same
    // range with the same code.
    EXPECT_EQ(function.GetValue(x), loaded.GetValue(x)) << x;
  }
}

// The stored table does not tie itself to an interpolator. At 0.6 the nearest reader picks sample
// 1 and gives 10, while the linear one gives 0 + 0.6 * 10 = 6.
TEST(LUTFunction, AStoredFormLoadsIntoAnotherInterpolator) {
  CNearestLUTFunction nearest;
  const float samples[] = {0, 10};
  nearest.GetTable().SetValues(samples, 2);
  nearest.GetTable().SetMax(1);
  CMemDataObject data;
  ASSERT_TRUE(nearest.Serialize(data));

  CLinearLUTFunction linear;
  ASSERT_TRUE(linear.DeSerialize(data));
  EXPECT_EQ(10.0f, nearest.GetValue(0.6f));
  EXPECT_EQ(6.0f, linear.GetValue(0.6f));
}

TEST(CircularLUTFunction, ReadsOnePeriodStartingAtTheOffset) {
  const CCircularLUTFunction function = MakeCircular(3);
  // The offset is added to the position: 0 + 3 reads sample 3, which is 13.
  EXPECT_EQ(13.0f, function.GetValue(0.0f));
  EXPECT_EQ(17.0f, function.GetValue(4.0f));
  EXPECT_EQ(17.0f, function.GetValue(4.5f)); // flat towards the seam
  EXPECT_EQ(10.0f, function.GetValue(5.0f)); // position 8 wraps to sample 0
  EXPECT_EQ(12.0f, function.GetValue(7.0f));
  // The argument is clamped to the range before the offset applies, so 100 reads like 7: position
  // 10 wraps to sample 2.
  EXPECT_EQ(12.0f, function.GetValue(100.0f));
}

TEST(CircularLUTFunction, TakesItsPeriodFromTheLoadedTable) {
  const CCircularLUTFunction source = MakeCircular(3);
  CMemDataObject data;
  ASSERT_TRUE(source.Serialize(data));
  CCircularLUTFunction loaded;
  ASSERT_TRUE(loaded.DeSerialize(data));
  EXPECT_EQ(8, loaded.GetCount());
  EXPECT_EQ(3, loaded.GetOffset());
  // Position 5 + 3 = 8 wraps to sample 0 only if the period became 8 on loading.
  EXPECT_EQ(10.0f, loaded.GetValue(5.0f));

  // Setting the count must resize the table too, or period and samples would disagree.
  loaded.SetCount(16);
  EXPECT_EQ(16, loaded.GetCount());
  EXPECT_EQ(16, loaded.GetTable().GetCount());
}

TEST(CircularLUTFunction, OffsetsOutsideThePeriodAreRefused) {
  CCircularLUTFunction function = MakeCircular(3);
  // With a period of 8 the last valid offset is 7. A refused call leaves the old offset in place.
  EXPECT_FALSE(function.SetOffset(8));
  EXPECT_FALSE(function.SetOffset(-1));
  EXPECT_EQ(3, function.GetOffset());

  // Shrinking the period wraps the offset into it.
  function.SetCount(2);
  // 3 modulo 2 is 1.
  EXPECT_EQ(1, function.GetOffset());
}

TEST(CircularLUTFunction, AStoredOffsetOutsideTheTableFailsToLoad) {
  for (int offset : {8, 1000, -1}) {
    SCOPED_TRACE(offset);
    CMemDataObject data;
    const CCircularLUTFunction source = MakeCircular(0);
    ASSERT_TRUE(source.Serialize(data));
    // Replaces the valid offset just saved, leaving the table itself intact.
    data.WriteInt("offset", offset);

    CCircularLUTFunction loaded = MakeCircular(5);
    EXPECT_FALSE(loaded.DeSerialize(data));
    EXPECT_EQ(5, loaded.GetOffset());
    // A bad offset that got through would read outside the samples, so the whole range is scanned
    // for values beyond 10 to 17.
    for (float x = 0.0f; x <= 7.0f; x += 0.25f) {
      const float v = loaded.GetValue(x);
      EXPECT_GE(v, 10.0f);
      EXPECT_LE(v, 17.0f);
    }
  }
}

TEST(CircularLUTFunction, AnOffsetPastASmallerLoadedTableIsWrapped) {
  CCircularLUTFunction small;
  const float samples[] = {1, 2, 3};
  small.SetValues(samples, 3);
  small.SetRange(0, 2);
  CMemDataObject data;
  ASSERT_TRUE(small.Serialize(data));
  // Without the key the load reports failure, yet the three-sample table has been taken over. The
  // old offset 7 no longer fits and becomes 7 modulo 3 = 1, so argument 0 reads sample 1.
  data.RemoveValue("offset");

  CCircularLUTFunction loaded = MakeCircular(7);
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(1, loaded.GetOffset());
  EXPECT_EQ(2.0f, loaded.GetValue(0.0f));
}

TEST(DeprecatedCircularLUTFunction, AddsTheOffsetAndWrapsOnceByTheSpan) {
  CDeprecatedCircularLUTFunction function;
  // A linear ramp, so that reading at v yields 10 v.
  const float samples[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  function.GetTable().SetValues(samples, 11);
  function.GetTable().SetMax(1);
  // This offset is in units of the argument, not in samples. 0.5 becomes 0.75 and reads 7.5; 0.9
  // becomes 1.15, loses the span of 1 and reads 1.5 at 0.15; 3 becomes 3.25, then 2.25, and is
  // clamped to the last sample.
  function.SetOffsetValue(0.25f);
  EXPECT_NEAR(7.5f, function.GetValue(0.5f), 1e-5f);
  EXPECT_NEAR(1.5f, function.GetValue(0.9f), 1e-5f);
  EXPECT_EQ(10.0f, function.GetValue(3.0f)); // still above max after one wrap

  CMemDataObject data;
  ASSERT_TRUE(function.Serialize(data));
  CDeprecatedCircularLUTFunction loaded;
  EXPECT_TRUE(loaded.DeSerialize(data));
  EXPECT_EQ(0.25f, loaded.GetOffsetValue());
  EXPECT_NEAR(1.5f, loaded.GetValue(0.9f), 1e-5f);
}

TEST(DeprecatedCircularLUTFunction, AMissingOffsetFailsTheLoadButKeepsTheTable) {
  CMemDataObject data;
  // A plain spline function stores a table but no offset, which gives the incomplete input needed
  // here.
  CSplineLUTFunction plain;
  const float samples[] = {1, 2};
  plain.GetTable().SetValues(samples, 2);
  ASSERT_TRUE(plain.Serialize(data));
  CDeprecatedCircularLUTFunction loaded;
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(2, loaded.GetTable().GetCount());
}

TEST(LUTFunctions, ClonesAreIndependent) {
  CSplineLUTFunction spline;
  const float samples[] = {1, 2, 3};
  spline.GetTable().SetValues(samples, 3);
  spline.GetTable().SetMax(2);
  std::unique_ptr<IFunction> splineClone(spline.Clone());
  spline.GetTable().SetValue(1, 50);
  EXPECT_EQ(2.0f, splineClone->GetValue(1.0f));

  CCircularLUTFunction circular = MakeCircular(2);
  std::unique_ptr<IFunction> circularClone(circular.Clone());
  // Changes both things the clone could share: shared samples would make it read 99, a shared
  // offset 10.
  circular.SetValue(2, 99);
  ASSERT_TRUE(circular.SetOffset(0));
  EXPECT_EQ(12.0f, circularClone->GetValue(0.0f));

  CDeprecatedCircularLUTFunction deprecated;
  deprecated.GetTable().SetValues(samples, 3);
  std::unique_ptr<IFunction> deprecatedClone(deprecated.Clone());
  deprecated.GetTable().SetValue(0, 40);
  EXPECT_EQ(1.0f, deprecatedClone->GetValue(0.0f));
  // Cloning through the interface must keep the concrete class.
  EXPECT_STREQ(CDeprecatedCircularLUTFunction::TypeId, deprecatedClone->GetTypeId());
}

TEST(LUTFunctions, SavedAsPolymorphicMembersTheyComeBackAsTheirClass) {
  CLinearLUTFunction linear;
  const float samples[] = {2, 4};
  linear.GetTable().SetValues(samples, 2);
  linear.GetTable().SetMax(1);
  // Saved and loaded through the base type, so the concrete class has to be recovered from the
  // stored form.
  const std::unique_ptr<IFunction> loaded = SaveAndLoad<IFunction>(linear);
  ASSERT_NE(nullptr, loaded);
  EXPECT_STREQ(CLinearLUTFunction::TypeId, loaded->GetTypeId());
  EXPECT_EQ(3.0f, loaded->GetValue(0.5f));
}

} // namespace
