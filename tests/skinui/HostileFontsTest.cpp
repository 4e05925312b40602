// Hostile skins of fonts and text, made at test time (the fonts by
// MakeTinyFont): 6,000 fonts of one character each and labels of all their
// characters, a collection of 4,000 faces, 2,000 labels each naming a family
// of its own with Han, a face of 65,535 glyphs at 4,500 sizes, 5,000 glyphs of
// 3,000 triangles each, every code point once in one label. Each is drawn by
// orrin-skin as the plug-in's editor draws it and ends with its picture,
// within the bounds of a hostile file: in plain builds in a child limited to
// 1 GB of address space and a 1 MB stack (their time is measured in
// bench/fonts_bench.cpp); smaller in the sanitizers' builds. Beside them their legitimate neighbour: a skin
// of 300 labels in a dozen families, drawn as it was before the bounds.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TinyFont.h"
#include "pictures/Pictures.h"
#include "support/BoundedRun.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

constexpr std::uint32_t kBackground = 0x203040;

// The sizes of the cases: in the sanitizers' builds, which look for wrong
// memory use and run ten times slower, smaller ones past the same bounds.
constexpr int Sized(int plain, int sanitized) { return OrrinTest::kBoundsApply ? plain : sanitized; }

// Runs orrin-skin render in a folder as a host with little to spare would
// (as HostileResourcesTest does), and loads what it drew.
struct SRendered {
  OrrinTest::SRunResult run;
  OrrinTest::SPicture picture;
};

SRendered Render(const OrrinTest::CTempDir& folder, const std::string& skin, const char* size = "2000x400") {
  const OrrinTest::SRunBounds bounds = OrrinTest::HostileFileBounds(folder.Path());
  SRendered rendered;
  const std::string png = folder.File("out.png");
  rendered.run = OrrinTest::RunBounded(ORRIN_SKIN_TOOL,
                                       {"render", "--plugin", "--size", size, "--out", png, skin}, bounds);
  rendered.run.out += rendered.run.err;
  OrrinTest::LoadPng(png, rendered.picture);
  return rendered;
}

int CountOther(const OrrinTest::SPicture& picture, std::uint32_t rgb) {
  int count = 0;
  for (const std::uint32_t pixel : picture.pixels)
    count += (pixel & 0xFFFFFF) != rgb;
  return count;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Entity(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "&#x%X;", unsigned(c));
  return text;
}

// A skin of a size, its elements given, white text on its background.
void WriteSkin(const std::string& path, const std::string& elements, const char* layout = "column") {
  std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SKIN width=\"2000\" height=\"400\" "
                         "background_color=\"#203040\" text_color=\"#ffffff\" layout_type=\""
                      << layout << "\">\n"
                      << elements << "</SKIN>\n";
}

// A font of one character of the private use area: a square.
std::vector<std::uint8_t> OneCharacterFont(const std::string& family, int index) {
  return OrrinTest::MakeTinyFont(
      family, {{char32_t(0xE000 + index), {{{100, 0}, {100, 600}, {500, 600}, {500, 0}}}}});
}

std::string Characters(int count, bool spaced = false) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += Entity(char32_t(0xE000 + i)) + (spaced ? " " : "");
  return text;
}

// A skin loading a font file, of a label of characters from U+E000 on, each
// followed by a space, wrapped in the window; drawn and kept to look at.
SRendered RenderWrapped(const OrrinTest::CTempDir& folder, const std::string& file, const char* face,
                        int count, const char* look) {
  WriteSkin(folder.File("skin.xml"),
            "  <LOAD_FONT file=\"" + file + "\"/>\n  <TEXT value=\"" + Characters(count, true) +
                "\" font_face=\"" + face +
                "\" font_size=\"20\" width=\"2000\" height=\"400\" multiline=\"true\" "
                "word_break=\"true\"/>\n");
  SRendered rendered = Render(folder, "skin.xml");
  OrrinTest::SaveToLook(look, rendered.picture);
  return rendered;
}

