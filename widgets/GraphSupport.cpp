#include "widgets/GraphSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/Region.h"
#include "platform/ThreadEnd.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::C2DPoint;
using Graphics::C2DRectangle;
using Graphics::C2DSize;

// ---- CGraphCover ----

namespace {

// floor(value) held to the range of an int pixel.
int FloorPixel(double value) {
  if (!(value > -1e9))
    return -1000000000;
  if (!(value < 1e9))
    return 1000000000;
  const int truncated = static_cast<int>(value);
  return value < truncated ? truncated - 1 : truncated;
}

// What a rectangle costs beyond its pixels (the calls that clear, blend and
// invalidate it, and the region's bookkeeping), in pixels: neighbouring bands
// are joined while the joined rectangle wastes no more than this.
constexpr std::int64_t kRectangleCost = 4096;

} // namespace

void CGraphCover::Reset(const C2DSize& size, bool vertical) {
  const int length = std::max(0, vertical ? size.height : size.width);
  const std::size_t count = std::size_t((length + kBandLength - 1) / kBandLength);
  // Room first: a cover that cannot have it stays as it was, its size and
  // bands matching.
  m_bands.reserve(count);
  m_size = size;
  m_vertical = vertical;
  m_bands.assign(count, SBand{});
}

void CGraphCover::AddSegment(float x0, float y0, float x1, float y1) {
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) || m_bands.empty())
    return;
  // Along the bands (major) and across them (minor), from the lower major end.
  double a0 = m_vertical ? y0 : x0, b0 = m_vertical ? x0 : y0;
  double a1 = m_vertical ? y1 : x1, b1 = m_vertical ? x1 : y1;
  if (a1 < a0) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  const int length = m_vertical ? m_size.height : m_size.width;
  const int across = m_vertical ? m_size.width : m_size.height;
  const int first = std::max(0, FloorPixel(a0) - kMargin);
  const int last = std::min(length - 1, FloorPixel(a1) + kMargin);
  if (first > last || across < 1)
    return;
  const auto extend = [&](int band, double low, double high) {
    const int lowPixel = std::max(0, FloorPixel(low) - kMargin);
    const int highPixel = std::min(across - 1, FloorPixel(high) + kMargin);
    if (lowPixel > highPixel)
      return;
    m_bands[std::size_t(band)].Join(lowPixel, highPixel);
  };
  if (a1 - a0 <= double(kBandLength)) {
    // A short segment (a curve's, mostly): its whole range in the few bands
    // it reaches.
    const int lowPixel = std::max(0, FloorPixel(std::min(b0, b1)) - kMargin);
    const int highPixel = std::min(across - 1, FloorPixel(std::max(b0, b1)) + kMargin);
    if (lowPixel > highPixel)
      return;
    for (int band = first / kBandLength; band <= last / kBandLength; ++band)
      m_bands[std::size_t(band)].Join(lowPixel, highPixel);
    return;
  }
  // A long segment: in each band, the part of it that can draw there (its
  // minor coordinate at a major coordinate within it).
  const auto minorAt = [&](double a) { return b0 + (b1 - b0) * (a - a0) / (a1 - a0); };
  for (int band = first / kBandLength; band <= last / kBandLength; ++band) {
    // The part of the segment that can draw into this band's pixels.
    const double from = std::max(a0, double(band * kBandLength - kMargin));
    const double to = std::min(a1, double((band + 1) * kBandLength - 1 + kMargin));
    double low = std::min(b0, b1), high = std::max(b0, b1);
    if (from <= to) {
      low = std::min(minorAt(from), minorAt(to));
      high = std::max(minorAt(from), minorAt(to));
    }
    extend(band, low, high);
  }
}

