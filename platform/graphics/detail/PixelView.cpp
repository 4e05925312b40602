/*
 * Reads, writes and converts pixels in the layer's formats through a view of their memory. Colours
 * pass through two steps: ColorToPixel and PixelToColor translate between a COLORREF and a
 * format's raw value, and ReadPixel and WritePixel move raw values to and from memory. Fills and
 * blends have quicker paths for common formats and fall back on these steps for the others;
 * indexed formats also go through the palette's nearest-colour search. Coordinates are not clipped
 * here, so they must lie within the view.
 */
#include "platform/graphics/detail/PixelView.h"

#include <algorithm>
#include <cstring>

namespace Orrin::Platform::Detail {

namespace {

// The top bits are repeated at the bottom so that the full range is reached: 31 gives 255 rather
// than 248, 16 gives 132 and 0 stays 0.
std::uint8_t Widen5(std::uint32_t value) { return std::uint8_t((value << 3) | (value >> 2)); }

// Each channel loses its low three bits: (255, 128, 0) gives 31, 16 and 0, packed as 0x7E00.
std::uint32_t PackRgb555(COLORREF color) {
  return (std::uint32_t(GetRValue(color)) >> 3) << 10 | (std::uint32_t(GetGValue(color)) >> 3) << 5 |
         std::uint32_t(GetBValue(color)) >> 3;
}

// Blends one channel: coverage 255 gives the new value, 0 the old one.
std::uint8_t BlendChannel(std::uint32_t old, std::uint32_t value, std::uint32_t coverage) {
  // Adding 127 rounds to the nearest value. With old 100, value 200 and coverage 128, the sum is
  // 38300 and the result 150.
  return std::uint8_t((old * (255 - coverage) + value * coverage + 127) / 255);
}

// The entry's fourth byte is left out: palette colours count as opaque.
std::uint32_t Argb(const SRGBQuad& quad) {
  return 0xFF000000u | std::uint32_t(quad.red) << 16 | std::uint32_t(quad.green) << 8 | quad.blue;
}

COLORREF ArgbToColor(std::uint32_t argb) {
  return RGB(std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb));
}

std::uint32_t OpaqueArgb(COLORREF color) {
  return 0xFF000000u | std::uint32_t(GetRValue(color)) << 16 | std::uint32_t(GetGValue(color)) << 8 |
         GetBValue(color);
}

} // namespace

int GetBitsPerPixel(EPixelFormat format) {
  switch (format) {
  case EPixelFormat::Indexed1:
    return 1;
  case EPixelFormat::Indexed8:
    return 8;
  case EPixelFormat::Rgb555:
    return 16;
  case EPixelFormat::Rgb24:
    return 24;
  case EPixelFormat::Argb32:
  case EPixelFormat::Xrgb32:
    return 32;
  }
  return 0;
}

