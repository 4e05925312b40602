#pragma once
// The one drawing interface of the system, IDrawSurface, and its
// implementation over a device context, CDrawSurface. Widgets and drawing
// objects paint through it, whatever it stands on: a window's device context,
// an offscreen, a device-independent bitmap.
//
// Colours are CRGBColor; on the device-context layer a colour is the value
// r | g << 8 | b << 16. Coordinates are relative to the surface's origin
// (OffsetOrigin); everything drawn is clipped to the surface's clip
// (IntersectClip). The integer line and point operations draw with the pen of
// the colour and style set (whole pixels; lines leave out their end point on
// device-context surfaces), the float ones anti-aliased in the colour, solid,
// one pixel wide. Results of the layer are not reported: a failing call draws
// nothing.

#include <span>
#include <vector>

#include "graphics/Font.h"
#include "graphics/GraphicsTypes.h"
#include "platform/graphics/GdiTypes.h"

namespace Orrin::Graphics {

class IBitmap;
class IImage;
class IOffscreen;
class CPen;

// Pen styles (SetPenStyle).
inline constexpr int kPenSolid = 0;
inline constexpr int kPenDash = 1;
inline constexpr int kPenDot = 2;
inline constexpr int kPenDashDot = 3;
inline constexpr int kPenDashDotDot = 4;

class IDrawSurface {
public:
  // The device context drawn into; null when the surface has none.
  virtual Platform::HDC GetDC() const = 0;
  // The colour of lines, points, rectangle outlines and text.
  virtual void SetColor(const CRGBColor& color) = 0;
  // One of the kPen styles, for the integer lines and rectangle outlines.
  virtual void SetPenStyle(int style) = 0;
  // Anti-aliased line.
  virtual void DrawLine(const C2DFloatPoint& from, const C2DFloatPoint& to) = 0;
  // Line of whole pixels.
  virtual void DrawLine(const C2DPoint& from, const C2DPoint& to) = 0;
  virtual void DrawPolyline(const C2DFloatPoint* points, int count) = 0;
  virtual void DrawPolyline(const C2DPoint* points, int count) = 0;
  virtual void DrawPoint(const C2DFloatPoint& point) = 0;
  virtual void DrawPoint(const C2DPoint& point) = 0;
  virtual void DrawPoints(const C2DFloatPoint* points, int count) = 0;
  virtual void DrawPoints(const C2DPoint* points, int count) = 0;
  // The outline of the rectangle's pixels, in the pen's colour and style.
  virtual void DrawRectangle(const C2DRectangle& rectangle) = 0;
  // The colour of fills and of opaque text backgrounds.
  virtual void SetBackgroundColor(const CRGBColor& color) = 0;
  // Fills with the background colour; nothing before the first
  // SetBackgroundColor.
  virtual void FillRectangle(const C2DRectangle& rectangle) = 0;
  // Copies size pixels of the image from source to destination.
  virtual void DrawImage(const IImage& image, const C2DPoint& source, const C2DPoint& destination,
                         const C2DSize& size) = 0;
  // Blends them at opacity / 255, with the image's own alpha when it has 32
  // bits per pixel (premultiplied colours).
  virtual void DrawImage(const IImage& image, const C2DPoint& source, const C2DPoint& destination,
                         const C2DSize& size, std::uint8_t opacity) = 0;
  // Stretches the source rectangle onto the destination rectangle, smoothed.
  virtual void DrawImage(const IImage& image, const C2DRectangle& source, const C2DRectangle& destination) = 0;
  virtual void DrawImage(const IBitmap& bitmap, const C2DPoint& source, const C2DPoint& destination,
                         const C2DSize& size) = 0;
  virtual void DrawImage(const IBitmap& bitmap, const C2DPoint& source, const C2DPoint& destination,
                         const C2DSize& size, std::uint8_t opacity) = 0;
  virtual void DrawImage(const IBitmap& bitmap, const C2DRectangle& source, const C2DRectangle& destination) = 0;
  // The whole offscreen: copied, blended, stretched.
  virtual void DrawImage(const IOffscreen& offscreen, const C2DPoint& destination) = 0;
  virtual void DrawImage(const IOffscreen& offscreen, const C2DPoint& destination, std::uint8_t opacity) = 0;
  virtual void DrawImage(const IOffscreen& offscreen, const C2DRectangle& destination) = 0;
  // Copies size pixels from another surface's source position.
  virtual void CopyFrom(const IDrawSurface& source, const C2DPoint& sourcePosition, const C2DPoint& destination,
                        const C2DSize& size) = 0;
  // A line of text whose top-left corner is at position; null draws nothing.
  // A rotated font turns the text about that corner.
  virtual void DrawText(const char* text, const C2DPoint& position) = 0;
  // Text laid out in the rectangle by the format; rotated text is placed in
  // the rectangle's corner that keeps it inside (format and clipping do not
  // apply to it).
  virtual void DrawText(const char* text, const C2DRectangle& rectangle, const CTextFormat& format) = 0;
  // The font of the following text operations; the caller keeps it alive
  // while drawing with it.
  virtual void SetFont(const IFont& font) = 0;
  // Whether text backgrounds (and the gaps of styled lines) are left alone.
  virtual void SetTransparentBackground(bool transparent) = 0;
  // The size of the text as one line; (0, 0) for null. For a rotated font,
  // the size of the rotated text's bounding box.
  virtual C2DSize GetTextExtent(const char* text) const = 0;
  // The size of the text laid out by the format, wrapped at width (single
  // lines and rotated text: the form above).
  virtual C2DSize GetTextExtent(const char* text, const CTextFormat& format, int width) const = 0;
  // Moves the origin: drawing at (0, 0) afterwards lands where delta was.
  virtual void OffsetOrigin(const C2DPoint& delta) = 0;
  virtual C2DPoint GetOrigin() const = 0;
  // The bounding box of the drawable area, relative to the origin.
  virtual C2DRectangle GetClipRect() const = 0;
  // Narrows the drawable area to the rectangle.
  virtual void IntersectClip(const C2DRectangle& rectangle) = 0;
  // Saves the origin, clip, pen, brush, font, colours and background mode;
  // RestoreState brings back the last state saved and not yet restored, and
  // does nothing when there is none.
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  // The bitmap drawn into, or null.
  virtual IBitmap* GetBitmap() = 0;
  virtual const IBitmap* GetBitmap() const = 0;
  virtual ~IDrawSurface() = default;
};

class IAdaptedDrawSurface : public virtual IDrawSurface {
public:
  // Gives the device context up without releasing it; the surface is left
  // without one.
  virtual Platform::HDC DetachDC() = 0;
};

// A surface over a device context, which it owns: at its end it deletes a
// memory device context or releases a window's (unless detached).
class CDrawSurface : public virtual IAdaptedDrawSurface {
public:
  explicit CDrawSurface(Platform::HDC dc);
  CDrawSurface(const CDrawSurface&) = delete;
  CDrawSurface& operator=(const CDrawSurface&) = delete;
  ~CDrawSurface() override;

