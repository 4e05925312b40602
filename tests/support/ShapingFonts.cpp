/*
 * Builds fonts whose GSUB lookups give a shaper much work from very few glyphs. The makers fill an
 * STinyLayout with substitutions and hand it to MakeTinyFont, two of them through the four glyphs
 * of MakeHebrewFont. MakeSkippedExtensionFont instead takes a finished lookups font apart, patches
 * two bytes of its GSUB and writes the tables again.
 */
#include "ShapingFonts.h"

#include "TinyFont.h"

namespace OrrinTest {

namespace {

std::vector<std::pair<int, int>> Block(int left, int bottom, int right, int top) {
  return {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
}

// ALEF, BET, GIMEL and a wide glyph of U+E000 (the ligatures'), with the
// layout given.
std::vector<std::uint8_t> MakeHebrewFont(const std::string& family, const STinyLayout& layout) {
  return MakeTinyFont(family,
                      {{U'\u05D0', {Block(100, 0, 500, 600)}},
                       {U'\u05D1', {Block(100, 0, 500, 400)}},
                       {U'\u05D2', {Block(100, 0, 300, 400)}},
                       {U'\uE000', {Block(100, 0, 900, 600)}, 1000}},
                      1024, {}, &layout);
}

} // namespace

std::vector<std::uint8_t> MakeDoublingFont(const std::string& family, int doublings) {
  STinyLayout layout;
  for (int i = 0; i < doublings; ++i)
    layout.lookups.push_back({{{{U'\u05D0'}, {U'\u05D0', U'\u05D0'}}}});
  return MakeTinyFont(family, {{U'\u05D0', {Block(100, 0, 500, 600)}, 0}, {U'\u05D1', {Block(100, 0, 500, 400)}}},
                      1024, {}, &layout);
}

std::vector<std::uint8_t> MakeLookupsFont(const std::string& family, int lookups) {
  STinyLayout layout;
  layout.lookups.push_back({{{{U'\u05D0', U'\u05D1'}, {U'\uE000'}}}});
  std::vector<char32_t> never(63, U'\u05D0');
  never.push_back(U'\u05D2');
  // Counts from 1 because the joining lookup is already there: 5 lookups are that one and four
  // alike.
  for (int i = 1; i < lookups; ++i)
    layout.lookups.push_back({{{never, {U'\uE000'}}}});
  return MakeHebrewFont(family, layout);
}

std::vector<std::uint8_t> MakeRareRulesFont(const std::string& family, int ligatures) {
  STinyLayout layout;
  layout.lookups.emplace_back();
  for (int i = 0; i < ligatures; ++i) {
    // Filled with BETs, then both ends are overwritten: i = 0 gives GIMEL, BET, GIMEL, and i = 1
    // has two BETs between.
    std::vector<char32_t> from(std::size_t(i) + 3, U'\u05D1');
    from.front() = U'\u05D2';
    from.back() = U'\u05D2';
    layout.lookups.back().substitutions.push_back({from, {U'\uE000'}});
  }
  return MakeHebrewFont(family, layout);
}

std::vector<std::uint8_t> MakeSkippedExtensionFont(const std::string& family, int lookups) {
  std::map<std::string, std::vector<std::uint8_t>> tables = ReadTinyTables(MakeLookupsFont(family, lookups));
  std::vector<std::uint8_t>& gsub = tables["GSUB"];
  const auto read = [&](std::size_t at) { return std::size_t(gsub.at(at)) << 8 | gsub.at(at + 1); };
  // The header's field at 8 leads to the lookup list, whose first offset follows a 2-byte count; a
  // lookup keeps its subtable's offset at 6. The first lookup differs from the others, so it
  // shares no bytes with them and the patch changes it alone.
  const std::size_t list = read(8);
  const std::size_t first = list + read(list + 2);
  const std::size_t subtable = first + read(first + 6);
  // The lookup's type 7 (an extension), its subtable's format 2.
  gsub.at(first + 1) = 7;
  gsub.at(subtable + 1) = 2;
  return WriteTables(tables);
}

} // namespace OrrinTest
