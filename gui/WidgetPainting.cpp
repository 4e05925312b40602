// The native widget's painting: its content graphics over whatever lies
// behind a transparent widget (its transparent ancestors and the siblings
// below it), straight into the paint device context or through an offscreen
// buffer whose stale part is kept as the dirty region.

#include <memory>

#include "graphics/DrawSurface.h"
#include "graphics/Offscreen.h"
#include "graphics/Region.h"
#include "gui/Widget.h"

#include <memory>
#include <new>
#include "gui/WidgetDrawer.h"
#include "gui/WindowHelpers.h"

namespace Orrin::GUI {

namespace {

// A surface over a device context the widget does not own: the context is
// given back, not released, when the surface goes.
class CBorrowedSurface {
public:
  explicit CBorrowedSurface(Platform::HDC dc) : m_surface(dc) {}
  CBorrowedSurface(const CBorrowedSurface&) = delete;
  CBorrowedSurface& operator=(const CBorrowedSurface&) = delete;
  ~CBorrowedSurface() { m_surface.DetachDC(); }
  Graphics::CDrawSurface& Get() { return m_surface; }

private:
  Graphics::CDrawSurface m_surface;
};

Platform::HRGN CreateEmptyRegion() { return Platform::CreateRectRgn(0, 0, 0, 0); }

// Paints the region of each visible child of the widget, bottom up, each
// through PaintChildren at its place.
void PaintVisibleChildren(IWidget& widget, Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion& region,
                          HWND stopAt) {
  CWidgetIterator children(widget);
  for (children.MoveLast(); !children.IsEnd(); children.MovePrevious()) {
    IWidget& child = *children.GetCurrent();
    if (stopAt && child.GetHandle() == stopAt)
      return;
    if (!child.IsVisible())
      continue;
    const C2DPoint position = child.GetPositionInParent();
    const C2DSize size = child.GetSize();
    std::unique_ptr<Graphics::ISimple2DRegion> childRegion(region.Clone());
    childRegion->Offset(C2DPoint(-position.x, -position.y));
    childRegion->Intersect(C2DRectangle(0, 0, size.width, size.height));
    if (childRegion->IsEmpty())
      continue;
    surface.OffsetOrigin(position);
    CWidget::PaintChildren(child, surface, *childRegion);
    surface.OffsetOrigin(C2DPoint(-position.x, -position.y));
  }
}

} // namespace

void CWidget::PaintWithParents(IWidget& widget, Graphics::IDrawSurface& surface,
                               const Graphics::ISimple2DRegion& region) {
  const HWND window = widget.GetHandle();
  IWidget* parent = widget.IsTransparent() && IsChildWindow(window) ? widget.GetParent() : nullptr;
  if (parent) {
    const C2DPoint position = widget.GetPositionInParent();
    // The parent prints its frame too (a dialog's caption and border): its
    // client area, where the position counts from, starts inside it.
    const C2DRectangle client = GetWindowClientRectangle(parent->GetHandle());
    const C2DPoint frame(client.x, client.y);
    surface.SaveState();
    surface.OffsetOrigin(C2DPoint(-position.x - frame.x, -position.y - frame.y));
    std::unique_ptr<Graphics::ISimple2DRegion> parentRegion(region.Clone());
    parentRegion->Offset(C2DPoint(position.x + frame.x, position.y + frame.y));
    PaintWithParents(*parent, surface, *parentRegion);
    // The siblings below this widget, from the bottom up, in the parent's
    // client coordinates.
    surface.OffsetOrigin(frame);
    parentRegion->Offset(C2DPoint(-frame.x, -frame.y));
    PaintVisibleChildren(*parent, surface, *parentRegion, window);
    surface.RestoreState();
  }
  widget.GetDrawer().Draw(surface, &region);
}

void CWidget::PaintChildren(IWidget& widget, Graphics::IDrawSurface& surface,
                            const Graphics::ISimple2DRegion& region) {
  widget.GetDrawer().Draw(surface, &region);
  PaintVisibleChildren(widget, surface, region, nullptr);
}

void CWidget::SelectClipRegion(Graphics::CSimple2DRegion& region, Graphics::IDrawSurface& surface) {
  const C2DPoint origin = surface.GetOrigin();
  region.Offset(origin);
  ExtSelectClipRgn(surface.GetDC(), region.GetHandle(), Platform::kRgnAnd);
  region.Offset(C2DPoint(-origin.x, -origin.y));
}

bool CWidget::HandlePaintMessage(INativeEvent& event) {
  const bool hasGraphics = GetGraphics() != nullptr;
  switch (event.GetMessage()) {
  case Platform::WM_PAINT:
    if (!hasGraphics && !(IsTransparent() && IsChildWindow(GetHandle())))
      return false;
    OnPaint(event);
    return true;
  case Platform::WM_ERASEBKGND:
    if (!hasGraphics)
      return false;
    OnEraseBackground(event);
    return true;
  case Platform::WM_PRINTCLIENT:
    if (!hasGraphics)
      return false;
    OnPrintClient(event);
    return true;
  default: return false;
  }
}

void CWidget::OnPaint(INativeEvent& event) {
  const HWND window = event.GetHandle();
  // The region made here is the painted one; it is freed with its wrapper.
  Graphics::CSimple2DRegion update(CreateEmptyRegion(), true);
  GetUpdateRgn(window, update.GetHandle(), false);
  Platform::PAINTSTRUCT paint;
  const Platform::HDC dc = BeginPaint(window, &paint);
  update.Intersect(C2DRectangle(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
                                paint.rcPaint.bottom - paint.rcPaint.top));
  // Nothing is painted where nothing shows (a window covered whole by its
  // siblings or children): what is stale stays so, and no buffer is made.
  Platform::SRect shown;
  if (dc && !update.IsEmpty() && Platform::GetClipBox(dc, &shown) != Platform::kNullRegion) {
    CBorrowedSurface screen(dc);
    if (m_offscreenType == kNoOffscreen) {
      screen.Get().SaveState();
      SelectClipRegion(update, screen.Get());
      PaintWithParents(*this, screen.Get(), update);
      screen.Get().RestoreState();
    } else {
      UpdateOffscreen(GetClientSize());
      std::unique_ptr<Graphics::IDrawSurface> buffer(
          m_dibOffscreen     ? m_dibOffscreen->CreateDrawSurface(&screen.Get())
          : m_deviceOffscreen ? m_deviceOffscreen->CreateDrawSurface(&screen.Get())
                              : nullptr);
      if (buffer) {
        if (m_dirtyRegion) {
          Graphics::CSimple2DRegion stale(CreateEmptyRegion(), true);
          CombineRgn(stale.GetHandle(), m_dirtyRegion, update.GetHandle(), Platform::kRgnAnd);
          if (!stale.IsEmpty()) {
            buffer->SaveState();
            SelectClipRegion(stale, *buffer);
            PaintWithParents(*this, *buffer, stale);
            buffer->RestoreState();
          }
          CombineRgn(m_dirtyRegion, m_dirtyRegion, update.GetHandle(), Platform::kRgnDiff);
          if (Graphics::IsEmptyRegion(m_dirtyRegion))
            DeleteDirtyRegion();
        }
        // From the buffer's own surface: the bitmap stays selected there.
        if (m_dibOffscreen) {
          // Only the region being painted is copied: one copy of its bounding
          // box, which the paint device context clips to the region.
          const C2DRectangle box = update.GetBoundingBox();
          screen.Get().CopyFrom(*buffer, C2DPoint(box.x, box.y), C2DPoint(box.x, box.y),
                                C2DSize(box.width, box.height));
        } else {
          // The whole buffer; the paint device context clips it.
          screen.Get().CopyFrom(*buffer, C2DPoint(0, 0), C2DPoint(0, 0), m_deviceOffscreen->GetSize());
        }
      }
    }
  }
  EndPaint(window, &paint);
}

void CWidget::OnEraseBackground(INativeEvent& event) {
  // The flag also keeps a nested erase from drawing again.
  if (m_eraseBackground) {
    m_eraseBackground = false;
    CBorrowedSurface surface(reinterpret_cast<Platform::HDC>(event.GetWParam()));
    const Graphics::CSimple2DRegion area(surface.Get().GetClipRect());
    if (Graphics::I2DGraphics* graphics = GetGraphics())
      graphics->Draw(surface.Get(), &area);
    m_eraseBackground = true;
  }
  // Never erased by the system: the content paints every pixel it owns.
  event.SetResult(1);
}

void CWidget::OnPrintClient(INativeEvent& event) {
  const Platform::HDC dc = reinterpret_cast<Platform::HDC>(event.GetWParam());
  if (!dc)
    return;
  CBorrowedSurface surface(dc);
  Graphics::CSimple2DRegion clip(CreateEmptyRegion(), true);
  if (GetClipRgn(dc, clip.GetHandle()) == 1) {
    const C2DPoint origin = surface.Get().GetOrigin();
    clip.Offset(C2DPoint(-origin.x, -origin.y));
  } else {
    // A device context without a clip region: all it can draw.
    const Graphics::CSimple2DRegion box(surface.Get().GetClipRect());
    CombineRgn(clip.GetHandle(), box.GetHandle(), nullptr, Platform::kRgnCopy);
  }
  if (!clip.IsEmpty())
    if (Graphics::I2DGraphics* graphics = GetGraphics())
      graphics->Draw(surface.Get(), &clip);
}

void CWidget::OnClientSizeChanged(const C2DSize& size) {
  if (Graphics::I2DGraphics* graphics = GetGraphics())
    graphics->SetSize(size);
  if (m_offscreenType != kNoOffscreen)
    MarkAllDirty();
}

void CWidget::ResetPainting() { DeleteDirtyRegion(); }

void CWidget::SetOffscreenType(int type) {
  m_offscreenType = type;
  if (type == kNoOffscreen) {
    DeleteOffscreens();
    DeleteDirtyRegion();
  }
}

void CWidget::InvalidateRectangle(const C2DRectangle& rectangle, bool allChildren) {
  CWidgetBase::InvalidateRectangle(rectangle, allChildren);
  if (GetHandle() && rectangle.width > 0 && rectangle.height > 0 && m_offscreenType != kNoOffscreen)
    AddDirty(rectangle);
}

void CWidget::InvalidateRegionOfWindow(Platform::HRGN region, std::span<const C2DRectangle> rectangles) {
  CWidgetBase::InvalidateRegionOfWindow(region, rectangles);
  if (GetHandle() && m_offscreenType != kNoOffscreen)
    AddDirty(region);
}

void CWidget::UpdateOffscreen(const C2DSize& size) {
  const bool hasArea = size.width != 0 && size.height != 0;
  switch (m_offscreenType) {
  case kDeviceOffscreen:
    delete m_dibOffscreen;
    m_dibOffscreen = nullptr;
    if (m_deviceOffscreen && m_deviceOffscreen->GetSize() != size) {
      delete m_deviceOffscreen;
      m_deviceOffscreen = nullptr;
    }
    if (!m_deviceOffscreen && hasArea) {
      const Graphics::CDrawSurface window(Platform::GetDC(GetHandle()));
      m_deviceOffscreen = new Graphics::CDDBOffscreen(size, &window);
      // A new buffer holds nothing yet.
      MarkAllDirty();
    }
    break;
  case kDIBOffscreen:
    delete m_deviceOffscreen;
    m_deviceOffscreen = nullptr;
    if (m_dibOffscreen && m_dibOffscreen->GetSize() != size) {
      delete m_dibOffscreen;
      m_dibOffscreen = nullptr;
    }
    if (!m_dibOffscreen && hasArea) {
      auto made = std::make_unique<Graphics::CDIBBitmap>(32, size);
      // Pixels that cannot be had fail the painting: a widget drawn into
      // nothing would leave its area out of a picture said to be whole.
      if (!made->GetBits())
        throw std::bad_alloc();
      m_dibOffscreen = made.release();
      MarkAllDirty();
    }
    break;
  default:
    DeleteOffscreens();
    DeleteDirtyRegion();
    break;
  }
}

void CWidget::DeleteOffscreens() {
  delete m_dibOffscreen;
  m_dibOffscreen = nullptr;
  delete m_deviceOffscreen;
  m_deviceOffscreen = nullptr;
}

void CWidget::DeleteDirtyRegion() {
  if (m_dirtyRegion)
    DeleteObject(m_dirtyRegion);
  m_dirtyRegion = nullptr;
}

void CWidget::MarkAllDirty() {
  DeleteDirtyRegion();
  const C2DSize size = GetClientSize();
  m_dirtyRegion = Platform::CreateRectRgn(0, 0, size.width, size.height);
}

void CWidget::AddDirty(const C2DRectangle& rectangle) {
  const Platform::HRGN added = Platform::CreateRectRgn(
      rectangle.x, rectangle.y, rectangle.x + rectangle.width, rectangle.y + rectangle.height);
  AddDirty(added);
  Platform::DeleteObject(added);
}

void CWidget::AddDirty(Platform::HRGN region) {
  if (!m_dirtyRegion)
    m_dirtyRegion = Platform::CreateRectRgn(0, 0, 0, 0);
  CombineRgn(m_dirtyRegion, m_dirtyRegion, region, Platform::kRgnOr);
}

C2DRectangle CWidget::GetDirtyBox() const {
  if (!m_dirtyRegion)
    return C2DRectangle();
  Platform::RECT box;
  if (GetRgnBox(m_dirtyRegion, &box) == Platform::kRegionError)
    return C2DRectangle();
  return C2DRectangle(box.left, box.top, box.right - box.left, box.bottom - box.top);
}

} // namespace Orrin::GUI
