// What fonts cost is bounded, and what they draw is as before:
// - a font file is mapped once however many of its faces are open, and its
//   faces draw as the same fonts in files of their own; a collection installs
//   its first 1,024 faces;
// - labels of many families and sizes share the fonts they fall back to, and
//   the advances kept for shaping stay within their bound for all fonts
//   together, the widths as FreeType gives them;
// - a fallback list of thousands of fonts answers as a walk of it does;
// - a text call loads at most its bound of outline points: a label of
//   thousands of glyphs of thousands of points each stops drawing there,
//   while one within it draws as its parts drawn one call each.

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "TempDir.h"
#include "TinyFont.h"
#include "platform/TextCase.h"
#include "platform/graphics/detail/FontEngine.h"
#include "platform/graphics/detail/FontFallback.h"
#include "platform/graphics/detail/TextLayout.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

std::string WriteFile(const CTempDir& temp, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = temp.File(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text)
    AppendUtf8(out, c);
  return out;
}

// A font of one character of the private use area, a square of its own
// height (so that each face draws something of its own).
std::vector<std::uint8_t> OneCharacterFont(int index) {
  const int top = 100 + index % 600;
  return MakeTinyFont("Orrin Face " + std::to_string(index),
                      {{char32_t(0xE000 + index), {{{100, 0}, {100, top}, {500, top}, {500, 0}}}}});
}

// Text drawn white on black in DejaVu Sans (whose fallback list holds the
// private fonts), wrapped in a rectangle of the picture.
SPicture DrawWrapped(const std::string& text, int height, int width, int pictureHeight) {
  SLogFont description;
  description.height = height;
  std::strcpy(description.faceName, "DejaVu Sans");
  const HFONT font = CreateFontIndirect(&description);
  CSectionDC target(32, width, pictureHeight);
  target.Fill32(0xFF000000);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  SetTextColor(target.DC(), RGB(255, 255, 255));
  SRect rect{0, 0, width, pictureHeight};
  DrawText(target.DC(), text.c_str(), int(text.size()), &rect, kDtWordBreak);
  SPicture picture = target.Capture();
  SelectObject(target.DC(), previous);
  DeleteObject(font);
  return picture;
}

std::string Spaced(int first, int count) {
  std::u32string text;
  for (int i = 0; i < count; ++i) {
    text += char32_t(first + i);
    text += U' ';
  }
  return Utf8(text);
}

} // namespace

// 64 faces of one collection of 400 KB drawn in one label: the file is
// mapped once (it was mapped for every face open), and the label is what the
// same 64 fonts in files of their own draw. (Files of up to 256 KiB are read.)
TEST(FontBounds, ACollectionIsMappedOnceAndItsFacesDrawAsFilesOfTheirOwn) {
  const CTempDir temp;
  constexpr int kFaces = 64;
  std::vector<std::vector<std::uint8_t>> fonts;
  for (int i = 0; i < kFaces; ++i) {
    // A glyph of 1,500 points besides, that the label does not show.
    STinyGlyph round{char32_t(0xF000 + i), {{}}};
    for (int k = 0; k < 1500; ++k)
      round.contours[0].emplace_back(300 + int(200 * std::cos(k * 0.0042)),
                                     300 + int(200 * std::sin(k * 0.0042)));
    const int top = 100 + i % 600;
    fonts.push_back(
        MakeTinyFont("Orrin Face " + std::to_string(i),
                     {{char32_t(0xE000 + i), {{{100, 0}, {100, top}, {500, top}, {500, 0}}}}, round}));
  }
  const std::string text = Spaced(0xE000, kFaces);
  SPicture separate;
  {
    std::vector<std::string> paths;
    for (int i = 0; i < kFaces; ++i) {
      paths.push_back(WriteFile(temp, "face" + std::to_string(i) + ".ttf", fonts[std::size_t(i)]));
      ASSERT_EQ(AddFontResourceEx(paths.back().c_str(), kFrPrivate, nullptr), 1);
    }
    separate = DrawWrapped(text, -20, 400, 300);
    for (const std::string& path : paths)
      RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
  }
  const std::string collection = WriteFile(temp, "faces.ttc", MakeTinyCollection(fonts));
  ASSERT_EQ(AddFontResourceEx(collection.c_str(), kFrPrivate, nullptr), kFaces);
  SLogFont description;
  description.height = -20;
  std::strcpy(description.faceName, "DejaVu Sans");
  const HFONT font = CreateFontIndirect(&description);
  CSectionDC target(32, 400, 300);
  target.Fill32(0xFF000000);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  SetTextColor(target.DC(), RGB(255, 255, 255));
  SRect rect{0, 0, 400, 300};
  DrawText(target.DC(), text.c_str(), int(text.size()), &rect, kDtWordBreak);
  // While the faces are open (the label's font keeps the fonts it fell back to).
  EXPECT_EQ(MappingsOf(collection), 1);
  EXPECT_TRUE(target.Capture().pixels == separate.pixels);
  SelectObject(target.DC(), previous);
  DeleteObject(font);
  RemoveFontResourceEx(collection.c_str(), kFrPrivate, nullptr);
}

