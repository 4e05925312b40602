// Graphics surfaces: a spectrum curve drawn as a polyline of 1,000 segments on
// an 800 x 400 32-bit bitmap, anti-aliased and with whole-pixel lines, into
// pixel memory and (for comparison) through single-pixel calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"
#include "platform/graphics/Gdi.h"

using namespace Orrin::Graphics;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 400;
constexpr int kSegments = 1000;

// A spectrum's shape: a falling slope with resonances and ripple, in pixels.
template <class Point>
std::vector<Point> SpectrumCurve() {
  std::vector<Point> points;
  for (int i = 0; i <= kSegments; ++i) {
    const double t = double(i) / kSegments;
    const double level = 0.2 + 0.55 * t + 0.15 * std::exp(-std::pow((t - 0.25) * 20, 2)) +
                         0.06 * std::sin(t * 180) * std::sin(t * 11) + 0.02 * std::sin(t * 977);
    const double x = t * (kWidth - 1), y = level * (kHeight - 1);
    if constexpr (std::is_same_v<Point, C2DPoint>)
      points.push_back({int(x), int(y)});
    else
      points.push_back({float(x), float(y)});
  }
  return points;
}

// The bitmap and the surface over it; own: the surface that writes pixel
// memory, else a plain device-context surface (pixel calls).
struct CTarget {
  explicit CTarget(bool own) : bitmap(32, {kWidth, kHeight}) {
    if (own) {
      surface.reset(bitmap.CreateDrawSurface(nullptr));
    } else {
      const auto dc = Orrin::Platform::CreateCompatibleDC(nullptr);
      Orrin::Platform::SelectObject(dc, bitmap.GetHandle());
      surface = std::make_unique<CDrawSurface>(dc);
    }
    surface->SetColor({80, 230, 120});
  }
  CDIBBitmap bitmap;
  std::unique_ptr<IDrawSurface> surface;
};

template <class Point>
void DrawCurve(benchmark::State& state, bool own) {
  CTarget target(own);
  const std::vector<Point> curve = SpectrumCurve<Point>();
  for (auto _ : state) {
    target.surface->DrawPolyline(curve.data(), int(curve.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
}

} // namespace

static void BM_AntiAliasedPolyline(benchmark::State& state) { DrawCurve<C2DFloatPoint>(state, true); }
BENCHMARK(BM_AntiAliasedPolyline);

static void BM_IntegerPolyline(benchmark::State& state) { DrawCurve<C2DPoint>(state, true); }
BENCHMARK(BM_IntegerPolyline);

static void BM_AntiAliasedPolylineThroughPixelCalls(benchmark::State& state) {
  DrawCurve<C2DFloatPoint>(state, false);
}
BENCHMARK(BM_AntiAliasedPolylineThroughPixelCalls);

static void BM_IntegerPolylineThroughTheDeviceContext(benchmark::State& state) {
  DrawCurve<C2DPoint>(state, false);
}
BENCHMARK(BM_IntegerPolylineThroughTheDeviceContext);