// Rows of labels, each made of its number.
std::string Rows(int rows, int perRow, const std::function<std::string(int)>& label) {
  std::string elements;
  for (int row = 0; row < rows; ++row) {
    elements += "  <ROW>\n";
    for (int i = 0; i < perRow; ++i)
      elements += "    " + label(row * perRow + i) + "\n";
    elements += "  </ROW>\n";
  }
  return elements;
}

void ExpectDrawn(const SRendered& rendered, int pixels) {
  EXPECT_FALSE(rendered.run.timedOut);
  EXPECT_EQ(rendered.run.exitCode, 0) << rendered.run.out;
  EXPECT_GE(CountOther(rendered.picture, kBackground), pixels);
}

} // namespace

// 6,000 fonts of a character each, loaded by the skin, and ten labels of all
// their characters in a font that has none of them: each character is drawn
// in its own font (the fallback list is asked by the character's page, not
// walked whole for each character).
TEST(HostileFonts, SixThousandFontsOfOneCharacterInTenLabels) {
  const OrrinTest::CTempDir folder;
  constexpr int kFonts = Sized(6000, 1500);
  std::string elements;
  for (int i = 0; i < kFonts; ++i) {
    const std::string file = "font" + std::to_string(i) + ".ttf";
    WriteBytes(folder.File(file), OneCharacterFont("Orrin One " + std::to_string(i), i));
    elements += "  <LOAD_FONT file=\"" + file + "\"/>\n";
  }
  for (int label = 0; label < Sized(10, 2); ++label)
    elements += "  <TEXT value=\"" + Characters(kFonts) +
                "\" font_face=\"DejaVu Sans\" font_size=\"20\" "
                "width=\"2000\" height=\"40\"/>\n";
  WriteSkin(folder.File("skin.xml"), elements);
  const SRendered rendered = Render(folder, "skin.xml");
  OrrinTest::SaveToLook("hostile_fonts_one_character_fonts", rendered.picture);
  // Lines of squares of about 7 x 9 pixels across the window.
  ExpectDrawn(rendered, Sized(10, 2) * 150 * 50);
}

// A collection of 4,000 faces of a character each: the file is mapped once,
// its first 1,024 faces installed, and a label of their characters drawn.
TEST(HostileFonts, ACollectionOf4000FacesOfOneCharacter) {
  const OrrinTest::CTempDir folder;
  constexpr int kFaces = Sized(4000, 1100);
  std::vector<std::vector<std::uint8_t>> fonts;
  for (int i = 0; i < kFaces; ++i)
    fonts.push_back(OneCharacterFont("Orrin Face " + std::to_string(i), i));
  WriteBytes(folder.File("faces.ttc"), OrrinTest::MakeTinyCollection(fonts));
  ExpectDrawn(RenderWrapped(folder, "faces.ttc", "DejaVu Sans", kFaces, "hostile_fonts_collection"),
              1024 * 40);
}

// 2,000 labels each naming a family no font has, with a Han character: they
// share the font they fall back to, and the advances it keeps.
TEST(HostileFonts, TwoThousandLabelsEachOfAFamilyOfItsOwnWithHan) {
  const OrrinTest::CTempDir folder;
  WriteSkin(folder.File("skin.xml"), Rows(Sized(20, 5), 100, [](int label) {
              return "<TEXT value=\"&#x4E2D;\" font_face=\"Orrin Family " + std::to_string(label) +
                     "\" font_size=\"16\" width=\"20\" height=\"20\"/>";
            }));
  const SRendered rendered = Render(folder, "skin.xml");
  OrrinTest::SaveToLook("hostile_fonts_families", rendered.picture);
  ExpectDrawn(rendered, Sized(20, 5) * 100 * 20);
}

