// Shaping of laid-out lines: long runs shaped a piece at a time show what
// the whole run shaped at once shows; combining marks on Latin, Greek and
// Cyrillic letters are placed by shaping; fonts that multiply glyphs or have
// thousands of lookups cost what the text shows, not what they make of it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "LayoutTestFont.h"
#include "ShapingFonts.h"
#include "TinyFont.h"
#include "platform/TextCase.h"
#include "platform/graphics/detail/TextLayout.h"

#include FT_SIZES_H

namespace {

using namespace Orrin::Platform::Detail;
using OrrinTest::STinyAnchor;
using OrrinTest::STinyGlyph;
using OrrinTest::STinyLayout;
using OrrinTest::STinyLookup;

using CShapingTestFont = OrrinTest::CLayoutTestFont;

// A glyph where it shows: from the line's left end and below the base line,
// in whole pixels.
struct SPlacedGlyph {
  unsigned index;
  std::int64_t x;
  std::int64_t y;
  bool operator==(const SPlacedGlyph&) const = default;
};

std::int64_t ToWholePixels(hb_position_t position) { return (std::int64_t(position) + 32) >> 6; }

// The glyphs of a text shaped whole by one call of HarfBuzz in one script and
// direction, as the layout asks it (no language, a cluster for each
// character, the text's both ends), placed from the left with the whole-pixel
// advances and offsets.
std::vector<SPlacedGlyph> ShapeWhole(CShapingFont& font, const std::u32string& text, hb_direction_t direction,
                                     hb_script_t script, const hb_feature_t* features = nullptr,
                                     unsigned featureCount = 0) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), int(text.size()), 0,
                      int(text.size()));
  hb_buffer_set_direction(buffer, direction);
  hb_buffer_set_script(buffer, script);
  hb_buffer_set_language(buffer, HB_LANGUAGE_INVALID);
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_buffer_set_flags(buffer, hb_buffer_flags_t(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
  hb_shape(font.Get(), buffer, features, featureCount);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<SPlacedGlyph> glyphs;
  std::int64_t pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    glyphs.push_back({infos[i].codepoint, pen + ToWholePixels(positions[i].x_offset),
                      -ToWholePixels(positions[i].y_offset)});
    pen += ToWholePixels(positions[i].x_advance);
  }
  hb_buffer_destroy(buffer);
  return glyphs;
}

std::vector<SPlacedGlyph> PlacedGlyphs(const SLineLayout& layout) {
  std::vector<SPlacedGlyph> glyphs;
  for (const SLaidGlyph& glyph : layout.glyphs)
    glyphs.push_back({glyph.index, glyph.x, glyph.y});
  return glyphs;
}

// Where the laid-out glyphs first differ from the reference ("": nowhere).
std::string FirstDifference(const std::vector<SPlacedGlyph>& laid, const std::vector<SPlacedGlyph>& whole) {
  for (std::size_t i = 0; i < std::min(laid.size(), whole.size()); ++i)
    if (!(laid[i] == whole[i]))
      return "glyph " + std::to_string(i) + ": " + std::to_string(laid[i].index) + " at " + std::to_string(laid[i].x) +
             "," + std::to_string(laid[i].y) + " against " + std::to_string(whole[i].index) + " at " +
             std::to_string(whole[i].x) + "," + std::to_string(whole[i].y);
  if (laid.size() != whole.size())
    return std::to_string(laid.size()) + " glyphs against " + std::to_string(whole.size());
  return "";
}

