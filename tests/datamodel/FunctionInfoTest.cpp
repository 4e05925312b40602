// Curve and surface descriptions: their axes, their default curve and the
// change events they raise.

#include <gtest/gtest.h>

#include "DataModelTestSupport.h"
#include "datamodel/FunctionInfo.h"
#include "math/Constants.h"

using Orrin::DataModel::Objects::CCurveInfo;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CSurfaceInfo;
using Orrin::DataModel::Objects::IConstCurveInfo;
using Orrin::DataModel::Objects::IConstSurfaceInfo;
using Orrin::Math::CConstantFunction;
using OrrinTest::CEventCounter;
using OrrinTest::TextOf;

namespace {

// Checks that a curve or surface description passes the changes of its axes on as its own events,
// and that a default curve is either made from the Y axis or held explicitly. The tests build
// descriptions from the two constant parameters here, then change axes, texts or curve through the
// description's own accessors. An event counter is attached after the setup, so its count covers
// only what follows, and later counts in a test add to earlier ones.
const CParamInfo kFrequency("Frequency", 20.0f, 2, 20000.0f, 1000.0f, "Hz", nullptr);
const CParamInfo kGain("Gain", -24.0f, 2, 24.0f, -6.0f, "dB", nullptr);

TEST(CurveInfo, TextsOfTheConstructors) {
  const CCurveInfo empty;
  EXPECT_STREQ(empty.GetName(), "");
  EXPECT_STREQ(empty.GetComment(), "");
  EXPECT_EQ(empty.GetYInfo().GetType(), 2);

  const CCurveInfo response("Response", kFrequency, kGain);
  EXPECT_STREQ(response.GetName(), "Response");
  EXPECT_STREQ(response.GetComment(), "");
  EXPECT_STREQ(response.GetXInfo().GetUnit(), "Hz");
  EXPECT_EQ(response.GetYInfo().GetMin(), -24.0f);
  // The axis doesn't share its converter pointer with the parameter it was built from, so the next
  // check compares formatted text instead.
  EXPECT_NE(response.GetXInfo().GetValueToText(), kFrequency.GetValueToText());
  EXPECT_EQ(TextOf(*response.GetXInfo().GetValueToText(), 440.0f), "440.00");

  // A null name stays null and does not become the empty string of a default-built description.
  const CCurveInfo unnamed(nullptr, kFrequency, kGain);
  EXPECT_EQ(unnamed.GetName(), nullptr);
}

TEST(CurveInfo, TheMadeDefaultCurveFollowsTheYDefault) {
  CCurveInfo info("Response", kFrequency, kGain);
  EXPECT_EQ(info.GetDefaultCurve().GetValue(100.0f), -6.0f);

  CEventCounter changed(info.GetEventProvider());
  // Remaking the default curve adds no event of its own: the axis change alone brings the count to
  // 1.
  info.GetYInfo().SetDefault(3.0f);
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_EQ(info.GetDefaultCurve().GetValue(100.0f), 3.0f);
  EXPECT_STREQ(info.GetDefaultCurve().GetTypeId(), CConstantFunction::TypeId);

  info.GetXInfo().SetName("f");
  EXPECT_EQ(changed.GetCount(), 2);
}

TEST(CurveInfo, SetDefaultCurveHoldsACloneWithoutAnEvent) {
  CCurveInfo info("Response", kFrequency, kGain);
  CEventCounter changed(info.GetEventProvider());
  const CConstantFunction curve(12.0f);
  info.SetDefaultCurve(curve);
  EXPECT_EQ(changed.GetCount(), 0);
  // Differing addresses show that the description doesn't refer to the caller's local curve.
  EXPECT_NE(&info.GetDefaultCurve(), &curve);
  EXPECT_EQ(info.GetDefaultCurve().GetValue(0.0f), 12.0f);

  // The explicit default stays when the axes change.
  info.GetYInfo().SetDefault(1.0f);
  EXPECT_EQ(info.GetDefaultCurve().GetValue(0.0f), 12.0f);

  // The argument is the held curve itself, so its clone has to be taken before the held one is
  // released.
  info.SetDefaultCurve(info.GetDefaultCurve());
  EXPECT_EQ(info.GetDefaultCurve().GetValue(0.0f), 12.0f);

  const CCurveInfo copy(info);
  EXPECT_NE(&copy.GetDefaultCurve(), &info.GetDefaultCurve());
  EXPECT_EQ(copy.GetDefaultCurve().GetValue(0.0f), 12.0f);
}

TEST(CurveInfo, ACopyOfAnInterfaceHasAnExplicitDefaultAndACopyConstructedOneNot) {
  const CCurveInfo source("Response", kFrequency, kGain);

  // The cast selects the constructor from the interface; without it the copy constructor would
  // run. This one fixes the source's curve, so -6 stays when the Y default becomes 5.
  CCurveInfo fromInterface(static_cast<const IConstCurveInfo&>(source));
  fromInterface.GetYInfo().SetDefault(5.0f);
  EXPECT_EQ(fromInterface.GetDefaultCurve().GetValue(0.0f), -6.0f);

  // The copy constructor keeps the default curve a made one, so it moves to 5 with the Y default.
  CCurveInfo copied(source);
  copied.GetYInfo().SetDefault(5.0f);
  EXPECT_EQ(copied.GetDefaultCurve().GetValue(0.0f), 5.0f);
  EXPECT_STREQ(copied.GetName(), "Response");
}

TEST(CurveInfo, CopyRaisesOneEvent) {
  CCurveInfo source("Response", kFrequency, kGain);
  source.SetComment("Filter response");
  CCurveInfo info;
  CEventCounter changed(info.GetEventProvider());
  info.Copy(source);
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_STREQ(info.GetName(), "Response");
  EXPECT_STREQ(info.GetComment(), "Filter response");
  EXPECT_STREQ(info.GetYInfo().GetUnit(), "dB");
  EXPECT_EQ(info.GetDefaultCurve().GetValue(0.0f), -6.0f);

  // Self-assignment still raises an event, taking the count from 1 to 2, and must not lose the
  // texts.
  info = info;
  EXPECT_EQ(changed.GetCount(), 2);
  EXPECT_STREQ(info.GetName(), "Response");

  // The axes still report to the description after the copy.
  info.GetXInfo().SetMax(10.0f);
  EXPECT_EQ(changed.GetCount(), 3);
}

TEST(CurveInfo, SetTextsRaiseAndStoreTextsDoNot) {
  CCurveInfo info;
  CEventCounter changed(info.GetEventProvider());
  info.StoreName("a");
  info.StoreComment(nullptr);
  EXPECT_EQ(changed.GetCount(), 0);
  EXPECT_EQ(info.GetComment(), nullptr);
  // The name already is "a", yet setting it again counts: the setters raise without a change of
  // text.
  info.SetName("a");
  info.SetComment("b");
  EXPECT_EQ(changed.GetCount(), 2);
}

TEST(SurfaceInfo, RaisesTheChangeEventsOfItsAxes) {
  CSurfaceInfo info;
  EXPECT_STREQ(info.GetName(), "");
  CEventCounter changed(info.GetEventProvider());
  info.GetXInfo().SetMin(1.0f);
  info.GetYInfo().SetUnit("s");
  info.GetZInfo().SetDefault(2.0f);
  EXPECT_EQ(changed.GetCount(), 3);
}

TEST(SurfaceInfo, CopiesAndConstructsFromAnother) {
  CSurfaceInfo source;
  source.SetName("Spectrogram");
  source.GetXInfo().Copy(kFrequency);
  source.GetZInfo().Copy(kGain);

  // The cast again picks the constructor from the interface over the copy constructor.
  const CSurfaceInfo built(static_cast<const IConstSurfaceInfo&>(source));
  EXPECT_STREQ(built.GetName(), "Spectrogram");
  EXPECT_STREQ(built.GetComment(), "");
  EXPECT_STREQ(built.GetZInfo().GetName(), "Gain");

  CSurfaceInfo info;
  CEventCounter changed(info.GetEventProvider());
  info.Copy(source);
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_STREQ(info.GetXInfo().GetUnit(), "Hz");

  CSurfaceInfo copy(info);
  CEventCounter copyChanged(copy.GetEventProvider());
  copy.GetZInfo().SetMax(0.0f);
  EXPECT_EQ(copyChanged.GetCount(), 1);
  // The copy's axes report to the copy alone; the count here is still the one from Copy.
  EXPECT_EQ(changed.GetCount(), 1);

  // Assignment is Copy: one event, whatever the axes changed.
  copy = source;
  EXPECT_EQ(copyChanged.GetCount(), 2);
  // The maximum set to 0 above is replaced by the one source took from kGain.
  EXPECT_EQ(copy.GetZInfo().GetMax(), source.GetZInfo().GetMax());
}

} // namespace