// Rows are padded to whole 32-bit words: 33 pixels of 1 bit take 8 bytes, and 3 pixels of 24 bits
// take 12. The 64-bit width keeps the product from overflowing for large int widths.
std::int64_t GetRowBytes(std::int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// ---- Palette ----

void CPalette::Assign(const SRGBQuad* colors, int count, int size) {
  // Entries past count keep the default colour, and colours past size are dropped. With a count of
  // 0, colors is not read and may be null.
  m_colors.assign(std::size_t(size), SRGBQuad{});
  for (int i = 0; i < std::min(count, size); ++i)
    m_colors[std::size_t(i)] = colors[i];
  Changed();
}

// The index is not checked and must be below the palette's size.
void CPalette::SetColor(int index, const SRGBQuad& color) {
  m_colors[std::size_t(index)] = color;
  Changed();
}

// Has to run after every change of the colours: FindNearest relies on both the grey-ramp flag and
// the cache, and would otherwise give indices for the old colours.
void CPalette::Changed() {
  m_greyRamp = m_colors.size() == 256;
  for (std::size_t i = 0; m_greyRamp && i < 256; ++i) {
    const SRGBQuad& c = m_colors[i];
    m_greyRamp = c.red == i && c.green == i && c.blue == i;
  }
  m_cache.reset();
}

std::uint8_t CPalette::FindNearest(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
  // Adding 1 before dividing rounds to the nearest: a sum of 4 gives 1, a sum of 5 gives 2.
  if (m_greyRamp) // the nearest grey (i, i, i) is the mean, which never lies half-way
    return std::uint8_t((unsigned(r) + g + b + 1) / 3);
  // Comparing two entries is too little work to be worth a cache of 32 KB.
  if (m_colors.size() <= 2)
    return Search(r, g, b);
  // make_unique zero-fills the array, so new entries lack the mark in bit 32 and cannot pass for a
  // stored black.
  if (!m_cache)
    m_cache = std::make_unique<std::array<std::uint64_t, 4096>>();
  const std::uint32_t color = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
  // The top 12 bits are folded onto the low 12: 0x123456 goes to slot 0x456 ^ 0x123 = 0x575.
  // Colours that share a slot replace each other, which is why the entry holds the whole colour
  // (bits 8 to 31) above its index (bits 0 to 7).
  const std::uint32_t slot = (color ^ (color >> 12)) & 0xFFF;
  const std::uint64_t entry = (*m_cache)[slot];
  if ((entry >> 32) == 1 && std::uint32_t(entry >> 8 & 0xFFFFFF) == color)
    return std::uint8_t(entry);
  const std::uint8_t index = Search(r, g, b);
  (*m_cache)[slot] = std::uint64_t(1) << 32 | std::uint64_t(color) << 8 | index;
  return index;
}

std::uint8_t CPalette::Search(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
  int best = 0;
  int bestDistance = 0x7FFFFFFF;
  int bestBrightness = -1;
  for (int i = 0; i < int(m_colors.size()); ++i) {
    const SRGBQuad& c = m_colors[std::size_t(i)];
    const int dr = int(c.red) - r, dg = int(c.green) - g, db = int(c.blue) - b;
    const int distance = dr * dr + dg * dg + db * db;
    const int brightness = int(c.red) + c.green + c.blue;
    // Of equally near entries the brighter wins, and of equally bright ones the first. For (1, 1,
    // 1) between (0, 0, 0) and (2, 2, 2), both at distance 3, the second is taken. An empty
    // palette gives 0.
    if (distance < bestDistance || (distance == bestDistance && brightness > bestBrightness)) {
      best = i;
      bestDistance = distance;
      bestBrightness = brightness;
    }
  }
  return std::uint8_t(best);
}

// ---- Single pixels ----

std::uint32_t ColorToPixel(const SPixelView& view, COLORREF color, std::uint8_t alpha) {
  const std::uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  switch (view.format) {
  case EPixelFormat::Indexed1:
  case EPixelFormat::Indexed8:
    // Without a palette every colour becomes index 0.
    return view.palette ? view.palette->FindNearest(r, g, b) : 0;
  case EPixelFormat::Rgb555:
    return PackRgb555(color);
  case EPixelFormat::Rgb24:
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
  case EPixelFormat::Argb32:
    // The only format that stores the caller's alpha; the others ignore it.
    return std::uint32_t(alpha) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
  case EPixelFormat::Xrgb32:
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
  }
  return 0;
}

COLORREF PixelToColor(const SPixelView& view, std::uint32_t pixel) {
  switch (view.format) {
  case EPixelFormat::Indexed1:
  case EPixelFormat::Indexed8: {
    // An 8-bit pixel can name an entry beyond a short palette; it then reads as colour 0.
    if (!view.palette || int(pixel) >= view.palette->GetSize())
      return 0;
    const SRGBQuad& c = view.palette->GetColor(int(pixel));
    return RGB(c.red, c.green, c.blue);
  }
  case EPixelFormat::Rgb555:
    return RGB(Widen5(pixel >> 10 & 31), Widen5(pixel >> 5 & 31), Widen5(pixel & 31));
  case EPixelFormat::Rgb24:
  case EPixelFormat::Argb32:
  case EPixelFormat::Xrgb32:
    return ArgbToColor(pixel);
  }
  return 0;
}

std::uint32_t ReadPixel(const SPixelView& view, int x, int y) {
  const std::uint8_t* row = view.Row(y);
  switch (view.format) {
  case EPixelFormat::Indexed1:
    // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down by 5.
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
  case EPixelFormat::Indexed8:
    return row[x];
  case EPixelFormat::Rgb555: {
    // Copied with memcpy, which asks nothing of the row's alignment or of the type the memory was
    // written as.
    std::uint16_t value;
    std::memcpy(&value, row + 2 * std::ptrdiff_t(x), 2);
    return value;
  }
  case EPixelFormat::Rgb24: {
    const std::uint8_t* p = row + 3 * std::ptrdiff_t(x);
    // In memory the bytes run blue, green, red; the raw value has red on top, like the 32-bit
    // formats, so PixelToColor treats them alike.
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
  }
  case EPixelFormat::Argb32:
  case EPixelFormat::Xrgb32: {
    std::uint32_t value;
    std::memcpy(&value, row + 4 * std::ptrdiff_t(x), 4);
    return value;
  }
  }
  return 0;
}

void WritePixel(const SPixelView& view, int x, int y, std::uint32_t pixel) {
  std::uint8_t* row = view.Row(y);
  switch (view.format) {
  case EPixelFormat::Indexed1: {
    const std::uint8_t mask = std::uint8_t(0x80 >> (x & 7));
    // Any pixel value other than 0 sets the bit; the other seven pixels in the byte are kept.
    row[x >> 3] = std::uint8_t((row[x >> 3] & ~mask) | (pixel ? mask : 0));
    return;
  }
  case EPixelFormat::Indexed8:
    row[x] = std::uint8_t(pixel);
    return;
  case EPixelFormat::Rgb555: {
    const std::uint16_t value = std::uint16_t(pixel);
    std::memcpy(row + 2 * std::ptrdiff_t(x), &value, 2);
    return;
  }
  case EPixelFormat::Rgb24: {
    std::uint8_t* p = row + 3 * std::ptrdiff_t(x);
    p[0] = std::uint8_t(pixel);
    p[1] = std::uint8_t(pixel >> 8);
    p[2] = std::uint8_t(pixel >> 16);
    return;
  }
  case EPixelFormat::Argb32:
    std::memcpy(row + 4 * std::ptrdiff_t(x), &pixel, 4);
    return;
  case EPixelFormat::Xrgb32: {
    // The unused byte is kept at 255 whatever the caller passes, so the pixel also reads as opaque
    // when taken for ARGB.
    const std::uint32_t value = pixel | 0xFF000000u;
    std::memcpy(row + 4 * std::ptrdiff_t(x), &value, 4);
    return;
  }
  }
}

// ---- Fills ----

namespace {

void FillIndexedBox(const SPixelView& view, const pixman_box32_t& box, std::uint8_t index) {
  // x2 and y2 lie just outside the box, here and in the other box loops.
  for (int y = box.y1; y < box.y2; ++y) {
    std::uint8_t* row = view.Row(y);
    if (view.format == EPixelFormat::Indexed8) {
      std::memset(row + box.x1, index, std::size_t(box.x2 - box.x1));
      continue;
    }
    for (int x = box.x1; x < box.x2; ++x) {
      const std::uint8_t mask = std::uint8_t(0x80 >> (x & 7));
      row[x >> 3] = std::uint8_t((row[x >> 3] & ~mask) | (index ? mask : 0));
    }
  }
}

} // namespace

void FillBoxes(const SPixelView& view, std::span<const pixman_box32_t> boxes, COLORREF color,
               std::uint8_t alpha) {
  if (boxes.empty() || !view.IsValid())
    return;
  if (view.IsIndexed()) {
    // The palette is searched once for the whole call, not per box or pixel.
    const std::uint8_t index = std::uint8_t(ColorToPixel(view, color));
    for (const pixman_box32_t& box : boxes)
      FillIndexedBox(view, box, index);
    return;
  }
  // Boxes are mostly short runs of lines: filled here, a call of a library a
  // box would cost more than the pixels.
  const std::uint32_t pixel = ColorToPixel(view, color, alpha);
  // Lowest byte first, the blue-green-red order WritePixel uses for 24 bits: 0x112233 is stored as
  // 33 22 11.
  const std::uint8_t bytes[4] = {std::uint8_t(pixel), std::uint8_t(pixel >> 8), std::uint8_t(pixel >> 16),
                                 std::uint8_t(pixel >> 24)};
  // The indexed formats have returned above, so this is 2, 3 or 4.
  const int size = GetBitsPerPixel(view.format) / 8;
  for (const pixman_box32_t& box : boxes)
    for (int y = box.y1; y < box.y2; ++y) {
      std::uint8_t* p = view.Row(y) + std::ptrdiff_t(box.x1) * size;
      // The difference becomes unsigned, so x1 must not exceed x2.
      const std::size_t count = std::size_t(box.x2 - box.x1);
      // Rows start on 4-byte boundaries, so the pixels of 16 and 32 bits are
      // aligned.
      if (size == 4)
        std::fill_n(reinterpret_cast<std::uint32_t*>(p), count, pixel);
      else if (size == 2)
        std::fill_n(reinterpret_cast<std::uint16_t*>(p), count, std::uint16_t(pixel));
      else
        for (std::size_t i = 0; i < count; ++i, p += 3)
          std::memcpy(p, bytes, 3);
    }
}

void SetOpaque(const SPixelView& view, std::span<const pixman_box32_t> boxes) {
  // The other formats have no alpha byte to set.
  if (view.format != EPixelFormat::Argb32 && view.format != EPixelFormat::Xrgb32)
    return;
  for (const pixman_box32_t& box : boxes)
    for (int y = box.y1; y < box.y2; ++y) {
      // Byte 3 of a pixel is bits 24 to 31 of its little-endian value; the three colour bytes stay
      // as they are.
      std::uint8_t* row = view.Row(y);
      for (int x = box.x1; x < box.x2; ++x)
        row[4 * std::ptrdiff_t(x) + 3] = 0xFF;
    }
}

namespace {

// Blends 32-bit pixels by their coverages; the bits that changed.
template <bool kTell>
inline std::uint32_t Blend32(std::uint8_t* p, const std::uint8_t* coverage, int count, std::uint32_t alphaBits,
                             std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint32_t changed = 0;
  for (int i = 0; i < count; ++i, p += 4) {
    const std::uint32_t c = coverage[i];
    // A pixel without coverage is skipped whole, so its alpha is kept too.
    if (c == 0)
      continue;
    std::uint32_t old;
    std::memcpy(&old, p, 4);
    // Only the colour channels are mixed. The alpha is replaced outright by alphaBits, even at a
    // coverage of 1.
    const std::uint32_t value = alphaBits | std::uint32_t(BlendChannel(old >> 16 & 0xFF, r, c)) << 16 |
                                std::uint32_t(BlendChannel(old >> 8 & 0xFF, g, c)) << 8 |
                                BlendChannel(old & 0xFF, b, c);
    // XOR leaves the differing bits and OR gathers them, so the result is 0 only when every pixel
    // written kept its value. Without kTell it is 0 whatever happened.
    if constexpr (kTell)
      changed |= value ^ old;
    std::memcpy(p, &value, 4);
  }
  return changed;
}

// Sets 32-bit pixels (rows start on 4-byte boundaries); the bits that
// changed.
template <bool kTell>
inline std::uint32_t Set32(std::uint8_t* p, int count, std::uint32_t value) {
  std::uint32_t changed = 0;
  std::uint32_t* pixels = reinterpret_cast<std::uint32_t*>(p);
  // The comparison has to come before the fill, which overwrites the old values. Callers that do
  // not ask are spared this extra pass.
  if constexpr (kTell)
    for (int i = 0; i < count; ++i)
      changed |= pixels[i] ^ value;
  std::fill_n(pixels, count, value);
  return changed;
}

std::uint32_t AlphaBits(const SPixelView& view, std::uint8_t alpha) {
  return std::uint32_t(view.format == EPixelFormat::Argb32 ? alpha : 255) << 24;
}

// BlendCoverage, telling whether a pixel changed or not.
template <bool kTell>
bool Blend(const SPixelView& view, int x, int y, const std::uint8_t* coverage, int count, COLORREF color,
           std::uint8_t alpha) {
  const std::uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  std::uint32_t changed = 0;
  // The 32-bit formats need no translation between raw values and colours, so they skip the slower
  // loop below.
  if (view.format == EPixelFormat::Argb32 || view.format == EPixelFormat::Xrgb32)
    return Blend32<kTell>(view.Row(y) + 4 * std::ptrdiff_t(x), coverage, count, AlphaBits(view, alpha), r, g, b) != 0;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t c = coverage[i];
    if (c == 0)
      continue;
    const std::uint32_t pixel = ReadPixel(view, x + i, y);
    const COLORREF old = PixelToColor(view, pixel);
    // Full coverage would give the same colour through BlendChannel; the shortcut saves the
    // arithmetic.
    const COLORREF mixed = c == 255 ? color
                                    : RGB(BlendChannel(GetRValue(old), r, c), BlendChannel(GetGValue(old), g, c),
                                          BlendChannel(GetBValue(old), b, c));
    const std::uint32_t value = ColorToPixel(view, mixed);
    // Raw values are compared, so a blend too faint for the format is no change: white at coverage
    // 4 over black gives 4 a channel, which 5 bits store as 0.
    changed |= value ^ pixel;
    WritePixel(view, x + i, y, value);
  }
  return changed != 0;
}

} // namespace