std::vector<std::pair<int, int>> Box(int left, int bottom, int right, int top) {
  return {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
}

// A Devanagari font for the Indic shaper (its script 'dev2'): consonants,
// vowel signs, the virama, signs over the letters, the dotted circle;
// conjuncts of KA and SSA, TA and RA as ligatures ('akhn'), and the signs
// over the letters placed on the consonants (GPOS marks).
std::vector<std::uint8_t> DevanagariFont() {
  std::vector<STinyGlyph> glyphs;
  STinyLayout layout;
  layout.scripts = {"dev2"};
  layout.feature = "akhn";
  for (char32_t c = 0x915; c <= 0x939; ++c) {
    glyphs.push_back({c, {Box(60, 0, 500 + int(c % 7) * 20, 600)}});
    layout.bases.push_back({c, 250 + int(c % 5) * 10, 650 + int(c % 3) * 20});
  }
  // Spacing signs advance; the others do not.
  for (char32_t c = 0x93E; c <= 0x94D; ++c) {
    const bool spacing = c == 0x93E || c == 0x93F || c == 0x940 || (c >= 0x949 && c <= 0x94C);
    glyphs.push_back({c, {Box(-300, -200 + int(c % 4) * 50, -100, -100 + int(c % 4) * 50)}, spacing ? 200 : 0});
  }
  for (const char32_t c : {U'\u0901', U'\u0902'}) {
    glyphs.push_back({c, {Box(-80, 700, 80, 800 + int(c % 2) * 60)}, 0});
    layout.marks.push_back({c, 0, 680});
  }
  glyphs.push_back({U'\u0903', {Box(50, 100, 150, 500)}, 200});
  glyphs.push_back({U'\u25CC', {Box(100, 100, 500, 500)}});
  glyphs.push_back({U'\uE100', {Box(60, 0, 900, 650)}, 950});
  glyphs.push_back({U'\uE101', {Box(60, 0, 700, 620)}, 760});
  layout.lookups = {{{{{U'\u0915', U'\u094D', U'\u0937'}, {U'\uE100'}}, {{U'\u0924', U'\u094D', U'\u0930'}, {U'\uE101'}}}}};
  return OrrinTest::MakeTinyFont("Orrin Devanagari", glyphs, 1024, {}, &layout);
}

// A Thai font: consonants, the vowels before, above and after them, the tone
// marks and SARA AM (which the Thai shaper splits into NIKHAHIT and SARA AA,
// NIKHAHIT moved before the tone marks); the marks above placed on the
// consonants.
std::vector<std::uint8_t> ThaiFont() {
  std::vector<STinyGlyph> glyphs;
  STinyLayout layout;
  layout.scripts = {"thai"};
  for (char32_t c = 0xE01; c <= 0xE2E; ++c) {
    glyphs.push_back({c, {Box(60, 0, 480 + int(c % 5) * 25, 560)}});
    layout.bases.push_back({c, 200 + int(c % 7) * 15, 600 + int(c % 2) * 40});
  }
  for (char32_t c = 0xE30; c <= 0xE3A; ++c) {
    const bool mark = c == 0xE31 || c >= 0xE34;
    glyphs.push_back({c, {Box(mark ? -260 : 40, mark ? 620 : 0, mark ? -60 : 300, mark ? 700 : 500)}, mark ? 0 : 340});
    if (mark)
      layout.marks.push_back({c, -160, 600});
  }
  for (char32_t c = 0xE40; c <= 0xE44; ++c)
    glyphs.push_back({c, {Box(40, 0, 200, 700)}, 260});
  for (char32_t c = 0xE47; c <= 0xE4E; ++c) {
    glyphs.push_back({c, {Box(-240, 760 + int(c % 3) * 30, -80, 860 + int(c % 3) * 30)}, 0});
    layout.marks.push_back({c, -160, 580 + int(c % 4) * 20});
  }
  return OrrinTest::MakeTinyFont("Orrin Thai", glyphs, 1024, {}, &layout);
}

// Random text without a blank, of one script.
std::u32string RandomArabic(std::mt19937& random, std::size_t length) {
  const std::u32string letters = U"ابتثجحخدذرزسشصضطظعغفقكلمنهوي";
  const std::u32string marks = U"\u064B\u064C\u064D\u064E\u064F\u0650\u0651\u0652";
  std::u32string text;
  while (text.size() < length) {
    const unsigned pick = random() % 10;
    if (pick == 0)
      text += U"لا";
    else if (pick == 1)
      text += U"\u0640";
    else
      text += letters[random() % letters.size()];
    if (random() % 6 == 0)
      text += marks[random() % marks.size()];
  }
  return text;
}

std::u32string RandomDevanagari(std::mt19937& random, std::size_t length) {
  const auto consonant = [&] { return char32_t(0x915 + random() % 0x25); };
  std::u32string text;
  while (text.size() < length) {
    const unsigned pick = random() % 8;
    if (pick == 0) {
      text += U"क्ष";
    } else if (pick == 1) {
      text += U"त्र";
    } else {
      text += consonant();
      if (pick == 2) {
        text += U'\u094D';
        text += consonant();
      }
    }
    if (random() % 3 == 0)
      text += char32_t(0x93E + random() % 15);
    if (random() % 5 == 0)
      text += random() % 2 ? U'\u0902' : U'\u0901';
  }
  return text;
}

std::u32string RandomThai(std::mt19937& random, std::size_t length) {
  std::u32string text;
  while (text.size() < length) {
    if (random() % 6 == 0)
      text += char32_t(0xE40 + random() % 5);
    text += char32_t(0xE01 + random() % 0x2E);
    if (random() % 4 == 0)
      text += random() % 2 ? U'\u0E34' : U'\u0E38';
    if (random() % 3 == 0)
      text += char32_t(0xE48 + random() % 4);
    if (random() % 3 == 0)
      text += random() % 2 ? U'\u0E33' : U'\u0E32';
  }
  return text;
}

// Fonts opened for a test, at 16 pixels.
class CShapingFontsTest : public ::testing::Test {
protected:
  CShapingFontsTest() { FT_Init_FreeType(&library); }
  ~CShapingFontsTest() override {
    fonts.clear();
    FT_Done_FreeType(library);
  }
  CShapingTestFont& Font(const char* path) {
    fonts.push_back(std::make_unique<CShapingTestFont>(library, path, 16));
    EXPECT_TRUE(fonts.back()->IsOpen()) << path;
    return *fonts.back();
  }
  CShapingTestFont& Font(std::vector<std::uint8_t> bytes) {
    fonts.push_back(std::make_unique<CShapingTestFont>(library, std::move(bytes), 16));
    EXPECT_TRUE(fonts.back()->IsOpen());
    return *fonts.back();
  }

  FT_Library library = nullptr;
  std::vector<std::unique_ptr<CShapingTestFont>> fonts;
};

class LongRunShaping : public CShapingFontsTest {
protected:
  // The line laid out against the whole run shaped at once.
  static std::string Compare(CShapingTestFont& font, const std::u32string& text, hb_direction_t direction,
                             hb_script_t script, const hb_feature_t* features = nullptr, unsigned featureCount = 0) {
    SLineLayout layout;
    LayOutLine(text, font, ETextDirection::kAuto, layout);
    const std::vector<SPlacedGlyph> whole =
        ShapeWhole(*font.GetShapingFont(), text, direction, script, features, featureCount);
    std::string difference = FirstDifference(PlacedGlyphs(layout), whole);
    std::int64_t width = 0;
    for (const SLaidGlyph& glyph : layout.glyphs)
      width += glyph.advance;
    if (difference.empty() && width != layout.width)
      difference = "the width " + std::to_string(layout.width) + " against " + std::to_string(width);
    return difference;
  }
};

// The clusters the issue found broken at a piece's end (character 256 or
// 512 of a run without a blank): shaped whole, they show as the whole run
// shaped at once.
TEST_F(LongRunShaping, AClusterAcrossAPiecesEndIsShapedWhole) {
  CShapingTestFont& dejaVu = Font(OrrinTest::kDejaVuSansFile);
  CShapingTestFont& devanagari = Font(DevanagariFont());
  CShapingTestFont& thai = Font(ThaiFont());
  ASSERT_TRUE(dejaVu.IsOpen() && devanagari.IsOpen() && thai.IsOpen());
  const auto around = [](const std::u32string& filler, std::size_t before, const std::u32string& cluster,
                         std::size_t after) {
    std::u32string text;
    for (std::size_t i = 0; i < before; ++i)
      text += filler;
    text += cluster;
    for (std::size_t i = 0; i < after; ++i)
      text += filler;
    return text;
  };
  const struct {
    const char* name;
    CShapingTestFont* font;
    std::u32string text;
    hb_direction_t direction;
    hb_script_t script;
  } cases[] = {
      {"lam-alef across character 256", &dejaVu, around(U"ب", 255, U"لا", 42), HB_DIRECTION_RTL, HB_SCRIPT_ARABIC},
      {"lam-alef across character 512", &dejaVu, around(U"ب", 511, U"لا", 100), HB_DIRECTION_RTL, HB_SCRIPT_ARABIC},
      {"lam-alef after marks across 256", &dejaVu, around(U"بَ", 127, U"لا", 40), HB_DIRECTION_RTL, HB_SCRIPT_ARABIC},
      {"a conjunct across character 256", &devanagari, around(U"क", 254, U"क्ष", 40), HB_DIRECTION_LTR,
       HB_SCRIPT_DEVANAGARI},
      {"a conjunct across character 512", &devanagari, around(U"कि", 255, U"त्र", 40), HB_DIRECTION_LTR,
       HB_SCRIPT_DEVANAGARI},
      {"sara am after a tone mark across 256", &thai, around(U"ก", 254, U"ก่ำ", 40), HB_DIRECTION_LTR,
       HB_SCRIPT_THAI},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Compare(*c.font, c.text, c.direction, c.script), "") << c.name;
}

// Random runs of thousands of characters without a blank, in Arabic (DejaVu
// Sans: joining, lam-alef, tatweel, marks), Devanagari (conjuncts, vowel
// signs before their consonant, signs placed on it) and Thai (SARA AM,
// marks placed on the consonants): the same glyphs at the same places as the
// whole run shaped at once.
TEST_F(LongRunShaping, RandomLongRunsShowAsShapedWhole) {
  CShapingTestFont& dejaVu = Font(OrrinTest::kDejaVuSansFile);
  CShapingTestFont& devanagari = Font(DevanagariFont());
  CShapingTestFont& thai = Font(ThaiFont());
  ASSERT_TRUE(dejaVu.IsOpen() && devanagari.IsOpen() && thai.IsOpen());
  std::mt19937 random(112);
  for (int round = 0; round < 4; ++round) {
    const std::size_t length = 2000 + random() % 2000;
    EXPECT_EQ(Compare(dejaVu, RandomArabic(random, length), HB_DIRECTION_RTL, HB_SCRIPT_ARABIC), "") << round;
    EXPECT_EQ(Compare(devanagari, RandomDevanagari(random, length), HB_DIRECTION_LTR, HB_SCRIPT_DEVANAGARI), "")
        << round;
    EXPECT_EQ(Compare(thai, RandomThai(random, length), HB_DIRECTION_LTR, HB_SCRIPT_THAI), "") << round;
  }
}

// A face with Graphite tables (Harmattan), which HarfBuzz shapes with
// graphite2: its rules reach across blanks (ligatures, spacing) and it marks
// no break safe. Lines of Latin (drawn as characters: kerning and ligatures
// asked off) and of Arabic, short and far longer than a piece, laid out with
// the plain path on: the glyphs of the whole run shaped at once, never the
// plain path's, never cut at a blank.
TEST_F(LongRunShaping, RunsOfAGraphiteFaceAreShapedWhole) {
  CShapingTestFont& harmattan = Font(OrrinTest::kHarmattanFile);
  ASSERT_TRUE(harmattan.IsOpen());
  const auto words = [](std::mt19937& random, const std::vector<std::u32string>& pool, std::size_t count) {
    std::u32string text;
    for (std::size_t i = 0; i < count; ++i)
      text += (i ? U" " : U"") + pool[random() % pool.size()];
    return text;
  };
  const std::vector<std::u32string> latin = {U"office", U"flow", U"affluent", U"Te", U"waffle", U"fjord", U"AV",
                                             U"To,", U"ffi"};
  const std::vector<std::u32string> arabic = {U"سلام", U"عليكم", U"كتاب", U"لا", U"بيت", U"مدرسة", U"فيلم"};
  std::mt19937 random(1201);
  EXPECT_EQ(Compare(harmattan, U"office flow Te", HB_DIRECTION_LTR, HB_SCRIPT_LATIN, kShapedAsCharacters, 3), "");
  EXPECT_EQ(Compare(harmattan, U"سلام عليكم", HB_DIRECTION_RTL, HB_SCRIPT_ARABIC), "");
  for (const std::size_t count : {5, 40, 400}) {
    const std::u32string text = words(random, latin, count);
    EXPECT_EQ(Compare(harmattan, text, HB_DIRECTION_LTR, HB_SCRIPT_LATIN, kShapedAsCharacters, 3), "") << count;
    const std::u32string right = words(random, arabic, count);
    EXPECT_EQ(Compare(harmattan, right, HB_DIRECTION_RTL, HB_SCRIPT_ARABIC), "") << count;
  }
  // A text of it says so (an edit line is then one piece).
  SLineLayout layout;
  LayOutLine(U"office", harmattan, ETextDirection::kAuto, layout);
  EXPECT_TRUE(layout.shapedWhole);
  CShapingTestFont& dejaVu = Font(OrrinTest::kDejaVuSansFile);
  LayOutLine(U"office سلام", dejaVu, ETextDirection::kAuto, layout);
  EXPECT_FALSE(layout.shapedWhole);
}

// A character's place in a long run: each character of a piece cut where
// shaping allows has its own place, in the order of the text (left to right,
// or right to left), and the places of all tile the line.
TEST_F(LongRunShaping, TheCharactersOfALongRunTileItsLine) {
  CShapingTestFont& dejaVu = Font(OrrinTest::kDejaVuSansFile);
  CShapingTestFont& devanagari = Font(DevanagariFont());
  std::mt19937 random(1120);
  for (const bool arabic : {true, false}) {
    const std::u32string text = arabic ? RandomArabic(random, 3000) : RandomDevanagari(random, 3000);
    SLineLayout layout;
    LayOutLine(text, arabic ? dejaVu : devanagari, ETextDirection::kAuto, layout);
    std::int64_t covered = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const SLaidCharacter& character = layout.characters[i];
      ASSERT_LE(character.left, character.right) << i;
      ASSERT_GE(character.left, 0) << i;
      ASSERT_LE(character.right, layout.width) << i;
      covered += character.right - character.left;
      EXPECT_EQ(character.level, arabic ? 1 : 0) << i;
    }
    EXPECT_EQ(covered, layout.width) << arabic;
  }
}

} // namespace

