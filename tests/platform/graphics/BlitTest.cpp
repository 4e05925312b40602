// Copies between all depths, palettes, stretching and alpha blending.

#include <gtest/gtest.h>

#include <cstdlib>

#include "GdiTestSupport.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

// Besides plain colours, the list has a pair on either side of the 1-bit limit: (127, 127, 128) is
// nearer to black and (128, 127, 128) nearer to white.
const COLORREF kColors[] = {RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 0, 0),   RGB(0, 200, 0),
                            RGB(10, 20, 250), RGB(127, 127, 128), RGB(128, 127, 128), RGB(90, 200, 30),
                            RGB(3, 7, 250),   RGB(250, 251, 6)};
// Section widths and loops follow this count, so colours can be added to the list freely.
constexpr int kColorCount = int(std::size(kColors));

// Keeps the top five bits and repeats the highest three of them below, so that 255 stays 255 and 0
// stays 0. For example 200 is 11001000 in binary: 200 | 6 = 206.
std::uint8_t Widen5(std::uint8_t c) { return std::uint8_t((c >> 3) << 3 | (c >> 5)); }

// What a bitmap of the depth (default palettes) holds of a colour.
COLORREF Representable(int bits, COLORREF color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  switch (bits) {
  // Green is cut to five bits like the others; this is the 5-5-5 layout, not 5-6-5.
  case 16:
    return RGB(Widen5(std::uint8_t(r)), Widen5(std::uint8_t(g)), Widen5(std::uint8_t(b)));
  case 8: {
    // The default 8-bit palette is taken to be a ramp of greys, and the mean is rounded to the
    // nearest one. A channel sum of 382 gives 383 / 3 = 127, a sum of 383 gives 384 / 3 = 128.
    const std::uint8_t grey = std::uint8_t((r + g + b + 1) / 3);
    return RGB(grey, grey, grey);
  }
  case 1: {
    const int toBlack = r * r + g * g + b * b;
    const int toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
    // Comparing the squared distances comes down to the channel sum: 383 and more is white, 382
    // and less is black. A tie would need a sum of 382.5, so it cannot occur between these two
    // colours.
    return toWhite <= toBlack ? RGB(255, 255, 255) : RGB(0, 0, 0);
  }
  default:
    return color;
  }
}

TEST(Blit, CopiesConvertBetweenAllDepths) {
  for (const int from : {1, 8, 16, 24, 32})
    for (const int to : {1, 8, 16, 24, 32}) {
      // The target is larger and the copy lands one column to the right, so in a 1-bit target the
      // pixels do not sit at the same bit positions as in the source.
      CSectionDC source(from, kColorCount, 2), target(to, kColorCount + 2, 3);
      for (int i = 0; i < kColorCount; ++i)
        SetPixel(source.DC(), i, 1, kColors[i]);
      ASSERT_TRUE(BitBlt(target.DC(), 1, 0, kColorCount, 2, source.DC(), 0, 0, kSrcCopy));
      for (int i = 0; i < kColorCount; ++i) {
        // Storing a colour and copying it are checked apart: the copy is expected to convert what
        // the source really holds. Green 200 in a 16-bit source is stored as 206 and reaches an
        // 8-bit target as grey 207 / 3 = 69.
        const COLORREF stored = GetPixel(source.DC(), i, 1);
        EXPECT_EQ(stored, Representable(from, kColors[i]));
        EXPECT_EQ(GetPixel(target.DC(), i + 1, 1), Representable(to, stored))
            << from << " to " << to << ", colour " << i;
      }
    }
}

