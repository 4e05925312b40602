// Host controls: numbering, names, steps, defaults, the host value at both
// ends of the range, text and value conversions, and the adapters' traffic
// with the host.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/CharacterLocale.h"
#include "support/EventCounter.h"
#include "RtasTestSupport.h"
#include "datamodel/ParamInfo.h"
#include "plugin/rtas/ParamAdapter.h"

using namespace OrrinTest;
using namespace OrrinExt::RTASPlugin;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::kParamTypeBoolean;
using Orrin::DataModel::Objects::kParamTypeContinuous;
using Orrin::DataModel::Objects::kParamTypeInteger;
using Orrin::DataModel::Objects::kParamTypeTrigger;

namespace {

// The buffer is filled with '#', so a name written without its closing zero comes back with the
// filler behind it. The length handed to GetName counts the zero.
std::string ControlName(const SDK::IPlugInControl& control, int length = 64) {
  std::string buffer(std::size_t(length), '#');
  control.GetName(buffer.data(), length);
  return buffer.c_str();
}

// The buffer is not initialised: the control has to write a closing zero for every value.
std::string ControlText(const SDK::IPlugInControl& control, std::int32_t value) {
  char buffer[64];
  control.ConvertValueToText(value, buffer, sizeof buffer);
  return buffer;
}

// One row: the parameter's type and range, then the step count and the continuous flag expected
// for them.
struct CSteps {
  int type;
  float min;
  float max;
  std::int32_t steps;
  std::int32_t continuous;
};

class StepsTest : public testing::TestWithParam<CSteps> {};

TEST_P(StepsTest, FollowTheParameterType) {
  const CSteps& c = GetParam();
  // The arguments after the name are minimum, type, maximum and default, so the default here is
  // the minimum.
  const CParamInfo info("P", c.min, c.type, c.max, c.min, nullptr, nullptr);
  const CRTASPluginControl control(info, 2, false);
  EXPECT_EQ(control.GetNumSteps(), c.steps);
  EXPECT_EQ(control.IsContinuous(), c.continuous);
}

// An integer has one step for each value, both ends included: 1 to 10 gives 10, and the reversed
// range 5 to 0 gives 6. Switches and triggers have two whatever their range, and a continuous
// parameter reports -1.
INSTANTIATE_TEST_SUITE_P(
    Types, StepsTest,
    testing::Values(CSteps{kParamTypeBoolean, 0, 1, 2, 0}, CSteps{kParamTypeTrigger, 0, 1, 2, 0},
                    CSteps{kParamTypeInteger, 0, 5, 6, 0}, CSteps{kParamTypeInteger, 1, 10, 10, 0},
                    CSteps{kParamTypeInteger, 5, 0, 6, 0}, CSteps{kParamTypeContinuous, -12, 12, -1, 1}));

struct CHostValue {
  double value;
  std::int32_t host;
};

class HostValueTest : public testing::TestWithParam<CHostValue> {};

// The value is mapped from -12 to 12 onto INT32_MIN to INT32_MAX. The exact middle of the integer
// range is -0.5, yet 0.0 has to give 0.
TEST_P(HostValueTest, SpansTheWhole32BitRange) {
  EXPECT_EQ(SDK::ConvertToHostValue(GetParam().value, -12.0, 12.0), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HostValueTest,
    testing::Values(CHostValue{-12.0, INT32_MIN}, CHostValue{12.0, INT32_MAX}, CHostValue{0.0, 0},
                    // Out of range and infinite values are limited first; NaN reads as the minimum.
                    CHostValue{-100.0, INT32_MIN}, CHostValue{1e30, INT32_MAX},
                    CHostValue{std::numeric_limits<double>::infinity(), INT32_MAX},
                    CHostValue{-std::numeric_limits<double>::infinity(), INT32_MIN},
                    CHostValue{std::numeric_limits<double>::quiet_NaN(), INT32_MIN}));

TEST(HostValue, ReturnsToTheValueAtBothEnds) {
  EXPECT_DOUBLE_EQ(SDK::ConvertFromHostValue(INT32_MIN, -12.0, 12.0), -12.0);
  EXPECT_DOUBLE_EQ(SDK::ConvertFromHostValue(INT32_MAX, -12.0, 12.0), 12.0);
  for (float value : {-12.0f, -3.25f, 0.0f, 7.5f, 12.0f}) {
    const CParamInfo info("P", -12.0f, kParamTypeContinuous, 12.0f, 0.0f, nullptr, nullptr);
    // One host step is 24 / 4294967295, about 5.6e-9, so the host scale loses almost nothing. The
    // tolerance is about one float step near 12, which is roughly 9.5e-7.
    EXPECT_NEAR(HostToValue(ValueToHost(value, info), info), value, 1e-6f);
  }
}

struct CText {
  const char* text;
  float value;
};

class TextToValueTest : public testing::TestWithParam<CText> {};

// The expected number goes through ValueToHost too, so both sides are compared exactly as host
// integers and no tolerance is needed.
TEST_P(TextToValueTest, ReadsNumbersAndLimitsThem) {
  const CParamInfo info("Gain", -12.0f, kParamTypeContinuous, 12.0f, 0.0f, nullptr, nullptr);
  const CRTASPluginControl control(info, 2, false);
  EXPECT_EQ(control.ConvertTextToValue(GetParam().text), ValueToHost(GetParam().value, info))
      << GetParam().text;
}

// Reading stops at the first character that does not belong to a decimal number: "2.5dB" gives
// 2.5, and "0x10" gives 0 and not 16, which would be limited to 12. Texts without a number, "nan"
// among them, give 0. Infinities and numbers out of range end at the nearer limit.
INSTANTIATE_TEST_SUITE_P(Texts, TextToValueTest,
                         testing::Values(CText{"3.5", 3.5f}, CText{"  -6", -6.0f}, CText{"xyz", 0.0f},
                                         CText{"", 0.0f}, CText{"nan", 0.0f}, CText{"inf", 12.0f},
                                         CText{"-inf", -12.0f}, CText{"1e9", 12.0f}, CText{"-40", -12.0f},
                                         CText{"0x10", 0.0f}, CText{"2.5dB", 2.5f}));

TEST(PluginControl, NamesOutputsWithTheirPrefixCutToTheBuffer) {
  const CParamInfo info("Peak", -60.0f, kParamTypeContinuous, 0.0f, -60.0f, nullptr, nullptr);
  const CRTASPluginControl output(info, 5, true);
  const CRTASPluginControl input(info, 2, false);
  EXPECT_EQ(ControlName(output), "OUT:Peak");
  EXPECT_EQ(ControlName(input), "Peak");
  // Six bytes hold five characters and the closing zero, so the prefix uses up four and one letter
  // of the name is left. A length of 1 has room for the zero alone.
  EXPECT_EQ(ControlName(output, 6), "OUT:P");
  EXPECT_EQ(ControlName(output, 1), "");
  // A null buffer must be ignored; there is nothing to check but that the call returns.
  output.GetName(nullptr, 10);
}

TEST(PluginControl, StartsAtItsDefaultAndShowsTheParameterText) {
  const CParamInfo info("Mode", 0.0f, kParamTypeInteger, 5.0f, 2.0f, nullptr, nullptr);
  const CRTASPluginControl control(info, 3, false);
  EXPECT_EQ(control.GetDefaultValue(), ValueToHost(2.0f, info));
  EXPECT_EQ(control.GetValue(), control.GetDefaultValue());
  EXPECT_EQ(ControlText(control, ValueToHost(4.0f, info)), "4");
  // The top of the host range is the parameter's maximum, 5, shown without decimals as the type is
  // integer.
  EXPECT_EQ(ControlText(control, INT32_MAX), "5");
}

TEST(BypassControl, AnyPositiveHostValueIsOn) {
  // The two flags are the default state, here off, and whether the control can be automated.
  const SDK::CPluginControl_OnOff bypass(kBypassControlID, kBypassControlNames, false, true);
  EXPECT_EQ(bypass.GetDefaultValue(), SDK::CPluginControl_OnOff::kOffValue);
  EXPECT_EQ(bypass.GetNumSteps(), 2);
  EXPECT_TRUE(bypass.IsAutomatable());
  EXPECT_FALSE(SDK::CPluginControl_OnOff(kBypassControlID, "Meter", false, false).IsAutomatable());
  EXPECT_EQ(ControlName(bypass), "Bypass");
  EXPECT_EQ(ControlName(bypass, 4), "Byp");
  EXPECT_EQ(ControlText(bypass, 1), "on");
  EXPECT_EQ(ControlText(bypass, 0), "off");
  // Zero and negative values are both off; the sign decides, not whether the value is zero.
  EXPECT_EQ(ControlText(bypass, -5), "off");
  EXPECT_EQ(bypass.ConvertTextToValue("On"), SDK::CPluginControl_OnOff::kOnValue);
  EXPECT_EQ(bypass.ConvertTextToValue("nan"), SDK::CPluginControl_OnOff::kOffValue);
}

// A switch reads its labels, "on", "1" and "true" in either ASCII case, the
// same under the C locale and under Turkish ones (where the C library's
// "I" and "i" are no pair): "LIMIT" and "TRUE" are on for a switch whose on
// label is "Limit", "lımıt" (dotless) is not.
TEST(SwitchControl, LabelsAreReadInEitherCaseWhateverTheLocale) {
  std::string missing;
  const std::vector<std::string> locales = OrrinTest::CaseLocales(missing);
  // One absent locale skips the whole test, so a pass means that every locale was tried.
  if (!missing.empty())
    GTEST_SKIP() << "the locales " << missing << " are not installed (scripts/install-deps generates them)";
  const SDK::CPluginControl_OnOff control(kBypassControlID, "Limiter", false, true, "Free", "Limit");
  // The whole text has to match: "LIMITS" only begins with the on label and reads as off. Texts
  // that match nothing are off, just like the off label itself.
  const struct {
    const char* text;
    bool on;
  } cases[] = {{"LIMIT", true}, {"limit", true}, {"ON", true}, {"True", true}, {"1", true},
               {"FREE", false}, {"l\u0131m\u0131t", false}, {"LIMITS", false}};
  for (const std::string& locale : locales) {
    // Made anew for each locale, so it covers all the cases of one pass and ends before the next
    // begins.
    const OrrinTest::CThreadCharacterLocale scope(locale);
    for (const auto& c : cases)
      EXPECT_EQ(control.ConvertTextToValue(c.text),
                c.on ? SDK::CPluginControl_OnOff::kOnValue : SDK::CPluginControl_OnOff::kOffValue)
          << c.text << " under " << locale;
  }
}

class HostedControlsTest : public testing::Test {
protected:
  void SetUp() override {
    group = MakeRecordingGroup();
    hosted = HostRecording(*group);
    ASSERT_NE(hosted.process, nullptr);
  }

  // Declared before the hosted instance and therefore destroyed after it.
  std::unique_ptr<OrrinExt::RTASPlugin::CRTASProcessGroup> group;
  CHostedRecording hosted;
};

TEST_F(HostedControlsTest, NumbersBypassThenInputsThenOutputs) {
  Orrin::Platform::Host::CHostedInstance& host = *hosted.host;
  ASSERT_EQ(host.GetProcess().GetControlCount(), 5);
  EXPECT_EQ(host.GetControlName(1), "Bypass");
  EXPECT_EQ(host.GetControlName(2), "Gain");
  EXPECT_EQ(host.GetControlName(3), "Mode");
  EXPECT_EQ(host.GetControlName(4), "Switch");
  EXPECT_EQ(host.GetControlName(5), "OUT:Level");
  EXPECT_EQ(host.GetProcess().GetMasterBypassControl(), 1);
  EXPECT_EQ(host.GetProcess().GetControl(0), nullptr);
  EXPECT_EQ(host.GetProcess().GetControl(6), nullptr);
  // Adapters count from 0 and the bypass is input adapter 0, so input adapter 2 is control 3.
  // Outputs follow the four inputs: output adapter 0 is control 5.
  EXPECT_EQ(hosted.process->GetInputAdapters().GetAdapter(2).GetControlNumber(), 3);
  EXPECT_EQ(hosted.process->GetOutputAdapters().GetAdapter(0).GetControlNumber(), 5);
}

TEST_F(HostedControlsTest, HostChangeReachesTheAdapterOnce) {
  CRTASParamAdapter& gain = hosted.process->GetInputAdapters().GetAdapter(1);
  // The counter has to exist before the first change, or it would miss the event.
  const CEventCounter changes(gain.GetValueChangedEventProvider());
  const std::int32_t host = hosted.host->GetProcess().GetControl(2)->ConvertTextToValue("6");
  EXPECT_EQ(hosted.host->SetControlValue(2, host), SDK::kNoErr);
  EXPECT_FLOAT_EQ(gain.GetValue(), 6.0f);
  // The same host value a second time is accepted without error but raises no second event.
  EXPECT_EQ(hosted.host->SetControlValue(2, host), SDK::kNoErr);
  EXPECT_EQ(changes.GetCount(), 1);
  EXPECT_EQ(hosted.host->GetControlText(2), "6.00");
  // The instance has only five controls, so number 9 is answered with an error.
  EXPECT_EQ(hosted.host->SetControlValue(9, host), SDK::kErrUnknownControl);
}

TEST_F(HostedControlsTest, PluginSideChangeInformsTheHostOnceAsAutomation) {
  CRTASParamAdapter& gain = hosted.process->GetInputAdapters().GetAdapter(1);
  const auto* record = hosted.host->GetControlRecord(2);
  // Counted from here, so automation recorded while the instance was being set up does not matter.
  const int before = record->automations.load();
  gain.SetValue(3.0f);
  gain.SetValue(3.0f);
  EXPECT_EQ(record->automations.load(), before + 1);
  // A touch without its release would leave the host believing that the control is still held.
  EXPECT_EQ(record->touches.load(), record->releases.load());
  EXPECT_EQ(hosted.host->GetControlValue(2), ValueToHost(3.0f, gain.GetInfo()));
  EXPECT_FLOAT_EQ(gain.GetValue(), 3.0f);
}

TEST_F(HostedControlsTest, PluginSideValuesAreLimitedAndNaNIsRefused) {
  CRTASParamAdapter& gain = hosted.process->GetInputAdapters().GetAdapter(1);
  gain.SetValue(100.0f);
  EXPECT_FLOAT_EQ(gain.GetValue(), 12.0f);
  // NaN cannot be limited to either end, so the value set before it stays.
  gain.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(gain.GetValue(), 12.0f);
  // Minus infinity is refused like NaN and leaves 12. This differs from ConvertToHostValue, which
  // limits it to the minimum.
  gain.SetValue(-std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(gain.GetValue(), 12.0f);
}

// Captures do not add up: two in a row touch the control once in the host, and two releases let it
// go once.
TEST_F(HostedControlsTest, CaptureTouchesAndReleaseReleasesOnce) {
  CRTASParamAdapter& gain = hosted.process->GetInputAdapters().GetAdapter(1);
  const auto* record = hosted.host->GetControlRecord(2);
  const int touches = record->touches.load();
  const int releases = record->releases.load();
  gain.Capture();
  gain.Capture();
  EXPECT_TRUE(gain.IsCaptured());
  EXPECT_EQ(record->touches.load(), touches + 1);
  gain.Release();
  gain.Release();
  EXPECT_EQ(record->releases.load(), releases + 1);
}

TEST_F(HostedControlsTest, BypassFollowsTheSignOfTheHostValue) {
  CRTASParamAdapter& bypass = hosted.process->GetInputAdapters().GetAdapter(0);
  hosted.host->SetControlValue(1, 1);
  EXPECT_FLOAT_EQ(bypass.GetValue(), 1.0f);
  // The host sent 1, but the control then holds its own on value, so reading it back does not
  // return the number sent.
  EXPECT_EQ(hosted.host->GetControlValue(1), SDK::CPluginControl_OnOff::kOnValue);
  EXPECT_EQ(hosted.host->GetControlText(1), "on");
  // Zero belongs to the off side; 1 is the smallest host value that switches the bypass on.
  hosted.host->SetControlValue(1, 0);
  EXPECT_EQ(hosted.host->GetControlText(1), "off");
  hosted.host->SetControlValue(1, -7);
  EXPECT_EQ(hosted.host->GetControlText(1), "off");
}

// Nothing is set before these checks. Control 3 and input adapter 2 are the same parameter, so the
// host's text and the plug-in's value must agree from the start.
TEST_F(HostedControlsTest, ControlsStartAtTheirDefaults) {
  EXPECT_EQ(hosted.host->GetControlText(3), "2");
  EXPECT_FLOAT_EQ(hosted.process->GetInputAdapters().GetAdapter(2).GetValue(), 2.0f);
  EXPECT_EQ(hosted.host->GetControlText(1), "off");
}

} // namespace
