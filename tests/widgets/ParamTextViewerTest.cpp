// The parameter text viewer and control: formatting with the converter's
// template and the parameter's unit, typed text read in every locale and
// limited to the range, refused text that snaps back, text-changed events only
// on visible change, and capture and release.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "WidgetsTestSupport.h"
#include "datamodel/ParamValueToText.h"
#include "support/CommaLocale.h"
#include "widgets/controls/ParamTextViewer.h"

using Orrin::DataModel::Controls::CParamTextControl;
using Orrin::DataModel::Controls::CParamTextViewer;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CEnumToText;
using OrrinTest::CEventCounter;
using OrrinTest::CEventLog;
using OrrinTest::kBoolean;
using OrrinTest::kButton;
using OrrinTest::kContinuous;
using OrrinTest::kInteger;
using OrrinTest::MakeParam;

namespace {

// A frequency from 20 Hz to 20 kHz, shown by its description as "%.2f".
std::unique_ptr<CCaptureParam> MakeFrequency() {
  auto param = MakeParam(kContinuous, 20.0f, 20000.0f);
  param->GetInfo().SetUnit("Hz");
  // Typed-text cases whose text is refused expect this starting value to be left in place.
  param->SetValue(1000.0f);
  return param;
}

// One row of the format table. The test supplies the rest: a range of 0 to 100, the unit "dB" and
// the name "Gain".
struct SFormatCase {
  const char* name;
  int type;
  const char* content; // null: the default template
  float value;
  const char* expected;
};

class FormatTest : public testing::TestWithParam<SFormatCase> {};

TEST_P(FormatTest, WritesTheValue) {
  const SFormatCase& c = GetParam();
  auto param = MakeParam(c.type, 0.0f, 100.0f);
  param->GetInfo().SetUnit("dB");
  param->GetInfo().SetName("Gain");
  param->SetValue(c.value);
  CParamTextViewer viewer(*param);
  // A null content leaves the converter untouched, which is how the default template gets tested.
  // That template writes 12.5 as "12.50 dB", while "{value}" writes a continuous value with one
  // decimal.
  if (c.content)
    viewer.GetConverter().SetContent(c.content);
  EXPECT_STREQ(viewer.GetValue(), c.expected);
}

// The lambda turns each row's name into the test's name, so names must be unique and consist of
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTest,
    testing::Values(SFormatCase{"IntegerWithoutDecimals", kInteger, "{value}", 3.0f, "3"},
                    SFormatCase{"BooleanWithoutDecimals", kBoolean, "{value}", 1.0f, "1"},
                    SFormatCase{"ButtonWithoutDecimals", kButton, "{value}", 1.0f, "1"},
                    SFormatCase{"ContinuousWithOneDecimal", kContinuous, "{value}", 3.0f, "3.0"},
                    SFormatCase{"DefaultTemplateShowsTheUnit", kContinuous, nullptr, 12.5f, "12.50 dB"},
                    SFormatCase{"NameValueAndLimits", kContinuous, "{name}: {value} {unit} ({min} to {max})", 12.5f,
                                "Gain: 12.5 dB (0.0 to 100.0)"}),
    [](const testing::TestParamInfo<SFormatCase>& info) { return std::string(info.param.name); });

TEST(ParamTextViewer, ShowsTheDescriptionsOwnLabels) {
  auto param = MakeParam(kInteger, 0.0f, 2.0f);
  // Labels are counted from 0 here: the value 1 gives "Mid" and 2 gives "High". The blank after
  // the label remains because the parameter has no unit.
  param->GetInfo().SetValueToText(new CEnumToText("Low;Mid;High", 0), true);
  param->SetValue(1.0f);
  CParamTextViewer viewer(*param);
  EXPECT_STREQ(viewer.GetValue(), "Mid ");
  param->SetValue(2.0f);
  EXPECT_STREQ(viewer.GetValue(), "High ");
}

TEST(ParamTextViewer, RaisesTextChangedOnlyOnAVisibleChange) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  param->SetValue(2.04f);
  CParamTextViewer viewer(*param);
  viewer.GetConverter().SetContent("{value}");
  EXPECT_STREQ(viewer.GetValue(), "2.0");
  // Counting starts after the template was changed, so that change is not among the events.
  CEventCounter changed(viewer.GetValueChangedEventProvider());
  param->SetValue(2.01f);
  // Both 2.04 and 2.01 are written "2.0" with one decimal, so the value changed but the text did
  // not.
  EXPECT_EQ(changed.GetCount(), 0);
  param->SetValue(2.26f);
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_STREQ(viewer.GetValue(), "2.3");
}

