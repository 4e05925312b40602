/*
 * Writes small TrueType fonts byte by byte, so that tests can have exactly the glyphs and layout
 * rules they need. MakeTinyFont builds each table in a CBytes buffer, adds GSUB and GPOS when a
 * layout is given, and leaves the directory, checksums and padding to WriteTables. Glyph numbers
 * are the position in the glyph list plus one, because glyph 0 is .notdef, and outlines, character
 * map and layout tables all rely on that. The remaining functions take finished fonts apart, swap
 * their tables or join fonts into a collection, which works because the directory has a fixed
 * shape.
 */
#include "TinyFont.h"

#include <algorithm>
#include <map>
#include <string>

namespace OrrinTest {

namespace {

// At 1024 units to the em; other ems scale them.
constexpr int kAscender = 800;
constexpr int kDescender = -200;
constexpr int kAdvance = 600;

// Big-endian writing, as the format stores everything.
class CBytes {
public:
  // Keeps the low 8 bits; U16 likewise drops what lies above 16 bits, so callers must keep their
  // counts and offsets in range.
  void U8(unsigned value) { m_bytes.push_back(std::uint8_t(value)); }
  void U16(unsigned value) {
    U8(value >> 8);
    U8(value);
  }
  // Goes through the 16-bit signed type to get two's complement: -200 is written as FF 38.
  void I16(int value) { U16(unsigned(std::uint16_t(std::int16_t(value)))); }
  void U32(std::uint32_t value) {
    U16(value >> 16);
    U16(value & 0xFFFF);
  }
  // Reads four characters whatever the string's length, so a tag has to be padded to four by the
  // caller.
  void Tag(const char* tag) {
    for (int i = 0; i < 4; ++i)
      U8(std::uint8_t(tag[i]));
  }
  void Append(const std::vector<std::uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
  void Align4() {
    while (m_bytes.size() % 4 != 0)
      U8(0);
  }
  std::size_t Size() const { return m_bytes.size(); }
  const std::vector<std::uint8_t>& Get() const { return m_bytes; }

private:
  std::vector<std::uint8_t> m_bytes;
};

struct SBox {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

SBox BoxOf(const STinyGlyph& glyph) {
  SBox box;
  // The first point sets the box; starting from zeros would pull the origin into a glyph that
  // spans 100 to 500. A glyph without contours keeps the all-zero box.
  bool first = true;
  for (const auto& contour : glyph.contours)
    for (const auto& [x, y] : contour) {
      if (first) {
        box = {x, y, x, y};
        first = false;
      }
      box.xMin = std::min(box.xMin, x);
      box.yMin = std::min(box.yMin, y);
      box.xMax = std::max(box.xMax, x);
      box.yMax = std::max(box.yMax, y);
    }
  return box;
}

// One simple glyph: every point on the curve, coordinates as 16-bit deltas;
// or a composite of one other glyph (its index in the file), unmoved.
std::vector<std::uint8_t> GlyphData(const STinyGlyph& glyph, const std::vector<STinyGlyph>& glyphs) {
  CBytes data;
  // A copy carries the box of the glyph it refers to. That glyph must have contours of its own,
  // since BoxOf does not follow a second copyOf and maxp declares a depth of one.
  if (glyph.copyOf >= 0) {
    const SBox box = BoxOf(glyphs[std::size_t(glyph.copyOf)]);
    // A contour count of -1 marks the glyph as a composite.
    data.I16(-1);
    data.I16(box.xMin);
    data.I16(box.yMin);
    data.I16(box.xMax);
    data.I16(box.yMax);
    data.U16(0x0003); // arguments are 16-bit offsets
    // copyOf counts from 0 in the list, while the file's glyph 0 is .notdef, hence the added one.
    data.U16(unsigned(glyph.copyOf + 1));
    data.I16(0);
    data.I16(0);
    return data.Get();
  }
  // No bytes at all means no outline: loca then holds the same offset twice in a row, as for a
  // space.
  if (glyph.contours.empty())
    return {};
  const SBox box = BoxOf(glyph);
  data.I16(int(glyph.contours.size()));
  data.I16(box.xMin);
  data.I16(box.yMin);
  data.I16(box.xMax);
  data.I16(box.yMax);
  // Contours are given by the index of their last point, so the count starts at -1: contours of 4
  // and 3 points write 3 and 6.
  int last = -1;
  for (const auto& contour : glyph.contours) {
    last += int(contour.size());
    data.U16(unsigned(last));
  }
  data.U16(0); // no instructions
  bool first = true;
  for (const auto& contour : glyph.contours)
    for (std::size_t i = 0; i < contour.size(); ++i) {
      // The overlap bit counts on the glyph's first flag only. No flag sets the short or repeat
      // bits, which is why every coordinate below takes two bytes.
      data.U8(first && glyph.overlapping ? 0x41 : 0x01); // on the curve; overlapping
      first = false;
    }
  // The deltas run on from one contour into the next, so previous is not reset between contours,
  // only between x and y. A square with x of 100, 100, 500, 500 writes 100, 0, 400, 0.
  int previous = 0;
  for (const auto& contour : glyph.contours)
    for (const auto& point : contour) {
      data.I16(point.first - previous);
      previous = point.first;
    }
  previous = 0;
  for (const auto& contour : glyph.contours)
    for (const auto& point : contour) {
      data.I16(point.second - previous);
      previous = point.second;
    }
  return data.Get();
}

void NameRecord(CBytes& records, CBytes& strings, unsigned id, const std::string& text) {
  records.U16(3);     // Windows
  records.U16(1);     // Unicode BMP
  records.U16(0x409); // English
  records.U16(id);
  records.U16(unsigned(text.size() * 2));
  // The offset is the size of the strings so far, so it must be taken before the text is added.
  // Each char becomes one 16-bit unit, which suits ASCII names: "Regular" takes 14 bytes.
  records.U16(unsigned(strings.Size()));
  for (const char c : text)
    strings.U16(std::uint8_t(c));
}

// ---- Layout tables ----

using CGlyphIds = std::map<char32_t, unsigned>;

unsigned GlyphOf(const CGlyphIds& ids, char32_t character) {
  const auto found = ids.find(character);
  // A character without a glyph in the font becomes .notdef instead of failing.
  return found == ids.end() ? 0 : found->second;
}

// A coverage table of format 1: the glyphs, in ascending order.
std::vector<std::uint8_t> Coverage(const std::vector<unsigned>& glyphs) {
  CBytes coverage;
  // The order is the caller's to keep: readers may search the list in halves, and a glyph's
  // position in it picks the set or record that belongs to it.
  coverage.U16(1);
  coverage.U16(unsigned(glyphs.size()));
  for (const unsigned glyph : glyphs)
    coverage.U16(glyph);
  return coverage.Get();
}

// The substitutions of a lookup by the glyph they start from, in ascending
// order of it.
std::map<unsigned, std::vector<const STinySubstitution*>> ByFirstGlyph(const STinyLookup& lookup,
                                                                      const CGlyphIds& ids) {
  // The map sorts by glyph number, which both the coverage and the order of the sets depend on.
  // Within a group the order given is kept. The groups point into the lookup, which must outlive
  // them; a substitution from nothing makes at(0) throw.
  std::map<unsigned, std::vector<const STinySubstitution*>> groups;
  for (const STinySubstitution& substitution : lookup.substitutions)
    groups[GlyphOf(ids, substitution.from.at(0))].push_back(&substitution);
  return groups;
}

std::vector<unsigned> KeysOf(const std::map<unsigned, std::vector<const STinySubstitution*>>& groups) {
  std::vector<unsigned> keys;
  for (const auto& group : groups)
    keys.push_back(group.first);
  return keys;
}

// A lookup table of one subtable.
std::vector<std::uint8_t> Lookup(unsigned type, const std::vector<std::uint8_t>& subtable) {
  CBytes lookup;
  lookup.U16(type);
  lookup.U16(0);
  lookup.U16(1);
  // The subtable starts right after these four 16-bit fields, 8 bytes in.
  lookup.U16(8);
  lookup.Append(subtable);
  return lookup.Get();
}

// A GSUB lookup: of ligatures (type 4) when its first substitution is from
// several glyphs, else of multiple substitutions (type 2); format 1.
std::vector<std::uint8_t> SubstitutionLookup(const STinyLookup& lookup, const CGlyphIds& ids) {
  const auto groups = ByFirstGlyph(lookup, ids);
  // The first substitution decides for the whole lookup, so ligatures and multiple substitutions
  // cannot be mixed in one.
  const bool ligatures = !lookup.substitutions.empty() && lookup.substitutions[0].from.size() > 1;
  // The sets (ligature sets or sequences), each with its offsets from its start.
  std::vector<std::vector<std::uint8_t>> sets;
  for (const auto& [first, group] : groups) {
    CBytes set;
    if (ligatures) {
      set.U16(unsigned(group.size()));
      // A ligature set opens with its count and one offset per ligature. A ligature takes 4 bytes
      // and 2 for each glyph after the first: for ligatures of 3 and 4 glyphs the offsets are 6
      // and 14.
      std::size_t offset = 2 + 2 * group.size();
      for (const STinySubstitution* substitution : group) {
        set.U16(unsigned(offset));
        offset += 4 + 2 * (substitution->from.size() - 1);
      }
      // Shapers take the first ligature that matches, so the order of the substitutions given is
      // their priority.
      for (const STinySubstitution* substitution : group) {
        set.U16(GlyphOf(ids, substitution->to.at(0)));
        // The count includes the first glyph, which is not listed because the coverage already
        // stands for it.
        set.U16(unsigned(substitution->from.size()));
        for (std::size_t i = 1; i < substitution->from.size(); ++i)
          set.U16(GlyphOf(ids, substitution->from[i]));
      }
    } else {
      // One glyph can have one replacement sequence here, so only the first substitution of the
      // group is written.
      set.U16(unsigned(group[0]->to.size()));
      for (const char32_t character : group[0]->to)
        set.U16(GlyphOf(ids, character));
    }
    sets.push_back(set.Get());
  }
  CBytes subtable;
  subtable.U16(1);
  // Format, coverage offset and set count take 6 bytes, then 2 for each set. The coverage goes
  // last: sets of 8 and 6 bytes start at 10 and 18, and the coverage at 24.
  std::size_t offset = 6 + 2 * sets.size();
  std::size_t coverage = offset;
  for (const auto& set : sets)
    coverage += set.size();
  subtable.U16(unsigned(coverage));
  subtable.U16(unsigned(sets.size()));
  for (const auto& set : sets) {
    subtable.U16(unsigned(offset));
    offset += set.size();
  }
  for (const auto& set : sets)
    subtable.Append(set);
  subtable.Append(Coverage(KeysOf(groups)));
  return Lookup(ligatures ? 4 : 2, subtable.Get());
}

// Anchors of format 1 after their records: the records' offsets count from
// the array's start.
std::vector<std::uint8_t> AnchorArray(const std::vector<const STinyAnchor*>& anchors, bool marks) {
  CBytes array;
  array.U16(unsigned(anchors.size()));
  // A mark's record is its class and an offset, a base's just the offset as there is one class.
  // Two marks have their anchors at 10 and 16, two bases at 6 and 12, each anchor being 6 bytes.
  std::size_t offset = 2 + anchors.size() * (marks ? 4 : 2);
  for (std::size_t i = 0; i < anchors.size(); ++i, offset += 6) {
    if (marks)
      array.U16(0); // the one class
    array.U16(unsigned(offset));
  }
  for (const STinyAnchor* anchor : anchors) {
    array.U16(1);
    array.I16(anchor->x);
    array.I16(anchor->y);
  }
  return array.Get();
}

// A GPOS lookup of marks on bases (type 4, format 1), one class of marks.
std::vector<std::uint8_t> MarkToBaseLookup(const STinyLayout& layout, const CGlyphIds& ids) {
  // Orders the anchors by glyph and fills glyphs in step, so that an anchor's place in the array
  // equals its glyph's place in the coverage. When a character is given twice, its last anchor
  // stays.
  const auto sorted = [&](const std::vector<STinyAnchor>& anchors, std::vector<unsigned>& glyphs) {
    std::map<unsigned, const STinyAnchor*> byGlyph;
    for (const STinyAnchor& anchor : anchors)
      byGlyph[GlyphOf(ids, anchor.character)] = &anchor;
    std::vector<const STinyAnchor*> ordered;
    for (const auto& [glyph, anchor] : byGlyph) {
      glyphs.push_back(glyph);
      ordered.push_back(anchor);
    }
    return ordered;
  };
  std::vector<unsigned> markGlyphs, baseGlyphs;
  // Both arrays must be made before the coverages below, because making them is what fills
  // markGlyphs and baseGlyphs.
  const std::vector<std::uint8_t> markArray = AnchorArray(sorted(layout.marks, markGlyphs), true);
  const std::vector<std::uint8_t> baseArray = AnchorArray(sorted(layout.bases, baseGlyphs), false);
  const std::vector<std::uint8_t> markCoverage = Coverage(markGlyphs), baseCoverage = Coverage(baseGlyphs);
  CBytes subtable;
  subtable.U16(1);
  // Six 16-bit fields come first, then the four blocks. The offsets add up the sizes in the order
  // in which the blocks are appended below, so the two orders must stay the same.
  std::size_t offset = 12;
  subtable.U16(unsigned(offset));
  offset += markCoverage.size();
  subtable.U16(unsigned(offset));
  offset += baseCoverage.size();
  subtable.U16(1);
  subtable.U16(unsigned(offset));
  offset += markArray.size();
  subtable.U16(unsigned(offset));
  subtable.Append(markCoverage);
  subtable.Append(baseCoverage);
  subtable.Append(markArray);
  subtable.Append(baseArray);
  return Lookup(4, subtable.Get());
}

// A GSUB or GPOS table: every script given lists one feature, of every
// lookup; lookups written alike are written once.
std::vector<std::uint8_t> LayoutTable(const std::vector<std::string>& scripts, const std::string& feature,
                                      const std::vector<std::vector<std::uint8_t>>& lookups) {
  CBytes scriptList;
  scriptList.U16(unsigned(scripts.size()));
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    scriptList.Tag(scripts[i].c_str());
    // Records are 6 bytes and the script tables 12 each: two scripts have their tables at 14 and
    // 26. The records keep the order given, and the format wants the tags ascending.
    scriptList.U16(unsigned(2 + 6 * scripts.size() + 12 * i));
  }
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    scriptList.U16(4); // the default language system, right after
    scriptList.U16(0);
    scriptList.U16(0);
    // No required feature; the single feature index after it is 0, so all scripts share the one
    // feature.
    scriptList.U16(0xFFFF);
    scriptList.U16(1);
    scriptList.U16(0);
  }
  CBytes featureList;
  featureList.U16(1);
  featureList.Tag(feature.c_str());
  // The feature follows the 2-byte count and its own 6-byte record.
  featureList.U16(8);
  featureList.U16(0);
  featureList.U16(unsigned(lookups.size()));
  for (std::size_t i = 0; i < lookups.size(); ++i)
    featureList.U16(unsigned(i));
  CBytes lookupList;
  lookupList.U16(unsigned(lookups.size()));
  // Maps a lookup's bytes to the offset where they were written.
  std::map<std::string, std::size_t> written;
  CBytes bodies;
  for (const auto& lookup : lookups) {
    // The offset is worked out before the body is added, and emplace ignores it when the same
    // bytes are already known. Six equal lookups all point to 14 (2 + 2 * 6) and the body is
    // stored once, which helps to keep offsets within 16 bits.
    auto [at, fresh] = written.emplace(std::string(lookup.begin(), lookup.end()), 2 + 2 * lookups.size() + bodies.Size());
    if (fresh)
      bodies.Append(lookup);
    lookupList.U16(unsigned(at->second));
  }
  lookupList.Append(bodies.Get());
  CBytes table;
  table.U32(0x00010000);
  // The header is 10 bytes, a version and three offsets, with the script, feature and lookup lists
  // behind it in that order.
  table.U16(10);
  table.U16(unsigned(10 + scriptList.Size()));
  table.U16(unsigned(10 + scriptList.Size() + featureList.Size()));
  table.Append(scriptList.Get());
  table.Append(featureList.Get());
  table.Append(lookupList.Get());
  return table.Get();
}

void AddLayoutTables(const STinyLayout& layout, const std::vector<STinyGlyph>& glyphs,
                     std::map<std::string, std::vector<std::uint8_t>>& tables) {
  CGlyphIds ids;
  // When two glyphs have the same character, emplace keeps the first, and the layout rules refer
  // to that one.
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    ids.emplace(glyphs[i].character, unsigned(i) + 1);
  if (!layout.lookups.empty()) {
    std::vector<std::vector<std::uint8_t>> lookups;
    for (const STinyLookup& lookup : layout.lookups)
      lookups.push_back(SubstitutionLookup(lookup, ids));
    tables["GSUB"] = LayoutTable(layout.scripts, layout.feature, lookups);
  }
  if (!layout.marks.empty())
    tables["GPOS"] = LayoutTable(layout.scripts, "mark", {MarkToBaseLookup(layout, ids)});
}

} // namespace

std::vector<std::uint8_t> MakeTinyFont(const std::string& family, const std::vector<STinyGlyph>& glyphs,
                                       int unitsPerEm, STinyCell cell, const STinyLayout* layout) {
  // Integer division cuts towards zero: at 1000 units the default descender of -200 becomes -195.
  const auto scaled = [&](int units) { return units * unitsPerEm / 1024; };
  // Negative values in the cell ask for the defaults. The descent is given as a positive depth and
  // stored negated, as hhea expects.
  const int ascender = cell.ascent >= 0 ? cell.ascent : scaled(kAscender);
  const int descender = cell.descent >= 0 ? -cell.descent : scaled(kDescender);
  const int advance = scaled(kAdvance);
  const auto advanceOf = [&](const STinyGlyph& glyph) { return glyph.advance >= 0 ? glyph.advance : advance; };
  int widest = advance;
  for (const STinyGlyph& glyph : glyphs)
    widest = std::max(widest, advanceOf(glyph));
  const int count = int(glyphs.size()) + 1; // glyph 0 is the empty .notdef
  std::map<std::string, std::vector<std::uint8_t>> tables;

  CBytes glyf;
  // Holds the start of the first glyph's data and then the end of each glyph's, so it has as many
  // entries as the font has glyphs.
  std::vector<std::size_t> offsets{0};
  // Starts at zeros, so the font's box takes in the origin even when no glyph reaches it.
  SBox all;
  int maxPoints = 0, maxContours = 0;
  bool composite = false;
  for (const STinyGlyph& glyph : glyphs) {
    glyf.Append(GlyphData(glyph, glyphs));
    // Padding keeps the offsets even, without which halving them for the short loca would lose a
    // byte.
    glyf.Align4();
    offsets.push_back(glyf.Size());
    composite = composite || glyph.copyOf >= 0;
    const SBox box = BoxOf(glyph.copyOf >= 0 ? glyphs[std::size_t(glyph.copyOf)] : glyph);
    all = {std::min(all.xMin, box.xMin), std::min(all.yMin, box.yMin), std::max(all.xMax, box.xMax),
           std::max(all.yMax, box.yMax)};
    int points = 0;
    for (const auto& contour : glyph.contours)
      points += int(contour.size());
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, int(glyph.contours.size()));
  }
  // The first glyph's offset again: .notdef has no data. Offsets are halved
  // in 16 bits while they fit.
  const bool longOffsets = glyf.Size() > 0x1FFFE;
  CBytes loca;
  // A glyph's data runs from its own entry to the next, so loca needs one entry more than there
  // are glyphs, written after the loop. Two glyphs padded to 36 and 28 bytes give 0, 0, 36, 64, or
  // 0, 0, 18, 32 when halved.
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::size_t offset = i == 0 ? 0 : offsets[i - 1];
    if (longOffsets)
      loca.U32(std::uint32_t(offset));
    else
      loca.U16(unsigned(offset / 2));
  }
  if (longOffsets)
    loca.U32(std::uint32_t(offsets.back()));
  else
    loca.U16(unsigned(offsets.back() / 2));
  tables["glyf"] = glyf.Get();
  tables["loca"] = loca.Get();

  CBytes head;
  head.U32(0x00010000);
  head.U32(0x00010000);
  head.U32(0);          // checksum adjustment (not checked by readers)
  head.U32(0x5F0F3CF5); // magic
  head.U16(0x000B);
  head.U16(unsigned(unitsPerEm));
  for (int i = 0; i < 4; ++i)
    head.U32(0); // created, modified
  head.I16(all.xMin);
  head.I16(all.yMin);
  head.I16(all.xMax);
  head.I16(all.yMax);
  head.U16(0); // style
  head.U16(8); // smallest readable size
  head.I16(2);
  head.I16(longOffsets ? 1 : 0); // offsets in loca
  head.I16(0);
  tables["head"] = head.Get();

  CBytes hhea;
  hhea.U32(0x00010000);
  hhea.I16(ascender);
  hhea.I16(descender);
  hhea.I16(0);
  hhea.U16(unsigned(widest));
  hhea.I16(all.xMin);
  hhea.I16(advance - all.xMax);
  hhea.I16(all.xMax);
  hhea.I16(1);
  hhea.I16(0);
  hhea.I16(0);
  for (int i = 0; i < 4; ++i)
    hhea.I16(0);
  hhea.I16(0);
  // As many full metrics as glyphs: hmtx must hold an advance and a bearing for each, .notdef
  // included.
  hhea.U16(unsigned(count));
  tables["hhea"] = hhea.Get();

  CBytes hmtx;
  hmtx.U16(unsigned(advance));
  hmtx.I16(0);
  for (const STinyGlyph& glyph : glyphs) {
    hmtx.U16(unsigned(advanceOf(glyph)));
    // The left bearing equals the outline's xMin, so the outline is drawn where its coordinates
    // put it.
    hmtx.I16(BoxOf(glyph.copyOf >= 0 ? glyphs[std::size_t(glyph.copyOf)] : glyph).xMin);
  }
  tables["hmtx"] = hmtx.Get();

  CBytes maxp;
  maxp.U32(0x00010000);
  maxp.U16(unsigned(count));
  maxp.U16(unsigned(maxPoints));
  maxp.U16(unsigned(maxContours));
  maxp.U16(composite ? unsigned(maxPoints) : 0); // composite points and contours
  maxp.U16(composite ? unsigned(maxContours) : 0);
  maxp.U16(2);
  for (int i = 0; i < 6; ++i)
    maxp.U16(0);
  maxp.U16(composite ? 1 : 0); // component elements and depth
  maxp.U16(composite ? 1 : 0);
  tables["maxp"] = maxp.Get();

  // Format 4: one segment per character, then the closing one.
  std::vector<std::pair<unsigned, int>> map;
  // Glyphs with character 0 stay out of the map and can be reached by glyph number alone, for
  // instance through copyOf.
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i].character != 0)
      map.emplace_back(unsigned(glyphs[i].character), int(i) + 1);
  // Readers search the segments in halves, so the characters must ascend.
  std::sort(map.begin(), map.end());
  const unsigned segments = unsigned(map.size()) + 1;
  // Twice the largest power of two that is not above the segment count, and its exponent. Four
  // characters make 5 segments: searchRange 8, entrySelector 2 and a remainder of 10 - 8 = 2.
  unsigned searchRange = 2, entrySelector = 0;
  while (searchRange * 2 <= segments * 2) {
    searchRange *= 2;
    ++entrySelector;
  }
  CBytes subtable;
  subtable.U16(4);
  // 16 bytes of fixed fields, the padding included, and four arrays of 2 bytes a segment: 56 for 5
  // segments.
  subtable.U16(unsigned(16 + 8 * segments));
  subtable.U16(0);
  subtable.U16(segments * 2);
  subtable.U16(searchRange);
  subtable.U16(entrySelector);
  subtable.U16(segments * 2 - searchRange);
  // End codes, then start codes below; they are equal because a segment covers one character. With
  // 16 bits for each, characters above U+FFFF do not fit this table.
  for (const auto& [character, glyph] : map)
    subtable.U16(character);
  subtable.U16(0xFFFF);
  subtable.U16(0);
  for (const auto& [character, glyph] : map)
    subtable.U16(character);
  subtable.U16(0xFFFF);
  // The reader adds the delta to the character modulo 65536. For U+05D0 as glyph 1 it is 1 - 1488,
  // stored as 64049, and 1488 + 64049 wraps round to 1.
  for (const auto& [character, glyph] : map)
    subtable.U16(unsigned(glyph - int(character)) & 0xFFFF);
  // The closing segment's delta takes 0xFFFF to glyph 0.
  subtable.U16(1);
  // Zero range offsets tell the reader to use the deltas, so no glyph array follows.
  for (unsigned i = 0; i < segments; ++i)
    subtable.U16(0);
  CBytes cmap;
  cmap.U16(0);
  cmap.U16(1);
  cmap.U16(3);
  cmap.U16(1);
  cmap.U32(12);
  cmap.Append(subtable.Get());
  tables["cmap"] = cmap.Get();

  // Built apart because the strings follow all the records, while each record needs its string's
  // offset.
  CBytes records, strings;
  const std::string style = "Regular";
  NameRecord(records, strings, 1, family);
  NameRecord(records, strings, 2, style);
  NameRecord(records, strings, 4, family + " " + style);
  NameRecord(records, strings, 6, family);
  CBytes name;
  name.U16(0);
  // Must equal the number of NameRecord calls above, whose ids ascend as the format wants.
  name.U16(4);
  name.U16(unsigned(6 + records.Size()));
  name.Append(records.Get());
  name.Append(strings.Get());
  tables["name"] = name.Get();

  CBytes post;
  // Version 3 carries no glyph names.
  post.U32(0x00030000);
  for (int i = 0; i < 7; ++i)
    post.U32(0);
  tables["post"] = post.Get();

  if (layout)
    AddLayoutTables(*layout, glyphs, tables);
  return WriteTables(tables);
}

