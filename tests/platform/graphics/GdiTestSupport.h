#pragma once
// A memory device context over a new device-independent section, for the
// device-context tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>

#include "pictures/Pictures.h"
#include "platform/graphics/Gdi.h"

namespace OrrinTest {

class CSectionDC {
public:
  // A section of the depth and size; 1- and 8-bit ones take the palette given
  // (or black and white, or the grey ramp).
  CSectionDC(int bits, int width, int height, std::initializer_list<Orrin::Platform::SRGBQuad> palette = {})
      : m_width(width), m_height(height) {
    using namespace Orrin::Platform;
    SBitmapInfo info;
    info.header.width = width;
    info.header.height = height;
    info.header.bitCount = bits;
    if (palette.size() > 0) {
      info.header.clrUsed = unsigned(palette.size());
      int i = 0;
      for (const SRGBQuad& color : palette)
        info.colors[i++] = color;
    } else if (bits == 1) {
      info.colors[1] = {255, 255, 255, 0};
    } else if (bits == 8) {
      for (int i = 0; i < 256; ++i)
        info.colors[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    }
    m_bitmap = CreateDIBSection(nullptr, &info, kDibRgbColors, &m_bits, nullptr, 0);
    m_dc = CreateCompatibleDC(nullptr);
    m_previous = SelectObject(m_dc, m_bitmap);
  }
  ~CSectionDC() {
    using namespace Orrin::Platform;
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  CSectionDC(const CSectionDC&) = delete;
  CSectionDC& operator=(const CSectionDC&) = delete;

  Orrin::Platform::HDC DC() const { return m_dc; }
  Orrin::Platform::HBITMAP Bitmap() const { return m_bitmap; }
  void* Bits() const { return m_bits; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  SPicture Capture() const { return CaptureDC(m_dc, m_width, m_height); }

  // The 32-bit pixel (x, y) of a 32-bit section, read from its memory.
  std::uint32_t Pixel32(int x, int y) const {
    return static_cast<const std::uint32_t*>(m_bits)[std::size_t(m_height - 1 - y) * std::size_t(m_width) +
                                                      std::size_t(x)];
  }
  void SetPixel32(int x, int y, std::uint32_t value) {
    static_cast<std::uint32_t*>(m_bits)[std::size_t(m_height - 1 - y) * std::size_t(m_width) + std::size_t(x)] =
        value;
  }
  void Fill32(std::uint32_t value) {
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x)
        SetPixel32(x, y, value);
  }

private:
  int m_width;
  int m_height;
  void* m_bits = nullptr;
  Orrin::Platform::HBITMAP m_bitmap = nullptr;
  Orrin::Platform::HDC m_dc = nullptr;
  Orrin::Platform::HGDIOBJ m_previous = nullptr;
};

// Selects a new pen or brush into a device context for a scope and deletes it
// afterwards.
class CSelected {
public:
  CSelected(Orrin::Platform::HDC dc, Orrin::Platform::HGDIOBJ object) : m_dc(dc), m_object(object) {
    m_previous = Orrin::Platform::SelectObject(dc, object);
  }
  ~CSelected() {
    Orrin::Platform::SelectObject(m_dc, m_previous);
    Orrin::Platform::DeleteObject(m_object);
  }
  CSelected(const CSelected&) = delete;
  CSelected& operator=(const CSelected&) = delete;

private:
  Orrin::Platform::HDC m_dc;
  Orrin::Platform::HGDIOBJ m_object;
  Orrin::Platform::HGDIOBJ m_previous;
};

// The mappings of a file in the process (a font file is mapped while a
// face of it is open).
inline int MappingsOf(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);)
    count += line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0;
  return count;
}

} // namespace OrrinTest
