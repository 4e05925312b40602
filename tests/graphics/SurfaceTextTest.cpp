// Text on surfaces: format flags, rotated extents and placements, text on
// 32-bit bitmaps that keeps their alpha, measuring without a surface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "GraphicsTestSupport.h"
#include "graphics/Font.h"
#include "graphics/SurfaceText.h"
#include "platform/graphics/Gdi.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;
namespace Gdi = Orrin::Platform;

// A DejaVu Sans font of the height and angle.
CFont Font(int height, float angle = 0, int quality = kFontQualityAntialiased) {
  CFont font;
  font.SetFaceName("DejaVu Sans");
  font.SetHeight(height);
  font.SetAngle(angle);
  font.SetQuality(quality);
  return font;
}

// The box of the pixels that differ from the background (x, y, width,
// height); empty when none does.
C2DRectangle Ink(const SPicture& picture, std::uint32_t background) {
  int left = picture.width, top = picture.height, right = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.At(x, y) != background) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right < 0 ? C2DRectangle() : C2DRectangle(left, top, right - left + 1, bottom - top + 1);
}

TEST(TextFormatFlags, EachFieldMapsToItsFlag) {
  const struct {
    CTextFormat format;
    unsigned flags;
  } cases[] = {
      {{0, 0, 0}, 0},
      {{CTextFormat::kSingleLine, 0, 0}, Gdi::kDtSingleLine},
      {{CTextFormat::kWordWrap, 0, 0}, Gdi::kDtWordBreak},
      {{3, 0, 0}, Gdi::kDtSingleLine | Gdi::kDtWordBreak},
      {{0, 0, CTextFormat::kCenter}, Gdi::kDtCenter},
      {{0, 0, CTextFormat::kRight}, Gdi::kDtRight},
      {{0, CTextFormat::kVCenter, 0}, Gdi::kDtVCenter},
      {{0, CTextFormat::kBottom, 0}, Gdi::kDtBottom},
      {{1, 1, 1}, Gdi::kDtSingleLine | Gdi::kDtVCenter | Gdi::kDtCenter},
      {{0, 3, 3}, 0},
      {{0, -1, -1}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.flags, GetTextFormatFlags(c.format))
        << int(c.format.flags) << " " << c.format.verticalAlignment << " " << c.format.horizontalAlignment;
  EXPECT_EQ(0x20u, Gdi::kDtSingleLine);
  EXPECT_EQ(0x10u, Gdi::kDtWordBreak);
  EXPECT_EQ(0x1u, Gdi::kDtCenter);
  EXPECT_EQ(0x2u, Gdi::kDtRight);
  EXPECT_EQ(0x4u, Gdi::kDtVCenter);
  EXPECT_EQ(0x8u, Gdi::kDtBottom);
}

TEST(RotatedText, ExtentsAreTheBoxesOfTheTurnedLine) {
  CDCSurface bitmap(8, 8);
  IDrawSurface& surface = bitmap.Surface();
  const char* text = "Level 12";
  const CFont flat = Font(-14);
  surface.SetFont(flat);
  const C2DSize line = surface.GetTextExtent(text);
  ASSERT_GT(line.width, line.height);
  for (const float angle : {90.0f, 180.0f, 270.0f, 30.0f, -45.0f, 400.0f}) {
    SCOPED_TRACE(angle);
    const CFont turned = Font(-14, angle);
    surface.SetFont(turned);
    // The angle as the font records it (tenths of a degree).
    const float a = float(float(int(angle * 10 + 0.5) * 0.1) * 0.0055555557f * 3.14159265358979323846);
    const float s = std::fabs(std::sin(a)), c = std::fabs(std::cos(a));
    const C2DSize expected(int(float(line.height) * s + float(line.width) * c + 0.5),
                           int(float(line.width) * s + float(line.height) * c + 0.5));
    EXPECT_EQ(expected, surface.GetTextExtent(text));
    // Formats and widths play no part for turned text.
    EXPECT_EQ(expected, surface.GetTextExtent(text, CTextFormat(CTextFormat::kWordWrap, 0, 0), 3));
  }
  const CFont up = Font(-14, 90);
  surface.SetFont(up);
  EXPECT_EQ(C2DSize(line.height, line.width), surface.GetTextExtent(text));
  EXPECT_EQ(C2DSize(), surface.GetTextExtent(nullptr));
  EXPECT_EQ(C2DSize(), surface.GetTextExtent(nullptr, CTextFormat(), 10));
}

// Turned text in a rectangle starts in the corner that keeps it inside, at
// the rectangle's top and left edges, whatever the format asks.
TEST(RotatedText, PlacementsInARectangle) {
  const char* text = "Gain";
  for (const float angle : {45.0f, 90.0f, 180.0f, 270.0f, 300.0f}) {
    SCOPED_TRACE(angle);
    CDCSurface bitmap(120, 120);
    IDrawSurface& surface = bitmap.Surface();
    const CFont font = Font(-20, angle, kFontQualityNotAntialiased);
    surface.SetFont(font);
    surface.SetColor({255, 255, 255});
    surface.SetTransparentBackground(true);
    const C2DSize extent = surface.GetTextExtent(text);
    surface.DrawText(text, C2DRectangle(30, 20, 80, 90), CTextFormat(CTextFormat::kSingleLine, 2, 2));
    const C2DRectangle ink = Ink(bitmap.Picture32(), 0);
    ASSERT_GT(ink.width, 0);
    // Inside the turned cell's box, which starts at the rectangle's corner.
    EXPECT_GE(ink.x, 30 - 1);
    EXPECT_GE(ink.y, 20 - 1);
    EXPECT_LE(ink.x + ink.width, 30 + extent.width + 1);
    EXPECT_LE(ink.y + ink.height, 20 + extent.height + 1);
    // And close to the corner (the cell has some room around the ink).
    EXPECT_LE(ink.x, 30 + 8);
    EXPECT_LE(ink.y, 20 + 8);
    SaveToLook("graphics_rotated_" + std::to_string(int(angle)), bitmap.Picture32());
  }
}

TEST(RotatedText, AtAPositionTheTextTurnsAboutThatCorner) {
  CDCSurface bitmap(80, 80);
  IDrawSurface& surface = bitmap.Surface();
  const CFont font = Font(-16, 90, kFontQualityNotAntialiased);
  surface.SetFont(font);
  surface.SetColor({255, 255, 255});
  surface.DrawText("Up", C2DPoint(30, 60));
  const C2DRectangle ink = Ink(bitmap.Picture32(), 0);
  // Going up from (30, 60), the cell to the right of the base line's start.
  EXPECT_GE(ink.x, 30);
  EXPECT_LE(ink.y + ink.height, 61);
  EXPECT_LT(ink.y, 50);
}

// ---- Text on 32-bit bitmaps with alpha ----

// The coverage of white text on black (r + 2 g + b) / 4, drawn the same way.
SPicture Coverage(int width, int height, const char* text, const C2DPoint& at, const CFont& font) {
  CSurfaceBitmap bitmap(24, width, height);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetFont(font);
  surface.SetColor({255, 255, 255});
  surface.SetTransparentBackground(true);
  surface.DrawText(text, at);
  SPicture coverage(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = bitmap.Pixel24(x, y);
      coverage.At(x, y) = ((p >> 16 & 0xFF) + 2 * (p >> 8 & 0xFF) + (p & 0xFF)) / 4;
    }
  return coverage;
}

TEST(AlphaText, BlackTextOnATransparentBitmapGetsItsCoverageAsAlpha) {
  const CFont font = Font(-18);
  CSurfaceBitmap bitmap(32, 70, 30);
  IDrawSurface& surface = bitmap.Surface();
  ASSERT_NE(nullptr, surface.GetBitmap());
  surface.SetFont(font);
  surface.SetColor({0, 0, 0});
  surface.SetTransparentBackground(true);
  surface.DrawText("Wave", C2DPoint(4, 3));
  const SPicture coverage = Coverage(70, 30, "Wave", {4, 3}, font);
  int covered = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 70; ++x) {
      EXPECT_EQ(coverage.At(x, y) << 24, bitmap.Pixel32(x, y)) << x << ", " << y;
      covered += coverage.At(x, y) > 0;
    }
  EXPECT_GT(covered, 50);
  SaveToLook("graphics_alpha_text", bitmap.Picture32(), false);
}