TEST(ParamTextViewer, FollowsTheConverterSettings) {
  auto param = MakeFrequency();
  CParamTextViewer viewer(*param);
  EXPECT_STREQ(viewer.GetValue(), "1000.00 Hz");
  CEventCounter changed(viewer.GetValueChangedEventProvider());
  viewer.GetConverter().SetContent("{value}{unit}");
  viewer.GetConverter().SetValueFormat("%.3f");
  EXPECT_STREQ(viewer.GetValue(), "1000.000Hz");
  // The suffix divides the value by 1000 and puts a "k" before the unit: 1000.000 Hz becomes 1.000
  // kHz.
  viewer.GetConverter().SetValueSuffix(true);
  EXPECT_STREQ(viewer.GetValue(), "1.000kHz");
  // Each of the three settings altered the visible text, so each raised one event.
  EXPECT_EQ(changed.GetCount(), 3);
}

TEST(ParamTextViewer, FollowsTheDescription) {
  auto param = MakeFrequency();
  CParamTextViewer viewer(*param);
  CEventCounter changed(viewer.GetValueChangedEventProvider());
  param->GetInfo().SetUnit("kHz");
  // The unit is only a label here: changing it rewrites the text but does not rescale the 1000.
  EXPECT_STREQ(viewer.GetValue(), "1000.00 kHz");
  EXPECT_EQ(changed.GetCount(), 1);
}

TEST(ParamTextViewer, ConnectFollowsTheNewParameterOnly) {
  auto first = MakeFrequency();
  auto second = MakeParam(kInteger, 0.0f, 10.0f);
  second->GetInfo().SetUnit("steps");
  second->SetValue(4.0f);
  CParamTextViewer viewer(*first);
  CEventCounter changed(viewer.GetValueChangedEventProvider());
  viewer.Connect(*second);
  EXPECT_STREQ(viewer.GetValue(), "4 steps");
  // Connecting counts as one change, because the text went from "1000.00 Hz" to "4 steps".
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_EQ(&viewer.GetParam(), second.get());
  // Value, description and capture are the three ways in which the old parameter could still reach
  // the viewer. None may raise an event or mark the viewer as captured.
  first->SetValue(30.0f);
  first->GetInfo().SetUnit("s");
  first->Capture();
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_FALSE(viewer.IsCaptured());
  // Balances the Capture above before the parameter is destroyed.
  first->Release();
}

