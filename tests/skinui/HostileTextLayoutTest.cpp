// Hostile labels for the text layout's own costs, written when the test
// runs: bracket pairs and isolates by the hundred thousand (FriBidi 1.0.8
// took quadratic time over them, and its sort of the pairs overflowed a host
// thread's stack), the explicit controls that killed the process, one-letter
// words wrapped by the hundred thousand, megabytes of Latin and Hebrew
// wrapped, long lines of Latin and of digits after one Hebrew letter; and their
// legitimate neighbours, a label of a megabyte of Hebrew and a line of
// 10,000 characters of both directions. Each is checked and drawn by
// orrin-skin within the bounds of a hostile file (in plain builds, in 1 GB of
// address space on a 1 MB stack; the wall-clock limit only catches a hang),
// and draws what the label cut to the part that shows draws.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pictures/Pictures.h"
#include "support/BoundedRun.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

namespace {

// Sanitizers' builds run a tenth of each text (they are ten times slower).
constexpr std::size_t kScale = OrrinTest::kBoundsApply ? 1 : 10;

// Words (UTF-8, each with its space) repeated to bytes.
std::string Words(const std::vector<std::string>& words, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  for (std::size_t i = 0; text.size() < bytes; ++i)
    text += words[i % words.size()] + " ";
  return text;
}

std::string Repeat(const std::string& unit, std::size_t count) {
  std::string text;
  text.reserve(unit.size() * count);
  for (std::size_t i = 0; i < count; ++i)
    text += unit;
  return text;
}

const std::string kAlef = "\xD7\x90";
const std::vector<std::string> kHebrew = {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
                                          "\xD7\xA1\xD7\x95\xD7\xA3"};
const std::vector<std::string> kLatinAndHebrew = {"abcde", "\xD7\x90\xD7\x91\xD7\x92", "fghij",
                                                  "\xD7\x93\xD7\x94\xD7\x95"};
const std::vector<std::string> kArabic = {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A",
                                          "\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8"};
const std::vector<std::string> kLatin = {"abcdefghij", "klmnop", "qrstuvw"};
// Both directions, digits, brackets and punctuation: a sentence of 50
// characters, left to right.
const std::vector<std::string> kMixed = {"Preset", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "12.5%", "(\xD7\x90\xD7\x91)",
                                         "-", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "[x]", "done,"};

struct SLabel {
  // The label's text, and the text of the label cut to what shows of it.
  std::function<std::string()> text;
  std::function<std::string()> shown;
  bool wrapped;
};

struct SLayoutCase {
  const char* name;
  SLabel label;
};

const SLayoutCase kLayoutCases[] = {
    // Bracket pairs after a Hebrew letter: each pair looked back to the
    // letter; 600,000 overflowed the stack in FriBidi's sort.
    {"BracketPairsAfterAHebrewLetter",
     {[] { return kAlef + Repeat("[]", 600000 / kScale); }, [] { return kAlef + Repeat("[]", 300); }, false}},
    // 68 of LRO, RLI and RLE, then 23 PDI, between two letters: they drew
    // as "xy" before FriBidi killed the process.
    {"ControlsThatKilledTheProcess",
     {[] {
        std::string text = "x";
        for (int i = 0; i < 68; ++i)
          text += i < 63 ? "\xE2\x80\xAD" : i % 2 ? "\xE2\x81\xA7" : "\xE2\x80\xAB";
        return text + Repeat("\xE2\x81\xA9", 23) + "y";
      },
      [] { return std::string("xy"); }, false}},
    // First-strong isolates side by side, by the hundred thousand.
    {"IsolatesSideBySide",
     {[] { return "a" + Repeat("\xE2\x81\xA8" "b\xE2\x81\xA9 ", 200000 / kScale); },
      [] { return "a" + Repeat("\xE2\x81\xA8" "b\xE2\x81\xA9 ", 100); }, false}},
    // One-letter Hebrew words wrapped (500,000 took 5.5 s).
    {"OneLetterHebrewWordsWrapped",
     {[] { return Words({kAlef}, 1500000 / kScale); }, [] { return Words({kAlef}, 6000); }, true}},
    // Latin and Hebrew words alternating, wrapped (3 MB took 5.6 s).
    {"LatinAndHebrewWrapped",
     {[] { return Words(kLatinAndHebrew, 3000000 / kScale); }, [] { return Words(kLatinAndHebrew, 6000); }, true}},
    {"ArabicWrapped", {[] { return Words(kArabic, 1000000 / kScale); }, [] { return Words(kArabic, 6000); }, true}},
    // Latin after one Hebrew letter, on one line (15 MB took 10.7 s and
    // 595 MB): a right-to-left paragraph, its Latin shown from its start.
    {"LatinLineAfterAHebrewLetter",
     {[] { return kAlef + Words(kLatin, 15000000 / kScale); }, [] { return kAlef + Words(kLatin, 600); }, false}},
    // Digits after one Hebrew letter, on one line (15 MB took 7 to 55 s and
    // 1.3 GB: the digits take level 2, laid out whole): shown from their start.
    {"DigitsLineAfterAHebrewLetter",
     {[] { return kAlef + Repeat("0123456789", 1500000 / kScale); }, [] { return kAlef + Repeat("0123456789", 60); },
      false}},
    // Legitimate: a megabyte of Hebrew on one line (shown from its end), and
    // wrapped; a line of 10,000 characters of both directions (shown from
    // its start: cut after a Latin word, its characters keep their levels).
    {"HebrewLineOfAMegabyte",
     {[] { return Words(kHebrew, 1000000 / kScale) + "end"; }, [] { return Words(kHebrew, 3000) + "end"; }, false}},
    {"HebrewOfAMegabyteWrapped",
     {[] { return Words(kHebrew, 1000000 / kScale); }, [] { return Words(kHebrew, 6000); }, true}},
    {"MixedLineOfTenThousandCharacters",
     {[] { return Words(kMixed, 12000) + "end"; }, [] { return Words(kMixed, 900) + "Preset"; }, false}},
};

std::string Escaped(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '"')
      escaped += "&quot;";
    else
      escaped += c;
  }
  return escaped;
}

