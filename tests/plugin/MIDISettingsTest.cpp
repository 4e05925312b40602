/*
 * Tests the plugin's stored settings, which are MIDI controller mappings and automation switches:
 * their defaults, the events their setters and readers raise, their serialized records, and the
 * functions that copy and limit whole lists. Helpers build a mapping from six values, parse a
 * record from XML text, or turn one back into text. The XML data object is used where the exact
 * text matters and the in-memory one where only the keys or a round trip do. Event tests append a
 * letter or a range to a string from within the listener, so both the order and the state seen at
 * each event can be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/Collections.h"
#include "core/MemDataObject.h"
#include "core/ObjectFactory.h"
#include "core/XmlDataObject.h"
#include "datamodel/DataModelTestSupport.h"
#include "plugin/gui/MIDISettings.h"

using namespace Orrin::Audio::Plugin;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::Serialization::CMemDataObject;
using Orrin::Serialization::CXmlDataObject;
using OrrinTest::CEventCounter;

namespace {

// The returned buffer is owned here and released with delete[] after its text has been copied into
// the result.
std::string ToXml(const CXmlDataObject& data) {
  char* text = nullptr;
  EXPECT_TRUE(data.WriteToString(text));
  const std::unique_ptr<char[]> held(text);
  return held.get();
}

// A record as read from a stored text.
bool ReadRecord(const char* xml, CMIDICCSetting& setting) {
  // The records below use other root names than this one, and reading them is still expected to
  // work. A text that fails to parse fails the test. The return value is DeSerialize's own, and
  // false does not mean that nothing was read: valid keys of the same record are still applied.
  CXmlDataObject data("Root");
  const std::string text = xml;
  EXPECT_TRUE(data.ReadFromBuffer(reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size())));
  return setting.DeSerialize(data);
}

CMIDICCSetting MakeSetting(int channel, int number, bool enabled, EParamValueCurve curve, float min,
                           float max) {
  CMIDICCSetting setting;
  setting.SetChannel(channel);
  setting.SetNumber(number);
  setting.SetEnabled(enabled);
  setting.SetCurve(curve);
  setting.SetMin(min);
  setting.SetMax(max);
  return setting;
}

TEST(MIDICCSetting, NewMappingIsAnyChannelControllerZeroDisabledLinear) {
  const CMIDICCSetting setting;
  EXPECT_EQ(setting.GetChannel(), 0);
  EXPECT_EQ(setting.GetNumber(), 0);
  EXPECT_FALSE(setting.IsEnabled());
  EXPECT_EQ(setting.GetMin(), 0.0f);
  EXPECT_EQ(setting.GetMax(), 0.0f);
  EXPECT_EQ(setting.GetCurve(), EParamValueCurve::Linear);
  // Unlike a mapping, an automation switch starts enabled. Later tests rely on this when they
  // switch entries off to tell copied ones from untouched ones.
  EXPECT_TRUE(CAutomationSetting().IsEnabled());
}

TEST(MIDICCSetting, SettersNotifyOnlyRealChangesAndEnabledBeforeChanged) {
  CMIDICCSetting setting;
  std::string order;
  CEventCounter enabled(setting.GetEnabledEventProvider(), [&] { order += "E"; });
  CEventCounter changed(setting.GetChangedEvents(), [&] { order += "C"; });

  // These four calls repeat the default values, so neither event may fire.
  setting.SetChannel(0);
  setting.SetMin(0.0f);
  setting.SetCurve(EParamValueCurve::Linear);
  setting.SetEnabled(false);
  EXPECT_EQ(order, "");

  setting.SetEnabled(true);
  setting.SetNumber(7);
  setting.SetMax(12.0f);
  // Switching on gives E and then C; the new number and the new maximum add one C each.
  EXPECT_EQ(order, "ECCC");
  EXPECT_EQ(enabled.GetCount(), 1);
}

TEST(MIDICCSetting, WritesItsRecordInOrderWithTheCurveName) {
  CXmlDataObject data("Root");
  EXPECT_TRUE(MakeSetting(3, 7, true, EParamValueCurve::SquareRoot, -12.0f, 12.5f).Serialize(data));
  // The comparison covers the whole text, so the order of the keys, the curve stored by name and
  // the short number forms (-12, not -12.0) are all fixed here. Changing the order of writes in
  // Serialize breaks it.
  EXPECT_EQ(ToXml(data),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?><Root><channel>3</channel><version>1</version>"
            "<number>7</number><enabled>1</enabled><curve>Square Root</curve><min>-12</min>"
            "<max>12.5</max></Root>");

  CMIDICCSetting copy;
  EXPECT_TRUE(copy.DeSerialize(data));
  EXPECT_TRUE(copy == MakeSetting(3, 7, true, EParamValueCurve::SquareRoot, -12.0f, 12.5f));
}

TEST(MIDICCSetting, CurveOutsideTheTableIsNotWritten) {
  CMemDataObject data;
  // Curve 13 has no name to store, so Serialize reports failure, but it does not stop there: max,
  // which follows curve in the record, is still written.
  EXPECT_FALSE(MakeSetting(1, 1, false, static_cast<EParamValueCurve>(13), 0.0f, 1.0f).Serialize(data));
  EXPECT_FALSE(data.HasValue("curve"));
  EXPECT_TRUE(data.HasValue("max"));
}

struct CurveCase {
  // Null means that the record has no curve key at all, which differs from a key with an unknown
  // name.
  const char* stored;
  EParamValueCurve expected;
  bool result;
};

class MIDICCSettingCurve : public testing::TestWithParam<CurveCase> {};

TEST_P(MIDICCSettingCurve, ReadsKnownNamesExactlyAndElseLinear) {
  CMIDICCSetting setting;
  // Starting from Exp3 shows that a bad or missing name actively sets Linear; with the default
  // curve, a reader that did nothing would pass as well.
  setting.SetCurve(EParamValueCurve::Exp3);
  const std::string curve = GetParam().stored ? std::string("<curve>") + GetParam().stored + "</curve>" : "";
  const std::string xml =
      "<R><version>1</version><channel>1</channel><number>2</number><enabled>0</enabled>" + curve +
      "<min>0</min><max>1</max></R>";
  EXPECT_EQ(ReadRecord(xml.c_str(), setting), GetParam().result);
  EXPECT_EQ(setting.GetCurve(), GetParam().expected);
}

// Matching is case-sensitive: "square root" is refused like an unknown name, and both make the
// whole read return false.
INSTANTIATE_TEST_SUITE_P(Names, MIDICCSettingCurve,
                         testing::Values(CurveCase{"Square Root", EParamValueCurve::SquareRoot, true},
                                         CurveCase{"Exp3", EParamValueCurve::Exp3, true},
                                         CurveCase{"Log3", EParamValueCurve::Log3, true},
                                         CurveCase{"square root", EParamValueCurve::Linear, false},
                                         CurveCase{"Cubic", EParamValueCurve::Linear, false},
                                         CurveCase{nullptr, EParamValueCurve::Linear, false}));

TEST(MIDICCSetting, ReadingRaisesEachEventOnceAndNoneForAnEqualRecord) {
  CMIDICCSetting setting = MakeSetting(1, 2, false, EParamValueCurve::Linear, 0.0f, 1.0f);
  CEventCounter enabled(setting.GetEnabledEventProvider());
  CEventCounter changed(setting.GetChangedEvents());

  EXPECT_TRUE(ReadRecord("<R><channel>5</channel><version>1</version><number>9</number><enabled>1</enabled>"
                         "<curve>Exp</curve><min>-1</min><max>3</max></R>",
                         setting));
  EXPECT_EQ(enabled.GetCount(), 1);
  // All six fields differ from the stored record, yet there is a single changed event. Reading
  // through the public setters one after another would raise six.
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_TRUE(setting == MakeSetting(5, 9, true, EParamValueCurve::Exp, -1.0f, 3.0f));

  EXPECT_TRUE(ReadRecord("<R><channel>5</channel><version>1</version><number>9</number><enabled>1</enabled>"
                         "<curve>Exp</curve><min>-1</min><max>3</max></R>",
                         setting));
  EXPECT_EQ(enabled.GetCount(), 1);
  EXPECT_EQ(changed.GetCount(), 1);
}

TEST(MIDICCSetting, StoredValuesOutOfRangeAreBroughtIntoRangeOrRefused) {
  CMIDICCSetting setting = MakeSetting(1, 2, false, EParamValueCurve::Linear, -5.0f, 5.0f);
  // Integers are clamped, so 99 becomes the highest channel and -3 becomes 0. Limits that are not
  // finite are refused instead, which leaves -5 and 5 in place. Either way the caller gets false.
  EXPECT_FALSE(
      ReadRecord("<R><channel>99</channel><version>1</version><number>-3</number><enabled>1</enabled>"
                 "<curve>Linear</curve><min>nan</min><max>inf</max></R>",
                 setting));
  EXPECT_EQ(setting.GetChannel(), CMIDICCSetting::kMaxChannel);
  EXPECT_EQ(setting.GetNumber(), 0);
  EXPECT_EQ(setting.GetMin(), -5.0f);
  EXPECT_EQ(setting.GetMax(), 5.0f);

  // This record also lacks most keys, which by itself makes the read return false; the clamped
  // values are the point here.
  EXPECT_FALSE(ReadRecord("<R><channel>-1</channel><number>300</number></R>", setting));
  EXPECT_EQ(setting.GetChannel(), 0);
  EXPECT_EQ(setting.GetNumber(), CMIDICCSetting::kMaxNumber);
}

TEST(MIDICCSetting, MissingKeysKeepTheirValues) {
  CMIDICCSetting setting = MakeSetting(4, 20, true, EParamValueCurve::Exp, -1.0f, 1.0f);
  EXPECT_FALSE(ReadRecord("<R><number>21</number></R>", setting));
  // The curve is the exception to keeping old values: without its key it falls back to Linear
  // rather than staying Exp.
  EXPECT_TRUE(setting == MakeSetting(4, 21, true, EParamValueCurve::Linear, -1.0f, 1.0f));
}

TEST(MIDICCSetting, ObjectFactoryMakesItOnlyForItsOwnIdPair) {
  Orrin::Runtime::CObjectsFactory registry;
  EXPECT_TRUE(RegisterPluginSettingsClasses(registry));
  // Create returns a raw pointer that the caller owns, hence the unique_ptr. The downcast is
  // unchecked and relies on the id naming exactly this class.
  std::unique_ptr<CMIDICCSetting> made(
      static_cast<CMIDICCSetting*>(registry.Create(CMIDICCSetting::TypeId, CMIDICCSetting::TypeId)));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetTypeId(), CMIDICCSetting::TypeId);
  // The first id is the registered one and only the second differs, so both must match for an
  // object to be made.
  EXPECT_EQ(registry.Create(CMIDICCSetting::TypeId, "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"), nullptr);
}

TEST(AutomationSetting, RecordRoundTripAndEvents) {
  CAutomationSetting setting;
  CMemDataObject data;
  // Off is the opposite of the default, so reading the record into a fresh copy is a real change
  // and raises both events.
  setting.SetEnabled(false);
  EXPECT_TRUE(setting.Serialize(data));

  CAutomationSetting copy;
  std::string order;
  CEventCounter enabled(copy.GetEnabledEventProvider(), [&] { order += "E"; });
  CEventCounter changed(copy.GetChangedEvents(), [&] { order += "C"; });
  EXPECT_TRUE(copy.DeSerialize(data));
  EXPECT_FALSE(copy.IsEnabled());
  EXPECT_EQ(order, "EC");
  // An empty record makes the read fail without raising any event, so the order string stays as it
  // was.
  EXPECT_FALSE(copy.DeSerialize(CMemDataObject()));
  EXPECT_EQ(order, "EC");
}

// Lists of settings with distinct values.
CMIDICCSettings MakeList(int count, int base) {
  // Entry i gets base + i as channel and number and plus or minus that value as its range, so
  // MakeList(3, 20) holds channels 20, 21 and 22 and each entry can be traced to its list.
  CMIDICCSettings list(count);
  for (int i = 0; i < count; ++i)
    list.GetVector()[i].Assign(
        MakeSetting(base + i, base + i, true, EParamValueCurve::Exp, -1.0f * (base + i), 1.0f * (base + i)));
  return list;
}

TEST(SettingsLists, CopyGoesUpToTheShorterListAndNeverResizes) {
  CMIDICCSettings three = MakeList(3, 1);
  CMIDICCSettings two = MakeList(2, 10);
  CopyMIDICCSettings(three, two);
  ASSERT_EQ(two.GetCount(), 2);
  EXPECT_TRUE(two.GetVector()[0] == three.GetVector()[0]);
  EXPECT_TRUE(two.GetVector()[1] == three.GetVector()[1]);

  CMIDICCSettings target = MakeList(3, 20);
  CopyMIDICCSettings(MakeList(2, 30), target);
  ASSERT_EQ(target.GetCount(), 3);
  // Entry 1 now has 30 + 1 = 31 from the source, while entry 2 lies past the source's end and
  // keeps its own 20 + 2 = 22.
  EXPECT_EQ(target.GetVector()[1].GetChannel(), 31);
  EXPECT_EQ(target.GetVector()[2].GetChannel(), 22);

  CAutomationSettings switches(3);
  CAutomationSettings off(2);
  off.GetVector()[0].SetEnabled(false);
  off.GetVector()[1].SetEnabled(false);
  CopyAutomationSettings(off, switches);
  EXPECT_FALSE(switches.GetVector()[1].IsEnabled());
  EXPECT_TRUE(switches.GetVector()[2].IsEnabled());
}

TEST(SettingsLists, CopySetsTheMaximumBeforeTheMinimum) {
  CMIDICCSettings source(1);
  source.GetVector()[0].SetMin(-10.0f);
  source.GetVector()[0].SetMax(-5.0f);
  CMIDICCSettings target(1);
  CMIDICCSetting& to = target.GetVector()[0];
  to.SetMin(0.0f);
  to.SetMax(10.0f);
  std::string seen;
  // Records the range as a listener sees it at each event. From [0,10] the maximum goes first,
  // giving [0,-5], then the minimum, giving [-10,-5]. Listeners must therefore cope with a minimum
  // briefly above the maximum. The opposite order would show [-10,10] first.
  CEventCounter changed(to.GetChangedEvents(), [&] {
    seen += "[" + std::to_string(int(to.GetMin())) + "," + std::to_string(int(to.GetMax())) + "]";
  });
  CopyMIDICCSettings(source, target);
  EXPECT_EQ(seen, "[0,-5][-10,-5]");
}

TEST(SettingsLists, MappingRangesAreLimitedToTheirParameters) {
  using Orrin::DataModel::Objects::kParamTypeContinuous;
  Orrin::CoreUtilities::TDynamicCollection<CParamInfo, IConstParamInfo> params(2);
  // The two limits stand on either side of the type argument, so the ranges are -12 to 12 for A
  // and 0 to 1 for B.
  params.GetVector()[0] = CParamInfo("A", -12.0f, kParamTypeContinuous, 12.0f, 0.0f, nullptr, nullptr);
  params.GetVector()[1] = CParamInfo("B", 0.0f, kParamTypeContinuous, 1.0f, 0.0f, nullptr, nullptr);
  // There is one setting more than there are parameters, so the last one has no range to be
  // limited to.
  CMIDICCSettings settings(3);
  settings.GetVector()[0].SetMin(-12.0f);
  settings.GetVector()[0].SetMax(12.0f);
  // True means that nothing had to be changed: a value equal to a limit counts as inside the
  // range.
  EXPECT_TRUE(LimitMIDICCSettingsToParams(settings, params));

  settings.GetVector()[0].SetMin(-100.0f);
  // NaN compares false with every number, so a plain range comparison can miss it. The expected
  // result is the parameter's minimum, 0.
  settings.GetVector()[1].SetMin(std::numeric_limits<float>::quiet_NaN());
  settings.GetVector()[1].SetMax(5.0f);
  settings.GetVector()[2].SetMax(1000.0f);
  EXPECT_FALSE(LimitMIDICCSettingsToParams(settings, params));
  EXPECT_EQ(settings.GetVector()[0].GetMin(), -12.0f);
  EXPECT_EQ(settings.GetVector()[1].GetMin(), 0.0f);
  EXPECT_EQ(settings.GetVector()[1].GetMax(), 1.0f);
  // The third setting has no parameter at its index and keeps 1000 untouched.
  EXPECT_EQ(settings.GetVector()[2].GetMax(), 1000.0f);
}

} // namespace
