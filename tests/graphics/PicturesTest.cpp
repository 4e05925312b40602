// Whole pictures drawn with the surfaces, against golden pictures (exact: the
// weights of every pixel are stated).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GraphicsTestSupport.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;

// A spectrum's shape: a slope with peaks, over the width.
std::vector<C2DFloatPoint> SpectrumCurve(int width, int height, int count) {
  std::vector<C2DFloatPoint> points;
  for (int i = 0; i < count; ++i) {
    // Dividing by count - 1 puts the last point exactly at x = width, so count must be at least 2.
    // For 160 and 120 the points lie about 1.34 apart.
    const float x = float(width) * float(i) / float(count - 1);
    const float t = x / float(width);
    // The terms keep level between 0.17 and 0.83, so at height 80 the curve stays within about
    // 13.6 to 66.4.
    const float level = 0.25f + 0.5f * t + 0.18f * std::exp(-std::pow((t - 0.3f) * 18, 2.0f)) +
                        0.08f * std::sin(t * 60) * std::sin(t * 7);
    points.push_back({x, float(height) * level});
  }
  return points;
}

void ExpectPicture(const char* name, CSurfaceBitmap& bitmap) {
  const SPicture picture = bitmap.Picture32();
  // Saved before the comparison, so the picture can be looked at even when it differs.
  SaveToLook(std::string("graphics_") + name, picture);
  EXPECT_EQ("", CompareWithPngGolden(std::string("graphics/") + name, picture, 0, 0));
}

TEST(Pictures, SpectrumCurveOverAGrid) {
  // Each kind of surface has its own golden picture, so a difference between the two kinds is not
  // reported here.
  for (const auto& [name, kind] : {std::pair{"spectrum", ESurface::kOwn},
                                   std::pair{"spectrum_pixel_calls", ESurface::kDeviceContext}}) {
    CSurfaceBitmap bitmap(32, 160, 80, kind);
    IDrawSurface& surface = bitmap.Surface();
    surface.SetBackgroundColor({16, 20, 32});
    surface.FillRectangle({0, 0, 160, 80});
    surface.SetColor({60, 70, 90});
    for (int x = 0; x < 160; x += 20)
      surface.DrawLine(C2DPoint(x, 0), C2DPoint(x, 79));
    for (int y = 0; y < 80; y += 20)
      surface.DrawLine(C2DPoint(0, y), C2DPoint(159, y));
    const std::vector<C2DFloatPoint> curve = SpectrumCurve(160, 80, 120);
    surface.SetColor({80, 230, 120});
    surface.DrawPolyline(curve.data(), int(curve.size()));
    surface.SetColor({250, 200, 60});
    // Eight points, 12.5 above the curve; its lowest y of 13.6 keeps them inside the picture.
    for (std::size_t i = 0; i < curve.size(); i += 15)
      surface.DrawPoint(C2DFloatPoint(curve[i].x, curve[i].y - 12.5f));
    ExpectPicture(name, bitmap);
  }
}

TEST(Pictures, AStarOfLines) {
  CSurfaceBitmap bitmap(32, 64, 64);
  IDrawSurface& surface = bitmap.Surface();
  surface.SetBackgroundColor({0, 0, 0});
  surface.FillRectangle({0, 0, 64, 64});
  surface.SetColor({255, 255, 255});
  for (int i = 0; i < 24; ++i) {
    const float angle = float(i) * 6.2831853f / 24;
    // A reach of 40 takes some ends outside the 64 x 64 surface (32.3 + 40 = 72.3) while the
    // diagonals end inside, so both cut and whole lines are drawn.
    surface.DrawLine(C2DFloatPoint(32.3f, 31.7f),
                     C2DFloatPoint(32.3f + 40 * std::cos(angle), 31.7f + 40 * std::sin(angle)));
  }
  ExpectPicture("star", bitmap);
}

} // namespace