TEST(AlphaText, ColouredTextKeepsTheColourBelowItsAlpha) {
  const CFont font = Font(-18);
  CSurfaceBitmap bitmap(32, 70, 30);
  // Left half transparent, right half opaque dark grey.
  for (int y = 0; y < 30; ++y)
    for (int x = 35; x < 70; ++x)
      bitmap.SetPixel32(x, y, 0xFF202020);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetFont(font);
  surface.SetColor({255, 200, 0});
  surface.SetTransparentBackground(true);
  surface.DrawText("Phase", C2DRectangle(0, 0, 70, 30),
                   CTextFormat(CTextFormat::kSingleLine, CTextFormat::kVCenter, CTextFormat::kCenter));
  int touched = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 70; ++x) {
      const std::uint32_t p = bitmap.Pixel32(x, y);
      const std::uint32_t a = p >> 24;
      // Premultiplied: no channel above the alpha.
      EXPECT_LE(p >> 16 & 0xFF, a);
      EXPECT_LE(p >> 8 & 0xFF, a);
      EXPECT_LE(p & 0xFF, a);
      if (x >= 35)
        EXPECT_EQ(255u, a) << "the opaque half stays opaque";
      else
        touched += a != 0;
    }
  EXPECT_GT(touched, 20);
  EXPECT_EQ(0xFF202020u, bitmap.Pixel32(69, 0));
  EXPECT_EQ(0u, bitmap.Pixel32(0, 0));
  SaveToLook("graphics_alpha_text_colour", bitmap.Picture32(), false);
}

