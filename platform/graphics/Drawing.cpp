// Lines, rectangles, fills and single pixels.
//
// Shapes are turned into boxes in device coordinates, which are then clipped
// (as a region) and filled; only the part of a line that can reach the clip box
// is walked, so every call takes time bounded by the bitmap's size.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/DeviceContext.h"

namespace Orrin::Platform {

namespace {

using TBoxes = std::vector<pixman_box32_t>;

// The on and off runs of the styled pens, in pixels, starting with a run on.
std::span<const int> GetStylePattern(int style) {
  static constexpr std::array<int, 2> dash{18, 6};
  static constexpr std::array<int, 2> dot{3, 3};
  static constexpr std::array<int, 4> dashDot{9, 6, 3, 6};
  static constexpr std::array<int, 6> dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
  case kPsDash:
    return dash;
  case kPsDot:
    return dot;
  case kPsDashDot:
    return dashDot;
  case kPsDashDotDot:
    return dashDotDot;
  default:
    return {};
  }
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

void FillClipped(const Detail::SPixelView& view, const Detail::CRegion& clip, TBoxes& boxes, COLORREF color) {
  if (boxes.empty())
    return;
  if (clip.GetKind() == kSimpleRegion) {
    // One clip rectangle (the usual case): each box is cut to it.
    const SRect box = clip.GetBox();
    std::erase_if(boxes, [&](pixman_box32_t& b) {
      b.x1 = std::max(b.x1, box.left);
      b.y1 = std::max(b.y1, box.top);
      b.x2 = std::min(b.x2, box.right);
      b.y2 = std::min(b.y2, box.bottom);
      return b.x1 >= b.x2 || b.y1 >= b.y2;
    });
    Detail::FillBoxes(view, boxes, color);
    return;
  }
  Detail::CRegion region;
  region.SetBoxes(boxes);
  region.Intersect(clip);
  Detail::FillBoxes(view, region.GetBoxes(), color);
}

// Draws the lines of one call with the device context's pen: collects the
// pixels the pen sets (and, with opaque gaps, those of the gaps), then fills
// them clipped.
class CLinePainter {
public:
  CLinePainter(const Detail::SDCState& state, const SRect& clipBox, int phase)
      : m_pen(state.pen->GetPen()), m_clipBox(clipBox), m_phase(phase) {
    m_width = std::max(m_pen.width, 1);
    // Whether each pixel of the style's period is drawn.
    bool on = true;
    for (int run : m_width == 1 ? GetStylePattern(m_pen.style) : std::span<const int>()) {
      m_pattern.insert(m_pattern.end(), std::size_t(run), on);
      on = !on;
    }
    m_period = int(m_pattern.size());
  }

  bool IsNull() const { return m_pen.style == kPsNull; }
  int GetPhase() const { return m_phase; }

  // A line from (x0, y0) up to but not including (x1, y1), device coordinates.
  void AddLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const bool steep = std::abs(dy) > std::abs(dx);
    const std::int64_t n = steep ? std::abs(dy) : std::abs(dx);
    if (n == 0)
      return;
    // The pixels are those of the line walked from the end with the smaller
    // major coordinate, so a line and its reverse set the same pixels.
    const std::int64_t major0 = steep ? y0 : x0, major1 = steep ? y1 : x1;
    const std::int64_t minor0 = steep ? x0 : y0, minor1 = steep ? x1 : y1;
    const bool reversed = major0 > major1;
    const std::int64_t startMajor = reversed ? major1 : major0;
    const std::int64_t startMinor = reversed ? minor1 : minor0;
    const std::int64_t minorDelta = std::abs(minor1 - minor0);
    const std::int64_t minorStep = (reversed ? minor0 - minor1 : minor1 - minor0) >= 0 ? 1 : -1;

    // Only the pixels whose pen can reach the clip box are walked.
    const std::int64_t reach = m_width;
    const std::int64_t clipMajorLow = (steep ? m_clipBox.top : m_clipBox.left) - reach;
    const std::int64_t clipMajorHigh = (steep ? m_clipBox.bottom : m_clipBox.right) + reach;
    const std::int64_t clipMinorLow = (steep ? m_clipBox.left : m_clipBox.top) - reach;
    const std::int64_t clipMinorHigh = (steep ? m_clipBox.right : m_clipBox.bottom) + reach;
    // Steps j = 0 .. n - 1 from the line's own start; its major coordinate is
    // major0 + direction * j.
    const std::int64_t direction = major1 > major0 ? 1 : -1;
    std::int64_t first = 0, last = n - 1;
    if (direction > 0) {
      first = std::max(first, clipMajorLow - major0);
      last = std::min(last, clipMajorHigh - major0);
    } else {
      first = std::max(first, major0 - clipMajorHigh);
      last = std::min(last, major0 - clipMajorLow);
    }
    if (first > last)
      return;
    // The walk's step k and its minor offset m = ceil((k * minorDelta - n / 2) / n),
    // kept as an error term e = k * minorDelta - n / 2 - m * n in (-n, 0].
    const std::int64_t half = n / 2;
    const std::int64_t k = major0 + direction * first - startMajor;
    std::int64_t m = CeilDiv(k * minorDelta - half, n);
    std::int64_t e = k * minorDelta - half - m * n;
    std::int64_t position = m_period > 0 ? (m_phase + first) % m_period : 0;
    for (std::int64_t j = first; j <= last; ++j) {
      const std::int64_t major = major0 + direction * j;
      const std::int64_t minor = startMinor + minorStep * m;
      const bool on = m_period == 0 || m_pattern[std::size_t(position)];
      if (minor >= clipMinorLow && minor <= clipMinorHigh && (on || m_opaqueGaps))
        AddPixel(on ? m_on : m_off, steep ? minor : major, steep ? major : minor);
      if (m_period > 0 && ++position == m_period)
        position = 0;
      if (direction > 0) { // k grows
        e += minorDelta;
        if (e > 0) {
          ++m;
          e -= n;
        }
      } else {
        e -= minorDelta;
        if (e <= -n) {
          --m;
          e += n;
        }
      }
    }
    if (m_period > 0)
      m_phase = int((m_phase + n) % m_period);
  }

