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
  void U8(unsigned value) { m_bytes.push_back(std::uint8_t(value)); }
  void U16(unsigned value) {
    U8(value >> 8);
    U8(value);
  }
  void I16(int value) { U16(unsigned(std::uint16_t(std::int16_t(value)))); }
  void U32(std::uint32_t value) {
    U16(value >> 16);
    U16(value & 0xFFFF);
  }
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
  if (glyph.copyOf >= 0) {
    const SBox box = BoxOf(glyphs[std::size_t(glyph.copyOf)]);
    data.I16(-1);
    data.I16(box.xMin);
    data.I16(box.yMin);
    data.I16(box.xMax);
    data.I16(box.yMax);
    data.U16(0x0003); // arguments are 16-bit offsets
    data.U16(unsigned(glyph.copyOf + 1));
    data.I16(0);
    data.I16(0);
    return data.Get();
  }
  if (glyph.contours.empty())
    return {};
  const SBox box = BoxOf(glyph);
  data.I16(int(glyph.contours.size()));
  data.I16(box.xMin);
  data.I16(box.yMin);
  data.I16(box.xMax);
  data.I16(box.yMax);
  int last = -1;
  for (const auto& contour : glyph.contours) {
    last += int(contour.size());
    data.U16(unsigned(last));
  }
  data.U16(0); // no instructions
  bool first = true;
  for (const auto& contour : glyph.contours)
    for (std::size_t i = 0; i < contour.size(); ++i) {
      data.U8(first && glyph.overlapping ? 0x41 : 0x01); // on the curve; overlapping
      first = false;
    }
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
  records.U16(unsigned(strings.Size()));
  for (const char c : text)
    strings.U16(std::uint8_t(c));
}

} // namespace

std::vector<std::uint8_t> MakeTinyFont(const std::string& family, const std::vector<STinyGlyph>& glyphs,
                                       int unitsPerEm, STinyCell cell) {
  const auto scaled = [&](int units) { return units * unitsPerEm / 1024; };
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
  std::vector<std::size_t> offsets{0};
  SBox all;
  int maxPoints = 0, maxContours = 0;
  bool composite = false;
  for (const STinyGlyph& glyph : glyphs) {
    glyf.Append(GlyphData(glyph, glyphs));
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
  hhea.U16(unsigned(count));
  tables["hhea"] = hhea.Get();

  CBytes hmtx;
  hmtx.U16(unsigned(advance));
  hmtx.I16(0);
  for (const STinyGlyph& glyph : glyphs) {
    hmtx.U16(unsigned(advanceOf(glyph)));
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
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i].character != 0)
      map.emplace_back(unsigned(glyphs[i].character), int(i) + 1);
  std::sort(map.begin(), map.end());
  const unsigned segments = unsigned(map.size()) + 1;
  unsigned searchRange = 2, entrySelector = 0;
  while (searchRange * 2 <= segments * 2) {
    searchRange *= 2;
    ++entrySelector;
  }
  CBytes subtable;
  subtable.U16(4);
  subtable.U16(unsigned(16 + 8 * segments));
  subtable.U16(0);
  subtable.U16(segments * 2);
  subtable.U16(searchRange);
  subtable.U16(entrySelector);
  subtable.U16(segments * 2 - searchRange);
  for (const auto& [character, glyph] : map)
    subtable.U16(character);
  subtable.U16(0xFFFF);
  subtable.U16(0);
  for (const auto& [character, glyph] : map)
    subtable.U16(character);
  subtable.U16(0xFFFF);
  for (const auto& [character, glyph] : map)
    subtable.U16(unsigned(glyph - int(character)) & 0xFFFF);
  subtable.U16(1);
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

  CBytes records, strings;
  const std::string style = "Regular";
  NameRecord(records, strings, 1, family);
  NameRecord(records, strings, 2, style);
  NameRecord(records, strings, 4, family + " " + style);
  NameRecord(records, strings, 6, family);
  CBytes name;
  name.U16(0);
  name.U16(4);
  name.U16(unsigned(6 + records.Size()));
  name.Append(records.Get());
  name.Append(strings.Get());
  tables["name"] = name.Get();

  CBytes post;
  post.U32(0x00030000);
  for (int i = 0; i < 7; ++i)
    post.U32(0);
  tables["post"] = post.Get();

  // The table directory, tags in ascending order (the map's order).
  CBytes file;
  const unsigned tableCount = unsigned(tables.size());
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
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      sum += std::uint32_t(bytes[i]) << (24 - 8 * (i % 4));
    file.Tag(tag.c_str());
    file.U32(sum);
    file.U32(std::uint32_t(offset));
    file.U32(std::uint32_t(bytes.size()));
    offset += (bytes.size() + 3) / 4 * 4;
  }
  for (const auto& [tag, bytes] : tables) {
    file.Append(bytes);
    file.Align4();
  }
  return file.Get();
}

} // namespace OrrinTest

namespace OrrinTest {

STinyGlyph MakeTinyTriangles(int triangles) {
  STinyGlyph glyph{0, {}, 600};
  for (int k = 0; k < triangles; ++k) {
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
  std::size_t offset = 12 + 4 * fonts.size();
  for (const std::vector<std::uint8_t>& font : fonts) {
    file.U32(std::uint32_t(offset));
    offset += (font.size() + 3) / 4 * 4;
  }
  // Each font whole, its tables' offsets made offsets in the collection.
  for (const std::vector<std::uint8_t>& font : fonts) {
    const std::size_t base = file.Size();
    std::vector<std::uint8_t> moved = font;
    const unsigned tables = unsigned(font[4]) << 8 | font[5];
    for (unsigned i = 0; i < tables; ++i) {
      const std::size_t at = 12 + 16 * std::size_t(i) + 8;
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