namespace {

using namespace Orrin::Platform;

// A line drawn at (4, 8) of a white label in a font, and its width.
struct SDrawnLine {
  OrrinTest::SPicture picture;
  int width = 0;
};
SDrawnLine DrawLine(HFONT font, const std::string& text) {
  OrrinTest::CSectionDC section(32, 90, 60);
  section.Fill32(0xFFFFFFFF);
  const HGDIOBJ previous = SelectObject(section.DC(), font);
  SetBkMode(section.DC(), kTransparent);
  TextOut(section.DC(), 4, 8, text.c_str(), int(text.size()));
  SSize size;
  GetTextExtentPoint32(section.DC(), text.c_str(), int(text.size()), &size);
  SelectObject(section.DC(), previous);
  return {section.Capture(), size.cx};
}

HFONT MakeFaceFont(const char* face, int height, int weight = kFwNormal, bool italic = false) {
  SLogFont description;
  std::snprintf(description.faceName, kLfFaceSize, "%s", face);
  description.height = height;
  description.weight = weight;
  description.italic = italic;
  return CreateFontIndirect(&description);
}

// Letters with combining marks (decomposed text, as some systems write file
// names): drawn as shaped, the mark placed on its letter (before, each was
// drawn at the pen after the letter, and an accent overlapped a capital).
TEST(MarksOnLatinLetters, ALetterWithAMarkDrawsAsShaped) {
  const std::u32string letters = U"AEIOUNCSZYaeiouncszyΑΕΟΩαεοωАЕОИУаеоиу";
  const std::u32string marks = U"\u0300\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030A\u030B\u030C\u0323\u0327\u0328";
  const char* faces[] = {"DejaVu Sans", "DejaVu Serif", "Nimbus Sans", "C059"};
  std::mt19937 random(1126);
  int differing = 0;
  for (int pair = 0; pair < 300; ++pair) {
    std::string text;
    AppendUtf8(text, letters[random() % letters.size()]);
    AppendUtf8(text, marks[random() % marks.size()]);
    if (random() % 4 == 0)
      AppendUtf8(text, marks[random() % marks.size()]);
    const HFONT font = MakeFaceFont(faces[random() % 4], -(10 + int(random() % 30)));
    Detail::SetLayOutEveryLine(false);
    const SDrawnLine drawn = DrawLine(font, text);
    Detail::SetLayOutEveryLine(true);
    const SDrawnLine shaped = DrawLine(font, text);
    Detail::SetLayOutEveryLine(false);
    DeleteObject(font);
    if ((drawn.width != shaped.width || !(drawn.picture.pixels == shaped.picture.pixels)) && differing++ < 10)
      ADD_FAILURE() << "pair " << pair << ": " << text;
  }
  EXPECT_EQ(differing, 0);
}

// Decomposed letters of a font that has them composed draw as the composed
// ones do, a character at a time: the same glyph at the same width.
TEST(MarksOnLatinLetters, ADecomposedLetterDrawsAsItsComposedForm) {
  const struct {
    const char* decomposed;
    const char* composed;
  } cases[] = {
      {"A\u0301", "Á"}, {"O\u0308", "Ö"}, {"N\u0303", "Ñ"}, {"Cafe\u0301.txt", "Café.txt"},
      {"A\u0308rger U\u0308ber O\u0308l", "Ärger Über Öl"}, {"\u0395\u0301\u03BD\u03B1", "Ένα"},
      {"\u0418\u0306", "Й"},
  };
  for (const char* face : {"DejaVu Sans", "DejaVu Serif"}) {
    for (const int height : {-11, -16, -27}) {
      const HFONT font = MakeFaceFont(face, height);
      for (const auto& c : cases) {
        const SDrawnLine decomposed = DrawLine(font, c.decomposed), composed = DrawLine(font, c.composed);
        EXPECT_EQ(decomposed.width, composed.width) << c.composed << " in " << face << " " << height;
        EXPECT_TRUE(decomposed.picture.pixels == composed.picture.pixels) << c.composed << " in " << face << " " << height;
      }
      DeleteObject(font);
    }
  }
}

// The characters drawn a character at a time are those the layout draws
// alike: none of them is a combining mark; the marks of the scripts drawn so
// (Latin, Greek, Cyrillic) need the layout.
TEST(MarksOnLatinLetters, NoSimpleCharacterIsACombiningMark) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  int simple = 0;
  for (char32_t c = 0; c < 0x30000; ++c) {
    const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
    const bool mark = category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                      category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
                      category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
    if (Detail::IsSimpleCharacter(c)) {
      ++simple;
      EXPECT_FALSE(mark) << std::hex << unsigned(c);
    }
  }
  // Latin, Greek, Cyrillic and the rest are still simple.
  EXPECT_GT(simple, 5000);
  for (const char32_t c : {U'A', U'é', U'Ω', U'Ж', U'ş', U'İ', U'€'})
    EXPECT_TRUE(Detail::IsSimpleCharacter(c)) << unsigned(c);
}

} // namespace

