// DrawText breaking a paragraph of both directions into lines: each line in
// the order of the paragraph's levels (the same pixels as the line drawn in
// that order by explicit overrides), measured as its characters show in the
// paragraph.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GdiTestSupport.h"

namespace {

using namespace Orrin::Platform;

// Left-to-right and right-to-left override, and their end (UTF-8).
const std::string kLeftToRight = "\xE2\x80\xAD", kRightToLeft = "\xE2\x80\xAE", kEnd = "\xE2\x80\xAC";

class BidiDrawText : public ::testing::Test {
protected:
  BidiDrawText() {
    SLogFont description;
    description.height = -16;
    std::strcpy(description.faceName, "DejaVu Sans");
    font = CreateFontIndirect(&description);
  }
  ~BidiDrawText() override { DeleteObject(font); }

  // A white section of 320 x 60 with the font selected, black text.
  struct SCanvas {
    explicit SCanvas(HFONT font) : section(32, 320, 60) {
      section.Fill32(0xFFFFFF);
      previous = SelectObject(section.DC(), font);
      SetBkMode(section.DC(), kTransparent);
      SetTextColor(section.DC(), 0);
    }
    ~SCanvas() { SelectObject(section.DC(), previous); }
    OrrinTest::CSectionDC section;
    HGDIOBJ previous;
  };

  int Width(const std::string& text) {
    SCanvas canvas(font);
    SSize size{};
    GetTextExtentPoint32(canvas.section.DC(), text.c_str(), int(text.size()), &size);
    return size.cx;
  }

