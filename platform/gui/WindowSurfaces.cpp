// Device contexts over windows' pixels: the provider GetDC asks, surfaces for
// paint passes and whole windows, and their retirement with their windows.

#include "platform/gui/detail/WindowSurfaces.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/gui/detail/Painting.h"

namespace Orrin::Platform::Detail {

namespace {

struct SPass {
  HWND window = nullptr;
  std::unique_ptr<CWindowSurface> surface; // null once the window went away
};

// A change of a window tree's layout: the window whose subtree changed, and
// its rectangle before and after in its top-level window's pixels.
struct SLayoutChange {
  HWND top = nullptr;
  HWND window = nullptr;
  RECT before;
  RECT after;
};

// The changes a device context may not have seen, by serial; one that read
// its visible region before the oldest of them reads it again.
constexpr std::uint64_t kLayoutChanges = 64;

// Guarded by the window system's lock.
struct SSurfaces {
  std::map<HWND, std::unique_ptr<CWindowSurface>> clients; // what GetDC finds
  std::map<HDC, SPass> passes;                             // CreateSurfaceDC
  // Chained through CWindowSurface::nextRetired, the last retired first.
  std::unique_ptr<CWindowSurface> retired;
  std::uint64_t layoutSerial = 0; // the count of changes
  std::array<SLayoutChange, kLayoutChanges> changes; // change n at n % kLayoutChanges
  std::uint64_t visibleReads = 0;
};

// Made at the first use that needs it; what only lets go of surfaces finds
// none before (destroying a window that never had one needs no memory).
SSurfaces*& MadeSurfaces() {
  static SSurfaces* surfaces = nullptr;
  return surfaces;
}

SSurfaces& Surfaces() {
  SSurfaces*& surfaces = MadeSurfaces();
  if (!surfaces)
    surfaces = new SSurfaces;
  return *surfaces;
}

// Whether any change after the serial concerns the window: its rectangle
// meets the changed window's, or it lies in the changed window's subtree.
bool ConcernedSince(SWindowRecord* window, std::uint64_t serial) {
  const SSurfaces& surfaces = Surfaces();
  if (surfaces.layoutSerial - serial > kLayoutChanges)
    return true;
  const HWND top = TopLevelOf(window)->handle;
  const RECT own = LayoutRect(window);
  for (std::uint64_t next = serial + 1; next <= surfaces.layoutSerial; ++next) {
    const SLayoutChange& change = surfaces.changes[next % kLayoutChanges];
    if (change.top != top)
      continue;
    if (!IsEmptyRect(IntersectRects(own, change.before)) || !IsEmptyRect(IntersectRects(own, change.after)))
      return true;
    for (const SWindowRecord* up = window; up; up = up->parent)
      if (up->handle == change.window)
        return true;
  }
  return false;
}

class CSurfaceProvider final : public IWindowPixelsProvider {
public:
  IWindowPixels* FindWindowPixels(HWND window) override {
    TLock lock(Desktop().lock);
    if (!FindWindow(window))
      return nullptr;
    std::unique_ptr<CWindowSurface>& surface = Surfaces().clients[window];
    if (!surface)
      surface = std::make_unique<CWindowSurface>(window, true);
    return surface.get();
  }
};

} // namespace

CWindowSurface::CWindowSurface(HWND window, bool client, std::optional<CPixelRegion> limit)
    : m_window(window), m_client(client), m_limit(std::move(limit)) {}

bool CWindowSurface::GetPixels(SPixelBuffer& buffer) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(m_window);
  if (!window)
    return false;
  m_backing = EnsureBacking(TopLevelOf(window));
  SBacking& backing = *m_backing;
  const POINT at = OffsetInBacking(window, m_client);
  const int width = m_client ? window->ClientWidth() : window->Width();
  const int height = m_client ? window->ClientHeight() : window->Height();
  const int firstColumn = std::max(0, -at.x);
  const int firstRow = std::max(0, -at.y);
  const int right = std::min(width, backing.width - at.x);
  const int bottom = std::min(height, backing.height - at.y);
  if (right <= firstColumn || bottom <= firstRow)
    return false;
  // Whatever a call draws lands within the surface (and its paint pass).
  RECT drawable{firstColumn, firstRow, right, bottom};
  if (m_limit && m_limit->GetRectangleCount() > 1) {
    // A paint pass over several rectangles: those, once until a presenter
    // takes them (a pass makes many calls).
    if (m_damaged != &backing || m_damagedTaken != backing.taken) {
      for (const RECT& rect : m_limit->GetRectangles())
        backing.Damage(OffsetRect(IntersectRects(rect, drawable), at.x, at.y));
      m_damaged = &backing;
      m_damagedTaken = backing.taken;
    }
  } else {
    if (m_limit)
      drawable = IntersectRects(drawable, m_limit->GetBounds());
    backing.Damage(OffsetRect(drawable, at.x, at.y));
  }
  buffer.bits = reinterpret_cast<std::uint8_t*>(
      &backing.pixels[std::size_t(at.y + firstRow) * std::size_t(backing.width) + std::size_t(at.x + firstColumn)]);
  buffer.width = right;
  buffer.height = bottom;
  buffer.stride = std::ptrdiff_t(backing.width) * 4;
  buffer.firstColumn = firstColumn;
  buffer.firstRow = firstRow;
  buffer.layoutSerial = Surfaces().layoutSerial;
  return true;
}

