// Fonts and text with the pinned DejaVu Sans font: extents, formatted text,
// rotation, the alpha of text on 32-bit bitmaps, private font files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/graphics/detail/FontEngine.h"
#include "TempDir.h"
#include "TinyFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

HFONT MakeFont(int height, const char* face = "DejaVu Sans", int escapement = 0, std::uint8_t quality = 0,
               int weight = kFwNormal) {
  SLogFont font;
  font.height = height;
  font.escapement = escapement;
  font.quality = quality;
  font.weight = weight;
  std::strncpy(font.faceName, face, kLfFaceSize - 1);
  return CreateFontIndirect(&font);
}

// The box of the pixels whose colour differs from the background.
SRect InkBox(const SPicture& picture, std::uint32_t background) {
  SRect box{picture.width, picture.height, 0, 0};
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if ((picture.At(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

// Rows holding ink, counted as runs of rows separated by blank ones.
int CountInkBands(const SPicture& picture, std::uint32_t background) {
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < picture.height; ++y) {
    bool ink = false;
    for (int x = 0; x < picture.width && !ink; ++x)
      ink = (picture.At(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
    if (ink && !inBand)
      ++bands;
    inBand = ink;
  }
  return bands;
}

class Text : public ::testing::Test {
protected:
  Text() : section(32, 120, 60), font(MakeFont(-16)) {
    dc = section.DC();
    section.Fill32(0xFFFFFFFF);
    previous = SelectObject(dc, font);
    SetBkMode(dc, kTransparent);
  }
  ~Text() override {
    SelectObject(dc, previous);
    DeleteObject(font);
  }

  // The family of the font selected.
  std::string SelectedFace() const {
    char name[kLfFaceSize] = {};
    GetTextFace(dc, sizeof name, name);
    return std::string(name);
  }

  CSectionDC section;
  HFONT font;
  HDC dc;
  HGDIOBJ previous;
};

TEST_F(Text, TheFontIsTheDejaVuSansOfTheTests) {
  char face[64];
  EXPECT_EQ(GetTextFace(dc, sizeof face, face), int(std::strlen("DejaVu Sans")));
  EXPECT_STREQ(face, "DejaVu Sans");
}

TEST_F(Text, MetricsFollowTheHeightRules) {
  STextMetric metrics;
  ASSERT_TRUE(GetTextMetrics(dc, &metrics));
  // Character height 16: the cell of DejaVu Sans is (1901 + 483) / 2048 em.
  EXPECT_EQ(metrics.ascent, 15);
  EXPECT_EQ(metrics.descent, 4);
  EXPECT_EQ(metrics.height, 19);
  EXPECT_EQ(metrics.internalLeading, 3);

  // A positive height is the cell height.
  const HFONT cell = MakeFont(19);
  SelectObject(dc, cell);
  ASSERT_TRUE(GetTextMetrics(dc, &metrics));
  EXPECT_EQ(metrics.height, 19);
  SelectObject(dc, font);
  DeleteObject(cell);
}

TEST_F(Text, ExtentsAddTheAdvances) {
  SSize size, part;
  ASSERT_TRUE(GetTextExtentPoint32(dc, "Hello", -1, &size));
  EXPECT_EQ(size.cy, 19);
  EXPECT_NEAR(size.cx, 42, 3); // DejaVu Sans at 16 pixels
  ASSERT_TRUE(GetTextExtentPoint32(dc, "Hello", 3, &part));
  EXPECT_LT(part.cx, size.cx);
  ASSERT_TRUE(GetTextExtentPoint32(dc, "", 0, &part));
  EXPECT_EQ(part.cx, 0);
  EXPECT_EQ(part.cy, 19);
  EXPECT_FALSE(GetTextExtentPoint32(dc, nullptr, -1, &part));

  // A wider and a bolder font measure wider.
  SLogFont wide;
  wide.height = -16;
  wide.width = 14;
  std::strcpy(wide.faceName, "DejaVu Sans");
  const HFONT wideFont = CreateFontIndirect(&wide);
  SelectObject(dc, wideFont);
  SSize wider;
  GetTextExtentPoint32(dc, "Hello", -1, &wider);
  EXPECT_GT(wider.cx, size.cx + 10);
  const HFONT bold = MakeFont(-16, "DejaVu Sans", 0, 0, kFwBold);
  SelectObject(dc, bold);
  SSize bolder;
  GetTextExtentPoint32(dc, "Hello", -1, &bolder);
  EXPECT_GT(bolder.cx, size.cx);
  SelectObject(dc, font);
  DeleteObject(wideFont);
  DeleteObject(bold);
}

// Characters no outline font of the suite has, a drum, a melting face and a
// pair of regional indicators (D and E), are drawn from its colour bitmap
// font (a few glyphs of Noto Color Emoji: pictures of 136 x 128 pixels at 109
// pixels to the em) in their colours, scaled to the line's em, and the pair
// as one flag (the font's lookups join it); the pixels they change take
// alpha 0 as text's do. Were the font passed over (it has no outlines), all
// three would be boxes in black, the pair two of them. A grinning face, drawn
// as an emoji by default, comes from the colour font though DejaVu Sans has
// it in black; a heart, drawn as text by default, stays DejaVu Sans's.
TEST(ColourText, EmojiAndAFlagAreDrawnInTheirColoursFromAColourFont) {
  CSectionDC target(32, 300, 48);
  target.Fill32(0xFFFFFFFF);
  const HFONT font = MakeFont(-32);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  SetTextColor(target.DC(), RGB(0, 0, 0));
  const char* const drum = "\xF0\x9F\xA5\x81";
  const char* const flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
  const std::string text = std::string("ok ") + drum + " \xF0\x9F\xAB\xA0 " + flag + " \xF0\x9F\x98\x80 \xE2\x9D\xA4";
  SSize drumSize, flagSize, oneLetter;
  ASSERT_TRUE(GetTextExtentPoint32(target.DC(), drum, -1, &drumSize));
  ASSERT_TRUE(GetTextExtentPoint32(target.DC(), flag, -1, &flagSize));
  ASSERT_TRUE(GetTextExtentPoint32(target.DC(), "\xF0\x9F\x87\xA9", -1, &oneLetter));
  // 2,550 units of 2,048 to the em each, at 32 pixels.
  EXPECT_EQ(drumSize.cx, 40);
  EXPECT_EQ(oneLetter.cx, 40);
  EXPECT_EQ(flagSize.cx, 40);
  EXPECT_TRUE(TextOut(target.DC(), 4, 4, text.c_str(), -1));
  const SPicture picture = target.Capture();
  SaveToLook("text_colour_emoji", picture);
  EXPECT_EQ(CompareWithPngGolden("platform/graphics/text_colour_emoji", picture, 48, 60), "");
  SSize before;
  GetTextExtentPoint32(target.DC(), "ok ", -1, &before);
  SSize space;
  GetTextExtentPoint32(target.DC(), " ", -1, &space);
  // Each picture within its advance and the cell, in colours: the drum's red
  // shell, the face's yellow, the flag's black, red and gold bands.
  const auto count = [&](int left, int right, std::uint32_t color) {
    int found = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = std::max(0, left); x < std::min(picture.width, right); ++x) {
        const std::uint32_t pixel = picture.At(x, y);
        const auto near = [&](int shift) { return std::abs(int(pixel >> shift & 0xFF) - int(color >> shift & 0xFF)) < 48; };
        found += near(16) && near(8) && near(0) ? 1 : 0;
      }
    return found;
  };
  const int drumLeft = 4 + before.cx, faceLeft = drumLeft + 40 + space.cx, flagLeft = faceLeft + 40 + space.cx;
  EXPECT_GT(count(drumLeft, drumLeft + 40, 0xD0302A), 20);
  EXPECT_GT(count(faceLeft, faceLeft + 40, 0xFFC83A), 100);
  EXPECT_GT(count(flagLeft, flagLeft + 40, 0x000000), 60);
  EXPECT_GT(count(flagLeft, flagLeft + 40, 0xDD0000), 60);
  EXPECT_GT(count(flagLeft, flagLeft + 40, 0xFFCE00), 60);
  const int grinLeft = flagLeft + 40 + space.cx, heartLeft = grinLeft + 40 + space.cx;
  EXPECT_GT(count(grinLeft, grinLeft + 40, 0xFFC83A), 100);
  int coloured = 0, black = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = heartLeft; x < picture.width; ++x) {
      const std::uint32_t pixel = picture.At(x, y);
      const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
      coloured += std::max({r, g, b}) - std::min({r, g, b}) > 24 ? 1 : 0;
      black += r + g + b < 60 ? 1 : 0;
    }
  EXPECT_EQ(coloured, 0);
  EXPECT_GT(black, 50);
  const SRect ink = InkBox(picture, 0xFFFFFFFF);
  EXPECT_GE(ink.top, 4);
  EXPECT_LE(ink.bottom, 4 + 38);
  // The pixels the pictures changed take alpha 0.
  int changed = 0, opaque = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = drumLeft; x < flagLeft + 40; ++x)
      if ((picture.At(x, y) & 0xFFFFFF) != 0xFFFFFF)
        (picture.At(x, y) >> 24 == 0 ? changed : opaque) += 1;
  EXPECT_GT(changed, 1000);
  EXPECT_EQ(opaque, 0);
  SelectObject(target.DC(), previous);
  DeleteObject(font);
}

// Sequences the colour font joins into one picture: keycaps (a digit or a
// number sign, U+FE0F and U+20E3), the rainbow flag (a white flag, U+FE0F,
// the joiner and a rainbow) and a family (three people and two joiners).
// Each is one picture of the colour font, as wide as one emoji (the keycaps
// were a black digit in an outline, the flag a white flag and a rainbow).
TEST(ColourText, EmojiSequencesAreOnePictureOfTheColourFont) {
  // Pixels of the picture in colour (the family's are greys).
  const struct {
    const char* name;
    const char* text;
    int coloured;
  } cases[] = {
      {"keycap 1", "1\xEF\xB8\x8F\xE2\x83\xA3", 200},
      {"keycap #", "#\xEF\xB8\x8F\xE2\x83\xA3", 200},
      {"keycap 1 after a word", "Press 1\xEF\xB8\x8F\xE2\x83\xA3", 200},
      {"rainbow flag", "\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88", 200},
      {"family", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 0},
  };
  const HFONT font = MakeFont(-32);
  for (const auto& c : cases) {
    CSectionDC target(32, 200, 48);
    target.Fill32(0xFFFFFFFF);
    const HGDIOBJ previous = SelectObject(target.DC(), font);
    SetBkMode(target.DC(), kTransparent);
    SetTextColor(target.DC(), RGB(0, 0, 0));
    const std::string text(c.text);
    const std::size_t emoji = text.find_first_not_of("Press ");
    SSize whole, word;
    ASSERT_TRUE(GetTextExtentPoint32(target.DC(), text.c_str(), -1, &whole));
    ASSERT_TRUE(GetTextExtentPoint32(target.DC(), text.c_str(), int(emoji), &word));
    // 2,550 units of 2,048 to the em, at 32 pixels.
    EXPECT_EQ(whole.cx - word.cx, 40) << c.name;
    EXPECT_TRUE(TextOut(target.DC(), 4, 4, text.c_str(), -1));
    const SPicture picture = target.Capture();
    SaveToLook(std::string("text_emoji_sequence_") + std::to_string(&c - cases), picture);
    // In colour, and within one emoji's place.
    int coloured = 0, outside = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 4 + word.cx; x < picture.width; ++x) {
        const std::uint32_t pixel = picture.At(x, y);
        const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
        if ((pixel & 0xFFFFFF) != 0xFFFFFF && x >= 4 + word.cx + 40)
          ++outside;
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 24 ? 1 : 0;
      }
    EXPECT_GE(coloured, c.coloured) << c.name;
    EXPECT_EQ(outside, 0) << c.name;
    SelectObject(target.DC(), previous);
  }
  DeleteObject(font);
}

TEST_F(Text, TextOutPutsTheCellAtThePoint) {
  SetTextColor(dc, RGB(0, 0, 0));
  EXPECT_TRUE(TextOut(dc, 10, 20, "Hello", -1));
  const SPicture picture = section.Capture();
  SaveToLook("text_out", picture);
  EXPECT_EQ(CompareWithPngGolden("platform/graphics/text_out", picture, 48, 30), "");
  const SRect ink = InkBox(picture, 0xFFFFFFFF);
  SSize size;
  GetTextExtentPoint32(dc, "Hello", -1, &size);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.left, 12);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 20 + 15 + 1); // nothing below the base line in "Hello"
  EXPECT_LE(ink.right, 10 + size.cx + 1);
}

