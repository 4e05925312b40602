// Copies, stretches and alpha blends between device contexts, through pixman.
//
// Every blit is one pixman composite over the visible part of the destination
// (the destination rectangle within the clip region), or one for each group
// of its rows. Indexed pixels take a detour through 32-bit scratch images:
// sources are expanded by their palette, destinations expanded, composed and
// mapped back to the nearest palette colours where they changed. Scratch
// images also separate a source from a destination that shares its memory.
//
// A scaled blit reads its source where it lies or a few rows at a time, so
// that its memory and time follow what it draws rather than the size of its
// source: pixman reads 32-bit pixels in place; for the nearest and bilinear
// filters other pixels are copied a group of destination rows at a time, the
// source rows the group samples; shrinking below half sums the source rows
// under each destination row, weighed as pixman's separable convolution
// weighs them, into the filtered pixels, which are then composed as they
// are. All give the pixels that filtering a 32-bit copy of the whole source
// area gives (the whole staging of Blits.h).

#include "platform/graphics/detail/Blits.h"

#include <algorithm>
#include <new>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/DeviceContext.h"

namespace Orrin::Platform {

namespace {

// Guarded by the layer's lock, as every blit is.
std::size_t g_scratchPeak = 0;
bool g_wholeSourceStaging = false;

// The scratch memory of one band, counted as it is taken.
class CScratchCount {
public:
  ~CScratchCount() { g_scratchPeak = std::max(g_scratchPeak, m_peak); }
  void Take(std::size_t bytes) {
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
  }
  void Give(std::size_t bytes) { m_held -= bytes; }

private:
  std::size_t m_held = 0, m_peak = 0;
};

struct SScratch {
  std::vector<std::uint32_t> pixels;
  Detail::TPixmanImage image;
  int width = 0;
  int height = 0;

  // A copy of a rectangle of a view as 32-bit pixels.
  bool Load(const Detail::SPixelView& view, int x, int y, int w, int h, bool withAlpha,
            CScratchCount& count) {
    width = w;
    height = h;
    count.Give(pixels.size() * 4);
    pixels.assign(std::size_t(w) * std::size_t(h), 0);
    count.Take(pixels.size() * 4);
    Detail::ExpandToArgb(view, x, y, w, h, pixels.data(), w);
    image.reset(pixman_image_create_bits(withAlpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, w, h, pixels.data(),
                                         w * 4));
    return image != nullptr;
  }
};

struct SBlit {
  Detail::SPixelView destination;
  Detail::CRegion region; // where the destination may change, device coordinates
  Detail::SPixelView source;
  // The destination and source rectangles (device coordinates of each side).
  std::int64_t x, y, w, h;
  std::int64_t sx, sy, sw, sh;
  pixman_op_t op = PIXMAN_OP_SRC;
  bool sourceAlpha = false;
  std::uint8_t constantAlpha = 255;
  bool smooth = false;
};

// The memory a view spans.
void GetSpan(const Detail::SPixelView& view, std::uintptr_t& low, std::uintptr_t& high) {
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(view.top);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(view.Row(view.height - 1));
  const std::uintptr_t rowBytes =
      std::uintptr_t(Detail::GetRowBytes(view.width, Detail::GetBitsPerPixel(view.format)));
  low = std::min(first, last);
  high = std::max(first, last) + rowBytes;
}

bool Overlap(const Detail::SPixelView& a, const Detail::SPixelView& b) {
  std::uintptr_t aLow, aHigh, bLow, bHigh;
  GetSpan(a, aLow, aHigh);
  GetSpan(b, bLow, bHigh);
  return aLow < bHigh && bLow < aHigh;
}

bool FitsFixed(std::int64_t value) {
  return value >= std::numeric_limits<pixman_fixed_t>::min() &&
         value <= std::numeric_limits<pixman_fixed_t>::max();
}

// A scale transform in pixman's 16.16 fixed point: a source coordinate is
// scale * destination coordinate + offset.
struct SScale {
  pixman_fixed_t scaleX, offsetX, scaleY, offsetY;

