// Graph widgets: one redraw of twelve spectrum curves of 8,174 bins each (the
// analyser's spectra) over a log frequency axis in an 800 x 400 view, plain and
// anti-aliased; a new value of a curve that joins two such spectra (their mean,
// as the analyser joins its channels, or their difference), sampled and drawn;
// and a grid with rulers' worth of lines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "datamodel/CaptureFunctions.h"
#include "datamodel/ParamInfo.h"
#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"
#include "math/Combinators.h"
#include "math/LUTFunctions.h"
#include "widgets/CurveGraphics.h"
#include "widgets/GridGraphics.h"

using Orrin::DataModel::GUIWidgets::CGUICurveGridViewer;
using Orrin::DataModel::GUIWidgets::CGUICurveViewer;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CParamInfo;

namespace {

constexpr int kCurves = 12;
constexpr int kBins = 8174;
constexpr int kWidth = 800;
constexpr int kHeight = 400;

// Twelve spectra in dB over 20 Hz .. 20 kHz, with views on a log axis.
struct SScene {
  std::vector<std::unique_ptr<CCaptureCurve>> curves;
  std::vector<std::unique_ptr<CGUICurveViewer>> views;

  explicit SScene(bool antiAlias) {
    for (int c = 0; c < kCurves; ++c) {
      auto curve = std::make_unique<CCaptureCurve>();
      curve->GetInfo().GetXInfo() = CParamInfo("", 20, 2, 20000, 20, "Hz", nullptr);
      curve->GetInfo().GetYInfo() = CParamInfo("", -120, 2, 0, -120, "dB", nullptr);
      Orrin::Math::CLinearLUTFunction spectrum;
      std::vector<float> bins(kBins);
      for (int i = 0; i < kBins; ++i)
        bins[std::size_t(i)] = -30.0f - 3.0f * float(c) - 10.0f * std::log10(1.0f + float(i)) +
                               6.0f * std::sin(float(i) * 0.37f + float(c));
      spectrum.GetTable().SetValues(bins.data(), kBins);
      spectrum.GetTable().SetMin(0.0f);
      spectrum.GetTable().SetMax(22050.0f);
      curve->SetValue(spectrum);
      auto view = std::make_unique<CGUICurveViewer>(*curve);
      view->GetBinding().GetXConfig().SetLogScale(true);
      view->GetCurveGraphics().SetAntiAlias(antiAlias);
      view->GetCurveGraphics().SetColor({uint8_t(60 + 15 * c), 200, uint8_t(255 - 15 * c)});
      view->GetCurveGraphics().SetSize({kWidth, kHeight});
      curves.push_back(std::move(curve));
      views.push_back(std::move(view));
    }
  }
};

void Redraw(benchmark::State& state, bool antiAlias) {
  SScene scene(antiAlias);
  Orrin::Graphics::CDIBBitmap bitmap(32, {kWidth, kHeight});
  const std::unique_ptr<Orrin::Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
  for (auto _ : state) {
    for (auto& view : scene.views) {
      surface->SaveState();
      view->GetGraphics().Draw(*surface, nullptr);
      surface->RestoreState();
    }
    benchmark::DoNotOptimize(bitmap.GetBits());
  }
}

void BM_TwelveSpectraPlain(benchmark::State& state) { Redraw(state, false); }
void BM_TwelveSpectraAntiAliased(benchmark::State& state) { Redraw(state, true); }

// A spectrum of kBins bins in dB, shaped by seed.
Orrin::Math::CSplineLUTFunction Spectrum(int seed) {
  Orrin::Math::CSplineLUTFunction spectrum;
  std::vector<float> bins(kBins);
  for (int i = 0; i < kBins; ++i)
    bins[std::size_t(i)] =
        -40.0f - 10.0f * std::log10(1.0f + float(i)) + 6.0f * std::sin(float(i) * 0.37f + float(seed));
  spectrum.GetTable().SetValues(bins.data(), kBins);
  spectrum.GetTable().SetMin(0.0f);
  spectrum.GetTable().SetMax(22050.0f);
  return spectrum;
}

// Each iteration gives the curve a new value, two spectra joined by the
// primitive (which the view samples, every bin in view), and draws it.
template <Orrin::Math::FBinary Join>
void BM_NewJoinedSpectrum(benchmark::State& state) {
  const Orrin::Math::CSplineLUTFunction first = Spectrum(0), second = Spectrum(1);
  const Orrin::Math::CFunctionsCombination joined(&first, &second,
                                                  &Orrin::Math::TBinaryFunction<Join>::GetInstance(), false);
  CCaptureCurve curve;
  curve.GetInfo().GetXInfo() = CParamInfo("", 20, 2, 20000, 20, "Hz", nullptr);
  curve.GetInfo().GetYInfo() = CParamInfo("", -60, 2, 60, 0, "dB", nullptr);
  CGUICurveViewer view(curve);
  view.GetBinding().GetXConfig().SetLogScale(true);
  view.GetCurveGraphics().SetSize({kWidth, kHeight});
  Orrin::Graphics::CDIBBitmap bitmap(32, {kWidth, kHeight});
  const std::unique_ptr<Orrin::Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
  for (auto _ : state) {
    curve.SetValue(joined);
    view.GetGraphics().Draw(*surface, nullptr);
    benchmark::DoNotOptimize(bitmap.GetBits());
  }
}

void BM_GridWithLogAxis(benchmark::State& state) {
  CCaptureCurve curve;
  curve.GetInfo().GetXInfo() = CParamInfo("", 20, 2, 20000, 20, "Hz", nullptr);
  curve.GetInfo().GetYInfo() = CParamInfo("", -120, 2, 0, -120, "dB", nullptr);
  CGUICurveGridViewer grid(curve);
  grid.GetBinding().GetXConfig().SetLogScale(true);
  grid.GetBinding().GetXConfig().SetPositionsCount(4);
  grid.GetBinding().GetYConfig().SetPositionsCount(11);
  grid.GetGridGraphics().SetXSubdivCount(8);
  grid.GetGridGraphics().SetYSubdivCount(1);
  grid.GetGraphics().SetSize({kWidth, kHeight});
  Orrin::Graphics::CDIBBitmap bitmap(32, {kWidth, kHeight});
  const std::unique_ptr<Orrin::Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
  for (auto _ : state) {
    grid.GetGraphics().Draw(*surface, nullptr);
    benchmark::DoNotOptimize(bitmap.GetBits());
  }
}

} // namespace

BENCHMARK(BM_TwelveSpectraPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwelveSpectraAntiAliased)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewJoinedSpectrum<&Orrin::Math::FunctionsLibrary::Average>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewJoinedSpectrum<&Orrin::Math::FunctionsLibrary::Difference>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridWithLogAxis)->Unit(benchmark::kMicrosecond);