  Platform::HDC GetDC() const override { return m_dc; }
  void SetColor(const CRGBColor& color) override;
  void SetPenStyle(int style) override;
  void DrawLine(const C2DFloatPoint& from, const C2DFloatPoint& to) override;
  void DrawLine(const C2DPoint& from, const C2DPoint& to) override;
  void DrawPolyline(const C2DFloatPoint* points, int count) override;
  void DrawPolyline(const C2DPoint* points, int count) override;
  void DrawPoint(const C2DFloatPoint& point) override;
  void DrawPoint(const C2DPoint& point) override;
  void DrawPoints(const C2DFloatPoint* points, int count) override;
  void DrawPoints(const C2DPoint* points, int count) override;
  void DrawRectangle(const C2DRectangle& rectangle) override;
  void SetBackgroundColor(const CRGBColor& color) override;
  void FillRectangle(const C2DRectangle& rectangle) override;
  void DrawImage(const IImage& image, const C2DPoint& source, const C2DPoint& destination,
                 const C2DSize& size) override;
  void DrawImage(const IImage& image, const C2DPoint& source, const C2DPoint& destination, const C2DSize& size,
                 std::uint8_t opacity) override;
  void DrawImage(const IImage& image, const C2DRectangle& source, const C2DRectangle& destination) override;
  void DrawImage(const IBitmap& bitmap, const C2DPoint& source, const C2DPoint& destination,
                 const C2DSize& size) override;
  void DrawImage(const IBitmap& bitmap, const C2DPoint& source, const C2DPoint& destination, const C2DSize& size,
                 std::uint8_t opacity) override;
  void DrawImage(const IBitmap& bitmap, const C2DRectangle& source, const C2DRectangle& destination) override;
  void DrawImage(const IOffscreen& offscreen, const C2DPoint& destination) override;
  void DrawImage(const IOffscreen& offscreen, const C2DPoint& destination, std::uint8_t opacity) override;
  void DrawImage(const IOffscreen& offscreen, const C2DRectangle& destination) override;
  void CopyFrom(const IDrawSurface& source, const C2DPoint& sourcePosition, const C2DPoint& destination,
                const C2DSize& size) override;
  void DrawText(const char* text, const C2DPoint& position) override;
  void DrawText(const char* text, const C2DRectangle& rectangle, const CTextFormat& format) override;
  void SetFont(const IFont& font) override;
  void SetTransparentBackground(bool transparent) override;
  C2DSize GetTextExtent(const char* text) const override;
  C2DSize GetTextExtent(const char* text, const CTextFormat& format, int width) const override;
  void OffsetOrigin(const C2DPoint& delta) override;
  C2DPoint GetOrigin() const override;
  C2DRectangle GetClipRect() const override;
  void IntersectClip(const C2DRectangle& rectangle) override;
  void SaveState() override;
  void RestoreState() override;
  IBitmap* GetBitmap() override;
  const IBitmap* GetBitmap() const override;
  Platform::HDC DetachDC() override;

protected:
  // A surface without a device context yet, for the derived surfaces, which
  // attach theirs.
  CDrawSurface();

