/*
 * Draws on a device context through GDI: lines and points through a pen made on first use, fills
 * through a brush made by SetBackgroundColor, images through a memory device context made for the
 * one call. The DrawImage overloads all end in CopyBitmap, BlendBitmap or StretchBitmap. The
 * surface owns its device context and the pen and brush that go with it, and drops these two
 * before it releases the context or hands it over. SaveState and RestoreState nest through a stack
 * of saved levels.
 */
#include "graphics/DrawSurface.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/MemoryDC.h"
#include "graphics/Offscreen.h"
#include "graphics/Pen.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

namespace Gdi = Platform;

namespace {

// Holds an edge at the int limits instead of letting it wrap: x 2147483000 with width 1000 ends at
// 2147483647, not at a negative number.
int ClampToInt(std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

// Turns position and size into edges: x 10 and width 20 give left 10 and right 30. The sums are
// made in 64 bits so that the clamp sees the true edge.
Gdi::SRect ToRect(const C2DRectangle& r) {
  return {r.x, r.y, ClampToInt(std::int64_t(r.x) + r.width), ClampToInt(std::int64_t(r.y) + r.height)};
}

// Converts the rectangles into one array so that the region is set in a single call, whose success
// is the result; an empty span passes a count of 0.
bool SetRegionRectangles(Gdi::HRGN region, std::span<const C2DRectangle> rectangles) {
  std::vector<Gdi::SRect> rects;
  rects.reserve(rectangles.size());
  for (const C2DRectangle& rectangle : rectangles)
    rects.push_back(ToRect(rectangle));
  return Gdi::SetRectListRgn(region, rects.data(), int(rects.size()));
}

CDrawSurface::CDrawSurface() = default;

// A memory device context belongs to no window, so m_window stays null; Attach later goes by this
// to choose between ReleaseDC and DeleteDC.
CDrawSurface::CDrawSurface(Gdi::HDC dc) : m_dc(dc), m_window(dc ? Gdi::WindowFromDC(dc) : nullptr) {}

CDrawSurface::~CDrawSurface() { Attach(nullptr); }

// Pen, brush and saved levels are tied to the present device context. Clearing the levels makes a
// later RestoreState do nothing rather than apply an old level to a new context.
void CDrawSurface::ForgetObjects() {
  if (m_backgroundBrush)
    Gdi::DeleteObject(m_backgroundBrush);
  m_backgroundBrush = nullptr;
  delete m_pen;
  m_pen = nullptr;
  m_savedLevels.clear();
}

void CDrawSurface::Attach(Gdi::HDC dc) {
  // Comes first, while the device context the pen was made on still exists.
  ForgetObjects();
  if (m_dc) {
    if (m_window)
      Gdi::ReleaseDC(m_window, m_dc);
    else
      Gdi::DeleteDC(m_dc);
  }
  m_dc = dc;
  m_window = dc ? Gdi::WindowFromDC(dc) : nullptr;
}

// Ownership passes to the caller: with m_dc null, the Attach in the destructor finds nothing to
// release.
Gdi::HDC CDrawSurface::DetachDC() {
  ForgetObjects();
  const Gdi::HDC dc = m_dc;
  m_dc = nullptr;
  m_window = nullptr;
  return dc;
}

// The reference holds until ForgetObjects deletes the pen, so it must not be kept across Attach or
// DetachDC.
CPen& CDrawSurface::GetPen() {
  if (!m_pen)
    m_pen = new CPen(m_dc);
  return *m_pen;
}

void CDrawSurface::SetColor(const CRGBColor& color) {
  GetPen().SetColor(color);
  // Text takes its colour from the device context, not from the pen, so it is set separately.
  Gdi::SetTextColor(m_dc, ToColorRef(color));
}

void CDrawSurface::SetPenStyle(int style) { GetPen().SetStyle(style); }

void CDrawSurface::DrawLine(const C2DFloatPoint& from, const C2DFloatPoint& to) { GetPen().DrawLine(from, to); }
void CDrawSurface::DrawLine(const C2DPoint& from, const C2DPoint& to) { GetPen().DrawLine(from, to); }
void CDrawSurface::DrawPolyline(const C2DFloatPoint* points, int count) { GetPen().DrawPolyline(points, count); }
void CDrawSurface::DrawPolyline(const C2DPoint* points, int count) { GetPen().DrawPolyline(points, count); }
void CDrawSurface::DrawPoint(const C2DFloatPoint& point) { GetPen().DrawPoint(point); }
void CDrawSurface::DrawPoint(const C2DPoint& point) { GetPen().DrawPoint(point); }
void CDrawSurface::DrawPoints(const C2DFloatPoint* points, int count) { GetPen().DrawPoints(points, count); }
void CDrawSurface::DrawPoints(const C2DPoint* points, int count) { GetPen().DrawPoints(points, count); }
void CDrawSurface::DrawRectangle(const C2DRectangle& rectangle) { GetPen().DrawRectangle(rectangle); }

void CDrawSurface::SetBackgroundColor(const CRGBColor& color) {
  // The brush is passed to FillRect and not selected in the device context here, so the old one
  // can be deleted at once.
  if (m_backgroundBrush)
    Gdi::DeleteObject(m_backgroundBrush);
  const Gdi::SLogBrush brush{Gdi::kBsSolid, ToColorRef(color)};
  m_backgroundBrush = Gdi::CreateBrushIndirect(&brush);
  // This colour goes behind opaque text; the brush serves FillRectangle.
  Gdi::SetBkColor(m_dc, ToColorRef(color));
}

void CDrawSurface::FillRectangle(const C2DRectangle& rectangle) {
  // Until SetBackgroundColor has made a brush, a fill draws nothing.
  if (!m_backgroundBrush)
    return;
  const Gdi::SRect r = ToRect(rectangle);
  Gdi::FillRect(m_dc, &r, m_backgroundBrush);
}

void CDrawSurface::CopyBitmap(Gdi::HBITMAP bitmap, const C2DPoint& source, const C2DPoint& destination,
                              const C2DSize& size) {
  if (!m_dc)
    return;
  const CBitmapDC memory(m_dc, bitmap);
  if (memory)
    Gdi::BitBlt(m_dc, destination.x, destination.y, size.width, size.height, memory.Get(), source.x, source.y,
                Gdi::kSrcCopy);
}

void CDrawSurface::BlendBitmap(Gdi::HBITMAP bitmap, const C2DPoint& source, const C2DPoint& destination,
                               const C2DSize& size, std::uint8_t opacity) {
  if (!m_dc)
    return;
  const CBitmapDC memory(m_dc, bitmap);
  if (!memory)
    return;
  Gdi::SBlendFunction blend;
  blend.blendOp = Gdi::kAcSrcOver;
  blend.sourceConstantAlpha = opacity;
  // Only 32-bit bitmaps carry alpha in their pixels; others blend by opacity alone. With both,
  // AlphaBlend multiplies them, so opacity 128 on pixel alpha 128 counts as about 64 of 255, and
  // it expects the colour channels already multiplied by their alpha.
  blend.alphaFormat = GetBitmapBitsPerPixel(bitmap) == 32 ? Gdi::kAcSrcAlpha : 0;
  Gdi::AlphaBlend(m_dc, destination.x, destination.y, size.width, size.height, memory.Get(), source.x, source.y,
                  size.width, size.height, blend);
}

void CDrawSurface::StretchBitmap(Gdi::HBITMAP bitmap, const C2DRectangle& source, const C2DRectangle& destination) {
  if (!m_dc)
    return;
  const CBitmapDC memory(m_dc, bitmap);
  if (!memory)
    return;
  // The mode is a setting of the device context that would outlast this call, so the previous one
  // is put back below.
  const int previousMode = Gdi::SetStretchBltMode(m_dc, Gdi::kHalftone);
  Gdi::StretchBlt(m_dc, destination.x, destination.y, destination.width, destination.height, memory.Get(),
                  source.x, source.y, source.width, source.height, Gdi::kSrcCopy);
  // SetStretchBltMode returns 0 on failure, which is no mode to restore.
  if (previousMode)
    Gdi::SetStretchBltMode(m_dc, previousMode);
}

void CDrawSurface::DrawImage(const IImage& image, const C2DPoint& source, const C2DPoint& destination,
                             const C2DSize& size) {
  CopyBitmap(image.GetHandle(), source, destination, size);
}

void CDrawSurface::DrawImage(const IImage& image, const C2DPoint& source, const C2DPoint& destination,
                             const C2DSize& size, std::uint8_t opacity) {
  BlendBitmap(image.GetHandle(), source, destination, size, opacity);
}

void CDrawSurface::DrawImage(const IImage& image, const C2DRectangle& source, const C2DRectangle& destination) {
  StretchBitmap(image.GetHandle(), source, destination);
}

void CDrawSurface::DrawImage(const IBitmap& bitmap, const C2DPoint& source, const C2DPoint& destination,
                             const C2DSize& size) {
  CopyBitmap(bitmap.GetHandle(), source, destination, size);
}

void CDrawSurface::DrawImage(const IBitmap& bitmap, const C2DPoint& source, const C2DPoint& destination,
                             const C2DSize& size, std::uint8_t opacity) {
  BlendBitmap(bitmap.GetHandle(), source, destination, size, opacity);
}

void CDrawSurface::DrawImage(const IBitmap& bitmap, const C2DRectangle& source, const C2DRectangle& destination) {
  StretchBitmap(bitmap.GetHandle(), source, destination);
}

void CDrawSurface::DrawImage(const IOffscreen& offscreen, const C2DPoint& destination) {
  CopyBitmap(offscreen.GetHandle(), {0, 0}, destination, offscreen.GetSize());
}

void CDrawSurface::DrawImage(const IOffscreen& offscreen, const C2DPoint& destination, std::uint8_t opacity) {
  BlendBitmap(offscreen.GetHandle(), {0, 0}, destination, offscreen.GetSize(), opacity);
}

void CDrawSurface::DrawImage(const IOffscreen& offscreen, const C2DRectangle& destination) {
  const C2DSize size = offscreen.GetSize();
  StretchBitmap(offscreen.GetHandle(), {0, 0, size.width, size.height}, destination);
}

// BitBlt takes logical coordinates in both contexts, so sourcePosition counts from the source
// surface's origin and destination from this one's.
void CDrawSurface::CopyFrom(const IDrawSurface& source, const C2DPoint& sourcePosition,
                            const C2DPoint& destination, const C2DSize& size) {
  if (!m_dc)
    return;
  Gdi::BitBlt(m_dc, destination.x, destination.y, size.width, size.height, source.GetDC(), sourcePosition.x,
              sourcePosition.y, Gdi::kSrcCopy);
}

void CDrawSurface::SetFont(const IFont& font) {
  const Gdi::HFONT handle = font.GetHandle();
  // The device context refers to the font and does not copy it, so the handle has to stay alive
  // while it is selected. A null handle leaves the present font in place.
  if (handle)
    Gdi::SelectObject(m_dc, handle);
}

void CDrawSurface::SetTransparentBackground(bool transparent) {
  Gdi::SetBkMode(m_dc, transparent ? Gdi::kTransparent : Gdi::kOpaque);
}

// Offsets add up: (10, 0) and then (5, 0) move the origin by 15. RestoreState brings back the
// origin that was saved.
void CDrawSurface::OffsetOrigin(const C2DPoint& delta) { Gdi::OffsetViewportOrgEx(m_dc, delta.x, delta.y, nullptr); }

C2DPoint CDrawSurface::GetOrigin() const {
  Gdi::SPoint origin;
  if (!Gdi::GetViewportOrgEx(m_dc, &origin))
    return {};
  return {origin.x, origin.y};
}

// The box is relative to the origin, which is why TDIBSurface::Refresh adds the origin to get
// bitmap pixels.
C2DRectangle CDrawSurface::GetClipRect() const {
  Gdi::SRect box;
  if (Gdi::GetClipBox(m_dc, &box) == Gdi::kRegionError)
    return {};
  return {box.left, box.top, box.right - box.left, box.bottom - box.top};
}

// Can only narrow the clip; to widen it again, save the state before and restore it afterwards.
void CDrawSurface::IntersectClip(const C2DRectangle& rectangle) {
  const Gdi::SRect r = ToRect(rectangle);
  Gdi::IntersectClipRect(m_dc, r.left, r.top, r.right, r.bottom);
}

void CDrawSurface::SaveState() {
  if (!m_dc)
    return;
  const int level = Gdi::SaveDC(m_dc);
  // SaveDC returns 0 on failure; neither the pen nor m_savedLevels is pushed then.
  if (level == 0)
    return;
  if (m_pen)
    m_pen->Push();
  m_savedLevels.push_back(level);
}

void CDrawSurface::RestoreState() {
  // Nothing saved: nothing to restore (popping the pen would delete the pen
  // that is still selected).
  if (m_savedLevels.empty())
    return;
  // The device context goes back first and has its earlier pen selected again, so that Pop does
  // not delete a selected pen. Naming the level also undoes saves made above it directly on the
  // context.
  Gdi::RestoreDC(m_dc, m_savedLevels.back());
  m_savedLevels.pop_back();
  if (m_pen)
    m_pen->Pop();
}

// The cast to const picks the other overload; without it this would call itself without end.
IBitmap* CDrawSurface::GetBitmap() { return const_cast<IBitmap*>(static_cast<const CDrawSurface*>(this)->GetBitmap()); }

// This class has no bitmap to offer, so callers must expect null.
const IBitmap* CDrawSurface::GetBitmap() const { return nullptr; }

} // namespace Orrin::Graphics
