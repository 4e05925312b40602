#pragma once
// A device context: its state, its saved states, and the pixels it draws
// into (a selected bitmap, a window's pixels, or none for the screen).

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/graphics/WindowPixels.h"
#include "platform/graphics/detail/Objects.h"

namespace Orrin::Platform::Detail {

// A bitmap as a device-context state selects it: copies count as selections,
// so the bitmap knows while any state of its device context holds it.
class CBitmapSelection {
public:
  CBitmapSelection() = default;
  CBitmapSelection(CBitmapObject* bitmap, CDeviceContext* dc);
  CBitmapSelection(const CBitmapSelection& other);
  CBitmapSelection& operator=(const CBitmapSelection& other);
  ~CBitmapSelection() { Reset(); }

  CBitmapObject* Get() const { return m_bitmap.Get(); }

private:
  void Reset();

  TRef<CBitmapObject> m_bitmap;
  CDeviceContext* m_dc = nullptr;
};

struct SDCState {
  SPoint origin;
  bool hasClip = false;
  CRegion clip; // device coordinates
  TRef<CPenObject> pen;
  TRef<CBrushObject> brush;
  TRef<CFontObject> font;
  CBitmapSelection bitmap;
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = kOpaque;
  int textShaping = kTextShaped;
  int glyphColors = kGlyphsInColor;
  int stretchMode = kBlackOnWhite;
  SPoint position;
  int stylePhase = 0; // where the pen's pattern goes on at the next LineTo
};

class CDeviceContext final : public CObject {
public:
  enum class EKind { Memory, Window, Screen };

  CDeviceContext(CGdiState& state, EKind kind, IWindowPixels* window);
  ~CDeviceContext() override;

  EKind GetDCKind() const { return m_kind; }
  HWND GetWindow() const { return m_hwnd; }
  IWindowPixels* GetWindowPixels() const { return m_window; }
  // Reads the window's visible region (and the layout serial it is as of).
  void ReadVisibleRegion();
  void DetachWindow() { m_window = nullptr; }

  SDCState& GetState() { return m_state; }
  int SaveState();
  bool RestoreState(int level);

  // Selects the bitmap (memory device contexts only); false when another
  // device context holds it.
  bool SelectBitmap(CBitmapObject* bitmap);
  CBitmapObject* GetBitmap() const { return m_state.bitmap.Get(); }

  // The pixels drawn into; false when there are none.
  bool GetTarget(SPixelView& view);
  // The drawable area in device coordinates: the pixels' bounds (and the
  // window's visible region) within the clip region.
  CRegion GetClip();
  // The same, for a target already read.
  CRegion GetClip(const SPixelView& view) const;

  // Logical to device coordinates, in 64 bits.
  std::int64_t ToDeviceX(std::int64_t x) const { return x + m_state.origin.x; }
  std::int64_t ToDeviceY(std::int64_t y) const { return y + m_state.origin.y; }

private:
  CGdiState& m_gdi;
  EKind m_kind;
  IWindowPixels* m_window;
  HWND m_hwnd = nullptr;
  bool m_hasVisible = false;
  CRegion m_visible;
  std::uint64_t m_layoutSerial = 0; // of the window system, when m_visible was read
  SDCState m_state;
  std::vector<SDCState> m_saved;
};

// Holds the layer's lock for a call on a device context and finds it; false
// when the handle is bad (or the layer is shut down).
class CDCCall {
public:
  explicit CDCCall(HDC dc) : m_dc(m_gdi ? m_gdi.Handles().Find<CDeviceContext>(dc, kObjDC) : nullptr) {}

  explicit operator bool() const { return m_dc != nullptr; }
  CDeviceContext* operator->() const { return m_dc; }
  CDeviceContext& operator*() const { return *m_dc; }
  const CGdiGuard& Gdi() const { return m_gdi; }

private:
  CGdiGuard m_gdi;
  CDeviceContext* m_dc;
};

// Whether device coordinates lie within the range drawing calls accept.
inline bool IsDrawable(std::int64_t value) {
  return value >= -std::int64_t(1 << 27) && value <= std::int64_t(1 << 27);
}
inline bool AreDrawable(std::initializer_list<std::int64_t> values) {
  return std::all_of(values.begin(), values.end(), [](std::int64_t v) { return IsDrawable(v); });
}

} // namespace Orrin::Platform::Detail