TEST(Blit, CopiesIntoThirtyTwoBitsKeepTheSourceAlphaOrWriteOpaque) {
  CSectionDC source32(32, 2, 1), source24(24, 2, 1), target(32, 2, 2);
  source32.SetPixel32(0, 0, 0x80402010);
  source32.SetPixel32(1, 0, 0x00000000);
  SetPixel(source24.DC(), 0, 0, RGB(1, 2, 3));
  // Each source gets its own target row: row 0 shows the alpha carried over, row 1 the alpha
  // filled in for a source that has none.
  BitBlt(target.DC(), 0, 0, 2, 1, source32.DC(), 0, 0, kSrcCopy);
  BitBlt(target.DC(), 0, 1, 2, 1, source24.DC(), 0, 0, kSrcCopy);
  EXPECT_EQ(target.Pixel32(0, 0), 0x80402010u);
  EXPECT_EQ(target.Pixel32(1, 0), 0x00000000u);
  // RGB() keeps red in its lowest byte while Pixel32 has red above green and blue, hence 010203
  // for RGB(1, 2, 3).
  EXPECT_EQ(target.Pixel32(0, 1), 0xFF010203u);
  EXPECT_EQ(target.Pixel32(1, 1), 0xFF000000u);
}

TEST(Blit, ToOneBitTiesGoToTheBrighterColour) {
  // (127, 127, 127) lies exactly half-way between black and (254, 254, 254).
  CSectionDC source(24, 2, 1);
  // The brighter entry is 254 because an odd 255 has no whole number half-way.
  CSectionDC target(1, 2, 1, {{0, 0, 0, 0}, {254, 254, 254, 0}});
  SetPixel(source.DC(), 0, 0, RGB(127, 127, 127));
  // One step darker in a single channel settles it: the squared distance is 48134 to black and
  // 48642 to the bright entry.
  SetPixel(source.DC(), 1, 0, RGB(126, 127, 127));
  BitBlt(target.DC(), 0, 0, 2, 1, source.DC(), 0, 0, kSrcCopy);
  EXPECT_EQ(GetPixel(target.DC(), 0, 0), RGB(254, 254, 254));
  EXPECT_EQ(GetPixel(target.DC(), 1, 0), RGB(0, 0, 0));
  // Bits are stored most significant first: pixel 0 is the top bit.
  EXPECT_EQ(static_cast<const std::uint8_t*>(target.Bits())[0], 0x80);
}

TEST(Blit, PalettesPickTheNearestColourAndCanChange) {
  CSectionDC source(24, 4, 1);
  // Entries are written blue, green, red, so {0, 0, 255, 0} is red.
  CSectionDC target(8, 4, 1, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}});
  SetPixel(source.DC(), 0, 0, RGB(200, 30, 30));  // near red (entry 0)
  SetPixel(source.DC(), 1, 0, RGB(30, 30, 200));  // near blue (entry 2)
  SetPixel(source.DC(), 2, 0, RGB(230, 240, 250)); // near white (entry 3)
  SetPixel(source.DC(), 3, 0, RGB(0, 0, 0));       // black is not there: entries 4 to 255 are black
  BitBlt(target.DC(), 0, 0, 4, 1, source.DC(), 0, 0, kSrcCopy);
  const auto* indexes = static_cast<const std::uint8_t*>(target.Bits());
  EXPECT_EQ(indexes[0], 0);
  EXPECT_EQ(indexes[1], 2);
  EXPECT_EQ(indexes[2], 3);
  // Many entries are an equally exact black; the lowest of them is chosen.
  EXPECT_EQ(indexes[3], 4);

  SRGBQuad colors[4];
  EXPECT_EQ(GetDIBColorTable(target.DC(), 0, 4, colors), 4u);
  EXPECT_EQ(colors[1].green, 255);
  // A request past the end is cut short: from entry 254 of 256 only two are left.
  EXPECT_EQ(GetDIBColorTable(target.DC(), 254, 4, colors), 2u);
  const SRGBQuad yellow{0, 255, 255, 0};
  // No pixel is written here. Pixel 0 still holds index 0, and it turns yellow because that entry
  // now means yellow.
  EXPECT_EQ(SetDIBColorTable(target.DC(), 0, 1, &yellow), 1u);
  EXPECT_EQ(GetPixel(target.DC(), 0, 0), RGB(255, 255, 0));
  // The palette also serves a copy out of the bitmap.
  CSectionDC out(24, 4, 1);
  BitBlt(out.DC(), 0, 0, 4, 1, target.DC(), 0, 0, kSrcCopy);
  EXPECT_EQ(GetPixel(out.DC(), 0, 0), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(out.DC(), 1, 0), RGB(0, 0, 255));
  // Direct-colour bitmaps have no palette.
  EXPECT_EQ(GetDIBColorTable(source.DC(), 0, 4, colors), 0u);
}

