// Lines laid out in every script: the font of each character, the visual
// order of the bidirectional algorithm, shaped glyphs and where each
// character shows, with DejaVu Sans falling back to Droid Sans Fallback.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "LayoutTestFont.h"
#include "platform/TextCase.h"
#include "platform/graphics/detail/FontFallback.h"
#include "platform/graphics/detail/TextLayout.h"

#include FT_SIZES_H

namespace {

using namespace Orrin::Platform::Detail;

using CTestFont = OrrinTest::CLayoutTestFont;

class TextLayout : public ::testing::Test {
protected:
  TextLayout() {
    FT_Init_FreeType(&library);
    droid = std::make_unique<CTestFont>(library, OrrinTest::kDroidFallbackFile, 16);
    dejaVu = std::make_unique<CTestFont>(library, OrrinTest::kDejaVuSansFile, 16, droid.get());
  }
  ~TextLayout() override {
    dejaVu.reset();
    droid.reset();
    FT_Done_FreeType(library);
  }
  void SetUp() override {
    ASSERT_TRUE(dejaVu->IsOpen());
    ASSERT_TRUE(droid->IsOpen()) << "fonts-droid-fallback (scripts/install-deps)";
  }

  SLineLayout LayOut(const std::u32string& text, ETextDirection direction = ETextDirection::kAuto) {
    SLineLayout layout;
    LayOutLine(text, *dejaVu, direction, layout);
    return layout;
  }

  // The characters of a line in the order they show from left to right (by
  // the middle of each; those without width left out).
  static std::u32string VisualCharacters(const std::u32string& text, const SLineLayout& layout) {
    std::vector<std::pair<std::int64_t, char32_t>> shown;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (layout.characters[i].right > layout.characters[i].left)
        shown.push_back({layout.characters[i].left + layout.characters[i].right, text[i]});
    std::sort(shown.begin(), shown.end());
    std::u32string visual;
    for (const auto& entry : shown)
      visual.push_back(entry.second);
    return visual;
  }