// A collection of more faces than any font comes in installs its first 1,024
// (every face opened reads the offsets of all); one of ten installs all ten.
TEST(FontBounds, ACollectionInstallsItsFirst1024Faces) {
  const CTempDir temp;
  for (const int faces : {10, 1030}) {
    std::vector<std::vector<std::uint8_t>> fonts;
    for (int i = 0; i < faces; ++i)
      fonts.push_back(OneCharacterFont(i));
    const std::string path =
        WriteFile(temp, "faces" + std::to_string(faces) + ".ttc", MakeTinyCollection(fonts));
    EXPECT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), std::min(faces, 1024));
    RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
  }
}

// Fonts of 300 families no font has, at one size, fall back to one font for
// Han; fonts of 300 sizes keep a page of advances or two each, not a table
// of every glyph of the font they fall back to; the widths are FreeType's.
TEST(FontBounds, FontsOfManyFamiliesAndSizesShareWhatTheyFallBackTo) {
  const std::u32string han = U"\u4E2D\u6587";
  std::set<Detail::ILayoutFont*> fallbacks;
  std::vector<std::shared_ptr<Detail::CRealizedFont>> families;
  int width = -1;
  for (int family = 0; family < 300; ++family) {
    SLogFont description;
    description.height = -20;
    std::snprintf(description.faceName, kLfFaceSize, "Orrin Family %d", family);
    families.push_back(Detail::CRealizedFont::Create(description));
    const auto& font = families.back();
    ASSERT_NE(font, nullptr);
    Detail::SLineLayout layout;
    Detail::LayOutLine(han, *font, Detail::ETextDirection::kAuto, layout);
    ASSERT_EQ(layout.glyphs.size(), 2u);
    fallbacks.insert(layout.glyphs[0].font);
    if (width < 0)
      width = int(layout.width);
    EXPECT_EQ(layout.width, width);
  }
  EXPECT_EQ(fallbacks.size(), 1u);
  const std::size_t before = Detail::CShapingFont::GetKeptAdvancePages();
  std::vector<std::shared_ptr<Detail::CRealizedFont>> sizes;
  for (int size = 1; size <= 300; ++size) {
    SLogFont description;
    description.height = -size;
    std::strcpy(description.faceName, "DejaVu Sans");
    sizes.push_back(Detail::CRealizedFont::Create(description));
    Detail::SLineLayout layout;
    Detail::LayOutLine(han, *sizes.back(), Detail::ETextDirection::kAuto, layout);
    ASSERT_EQ(layout.glyphs.size(), 2u);
    // As FreeType measures the glyphs at that size.
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    std::int64_t expected = 0;
    for (const char32_t c : han) {
      FT_Load_Char(face, c, FT_LOAD_TARGET_LIGHT);
      expected += (face->glyph->advance.x + 32) >> 6;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_EQ(layout.width, expected) << size;
  }
  EXPECT_LE(Detail::CShapingFont::GetKeptAdvancePages(), before + 2 * sizes.size());
}

// With 400 more fonts installed (each of a family of its own and a character
// of the private use area), fonts of 300 families no font has sort one
// fallback list between them (each sorted one of its own, at a cost that grew
// with the fonts installed: 2,000 labels took 19 s with 2,000 more). Families
// that fontconfig resolves otherwise keep their own: for each of a table of
// families (unknown ones, installed ones as named and spelled in other case
// and blanks, generic names and aliases, weights and slants), the face
// matched and the fonts its characters fall back to are those of the family
// matched and sorted for alone.
TEST(FontBounds, FamiliesResolvedAlikeShareTheirMatchAndFallbackList) {
  const CTempDir temp;
  std::vector<std::string> paths;
  for (int i = 0; i < 400; ++i) {
    paths.push_back(WriteFile(temp, "face" + std::to_string(i) + ".ttf", OneCharacterFont(i)));
    ASSERT_EQ(AddFontResourceEx(paths.back().c_str(), kFrPrivate, nullptr), 1);
  }
  struct SFamily {
    const char* name;
    int weight;
    bool italic;
  };
  const SFamily families[] = {{"Orrin Unknown 1", 400, false}, {"Orrin Unknown 2", 400, false},
                              {"Orrin Unknown 3", 700, false}, {"Orrin Unknown 4", 400, true},
                              {"Orrin Face 7", 400, false},    {"ORRIN face7", 400, false},
                              {"orrinFace 12", 700, true},     {"DejaVu Serif", 400, false},
                              {"dejavuserif", 400, true},      {"monospace", 400, false},
                              {"sans-serif", 700, false},      {"Helvetica", 400, false},
                              {"Arial", 400, false},           {"Courier New", 400, true},
                              {"", 400, false}};
  const std::u32string characters = U"a\u4E2D\u05D0\u0627\uE007\uE00C\uE18F\u2603";
  // For each family: the family of the face matched, then of the font each
  // character is drawn in.
  const auto resolve = [&] {
    std::vector<std::string> resolved;
    for (const SFamily& family : families) {
      SLogFont description;
      description.height = -20;
      description.weight = family.weight;
      description.italic = family.italic;
      std::snprintf(description.faceName, kLfFaceSize, "%s", family.name);
      const auto font = Detail::CRealizedFont::Create(description);
      std::string answer = font ? font->GetFamily() : "(none)";
      for (const char32_t c : characters) {
        Detail::ILayoutFont* drawn = font && !font->HasCharacter(c) ? font->GetFallback(c) : font.get();
        answer += " | " + (drawn ? static_cast<Detail::CRealizedFont*>(drawn)->GetFamily() : "(none)");
      }
      resolved.push_back(answer);
    }
    return resolved;
  };
  Detail::SetShareResolvedFonts(false);
  const std::vector<std::string> alone = resolve();
  Detail::SetShareResolvedFonts(true);
  // Fonts matched anew.
  ASSERT_TRUE(RemoveFontResourceEx(paths.back().c_str(), kFrPrivate, nullptr));
  ASSERT_EQ(AddFontResourceEx(paths.back().c_str(), kFrPrivate, nullptr), 1);
  const std::vector<std::string> shared = resolve();
  ASSERT_EQ(shared.size(), alone.size());
  for (std::size_t i = 0; i < shared.size(); ++i)
    EXPECT_EQ(shared[i], alone[i]) << families[i].name;
  EXPECT_NE(alone[4].find("| Orrin Face 7 |"), std::string::npos) << alone[4];
  EXPECT_NE(alone[0].find("| Orrin Face 12 |"), std::string::npos) << alone[0];

  const std::size_t before = Detail::CountFallbackListsSorted();
  std::vector<std::shared_ptr<Detail::CRealizedFont>> fonts;
  for (int family = 0; family < 300; ++family) {
    SLogFont description;
    description.height = -20;
    std::snprintf(description.faceName, kLfFaceSize, "Orrin Label %d", family);
    fonts.push_back(Detail::CRealizedFont::Create(description));
    ASSERT_NE(fonts.back(), nullptr);
    ASSERT_NE(fonts.back()->GetFallback(0x4E2D), nullptr);
  }
  EXPECT_EQ(Detail::CountFallbackListsSorted() - before, 1u);
  fonts.clear();
  for (const std::string& path : paths)
    RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
}

// A face of 65,535 glyphs measured at 40 sizes in text of characters spread
// over all its glyphs: the pages kept stay within their bound for all fonts
// together (a table of every glyph was kept for each size), and the text
// measures as it did when it was first measured.
TEST(FontBounds, AdvancesKeptForShapingStayWithinTheirBound) {
  const CTempDir temp;
  std::vector<STinyGlyph> glyphs(65534);
  std::u32string text = U"\u05E9";
  for (std::size_t i = 0; i < glyphs.size(); i += 128) {
    const char32_t c = char32_t(0x4E00 + i / 128);
    glyphs[i] = {c, {{{100, 0}, {100, 700}, {500, 700}, {500, 0}}}, int(300 + i % 700)};
    text += c;
  }
  const std::string path = WriteFile(temp, "wide.ttf", MakeTinyFont("Orrin Wide", glyphs));
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  std::vector<std::int64_t> first;
  for (int round = 0; round < 2; ++round)
    for (int size = 0; size < 40; ++size) {
      SLogFont description;
      description.height = -(8 + size);
      std::strcpy(description.faceName, "Orrin Wide");
      const auto font = Detail::CRealizedFont::Create(description);
      ASSERT_NE(font, nullptr);
      Detail::SLineLayout layout;
      Detail::LayOutLine(text, *font, Detail::ETextDirection::kLeftToRight, layout);
      if (round == 0)
        first.push_back(layout.width);
      else
        EXPECT_EQ(layout.width, first[std::size_t(size)]);
      EXPECT_LE(Detail::CShapingFont::GetKeptAdvancePages(), Detail::CShapingFont::kMaxAdvancePages);
    }
  RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
}

// A list of 3,000 fonts of random characters, sorted by fontconfig: the
// place of the first font from a place on that has a character is what a
// walk of the list gives, for random characters and places.
TEST(FontBounds, AFallbackListOfThousandsOfFontsAnswersAsAWalkOfIt) {
  std::mt19937 random(4096);
  FcFontSet* fonts = FcFontSetCreate();
  std::vector<FcCharSet*> charsets;
  for (int i = 0; i < 3000; ++i) {
    FcPattern* font = FcPatternCreate();
    FcPatternAddString(font, FC_FILE, reinterpret_cast<const FcChar8*>(("font" + std::to_string(i)).c_str()));
    FcPatternAddString(font, FC_FAMILY, reinterpret_cast<const FcChar8*>("Orrin Random"));
    FcCharSet* charset = FcCharSetCreate();
    // A few characters in a few pages, now and then a block.
    for (int k = int(random() % 6); k >= 0; --k)
      FcCharSetAddChar(charset, FcChar32(0x4E00 + random() % 0x2000));
    if (random() % 50 == 0)
      for (FcChar32 c = 0x4E00 + random() % 0x1000, end = c + 300; c < end; ++c)
        FcCharSetAddChar(charset, c);
    FcPatternAddCharSet(font, FC_CHARSET, charset);
    FcCharSetDestroy(charset);
    FcFontSetAdd(fonts, font);
  }
  FcConfig* config = FcConfigCreate();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Orrin Random"));
  FcDefaultSubstitute(pattern);
  {
    const Detail::CFallbackFonts list(config, &fonts, 1, pattern, 400, false);
    ASSERT_GT(list.GetCount(), 1000);
    // The characters of each place, read back through its file's name.
    std::vector<FcCharSet*> byPlace;
    for (int place = 0; place < list.GetCount(); ++place) {
      Detail::SMatchedFace face;
      ASSERT_TRUE(list.GetFace(place, face));
      const int index = std::stoi(face.file.substr(4));
      FcCharSet* charset = nullptr;
      FcPatternGetCharSet(fonts->fonts[index], FC_CHARSET, 0, &charset);
      byPlace.push_back(charset);
    }
    for (int i = 0; i < 20000; ++i) {
      const char32_t c = char32_t(0x4DF0 + random() % 0x2020);
      const int from = random() % 4 == 0 ? int(random() % unsigned(list.GetCount())) : 0;
      int walked = -1;
      for (int place = from; place < list.GetCount() && walked < 0; ++place)
        if (FcCharSetHasChar(byPlace[std::size_t(place)], FcChar32(c)))
          walked = place;
      ASSERT_EQ(list.Find(c, from), walked) << std::hex << unsigned(c) << std::dec << " from " << from;
    }
  }
  FcPatternDestroy(pattern);
  FcFontSetDestroy(fonts);
  FcConfigDestroy(config);
}

namespace {

// A font of glyphs of 3,000 triangles each (9,000 points), character after
// character from U+E000: each a glyph of its own drawn as the first.
std::string WriteTriangles(const CTempDir& temp, int glyphs) {
  std::vector<STinyGlyph> all{MakeTinyTriangles(3000)};
  for (int i = 0; i < glyphs; ++i) {
    STinyGlyph copy{char32_t(0xE000 + i), {}, 600};
    copy.copyOf = 0;
    all.push_back(copy);
  }
  return WriteFile(temp, "triangles.ttf", MakeTinyFont("Orrin Triangles", all));
}

HFONT MakeTrianglesFont() {
  SLogFont description;
  description.height = -20;
  std::strcpy(description.faceName, "Orrin Triangles");
  return CreateFontIndirect(&description);
}

SPicture DrawTriangles(HFONT font, const std::vector<std::string>& calls, std::int64_t& points) {
  CSectionDC target(32, 1200, 400);
  target.Fill32(0xFF000000);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  SetTextColor(target.DC(), RGB(255, 255, 255));
  const long before = Detail::GetCallOutlinePoints();
  int y = 0;
  for (const std::string& text : calls) {
    SRect rect{0, y, 1200, 400};
    y += DrawText(target.DC(), text.c_str(), int(text.size()), &rect, 0);
  }
  points = Detail::GetCallOutlinePoints() - before;
  SPicture picture = target.Capture();
  SelectObject(target.DC(), previous);
  return picture;
}

int CountInk(const SPicture& picture) {
  int ink = 0;
  for (const std::uint32_t pixel : picture.pixels)
    ink += (pixel & 0xFFFFFF) != 0;
  return ink;
}

} // namespace

// A label of 2,000 glyphs of 9,000 points each (a glyph each, 18 million
// points): a call loads no more than its bound and a glyph (the first,
// measuring, spends it all and draws nothing new; the next, its advances
// measured, draws the glyphs it can load within its own). A label of four lines of 100 (3.6 million
// points measured, 2.4 million drawn: within the bound) draws as its lines
// drawn one call each.
TEST(FontBounds, ACallLoadsAtMostItsBoundOfOutlinePoints) {
  const CTempDir temp;
  const std::string path = WriteTriangles(temp, 2000);
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  std::int64_t points = 0;
  const std::string all = Spaced(0xE000, 2000);
  HFONT font = MakeTrianglesFont();
  DrawTriangles(font, {all}, points);
  EXPECT_LE(points, Detail::kMaxCallOutlinePoints + 9001);
  EXPECT_GT(points, Detail::kMaxCallOutlinePoints);
  const SPicture hostile = DrawTriangles(font, {all}, points);
  EXPECT_LE(points, Detail::kMaxCallOutlinePoints + 9001);
  EXPECT_GT(CountInk(hostile), 0);
  DeleteObject(font);

  std::vector<std::string> parts;
  for (int part = 0; part < 4; ++part)
    parts.push_back(Spaced(0xE000 + 1000 + 100 * part, 100));
  std::string within;
  for (const std::string& part : parts)
    within += (within.empty() ? "" : "\n") + part;
  // A font of its own for each drawing (nothing kept from the other).
  RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
  const std::string again = WriteTriangles(temp, 2000);
  ASSERT_EQ(AddFontResourceEx(again.c_str(), kFrPrivate, nullptr), 1);
  font = MakeTrianglesFont();
  const SPicture whole = DrawTriangles(font, {within}, points);
  DeleteObject(font);
  EXPECT_LE(points, Detail::kMaxCallOutlinePoints);
  std::int64_t partPoints = 0;
  font = MakeTrianglesFont();
  const SPicture byParts = DrawTriangles(font, parts, partPoints);
  DeleteObject(font);
  EXPECT_GT(CountInk(whole), 0);
  EXPECT_TRUE(whole.pixels == byParts.pixels);
  RemoveFontResourceEx(again.c_str(), kFrPrivate, nullptr);
}
