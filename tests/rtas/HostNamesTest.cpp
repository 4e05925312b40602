/*
 * Checks how a product name becomes the names given to a host, and how single names are shortened
 * to a length limit. Whole results are compared as one string, a full name and two shorter ones
 * joined by newlines. A table of cases runs the shortening by itself, and the last test calls two
 * of its passes directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "datamodel/ObjectInfo.h"
#include "plugin/rtas/HostNames.h"

using namespace OrrinExt::RTASPlugin;
using Orrin::DataModel::Objects::CProductInfo;

namespace {

std::string Names(const char* productName) {
  const CProductInfo product(productName, "1.91", "", "");
  // The return value copies the text before the temporary that holds it is destroyed.
  return GetTypeNames(product).GetString();
}

struct CAbbreviation {
  const char* name;
  int maxLength;
  const char* expected;
};

class AbbreviateNameTest : public testing::TestWithParam<CAbbreviation> {};

TEST_P(AbbreviateNameTest, ShortensInTheOrderOfPreference) {
  const CAbbreviation& c = GetParam();
  EXPECT_EQ(std::string(AbbreviateName(c.maxLength, c.name).GetString()), c.expected);
}

// In the case cut to 8, "HV Spectrel Multi" loses its spaces (15 characters left), then its four
// lowercase vowels (11, "HVSpctrlMlt"), then three more lowercase letters, one of them the r of
// "Spctrl".
INSTANTIATE_TEST_SUITE_P(Cases, AbbreviateNameTest,
                         testing::Values(
                             // Names that fit come back as they are, an exact fit included.
                             CAbbreviation{"Short", 8, "Short"}, CAbbreviation{"Exactly8", 8, "Exactly8"},
                             CAbbreviation{"a b c", 5, "a b c"},
                             // Dropping spaces suffices: the rightmost ones go first.
                             CAbbreviation{"HV Spectrel Multi", 16, "HV SpectrelMulti"},
                             CAbbreviation{"ab  cd ef", 7, "ab cdef"},
                             // The passes: punctuation, vowels, doubled letters, other lowercase.
                             CAbbreviation{"HV Spectrel Multi", 8, "HVSpctlM"},
                             CAbbreviation{"Aa-b Cc.d", 6, "AabCcd"}, CAbbreviation{"Fllll", 2, "Fl"},
                             CAbbreviation{"Bell Ball", 6, "BllBll"},
                             // Capitals and digits survive the passes: only truncation shortens.
                             CAbbreviation{"ABC 123 XYZ", 5, "ABC12"},
                             // Parentheses are never removed by a pass.
                             CAbbreviation{"(Ab) (Cd)", 6, "(A)(C)"}));

TEST(HostNames, PartExampleGivesItsTwoShortNames) {
  EXPECT_EQ(Names("Halvard's Spectrel Multi"), "Halvard's Spectrel Multi\nHV SpectrelMulti\nHVSpctlM");
}

TEST(HostNames, ProductNameGivesItsTwoShortNames) {
  EXPECT_EQ(Names("Halvard's Spectrel Vivez"), "Halvard's Spectrel Vivez\nHV SpectrelVivez\nHVSpctlV");
}

// At 8 characters, "Gain(Stereo)" is four too long: the three vowels in the parentheses go first,
// then the i of "Gain".
TEST(HostNames, StereoAndMonoAreAbbreviatedInTheFullNameOnly) {
  EXPECT_EQ(Names("Gain (Stereo)"), "Gain S\nGain (Stereo)\nGan(Str)");
  EXPECT_EQ(Names("Gain(Mono)"), "Gain M\nGain(Mono)\nGain(Mn)");
}

// Removing the format leaves the spaces on both sides of it; at 9 characters the result fits, so
// neither is dropped.
TEST(HostNames, ShortNamesDropTheMakerAndTheFormat) {
  EXPECT_EQ(std::string(GetShortName("Halvard's RTAS Meter", 16).GetString()), "HV  Meter");
}

TEST(HostNames, FullNameIsCutTo31Characters) {
  const std::string names = Names("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_EQ(names.substr(0, names.find('\n')), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

// The second argument is how many characters to remove. "Spectrel" has two vowels, so 3 of 5
// remain; with a budget of 1, only the rightmost mark goes.
TEST(HostNames, PassesReturnTheBudgetLeft) {
  CCharString word("Spectrel");
  EXPECT_EQ(RemoveVowels(word, 5), 3);
  EXPECT_STREQ(word.GetString(), "Spctrl");
  CCharString punctuation("a.b,c");
  EXPECT_EQ(RemovePunctuation(punctuation, 1), 0);
  EXPECT_STREQ(punctuation.GetString(), "a.bc");
}

} // namespace