  void SetOpaqueGaps(bool opaque) { m_opaqueGaps = opaque && m_period > 0; }

  void Paint(const Detail::SPixelView& view, const Detail::CRegion& clip, COLORREF background) {
    // Boxes may overlap (wide pens), which a fill of the same colour allows.
    FillClipped(view, clip, m_off, background);
    FillClipped(view, clip, m_on, m_pen.color);
  }

private:
  void AddPixel(TBoxes& boxes, std::int64_t x, std::int64_t y) {
    const std::int64_t low = -(m_width - 1) / 2, high = m_width / 2 + 1;
    const auto box = pixman_box32_t{std::int32_t(x + low), std::int32_t(y + low), std::int32_t(x + high),
                                    std::int32_t(y + high)};
    // Runs along a row or a column grow the last box instead of adding one a
    // pixel.
    if (m_width == 1 && !boxes.empty()) {
      pixman_box32_t& back = boxes.back();
      if (back.y1 == box.y1 && back.y2 == box.y2 && (back.x2 == box.x1 || back.x1 == box.x2)) {
        back.x1 = std::min(back.x1, box.x1);
        back.x2 = std::max(back.x2, box.x2);
        return;
      }
      if (back.x1 == box.x1 && back.x2 == box.x2 && (back.y2 == box.y1 || back.y1 == box.y2)) {
        back.y1 = std::min(back.y1, box.y1);
        back.y2 = std::max(back.y2, box.y2);
        return;
      }
    }
    boxes.push_back(box);
  }

  SLogPen m_pen;
  SRect m_clipBox;
  int m_phase;
  int m_width = 1;
  std::vector<bool> m_pattern;
  int m_period = 0;
  bool m_opaqueGaps = false;
  TBoxes m_on;
  TBoxes m_off;
};

// What every drawing call draws into: a device context's pixels and clip;
// false when there are no pixels.
struct STarget {
  Detail::SPixelView view;
  Detail::CRegion clip;

  bool Open(Detail::CDeviceContext& dc) {
    if (!dc.GetTarget(view))
      return false;
    clip = dc.GetClip(view);
    return true;
  }
};

} // namespace

bool MoveToEx(HDC dc, int x, int y, SPoint* previous) {
  Detail::CDCCall context(dc);
  if (!context)
    return false;
  Detail::SDCState& state = context->GetState();
  if (previous)
    *previous = state.position;
  state.position = {x, y};
  state.stylePhase = 0;
  return true;
}

bool LineTo(HDC dc, int x, int y) {
  Detail::CDCCall context(dc);
  if (!context)
    return false;
  Detail::SDCState& state = context->GetState();
  const std::int64_t x0 = context->ToDeviceX(state.position.x), y0 = context->ToDeviceY(state.position.y);
  const std::int64_t x1 = context->ToDeviceX(x), y1 = context->ToDeviceY(y);
  if (!Detail::AreDrawable({x0, y0, x1, y1}))
    return false;
  STarget target;
  if (target.Open(*context) && !target.clip.IsEmpty()) {
    CLinePainter painter(state, target.clip.GetBox(), state.stylePhase);
    if (!painter.IsNull()) {
      painter.SetOpaqueGaps(state.bkMode == kOpaque);
      painter.AddLine(x0, y0, x1, y1);
      painter.Paint(target.view, target.clip, state.bkColor);
      state.stylePhase = painter.GetPhase();
    }
  }
  state.position = {x, y};
  return true;
}