void BlendCoverage(const SPixelView& view, int x, int y, const std::uint8_t* coverage, int count,
                   COLORREF color, std::uint8_t alpha, bool* changed) {
  // *changed is set but never cleared here, so one flag, set to false beforehand, can gather the
  // answer over many calls.
  if (!changed)
    Blend<false>(view, x, y, coverage, count, color, alpha);
  else if (Blend<true>(view, x, y, coverage, count, color, alpha))
    *changed = true;
}

void SetCoverage(const SPixelView& view, int x, int y, int count, COLORREF color, std::uint8_t alpha,
                 bool* changed) {
  std::uint32_t differ = 0;
  if (view.format == EPixelFormat::Argb32 || view.format == EPixelFormat::Xrgb32) {
    std::uint8_t* p = view.Row(y) + 4 * std::ptrdiff_t(x);
    const std::uint32_t value = ColorToPixel(view, color, alpha);
    differ = changed ? Set32<true>(p, count, value) : Set32<false>(p, count, value);
  } else {
    // Translated once, as every pixel of the run gets the same value; for indexed formats this
    // saves a palette search per pixel.
    const std::uint32_t value = ColorToPixel(view, color);
    for (int i = 0; i < count; ++i) {
      differ |= ReadPixel(view, x + i, y) ^ value;
      WritePixel(view, x + i, y, value);
    }
  }
  if (changed && differ != 0)
    *changed = true;
}

