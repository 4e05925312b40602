// The wrappers over plain values, enable flags, model parameters, parameter
// descriptions, MIDI settings and messages and the skin window: which owner
// operation each binds, which owner events it relays, and what it raises
// itself.

#include <gtest/gtest.h>

#include <memory>

#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/ParamInfo.h"
#include "plugin/MIDIController.h"
#include "plugin/gui/MIDISettings.h"
#include "support/EventCounter.h"
#include "support/FakeSkinWindow.h"
#include "wrappers/MIDIWrappers.h"
#include "wrappers/SkinWindowWrappers.h"
#include "wrappers/ValueWrappers.h"

using Orrin::Audio::Plugin::CMIDICCMessage;
using Orrin::Audio::Plugin::CMIDICCSetting;
using Orrin::Core::CEnable;
using Orrin::Core::TValue;
using Orrin::DataModel::CreateCaptureParamWrapper;
using Orrin::DataModel::CreateConstParamInfoWrapper;
using Orrin::DataModel::CreateEnableWrapper;
using Orrin::DataModel::CreateMIDICCMessageWrapper;
using Orrin::DataModel::CreateMIDICCSettingCurveWrapper;
using Orrin::DataModel::CreateMIDICCSettingIntWrapper;
using Orrin::DataModel::CreateMIDICCSettingRangeWrapper;
using Orrin::DataModel::CreateParamInfoWrapper;
using Orrin::DataModel::CreateSkinWindowLoadedWrapper;
using Orrin::DataModel::CreateSkinWindowOpacityWrapper;
using Orrin::DataModel::CreateValueWrapper;
using Orrin::DataModel::EMIDICCField;
using Orrin::DataModel::EParamInfoField;
using Orrin::DataModel::IConstParamWrapper;
using Orrin::DataModel::IParamWrapper;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::EParamValueCurve;
using Orrin::System::CMTEventProvider;
using OrrinTest::CEventCounter;
using OrrinTest::CFakeSkinWindow;

