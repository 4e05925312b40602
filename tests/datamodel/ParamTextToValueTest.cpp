// Typed text back to a parameter's value: numbers with the parameter's unit
// or another prefix of it, labels, prefixes a parameter's text shows, what is
// out of range and what cannot be read; and the description of what a
// parameter takes.

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#include "datamodel/ParamInfo.h"
#include "datamodel/ParamTextToValue.h"
#include "datamodel/ParamValueToText.h"
#include "support/CommaLocale.h"

using Orrin::DataModel::Objects::CEnumToText;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CParamValueToText;
using Orrin::DataModel::Objects::DescribeParamValues;
using Orrin::DataModel::Objects::EParamTextRead;
using Orrin::DataModel::Objects::ReadParamText;
using Orrin::DataModel::Objects::TakesWholeNumbers;
namespace Objects = Orrin::DataModel::Objects;

namespace {

// Parameters as the analyser and the skins describe theirs.
CParamInfo Release() {
  // The unit is ms, so other prefixes of the second are converted before the range is checked: "2
  // s" becomes 2000 and fits, while "9 s" becomes 9000 and lies above the maximum of 5000.
  return CParamInfo("Release", 0.0f, Objects::kParamTypeContinuous, 5000.0f, 300.0f, "ms", "",
                    new CParamValueToText("%.0f", "{value}"));
}
CParamInfo Frequency() { return CParamInfo("Frequency", 10.0f, Objects::kParamTypeContinuous, 22000.0f, 1000.0f, "Hz", ""); }
// The unit is seconds without a prefix, so "-250 ms" has to come back as -0.25. No text converter
// is given here, so the parameter's text shows no prefixes and "2 m" stays unreadable.
CParamInfo Time() { return CParamInfo("Time", -10.0f, Objects::kParamTypeContinuous, 0.0f, 0.0f, "s", ""); }
// A dB value takes no prefix, so "-6 mdB" is unreadable although "-6db" is accepted. The limits
// belong to the range: "-120" is a value, "-121 dB" is out of range.
CParamInfo Level() { return CParamInfo("Level", -120.0f, Objects::kParamTypeContinuous, 0.0f, -60.0f, "dB", ""); }
CParamInfo Speed() { return CParamInfo("Speed", 0.0f, Objects::kParamTypeContinuous, 200.0f, 100.0f, "%", ""); }
// The unit counts as a whole: "12 dB/s" gives 12, and the s at its end is not treated as seconds.
CParamInfo PeakReset() { return CParamInfo("Peak Reset", 0.0f, Objects::kParamTypeContinuous, 60.0f, 0.0f, "dB/s", ""); }
// With an empty unit only a bare number can be read: "5 ms" is unreadable, whereas "11" is
// readable but above the maximum.
CParamInfo Precision() { return CParamInfo("Precision", 1.0f, Objects::kParamTypeInteger, 10.0f, 5.0f, "", ""); }
CParamInfo StereoMode() {
  // The second argument of CEnumToText is the value of the first label, so Stereo is 0, Mono is 1
  // and Mid-Side is 2. The numbers themselves stay readable beside the labels.
  return CParamInfo("Stereo Mode", 0.0f, Objects::kParamTypeInteger, 2.0f, 0.0f, "", "",
                    new CEnumToText("Stereo;Mono;Mid-Side", 0));
}
CParamInfo Bypass() {
  return CParamInfo("Bypass", 0.0f, Objects::kParamTypeBoolean, 1.0f, 0.0f, "", "", new CEnumToText("Off;On", 0));
}
// Labels that look like numbers, from the value 1 on.
CParamInfo Sizes() {
  // Counting starts at 1, so the label "1024" stands for the value 2. Read as a number it would be
  // 1024 and far outside 1 to 3, which is how the case tells that labels are tried first.
  return CParamInfo("Size", 1.0f, Objects::kParamTypeInteger, 3.0f, 1.0f, "", "", new CEnumToText("512;1024;2048", 1));
}
// A text with unit prefixes ("12.3k").
CParamInfo Cutoff() {
  auto* text = new CParamValueToText("%.1f", "{value}");
  // This switch makes the parameter's own text show prefixes, and only then may a prefix stand
  // without the unit: "12.3k" gives 12300 here.
  text->SetValueSuffix(true);
  return CParamInfo("Cutoff", 10.0f, Objects::kParamTypeContinuous, 22000.0f, 1000.0f, "Hz", "", text);
}

// A range open at its top.
CParamInfo Resolution() {
  // With an infinite maximum, 1e300 is inside the range although no float can hold it. The result
  // therefore has to stay a double; narrowed to float it would turn into infinity.
  return CParamInfo("Resolution", 0.0f, Objects::kParamTypeContinuous, std::numeric_limits<float>::infinity(), 1.0f,
                    "Hz", "");
}
// A range whose limits are no doubles: 0.1f and 0.3f lie a little above and
// below 0.1 and 0.3.
CParamInfo Smoothing() { return CParamInfo("Smoothing", 0.1f, Objects::kParamTypeContinuous, 0.3f, 0.2f, "", ""); }

// One row of the table: a text typed for a parameter and what reading it must give.
struct SReadCase {
  const char* name;
  // A function instead of a finished object, so the table holds no CParamInfo and each test builds
  // its own.
  CParamInfo (*info)();
  const char* text;
  EParamTextRead read;
  // Also compared for out-of-range texts, which keep their converted number: "9 s" expects 9000.
  // Unreadable rows carry 0.0 only as a filler.
  double value; // when readable
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const SReadCase& c, std::ostream* os) { *os << c.name; }

class ParamTextReading : public testing::TestWithParam<SReadCase> {};

TEST_P(ParamTextReading, ReadsTheValueInTheParametersUnit) {
  const SReadCase& c = GetParam();
  // Kept in a local so that the description lives through the whole check.
  const CParamInfo info = c.info();
  const Objects::SParamTextValue read = ReadParamText(info, c.text);
  EXPECT_EQ(read.read, c.read);
  if (c.read != EParamTextRead::kUnreadable) {
    // The comparison allows a few units in the last place, since converting between prefixes, as
    // from 1500 us to 1.5 ms, may round.
    EXPECT_DOUBLE_EQ(read.value, c.value);
  }
}

// Short names keep each row of the table on one line.
constexpr EParamTextRead kValue = EParamTextRead::kValue;
constexpr EParamTextRead kOut = EParamTextRead::kOutOfRange;
constexpr EParamTextRead kNone = EParamTextRead::kUnreadable;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ParamTextReading, testing::Values(
    // Numbers alone, with the parameter's unit, with another prefix of it.
    SReadCase{"Number", Release, "300", kValue, 300.0},
    SReadCase{"NumberAndUnit", Release, "300 ms", kValue, 300.0},
    SReadCase{"UnitWithoutSpace", Release, "300ms", kValue, 300.0},
    SReadCase{"Seconds", Release, "2 s", kValue, 2000.0},
    SReadCase{"SecondsInCapitals", Release, " 0.25S ", kValue, 250.0},
    SReadCase{"Microseconds", Release, "1500 us", kValue, 1.5},
    SReadCase{"MicroSign", Release, "1500 \xC2\xB5s", kValue, 1.5},
    SReadCase{"MillisecondsForSeconds", Time, "-250 ms", kValue, -0.25},
    SReadCase{"Kilohertz", Frequency, "1.5 kHz", kValue, 1500.0},
    SReadCase{"KilohertzAnyCase", Frequency, "2KHZ", kValue, 2000.0},
    SReadCase{"Hertz", Frequency, "440 hz", kValue, 440.0},
    SReadCase{"Decibels", Level, "-6 dB", kValue, -6.0},
    SReadCase{"DecibelsAnyCase", Level, "-6db", kValue, -6.0},
    SReadCase{"Percent", Speed, "50%", kValue, 50.0},
    SReadCase{"OwnUnitTakesNoPrefix", PeakReset, "12 dB/s", kValue, 12.0},
    SReadCase{"ExponentAndSign", Frequency, " +1.25e3 ", kValue, 1250.0},
    SReadCase{"LeadingPoint", Speed, ".5", kValue, 0.5},
    SReadCase{"Limits", Level, "-120", kValue, -120.0},
    // Prefixes alone where the parameter's text shows them.
    SReadCase{"PrefixAsShown", Cutoff, "12.3k", kValue, 12300.0},
    SReadCase{"PrefixAndUnit", Cutoff, "12.3 kHz", kValue, 12300.0},
    SReadCase{"PrefixAsShownThenTheUnit", Cutoff, "12.3k Hz", kValue, 12300.0},
    SReadCase{"PrefixThenAnotherUnit", Cutoff, "12.3k dB", kNone, 0.0},
    // Labels, in any case, before numbers.
    SReadCase{"Label", StereoMode, "Mid-Side", kValue, 2.0},
    SReadCase{"LabelAnyCase", StereoMode, "  mono ", kValue, 1.0},
    SReadCase{"NumberOfALabelledParameter", StereoMode, "2", kValue, 2.0},
    SReadCase{"SwitchLabel", Bypass, "off", kValue, 0.0},
    SReadCase{"SwitchNumber", Bypass, "1", kValue, 1.0},
    SReadCase{"LabelThatLooksLikeANumber", Sizes, "1024", kValue, 2.0},
    // Out of the range: readable, said so.
    SReadCase{"AboveTheMaximum", Precision, "11", kOut, 11.0},
    SReadCase{"SecondsAboveTheMaximum", Release, "9 s", kOut, 9000.0},
    SReadCase{"BelowTheMinimum", Level, "-121 dB", kOut, -121.0},
    SReadCase{"BeyondTheFloatRange", Level, "-1e300", kOut, -1e300},
    // The range in the parameter's own precision.
    SReadCase{"MinimumAsTyped", Smoothing, "0.1", kValue, 0.1},
    SReadCase{"MaximumAsTyped", Smoothing, "0.3", kValue, 0.3},
    SReadCase{"JustBelowTheMinimum", Smoothing, "0.0999", kOut, 0.0999},
    SReadCase{"JustAboveTheMaximum", Smoothing, "0.3001", kOut, 0.3001},
    SReadCase{"BeyondTheFloatRangeInAnOpenRange", Resolution, "1e300", kValue, 1e300},
    // A prefix keeps its case where the unit's letters need not.
    SReadCase{"MegasecondsAreNoMilliseconds", Release, "300 Ms", kOut, 3e11},
    SReadCase{"MillihertzAreNoMegahertz", Frequency, "20 mHZ", kOut, 0.02},
    SReadCase{"MegahertzAsTyped", Frequency, "0.01 MHz", kValue, 10000.0},
    // Unreadable.
    SReadCase{"Letters", Precision, "abc", kNone, 0.0},
    SReadCase{"Empty", Precision, "", kNone, 0.0},
    SReadCase{"Blank", Precision, " \t", kNone, 0.0},
    SReadCase{"NoSuchLabel", Bypass, "yes", kNone, 0.0},
    SReadCase{"AnotherUnit", Release, "2 min", kNone, 0.0},
    SReadCase{"AnotherQuantity", Release, "2 Hz", kNone, 0.0},
    SReadCase{"UnitOfAParameterWithout", Precision, "5 ms", kNone, 0.0},
    SReadCase{"PrefixAloneNotShown", Time, "2 m", kNone, 0.0},
    SReadCase{"PrefixOnAUnitWithoutPrefixes", Level, "-6 mdB", kNone, 0.0},
    SReadCase{"DecimalComma", Speed, "3,5", kNone, 0.0},
    SReadCase{"TwoNumbers", Speed, "3 4", kNone, 0.0},
    SReadCase{"Hexadecimal", Speed, "0x10", kNone, 0.0},
    SReadCase{"SignedHexadecimal", Speed, " -0X1p3", kNone, 0.0},
    SReadCase{"NaN", Speed, "nan", kNone, 0.0},
    SReadCase{"Infinity", Speed, "-inf", kNone, 0.0},
    SReadCase{"BeyondTheDoubleRange", Speed, "1e400", kNone, 0.0},
    SReadCase{"ConvertedBeyondTheDoubleRange", Release, "1e306 Ts", kNone, 0.0}),
    [](const testing::TestParamInfo<SReadCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(ParamTextReading, NullIsUnreadable) {
  // A null text must give the same result as an empty one, not be read as a string.
  EXPECT_EQ(ReadParamText(Release(), nullptr).read, EParamTextRead::kUnreadable);
}

TEST(ParamTextReading, ReadsTheSameInEveryLocale) {
  // The object lives until the end of the test, so both reads below run while it is in force.
  OrrinTest::CThreadCommaLocale comma;
  // Without such a locale the reads would run under the usual decimal point and prove nothing, so
  // the test is skipped, not passed.
  if (!comma.IsActive())
    GTEST_SKIP() << "no comma-decimal locale is installed";
  const Objects::SParamTextValue read = ReadParamText(Release(), "2.5 s");
  EXPECT_EQ(read.read, EParamTextRead::kValue);
  EXPECT_DOUBLE_EQ(read.value, 2500.0);
  // The comma stays unreadable even where the locale uses it as the decimal sign. A reader built
  // on strtod would do the reverse here: accept "2,5" and stop at the point of "2.5".
  EXPECT_EQ(ReadParamText(Release(), "2,5 s").read, EParamTextRead::kUnreadable);
}

TEST(ParamTextReading, DescribesWhatAParameterTakes) {
  EXPECT_EQ(DescribeParamValues(Release()), "0 to 5000 ms");
  EXPECT_EQ(DescribeParamValues(Level()), "-120 to 0 dB");
  EXPECT_EQ(DescribeParamValues(Precision()), "whole numbers from 1 to 10");
  // Labels replace the range. Commas separate them and "or" stands before the last, so two labels,
  // as for Bypass below, need no comma.
  EXPECT_EQ(DescribeParamValues(StereoMode()), "Stereo, Mono or Mid-Side");
  EXPECT_EQ(DescribeParamValues(Bypass()), "Off or On");
  // The limits appear in float precision: 0.1f widened to double is about 0.10000000149, but the
  // text has to say 0.1.
  EXPECT_EQ(DescribeParamValues(Smoothing()), "0.1 to 0.3");
  // A trigger without labels is described by its two numbers, not as a range.
  EXPECT_EQ(DescribeParamValues(CParamInfo("Reset", 0.0f, Objects::kParamTypeTrigger, 1.0f, 0.0f, "", "")), "0 or 1");
  // A null unit counts as no unit: the text ends after the number, with no trailing space.
  EXPECT_EQ(DescribeParamValues(CParamInfo("Mix", 0.0f, Objects::kParamTypeContinuous, 0.5f, 0.0f, nullptr, "")),
            "0 to 0.5");
  EXPECT_TRUE(TakesWholeNumbers(Precision()));
  // A switch counts as whole-numbered just as an integer parameter does; a continuous one does
  // not, even if its limits are whole.
  EXPECT_TRUE(TakesWholeNumbers(Bypass()));
  EXPECT_FALSE(TakesWholeNumbers(Release()));
}

} // namespace
