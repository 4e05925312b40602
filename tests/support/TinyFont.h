#pragma once
// A TrueType font file made in memory: a family name and a few glyphs, each a
// list of contours of on-curve points in font units (1024 to the em, 800
// above the baseline, 200 below), every glyph 600 units wide. For tests that
// need glyphs no installed font has, such as one without any width.

#include <cstdint>
#include <string>
#include <vector>

namespace OrrinTest {

struct STinyGlyph {
  char32_t character = 0;
  // Closed contours of on-curve points (x, y), y pointing up.
  std::vector<std::vector<std::pair<int, int>>> contours;
};

// The font file's bytes.
std::vector<std::uint8_t> MakeTinyFont(const std::string& family, const std::vector<STinyGlyph>& glyphs);

} // namespace OrrinTest