namespace {

// The constructor wants the type between minimum and maximum and the default after them; this
// helper takes the three numbers in plain order. Called without arguments it describes 0 to 1 with
// default 0, which most tests use because the range does not matter to them.
CParamInfo SettingDescription(float min = 0.0f, float max = 1.0f, float defaultValue = 0.0f) {
  return CParamInfo("Setting", min, Orrin::DataModel::Objects::kParamTypeContinuous, max, defaultValue, nullptr,
                    nullptr);
}

TEST(ValueWrappers, ABooleanValueIsWrittenTrueForAnythingButZero) {
  TValue<bool> value;
  const std::unique_ptr<IParamWrapper> wrapper(CreateValueWrapper(value, SettingDescription()));
  CEventCounter events(wrapper->GetValueChangedEventProvider());
  EXPECT_EQ(wrapper->GetValue(), 0.0f);
  // The last two rows both store true, so the final write changes nothing and covers the case of
  // an unneeded event.
  const struct {
    float written;
    bool stored;
  } cases[] = {{0.3f, true}, {0.0f, false}, {-1.0f, true}, {1.0f, true}};
  int writes = 0;
  for (const auto& test : cases) {
    wrapper->SetValue(test.written);
    EXPECT_EQ(value.GetValue(), test.stored) << test.written;
    // What comes back is 1 or 0, never the written number: 0.3 reads as 1.
    EXPECT_EQ(wrapper->GetValue(), test.stored ? 1.0f : 0.0f);
    // Every write raises the wrapper's event, also one that changes nothing.
    EXPECT_EQ(events.GetCount(), ++writes);
  }
  // A change made elsewhere is seen by reading again, without an event.
  value.SetValue(false);
  // The value was true after the last row, so a 0 here can come from nothing but the owner itself.
  EXPECT_EQ(wrapper->GetValue(), 0.0f);
  EXPECT_EQ(events.GetCount(), writes);
}

TEST(ValueWrappers, ADoubleValueIsWrittenUnclamped) {
  TValue<double> value(20.0);
  const std::unique_ptr<IParamWrapper> wrapper(CreateValueWrapper(value, SettingDescription(1.0f, 500.0f, 20.0f)));
  EXPECT_EQ(wrapper->GetValue(), 20.0f);
  wrapper->SetValue(1000.5f);
  // The described maximum is 500, yet 1000.5 arrives whole. A float holds 1000.5 exactly, so
  // widening it to double loses nothing and the comparison can be exact.
  EXPECT_EQ(value.GetValue(), 1000.5);
  EXPECT_EQ(wrapper->GetInfo().GetMax(), 500.0f);
}

TEST(ValueWrappers, AModelParameterRelaysItsOwnEventsOnce) {
  CCaptureParam param;
  param.GetInfo().SetMax(1.0f);
  // The wrapper's description deliberately disagrees with the parameter: 0 to 100 here against a
  // maximum of 1 there, so a clamped write shows which range applied.
  const std::unique_ptr<IParamWrapper> wrapper(CreateCaptureParamWrapper(param, SettingDescription(0.0f, 100.0f)));
  CEventCounter values(wrapper->GetValueChangedEventProvider());
  CEventCounter captures(wrapper->GetCaptureEventProvider());
  CEventCounter releases(wrapper->GetReleaseEventProvider());

  wrapper->Capture();
  // A capture is passed on to the parameter, whose own event then comes back through the wrapper;
  // one call therefore yields one event.
  EXPECT_TRUE(param.IsCaptured());
  EXPECT_TRUE(wrapper->IsCaptured());
  EXPECT_EQ(captures.GetCount(), 1);
  // The parameter clamps to its own range, not to the wrapper's description.
  wrapper->SetValue(50.0f);
  // 50 is well within the wrapper's 0 to 100 but is cut to the parameter's maximum of 1.
  EXPECT_EQ(param.GetValue(), 1.0f);
  EXPECT_EQ(values.GetCount(), 1);
  wrapper->SetValue(50.0f);
  // The second 50 is clamped to 1 again, which is no change for the parameter, so nothing is
  // relayed. A wrapper over a plain value would have signalled this write.
  EXPECT_EQ(values.GetCount(), 1);
  wrapper->Release();
  EXPECT_FALSE(wrapper->IsCaptured());
  EXPECT_EQ(releases.GetCount(), 1);
  // Changes of the parameter made elsewhere reach the wrapper's listeners.
  param.SetValue(0.5f);
  // The step from 1 to 0.5 is a real change, and the wrapper need not be the one that made it.
  EXPECT_EQ(values.GetCount(), 2);
  EXPECT_EQ(wrapper->GetValue(), 0.5f);
}

TEST(ValueWrappers, AnEnableFlagFollowsItsEventOnlyWhenAskedTo) {
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow ? "following" : "not following");
    CEnable enable;
    const std::unique_ptr<IParamWrapper> wrapper(CreateEnableWrapper(enable, SettingDescription(), follow));
    CEventCounter events(wrapper->GetValueChangedEventProvider());
    // The flag starts enabled, and the description's default is 0, so this 1 is read from the
    // flag.
    EXPECT_EQ(wrapper->GetValue(), 1.0f);
    wrapper->SetValue(0.0f);
    EXPECT_FALSE(enable.IsEnabled());
    // One event in both modes: a following wrapper must not add an event of its own to the one it
    // relays from the flag.
    EXPECT_EQ(events.GetCount(), 1);
    enable.SetEnabled(true);
    // Enabling the flag directly separates the modes: the following wrapper hears it as a second
    // event, the other stays at one.
    EXPECT_EQ(events.GetCount(), follow ? 2 : 1);
    EXPECT_EQ(wrapper->GetValue(), 1.0f);
  }
  // The form whose own events are locked.
  CEnable enable;
  // The template argument picks the event provider of the wrapper; relaying must work the same
  // with it.
  const std::unique_ptr<IParamWrapper> locked(CreateEnableWrapper<CMTEventProvider>(enable, SettingDescription(), true));
  CEventCounter events(locked->GetValueChangedEventProvider());
  enable.SetEnabled(false);
  EXPECT_EQ(events.GetCount(), 1);
  EXPECT_EQ(locked->GetValue(), 0.0f);
}