  // The source coordinates pixman samples for the centre of the pixels of a
  // column or a row of the destination (pixman_transform_point_3d of a
  // transform without rotation); false when they do not fit its fixed point.
  static bool Sample(pixman_fixed_t scale, pixman_fixed_t offset, std::int64_t index, pixman_fixed_t& at) {
    const std::int64_t value =
        std::int64_t(scale) * index + offset + ((std::int64_t(scale) * 0x8000 + 0x8000) >> 16);
    at = pixman_fixed_t(value);
    return FitsFixed(value);
  }

  // Sets the transform on the image, its pixel (0, 0) being pixel (dx, dy) of
  // the area the offsets were given for.
  bool Apply(pixman_image_t* image, std::int64_t dx, std::int64_t dy) const {
    const std::int64_t x = std::int64_t(offsetX) - dx * pixman_fixed_1,
                       y = std::int64_t(offsetY) - dy * pixman_fixed_1;
    if (!FitsFixed(x) || !FitsFixed(y))
      return false;
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = scaleX;
    transform.matrix[0][2] = pixman_fixed_t(x);
    transform.matrix[1][1] = scaleY;
    transform.matrix[1][2] = pixman_fixed_t(y);
    // Pixman keeps a copy of the transform: without the memory for it the
    // image would be drawn unscaled.
    if (!pixman_image_set_transform(image, &transform))
      throw std::bad_alloc();
    pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
    return true;
  }
};

// The filter of a scaled blit: nearest or bilinear, or the parameters of a
// separable convolution when shrinking to less than half.
struct SFilter {
  pixman_filter_t kind = PIXMAN_FILTER_NEAREST;
  std::vector<pixman_fixed_t> parameters;

  SFilter(bool smooth, double scaleX, double scaleY) {
    if (!smooth)
      return;
    kind = PIXMAN_FILTER_BILINEAR;
    // Growing, or shrinking to no less than half: the four nearest pixels.
    if (scaleX <= 2 && scaleY <= 2)
      return;
    // Shrinking more: each destination pixel averages the source area it covers.
    int count = 0;
    pixman_fixed_t* values = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(std::max(scaleX, 1.0)), pixman_double_to_fixed(std::max(scaleY, 1.0)),
        PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
    if (!values)
      return;
    parameters.assign(values, values + count);
    std::free(values);
    kind = PIXMAN_FILTER_SEPARABLE_CONVOLUTION;
  }

  void Apply(pixman_image_t* image) const {
    // Pixman keeps a copy of the parameters: without the memory for it the
    // image would be drawn with another filter.
    if (!pixman_image_set_filter(image, kind, parameters.empty() ? nullptr : parameters.data(),
                                 int(parameters.size())))
      throw std::bad_alloc();
  }
};

// Pixman's separable convolution of a source area under a scale transform with
// its edges repeated (bits_image_fetch_separable_convolution_affine with
// PIXMAN_REPEAT_PAD), to the same integers, computed from one source row at a
// time: the rows under a destination row are first summed by their weight, so
// that each source pixel is read about once however far the filter reaches.
class CConvolution {
public:
  // The area is the rectangle (left, top, width, height) of the view; pixels
  // are read as the 32-bit scratch of it would hold them, alpha as 255 when
  // withAlpha is false.
  CConvolution(const Detail::SPixelView& view, int left, int top, int width, int height, bool withAlpha,
               const SScale& scale, const std::vector<pixman_fixed_t>& parameters)
      : m_view(view), m_left(left), m_top(top), m_width(width), m_height(height), m_opaque(!withAlpha),
        m_scale(scale) {
    const pixman_fixed_t* p = parameters.data();
    m_tapsX = pixman_fixed_to_int(p[0]);
    m_tapsY = pixman_fixed_to_int(p[1]);
    m_phaseShiftX = 16 - pixman_fixed_to_int(p[2]);
    m_phaseShiftY = 16 - pixman_fixed_to_int(p[3]);
    m_weightsX = p + 4;
    m_weightsY = m_weightsX + (std::size_t(1) << pixman_fixed_to_int(p[2])) * std::size_t(m_tapsX);
  }