std::vector<std::uint8_t> WriteTables(const std::map<std::string, std::vector<std::uint8_t>>& tables) {
  // The table directory, tags in ascending order (the map's order).
  CBytes file;
  const unsigned tableCount = unsigned(tables.size());
  // The largest power of two not above the table count, and its exponent: 9 tables give 8 and 3,
  // written as 128, 3 and 16.
  unsigned range = 1, selector = 0;
  while (range * 2 <= tableCount) {
    range *= 2;
    ++selector;
  }
  file.U32(0x00010000);
  file.U16(tableCount);
  file.U16(range * 16);
  file.U16(selector);
  file.U16(tableCount * 16 - range * 16);
  std::size_t offset = 12 + 16 * tableCount;
  for (const auto& [tag, bytes] : tables) {
    // Sums the table as big-endian 32-bit words, wrapping on overflow. A short last word counts as
    // if filled with zeros, which agrees with the padding written later.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      sum += std::uint32_t(bytes[i]) << (24 - 8 * (i % 4));
    file.Tag(tag.c_str());
    file.U32(sum);
    file.U32(std::uint32_t(offset));
    // The true length is recorded, while the next offset is rounded up to 4: a table of 54 bytes
    // moves it by 56.
    file.U32(std::uint32_t(bytes.size()));
    offset += (bytes.size() + 3) / 4 * 4;
  }
  // Must go through the tables in the same order and with the same padding as above, or the
  // recorded offsets point elsewhere.
  for (const auto& [tag, bytes] : tables) {
    file.Append(bytes);
    file.Align4();
  }
  return file.Get();
}

} // namespace OrrinTest

