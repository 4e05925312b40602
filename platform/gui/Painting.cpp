// Invalidation, update regions, painting, backing pixels and layered windows.

#include <pixman.h>

#include <algorithm>
#include <cstring>

#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/Painting.h"
#include "platform/gui/detail/WindowDC.h"

namespace Orrin::Platform {

using namespace Detail;

namespace Detail {

namespace {

bool HasFrame(const SWindowRecord* window) {
  const RECT& frame = window->frame;
  return frame.left || frame.top || frame.right || frame.bottom;
}

SWindowRecord* FindPaintIn(SWindowRecord* window, const SThreadQueue& queue) {
  if (!window->IsVisibleFlag() || window->state != EWindowState::kAlive)
    return nullptr;
  if (window->queue.get() == &queue && NeedsPaint(window))
    return window;
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it)
    if (SWindowRecord* found = FindPaintIn(*it, queue))
      return found;
  return nullptr;
}

} // namespace

bool NeedsPaint(const SWindowRecord* window) {
  if (window->state != EWindowState::kAlive || !IsVisibleChain(window))
    return false;
  return !window->update.IsEmpty() || window->internalPaint || (window->frameDirty && HasFrame(window));
}

SWindowRecord* FindPaintWindow(const SThreadQueue& queue, HWND filter) {
  if (filter) {
    SWindowRecord* window = FindWindow(filter);
    return window ? FindPaintIn(window, queue) : nullptr;
  }
  std::vector<SWindowRecord*>& tops = Desktop().desktopWindow.children;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (SWindowRecord* found = FindPaintIn(*it, queue))
      return found;
  return nullptr;
}

std::shared_ptr<SBacking> EnsureBacking(SWindowRecord* topLevel) {
  if (!topLevel->backing) {
    auto backing = std::make_shared<SBacking>();
    backing->width = topLevel->Width();
    backing->height = topLevel->Height();
    backing->pixels.assign(std::size_t(backing->width) * std::size_t(backing->height), 0);
    topLevel->backing = std::move(backing);
  }
  return topLevel->backing;
}

void ResizeBacking(SWindowRecord* topLevel) {
  if (!topLevel->backing)
    return;
  const SBacking& old = *topLevel->backing;
  if (old.width == topLevel->Width() && old.height == topLevel->Height())
    return;
  // A new buffer: device contexts still open keep drawing into the old one.
  auto backing = std::make_shared<SBacking>();
  backing->width = topLevel->Width();
  backing->height = topLevel->Height();
  backing->pixels.assign(std::size_t(backing->width) * std::size_t(backing->height), 0);
  const int width = std::min(old.width, backing->width);
  const int height = std::min(old.height, backing->height);
  for (int y = 0; y < height; ++y)
    std::memcpy(&backing->pixels[std::size_t(y) * std::size_t(backing->width)],
                &old.pixels[std::size_t(y) * std::size_t(old.width)], std::size_t(width) * sizeof(std::uint32_t));
  topLevel->backing = std::move(backing);
}

POINT OffsetInBacking(const SWindowRecord* window, bool client) {
  const SWindowRecord* top = TopLevelOf(const_cast<SWindowRecord*>(window));
  const POINT origin = client ? ClientOrigin(window) : WindowOrigin(window);
  const POINT topOrigin = WindowOrigin(top);
  return POINT{origin.x - topOrigin.x, origin.y - topOrigin.y};
}

CPixelRegion VisibleRegion(const SWindowRecord* window, bool client) {
  const SWindowRecord* desktop = &Desktop().desktopWindow;
  const POINT offset = OffsetInBacking(window, client);
  const RECT own = client ? ClientRect(window) : RECT{0, 0, window->Width(), window->Height()};
  CPixelRegion region(OffsetRect(own, offset.x, offset.y));
  if (client && (window->style & WS_CLIPCHILDREN))
    for (const SWindowRecord* child : window->children)
      if (child->IsVisibleFlag()) {
        const POINT at = OffsetInBacking(child, false);
        region.Subtract(MakeRect(at.x, at.y, child->Width(), child->Height()));
      }
  for (const SWindowRecord* current = window; current->parent && current->parent != desktop; current = current->parent) {
    const SWindowRecord* parent = current->parent;
    const POINT parentOffset = OffsetInBacking(parent, true);
    region.Intersect(OffsetRect(ClientRect(parent), parentOffset.x, parentOffset.y));
    if (current->style & WS_CLIPSIBLINGS)
      for (const SWindowRecord* sibling : parent->children) {
        if (sibling == current)
          break;
        if (sibling->IsVisibleFlag()) {
          const POINT at = OffsetInBacking(sibling, false);
          region.Subtract(MakeRect(at.x, at.y, sibling->Width(), sibling->Height()));
        }
      }
  }
  return region;
}

void DrawFrame(SWindowRecord* window) {
  window->frameDirty = false;
  if (!HasFrame(window))
    return;
  SWindowRecord* top = TopLevelOf(window);
  std::shared_ptr<SBacking> backing = EnsureBacking(top);
  if (backing->width <= 0 || backing->height <= 0)
    return;
  CPixelRegion clip = VisibleRegion(window, false);
  const POINT at = OffsetInBacking(window, false);
  const POINT client = OffsetInBacking(window, true);
  clip.Subtract(MakeRect(client.x, client.y, window->ClientWidth(), window->ClientHeight()));
  if (clip.IsEmpty())
    return;
  pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8r8g8b8, backing->width, backing->height,
                                                   backing->pixels.data(), backing->width * 4);
  if (!image)
    return;
  pixman_image_set_clip_region32(image, clip.Get());
  auto fill = [&](std::uint32_t argb, const RECT& rect) {
    if (IsEmptyRect(rect))
      return;
    pixman_color_t color{std::uint16_t(((argb >> 16) & 0xFF) * 0x101), std::uint16_t(((argb >> 8) & 0xFF) * 0x101),
                         std::uint16_t((argb & 0xFF) * 0x101), std::uint16_t(((argb >> 24) & 0xFF) * 0x101)};
    pixman_box32_t box{rect.left, rect.top, rect.right, rect.bottom};
    pixman_image_fill_boxes(PIXMAN_OP_SRC, image, &color, 1, &box);
  };
  const RECT whole = MakeRect(at.x, at.y, window->Width(), window->Height());
  // The frame: borders in dark grey, the caption in the active or inactive
  // colour, the scroll-bar areas and the menu bar in the face colour.
  fill(0xFFF0F0F0, whole);
  const RECT frame = window->frame;
  const int border = std::min({frame.left, frame.right, frame.bottom});
  const bool captioned = (window->style & WS_CAPTION) == WS_CAPTION;
  for (int i = 0; i < border; ++i) {
    const std::uint32_t colour = i == 0 ? 0xFF404040 : 0xFFA0A0A0;
    const RECT ring = RECT{whole.left + i, whole.top + i, whole.right - i, whole.bottom - i};
    fill(colour, RECT{ring.left, ring.top, ring.right, ring.top + 1});
    fill(colour, RECT{ring.left, ring.bottom - 1, ring.right, ring.bottom});
    fill(colour, RECT{ring.left, ring.top, ring.left + 1, ring.bottom});
    fill(colour, RECT{ring.right - 1, ring.top, ring.right, ring.bottom});
  }
  if (captioned) {
    const bool active = Desktop().active == window->handle;
    fill(active ? 0xFF3A6EA5 : 0xFF8E9AA8,
         RECT{whole.left + border, whole.top + border, whole.right - border,
              whole.top + border + GetSystemMetrics(SM_CYCAPTION)});
  }
  pixman_image_unref(image);
}

} // namespace Detail

