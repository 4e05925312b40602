#pragma once
// The windows' side of the device-context layer: the pixels and visible
// regions that device contexts over windows draw into. Calls into the
// device-context layer are made without the window system's lock (that layer
// calls back with its own lock held and then takes ours).

#include <memory>
#include <optional>

#include "platform/graphics/WindowPixels.h"
#include "platform/gui/detail/Desktop.h"

namespace Orrin::Platform::Detail {

// A window's client area (or whole window) as the device-context layer sees
// it, optionally limited to a region (the same coordinates) for a paint pass.
// It keeps only the handle and looks the window up at every call, so a device
// context over a destroyed window finds no pixels.
class CWindowSurface final : public IWindowPixels {
public:
  CWindowSurface(HWND window, bool client, std::optional<CPixelRegion> limit = std::nullopt);

  HWND GetWindowHandle() const override { return m_window; }
  bool GetPixels(SPixelBuffer& buffer) override;
  bool GetVisibleRegion(HRGN region) override;
  bool VisibleRegionChanged(std::uint64_t& serial) override;

  // The next surface retired before it (the list needs no memory: retiring
  // serves the destruction of windows).
  std::unique_ptr<CWindowSurface> nextRetired;

private:
  HWND m_window;
  bool m_client;
  std::optional<CPixelRegion> m_limit;
  // Keeps the pixels last handed out alive while a drawing call uses them.
  std::shared_ptr<SBacking> m_backing;
  // The backing, and its count of damage taken, when the limit's rectangles
  // were last added to its damage.
  const SBacking* m_damaged = nullptr;
  std::uint64_t m_damagedTaken = 0;
};

// Installs the provider through which GetDC finds windows' pixels.
void InstallWindowSurfaces();
// Under the lock: a window is removed; its surfaces are set aside.
void RetireSurfaces(HWND window);
// Without the lock: detaches the device contexts of retired surfaces and
// deletes them.
void ReleaseRetiredSurfaces();
// Without the lock: the window's place, size, Z order, visibility, frame or
// children changed (before: its rectangle before the change, as LayoutRect
// gave it; null when it did not move). The device contexts over it, over its
// descendants and over the windows of its tree that meet its rectangle now or
// before read their visible regions again when they next draw.
void RefreshSurfaces(HWND window, const RECT* before = nullptr);
// Under the lock: the window's rectangle in its top-level window's pixels.
RECT LayoutRect(const SWindowRecord* window);
// How many times device contexts have read a window's visible region.
std::uint64_t VisibleRegionReads();
// Without the lock: a device context over the client area (or whole window)
// limited to a region (client or window coordinates); released with
// ReleaseSurfaceDC.
HDC CreateSurfaceDC(HWND window, bool client, std::optional<CPixelRegion> limit);
bool ReleaseSurfaceDC(HWND window, HDC dc);
// Copies a region handle's rectangles; false for a refused handle.
bool ReadRegion(HRGN region, CPixelRegion& out);
// Replaces a region handle's content; false for a refused handle.
bool WriteRegion(HRGN region, const CPixelRegion& in);

} // namespace Orrin::Platform::Detail