TEST(Blit, CopiesTakeOnlyWhatTheSourceHasAndRespectTheClip) {
  CSectionDC source(32, 4, 4), target(32, 8, 8);
  source.Fill32(0xFFFF0000);
  target.Fill32(0xFF0000FF);
  // The clip ends at column 6, short of the target's own edge at 8, so columns 6 and 7 can only
  // keep their colour because of it.
  IntersectClipRect(target.DC(), 0, 0, 6, 8);
  // The source's four rows land on target rows 2 to 5. The missing parts of the source are skipped
  // and do not make the call fail.
  BitBlt(target.DC(), 2, 2, 8, 8, source.DC(), -2, 0, kSrcCopy);
  // Source columns -2 and -1 do not exist: target columns 2 and 3 keep their
  // colour; 4 and 5 take the source's; 6 and 7 are clipped.
  EXPECT_EQ(target.Pixel32(3, 3), 0xFF0000FFu);
  EXPECT_EQ(target.Pixel32(4, 3), 0xFFFF0000u);
  EXPECT_EQ(target.Pixel32(5, 5), 0xFFFF0000u);
  EXPECT_EQ(target.Pixel32(6, 3), 0xFF0000FFu);
  EXPECT_EQ(target.Pixel32(4, 6), 0xFF0000FFu); // below the source's four rows
  EXPECT_FALSE(BitBlt(target.DC(), 0, 0, 1, 1, source.DC(), 0, 0, 0x00EE0086)); // only plain copies
}

TEST(Blit, OverlappingCopiesWithinOneBitmap) {
  CSectionDC section(32, 6, 6);
  // Each pixel gets a value of its own, y * 16 + x, so a wrong result shows which pixel it came
  // from.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      section.SetPixel32(x, y, 0xFF000000u | std::uint32_t(y * 16 + x));
  // Source and destination overlap, shifted down and right by one. A simple copy from the top left
  // would read pixels it has already replaced and smear the first one along the diagonal.
  BitBlt(section.DC(), 1, 1, 5, 5, section.DC(), 0, 0, kSrcCopy);
  for (int y = 1; y < 6; ++y)
    for (int x = 1; x < 6; ++x)
      EXPECT_EQ(section.Pixel32(x, y), 0xFF000000u | std::uint32_t((y - 1) * 16 + x - 1)) << x << "," << y;
}

TEST(Blit, LargeOverlappingCopies) {
  // Taller than the bands large blits are split into.
  CSectionDC section(8, 3, 400);
  // Values repeat only every 251 rows, so a band read from the wrong place shows up unless it is
  // off by exactly that much. Equal channels are kept exactly by the default grey palette.
  for (int y = 0; y < 400; ++y)
    SetPixel(section.DC(), 1, y, RGB(std::uint8_t(y % 251), std::uint8_t(y % 251), std::uint8_t(y % 251)));
  // One row down within the same bitmap: every band borders on rows that another band still has to
  // read or has already written.
  BitBlt(section.DC(), 1, 1, 1, 399, section.DC(), 1, 0, kSrcCopy);
  for (int y = 1; y < 400; ++y)
    EXPECT_EQ(GetRValue(GetPixel(section.DC(), 1, y)), (y - 1) % 251) << y;
  // And a tall stretch into another bitmap, band by band.
  CSectionDC tall(24, 2, 800);
  // The section now holds (y - 1) % 251 in row y, and each of its rows fills two here. Row 503
  // comes from row 251 and holds 250. The check starts at row 2, as rows 0 and 1 come from row 0,
  // which the shift left alone.
  StretchBlt(tall.DC(), 0, 0, 2, 800, section.DC(), 1, 0, 1, 400, kSrcCopy);
  for (int y = 2; y < 800; ++y)
    EXPECT_EQ(GetRValue(GetPixel(tall.DC(), 1, y)), (y / 2 - 1) % 251) << y;
}

