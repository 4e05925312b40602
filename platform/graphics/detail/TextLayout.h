#pragma once
// Lines of text in every script: a font for each character (the font's own
// glyph, else the first font of its fallback list that has one), the levels
// and the visual order of the Unicode bidirectional algorithm (FriBidi), and
// shaping: joining, ligatures and marks (HarfBuzz over the FreeType faces).
//
// Text that needs none of it (see NeedsLayout) is drawn character by
// character in its font, with the whole-pixel advances FreeType gives; the
// layout keeps those advances for every glyph, so a glyph takes the same
// width whichever way its line is drawn.
// Used under the layer's lock only.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <climits>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace Orrin::Platform::Detail {

struct SAdvancePage;

// A FreeType face at one size as HarfBuzz shapes with it: the glyphs'
// advances are the whole pixels FreeType gives with the font's load flags
// (made-up bold included), the rest (substitutions, positions of marks,
// kerning) comes from the face's tables at the size's scale.
class CShapingFont {
public:
  // The face must outlive the font; size is a size of the face (made current
  // for every glyph measured); shapingFace the face's HarfBuzz face, shared by
  // the sizes of one face (null: a face of its own); bitmapScale, for a
  // colour bitmap font, the font's size over its bitmaps' (their advances
  // and the positions of its tables scaled by it; 0 for other fonts).
  CShapingFont(FT_Face face, FT_Size size, FT_Int32 loadFlags, bool embolden, double bitmapScale = 0,
               hb_face_t* shapingFace = nullptr);
  ~CShapingFont();
  CShapingFont(const CShapingFont&) = delete;
  CShapingFont& operator=(const CShapingFont&) = delete;

  hb_font_t* Get() const { return m_font; }
  // The advance of a glyph (by index) in whole pixels.
  int GetAdvance(unsigned glyph);

  // The advances measured are kept in pages of this many glyphs, for all
  // fonts together up to kMaxAdvancePages pages (8 MiB: every glyph of 32
  // faces of 65,536 glyphs), those used longest ago let go first: a text of
  // many different characters measured again loads no glyph again, and a
  // font at thousands of sizes keeps no table of all its glyphs for each.
  static constexpr unsigned kAdvancePageGlyphs = 256;
  static constexpr std::size_t kMaxAdvancePages = 8192;
  // The pages kept for all fonts.
  static std::size_t GetKeptAdvancePages();

private:
  FT_Face m_face;
  FT_Size m_size;
  FT_Int32 m_loadFlags;
  bool m_embolden;
  double m_bitmapScale;
  hb_font_t* m_font = nullptr;
  // The font's pages by glyph index / kAdvancePageGlyphs, null where none is
  // kept (made when first measured).
  std::vector<SAdvancePage*> m_pages;
};

// A font as the layout uses it.
class ILayoutFont {
public:
  // Whether the font has a glyph of its own for the character.
  virtual bool HasCharacter(char32_t character) = 0;
  // The first font of this font's fallback list that has the character, at
  // this font's size; null when no font has it.
  virtual ILayoutFont* GetFallback(char32_t character) = 0;
  // The font as HarfBuzz shapes with it; null when it cannot.
  virtual CShapingFont* GetShapingFont() = 0;
  // How far from its pen position (with its offset) a glyph of the font may
  // have pixels (0: not known).
  virtual int GetReach() const { return 0; }
  // Whether its glyphs are pictures drawn in their colours (emoji).
  virtual bool IsColor() const { return false; }
  // The first colour font of this font's fallback list that has the
  // character, at this font's size; null when none has it.
  virtual ILayoutFont* GetColorFallback(char32_t) { return nullptr; }

protected:
  ~ILayoutFont() = default;
};

enum class ETextDirection { kAuto, kLeftToRight, kRightToLeft };

// A glyph of a line: its font and glyph index, where it is drawn (its pen
// position with its offset) from the line's left end along the base line and
// below the base line, and its advance, in whole pixels; the first character
// of its cluster.
struct SLaidGlyph {
  ILayoutFont* font = nullptr;
  unsigned index = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t advance = 0;
  std::size_t character = 0;
};

// Where a character of a line shows: from left to right (in pixels from the
// line's left end; empty for a mark on its base), and its level (odd: right
// to left). The characters of a cluster (a ligature) share its width.
struct SLaidCharacter {
  std::int64_t left = 0;
  std::int64_t right = 0;
  std::uint8_t level = 0;
};

