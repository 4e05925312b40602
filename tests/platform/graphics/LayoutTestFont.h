#pragma once
// A font file (or a font made in memory) at a pixel size as the text layout
// takes it, for the tests of the layout itself: its own glyphs, an optional
// fallback font for the characters it lacks, shaped by HarfBuzz.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/detail/TextLayout.h"

#include FT_SIZES_H

namespace OrrinTest {

inline constexpr const char* kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDroidFallbackFile = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
// Latin and Arabic with Graphite tables (fonts-sil-harmattan).
inline constexpr const char* kHarmattanFile = "/usr/share/fonts/truetype/harmattan/Harmattan-Regular.ttf";

class CLayoutTestFont final : public Orrin::Platform::Detail::ILayoutFont {
public:
  CLayoutTestFont(FT_Library library, const char* path, int pixels, CLayoutTestFont* fallback = nullptr)
      : m_fallback(fallback) {
    if (FT_New_Face(library, path, 0, &m_face) == 0)
      Open(pixels);
    else
      m_face = nullptr;
  }
  CLayoutTestFont(FT_Library library, std::vector<std::uint8_t> bytes, int pixels) : m_bytes(std::move(bytes)) {
    if (FT_New_Memory_Face(library, m_bytes.data(), FT_Long(m_bytes.size()), 0, &m_face) == 0)
      Open(pixels);
    else
      m_face = nullptr;
  }
  ~CLayoutTestFont() {
    m_shaping.reset();
    if (m_face)
      FT_Done_Face(m_face);
  }
  CLayoutTestFont(const CLayoutTestFont&) = delete;
  CLayoutTestFont& operator=(const CLayoutTestFont&) = delete;

  bool IsOpen() const { return m_face != nullptr; }
  bool HasCharacter(char32_t c) override { return FT_Get_Char_Index(m_face, c) != 0; }
  ILayoutFont* GetFallback(char32_t c) override {
    return m_fallback && m_fallback->HasCharacter(c) ? m_fallback : nullptr;
  }
  Orrin::Platform::Detail::CShapingFont* GetShapingFont() override { return m_shaping.get(); }
  unsigned Glyph(char32_t c) const { return FT_Get_Char_Index(m_face, c); }
  // The whole-pixel advance of a character, as the per-character path takes it.
  int Advance(char32_t c) {
    FT_Activate_Size(m_size);
    FT_Load_Char(m_face, c, FT_LOAD_TARGET_LIGHT);
    return int((m_face->glyph->advance.x + 32) >> 6);
  }

private:
  void Open(int pixels) {
    FT_New_Size(m_face, &m_size);
    FT_Activate_Size(m_size);
    FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixels));
    m_shaping = std::make_unique<Orrin::Platform::Detail::CShapingFont>(m_face, m_size, FT_LOAD_TARGET_LIGHT, false);
  }

  CLayoutTestFont* m_fallback = nullptr;
  std::vector<std::uint8_t> m_bytes;
  FT_Face m_face = nullptr;
  FT_Size m_size = nullptr;
  std::unique_ptr<Orrin::Platform::Detail::CShapingFont> m_shaping;
};

// A FreeType library of a test's own.
class CFreeTypeLibrary {
public:
  CFreeTypeLibrary() { FT_Init_FreeType(&m_library); }
  ~CFreeTypeLibrary() { FT_Done_FreeType(m_library); }
  CFreeTypeLibrary(const CFreeTypeLibrary&) = delete;
  CFreeTypeLibrary& operator=(const CFreeTypeLibrary&) = delete;
  operator FT_Library() const { return m_library; }

private:
  FT_Library m_library = nullptr;
};

} // namespace OrrinTest