  FT_Library library = nullptr;
  std::unique_ptr<CTestFont> droid;
  std::unique_ptr<CTestFont> dejaVu;
};

TEST_F(TextLayout, CharactersShowInTheOrderOfTheBidirectionalAlgorithm) {
  const struct {
    std::u32string text;
    ETextDirection direction;
    bool rightToLeft;
    std::u32string visual;
  } cases[] = {
      {U"abc", ETextDirection::kAuto, false, U"abc"},
      {U"שלום", ETextDirection::kAuto, true, U"םולש"},
      // Latin and digits keep their order inside a right-to-left paragraph.
      {U"שלום abc 123", ETextDirection::kAuto, true, U"abc 123 םולש"},
      // Digits after Hebrew belong to it in a left-to-right paragraph.
      {U"abc שלום 123", ETextDirection::kAuto, false, U"abc 123 םולש"},
      {U"שלום, 12.5%!", ETextDirection::kAuto, true, U"!12.5% ,םולש"},
      // The first strong character decides; none: left to right.
      {U"123 שלום", ETextDirection::kAuto, true, U"םולש 123"},
      {U"12 - 3", ETextDirection::kAuto, false, U"12 - 3"},
      {U"abc", ETextDirection::kRightToLeft, true, U"abc"},
      {U"ab שלום", ETextDirection::kRightToLeft, true, U"םולש ab"},
      {U"سلام", ETextDirection::kAuto, true, U"مالس"},
  };
  for (const auto& c : cases) {
    const SLineLayout layout = LayOut(c.text, c.direction);
    EXPECT_EQ(layout.rightToLeft, c.rightToLeft) << std::string(c.text.begin(), c.text.end()).size();
    const std::u32string visual = VisualCharacters(c.text, layout);
    EXPECT_TRUE(visual == c.visual) << "case of " << c.text.size() << " characters";
  }
}

TEST_F(TextLayout, ArabicLettersAreJoinedAndLamAlefIsOneGlyph) {
  // Each letter alone is drawn in its isolated form; in the word, in the forms
  // that join (other glyphs).
  const std::u32string word = U"بيت";
  const SLineLayout joined = LayOut(word);
  ASSERT_EQ(joined.glyphs.size(), 3u);
  for (const SLaidGlyph& glyph : joined.glyphs) {
    const SLineLayout alone = LayOut(std::u32string(1, word[glyph.character]));
    ASSERT_EQ(alone.glyphs.size(), 1u);
    EXPECT_NE(glyph.index, alone.glyphs[0].index) << "letter " << glyph.character;
    EXPECT_EQ(alone.glyphs[0].index, dejaVu->Glyph(word[glyph.character]));
  }
  // Lam and alef make one glyph; the caret splits it, lam on the right.
  const SLineLayout ligature = LayOut(U"لا");
  ASSERT_EQ(ligature.glyphs.size(), 1u);
  EXPECT_GT(ligature.width, 0);
  EXPECT_EQ(ligature.characters[0].right, ligature.width);
  EXPECT_EQ(ligature.characters[0].left, ligature.characters[1].right);
  EXPECT_EQ(ligature.characters[1].left, 0);
  EXPECT_EQ(ligature.characters[0].level, 1);
}

TEST_F(TextLayout, CharactersTheFontLacksComeFromItsFallback) {
  const std::u32string text = U"a\u30AB\u30CA b";
  const SLineLayout layout = LayOut(text);
  ASSERT_EQ(layout.glyphs.size(), 5u);
  const ILayoutFont* expected[] = {dejaVu.get(), droid.get(), droid.get(), dejaVu.get(), dejaVu.get()};
  for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
    EXPECT_EQ(layout.glyphs[i].font, expected[i]) << i;
    EXPECT_NE(layout.glyphs[i].index, 0u) << i;
    EXPECT_GT(layout.characters[i].right, layout.characters[i].left) << i;
  }
  EXPECT_EQ(layout.glyphs[1].index, droid->Glyph(U'\u30AB'));
  // A character no font has is the font's own missing glyph.
  const SLineLayout missing = LayOut(U"\U0010FFFD");
  ASSERT_EQ(missing.glyphs.size(), 1u);
  EXPECT_EQ(missing.glyphs[0].font, dejaVu.get());
  EXPECT_EQ(missing.glyphs[0].index, 0u);
  // A mark takes the font of its base when that font has it.
  const SLineLayout marked = LayOut(U"\u30AB\u3099");
  ASSERT_FALSE(marked.glyphs.empty());
  for (const SLaidGlyph& glyph : marked.glyphs)
    EXPECT_EQ(glyph.font, droid.get());
}

TEST_F(TextLayout, LatinGreekAndCyrillicTakeThePerCharacterAdvances) {
  // Random lines of the simple scripts: one glyph per character, the font's
  // own, at the sum of the whole-pixel advances before it (no kerning).
  const std::u32string alphabet =
      U"AVAWTo.,;fiffl LTa yY -1234567890 ÅÉñçü αβγδεζηθλμπσωΑΒΓΔΩάέ абвгдежзийклмнопрстуфхцчшщъыьэюяЖЯЁё";
  std::mt19937 random(107);
  for (int line = 0; line < 200; ++line) {
    std::u32string text;
    const int length = int(random() % 24) + 1;
    for (int i = 0; i < length; ++i)
      text.push_back(alphabet[random() % alphabet.size()]);
    ASSERT_FALSE(NeedsLayout(text, *dejaVu));
    const SLineLayout layout = LayOut(text);
    ASSERT_EQ(layout.glyphs.size(), text.size());
    std::int64_t pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(layout.glyphs[i].index, dejaVu->Glyph(text[i]));
      EXPECT_EQ(layout.glyphs[i].x, pen);
      EXPECT_EQ(layout.glyphs[i].y, 0);
      EXPECT_EQ(layout.characters[i].left, pen);
      pen += dejaVu->Advance(text[i]);
      EXPECT_EQ(layout.characters[i].right, pen);
    }
    EXPECT_EQ(layout.width, pen);
  }
}