namespace {

// The child mode of Invalidate for RedrawWindow's flags.
int ChildMode(UINT flags) {
  if (flags & RDW_ALLCHILDREN)
    return 1;
  if (flags & RDW_NOCHILDREN)
    return -1;
  return 0;
}

CPixelRegion AreaOf(const SWindowRecord* window, const RECT* rect) {
  return rect ? CPixelRegion(*rect) : CPixelRegion(ClientRect(window));
}

// Paints the window now (its own thread): WM_PAINT when it needs one; a
// window that answers without validating is validated.
void PaintNow(TLock& lock, HWND handle) {
  SWindowRecord* window = FindWindow(handle);
  if (!window || !NeedsPaint(window))
    return;
  const std::uint64_t serial = window->paintSerial;
  SendLocked(lock, handle, WM_PAINT, 0, 0);
  if (SWindowRecord* painted = FindWindow(handle); painted && painted->paintSerial == serial)
    Validate(painted, nullptr, false);
}

void PaintTreeNow(TLock& lock, HWND handle, int children) {
  PaintNow(lock, handle);
  SWindowRecord* window = FindWindow(handle);
  if (!window || children < 0 || (children == 0 && (window->style & WS_CLIPCHILDREN)))
    return;
  std::vector<HWND> handles;
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it)
    handles.push_back((*it)->handle);
  for (HWND child : handles)
    PaintTreeNow(lock, child, children);
}

} // namespace

