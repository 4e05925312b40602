/*
 * Turns property changes of the simple drawing objects into redraw and size events, and paints the
 * objects on request. A colour setter compares, stores and then calls Invalidate, so a listener
 * reacting to the event already finds the new look; the painting itself happens in Draw. The base
 * class holds the size and raises the events the others go through. The text drawer also listens
 * to its text value and lets its size follow it through UpdateSize; a new text, font or format
 * announces the redraw before the new size.
 */
#include "graphics/Drawers.h"

#include "graphics/Region.h"
#include "graphics/SurfaceText.h"

namespace Orrin::Graphics {

// ---- C2DGraphicsBase ----

void C2DGraphicsBase::SetSize(const C2DSize& size) {
  if (size == m_size)
    return;
  // A negative length is stored as 0: {-5, 20} becomes {0, 20}.
  m_size = {size.width < 0 ? 0 : size.width, size.height < 0 ? 0 : size.height};
  m_sizeChanged.Notify();
}

void C2DGraphicsBase::Invalidate() { Invalidate(C2DRectangle(0, 0, m_size.width, m_size.height)); }

void C2DGraphicsBase::Invalidate(const C2DRectangle& rectangle) {
  m_redraw.Notify(rectangle);
  // The span points at the caller's rectangle, so a listener may use it only during the call.
  m_redrawParts.Notify(std::span<const C2DRectangle>(&rectangle, 1));
}

void C2DGraphicsBase::Invalidate(std::span<const C2DRectangle> rectangles) {
  // m_redraw hears of each rectangle, m_redrawParts of the whole batch once; an empty batch raises
  // neither.
  for (const C2DRectangle& rectangle : rectangles)
    m_redraw.Notify(rectangle);
  if (!rectangles.empty())
    m_redrawParts.Notify(rectangles);
}

// ---- C2DEmptyGraphics ----

void C2DEmptyGraphics::Draw(IDrawSurface&, const ISimple2DRegion*) {}

bool C2DEmptyGraphics::HitTest(const C2DPoint& point) {
  const C2DSize size = GetSize();
  return m_hitTestable && point.x >= 0 && point.x < size.width && point.y >= 0 && point.y < size.height;
}

// ---- CColorDrawer ----

void CColorDrawer::Draw(IDrawSurface& surface, const ISimple2DRegion* region) {
  const C2DSize size = GetSize();
  const C2DRectangle area = region ? region->GetBoundingBox() : C2DRectangle(0, 0, size.width, size.height);
  // The colour stays set on the surface afterwards; nothing is saved here.
  surface.SetBackgroundColor(m_color);
  surface.FillRectangle(area);
}

bool CColorDrawer::HitTest(const C2DPoint&) { return m_hitTestable; }

void CColorDrawer::SetColor(const CRGBColor& color) {
  if (color == m_color)
    return;
  m_color = color;
  Invalidate();
}

// ---- CTextDrawer ----

CTextDrawer::CTextDrawer(Core::TIConstValue<const char*>& text)
    : m_text(text), m_font(GetDefaultGUIFont().Clone()) {
  m_text.GetValueChangedEventProvider().AddListener(m_textChanged);
  UpdateSize();
}

// The text value outlives the drawer and would otherwise call a destroyed command.
CTextDrawer::~CTextDrawer() { m_text.GetValueChangedEventProvider().RemoveListener(&m_textChanged); }

void CTextDrawer::Draw(IDrawSurface& surface, const ISimple2DRegion*) {
  const C2DSize size = GetSize();
  const C2DRectangle area(0, 0, size.width, size.height);
  // Keeps the drawer's font, colours and background mode from reaching whatever is drawn next on
  // the surface.
  surface.SaveState();
  surface.SetColor(m_textColor);
  surface.SetTransparentBackground(m_transparent);
  surface.SetFont(*m_font);
  if (!m_transparent) {
    surface.SetBackgroundColor(m_backgroundColor);
    surface.FillRectangle(area);
  }
  surface.DrawText(m_text.GetValue(), area, m_format);
  surface.RestoreState();
}

bool CTextDrawer::HitTest(const C2DPoint&) { return true; }

void CTextDrawer::SetTextColor(const CRGBColor& color) {
  if (color == m_textColor)
    return;
  m_textColor = color;
  Invalidate();
}

void CTextDrawer::SetBackgroundColor(const CRGBColor& color) {
  if (color == m_backgroundColor)
    return;
  m_backgroundColor = color;
  Invalidate();
}

void CTextDrawer::SetTransparent(bool transparent) {
  if (transparent == m_transparent)
    return;
  m_transparent = transparent;
  Invalidate();
}

void CTextDrawer::SetTextFormat(const CTextFormat& format) {
  m_format = format;
  // Invalidated at the old size first, so the area the text may leave is announced too.
  Invalidate();
  UpdateSize();
}

void CTextDrawer::SetFont(const IFont& font) {
  // Cloned first: the font may be the drawer's own.
  std::unique_ptr<IFont> clone(font.Clone());
  m_font = std::move(clone);
  Invalidate();
  UpdateSize();
}

void CTextDrawer::SetAutoSize() { SetAutoSize(true, true); }

void CTextDrawer::SetAutoSize(bool autoWidth, bool autoHeight) {
  if (autoWidth == m_autoWidth && autoHeight == m_autoHeight)
    return;
  m_autoWidth = autoWidth;
  m_autoHeight = autoHeight;
  UpdateSize();
}

void CTextDrawer::UpdateSize() {
  if (!m_autoWidth && !m_autoHeight)
    return;
  const C2DSize size = GetSize();
  // With only the height following, a present width of 100 and a measure of 80 by 30 give a size
  // of 100 by 30.
  const C2DSize measured = MeasureText(m_text.GetValue(), m_format, m_autoWidth ? 0 : size.width, m_font.get());
  SetSize({m_autoWidth ? measured.width : size.width, m_autoHeight ? measured.height : size.height});
}

void CTextDrawer::OnTextChanged() {
  Invalidate();
  UpdateSize();
}

// ---- C2DRectangleGraphics ----

void C2DRectangleGraphics::Draw(IDrawSurface& surface, const ISimple2DRegion*) {
  const C2DSize size = GetSize();
  if (size.width == 0 && size.height == 0)
    return;
  // Leaves the gaps of a dashed or dotted outline unpainted.
  surface.SetTransparentBackground(true);
  surface.SetColor(m_color);
  surface.SetPenStyle(m_penStyle);
  surface.DrawRectangle({0, 0, size.width, size.height});
}

bool C2DRectangleGraphics::HitTest(const C2DPoint&) { return false; }

void C2DRectangleGraphics::SetColor(const CRGBColor& color) {
  if (color == m_color)
    return;
  m_color = color;
  Invalidate();
}

} // namespace Orrin::Graphics