// The segments of a polyline: the short ones (as a curve's mostly are) with
// each point's pixel found once, the others through AddSegment. Consecutive
// short segments mostly reach the same bands: their ranges are joined in a
// pending run and written to the bands when the bands change (a band's range
// is a union, which does not depend on the order of what it joins).
template <class Point>
void CGraphCover::AddPoints(const Point* points, std::size_t count) {
  if (!points || count == 0 || m_bands.empty())
    return;
  if (count == 1) {
    AddSegment(float(points[0].x), float(points[0].y), float(points[0].x), float(points[0].y));
    return;
  }
  const bool vertical = m_vertical;
  const int length = vertical ? m_size.height : m_size.width;
  const int across = vertical ? m_size.width : m_size.height;
  SBand* const bands = m_bands.data();
  // The pending run: bands runFirst .. runLast, range runLow .. runHigh.
  int runFirst = 0, runLast = -1, runLow = 0, runHigh = 0;
  const auto flush = [&] {
    for (int band = runFirst; band <= runLast; ++band)
      bands[band].Join(runLow, runHigh);
  };
  float previousMajor = 0;
  int previousA = 0, previousB = 0;
  bool previousFinite = false;
  for (std::size_t i = 0; i < count; ++i) {
    const float major = float(vertical ? points[i].y : points[i].x);
    const float minor = float(vertical ? points[i].x : points[i].y);
    const bool finite = std::isfinite(major) && std::isfinite(minor);
    const int a = finite ? FloorPixel(major) : 0;
    const int b = finite ? FloorPixel(minor) : 0;
    if (i > 0) {
      if (!finite || !previousFinite || std::fabs(double(major) - double(previousMajor)) > double(kBandLength)) {
        AddSegment(float(points[i - 1].x), float(points[i - 1].y), float(points[i].x), float(points[i].y));
      } else {
        const int first = std::max(0, std::min(a, previousA) - kMargin);
        const int last = std::min(length - 1, std::max(a, previousA) + kMargin);
        const int low = std::max(0, std::min(b, previousB) - kMargin);
        const int high = std::min(across - 1, std::max(b, previousB) + kMargin);
        if (first <= last && low <= high) {
          const int firstBand = first / kBandLength;
          const int lastBand = last / kBandLength;
          if (firstBand == runFirst && lastBand == runLast) {
            runLow = std::min(runLow, low);
            runHigh = std::max(runHigh, high);
          } else {
            flush();
            runFirst = firstBand;
            runLast = lastBand;
            runLow = low;
            runHigh = high;
          }
        }
      }
    }
    previousMajor = major;
    previousA = a;
    previousB = b;
    previousFinite = finite;
  }
  flush();
}

void CGraphCover::AddPolyline(const Graphics::C2DFloatPoint* points, std::size_t count) { AddPoints(points, count); }
void CGraphCover::AddPolyline(const Graphics::C2DPoint* points, std::size_t count) { AddPoints(points, count); }

void CGraphCover::AddAll() {
  const int across = m_vertical ? m_size.width : m_size.height;
  for (SBand& band : m_bands)
    band = across > 0 ? SBand{0, across - 1} : SBand{};
}

void CGraphCover::Add(const CGraphCover& other) { AddBands(other, 0, m_bands.size()); }

void CGraphCover::AddAlong(const CGraphCover& other, float from, float to) {
  if (!(std::isfinite(from) && std::isfinite(to)) || from > to) {
    Add(other);
    return;
  }
  const int first = std::max(0, FloorPixel(from) - kMargin) / kBandLength;
  const int last = std::max(0, FloorPixel(to) + kMargin) / kBandLength;
  AddBands(other, std::size_t(first), std::min(std::size_t(last) + 1, m_bands.size()));
}

void CGraphCover::AddBands(const CGraphCover& other, std::size_t first, std::size_t end) {
  // (Empty bands of the same graph add nothing anyway: only another graph's
  // cover is asked whether it is empty.)
  if (!(other.m_size == m_size) || other.m_vertical != m_vertical) {
    if (!other.IsEmpty())
      AddAll();
    return;
  }
  for (std::size_t i = first; i < end; ++i) {
    const SBand& added = other.m_bands[i];
    if (added.low <= added.high)
      m_bands[i].Join(added.low, added.high);
  }
}

bool CGraphCover::IsEmpty() const {
  return std::none_of(m_bands.begin(), m_bands.end(), [](const SBand& band) { return band.low <= band.high; });
}

