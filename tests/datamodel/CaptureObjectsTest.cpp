// The plain capture objects: the capture protocol, the values of parameters,
// curves, surfaces, strings and texts, and the enumeration label string.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "DataModelTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/CaptureObjects.h"
#include "math/Constants.h"

using Orrin::DataModel::CCaptureText;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureString;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::CConstCaptureCurve;
using Orrin::DataModel::Objects::CConstCaptureString;
using Orrin::DataModel::Objects::CConstCaptureSurface;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CParamTextEnumValueBuilderString;
using Orrin::Math::CConstantBinaryFunction;
using Orrin::Math::CConstantFunction;
using Orrin::Math::IFunction;
using OrrinTest::CEventCounter;
using OrrinTest::TextOf;

namespace {

// Every writable capture object keeps the capture protocol.
template <class T>
class CaptureProtocol : public testing::Test {
protected:
  // Default-constructed, and gtest builds a new fixture for each test, so the object starts
  // released.
  T m_object;
};

using WritableObjects =
    testing::Types<CCaptureParam, CCaptureCurve, CCaptureSurface, CCaptureString, CCaptureText>;
// Each type in the list gets its own run of the tests below. A further capture object joins by
// being added to the list, and needs a default constructor and both capture event providers.
TYPED_TEST_SUITE(CaptureProtocol, WritableObjects);

// The two flags start at the opposite of what the listeners should see, so a listener that did not
// run fails the test just as one that saw the wrong state does.
TYPED_TEST(CaptureProtocol, RaisesOneEventPerTransition) {
  auto& object = this->m_object;
  EXPECT_FALSE(object.IsCaptured());
  bool capturedInCaptureListener = false;
  bool capturedInReleaseListener = true;
  CEventCounter captured(object.GetCaptureEventProvider(),
                         [&] { capturedInCaptureListener = object.IsCaptured(); });
  CEventCounter released(object.GetReleaseEventProvider(),
                         [&] { capturedInReleaseListener = object.IsCaptured(); });

  // A release without a capture before it is ignored, so callers may release without checking the
  // state first.
  object.Release();
  EXPECT_EQ(released.GetCount(), 0);
  EXPECT_FALSE(object.IsCaptured());

  // The second call finds the object captured already and raises nothing. The listener reads true,
  // so the state has to change before the event goes out.
  object.Capture();
  object.Capture();
  EXPECT_EQ(captured.GetCount(), 1);
  EXPECT_TRUE(object.IsCaptured());
  EXPECT_TRUE(capturedInCaptureListener);

  // The same order holds here: the listener must already read false. The pair of releases adds one
  // release event and no capture event.
  object.Release();
  object.Release();
  EXPECT_EQ(released.GetCount(), 1);
  EXPECT_FALSE(object.IsCaptured());
  EXPECT_FALSE(capturedInReleaseListener);
  EXPECT_EQ(captured.GetCount(), 1);
}

// Gives the parameter the range 0 to 1 and records the value that a listener reads during the
// event. The parameter is declared before the counters because they attach to its event providers,
// and so it is also destroyed after them.
class CaptureParamTest : public testing::Test {
protected:
  CaptureParamTest() {
    m_param.GetInfo().SetMin(0.0f);
    m_param.GetInfo().SetMax(1.0f);
  }

