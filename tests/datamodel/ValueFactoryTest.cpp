// Value factories hand out owned copies of their value; the capture-object
// factory interfaces add a description and the capture protocol.

#include <gtest/gtest.h>

#include <memory>

#include "DataModelTestSupport.h"
#include "core/Values.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ValueFactory.h"
#include "math/Constants.h"
#include "math/LibraryFunctions.h"

using Orrin::Core::TValueFactory;
using Orrin::DataModel::TICaptureObjectFactory;
using Orrin::DataModel::Objects::CCurveInfo;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::IConstCurveInfo;
using Orrin::Math::CConstantBinaryFunction;
using Orrin::Math::CConstantFunction;
using Orrin::Math::IBinaryFunction;
using Orrin::Math::IFunction;
using OrrinTest::CEventCounter;

namespace {

// A factory with no text yet gives null rather than an empty string. After that each CreateValue
// allocates a new array that belongs to the caller, which is why the results go into
// unique_ptr<char[]> and are released with delete[].
TEST(StringValueFactory, HandsOutNewCopiesOrNull) {
  TValueFactory<const char*> factory;
  EXPECT_EQ(factory.CreateValue(), nullptr);
  factory.SetValue("xyz");
  const std::unique_ptr<char[]> first(factory.CreateValue());
  const std::unique_ptr<char[]> second(factory.CreateValue());
  EXPECT_STREQ(first.get(), "xyz");
  EXPECT_STREQ(second.get(), "xyz");
  EXPECT_NE(first.get(), second.get());
  // Setting null takes the factory back to having no value. The copy handed out earlier must not
  // change with it, so first is read again at the end.
  factory.SetValue(nullptr);
  EXPECT_EQ(factory.CreateValue(), nullptr);
  EXPECT_STREQ(first.get(), "xyz");
}

// Going from no text to "a" raises the event once; setting equal text again raises nothing, so the
// count stays at 1.
TEST(StringValueFactory, RaisesOnlyWhenTheTextChanges) {
  TValueFactory<const char*> factory;
  CEventCounter changed(factory.GetValueChangedEventProvider());
  factory.SetValue("a");
  factory.SetValue("a");
  EXPECT_EQ(changed.GetCount(), 1);
}

TEST(CurveValueFactory, HandsOutDistinctClonesAndRaisesOnEverySet) {
  TValueFactory<const IFunction&> factory(Orrin::Math::SharedIdentity());
  const CConstantFunction curve(2.5f);
  CEventCounter changed(factory.GetValueChangedEventProvider());
  // Curves are not compared the way strings are: setting the same object twice raises twice.
  factory.SetValue(curve);
  factory.SetValue(curve);
  EXPECT_EQ(changed.GetCount(), 2);
  const std::unique_ptr<IFunction> first(factory.CreateValue());
  const std::unique_ptr<IFunction> second(factory.CreateValue());
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(first.get(), &curve);
  EXPECT_EQ(first->GetValue(7.0f), 2.5f);
  EXPECT_EQ(second->GetValue(-7.0f), 2.5f);
}

TEST(SurfaceValueFactory, HandsOutItsFirstValueBeforeAnySet) {
  // The constant function is a temporary that dies at the end of this statement, so the factory
  // must hold its own clone for the CreateValue below to work.
  const TValueFactory<const IBinaryFunction&> factory(CConstantBinaryFunction(3.0f));
  const std::unique_ptr<IBinaryFunction> value(factory.CreateValue());
  EXPECT_EQ(value->GetValue(1.0f, 2.0f), 3.0f);
}

// A single-thread capture-object factory for a curve, shaped like the
// plug-in's output objects: a value factory started from the description's
// default curve, the description and a capture state.
class CCurveObjectFactory : public TICaptureObjectFactory<const IFunction&, IConstCurveInfo>,
                            public Orrin::Core::CCapture {
public:
  // m_value starts from the default curve of m_info, the member copy, and not from the info
  // argument. That copy must therefore be built first.
  explicit CCurveObjectFactory(const IConstCurveInfo& info)
      : m_info(info), m_value(m_info.GetDefaultCurve()) {}

  // The caller owns the returned curve.
  IFunction* CreateValue() const override { return m_value.CreateValue(); }
  void SetValue(const IFunction& value) override { m_value.SetValue(value); }
  Orrin::Core::IEventProvider& GetValueChangedEventProvider() override {
    return m_value.GetValueChangedEventProvider();
  }
  const CCurveInfo& GetInfo() const override { return m_info; }
  CCurveInfo& GetInfo() override { return m_info; }

private:
  // Must stay declared before m_value: members are initialised in declaration order, and m_value
  // reads m_info while it is constructed.
  CCurveInfo m_info;
  TValueFactory<const IFunction&> m_value;
};

TEST(CaptureObjectFactory, StartsFromTheDefaultCurveAndKeepsTheCaptureProtocol) {
  const CParamInfo frequency("Frequency", 20.0f, 2, 20000.0f, 1000.0f, "Hz", nullptr);
  const CParamInfo level("Level", -120.0f, 2, 0.0f, -120.0f, "dB", nullptr);
  CCurveObjectFactory factory(CCurveInfo("Spectrum", frequency, level));
  const std::unique_ptr<IFunction> initial(factory.CreateValue());
  ASSERT_NE(initial, nullptr);
  // -120 is the default of the level axis, so the curve starts there before any SetValue.
  EXPECT_EQ(initial->GetValue(440.0f), -120.0f);
  EXPECT_STREQ(factory.GetInfo().GetName(), "Spectrum");

  CEventCounter captured(factory.GetCaptureEventProvider());
  // Capture does not count its depth: two calls are ended by the one Release below, and the event
  // is raised once over the whole sequence.
  factory.Capture();
  factory.Capture();
  factory.SetValue(CConstantFunction(-6.0f));
  factory.Release();
  EXPECT_EQ(captured.GetCount(), 1);
  EXPECT_FALSE(factory.IsCaptured());
  const std::unique_ptr<IFunction> later(factory.CreateValue());
  EXPECT_EQ(later->GetValue(440.0f), -6.0f);
  // Setting a new value leaves curves that were handed out before untouched.
  EXPECT_EQ(initial->GetValue(440.0f), -120.0f);
}

} // namespace
