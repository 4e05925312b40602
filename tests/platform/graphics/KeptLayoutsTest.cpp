// Lines laid out are kept between the text calls that ask for them again: a
// label measured, placed and drawn is laid out once, and what the calls
// answer and draw is what they answer and draw with nothing kept; a kept
// layout serves only its own font, direction and text; what is kept stays
// within its bound.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/graphics/detail/TextLayout.h"

namespace {

using namespace Orrin::Platform;

// A 60-character label of Hebrew, Arabic, Latin and digits.
const std::string kMixedLabel = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D Preset 12 \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
                                "(Mid/Side) \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D 3.5 dB \xD8\xB3\xD8\xB9\xD8\xB1 10% end";

class KeptLayouts : public ::testing::Test {
protected:
  KeptLayouts() { Detail::ForgetKeptLines(); }
  ~KeptLayouts() override {
    for (HFONT font : fonts)
      DeleteObject(font);
    Detail::ForgetKeptLines();
  }

  HFONT Font(int pixels) {
    SLogFont description;
    description.height = -pixels;
    std::strcpy(description.faceName, "DejaVu Sans");
    fonts.push_back(CreateFontIndirect(&description));
    return fonts.back();
  }

  // What a label's calls answer, and the picture they draw.
  struct SAnswers {
    SSize extent{};
    SRect measured{};
    std::vector<SCharacterPlace> places;
    int placedWidth = 0;
    std::vector<std::uint32_t> pixels;
  };

  // A label's cycle in a 400 x 40 section: measured, its rectangle found,
  // its places asked for, then drawn (forgetting what is kept before each
  // call when asked to).
  static SAnswers Cycle(HFONT font, const std::string& text, bool forget) {
    OrrinTest::CSectionDC section(32, 400, 40);
    section.Fill32(0xFFFFFF);
    const HGDIOBJ previous = SelectObject(section.DC(), font);
    SetBkMode(section.DC(), kTransparent);
    SetTextColor(section.DC(), 0);
    const auto call = [&](auto&& what) {
      if (forget)
        Detail::ForgetKeptLines();
      what();
    };
    SAnswers answers;
    const int length = int(text.size());
    call([&] { GetTextExtentPoint32(section.DC(), text.c_str(), length, &answers.extent); });
    answers.measured = {0, 0, answers.extent.cx, 0};
    call([&] { DrawText(section.DC(), text.c_str(), length, &answers.measured, kDtSingleLine | kDtCalcRect); });
    STextPlacement placement;
    call([&] { GetTextPlacement(section.DC(), text.c_str(), length, &placement); });
    answers.places = placement.characters;
    answers.placedWidth = placement.width;
    SRect rect{0, 0, 400, 40};
    call([&] { DrawText(section.DC(), text.c_str(), length, &rect, kDtSingleLine | kDtRight | kDtVCenter); });
    call([&] { TextOut(section.DC(), 3, 2, text.c_str(), length); });
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 400; ++x)
        answers.pixels.push_back(section.Pixel32(x, y));
    SelectObject(section.DC(), previous);
    return answers;
  }

  static void ExpectSame(const SAnswers& kept, const SAnswers& fresh, const std::string& text) {
    EXPECT_EQ(kept.extent.cx, fresh.extent.cx) << text;
    EXPECT_EQ(kept.extent.cy, fresh.extent.cy) << text;
    EXPECT_EQ(kept.measured.right, fresh.measured.right) << text;
    EXPECT_EQ(kept.measured.bottom, fresh.measured.bottom) << text;
    EXPECT_EQ(kept.placedWidth, fresh.placedWidth) << text;
    ASSERT_EQ(kept.places.size(), fresh.places.size()) << text;
    for (std::size_t i = 0; i < kept.places.size(); ++i) {
      const SCharacterPlace &a = kept.places[i], &b = fresh.places[i];
      EXPECT_TRUE(a.byte == b.byte && a.left == b.left && a.right == b.right && a.rightToLeft == b.rightToLeft &&
                  a.level == b.level)
          << text << " at character " << i;
    }
    EXPECT_TRUE(kept.pixels == fresh.pixels) << text;
  }

  std::vector<HFONT> fonts;
};

// A label's calls (its extent, its rectangle, its places, drawn in a
// rectangle and at a point) lay its line out once, and answer and draw as
// each call laying it out afresh does; so do those of a long line (1,024
// characters or more: an edit box's line, each call laid it out again).
TEST_F(KeptLayouts, ALabelsCallsLayItOutOnceAndAnswerAsLaidOutAfresh) {
  const HFONT font = Font(13);
  std::string longLine;
  for (int i = 0; i < 25; ++i)
    longLine += kMixedLabel + " ";
  for (const std::string& text : {kMixedLabel, std::string("Preset \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D (2)"),
                                  std::string("\xD9\x84\xD8\xA7 \xD9\xA3\xD9\xA4 caf\xC3\xA9 e\xCC\x81"), longLine}) {
    const std::size_t before = Detail::CountLinesLaidOut();
    const SAnswers kept = Cycle(font, text, false);
    EXPECT_EQ(Detail::CountLinesLaidOut() - before, 1u) << text;
    ExpectSame(kept, Cycle(font, text, true), text);
  }
}

// A kept layout serves only the font it was laid out in: the same text in
// another size, and in a font made after the first was deleted (which may
// take its place in memory), answers as laid out afresh.
TEST_F(KeptLayouts, AKeptLayoutServesOnlyItsOwnFont) {
  const SAnswers small = Cycle(Font(11), kMixedLabel, false);
  const SAnswers large = Cycle(Font(17), kMixedLabel, false);
  EXPECT_LT(small.extent.cx, large.extent.cx);
  ExpectSame(large, Cycle(fonts.back(), kMixedLabel, true), kMixedLabel);
  DeleteObject(fonts.front());
  fonts.erase(fonts.begin());
  const HFONT other = Font(15);
  ExpectSame(Cycle(other, kMixedLabel, false), Cycle(other, kMixedLabel, true), kMixedLabel);
}

// Lines of both directions laid out one after another (each short, many of
// them) keep at most a few megabytes, and the newest line is still kept.
TEST_F(KeptLayouts, WhatIsKeptStaysWithinItsBound) {
  const HFONT font = Font(12);
  OrrinTest::CSectionDC section(32, 64, 16);
  SelectObject(section.DC(), font);
  std::size_t most = 0;
  for (int i = 0; i < 1000; ++i) {
    // 1,000 characters of Latin after a Hebrew letter, each line its own.
    const std::string text = "\xD7\x90 " + std::to_string(i) + std::string(990, char('a' + i % 26));
    SSize size;
    GetTextExtentPoint32(section.DC(), text.c_str(), int(text.size()), &size);
    most = std::max(most, Detail::GetKeptLineBytes());
  }
  EXPECT_LE(most, std::size_t(5) << 20);
  const std::string last = "\xD7\x90 999" + std::string(990, char('a' + 999 % 26));
  const std::size_t before = Detail::CountLinesLaidOut();
  SSize size;
  GetTextExtentPoint32(section.DC(), last.c_str(), int(last.size()), &size);
  EXPECT_EQ(Detail::CountLinesLaidOut(), before);
}

} // namespace
