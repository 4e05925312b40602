// Text and images: a label drawn on a 32-bit bitmap through the path that
// keeps alpha and straight through a device context, text measuring, a shared
// font's handle (also one family at thousands of sizes), film-strip frames, a stretched background, PNG decoding.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"
#include "graphics/Font.h"
#include "graphics/ImageDrawers.h"
#include "graphics/ImageFiles.h"
#include "graphics/SurfaceText.h"
#include "platform/graphics/Gdi.h"

using namespace Orrin::Graphics;

namespace {

CFont LabelFont() {
  CFont font;
  font.SetFaceName("DejaVu Sans");
  font.SetHeight(-12);
  return font;
}

// A label of 12 characters in a 120 x 20 cell on a 400 x 200 bitmap.
void DrawLabel(benchmark::State& state, bool keepAlpha) {
  CDIBBitmap bitmap(32, {400, 200});
  std::unique_ptr<IDrawSurface> surface;
  if (keepAlpha) {
    surface.reset(bitmap.CreateDrawSurface(nullptr));
  } else {
    const Orrin::Platform::HDC dc = Orrin::Platform::CreateCompatibleDC(nullptr);
    Orrin::Platform::SelectObject(dc, bitmap.GetHandle());
    surface.reset(new CDrawSurface(dc));
  }
  const CFont font = LabelFont();
  surface->SetFont(font);
  surface->SetColor({230, 230, 230});
  surface->SetTransparentBackground(true);
  const CTextFormat format(CTextFormat::kSingleLine, CTextFormat::kVCenter, CTextFormat::kCenter);
  for (auto _ : state)
    surface->DrawText("-12.5 dB  1k", C2DRectangle(140, 90, 120, 20), format);
}

void BM_LabelKeepingAlpha(benchmark::State& state) { DrawLabel(state, true); }
BENCHMARK(BM_LabelKeepingAlpha)->Unit(benchmark::kMicrosecond);

void BM_LabelThroughTheDeviceContext(benchmark::State& state) { DrawLabel(state, false); }
BENCHMARK(BM_LabelThroughTheDeviceContext)->Unit(benchmark::kMicrosecond);

void BM_MeasureText(benchmark::State& state) {
  const CFont font = LabelFont();
  const CTextFormat format(CTextFormat::kWordWrap, 0, 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(MeasureText("Peak hold time in seconds", format, 80, &font));
}
BENCHMARK(BM_MeasureText)->Unit(benchmark::kMicrosecond);

// A shared font whose description changes and comes back: its handle is
// given back and acquired again.
void BM_SharedFontReacquired(benchmark::State& state) {
  CFontManager manager;
  CFontDescription description;
  description.SetHeight(-12);
  CSharedFont keeper(description, manager);
  keeper.GetHandle();
  CSharedFont font(description, manager);
  for (auto _ : state) {
    font.SetWeight(font.GetWeight() == 400 ? 401 : 400);
    font.SetWeight(400);
    benchmark::DoNotOptimize(font.GetHandle());
  }
}
BENCHMARK(BM_SharedFontReacquired)->Unit(benchmark::kMicrosecond);

// Fonts of one family at Arg(0) sizes acquired from one manager, as a skin of
// that many labels of their own sizes does, then given back.
void BM_SharedFontsOfOneFamilyAtManySizes(benchmark::State& state) {
  const int sizes = int(state.range(0));
  for (auto _ : state) {
    CFontManager manager;
    std::vector<std::unique_ptr<CSharedFont>> fonts;
    fonts.reserve(std::size_t(sizes));
    for (int i = 0; i < sizes; ++i) {
      CFontDescription description;
      description.SetHeight(-(8 + i % 100));
      description.SetWidth(i / 100);
      fonts.push_back(std::make_unique<CSharedFont>(description, manager));
      benchmark::DoNotOptimize(fonts.back()->GetHandle());
    }
  }
  state.SetItemsProcessed(state.iterations() * sizes);
}
BENCHMARK(BM_SharedFontsOfOneFamilyAtManySizes)->Arg(100)->Arg(9000)->Unit(benchmark::kMillisecond);

// One frame of a 64 x 6400 knob strip of 100 frames, each frame in turn.
void BM_FilmStripFrame(benchmark::State& state) {
  CDIBBitmap stripBitmap(32, {64, 6400});
  const std::unique_ptr<ISharedImage> strip(stripBitmap.CreateImage());
  CMultiFilmStripDrawer knob;
  knob.GetCatalog().SetCount(1);
  knob.GetCatalog().SetAlphaImage(0, strip.get());
  knob.SetFramesCount(100);
  knob.UpdateSize();
  CDIBBitmap target(32, {64, 64});
  const std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface(nullptr));
  int frame = 0;
  for (auto _ : state) {
    knob.SetCurrentFrame(frame = (frame + 1) % 100);
    knob.Draw(*surface, nullptr);
  }
}
BENCHMARK(BM_FilmStripFrame)->Unit(benchmark::kMicrosecond);

// A 64 x 64 background stretched to 800 x 400: the first draw renders, the
// next ones copy.
void BM_StretchedBackground(benchmark::State& state) {
  CDIBBitmap tileBitmap(32, {64, 64});
  const std::unique_ptr<ISharedImage> tile(tileBitmap.CreateImage());
  CImageGraphics background;
  background.SetNormalImage(tile.get());
  background.SetMode(CImageGraphics::kStretch);
  CDIBBitmap target(32, {800, 400});
  const std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface(nullptr));
  const bool resize = state.range(0) != 0;
  int step = 0;
  for (auto _ : state) {
    background.SetSize(resize ? C2DSize(800 - (++step & 1), 400) : C2DSize(800, 400));
    background.Draw(*surface, nullptr);
  }
}
BENCHMARK(BM_StretchedBackground)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 256 x 256 RGBA PNG file decoded into a premultiplied section.
void BM_DecodePng(benchmark::State& state) {
  const std::string path = "/tmp/orrin_bench_" + std::to_string(::getpid()) + ".png";
  std::vector<std::uint8_t> pixels(256 * 256 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = std::uint8_t(i * 2654435761u >> 24);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 256;
  image.height = 256;
  image.format = PNG_FORMAT_RGBA;
  png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
  for (auto _ : state) {
    const Orrin::Platform::HBITMAP bitmap = LoadPngFileHandle(path.c_str());
    benchmark::DoNotOptimize(bitmap);
    Orrin::Platform::DeleteObject(bitmap);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMicrosecond);

} // namespace