namespace Detail {

void Invalidate(SWindowRecord* window, const CPixelRegion& region, bool erase, int children) {
  CPixelRegion area = region;
  area.Intersect(ClientRect(window));
  if (area.IsEmpty())
    return;
  window->update.Add(area);
  window->erase = window->erase || erase;
  ++window->paintSerial;
  if (children < 0 || (children == 0 && (window->style & WS_CLIPCHILDREN)))
    return;
  for (SWindowRecord* child : window->children) {
    if (!child->IsVisibleFlag())
      continue;
    CPixelRegion part = area;
    part.Offset(-(child->rect.left + child->frame.left), -(child->rect.top + child->frame.top));
    Invalidate(child, part, erase, children);
    if (area.Intersects(child->rect) && HasFrame(child))
      child->frameDirty = true;
  }
}

void InvalidateAll(SWindowRecord* window, bool erase, int children) {
  Invalidate(window, CPixelRegion(ClientRect(window)), erase, children);
}

void Validate(SWindowRecord* window, const CPixelRegion* region, bool children) {
  if (region)
    window->update.Subtract(*region);
  else
    window->update.Clear();
  if (window->update.IsEmpty()) {
    window->erase = false;
    window->internalPaint = false;
  }
  ++window->paintSerial;
  if (!children)
    return;
  for (SWindowRecord* child : window->children) {
    if (region) {
      CPixelRegion part = *region;
      part.Offset(-(child->rect.left + child->frame.left), -(child->rect.top + child->frame.top));
      Validate(child, &part, true);
    } else {
      Validate(child, nullptr, true);
    }
  }
}

} // namespace Detail

bool InvalidateRect(HWND handle, const RECT* rect, bool erase) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return false;
  if (!IsCurrentThread(*window)) {
    const bool whole = rect == nullptr;
    const RECT copy = rect ? *rect : RECT{};
    QueueCall(*window->queue, [=] { InvalidateRect(handle, whole ? nullptr : &copy, erase); });
    return true;
  }
  Invalidate(window, AreaOf(window, rect), erase, 0);
  return true;
}

bool ValidateRect(HWND handle, const RECT* rect) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return false;
  if (!IsCurrentThread(*window)) {
    const bool whole = rect == nullptr;
    const RECT copy = rect ? *rect : RECT{};
    QueueCall(*window->queue, [=] { ValidateRect(handle, whole ? nullptr : &copy); });
    return true;
  }
  if (rect) {
    CPixelRegion region(*rect);
    Validate(window, &region, false);
  } else {
    Validate(window, nullptr, false);
  }
  return true;
}

bool GetUpdateRect(HWND handle, RECT* rect, bool erase) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window) {
    if (rect)
      *rect = RECT{};
    return false;
  }
  if (erase && window->erase && !window->update.IsEmpty() && IsCurrentThread(*window)) {
    lock.unlock();
    EraseNow(handle);
    lock.lock();
    window = FindWindow(handle);
    if (!window)
      return false;
  }
  const RECT bounds = window->update.GetBounds();
  if (rect)
    *rect = bounds;
  return !IsEmptyRect(bounds);
}

int GetUpdateRgn(HWND handle, HRGN region, bool erase) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return ERROR;
  if (erase && window->erase && !window->update.IsEmpty() && IsCurrentThread(*window)) {
    lock.unlock();
    EraseNow(handle);
    lock.lock();
    window = FindWindow(handle);
    if (!window)
      return ERROR;
  }
  const CPixelRegion update = window->update;
  if (!WriteRegion(region, update))
    return ERROR;
  const int count = update.GetRectangleCount();
  return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool InvalidateRgn(HWND handle, HRGN region, bool erase) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return false;
  CPixelRegion area;
  if (region && !ReadRegion(region, area))
    return false;
  if (!region)
    area = CPixelRegion(ClientRect(window));
  if (!IsCurrentThread(*window)) {
    QueueCall(*window->queue, [handle, area, erase] {
      RedrawWindowRegion(handle, area, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    });
    return true;
  }
  Invalidate(window, area, erase, 0);
  return true;
}

bool ValidateRgn(HWND handle, HRGN region) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return false;
  CPixelRegion area;
  if (region && !ReadRegion(region, area))
    return false;
  if (!region)
    area = CPixelRegion(ClientRect(window));
  if (!IsCurrentThread(*window)) {
    QueueCall(*window->queue, [handle, area] { RedrawWindowRegion(handle, area, RDW_VALIDATE); });
    return true;
  }
  Validate(window, &area, false);
  return true;
}

bool UpdateWindow(HWND handle) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return false;
  if (!IsCurrentThread(*window)) {
    QueueCall(*window->queue, [handle] { UpdateWindow(handle); });
    return true;
  }
  PaintNow(lock, handle);
  return true;
}

