#pragma once
// A TrueType font file made in memory: a family name and a few glyphs, each a
// list of contours of on-curve points in font units (1024 to the em unless
// given; 0.78 em above the baseline, 0.2 below), every glyph 0.59 em wide. For
// tests that need glyphs no installed font has, such as one without any width
// or one far larger than its em.

#include <cstdint>
#include <string>
#include <vector>

namespace OrrinTest {

struct STinyGlyph {
  char32_t character = 0;
  // Closed contours of on-curve points (x, y), y pointing up; each point
  // within 32767 units of the one before (the file stores the differences).
  std::vector<std::vector<std::pair<int, int>>> contours;
};

// The font file's bytes.
std::vector<std::uint8_t> MakeTinyFont(const std::string& family, const std::vector<STinyGlyph>& glyphs,
                                       int unitsPerEm = 1024);

} // namespace OrrinTest