bool Polyline(HDC dc, const SPoint* points, int count) {
  Detail::CDCCall context(dc);
  if (!context || !points || count < 2)
    return false;
  for (int i = 0; i < count; ++i)
    if (!Detail::AreDrawable({context->ToDeviceX(points[i].x), context->ToDeviceY(points[i].y)}))
      return false;
  STarget target;
  if (!target.Open(*context) || target.clip.IsEmpty())
    return true;
  const Detail::SDCState& state = context->GetState();
  CLinePainter painter(state, target.clip.GetBox(), 0);
  if (painter.IsNull())
    return true;
  painter.SetOpaqueGaps(state.bkMode == kOpaque);
  for (int i = 0; i + 1 < count; ++i)
    painter.AddLine(context->ToDeviceX(points[i].x), context->ToDeviceY(points[i].y),
                    context->ToDeviceX(points[i + 1].x), context->ToDeviceY(points[i + 1].y));
  painter.Paint(target.view, target.clip, state.bkColor);
  return true;
}

bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Detail::CDCCall call(dc);
  STarget target;
  if (!call || !target.Open(*call))
    return bool(call);
  Detail::CDeviceContext& context = *call;
  std::int64_t l = context.ToDeviceX(std::min(left, right)), r = context.ToDeviceX(std::max(left, right));
  std::int64_t t = context.ToDeviceY(std::min(top, bottom)), b = context.ToDeviceY(std::max(top, bottom));
  if (!Detail::AreDrawable({l, t, r, b}))
    return false;
  if (r - l < 1 || b - t < 1 || target.clip.IsEmpty())
    return true;
  const Detail::SDCState& state = context.GetState();
  const bool hasPen = state.pen->GetPen().style != kPsNull;
  const SLogBrush& brush = state.brush->GetBrush();
  if (brush.style == kBsSolid) {
    const std::int64_t inset = hasPen ? 1 : 0;
    if (r - l > 2 * inset && b - t > 2 * inset) {
      TBoxes inside{pixman_box32_t{std::int32_t(l + inset), std::int32_t(t + inset), std::int32_t(r - inset),
                                   std::int32_t(b - inset)}};
      FillClipped(target.view, target.clip, inside, brush.color);
    }
  }
  if (!hasPen)
    return true;
  CLinePainter painter(state, target.clip.GetBox(), 0);
  if (r - l == 1 || b - t == 1) {
    // A line of a rectangle: its path would have no length.
    if (b - t == 1)
      painter.AddLine(l, t, r, t);
    else
      painter.AddLine(l, t, l, b);
  } else {
    painter.SetOpaqueGaps(state.bkMode == kOpaque);
    painter.AddLine(l, t, r - 1, t);
    painter.AddLine(r - 1, t, r - 1, b - 1);
    painter.AddLine(r - 1, b - 1, l, b - 1);
    painter.AddLine(l, b - 1, l, t);
  }
  painter.Paint(target.view, target.clip, state.bkColor);
  return true;
}

int FillRect(HDC dc, const SRect* rect, HBRUSH brush) {
  Detail::CDCCall call(dc);
  auto* brushObject =
      call && rect ? call.Gdi().Handles().Find<Detail::CBrushObject>(brush, kObjBrush) : nullptr;
  if (!brushObject)
    return 0;
  STarget target;
  const bool open = target.Open(*call);
  const Detail::CDeviceContext& context = *call;
  const std::int64_t l = context.ToDeviceX(rect->left), r = context.ToDeviceX(rect->right);
  const std::int64_t t = context.ToDeviceY(rect->top), b = context.ToDeviceY(rect->bottom);
  if (!Detail::AreDrawable({l, t, r, b}))
    return 0;
  if (!open || brushObject->GetBrush().style != kBsSolid || l >= r || t >= b)
    return 1;
  Detail::CRegion region(l, t, r, b);
  region.Intersect(target.clip);
  Detail::FillBoxes(target.view, region.GetBoxes(), brushObject->GetBrush().color);
  return 1;
}

namespace {

// Opens the target for one pixel: false when it lies outside the clip.
bool OpenPixel(const Detail::CDCCall& call, int x, int y, STarget& target, int& px, int& py) {
  if (!call || !target.Open(*call))
    return false;
  const std::int64_t deviceX = call->ToDeviceX(x), deviceY = call->ToDeviceY(y);
  if (!Detail::AreDrawable({deviceX, deviceY}) || !target.clip.Contains(int(deviceX), int(deviceY)))
    return false;
  px = int(deviceX);
  py = int(deviceY);
  return true;
}

} // namespace

COLORREF GetPixel(HDC dc, int x, int y) {
  const Detail::CDCCall call(dc);
  STarget target;
  int px, py;
  if (!OpenPixel(call, x, y, target, px, py))
    return kClrInvalid;
  return Detail::PixelToColor(target.view, Detail::ReadPixel(target.view, px, py));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  const Detail::CDCCall call(dc);
  STarget target;
  int px, py;
  if (!OpenPixel(call, x, y, target, px, py))
    return kClrInvalid;
  const std::uint32_t pixel = Detail::ColorToPixel(target.view, color & 0x00FFFFFF);
  Detail::WritePixel(target.view, px, py, pixel);
  return Detail::PixelToColor(target.view, pixel);
}

} // namespace Orrin::Platform
