#pragma once
// Pixel memory as the device contexts see it: a view of width x height pixels
// of one format, addressed top row first whatever the order in memory, with
// the palette of indexed formats; and the operations every drawing call is
// built from (fills, single pixels, coverage blending, conversion to and from
// 32-bit pixels, pixman images over a view).

#include <pixman.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Platform::Detail {

enum class EPixelFormat : std::uint8_t {
  Indexed1, // one bit a pixel, most significant bit first, two palette entries
  Indexed8, // one byte a pixel, 256 palette entries
  Rgb555,   // 16 bits: 0RRRRRGGGGGBBBBB
  Rgb24,    // bytes b, g, r
  Argb32,   // 0xAARRGGBB, premultiplied; alpha is kept
  Xrgb32,   // 0xXXRRGGBB; alpha is always written as 255
};

int GetBitsPerPixel(EPixelFormat format);
// Bytes of one row: rounded up to a multiple of 4; computed in 64 bits.
std::int64_t GetRowBytes(std::int64_t width, int bitsPerPixel);

// The colours of an indexed bitmap and the search for the nearest of them.
class CPalette {
public:
  // count entries of colors (the rest of the size black).
  void Assign(const SRGBQuad* colors, int count, int size);
  int GetSize() const { return int(m_colors.size()); }
  const SRGBQuad& GetColor(int index) const { return m_colors[std::size_t(index)]; }
  void SetColor(int index, const SRGBQuad& color);
  // The index of the nearest colour by squared RGB distance; among equally
  // near colours the brightest (largest r + g + b), then the lowest index.
  std::uint8_t FindNearest(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

private:
  std::uint8_t Search(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
  void Changed();

  std::vector<SRGBQuad> m_colors;
  bool m_greyRamp = false;
  // Recent answers, by a hash of the colour; each entry is colour << 8 | index,
  // with bit 32 set when it is valid.
  mutable std::unique_ptr<std::array<std::uint64_t, 4096>> m_cache;
};

struct SPixelView {
  std::uint8_t* top = nullptr; // the first pixel of row 0 (the top row)
  std::ptrdiff_t stride = 0;   // bytes from one row to the row below
  int width = 0;
  int height = 0;
  EPixelFormat format = EPixelFormat::Argb32;
  CPalette* palette = nullptr; // indexed formats only
  // Columns before firstColumn and rows before firstRow have no memory (a
  // window's pixels partly outside its top-level window's): top is then the
  // address row 0 would have, and nothing reads or writes there.
  int firstColumn = 0;
  int firstRow = 0;

  bool IsValid() const { return top && width > 0 && height > 0; }
  std::uint8_t* Row(int y) const { return top + std::ptrdiff_t(y) * stride; }
  bool IsIndexed() const { return format == EPixelFormat::Indexed1 || format == EPixelFormat::Indexed8; }
};

// The value written for a colour: a palette index for indexed formats, else
// the pixel; for 32-bit formats alpha is the top byte.
std::uint32_t ColorToPixel(const SPixelView& view, COLORREF color, std::uint8_t alpha = 255);
// The colour a stored pixel value stands for.
COLORREF PixelToColor(const SPixelView& view, std::uint32_t pixel);

std::uint32_t ReadPixel(const SPixelView& view, int x, int y);
void WritePixel(const SPixelView& view, int x, int y, std::uint32_t pixel);

// Fills the boxes (inside the view) with the colour; on Argb32 views with the
// given alpha, on the others opaque.
void FillBoxes(const SPixelView& view, std::span<const pixman_box32_t> boxes, COLORREF color,
               std::uint8_t alpha = 255);

// Blends count pixels of row y from column x towards the colour by the
// coverages (0 leaves a pixel alone, 255 sets it); every pixel touched takes
// the alpha (Argb32 views; opaque on the others). When changed is given, it
// is set if a pixel changed (and left as it is otherwise).
void BlendCoverage(const SPixelView& view, int x, int y, const std::uint8_t* coverage, int count,
                   COLORREF color, std::uint8_t alpha, bool* changed = nullptr);
// Sets count pixels of row y from column x to the colour, as BlendCoverage
// does with coverage 255.
void SetCoverage(const SPixelView& view, int x, int y, int count, COLORREF color, std::uint8_t alpha,
                 bool* changed = nullptr);

// Draws count premultiplied 0xAARRGGBB pixels (a colour glyph's) over row y
// from column x: each pixel its colour plus what its alpha leaves of the
// pixel under it; every pixel with some alpha takes the alpha given (Argb32
// views; opaque on the others), as BlendCoverage does.
void BlendColors(const SPixelView& view, int x, int y, const std::uint32_t* colors, int count, std::uint8_t alpha);

// A run of pixels in a row: length pixels from column x, their coverages
// from offset in an array of them, or all 255 when offset is kFullCoverage.
struct SCoverageRun {
  int x = 0;
  int length = 0;
  std::uint32_t offset = 0;
};
inline constexpr std::uint32_t kFullCoverage = 0xFFFFFFFF;

// Blends rows of runs whose pixels lie inside the view, the first row at y,
// the runs' columns from x, as BlendCoverage and SetCoverage do: the runs of
// row r are runs[rowStarts[r]] up to runs[rowStarts[r + 1]].
void BlendRuns(const SPixelView& view, int x, int y, int rows, const std::uint32_t* rowStarts,
               const SCoverageRun* runs, const std::uint8_t* coverage, COLORREF color, std::uint8_t alpha,
               bool* changed = nullptr);

// Converts a rectangle of the view into 0xAARRGGBB pixels (alpha 255 for every
// format but Argb32), rows of outStride pixels.
void ExpandToArgb(const SPixelView& view, int x, int y, int width, int height, std::uint32_t* out,
                  std::ptrdiff_t outStride);

// Writes back into an indexed view the pixels of the boxes whose 0xAARRGGBB
// value in changed differs from original (both over the rectangle at
// (originX, originY) with rows of stride pixels).
void StoreChangedFromArgb(const SPixelView& view, std::span<const pixman_box32_t> boxes,
                          const std::uint32_t* changed, const std::uint32_t* original, int originX,
                          int originY, std::ptrdiff_t stride);

struct SPixmanImageRelease {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using TPixmanImage = std::unique_ptr<pixman_image_t, SPixmanImageRelease>;

// A pixman image over a view of a direct format (not indexed). withAlpha picks
// a8r8g8b8 for 32-bit views, else x8r8g8b8.
TPixmanImage CreatePixmanImage(const SPixelView& view, bool withAlpha);

// Sets the alpha byte of the boxes of a 32-bit view to 255.
void SetOpaque(const SPixelView& view, std::span<const pixman_box32_t> boxes);

} // namespace Orrin::Platform::Detail