TEST_F(TextLayout, WhichLinesNeedTheLayout) {
  const struct {
    std::u32string text;
    bool needs;
  } cases[] = {
      {U"", false},
      {U"Hello, world! 123", false},
      {U"Ελληνικά Русский Հայերեն", false},
      // Controls, tabs and the replacement character; combining marks are
      // shaped (placed on their letters).
      {U"cafe \t\x01 \uFFFD", false},
      {U"cafe\u0301", true},
      {U"a \u2013 b \u20AC \u2192", false},
      {U"שלום", true},
      {U"سلام", true},
      {U"abc\u200Fdef", true},  // a right-to-left mark
      {U"a\u200Db", true},      // a joiner
      {U"\u30AB\u30CA", true},  // kana, from the fallback font
      {U"\u0915\u094D\u0937", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NeedsLayout(c.text, *dejaVu), c.needs) << "case of " << c.text.size() << " characters";
}

TEST_F(TextLayout, MarksTabsAndControlsTakeTheirPlaces) {
  // A mark sits on its base and takes no width of its own.
  const SLineLayout marked = LayOut(U"e\u0301x");
  EXPECT_EQ(marked.characters[1].left, marked.characters[0].right);
  EXPECT_EQ(marked.characters[1].right, marked.characters[0].right);
  EXPECT_EQ(marked.characters[2].left, marked.characters[0].right);
  // A tab is as wide as a space; a control character has no width.
  const SLineLayout spaced = LayOut(U"a\tb\x01" U"c");
  EXPECT_EQ(spaced.characters[1].right - spaced.characters[1].left, dejaVu->Advance(U' '));
  EXPECT_EQ(spaced.characters[3].right, spaced.characters[3].left);
  EXPECT_EQ(spaced.width, dejaVu->Advance(U'a') + dejaVu->Advance(U' ') + dejaVu->Advance(U'b') + dejaVu->Advance(U'c'));
  // Brackets are mirrored in right-to-left text: the opening one, on the
  // right, shows the glyph of the closing one.
  const SLineLayout bracketed = LayOut(U"(שלום)");
  ASSERT_EQ(bracketed.glyphs.size(), 6u);
  EXPECT_EQ(bracketed.glyphs.back().character, 0u);
  EXPECT_EQ(bracketed.glyphs.back().index, dejaVu->Glyph(U')'));
  EXPECT_EQ(bracketed.glyphs.front().index, dejaVu->Glyph(U'('));
  // Nothing to lay out.
  const SLineLayout empty = LayOut(U"");
  EXPECT_EQ(empty.width, 0);
  EXPECT_TRUE(empty.glyphs.empty());
  EXPECT_FALSE(empty.rightToLeft);
}

// HarfBuzz shapes a long run in pieces (its buffer's distances from a mark to
// its base are 16-bit, and each mark looks back for its base): cut after a
// blank, words keep their joined forms; 100,000 marks on one letter are laid
// out, each on the letter's place.
TEST_F(TextLayout, ALongRunIsShapedInPiecesCutBetweenWords) {
  const std::u32string word = U"سلام";
  std::u32string line;
  for (int i = 0; i < 120; ++i)
    line += word + U' ';
  const SLineLayout alone = LayOut(word);
  // Lam and alef are one glyph, at the lam.
  std::vector<unsigned> glyphOf(word.size(), 0);
  for (const SLaidGlyph& glyph : alone.glyphs)
    glyphOf[glyph.character] = glyph.index;
  const SLineLayout long_ = LayOut(line);
  ASSERT_EQ(long_.glyphs.size(), 120 * (alone.glyphs.size() + 1));
  for (const SLaidGlyph& glyph : long_.glyphs) {
    const std::size_t at = glyph.character % (word.size() + 1);
    EXPECT_EQ(glyph.index, at < word.size() ? glyphOf[at] : dejaVu->Glyph(U' ')) << "character " << glyph.character;
  }
  EXPECT_EQ(long_.width, 120 * (alone.width + dejaVu->Advance(U' ')));

  std::u32string marks = U"ب";
  marks.append(100000, U'\u064E');
  const SLineLayout marked = LayOut(marks);
  EXPECT_EQ(marked.glyphs.size(), marks.size());
  EXPECT_EQ(marked.width, LayOut(U"ب").width);
  for (std::size_t i = 1; i < marks.size(); ++i)
    ASSERT_EQ(marked.characters[i].left, marked.characters[i].right) << i;
}

// The first strong character outside isolates, as FriBidi takes it when it
// finds the direction itself (a line laid out without one).
TEST_F(TextLayout, TheParagraphDirectionIsThatOfItsFirstStrongCharacter) {
  const struct {
    std::u32string text;
    ETextDirection direction;
  } cases[] = {
      {U"12 abc שלום", ETextDirection::kLeftToRight},
      {U"12 שלום abc", ETextDirection::kRightToLeft},
      {U"(سلام)", ETextDirection::kRightToLeft},
      {U"12 - 3 !", ETextDirection::kAuto},
      {U"\u2067שלום\u2069 abc", ETextDirection::kLeftToRight},
      {U"\u2066abc\u2069 שלום", ETextDirection::kRightToLeft},
      {U"\u2068\u2066abc\u2069 x\u2069 שלום", ETextDirection::kRightToLeft},
      {U"\u2069abc שלום", ETextDirection::kLeftToRight},
      {U"\u2067שלום", ETextDirection::kAuto},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetParagraphDirection(c.text), c.direction) << int(c.text[0]);
    SLineLayout layout;
    LayOutLine(c.text, *dejaVu, ETextDirection::kAuto, layout);
    EXPECT_EQ(layout.rightToLeft, c.direction == ETextDirection::kRightToLeft) << int(c.text[0]);
  }
}

} // namespace