  HFONT font;
};

TEST_F(BidiDrawText, AWrappedParagraphsLinesShowInTheOrderOfItsLevels) {
  // "שלום עולם abc - def סוף" broken after "abc": the dash (between "abc"
  // and "def" in the paragraph) shows between the Hebrew word and "def";
  // alone, line 2 would be a left-to-right paragraph with the dash first.
  const std::string paragraph =
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D abc - def \xD7\xA1\xD7\x95\xD7\xA3";
  const std::string line1 = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D abc";
  // The lines in the order they show, left to right.
  const std::string shown1 = "abc \xD7\x9D\xD7\x9C\xD7\x95\xD7\xA2 \xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9";
  const std::string shown2 = "\xD7\xA3\xD7\x95\xD7\xA1 - def";
  const int width = Width(line1);
  ASSERT_LT(width, Width(line1 + " -"));

  SCanvas drawn(font);
  SRect rect{0, 0, width, 60};
  const int height = DrawText(drawn.section.DC(), paragraph.c_str(), -1, &rect, kDtWordBreak);
  SCanvas expected(font);
  STextMetric metrics{};
  GetTextMetrics(expected.section.DC(), &metrics);
  EXPECT_EQ(height, 2 * metrics.height);
  const std::string forced1 = kLeftToRight + shown1 + kEnd, forced2 = kLeftToRight + shown2 + kEnd;
  TextOut(expected.section.DC(), 0, 0, forced1.c_str(), -1);
  TextOut(expected.section.DC(), 0, metrics.height, forced2.c_str(), -1);
  const OrrinTest::SPicture picture = drawn.section.Capture();
  OrrinTest::SaveToLook("bidi_wrapped_hebrew", picture);
  EXPECT_TRUE(picture.pixels == expected.section.Capture().pixels);

  // Measured as drawn: the wider line, each as wide as its characters.
  SRect measured{0, 0, width, 0};
  DrawText(drawn.section.DC(), paragraph.c_str(), -1, &measured, kDtWordBreak | kDtCalcRect);
  EXPECT_EQ(measured.right, std::max(Width(forced1), Width(forced2)));
  EXPECT_EQ(measured.bottom, 2 * metrics.height);
}

TEST_F(BidiDrawText, DigitsAfterArabicKeepTheirParagraphsOrderOnALineOfTheirOwn) {
  // "سعر الكتاب 10% فقط" broken after "الكتاب": "%10" (the digits are
  // Arabic numbers after Arabic letters in the paragraph), not "10%".
  const std::string paragraph = "\xD8\xB3\xD8\xB9\xD8\xB1 \xD8\xA7\xD9\x84\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8 10% "
                                "\xD9\x81\xD9\x82\xD8\xB7";
  const std::string line1 = "\xD8\xB3\xD8\xB9\xD8\xB1 \xD8\xA7\xD9\x84\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8";
  const std::string word = "\xD9\x81\xD9\x82\xD8\xB7";
  const int width = std::max(Width(line1), Width("10% " + word));
  ASSERT_LT(width, Width(line1 + " 10%"));

  SCanvas drawn(font);
  SRect rect{0, 0, width, 60};
  DrawText(drawn.section.DC(), paragraph.c_str(), -1, &rect, kDtWordBreak);
  // Line 2 shown as "<word> %10", the word right to left (its letters
  // joined as in the paragraph).
  SCanvas expected(font);
  STextMetric metrics{};
  GetTextMetrics(expected.section.DC(), &metrics);
  TextOut(expected.section.DC(), 0, 0, line1.c_str(), -1);
  const std::string forced2 = kLeftToRight + kRightToLeft + word + kEnd + " %10" + kEnd;
  TextOut(expected.section.DC(), 0, metrics.height, forced2.c_str(), -1);
  const OrrinTest::SPicture picture = drawn.section.Capture();
  OrrinTest::SaveToLook("bidi_wrapped_arabic", picture);
  EXPECT_TRUE(picture.pixels == expected.section.Capture().pixels);
}

TEST_F(BidiDrawText, DirectionalControlsBetweenBlanksBreakAndMeasureAsTheBlanks) {
  // A name isolated in a sentence, ending (or starting) with a blank: the
  // isolate's end (start) between two blanks is no word of its own. Wrapped
  // at any width, the sentence breaks, measures and draws as the same
  // sentence without the controls (the name is left to right: they change
  // no order); before, a line could end after the isolate's end, measured
  // with the blank before it, and the next one start with a blank.
  const std::string isolate = "\xE2\x81\xA8", end = "\xE2\x81\xA9";
  const struct {
    std::string withControls, without;
  } cases[] = {
      {"The folder " + isolate + "/gFG/TrqrHJYZwlD " + end + " does not exist.",
       "The folder /gFG/TrqrHJYZwlD  does not exist."},
      {"Open " + isolate + " /XuHG" + end + " or " + isolate + "/ab " + end + " " + end + " now",
       "Open  /XuHG or /ab   now"},
      {"A mark \xE2\x80\x8E then " + kLeftToRight + " over " + kEnd + " end",
       "A mark  then  over  end"},
  };
  for (const auto& c : cases) {
    for (int width = 30; width <= 300; width += 7) {
      SCanvas withControls(font), without(font);
      SRect measured{0, 0, width, 0}, plain{0, 0, width, 0};
      DrawText(withControls.section.DC(), c.withControls.c_str(), -1, &measured, kDtWordBreak | kDtCalcRect);
      DrawText(without.section.DC(), c.without.c_str(), -1, &plain, kDtWordBreak | kDtCalcRect);
      EXPECT_EQ(measured.right, plain.right) << c.without << " at " << width;
      EXPECT_EQ(measured.bottom, plain.bottom) << c.without << " at " << width;
      SRect rect{0, 0, width, 60};
      DrawText(withControls.section.DC(), c.withControls.c_str(), -1, &rect, kDtWordBreak);
      DrawText(without.section.DC(), c.without.c_str(), -1, &rect, kDtWordBreak);
      const OrrinTest::SPicture picture = withControls.section.Capture();
      if (width == 86 && &c == &cases[0])
        OrrinTest::SaveToLook("bidi_isolate_blank_wrapped", picture);
      EXPECT_TRUE(picture.pixels == without.section.Capture().pixels) << c.without << " at " << width;
    }
  }
}

} // namespace
