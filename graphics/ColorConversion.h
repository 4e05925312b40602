#pragma once
// Colours in hue, saturation and value, and the colour range that widgets use
// to colour values between a low and a high colour.
//
// Hue is in sextants, 0 <= h < 6 (0 red, 2 green, 4 blue, the mixtures between);
// saturation 0 to 1; value the largest component on the byte scale 0 to 255
// (the float conversion back keeps whatever scale the value has).

#include "graphics/GraphicsTypes.h"

namespace Orrin::Graphics {

void RGBToHSV(const CRGBColor& color, float& hue, float& saturation, float& value);

// r, g and b on the scale of value. A hue outside -1 < h < 6 (or not a number)
// leaves them unwritten. Saturation 0 is not special: it gives (v, v, v).
void HSVToRGB(float hue, float saturation, float value, float& r, float& g, float& b);

// The colour as bytes: each component truncated and held to 0..255; grey
// (value, value, value) when the saturation is 0. A hue outside -1 < h < 6 (or
// not a number) leaves the colour unwritten.
void HSVToRGB(float hue, float saturation, float value, CRGBColor& color);

// The colours between a low and a high colour, interpolated linearly in hue,
// saturation and value (the hue without wrapping around: from hue 0 to hue 5
// through every hue between). Black to white by default.
class CHSVColorRange {
public:
  void SetLowColor(const CRGBColor& color) { RGBToHSV(color, m_hueLow, m_saturationLow, m_valueLow); }
  void SetHighColor(const CRGBColor& color) { RGBToHSV(color, m_hueHigh, m_saturationHigh, m_valueHigh); }

  // t is 0 at the low colour and 1 at the high colour; it is not clamped. A
  // t that leads outside the hues gives black.
  CRGBColor GetColor(float t) const;
  // The same as floats, value scaled to 0..1.
  void GetUnitColor(float t, float& r, float& g, float& b) const;

private:
  void Interpolate(float t, float& hue, float& saturation, float& value) const;

  float m_hueLow = 0;
  float m_saturationLow = 0;
  float m_valueLow = 0;
  float m_hueHigh = 0;
  float m_saturationHigh = 0;
  float m_valueHigh = 255;
};

} // namespace Orrin::Graphics
