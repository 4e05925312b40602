#pragma once
// A TrueType font file made in memory: a family name and glyphs, each a
// list of contours of on-curve points in font units (1024 to the em unless
// given; 0.78 em above the baseline, 0.2 below unless given), every glyph
// 0.59 em wide unless given. For tests that need glyphs no installed font
// has, such as one without any width, one far larger than its em, or a
// ligature many ems wide.

#include <cstdint>
#include <map>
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
  // When not below 0, the glyph is drawn as the glyph of that place in the
  // list (a composite glyph of it; contours are not read), so that many
  // glyphs of a large outline take a few bytes each.
  int copyOf = -1;
};

// The cell above and below the base line, in font units (the descent
// positive); below 0, 0.78 em and 0.2 em.
struct STinyCell {
  int ascent = -1;
  int descent = -1;
};

// A substitution of a GSUB lookup, by characters (each that of a glyph of
// the font): several glyphs in a row (from) become one (to, a ligature), or
// one (from) becomes several (to).
struct STinySubstitution {
  std::vector<char32_t> from;
  std::vector<char32_t> to;
};

// A lookup of ligatures (every substitution from two or more glyphs to one)
// or of multiple substitutions (from one glyph each).
struct STinyLookup {
  std::vector<STinySubstitution> substitutions;
};

// Where a mark is attached (the mark's anchor), or where a base takes its
// marks, in font units.
struct STinyAnchor {
  char32_t character = 0;
  int x = 0;
  int y = 0;
};

// OpenType layout tables: GSUB lookups, all of one feature, and marks
// positioned on bases (GPOS mark-to-base, one class of marks, the feature
// 'mark'), listed under the scripts given (their OpenType tags: "DFLT",
// "dev2", "thai" ...). A lookup written equal to an earlier one is that one
// again (the table names it twice): a font of thousands of lookups stays
// small.
struct STinyLayout {
  std::vector<std::string> scripts = {"DFLT"};
  std::string feature = "ccmp";
  std::vector<STinyLookup> lookups;
  std::vector<STinyAnchor> bases;
  std::vector<STinyAnchor> marks;
};

// The font file's bytes; with layout tables when given. Characters are of the
// Basic Multilingual Plane; a glyph of character 0 has none (it is reached by
// its index alone).
std::vector<std::uint8_t> MakeTinyFont(const std::string& family, const std::vector<STinyGlyph>& glyphs,
                                       int unitsPerEm = 1024, STinyCell cell = {},
                                       const STinyLayout* layout = nullptr);

// A glyph of no character of many small triangles strewn over its em (three
// points each): an outline far more complex than any real font's, for the
// bounds on what glyphs cost.
STinyGlyph MakeTinyTriangles(int triangles);

// A font file of the tables given by their tags (four characters).
std::vector<std::uint8_t> WriteTables(const std::map<std::string, std::vector<std::uint8_t>>& tables);
// The tables of a font file (one face, as MakeTinyFont writes them) by
// their tags.
std::map<std::string, std::vector<std::uint8_t>> ReadTinyTables(const std::vector<std::uint8_t>& font);
// A font file (one face, as MakeTinyFont writes them) with tables added or
// replaced (an empty one taken out): for fonts of tables MakeTinyFont does
// not write (colour pictures, Graphite).
std::vector<std::uint8_t> ReplaceTinyTables(const std::vector<std::uint8_t>& font,
                                            const std::map<std::string, std::vector<std::uint8_t>>& replaced);

// A font collection (a TrueType collection file) of the fonts given, each a
// face of it, in their order.
std::vector<std::uint8_t> MakeTinyCollection(const std::vector<std::vector<std::uint8_t>>& fonts);

} // namespace OrrinTest
