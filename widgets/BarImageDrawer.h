#pragma once
// A level bar drawn from two images of one size per look: the base image
// (the bar off) and the lit image (the bar on). Along one axis the lit image
// shows over a length proportional to a value in [0, 1] and the base image
// over the rest; fixed margins at both ends are lit or not as a whole (the
// minimum end's as soon as the value is above 0, the maximum end's only at
// 1). A normal bar lights from the minimum end (bottom, or left), a reversed
// one from the maximum end. Each pixel is drawn where it lies in the images;
// whatever lies outside an image is not drawn. The tracks of the linear
// meter and slider.

#include "graphics/Graphics2D.h"
#include "graphics/ImageCatalog.h"
#include "widgets/WidgetStates.h"

namespace Orrin::DataModel::GUIWidgets {

class CMultiBitmapLinearDrawer : public Graphics::C2DGraphicsBase {
public:
  CMultiBitmapLinearDrawer() = default;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  // The lit image where the lit length of the image reaches, else the base
  // image (margins and direction play no part).
  bool HitTest(const C2DPoint& point) override;
  // Opaque only when both images of the look exist and are opaque.
  bool IsTransparent() const override;

  // Each setter stores a changed value and asks for a redraw of the whole
  // drawer. The value is held in [0, 1] (NaN counts as 0); negative margins
  // count as 0.
  void SetValue(float value);
  float GetValue() const { return m_value; }
  void SetImageIndex(int index);
  int GetImageIndex() const { return m_imageIndex; }
  void SetReversed(bool reversed);
  bool IsReversed() const { return m_reversed; }
  void SetHorizontal(bool horizontal);
  bool IsHorizontal() const { return m_horizontal; }
  void SetMarginBefore(int margin);
  int GetMarginBefore() const { return m_marginBefore; }
  void SetMarginAfter(int margin);
  int GetMarginAfter() const { return m_marginAfter; }

  Graphics::CDynamicImageCatalog& GetBaseImages() { return m_baseImages; }
  Graphics::CDynamicImageCatalog& GetLitImages() { return m_litImages; }
  // The largest width and, apart, the largest height over the base and the
  // lit images.
  C2DSize GetImagesSize() const;
  void UpdateSize();

private:
  // Draws the part of one catalog's image that lies inside the rectangle,
  // the painted area and the image.
  void DrawPart(Graphics::IDrawSurface& surface, bool lit, const C2DRectangle& part, const C2DRectangle& area) const;

  Graphics::CDynamicImageCatalog m_baseImages;
  Graphics::CDynamicImageCatalog m_litImages;
  float m_value = 0.0f;
  int m_imageIndex = 0;
  bool m_reversed = false;
  bool m_horizontal = false;
  int m_marginBefore = 0;
  int m_marginAfter = 0;
};

} // namespace Orrin::DataModel::GUIWidgets