C2DRectangle CGraphCover::BandRectangle(std::size_t band, int low, int high) const {
  const int length = m_vertical ? m_size.height : m_size.width;
  const int start = int(band) * kBandLength;
  const int extent = std::min(kBandLength, length - start);
  return m_vertical ? C2DRectangle(low, start, high - low + 1, extent) : C2DRectangle(start, low, extent, high - low + 1);
}

void CGraphCover::GetRectangles(std::vector<C2DRectangle>& rectangles) const {
  rectangles.clear();
  // The run being joined: its bands and their own area.
  bool open = false;
  std::size_t runFirst = 0, runLast = 0;
  int runLow = 0, runHigh = 0;
  std::int64_t runArea = 0;
  const auto extent = [&](std::size_t first, std::size_t last) {
    const int length = m_vertical ? m_size.height : m_size.width;
    return std::int64_t(std::min(int(last + 1) * kBandLength, length) - int(first) * kBandLength);
  };
  const auto close = [&] {
    if (!open)
      return;
    const C2DRectangle first = BandRectangle(runFirst, runLow, runHigh);
    const C2DRectangle last = BandRectangle(runLast, runLow, runHigh);
    rectangles.push_back(m_vertical ? C2DRectangle(first.x, first.y, first.width, last.y + last.height - first.y)
                                    : C2DRectangle(first.x, first.y, last.x + last.width - first.x, first.height));
    open = false;
  };
  for (std::size_t i = 0; i < m_bands.size(); ++i) {
    const SBand& band = m_bands[i];
    if (band.low > band.high) {
      close();
      continue;
    }
    const std::int64_t bandArea = extent(i, i) * (band.high - band.low + 1);
    if (open) {
      const int low = std::min(runLow, band.low), high = std::max(runHigh, band.high);
      const std::int64_t joined = extent(runFirst, i) * (high - low + 1);
      if (joined - (runArea + bandArea) <= kRectangleCost) {
        runLast = i;
        runLow = low;
        runHigh = high;
        runArea += bandArea;
        continue;
      }
      close();
    }
    open = true;
    runFirst = runLast = i;
    runLow = band.low;
    runHigh = band.high;
    runArea = bandArea;
  }
  close();
}

// ---- SharedGraphLayer ----

namespace {

// The layers of the calling thread's graphs, by size: plain data and a key of
// the threads library that lets go of them as the thread ends (a thread_local
// object with a destructor would register it at the thread's first graph,
// which allocates).
struct SSharedGraphLayer {
  C2DSize size;
  std::weak_ptr<Graphics::CDIBBitmap> layer;
};
using TSharedGraphLayers = std::vector<SSharedGraphLayer>;
thread_local TSharedGraphLayers* t_sharedGraphLayers = nullptr;

void EndSharedGraphLayers(void* layers) {
  t_sharedGraphLayers = nullptr;
  delete static_cast<TSharedGraphLayers*>(layers);
}

// Deleted when the library that holds this code is unloaded.
const Platform::CThreadEndKey g_sharedGraphLayersKey(&EndSharedGraphLayers);

TSharedGraphLayers& SharedGraphLayers() {
  if (!t_sharedGraphLayers) {
    auto made = std::make_unique<TSharedGraphLayers>();
    g_sharedGraphLayersKey.Set(made.get());
    t_sharedGraphLayers = made.release();
  }
  return *t_sharedGraphLayers;
}

} // namespace

std::shared_ptr<Graphics::CDIBBitmap> SharedGraphLayer(const C2DSize& size) {
  TSharedGraphLayers& layers = SharedGraphLayers();
  std::erase_if(layers, [](const SSharedGraphLayer& entry) { return entry.layer.expired(); });
  for (const SSharedGraphLayer& entry : layers)
    if (entry.size == size)
      if (std::shared_ptr<Graphics::CDIBBitmap> layer = entry.layer.lock())
        return layer;
  auto layer = std::make_shared<Graphics::CDIBBitmap>(32, C2DSize(0, 0));
  layers.push_back({size, layer});
  return layer;
}

// ---- CGraphTarget ----