  // Prepares the columns 0 to columns - 1 of the destination; false when
  // their source coordinates do not fit pixman's fixed point.
  bool SetColumns(int columns) {
    m_columnFirst.resize(std::size_t(columns));
    m_columnPhase.resize(std::size_t(columns));
    const int offset = ((m_tapsX << 16) - pixman_fixed_1) >> 1;
    for (int i = 0; i < columns; ++i) {
      pixman_fixed_t at;
      if (!SScale::Sample(m_scale.scaleX, m_scale.offsetX, i, at))
        return false;
      const pixman_fixed_t x = ((at >> m_phaseShiftX) << m_phaseShiftX) + ((1 << m_phaseShiftX) >> 1);
      m_columnPhase[std::size_t(i)] = (x & 0xFFFF) >> m_phaseShiftX;
      m_columnFirst[std::size_t(i)] = pixman_fixed_to_int(x - pixman_fixed_e - offset);
    }
    // The source columns they read.
    m_readFirst = std::clamp(m_columnFirst.front(), 0, m_width - 1);
    m_readCount = std::clamp(m_columnFirst.back() + m_tapsX - 1, 0, m_width - 1) - m_readFirst + 1;
    m_row.resize(std::size_t(m_readCount));
    return true;
  }

  // The filtered pixels of destination row line (rows counted as the
  // transform counts them) into out, one for each column; false when the
  // row's source coordinate does not fit pixman's fixed point.
  bool FilterRow(std::int64_t line, std::uint32_t* out, CScratchCount& count) {
    pixman_fixed_t at;
    if (!SScale::Sample(m_scale.scaleY, m_scale.offsetY, line, at))
      return false;
    const pixman_fixed_t y = ((at >> m_phaseShiftY) << m_phaseShiftY) + ((1 << m_phaseShiftY) >> 1);
    const pixman_fixed_t* weightsY =
        m_weightsY + std::size_t((y & 0xFFFF) >> m_phaseShiftY) * std::size_t(m_tapsY);
    const int first = pixman_fixed_to_int(y - pixman_fixed_e - ((((m_tapsY << 16) - pixman_fixed_1) >> 1)));

    // The rows of each weight, then the sums of each weight's rows.
    m_rowWeights.clear();
    for (std::vector<int>& rows : m_weightRows)
      rows.clear();
    for (int i = 0; i < m_tapsY; ++i) {
      const pixman_fixed_t weight = weightsY[i];
      if (weight == 0)
        continue;
      std::size_t slot = 0;
      while (slot < m_rowWeights.size() && m_rowWeights[slot] != weight)
        ++slot;
      if (slot == m_rowWeights.size()) {
        m_rowWeights.push_back(weight);
        if (m_weightRows.size() < m_rowWeights.size())
          m_weightRows.emplace_back();
      }
      m_weightRows[slot].push_back(std::clamp(first + i, 0, m_height - 1));
    }
    const std::size_t sumSize = std::size_t(m_readCount) * 4;
    if (m_sums.size() < m_rowWeights.size() * sumSize) {
      count.Give(m_sums.size() * 4 + m_lanes.size() * 8);
      m_sums.resize(m_rowWeights.size() * sumSize);
      m_lanes.assign(std::size_t(m_readCount), 0);
      count.Take(m_sums.size() * 4 + m_lanes.size() * 8);
    }
    for (std::size_t slot = 0; slot < m_rowWeights.size(); ++slot) {
      std::uint32_t* sums = m_sums.data() + slot * sumSize;
      std::fill_n(sums, sumSize, 0u);
      const std::vector<int>& rows = m_weightRows[slot];
      for (std::size_t i = 0; i < rows.size(); ++i) {
        AddRow(rows[i]);
        if (i % 256 == 255 || i + 1 == rows.size())
          FlushLanes(sums);
      }
      if (m_opaque)
        for (std::size_t i = 3; i < sumSize; i += 4)
          sums[i] = 255 * std::uint32_t(rows.size());
    }

    // Each row weight times each column weight, rounded as pixman rounds it,
    // for every phase of the columns.
    const std::size_t phasesX = std::size_t(1) << (16 - m_phaseShiftX);
    const std::size_t tableSize = phasesX * std::size_t(m_tapsX);
    m_weights.resize(m_rowWeights.size() * tableSize);
    for (std::size_t slot = 0; slot < m_rowWeights.size(); ++slot)
      for (std::size_t j = 0; j < tableSize; ++j)
        m_weights[slot * tableSize + j] =
            pixman_fixed_t((std::int64_t(m_weightsX[j]) * m_rowWeights[slot] + 0x8000) >> 16);

    // The sums weighed by column (a tap of weight 0 adds nothing, as pixman
    // skips it).
    for (std::size_t column = 0; column < m_columnFirst.size(); ++column) {
      std::int64_t a = 0, r = 0, g = 0, b = 0;
      const int firstTap = m_columnFirst[column];
      const std::size_t phase = std::size_t(m_columnPhase[column]) * std::size_t(m_tapsX);
      const bool inside = firstTap >= 0 && firstTap + m_tapsX <= m_width;
      for (std::size_t slot = 0; slot < m_rowWeights.size(); ++slot) {
        const std::uint32_t* sums = m_sums.data() + slot * sumSize;
        const pixman_fixed_t* weights = m_weights.data() + slot * tableSize + phase;
        const auto add = [&](const std::uint32_t* sum, std::int64_t f) {
          b += f * sum[0];
          g += f * sum[1];
          r += f * sum[2];
          a += f * sum[3];
        };
        if (inside) {
          const std::uint32_t* sum = sums + 4 * std::size_t(firstTap - m_readFirst);
          for (int j = 0; j < m_tapsX; ++j, sum += 4)
            add(sum, weights[j]);
        } else {
          // The columns beyond the area repeat its edges.
          for (int j = 0; j < m_tapsX; ++j)
            add(sums + 4 * std::size_t(std::clamp(firstTap + j, 0, m_width - 1) - m_readFirst), weights[j]);
        }
      }
      const auto channel = [](std::int64_t total) {
        return std::uint32_t(std::clamp<std::int64_t>((total + 0x8000) >> 16, 0, 255));
      };
      out[column] = channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
    }
    return true;
  }

private:
  // Adds a row of pixels to the lanes: for each pixel one word holding its
  // blue, green, red and alpha in 16 bits each, which 256 rows do not fill.
  void AddRow(int row) {
    const std::uint8_t* bytes;
    if (m_view.format == Detail::EPixelFormat::Argb32 || m_view.format == Detail::EPixelFormat::Xrgb32) {
      bytes = m_view.Row(m_top + row) + 4 * std::ptrdiff_t(m_left + m_readFirst);
    } else {
      Detail::ExpandToArgb(m_view, m_left + m_readFirst, m_top + row, m_readCount, 1, m_row.data(),
                           m_readCount);
      bytes = reinterpret_cast<const std::uint8_t*>(m_row.data());
    }
    std::uint64_t* lanes = m_lanes.data();
    for (int i = 0; i < m_readCount; ++i, bytes += 4) {
      std::uint32_t pixel;
      std::memcpy(&pixel, bytes, 4);
      std::uint64_t spread = pixel;
      spread = (spread | spread << 16) & 0x0000FFFF0000FFFFu;
      spread = (spread | spread << 8) & 0x00FF00FF00FF00FFu;
      lanes[i] += spread;
    }
  }

