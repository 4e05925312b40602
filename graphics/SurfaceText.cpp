// Text on surfaces: measuring, drawing at a position and in a rectangle,
// rotated fonts, and text on 32-bit bitmaps whose alpha must survive.
//
// The layer writes alpha 0 into every 32-bit pixel that text touches. On a
// surface over a 32-bit bitmap the text is therefore drawn twice into
// scratch bitmaps over the text's area: once over a copy of the destination
// made opaque, in the text colour (the pixels whose alpha changed are the
// ones the text touched), and once in white on black, which gives each
// pixel's coverage (the glyphs of colour fonts by their alpha). Touched pixels are written back with an alpha made of the
// destination's alpha and the coverage.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/Numbers.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapSurface.h"
#include "graphics/DIBFormats.h"
#include "graphics/DrawSurface.h"
#include "graphics/SurfaceText.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

namespace Gdi = Platform;

namespace {

using Core::SaturatedInt;

int SaturatedInt(std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// The bounding box of a line of cx by cy pixels turned by the angle (degrees).
C2DSize RotatedExtent(int cx, int cy, float angle) {
  const float a = float(angle * 0.0055555557f * 3.14159265358979323846);
  const float s = std::fabs(std::sin(a));
  const float c = std::fabs(std::cos(a));
  return {SaturatedInt(float(cy) * s + float(cx) * c + 0.5), SaturatedInt(float(cx) * s + float(cy) * c + 0.5)};
}

// Where a line of cx by cy pixels turned by the angle starts (the layer's
// reference point, the unrotated cell's top-left corner) so that it lies in
// a rectangle whose top-left corner is (x, y).
C2DPoint RotatedTextPosition(int x, int y, int cx, int cy, float angle) {
  const float a = float(angle * 0.017453292519943295);
  const float s = std::sin(a);
  const float c = std::cos(a);
  std::int64_t px = x;
  std::int64_t py = y;
  if (s > 0) {
    py += SaturatedInt(float(cx) * s + 0.5);
  } else if (s < 0) {
    if (c > 0) {
      px += SaturatedInt(std::fabs(s) * float(cy) + 0.5);
    } else if (c < 0) {
      px -= SaturatedInt(float(cx) * c + float(cy) * s - 0.5);
      py -= SaturatedInt(float(cy) * c - 0.5);
    }
  }
  return {SaturatedInt(px), SaturatedInt(py)};
}

// Text in a rectangle on a device context: laid out by the format when the
// font is not rotated, else one line placed in the rectangle's corner.
void DrawTextInRectangle(Gdi::HDC dc, const char* text, const C2DRectangle& rectangle, const CTextFormat& format,
                         float angle) {
  if (angle == 0) {
    Gdi::SRect rect = ToRect(rectangle);
    Gdi::DrawText(dc, text, -1, &rect, GetTextFormatFlags(format));
    return;
  }
  Gdi::SSize size{0, 0};
  if (!Gdi::GetTextExtentPoint32(dc, text, -1, &size))
    size = {0, 0};
  const C2DPoint at = RotatedTextPosition(rectangle.x, rectangle.y, size.cx, size.cy, angle);
  Gdi::TextOut(dc, at.x, at.y, text, -1);
}

// The bounding box of a line of cx by cy pixels turned by the angle about its
// reference point (0, 0), in whole pixels around it.
C2DRectangle RotatedTextBox(int cx, int cy, float angle) {
  const double a = double(angle) * 0.017453292519943295;
  const double s = std::sin(a);
  const double c = std::cos(a);
  // The corners: the reference point, the base line's end, the cell's
  // bottom-left corner and the far corner (y grows downwards; a positive
  // angle turns counter-clockwise on the screen).
  const double xs[4] = {0, cx * c, cy * s, cx * c + cy * s};
  const double ys[4] = {0, -cx * s, cy * c, -cx * s + cy * c};
  const double left = std::floor(*std::min_element(xs, xs + 4));
  const double top = std::floor(*std::min_element(ys, ys + 4));
  const double right = std::ceil(*std::max_element(xs, xs + 4));
  const double bottom = std::ceil(*std::max_element(ys, ys + 4));
  // One pixel around for the smoothing at the edges.
  return {SaturatedInt(left - 1), SaturatedInt(top - 1), SaturatedInt(right - left + 2),
          SaturatedInt(bottom - top + 2)};
}

constexpr std::uint32_t kAlphaMask = 0xFF000000u;

// The text mode of a format on a device context while it lives.
class CTextShapingOf {
public:
  CTextShapingOf(Gdi::HDC dc, const CTextFormat& format)
      : m_dc(dc), m_previous(format.IsUnshaped() ? Gdi::SetTextShaping(dc, Gdi::kTextUnshaped) : 0) {}
  ~CTextShapingOf() {
    if (m_previous)
      Gdi::SetTextShaping(m_dc, m_previous);
  }
  CTextShapingOf(const CTextShapingOf&) = delete;
  CTextShapingOf& operator=(const CTextShapingOf&) = delete;

private:
  Gdi::HDC m_dc;
  int m_previous;
};

} // namespace

unsigned GetTextFormatFlags(const CTextFormat& format) {
  unsigned flags = 0;
  if (format.IsSingleLine())
    flags |= Gdi::kDtSingleLine;
  if (format.IsWordWrap())
    flags |= Gdi::kDtWordBreak;
  if (format.horizontalAlignment == CTextFormat::kCenter)
    flags |= Gdi::kDtCenter;
  else if (format.horizontalAlignment == CTextFormat::kRight)
    flags |= Gdi::kDtRight;
  if (format.verticalAlignment == CTextFormat::kVCenter)
    flags |= Gdi::kDtVCenter;
  else if (format.verticalAlignment == CTextFormat::kBottom)
    flags |= Gdi::kDtBottom;
  return flags;
}

float CDrawSurface::ReadFontAngle() const {
  // Read from the selected font's description in place: the font stays its
  // owner's, whatever happens, and reading needs no memory.
  const auto selected = static_cast<Gdi::HFONT>(Gdi::GetCurrentObject(m_dc, Gdi::kObjFont));
  Gdi::SLogFont font;
  if (!selected || !Gdi::GetObject(selected, font))
    return 0;
  return float(font.escapement * 0.1);
}

C2DSize CDrawSurface::GetTextExtent(const char* text) const {
  if (!text)
    return {};
  Gdi::SSize size{0, 0};
  if (!Gdi::GetTextExtentPoint32(m_dc, text, -1, &size))
    return {};
  const float angle = ReadFontAngle();
  if (angle == 0)
    return {size.cx, size.cy};
  return RotatedExtent(size.cx, size.cy, angle);
}

C2DSize CDrawSurface::GetTextExtent(const char* text, const CTextFormat& format, int width) const {
  if (!text)
    return {};
  const CTextShapingOf shaping(m_dc, format);
  if (format.IsSingleLine() || ReadFontAngle() != 0)
    return GetTextExtent(text);
  Gdi::SRect rect{0, 0, width, 0};
  Gdi::DrawText(m_dc, text, -1, &rect, GetTextFormatFlags(format) | Gdi::kDtCalcRect);
  return {rect.right, rect.bottom};
}

void CDrawSurface::DrawText(const char* text, const C2DPoint& position) {
  if (!text)
    return;
  if (const IBitmap* bitmap = GetBitmap(); bitmap && bitmap->GetBitsPerPixel() == 32) {
    Gdi::SSize size{0, 0};
    if (!Gdi::GetTextExtentPoint32(m_dc, text, -1, &size))
      return;
    const float angle = ReadFontAngle();
    C2DRectangle area(position.x, position.y, size.cx, size.cy);
    C2DPoint reference(0, 0);
    if (angle != 0) {
      // The box of the turned text about the position.
      const C2DRectangle box = RotatedTextBox(size.cx, size.cy, angle);
      area = {SaturatedInt(std::int64_t(position.x) + box.x), SaturatedInt(std::int64_t(position.y) + box.y),
              box.width, box.height};
      reference = {-box.x, -box.y};
    }
    if (DrawTextKeepingAlpha(text, area, &reference, CTextFormat()))
      return;
  }
  Gdi::TextOut(m_dc, position.x, position.y, text, -1);
}

void CDrawSurface::DrawText(const char* text, const C2DRectangle& rectangle, const CTextFormat& format) {
  if (!text)
    return;
  const CTextShapingOf shaping(m_dc, format);
  if (const IBitmap* bitmap = GetBitmap(); bitmap && bitmap->GetBitsPerPixel() == 32) {
    if (DrawTextKeepingAlpha(text, rectangle, nullptr, format))
      return;
  }
  DrawTextInRectangle(m_dc, text, rectangle, format, ReadFontAngle());
}

bool CDrawSurface::DrawTextKeepingAlpha(const char* text, const C2DRectangle& area, const C2DPoint* reference,
                                        const CTextFormat& format) {
  IBitmap* bitmap = GetBitmap();
  auto* const pixels = bitmap ? static_cast<std::uint8_t*>(bitmap->GetBits()) : nullptr;
  if (!pixels || !m_dc)
    return false;
  const C2DSize bitmapSize = bitmap->GetSize();

  // The part of the area to process, in pixels of the bitmap: inside the
  // bitmap and the clip's box.
  const C2DPoint origin = GetOrigin();
  const std::int64_t x = std::int64_t(area.x) + origin.x;
  const std::int64_t y = std::int64_t(area.y) + origin.y;
  Gdi::SRect clip;
  if (Gdi::GetClipBox(m_dc, &clip) == Gdi::kRegionError)
    return true;
  const std::int64_t left = std::max({x, std::int64_t(0), std::int64_t(clip.left) + origin.x});
  const std::int64_t top = std::max({y, std::int64_t(0), std::int64_t(clip.top) + origin.y});
  const std::int64_t right =
      std::min({x + std::max(area.width, 0), std::int64_t(bitmapSize.width), std::int64_t(clip.right) + origin.x});
  const std::int64_t bottom =
      std::min({y + std::max(area.height, 0), std::int64_t(bitmapSize.height), std::int64_t(clip.bottom) + origin.y});
  if (right <= left || bottom <= top)
    return true;
  const int width = int(right - left);
  const int height = int(bottom - top);

  // The scratch bitmaps: the destination's area made opaque, and black.
  CDIBBitmap color(32, {width, height});
  CDIBBitmap coverage(24, {width, height});
  const std::unique_ptr<IDrawSurface> colorSurface(color.CreateDrawSurface(this));
  const std::unique_ptr<IDrawSurface> coverageSurface(coverage.CreateDrawSurface(this));
  if (!colorSurface || !coverageSurface)
    return true;
  const Gdi::HDC colorDC = colorSurface->GetDC();
  const Gdi::HDC coverageDC = coverageSurface->GetDC();

  // The clip region, in the scratch's pixels.
  if (const Gdi::HRGN region = Gdi::CreateRectRgn(0, 0, 0, 0)) {
    if (Gdi::GetClipRgn(m_dc, region) == 1) {
      Gdi::OffsetRgn(region, int(-left), int(-top));
      Gdi::SelectClipRgn(colorDC, region);
    }
    Gdi::DeleteObject(region);
  }
  Gdi::BitBlt(colorDC, 0, 0, width, height, m_dc, int(left - origin.x), int(top - origin.y), Gdi::kSrcCopy);
  auto* const colorPixels = static_cast<std::uint32_t*>(color.GetBits());
  auto* const coveragePixels = static_cast<const std::uint8_t*>(coverage.GetBits());
  const std::size_t colorCount = std::size_t(width) * std::size_t(height);
  for (std::size_t i = 0; i < colorCount; ++i)
    colorPixels[i] |= kAlphaMask;

  // The destination's font, colours and mode; the coverage in white (also an
  // opaque background: it covers the whole cell).
  const int mode = Gdi::GetBkMode(m_dc);
  const Gdi::HGDIOBJ font = Gdi::GetCurrentObject(m_dc, Gdi::kObjFont);
  Gdi::SetTextColor(colorDC, Gdi::GetTextColor(m_dc));
  Gdi::SetBkColor(colorDC, Gdi::GetBkColor(m_dc));
  Gdi::SetBkMode(colorDC, mode);
  Gdi::SetTextShaping(colorDC, Gdi::GetTextShaping(m_dc));
  Gdi::SetTextShaping(coverageDC, Gdi::GetTextShaping(m_dc));
  Gdi::SetTextGlyphColors(coverageDC, Gdi::kGlyphsAsCoverage);
  Gdi::SetTextColor(coverageDC, Gdi::RGB(255, 255, 255));
  Gdi::SetBkColor(coverageDC, Gdi::RGB(255, 255, 255));
  Gdi::SetBkMode(coverageDC, mode);
  const Gdi::HGDIOBJ previousColorFont = font ? Gdi::SelectObject(colorDC, font) : nullptr;
  const Gdi::HGDIOBJ previousCoverageFont = font ? Gdi::SelectObject(coverageDC, font) : nullptr;

  // The area's corner in the scratch's pixels (at or before its (0, 0)).
  const int areaX = SaturatedInt(x - left);
  const int areaY = SaturatedInt(y - top);
  const float angle = reference ? 0 : ReadFontAngle();
  for (const Gdi::HDC dc : {colorDC, coverageDC}) {
    if (reference)
      Gdi::TextOut(dc, SaturatedInt(std::int64_t(areaX) + reference->x),
                   SaturatedInt(std::int64_t(areaY) + reference->y), text, -1);
    else
      DrawTextInRectangle(dc, text, {areaX, areaY, area.width, area.height}, format, angle);
  }
  if (previousColorFont)
    Gdi::SelectObject(colorDC, previousColorFont);
  if (previousCoverageFont)
    Gdi::SelectObject(coverageDC, previousCoverageFont);

  // The touched pixels back into the destination (rows are bottom-up).
  const std::size_t coverageRowBytes = Detail::PaddedRowBytes(width, 24);
  const std::size_t rowBytes = std::size_t(bitmapSize.width) * 4;
  for (int j = 0; j < height; ++j) {
    const std::uint32_t* colorRow = colorPixels + std::size_t(height - 1 - j) * std::size_t(width);
    const std::uint8_t* coverageRow = coveragePixels + std::size_t(height - 1 - j) * coverageRowBytes;
    std::uint8_t* row = pixels + std::size_t(bitmapSize.height - 1 - (top + j)) * rowBytes + std::size_t(left) * 4;
    for (int i = 0; i < width; ++i) {
      const std::uint32_t p = colorRow[i];
      if ((p & kAlphaMask) == kAlphaMask)
        continue;
      const std::uint8_t* c = coverageRow + 3 * std::size_t(i);
      const std::uint32_t covered = (std::uint32_t(c[2]) + 2 * std::uint32_t(c[1]) + std::uint32_t(c[0])) / 4;
      std::uint32_t destination;
      std::memcpy(&destination, row + 4 * std::size_t(i), 4);
      const std::uint32_t da = destination >> 24;
      const std::uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      const std::uint32_t alpha = std::max({(da * 255 + covered * (255 - da)) / 255, r, g, b});
      const std::uint32_t result = alpha << 24 | r << 16 | g << 8 | b;
      std::memcpy(row + 4 * std::size_t(i), &result, 4);
    }
  }
  return true;
}

C2DSize MeasureText(const char* text, const CTextFormat& format, int width, const IFont* font) {
  CDIBBitmap bitmap(32, {2, 2});
  const std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
  // Without the memory for the bitmap or its device context: no size.
  if (!surface)
    throw std::bad_alloc();
  surface->SaveState();
  if (font)
    surface->SetFont(*font);
  const C2DSize size = surface->GetTextExtent(text, format, width);
  surface->RestoreState();
  return size;
}

} // namespace Orrin::Graphics