namespace OrrinTest {

// The reverse of WriteTables, for a single font and not a collection. The tables are copies
// without their padding, and the directory's offsets and lengths have to lie within the font.
std::map<std::string, std::vector<std::uint8_t>> ReadTinyTables(const std::vector<std::uint8_t>& font) {
  const auto read = [&](std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k)
      value = value << 8 | font.at(at + std::size_t(k));
    return value;
  };
  std::map<std::string, std::vector<std::uint8_t>> tables;
  const unsigned count = read(4, 2);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * std::size_t(i);
    const std::string tag(font.begin() + std::ptrdiff_t(record), font.begin() + std::ptrdiff_t(record + 4));
    // The checksum at record + 4 is passed over, as WriteTables works it out anew.
    const std::size_t offset = read(record + 8, 4), length = read(record + 12, 4);
    tables[tag].assign(font.begin() + std::ptrdiff_t(offset), font.begin() + std::ptrdiff_t(offset + length));
  }
  return tables;
}

std::vector<std::uint8_t> ReplaceTinyTables(const std::vector<std::uint8_t>& font,
                                            const std::map<std::string, std::vector<std::uint8_t>>& replaced) {
  std::map<std::string, std::vector<std::uint8_t>> tables = ReadTinyTables(font);
  for (const auto& [tag, bytes] : replaced) {
    // Empty bytes mean removal; a tag the font lacks is added. Rewriting the whole file brings
    // offsets and checksums into line with the new sizes.
    if (bytes.empty())
      tables.erase(tag);
    else
      tables[tag] = bytes;
  }
  return WriteTables(tables);
}

