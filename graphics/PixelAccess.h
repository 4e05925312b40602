#pragma once
// Reading and writing single pixels of a bitmap: straight in the pixel memory
// of 32-, 24-, 16- and 8-bit sections, through a device context otherwise.
// Coordinates are not checked: callers keep 0 <= x < width, 0 <= y < height.

#include "graphics/DIBFormats.h"
#include "graphics/GraphicsTypes.h"
#include "platform/graphics/GdiTypes.h"

namespace Orrin::Graphics {

class IDrawSurface;

class IRGBPixelAccess {
public:
  virtual CRGBColor GetPixel(const C2DPoint& point) const = 0;
  virtual void SetPixel(const C2DPoint& point, const CRGBColor& color) = 0;
  virtual ~IRGBPixelAccess() = default;
};

// Pixels in the memory of a section of the format (DIBFormats.h). SetPixel
// writes the colour's value of the format: on 32 bits with alpha 255, on 16
// bits the top five bits of each channel, on 8 bits (r + 2 g + b) / 4.
template <class Format>
class TDIBPixelAccess : public IRGBPixelAccess {
public:
  TDIBPixelAccess(void* bits, int width, int height) : m_pixels(bits, width, height) {}

  CRGBColor GetPixel(const C2DPoint& point) const override { return m_pixels.Get(point.x, point.y); }
  void SetPixel(const C2DPoint& point, const CRGBColor& color) override {
    m_pixels.Set(point.x, point.y, Format::ValueOf(color));
  }

private:
  Format m_pixels;
};

// Pixels through the device context's pixel calls (logical coordinates).
class CPixelAccess : public IRGBPixelAccess {
public:
  explicit CPixelAccess(Platform::HDC dc) : m_dc(dc) {}

  CRGBColor GetPixel(const C2DPoint& point) const override;
  void SetPixel(const C2DPoint& point, const CRGBColor& color) override;

protected:
  Platform::HDC m_dc;
};

// Pixels of a bitmap without a format of its own (1 bit) through the device
// context of a surface over it, which the access owns.
class CSysBitmapPixelAccess : public CPixelAccess {
public:
  explicit CSysBitmapPixelAccess(IDrawSurface* surface);
  CSysBitmapPixelAccess(const CSysBitmapPixelAccess&) = delete;
  CSysBitmapPixelAccess& operator=(const CSysBitmapPixelAccess&) = delete;
  ~CSysBitmapPixelAccess() override;

private:
  IDrawSurface* m_surface;
};

} // namespace Orrin::Graphics
