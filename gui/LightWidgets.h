#pragma once
// The plain light widgets: a graphics object, a text and an image, each
// usable wherever a light widget is expected (the root of an adapter, or a
// child of another light widget). Each only supplies the graphics that the
// widget draws, hit-tests and sizes itself by.

#include "core/Ownership.h"
#include "datamodel/CaptureObjects.h"
#include "graphics/Drawers.h"
#include "graphics/ImageDrawers.h"
#include "gui/LightWidget.h"

namespace Orrin::GUI::LightWidgets {

// Over a graphics object it owns.
class CGraphicsLightWidget : public CLightWidget {
public:
  // Takes the graphics over. A null graphics (a failed allocation) gives an
  // empty widget that draws nothing and is never hit.
  explicit CGraphicsLightWidget(Graphics::I2DGraphics* graphics);
  // Deletes the graphics.
  ~CGraphicsLightWidget() override;

  Graphics::I2DGraphics& GetGraphics() override;
  using CLightWidget::GetGraphics;

private:
  Core::TOwnership<Graphics::I2DGraphics> m_graphics;
  Graphics::C2DEmptyGraphics m_empty;
};

// Gives a text drawer the system's window colour as its background and the
// window-text colour as its text.
void UseSystemTextColors(Graphics::CTextDrawer& drawer);

// A text: builders set the text value and set the drawer up (font, format,
// colours, automatic size) directly.
class CTextLightWidget : public CLightWidget {
public:
  // The drawer's background is the window colour (not filled when
  // transparent) and its text the window text colour.
  explicit CTextLightWidget(bool transparent);
  ~CTextLightWidget() override;

  Graphics::I2DGraphics& GetGraphics() override { return drawer; }
  using CLightWidget::GetGraphics;

  DataModel::CCaptureText text{""};
  Graphics::CTextDrawer drawer{text};
};

// An image (none at first).
class CBitmapLightWidget : public CLightWidget {
public:
  CBitmapLightWidget();
  ~CBitmapLightWidget() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_image; }
  using CLightWidget::GetGraphics;
  Graphics::CImageGraphics& GetImageGraphics() { return m_image; }

private:
  Graphics::CImageGraphics m_image;
};

} // namespace Orrin::GUI::LightWidgets
