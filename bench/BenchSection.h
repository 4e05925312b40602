// A memory device context over a new device-independent section, as the
// drawing benchmarks draw into: optionally with a font selected (a family at
// a size in pixels) and text drawn on a transparent background.
#pragma once

#include <cstring>

#include "platform/graphics/Gdi.h"

namespace OrrinBench {

class CBenchSection {
public:
  CBenchSection(int bits, int width, int height) {
    using namespace Orrin::Platform;
    SBitmapInfo info;
    info.header.width = width;
    info.header.height = height;
    info.header.bitCount = bits;
    m_bitmap = CreateDIBSection(nullptr, &info, kDibRgbColors, nullptr, nullptr, 0);
    m_dc = CreateCompatibleDC(nullptr);
    m_previous = SelectObject(m_dc, m_bitmap);
  }
  // With the family at size pixels selected, and text's background
  // transparent.
  CBenchSection(int width, int height, const char* family, int size) : CBenchSection(32, width, height) {
    using namespace Orrin::Platform;
    SLogFont description;
    description.height = -size;
    std::strncpy(description.faceName, family, sizeof description.faceName - 1);
    m_font = CreateFontIndirect(&description);
    m_previousFont = SelectObject(m_dc, m_font);
    SetBkMode(m_dc, kTransparent);
  }
  ~CBenchSection() {
    using namespace Orrin::Platform;
    if (m_font) {
      SelectObject(m_dc, m_previousFont);
      DeleteObject(m_font);
    }
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  CBenchSection(const CBenchSection&) = delete;
  CBenchSection& operator=(const CBenchSection&) = delete;
  Orrin::Platform::HDC DC() const { return m_dc; }

private:
  Orrin::Platform::HBITMAP m_bitmap;
  Orrin::Platform::HDC m_dc;
  Orrin::Platform::HGDIOBJ m_previous;
  Orrin::Platform::HFONT m_font = nullptr;
  Orrin::Platform::HGDIOBJ m_previousFont = nullptr;
};

} // namespace OrrinBench