TEST(ValueWrappers, DescriptionFieldsAreReadAndWrittenWithTheirChangeEvents) {
  CParamInfo described("Gain", 0.0f, Orrin::DataModel::Objects::kParamTypeContinuous, 10.0f, 3.0f, nullptr,
                       nullptr);
  // The values match the constructor call above, where the order is minimum, type, maximum,
  // default.
  const struct {
    EParamInfoField field;
    float value;
  } fields[] = {{EParamInfoField::Default, 3.0f}, {EParamInfoField::Min, 0.0f}, {EParamInfoField::Max, 10.0f}};
  for (const auto& test : fields) {
    const std::unique_ptr<IConstParamWrapper> wrapper(
        CreateConstParamInfoWrapper(described, SettingDescription(), test.field));
    EXPECT_EQ(wrapper->GetValue(), test.value);
  }
  // The minimum gets a writable wrapper and the maximum a read-only one over the same description,
  // so a single write can be watched from both.
  const std::unique_ptr<IParamWrapper> min(CreateParamInfoWrapper(described, SettingDescription(), EParamInfoField::Min));
  const std::unique_ptr<IConstParamWrapper> max(
      CreateConstParamInfoWrapper(described, SettingDescription(), EParamInfoField::Max));
  CEventCounter minEvents(min->GetValueChangedEventProvider());
  CEventCounter maxEvents(max->GetValueChangedEventProvider());
  min->SetValue(0.25f);
  EXPECT_EQ(described.GetMin(), 0.25f);
  // One event each, relayed from the description.
  EXPECT_EQ(minEvents.GetCount(), 1);
  // The maximum did not change. The description has one change event for its fields, so a listener
  // must read again to learn whether its own field moved.
  EXPECT_EQ(maxEvents.GetCount(), 1);
  // Any change of the description is heard, the name's included.
  described.SetName("Level");
  EXPECT_EQ(maxEvents.GetCount(), 2);
}

TEST(MIDIWrappers, ChannelsAndNumbersAreWrittenTruncated) {
  CMIDICCSetting setting;
  const std::unique_ptr<IParamWrapper> channel(
      CreateMIDICCSettingIntWrapper(setting, SettingDescription(0.0f, 16.0f), EMIDICCField::Channel));
  const std::unique_ptr<IParamWrapper> number(
      CreateMIDICCSettingIntWrapper<CMTEventProvider>(setting, SettingDescription(0.0f, 127.0f), EMIDICCField::Number));
  CEventCounter channelEvents(channel->GetValueChangedEventProvider());
  channel->SetValue(3.7f);
  // Cut, not rounded: 3.7 gives channel 3, and 64.9 below gives number 64.
  EXPECT_EQ(setting.GetChannel(), 3);
  EXPECT_EQ(channel->GetValue(), 3.0f);
  EXPECT_EQ(channelEvents.GetCount(), 1);
  number->SetValue(64.9f);
  EXPECT_EQ(setting.GetNumber(), 64);
  // Nothing of the setting is followed.
  setting.SetChannel(5);
  EXPECT_EQ(channelEvents.GetCount(), 1);
  // The wrapper keeps no copy, so the channel set directly is found on the next read although no
  // event told of it.
  EXPECT_EQ(channel->GetValue(), 5.0f);
}

TEST(MIDIWrappers, TheCurveIsPublishedAsItsCode) {
  CMIDICCSetting setting;
  const std::unique_ptr<IParamWrapper> curve(CreateMIDICCSettingCurveWrapper(setting, SettingDescription(0.0f, 12.0f)));
  // A new setting starts with the curve whose code is 6, not with the description's default of 0.
  EXPECT_EQ(curve->GetValue(), 6.0f);
  curve->SetValue(4.9f);
  // 4.9 is cut to 4, the code for SquareRoot; rounding would have picked the curve with code 5.
  EXPECT_EQ(setting.GetCurve(), EParamValueCurve::SquareRoot);
  curve->SetValue(12.0f);
  // 12 is the top of the described range and must still be accepted as a curve.
  EXPECT_EQ(setting.GetCurve(), EParamValueCurve::Exp3);
}

