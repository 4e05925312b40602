// Value-to-text converters: number formatting inside content templates, the
// checking of value formats that come from skins, enumeration labels and the
// placeholders that show the fields of a description.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "DataModelTestSupport.h"
#include "datamodel/ParamDataToText.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/ParamValueToText.h"
#include "support/CommaLocale.h"

using Orrin::DataModel::Objects::CEnumToText;
using Orrin::DataModel::Objects::CParamDataToText;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CParamValueToText;
using Orrin::DataModel::Objects::IParamValueToText;
using OrrinTest::CEventCounter;
using OrrinTest::TextOf;

namespace {

// One formatting case. A digits value of -1 means no rounding to significant digits, and
// resolution comes last with a default of 0, meaning none, so that most case lists can leave it
// out.
struct SValueCase {
  const char* format;
  const char* content;
  bool suffix;
  int digits;
  float value;
  const char* expected;
  float resolution = 0.0f;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to describe a failing
// case, so it has to stay in the same namespace as the struct.
void PrintTo(const SValueCase& c, std::ostream* os) {
  *os << '"' << c.format << "\" in \"" << c.content << "\" suffix " << c.suffix << " digits " << c.digits
      << " resolution " << c.resolution << " of " << c.value;
}

class ValueToTextCases : public testing::TestWithParam<SValueCase> {};

// Builds a fresh converter for each case, so that no setting carries over from one case to the
// next. Both parameterised tests go through here and differ only in the locale that is active.
std::string Formatted(const SValueCase& c) {
  CParamValueToText converter(c.format, c.content);
  converter.SetValueSuffix(c.suffix);
  converter.SetSignificantDigits(c.digits);
  converter.SetResolution(c.resolution);
  return TextOf(converter, c.value);
}

TEST_P(ValueToTextCases, FormatsTheValueInsideTheContent) { EXPECT_EQ(Formatted(GetParam()), GetParam().expected); }

// The same texts where the host's locale writes a decimal comma: what the
// text shows is read back in the classic notation.
TEST_P(ValueToTextCases, FormatsTheSameUnderADecimalCommaLocale) {
  // The guard has to stay alive until Formatted has returned, because the number is written while
  // the comma locale is in force.
  const OrrinTest::CThreadCommaLocale comma;
  if (!comma.IsActive())
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(Formatted(GetParam()), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Templates, ValueToTextCases, testing::Values(
    SValueCase{"%.0f", "{value}", false, -1, 2.4f, "2"},
    SValueCase{"%.1f", "Gain: {value} dB", false, -1, 1.5f, "Gain: 1.5 dB"},
    SValueCase{"%.0f", "{value}/{value}", false, -1, 3.0f, "3/3"},
    SValueCase{"%.0f", "{{value}}", false, -1, 1.0f, "{value}}"},
    SValueCase{"%.0f", "a{{b", false, -1, 1.0f, "a{b"},
    SValueCase{"%.0f", "{unit}", false, -1, 1.0f, "{unit}"},
    SValueCase{"%.0f", "{Value}", false, -1, 1.0f, "{Value}"},
    SValueCase{"%.0f", "x{value", false, -1, 1.0f, "x{value"},
    SValueCase{"%.0f", "", false, -1, 1.0f, ""},
    SValueCase{"", "[{value}]", false, -1, 1.0f, "[]"}));

// The prefix is chosen from the value and the number is divided to match: 12345 becomes 12.345 and
// prints as 12.3k. Small values switch late, so 0.005 stays without a prefix and prints 0.0, while
// 0.0005 becomes 0.5m. Negative values and zero get no prefix, nor does 5e15. The bytes C2 B5 are
// the micro sign in UTF-8.
INSTANTIATE_TEST_SUITE_P(UnitPrefixes, ValueToTextCases, testing::Values(
    SValueCase{"%.1f", "{value}", true, -1, 12345.0f, "12.3k"},
    SValueCase{"%.1f", "{value}", true, -1, 0.5f, "0.5"},
    SValueCase{"%.1f", "{value}", true, -1, 0.005f, "0.0"},
    SValueCase{"%.1f", "{value}", true, -1, 0.0005f, "0.5m"},
    SValueCase{"%.1f", "{value}", true, -1, 2.5e6f, "2.5M"},
    SValueCase{"%.1f", "{value}", true, -1, 2.5e9f, "2.5G"},
    SValueCase{"%.1f", "{value}", true, -1, 2.5e12f, "2.5T"},
    SValueCase{"%.1f", "{value}", true, -1, 5e-7f, "0.5\xC2\xB5"},
    SValueCase{"%.1f", "{value}", true, -1, 5e-10f, "0.5n"},
    SValueCase{"%.0e", "{value}", true, -1, 5e15f, "5e+15"},
    SValueCase{"%.1f", "{value}", true, -1, -5000.0f, "-5000.0"},
    SValueCase{"%.1f", "{value}", true, -1, 0.0f, "0.0"},
    SValueCase{"%.1f", "{value} Hz", true, -1, 44100.0f, "44.1k Hz"}));

// Significant digits round the value, while the format still decides how many decimals are
// written: 12345 at two digits is 12000, which "%.1f" with a prefix shows as 12.0k. Rounding goes
// to the nearest step, so 1550 at one digit gives 2000. A count of 0 leaves the value alone just
// as -1 does, and so does a count far beyond what a float can hold.
INSTANTIATE_TEST_SUITE_P(SignificantDigits, ValueToTextCases, testing::Values(
    SValueCase{"%.0f", "{value}", false, 2, 1234.0f, "1200"},
    SValueCase{"%.0f", "{value}", false, 2, -1234.0f, "-1200"},
    SValueCase{"%.0f", "{value}", false, 2, 0.0f, "0"},
    SValueCase{"%.4f", "{value}", false, 2, 0.0123f, "0.0100"},
    SValueCase{"%.0f", "{value}", false, 1, 1550.0f, "2000"},
    SValueCase{"%.0f", "{value}", false, 0, 1234.0f, "1234"},
    SValueCase{"%.0f", "{value}", false, 1000000, 1234.0f, "1234"},
    SValueCase{"%.1f", "{value}", true, 2, 12345.0f, "12.0k"}));

// The number and its prefix apart, so that a space can stand between them.
INSTANTIATE_TEST_SUITE_P(NumberAndPrefix, ValueToTextCases, testing::Values(
    SValueCase{"%.1f", "{number} {prefix}Hz", true, -1, 12345.0f, "12.3 kHz"},
    SValueCase{"%.1f", "{number} {prefix}Hz", true, -1, 123.0f, "123.0 Hz"},
    SValueCase{"%.0f", "{number} {prefix}Hz", false, -1, 1020.0f, "1020 Hz"},
    SValueCase{"%.1f", "{prefix}{prefix}", true, -1, 2.5e6f, "MM"},
    SValueCase{"%.1f", "{value} ({number})", true, -1, 2.5e6f, "2.5M (2.5)"}));

// With a resolution the number ends at the digit the resolution supports,
// whatever its prefix; the value format and significant digits give way.
// 86.13 Hz and 2.69 Hz: the spacing of 512- and 16384-point transforms at
// 44.1 kHz; 1378 Hz that of 32 points.
INSTANTIATE_TEST_SUITE_P(Resolutions, ValueToTextCases, testing::Values(
    SValueCase{"%.2f", "{number} {prefix}Hz", true, 3, 189.0f, "190 Hz", 86.13f},
    SValueCase{"%.2f", "{number} {prefix}Hz", true, 3, 1020.4f, "1.02 kHz", 86.13f},
    SValueCase{"%.2f", "{number} {prefix}Hz", true, 3, 15213.0f, "15.21 kHz", 86.13f},
    SValueCase{"%.2f", "{number} {prefix}Hz", true, 3, 1000.0f, "1.00 kHz", 86.13f},
    SValueCase{"%.2f", "{number} {prefix}Hz", true, -1, 15213.0f, "15.213 kHz", 2.69f},
    SValueCase{"%.2f", "{number} {prefix}Hz", true, -1, 189.4f, "189 Hz", 2.69f},
    SValueCase{"%.2f", "{number} {prefix}Hz", true, -1, 999.6f, "1.000 kHz", 2.69f},
    SValueCase{"%.2f", "{number} {prefix}Hz", true, -1, 189.0f, "200 Hz", 1378.0f},
    SValueCase{"%.2f", "{number} {prefix}Hz", true, -1, 4.7f, "5 Hz", 1378.0f},
    SValueCase{"%.2f", "{number} {prefix}Hz", true, -1, 0.0f, "0 Hz", 86.13f},
    SValueCase{"%.2f", "{value}Hz", true, -1, 1020.4f, "1.02kHz", 86.13f},
    SValueCase{"%.2f", "{value}", false, -1, 1020.4f, "1020", 86.13f},
    SValueCase{"%.2f", "{value}", false, -1, -189.0f, "-190", 86.13f},
    SValueCase{"%.2f", "{value}", true, -1, 0.0123f, "0.012", 0.001f},
    SValueCase{"%.2f", "{value}", true, -1, 0.0005f, "0.50m", 1e-5f},
    SValueCase{"%.2f", "{value}", false, -1, 100.0f, "100", 100.0f},
    SValueCase{"%.2f", "{value}", false, -1, 3.6e6f, "4000000", 1e6f},
    SValueCase{"%.2f", "{value}", false, -1, 189.0f, "189.00", 0.0f}));

// A format that is not one floating-point conversion with bounded width and
// precision is replaced by the default "%.2f".
INSTANTIATE_TEST_SUITE_P(HostileFormats, ValueToTextCases, testing::Values(
    SValueCase{"%s", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%n", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%d", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%.600f", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%1000f", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%f %f", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%f%s", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%*f", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%.*f", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%Lf", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%1$f", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%.1f%", "{value}", false, -1, 1.5f, "1.50"},
    SValueCase{"%99999999999999999999f", "{value}", false, -1, 1.5f, "1.50"}));

// Flags, a modest width or precision, the l modifier, literal text and doubled percent signs may
// surround the one conversion. "%06.2lf" pads 1.50 with zeros to six characters, giving 001.50. A
// format without a conversion is accepted as well and prints its own text, so "dB" shows no
// number.
INSTANTIATE_TEST_SUITE_P(AcceptedFormats, ValueToTextCases, testing::Values(
    SValueCase{"%+.0f", "{value}", false, -1, 5.0f, "+5"},
    SValueCase{"%-6.1f|", "{value}", false, -1, 1.5f, "1.5   |"},
    SValueCase{"%06.2lf", "{value}", false, -1, 1.5f, "001.50"},
    SValueCase{"%.1f%%", "{value}", false, -1, 99.5f, "99.5%"},
    SValueCase{"%%%g%%", "{value}", false, -1, 0.25f, "%0.25%"},
    SValueCase{"%.3e", "{value}", false, -1, 1500.0f, "1.500e+03"},
    SValueCase{"x = %.50f", "{value}", false, -1, 0.0f,
               "x = 0.00000000000000000000000000000000000000000000000000"},
    SValueCase{"dB", "{value}", false, -1, 1.5f, "dB"}));
// clang-format on

TEST(ParamValueToText, CutsOneOverlongNumberText) {
  // The literal has to be longer than kMaxNumberText, since the expected text holds nothing but x
  // between the brackets.
  const std::string literal(700, 'x');
  // The joined string is a temporary that is gone after this statement, so the converter must keep
  // a copy of the format. The limit applies to the number text alone: both brackets of the content
  // survive the cut.
  CParamValueToText converter((literal + "%.1f").c_str(), "<{value}>");
  EXPECT_EQ(TextOf(converter, 1.0f), "<" + std::string(CParamValueToText::kMaxNumberText, 'x') + ">");
}

// The first four calls set what the converter already has, including false and -1, which are its
// starting values for the suffix and the digits. The next four each change one setting and raise
// one event each.
TEST(ParamValueToText, SettersRaiseTheChangeEventOnlyOnAChange) {
  CParamValueToText converter("%.1f", "{value}");
  CEventCounter changed(converter.GetEventProvider());
  converter.SetValueFormat("%.1f");
  converter.SetContent("{value}");
  converter.SetValueSuffix(false);
  converter.SetSignificantDigits(-1);
  EXPECT_EQ(changed.GetCount(), 0);
  converter.SetValueFormat("%.3f");
  converter.SetContent("{value} s");
  converter.SetValueSuffix(true);
  converter.SetSignificantDigits(3);
  EXPECT_EQ(changed.GetCount(), 4);
  // 0.00012345 is 0.12345 milli; rounding leaves 0.12, which "%.3f" writes as 0.120. The prefix
  // follows the number directly, ahead of the content's own text.
  EXPECT_EQ(TextOf(converter, 0.00012345f), "0.120m s");
}

// Zero, negative, NaN and infinite resolutions are all stored as 0. The resolution was 0 to begin
// with, so none of them counts as a change, not even NaN, which compares unequal to everything
// including itself.
TEST(ParamValueToText, AResolutionThatIsNotAPositiveNumberIsNone) {
  CParamValueToText converter("%.1f", "{value}");
  CEventCounter changed(converter.GetEventProvider());
  for (const float none : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
    converter.SetResolution(none);
    EXPECT_EQ(converter.GetResolution(), 0.0f) << none;
  }
  EXPECT_EQ(changed.GetCount(), 0);
  converter.SetResolution(10.0f);
  converter.SetResolution(10.0f);
  EXPECT_EQ(changed.GetCount(), 1);
  // A resolution of 10 supports the tens digit, so 1234.5 is rounded to 1230 and written without
  // decimals, although the format asks for one.
  EXPECT_EQ(TextOf(converter, 1234.5f), "1230");
  // A copy keeps it; a value that is no number is written as before.
  const std::unique_ptr<IParamValueToText> copy(converter.Clone());
  EXPECT_EQ(TextOf(*copy, 1234.5f), "1230");
  // Infinity has no digit to round at, so it bypasses the resolution and is left to the value
  // format.
  EXPECT_EQ(TextOf(converter, std::numeric_limits<float>::infinity()), "inf");
}

// The format check is made anew for each format that is set. "%s" falls back to "%.2f" and gives
// 2.00, but the fallback does not stick once a usable format arrives.
TEST(ParamValueToText, AFormatMadeSafeAgainIsUsed) {
  CParamValueToText converter("%s", "{value}");
  EXPECT_EQ(TextOf(converter, 2.0f), "2.00");
  converter.SetValueFormat("%.0f");
  EXPECT_EQ(TextOf(converter, 2.0f), "2");
}

// Clone must copy the content, suffix and digits but not the listeners: changes on either side
// stay on that side.
TEST(ParamValueToText, ACloneHasTheSettingsAndAnEventOfItsOwn) {
  CParamValueToText converter("%.1f", "{value} dB");
  converter.SetValueSuffix(true);
  converter.SetSignificantDigits(2);
  CEventCounter changed(converter.GetEventProvider());
  const std::unique_ptr<IParamValueToText> clone(converter.Clone());
  converter.SetContent("{value}");
  // The clone still has the old content with " dB", although the original's was replaced after the
  // cloning.
  EXPECT_EQ(TextOf(*clone, 12345.0f), "12.0k dB");
  // The cast to a reference throws std::bad_cast, and so fails the test, if Clone returns another
  // type.
  auto& copy = dynamic_cast<CParamValueToText&>(*clone);
  copy.SetContent("other");
  // The one event comes from the original's own SetContent; the change made through copy is not
  // reported here.
  EXPECT_EQ(changed.GetCount(), 1);
}

// Labels are separated by semicolons, and offset is the value that belongs to the first of them.
struct SEnumCase {
  const char* labels;
  int offset;
  float value;
  const char* expected;
};

void PrintTo(const SEnumCase& c, std::ostream* os) {
  *os << '"' << c.labels << "\" offset " << c.offset << " of " << c.value;
}

class EnumToTextCases : public testing::TestWithParam<SEnumCase> {};

// The label index is the rounded value less the offset: with offset 1, value 3 picks index 2,
// "High". The cases fit adding one half and dropping the fraction, so 1.49 gives 1 and 1.5 gives
// 2, while -0.6 becomes -0.1 and still lands on 0. Values that no int can hold, NaN, and an offset
// whose subtraction would overflow an int must end in "Out Of Bounds" and not in a wrapped index.
TEST_P(EnumToTextCases, PicksTheLabelOfTheValue) {
  const SEnumCase& c = GetParam();
  EXPECT_EQ(TextOf(CEnumToText(c.labels, c.offset), c.value), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Labels, EnumToTextCases, testing::Values(
    SEnumCase{"Off;On", 0, 0.0f, "Off"},
    SEnumCase{"Off;On", 0, 0.4f, "Off"},
    SEnumCase{"Off;On", 0, 0.5f, "On"},
    SEnumCase{"Off;On", 0, 1.49f, "On"},
    SEnumCase{"Off;On", 0, 1.5f, "Out Of Bounds"},
    SEnumCase{"Off;On", 0, -0.6f, "Off"},
    SEnumCase{"Off;On", 0, -1.6f, "Out Of Bounds"},
    SEnumCase{"a;;b", 0, 1.0f, ""},
    SEnumCase{"a;;b", 0, 2.0f, "b"},
    SEnumCase{"a;", 0, 1.0f, ""},
    SEnumCase{"", 0, 0.0f, "Out Of Bounds"},
    SEnumCase{"Low;Mid;High", 1, 1.0f, "Low"},
    SEnumCase{"Low;Mid;High", 1, 3.0f, "High"},
    SEnumCase{"Low;Mid;High", 1, 0.0f, "Out Of Bounds"},
    SEnumCase{"Low;Mid;High", -2147483647 - 1, 0.0f, "Out Of Bounds"},
    SEnumCase{"Low;Mid;High", 0, 1e30f, "Out Of Bounds"},
    SEnumCase{"Low;Mid;High", 0, -1e30f, "Out Of Bounds"},
    SEnumCase{"Low;Mid;High", 0, std::numeric_limits<float>::quiet_NaN(), "Out Of Bounds"},
    SEnumCase{"Low;Mid;High", 0, std::numeric_limits<float>::infinity(), "Out Of Bounds"}));
// clang-format on

TEST(EnumToText, CountsEmptyLabelsAndReparses) {
  // Two separators make three labels, with the empty one in the middle keeping its index. An empty
  // string is the exception: it gives no label at all, not one empty label.
  CEnumToText converter("a;;b", 0);
  ASSERT_EQ(converter.GetLabelCount(), 3);
  EXPECT_STREQ(converter.GetLabel(1), "");
  converter.ParseLabels("", 0);
  EXPECT_EQ(converter.GetLabelCount(), 0);
  // With offset 5 the labels stand for 5 and 6, so the value 6 checked below picks "y".
  converter.ParseLabels("x;y", 5);
  EXPECT_EQ(converter.GetOffset(), 5);
  const std::unique_ptr<IParamValueToText> clone(converter.Clone());
  // Parsing again replaces the original's labels, which shows that the clone holds labels and an
  // offset of its own.
  converter.ParseLabels("z", 0);
  EXPECT_EQ(TextOf(*clone, 6.0f), "y");
}

// Gives each test a converter whose description is already filled in. The description lives inside
// the converter and is reached through GetInfo.
class ParamDataToTextTest : public testing::Test {
protected:
  ParamDataToTextTest() {
    // The temporary description is copied into the converter's own one, so the tests may change
    // that one freely.
    m_converter.GetInfo().Copy(CParamInfo("Gain", -12.0f, 2, 12.0f, 0.0f, "dB", "Output gain"));
  }

  CParamDataToText m_converter;
};

TEST_F(ParamDataToTextTest, ShowsTheTextValueAndUnitByDefault) {
  EXPECT_STREQ(m_converter.GetValueFormat(), "%.1f");
  EXPECT_STREQ(m_converter.GetContent(), "{text_value} {unit}");
  // {text_value} is written by the description's own converter and not with the "%.1f" checked
  // above, hence 3.00 and not 3.0.
  EXPECT_EQ(TextOf(m_converter, 3.0f), "3.00 dB");
}

// The value, both limits and the default share the converter's value format, so each shows one
// decimal. A placeholder that is not known, such as {other}, stays in the text as written.
TEST_F(ParamDataToTextTest, ReplacesEveryFieldOfTheDescription) {
  m_converter.SetContent("{name}: {value} of [{min}, {max}] default {default} ({comment}) {unit} {other}");
  EXPECT_EQ(TextOf(m_converter, 3.0f), "Gain: 3.0 of [-12.0, 12.0] default 0.0 (Output gain) dB {other}");
}

// Null is a valid text for the unit, name and comment. Their placeholders are still recognised and
// replaced by nothing, so only the brackets remain.
TEST_F(ParamDataToTextTest, AbsentTextsShowNothing) {
  m_converter.GetInfo().SetUnit(nullptr);
  m_converter.GetInfo().SetName(nullptr);
  m_converter.GetInfo().SetComment(nullptr);
  m_converter.SetContent("[{name}{comment}{unit}]");
  EXPECT_EQ(TextOf(m_converter, 3.0f), "[]");
}

TEST_F(ParamDataToTextTest, TextValueUsesTheDescriptionsOwnConverter) {
  // The test keeps no pointer to the new converter and never deletes it, so releasing it is left
  // to the receiving side.
  m_converter.GetInfo().SetValueToText(new CEnumToText("Off;On", 0), true);
  EXPECT_EQ(TextOf(m_converter, 1.0f), "On dB");
  m_converter.GetInfo().SetValueToText(nullptr, true);
  // Without a converter {text_value} is empty, but the space in the content between it and the
  // unit is still written.
  EXPECT_EQ(TextOf(m_converter, 1.0f), " dB");
}

// The clone takes over the content and value format but not the Gain description. Its unit is
// therefore empty, leaving a space before the bar, while {text_value} still gives 3.00 from the
// converter that an empty description starts with.
TEST_F(ParamDataToTextTest, ACloneKeepsTheSettingsWithAnEmptyDescription) {
  m_converter.SetContent("{value} {unit}|{text_value}");
  const std::unique_ptr<IParamValueToText> clone(m_converter.Clone());
  EXPECT_EQ(TextOf(*clone, 3.0f), "3.0 |3.00");
}

} // namespace