TEST(Blit, OriginsMoveBothSides) {
  CSectionDC source(24, 4, 4), target(24, 8, 8);
  SetPixel(source.DC(), 2, 3, RGB(9, 8, 7));
  OffsetViewportOrgEx(source.DC(), 1, 1, nullptr);  // logical (1, 2) is pixel (2, 3)
  OffsetViewportOrgEx(target.DC(), 3, 2, nullptr);  // logical (0, 0) is pixel (3, 2)
  // The marked pixel is logical (1, 2) on both sides, although it is pixel (2, 3) in the source
  // and pixel (4, 4) in the target.
  BitBlt(target.DC(), 0, 0, 3, 3, source.DC(), 0, 0, kSrcCopy);
  EXPECT_EQ(GetPixel(target.DC(), 1, 2), RGB(9, 8, 7));
  // Undoing the offset makes logical and pixel coordinates equal again, which confirms the real
  // position.
  OffsetViewportOrgEx(target.DC(), -3, -2, nullptr);
  EXPECT_EQ(GetPixel(target.DC(), 4, 4), RGB(9, 8, 7));
}

TEST(Blit, PlainStretchingRepeatsPixels) {
  CSectionDC source(32, 2, 2), target(32, 6, 4);
  source.SetPixel32(0, 0, 0xFFFF0000);
  source.SetPixel32(1, 0, 0xFF00FF00);
  source.SetPixel32(0, 1, 0xFF0000FF);
  source.SetPixel32(1, 1, 0xFFFFFFFF);
  // The stretch below runs in this default mode, so it also shows that smoothing has to be asked
  // for.
  EXPECT_EQ(GetStretchBltMode(target.DC()), kBlackOnWhite);
  // Each source pixel becomes a block of 2 x 2. Columns 0 and 5 lie outside the destination
  // rectangle and stay zero.
  ASSERT_TRUE(StretchBlt(target.DC(), 1, 0, 4, 4, source.DC(), 0, 0, 2, 2, kSrcCopy));
  const TLegend legend{{'.', 0}, {'R', 0xFFFF0000}, {'G', 0xFF00FF00}, {'B', 0xFF0000FF}, {'W', 0xFFFFFFFF}};
  EXPECT_EQ(ToText(target.Capture(), legend), ".RRGG.\n"
                                               ".RRGG.\n"
                                               ".BBWW.\n"
                                               ".BBWW.\n");
  // Unlike BitBlt, a stretch is not cut down to what the source has: the rectangle from (1, 1) to
  // (3, 3) leaves the 2 x 2 source and the call fails.
  EXPECT_FALSE(StretchBlt(target.DC(), 0, 0, 4, 4, source.DC(), 1, 1, 2, 2, kSrcCopy)); // leaves the source
  // A negative width would mean a mirrored picture, which is refused.
  EXPECT_FALSE(StretchBlt(target.DC(), 0, 0, -4, 4, source.DC(), 0, 0, 2, 2, kSrcCopy));
}

