#pragma once
// Fonts as the text calls use them: a font description matched with
// fontconfig (private font files first, then the installed fonts), opened
// with FreeType at the size the description asks for, with its metrics and a
// cache of rendered glyphs. Used under the layer's lock only.

#include <cstdint>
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
  // The character's glyph upright, or null when it has none to draw. A glyph
  // that reaches further than 8 ems from its pen position, on any side, is
  // blank (no pixels).
  const SGlyph* GetGlyph(char32_t character);
  // The character's glyph turned by the escapement, for a pen position whose
  // fractions (0 <= f < 1, y downwards) are given; false when there is none.
  // Blank, as upright, when it reaches too far.
  bool RenderTurned(char32_t character, double fractionX, double fractionY, SGlyph& glyph);

private:
  struct SFace;
  CRealizedFont() = default;
  bool Open(const SLogFont& font, const std::string& file, int index, bool embolden, bool oblique);
  bool Load(char32_t character, bool turned);
  bool Render(SGlyph& glyph);

  SFace* m_face = nullptr;
  std::string m_family;
  std::string m_file;
  STextMetric m_metrics;
  int m_escapement = 0;
  // How far a glyph may reach from its pen position, in pixels.
  int m_glyphReach = 0;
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
  std::unordered_map<char32_t, std::unique_ptr<SGlyph>> m_glyphs;
  std::size_t m_glyphBytes = 0;
};

// Changes whenever the private font files change, so fonts are matched again.
// Adding a file that is installed already (under any spelling of its path)
// changes nothing.
unsigned GetFontGeneration();
int AddPrivateFontFile(const char* path);
bool RemovePrivateFontFile(const char* path);
// The family of the first face of a file added with AddPrivateFontFile; "" when not added.
std::string GetPrivateFontFileFamily(const char* path);

} // namespace Orrin::Platform::Detail
