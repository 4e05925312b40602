// Every font file passes one door before FreeType or fontconfig decode it:
// a file whose drawing may cost more than any real font's (a colour picture
// of millions of pixels, hundreds of strikes) is refused, whether a skin
// adds it or it is found where fonts are looked for, and its text is drawn
// in other fonts; a font of the same kind within the bounds draws as before.
// A face whose Graphite tables graphite2 refuses is shaped by its OpenType
// tables, and lets go of its file when it goes.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "TempDir.h"
#include "TinyFont.h"
#include "graphics/PngFiles.h"
#include "platform/graphics/detail/FontAdmission.h"
#include "platform/graphics/detail/TextLayout.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;
using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& bytes, unsigned value) {
  bytes.push_back(std::uint8_t(value >> 8));
  bytes.push_back(std::uint8_t(value));
}
void Put32(Bytes& bytes, std::uint32_t value) {
  Put16(bytes, value >> 16);
  Put16(bytes, value & 0xFFFF);
}

std::string WriteFontFile(const CTempDir& temp, const std::string& name, const Bytes& bytes) {
  const std::string path = temp.File(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// A square glyph of a character (an emoji, drawn in colour when a picture
// of it is given).
Bytes SquareGlyphFont(const std::string& family, char32_t character) {
  return MakeTinyFont(family, {{character, {{{100, 0}, {100, 700}, {500, 700}, {500, 0}}}}});
}

// A PNG of a red square whose IHDR says width x height (its pixels those of
// a picture of 4 x 4: the door reads the header alone).
Bytes SaysPng(int width, int height) {
  const Bytes small = WriteRgbaPng(4, 4, std::vector<std::uint32_t>(16, 0xFFFF0000u));
  std::vector<SChunk> chunks = Chunks(small);
  SChunk* header = FindChunk(chunks, "IHDR");
  for (int k = 0; k < 4; ++k) {
    header->data[std::size_t(k)] = std::uint8_t(std::uint32_t(width) >> (24 - 8 * k));
    header->data[std::size_t(4 + k)] = std::uint8_t(std::uint32_t(height) >> (24 - 8 * k));
  }
  return Assemble(chunks);
}

// A colour bitmap font (sbix, no outlines) of one character: its picture in
// each of `strikes` strikes.
Bytes SbixFont(const std::string& family, char32_t character, const Bytes& png, unsigned strikes = 1) {
  Bytes sbix;
  Put16(sbix, 1);
  Put16(sbix, 1);
  Put32(sbix, strikes);
  // Glyph 0 (.notdef) has no picture, glyph 1 the character's.
  const std::uint32_t strikeBytes = 4 + 3 * 4 + 8 + std::uint32_t(png.size());
  for (unsigned s = 0; s < strikes; ++s)
    Put32(sbix, 8 + 4 * strikes + s * strikeBytes);
  for (unsigned s = 0; s < strikes; ++s) {
    Put16(sbix, 20 + s);
    Put16(sbix, 72);
    Put32(sbix, 16);
    Put32(sbix, 16);
    Put32(sbix, 16 + 8 + std::uint32_t(png.size()));
    Put32(sbix, 0);
    sbix.insert(sbix.end(), {'p', 'n', 'g', ' '});
    sbix.insert(sbix.end(), png.begin(), png.end());
  }
  return ReplaceTinyTables(SquareGlyphFont(family, character), {{"sbix", sbix}, {"glyf", {}}, {"loca", {}}});
}

// A colour bitmap font (CBLC and CBDT) of `strikes` strikes of no glyphs.
Bytes StrikesFont(const std::string& family, unsigned strikes) {
  Bytes cblc;
  Put32(cblc, 0x00030000);
  Put32(cblc, strikes);
  for (unsigned s = 0; s < strikes; ++s) {
    Put32(cblc, 0);
    Put32(cblc, 0);
    Put32(cblc, 0);
    Put32(cblc, 0);
    for (int line = 0; line < 2; ++line) {
      cblc.insert(cblc.end(), {16, 0xFC, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    Put16(cblc, 1);
    Put16(cblc, 1);
    cblc.push_back(std::uint8_t(8 + s % 200));
    cblc.push_back(std::uint8_t(8 + s % 200));
    cblc.push_back(32);
    cblc.push_back(1);
  }
  Bytes cbdt;
  Put32(cbdt, 0x00030000);
  return ReplaceTinyTables(SquareGlyphFont(family, 0x2615),
                           {{"CBLC", cblc}, {"CBDT", cbdt}, {"glyf", {}}, {"loca", {}}});
}

std::string RefusalOf(const std::string& path) {
  char why[256] = {};
  GetFontResourceRefusal(path.c_str(), why, int(sizeof why));
  return why;
}

// A private font file added and refused, or not, by the door: a table of
// the kinds of font whose drawing costs, each at its bound and past it.
TEST(FontAdmission, RefusesFilesWhoseDrawingCostsMoreThanAnyRealFont) {
  struct SCase {
    const char* what;
    Bytes font;
    bool admitted;
    const char* why;
  };
  const SCase cases[] = {
      {"an sbix picture of 64 x 64", SbixFont("Orrin Sbix", 0x2615, SaysPng(64, 64)), true, ""},
      {"an sbix picture at the bound", SbixFont("Orrin Sbix", 0x2615, SaysPng(512, 512)), true, ""},
      {"an sbix picture past the bound", SbixFont("Orrin Sbix", 0x2615, SaysPng(513, 512)), false,
       "a picture of its sbix table is 513 x 512 pixels"},
      {"an sbix picture of 16,384 x 16,384", SbixFont("Orrin Sbix", 0x2615, SaysPng(16384, 16384)), false,
       "16384 x 16384 pixels"},
      {"sbix strikes past the bound", SbixFont("Orrin Sbix", 0x2615, SaysPng(16, 16), kMaxStrikes + 1), false,
       "its sbix table has 257 strikes"},
      {"CBLC strikes at the bound", StrikesFont("Orrin Strikes", kMaxStrikes), true, ""},
      {"CBLC strikes past the bound", StrikesFont("Orrin Strikes", kMaxStrikes + 1), false,
       "its CBLC table has 257 strikes"},
      {"a collection of a face within the bounds and one past them",
       MakeTinyCollection({SquareGlyphFont("Orrin Plain", 'a'), SbixFont("Orrin Sbix", 0x2615, SaysPng(4096, 4096))}),
       false, "4096 x 4096 pixels"},
  };
  const CTempDir temp;
  int index = 0;
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string path = WriteFontFile(temp, "font" + std::to_string(index++) + ".ttf", test.font);
    const int added = AddFontResourceEx(path.c_str(), kFrPrivate, nullptr);
    EXPECT_EQ(added > 0, test.admitted);
    EXPECT_NE(RefusalOf(path).find(test.why), std::string::npos) << RefusalOf(path);
    EXPECT_EQ(RefusalOf(path).empty(), test.admitted);
    if (added > 0)
      RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
  }
}

// What a label in a family (DejaVu Sans unless given) draws, 40 pixels
// high, on black.
SPicture DrawDejaVuLabel(const std::string& text, const char* family = "DejaVu Sans") {
  SLogFont description;
  description.height = -40;
  std::strcpy(description.faceName, family);
  const HFONT font = CreateFontIndirect(&description);
  CSectionDC target(32, 400, 60);
  target.Fill32(0xFF000000);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  SetTextColor(target.DC(), RGB(255, 255, 255));
  TextOut(target.DC(), 2, 4, text.c_str(), int(text.size()));
  SPicture picture = target.Capture();
  SelectObject(target.DC(), previous);
  DeleteObject(font);
  return picture;
}

bool ShowsRed(const SPicture& picture) {
  for (const std::uint32_t pixel : picture.pixels)
    if ((pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) < 60 && (pixel & 0xFF) < 60)
      return true;
  return false;
}

// A file that fonts are looked for in but that no one added (as a user's
// own folder's: fontconfig found it) passes the same door when it is opened:
// here a file added within the bounds, then written over with one past them.
// Its text falls back to the fonts after it, as when it is not there.
TEST(FontAdmission, AFileFoundPastTheBoundsIsNotUsed) {
  const CTempDir temp;
  const std::string label = "Preset \xE2\x98\x95 drums";
  const SPicture without = DrawDejaVuLabel(label);
  // A real picture of 64 x 64, red: drawn in its colours.
  const Bytes picture = WriteRgbaPng(64, 64, std::vector<std::uint32_t>(64 * 64, 0xFFFF0000u));
  const std::string path = WriteFontFile(temp, "emoji.ttf", SbixFont("Orrin Emoji", 0x2615, picture));
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  EXPECT_TRUE(ShowsRed(DrawDejaVuLabel(label, "Orrin Emoji")));
  // Written over in place (its identity kept), with a picture said to be of
  // 16,384 x 16,384 pixels; the fonts that held it gone.
  WriteFontFile(temp, "emoji.ttf", SbixFont("Orrin Emoji", 0x2615, SaysPng(16384, 16384)));
  Detail::ForgetKeptLines();
  const SPicture after = DrawDejaVuLabel(label, "Orrin Emoji");
  EXPECT_FALSE(ShowsRed(after));
  EXPECT_EQ(after.pixels, without.pixels);
  EXPECT_NE(RefusalOf(path).find("16384 x 16384"), std::string::npos);
  RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
}

// A face with a Graphite table graphite2 refuses (it cannot make a face of
// it) is shaped as a face without it, and its file (mapped: large) is let go
// of when its fonts and the file go, as any other's.
TEST(FontAdmission, AGraphiteFaceThatGraphite2RefusesLetsGoOfItsFile) {
  const CTempDir temp;
  Bytes silf(16, 0);
  silf[1] = 5;
  const Bytes font = ReplaceTinyTables(SquareGlyphFont("Orrin Graphite", 'a'),
                                       {{"Silf", silf}, {"zpad", Bytes(320 << 10, 0)}});
  const std::string path = WriteFontFile(temp, "graphite.ttf", font);
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  // Letters with combining marks (shaped), and Arabic.
  DrawDejaVuLabel("aa\xCC\x81a \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 a", "Orrin Graphite");
  EXPECT_EQ(MappingsOf(path), 0) << "no font of it is left";
  EXPECT_TRUE(RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr));
  Detail::ForgetKeptLines();
  EXPECT_EQ(MappingsOf(path), 0);
}

} // namespace
