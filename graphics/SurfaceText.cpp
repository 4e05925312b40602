// Text on device-context surfaces, unrotated, straight through the device
// context: the font selected, the text colour and the background mode.

#include "graphics/DrawSurface.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

namespace Gdi = Platform;

namespace {

unsigned FormatFlags(const CTextFormat& format) {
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

} // namespace

C2DSize CDrawSurface::GetTextExtent(const char* text) const {
  Gdi::SSize size;
  if (!text || !Gdi::GetTextExtentPoint32(m_dc, text, -1, &size))
    return {};
  return {size.cx, size.cy};
}

C2DSize CDrawSurface::GetTextExtent(const char* text, const CTextFormat& format, int width) const {
  if (!text)
    return {};
  if (format.IsSingleLine())
    return GetTextExtent(text);
  Gdi::SRect rect{0, 0, width, 0};
  Gdi::DrawText(m_dc, text, -1, &rect, FormatFlags(format) | Gdi::kDtCalcRect);
  return {rect.right, rect.bottom};
}

void CDrawSurface::DrawText(const char* text, const C2DPoint& position) {
  if (text)
    Gdi::TextOut(m_dc, position.x, position.y, text, -1);
}

void CDrawSurface::DrawText(const char* text, const C2DRectangle& rectangle, const CTextFormat& format) {
  if (!text)
    return;
  Gdi::SRect rect = ToRect(rectangle);
  Gdi::DrawText(m_dc, text, -1, &rect, FormatFlags(format));
}

} // namespace Orrin::Graphics