struct SLineLayout {
  // The paragraph's direction.
  bool rightToLeft = false;
  // The sum of the advances.
  std::int64_t width = 0;
  // From left to right.
  std::vector<SLaidGlyph> glyphs;
  // In the text's (logical) order.
  std::vector<SLaidCharacter> characters;
  // How far above (negative) and below the base line the pixels of its
  // glyphs may reach: their offsets and their fonts' reach (all glyphs,
  // also those a filter left out).
  std::int64_t inkTop = 0;
  std::int64_t inkBottom = 0;
  // Whether a run of it is in a face with Graphite tables (see LayOutLine).
  bool shapedWhole = false;
  // Whether the thread's shaping meter ran out before it was laid out, or
  // while it was (a part of it unshaped: see ShapingMeter.h).
  bool meterRanOut = false;
};

// Whether the per-character path draws the character as the layout would:
// scripts that need neither shaping nor reordering (Latin, Greek, Cyrillic,
// Armenian), digits, spaces, punctuation and symbols; not their combining
// marks (shaping places them on their letters), nor the controls of the
// bidirectional algorithm and of joining.
bool IsSimpleCharacter(char32_t character);

// Whether a character is drawn as an emoji unless a text variation selector
// (U+FE0E) follows it: its Emoji_Presentation property is Yes (😀, 🥁, the
// regional indicators; not ❤, drawn as an emoji when U+FE0F follows it).
bool IsEmojiPresentation(char32_t character);

// Whether a line needs the layout: a character that is not simple, or one
// the font lacks that a font of its fallback list has, or one drawn as an
// emoji that a colour font of its list has. Control characters (no glyph,
// no width) need none.
bool NeedsLayout(std::u32string_view text, ILayoutFont& font);

// The direction of a paragraph: that of its first strong character not
// within an isolate (as FriBidi finds it); kAuto when it has none.
ETextDirection GetParagraphDirection(std::u32string_view text);

// Resolves the levels of the Unicode bidirectional algorithm for a paragraph
// in the direction given (kAuto: its own, left to right without a strong
// character), one for each character: rules P2 to I2, and L1 for its
// segment and paragraph separators and for the whitespace at its end.
// Returns its direction (kLeftToRight or kRightToLeft).
//
// FriBidi does the work, handed only what the FriBidi of Debian 12 (1.0.8)
// handles safely and in time that grows as the text (BidiLevels.cpp says
// how it fails):
// - The explicit controls the algorithm ignores (embeddings and isolates
//   past the deepest level, 125, and those begun while one overflows; the
//   closing controls that match them) are handed as what the algorithm makes
//   of them: an embedding or its closing control as a boundary neutral, an
//   isolate's start and end as neutrals. The isolates open at a paragraph
//   separator end there. Each first-strong isolate is handed as the
//   left-to-right or right-to-left isolate it resolves to.
// - Bracket pairs (rule N0) are taken in the text's order while the work
//   they cost FriBidi stays within four steps a character and 16 million
//   more (some 40 ms), and 8,192 pairs in one call of FriBidi; the brackets
//   after the first pair past that are handed as other neutral punctuation
//   (rules N1 and N2 give them their levels). Isolates side by side (only
//   neutrals between them) are taken within a budget of work of four steps
//   a character and 8 million more (the same time); past it an isolate is
//   ignored as one past the deepest level is (its content not isolated).
// - A long paragraph is handed in parts, each cut before a letter outside
//   every embedding, isolate and bracket pair once it holds a thousand
//   pairs: its levels are those of the whole, and the pairs of one call
//   stay few however long a text of words and brackets is.
// - Runs of letters of one direction and the spaces and punctuation between
//   them (which take their direction) are handed as one letter.
// Every other text gets the levels FriBidi gives it alone.
ETextDirection ResolveLevels(std::u32string_view paragraph, ETextDirection direction,
                             std::vector<std::uint8_t>& levels);

// The pairs a part of a paragraph holds before it is cut where it can be
// (1,024; 0 cuts it wherever it can be: for tests).
void SetBidiPartPairs(std::size_t pairs);

// Gives the whitespace and isolate controls at the end of a line of a
// paragraph (and the characters rule X9 removes among them) the paragraph's
// level (rule L1 at the line's end).
void ResetLineEndLevels(std::u32string_view line, std::uint8_t paragraphLevel, std::span<std::uint8_t> levels);

// Where a layout puts the places of its line's characters for a caller
// that keeps them in a form of its own (see SLayoutParts): each character
// once, in no particular order.
class ICharacterPlaces {
public:
  virtual void Place(std::size_t character, const SLaidCharacter& place) = 0;

protected:
  ~ICharacterPlaces() = default;
};

