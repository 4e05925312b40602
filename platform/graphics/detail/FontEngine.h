#pragma once
// Fonts as the text calls use them: a font description matched with
// fontconfig (private font files first, then the installed fonts), opened
// with FreeType at the size the description asks for, with its metrics; one
// FreeType face per font file and face index, shared by the fonts made from
// it, over the file's bytes read once for all its faces; rendered glyphs kept
// for all fonts together, within a bound in bytes; what a text call may spend
// loading glyphs bounded.
// Used under the layer's lock only.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/GdiTypes.h"
#include "platform/graphics/detail/PixelView.h"
#include "platform/graphics/detail/TextLayout.h"

struct FT_Vector_;

namespace Orrin::Platform::Detail {

// A run of a rendered glyph's pixels in one row: length pixels from column x
// of the glyph's box, their coverage bytes from offset in the glyph's
// coverage, or all 255 when offset is kSolidRun.
using SGlyphRun = SCoverageRun;
inline constexpr std::uint32_t kSolidRun = kFullCoverage;

// A rendered glyph: a box of width x height pixels placed with its top-left
// pixel at (left, top) from the pen position on the base line (y grows
// downwards), and the pixels it covers as runs, row by row (pixels outside
// them have no coverage). Its bytes grow with the runs and their edges, not
// with its box: a glyph thousands of pixels square, filled, is a run a row.
struct SGlyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  // The runs of row y are runs[rowStarts[y]] up to runs[rowStarts[y + 1]],
  // from left to right; height + 1 entries (none when the box is empty).
  std::vector<std::uint32_t> rowStarts;
  std::vector<SGlyphRun> runs;
  std::vector<std::uint8_t> coverage;
  // A glyph of a colour font: its pixels in their colours, premultiplied
  // 0xAARRGGBB, width x height row by row from the top (it has no runs);
  // empty for a glyph drawn in the text colour by its coverage.
  std::vector<std::uint32_t> colors;

  // The coverage of a pixel of the box (0 to 255).
  std::uint8_t At(int x, int y) const;
  std::size_t GetBytes() const;
};

class CRealizedFont;

// Glyphs are asked of a font by character, or by glyph index (the shaped
// path): an index is this flag with the index.
inline constexpr char32_t kGlyphIndexFlag = 0x80000000u;

// A glyph kept for a font.
struct SKeptGlyph {
  CRealizedFont* font = nullptr;
  // The character, or the glyph index with kGlyphIndexFlag.
  char32_t character = 0;
  // False for a character that has no glyph to draw.
  bool drawn = false;
  SGlyph glyph;
  std::size_t bytes = 0;
};
using CKeptGlyphs = std::list<SKeptGlyph>;

class CFallbackFonts;
struct SMatchedFace;

class CRealizedFont final : public ILayoutFont {
public:
  // Null when no font can be opened for the description, not even the default.
  static std::shared_ptr<CRealizedFont> Create(const SLogFont& font);
  ~CRealizedFont();
  CRealizedFont(const CRealizedFont&) = delete;
  CRealizedFont& operator=(const CRealizedFont&) = delete;

  // Tells the fonts made in the process apart (never 0).
  std::uint32_t GetId() const { return m_id; }
  // The same for fonts made of one description while the private font files
  // stay the same (and so drawing alike).
  const std::string& GetKey() const { return m_key; }
  const STextMetric& GetMetrics() const { return m_metrics; }
  const std::string& GetFamily() const { return m_family; }
  const std::string& GetFile() const { return m_file; }
  // The base line's angle in tenths of a degree, counter-clockwise.
  int GetEscapement() const { return m_escapement; }
  bool IsUnderlined() const { return m_underline; }
  bool IsStruckOut() const { return m_strikeOut; }
  // Below the base line: the top of the underline; above it: the top of the
  // strike-out line. Both lines are thickness pixels thick.
  int GetUnderlinePosition() const { return m_underlinePosition; }
  int GetUnderlineThickness() const { return m_underlineThickness; }
  int GetStrikeOutPosition() const { return m_strikeOutPosition; }
  int GetStrikeOutThickness() const { return m_strikeOutThickness; }
  // How far from its pen position a glyph of the font may have pixels, in
  // any direction: the face's bounding box at the font's size, with room for
  // made-up bold and slant and for hinting, and at least the widest advance
  // and the cell's height together (a font's box may be wrong); no further
  // than FreeType renders.
  int GetReach() const override { return m_reach; }