namespace {

using namespace Orrin::Platform::Detail;

// The glyphs a painter keeps of a line: all that may show (here: all).
SLineLayout LayOutToDraw(const std::u32string& text, ILayoutFont& font) {
  SLayoutParts parts;
  parts.characters = false;
  parts.keep = [](const SLaidGlyph&) { return true; };
  SLineLayout layout;
  LayOutLine(text, font, ETextDirection::kAuto, layout, parts);
  return layout;
}

class ShapingBounds : public CShapingFontsTest {};

// A font whose 'ccmp' doubles a glyph six times (64 glyphs a character, none
// advancing): a line of 20,000 keeps the 64 glyphs the painter draws at
// their one place (it kept 1,280,000), and HarfBuzz makes at most eight
// glyphs a character of it (and a piece's worth): the rest is drawn a glyph
// for each character, told once. A font doubling three times (eight glyphs
// a character) is shaped whole, as one made short enough is.
TEST_F(ShapingBounds, AFontThatMultipliesGlyphsIsShapedAsFarAsEightGlyphsACharacter) {
  CShapingTestFont& doubling = Font(OrrinTest::MakeDoublingFont("Orrin Doubling Six", 6));
  const unsigned alef = doubling.Glyph(U'\u05D0');
  const std::u32string line(20000, U'\u05D0');
  testing::internal::CaptureStderr();
  const SLineLayout drawn = LayOutToDraw(line, doubling);
  EXPECT_EQ(drawn.glyphs.size(), 64u);
  SLineLayout all;
  LayOutLine(line, doubling, ETextDirection::kAuto, all);
  LayOutLine(line, doubling, ETextDirection::kAuto, all);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(told, "graphics: the font 'Orrin Doubling Six' made more than 8 glyphs a character of a text of 20000 "
                  "characters: the rest of it is drawn unshaped\n");
  // As much shaped as eight glyphs a character and a piece allow (64 a
  // character), the rest a glyph each, all that of ALEF.
  const std::size_t shaped = (all.glyphs.size() - line.size()) / 63;
  EXPECT_GE(shaped * 64, 8 * line.size() + 16384 - 64 * 256);
  EXPECT_LE(shaped * 64, 8 * line.size() + 16384 + 64 * 256);
  EXPECT_EQ(all.glyphs.size(), shaped * 64 + line.size() - shaped);
  for (const SLaidGlyph& glyph : all.glyphs)
    ASSERT_EQ(glyph.index, alef);
  EXPECT_EQ(all.width, 0);

  // Within the bound: shaped whole.
  CShapingTestFont& eight = Font(OrrinTest::MakeDoublingFont("Orrin Doubling Three", 3));
  const std::u32string text(3000, U'\u05D0');
  SLineLayout layout;
  LayOutLine(text, eight, ETextDirection::kAuto, layout);
  EXPECT_EQ(layout.glyphs.size(), 8 * text.size());
  EXPECT_EQ(PlacedGlyphs(layout), ShapeWhole(*eight.GetShapingFont(), text, HB_DIRECTION_RTL, HB_SCRIPT_HEBREW));
  LayOutLine(std::u32string(200, U'\u05D0'), doubling, ETextDirection::kAuto, layout);
  EXPECT_EQ(layout.glyphs.size(), 64u * 200);
}

// A font of more lookups than any real font has (2,049, against 1,164 in
// Noto Serif Tibetan, the most of all Noto fonts) is not shaped with: its
// text is a glyph for each character, told once (each lookup passes over
// every glyph, and one that never matches costs as much as one that does).
// So is one whose lookups may do more work at a glyph than any real font's
// (2,048 ligatures of 64 glyphs: 135,106 steps, against 22,411 in Noto Sans
// Grantha). One of 900 such lookups (59,338 steps), as one of 30, is shaped: ALEF and BET
// joined.
TEST_F(ShapingBounds, AFontOfMoreLookupsThanAnyRealFontIsDrawnUnshaped) {
  std::u32string text = U"\u05D0\u05D1";
  text.append(254, U'\u05D0');
  const struct {
    int lookups;
    bool shaped;
    const char* told;
  } cases[] = {{30, true, ""},
               {900, true, ""},
               {2048, false,
                "' may do 135106 steps of work at one glyph in its lookups, more than the 65536 a font is shaped "
                "with: its text is drawn unshaped\n"},
               {2049, false,
                "' has 2049 lookups in its GSUB table, more than the 2048 a font is shaped with: its text is drawn "
                "unshaped\n"}};
  for (const auto& c : cases) {
    const std::string family = "Orrin Lookups " + std::to_string(c.lookups);
    CShapingTestFont& font = Font(OrrinTest::MakeLookupsFont(family, c.lookups));
    testing::internal::CaptureStderr();
    SLineLayout layout;
    LayOutLine(text, font, ETextDirection::kAuto, layout);
    LayOutLine(text, font, ETextDirection::kAuto, layout);
    const std::string told = testing::internal::GetCapturedStderr();
    if (c.shaped) {
      EXPECT_EQ(told, "") << c.lookups;
      EXPECT_EQ(PlacedGlyphs(layout), ShapeWhole(*font.GetShapingFont(), text, HB_DIRECTION_RTL, HB_SCRIPT_HEBREW))
          << c.lookups;
      EXPECT_EQ(layout.glyphs.size(), text.size() - 1) << c.lookups;
      continue;
    }
    EXPECT_EQ(told, "graphics: the font '" + family + c.told);
    // Right to left: the text's end on the left, each character's glyph at
    // its advance.
    ASSERT_EQ(layout.glyphs.size(), text.size());
    std::int64_t pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const SLaidGlyph& glyph = layout.glyphs[i];
      EXPECT_EQ(glyph.character, text.size() - 1 - i);
      EXPECT_EQ(glyph.index, font.Glyph(text[glyph.character]));
      EXPECT_EQ(glyph.x, pen);
      pen += glyph.advance;
    }
    EXPECT_EQ(layout.width, pen);
    EXPECT_TRUE(layout.rightToLeft);
  }
}

