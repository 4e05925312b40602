#pragma once
// A memory device context with a bitmap selected for one operation (a copy, a
// blend, a conversion): made compatible with a given device context (null:
// the screen), the bitmap selected; at its end the previous bitmap is selected
// again and the device context deleted.

#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

class CBitmapDC {
public:
  CBitmapDC(Platform::HDC compatible, Platform::HBITMAP bitmap)
      : m_dc(Platform::CreateCompatibleDC(compatible)) {
    if (m_dc && bitmap)
      m_previous = Platform::SelectObject(m_dc, bitmap);
  }
  CBitmapDC(const CBitmapDC&) = delete;
  CBitmapDC& operator=(const CBitmapDC&) = delete;
  ~CBitmapDC() {
    if (m_previous)
      Platform::SelectObject(m_dc, m_previous);
    if (m_dc)
      Platform::DeleteDC(m_dc);
  }

  // Whether the bitmap is selected (it may be selected in another device
  // context already, or be no bitmap).
  explicit operator bool() const { return m_previous != nullptr; }
  Platform::HDC Get() const { return m_dc; }

private:
  Platform::HDC m_dc;
  Platform::HGDIOBJ m_previous = nullptr;
};

} // namespace Orrin::Graphics