// A flag from the suite's colour font (black, red and gold bands) on a
// transparent bitmap takes the colours it takes on black, and its own alpha:
// its black band opaque (by the coverage of white on black it would be
// transparent: a colour glyph's coverage is its alpha).
TEST(AlphaText, AColourGlyphOnATransparentBitmapGetsItsOwnAlpha) {
  const CFont font = Font(-32);
  const char* const flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
  CSurfaceBitmap transparent(32, 48, 40);
  CSurfaceBitmap black(32, 48, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x)
      black.SetPixel32(x, y, 0xFF000000);
  for (CSurfaceBitmap* bitmap : {&transparent, &black}) {
    IDrawSurface& surface = bitmap->Surface();
    surface.SetFont(font);
    surface.SetColor({255, 255, 255});
    surface.SetTransparentBackground(true);
    surface.DrawText(flag, C2DPoint(4, 2));
  }
  int opaqueDark = 0, drawn = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) {
      const std::uint32_t p = transparent.Pixel32(x, y), q = black.Pixel32(x, y);
      const std::uint32_t a = p >> 24;
      EXPECT_EQ(p & 0xFFFFFF, q & 0xFFFFFF) << x << ", " << y;
      EXPECT_LE(p >> 16 & 0xFF, a);
      EXPECT_LE(p >> 8 & 0xFF, a);
      EXPECT_LE(p & 0xFF, a);
      drawn += a != 0;
      opaqueDark += a > 240 && (p >> 16 & 0xFF) < 40 && (p >> 8 & 0xFF) < 40 && (p & 0xFF) < 40;
    }
  EXPECT_GT(drawn, 400);
  EXPECT_GT(opaqueDark, 100);
  SaveToLook("graphics_alpha_colour_flag", transparent.Picture32(), false);
}

