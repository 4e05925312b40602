#include "widgets/GraphSupport.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::C2DPoint;
using Graphics::C2DSize;

CGraphTarget::CGraphTarget(Graphics::IDrawSurface& surface, Graphics::CDIBBitmap& offscreen, const C2DSize& size,
                           const Graphics::C2DRectangle& area, bool copyBackground)
    : m_surface(surface), m_offscreen(offscreen), m_area(area), m_copyBackground(copyBackground) {
  const Graphics::IBitmap* bitmap = surface.GetBitmap();
  if (bitmap && bitmap->GetBits())
    return;
  if (offscreen.GetSize() != size)
    offscreen.Resize(size);
  m_offscreenSurface.reset(offscreen.CreateDrawSurface(&surface));
  if (!m_offscreenSurface)
    return;
  m_offscreenSurface->SaveState();
  m_offscreenSurface->IntersectClip(area);
  if (copyBackground) {
    m_offscreenSurface->CopyFrom(surface, C2DPoint(area.x, area.y), C2DPoint(area.x, area.y),
                                 C2DSize(area.width, area.height));
  } else {
    offscreen.Clear();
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
  const C2DPoint origin(m_area.x, m_area.y);
  const C2DSize size(m_area.width, m_area.height);
  if (m_copyBackground)
    m_surface.DrawImage(m_offscreen, origin, origin, size);
  else
    m_surface.DrawImage(m_offscreen, origin, origin, size, 255);
}

} // namespace Orrin::DataModel::GUIWidgets