bool RedrawWindow(HWND handle, const RECT* rect, HRGN regionHandle, UINT flags) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return false;
  CPixelRegion area;
  if (regionHandle) {
    if (!ReadRegion(regionHandle, area))
      return false;
  } else {
    area = AreaOf(window, rect);
  }
  if (!IsCurrentThread(*window)) {
    QueueCall(*window->queue, [handle, area, flags] { RedrawWindowRegion(handle, area, flags); });
    return true;
  }
  lock.unlock();
  return RedrawWindowRegion(handle, area, flags);
}

namespace Detail {

bool RedrawWindowRegion(HWND handle, const CPixelRegion& area, UINT flags) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return false;
  const int children = ChildMode(flags);
  if (flags & RDW_INVALIDATE) {
    Invalidate(window, area, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_INTERNALPAINT)
      window->internalPaint = true;
    if (flags & RDW_FRAME)
      window->frameDirty = true;
  }
  if (flags & RDW_VALIDATE) {
    Validate(window, &area, children > 0);
    if (flags & RDW_NOERASE)
      window->erase = false;
    if (flags & RDW_NOINTERNALPAINT)
      window->internalPaint = false;
    if (flags & RDW_NOFRAME)
      window->frameDirty = false;
  }
  if (flags & RDW_UPDATENOW) {
    PaintTreeNow(lock, handle, children);
  } else if (flags & RDW_ERASENOW) {
    lock.unlock();
    EraseNow(handle);
  }
  return true;
}

bool EraseNow(HWND handle) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window || !window->erase || !IsCurrentThread(*window))
    return false;
  window->erase = false;
  CPixelRegion clip = window->update;
  const POINT offset = OffsetInBacking(window, true);
  clip.Offset(offset.x, offset.y);
  clip.Intersect(VisibleRegion(window, true));
  HDC dc = CreateWindowSurfaceDC(window, true, clip);
  SendLocked(lock, handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  lock.unlock();
  ReleaseWindowSurfaceDC(dc);
  return true;
}

} // namespace Detail

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window || !paint || !IsCurrentThread(*window))
    return nullptr;
  if (window->frameDirty) {
    SendLocked(lock, handle, WM_NCPAINT, 1, 0);
    window = FindWindow(handle);
    if (!window)
      return nullptr;
    window->frameDirty = false;
  }
  CPixelRegion painted = window->update;
  const bool erase = window->erase;
  window->update.Clear();
  window->erase = false;
  window->internalPaint = false;
  ++window->paintSerial;
  paint->rcPaint = painted.GetBounds();
  paint->fErase = false;
  const POINT offset = OffsetInBacking(window, true);
  painted.Offset(offset.x, offset.y);
  painted.Intersect(VisibleRegion(window, true));
  HDC dc = CreateWindowSurfaceDC(window, true, painted);
  paint->hdc = dc;
  if (erase)
    paint->fErase = SendLocked(lock, handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

bool EndPaint(HWND handle, const PAINTSTRUCT* paint) {
  if (!paint)
    return false;
  ReleaseWindowSurfaceDC(paint->hdc);
  return IsWindow(handle);
}

HDC GetDC(HWND handle) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window || !IsCurrentThread(*window))
    return nullptr;
  return CreateWindowSurfaceDC(window, true, VisibleRegion(window, true));
}

HDC GetWindowDC(HWND handle) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window || !IsCurrentThread(*window))
    return nullptr;
  return CreateWindowSurfaceDC(window, false, VisibleRegion(window, false));
}

int ReleaseDC(HWND, HDC dc) { return ReleaseWindowSurfaceDC(dc) ? 1 : 0; }

bool SetLayeredWindowAttributes(HWND handle, COLORREF colorKey, std::uint8_t alpha, std::uint32_t flags) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window || !(window->exStyle & WS_EX_LAYERED))
    return false;
  window->colorKey = colorKey;
  window->alpha = (flags & LWA_ALPHA) ? alpha : 255;
  window->layeredFlags = flags & (LWA_ALPHA | LWA_COLORKEY | LWA_PERPIXELALPHA);
  return true;
}

bool GetLayeredWindowAttributes(HWND handle, COLORREF* colorKey, std::uint8_t* alpha, std::uint32_t* flags) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window || !(window->exStyle & WS_EX_LAYERED))
    return false;
  if (colorKey)
    *colorKey = window->colorKey;
  if (alpha)
    *alpha = window->alpha;
  if (flags)
    *flags = window->layeredFlags;
  return true;
}

} // namespace Orrin::Platform
