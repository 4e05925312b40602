// Pango laying out the lines of GraphiteLines.h, beside bench_windowing's
// BM_EditGraphite: what a desktop toolkit takes for the layout a key makes
// (a letter typed at the line's end, then Backspace: two layouts of a new
// text, as the edit box's key is two). Built when Pango's development files
// are installed (libpango1.0-dev); the program links Pango, nothing else
// does. Fonts at 16 pixels, 96 dots an inch.
#include <benchmark/benchmark.h>

#include <pango/pangoft2.h>

#include <string>

#include "GraphiteLines.h"

namespace {

void BM_PangoLayoutGraphite(benchmark::State& state) {
  const OrrinBench::SGraphiteLine& kind = OrrinBench::kGraphiteLines[state.range(0)];
  const std::string line = OrrinBench::MakeGraphiteLine(int(state.range(0)), int(state.range(1)));
  const std::string typed = line + kind.typed;
  PangoFontMap* map = pango_ft2_font_map_new();
  pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 96, 96);
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* description = pango_font_description_from_string(kind.face);
  pango_font_description_set_absolute_size(description, 16 * PANGO_SCALE);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_single_paragraph_mode(layout, true);
  int width = 0, height = 0;
  for (auto _ : state) {
    for (const std::string* text : {&typed, &line}) {
      pango_layout_set_text(layout, text->data(), int(text->size()));
      pango_layout_get_pixel_size(layout, &width, &height);
      benchmark::DoNotOptimize(width);
    }
  }
  state.SetLabel(std::string(kind.name) + ", key");
  g_object_unref(layout);
  pango_font_description_free(description);
  g_object_unref(context);
  g_object_unref(map);
}
BENCHMARK(BM_PangoLayoutGraphite)
    ->ArgsProduct({{0, 1, 2, 3}, {1000, 10000}})
    ->Args({0, 60000})
    ->Unit(benchmark::kMillisecond);

} // namespace
