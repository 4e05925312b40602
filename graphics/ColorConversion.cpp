#include "graphics/ColorConversion.h"

#include <algorithm>
#include <cstdint>

namespace Orrin::Graphics {

namespace {

constexpr float kUnitScale = 0.003921569f; // 1 / 255

// The whole sextant of the hue, or -1 for a hue outside -1 < h < 6.
int Sextant(float hue) { return hue > -1 && hue < 6 ? int(hue) : -1; }

// Truncated and held to 0..255; not a number gives 0.
std::uint8_t ToByte(float v) {
  if (!(v > 0))
    return 0;
  if (v >= 255)
    return 255;
  return std::uint8_t(v);
}

void SextantToRGB(int sextant, float h, float v, float m, float& r, float& g, float& b) {
  const float d = v - m;
  switch (sextant) {
  case 0:
    r = v, g = m + d * h, b = m;
    break;
  case 1:
    r = m + d * (2 - h), g = v, b = m;
    break;
  case 2:
    r = m, g = v, b = m + d * (h - 2);
    break;
  case 3:
    r = m, g = m + d * (4 - h), b = v;
    break;
  case 4:
    r = m + d * (h - 4), g = m, b = v;
    break;
  default:
    r = v, g = m, b = m + d * (6 - h);
    break;
  }
}

} // namespace

void RGBToHSV(const CRGBColor& color, float& hue, float& saturation, float& value) {
  const float r = color.r, g = color.g, b = color.b;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float d = max - min;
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
  if (hue < 0)
    hue += 6;
}

void HSVToRGB(float hue, float saturation, float value, float& r, float& g, float& b) {
  const int sextant = Sextant(hue);
  if (sextant < 0)
    return;
  SextantToRGB(sextant, hue, value, (1 - saturation) * value, r, g, b);
}

void HSVToRGB(float hue, float saturation, float value, CRGBColor& color) {
  if (saturation == 0) {
    const std::uint8_t grey = ToByte(value);
    color = {grey, grey, grey};
    return;
  }
  const int sextant = Sextant(hue);
  if (sextant < 0)
    return;
  float r, g, b;
  SextantToRGB(sextant, hue, value, (1 - saturation) * value, r, g, b);
  color = {ToByte(r), ToByte(g), ToByte(b)};
}

void CHSVColorRange::Interpolate(float t, float& hue, float& saturation, float& value) const {
  hue = m_hueLow + (m_hueHigh - m_hueLow) * t;
  saturation = m_saturationLow + (m_saturationHigh - m_saturationLow) * t;
  value = m_valueLow + (m_valueHigh - m_valueLow) * t;
}

CRGBColor CHSVColorRange::GetColor(float t) const {
  float h, s, v;
  Interpolate(t, h, s, v);
  CRGBColor color;
  HSVToRGB(h, s, v, color);
  return color;
}

void CHSVColorRange::GetUnitColor(float t, float& r, float& g, float& b) const {
  float h, s, v;
  Interpolate(t, h, s, v);
  v *= kUnitScale;
  if (s == 0) {
    r = g = b = v;
    return;
  }
  r = g = b = 0;
  HSVToRGB(h, s, v, r, g, b);
}

} // namespace Orrin::Graphics