TEST(AlphaText, OnlyPixelsInsideTheBitmapAndTheClipChange) {
  const CFont font = Font(-18);
  const char* text = "Outside";
  // The reference: the same text on a larger bitmap, 20 pixels further in.
  CSurfaceBitmap large(32, 120, 60);
  large.Surface().SetFont(font);
  large.Surface().SetColor({0, 0, 0});
  large.Surface().SetTransparentBackground(true);
  large.Surface().DrawText(text, C2DPoint(12, 14));
  for (const C2DPoint at : {C2DPoint(-8, -6), C2DPoint(30, 30), C2DPoint(-500, 10), C2DPoint(10, 1000)}) {
    SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
    CSurfaceBitmap small(32, 40, 40);
    small.Surface().SetFont(font);
    small.Surface().SetColor({0, 0, 0});
    small.Surface().SetTransparentBackground(true);
    small.Surface().DrawText(text, at);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const int lx = x - at.x + 12, ly = y - at.y + 14;
        const std::uint32_t expected = lx >= 0 && ly >= 0 && lx < 120 && ly < 60 ? large.Pixel32(lx, ly) : 0;
        ASSERT_EQ(expected, small.Pixel32(x, y)) << x << ", " << y;
      }
  }
  // A clip (and an origin) narrow what changes.
  CSurfaceBitmap clipped(32, 120, 60);
  IDrawSurface& surface = clipped.Surface();
  surface.SetFont(font);
  surface.SetColor({0, 0, 0});
  surface.SetTransparentBackground(true);
  surface.OffsetOrigin({2, 4});
  surface.IntersectClip({20, 0, 15, 60});
  surface.DrawText(text, C2DPoint(10, 10));
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool inClip = x >= 22 && x < 37;
      const std::uint32_t expected = inClip ? large.Pixel32(x, y) : 0;
      ASSERT_EQ(expected, clipped.Pixel32(x, y)) << x << ", " << y;
    }
}

TEST(AlphaText, OpaqueTextFillsItsCellWithTheBackgroundColour) {
  const CFont font = Font(-16);
  CSurfaceBitmap bitmap(32, 60, 24);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetFont(font);
  surface.SetColor({255, 255, 255});
  surface.SetBackgroundColor({0, 0, 255});
  surface.SetTransparentBackground(false);
  const C2DSize cell = surface.GetTextExtent("Mix");
  surface.DrawText("Mix", C2DPoint(2, 2));
  // The cell's corner is background, opaque; outside the cell nothing.
  EXPECT_EQ(0xFF0000FFu, bitmap.Pixel32(2, 2));
  EXPECT_EQ(0xFF0000FFu, bitmap.Pixel32(2 + cell.width - 1, 2 + cell.height - 1));
  EXPECT_EQ(0u, bitmap.Pixel32(1, 2));
  EXPECT_EQ(0u, bitmap.Pixel32(2 + cell.width, 2));
  // Every pixel of the cell is opaque; some are the text's white.
  int white = 0;
  for (int y = 2; y < 2 + cell.height; ++y)
    for (int x = 2; x < 2 + cell.width; ++x) {
      EXPECT_EQ(255u, bitmap.Pixel32(x, y) >> 24);
      white += bitmap.Pixel32(x, y) == 0xFFFFFFFF;
    }
  EXPECT_GT(white, 10);
}

TEST(AlphaText, TurnedTextLandsWhereTheDeviceContextPutsIt) {
  for (const float angle : {90.0f, 30.0f, 180.0f}) {
    SCOPED_TRACE(angle);
    const CFont font = Font(-16, angle, kFontQualityNotAntialiased);
    CSurfaceBitmap withAlpha(32, 80, 80);
    CDCSurface plain(80, 80);
    for (IDrawSurface* surface : {&withAlpha.Surface(), &plain.Surface()}) {
      surface->SetFont(font);
      surface->SetColor({255, 255, 255});
      surface->SetTransparentBackground(true);
      surface->DrawText("Turn", C2DPoint(40, 40));
      surface->DrawText("Box", C2DRectangle(5, 5, 60, 60), CTextFormat());
    }
    // The same pixels are written (alpha 0 on the plain surface, which goes
    // straight through the device context).
    int ink = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        ASSERT_EQ(plain.Pixel32(x, y) | 0xFF000000u, withAlpha.Pixel32(x, y) | 0xFF000000u) << x << ", " << y;
        ink += withAlpha.Pixel32(x, y) == 0xFFFFFFFF;
      }
    EXPECT_GT(ink, 30);
  }
}

TEST(AlphaText, NullTextsChangeNothing) {
  CSurfaceBitmap bitmap(32, 10, 10);
  bitmap.Fill32(0x80402010);
  bitmap.Surface().DrawText(nullptr, C2DPoint(0, 0));
  bitmap.Surface().DrawText(nullptr, C2DRectangle(0, 0, 10, 10), CTextFormat());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(0x80402010u, bitmap.Pixel32(x, y));
}