// Writes a skin of one label of the text, 320 x 120, and draws it with
// orrin-skin as the plug-in's editor reads it (checked first), within the
// bounds of a hostile file.
OrrinTest::SPicture Draw(const OrrinTest::CTempDir& folder, const std::string& name, const std::string& text,
                         bool wrapped) {
  const std::string skin = folder.File(name + ".xml");
  OrrinTest::WriteFile(skin, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<SKIN width=\"320\" height=\"120\" background_color=\"#203040\" text_color=\"#ffffff\">\n"
                             "<TEXT value=\"" + Escaped(text) + "\" width=\"320\" height=\"120\"" +
                                 (wrapped ? " multiline=\"true\" word_break=\"true\"" : "") +
                                 " text_h_align=\"left\" text_v_align=\"top\"/>\n</SKIN>\n");
  const OrrinTest::SRunBounds bounds = OrrinTest::HostileFileBounds(folder.Path());
  const OrrinTest::SRunResult check = OrrinTest::RunBounded(ORRIN_SKIN_TOOL, {"check", "--plugin", skin}, bounds);
  EXPECT_FALSE(check.timedOut) << name;
  EXPECT_EQ(0, check.exitCode) << name << ": " << check.out.substr(0, 2000) << check.err.substr(0, 2000);
  const std::string png = folder.File(name + ".png");
  const OrrinTest::SRunResult render =
      OrrinTest::RunBounded(ORRIN_SKIN_TOOL, {"render", "--plugin", "--size", "320x120", "--out", png, skin}, bounds);
  EXPECT_FALSE(render.timedOut) << name;
  EXPECT_EQ(0, render.exitCode) << name << ": " << render.out.substr(0, 2000) << render.err.substr(0, 2000);
  OrrinTest::SPicture picture;
  EXPECT_TRUE(OrrinTest::LoadPng(png, picture)) << name;
  return picture;
}

class HostileTextLayout : public testing::TestWithParam<SLayoutCase> {};

std::string LayoutCaseName(const testing::TestParamInfo<SLayoutCase>& info) { return info.param.name; }

} // namespace

TEST_P(HostileTextLayout, DrawsWithinBoundsWhatTheLabelCutToWhatShowsDraws) {
  const SLayoutCase& c = GetParam();
  const OrrinTest::CTempDir folder;
  const OrrinTest::SPicture drawn = Draw(folder, "label", c.label.text(), c.label.wrapped);
  const OrrinTest::SPicture shown = Draw(folder, "shown", c.label.shown(), c.label.wrapped);
  OrrinTest::SaveToLook(std::string("hostile_text_") + c.name, drawn);
  ASSERT_EQ(drawn.pixels.size(), shown.pixels.size());
  EXPECT_TRUE(drawn.pixels == shown.pixels);
  int text = 0;
  for (const std::uint32_t pixel : drawn.pixels)
    text += (pixel & 0xFFFFFF) != 0x203040;
  EXPECT_GT(text, 20);
}

INSTANTIATE_TEST_SUITE_P(Labels, HostileTextLayout, testing::ValuesIn(kLayoutCases), LayoutCaseName);
