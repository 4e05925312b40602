#pragma once
// Surfaces over device-independent sections that draw their lines and points
// into the pixel memory themselves: integer lines with a clipped Bresenham
// walk (both end points drawn), integer points with a clip test, anti-aliased
// lines and points for the float operations. Everything else (text, images,
// rectangles, fills, clipping, origin, states) goes through the device
// context, as on any surface. Their own lines and points are solid and one
// pixel wide whatever the pen style, in the colour last set (or, after
// RestoreState, the colour of the pen restored).
//
// One template serves the four formats of DIBFormats.h.

#include <cstdint>

#include "graphics/AntiAliasing.h"
#include "graphics/BitmapSurface.h"
#include "graphics/DIBFormats.h"
#include "graphics/IntegerLines.h"

namespace Orrin::Graphics {

template <class Format>
class TDIBSurface : public CBitmapSurface {
public:
  // The section must be selected in the memory device context; the surface
  // owns the device context from then on.
  TDIBSurface(Platform::HBITMAP bitmap, Platform::HDC dc);

  void SetColor(const CRGBColor& color) override;
  void DrawLine(const C2DFloatPoint& from, const C2DFloatPoint& to) override;
  void DrawLine(const C2DPoint& from, const C2DPoint& to) override;
  void DrawPolyline(const C2DFloatPoint* points, int count) override;
  void DrawPolyline(const C2DPoint* points, int count) override;
  void DrawPoint(const C2DFloatPoint& point) override;
  void DrawPoint(const C2DPoint& point) override;
  void DrawPoints(const C2DFloatPoint* points, int count) override;
  void DrawPoints(const C2DPoint* points, int count) override;
  void RestoreState() override;
  // Afterwards the surface's own drawing does nothing.
  Platform::HDC DetachDC() override;

private:
  // Writes the colour's value of the format into the pixel memory, inside the
  // clip only: the end pixels of an anti-aliased line are found by truncation
  // and may lie a row or column before the clip's first one. It keeps its own
  // copy of the pixel block's description and the clip, which the pixel
  // writes cannot change (so they stay in registers). An anti-aliased span
  // that lies inside the clip is written through Unchecked(), without the test.
  class CWriter {
  public:
    static constexpr bool kSplatBlendsZeroWeights = true;

    // The writes without the test. A span takes a copy of its own, which the
    // compiler can see the pixel stores do not change.
    class CUnchecked {
    public:
      CUnchecked(const Format& pixels, typename Format::Value value) : m_pixels(pixels), m_value(value) {}
      void Set(int x, int y) { m_pixels.Set(x, y, m_value); }
      void Blend(int x, int y, int weight) { m_pixels.Blend(x, y, m_value, weight); }
      // Only for the formats that blend a pair of pixels in one go.
      template <bool Down>
      requires CPairBlendingFormat<Format>
      void BlendPair(int x, int y, int weight, int nextWeight) {
        m_pixels.template BlendPair<Down>(x, y, m_value, weight, nextWeight);
      }

    private:
      const Format m_pixels;
      const typename Format::Value m_value;
    };

    CWriter(const Format& pixels, typename Format::Value value, const SIntegerClipBounds& clip)
        : m_write(pixels, value), m_left(int(clip.left)), m_top(int(clip.top)), m_right(int(clip.right)),
          m_bottom(int(clip.bottom)) {}
    void Set(int x, int y) {
      if (Inside(x, y))
        m_write.Set(x, y);
    }
    void Blend(int x, int y, int weight) {
      if (Inside(x, y))
        m_write.Blend(x, y, weight);
    }
    bool Contains(int left, int top, int right, int bottom) const {
      return left >= m_left && right <= m_right && top >= m_top && bottom <= m_bottom;
    }
    CUnchecked Unchecked() const { return m_write; }

  private:
    bool Inside(int x, int y) const { return x >= m_left && x <= m_right && y >= m_top && y <= m_bottom; }

    CUnchecked m_write;
    const int m_left, m_top, m_right, m_bottom;
  };

  // Reads the origin and the clip (in pixels of the bitmap, within it) before
  // each drawing operation; false without pixel memory.
  bool Refresh();
  CWriter Writer() const { return CWriter(m_pixels, Format::ValueOf(m_color), m_clip); }
  void DrawIntegerPoint(CWriter& writer, const C2DPoint& point) const;
  void DrawIntegerSegment(CWriter& writer, const C2DPoint& from, const C2DPoint& to) const;

  Format m_pixels;
  CRGBColor m_color;
  std::int64_t m_originX = 0;
  std::int64_t m_originY = 0;
  float m_floatOriginX = 0;
  float m_floatOriginY = 0;
  SIntegerClipBounds m_clip;
  SClipBounds m_bounds;
};

extern template class TDIBSurface<CDIB32BGRIterator>;
extern template class TDIBSurface<CDIB24BGRIterator>;
extern template class TDIBSurface<CDIB16BGRIterator>;
extern template class TDIBSurface<CDIB8MonoIterator>;

} // namespace Orrin::Graphics