  // The advance of a character in whole pixels: 0 for control characters,
  // that of a space for a tab.
  int GetAdvance(char32_t character);

  // The layout's questions: whether the font's face has a glyph of the
  // character; the first font of the description's fallback list that has
  // one, at this font's sizes (made once, kept with this font and shared with
  // the other fonts that fall back to it at those sizes); the font as
  // HarfBuzz shapes with it.
  bool HasCharacter(char32_t character) override;
  // Whether the face has every printable ASCII character (asked once).
  bool HasPrintableAscii();
  ILayoutFont* GetFallback(char32_t character) override;
  bool IsColor() const override { return m_bitmapScale != 0; }
  ILayoutFont* GetColorFallback(char32_t character) override;
  CShapingFont* GetShapingFont() override;
  // The character's (or the glyph index's, with kGlyphIndexFlag) glyph
  // upright, or null when it has none to draw. Only its
  // pixels within seen (a box of pixels from the pen position on the base
  // line, y downwards: those the text may show) are rendered: a glyph that
  // lies within them whole is rendered whole and kept by its character; of
  // another one only the part within them is rendered (its box is that
  // part), kept among the parts rendered lately. Either way its pixels are
  // those of the glyph rendered whole. A glyph returned lasts until the next
  // one is asked of any font.
  const SGlyph* GetGlyph(char32_t character, const SRect& seen);
  // The character's (or glyph index's) glyph turned by the escapement, for a
  // pen position whose fractions (0 <= f < 1, y downwards) are given, its
  // part within seen (from the whole pixel of the pen position) alone, kept
  // among the parts rendered lately; null when there is none. It lasts as
  // GetGlyph's.
  const SGlyph* GetTurnedGlyph(char32_t character, double fractionX, double fractionY, const SRect& seen);

private:
  struct SFace;
  CRealizedFont() = default;
  // Opens a face for a description; sizes given (not 0) are taken instead of
  // the description's (a fallback font takes its font's).
  bool Open(const SLogFont& font, const std::string& file, int index, bool embolden, bool oblique, int xppem = 0,
            int ppem = 0);
  // Loads a character's glyph, or a glyph index's (with kGlyphIndexFlag).
  bool Load(char32_t character, bool turned);
  // The loaded glyph's pixels within seen, rendered or found among the parts
  // kept (see GetGlyph); whole when it lies within them.
  const SGlyph* Draw(char32_t character, bool turned, const FT_Vector_& delta, const SRect& seen, bool& whole);
  // Keeps a glyph of this font, first letting go of those of every font used
  // longest ago until all fit within the bound.
  const SKeptGlyph& Keep(char32_t character, bool drawn, SGlyph&& glyph);
  // The font of a face of this font's fallback list at this font's sizes,
  // one for every font that falls back to it; null when it cannot be opened.
  std::shared_ptr<CRealizedFont> MakeFallback(const SMatchedFace& face) const;
  // The first font of the fallback list that has the character (a colour
  // one only when asked for); null when none has.
  ILayoutFont* FindFallback(char32_t character, bool color);