CGraphTarget::CGraphTarget(Graphics::IDrawSurface& surface, Graphics::CDIBBitmap& offscreen, const C2DSize& size,
                           const Graphics::C2DRectangle& area, bool copyBackground,
                           const std::vector<C2DRectangle>* parts)
    : m_surface(surface), m_offscreen(offscreen), m_area(area), m_copyBackground(copyBackground) {
  const Graphics::IBitmap* bitmap = surface.GetBitmap();
  if (bitmap && bitmap->GetBits())
    return;
  m_inParts = parts && !copyBackground;
  if (m_inParts)
    for (const C2DRectangle& part : *parts) {
      const C2DRectangle inside = part.Intersect(area);
      if (inside.width > 0 && inside.height > 0)
        m_parts.push_back(inside);
    }
  // Drawing in parts reads only what it cleared: the memory needs no zeroing.
  if (offscreen.GetSize() != size)
    offscreen.Resize(size, !m_inParts);
  m_offscreenSurface.reset(offscreen.CreateDrawSurface(&surface));
  if (!m_offscreenSurface)
    return;
  m_offscreenSurface->SaveState();
  // In parts, the drawing is not clipped to the area: what lands in the
  // parts is then what a drawing of the whole graph puts there (a line cut
  // at a clip edge, or a dot next to one, gives other pixels there), and the
  // rest is never read.
  if (!m_inParts)
    m_offscreenSurface->IntersectClip(area);
  if (copyBackground) {
    m_offscreenSurface->CopyFrom(surface, C2DPoint(area.x, area.y), C2DPoint(area.x, area.y),
                                 C2DSize(area.width, area.height));
  } else if (!m_inParts) {
    offscreen.Clear();
  } else {
    // Transparent where the parts are (rows bottom-up, 32 bits).
    auto* bits = static_cast<std::uint8_t*>(offscreen.GetBits());
    const C2DSize bitmapSize = offscreen.GetSize();
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(bitmapSize.width) * 4;
    for (const C2DRectangle& part : m_parts) {
      const C2DRectangle r = part.Intersect(C2DRectangle(0, 0, bitmapSize.width, bitmapSize.height));
      for (int y = r.y; bits && y < r.y + r.height; ++y)
        std::memset(bits + std::ptrdiff_t(bitmapSize.height - 1 - y) * rowBytes + std::ptrdiff_t(r.x) * 4, 0,
                    std::size_t(r.width) * 4);
    }
  }
}

CGraphTarget::~CGraphTarget() {
  if (m_offscreenSurface)
    m_offscreenSurface->RestoreState();
}

void CGraphTarget::Present() {
  if (!m_offscreenSurface)
    return;
  m_offscreenSurface->RestoreState();
  m_offscreenSurface.reset();
  if (m_inParts) {
    if (m_parts.empty())
      return;
    // One blend of the parts' bounding box, clipped to the parts (the rest
    // of the offscreen there holds whatever it held).
    Graphics::CSimple2DRegion parts(m_parts.front());
    if (m_parts.size() > 1)
      Graphics::SetRegionRectangles(parts.GetHandle(), m_parts);
    const C2DRectangle box = parts.GetBoundingBox();
    m_surface.SaveState();
    if (m_parts.size() > 1) {
      // Clip regions are in device coordinates.
      const C2DPoint origin = m_surface.GetOrigin();
      parts.Offset(origin);
      Platform::ExtSelectClipRgn(m_surface.GetDC(), parts.GetHandle(), Platform::kRgnAnd);
    }
    m_surface.DrawImage(m_offscreen, C2DPoint(box.x, box.y), C2DPoint(box.x, box.y), C2DSize(box.width, box.height),
                        255);
    m_surface.RestoreState();
    return;
  }
  const C2DPoint origin(m_area.x, m_area.y);
  const C2DSize size(m_area.width, m_area.height);
  if (m_copyBackground)
    m_surface.DrawImage(m_offscreen, origin, origin, size);
  else
    m_surface.DrawImage(m_offscreen, origin, origin, size, 255);
}

} // namespace Orrin::DataModel::GUIWidgets
