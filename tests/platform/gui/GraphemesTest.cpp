// Grapheme clusters: the break tests Unicode ships with its data
// (tests/data/unicode/GraphemeBreakTest.txt, from Debian's unicode-data), and
// the clusters an edit box steps over.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TextCase.h"
#include "platform/gui/detail/Graphemes.h"
#include "tests/support/TestData.h"

namespace {

using namespace Orrin::Platform::Detail;

std::string Utf8(char32_t c) {
  std::string out;
  Orrin::Platform::AppendUtf8(out, c);
  return out;
}

// Every byte index of a text against the boundaries expected (byte indexes
// from 0 to the text's size): each query, and the scanner.
void ExpectBoundaries(const std::string& text, const std::vector<std::size_t>& expected, const std::string& name) {
  SCOPED_TRACE(name);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (IsGraphemeBoundary(text, i))
      found.push_back(i);
  EXPECT_EQ(found, expected);
  std::vector<std::size_t> stepped{0};
  for (std::size_t i = 0; i < text.size();)
    stepped.push_back(i = NextGraphemeBoundary(text, i));
  EXPECT_EQ(stepped, expected);
  std::vector<std::size_t> back{text.size()};
  for (std::size_t i = text.size(); i > 0;)
    back.insert(back.begin(), i = PreviousGraphemeBoundary(text, i));
  EXPECT_EQ(back, expected);
  std::vector<std::size_t> scanned;
  CGraphemeScanner scanner(text, 0);
  for (bool boundary = false; scanner.Next(boundary);)
    if (boundary)
      scanned.push_back(scanner.Position());
  scanned.push_back(text.size());
  EXPECT_EQ(scanned, expected);
  // From inside a character: the boundaries around it.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto after = std::upper_bound(expected.begin(), expected.end(), i);
    EXPECT_EQ(NextGraphemeBoundary(text, i), *after) << i;
    EXPECT_EQ(PreviousGraphemeBoundary(text, i + 1), *(std::upper_bound(expected.begin(), expected.end(), i) - 1))
        << i;
  }
}

TEST(Graphemes, UnicodesBreakTestsAllPass) {
  std::ifstream file(OrrinTest::GetTestDataFolder() + "/unicode/GraphemeBreakTest.txt");
  ASSERT_TRUE(file) << "GraphemeBreakTest.txt";
  std::string line;
  int cases = 0;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream tokens(line);
    std::string token, text;
    std::vector<std::size_t> boundaries;
    while (tokens >> token) {
      if (token == "\xC3\xB7") // ÷
        boundaries.push_back(text.size());
      else if (token != "\xC3\x97") // ×
        text += Utf8(char32_t(std::stoul(token, nullptr, 16)));
    }
    if (text.empty())
      continue;
    ++cases;
    ExpectBoundaries(text, boundaries, line);
  }
  EXPECT_GT(cases, 600);
}

TEST(Graphemes, ALetterWithItsMarksIsOneCluster) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::size_t> boundaries;
  } cases[] = {
      {"x e acute (decomposed)", "xe\u0301", {0, 1, 4}},
      {"Thai ko kai, sara ii", "\u0E01\u0E35", {0, 6}},
      {"Devanagari ka, vowel sign i", "\u0915\u093F", {0, 6}},
      {"Hangul jamo", "\u1100\u1161\u11A8a", {0, 9, 10}},
      {"a flag and one indicator", "\U0001F1EB\U0001F1F7\U0001F1E9", {0, 8, 12}},
      {"a family joined by ZWJ", "\U0001F469\u200D\U0001F467!", {0, 11, 12}},
      {"CR LF", "a\r\nb", {0, 1, 3, 4}},
      // Continuation bytes belong to the character before them (as the
      // controls step over them: "a" and 0x80 are one); a lead byte without
      // its continuation bytes is a character of its own.
      {"stray bytes", "a\x80\xE2\x82 \xCC\x81", {0, 2, 4, 7}},
      // Past three continuation bytes one starts a character of its own.
      {"a run of continuation bytes", "a\x80\x80\x80\x80\x80" "b\x80", {0, 4, 6, 8}},
      {"empty", "", {0}},
  };
  for (const auto& c : cases)
    ExpectBoundaries(c.text, c.boundaries, c.name);
}

TEST(Graphemes, PropertiesComeFromUnicodesTables) {
  EXPECT_EQ(GetGraphemeBreak(U'a'), EGraphemeBreak::kOther);
  EXPECT_EQ(GetGraphemeBreak(0x0301), EGraphemeBreak::kExtend);
  EXPECT_EQ(GetGraphemeBreak(0x093F), EGraphemeBreak::kSpacingMark);
  EXPECT_EQ(GetGraphemeBreak(0x0600), EGraphemeBreak::kPrepend);
  EXPECT_EQ(GetGraphemeBreak(0xAC00), EGraphemeBreak::kLV);
  EXPECT_EQ(GetGraphemeBreak(0xAC01), EGraphemeBreak::kLVT);
  EXPECT_EQ(GetGraphemeBreak(0x1F600), EGraphemeBreak::kExtendedPictographic);
  EXPECT_EQ(GetGraphemeBreak(0x1F1E6), EGraphemeBreak::kRegionalIndicator);
  EXPECT_EQ(GetGraphemeBreak(0x200D), EGraphemeBreak::kZWJ);
  EXPECT_EQ(GetGraphemeBreak(0x10FFFF), EGraphemeBreak::kOther);
}

// A long run of regional indicators or of marks is stepped through in time
// that grows as the run (each step looks back along it once).
TEST(Graphemes, LongRunsAreSteppedInLinearTime) {
  std::string flags;
  for (int i = 0; i < 20000; ++i)
    flags += Utf8(0x1F1E6 + char32_t(i % 26));
  std::size_t steps = 0;
  CGraphemeScanner scanner(flags, 0);
  for (bool boundary = false; scanner.Next(boundary);)
    steps += boundary ? 1 : 0;
  EXPECT_EQ(steps, 10000u);
  EXPECT_EQ(PreviousGraphemeBoundary(flags, flags.size()), flags.size() - 8);
  EXPECT_EQ(NextGraphemeBoundary(flags, 4), 8u);
}

} // namespace