void BlendColors(const SPixelView& view, int x, int y, const std::uint32_t* colors, int count, std::uint8_t alpha) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t source = colors[i];
    const std::uint32_t a = source >> 24;
    if (a == 0)
      continue;
    const COLORREF under = PixelToColor(view, ReadPixel(view, x + i, y));
    // The source colours are premultiplied by their alpha, so only the pixel beneath is scaled:
    // 128 at alpha 128 over 255 gives 128 + 127 = 255. The limit of 255 catches a source channel
    // larger than its alpha, which would otherwise wrap round in 8 bits.
    const auto channel = [&](std::uint32_t top, std::uint32_t bottom) {
      return std::uint8_t(std::min<std::uint32_t>(255, top + (bottom * (255 - a) + 127) / 255));
    };
    const COLORREF over = RGB(channel(source >> 16 & 0xFF, GetRValue(under)), channel(source >> 8 & 0xFF, GetGValue(under)),
                              channel(source & 0xFF, GetBValue(under)));
    // The stored alpha is the caller's argument, not the source's.
    WritePixel(view, x + i, y, ColorToPixel(view, over, alpha));
  }
}

namespace {

// The 32-bit path of BlendRuns: the colour's alpha bits and raw value are worked out once and
// shared by all runs.
template <bool kTell>
bool BlendRuns32(const SPixelView& view, int x, int y, int rows, const std::uint32_t* rowStarts,
                 const SCoverageRun* runs, const std::uint8_t* coverage, COLORREF color, std::uint8_t alpha) {
  const std::uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  const std::uint32_t alphaBits = AlphaBits(view, alpha), value = ColorToPixel(view, color, alpha);
  std::uint32_t changed = 0;
  // rowStarts holds rows + 1 entries. With {0, 2, 2, 3}, row 0 has runs 0 and 1, row 1 has none
  // and row 2 has run 2. The run pointer carries on from row to row and is not reset.
  const SCoverageRun* run = runs + rowStarts[0];
  for (int row = 0; row < rows; ++row) {
    std::uint8_t* line = view.Row(y + row) + 4 * std::ptrdiff_t(x);
    for (const SCoverageRun* end = runs + rowStarts[row + 1]; run < end; ++run) {
      std::uint8_t* p = line + 4 * std::ptrdiff_t(run->x);
      // kFullCoverage stands in place of an offset: such a run has no coverage bytes, and must not
      // be used to index them.
      changed |= run->offset == kFullCoverage
                     ? Set32<kTell>(p, run->length, value)
                     : Blend32<kTell>(p, coverage + run->offset, run->length, alphaBits, r, g, b);
    }
  }
  return changed != 0;
}

} // namespace