// The glyphs that do not advance kept at one place are those the painter may
// draw there: of one glyph 64, of all 64 different ones (it draws at most 64
// at a place, and does not draw again one that changed nothing there). A
// glyph that advances, or one at another place, is kept.
TEST_F(ShapingBounds, AtOnePlaceTheGlyphsThePainterMayDrawAreKept) {
  std::vector<STinyGlyph> glyphs = {{U'N', {Box(100, 0, 500, 700)}}};
  for (int i = 0; i < 80; ++i)
    glyphs.push_back({char32_t(0xE000 + i), {Box(-500 + i * 5, 800, -400 + i * 5, 900)}, 0});
  CShapingTestFont& font = Font(OrrinTest::MakeTinyFont("Orrin Kept", glyphs));
  const auto kept = [&](const std::u32string& text) {
    std::vector<std::size_t> counts(81, 0);
    for (const SLaidGlyph& glyph : LayOutToDraw(text, font).glyphs)
      for (std::size_t i = 0; i < glyphs.size(); ++i)
        counts[i] += glyph.index == font.Glyph(glyphs[i].character) ? 1 : 0;
    return counts;
  };
  const auto marks = [](int first, int count, int times) {
    std::u32string text;
    for (int k = 0; k < times; ++k)
      for (int i = 0; i < count; ++i)
        text += char32_t(0xE000 + first + i);
    return text;
  };
  // One glyph 100 times, then another 3 times: 64 and 3.
  std::vector<std::size_t> counts = kept(U"N" + marks(0, 1, 100) + marks(1, 1, 3));
  EXPECT_EQ(counts[0], 1u);
  EXPECT_EQ(counts[1], 64u);
  EXPECT_EQ(counts[2], 3u);
  // 80 different ones twice over: the first 64, twice each.
  counts = kept(U"N" + marks(0, 80, 2));
  for (int i = 1; i <= 80; ++i)
    EXPECT_EQ(counts[std::size_t(i)], i <= 64 ? 2u : 0u) << i;
  // At another place (after a letter that advances) as many again.
  counts = kept(U"N" + marks(0, 1, 100) + U"N" + marks(0, 1, 100));
  EXPECT_EQ(counts[0], 2u);
  EXPECT_EQ(counts[1], 128u);
  // Without a filter (measures, tests) every glyph is kept.
  SLineLayout all;
  LayOutLine(U"N" + marks(0, 1, 100), font, ETextDirection::kAuto, all);
  EXPECT_EQ(all.glyphs.size(), 101u);
}

} // namespace