namespace {

TEST(FontFallback, ACharacterComesFromTheFirstFontOfTheListThatHasIt) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  ASSERT_NE(config, nullptr);
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcFontSet* sets[] = {FcConfigGetFonts(config, FcSetSystem)};
  {
    const CFallbackFonts fallback(config, sets, 1, pattern, 700, false);
    const struct {
      char32_t character;
      const char* file;
      bool embolden;
    } cases[] = {
        {U'a', "DejaVuSans-Bold.ttf", false},
        {U'\u05E9', "DejaVuSans-Bold.ttf", false},
        // Droid Sans Fallback has no bold face: it is made up.
        {U'\u30AB', "DroidSansFallbackFull.ttf", true},
        {U'\u4E2D', "DroidSansFallbackFull.ttf", true},
    };
    for (const auto& c : cases) {
      const int place = fallback.Find(c.character);
      SMatchedFace face;
      ASSERT_TRUE(fallback.GetFace(place, face)) << c.file;
      EXPECT_EQ(std::filesystem::path(face.file).filename(), c.file);
      EXPECT_EQ(face.embolden, c.embolden) << c.file;
    }
    EXPECT_EQ(fallback.Find(U'\U0010FFFD'), -1);
    SMatchedFace none;
    EXPECT_FALSE(fallback.GetFace(-1, none));
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
}

} // namespace

namespace {

using namespace Orrin::Platform;

std::string ToUtf8(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text)
    AppendUtf8(out, c);
  return out;
}