TEST_F(Text, OpaqueTextFillsItsCell) {
  SetBkMode(dc, kOpaque);
  SetBkColor(dc, RGB(0, 0, 255));
  SetTextColor(dc, RGB(255, 255, 0));
  TextOut(dc, 5, 5, "Ab", 2);
  SSize size;
  GetTextExtentPoint32(dc, "Ab", 2, &size);
  const SPicture picture = section.Capture();
  SaveToLook("text_opaque", picture);
  EXPECT_EQ(InkBox(picture, 0xFFFFFFFF).left, 5);
  EXPECT_EQ(InkBox(picture, 0xFFFFFFFF).top, 5);
  EXPECT_EQ(InkBox(picture, 0xFFFFFFFF).right, 5 + size.cx);
  EXPECT_EQ(InkBox(picture, 0xFFFFFFFF).bottom, 5 + size.cy);
  EXPECT_EQ(picture.At(5, 5) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(Text, TextLeavesAlphaZeroWhereItCoversThirtyTwoBitPixels) {
  section.Fill32(0xFF000000); // opaque black
  SetTextColor(dc, RGB(0, 0, 0)); // the same colour: no pixel changes its colour
  TextOut(dc, 4, 4, "Mw", 2);
  SetTextColor(dc, RGB(255, 0, 0));
  TextOut(dc, 4, 30, "Mw", 2);
  int covered = 0;
  for (int y = 0; y < section.Height(); ++y)
    for (int x = 0; x < section.Width(); ++x) {
      const std::uint32_t pixel = section.Pixel32(x, y);
      const bool upper = y < 27;
      if ((pixel >> 24) == 0) {
        ++covered;
        if (upper) { // black text on black: colour kept, alpha 0
          EXPECT_EQ(pixel, 0u) << x << "," << y;
        }
      } else {
        EXPECT_EQ(pixel, 0xFF000000u) << x << "," << y; // untouched
      }
    }
  EXPECT_GT(covered, 100);
  // The red text's covered pixels are exactly those of the black one, moved.
  for (int y = 4; y < 27; ++y)
    for (int x = 0; x < section.Width(); ++x)
      EXPECT_EQ(section.Pixel32(x, y) >> 24 == 0, section.Pixel32(x, y + 26) >> 24 == 0) << x << "," << y;

  // With an opaque background the whole cell takes alpha 0.
  section.Fill32(0xFF000000);
  SetBkMode(dc, kOpaque);
  SetBkColor(dc, RGB(0, 0, 0));
  TextOut(dc, 4, 4, "Mw", 2);
  SSize size;
  GetTextExtentPoint32(dc, "Mw", 2, &size);
  for (int y = 0; y < section.Height(); ++y)
    for (int x = 0; x < section.Width(); ++x) {
      const bool inCell = x >= 4 && x < 4 + size.cx && y >= 4 && y < 4 + size.cy;
      EXPECT_EQ(section.Pixel32(x, y) >> 24, inCell ? 0u : 255u) << x << "," << y;
    }
}

TEST_F(Text, TextOnATransparentBitmapLeavesTheRestTransparent) {
  section.Fill32(0);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOut(dc, 4, 4, "Text", 4);
  for (const std::uint32_t pixel : section.Capture().pixels)
    EXPECT_EQ(pixel >> 24, 0u);
}

TEST_F(Text, TextOnOtherTargetsKeepsThemOpaque) {
  // A window's or a compatible bitmap's pixels hold no alpha: text leaves them opaque.
  const HBITMAP compatible = CreateCompatibleBitmap(dc, 40, 30);
  const HDC other = CreateCompatibleDC(dc);
  const HGDIOBJ previousBitmap = SelectObject(other, compatible);
  SelectObject(other, font);
  SetBkMode(other, kTransparent);
  SetTextColor(other, RGB(255, 255, 255));
  TextOut(other, 2, 2, "Tx", 2);
  const SPicture picture = CaptureDC(other, 40, 30);
  int lit = 0;
  for (const std::uint32_t pixel : picture.pixels) {
    EXPECT_EQ(pixel >> 24, 255u);
    lit += (pixel & 0xFF) != 0;
  }
  EXPECT_GT(lit, 20);
  SelectObject(other, previousBitmap);
  DeleteDC(other);
  DeleteObject(compatible);
}

TEST_F(Text, FormattedTextAlignsInItsRectangle) {
  SetTextColor(dc, RGB(0, 0, 0));
  SSize size;
  GetTextExtentPoint32(dc, "Mid", 3, &size);
  struct SCase {
    unsigned format;
    int left, top; // where the cell should start
  };
  const SRect rect{10, 5, 110, 55}; // 100 x 50
  for (const SCase& c :
       {SCase{kDtSingleLine, 10, 5}, SCase{kDtSingleLine | kDtCenter | kDtVCenter, 10 + (100 - size.cx) / 2, 5 + 15},
        SCase{kDtSingleLine | kDtRight | kDtBottom, 110 - size.cx, 55 - size.cy},
        SCase{kDtVCenter | kDtCenter, 10 + (100 - size.cx) / 2, 5}}) { // vertical placement needs single line
    section.Fill32(0xFFFFFFFF);
    SetBkMode(dc, kOpaque);
    SetBkColor(dc, RGB(0, 255, 0));
    SRect r = rect;
    EXPECT_EQ(DrawText(dc, "Mid", -1, &r, c.format), size.cy);
    const SRect ink = InkBox(section.Capture(), 0xFFFFFFFF);
    EXPECT_EQ(ink.left, c.left) << c.format;
    EXPECT_EQ(ink.top, c.top) << c.format;
    EXPECT_EQ(ink.right - ink.left, size.cx) << c.format;
  }
}

TEST_F(Text, WordBreakWrapsAtTheRectangle) {
  SetTextColor(dc, RGB(0, 0, 0));
  const char* text = "one two three four";
  SSize firstLine;
  GetTextExtentPoint32(dc, "one two", -1, &firstLine);
  const int width = firstLine.cx + 2;
  SRect measure{0, 0, width, 0};
  const int height = DrawText(dc, text, -1, &measure, kDtWordBreak | kDtCalcRect);
  EXPECT_EQ(height, 3 * 19); // "one two" / "three" / "four"
  EXPECT_EQ(measure.bottom, 3 * 19);
  EXPECT_EQ(measure.right, firstLine.cx);

  SRect rect{5, 2, 5 + width, 58};
  DrawText(dc, text, -1, &rect, kDtWordBreak | kDtCenter);
  const SPicture picture = section.Capture();
  SaveToLook("text_word_break", picture);
  EXPECT_EQ(CountInkBands(picture, 0xFFFFFFFF), 3);
  EXPECT_EQ(CompareWithPngGolden("platform/graphics/text_word_break", picture, 48, 60), "");

  // Without word break one line, clipped to the rectangle; single line
  // ignores line feeds.
  SRect one{0, 0, 60, 0};
  EXPECT_EQ(DrawText(dc, text, -1, &one, kDtCalcRect), 19);
  EXPECT_GT(one.right, 60);
  SRect two{0, 0, 60, 0};
  EXPECT_EQ(DrawText(dc, "a\nb", -1, &two, kDtCalcRect), 2 * 19);
  SRect single{0, 0, 60, 0};
  EXPECT_EQ(DrawText(dc, "a\nb", -1, &single, kDtCalcRect | kDtSingleLine), 19);
  // A word wider than the rectangle keeps its own line.
  SRect narrow{0, 0, 10, 0};
  EXPECT_EQ(DrawText(dc, "wide words", -1, &narrow, kDtCalcRect | kDtWordBreak), 2 * 19);
  EXPECT_GT(narrow.right, 10);
}

TEST_F(Text, FormattedTextIsClippedToItsRectangle) {
  SetTextColor(dc, RGB(0, 0, 0));
  SRect rect{10, 10, 30, 20};
  DrawText(dc, "Clipped text", -1, &rect, kDtSingleLine);
  const SRect ink = InkBox(section.Capture(), 0xFFFFFFFF);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 30);
  EXPECT_LE(ink.bottom, 20);
  section.Fill32(0xFFFFFFFF);
  DrawText(dc, "Clipped text", -1, &rect, kDtSingleLine | kDtNoClip);
  EXPECT_GT(InkBox(section.Capture(), 0xFFFFFFFF).right, 30);
}

TEST_F(Text, EscapementTurnsTheText) {
  SSize upright;
  GetTextExtentPoint32(dc, "Turned", -1, &upright);
  const HFONT turned = MakeFont(-16, "DejaVu Sans", 900);
  SelectObject(dc, turned);
  SSize size;
  GetTextExtentPoint32(dc, "Turned", -1, &size);
  EXPECT_EQ(size.cx, upright.cx); // the extent is the unrotated one
  SetTextColor(dc, RGB(0, 0, 0));
  // Turned by 90 degrees about (10, 58): reads upwards, its top to the left.
  TextOut(dc, 10, 58, "Turned", -1);
  const SPicture picture = section.Capture();
  SaveToLook("text_turned", picture);
  const SRect ink = InkBox(picture, 0xFFFFFFFF);
  EXPECT_NEAR(ink.bottom, 58, 2);
  EXPECT_NEAR(ink.bottom - ink.top, upright.cx, 3);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + upright.cy);
  EXPECT_EQ(CompareWithPngGolden("platform/graphics/text_turned", picture, 64, 40), "");
  SelectObject(dc, font);
  DeleteObject(turned);
}

