#pragma once
// The pen of a device-context surface: the layer's pen of the surface's colour
// and style, a stack of pens that follows the surface's saved states, and the
// drawing of lines, points and rectangles. The integer operations draw with the
// layer's pen; the float ones draw anti-aliased pixel by pixel (reading and
// writing single pixels) in the pen's colour, solid and one pixel wide.

#include <deque>

#include "graphics/GraphicsTypes.h"
#include "platform/graphics/GdiTypes.h"

namespace Orrin::Graphics {

class CPen {
public:
  // Takes colour and style from the pen selected in the device context (black
  // and solid when there is none; styles other than the four dashed ones read
  // as solid). The device context is not owned.
  explicit CPen(Platform::HDC dc);
  CPen(const CPen&) = delete;
  CPen& operator=(const CPen&) = delete;
  // Deletes every pen it made.
  virtual ~CPen();

  virtual void DrawLine(const C2DFloatPoint& from, const C2DFloatPoint& to);
  virtual void DrawLine(const C2DPoint& from, const C2DPoint& to);
  virtual void DrawPolyline(const C2DFloatPoint* points, int count);
  virtual void DrawPolyline(const C2DPoint* points, int count);
  virtual void DrawPoint(const C2DFloatPoint& point);
  virtual void DrawPoint(const C2DPoint& point);
  virtual void DrawPoints(const C2DFloatPoint* points, int count);
  virtual void DrawPoints(const C2DPoint* points, int count);
  virtual void DrawRectangle(const C2DRectangle& rectangle);

  // The colour and style of the following drawing. A new layer pen is made
  // and selected only when the selected pen differs.
  void SetColor(const CRGBColor& color);
  void SetStyle(int style);
  const CRGBColor& GetColor() const { return m_color; }
  int GetStyle() const { return m_style; }

  // Push keeps the current pen for a saved state; Pop, after the device
  // context's state was restored, takes it back as current (and the colour and
  // style of the pen selected again) and deletes the pen made since.
  void Push();
  void Pop();

private:
  // Colour and style of the pen selected in the device context.
  bool ReadSelectedPen(CRGBColor& color, int& style) const;
  void Recreate();
  void DeleteCurrentUnlessSaved();

  Platform::HPEN m_current = nullptr;
  Platform::HDC m_dc;
  CRGBColor m_color;
  int m_style = 0;
  std::deque<Platform::HPEN> m_stack;
};

} // namespace Orrin::Graphics