// A face of 65,535 glyphs with Hebrew, in 4,500 labels of as many sizes: no
// table of every glyph is kept for each size.
TEST(HostileFonts, AFaceOf65535GlyphsAt4500Sizes) {
  const OrrinTest::CTempDir folder;
  std::vector<OrrinTest::STinyGlyph> glyphs(65534);
  for (int i = 0; i < 27; ++i)
    glyphs[std::size_t(i) * 2400] = {char32_t(0x5D0 + i), {{{100, 0}, {100, 600}, {500, 600}, {500, 0}}}};
  WriteBytes(folder.File("big.ttf"), OrrinTest::MakeTinyFont("Orrin Big", glyphs));
  WriteSkin(folder.File("skin.xml"),
            "  <LOAD_FONT file=\"big.ttf\"/>\n" + Rows(Sized(15, 4), 300, [](int label) {
              return "<TEXT value=\"&#x5E9;&#x5DC;&#x5D5;&#x5DD;\" font_face=\"Orrin Big\" "
                     "font_size=\"" +
                     std::to_string(8 + label % 100) + "\" font_width=\"" + std::to_string(label / 100) +
                     "\" width=\"6\" height=\"26\"/>";
            }));
  const SRendered rendered = Render(folder, "skin.xml");
  OrrinTest::SaveToLook("hostile_fonts_sizes", rendered.picture);
  ExpectDrawn(rendered, Sized(15, 4) * 300 * 4);
}

// 5,000 glyphs of 3,000 triangles each (9,000 points) at 20 pixels, in a
// wrapped label: a call loads at most its bound of outline points, so the
// label ends drawn in part (the glyphs within the bound).
TEST(HostileFonts, FiveThousandGlyphsOf3000TrianglesEach) {
  const OrrinTest::CTempDir folder;
  std::vector<OrrinTest::STinyGlyph> glyphs{OrrinTest::MakeTinyTriangles(3000)};
  for (int i = 0; i < Sized(5000, 1200); ++i) {
    OrrinTest::STinyGlyph copy{char32_t(0xE000 + i), {}, 600};
    copy.copyOf = 0;
    glyphs.push_back(copy);
  }
  WriteBytes(folder.File("triangles.ttf"), OrrinTest::MakeTinyFont("Orrin Triangles", glyphs));
  // At least the glyphs a call loads within its bound (about 930), filled
  // more than half.
  ExpectDrawn(
      RenderWrapped(folder, "triangles.ttf", "Orrin Triangles", Sized(5000, 1200), "hostile_fonts_triangles"),
      900 * 60);
}

// Every code point once in one label: drawn in the fonts that have them
// (boxes for the others), as far as the window shows.
TEST(HostileFonts, EveryCodePointOnceInOneLabel) {
  const OrrinTest::CTempDir folder;
  std::string value;
  value.reserve(12 << 20);
  for (char32_t c = 0x20; c < char32_t(Sized(0x110000, 0x30000)); ++c) {
    // What an XML document may hold (not surrogates, not U+FFFE and U+FFFF),
    // markup characters as entities.
    if ((c >= 0xD800 && c < 0xE000) || c == 0xFFFE || c == 0xFFFF)
      continue;
    value += Entity(c);
  }
  WriteSkin(folder.File("skin.xml"),
            "  <TEXT value=\"" + value +
                "\" font_face=\"DejaVu Sans\" font_size=\"20\" width=\"2000\" height=\"40\"/>\n");
  const SRendered rendered = Render(folder, "skin.xml");
  OrrinTest::SaveToLook("hostile_fonts_every_code_point", rendered.picture);
  ExpectDrawn(rendered, 2000);
}

// The legitimate neighbour: 300 labels in a dozen families and seven scripts
// draw as they did before the fonts' costs were bounded (the golden was drawn
// then, with the suite's fonts).
TEST(HostileFonts, ADozenFamiliesDrawAsBefore) {
  const OrrinTest::CTempDir folder;
  OrrinTest::SRunBounds bounds;
  bounds.seconds = 120.0;
  bounds.folder = folder.Path();
  const std::string png = folder.File("out.png");
  const OrrinTest::SRunResult run =
      OrrinTest::RunBounded(ORRIN_SKIN_TOOL,
                            {"render", "--plugin", "--size", "1200x800", "--out", png,
                             OrrinTest::GetTestDataFolder() + "/skins/fonts/dozen-families.xml"},
                            bounds);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  OrrinTest::SPicture picture;
  ASSERT_TRUE(OrrinTest::LoadPng(png, picture));
  OrrinTest::SaveToLook("fonts_dozen_families", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/fonts-dozen-families", picture, 0, 0), "");
}
