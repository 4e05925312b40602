/*
 * Draws lines, points and rectangle outlines on a device context in two ways. Float coordinates go
 * through the anti-aliasing templates, which blend single pixels in m_color; integer coordinates
 * use the pen selected in the context. A change of colour or style creates and selects a new pen.
 * Push and Pop only keep track of pens: Pop selects none itself, so the context must have its
 * earlier pen back before Pop reads it.
 */
#include "graphics/Pen.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/AntiAliasing.h"
#include "graphics/DIBFormats.h"
#include "graphics/DrawSurface.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

namespace {

namespace Gdi = Platform;

constexpr int kLayerStyles[] = {Gdi::kPsSolid, Gdi::kPsDash, Gdi::kPsDot, Gdi::kPsDashDot, Gdi::kPsDashDotDot};

// The result indexes kLayerStyles, so it must stay within 0 to 4; -1 and 7 both become 0, solid.
// Styles read from a selected pen pass through here too, as GDI numbers these five styles in the
// same order.
int ClampStyle(int style) { return style >= 1 && style <= 4 ? style : 0; }

// Anti-aliased plotting through single pixels of the device context: a pixel
// is read, blended with the weight and written back; a weight of 0 leaves it
// alone.
class CPixelCallWriter {
public:
  static constexpr bool kSplatBlendsZeroWeights = false;

  CPixelCallWriter(Gdi::HDC dc, const CRGBColor& color) : m_dc(dc), m_color(color) {}

  void Set(int x, int y) { Gdi::SetPixel(m_dc, x, y, ToColorRef(m_color)); }
  void Blend(int x, int y, int weight) {
    const Gdi::COLORREF old = Gdi::GetPixel(m_dc, x, y);
    // The clip box may cover pixels that the clip region leaves out; GetPixel fails there and
    // nothing is written.
    if (old == Gdi::kClrInvalid)
      return;
    const auto channel = [weight](std::uint8_t d, std::uint8_t s) {
      return std::uint8_t(Detail::BlendChannel(d, s, weight));
    };
    Gdi::SetPixel(m_dc, x, y,
                  Gdi::RGB(channel(Gdi::GetRValue(old), m_color.r), channel(Gdi::GetGValue(old), m_color.g),
                           channel(Gdi::GetBValue(old), m_color.b)));
  }

private:
  Gdi::HDC m_dc;
  CRGBColor m_color;
};

// The limits of anti-aliased drawing: the clip box's pixels (logical
// coordinates). Empty when nothing can be drawn.
SClipBounds ClipLimits(Gdi::HDC dc) {
  Gdi::SRect box;
  const int kind = Gdi::GetClipBox(dc, &box);
  if (kind == Gdi::kRegionError || kind == Gdi::kNullRegion)
    return {};
  // GDI's box excludes its right and bottom edges, while these limits include theirs: a box from 0
  // to 100 gives 0 to 99.
  return {float(box.left), float(box.top), float(std::max(box.right - 1, 0)), float(std::max(box.bottom - 1, 0))};
}

} // namespace

// Takes over the look of the pen already selected but creates none, so that pen is not one to
// delete here.
CPen::CPen(Gdi::HDC dc) : m_dc(dc) {
  if (!ReadSelectedPen(m_color, m_style)) {
    m_color = {};
    m_style = 0;
  }
}

CPen::~CPen() {
  // With A saved and B current, the loop deletes B and makes A current; the extra Pop then deletes
  // A.
  while (!m_stack.empty())
    Pop();
  if (m_current)
    Pop();
}

bool CPen::ReadSelectedPen(CRGBColor& color, int& style) const {
  Gdi::SLogPen pen;
  if (!Gdi::GetObject(Gdi::GetCurrentObject(m_dc, Gdi::kObjPen), pen))
    return false;
  color = FromColorRef(pen.color);
  style = ClampStyle(pen.style);
  return true;
}

void CPen::SetColor(const CRGBColor& color) {
  CRGBColor selected;
  int style;
  // Compares with the pen really selected, not with m_color, because the context's selection can
  // change without this object. An unreadable pen counts as different.
  const bool differs = !ReadSelectedPen(selected, style) || selected != color;
  m_color = color;
  if (differs)
    Recreate();
}

void CPen::SetStyle(int style) {
  style = ClampStyle(style);
  CRGBColor color;
  int selected;
  const bool differs = !ReadSelectedPen(color, selected) || selected != style;
  m_style = style;
  if (differs)
    Recreate();
}

