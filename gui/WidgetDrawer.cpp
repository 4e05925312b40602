/*
 * Paints a window into a draw surface by sending it WM_PRINT, hit-tests it with WM_NCHITTEST, and
 * walks a window's children with GetWindow. A translucent widget is printed into a bitmap kept
 * between draws and blended as one picture; the opacity listener frees that bitmap when the
 * opacity becomes exactly 1. The iterator keeps no list of children: a step starts from the
 * current window, so it follows the Z order of that moment.
 */
#include "gui/WidgetDrawer.h"

#include "graphics/DrawSurface.h"
#include "graphics/Region.h"
#include "gui/Interfaces.h"
#include "gui/WidgetAdapter.h"

namespace Orrin::GUI {

namespace {

// PRF_CHILDREN is not in the set, so the message itself does not ask for child windows.
constexpr LPARAM kPrintFlags = Platform::PRF_CHECKVISIBLE | Platform::PRF_NONCLIENT | Platform::PRF_CLIENT |
                               Platform::PRF_ERASEBKGND; // 0x0F

void PrintInto(HWND window, Graphics::IDrawSurface& surface) {
  SendMessage(window, Platform::WM_PRINT, reinterpret_cast<WPARAM>(surface.GetDC()), kPrintFlags);
}

} // namespace

// CWidgetDrawer

CWidgetDrawer::CWidgetDrawer(IWidget& widget)
    : m_widget(widget), m_opacityProvider(widget.GetOpacityChangedEventProvider()) {
  m_listener = Core::TCommand<CWidgetDrawer>::CreateListener(this, &CWidgetDrawer::OnOpacityChanged, m_opacityProvider);
}

CWidgetDrawer::~CWidgetDrawer() {
  // The listener calls back into this drawer, so it is removed before the drawer's state goes.
  m_opacityProvider.RemoveListener(m_listener, true);
  delete m_bitmap;
}

int CWidgetDrawer::AlphaOfOpacity(float opacity) {
  if (!(opacity > 0.0f)) // NaN draws nothing, as 0 does
    return 0;
  if (opacity >= 1.0f)
    return 255;
  // Adding 0.5 rounds to the nearest step: 0.5 gives 128, and 0.999 gives 255.245, cut to 255,
  // which Draw treats as opaque.
  return int(opacity * 255.0f + 0.5f);
}

void CWidgetDrawer::Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  if (!m_widget.IsVisible())
    return;
  const HWND window = m_widget.GetHandle();
  const C2DSize size = m_widget.GetSize();
  const C2DRectangle area = region ? region->GetBoundingBox() : C2DRectangle(0, 0, size.width, size.height);
  surface.SaveState();
  surface.IntersectClip(area);
  const int alpha = AlphaOfOpacity(m_widget.GetOpacity());
  if (alpha == 255) {
    PrintInto(window, surface);
  } else if (size.width > 0 && size.height > 0) {
    if (m_bitmap && m_bitmap->GetSize() != size) {
      delete m_bitmap;
      m_bitmap = nullptr;
    }
    if (!m_bitmap)
      m_bitmap = new Graphics::CDIBBitmap(32, size);
    if (Graphics::IDrawSurface* bitmapSurface = m_bitmap->CreateDrawSurface(&surface)) {
      // The bitmap is reused, so without this fill the previous picture would remain wherever the
      // window paints nothing.
      bitmapSurface->SetBackgroundColor(Graphics::CRGBColor(0, 0, 0));
      bitmapSurface->FillRectangle(C2DRectangle(0, 0, size.width, size.height));
      PrintInto(window, *bitmapSurface);
      delete bitmapSurface;
      surface.DrawImage(*m_bitmap, C2DPoint(0, 0), C2DPoint(0, 0), size, std::uint8_t(alpha));
    }
  }
  surface.RestoreState();
}

bool CWidgetDrawer::HitTest(const C2DPoint& screenPoint) {
  const HWND window = m_widget.GetHandle();
  if (!window)
    return false;
  const LRESULT hit =
      SendMessage(window, Platform::WM_NCHITTEST, 0, Platform::MAKELPARAM(screenPoint.x, screenPoint.y));
  return hit != Platform::HTERROR && hit != Platform::HTTRANSPARENT && hit != Platform::HTNOWHERE;
}

void CWidgetDrawer::OnOpacityChanged() {
  if (m_bitmap && m_widget.GetOpacity() == 1.0f) {
    delete m_bitmap;
    m_bitmap = nullptr;
  }
}

// CWidgetIterator

void CWidgetIterator::MoveTo(HWND window) { m_current = CWidgetAdapter::GetWidgetFromHandle(window); }

void CWidgetIterator::MoveFirst() { MoveTo(GetWindow(m_parent.GetHandle(), Platform::GW_CHILD)); }

// Does nothing at the end. After the last sibling GetWindow returns null, which MoveTo turns into
// the end.
void CWidgetIterator::MoveNext() {
  if (m_current)
    MoveTo(GetWindow(m_current->GetHandle(), Platform::GW_HWNDNEXT));
}

// GW_HWNDLAST is looked up from a sibling, hence the first child comes first; without children the
// walk stays at its end.
void CWidgetIterator::MoveLast() {
  MoveFirst();
  if (m_current)
    MoveTo(GetWindow(m_current->GetHandle(), Platform::GW_HWNDLAST));
}

void CWidgetIterator::MovePrevious() {
  if (m_current)
    MoveTo(GetWindow(m_current->GetHandle(), Platform::GW_HWNDPREV));
}

} // namespace Orrin::GUI
