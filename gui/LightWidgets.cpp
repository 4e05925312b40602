/*
 * Ties the lifetime of each light widget's event connection to that of its graphics. Each
 * constructor connects as its last step, when the graphics members are built and set up, and each
 * destructor disconnects in its body, because the members are destroyed right after it.
 */
#include "gui/LightWidgets.h"

#include "graphics/DrawSurface.h"

namespace Orrin::GUI::LightWidgets {

CGraphicsLightWidget::CGraphicsLightWidget(Graphics::I2DGraphics* graphics) : m_graphics(graphics, true) {
  m_empty.SetHitTestable(false);
  ConnectGraphicsEvents();
}

CGraphicsLightWidget::~CGraphicsLightWidget() { DisconnectGraphicsEvents(); }

Graphics::I2DGraphics& CGraphicsLightWidget::GetGraphics() {
  // Without a graphics, callers get the member m_empty, so the returned reference is valid for the
  // widget's life.
  if (Graphics::I2DGraphics* graphics = m_graphics.GetObject())
    return *graphics;
  return m_empty;
}

void UseSystemTextColors(Graphics::CTextDrawer& drawer) {
  drawer.SetBackgroundColor(Graphics::FromColorRef(Platform::GetSysColor(Platform::kColorWindow)));
  drawer.SetTextColor(Graphics::FromColorRef(Platform::GetSysColor(Platform::kColorWindowText)));
}

CTextLightWidget::CTextLightWidget(bool transparent) {
  drawer.SetTransparent(transparent);
  UseSystemTextColors(drawer);
  ConnectGraphicsEvents();
}

CTextLightWidget::~CTextLightWidget() { DisconnectGraphicsEvents(); }

CBitmapLightWidget::CBitmapLightWidget() { ConnectGraphicsEvents(); }

CBitmapLightWidget::~CBitmapLightWidget() { DisconnectGraphicsEvents(); }

} // namespace Orrin::GUI::LightWidgets
