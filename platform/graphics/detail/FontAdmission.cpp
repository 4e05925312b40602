#include "platform/graphics/detail/FontAdmission.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace Orrin::Platform::Detail {

namespace {

constexpr std::uint32_t Tag(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
         std::uint32_t(std::uint8_t(c)) << 8 | std::uint8_t(d);
}

// Reads big-endian numbers of a file; a read past its end reads 0 and marks
// the reader.
class CReader {
public:
  CReader(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
  std::size_t Size() const { return m_size; }
  bool Within(std::size_t at, std::size_t length) const { return at <= m_size && length <= m_size - at; }
  std::uint32_t U16(std::size_t at) const {
    return Within(at, 2) ? std::uint32_t(m_bytes[at]) << 8 | m_bytes[at + 1] : 0;
  }
  std::uint32_t U32(std::size_t at) const {
    return Within(at, 4) ? U16(at) << 16 | U16(at + 2) : 0;
  }

private:
  const unsigned char* m_bytes;
  std::size_t m_size;
};

struct STable {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool found = false;
};

// The table records a file's faces may have read, in all: a collection's
// directories may overlap, each of thousands of records.
constexpr std::size_t kMaxRecordsRead = std::size_t(1) << 22;

// A table of the face whose directory is at face, clipped to the file; the
// records read counted in records.
STable FindTable(const CReader& file, std::size_t face, std::uint32_t tag, std::size_t& records) {
  const std::uint32_t tables = file.U16(face + 4);
  for (std::uint32_t i = 0; i < tables && file.Within(face + 12 + 16 * std::size_t(i), 16) && ++records <= kMaxRecordsRead;
       ++i) {
    const std::size_t record = face + 12 + 16 * std::size_t(i);
    if (file.U32(record) != tag)
      continue;
    STable table;
    table.offset = file.U32(record + 8);
    table.length = file.U32(record + 12);
    if (table.offset > file.Size())
      return {};
    table.length = std::min(table.length, file.Size() - table.offset);
    table.found = true;
    return table;
  }
  return {};
}

std::string Strikes(const char* table, std::uint32_t count) {
  return "its " + std::string(table) + " table has " + std::to_string(count) + " strikes, more than the " +
         std::to_string(kMaxStrikes) + " a font may have";
}

// The pictures of an sbix table (glyphs many as the face's maxp says).
std::string CheckSbix(const CReader& file, const STable& sbix, std::uint32_t glyphs) {
  const std::uint32_t strikes = file.U32(sbix.offset + 4);
  if (strikes > kMaxStrikes)
    return Strikes("sbix", strikes);
  for (std::uint32_t s = 0; s < strikes; ++s) {
    const std::size_t strikeAt = file.U32(sbix.offset + 8 + 4 * std::size_t(s));
    if (strikeAt >= sbix.length)
      continue;
    const std::size_t strike = sbix.offset + strikeAt;
    // The glyphs' offsets (glyphs + 1 of them) must lie in the table;
    // FreeType reads no glyph of a strike whose offsets do not.
    for (std::uint32_t g = 0; g < glyphs; ++g) {
      const std::size_t offsetAt = strike + 4 + 4 * std::size_t(g);
      if (offsetAt + 8 > sbix.offset + sbix.length)
        break;
      const std::size_t from = file.U32(offsetAt), to = file.U32(offsetAt + 4);
      // A record: its origin (4 bytes), its type, then the picture.
      if (to <= from || to - from < 8 + 24)
        continue;
      const std::size_t record = strike + from;
      if (!file.Within(record, 8 + 24) || record + 8 + 24 > sbix.offset + sbix.length)
        continue;
      if (file.U32(record + 4) != Tag('p', 'n', 'g', ' '))
        continue;
      // The PNG signature, then the IHDR chunk: its length, its type, the
      // width and the height.
      const std::size_t png = record + 8;
      if (file.U32(png) != 0x89504E47u || file.U32(png + 12) != Tag('I', 'H', 'D', 'R'))
        continue;
      const std::uint64_t width = file.U32(png + 16), height = file.U32(png + 20);
      if (width * height > kMaxGlyphPicturePixels)
        return "a picture of its sbix table is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than the " + std::to_string(kMaxGlyphPicturePixels) + " a glyph may have";
    }
  }
  return {};
}

// The tables of one face, those read already (by offset) not again.
std::string CheckFace(const CReader& file, std::size_t face, std::set<std::pair<std::uint32_t, std::size_t>>& read,
                      std::size_t& records) {
  const auto first = [&](std::uint32_t tag, STable& table) {
    table = FindTable(file, face, tag, records);
    return table.found && read.emplace(tag, table.offset).second;
  };
  STable table;
  for (const auto& [tag, name] : {std::pair{Tag('C', 'B', 'L', 'C'), "CBLC"}, std::pair{Tag('E', 'B', 'L', 'C'), "EBLC"},
                                  std::pair{Tag('b', 'l', 'o', 'c'), "bloc"}})
    if (first(tag, table) && file.U32(table.offset + 4) > kMaxStrikes)
      return Strikes(name, file.U32(table.offset + 4));
  if (first(Tag('s', 'b', 'i', 'x'), table)) {
    const STable maxp = FindTable(file, face, Tag('m', 'a', 'x', 'p'), records);
    const std::uint32_t glyphs = maxp.found && maxp.length >= 6 ? file.U16(maxp.offset + 4) : 0;
    if (std::string why = CheckSbix(file, table, glyphs); !why.empty())
      return why;
  }
  return {};
}

} // namespace

std::string CheckFontCost(const unsigned char* bytes, std::size_t size) {
  const CReader file(bytes, size);
  std::set<std::pair<std::uint32_t, std::size_t>> read;
  std::size_t records = 0;
  if (file.U32(0) != Tag('t', 't', 'c', 'f'))
    return CheckFace(file, 0, read, records);
  // A collection: every face (a face's directory is 12 bytes and more, so
  // their count is bounded by the file's size).
  const std::uint32_t faces = file.U32(8);
  std::set<std::size_t> directories;
  for (std::uint32_t i = 0; i < faces && file.Within(12 + 4 * std::size_t(i), 4); ++i) {
    const std::size_t face = file.U32(12 + 4 * std::size_t(i));
    if (!file.Within(face, 12) || !directories.insert(face).second)
      continue;
    if (std::string why = CheckFace(file, face, read, records); !why.empty())
      return why;
    if (records > kMaxRecordsRead)
      return "its faces have more than " + std::to_string(kMaxRecordsRead) + " table records in all";
  }
  return {};
}

} // namespace Orrin::Platform::Detail