bool CWindowSurface::GetVisibleRegion(HRGN region) {
  CPixelRegion visible;
  {
    TLock lock(Desktop().lock);
    ++Surfaces().visibleReads;
    if (SWindowRecord* window = FindWindow(m_window)) {
      visible = VisibleRegion(window, m_client);
      const POINT at = OffsetInBacking(window, m_client);
      visible.Offset(-at.x, -at.y);
      if (m_limit)
        visible.Intersect(*m_limit);
    }
  }
  return WriteRegion(region, visible);
}

bool CWindowSurface::VisibleRegionChanged(std::uint64_t& serial) {
  TLock lock(Desktop().lock);
  const std::uint64_t since = std::exchange(serial, Surfaces().layoutSerial);
  if (since == serial)
    return false;
  SWindowRecord* window = FindWindow(m_window);
  return !window || ConcernedSince(window, since);
}

void InstallWindowSurfaces() {
  static CSurfaceProvider* provider = new CSurfaceProvider;
  SetWindowPixelsProvider(provider);
}

namespace {

void Retire(SSurfaces& surfaces, std::unique_ptr<CWindowSurface> surface) {
  if (!surface)
    return;
  surface->nextRetired = std::move(surfaces.retired);
  surfaces.retired = std::move(surface);
}

} // namespace

void RetireSurfaces(HWND window) {
  if (!MadeSurfaces())
    return;
  SSurfaces& surfaces = *MadeSurfaces();
  auto client = surfaces.clients.find(window);
  if (client != surfaces.clients.end()) {
    Retire(surfaces, std::move(client->second));
    surfaces.clients.erase(client);
  }
  for (auto& [dc, pass] : surfaces.passes)
    if (pass.window == window && pass.surface)
      Retire(surfaces, std::move(pass.surface));
}

void ReleaseRetiredSurfaces() {
  std::unique_ptr<CWindowSurface> retired;
  {
    TLock lock(Desktop().lock);
    if (SSurfaces* surfaces = MadeSurfaces())
      retired = std::move(surfaces->retired);
  }
  while (retired) {
    DetachWindowDCs(*retired);
    retired = std::move(retired->nextRetired);
  }
}

void RefreshSurfaces(HWND handle, const RECT* before) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  // Before the first surface no device context has read a layout.
  if (!window || !MadeSurfaces())
    return;
  SSurfaces& surfaces = *MadeSurfaces();
  SLayoutChange& change = surfaces.changes[++surfaces.layoutSerial % kLayoutChanges];
  change.top = TopLevelOf(window)->handle;
  change.window = handle;
  change.after = LayoutRect(window);
  change.before = before ? *before : change.after;
}

RECT LayoutRect(const SWindowRecord* window) {
  const POINT at = OffsetInBacking(window, false);
  return MakeRect(at.x, at.y, window->Width(), window->Height());
}

std::uint64_t VisibleRegionReads() {
  TLock lock(Desktop().lock);
  return MadeSurfaces() ? MadeSurfaces()->visibleReads : 0;
}

HDC CreateSurfaceDC(HWND window, bool client, std::optional<CPixelRegion> limit) {
  auto surface = std::make_unique<CWindowSurface>(window, client, std::move(limit));
  if (!IsWindow(window))
    return nullptr;
  const HDC dc = CreateWindowDC(*surface);
  if (!dc)
    return nullptr;
  TLock lock(Desktop().lock);
  Surfaces().passes[dc] = SPass{window, std::move(surface)};
  return dc;
}

bool ReleaseSurfaceDC(HWND window, HDC dc) {
  std::unique_ptr<CWindowSurface> surface;
  {
    TLock lock(Desktop().lock);
    if (!MadeSurfaces())
      return false;
    auto found = Surfaces().passes.find(dc);
    if (found == Surfaces().passes.end())
      return false;
    window = found->second.window;
    surface = std::move(found->second.surface);
    Surfaces().passes.erase(found);
  }
  // After the release no device context refers to the surface.
  ReleaseDC(window, dc);
  return true;
}

bool ReadRegion(HRGN region, CPixelRegion& out) {
  SRect box;
  if (GetRgnBox(region, &box) == kRegionError)
    return false;
  const int count = GetRegionRects(region, nullptr, 0);
  std::vector<SRect> rects(std::size_t(std::max(count, 0)));
  const int read = rects.empty() ? 0 : GetRegionRects(region, rects.data(), int(rects.size()));
  out.Clear();
  for (int i = 0; i < std::min(read, int(rects.size())); ++i)
    out.Add(rects[std::size_t(i)]);
  return true;
}

bool WriteRegion(HRGN region, const CPixelRegion& in) {
  const std::vector<RECT> rects = in.GetRectangles();
  return SetRectListRgn(region, rects.data(), int(rects.size()));
}

} // namespace Orrin::Platform::Detail