TEST_F(Text, AliasedQualityDrawsOnlyFullPixels) {
  const HFONT aliased = MakeFont(-16, "DejaVu Sans", 0, kNonAntialiasedQuality);
  SelectObject(dc, aliased);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOut(dc, 4, 4, "Aliased", -1);
  int black = 0;
  for (const std::uint32_t pixel : section.Capture().pixels) {
    EXPECT_TRUE((pixel & 0xFFFFFF) == 0 || (pixel & 0xFFFFFF) == 0xFFFFFF);
    black += (pixel & 0xFFFFFF) == 0;
  }
  EXPECT_GT(black, 50);
  SelectObject(dc, font);
  DeleteObject(aliased);
}

TEST_F(Text, UnderlineAndStrikeOut) {
  SLogFont description;
  description.height = -16;
  description.underline = 1;
  description.strikeOut = 1;
  std::strcpy(description.faceName, "DejaVu Sans");
  const HFONT decorated = CreateFontIndirect(&description);
  SelectObject(dc, decorated);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOut(dc, 4, 4, "__", 0); // nothing
  TextOut(dc, 4, 4, "ab", 2);
  SSize size;
  GetTextExtentPoint32(dc, "ab", 2, &size);
  const SPicture picture = section.Capture();
  SaveToLook("text_decorated", picture);
  // Two full-width black rows: one below the base line, one across the
  // letters.
  int fullRows = 0;
  for (int y = 4; y < 4 + size.cy; ++y) {
    bool full = true;
    for (int x = 4; x < 4 + size.cx; ++x)
      full = full && (picture.At(x, y) & 0xFFFFFF) == 0;
    fullRows += full;
  }
  EXPECT_GE(fullRows, 2);
  SelectObject(dc, font);
  DeleteObject(decorated);
}

TEST_F(Text, UnknownFacesAndBrokenTextStillDraw) {
  const HFONT unknown = MakeFont(-16, "No Such Family At All");
  SelectObject(dc, unknown);
  char face[64];
  GetTextFace(dc, sizeof face, face);
  EXPECT_STREQ(face, "DejaVu Sans"); // the default family stands in
  SSize size;
  // Invalid UTF-8 bytes stand for a replacement character each.
  EXPECT_TRUE(GetTextExtentPoint32(dc, "a\xff\xfe" "b", -1, &size));
  EXPECT_GT(size.cx, 0);
  EXPECT_TRUE(TextOut(dc, 0, 0, "\xe2\x82", 2));
  EXPECT_TRUE(TextOut(dc, 0, 0, "caf\xc3\xa9", -1));
  SelectObject(dc, font);
  DeleteObject(unknown);
}

TEST_F(Text, HugeFontsAndFarTextStayBounded) {
  const HFONT huge = MakeFont(-1000000);
  SelectObject(dc, huge);
  STextMetric metrics;
  ASSERT_TRUE(GetTextMetrics(dc, &metrics));
  EXPECT_LE(metrics.height, 3000);
  SelectObject(dc, font);
  DeleteObject(huge);
  const std::string longText(200000, 'x');
  EXPECT_TRUE(TextOut(dc, -5000000, 10, longText.c_str(), int(longText.size())));
  EXPECT_FALSE(TextOut(dc, 1 << 30, 10, "x", 1));
}

// A copy of the test font whose family name is changed, so that only the
// private font file can provide it.
std::string WriteRenamedFont(const CTempDir& temp) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto replace = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + to.size()))
      data.replace(at, from.size(), to);
  };
  replace("DejaVu Sans", "Orrin Probe");
  replace(std::string("D\0e\0j\0a\0V\0u\0 \0S\0a\0n\0s", 21), std::string("O\0r\0r\0i\0n\0 \0P\0r\0o\0b\0e", 21));
  const std::string path = temp.File("probe.ttf");
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

TEST_F(Text, PrivateFontFilesAreCountedPerPath) {
  CTempDir temp;
  const std::string path = WriteRenamedFont(temp);
  const HFONT probe = MakeFont(-16, "Orrin Probe");
  SelectObject(dc, probe);
  EXPECT_EQ(SelectedFace(), "DejaVu Sans");
  char family[kLfFaceSize] = {};
  EXPECT_EQ(GetFontResourceFamily(path.c_str(), family, sizeof family), 0);
  EXPECT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  EXPECT_EQ(SelectedFace(), "Orrin Probe");
  EXPECT_EQ(GetFontResourceFamily(path.c_str(), family, sizeof family), 11);
  EXPECT_STREQ(family, "Orrin Probe");
  EXPECT_EQ(GetFontResourceFamily(path.c_str(), family, 6), 5); // cut, terminated
  EXPECT_STREQ(family, "Orrin");
  EXPECT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
  EXPECT_EQ(SelectedFace(), "Orrin Probe"); // added twice, removed once
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
  EXPECT_EQ(SelectedFace(), "DejaVu Sans");
  EXPECT_FALSE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
  EXPECT_EQ(AddFontResourceEx(temp.File("missing.ttf").c_str(), kFrPrivate, nullptr), 0);
  EXPECT_EQ(AddFontResourceEx(nullptr, kFrPrivate, nullptr), 0);
  SelectObject(dc, font);
  DeleteObject(probe);
}

// A file is installed once whatever spelling of its path names it: adding it
// again under another one only counts (the fonts are not matched again: the
// generation of the private fonts stays), each spelling is removed as often
// as it was added, and the fonts go with the last removal.
TEST_F(Text, AFontFileIsInstalledOnceUnderEverySpellingOfItsPath) {
  CTempDir temp;
  const std::string path = WriteRenamedFont(temp);
  const std::string folder = path.substr(0, path.rfind('/'));
  std::filesystem::create_directory(folder + "/sub");
  std::filesystem::create_symlink(path, folder + "/link.ttf");
  std::filesystem::create_hard_link(path, folder + "/hard.ttf");
  const std::vector<std::string> spellings = {path,
                                              folder + "/./probe.ttf",
                                              folder + "/sub/../probe.ttf",
                                              folder + "//probe.ttf",
                                              folder + "/link.ttf",
                                              folder + "/hard.ttf",
                                              path};
  const HFONT probe = MakeFont(-16, "Orrin Probe");
  SelectObject(dc, probe);
  ASSERT_EQ(AddFontResourceEx(spellings[0].c_str(), kFrPrivate, nullptr), 1);
  const unsigned generation = Detail::GetFontGeneration();
  for (std::size_t i = 1; i < spellings.size(); ++i) {
    SCOPED_TRACE(spellings[i]);
    EXPECT_EQ(AddFontResourceEx(spellings[i].c_str(), kFrPrivate, nullptr), 1);
    EXPECT_EQ(Detail::GetFontGeneration(), generation);
    char family[kLfFaceSize] = {};
    EXPECT_EQ(GetFontResourceFamily(spellings[i].c_str(), family, sizeof family), 11);
  }
  EXPECT_EQ(SelectedFace(), "Orrin Probe");
  EXPECT_FALSE(RemoveFontResourceEx((folder + "/sub/./../probe.ttf").c_str(), kFrPrivate, nullptr));
  for (std::size_t i = 0; i + 1 < spellings.size(); ++i)
    EXPECT_TRUE(RemoveFontResourceEx(spellings[i].c_str(), kFrPrivate, nullptr)) << spellings[i];
  EXPECT_EQ(SelectedFace(), "Orrin Probe");
  EXPECT_EQ(Detail::GetFontGeneration(), generation);
  EXPECT_FALSE(RemoveFontResourceEx((folder + "/link.ttf").c_str(), kFrPrivate, nullptr));
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
  EXPECT_EQ(SelectedFace(), "DejaVu Sans");
  EXPECT_NE(Detail::GetFontGeneration(), generation);
  EXPECT_FALSE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
  SelectObject(dc, font);
  DeleteObject(probe);
}

// Two files of one family that match alike: the one added first serves;
// when it goes, the other one does (the set of private fonts is made again
// after a removal).
TEST_F(Text, OfTwoFilesOfOneFamilyTheFirstAddedServesUntilItGoes) {
  CTempDir temp;
  // Fonts whose "O" is a square 400 or 200 units wide.
  const auto write = [&](const char* name, int right) {
    const std::string path = temp.File(name);
    const std::vector<std::uint8_t> bytes = MakeTinyFont("Orrin Twin", {{U'O', {{{100, 0}, {100, 700}, {right, 700}, {right, 0}}}}});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  };
  // Named so that the order of their paths is not the order of adding.
  const std::string wide = write("b-wide.ttf", 500), narrow = write("a-narrow.ttf", 300);
  const HFONT twin = MakeFont(-64, "Orrin Twin");
  SelectObject(dc, twin);
  const auto inkWidth = [&] {
    section.Fill32(0xFFFFFFFF);
    EXPECT_TRUE(TextOut(dc, 10, 0, "O", 1));
    const SRect box = InkBox(section.Capture(), 0xFFFFFFFF);
    return box.right - box.left;
  };
  ASSERT_EQ(AddFontResourceEx(wide.c_str(), kFrPrivate, nullptr), 1);
  ASSERT_EQ(AddFontResourceEx(narrow.c_str(), kFrPrivate, nullptr), 1);
  // 400 units of 1024 at 64 pixels are 25 pixels, 200 units 12.5 (and a
  // smoothed edge).
  EXPECT_NEAR(inkWidth(), 25, 1);
  EXPECT_TRUE(RemoveFontResourceEx(wide.c_str(), kFrPrivate, nullptr));
  EXPECT_NEAR(inkWidth(), 13, 1);
  ASSERT_EQ(AddFontResourceEx(wide.c_str(), kFrPrivate, nullptr), 1);
  EXPECT_NEAR(inkWidth(), 13, 1);
  EXPECT_TRUE(RemoveFontResourceEx(narrow.c_str(), kFrPrivate, nullptr));
  EXPECT_NEAR(inkWidth(), 25, 1);
  EXPECT_TRUE(RemoveFontResourceEx(wide.c_str(), kFrPrivate, nullptr));
  SelectObject(dc, font);
  DeleteObject(twin);
}