TEST(Blit, SmoothStretchingBlends) {
  CSectionDC source(24, 2, 1), wide(24, 16, 1);
  SetPixel(source.DC(), 0, 0, RGB(0, 0, 0));
  SetPixel(source.DC(), 1, 0, RGB(255, 255, 255));
  SetStretchBltMode(wide.DC(), kHalftone);
  ASSERT_TRUE(StretchBlt(wide.DC(), 0, 0, 16, 1, source.DC(), 0, 0, 2, 1, kSrcCopy));
  // Starts below any grey so the first comparison passes; from there on the ramp must not fall.
  int previous = -1;
  for (int x = 0; x < 16; ++x) {
    const int grey = GetRValue(GetPixel(wide.DC(), x, 0));
    EXPECT_GE(grey, previous) << x;
    previous = grey;
  }
  EXPECT_LT(GetRValue(GetPixel(wide.DC(), 0, 0)), 16);
  EXPECT_GT(GetRValue(GetPixel(wide.DC(), 15, 0)), 239);
  // The bounds are wide so as not to fix one exact filter. A linear one gives pixel 8 a share of
  // 8.5 / 8 - 0.5 = 0.56 of white, about 143.
  EXPECT_GT(GetRValue(GetPixel(wide.DC(), 8, 0)), 60);
  EXPECT_LT(GetRValue(GetPixel(wide.DC(), 8, 0)), 200);

  // Shrinking averages: a checkerboard becomes grey.
  CSectionDC board(24, 8, 8), small(24, 2, 2);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      SetPixel(board.DC(), x, y, (x + y) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
  // The mode belongs to each destination, so setting it for the earlier target does not help here.
  SetStretchBltMode(small.DC(), kHalftone);
  StretchBlt(small.DC(), 0, 0, 2, 2, board.DC(), 0, 0, 8, 8, kSrcCopy);
  // Each target pixel covers 4 x 4 source pixels, eight white and eight black, for a mean of
  // 127.5. The tolerance leaves room for filters that weigh neighbours differently.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_NEAR(GetRValue(GetPixel(small.DC(), x, y)), 128, 12);
  SaveToLook("blit_stretch_smooth", wide.Capture());
}

TEST(Blit, ConstantAlphaBlend) {
  CSectionDC source(24, 2, 2), target(32, 2, 2);
  const SRect all{0, 0, 2, 2};
  FillRect(source.DC(), &all, static_cast<HBRUSH>(GetStockObject(kWhiteBrush)));
  SetPixel(source.DC(), 0, 0, RGB(255, 0, 0));
  target.Fill32(0xFF0000FF);
  target.SetPixel32(1, 1, 0x00000000); // transparent
  ASSERT_TRUE(AlphaBlend(target.DC(), 0, 0, 2, 2, source.DC(), 0, 0, 2, 2, {kAcSrcOver, 0, 128, 0}));
  // Red is 255 * 128 / 255 = 128 (80 in hex), and 127 / 255 of the old blue remains, 127 (7F). The
  // 24-bit source counts as opaque, so the alpha stays at FF.
  EXPECT_EQ(target.Pixel32(0, 0), 0xFF80007Fu);
  // White over blue: red and green reach 128, while blue gets 128 + 127 = 255.
  EXPECT_EQ(target.Pixel32(1, 0), 0xFF8080FFu);
  EXPECT_EQ(target.Pixel32(1, 1), 0x80808080u); // the alpha is blended too
  // Opacity 0 changes nothing; 255 of an opaque source copies it.
  AlphaBlend(target.DC(), 0, 0, 2, 2, source.DC(), 0, 0, 2, 2, {kAcSrcOver, 0, 0, 0});
  EXPECT_EQ(target.Pixel32(0, 0), 0xFF80007Fu);
  AlphaBlend(target.DC(), 0, 0, 2, 2, source.DC(), 0, 0, 2, 2, {kAcSrcOver, 0, 255, 0});
  EXPECT_EQ(target.Pixel32(0, 0), 0xFFFF0000u);
  // A source rectangle outside the source fails.
  EXPECT_FALSE(AlphaBlend(target.DC(), 0, 0, 2, 2, source.DC(), 1, 0, 2, 2, {kAcSrcOver, 0, 255, 0}));
}

TEST(Blit, PerPixelAlphaBlend) {
  CSectionDC source(32, 3, 1), target(24, 3, 1), target32(32, 3, 1);
  // With premultiplied colours the source is added as it is, and the target keeps (255 - alpha) /
  // 255 of its own: 128 red plus 127 blue.
  source.SetPixel32(0, 0, 0x80800000); // red at half alpha, premultiplied
  source.SetPixel32(1, 0, 0x00000000); // transparent black
  source.SetPixel32(2, 0, 0xFF00FF00); // opaque green
  const SRect all{0, 0, 3, 1};
  const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(target.DC(), &all, blue);
  FillRect(target32.DC(), &all, blue);
  DeleteObject(blue);
  // The same blend goes into a target with alpha and one without; the colours have to agree, and
  // the 32-bit target also has to stay opaque.
  for (const HDC dc : {target.DC(), target32.DC()})
    ASSERT_TRUE(AlphaBlend(dc, 0, 0, 3, 1, source.DC(), 0, 0, 3, 1, {kAcSrcOver, 0, 255, kAcSrcAlpha}));
  EXPECT_EQ(GetPixel(target.DC(), 0, 0), RGB(128, 0, 127));
  EXPECT_EQ(GetPixel(target.DC(), 1, 0), RGB(0, 0, 255)); // unchanged
  EXPECT_EQ(GetPixel(target.DC(), 2, 0), RGB(0, 255, 0));
  EXPECT_EQ(target32.Pixel32(0, 0), 0xFF80007Fu);
  EXPECT_EQ(target32.Pixel32(1, 0), 0xFF0000FFu);
  // Constant and per-pixel alpha together: half of the half.
  FillRect(target.DC(), &all, static_cast<HBRUSH>(GetStockObject(kBlackBrush)));
  // The constant scales colour and alpha alike: 128 * 128 / 255 = 64. Over black nothing else is
  // added.
  AlphaBlend(target.DC(), 0, 0, 1, 1, source.DC(), 0, 0, 1, 1, {kAcSrcOver, 0, 128, kAcSrcAlpha});
  EXPECT_EQ(GetPixel(target.DC(), 0, 0), RGB(64, 0, 0));
}

TEST(Blit, BlendsIntoIndexedBitmapsAndStretch) {
  CSectionDC source(32, 1, 1), grey(8, 4, 4);
  source.SetPixel32(0, 0, 0xFFFFFFFF);
  const SRect all{0, 0, 4, 4};
  FillRect(grey.DC(), &all, static_cast<HBRUSH>(GetStockObject(kBlackBrush)));
  // Tests three steps in one: the single pixel is stretched to 2 x 2, blended at half opacity and
  // turned back into palette indexes. White over black gives 128, which the grey palette has
  // exactly.
  ASSERT_TRUE(AlphaBlend(grey.DC(), 1, 1, 2, 2, source.DC(), 0, 0, 1, 1, {kAcSrcOver, 0, 128, kAcSrcAlpha}));
  EXPECT_EQ(GetPixel(grey.DC(), 1, 1), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(grey.DC(), 2, 2), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(grey.DC(), 0, 0), RGB(0, 0, 0));
  // Column 3 is the first one right of the blended square, so this catches a rectangle drawn too
  // wide.
  EXPECT_EQ(GetPixel(grey.DC(), 3, 2), RGB(0, 0, 0));
}

TEST(Blit, CompatibleBitmapsHoldNoAlpha) {
  CSectionDC target(32, 2, 1);
  const HDC screen = GetDC(nullptr);
  const HBITMAP compatible = CreateCompatibleBitmap(screen, 2, 1);
  SBitmap description;
  ASSERT_TRUE(GetObject(compatible, description));
  EXPECT_EQ(description.bitsPixel, 32);
  // With no pixel memory to show, this null pointer tells such a bitmap from a 32-bit section,
  // although both report the same depth.
  EXPECT_EQ(description.bits, nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  const HGDIOBJ previous = SelectObject(dc, compatible);
  SetPixel(dc, 1, 0, RGB(1, 2, 3));
  BitBlt(target.DC(), 0, 0, 2, 1, dc, 0, 0, kSrcCopy);
  // This pixel was not drawn on, yet it arrives opaque.
  EXPECT_EQ(target.Pixel32(0, 0), 0xFF000000u); // black
  EXPECT_EQ(target.Pixel32(1, 0), 0xFF010203u);
  // A blend with per-pixel alpha of it is a plain copy.
  target.Fill32(0);
  // The target was zeroed first, so its alpha of FF can only come from treating the source as
  // opaque.
  AlphaBlend(target.DC(), 0, 0, 2, 1, dc, 0, 0, 2, 1, {kAcSrcOver, 0, 255, kAcSrcAlpha});
  EXPECT_EQ(target.Pixel32(1, 0), 0xFF010203u);
  // The bitmap is deselected before the device context and then the bitmap itself are deleted.
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(compatible);
  ReleaseDC(nullptr, screen);
}

} // namespace