// What of a layout is asked for (its width always is): its glyphs, all or
// those a filter keeps (a line far longer than its label shows only some;
// of those kept, the glyphs that do not advance only as many at one place as
// the painter draws there: of one glyph 64, of all 64 different ones: see
// CGlyphFilter), and the places of its characters (in the layout, or given
// to places when it is set).
struct SLayoutParts {
  bool glyphs = true;
  std::function<bool(const SLaidGlyph&)> keep;
  bool characters = true;
  ICharacterPlaces* places = nullptr;
};

// The glyphs of a line that a layout keeps for a filter, from left to right
// (see SLayoutParts): those the filter keeps, and of those that do not
// advance no more at one place than the painter draws there. It draws at
// most 64 at a place, not drawing one again that changed no pixel there: so
// of one glyph the 65th at a place, and after 64 others any, is never drawn
// (on 8-bit channels, where a glyph that changed nothing at a place changes
// nothing there again). A place is a glyph's pen position with its offset,
// and the present place is all minded.
class CGlyphFilter {
public:
  explicit CGlyphFilter(const std::function<bool(const SLaidGlyph&)>& keep) : m_keep(keep) {}
  bool Keeps(const SLaidGlyph& glyph);

private:
  const std::function<bool(const SLaidGlyph&)>& m_keep;
  struct SStacked {
    ILayoutFont* font;
    unsigned index;
    int count;
  };
  std::int64_t m_placeX = INT64_MIN;
  std::int64_t m_placeY = INT64_MIN;
  // The glyphs kept at the present place that do not advance, each with how
  // often.
  std::vector<SStacked> m_stacked;
};

// Lays out a line in the direction given (kAuto: the paragraph's, left to
// right without a strong character). Control characters have no glyph and
// no width; a tab is as wide as a space. HarfBuzz shapes it a run at a time
// in pieces of a bounded length, so its cost and memory grow as the line; a
// long run is cut where HarfBuzz says a break is safe, so that it shows as
// the whole run shaped at once (see CLineShaper). A font with more lookups
// than any real font has, and what is left of a text once HarfBuzz made it
// eight glyphs a character, are drawn a glyph for each character, with a
// message on the standard error once for each font.
//
// A face with Graphite tables (Silf) is shaped by HarfBuzz with graphite2,
// whose rules reach across blanks and which marks no break safe: its runs
// are never laid out plain, and each is shaped whole (up to
// kMaxGraphiteRun characters, past which it is cut at blanks as others are).
//
// A character drawn as an emoji (see IsEmojiPresentation; or followed by
// U+FE0F) is drawn in a colour font that has it when there is one: the
// font itself when it is one, else the first colour font of its fallback
// list (as desktop toolkits draw emoji), even where the font has a glyph of
// its own in one colour.
//
// A line is a paragraph of its own, unless the levels its paragraph resolved
// for its characters are given (ResolveLevels; the direction then the
// paragraph's): it is ordered by them, the whitespace and isolate controls
// at its end taking the paragraph's level (rules L1 and L2 for a line of a
// paragraph broken into lines).
//
// Unless shape is true every run is laid out a glyph for each character (the
// one its font's character map gives it, mirrored right to left) at its
// advance, without HarfBuzz. Shaping is counted on the thread's meter
// (ShapingMeter.h): once it has run out, each run is laid out so
// (layout.meterRanOut tells).
void LayOutLine(std::u32string_view text, ILayoutFont& font, ETextDirection direction, SLineLayout& layout,
                const SLayoutParts& parts = {}, std::span<const std::uint8_t> paragraphLevels = {},
                bool shape = true);


// Lays out every line the text calls draw and measure, also those that the
// per-character path draws (for tests that compare the two; the layer's lock
// must be held, or no text drawn meanwhile).
void SetLayOutEveryLine(bool every);

// Lays out the runs whose glyphs are plain without HarfBuzz (true, as always;
// see ShapingPlan.h), or has HarfBuzz shape every run (for tests that compare
// the two; as SetLayOutEveryLine).
void SetLayOutPlainRuns(bool plain);

// How many lines LayOutLine has laid out, and how many of their runs it laid
// out plain, for tests.
std::size_t CountLinesLaidOut();
std::size_t CountRunsLaidOutPlain();

// The text calls keep the lines they laid out (platform/graphics/Text.cpp):
// the bytes they keep, and forgetting them (for tests; as
// SetLayOutEveryLine).
std::size_t GetKeptLineBytes();
void ForgetKeptLines();

} // namespace Orrin::Platform::Detail