// Families whose names run past 31 bytes are matched by their whole names,
// not by the first 31 bytes (which a family of the fonts may also be named).
TEST_F(Text, FamilyNamesLongerThanThirtyOneBytesMatchWhole) {
  CTempDir temp;
  // Fonts whose "O" is a square of a width of their own.
  const auto install = [&](const std::string& family, int right) {
    const std::string path = temp.File(std::to_string(right) + ".ttf");
    const std::vector<std::uint8_t> bytes = MakeTinyFont(family, {{U'O', {{{100, 0}, {100, 700}, {right, 700}, {right, 0}}}}});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
    return path;
  };
  const std::string tifinagh = "Orrin Sans Tifinagh Agraw Imazighen";
  const std::string longest = "Orrin " + std::string(kLfFaceSize - 7, 'L');
  const struct {
    std::string family;
    int right;
  } fonts[] = {{tifinagh.substr(0, 31), 300}, {tifinagh, 500}, {longest.substr(0, 31), 400}, {longest, 600}};
  std::vector<std::string> paths;
  for (const auto& f : fonts)
    paths.push_back(install(f.family, f.right));
  for (const auto& f : fonts) {
    const HFONT named = MakeFont(-64, f.family.c_str());
    SelectObject(dc, named);
    EXPECT_EQ(SelectedFace(), f.family);
    section.Fill32(0xFFFFFFFF);
    EXPECT_TRUE(TextOut(dc, 10, 0, "O", 1));
    const SRect box = InkBox(section.Capture(), 0xFFFFFFFF);
    // (right - 100) units of 1024 at 64 pixels.
    EXPECT_NEAR(box.right - box.left, (f.right - 100) / 16, 1) << f.family;
    SelectObject(dc, font);
    DeleteObject(named);
  }
  for (const std::string& path : paths)
    EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// A font whose "|" is a line without width (its outline lies on one pixel
// edge, so that it covers no pixel) and whose "O" is a square: the line draws
// nothing, upright or turned, and the squares around it draw as usual.
TEST_F(Text, AGlyphWithoutWidthDrawsNothing) {
  CTempDir temp;
  const std::string path = temp.File("zero.ttf");
  const std::vector<std::uint8_t> bytes = MakeTinyFont(
      "Orrin Zero", {{U'|', {{{0, 0}, {0, 700}}}}, {U'O', {{{100, 0}, {100, 700}, {500, 700}, {500, 0}}}}});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  for (const int escapement : {0, 300}) {
    SCOPED_TRACE(escapement);
    section.Fill32(0xFFFFFFFF);
    const HFONT zero = MakeFont(-32, "Orrin Zero", escapement);
    SelectObject(dc, zero);
    char face[64] = {};
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, "Orrin Zero");
    EXPECT_TRUE(TextOut(dc, 4, 16, "|||", 3));
    EXPECT_EQ(CountInkBands(section.Capture(), 0xFFFFFFFF), 0);
    EXPECT_TRUE(TextOut(dc, 4, 16, "O|O", 3));
    EXPECT_GT(CountInkBands(section.Capture(), 0xFFFFFFFF), 0);
    SelectObject(dc, font);
    DeleteObject(zero);
  }
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// ---- Glyphs whose outlines reach far beyond their em ----

// A description of one of the tests' fonts at a size, weight, slant, angle and
// quality.
struct STextVariant {
  const char* name;
  int height, width, escapement, weight;
  std::uint8_t italic, quality;
};

SLogFont Describe(const char* face, const STextVariant& variant) {
  SLogFont font;
  font.height = variant.height;
  font.width = variant.width;
  font.escapement = variant.escapement;
  font.weight = variant.weight;
  font.italic = variant.italic;
  font.quality = variant.quality;
  std::strncpy(font.faceName, face, kLfFaceSize - 1);
  return font;
}

// What the font target of the fuzzing draws, and a right angle.
const STextVariant kFarVariants[] = {
    {"12", -12, 0, 0, kFwNormal, 0, kAntialiasedQuality},
    {"9 aliased", -9, 0, 0, kFwNormal, 0, kNonAntialiasedQuality},
    {"40 bold italic", 40, 0, 0, kFwBold, 1, kDefaultQuality},
    {"20 turned 45", -20, 0, 450, kFwNormal, 0, kAntialiasedQuality},
    {"16 turned 90", -16, 0, 900, kFwNormal, 0, kAntialiasedQuality},
    {"30 narrow", -30, 3, 0, kFwNormal, 0, kAntialiasedQuality},
};

// A square 0.4 em wide and 0.7 em tall.
std::vector<std::pair<int, int>> Square() { return {{100, 0}, {100, 700}, {500, 700}, {500, 0}}; }

std::string WriteFont(const CTempDir& temp, const char* file, const char* family,
                      const std::vector<STinyGlyph>& glyphs) {
  const std::string path = temp.File(file);
  const std::vector<std::uint8_t> bytes = MakeTinyFont(family, glyphs);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Text drawn black on white into a picture of a size, its cell's top-left
// corner at (x, y), within a clip rectangle when one is given.
SPicture DrawLabel(HFONT font, int width, int height, int x, int y, const std::string& text,
                   const SRect* clip = nullptr) {
  CSectionDC target(32, width, height);
  target.Fill32(0xFFFFFFFF);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  SetTextColor(target.DC(), RGB(0, 0, 0));
  if (clip)
    IntersectClipRect(target.DC(), clip->left, clip->top, clip->right, clip->bottom);
  EXPECT_TRUE(TextOut(target.DC(), x, y, text.c_str(), int(text.size())));
  SelectObject(target.DC(), previous);
  return target.Capture();
}

// "" when a label shows what a larger picture shows at (dx, dy) from it,
// within a window of the label (white outside it, and beyond the larger
// picture); else the differences.
std::string CompareWithWhole(const SPicture& label, const SPicture& whole, int dx, int dy, const SRect& window) {
  int differences = 0;
  std::string first;
  for (int y = 0; y < label.height; ++y)
    for (int x = 0; x < label.width; ++x) {
      const bool inside = x >= window.left && x < window.right && y >= window.top && y < window.bottom &&
                          x + dx >= 0 && x + dx < whole.width && y + dy >= 0 && y + dy < whole.height;
      const std::uint32_t expected = inside ? whole.At(x + dx, y + dy) : 0xFFFFFFFF;
      if ((label.At(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF) && differences++ == 0)
        first = "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  return differences == 0 ? "" : std::to_string(differences) + " pixels differ, first " + first;
}

// Ink pixels of a picture within a rectangle.
int CountInk(const SPicture& picture, const SRect& within) {
  int ink = 0;
  for (int y = std::max(0, within.top); y < std::min(picture.height, within.bottom); ++y)
    for (int x = std::max(0, within.left); x < std::min(picture.width, within.right); ++x)
      ink += (picture.At(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return ink;
}

// A font whose "O" is the square with a sliver from 15.6 ems below and left
// of its pen position to as far above and right of it (points far outside the
// em, as a damaged or hostile file has them), and whose "N" is the square
// alone. Such glyphs were rendered into bitmaps of their whole box, cleared
// and copied: at 40 pixels 1,300 pixels square here, and up to a second a
// character for the boxes a font of a smaller em reaches. Now only the
// pixels a glyph can show are rendered: asked for those of a cell about its
// pen position, it is no larger than that, in every size, weight, quality and
// angle; and "NON" in a small picture shows what it shows in one that holds
// its glyphs whole (the sliver across it, the squares beside it).
TEST_F(Text, AGlyphReachingFarBeyondItsEmCostsNoMoreThanThePixelsItIsSeenIn) {
  CTempDir temp;
  const std::string path =
      WriteFont(temp, "far.ttf", "Orrin Far",
                {{U'O', {Square(), {{-16000, -16000}, {16000, 16000}, {16000, 15900}}}}, {U'N', {Square()}}});
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  for (const STextVariant& variant : kFarVariants) {
    SCOPED_TRACE(variant.name);
    const SLogFont description = Describe("Orrin Far", variant);
    const std::shared_ptr<Detail::CRealizedFont> realized = Detail::CRealizedFont::Create(description);
    ASSERT_TRUE(realized);
    ASSERT_EQ(realized->GetFamily(), "Orrin Far");
    const int cell = realized->GetMetrics().height;
    const SRect seen{-cell, -cell, cell, cell};
    const Detail::SGlyph* glyph = variant.escapement == 0 ? realized->GetGlyph(U'O', seen)
                                                           : realized->GetTurnedGlyph(U'O', 0.25, 0.5, seen);
    ASSERT_TRUE(glyph);
    EXPECT_GE(glyph->left, seen.left);
    EXPECT_GE(glyph->top, seen.top);
    EXPECT_LE(glyph->left + glyph->width, seen.right);
    EXPECT_LE(glyph->top + glyph->height, seen.bottom);
    EXPECT_GT(glyph->width, 0);
    ASSERT_EQ(glyph->rowStarts.size(), std::size_t(glyph->height) + 1);
    EXPECT_LE(glyph->runs.size(), std::size_t(glyph->width) * std::size_t(glyph->height));
    EXPECT_LE(glyph->coverage.size(), std::size_t(glyph->width) * std::size_t(glyph->height));

    const HFONT far = CreateFontIndirect(&description);
    constexpr int kWhole = 1800, kOffset = 800;
    const SPicture label = DrawLabel(far, 200, 120, 40, 40, "NON");
    const SPicture whole = DrawLabel(far, kWhole, kWhole, 40 + kOffset, 40 + kOffset, "NON");
    EXPECT_EQ(CompareWithWhole(label, whole, kOffset, kOffset, {0, 0, 200, 120}), "");
    // The sliver shows beside the squares.
    const SPicture squares = DrawLabel(far, 200, 120, 40, 40, "N N");
    EXPECT_GT(CountInk(label, {0, 0, 200, 120}), CountInk(squares, {0, 0, 200, 120}) + 20);
    DeleteObject(far);
  }
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// Glyphs that reach far from their pen position, as wide ligatures do: an arm
// reaching 7.5 or 8.5 ems right, left or up draws whole, upright and turned
// (glyphs past 8 ems were once drawn blank).
TEST_F(Text, GlyphsReachingBeyondEightEmsOfTheirPenDrawWhole) {
  CTempDir temp;
  const auto arm = [](int x0, int y0, int x1, int y1) {
    return std::vector<std::pair<int, int>>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  };
  // 7.5 and 8.5 ems of 1024 units.
  const std::string path = WriteFont(temp, "arms.ttf", "Orrin Arms",
                                     {{U'R', {Square(), arm(500, 300, 7680, 400)}},
                                      {U'L', {Square(), arm(-7680, 300, 100, 400)}},
                                      {U'U', {Square(), arm(250, 700, 350, 7680)}},
                                      {U'r', {Square(), arm(500, 300, 8704, 400)}},
                                      {U'l', {Square(), arm(-8704, 300, 100, 400)}},
                                      {U'u', {Square(), arm(250, 700, 350, 8704)}},
                                      {U'N', {Square()}}});
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  struct SCase {
    const char* text;
    int escapement;
    int dx, dy; // the arm's direction on the screen
    int reach;  // in pixels of 16 to the em
  };
  const SCase kCases[] = {
      {"R", 0, 1, 0, 120},    {"L", 0, -1, 0, 120},  {"U", 0, 0, -1, 120},    {"R", 900, 0, -1, 120},
      {"U", 900, -1, 0, 120}, {"U", 2700, 1, 0, 120}, {"r", 0, 1, 0, 136},    {"l", 0, -1, 0, 136},
      {"u", 0, 0, -1, 136},   {"r", 900, 0, -1, 136}, {"u", 900, -1, 0, 136}, {"u", 2700, 1, 0, 136},
  };
  for (const SCase& test : kCases) {
    SCOPED_TRACE(std::string(test.text) + " at " + std::to_string(test.escapement));
    const HFONT arms = MakeFont(-16, "Orrin Arms", test.escapement);
    CSectionDC target(32, 300, 300);
    target.Fill32(0xFFFFFFFF);
    SelectObject(target.DC(), arms);
    SetBkMode(target.DC(), kTransparent);
    SetTextColor(target.DC(), RGB(0, 0, 0));
    STextMetric metrics;
    GetTextMetrics(target.DC(), &metrics);
    ASSERT_EQ(metrics.height, 16);
    // The pen position on the base line at (150, 150).
    const int x = 150, y = 150;
    const int left = test.escapement == 0 ? x : test.escapement == 900 ? x - metrics.ascent : x + metrics.ascent;
    const int top = test.escapement == 0 ? y - metrics.ascent : y;
    EXPECT_TRUE(TextOut(target.DC(), left, top, test.text, 1));
    const SRect ink = InkBox(target.Capture(), 0xFFFFFFFF);
    const int reach = test.dx > 0   ? ink.right - x
                      : test.dx < 0 ? x - ink.left
                      : test.dy < 0 ? y - ink.top
                                    : ink.bottom - y;
    EXPECT_GE(reach, test.reach - 1);
    EXPECT_LE(reach, test.reach + 2);
    SelectObject(target.DC(), GetStockObject(kDefaultGuiFont));
    DeleteObject(arms);
  }
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// A font with ligatures as wide as the widest of the installed fonts' (the
// Bismillah ligature U+FDFD of an Arabic font: 11.5 ems wide, an advance of
// 11.4 ems): strokes along a base line and across it, the one of U+FDFD
// apart, those of U+FDFA marked as overlapping (FreeType renders such
// outlines oversampled).
std::vector<STinyGlyph> WideLigatureGlyphs() {
  const auto bar = [](int x0, int y0, int x1, int y1) {
    return std::vector<std::pair<int, int>>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  };
  STinyGlyph apart{U'\uFDFD', {}, 11674};
  apart.contours.push_back(bar(60, 0, 11776, 90));
  for (int x = 200; x + 120 < 11776; x += 700) {
    apart.contours.push_back(bar(x, 140, x + 120, 760 - (x / 700 % 3) * 150));
    // A slanted stroke below the base line.
    apart.contours.push_back({{x + 300, -40}, {x + 520, -200}, {x + 580, -170}, {x + 360, -10}});
  }
  STinyGlyph overlapping{U'\uFDFA', {}, 11674, true};
  overlapping.contours.push_back(bar(60, 0, 11776, 90));
  for (int x = 200; x + 120 < 11776; x += 700)
    overlapping.contours.push_back(bar(x, -150, x + 120, 700));
  return {apart, overlapping, {U'N', {Square()}}};
}

// A label of the wide ligatures, narrower and lower than they are, plain,
// bold italic (both made up), turned 45 degrees and aliased: whatever part of
// them it shows is as in a picture that holds them whole (they were drawn
// blank: they reach past 8 ems from their pen position).
TEST_F(Text, AWideLigatureDrawsWholeWhereItIsSeen) {
  CTempDir temp;
  const std::string path = temp.File("wide.ttf");
  const std::vector<std::uint8_t> bytes = MakeTinyFont("Orrin Wide", WideLigatureGlyphs());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  const STextVariant kVariants[] = {
      {"plain", -16, 0, 0, kFwNormal, 0, kAntialiasedQuality},
      {"bold italic", 40, 0, 0, kFwBold, 1, kDefaultQuality},
      {"turned 45", -20, 0, 450, kFwNormal, 0, kAntialiasedQuality},
      {"aliased", -13, 0, 0, kFwNormal, 0, kNonAntialiasedQuality},
  };
  for (const STextVariant& variant : kVariants)
    for (const char* text : {"N\xEF\xB7\xBD", "N\xEF\xB7\xBA"}) {
      SCOPED_TRACE(std::string(variant.name) + (text[3] == '\xBD' ? " apart" : " overlapping"));
      const SLogFont description = Describe("Orrin Wide", variant);
      const HFONT wide = CreateFontIndirect(&description);
      // The label's text starts at its left; in the whole picture 200 pixels
      // further right and down.
      constexpr int kOffset = 200;
      const int y = variant.escapement == 0 ? 10 : 100;
      const SPicture label = DrawLabel(wide, 160, 60, 10, y, text);
      const SPicture whole = DrawLabel(wide, 1200, 800, 10 + kOffset, y + kOffset, text);
      EXPECT_EQ(CompareWithWhole(label, whole, kOffset, kOffset, {0, 0, 160, 60}), "");
      // The ligature shows beyond the "N" (a cell wide), to the label's end.
      STextMetric metrics;
      const HGDIOBJ previous = SelectObject(dc, wide);
      GetTextMetrics(dc, &metrics);
      SelectObject(dc, previous);
      if (variant.escapement == 0)
        EXPECT_GT(CountInk(label, {10 + 2 * metrics.height, 0, 160, 60}), 60);
      else
        EXPECT_GT(CountInk(label, {80, 0, 160, 60}), 60);
      SaveToLook(std::string("wide_ligature_") + variant.name, label);
      DeleteObject(wide);
    }
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// Every glyph of the DejaVu fonts the tests rely on, in a small window of its
// cell (a clip rectangle), draws there as in a picture that holds it whole:
// grey and aliased (where one-bit rendering fills pixels for contours too
// thin for any pixel centre, looking at the pixels beside them), upright and
// turned, bold and slanted.
TEST_F(Text, EveryDejaVuGlyphDrawsWholeWhereItIsSeen) {
  struct SFace {
    const char* file;
    const char* family;
    int weight;
  };
  const SFace kFaces[] = {
      {"DejaVuSans.ttf", "DejaVu Sans", kFwNormal},          {"DejaVuSans-Bold.ttf", "DejaVu Sans", kFwBold},
      {"DejaVuSansMono.ttf", "DejaVu Sans Mono", kFwNormal}, {"DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono", kFwBold},
      {"DejaVuSerif.ttf", "DejaVu Serif", kFwNormal},        {"DejaVuSerif-Bold.ttf", "DejaVu Serif", kFwBold},
  };
  // Each glyph in one of these, in turn.
  const STextVariant kVariants[] = {
      {"28", -28, 0, 0, 0, 0, kAntialiasedQuality},
      {"13 aliased", -13, 0, 0, 0, 0, kNonAntialiasedQuality},
      {"22 turned 30", -22, 0, 300, 0, 0, kAntialiasedQuality},
      {"30 slanted", 30, 0, 0, 0, 1, kDefaultQuality},
      {"17 aliased turned 200", -17, 0, 2000, 0, 0, kNonAntialiasedQuality},
  };
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const SFace& face : kFaces) {
    SCOPED_TRACE(face.file);
    FT_Face file;
    ASSERT_EQ(FT_New_Face(library, (std::string("/usr/share/fonts/truetype/dejavu/") + face.file).c_str(), 0, &file), 0);
    std::vector<HFONT> fonts;
    for (STextVariant variant : kVariants) {
      variant.weight = face.weight;
      const SLogFont description = Describe(face.family, variant);
      fonts.push_back(CreateFontIndirect(&description));
    }
    CSectionDC probe(32, 4, 4);
    SelectObject(probe.DC(), fonts[0]);
    char name[64] = {};
    GetTextFace(probe.DC(), sizeof name, name);
    EXPECT_STREQ(name, face.family);
    SelectObject(probe.DC(), GetStockObject(kDefaultGuiFont));
    int count = 0, failures = 0;
    FT_UInt index = 0;
    for (FT_ULong character = FT_Get_First_Char(file, &index); index != 0;
         character = FT_Get_Next_Char(file, character, &index)) {
      if (character < 0x21 || (character >= 0x7F && character < 0xA0) || character > 0x10FFFF ||
          (character >= 0xD800 && character <= 0xDFFF))
        continue;
      std::string text;
      const auto put = [&](unsigned value) { text += char(value); };
      if (character < 0x800) {
        put(0xC0 | unsigned(character >> 6));
        put(0x80 | (character & 0x3F));
      } else if (character < 0x10000) {
        put(0xE0 | unsigned(character >> 12));
        put(0x80 | (character >> 6 & 0x3F));
        put(0x80 | (character & 0x3F));
      } else {
        put(0xF0 | unsigned(character >> 18));
        put(0x80 | (character >> 12 & 0x3F));
        put(0x80 | (character >> 6 & 0x3F));
        put(0x80 | (character & 0x3F));
      }
      if (character < 0x80)
        text = std::string(1, char(character));
      const std::size_t which = std::size_t(count++) % std::size(kVariants);
      const STextVariant& variant = kVariants[which];
      const int size = std::abs(variant.height);
      // The cell's top-left at (2 sizes, 2 sizes) of a picture 5 sizes
      // square; the window a size square about the pen position's
      // neighbourhood, drawn first (so that no glyph kept whole serves it).
      const int origin = 2 * size, picture = 5 * size;
      const SRect window{origin + size / 4, origin + size / 3, origin + size / 4 + size * 2 / 3, origin + size};
      const SPicture part = DrawLabel(fonts[which], picture, picture, origin, origin, text, &window);
      const SPicture whole = DrawLabel(fonts[which], picture, picture, origin, origin, text);
      const std::string difference = CompareWithWhole(part, whole, 0, 0, window);
      if (!difference.empty() && failures++ < 10)
        ADD_FAILURE() << "U+" << std::hex << character << " at " << variant.name << ": " << difference;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(count, 2000);
    for (HFONT font : fonts)
      DeleteObject(font);
    FT_Done_Face(file);
  }
  FT_Done_FreeType(library);
}

// ---- Labels cut by their pictures ----

// A label in one font, drawn whole, and drawn into a picture that shows a
// window of the whole one (the cell at (x, y) of the whole picture is at
// (x - window.left, y - window.top) of the small one), within a clip
// rectangle of the small picture when one is given.
struct SCutLabel {
  std::string face;
  STextVariant variant;
  std::string text;
  SRect window;
  bool clipped;
  SRect clip;
};

// "" when the cut label shows what the whole one shows in its window; else
// what differs.
std::string CompareCutWithWhole(const SCutLabel& label, const SPicture& whole, int x, int y) {
  const SLogFont description = Describe(label.face.c_str(), label.variant);
  const HFONT font = CreateFontIndirect(&description);
  const SRect& window = label.window;
  const int width = window.right - window.left, height = window.bottom - window.top;
  const SPicture cut = DrawLabel(font, width, height, x - window.left, y - window.top, label.text,
                                 label.clipped ? &label.clip : nullptr);
  DeleteObject(font);
  return CompareWithWhole(cut, whole, window.left, window.top,
                          label.clipped ? label.clip : SRect{0, 0, width, height});
}

// Random labels: Latin, Greek and Cyrillic letters, digits, signs, arrows,
// blocks and combining accents, in the DejaVu fonts and those of another
// family installed (cubic outlines), grey and aliased, bold and slanted made
// up or not, upright and turned, at sizes up to 400 pixels.
std::vector<SCutLabel> RandomCutLabels(std::uint32_t seed, int count) {
  static const char* const kFaces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Nimbus Sans",
                                       "Nimbus Roman", "C059", "URW Bookman", "Z003"};
  static const char32_t kCharacters[] =
      U"AgQWMf%&@$#?81ijlxy\u00C5\u00DF\u00E6\u00F5\u0152\u0161\u01C4\u020E\u0169\u0391\u03A9\u03BB\u03C0"
      U"\u0416\u042F\u0436\u2030\u2031\u2190\u21D2\u2211\u222B\u221A\u221E\u2260\u2591\u2593\u2588\u253C\uFB01"
      U"\u0301\u0300\u0308\u0323\u030C";
  std::mt19937 random(seed);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<SCutLabel> labels;
  for (int i = 0; i < count; ++i) {
    SCutLabel label;
    label.face = kFaces[pick(0, int(std::size(kFaces)) - 1)];
    const bool turned = pick(0, 3) == 0;
    // Mostly small, now and then large.
    const int size = pick(0, 5) == 0 ? pick(60, turned ? 150 : 400) : pick(6, 60);
    label.variant = {"",
                     pick(0, 1) ? -size : size,
                     0,
                     turned ? pick(1, 3599) : 0,
                     pick(0, 2) == 0 ? kFwBold : kFwNormal,
                     std::uint8_t(pick(0, 3) == 0),
                     pick(0, 2) == 0 ? kNonAntialiasedQuality : kAntialiasedQuality};
    const int length = size > 100 ? pick(1, 3) : pick(1, 8);
    std::u32string text;
    for (int k = 0; k < length; ++k)
      text += kCharacters[pick(0, int(std::size(kCharacters)) - 2)];
    for (char32_t c : text) {
      if (c < 0x80) {
        label.text += char(c);
      } else if (c < 0x800) {
        label.text += char(0xC0 | (c >> 6));
        label.text += char(0x80 | (c & 0x3F));
      } else {
        label.text += char(0xE0 | (c >> 12));
        label.text += char(0x80 | (c >> 6 & 0x3F));
        label.text += char(0x80 | (c & 0x3F));
      }
    }
    label.clipped = pick(0, 3) == 0;
    labels.push_back(label);
  }
  return labels;
}

// A label drawn into a picture that does not hold it whole (or within a clip
// rectangle) shows what it shows in one that does: the issue's cases first,
// a one-bit "%" of 300 pixels at the top-left corner of a 320 x 200 picture
// (whose bottom cut it: a pixel in its upper ring was left white) and "Ȏũ"
// at 900 pixels in grey (pixels one level off), then random labels in random
// windows of their pictures. FreeType's rasterizers round the curves of an
// outline moved by whole pixels otherwise, and fill the pixels of thin
// contours in one bit by the contours about them, cut where a bitmap ends.
TEST_F(Text, ALabelCutByItsPictureShowsWhatItShowsDrawnWhole) {
  std::vector<SCutLabel> labels = {
      {"DejaVu Sans", {"", -300, 0, 0, kFwNormal, 0, kNonAntialiasedQuality}, "%", {0, 0, 320, 200}, false, {}},
      {"DejaVu Sans", {"", -900, 0, 0, kFwNormal, 0, kAntialiasedQuality}, "\xC8\x8E\xC5\xA9", {0, 0, 320, 200},
       false, {}},
      {"DejaVu Sans", {"", -900, 0, 0, kFwNormal, 0, kAntialiasedQuality}, "\xC8\x8E\xC5\xA9", {500, 300, 900, 700},
       false, {}},
  };
  // Their windows are from the cell's corner.
  constexpr std::size_t kFixed = 3;
  std::vector<SCutLabel> random = RandomCutLabels(20261216, 160);
  labels.insert(labels.end(), random.begin(), random.end());
  // Large glyphs of many contours, upright and turned, most of which keep
  // clear of a window (the rasterizer is spared those): stripes, slanted
  // stripes, thin wedges and a grid of rings, whose holes wind the other
  // way.
  STinyGlyph upright{U'H', {}, 1000}, slanted{U'D', {}, 1000}, wedges{U'W', {}, 1000}, rings{U'O', {}, 1000};
  for (int x = 0; x < 960; x += 40) {
    upright.contours.push_back({{x, -200}, {x, 900}, {x + 12, 900}, {x + 12, -200}});
    slanted.contours.push_back({{x - 300, -200}, {x + 300, 900}, {x + 317, 900}, {x - 283, -200}});
    wedges.contours.push_back({{480, 300}, {x, 900}, {x + 7, 900}});
  }
  for (int x = 0; x < 960; x += 120)
    for (int y = -200; y < 880; y += 120) {
      rings.contours.push_back({{x, y}, {x, y + 100}, {x + 100, y + 100}, {x + 100, y}});
      rings.contours.push_back({{x + 30, y + 30}, {x + 70, y + 30}, {x + 70, y + 70}, {x + 30, y + 70}});
    }
  CTempDir temp;
  const std::string stripes = WriteFont(temp, "stripes.ttf", "Orrin Stripes", {upright, slanted, wedges, rings});
  ASSERT_EQ(AddFontResourceEx(stripes.c_str(), kFrPrivate, nullptr), 1);
  std::mt19937 striped(11);
  const auto pickStriped = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(striped); };
  for (int i = 0; i < 48; ++i) {
    const bool turned = i % 2 == 1;
    const int size = pickStriped(60, turned ? 260 : 600);
    SCutLabel label{"Orrin Stripes",
                    {"", -size, 0, turned ? pickStriped(1, 3599) : 0, kFwNormal, 0, kAntialiasedQuality},
                    std::string(1, "HDWO"[pickStriped(0, 3)]) + (pickStriped(0, 1) ? "O" : ""),
                    {},
                    pickStriped(0, 3) == 0,
                    {}};
    labels.push_back(label);
  }
  std::mt19937 windows(7);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(windows); };
  int failures = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCutLabel& label = labels[i];
    const bool aliased = label.variant.quality == kNonAntialiasedQuality;
    SCOPED_TRACE(std::to_string(i) + ": \"" + label.text + "\" in " + label.face + " at " +
                 std::to_string(label.variant.height) + (aliased ? " aliased" : "") + " turned " +
                 std::to_string(label.variant.escapement));
    const SLogFont description = Describe(label.face.c_str(), label.variant);
    const HFONT font = CreateFontIndirect(&description);
    CSectionDC probe(32, 4, 4);
    const HGDIOBJ previous = SelectObject(probe.DC(), font);
    SSize extent;
    ASSERT_TRUE(GetTextExtentPoint32(probe.DC(), label.text.c_str(), int(label.text.size()), &extent));
    STextMetric metrics;
    ASSERT_TRUE(GetTextMetrics(probe.DC(), &metrics));
    SelectObject(probe.DC(), previous);
    // The cell's corner with an em to spare about the cell, upright; turned,
    // at the middle of a square as far from it as the cell's far corner and
    // an em.
    const int em = metrics.height - metrics.internalLeading;
    const bool turned = label.variant.escapement != 0;
    const int x = turned ? extent.cx + metrics.height + em : em, y = turned ? x : em;
    const int wholeWidth = turned ? 2 * x : extent.cx + 2 * em, wholeHeight = turned ? 2 * y : metrics.height + 2 * em;
    const SPicture whole = DrawLabel(font, wholeWidth, wholeHeight, x, y, label.text);
    DeleteObject(font);
    const SRect ink = InkBox(whole, 0xFFFFFFFF);
    if (ink.right <= ink.left)
      continue;
    ASSERT_GT(ink.left, 0);
    ASSERT_GT(ink.top, 0);
    ASSERT_LT(ink.right, wholeWidth);
    ASSERT_LT(ink.bottom, wholeHeight);
    if (i < kFixed) {
      label.window = {label.window.left + x, label.window.top + y, label.window.right + x, label.window.bottom + y};
    } else {
      // A window across the ink's box, smaller than it.
      const int width = pick(1, std::max(1, ink.right - ink.left - 1));
      const int height = pick(1, std::max(1, ink.bottom - ink.top - 1));
      const int left = pick(ink.left - width + 1, ink.right - 1), top = pick(ink.top - height + 1, ink.bottom - 1);
      label.window = {left, top, left + width, top + height};
      if (label.clipped) {
        const int clipLeft = pick(0, width - 1), clipTop = pick(0, height - 1);
        label.clip = {clipLeft, clipTop, pick(clipLeft + 1, width), pick(clipTop + 1, height)};
      }
    }
    const std::string difference = CompareCutWithWhole(label, whole, x, y);
    if (!difference.empty() && failures++ < 10)
      ADD_FAILURE() << difference << " in the window (" << label.window.left << ", " << label.window.top << ", "
                    << label.window.right << ", " << label.window.bottom << ")";
  }
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(RemoveFontResourceEx(stripes.c_str(), kFrPrivate, nullptr));
}

// ---- Characters that do not advance ----

// Text drawn in a colour on a picture of random grey pixels (so that each
// blend starts from pixels of its own), on a bitmap of a depth: the
// picture's bits.
std::vector<std::uint8_t> DrawStacked(HFONT font, int bits, const std::vector<std::pair<SSize, std::string>>& calls) {
  CSectionDC target(bits, 160, 120);
  std::uint8_t* pixels = static_cast<std::uint8_t*>(target.Bits());
  const std::size_t size = std::size_t((160 * bits + 31) / 32 * 4) * 120;
  std::mt19937 random(5);
  for (std::size_t i = 0; i < size; ++i)
    pixels[i] = std::uint8_t(random());
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  SetTextColor(target.DC(), RGB(250, 40, 10));
  for (const auto& [at, text] : calls)
    EXPECT_TRUE(TextOut(target.DC(), at.cx, at.cy, text.c_str(), int(text.size())));
  SelectObject(target.DC(), previous);
  return std::vector<std::uint8_t>(pixels, pixels + size);
}

std::string Utf8Of(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text += char(c);
  } else if (c < 0x800) {
    text += char(0xC0 | (c >> 6));
    text += char(0x80 | (c & 0x3F));
  } else {
    text += char(0xE0 | (c >> 12));
    text += char(0x80 | (c >> 6 & 0x3F));
    text += char(0x80 | (c & 0x3F));
  }
  return text;
}

// A font of a base ("N") and three marks that do not advance (U+E000 to
// U+E002), each a triangle of its own over the base (slanted edges: grey
// pixels); a line of them is laid out, and the marks stay at the base's end,
// where the font puts them (it has no positioning of marks).
std::vector<STinyGlyph> RepeatedMarkGlyphs() {
  return {{U'N', {Square()}},
          {U'\uE000', {{{-500, 450}, {-300, 750}, {-100, 460}}}, 0},
          {U'\uE001', {{{-480, 560}, {-250, 790}, {-130, 540}}}, 0},
          {U'\uE002', {{{-420, -180}, {-330, -40}, {-150, -170}}}, 0}};
}

// A mark repeated on one base draws what blending it as often in calls of
// their own draws (a repeat that changes no pixel is passed over, and
// changes nothing): grey and aliased, on 32-, 24-, 16- and 8-bit bitmaps;
// and marks mixed, as text stacks them (Vietnamese: two on a base). (Shaped,
// the combining marks of real fonts climb on each other; these stay where
// they are.)
TEST_F(Text, AMarkRepeatedOnOneBaseDrawsWhatItsRepeatsDrawOneByOne) {
  CTempDir temp;
  const std::string path = WriteFont(temp, "repeated.ttf", "Orrin Repeated", RepeatedMarkGlyphs());
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  const std::string e = "N", acute = Utf8Of(0xE000), grave = Utf8Of(0xE001), dotBelow = Utf8Of(0xE002);
  struct SCase {
    const char* name;
    std::vector<std::string> marks;
  };
  const SCase kCases[] = {{"an acute 60 times", std::vector<std::string>(60, acute)},
                          {"Vietnamese", {acute, grave, dotBelow}},
                          {"an acute and a grave 30 times", [&] {
                             std::vector<std::string> marks;
                             for (int i = 0; i < 30; ++i) {
                               marks.push_back(acute);
                               marks.push_back(grave);
                             }
                             return marks;
                           }()}};
  for (const std::uint8_t quality : {kAntialiasedQuality, kNonAntialiasedQuality})
    for (const int bits : {32, 24, 16, 8})
      for (const SCase& test : kCases) {
        SCOPED_TRACE(std::string(test.name) + (quality == kNonAntialiasedQuality ? " aliased on " : " on ") +
                     std::to_string(bits) + " bits");
        const HFONT font = MakeFont(-60, "Orrin Repeated", 0, quality);
        SSize base;
        const HGDIOBJ previous = SelectObject(dc, font);
        GetTextExtentPoint32(dc, e.c_str(), 1, &base);
        SelectObject(dc, previous);
        std::string stacked = e;
        std::vector<std::pair<SSize, std::string>> oneByOne = {{{20, 10}, e}};
        for (const std::string& mark : test.marks) {
          stacked += mark;
          oneByOne.push_back({{20 + base.cx, 10}, mark});
        }
        EXPECT_TRUE(DrawStacked(font, bits, {{{20, 10}, stacked}}) == DrawStacked(font, bits, oneByOne));
        DeleteObject(font);
      }
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// A font of a base ("N") and 70 marks that do not advance (U+E000 on), each
// a small square of its own in a grid above the base.
std::vector<STinyGlyph> StackedMarkGlyphs() {
  std::vector<STinyGlyph> glyphs = {{U'N', {Square()}}};
  for (int i = 0; i < 70; ++i) {
    const int x = -600 + i % 10 * 120, y = 800 + i / 10 * 120;
    glyphs.push_back({char32_t(0xE000 + i), {{{x, y}, {x, y + 80}, {x + 80, y + 80}, {x + 80, y}}}, 0});
  }
  return glyphs;
}

// At most 64 glyphs that do not advance are drawn at one place (a text of
// thousands of combining marks, or of a font whose advances are 0, cost
// thousands times their pixels): marks stacked past 64 on a base draw
// nothing, upright and turned; 30 (the most a stream-safe text stacks) and 64
// draw each.
TEST_F(Text, AtMostSixtyFourGlyphsThatDoNotAdvanceAreDrawnAtOnePlace) {
  CTempDir temp;
  const std::string path = WriteFont(temp, "stacked.ttf", "Orrin Stacked", StackedMarkGlyphs());
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  const auto text = [](int marks) {
    std::string stacked = "N";
    for (int i = 0; i < marks; ++i)
      stacked += Utf8Of(char32_t(0xE000 + i));
    return stacked;
  };
  for (const int escapement : {0, 900, 300}) {
    SCOPED_TRACE(escapement);
    const HFONT font = MakeFont(-40, "Orrin Stacked", escapement);
    const auto draw = [&](int marks) {
      return DrawLabel(font, 400, 400, escapement == 0 ? 150 : 200, escapement == 0 ? 250 : 200, text(marks)).pixels;
    };
    // Each of the first 64 shows (its square), the others do not.
    for (const int marks : {1, 30, 64})
      EXPECT_NE(draw(marks), draw(marks - 1)) << marks;
    EXPECT_EQ(draw(70), draw(64));
    EXPECT_EQ(draw(65), draw(64));
    DeleteObject(font);
  }
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// Glyphs far larger than their advances: a square of about a thousand
// pixels that advances one, 2,000 times across a label of 2,000 x 50. A call
// blends at most 16 times the pixels of its box and a megapixel (each glyph
// rendered no larger than its part in the box), so the ink ends where the
// glyphs drawn by then end, well before the label's end; drawn whole it
// cost the glyphs times the box (a label of 2,000 such glyphs at 2,000
// pixels to the em took 14 s). Fewer glyphs, within the bound, all show.
TEST_F(Text, WhatACallBlendsIsBoundedByThePixelsItCanShow) {
  CTempDir temp;
  const std::string path =
      WriteFont(temp, "crawl.ttf", "Orrin Crawl", {{U'Q', {{{0, -1000}, {0, 3000}, {1000, 3000}, {1000, -1000}}}, 1}});
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  const HFONT font = MakeFont(-1024, "Orrin Crawl", 0);
  const auto inkEnd = [&](int glyphs) {
    return InkBox(DrawLabel(font, 2000, 50, 0, 0, std::string(std::size_t(glyphs), 'Q')), 0xFFFFFFFF).right;
  };
  EXPECT_EQ(inkEnd(1), 1000);
  EXPECT_EQ(inkEnd(40), 1039);
  const int bounded = inkEnd(2000);
  EXPECT_GT(bounded, 1016);
  EXPECT_LT(bounded, 1500);
  DeleteObject(font);
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// A glyph reaching 7.9 ems from its pen position, and text of it, at the
// largest size (2,048 pixels to the em, as a skin's font_height="-4096"
// asks): what is rendered of it is no larger than the pixels it is drawn in,
// upright and turned, and a small label shows its part of it. The part an
// 8192 x 8192 label shows takes bytes by its edges, not by its box (its
// coverage took 64 MiB, cleared, rendered and blended at every paint, and
// eight of them 4 to 5.6 seconds), and is kept among the parts, so that it
// is not rendered again.
TEST_F(Text, AGlyphAtTheLargestSizeIsRenderedNoLargerThanThePixelsItIsSeenIn) {
  CTempDir temp;
  // 7.9 ems of 1024 units from the pen position, down-left and up-right.
  const std::string path =
      WriteFont(temp, "reach.ttf", "Orrin Reach",
                {{U'A', {Square(), {{-8090, -8090}, {8090, 8090}, {8090, 7990}}}}, {U'N', {Square()}}});
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  for (const int escapement : {0, 450}) {
    SCOPED_TRACE(escapement);
    SLogFont description;
    description.height = -4096;
    description.escapement = escapement;
    std::strncpy(description.faceName, "Orrin Reach", kLfFaceSize - 1);
    const HFONT huge = CreateFontIndirect(&description);
    const std::shared_ptr<Detail::CRealizedFont> realized = Detail::CRealizedFont::Create(description);
    ASSERT_TRUE(realized);
    EXPECT_EQ(realized->GetMetrics().height, 2000); // the cell, 0.98 em
    // Where the sliver passes, 900 to 1,000 pixels above the base line: to
    // the right of the pen position upright, above it turned.
    const SRect seen = escapement == 0 ? SRect{900, -1000, 1100, -900} : SRect{-100, -1000, 100, -900};
    const Detail::SGlyph* glyph =
        escapement == 0 ? realized->GetGlyph(U'A', seen) : realized->GetTurnedGlyph(U'A', 0.5, 0.5, seen);
    ASSERT_TRUE(glyph);
    EXPECT_LE(glyph->width, 200);
    EXPECT_LE(glyph->height, 100);
    EXPECT_GT(glyph->width, 0); // the sliver crosses it
    // The pen position 500 pixels left of the label and 600 below its top,
    // upright; turned, 100 pixels right of its left and 200 above it.
    const SPicture label = escapement == 0 ? DrawLabel(huge, 200, 100, -500, -1000, "ABCDEFGH")
                                           : DrawLabel(huge, 200, 100, -1031, -1331, "ABCDEFGH");
    EXPECT_GT(CountInk(label, {0, 0, 200, 100}), 0);
    DeleteObject(huge);

    const SRect large{-4096, -4096, 4096, 4096};
    const auto getLarge = [&] {
      return escapement == 0 ? realized->GetGlyph(U'A', large) : realized->GetTurnedGlyph(U'A', 0.25, 0.5, large);
    };
    const Detail::SGlyph* part = getLarge();
    ASSERT_TRUE(part);
    // Upright the sliver crosses the label from corner to corner; turned, from
    // its top to its bottom.
    if (escapement == 0)
      EXPECT_EQ(part->width, 8192);
    else
      EXPECT_TRUE(part->width > 1000 && part->width < 2000) << part->width;
    EXPECT_EQ(part->height, 8192);
    EXPECT_GT(part->runs.size(), std::size_t(8000));
    EXPECT_LT(part->coverage.size(), std::size_t(1) << 20);
    EXPECT_LT(part->GetBytes(), std::size_t(2) << 20);
    const std::vector<std::uint8_t> coverage = part->coverage;
    const Detail::SGlyph* again = getLarge();
    EXPECT_EQ(again, part);
    EXPECT_EQ(again->coverage, coverage);
  }
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// A positive height is a cell height: on a font whose cells are one unit of
// 16,384 to the em, heights of 1 and 3 pixels asked for em sizes of 16,384
// and 49,152 pixels. The em is at most the largest size, 2,048 pixels, as
// for negative heights (DejaVu's cells, larger than its em, are unchanged:
// the goldens drawn at positive heights).
TEST_F(Text, ACellHeightMakesAnEmNoLargerThanTheLargestSize) {
  CTempDir temp;
  const std::string path = temp.File("flat.ttf");
  const std::vector<std::uint8_t> bytes =
      MakeTinyFont("Orrin Flat", {{U'N', {{{1600, 0}, {1600, 11200}, {8000, 11200}, {8000, 0}}}}}, 16384, {1, 0});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  for (const int height : {1, 3}) {
    SCOPED_TRACE(height);
    const HFONT flat = MakeFont(height, "Orrin Flat");
    SelectObject(dc, flat);
    EXPECT_EQ(SelectedFace(), "Orrin Flat");
    STextMetric metrics;
    ASSERT_TRUE(GetTextMetrics(dc, &metrics));
    EXPECT_EQ(metrics.height, height);
    // "N" advances 9,600 units: 1,200 pixels of 2,048 to the em.
    SSize extent;
    ASSERT_TRUE(GetTextExtentPoint32(dc, "N", 1, &extent));
    EXPECT_EQ(extent.cx, 1200);
    EXPECT_TRUE(TextOut(dc, 0, 20, "NNNN", 4));
    SelectObject(dc, font);
    DeleteObject(flat);
  }
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
}

// The glyphs kept are bounded in bytes for all fonts together ("@%&W" at
// every size from 1 to 400 pixels would keep 25 MB), and go with their fonts.
TEST_F(Text, TheGlyphsKeptAreBoundedForAllFontsTogether) {
  CSectionDC target(32, 600, 600);
  SetBkMode(target.DC(), kTransparent);
  std::vector<HFONT> fonts;
  for (int size = 1; size <= 400; ++size) {
    fonts.push_back(MakeFont(-size));
    SelectObject(target.DC(), fonts.back());
    // Each whole within the picture, and so kept.
    for (const char* glyph : {"@", "%", "&", "W"})
      EXPECT_TRUE(TextOut(target.DC(), 50, 50, glyph, 1));
    EXPECT_LE(Detail::GetKeptGlyphBytes(), std::size_t(16) << 20);
  }
  EXPECT_GT(Detail::GetKeptGlyphBytes(), std::size_t(12) << 20);
  SelectObject(target.DC(), GetStockObject(kDefaultGuiFont));
  for (HFONT made : fonts)
    DeleteObject(made);
  // The glyphs of fonts deleted go with them.
  EXPECT_LT(Detail::GetKeptGlyphBytes(), std::size_t(1) << 20);
}

// Parts of glyphs and turned glyphs are kept for all fonts together, the 64
// used last within 16 MiB ("@%&W" turned at 91 sizes from 40 to 400 pixels
// renders 364), and go with their fonts.
TEST_F(Text, ThePartsKeptAreBoundedForAllFontsTogether) {
  CSectionDC target(32, 600, 600);
  SetBkMode(target.DC(), kTransparent);
  std::vector<HFONT> fonts;
  std::size_t most = 0;
  for (int size = 40; size <= 400; size += 4) {
    fonts.push_back(MakeFont(-size, "DejaVu Sans", 300));
    SelectObject(target.DC(), fonts.back());
    EXPECT_TRUE(TextOut(target.DC(), 50, 300, "@%&W", 4));
    most = std::max(most, Detail::GetKeptPartBytes());
  }
  EXPECT_LE(most, std::size_t(16) << 20);
  EXPECT_GT(most, std::size_t(256) << 10);
  SelectObject(target.DC(), GetStockObject(kDefaultGuiFont));
  for (HFONT made : fonts)
    DeleteObject(made);
  EXPECT_EQ(Detail::GetKeptPartBytes(), 0u);
}

// DejaVu text as the editor and skins draw it, and the glyphs of the DejaVu
// fonts that reach farthest from their pen position (up to 2 ems: U+2031,
// U+1672, U+2167, U+2A0C, U+23B7): the bound on what a glyph may cost leaves
// every one of them as it was, pixel for pixel (the goldens were drawn before
// the bound was there), upright and turned, aliased, bold and slanted (by
// their own faces, and made up for DejaVu Math TeX Gyre, which has neither),
// narrowed and widened. Those a face lacks (U+23B7 is DejaVu Math TeX Gyre's
// alone) come from the first font of its fallback list that has them, at its
// size, their lines laid out (where the box of a missing glyph was drawn
// before fonts fell back, and the glyphs after it were placed after the box).
TEST_F(Text, DejaVuGlyphsDrawAsTheyDidBeforeTheirReachWasBounded) {
  const std::string latin =
      "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  const std::string more = "\xC3\x80\xC3\x89\xC3\x8E\xC3\xB5\xC3\xBC\xC3\x9F\xC3\xA7\xC3\x91\xC3\x98\xC3\xA5\xC3\xA6"
                           "\xC5\x93\xC5\x81\xC5\x99\xC5\xA0\xC5\xBE\xC6\x92\xC7\x84 "                // Latin
                           "\xCE\x91\xCE\x93\xCE\x94\xCE\xA9\xCE\xB1\xCE\xB2\xCE\xBB\xCF\x80\xCF\x89 "  // Greek
                           "\xD0\x90\xD0\x91\xD0\x96\xD0\xAF\xD0\xB0\xD0\xB6\xD1\x8F "                  // Cyrillic
                           "\xE2\x86\x90\xE2\x86\x91\xE2\x86\x92\xE2\x87\x92\xE2\x88\x80\xE2\x88\x82\xE2\x88\x91"
                           "\xE2\x88\xAB\xE2\x88\x9A\xE2\x88\x9E\xE2\x89\xA0\xE2\x89\xA4 "              // symbols
                           "\xE2\x96\x91\xE2\x96\x93\xE2\x96\x88\xE2\x94\x82\xE2\x94\xBC "              // blocks
                           "e\xCC\x81 \xEF\xAC\x81\xE2\x82\xAC\xC2\xA9\xE2\x84\xA2";                    // é fi € © ™
  const std::string widest = "\xE2\x80\xB1\xE1\x99\xB2\xE2\x85\xA7\xE2\xA8\x8C\xE2\x8E\xB7";
  struct SSheet {
    const char* golden;
    const char* face;
    STextVariant variant;
    int width, height;
    std::string text;
    int perLine;
    int x, y; // where the first line starts; the others follow below it
  };
  const SSheet kSheets[] = {
      {"12", "DejaVu Sans", {"", -12, 0, 0, kFwNormal, 0, kAntialiasedQuality}, 340, 100, latin + more + widest, 36,
       2, 2},
      {"9_aliased", "DejaVu Sans", {"", -9, 0, 0, kFwNormal, 0, kNonAntialiasedQuality}, 260, 80,
       latin + more + widest, 40, 2, 2},
      {"40_bold_italic", "DejaVu Sans", {"", 40, 0, 0, kFwBold, 1, kDefaultQuality}, 300, 90,
       "AgQ@\xC3\x9F\xCE\xA9\xE2\x82\xAC" + widest, 6, 2, 2},
      {"40_serif_bold_italic", "DejaVu Serif", {"", 40, 0, 0, kFwBold, 1, kDefaultQuality}, 300, 90,
       "Rf&" + widest, 4, 2, 2},
      {"40_math_made_bold_italic", "DejaVu Math TeX Gyre", {"", -40, 0, 0, kFwBold, 1, kDefaultQuality}, 420, 140,
       "Rf\xE2\x88\xAB" + widest, 8, 2, 2},
      {"20_turned_45", "DejaVu Sans", {"", -20, 0, 450, kFwNormal, 0, kAntialiasedQuality}, 220, 200,
       "Ag09\xC3\x89\xCE\xA9\xE2\x86\x92" + widest, 6, 4, 140},
      {"14_turned_200", "DejaVu Serif", {"", -14, 0, 2000, kFwBold, 1, kNonAntialiasedQuality}, 200, 120,
       "Ag09\xC3\x89\xCE\xA9" + widest, 6, 180, 60},
      {"30_narrowed", "DejaVu Sans", {"", -30, 3, 0, kFwNormal, 0, kAntialiasedQuality}, 60, 40, "Ag09\xE2\x80\xB1", 8,
       2, 2},
      {"16_widened", "DejaVu Sans Mono", {"", -16, 20, 0, kFwNormal, 1, kAntialiasedQuality}, 330, 50,
       "Ag09\xC3\x89\xCE\xA9" + widest, 8, 2, 2},
  };
  for (const SSheet& sheet : kSheets) {
    SCOPED_TRACE(sheet.golden);
    const SLogFont description = Describe(sheet.face, sheet.variant);
    const HFONT dejaVu = CreateFontIndirect(&description);
    CSectionDC target(32, sheet.width, sheet.height);
    target.Fill32(0xFFFFFFFF);
    SelectObject(target.DC(), dejaVu);
    SetBkMode(target.DC(), kTransparent);
    SetTextColor(target.DC(), RGB(0, 0, 0));
    STextMetric metrics;
    GetTextMetrics(target.DC(), &metrics);
    // Lines of perLine characters (a combining accent counts as one).
    std::vector<std::string> lines(1);
    int count = 0;
    for (std::size_t i = 0; i < sheet.text.size(); ++i) {
      const unsigned char byte = static_cast<unsigned char>(sheet.text[i]);
      if ((byte & 0xC0) != 0x80 && count++ == sheet.perLine) {
        lines.emplace_back();
        count = 1;
      }
      lines.back() += sheet.text[i];
    }
    // Each line a cell below the one before, across the base line.
    const double angle = sheet.variant.escapement * 3.14159265358979323846 / 1800.0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double step = double(i) * metrics.height;
      const int x = sheet.x + int(std::lround(std::sin(angle) * step));
      const int y = sheet.y + int(std::lround(std::cos(angle) * step));
      EXPECT_TRUE(TextOut(target.DC(), x, y, lines[i].c_str(), int(lines[i].size())));
    }
    const SPicture picture = target.Capture();
    SaveToLook(std::string("dejavu_") + sheet.golden, picture);
    EXPECT_EQ(CompareWithPngGolden(std::string("platform/graphics/dejavu_") + sheet.golden, picture, 0, 0), "");
    SelectObject(target.DC(), GetStockObject(kDefaultGuiFont));
    DeleteObject(dejaVu);
  }
}

} // namespace
