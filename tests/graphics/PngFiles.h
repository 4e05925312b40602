#pragma once
// PNG files for the picture tests: written with libpng in any colour type and
// depth, taken apart into chunks and put together again (with good or bad
// CRCs), and saved to files.

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace OrrinTest {

using CBytes = std::vector<std::uint8_t>;

// What to write: the rows hold the samples as libpng takes them (packed for
// depths below 8, big-endian for 16).
struct SPngDescription {
  int width = 1;
  int height = 1;
  int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  int depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> transparency; // tRNS of a palette
  bool grayOrRgbTransparency = false;     // tRNS of a grey or RGB image
  png_color_16 transparentColor{};
  std::vector<CBytes> rows;
};

inline CBytes WritePng(const SPngDescription& described) {
  CBytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t length) {
        auto* bytes = static_cast<CBytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, png_uint_32(described.width), png_uint_32(described.height), described.depth, described.colorType,
               described.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!described.palette.empty())
    png_set_PLTE(png, info, described.palette.data(), int(described.palette.size()));
  if (!described.transparency.empty())
    png_set_tRNS(png, info, described.transparency.data(), int(described.transparency.size()), nullptr);
  if (described.grayOrRgbTransparency)
    png_set_tRNS(png, info, nullptr, 0, &described.transparentColor);
  std::vector<png_bytep> rows;
  for (const CBytes& row : described.rows)
    rows.push_back(const_cast<png_bytep>(row.data()));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGBA file of the pixels (0xAARRGGBB, rows top first).
inline CBytes WriteRgbaPng(int width, int height, const std::vector<std::uint32_t>& pixels) {
  SPngDescription described;
  described.width = width;
  described.height = height;
  for (int y = 0; y < height; ++y) {
    CBytes row;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      row.insert(row.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24)});
    }
    described.rows.push_back(row);
  }
  return WritePng(described);
}

inline void SaveBytes(const std::string& path, const CBytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One chunk of a PNG file.
struct SChunk {
  std::string type;
  CBytes data;
  std::uint32_t crc = 0; // as stored
};

inline std::uint32_t ReadBig32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline void AppendBig32(CBytes& out, std::uint32_t v) {
  out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

inline std::uint32_t ChunkCrc(const SChunk& chunk) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
  return std::uint32_t(crc32(crc, chunk.data.data(), uInt(chunk.data.size())));
}

// The chunks of a well-formed file.
inline std::vector<SChunk> Chunks(const CBytes& file) {
  std::vector<SChunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t length = ReadBig32(&file[at]);
    SChunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
    chunk.data.assign(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length));
    chunk.crc = ReadBig32(&file[at + 8 + length]);
    chunks.push_back(chunk);
    at += 12 + length;
  }
  return chunks;
}

// A file of the chunks; each CRC is computed unless keepCrc (then the stored
// one is written).
inline CBytes Assemble(const std::vector<SChunk>& chunks, bool keepCrc = false) {
  CBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const SChunk& chunk : chunks) {
    AppendBig32(out, std::uint32_t(chunk.data.size()));
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    AppendBig32(out, keepCrc ? chunk.crc : ChunkCrc(chunk));
  }
  return out;
}

inline SChunk* FindChunk(std::vector<SChunk>& chunks, const char* type) {
  for (SChunk& chunk : chunks)
    if (chunk.type == type)
      return &chunk;
  return nullptr;
}

// The compressed form of bytes, as an IDAT chunk holds it.
inline CBytes Deflate(const CBytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  CBytes out(size);
  compress(out.data(), &size, raw.data(), uLong(raw.size()));
  out.resize(size);
  return out;
}

} // namespace OrrinTest
