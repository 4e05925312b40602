#pragma once
// Fonts as the text calls use them: a font description matched with
// fontconfig (private font files first, then the installed fonts), opened
// with FreeType at the size the description asks for, with its metrics; one
// FreeType face per font file and face index, shared by the fonts made from
// it; rendered glyphs kept for all fonts together, within a bound in bytes.
// Used under the layer's lock only.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Platform::Detail {

// A rendered glyph: coverage bytes (0 to 255), width x height, placed with its
// top-left pixel at (left, top) from the pen position on the base line
// (y grows downwards).
struct SGlyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
};

class CRealizedFont;

// A glyph kept for a font.
struct SKeptGlyph {
  CRealizedFont* font = nullptr;
  char32_t character = 0;
  // False for a character that has no glyph to draw.
  bool drawn = false;
  SGlyph glyph;
  std::size_t bytes = 0;
};
using CKeptGlyphs = std::list<SKeptGlyph>;

class CRealizedFont {
public:
  // Null when no font can be opened for the description, not even the default.
  static std::shared_ptr<CRealizedFont> Create(const SLogFont& font);
  ~CRealizedFont();
  CRealizedFont(const CRealizedFont&) = delete;
  CRealizedFont& operator=(const CRealizedFont&) = delete;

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

  // The advance of a character in whole pixels: 0 for control characters,
  // that of a space for a tab.
  int GetAdvance(char32_t character);
  // The character's glyph upright, or null when it has none to draw. Only its
  // pixels within seen (a box of pixels from the pen position on the base
  // line, y downwards: those the text may show) are rendered: a glyph that
  // lies within them whole is rendered whole and kept; of another one only
  // the part within them is rendered (its box is that part), and it lasts
  // until the next glyph is asked of any font. Either way its pixels are
  // those of the glyph rendered whole.
  const SGlyph* GetGlyph(char32_t character, const SRect& seen);
  // The character's glyph turned by the escapement, for a pen position whose
  // fractions (0 <= f < 1, y downwards) are given, its part within seen (from
  // the whole pixel of the pen position) alone; false when there is none.
  bool RenderTurned(char32_t character, double fractionX, double fractionY, const SRect& seen, SGlyph& glyph);

private:
  struct SFace;
  CRealizedFont() = default;
  bool Open(const SLogFont& font, const std::string& file, int index, bool embolden, bool oblique);
  bool Load(char32_t character, bool turned);
  bool Render(const SRect& seen, SGlyph& glyph, bool& whole);
  // Keeps a glyph of this font, first letting go of those of every font used
  // longest ago until all fit within the bound.
  const SKeptGlyph& Keep(char32_t character, bool drawn, SGlyph&& glyph);

  SFace* m_face = nullptr;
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
  int m_asciiAdvances[128];
  std::unordered_map<char32_t, int> m_advances;
  // The glyphs kept for this font, in the list of all fonts' glyphs.
  std::unordered_map<char32_t, CKeptGlyphs::iterator> m_glyphs;
};

// The bytes of the glyphs kept for all fonts.
std::size_t GetKeptGlyphBytes();

// Changes whenever the private font files change, so fonts are matched again.
// Adding a file that is installed already (under any spelling of its path)
// changes nothing.
unsigned GetFontGeneration();
int AddPrivateFontFile(const char* path);
bool RemovePrivateFontFile(const char* path);
// The family of the first face of a file added with AddPrivateFontFile; "" when not added.
std::string GetPrivateFontFileFamily(const char* path);

} // namespace Orrin::Platform::Detail