void BlendRuns(const SPixelView& view, int x, int y, int rows, const std::uint32_t* rowStarts,
               const SCoverageRun* runs, const std::uint8_t* coverage, COLORREF color, std::uint8_t alpha,
               bool* changed) {
  if (view.format == EPixelFormat::Argb32 || view.format == EPixelFormat::Xrgb32) {
    if (!changed)
      BlendRuns32<false>(view, x, y, rows, rowStarts, runs, coverage, color, alpha);
    else if (BlendRuns32<true>(view, x, y, rows, rowStarts, runs, coverage, color, alpha))
      *changed = true;
    return;
  }
  // The other formats go run by run through the general functions, which add to the same changed
  // flag.
  const SCoverageRun* run = runs + rowStarts[0];
  for (int row = 0; row < rows; ++row)
    for (const SCoverageRun* end = runs + rowStarts[row + 1]; run < end; ++run)
      if (run->offset == kFullCoverage)
        SetCoverage(view, x + run->x, y + row, run->length, color, alpha, changed);
      else
        BlendCoverage(view, x + run->x, y + row, coverage + run->offset, run->length, color, alpha, changed);
}

// ---- Conversions ----

void ExpandToArgb(const SPixelView& view, int x, int y, int width, int height, std::uint32_t* out,
                  std::ptrdiff_t outStride) {
  // Starts as zeros, so an index beyond the palette, or any index without one, expands to 0, which
  // has alpha 0, while real entries have alpha 255. The palette may have at most 256 entries.
  std::array<std::uint32_t, 256> palette{};
  if (view.IsIndexed() && view.palette)
    for (int i = 0; i < view.palette->GetSize(); ++i)
      palette[std::size_t(i)] = Argb(view.palette->GetColor(i));
  for (int j = 0; j < height; ++j) {
    // outStride counts pixels, not bytes.
    std::uint32_t* target = out + j * outStride;
    const std::uint8_t* row = view.Row(y + j);
    switch (view.format) {
    case EPixelFormat::Indexed1:
      for (int i = 0; i < width; ++i) {
        const int column = x + i;
        target[i] = palette[(row[column >> 3] >> (7 - (column & 7))) & 1];
      }
      break;
    case EPixelFormat::Indexed8:
      for (int i = 0; i < width; ++i)
        target[i] = palette[row[x + i]];
      break;
    case EPixelFormat::Argb32:
      // The one format whose own alpha is carried over.
      std::memcpy(target, row + 4 * std::ptrdiff_t(x), 4 * std::size_t(width));
      break;
    default:
      // Xrgb32 comes here too, so its unused byte is replaced by 255 and not copied.
      for (int i = 0; i < width; ++i)
        target[i] = OpaqueArgb(PixelToColor(view, ReadPixel(view, x + i, y + j)));
      break;
    }
  }
}

