/*
 * Converts a byte colour to hue, saturation and value and back to floats, and reads a colour range
 * on the scale 0 to 1.
 */
#include "graphics/ColorConversion.h"

#include <algorithm>

namespace Orrin::Graphics {

namespace {

constexpr float kUnitScale = 0.003921569f; // 1 / 255

} // namespace

void RGBToHSV(const CRGBColor& color, float& hue, float& saturation, float& value) {
  const float r = color.r, g = color.g, b = color.b;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float d = max - min;
  // Black leaves first, as d / max would be 0 / 0.
  if (max == 0) {
    hue = saturation = value = 0;
    return;
  }
  value = max;
  saturation = d / max;
  if (d == 0)
    hue = 0;
  else if (r == max)
    hue = (g - b) / d;
  else if (g == max)
    hue = (b - r) / d + 2;
  else
    hue = (r - g) / d + 4;
  // Only the red branch goes below 0: (255, 0, 255) gives (0 - 255) / 255 = -1, which becomes 5.
  if (hue < 0)
    hue += 6;
}

void HSVToRGB(float hue, float saturation, float value, float& r, float& g, float& b) {
  const int sextant = Detail::Sextant(hue);
  if (sextant < 0)
    return;
  Detail::SextantToRGB(sextant, hue, value, (1 - saturation) * value, r, g, b);
}

void CHSVColorRange::GetUnitColor(float t, float& r, float& g, float& b) const {
  float h, s, v;
  Interpolate(t, h, s, v);
  v *= kUnitScale;
  if (s == 0) {
    r = g = b = v;
    return;
  }
  // HSVToRGB leaves its outputs unwritten for a hue outside its range, so black is set beforehand.
  r = g = b = 0;
  HSVToRGB(h, s, v, r, g, b);
}

} // namespace Orrin::Graphics
