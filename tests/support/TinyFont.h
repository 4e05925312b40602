#pragma once
// A TrueType font file made in memory: a family name and a few glyphs, each a
// list of contours of on-curve points in font units (1024 to the em unless
// given; 0.78 em above the baseline, 0.2 below unless given), every glyph
// 0.59 em wide unless given. For tests that need glyphs no installed font
// has, such as one without any width, one far larger than its em, or a
// ligature many ems wide.

#include <cstdint>
#include <string>
#include <vector>

namespace OrrinTest {

struct STinyGlyph {
  char32_t character = 0;
  // Closed contours of on-curve points (x, y), y pointing up; each point
  // within 32767 units of the one before (the file stores the differences).
  std::vector<std::vector<std::pair<int, int>>> contours;
  // The advance in font units; below 0, 0.59 em.
  int advance = -1;
  // Marked as contours that overlap (FreeType renders such glyphs by
  // oversampling them).
  bool overlapping = false;
};

// The cell above and below the base line, in font units (the descent
// positive); below 0, 0.78 em and 0.2 em.
struct STinyCell {
  int ascent = -1;
  int descent = -1;
};

// The font file's bytes.
std::vector<std::uint8_t> MakeTinyFont(const std::string& family, const std::vector<STinyGlyph>& glyphs,
                                       int unitsPerEm = 1024, STinyCell cell = {});

} // namespace OrrinTest
