#pragma once
// Colours in hue, saturation and value, and the colour range that widgets use
// to colour values between a low and a high colour.
//
// Hue is in sextants, 0 <= h < 6 (0 red, 2 green, 4 blue, the mixtures between);
// saturation 0 to 1; value the largest component on the byte scale 0 to 255
// (the float conversion back keeps whatever scale the value has).

#include <cstdint>

#include "graphics/GraphicsTypes.h"

namespace Orrin::Graphics {

// The steps of the conversion to bytes, inline in this header: a colour map
// converts one colour per cell.
namespace Detail {

// The whole sextant of the hue, or -1 for a hue outside -1 < h < 6.
inline int Sextant(float hue) { return hue > -1 && hue < 6 ? int(hue) : -1; }

// Truncated and held to 0..255; not a number gives 0.
inline std::uint8_t ToByte(float v) {
  if (!(v > 0))
    return 0;
  if (v >= 255)
    return 255;
  return std::uint8_t(v);
}

inline void SextantToRGB(int sextant, float h, float v, float m, float& r, float& g, float& b) {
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

} // namespace Detail

void RGBToHSV(const CRGBColor& color, float& hue, float& saturation, float& value);

// r, g and b on the scale of value. A hue outside -1 < h < 6 (or not a number)
// leaves them unwritten. Saturation 0 is not special: it gives (v, v, v).
void HSVToRGB(float hue, float saturation, float value, float& r, float& g, float& b);

// The colour as bytes: each component truncated and held to 0..255; grey
// (value, value, value) when the saturation is 0. A hue outside -1 < h < 6 (or
// not a number) leaves the colour unwritten.
inline void HSVToRGB(float hue, float saturation, float value, CRGBColor& color) {
  if (saturation == 0) {
    const std::uint8_t grey = Detail::ToByte(value);
    color = {grey, grey, grey};
    return;
  }
  const int sextant = Detail::Sextant(hue);
  if (sextant < 0)
    return;
  float r, g, b;
  Detail::SextantToRGB(sextant, hue, value, (1 - saturation) * value, r, g, b);
  color = {Detail::ToByte(r), Detail::ToByte(g), Detail::ToByte(b)};
}

// The colours between a low and a high colour, interpolated linearly in hue,
// saturation and value (the hue without wrapping around: from hue 0 to hue 5
// through every hue between). Black to white by default.
class CHSVColorRange {
public:
  void SetLowColor(const CRGBColor& color) { RGBToHSV(color, m_hueLow, m_saturationLow, m_valueLow); }
  void SetHighColor(const CRGBColor& color) { RGBToHSV(color, m_hueHigh, m_saturationHigh, m_valueHigh); }

  // t is 0 at the low colour and 1 at the high colour; it is not clamped. A
  // t that leads outside the hues gives black.
  // Inline: a colour map asks for one per cell.
  CRGBColor GetColor(float t) const {
    float h, s, v;
    Interpolate(t, h, s, v);
    CRGBColor color;
    HSVToRGB(h, s, v, color);
    return color;
  }
  // The same as floats, value scaled to 0..1.
  void GetUnitColor(float t, float& r, float& g, float& b) const;

private:
  void Interpolate(float t, float& hue, float& saturation, float& value) const {
    hue = m_hueLow + (m_hueHigh - m_hueLow) * t;
    saturation = m_saturationLow + (m_saturationHigh - m_saturationLow) * t;
    value = m_valueLow + (m_valueHigh - m_valueLow) * t;
  }

  float m_hueLow = 0;
  float m_saturationLow = 0;
  float m_valueLow = 0;
  float m_hueHigh = 0;
  float m_saturationHigh = 0;
  float m_valueHigh = 255;
};

} // namespace Orrin::Graphics