TEST(MIDIWrappers, BoundsFollowTheSettingsChangesWhenAskedTo) {
  CMIDICCSetting setting;
  // The last argument differs between the two wrappers: the minimum follows the setting's event,
  // the maximum signals its own writes instead.
  const std::unique_ptr<IParamWrapper> min(
      CreateMIDICCSettingRangeWrapper(setting, SettingDescription(), EMIDICCField::Min, true));
  const std::unique_ptr<IParamWrapper> max(
      CreateMIDICCSettingRangeWrapper(setting, SettingDescription(), EMIDICCField::Max, false));
  CEventCounter minEvents(min->GetValueChangedEventProvider());
  CEventCounter maxEvents(max->GetValueChangedEventProvider());
  min->SetValue(0.2f);
  max->SetValue(0.9f);
  EXPECT_EQ(setting.GetMin(), 0.2f);
  EXPECT_EQ(setting.GetMax(), 0.9f);
  // The minimum's event is the setting's, relayed: it hears both changes.
  EXPECT_EQ(minEvents.GetCount(), 2);
  // The maximum's wrapper does not follow the setting, so it misses the write of the minimum and
  // counts its own write alone.
  EXPECT_EQ(maxEvents.GetCount(), 1);
}

TEST(MIDIWrappers, TheLastMessageIsReadAndFollowed) {
  CMIDICCMessage message;
  const std::unique_ptr<IConstParamWrapper> channel(
      CreateMIDICCMessageWrapper(message, SettingDescription(1.0f, 16.0f, 1.0f), EMIDICCField::Channel));
  const std::unique_ptr<IConstParamWrapper> number(
      CreateMIDICCMessageWrapper(message, SettingDescription(0.0f, 127.0f), EMIDICCField::Number));
  CEventCounter events(channel->GetValueChangedEventProvider());
  // The fields are replaced together, channel 2 and number 74 among them.
  message.Set(CMIDICCMessage(2, 74, 100), false);
  EXPECT_EQ(channel->GetValue(), 2.0f);
  EXPECT_EQ(number->GetValue(), 74.0f);
  // Replacing the whole message counts as one change, however many fields differ.
  EXPECT_EQ(events.GetCount(), 1);
  message.SetChannel(9);
  EXPECT_EQ(channel->GetValue(), 9.0f);
  // Changing a single field raises the message's event as well, so the wrapper need not care how
  // the message was altered.
  EXPECT_EQ(events.GetCount(), 2);
}

TEST(SkinWindowWrappers, TheOpacityIsWrittenUnclampedWithOneEventPerWrite) {
  CFakeSkinWindow window;
  const std::unique_ptr<IParamWrapper> opacity(CreateSkinWindowOpacityWrapper(window, SettingDescription()));
  CEventCounter events(opacity->GetValueChangedEventProvider());
  opacity->SetValue(0.5f);
  // The fake window records each opacity it is given. Comparing the whole list shows that the
  // value arrived and that one SetValue made exactly one write.
  EXPECT_EQ(window.GetOpacityWrites(), std::vector<float>{0.5f});
  EXPECT_EQ(events.GetCount(), 1);
  opacity->SetValue(2.0f);
  // 2 lies above the described maximum of 1 and still reaches the window unchanged, as a second
  // entry.
  EXPECT_EQ(window.GetOpacityWrites(), (std::vector<float>{0.5f, 2.0f}));
  EXPECT_EQ(events.GetCount(), 2);
  EXPECT_EQ(opacity->GetValue(), 2.0f);
  // The window's own changes are seen by reading again.
  window.SetOpacity(0.25f);
  // The window was set directly, so 0.25 rather than the wrapper's last 2 shows that the read asks
  // the window.
  EXPECT_EQ(opacity->GetValue(), 0.25f);
  EXPECT_EQ(events.GetCount(), 2);
}

TEST(SkinWindowWrappers, TheLoadedStateFollowsTheWindowsEvent) {
  CFakeSkinWindow window;
  // The wrapper is read-only: the loaded state belongs to the window, and a change can just be
  // followed from here.
  const std::unique_ptr<IConstParamWrapper> loaded(CreateSkinWindowLoadedWrapper(window, SettingDescription()));
  CEventCounter events(loaded->GetValueChangedEventProvider());
  EXPECT_EQ(loaded->GetValue(), 0.0f);
  window.SetLoaded(true);
  EXPECT_EQ(loaded->GetValue(), 1.0f);
  // The event comes from the window, since nothing was written through the wrapper. The first
  // read, before loading, raised none.
  EXPECT_EQ(events.GetCount(), 1);
}

} // namespace