  // Deletes the background brush and the pen, releases the current device
  // context (deleted when it has no window, else released to its window) and
  // takes dc, which the surface then owns.
  void Attach(Platform::HDC dc);
  // The pen, made over the device context on first use.
  CPen& GetPen();
  bool HasPen() const { return m_pen != nullptr; }
  // How many saved states RestoreState can still restore.
  int GetSavedStateCount() const { return int(m_savedLevels.size()); }

private:
  // Deletes the brush and the pen and forgets the saved states.
  void ForgetObjects();
  void CopyBitmap(Platform::HBITMAP bitmap, const C2DPoint& source, const C2DPoint& destination,
                  const C2DSize& size);
  void BlendBitmap(Platform::HBITMAP bitmap, const C2DPoint& source, const C2DPoint& destination,
                   const C2DSize& size, std::uint8_t opacity);
  void StretchBitmap(Platform::HBITMAP bitmap, const C2DRectangle& source, const C2DRectangle& destination);
  // The angle of the font selected in the device context, read through the
  // font description member.
  float ReadFontAngle() const;
  // Text into a 32-bit bitmap with alpha (SurfaceText.cpp): drawn through two
  // scratch bitmaps and composed back with an alpha of its coverage. False
  // when the surface does not draw into such a bitmap.
  class CAlphaTextScratch;
  bool DrawTextKeepingAlpha(const char* text, const C2DRectangle& area, const C2DPoint* reference,
                            const CTextFormat& format);

  Platform::HDC m_dc = nullptr;
  Platform::HWND m_window = nullptr;
  Platform::HBRUSH m_backgroundBrush = nullptr;
  // The levels of the states saved and not yet restored, the last one last.
  std::vector<int> m_savedLevels;
  CPen* m_pen = nullptr;
};

// The layer's colour value of a colour, and back.
inline Platform::COLORREF ToColorRef(const CRGBColor& color) { return Platform::RGB(color.r, color.g, color.b); }
inline CRGBColor FromColorRef(Platform::COLORREF color) {
  return {Platform::GetRValue(color), Platform::GetGValue(color), Platform::GetBValue(color)};
}

// The corners of a rectangle for the layer's calls: right = x + width and
// bottom = y + height, held within the int range.
Platform::SRect ToRect(const C2DRectangle& rectangle);
// Sets the layer's region to the union of the rectangles (empty ones add
// nothing), in one step; false when region is not a region.
bool SetRegionRectangles(Platform::HRGN region, std::span<const C2DRectangle> rectangles);

} // namespace Orrin::Graphics
