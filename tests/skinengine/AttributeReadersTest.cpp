/*
 * Checks the functions that read skin attributes: variable expansion and its work budget, wildcard
 * matching, path joining, and the parsing of colours, numbers and text positions. The table-driven
 * tests name the failing text in the message and print a null one as "(null)", since a null char
 * pointer must not be streamed. Parsing cases start from a value or fallback that no successful
 * case yields, so refused text is told apart from a parsed zero. The wildcard matcher is also
 * compared with a plain recursive one over all short strings of a small alphabet.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "SkinEngine/AttributeReaders.h"
#include "support/AttributeSets.h"
#include "support/CommaLocale.h"

using namespace Orrin::SkinEngine;
using Orrin::Containers::CNamedAttributes;
using Orrin::Core::CCharString;
using OrrinTest::MakeAttributes;

namespace {

// Glob matching by plain recursion, to hold the readers' matcher against.
bool ReferenceMatch(const char* text, const char* pattern) {
  // An empty pattern matches only empty text. Tested first, so that the lines below may step to
  // pattern + 1 without leaving the string.
  if (!*pattern)
    return !*text;
  // The star either matches nothing, and the rest of the pattern is tried here, or takes one
  // character and stays in the pattern. For "ab" and "*b", "b" fails on 'a', then the star takes
  // 'a' and "b" matches. The test of *text keeps the second branch from passing the terminator.
  if (*pattern == '*')
    return ReferenceMatch(text, pattern + 1) || (*text && ReferenceMatch(text + 1, pattern));
  // The pattern has a character left here, so if the two are equal the text has one too and both
  // can advance.
  return *text == *pattern && ReferenceMatch(text + 1, pattern + 1);
}

// Every string of up to maxLength characters over the alphabet.
std::vector<std::string> AllStrings(const std::string& alphabet, int maxLength) {
  std::vector<std::string> result{""};
  // The list is its own work queue: size() is read again on each turn, so appended strings are
  // extended in their turn. An index is used because push_back may move the elements and
  // invalidate iterators.
  for (size_t begin = 0; begin < result.size(); ++begin) {
    // Strings of full length are kept but not extended, which is what ends the loop. Three letters
    // and a maxLength of 2 give 1 + 3 + 9 = 13 strings.
    if (static_cast<int>(result[begin].size()) == maxLength)
      continue;
    for (char c : alphabet)
      result.push_back(result[begin] + c);
  }
  return result;
}

} // namespace

// --- Variables ---

TEST(AttributeReaders, ExpandVariables) {
  // The value of "d" looks like a variable itself, to show that one pass is made. "e" is defined
  // but empty, which must vanish from the text, while the unknown "v" stays as written.
  const CNamedAttributes variables =
      MakeAttributes({{"w", "10"}, {"a", "1"}, {"b", "2"}, {"d", "$a$"}, {"e", ""}, {"x", "7"}});
  struct Case {
    const char* text;
    bool expanded;
    const char* result;
  };
  for (const Case& c : {
           Case{"$w$px", true, "10px"},
           Case{"$w$$w$", true, "1010"},
           Case{"$v$", false, "$v$"},
           Case{"$", false, "$"},
           Case{"$a$b$", true, "1b$"},                     // a closing '$' opens nothing
           Case{"price 5$ or $x$", true, "price 5$ or 7"}, // an unknown name's '$' opens the next
           Case{"x$$a$", true, "x$1"},
           Case{"$a$$", true, "1$"},
           Case{"$a", false, "$a"},
           Case{"no variables", false, "no variables"},
           Case{"", false, ""},
           Case{"$w$ and $v$ and $a$", true, "10 and $v$ and 1"},
           Case{"$d$", true, "$a$"}, // a value is not scanned again
           Case{"[$e$]", true, "[]"},
           Case{"$$", false, "$$"},
       }) {
    CCharString text(c.text);
    // The result tells whether anything was replaced, not whether everything was: the text with
    // $w$, $v$ and $a$ gives true although $v$ is left in it.
    EXPECT_EQ(c.expanded, ExpandVariables(variables, text)) << c.text;
    EXPECT_STREQ(c.result, text.GetString()) << c.text;
  }
}

TEST(AttributeReaders, ExpandAttributeVariablesStoresWhatChanged) {
  const CNamedAttributes variables = MakeAttributes({{"w", "10"}, {"img", "knob"}});
  // The lone '$' of "id" has no partner and so names no variable.
  CNamedAttributes attributes =
      MakeAttributes({{"width", "$w$"}, {"image", "$img$.png"}, {"id", "k$1"}, {"empty", ""}});
  EXPECT_TRUE(ExpandAttributeVariables(variables, attributes));
  EXPECT_EQ(4, attributes.GetCount());
  EXPECT_STREQ("10", attributes.GetValue("width"));
  EXPECT_STREQ("knob.png", attributes.GetValue("image"));
  EXPECT_STREQ("k$1", attributes.GetValue("id"));
  EXPECT_STREQ("", attributes.GetValue("empty"));

  // A second pass has nothing left to do: "10" and "knob.png" hold no '$', and the one in "k$1" is
  // never closed.
  EXPECT_FALSE(ExpandAttributeVariables(variables, attributes));
  EXPECT_STREQ("10", attributes.GetValue("width"));
}

// The work of an expansion: the text read, the values copied, and each name
// looked up as kLookupCost characters (a text dense with '$', such as a value
// left unexpanded that doubles again, costs what reading it takes).
TEST(AttributeReaders, ExpansionWorkCountsTheTextTheValuesAndTheNamesLookedUp) {
  const CNamedAttributes variables = MakeAttributes({{"a", "12345"}});
  const long long lookup = CExpansionBudget::kLookupCost;
  // The last term of each sum is the length of the text. If a name is expanded, the characters of
  // the result count too: "x$a$y$a$" becomes "x12345y12345", so 12 for the result, two lookups and
  // 8 read. If no name is known, each '$' but the last starts a lookup: "$b$$b$$b$$b$" has eight,
  // hence seven lookups, some of them for an empty name.
  const struct {
    std::string text;
    long long work;
  } cases[] = {
      {"one $ sign", 10},
      {"$a$", 5 + lookup + 3},
      {"x$a$y$a$", 1 + 5 + 1 + 5 + 2 * lookup + 8},
      {"$b$$b$$b$$b$", 7 * lookup + 12}, // the '$' that closes an unknown name opens the next
      {std::string(3000, '$'), 2999 * lookup + 3000},
  };
  for (const auto& c : cases) {
    // Shortened because the last text is 3000 characters long.
    SCOPED_TRACE(c.text.substr(0, 20));
    CExpansionBudget enough(c.work);
    CCharString text(c.text.c_str());
    // The return value is left unchecked, since only some of the texts expand; what counts is that
    // the exact amount of work brings no refusal.
    ExpandVariables(variables, text, &enough);
    CCharString name;
    bool workSpent = false;
    EXPECT_FALSE(enough.TakeRefusal(name, workSpent));

    // One unit less must refuse the whole expansion: the text stays as it was, with no part
    // replaced, and the refusal gives spent work as its cause.
    CExpansionBudget short1(c.work - 1);
    CCharString same(c.text.c_str());
    EXPECT_FALSE(ExpandVariables(variables, same, &short1));
    EXPECT_STREQ(c.text.c_str(), same.GetString());
    EXPECT_TRUE(short1.TakeRefusal(name, workSpent));
    EXPECT_TRUE(workSpent);
  }
}

// --- Wildcards ---

TEST(AttributeReaders, WildcardMatch) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  // "abcbc" with "*bc" and "aab" with "*ab" need a matcher that goes back: the first "bc" is not
  // at the end of the text, so the star has to take more. A null text or pattern counts as an
  // empty one.
  for (const Case& c : {
           Case{"param1", "param*", true}, Case{"param", "param*", true}, Case{"a.x", "*.x", true},
           Case{"a.y", "*.x", false},      Case{"xyyyz", "x*y*z", true},  Case{"", "", true},
           Case{"a", "", false},           Case{"", "*", true},           Case{"anything at all", "*", true},
           Case{"gain.min", "*.m*", true}, Case{"gain", "Gain*", false},  Case{"abcbc", "*bc", true},
           Case{"aab", "*ab", true},       Case{"ab", "a**b", true},      Case{"a*b", "a*", true},
           Case{"abc", "abc", true},       Case{"abc", "ab", false},      Case{"ab", "abc", false},
           Case{nullptr, "", true},        Case{"", nullptr, true},       Case{"a", nullptr, false},
       }) {
    EXPECT_EQ(c.match, WildcardMatch(c.text, c.pattern))
        << (c.text ? c.text : "(null)") << " ~ " << (c.pattern ? c.pattern : "(null)");
  }
}

TEST(AttributeReaders, WildcardMatchAgreesWithGlobOnEveryShortString) {
  // The star is in the alphabet of the texts as well, where it is an ordinary character. This
  // makes 364 texts and 121 patterns, 44044 pairs.
  const std::vector<std::string> texts = AllStrings("ab*", 5);
  const std::vector<std::string> patterns = AllStrings("ab*", 4);
  for (const std::string& pattern : patterns) {
    for (const std::string& text : texts)
      ASSERT_EQ(ReferenceMatch(text.c_str(), pattern.c_str()), WildcardMatch(text.c_str(), pattern.c_str()))
          << text << " ~ " << pattern;
  }
}

TEST(AttributeReaders, HasWildcard) {
  EXPECT_TRUE(HasWildcard("param*"));
  EXPECT_TRUE(HasWildcard("*"));
  EXPECT_FALSE(HasWildcard("param"));
  EXPECT_FALSE(HasWildcard(""));
  EXPECT_FALSE(HasWildcard(nullptr));
}

// --- File paths ---

TEST(AttributeReaders, MakeFilePath) {
  struct Case {
    const char* folder;
    const char* path;
    const char* result;
  };
  // Backslashes and doubled separators come out as a single '/', and one '/' joins the two parts
  // whether or not the folder ends in a separator. An empty or null folder adds none, so the path
  // stays relative.
  for (const Case& c : {
           Case{"/skin", "img//a.png", "/skin/img/a.png"},
           Case{"/skin/", "a.png", "/skin/a.png"},
           Case{"/skin\\", "img\\a.png", "/skin/img/a.png"}, // '\' written in skin text
           Case{"C:\\skin", "img//a.png", "C:/skin/img/a.png"},
           Case{"/skin", "/abs/a.png", "/skin/abs/a.png"}, // joined all the same
           Case{"/skin", "../a.png", "/skin/../a.png"},    // components are not resolved
           Case{"", "a.png", "a.png"},
           Case{nullptr, "img/a.png", "img/a.png"},
           Case{"/Skin", "A.PNG", "/Skin/A.PNG"},
       }) {
    const auto joined = MakeFilePath(c.folder, c.path);
    ASSERT_TRUE(joined);
    EXPECT_STREQ(c.result, joined.get()) << (c.folder ? c.folder : "(null)") << " + " << c.path;
  }
}

// --- Colours ---

TEST(AttributeReaders, ParseColor) {
  struct Case {
    const char* text;
    std::uint8_t r, g, b; // 1, 2, 3: unchanged
  };
  // The digits form one hexadecimal number, and short text is not widened digit by digit: "#123"
  // is 0x000123, that is 0, 1 and 0x23. A missing '#', a sign or a wrong first digit leaves the
  // colour alone.
  for (const Case& c : {
           Case{"#FF8000", 255, 128, 0}, Case{"#ff8000", 255, 128, 0}, Case{"#000000", 0, 0, 0},
           Case{"#123", 0x00, 0x01, 0x23}, Case{"#1FF8000", 255, 128, 0}, // only the low 24 bits count
           Case{"#FF8000 trailing", 255, 128, 0}, Case{"FF8000", 1, 2, 3}, Case{"", 1, 2, 3},
           Case{nullptr, 1, 2, 3}, Case{"#", 1, 2, 3}, Case{"#GG0000", 1, 2, 3}, Case{"#-FF", 1, 2, 3},
           Case{"#FFFFFFFFFFFFFFFFFF", 1, 2, 3}, // too many digits for a number
       }) {
    Orrin::Graphics::CRGBColor color(1, 2, 3);
    Orrin::Graphics::CRGBColor& result = ParseColor(c.text, color);
    // The function returns the very colour it was given, not a copy, so the addresses are
    // compared.
    EXPECT_EQ(&color, &result);
    EXPECT_EQ(c.r, color.r) << (c.text ? c.text : "(null)");
    EXPECT_EQ(c.g, color.g) << (c.text ? c.text : "(null)");
    EXPECT_EQ(c.b, color.b) << (c.text ? c.text : "(null)");
  }
}

// --- Numbers ---

TEST(AttributeReaders, GetIntAttribute) {
  struct Case {
    const char* value; // null: no attribute
    int result;
  };
  // Reading stops at the first character that does not fit, so "1e3" gives 1 and "0x10" gives 0. A
  // value outside the int range gives the default and is not clamped to the nearest limit.
  for (const Case& c : {
           Case{"12xyz", 12},
           Case{"xyz", -5},
           Case{nullptr, -5},
           Case{"", -5},
           Case{" 42", 42},
           Case{"-7", -7},
           Case{"+5", 5},
           Case{"0.5", 0},
           Case{"1e3", 1},
           Case{"2147483647", 2147483647},
           Case{"2147483648", -5},
           Case{"-2147483648", std::numeric_limits<int>::min()},
           Case{"-2147483649", -5},
           Case{"99999999999", -5},
           Case{"0x10", 0},
           Case{"-", -5},
       }) {
    CNamedAttributes attributes;
    // A null value leaves the attribute out, which tests a missing attribute apart from an empty
    // one.
    if (c.value)
      attributes.SetValue("size", c.value);
    EXPECT_EQ(c.result, GetIntAttribute(attributes, "size", -5)) << (c.value ? c.value : "(null)");
  }
}

TEST(AttributeReaders, ParseFloat) {
  struct Case {
    const char* text;
    float result;
  };
  // A comma ends the number, so "3,5" is 3. The words for infinity and not-a-number, which strtod
  // accepts, are refused here. "1e39" would fit a double but not a float, and gives the fallback
  // instead of infinity.
  for (const Case& c : {
           Case{"1.5e3", 1500.0f},
           Case{"  -2.25", -2.25f},
           Case{".5", 0.5f},
           Case{"3,5", 3.0f},
           Case{"7px", 7.0f},
           Case{"abc", -1.0f},
           Case{"", -1.0f},
           Case{nullptr, -1.0f},
           Case{"nan", -1.0f},
           Case{"inf", -1.0f},
           Case{"-inf", -1.0f},
           Case{"infinity", -1.0f},
           Case{"1e39", -1.0f}, // beyond the float range
           Case{"3.4e38", 3.4e38f},
       }) {
    EXPECT_EQ(c.result, ParseFloat(c.text, -1.0f)) << (c.text ? c.text : "(null)");
  }
}

TEST(AttributeReaders, ReadDoubleAndReadIntCountTheCharactersRead) {
  struct DoubleCase {
    const char* text;
    int read;
    double value; // 9: untouched
  };
  // The count includes leading spaces and the exponent: " 2" reads 2 characters and "1.5e3px"
  // reads 5. A count of 0 means that no number was read.
  for (const DoubleCase& c : {
           DoubleCase{"1.5e3px", 5, 1500.0},
           DoubleCase{" 2", 2, 2.0},
           DoubleCase{"-0.25;", 5, -0.25},
           DoubleCase{"x", 0, 9.0},
           DoubleCase{"", 0, 9.0},
           DoubleCase{nullptr, 0, 9.0},
           DoubleCase{"nan", 0, 9.0},
           DoubleCase{"inf", 0, 9.0},
           DoubleCase{"1e400", 0, 9.0},
       }) {
    double value = 9.0;
    EXPECT_EQ(c.read, ReadDouble(c.text, &value)) << (c.text ? c.text : "(null)");
    EXPECT_EQ(c.value, value) << (c.text ? c.text : "(null)");
  }

  struct IntCase {
    const char* text;
    int read;
    int value; // 9: untouched
  };
  // 4294967296 is 2 to the 32nd and would wrap to 0 in 32 bits; it must be refused as a whole,
  // with nothing counted as read.
  for (const IntCase& c : {
           IntCase{"12xyz", 2, 12},
           IntCase{"  -3", 4, -3},
           IntCase{"+8", 2, 8},
           IntCase{"4294967296", 0, 9},
           IntCase{"abc", 0, 9},
           IntCase{"", 0, 9},
           IntCase{nullptr, 0, 9},
           IntCase{"1.9", 1, 1},
       }) {
    int value = 9;
    EXPECT_EQ(c.read, ReadInt(c.text, &value)) << (c.text ? c.text : "(null)");
    EXPECT_EQ(c.value, value) << (c.text ? c.text : "(null)");
  }
  // With nowhere to store the value, nothing counts as read, although the text is a number.
  EXPECT_EQ(0, ReadInt("5", nullptr));
  EXPECT_EQ(0, ReadDouble("5", nullptr));
}

TEST(AttributeReaders, NumbersIgnoreTheThreadLocale) {
  float parsed = 0.0f;
  double read = 0.0;
  int readCount = 0;
  {
    // The locale object lives only in this block. The results are kept and compared after it is
    // gone, so the assertions run outside its lifetime.
    const OrrinTest::CThreadCommaLocale comma;
    // Without such a locale the checks would pass and prove nothing, so the test is reported as
    // skipped.
    if (!comma.IsActive())
      GTEST_SKIP() << "no locale with a decimal comma installed";
    parsed = ParseFloat("1.5", -1.0f);
    readCount = ReadDouble("2.25", &read);
  }
  // A reader that expected a comma would stop at the point and give 1 and 2, with one character
  // read.
  EXPECT_EQ(1.5f, parsed);
  EXPECT_EQ(4, readCount);
  EXPECT_EQ(2.25, read);
}

TEST(AttributeReaders, AttributeEquals) {
  const CNamedAttributes attributes = MakeAttributes({{"visible", "true"}, {"empty", ""}});
  EXPECT_TRUE(AttributeEquals(attributes, "visible", "true"));
  EXPECT_FALSE(AttributeEquals(attributes, "visible", "True"));
  EXPECT_FALSE(AttributeEquals(attributes, "visible", "true "));
  // An attribute that is present but empty equals "", while a missing one does not.
  EXPECT_TRUE(AttributeEquals(attributes, "empty", ""));
  EXPECT_FALSE(AttributeEquals(attributes, "missing", ""));
  EXPECT_FALSE(AttributeEquals(attributes, "visible", nullptr));
}

// --- Text positions ---

TEST(AttributeReaders, FindCharIndexAndFindLastPercent) {
  // The terminator can be searched for too, and its index is the length of the text.
  EXPECT_EQ(3, FindCharIndex("xyz", '\0'));
  EXPECT_EQ(0, FindCharIndex("", '\0'));
  EXPECT_EQ(1, FindCharIndex("xyzy", 'y'));
  EXPECT_EQ(-1, FindCharIndex("xyz", 'q'));
  EXPECT_EQ(-1, FindCharIndex(nullptr, 'x'));

  EXPECT_EQ(3, FindLastPercent("50%%"));
  EXPECT_EQ(2, FindLastPercent("50%"));
  EXPECT_EQ(-1, FindLastPercent("50"));
  EXPECT_EQ(-1, FindLastPercent(""));
  EXPECT_EQ(-1, FindLastPercent(nullptr));
}

TEST(AttributeReaders, FindNumberStart) {
  struct Case {
    const char* text;
    int index;
  };
  // Without a number the result is the length of the text, 5 for "width", and only empty or null
  // text gives -1. In "at .5" the number starts at the space, index 2, not at the point.
  for (const Case& c : {
           Case{"abc12", 3},
           Case{"x-1", 1},
           Case{"w+1", 1},
           Case{"at .5", 2},
           Case{"5", 0},
           Case{"width", 5},
           Case{"", -1},
           Case{nullptr, -1},
       }) {
    EXPECT_EQ(c.index, FindNumberStart(c.text)) << (c.text ? c.text : "(null)");
  }
}

TEST(AttributeReaders, StringsEqualAndStringLength) {
  // Null equals only null here, unlike in WildcardMatch, where it matches as empty text.
  EXPECT_TRUE(StringsEqual(nullptr, nullptr));
  EXPECT_FALSE(StringsEqual(nullptr, ""));
  EXPECT_FALSE(StringsEqual("", nullptr));
  EXPECT_TRUE(StringsEqual("", ""));
  EXPECT_TRUE(StringsEqual("Gain", "Gain"));
  EXPECT_FALSE(StringsEqual("Gain", "gain"));

  EXPECT_EQ(0, StringLength(nullptr));
  EXPECT_EQ(0, StringLength(""));
  EXPECT_EQ(4, StringLength("Gain"));
}
