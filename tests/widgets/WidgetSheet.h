#pragma once
// A sheet for the widget pictures: widgets drawn side by side (each at its
// own place) on a background into one 32-bit picture.

#include <cstdint>

#include "graphics/GraphicsTestSupport.h"
#include "gui/LightWidget.h"

namespace OrrinTest {

// The background the widget pictures are drawn on.
inline constexpr std::uint32_t kBackground = 0xFF101010;

class CSheet {
public:
  CSheet(std::uint32_t background, int width, int height) : m_bitmap(32, width, height) {
    m_bitmap.Fill32(background);
  }
  void Draw(Orrin::GUI::ILightWidget& widget, int x, int y) {
    m_bitmap.Surface().OffsetOrigin(Orrin::Core::C2DPoint(x, y));
    widget.GetRecursiveGraphics().Draw(m_bitmap.Surface(), nullptr);
    m_bitmap.Surface().OffsetOrigin(Orrin::Core::C2DPoint(-x, -y));
  }
  SPicture Picture() { return m_bitmap.Picture32(); }

private:
  CSurfaceBitmap m_bitmap;
};

} // namespace OrrinTest
