// Case and characters of text whatever the locale: Unicode's simple case
// folding (against Unicode's own table where it is installed), UTF-8
// characters read one at a time and put together from bytes that come one by
// one, and ASCII's case for program text.

#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/TextCase.h"
#include "support/CharacterLocale.h"

namespace Orrin::Platform {
namespace {

TEST(SimpleCaseFolding, FoldsOneCharacterForOneAsUnicodeSays) {
  const struct {
    char32_t character, folded;
  } cases[] = {
      {U'A', U'a'},         {U'I', U'i'},         {U'i', U'i'},         {U'Z', U'z'},
      {U'\u0130', U'\u0130'}, // İ: only a full or Turkic folding makes it "i"
      {U'\u0131', U'\u0131'}, // ı: no capital folds to it
      {U'\u00D6', U'\u00F6'}, {U'\u00DF', U'\u00DF'}, {U'\u1E9E', U'\u00DF'}, // ẞ to ß
      {U'\u212A', U'k'},      {U'\u00B5', U'\u03BC'}, {U'\u03A3', U'\u03C3'}, {U'\u03C2', U'\u03C3'},
      {U'\u0178', U'\u00FF'}, {U'\u01C5', U'\u01C6'}, {U'\u0100', U'\u0101'}, {U'\u0101', U'\u0101'},
      {U'\u0410', U'\u0430'}, {U'\uFF21', U'\uFF41'}, {U'\U00010400', U'\U00010428'},
      {U'1', U'1'},           {U'\u20AC', U'\u20AC'}, {char32_t(0xDCC3), char32_t(0xDCC3)},
      {char32_t(0x110000), char32_t(0x110000)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SimpleCaseFold(c.character), c.folded) << std::hex << std::uint32_t(c.character);
}

// Every character as CaseFolding.txt (Debian's unicode-data) folds it with
// its common and simple rows, the others left as they are.
TEST(SimpleCaseFolding, EveryCharacterFoldsAsUnicodesTable) {
  std::ifstream table("/usr/share/unicode/CaseFolding.txt");
  if (!table)
    GTEST_SKIP() << "/usr/share/unicode/CaseFolding.txt is not installed (the unicode-data package)";
  std::map<char32_t, char32_t> folds;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream row(line);
    std::string code, status, folded;
    if (std::getline(row, code, ';') && std::getline(row, status, ';') && std::getline(row, folded, ';') &&
        (status == " C" || status == " S"))
      folds[char32_t(std::stoul(code, nullptr, 16))] = char32_t(std::stoul(folded, nullptr, 16));
  }
  ASSERT_GT(folds.size(), 1400u);
  std::size_t wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto found = folds.find(c);
    const char32_t expected = found == folds.end() ? c : found->second;
    if (SimpleCaseFold(c) != expected && ++wrong < 10)
      ADD_FAILURE() << std::hex << std::uint32_t(c) << " folds to " << std::uint32_t(SimpleCaseFold(c))
                    << ", Unicode's table " << std::uint32_t(expected);
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(SimpleCaseFolding, TextFoldsItsCharactersAndKeepsBytesOfNone) {
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"Input GAIN", "input gain"},
      {"\u00D6L\u00C7\u00DC Stra\u1E9Ee", "\u00F6l\u00E7\u00FC stra\u00DFe"},
      {"\u0130stanbul \u0131rmak", "\u0130stanbul \u0131rmak"},
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C3"},
      {"A\xC3" "B\xFF" "C\xED\xA0\x80" "D", "a\xC3" "b\xFF" "c\xED\xA0\x80" "d"}, // stray, truncated, surrogate
      {"\xF0\x90\x90\x80!", "\xF0\x90\x90\xA8!"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SimpleCaseFolded(c.text), c.folded) << c.text;
}

TEST(Utf8Characters, EachIsReadWithItsLengthAndAByteOfNoneAlone) {
  const struct {
    const char* text;
    char32_t character;
    std::size_t length;
  } cases[] = {
      {"a", U'a', 1},
      {"\xC3\xB6", U'\u00F6', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC0\x80", char32_t(0xDCC0), 1},         // overlong
      {"\xE0\x80\xAF", char32_t(0xDCE0), 1},     // overlong
      {"\xED\xA0\x80", char32_t(0xDCED), 1},     // a surrogate
      {"\xF4\x90\x80\x80", char32_t(0xDCF4), 1}, // past U+10FFFF
      {"\xC3", char32_t(0xDCC3), 1},             // truncated
      {"\xE2\x82", char32_t(0xDCE2), 1},
      {"\xBC", char32_t(0xDCBC), 1},             // a stray continuation
      {"\xC3" "A", char32_t(0xDCC3), 1},
  };
  for (const auto& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(Utf8CharacterAt(c.text, 0, length), c.character) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
}

TEST(Utf8Characters, BytesThatComeOneByOneMakeTheirCharacters) {
  // Each byte and the character it completes (0: none yet, or none at all).
  const struct {
    unsigned char byte;
    char32_t completes;
  } steps[] = {
      {'i', U'i'},  {0xC4, 0},         {0xB0, U'\u0130'}, {0xE2, 0},   {0x82, 0},       {0xAC, U'\u20AC'},
      {0xBC, 0},    {0xC3, 0},         {'x', U'x'},       {0xF0, 0},   {0x9F, 0},       {0x98, 0},
      {0x80, U'\U0001F600'},           {0xE0, 0},         {0x80, 0},   {0xAF, 0},       {0xC3, 0},
      {0xC3, 0},    {0xB6, U'\u00F6'}, {'\r', U'\r'},
  };
  CUtf8Characters characters;
  for (const auto& step : steps)
    EXPECT_EQ(characters.Add(step.byte), step.completes) << std::hex << int(step.byte);
}

// Program text compares and capitalises by ASCII's case alone, the same
// under the C locale and under Turkish ones.
TEST(AsciiCase, ProgramTextInEitherCaseWhateverTheLocale) {
  std::string missing;
  const std::vector<std::string> locales = OrrinTest::CaseLocales(missing);
  if (!missing.empty())
    GTEST_SKIP() << "the locales " << missing << " are not installed (scripts/install-deps generates them)";
  for (const std::string& locale : locales) {
    SCOPED_TRACE(locale);
    const OrrinTest::CThreadCharacterLocale scope(locale);
    EXPECT_TRUE(EqualIgnoringAsciiCase("Mid-Side", "MID-SIDE"));
    EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));
    EXPECT_FALSE(EqualIgnoringAsciiCase("in", "\u0131n"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("\u00FC", "\u00DC")); // beyond ASCII: as they are
    EXPECT_FALSE(EqualIgnoringAsciiCase("on", "one"));
    EXPECT_EQ(WithAsciiCapital("is a folder"), "Is a folder");
    EXPECT_EQ(WithAsciiCapital("\u00F6ffnen"), "\u00F6ffnen");
    EXPECT_EQ(WithAsciiCapital(""), "");
  }
}

} // namespace
} // namespace Orrin::Platform