void CPen::Recreate() {
  const Gdi::SLogPen description{kLayerStyles[m_style], 1, ToColorRef(m_color)};
  const Gdi::HPEN pen = Gdi::CreatePenIndirect(&description);
  // The new pen is selected first, since GDI does not delete a pen properly while it is selected.
  Gdi::SelectObject(m_dc, pen);
  DeleteCurrentUnlessSaved();
  m_current = pen;
}

void CPen::DeleteCurrentUnlessSaved() {
  // Checking the top is enough: a current pen that was pushed is still the last one pushed,
  // because Recreate always brings in a new one.
  if (m_current && (m_stack.empty() || m_stack.back() != m_current))
    Gdi::DeleteObject(m_current);
}

void CPen::Push() { m_stack.push_back(m_current); }

void CPen::Pop() {
  Gdi::HPEN saved = nullptr;
  if (!m_stack.empty()) {
    saved = m_stack.back();
    m_stack.pop_back();
  }
  // A pen pushed twice equals the saved one and survives the first Pop. With an empty stack, saved
  // is null and the current pen is deleted.
  if (m_current && m_current != saved && std::find(m_stack.begin(), m_stack.end(), m_current) == m_stack.end())
    Gdi::DeleteObject(m_current);
  m_current = saved;
  // The saved state's pen is selected again: draw in its colour and style.
  CRGBColor color;
  int style;
  if (ReadSelectedPen(color, style)) {
    m_color = color;
    m_style = style;
  }
}

void CPen::DrawLine(const C2DFloatPoint& from, const C2DFloatPoint& to) {
  // m_style is not passed on, so dash styles have no effect on float lines.
  CPixelCallWriter writer(m_dc, m_color);
  DrawAntiAliasedLine(writer, ClipLimits(m_dc), from.x, from.y, to.x, to.y);
}

void CPen::DrawPolyline(const C2DFloatPoint* points, int count) {
  CPixelCallWriter writer(m_dc, m_color);
  DrawAntiAliasedPolyline(writer, ClipLimits(m_dc), points, count);
}

void CPen::DrawPoint(const C2DFloatPoint& point) {
  CPixelCallWriter writer(m_dc, m_color);
  DrawAntiAliasedPoint(writer, ClipLimits(m_dc), point.x, point.y);
}

void CPen::DrawPoints(const C2DFloatPoint* points, int count) {
  CPixelCallWriter writer(m_dc, m_color);
  DrawAntiAliasedPoints(writer, ClipLimits(m_dc), points, count);
}

void CPen::DrawLine(const C2DPoint& from, const C2DPoint& to) {
  Gdi::MoveToEx(m_dc, from.x, from.y, nullptr);
  // LineTo leaves out the end pixel: (0, 0) to (5, 0) paints x from 0 to 4.
  Gdi::LineTo(m_dc, to.x, to.y);
}

void CPen::DrawPolyline(const C2DPoint* points, int count) {
  // Also keeps a negative count from becoming a huge vector size.
  if (!points || count < 2)
    return;
  std::vector<Gdi::SPoint> corners(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    corners[std::size_t(i)] = {points[i].x, points[i].y};
  Gdi::Polyline(m_dc, corners.data(), count);
}

void CPen::DrawPoint(const C2DPoint& point) {
  // A line one pixel long: exactly the pixel.
  Gdi::MoveToEx(m_dc, point.x, point.y, nullptr);
  // At INT_MAX the addition would overflow, so no pixel is drawn there.
  if (point.y < INT_MAX)
    Gdi::LineTo(m_dc, point.x, point.y + 1);
}

void CPen::DrawPoints(const C2DPoint* points, int count) {
  if (!points)
    return;
  for (int i = 0; i < count; ++i)
    DrawPoint(points[i]);
}

void CPen::DrawRectangle(const C2DRectangle& rectangle) {
  // The null brush leaves the interior unpainted, so only the outline appears.
  const Gdi::HGDIOBJ previous = Gdi::SelectObject(m_dc, Gdi::GetStockObject(Gdi::kNullBrush));
  const Gdi::SRect r = ToRect(rectangle);
  Gdi::Rectangle(m_dc, r.left, r.top, r.right, r.bottom);
  if (previous)
    Gdi::SelectObject(m_dc, previous);
}

} // namespace Orrin::Graphics