// Random lines of Latin, Greek and Cyrillic in the installed fonts, at random
// sizes, weights, slants and angles, anti-aliased or not: laid out (shaped)
// they draw and measure exactly as drawn a character at a time, so a Latin
// word shows the same pixels in a line of another script as alone. (Not
// combining marks: laid out, they sit where the font's anchors put them and
// take no advance of their own.)
TEST(TextLayoutDrawing, LatinGreekAndCyrillicDrawTheSamePixelsLaidOutOrByCharacters) {
  const char* faces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Nimbus Sans", "C059", "URW Gothic"};
  const std::u32string alphabet = U"AVAWTo.,;:fiffl LTa yY -12345 67890 ()[] ÅÉñçüßøœ αβγδεζηθλμπσωΑΒΓΔΩάέ "
                                  U"абвгдежзийклмнопрстуфхцчшщъыьэюяЖЯЁё";
  std::mt19937 random(107);
  const auto pick = [&](int count) { return int(random() % unsigned(count)); };
  for (int round = 0; round < 160; ++round) {
    SLogFont description;
    std::snprintf(description.faceName, kLfFaceSize, "%s", faces[pick(6)]);
    description.height = pick(2) ? -(7 + pick(34)) : 8 + pick(40);
    description.weight = pick(3) == 0 ? kFwBold : kFwNormal;
    description.italic = pick(4) == 0;
    description.quality = pick(3) == 0 ? kNonAntialiasedQuality : kAntialiasedQuality;
    description.escapement = pick(4) == 0 ? pick(3600) : 0;
    std::u32string text;
    for (int i = 1 + pick(24); i > 0; --i)
      text += alphabet[std::size_t(pick(int(alphabet.size())))];
    const std::string utf8 = ToUtf8(text);
    const HFONT font = CreateFontIndirect(&description);
    const int mode = pick(2) ? kOpaque : kTransparent;
    OrrinTest::SPicture pictures[2];
    SSize extents[2];
    for (int laidOut = 0; laidOut < 2; ++laidOut) {
      Detail::SetLayOutEveryLine(laidOut == 1);
      OrrinTest::CSectionDC section(32, 260, 140);
      section.Fill32(0xFFFFFFFF);
      const HGDIOBJ previous = SelectObject(section.DC(), font);
      SetBkMode(section.DC(), mode);
      SetBkColor(section.DC(), RGB(200, 220, 240));
      TextOut(section.DC(), 4, 70, utf8.c_str(), int(utf8.size()));
      SRect box{4, 4, 120, 60};
      DrawText(section.DC(), utf8.c_str(), int(utf8.size()), &box, kDtWordBreak | kDtCenter);
      GetTextExtentPoint32(section.DC(), utf8.c_str(), int(utf8.size()), &extents[laidOut]);
      pictures[laidOut] = section.Capture();
      SelectObject(section.DC(), previous);
    }
    Detail::SetLayOutEveryLine(false);
    DeleteObject(font);
    EXPECT_EQ(extents[0].cx, extents[1].cx) << "round " << round;
    EXPECT_TRUE(pictures[0].pixels == pictures[1].pixels) << "round " << round << ": " << utf8 << " in "
                                                          << description.faceName << " " << description.height;
  }
}


