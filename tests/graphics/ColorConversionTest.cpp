// Hue, saturation and value, and colour ranges.

#include <gtest/gtest.h>

#include <limits>

#include "graphics/ColorConversion.h"

namespace {

using namespace Orrin::Graphics;

// Hue is counted in sextants (red 0, green 2, blue 4), saturation runs from 0 to 1 and value stays
// on the byte scale. For {200, 100, 50} the spread is 200 - 50 = 150, so s = 150 / 200 = 0.75 and
// h = (100 - 50) / 150 = 1/3. With blue the largest, {50, 100, 200} gives h = 4 + (50 - 100) / 150
// = 11/3. Greys have no spread, and hue and saturation are then 0.
TEST(ColorConversion, RGBToHSV) {
  struct SCase {
    CRGBColor color;
    float h, s, v;
  };
  for (const SCase& c : {
           SCase{{0, 0, 0}, 0, 0, 0},
           SCase{{255, 255, 255}, 0, 0, 255},
           SCase{{90, 90, 90}, 0, 0, 90},
           SCase{{255, 0, 0}, 0, 1, 255},
           SCase{{0, 255, 0}, 2, 1, 255},
           SCase{{0, 0, 255}, 4, 1, 255},
           SCase{{255, 0, 255}, 5, 1, 255},    // -1 + 6
           SCase{{255, 255, 0}, 1, 1, 255},    // red is tested first
           SCase{{0, 255, 255}, 3, 1, 255},    // then green
           SCase{{200, 100, 50}, 1.0f / 3, 0.75f, 200},
           SCase{{50, 100, 200}, 11.0f / 3, 0.75f, 200},
       }) {
    // No expected result is -9, so an output that RGBToHSV left unwritten would fail the
    // comparison.
    float h = -9, s = -9, v = -9;
    RGBToHSV(c.color, h, s, v);
    EXPECT_FLOAT_EQ(c.h, h) << int(c.color.r) << " " << int(c.color.g) << " " << int(c.color.b);
    EXPECT_FLOAT_EQ(c.s, s);
    EXPECT_FLOAT_EQ(c.v, v);
  }
}

TEST(ColorConversion, HSVToRGBBytes) {
  struct SCase {
    float h, s, v;
    CRGBColor color;
  };
  for (const SCase& c : {
           // Fractions are cut, not rounded: half way through sextant 1 red is 255 x (1 - 0.5) =
           // 127.5, stored as 127.
           SCase{1.5f, 1, 255, {127, 255, 0}},
           SCase{0, 1, 255, {255, 0, 0}},
           SCase{2, 1, 255, {0, 255, 0}},
           SCase{4, 1, 255, {0, 0, 255}},
           SCase{5.5f, 1, 255, {255, 0, 127}},
           SCase{3, 0.5f, 200, {100, 200, 200}},
           SCase{4.5f, 0.5f, 100, {75, 50, 100}},
           SCase{2.7f, 0, 99.9f, {99, 99, 99}}, // grey: the value, whatever the hue
           SCase{9, 0, 300, {255, 255, 255}},   // held to a byte
           SCase{0.5f, 1.5f, 255, {255, 63, 0}}, // m = -127.5: held to 0
           SCase{-0.5f, 1, 255, {255, 0, 0}},   // sextant 0 from -1 up
       }) {
    CRGBColor color(1, 2, 3);
    HSVToRGB(c.h, c.s, c.v, color);
    EXPECT_EQ(c.color, color) << c.h << " " << c.s << " " << c.v;
  }
}

// The float overload returns components on the scale of the value passed in, so v = 1 gives unit
// colours and 0.5 stays exactly 0.5.
TEST(ColorConversion, HSVToRGBFloats) {
  float r = -1, g = -1, b = -1;
  HSVToRGB(1.5f, 1, 1, r, g, b);
  EXPECT_FLOAT_EQ(0.5f, r);
  EXPECT_FLOAT_EQ(1, g);
  EXPECT_FLOAT_EQ(0, b);
  HSVToRGB(3.25f, 0, 0.5f, r, g, b); // saturation 0 is not special
  EXPECT_FLOAT_EQ(0.5f, r);
  EXPECT_FLOAT_EQ(0.5f, g);
  EXPECT_FLOAT_EQ(0.5f, b);
}

// A usable hue lies above -1 and below 6. 256.5 would pass for sextant 0 if its whole part were
// narrowed to a byte, and NaN and infinity have no integer value at all, so the range must be
// decided without relying on such a conversion.
TEST(ColorConversion, HuesOutsideTheSextantsLeaveTheOutputAlone) {
  for (float h : {6.0f, 6.5f, 255.5f, 256.5f, -1.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()}) {
    // Three different negative values show a write to any one output.
    float r = -1, g = -2, b = -3;
    HSVToRGB(h, 1, 1, r, g, b);
    EXPECT_EQ(-1, r) << h;
    EXPECT_EQ(-2, g);
    EXPECT_EQ(-3, b);
    CRGBColor color(1, 2, 3);
    HSVToRGB(h, 1, 255, color);
    EXPECT_EQ(CRGBColor(1, 2, 3), color) << h;
  }
}

TEST(ColorConversion, RangesInterpolateHueSaturationAndValue) {
  // A new range runs from black to white, so the middle is 127.5: 127 as a byte, 0.5 as a unit
  // colour.
  CHSVColorRange range;
  EXPECT_EQ(CRGBColor(0, 0, 0), range.GetColor(0));
  EXPECT_EQ(CRGBColor(127, 127, 127), range.GetColor(0.5f));
  EXPECT_EQ(CRGBColor(255, 255, 255), range.GetColor(1));
  float r, g, b;
  range.GetUnitColor(0.5f, r, g, b);
  EXPECT_NEAR(0.5f, r, 1e-6);
  EXPECT_NEAR(0.5f, g, 1e-6);
  EXPECT_NEAR(0.5f, b, 1e-6);

  // Red (hue 0) to magenta (hue 5): half way is hue 2.5, between green and
  // blue, not a red-magenta mixture.
  range.SetLowColor({255, 0, 0});
  range.SetHighColor({255, 0, 255});
  // Hue 2.5 is half way through sextant 2: green is full and blue is 255 x 0.5, cut to 127.
  EXPECT_EQ(CRGBColor(0, 255, 127), range.GetColor(0.5f));
  range.GetUnitColor(0.5f, r, g, b);
  EXPECT_NEAR(0, r, 1e-6);
  EXPECT_NEAR(1, g, 1e-6);
  EXPECT_NEAR(0.5f, b, 1e-6);
  EXPECT_EQ(CRGBColor(255, 0, 0), range.GetColor(0));
  EXPECT_EQ(CRGBColor(255, 0, 255), range.GetColor(1));
}

TEST(ColorConversion, RangesBeyondTheirEndsStillGiveAColour) {
  CHSVColorRange range;
  range.SetLowColor({255, 0, 0});
  range.SetHighColor({0, 255, 0}); // hue 2
  EXPECT_EQ(CRGBColor(0, 255, 0), range.GetColor(1));
  // t = 2: hue 4; t = 4: hue 8, outside: black, not whatever was there.
  EXPECT_EQ(CRGBColor(0, 0, 255), range.GetColor(2));
  EXPECT_EQ(CRGBColor(0, 0, 0), range.GetColor(4));
  // t = -1 gives hue -2, below the usable range, hence black.
  EXPECT_EQ(CRGBColor(0, 0, 0), range.GetColor(-1));
  EXPECT_EQ(CRGBColor(0, 0, 0), range.GetColor(std::numeric_limits<float>::quiet_NaN()));
  // Starting from 7 proves that GetUnitColor writes zeros for hue 8, although HSVToRGB itself
  // leaves its outputs alone there.
  float r = 7, g = 7, b = 7;
  range.GetUnitColor(4, r, g, b);
  EXPECT_EQ(0, r);
  EXPECT_EQ(0, g);
  EXPECT_EQ(0, b);
  // Grey to white with t = 3: the value 3 x 255 saturates.
  CHSVColorRange grey;
  EXPECT_EQ(CRGBColor(255, 255, 255), grey.GetColor(3));
  // The value is -2 x 255 = -510, held to 0.
  EXPECT_EQ(CRGBColor(0, 0, 0), grey.GetColor(-2));
  // Saturation beyond 1 gives components below 0: held to 0.
  CHSVColorRange saturated;
  saturated.SetLowColor({255, 128, 128}); // hue 0, saturation about 0.5
  saturated.SetHighColor({255, 0, 0});    // hue 0, saturation 1
  // Saturation reaches about 0.5 + 3 x 0.5 = 2, so green and blue come to about 255 x (1 - 2) =
  // -255 before they are held to 0.
  EXPECT_EQ(CRGBColor(255, 0, 0), saturated.GetColor(3));
}

} // namespace