TEST(MeasureText, MeasuresAsASurfaceWould) {
  const CFont font = Font(-15);
  CDCSurface bitmap(4, 4);
  bitmap.Surface().SetFont(font);
  const char* text = "Peak hold time";
  const CTextFormat wrap(CTextFormat::kWordWrap, 0, 0);
  EXPECT_EQ(bitmap.Surface().GetTextExtent(text), MeasureText(text, CTextFormat(CTextFormat::kSingleLine, 0, 0), 0, &font));
  EXPECT_EQ(bitmap.Surface().GetTextExtent(text, wrap, 50), MeasureText(text, wrap, 50, &font));
  EXPECT_GT(MeasureText(text, wrap, 50, &font).height, MeasureText(text, wrap, 500, &font).height);
  EXPECT_EQ(C2DSize(), MeasureText(nullptr, wrap, 50, &font));
  // Without a font: the layer's default font, the default GUI font.
  EXPECT_EQ(MeasureText(text, CTextFormat(), 0, &GetDefaultGUIFont()), MeasureText(text, CTextFormat(), 0));
}

TEST(TextPictures, FlatTurnedAndTransparent) {
  CSurfaceBitmap bitmap(32, 96, 64);
  bitmap.Fill32(0xFF182030);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetTransparentBackground(true);
  const CFont flat = Font(-13);
  const CFont up = Font(-11, 90);
  const CFont slanted = Font(-11, 20);
  surface.SetFont(flat);
  surface.SetColor({240, 240, 220});
  surface.DrawText("Spectrum", C2DRectangle(0, 0, 96, 18),
                   CTextFormat(CTextFormat::kSingleLine, CTextFormat::kVCenter, CTextFormat::kCenter));
  surface.SetFont(up);
  surface.SetColor({120, 220, 140});
  surface.DrawText("dB", C2DRectangle(2, 20, 20, 40), CTextFormat());
  surface.SetFont(slanted);
  surface.SetColor({250, 190, 80});
  surface.DrawText("-12 dB", C2DRectangle(30, 26, 60, 36), CTextFormat());
  const SPicture picture = bitmap.Picture32();
  SaveToLook("graphics_text", picture);
  EXPECT_EQ("", CompareWithPngGolden("graphics/text", picture, 24, 40));
}

// Labels in the scripts users name presets in, on a 32-bit bitmap (text
// keeping alpha): Hebrew and mixed Hebrew, digits and Latin right to left,
// Arabic joined (upright and turned), kana from the fallback font.
TEST(TextPictures, LabelsInEveryScript) {
  CSurfaceBitmap bitmap(32, 150, 96);
  bitmap.Fill32(0xFF182030);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetTransparentBackground(true);
  const CFont flat = Font(-12);
  const CFont up = Font(-12, 90);
  surface.SetFont(flat);
  surface.SetColor({240, 240, 220});
  const CTextFormat right(CTextFormat::kSingleLine, CTextFormat::kVCenter, CTextFormat::kRight);
  surface.DrawText("\u05E9\u05DC\u05D5\u05DD", C2DRectangle(20, 0, 128, 18), right);
  surface.DrawText("\u05D2\u05E8\u05E1\u05D4 2.5 Beta", C2DRectangle(20, 18, 128, 18), right);
  surface.SetColor({250, 190, 80});
  surface.DrawText("\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645", C2DRectangle(20, 38, 128, 18), right);
  surface.SetColor({120, 220, 140});
  surface.DrawText("\u30AB\u30CA \u30C6\u30B9\u30C8", C2DRectangle(20, 58, 128, 18), right);
  surface.SetFont(up);
  surface.DrawText("\u0633\u0644\u0627\u0645", C2DRectangle(2, 2, 16, 90), CTextFormat());
  const SPicture picture = bitmap.Picture32();
  SaveToLook("graphics_text_scripts", picture);
  EXPECT_EQ("", CompareWithPngGolden("graphics/text_scripts", picture, 24, 40));
}

} // namespace