// One row of the typed-text table: what is typed into a control over the 20 Hz to 20 kHz
// parameter, and the value that must result.
struct STypedCase {
  const char* name;
  const char* typed;
  float expected; // the parameter's value afterwards; it starts at 1000
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// STypedCase. It writes null as "(null)", since streaming a null character pointer is undefined.
void PrintTo(const STypedCase& c, std::ostream* os) { *os << '"' << (c.typed ? c.typed : "(null)") << '"'; }

class TypedTextTest : public testing::TestWithParam<STypedCase> {};

TEST_P(TypedTextTest, SetsTheParameterAndSnapsBack) {
  auto param = MakeFrequency();
  CParamTextControl control(*param);
  CEventCounter changed(control.GetValueChangedEventProvider());
  control.SetValue(GetParam().typed);
  EXPECT_FLOAT_EQ(param->GetValue(), GetParam().expected);
  // Whatever was typed, the text shows the parameter's value in the end.
  CParamTextViewer formatted(*param);
  // A fresh viewer on the same parameter supplies the expected text, so the table needs no
  // formatted strings and the check holds for accepted and refused input alike.
  EXPECT_STREQ(control.GetValue(), formatted.GetValue());
  // Even refused text raises an event, because it is shown before the formatted value replaces it.
  // The exact number is left open here.
  EXPECT_GE(changed.GetCount(), 1);
}

// The rows fix the order of the steps: the whole text must be readable, a "k" is applied, then the
// range limits the result. So "25kHz" becomes 25000 and is cut to 20000. "1e300" fits a double and
// is limited, but "1e400" overflows even that and is refused. "1,5" is not read as 1, and "0xyz"
// is refused although "0 Hz" is read as 0 and raised to 20.
INSTANTIATE_TEST_SUITE_P(Cases, TypedTextTest,
                         testing::Values(STypedCase{"Number", "440", 440.0f},
                                         STypedCase{"NumberWithUnit", "12.5e2 Hz", 1250.0f},
                                         STypedCase{"LeadingWhiteSpaceAndSign", " \t+440", 440.0f},
                                         STypedCase{"AboveTheMaximum", "1e6", 20000.0f},
                                         STypedCase{"BeyondTheFloatRange", "1e300", 20000.0f},
                                         STypedCase{"BelowTheMinimum", "-1e300", 20.0f},
                                         STypedCase{"Kilohertz", "1.5 kHz", 1500.0f},
                                         STypedCase{"KilohertzAboveTheMaximum", "25kHz", 20000.0f},
                                         STypedCase{"AnotherUnit", "440 ms", 1000.0f},
                                         STypedCase{"LettersAfterTheNumber", "440 abc", 1000.0f},
                                         STypedCase{"DecimalComma", "1,5", 1000.0f},
                                         STypedCase{"Letters", "abc", 1000.0f},
                                         STypedCase{"Empty", "", 1000.0f},
                                         STypedCase{"Null", nullptr, 1000.0f},
                                         STypedCase{"NaN", "nan", 1000.0f},
                                         STypedCase{"NegativeNaN", "-NaN", 1000.0f},
                                         STypedCase{"Infinity", "inf", 1000.0f},
                                         STypedCase{"InfinityInFull", "Infinity", 1000.0f},
                                         STypedCase{"NegativeInfinity", "-inf", 1000.0f},
                                         STypedCase{"Hexadecimal", "0x100", 1000.0f},
                                         STypedCase{"HexadecimalFloat", "0X1p10", 1000.0f},
                                         STypedCase{"SignedHexadecimal", " -0x10", 1000.0f},
                                         STypedCase{"BeyondTheDoubleRange", "1e400", 1000.0f},
                                         STypedCase{"ZeroThenLetters", "0xyz", 1000.0f},
                                         STypedCase{"Zero", "0 Hz", 20.0f}),
                         [](const testing::TestParamInfo<STypedCase>& info) { return std::string(info.param.name); });

TEST(ParamTextControl, ShowsTheTypedTextThenTheFormattedValue) {
  auto param = MakeFrequency();
  CParamTextControl control(*param);
  std::vector<std::string> seen;
  // The callback copies the text during the event, so the list holds what a listener sees at each
  // step: first the raw typing, then the formatted value.
  CEventCounter changed(control.GetValueChangedEventProvider(), [&] { seen.push_back(control.GetValue()); });
  control.SetValue("letters");
  EXPECT_EQ(seen, (std::vector<std::string>{"letters", "1000.00 Hz"}));
  EXPECT_EQ(param->GetValue(), 1000.0f);
}

TEST(ParamTextControl, ReadsTheSameInEveryLocale) {
  // The comma locale lasts as long as this object, so it has to exist before the control reads or
  // writes any text. On machines without such a locale the test is skipped.
  OrrinTest::CThreadCommaLocale comma;
  if (!comma.IsActive())
    GTEST_SKIP() << "no comma-decimal locale is installed";
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamTextControl control(*param);
  control.SetValue("2.5");
  // A reader that followed the locale would stop at the point and yield 2.
  EXPECT_FLOAT_EQ(param->GetValue(), 2.5f);
  // The comma is no decimal point: the text is not read.
  control.SetValue("3,5");
  // Unchanged means that neither 3.5 nor the leading 3 was taken from the text.
  EXPECT_FLOAT_EQ(param->GetValue(), 2.5f);
}

TEST(ParamTextControl, CaptureAndReleaseReachTheParameterEveryTime) {
  auto param = MakeFrequency();
  CParamTextControl control(*param);
  CEventLog::Log log;
  CEventLog watch(log);
  // Both objects write to the same log, which makes the order between control and parameter
  // visible.
  watch.WatchCapture(control, "text");
  watch.WatchCapture(*param, "param");
  control.Capture();
  EXPECT_TRUE(control.IsCaptured());
  control.SetValue("500");
  control.Release();
  EXPECT_FALSE(control.IsCaptured());
  // The control reports first and the parameter second, for the capture as well as the release.
  // Typing in between adds no capture of its own.
  EXPECT_EQ(log, (CEventLog::Log{"text capture", "param capture", "text release", "param release"}));
  EXPECT_EQ(param->GetValue(), 500.0f);
}

TEST(ParamTextControl, ConnectWritesTheNewParameter) {
  auto first = MakeFrequency();
  auto second = MakeParam(kContinuous, 0.0f, 1.0f);
  CParamTextControl control(*first);
  control.Connect(*second);
  EXPECT_EQ(&control.GetEditableParam(), second.get());
  control.SetValue("0.5");
  // 0.5 is exact in binary, so a plain comparison is enough.
  EXPECT_EQ(second->GetValue(), 0.5f);
  // The first parameter keeps its value, so typing no longer reaches it after Connect.
  EXPECT_EQ(first->GetValue(), 1000.0f);
}

} // namespace