  SFace* m_face = nullptr;
  std::uint32_t m_id = 0;
  std::string m_key;
  std::string m_family;
  std::string m_file;
  STextMetric m_metrics;
  int m_escapement = 0;
  bool m_mono = false;
  bool m_embolden = false;
  bool m_oblique = false;
  bool m_underline = false;
  bool m_strikeOut = false;
  int m_underlinePosition = 0;
  int m_underlineThickness = 1;
  int m_strikeOutPosition = 0;
  int m_strikeOutThickness = 1;
  int m_reach = 0;
  // A colour bitmap font's size over that of the bitmaps it scales (0 for
  // other fonts): its face (CBDT, sbix) has no outlines, its glyphs are
  // pictures at fixed sizes, drawn in their colours, scaled from the size
  // nearest the font's.
  double m_bitmapScale = 0;
  int m_asciiAdvances[128];
  std::unordered_map<char32_t, int> m_advances;
  // The description, its sizes, and the layout's fonts and answers.
  SLogFont m_description;
  int m_xppem = 0;
  int m_ppem = 0;
  // Whether the face has each of the characters the per-character path draws
  // most (up to U+058F: Latin, Greek, Cyrillic, Armenian): 2 until asked.
  std::uint8_t m_firstPresent[0x590];
  std::uint8_t m_printableAscii = 2;
  std::unordered_map<char32_t, bool> m_present;
  std::unique_ptr<CShapingFont> m_shaping;
  // The family matched for the description (empty for a fallback font,
  // which has none of its own), and the fonts it falls back to.
  std::string m_matchedName;
  std::shared_ptr<CFallbackFonts> m_fallbackFonts;
  bool m_fallbackFontsMade = false;
  std::vector<std::shared_ptr<CRealizedFont>> m_fallbacks;
  std::unordered_map<char32_t, ILayoutFont*> m_fallbackOf;
  std::unordered_map<char32_t, ILayoutFont*> m_colorFallbackOf;
  // The glyphs kept for this font, in the list of all fonts' glyphs.
  std::unordered_map<char32_t, CKeptGlyphs::iterator> m_glyphs;
};

// The bytes of the glyphs kept for all fonts, and of the parts.
std::size_t GetKeptGlyphBytes();
std::size_t GetKeptPartBytes();

// What loading glyphs may cost a text call (a TextOut, a DrawText, a
// measurement): the points of the outlines it loads and hints, up to
// kMaxCallOutlinePoints (a label of text in any script, a megabyte of Han
// measured whole, loads a few million; 5,000 glyphs of 9,000 points each
// took 13 s). Past that the call draws no glyph it has not kept, and takes
// the advances of glyphs it has not measured from the font's metrics,
// unhinted (FreeType's, to whole pixels); those are kept as measured. Outside
// a call (a scope of this class), glyphs load without bound.
inline constexpr long kMaxCallOutlinePoints = 1L << 23;
class CGlyphLoadScope {
public:
  CGlyphLoadScope();
  ~CGlyphLoadScope();
  CGlyphLoadScope(const CGlyphLoadScope&) = delete;
  CGlyphLoadScope& operator=(const CGlyphLoadScope&) = delete;
};
// Whether a glyph may be loaded; and the points of one loaded, charged to
// the call.
bool MayLoadGlyph();
void ChargeGlyphLoad(long points);
// The advance of a glyph, unhinted, in whole pixels, with made-up bold's
// widening: without loading it (for a call past its bound).
int GetUnhintedAdvance(FT_Face face, unsigned glyph, bool embolden, double bitmapScale = 0);
// The outline points a process has loaded within calls, for the tests.
long GetCallOutlinePoints();

// Descriptions whose families fontconfig resolves alike (they differ in
// families that no font has) share their matched face and their fallback
// list (true, as always), or each family is matched and sorted for alone
// (for tests that compare the two; the fonts made since keep what they
// have). How many fallback lists have been sorted, for tests.
void SetShareResolvedFonts(bool share);
std::size_t CountFallbackListsSorted();

// Changes whenever the private font files change, so fonts are matched again.
// Adding a file that is installed already (under any spelling of its path)
// changes nothing.
unsigned GetFontGeneration();
int AddPrivateFontFile(const char* path);
bool RemovePrivateFontFile(const char* path);
// The family of the first face of a file added with AddPrivateFontFile; "" when not added.
std::string GetPrivateFontFileFamily(const char* path);
// Why a font file was refused (see FontAdmission.h) when it was last added or
// opened under this path; "" when it was not.
std::string GetFontFileRefusal(const char* path);

} // namespace Orrin::Platform::Detail