  CCaptureParam m_param;
  CEventCounter m_changed{m_param.GetValueChangedEventProvider(), [this] { m_seen = m_param.GetValue(); }};
  CEventCounter m_set{m_param.GetSetEventProvider()};
  // Lies outside the range, so it can't be mistaken for a value that the parameter delivered.
  float m_seen = -1.0f;
};

// Traces three sets: 2 is stored as 1, which is a change; 1 again is none; -3 is stored as 0, a
// second change. The set event counts calls, so it reaches 3.
TEST_F(CaptureParamTest, ClampsToTheRangeAndRaisesOnlyOnAChange) {
  m_param.SetValue(2.0f);
  EXPECT_EQ(m_param.GetValue(), 1.0f);
  EXPECT_EQ(m_seen, 1.0f);
  m_param.SetValue(1.0f);
  m_param.SetValue(-3.0f);
  EXPECT_EQ(m_param.GetValue(), 0.0f);
  EXPECT_EQ(m_changed.GetCount(), 2);
  EXPECT_EQ(m_set.GetCount(), 3);
}

// A capture does not hold a value back until the release: it is stored and announced at once.
TEST_F(CaptureParamTest, SetWhileCapturedStoresAndRaises) {
  m_param.Capture();
  m_param.SetValue(0.5f);
  EXPECT_EQ(m_param.GetValue(), 0.5f);
  EXPECT_EQ(m_changed.GetCount(), 1);
}

// With a minimum of 5 and a maximum of 1 the upper limit wins, as if the minimum were applied
// first: -10 goes to 5 and then to 1. The other order would give 5.
TEST_F(CaptureParamTest, AMinimumAboveTheMaximumGivesTheMaximum) {
  m_param.GetInfo().SetMin(5.0f);
  for (const float value : {-10.0f, 3.0f, 50.0f}) {
    m_param.SetValue(value);
    EXPECT_EQ(m_param.GetValue(), 1.0f) << value;
  }
}

// Clamping belongs to SetValue, so code that narrows a range must set the value again if it has to
// fit. Here 0.75 stays above the new maximum of 0.5.
TEST_F(CaptureParamTest, ALaterRangeDoesNotClampTheStoredValue) {
  m_param.SetValue(0.75f);
  m_param.GetInfo().SetMax(0.5f);
  EXPECT_EQ(m_param.GetValue(), 0.75f);
}

// NaN compares unequal to everything, itself included, so a plain comparison with the stored value
// would take it for a change. The call still counts as a set, hence 2 set events against 1 change.
TEST_F(CaptureParamTest, IgnoresNaN) {
  m_param.SetValue(0.25f);
  m_param.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(m_param.GetValue(), 0.25f);
  EXPECT_EQ(m_changed.GetCount(), 1);
  EXPECT_EQ(m_set.GetCount(), 2);
}

TEST(CaptureParam, StartsWithTheEmptyContinuousDescription) {
  const CCaptureParam param;
  EXPECT_EQ(param.GetValue(), 0.0f);
  EXPECT_EQ(param.GetInfo().GetType(), 2);
  EXPECT_STREQ(param.GetInfo().GetName(), "");
}

// A null function in the constant objects stands for the same defaults, so GetValue has a function
// to return. The average of 2 and 4 is 3, and that of 1 and 2 is 1.5.
TEST(CaptureCurve, StartsAsTheIdentityAndTheSurfaceAsTheAverage) {
  const CCaptureCurve curve;
  EXPECT_EQ(curve.GetValue().GetValue(0.25f), 0.25f);
  const CCaptureSurface surface;
  EXPECT_EQ(surface.GetValue().GetValue(2.0f, 4.0f), 3.0f);
  const CConstCaptureCurve constCurve(nullptr, false);
  EXPECT_EQ(constCurve.GetValue().GetValue(-7.0f), -7.0f);
  const CConstCaptureSurface constSurface(nullptr, false);
  EXPECT_EQ(constSurface.GetValue().GetValue(1.0f, 2.0f), 1.5f);
}

// Functions are not compared, so setting the same one twice raises twice. The address taken in the
// listener equals the later one, which shows that the clone is in place before the event.
TEST(CaptureCurve, EverySetStoresAFreshCloneAndRaises) {
  CCaptureCurve curve;
  const IFunction* seen = nullptr;
  CEventCounter changed(curve.GetValueChangedEventProvider(), [&] { seen = &curve.GetValue(); });
  const CConstantFunction function(4.0f);
  curve.SetValue(function);
  curve.SetValue(function);
  EXPECT_EQ(changed.GetCount(), 2);
  EXPECT_NE(&curve.GetValue(), &function);
  EXPECT_EQ(seen, &curve.GetValue());
  EXPECT_EQ(curve.GetValue().GetValue(0.0f), 4.0f);

  // Its own value given back is cloned before the old one goes.
  curve.SetValue(curve.GetValue());
  EXPECT_EQ(curve.GetValue().GetValue(1.0f), 4.0f);
  EXPECT_EQ(changed.GetCount(), 3);
}

TEST(CaptureSurface, EverySetRaises) {
  CCaptureSurface surface;
  CEventCounter changed(surface.GetValueChangedEventProvider());
  const CConstantBinaryFunction function(2.0f);
  surface.SetValue(function);
  surface.SetValue(function);
  EXPECT_EQ(changed.GetCount(), 2);
  EXPECT_EQ(surface.GetValue().GetValue(0.0f, 9.0f), 2.0f);
}

// With false the caller keeps the function, which lives on the stack here and is read again after
// the curve is gone. With true the curve takes over the function made with new.
TEST(ConstCaptureCurve, HoldsTheGivenFunctionWithItsOwnership) {
  const CConstantFunction shared(1.0f);
  {
    const CConstCaptureCurve curve(&shared, false);
    EXPECT_EQ(&curve.GetValue(), &shared);
  }
  EXPECT_EQ(shared.GetValue(0.0f), 1.0f);
  const CConstCaptureCurve owning(new CConstantFunction(2.0f), true);
  EXPECT_EQ(owning.GetValue().GetValue(0.0f), 2.0f);
}

// Null counts as the empty text. That is no change on a new object, but it is one after "abc".
TEST(CaptureString, RaisesOnlyWhenTheTextChanges) {
  CCaptureString text;
  std::string seen;
  CEventCounter changed(text.GetValueChangedEventProvider(), [&] { seen = text.GetValue(); });
  text.SetValue(nullptr);
  text.SetValue("");
  EXPECT_EQ(changed.GetCount(), 0);
  text.SetValue("abc");
  text.SetValue("abc");
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_EQ(seen, "abc");
  text.SetValue(nullptr);
  EXPECT_STREQ(text.GetValue(), "");
  EXPECT_EQ(changed.GetCount(), 2);
}

// The source is altered after construction, so an object that kept the pointer would show "mixed".
TEST(ConstCaptureString, CopiesItsText) {
  std::string source = "fixed";
  const CConstCaptureString text(source.c_str());
  source[0] = 'm';
  EXPECT_STREQ(text.GetValue(), "fixed");
  EXPECT_STREQ(CConstCaptureString(nullptr).GetValue(), "");
}

// Unlike CCaptureString, this object does not compare: the repeated "a" raises again, and null,
// stored as the empty text, raises too.
TEST(CaptureText, RaisesOnEverySet) {
  CCaptureText text("");
  CEventCounter changed(text.GetValueChangedEventProvider());
  text.SetValue("a");
  text.SetValue("a");
  text.SetValue(nullptr);
  EXPECT_EQ(changed.GetCount(), 3);
  EXPECT_STREQ(text.GetValue(), "");
}

// The target's minimum is 1, so the values 1, 2 and 3 meet the first, second and third label.
class EnumValueBuilderTest : public testing::Test {
protected:
  CParamInfo m_target{"Band", 1.0f, 1, 3.0f, 1.0f, nullptr, nullptr};
};

TEST_F(EnumValueBuilderTest, InstallsTheLabelsStartingAtTheMinimum) {
  // Building the builder leaves the target's converter alone: 2 still reads as a number until
  // labels are set.
  CParamTextEnumValueBuilderString builder(m_target);
  EXPECT_EQ(TextOf(*m_target.GetValueToText(), 2.0f), "2");

  std::string order;
  CEventCounter targetChanged(m_target.GetEventProvider(), [&] { order += "target "; });
  CEventCounter stringChanged(builder.GetValueChangedEventProvider(), [&] { order += "string"; });
  // A label's index is the value less the minimum: 2 gives index 1, "Mid", while 0 falls below the
  // first label. The target is announced first, so listeners of the string already find the new
  // labels installed.
  builder.SetValue("Low;Mid;High");
  EXPECT_EQ(TextOf(*m_target.GetValueToText(), 2.0f), "Mid");
  EXPECT_EQ(TextOf(*m_target.GetValueToText(), 0.0f), "Out Of Bounds");
  EXPECT_EQ(order, "target string");

  // An equal string is dropped before it reaches the target, so neither event is raised again.
  builder.SetValue("Low;Mid;High");
  EXPECT_EQ(targetChanged.GetCount(), 1);
  EXPECT_EQ(stringChanged.GetCount(), 1);

  // The new labels count from the minimum in force now: 3 less 2 is index 1, "B".
  m_target.SetMin(2.0f);
  builder.SetValue("A;B");
  EXPECT_EQ(TextOf(*m_target.GetValueToText(), 3.0f), "B");
}

// The installed converter must not point into the builder, because the target goes on using it
// after the builder is destroyed.
TEST_F(EnumValueBuilderTest, TheLabelsOutliveTheBuilder) {
  {
    CParamTextEnumValueBuilderString builder(m_target);
    builder.SetValue("Low;Mid;High");
  }
  EXPECT_EQ(TextOf(*m_target.GetValueToText(), 3.0f), "High");
}

} // namespace