void StoreChangedFromArgb(const SPixelView& view, std::span<const pixman_box32_t> boxes,
                          const std::uint32_t* changed, const std::uint32_t* original, int originX,
                          int originY, std::ptrdiff_t stride) {
  for (const pixman_box32_t& box : boxes)
    for (int y = box.y1; y < box.y2; ++y) {
      // The boxes are in the view's coordinates, while the arrays start at the origin. With origin
      // (10, 20) and stride 8, pixel (12, 21) has a row offset of 8 - 10 = -2 and so element 10:
      // row 1, column 2.
      const std::ptrdiff_t rowOffset = (y - originY) * stride - originX;
      for (int x = box.x1; x < box.x2; ++x) {
        const std::uint32_t value = changed[rowOffset + x];
        // Pixels left alone are not written back, since the way through ARGB can lose something:
        // of two palette entries with the same colour, the index could come back as the other one.
        if (value != original[rowOffset + x])
          WritePixel(view, x, y, ColorToPixel(view, ArgbToColor(value)));
      }
    }
}

TPixmanImage CreatePixmanImage(const SPixelView& view, bool withAlpha) {
  pixman_format_code_t format;
  switch (view.format) {
  case EPixelFormat::Rgb555:
    format = PIXMAN_x1r5g5b5;
    break;
  case EPixelFormat::Rgb24:
    format = PIXMAN_r8g8b8;
    break;
  case EPixelFormat::Argb32:
  case EPixelFormat::Xrgb32:
    // With x8r8g8b8 pixman ignores the top byte and takes the pixels as opaque.
    format = withAlpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
    break;
  default:
    return nullptr;
  }
  // pixman wants rows a multiple of 4 bytes apart. A negative stride, as bottom-up bitmaps have,
  // passes.
  if (!view.IsValid() || view.stride % 4 != 0)
    return nullptr;
  // The image works directly on the view's memory, which must outlive it; what pixman draws lands
  // in the bitmap.
  return TPixmanImage(pixman_image_create_bits(format, view.width, view.height,
                                               reinterpret_cast<std::uint32_t*>(view.top), int(view.stride)));
}

} // namespace Orrin::Platform::Detail
