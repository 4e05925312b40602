/*
 * Checks CSweptValues and CSweptCurvesFunction, which keep the newest time-stamped values or
 * curves in a buffer and look them up by an offset from the newest stamp. SetCapacity has to come
 * first, then points with finite, strictly rising stamps. An offset of zero or more gives the
 * newest entry, a negative one interpolates between neighbours, and one that reaches the oldest
 * stamp or goes past it gives the default. ThreePoints, TwoCurves and Fill build the objects; the
 * storage tests serialize them, change or remove keys in the data object and load the result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "StoredForms.h"
#include "math/Constants.h"
#include "math/StartupRegistration.h"
#include "math/SweptCurvesFunction.h"
#include "math/SweptValues.h"
#include "support/FloatValues.h"

using namespace Orrin::Math;
using Orrin::Serialization::CMemDataObject;

namespace {

using OrrinTest::kNaN;

// The swept classes and the curves they hold are read back through the
// process registry.
class RegisteredEnvironment : public testing::Environment {
public:
  void SetUp() override { Orrin::Runtime::RegisterFrameworkClasses(Orrin::Runtime::GetFactoryRegistry()); }
};
// GoogleTest takes ownership of the environment and deletes it. Initializing a constant at
// namespace scope makes the call run before the tests start.
const testing::Environment* const kRegistered = testing::AddGlobalTestEnvironment(new RegisteredEnvironment);

struct CCapacityCase {
  unsigned requested;
  int capacity;
};

class SweptCapacityTest : public testing::TestWithParam<CCapacityCase> {};

// Both classes must round alike, so each case is applied to both.
TEST_P(SweptCapacityTest, RoundsToAPowerOfTwo) {
  CSweptValues values;
  ASSERT_TRUE(values.SetCapacity(GetParam().requested));
  EXPECT_EQ(values.GetCapacity(), GetParam().capacity);
  CSweptCurvesFunction curves;
  ASSERT_TRUE(curves.SetCapacity(GetParam().requested));
  EXPECT_EQ(curves.GetCapacity(), GetParam().capacity);
}

// Requests round up to a power of two: 5 gives 8 and 1000 gives 1024, while powers from 2 upwards
// stay as they are. The small cases are special: 0 gives 1, and 1 gives 2.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SweptCapacityTest,
    testing::Values(CCapacityCase{0, 1}, CCapacityCase{1, 2}, CCapacityCase{2, 2}, CCapacityCase{3, 4},
                    CCapacityCase{4, 4}, CCapacityCase{5, 8}, CCapacityCase{1000, 1024},
                    CCapacityCase{CSweptTimeline::kMaxCapacity, CSweptTimeline::kMaxCapacity}));

TEST(SweptValues, AHugeCapacityIsRefusedAndChangesNothing) {
  CSweptValues values;
  ASSERT_TRUE(values.SetCapacity(4));
  ASSERT_TRUE(values.AddValue(1.0f, 10.0f));
  // The first value is just past the limit. Rounding UINT_MAX up to a power of two would need
  // 2^32, which a 32-bit unsigned cannot hold, so it has to be refused before any rounding.
  for (unsigned huge : {static_cast<unsigned>(CSweptTimeline::kMaxCapacity) + 1, UINT_MAX}) {
    EXPECT_FALSE(values.SetCapacity(huge));
    EXPECT_EQ(values.GetCapacity(), 4);
    // The point recorded earlier is still there, so a refusal must come before the old buffer is
    // dropped.
    EXPECT_EQ(values.GetValue(0.0f), 10.0f);
  }
  CSweptCurvesFunction curves;
  EXPECT_FALSE(curves.SetCapacity(UINT_MAX));
  EXPECT_EQ(curves.GetCapacity(), 0);
}

// Capacity 4, points (1, 10), (2, 20), (3, 30), default value 7.
CSweptValues ThreePoints() {
  CSweptValues values;
  // The capacity must be set before the points, because an unsized object refuses them and sizing
  // discards them.
  values.SetCapacity(4);
  values.SetDefaultValue(7.0f);
  values.AddValue(1.0f, 10.0f);
  values.AddValue(2.0f, 20.0f);
  values.AddValue(3.0f, 30.0f);
  return values;
}

TEST(SweptValues, InterpolatesBetweenThePointsAroundTheOffset) {
  const CSweptValues values = ThreePoints();
  EXPECT_FLOAT_EQ(values.GetPointsPerSecond(), 1.0f);
  // Offsets count from the newest stamp, 3. At -0.25 the target time is 2.75, three quarters of
  // the way from 20 to 30, which gives 27.5. At -2 the target is exactly the oldest stamp and
  // already gives the default, as the oldest point serves only as the lower end of an interval.
  // NaN gives the default too.
  const struct {
    float t, value;
  } cases[] = {{5.0f, 30.0f},  {0.0f, 30.0f}, {-0.25f, 27.5f}, {-0.5f, 25.0f}, {-1.0f, 20.0f},
               {-1.5f, 15.0f}, {-2.0f, 7.0f}, {-2.5f, 7.0f},   {-1e30f, 7.0f}, {kNaN, 7.0f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(values.GetValue(c.t), c.value) << "t = " << c.t;
}

TEST(SweptValues, RefusesPointsThatDoNotComeAfterTheNewest) {
  CSweptValues values = ThreePoints();
  // An equal stamp is refused like an older one: it would leave an interval of zero length to
  // interpolate over.
  EXPECT_FALSE(values.AddValue(3.0f, 99.0f));
  EXPECT_FALSE(values.AddValue(2.5f, 99.0f));
  EXPECT_FALSE(values.AddValue(kNaN, 99.0f));
  EXPECT_EQ(values.GetPointsCount(), 3);
  EXPECT_EQ(values.GetValue(0.0f), 30.0f);
  // The refused points left the newest stamp at 3, so 3.5 is still accepted.
  EXPECT_TRUE(values.AddValue(3.5f, 40.0f));
  EXPECT_EQ(values.GetValue(0.0f), 40.0f);
}

// A stamp that is no finite number would leave no stamp that could follow it,
// so it is refused even as the first point.
TEST(SweptValues, RefusesATimeThatIsNoFiniteNumberEvenAsTheFirstPoint) {
  for (float time : {kNaN, INFINITY, -INFINITY}) {
    SCOPED_TRACE(time);
    CSweptValues values;
    values.SetCapacity(4);
    EXPECT_FALSE(values.AddValue(time, 99.0f));
    EXPECT_EQ(values.GetPointsCount(), 0);
    // Ordinary stamps are accepted after the refusal, so the refused one left no trace.
    EXPECT_TRUE(values.AddValue(1.0f, 10.0f));
    EXPECT_TRUE(values.AddValue(2.0f, 20.0f));
    // Positive infinity does come after stamp 2, so a test for a later stamp alone would let it
    // in.
    EXPECT_FALSE(values.AddValue(time, 99.0f));
    EXPECT_FLOAT_EQ(values.GetValue(-0.5f), 15.0f);

    CSweptCurvesFunction curves;
    curves.SetCapacity(4);
    EXPECT_FALSE(curves.AddCurve(time, CConstantFunction(99.0f)));
    EXPECT_EQ(curves.GetPointsCount(), 0);
    // The curve passed is a temporary that is gone after this line, yet it is evaluated on the
    // next one, so the object has to keep a curve of its own.
    EXPECT_TRUE(curves.AddCurve(1.0f, CConstantFunction(10.0f)));
    EXPECT_EQ(curves.GetValue(0.0f, 0.0f), 10.0f);
  }
}

TEST(SweptValues, RefusesPointsBeforeItIsSized) {
  CSweptValues values;
  EXPECT_FALSE(values.AddValue(1.0f, 10.0f));
  // Without points the lookup falls back to the default value, which is 0 until it is set.
  EXPECT_EQ(values.GetValue(0.0f), 0.0f);
  CSweptCurvesFunction curves;
  EXPECT_FALSE(curves.AddCurve(1.0f, CConstantFunction(1.0f)));
  EXPECT_EQ(curves.GetValue(0.0f, 0.0f), 0.0f);
}

TEST(SweptValues, AFullBufferKeepsTheNewestPoints) {
  CSweptValues values;
  values.SetCapacity(4);
  values.SetDefaultValue(-1.0f);
  // The fifth point overwrites the first and leaves stamps 2 to 5, so lookups have to step from
  // slot 0 back to the last slot.
  for (int i = 1; i <= 5; ++i)
    ASSERT_TRUE(values.AddValue(static_cast<float>(i), 10.0f * i));
  EXPECT_EQ(values.GetPointsCount(), 4);
  EXPECT_FLOAT_EQ(values.GetValue(-2.5f), 25.0f); // between the second and third points
  EXPECT_FLOAT_EQ(values.GetValue(-3.0f), -1.0f); // the second point is the oldest kept
  EXPECT_FLOAT_EQ(values.GetValue(0.0f), 50.0f);
}

TEST(SweptValues, ASinglePointIsNowOnly) {
  CSweptValues values;
  values.SetCapacity(8);
  values.SetDefaultValue(-1.0f);
  values.AddValue(10.0f, 5.0f);
  EXPECT_EQ(values.GetValue(0.0f), 5.0f);
  EXPECT_EQ(values.GetValue(3.0f), 5.0f);
  // A single point has no older neighbour to interpolate with, so even a small step back gives the
  // default.
  EXPECT_EQ(values.GetValue(-0.1f), -1.0f);
}

TEST(SweptValues, SizingAgainDiscardsThePointsButKeepsTheSettings) {
  CSweptValues values = ThreePoints();
  values.SetDuration(2.0f);
  // Growing the buffer from 4 to 16 drops the points just as any new size does, so a recording
  // cannot be enlarged while keeping its contents.
  values.SetCapacity(16);
  EXPECT_EQ(values.GetPointsCount(), 0);
  EXPECT_EQ(values.GetValue(0.0f), 7.0f);
  EXPECT_EQ(values.GetDuration(), 2.0f);
  EXPECT_FLOAT_EQ(values.GetPointsPerSecond(), 1.0f);
}

// The value at offset t recomputed from the points kept (the newest last).
float Reference(const std::vector<std::pair<float, float>>& points, float t, float defaultValue) {
  if (points.empty())
    return defaultValue;
  if (t >= 0.0f)
    return points.back().second;
  const float target = points.back().first + t;
  // Walks from the newest pair back to the one whose interval holds the target. The lower end is
  // open and the upper end closed, so a target on the oldest stamp falls through to the default.
  // The weight is the part of the gap already passed: 2.75 between 2 and 3 gives 0.75. Strictly
  // rising stamps keep the divisor above zero.
  for (size_t i = points.size() - 1; i > 0; --i) {
    const auto& [olderTime, older] = points[i - 1];
    const auto& [newerTime, newer] = points[i];
    if (olderTime < target && target <= newerTime)
      return older + (newer - older) * ((target - olderTime) / (newerTime - olderTime));
  }
  return defaultValue;
}

TEST(SweptValues, FindsTheExactValueWhateverTheSpacing) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> gap(0.001f, 0.5f);
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  CSweptValues values;
  values.SetCapacity(32);
  values.SetDefaultValue(-1000.0f);
  std::vector<std::pair<float, float>> kept;
  float time = 0.0f;
  // With 200 points for 32 slots the buffer wraps several times.
  for (int i = 0; i < 200; ++i) {
    // Bursts and pauses, so that the rate estimate is often far off.
    time += i % 17 == 0 ? 3.0f : gap(random);
    const float v = value(random);
    ASSERT_TRUE(values.AddValue(time, v));
    kept.emplace_back(time, v);
    // Drops the oldest pair past 32, so that this list mirrors what the buffer still holds.
    if (kept.size() > 32)
      kept.erase(kept.begin());
    // Looks up 47 offsets after each new point. While few points are held, the far offsets lie
    // before the oldest one and must give the default.
    for (float t = 0.0f; t > -8.0f; t -= 0.173f)
      ASSERT_FLOAT_EQ(values.GetValue(t), Reference(kept, t, -1000.0f)) << "point " << i << ", t = " << t;
  }
}

// Capacity 8, eleven points two per second, so that the buffer has wrapped.
template <class Swept>
void Fill(Swept& swept) {
  swept.SetCapacity(8);
  swept.SetDuration(4.0f);
  // The stamps run from 0 to 5 and the values are 0, 1, 4 up to 100. The buffer keeps the last
  // eight points, with stamps 1.5 to 5 and values 9 to 100. The uneven steps between the squares
  // make a wrong slot show up in the result.
  for (int i = 0; i < 11; ++i) {
    // The branch for the other class must be dropped at compile time, because each class has only
    // one of the two methods called here.
    if constexpr (std::is_same_v<Swept, CSweptValues>)
      swept.AddValue(0.5f * i, static_cast<float>(i * i));
    else
      swept.AddCurve(0.5f * i, CConstantFunction(static_cast<float>(i * i)));
  }
}

template <class Swept>
void ExpectSameValues(const Swept& a, const Swept& b) {
  // The offsets run past the 3.5 seconds that Fill leaves in the buffer, so the defaults are
  // compared as well. Steps of 0.125 are exact in binary, so the offsets carry no rounding error.
  for (float t = 1.0f; t > -5.0f; t -= 0.125f) {
    if constexpr (std::is_same_v<Swept, CSweptValues>)
      EXPECT_EQ(a.GetValue(t), b.GetValue(t)) << "t = " << t;
    else
      EXPECT_EQ(a.GetValue(t, 0.5f), b.GetValue(t, 0.5f)) << "t = " << t;
  }
}

TEST(SweptValues, RoundTripsThroughStorage) {
  CSweptValues values;
  Fill(values);
  values.SetDefaultValue(-3.0f);
  // Saving through the interface stores the type id along with the content, and loading creates
  // the object from that id.
  const std::unique_ptr<IFunction> loaded = OrrinTest::SaveAndLoad<IFunction>(values);
  ASSERT_NE(loaded, nullptr);
  const auto& copy = dynamic_cast<const CSweptValues&>(*loaded);
  EXPECT_EQ(copy.GetCapacity(), 8);
  EXPECT_EQ(copy.GetPointsCount(), 8);
  EXPECT_EQ(copy.GetDuration(), 4.0f);
  EXPECT_EQ(copy.GetPointsPerSecond(), values.GetPointsPerSecond());
  ExpectSameValues(values, copy);
}

TEST(SweptValues, WritesEverySlotOfTheStoredForm) {
  CSweptValues values = ThreePoints();
  CMemDataObject data;
  ASSERT_TRUE(values.Serialize(data));
  int version = 0, currentIndex = 0, mask = 0, pointsCount = 0;
  EXPECT_TRUE(data.ReadInt("version", version));
  EXPECT_EQ(version, 1);
  EXPECT_TRUE(data.ReadInt("currentIndex", currentIndex));
  // The index is the slot of the newest point, 2 after three points, and the mask is the capacity
  // less one, 3 for four slots.
  EXPECT_EQ(currentIndex, 2);
  EXPECT_TRUE(data.ReadInt("mask", mask));
  EXPECT_EQ(mask, 3);
  EXPECT_TRUE(data.ReadInt("pointsCount", pointsCount));
  EXPECT_EQ(pointsCount, 3);
  // Slot 3 never received a point but is stored all the same, as 0. Starting from -1 keeps a
  // failed read from passing for that zero.
  OrrinTest::CReadWith checkValues([](const Orrin::Serialization::IReadDataStream& stream) {
    int count = 0;
    float last = -1.0f;
    return stream.ReadInt("valueCount", count) && count == 4 && stream.ReadFloat("value3", last) &&
           last == 0.0f;
  });
  EXPECT_TRUE(data.ReadObject("values", checkValues));
  OrrinTest::CReadWith checkTimes([](const Orrin::Serialization::IReadDataStream& stream) {
    int count = 0;
    float time = 0.0f;
    return stream.ReadInt("timeCount", count) && count == 4 && stream.ReadFloat("time2", time) &&
           time == 3.0f;
  });
  EXPECT_TRUE(data.ReadObject("times", checkTimes));
}

TEST(SweptValues, ClonesKeepEveryPoint) {
  CSweptValues values;
  Fill(values);
  const std::unique_ptr<CSweptValues> clone(values.Clone());
  EXPECT_EQ(clone->GetPointsCount(), values.GetPointsCount());
  EXPECT_EQ(clone->GetCapacity(), values.GetCapacity());
  ExpectSameValues(values, *clone);
  // The new point goes to the original only. The clone must still answer with 100, the value of
  // the last point from Fill, and not with 1.
  values.AddValue(100.0f, 1.0f);
  EXPECT_EQ(clone->GetValue(0.0f), 100.0f);
}

// A stored form of ThreePoints with one key overwritten.
struct CCorruption {
  const char* key;
  int value;
};

class SweptCorruptionTest : public testing::TestWithParam<CCorruption> {};

TEST_P(SweptCorruptionTest, LoadingInconsistentBuffersLeavesTheObjectEmpty) {
  CMemDataObject data;
  ThreePoints().Serialize(data);
  // Writing under an existing key replaces its value, so the rest of the stored form stays valid.
  data.WriteInt(GetParam().key, GetParam().value);

  // The target starts with points and a default of 7, so the zeros expected below show that a
  // refused load clears the old contents too.
  CSweptValues loaded = ThreePoints();
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(loaded.GetCapacity(), 0);
  EXPECT_EQ(loaded.GetPointsCount(), 0);
  EXPECT_EQ(loaded.GetDefaultValue(), 0.0f);
  EXPECT_EQ(loaded.GetValue(0.0f), 0.0f);
  // The refusal comes from the missing capacity, not from the stamp, as the same point is accepted
  // once the object is sized.
  EXPECT_FALSE(loaded.AddValue(10.0f, 1.0f));
  // Sized again, it works as new.
  ASSERT_TRUE(loaded.SetCapacity(2));
  EXPECT_TRUE(loaded.AddValue(10.0f, 1.0f));
  EXPECT_EQ(loaded.GetValue(0.0f), 1.0f);
}

// The valid form has mask 3, index 2 and three points, and each case breaks one relation between
// them. The mask plus one must be a power of two and match the four stored slots, the index must
// name one of the slots 0 to 3 when there are points, and the count must lie between 0 and 4.
// INT_MAX plus one would overflow an int, and a count of 0 contradicts a newest slot of 2.
INSTANTIATE_TEST_SUITE_P(StoredForms, SweptCorruptionTest,
                         testing::Values(CCorruption{"mask", 2}, // capacity 3: not a power of two
                                         CCorruption{"mask", 7}, // does not match the buffers
                                         CCorruption{"mask", INT_MAX}, CCorruption{"mask", -1},
                                         CCorruption{"currentIndex", 4}, CCorruption{"currentIndex", -2},
                                         CCorruption{"currentIndex", -1}, // points but no newest slot
                                         CCorruption{"pointsCount", 5}, CCorruption{"pointsCount", -1},
                                         CCorruption{"pointsCount", 0}));

// A stored form of ThreePoints (stamps 1, 2 and 3 in slots 0 to 2, slot 3
// unused) with other time stamps.
struct CStoredTimes {
  float times[4];
  // Whether DeSerialize is expected to accept these stamps.
  bool loads;
};

class SweptStoredTimesTest : public testing::TestWithParam<CStoredTimes> {};

TEST_P(SweptStoredTimesTest, LoadsOnlyStampsThatRiseStrictly) {
  CMemDataObject data;
  ThreePoints().Serialize(data);
  // Replaces the stored stamps using the same keys the class writes. The write stands before "&&
  // result", so the remaining stamps are written even after one has failed.
  OrrinTest::CWriteWith times([](Orrin::Serialization::IWriteDataStream& stream) {
    bool result = stream.WriteInt("timeCount", 4);
    for (int i = 0; i < 4; ++i)
      result = stream.WriteFloat(("time" + std::to_string(i)).c_str(), GetParam().times[i]) && result;
    return result;
  });
  data.WriteObject("times", times);

  CSweptValues loaded;
  EXPECT_EQ(loaded.DeSerialize(data), GetParam().loads);
  if (GetParam().loads) {
    EXPECT_EQ(loaded.GetPointsCount(), 3);
    EXPECT_FLOAT_EQ(loaded.GetValue(-0.5f), 25.0f);
  } else {
    EXPECT_EQ(loaded.GetCapacity(), 0);
    EXPECT_EQ(loaded.GetValue(-0.5f), 0.0f);
  }
}

// Only the slots that hold points are judged, which is why NaN in slot 3 loads. The stamps 1, 2,
// INFINITY and -INFINITY, 2, 3 do rise strictly, so finiteness has to be tested separately from
// the order.
INSTANTIATE_TEST_SUITE_P(StoredForms, SweptStoredTimesTest,
                         testing::Values(CStoredTimes{{1.0f, 2.0f, 3.0f, kNaN}, true}, // slot 3 holds no point
                                         CStoredTimes{{1.0f, 5.0f, 3.0f, 0.0f}, false},
                                         CStoredTimes{{1.0f, 3.0f, 3.0f, 0.0f}, false},
                                         CStoredTimes{{kNaN, 2.0f, 3.0f, 0.0f}, false},
                                         CStoredTimes{{1.0f, 2.0f, INFINITY, 0.0f}, false},
                                         CStoredTimes{{-INFINITY, 2.0f, 3.0f, 0.0f}, false}));

TEST(SweptValues, AnAbsurdStoredCountIsRefusedWithoutAllocating) {
  CMemDataObject data;
  ThreePoints().Serialize(data);
  // The object announces INT_MAX values but contains none, so the count has to be checked before a
  // buffer is sized from it.
  OrrinTest::CWriteWith hugeValues(
      [](Orrin::Serialization::IWriteDataStream& stream) { return stream.WriteInt("valueCount", INT_MAX); });
  data.WriteObject("values", hugeValues);
  CSweptValues loaded;
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(loaded.GetCapacity(), 0);
}

TEST(SweptValues, AMissingKeyFailsTheLoadButKeepsAConsistentObject) {
  CMemDataObject data;
  ThreePoints().Serialize(data);
  // Unlike a broken mask or index, a missing duration does not affect how the slots fit together.
  // The load reports failure, yet the points are in place: offset -0.5 is time 2.5, halfway from
  // 20 to 30.
  data.RemoveValue("duration");
  CSweptValues loaded;
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(loaded.GetValue(-0.5f), 25.0f);
}

// Two curves, constant 1 at time 0 and constant 3 at time 1.
CSweptCurvesFunction TwoCurves() {
  CSweptCurvesFunction curves;
  curves.SetCapacity(4);
  // A default of -1 lies outside the range from 1 to 3 of the two curves, so a fallback cannot be
  // mistaken for an interpolated value.
  curves.SetDefaultCurve(CConstantFunction(-1.0f));
  curves.AddCurve(0.0f, CConstantFunction(1.0f));
  curves.AddCurve(1.0f, CConstantFunction(3.0f));
  return curves;
}

TEST(SweptCurvesFunction, InterpolatesBetweenTheCurvesAroundTheOffset) {
  const CSweptCurvesFunction curves = TwoCurves();
  // The curves are constant, so the second argument must not matter. Offset -0.5 lies midway
  // between 1 and 3 and gives 2, while -1 reaches the oldest stamp and gives the default.
  for (float x : {-10.0f, 0.0f, 0.5f, 1e6f}) {
    EXPECT_FLOAT_EQ(curves.GetValue(-0.5f, x), 2.0f);
    EXPECT_FLOAT_EQ(curves.GetValue(0.0f, x), 3.0f);
    EXPECT_FLOAT_EQ(curves.GetValue(-1.0f, x), -1.0f);
  }
}

TEST(SweptCurvesFunction, EvaluatesEachCurveAtTheSecondArgument) {
  CSweptCurvesFunction curves;
  curves.SetCapacity(2);
  // Stamps 0 and 2 put offset -1 exactly in the middle. At 3 the two curves give 3 and 9, so the
  // result is 6.
  curves.AddCurve(0.0f, SharedIdentity());
  curves.AddCurve(2.0f, TFunction<&FunctionsLibrary::Square>());
  // Halfway between x and x^2.
  EXPECT_FLOAT_EQ(curves.GetValue(-1.0f, 3.0f), 6.0f);
  EXPECT_FLOAT_EQ(curves.GetValue(0.0f, 3.0f), 9.0f);
}

TEST(SweptCurvesFunction, OverwritesAndClearsItsCurves) {
  CSweptCurvesFunction curves;
  curves.SetCapacity(2);
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(curves.AddCurve(static_cast<float>(i), CConstantFunction(static_cast<float>(i))));
  EXPECT_EQ(curves.GetPointsCount(), 2);
  // Only the curves of stamps 3 and 4 are left, and the offset falls halfway between them.
  EXPECT_FLOAT_EQ(curves.GetValue(-0.5f, 0.0f), 3.5f);
  // Clear also takes away the capacity, so SetCapacity is needed before recording again. The stamp
  // 10 below comes after all earlier ones and is refused for that reason alone.
  curves.Clear();
  EXPECT_EQ(curves.GetCapacity(), 0);
  EXPECT_EQ(curves.GetValue(0.0f, 0.0f), 0.0f); // the default curve
  EXPECT_FALSE(curves.AddCurve(10.0f, CConstantFunction(1.0f)));
}

TEST(SweptCurvesFunction, RoundTripsThroughStorageAndClones) {
  CSweptCurvesFunction curves;
  Fill(curves);
  curves.SetDefaultCurve(CConstantFunction(-3.0f));
  const std::unique_ptr<IBinaryFunction> loaded = OrrinTest::SaveAndLoad<IBinaryFunction>(curves);
  ASSERT_NE(loaded, nullptr);
  // Each curve is stored with its own type id, so loading needs the curve classes registered as
  // well as the swept class.
  ExpectSameValues(curves, dynamic_cast<const CSweptCurvesFunction&>(*loaded));
  const std::unique_ptr<CSweptCurvesFunction> clone(curves.Clone());
  ExpectSameValues(curves, *clone);
}

TEST(SweptCurvesFunction, LoadingInconsistentBuffersLeavesTheObjectEmpty) {
  CMemDataObject data;
  TwoCurves().Serialize(data);
  data.WriteInt("mask", 2);
  // The target starts with a default curve of -1, so the 0 expected below shows that the default
  // curve is reset along with the recorded ones.
  CSweptCurvesFunction loaded = TwoCurves();
  EXPECT_FALSE(loaded.DeSerialize(data));
  EXPECT_EQ(loaded.GetCapacity(), 0);
  EXPECT_EQ(loaded.GetValue(0.0f, 5.0f), 0.0f);
}

TEST(SweptCurvesFunction, NullCurvesReadBackAsTheConstantZero) {
  CMemDataObject data;
  TwoCurves().Serialize(data);
  // The default curve is stored as a polymorphic member; this replacement has only the null flag,
  // with neither type nor content.
  OrrinTest::CWriteWith nullCurve(
      [](Orrin::Serialization::IWriteDataStream& stream) { return stream.WriteBool("isNull", true); });
  data.WriteObject("defaultValue", nullCurve);
  CSweptCurvesFunction loaded;
  // A null curve counts as a successful read, not as a failed load.
  EXPECT_TRUE(loaded.DeSerialize(data));
  EXPECT_FLOAT_EQ(loaded.GetValue(-0.5f, 0.0f), 2.0f);
  // Time -4 lies before the oldest curve, so the default is used, which is now 0 and no longer -1.
  EXPECT_EQ(loaded.GetValue(-5.0f, 0.0f), 0.0f);

  // The slots of never-recorded curves are stored as null and evaluate as 0.
  CSweptCurvesFunction sparse;
  sparse.SetCapacity(4);
  // One curve in four slots leaves three null slots to be saved and loaded.
  sparse.AddCurve(0.0f, CConstantFunction(8.0f));
  const std::unique_ptr<IBinaryFunction> copy = OrrinTest::SaveAndLoad<IBinaryFunction>(sparse);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetValue(0.0f, 0.0f), 8.0f);
}

// The version is read but not tested; only the values object counts its read.
TEST(SweptStoredForms, AMissingVersionFailsOnlyTheLoadOfValues) {
  CMemDataObject values;
  ThreePoints().Serialize(values);
  values.RemoveValue("version");
  CSweptValues loadedValues;
  // A false result does not mean an empty object here, in contrast to the inconsistent buffers
  // above: the points were loaded and can be looked up.
  EXPECT_FALSE(loadedValues.DeSerialize(values));
  EXPECT_FLOAT_EQ(loadedValues.GetValue(-0.5f), 25.0f);

  CMemDataObject curves;
  TwoCurves().Serialize(curves);
  curves.RemoveValue("version");
  CSweptCurvesFunction loadedCurves;
  EXPECT_TRUE(loadedCurves.DeSerialize(curves));
  EXPECT_FLOAT_EQ(loadedCurves.GetValue(-0.5f, 0.0f), 2.0f);
}

} // namespace
