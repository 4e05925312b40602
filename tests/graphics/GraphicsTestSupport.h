#pragma once
// Bitmaps with a surface over them for the graphics tests, and readers of
// their pixel memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"
#include "graphics/Font.h"
#include "pictures/Pictures.h"
#include "platform/graphics/Gdi.h"

namespace OrrinTest {

inline const Orrin::Graphics::CRGBColor kWhite(255, 255, 255);

// Text pictures of 32-bit bitmaps: untouched pixels and opaque colours.
inline const TLegend kColorLegend = {{'.', 0x00000000}, {'#', 0xFFFFFFFF}, {'R', 0xFFFF0000},
                                     {'G', 0xFF00FF00}, {'B', 0xFF0000FF}, {'K', 0xFF000000}};

// The rows of a text picture as ToText writes them.
inline std::string Rows(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows)
    text += row + "\n";
  return text;
}

// The layer's description of a bitmap.
inline Orrin::Platform::SBitmap Describe(Orrin::Platform::HBITMAP bitmap) {
  Orrin::Platform::SBitmap d;
  EXPECT_TRUE(Orrin::Platform::GetObject(bitmap, d));
  return d;
}

// A bitmap file of 24 or 32 bits per pixel; pixels given top row first as
// 0xAARRGGBB.
inline void WriteBmp(const std::string& path, int width, int height, int bits, const std::vector<std::uint32_t>& pixels) {
  const int rowBytes = ((width * bits + 31) >> 3) & ~3;
  std::vector<std::uint8_t> file(54 + std::size_t(rowBytes) * std::size_t(height), 0);
  const auto put = [&file](std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
      file[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, std::uint32_t(file.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(height), 4);
  put(26, 1, 2);
  put(28, std::uint32_t(bits), 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      put(54 + std::size_t(height - 1 - y) * std::size_t(rowBytes) + std::size_t(x) * std::size_t(bits / 8),
          pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)], bits / 8);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

inline std::vector<std::uint32_t> Pixels32(Orrin::Platform::HBITMAP bitmap) {
  const Orrin::Platform::SBitmap d = Describe(bitmap);
  const auto* words = static_cast<const std::uint32_t*>(d.bits);
  std::vector<std::uint32_t> pixels; // top row first
  for (int y = d.height - 1; y >= 0; --y)
    pixels.insert(pixels.end(), words + y * d.width, words + (y + 1) * d.width);
  return pixels;
}

// The kinds of surface over a bitmap: the one CreateDrawSurface makes (for
// 8 to 32 bits, the surfaces that write pixel memory), or a plain
// device-context surface (CDrawSurface: lines and points through the pen).
enum class ESurface { kOwn, kDeviceContext };

// A device-independent bitmap of the depth and size with a surface over it.
class CSurfaceBitmap {
public:
  CSurfaceBitmap(int bits, int width, int height, ESurface kind = ESurface::kOwn)
      : m_bitmap(bits, {width, height}), m_surface(MakeSurface(m_bitmap, kind)) {}

  Orrin::Graphics::IDrawSurface& Surface() { return *m_surface; }
  Orrin::Graphics::CDIBBitmap& Bitmap() { return m_bitmap; }
  int Width() const { return m_bitmap.GetSize().width; }
  int Height() const { return m_bitmap.GetSize().height; }
  int RowBytes() const {
    Orrin::Platform::SBitmap d;
    Orrin::Platform::GetObject(m_bitmap.GetHandle(), d);
    return d.widthBytes;
  }
  std::uint8_t* Bytes() { return static_cast<std::uint8_t*>(m_bitmap.GetBits()); }
  // The first byte of image row y (rows are stored bottom-up).
  std::uint8_t* Row(int y) { return Bytes() + std::size_t(Height() - 1 - y) * std::size_t(RowBytes()); }

  std::uint32_t Pixel32(int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, Row(y) + 4 * x, 4);
    return v;
  }
  void SetPixel32(int x, int y, std::uint32_t v) { std::memcpy(Row(y) + 4 * x, &v, 4); }
  void Fill32(std::uint32_t v) {
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        SetPixel32(x, y, v);
  }
  std::uint16_t Pixel16(int x, int y) {
    std::uint16_t v;
    std::memcpy(&v, Row(y) + 2 * x, 2);
    return v;
  }
  std::uint8_t Pixel8(int x, int y) { return Row(y)[x]; }
  // The bytes b, g, r of a 24-bit pixel as r << 16 | g << 8 | b.
  std::uint32_t Pixel24(int x, int y) {
    const std::uint8_t* p = Row(y) + 3 * x;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
  }

  // The 32-bit pixels as a text picture of kColorLegend.
  std::string Drawn() { return ToText(Picture32(), kColorLegend); }

  // The 32-bit pixels as a picture (top row first).
  SPicture Picture32() {
    SPicture picture(Width(), Height());
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        picture.At(x, y) = Pixel32(x, y);
    return picture;
  }

private:
  static Orrin::Graphics::IDrawSurface* MakeSurface(Orrin::Graphics::CDIBBitmap& bitmap, ESurface kind) {
    if (kind == ESurface::kOwn)
      return bitmap.CreateDrawSurface(nullptr);
    const Orrin::Platform::HDC dc = Orrin::Platform::CreateCompatibleDC(nullptr);
    Orrin::Platform::SelectObject(dc, bitmap.GetHandle());
    // The surface deletes the device context, which lets the bitmap go.
    return new Orrin::Graphics::CDrawSurface(dc);
  }

  Orrin::Graphics::CDIBBitmap m_bitmap;
  std::unique_ptr<Orrin::Graphics::IDrawSurface> m_surface;
};

// A device-context surface over a new 32-bit section.
struct CDCSurface : CSurfaceBitmap {
  CDCSurface(int width, int height) : CSurfaceBitmap(32, width, height, ESurface::kDeviceContext) {}
  Orrin::Platform::HGDIOBJ SelectedPen() {
    return Orrin::Platform::GetCurrentObject(Surface().GetDC(), Orrin::Platform::kObjPen);
  }
};

// A font over a handle of the layer, for the text calls of the surfaces (the
// font classes come later); the description is read-only.
class CTestFont : public Orrin::Graphics::IFont {
public:
  explicit CTestFont(int height, bool aliased = true) {
    Orrin::Platform::SLogFont font;
    font.height = height;
    font.quality = aliased ? Orrin::Platform::kNonAntialiasedQuality : Orrin::Platform::kDefaultQuality;
    std::strcpy(font.faceName, "DejaVu Sans");
    m_font = Orrin::Platform::CreateFontIndirect(&font);
    m_height = height;
  }
  ~CTestFont() override { Orrin::Platform::DeleteObject(m_font); }
  CTestFont(const CTestFont&) = delete;
  CTestFont& operator=(const CTestFont&) = delete;

  IFont* Clone() const override { return nullptr; }
  Orrin::Platform::HFONT GetHandle() override { return m_font; }
  Orrin::Platform::HFONT GetHandle() const override { return m_font; }
  void SetFaceName(const char*) override {}
  const char* GetFaceName() const override { return "DejaVu Sans"; }
  void SetWidth(int) override {}
  int GetWidth() const override { return 0; }
  void SetHeight(int) override {}
  int GetHeight() const override { return m_height; }
  void SetQuality(int) override {}
  int GetQuality() const override { return 0; }
  void SetWeight(int) override {}
  int GetWeight() const override { return 400; }
  void SetItalic(bool) override {}
  bool GetItalic() const override { return false; }
  void SetUnderline(bool) override {}
  bool GetUnderline() const override { return false; }
  void SetStrikeOut(bool) override {}
  bool GetStrikeOut() const override { return false; }
  void SetAngle(float) override {}
  float GetAngle() const override { return 0; }

private:
  Orrin::Platform::HFONT m_font;
  int m_height;
};

} // namespace OrrinTest