// Paragraphs of right-to-left words broken by DrawText: their lines follow
// the text's order from the top, each drawn as it is alone in the
// paragraph's direction (a right-to-left mark before it: "2.5 Beta" on a line
// of its own stays right to left), aligned as asked.
TEST(TextLayoutDrawing, AWrappedParagraphBreaksInTheTextsOrderEachLineDrawnAsAlone) {
  const char* paragraphs[] = {
      "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D2\u05E8\u05E1\u05D4 2.5 Beta \u05E9\u05DC\u05D5\u05DD",
      "\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 \u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 "
      "\u0633\u0644\u0627\u0645",
  };
  SLogFont description;
  std::snprintf(description.faceName, kLfFaceSize, "%s", "DejaVu Sans");
  description.height = -14;
  const HFONT font = CreateFontIndirect(&description);
  for (const char* paragraph : paragraphs) {
    for (const unsigned align : {kDtLeft, kDtRight, kDtCenter}) {
      for (const int width : {60, 90, 140}) {
        OrrinTest::CSectionDC wrapped(32, 160, 120), alone(32, 160, 120);
        std::vector<std::string> words;
        for (const char* at = paragraph; *at;) {
          const char* end = std::strchr(at, ' ');
          words.emplace_back(at, end ? end : at + std::strlen(at));
          at = end ? end + 1 : at + std::strlen(at);
        }
        int lines = 0;
        for (OrrinTest::CSectionDC* section : {&wrapped, &alone}) {
          section->Fill32(0xFFFFFFFF);
          SelectObject(section->DC(), font);
          SetBkMode(section->DC(), kTransparent);
        }
        SRect box{4, 4, 4 + width, 116};
        const int height = DrawText(wrapped.DC(), paragraph, -1, &box, kDtWordBreak | align);
        STextMetric metrics;
        GetTextMetrics(alone.DC(), &metrics);
        // The lines: words in order, as many as fit (at least one).
        for (std::size_t first = 0; first < words.size(); ++lines) {
          std::string line = words[first];
          std::size_t next = first + 1;
          for (; next < words.size(); ++next) {
            SSize size;
            const std::string longer = line + " " + words[next];
            GetTextExtentPoint32(alone.DC(), longer.c_str(), int(longer.size()), &size);
            if (size.cx > width)
              break;
            line = longer;
          }
          SRect row{4, 4 + lines * metrics.height, 4 + width, 4 + (lines + 1) * metrics.height};
          line = "\u200F" + line;
          DrawText(alone.DC(), line.c_str(), int(line.size()), &row, kDtSingleLine | kDtNoClip | align);
          first = next;
        }
        EXPECT_EQ(height, lines * metrics.height) << width;
        EXPECT_TRUE(wrapped.Capture().pixels == alone.Capture().pixels) << "width " << width << ", align " << align;
        SelectObject(wrapped.DC(), GetStockObject(kDefaultGuiFont));
        SelectObject(alone.DC(), GetStockObject(kDefaultGuiFont));
      }
    }
  }
  DeleteObject(font);
}

// A laid-out line drawn within a clip shows there what it shows drawn whole,
// upright and turned: the glyphs left out of its layout for lying beyond the
// clip (a label shows a few of a long line's) are none that reach into it.
TEST(TextLayoutDrawing, ALaidOutLineCutByItsClipShowsWhatItShowsWhole) {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "\u05D2\u05E8\u05E1\u05D4 2.5 Beta \u0633\u0644\u0627\u0645 \u0639\u064E\u0644\u064A\u0652\u0643\u064F\u0645 "
            "\u30AB\u30CA e\u0301\u0301 ";
  std::mt19937 random(1070);
  const auto pick = [&](int count) { return int(random() % unsigned(count)); };
  for (const int escapement : {0, 300, 900, 1800}) {
    SLogFont description;
    std::snprintf(description.faceName, kLfFaceSize, "%s", "DejaVu Sans");
    description.height = -18;
    description.escapement = escapement;
    const HFONT font = CreateFontIndirect(&description);
    const auto draw = [&](const SRect* clip) {
      OrrinTest::CSectionDC section(32, 300, 200);
      section.Fill32(0xFFFFFFFF);
      const HGDIOBJ previous = SelectObject(section.DC(), font);
      SetBkMode(section.DC(), kTransparent);
      if (clip)
        IntersectClipRect(section.DC(), clip->left, clip->top, clip->right, clip->bottom);
      TextOut(section.DC(), escapement == 1800 ? 280 : escapement == 900 ? 100 : -900, 150, text.c_str(),
              int(text.size()));
      SelectObject(section.DC(), previous);
      return section.Capture();
    };
    const OrrinTest::SPicture whole = draw(nullptr);
    for (int round = 0; round < 6; ++round) {
      const int left = pick(280), top = pick(180);
      const SRect clip{left, top, left + 1 + pick(60), top + 1 + pick(60)};
      const OrrinTest::SPicture cut = draw(&clip);
      int differing = 0;
      for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x) {
          const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
          const std::size_t at = std::size_t(y) * std::size_t(whole.width) + std::size_t(x);
          differing += cut.pixels[at] != (inside ? whole.pixels[at] : 0xFFFFFFFFu) ? 1 : 0;
        }
      EXPECT_EQ(differing, 0) << "escapement " << escapement << ", clip " << clip.left << "," << clip.top;
    }
    DeleteObject(font);
  }
}

} // namespace