STinyGlyph MakeTinyTriangles(int triangles) {
  STinyGlyph glyph{0, {}, 600};
  for (int k = 0; k < triangles; ++k) {
    // Multiples taken modulo the area scatter the triangles the same way on each run: k = 14 lands
    // on x = 18, y = 574. Points stay within 579 by 779 units.
    const int x = k * 37 % 500, y = k * 91 % 700;
    glyph.contours.push_back({{x, y}, {x + 40, y + 80}, {x + 80, y}});
  }
  return glyph;
}

std::vector<std::uint8_t> MakeTinyCollection(const std::vector<std::vector<std::uint8_t>>& fonts) {
  const auto read32 = [](const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  CBytes file;
  file.Tag("ttcf");
  file.U32(0x00010000);
  file.U32(std::uint32_t(fonts.size()));
  // The header is 12 bytes and one offset per font. With two fonts the first starts at 20, and if
  // it is 1000 bytes long the second starts at 1020.
  std::size_t offset = 12 + 4 * fonts.size();
  for (const std::vector<std::uint8_t>& font : fonts) {
    file.U32(std::uint32_t(offset));
    offset += (font.size() + 3) / 4 * 4;
  }
  // Each font whole, its tables' offsets made offsets in the collection.
  for (const std::vector<std::uint8_t>& font : fonts) {
    // Equals the offset written in the header, because both round a font's size up to 4.
    const std::size_t base = file.Size();
    std::vector<std::uint8_t> moved = font;
    const unsigned tables = unsigned(font[4]) << 8 | font[5];
    for (unsigned i = 0; i < tables; ++i) {
      const std::size_t at = 12 + 16 * std::size_t(i) + 8;
      // A collection's table offsets count from the start of the whole file: a table at 156 in a
      // font placed at 1020 moves to 1176. The tables' own bytes do not change, so their checksums
      // still hold.
      const std::uint32_t rebased = read32(font, at) + std::uint32_t(base);
      for (int k = 0; k < 4; ++k)
        moved[at + std::size_t(k)] = std::uint8_t(rebased >> (24 - 8 * k));
    }
    file.Append(moved);
    file.Align4();
  }
  return file.Get();
}

} // namespace OrrinTest