  // Moves the lanes into the sums (b, g, r, a of each pixel).
  void FlushLanes(std::uint32_t* sums) {
    for (std::size_t i = 0; i < m_lanes.size(); ++i, sums += 4) {
      const std::uint64_t lane = m_lanes[i];
      sums[0] += std::uint32_t(lane & 0xFFFF);
      sums[1] += std::uint32_t(lane >> 16 & 0xFFFF);
      sums[2] += std::uint32_t(lane >> 32 & 0xFFFF);
      sums[3] += std::uint32_t(lane >> 48);
      m_lanes[i] = 0;
    }
  }

  const Detail::SPixelView& m_view;
  int m_left, m_top, m_width, m_height;
  bool m_opaque; // the alpha read as 255, as in an x8r8g8b8 image
  SScale m_scale;
  int m_tapsX = 0, m_tapsY = 0, m_phaseShiftX = 16, m_phaseShiftY = 16;
  const pixman_fixed_t* m_weightsX = nullptr;
  const pixman_fixed_t* m_weightsY = nullptr;
  std::vector<int> m_columnFirst, m_columnPhase;
  int m_readFirst = 0, m_readCount = 0;
  std::vector<std::uint32_t> m_row, m_sums;
  std::vector<std::uint64_t> m_lanes;
  std::vector<std::vector<int>> m_weightRows;
  std::vector<pixman_fixed_t> m_rowWeights, m_weights;
};

// The rows of destination pixels one scratch of the source serves for the
// nearest and bilinear filters: as many as sample no more than this many
// source rows (or the rows one destination row samples).
constexpr int kStagedRows = 64;

// A pixman image over the pixels. Pixman fails to make one over pixels it
// takes only for want of memory: that fails the drawing (std::bad_alloc, as
// the window system's dispatch answers), where a blit that did nothing would
// leave a picture with a part missing.
Detail::TPixmanImage ImageOver(const Detail::SPixelView& view, bool withAlpha) {
  Detail::TPixmanImage image = Detail::CreatePixmanImage(view, withAlpha);
  if (!image && view.IsValid() && !view.IsIndexed() && view.stride % 4 == 0)
    throw std::bad_alloc();
  return image;
}

void RunBand(const SBlit& blit) {
  if (blit.region.IsEmpty())
    return;
  const SRect visible = blit.region.GetBox();
  const int visibleWidth = visible.right - visible.left, visibleHeight = visible.bottom - visible.top;
  const bool scaled = blit.w != blit.sw || blit.h != blit.sh;
  const double scaleX = double(blit.sw) / double(blit.w), scaleY = double(blit.sh) / double(blit.h);

  // The source pixels the visible part needs.
  std::int64_t needLeft, needTop, needRight, needBottom;
  if (scaled) {
    const std::int64_t marginX = std::int64_t(std::ceil(scaleX)) + 2, marginY = std::int64_t(std::ceil(scaleY)) + 2;
    needLeft = blit.sx + std::int64_t(std::floor((visible.left - blit.x) * scaleX)) - marginX;
    needRight = blit.sx + std::int64_t(std::ceil((visible.right - blit.x) * scaleX)) + marginX;
    needTop = blit.sy + std::int64_t(std::floor((visible.top - blit.y) * scaleY)) - marginY;
    needBottom = blit.sy + std::int64_t(std::ceil((visible.bottom - blit.y) * scaleY)) + marginY;
    needLeft = std::max(needLeft, blit.sx);
    needTop = std::max(needTop, blit.sy);
    needRight = std::min(needRight, blit.sx + blit.sw);
    needBottom = std::min(needBottom, blit.sy + blit.sh);
  } else {
    needLeft = blit.sx + (visible.left - blit.x);
    needTop = blit.sy + (visible.top - blit.y);
    needRight = needLeft + visibleWidth;
    needBottom = needTop + visibleHeight;
  }
  if (needLeft >= needRight || needTop >= needBottom)
    return;

  // Copies carry a 32-bit source's alpha along; blends use it only when asked.
  // A copy into opaque pixels reads the source without its alpha, so that the
  // one composite writes them opaque.
  const bool opaqueCopy = blit.op == PIXMAN_OP_SRC && blit.destination.format == Detail::EPixelFormat::Xrgb32;
  const bool sourceAlpha = !opaqueCopy && (blit.sourceAlpha || blit.op == PIXMAN_OP_SRC) &&
                           blit.source.format == Detail::EPixelFormat::Argb32;

  Detail::TPixmanImage mask;
  if (blit.constantAlpha < 255) {
    const pixman_color_t alpha{0, 0, 0, std::uint16_t(blit.constantAlpha * 257)};
    mask.reset(pixman_image_create_solid_fill(&alpha));
    if (!mask)
      throw std::bad_alloc();
  }

  // Where the composites go: the destination itself, or for indexed pixels a
  // 32-bit copy of its visible part, stored back at the end.
  CScratchCount scratch;
  Detail::TPixmanImage direct;
  SScratch original, work;
  Detail::CRegion local;
  pixman_image_t* target = nullptr;
  int targetX = 0, targetY = 0; // the device coordinates of the target's pixel (0, 0)
  if (!blit.destination.IsIndexed()) {
    direct = ImageOver(blit.destination, true);
    if (!direct)
      return;
    target = direct.get();
    pixman_image_set_clip_region32(target, const_cast<pixman_region32_t*>(blit.region.Get()));
  } else {
    if (!original.Load(blit.destination, visible.left, visible.top, visibleWidth, visibleHeight, true,
                       scratch) ||
        !work.Load(blit.destination, visible.left, visible.top, visibleWidth, visibleHeight, true, scratch))
      return;
    local = blit.region;
    local.Offset(-visible.left, -visible.top);
    target = work.image.get();
    pixman_image_set_clip_region32(target, local.Get());
    targetX = visible.left;
    targetY = visible.top;
  }
  // Composes the destination rows top to bottom (device coordinates) from
  // the source's pixel (sourceX, sourceY).
  const auto compose = [&](pixman_image_t* source, int sourceX, int sourceY, int top, int bottom) {
    pixman_image_composite32(blit.op, source, mask.get(), target, sourceX, sourceY, 0, 0,
                             visible.left - targetX, top - targetY, visibleWidth, bottom - top);
  };

  const int needWidth = int(needRight - needLeft), needHeight = int(needBottom - needTop);
  SScratch sourceScratch;
  if (!scaled) {
    Detail::TPixmanImage sourceView;
    pixman_image_t* source = nullptr;
    int sourceX = 0, sourceY = 0;
    if (blit.source.IsIndexed() || Overlap(blit.source, blit.destination)) {
      if (!sourceScratch.Load(blit.source, int(needLeft), int(needTop), needWidth, needHeight, sourceAlpha,
                              scratch))
        return;
      source = sourceScratch.image.get();
    } else {
      sourceView = ImageOver(blit.source, sourceAlpha);
      source = sourceView.get();
      sourceX = int(needLeft);
      sourceY = int(needTop);
    }
    if (!source)
      return;
    compose(source, sourceX, sourceY, visible.top, visible.bottom);
  } else {
    // The transform is set up for a scratch of the whole area needed, which
    // the groups of rows below shift by the rows they stage.
    const SScale scale{pixman_double_to_fixed(scaleX),
                       pixman_double_to_fixed((visible.left - blit.x) * scaleX + double(blit.sx - needLeft)),
                       pixman_double_to_fixed(scaleY),
                       pixman_double_to_fixed((visible.top - blit.y) * scaleY + double(blit.sy - needTop))};
    const SFilter filter(blit.smooth, scaleX, scaleY);
    // A source sharing the destination's memory is read whole before anything
    // is written.
    if (g_wholeSourceStaging || Overlap(blit.source, blit.destination)) {
      if (!sourceScratch.Load(blit.source, int(needLeft), int(needTop), needWidth, needHeight, sourceAlpha,
                              scratch) ||
          !scale.Apply(sourceScratch.image.get(), 0, 0))
        return;
      filter.Apply(sourceScratch.image.get());
      compose(sourceScratch.image.get(), 0, 0, visible.top, visible.bottom);
    } else if (filter.kind == PIXMAN_FILTER_SEPARABLE_CONVOLUTION) {
      CConvolution convolution(blit.source, int(needLeft), int(needTop), needWidth, needHeight, sourceAlpha,
                               scale, filter.parameters);
      if (!convolution.SetColumns(visibleWidth))
        return;
      std::vector<std::uint32_t> filtered(std::size_t(visibleWidth) * std::size_t(visibleHeight));
      scratch.Take(filtered.size() * 4);
      const Detail::TPixmanImage image(pixman_image_create_bits(PIXMAN_a8r8g8b8, visibleWidth, visibleHeight,
                                                                filtered.data(), visibleWidth * 4));
      if (!image)
        throw std::bad_alloc();
      for (int row = 0; row < visibleHeight; ++row)
        if (!convolution.FilterRow(row, filtered.data() + std::size_t(row) * std::size_t(visibleWidth),
                                   scratch))
          return;
      compose(image.get(), 0, 0, visible.top, visible.bottom);
    } else if (blit.source.format == Detail::EPixelFormat::Argb32 ||
               blit.source.format == Detail::EPixelFormat::Xrgb32) {
      // Pixman reads 32-bit pixels where they are, as it reads their copy.
      Detail::SPixelView area = blit.source;
      area.top = blit.source.Row(int(needTop)) + 4 * needLeft;
      area.width = needWidth;
      area.height = needHeight;
      area.firstColumn = area.firstRow = 0;
      const Detail::TPixmanImage view = ImageOver(area, sourceAlpha);
      if (!view || !scale.Apply(view.get(), 0, 0))
        return;
      filter.Apply(view.get());
      compose(view.get(), 0, 0, visible.top, visible.bottom);
    } else {
      // Other pixels are copied as 32-bit pixels a group of rows at a time for
      // the nearest and bilinear filters: the rows they sample from the source
      // coordinate of each row drawn (one, or the two around it), with a row
      // to spare on either side, clamped to the area as its edges repeat.
      const auto sampled = [&](int line, int& first, int& last) {
        pixman_fixed_t at;
        if (!SScale::Sample(scale.scaleY, scale.offsetY, line, at))
          return false;
        first = std::clamp(pixman_fixed_to_int(at) - 2, 0, needHeight - 1);
        last = std::clamp(pixman_fixed_to_int(at) + 2, 0, needHeight - 1);
        return true;
      };
      int line = 0, first = 0, last = 0;
      if (!sampled(0, first, last))
        return;
      while (line < visibleHeight) {
        int end = line + 1, groupLast = last, nextFirst = 0, nextLast = 0;
        for (; end < visibleHeight; ++end) {
          if (!sampled(end, nextFirst, nextLast))
            return;
          if (nextLast - first >= std::max(kStagedRows, groupLast - first + 1))
            break;
          groupLast = nextLast;
        }
        if (!sourceScratch.Load(blit.source, int(needLeft), int(needTop) + first, needWidth,
                                groupLast - first + 1, sourceAlpha, scratch) ||
            !scale.Apply(sourceScratch.image.get(), 0, first))
          return;
        filter.Apply(sourceScratch.image.get());
        compose(sourceScratch.image.get(), 0, line, visible.top + line, visible.top + end);
        line = end;
        first = nextFirst;
        last = nextLast;
      }
    }
  }

  // A blend keeps the alpha it finds (what an earlier writer left, not
  // always 255 here); the pixels it touched are made opaque.
  if (blit.destination.format == Detail::EPixelFormat::Xrgb32 && !opaqueCopy)
    Detail::SetOpaque(blit.destination, blit.region.GetBoxes());
  if (blit.destination.IsIndexed())
    Detail::StoreChangedFromArgb(blit.destination, blit.region.GetBoxes(), work.pixels.data(),
                                 original.pixels.data(), visible.left, visible.top, visibleWidth);
}

// Runs a blit in bands of rows, which bounds the scratch memory it needs;
// in one piece when the source shares the destination's pixels, where a band
// could overwrite what a later one reads.
void Run(const SBlit& blit) {
  constexpr int kBandRows = 128;
  const SRect box = blit.region.GetBox();
  if (box.bottom - box.top <= kBandRows || Overlap(blit.source, blit.destination)) {
    RunBand(blit);
    return;
  }
  SBlit band = blit;
  for (int top = box.top; top < box.bottom; top += kBandRows) {
    band.region = blit.region;
    band.region.Intersect(Detail::CRegion(box.left, top, box.right, std::min(top + kBandRows, box.bottom)));
    RunBand(band);
  }
}

// The common part of the three blits: finds both device contexts and their
// pixels and fills in the rectangles and the destination region. Returns
// false for a failure; sets draw to false when the call succeeds without
// drawing (a destination without pixels or a visible part).
bool Prepare(const Detail::CGdiGuard& gdi, HDC dc, HDC sourceDC, SBlit& blit, bool& draw) {
  draw = false;
  auto* destination = gdi ? gdi.Handles().Find<Detail::CDeviceContext>(dc, kObjDC) : nullptr;
  auto* source = destination ? gdi.Handles().Find<Detail::CDeviceContext>(sourceDC, kObjDC) : nullptr;
  if (!source || !source->GetTarget(blit.source))
    return false;
  blit.x = destination->ToDeviceX(blit.x);
  blit.y = destination->ToDeviceY(blit.y);
  blit.sx = source->ToDeviceX(blit.sx);
  blit.sy = source->ToDeviceY(blit.sy);
  if (!Detail::AreDrawable({blit.x, blit.y, blit.x + blit.w, blit.y + blit.h, blit.sx, blit.sy,
                            blit.sx + blit.sw, blit.sy + blit.sh}))
    return false;
  if (!destination->GetTarget(blit.destination))
    return true;
  blit.region = destination->GetClip(blit.destination);
  blit.region.Intersect(Detail::CRegion(blit.x, blit.y, blit.x + blit.w, blit.y + blit.h));
  draw = !blit.region.IsEmpty();
  return true;
}

bool InsideSource(const SBlit& blit) {
  return blit.sx >= blit.source.firstColumn && blit.sy >= blit.source.firstRow &&
         blit.sx + blit.sw <= blit.source.width && blit.sy + blit.sh <= blit.source.height;
}

} // namespace

namespace Detail {

std::size_t GetBlitScratchPeak() {
  const CGdiGuard gdi;
  return g_scratchPeak;
}

void ResetBlitScratchPeak() {
  const CGdiGuard gdi;
  g_scratchPeak = 0;
}

void SetWholeSourceStaging(bool whole) {
  const CGdiGuard gdi;
  g_wholeSourceStaging = whole;
}

} // namespace Detail

bool BitBlt(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, std::uint32_t rop) {
  if (rop != kSrcCopy)
    return false;
  Detail::CGdiGuard gdi;
  SBlit blit;
  blit.x = x, blit.y = y, blit.w = std::max(w, 0), blit.h = std::max(h, 0);
  blit.sx = sx, blit.sy = sy, blit.sw = blit.w, blit.sh = blit.h;
  bool draw;
  if (!Prepare(gdi, dc, source, blit, draw))
    return false;
  if (draw) {
    // Only where the source has pixels.
    blit.region.Intersect(
        Detail::CRegion(blit.x - blit.sx + blit.source.firstColumn, blit.y - blit.sy + blit.source.firstRow,
                        blit.x - blit.sx + blit.source.width, blit.y - blit.sy + blit.source.height));
    Run(blit);
  }
  return true;
}

namespace {

// The common part of the scaling blits: the source rectangle must lie inside
// the source.
bool PrepareScaled(const Detail::CGdiGuard& gdi, HDC dc, int x, int y, int w, int h, HDC source, int sx,
                   int sy, int sw, int sh, SBlit& blit, bool& draw) {
  if (w < 1 || h < 1 || sw < 1 || sh < 1)
    return false;
  blit.x = x, blit.y = y, blit.w = w, blit.h = h;
  blit.sx = sx, blit.sy = sy, blit.sw = sw, blit.sh = sh;
  return Prepare(gdi, dc, source, blit, draw) && InsideSource(blit);
}

} // namespace

bool StretchBlt(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                std::uint32_t rop) {
  Detail::CGdiGuard gdi;
  SBlit blit;
  bool draw;
  if (rop != kSrcCopy || !PrepareScaled(gdi, dc, x, y, w, h, source, sx, sy, sw, sh, blit, draw))
    return false;
  if (draw) {
    blit.smooth = gdi.Handles().Find<Detail::CDeviceContext>(dc, kObjDC)->GetState().stretchMode == kHalftone;
    Run(blit);
  }
  return true;
}

bool AlphaBlend(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh,
                SBlendFunction blend) {
  Detail::CGdiGuard gdi;
  SBlit blit;
  bool draw;
  if (blend.blendOp != kAcSrcOver || !PrepareScaled(gdi, dc, x, y, w, h, source, sx, sy, sw, sh, blit, draw))
    return false;
  if (draw) {
    blit.op = PIXMAN_OP_OVER;
    blit.sourceAlpha = (blend.alphaFormat & kAcSrcAlpha) != 0;
    blit.constantAlpha = blend.sourceConstantAlpha;
    blit.smooth = true;
    Run(blit);
  }
  return true;
}

} // namespace Orrin::Platform
