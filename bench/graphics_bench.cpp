// The device-context layer: costs of the calls the graphics classes repeat.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ShapingFonts.h"
#include "TinyFont.h"

#include "BenchSection.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/graphics/detail/Blits.h"

using namespace Orrin::Platform;

namespace {

using CSection = OrrinBench::CBenchSection;

HFONT MakeFont(int height) {
  SLogFont font;
  font.height = height;
  std::strcpy(font.faceName, "DejaVu Sans");
  return CreateFontIndirect(&font);
}

} // namespace

static void BM_BitBlt32(benchmark::State& state) {
  const int size = int(state.range(0));
  CSection source(32, size, size), target(32, size, size);
  for (auto _ : state)
    BitBlt(target.DC(), 0, 0, size, size, source.DC(), 0, 0, kSrcCopy);
  state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(BM_BitBlt32)->Arg(64)->Arg(512);

static void BM_BitBlt24To32(benchmark::State& state) {
  CSection source(24, 256, 256), target(32, 256, 256);
  for (auto _ : state)
    BitBlt(target.DC(), 0, 0, 256, 256, source.DC(), 0, 0, kSrcCopy);
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_BitBlt24To32);

static void BM_AlphaBlendPerPixel(benchmark::State& state) {
  CSection source(32, 256, 256), target(32, 256, 256);
  for (auto _ : state)
    AlphaBlend(target.DC(), 0, 0, 256, 256, source.DC(), 0, 0, 256, 256, {kAcSrcOver, 0, 200, kAcSrcAlpha});
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_AlphaBlendPerPixel);

static void BM_StretchHalftone(benchmark::State& state) {
  const int to = int(state.range(0));
  CSection source(32, 256, 256), target(32, to, to);
  SetStretchBltMode(target.DC(), kHalftone);
  for (auto _ : state)
    StretchBlt(target.DC(), 0, 0, to, to, source.DC(), 0, 0, 256, 256, kSrcCopy);
  state.SetItemsProcessed(state.iterations() * to * to);
}
BENCHMARK(BM_StretchHalftone)->Arg(64)->Arg(512);

// Scaled blits read their source a few rows at a time; with whole staging
// (the second argument 1) they copy the whole source area into one scratch
// first and let pixman filter it, as they did before. The counter is the
// most scratch memory one blit held.
static void RunStretch(benchmark::State& state, HDC target, int width, int height, HDC source,
                       int sourceWidth, int sourceHeight, bool whole) {
  Detail::SetWholeSourceStaging(whole);
  Detail::ResetBlitScratchPeak();
  for (auto _ : state)
    StretchBlt(target, 0, 0, width, height, source, 0, 0, sourceWidth, sourceHeight, kSrcCopy);
  Detail::SetWholeSourceStaging(false);
  state.counters["scratch_MiB"] = double(Detail::GetBlitScratchPeak()) / (1 << 20);
}

// A picture of 8192 x 8192 pixels stretched into 32 x 32 pixels: of one bit
// (8 MiB; a PNG file of 8 KB holds one) or of 32 bits (256 MiB, as a PNG
// file decodes), smoothed (second argument 1) or the nearest pixel.
static void BM_StretchHugePicture(benchmark::State& state) {
  CSection source(int(state.range(0)), 8192, 8192), target(32, 32, 32);
  SetStretchBltMode(target.DC(), state.range(1) ? kHalftone : kColorOnColor);
  RunStretch(state, target.DC(), 32, 32, source.DC(), 8192, 8192, state.range(2) != 0);
}
BENCHMARK(BM_StretchHugePicture)->ArgsProduct({{1, 32}, {1, 0}, {0, 1}})->Unit(benchmark::kMillisecond);

// A 2048 x 1536 background picture (32 bits) stretched smoothly over a window
// of the width given, 4:3: shrunk to 800 (filtered by area), to 1536
// (bilinear) and grown to 2560.
static void BM_StretchBackground(benchmark::State& state) {
  const int width = int(state.range(0)), height = width * 3 / 4;
  CSection source(32, 2048, 1536), target(32, width, height);
  for (int y = 0; y < 1536; y += 16)
    for (int x = 0; x < 2048; x += 16)
      SetPixel(source.DC(), x, y, RGB(x & 255, y & 255, (x + y) & 255));
  SetStretchBltMode(target.DC(), kHalftone);
  RunStretch(state, target.DC(), width, height, source.DC(), 2048, 1536, state.range(1) != 0);
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_StretchBackground)->ArgsProduct({{800, 1536, 2560}, {0, 1}})->Unit(benchmark::kMillisecond);

static void BM_FillRect(benchmark::State& state) {
  CSection target(32, 256, 256);
  const SRect rect{0, 0, 256, 256};
  const HBRUSH brush = static_cast<HBRUSH>(GetStockObject(kGrayBrush));
  for (auto _ : state)
    FillRect(target.DC(), &rect, brush);
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_FillRect);

// A line of 200 pixels, solid or dashed.
static void BM_LineTo(benchmark::State& state) {
  CSection target(32, 256, 256);
  const HPEN pen = CreatePen(int(state.range(0)), 1, RGB(255, 0, 0));
  const HGDIOBJ previous = SelectObject(target.DC(), pen);
  for (auto _ : state) {
    MoveToEx(target.DC(), 10, 20, nullptr);
    LineTo(target.DC(), 210, 90);
  }
  SelectObject(target.DC(), previous);
  DeleteObject(pen);
}
BENCHMARK(BM_LineTo)->Arg(kPsSolid)->Arg(kPsDash);

// One pixel through the device context, as anti-aliased drawing on device
// contexts without exposed pixels does.
static void BM_GetAndSetPixel(benchmark::State& state) {
  CSection target(32, 64, 64);
  int x = 0;
  for (auto _ : state) {
    const COLORREF color = GetPixel(target.DC(), x & 63, 7);
    SetPixel(target.DC(), x & 63, 7, color + 1);
    ++x;
  }
}
BENCHMARK(BM_GetAndSetPixel);

// Text of DejaVu Sans at a size drawn again and again at (x, y) of a 32-bit
// section.
static void TimeTextOut(benchmark::State& state, int size, int width, int height, int x, int y,
                        const std::string& text) {
  CSection target(32, width, height);
  const HFONT font = MakeFont(-size);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  for (auto _ : state)
    TextOut(target.DC(), x, y, text.c_str(), int(text.size()));
  SelectObject(target.DC(), previous);
  DeleteObject(font);
}

static void BM_TextOut(benchmark::State& state) { TimeTextOut(state, 12, 256, 32, 2, 2, "Frequency 1000 Hz, -12 dB"); }
BENCHMARK(BM_TextOut);

// A combining acute 1,000 times on one base at 200 pixels: shaped, each acute
// sits on the one before it (DejaVu's marks on marks), and those beyond the
// reach of the label are not drawn.
static void BM_TextOutStackedMarks(benchmark::State& state) {
  std::string text = "e";
  for (int i = 0; i < 1000; ++i)
    text += "\xCC\x81";
  TimeTextOut(state, 200, 400, 400, 20, 20, text);
}
BENCHMARK(BM_TextOutStackedMarks);

// Text at the largest size in a label that shows part of its glyphs, painted
// again: the parts are kept.
static void BM_TextOutLargestSizeInASmallLabel(benchmark::State& state) {
  TimeTextOut(state, 2048, 512, 512, -300, -500, "@W");
}
BENCHMARK(BM_TextOutLargestSizeInASmallLabel);

// A font file made in memory, installed privately for a benchmark: its
// path ("" when it cannot be written, the benchmark skipped), to remove
// with RemoveMadeUpFont.
static std::string InstallMadeUpFont(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  char path[] = "/tmp/orrin-bench-font-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0 || write(file, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
    state.SkipWithError("cannot write the font");
    return "";
  }
  close(file);
  AddFontResourceEx(path, kFrPrivate, nullptr);
  return path;
}

static void RemoveMadeUpFont(const std::string& path) {
  RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
  std::remove(path.c_str());
}

// Glyphs of a font made so, at the largest size (2,048 pixels to the em)
// in a label of 2,000 x 2,000, upright and turned 30 degrees: one glyph of
// 250 stripes 7.8 ems tall ("H", FreeType walks every row of every stripe for
// each band of rows it renders: the stripes that keep clear of the label are
// left out), and 2,000 squares of 15.8 ems that advance a pixel each ("Q",
// what one call blends is bounded by what it can show).
static void TimeMadeUpFont(benchmark::State& state, const std::string& text) {
  OrrinTest::STinyGlyph stripes{U'H', {}, 0};
  for (int x = -8000; x < 8000; x += 64)
    stripes.contours.push_back({{x, -8000}, {x, 8000}, {x + 20, 8000}, {x + 20, -8000}});
  const OrrinTest::STinyGlyph squares{U'Q', {{{-8090, -8090}, {-8090, 8090}, {8090, 8090}, {8090, -8090}}}, 1};
  const std::string path = InstallMadeUpFont(state, OrrinTest::MakeTinyFont("Orrin Bench Crawl", {stripes, squares}));
  if (path.empty())
    return;
  SLogFont description;
  description.height = -4096;
  description.escapement = int(state.range(0));
  std::strcpy(description.faceName, "Orrin Bench Crawl");
  const HFONT font = CreateFontIndirect(&description);
  CSection target(32, 2000, 2000);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  // A pen a pixel further each time: no part of a glyph is kept for the next.
  int shift = 0;
  for (auto _ : state)
    TextOut(target.DC(), 1000 + shift++ % 128, -3000, text.c_str(), int(text.size()));
  SelectObject(target.DC(), previous);
  DeleteObject(font);
  RemoveMadeUpFont(path);
}
static void BM_TextOutGlyphOfManyStripes(benchmark::State& state) { TimeMadeUpFont(state, "H"); }
BENCHMARK(BM_TextOutGlyphOfManyStripes)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);
static void BM_TextOutGlyphsFarLargerThanTheirAdvances(benchmark::State& state) {
  TimeMadeUpFont(state, std::string(2000, 'Q'));
}
BENCHMARK(BM_TextOutGlyphsFarLargerThanTheirAdvances)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

// Text that is laid out (ordered and shaped): a Hebrew label, and hostile
// text as a skin may hold it: 100,000 Arabic marks on one letter, and a
// line of 1 MB of Arabic or Hebrew words in a label of 300 pixels.
static void BM_TextOutHebrew(benchmark::State& state) {
  TimeTextOut(state, 12, 256, 32, 2, 2, "\xD7\x92\xD7\xA8\xD7\xA1\xD7\x94 2.5 Beta");
}
BENCHMARK(BM_TextOutHebrew);

static void BM_TextOutArabicMarks(benchmark::State& state) {
  std::string text = "\xD8\xA8";
  for (int i = 0; i < 100000; ++i)
    text += "\xD9\x8E";
  TimeTextOut(state, 40, 300, 100, 20, 20, text);
}
BENCHMARK(BM_TextOutArabicMarks)->Unit(benchmark::kMillisecond);

static void TimeLongLine(benchmark::State& state, const std::string& word) {
  std::string text;
  while (text.size() < (1u << 20))
    text += word;
  CSection target(32, 320, 40);
  const HFONT font = MakeFont(-12);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  const unsigned format = unsigned(state.range(0));
  for (auto _ : state) {
    SRect rect{10, 10, 310, 30};
    DrawText(target.DC(), text.c_str(), int(text.size()), &rect, format);
  }
  SelectObject(target.DC(), previous);
  DeleteObject(font);
}
static void BM_DrawTextLongArabicLine(benchmark::State& state) {
  TimeLongLine(state, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ");
}
BENCHMARK(BM_DrawTextLongArabicLine)
    ->Arg(kDtSingleLine)
    ->Arg(kDtSingleLine | kDtCenter)
    ->Arg(kDtWordBreak)
    ->Unit(benchmark::kMillisecond);
static void BM_DrawTextLongHebrewLine(benchmark::State& state) {
  TimeLongLine(state, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ");
}
BENCHMARK(BM_DrawTextLongHebrewLine)->Arg(kDtSingleLine)->Arg(kDtWordBreak)->Unit(benchmark::kMillisecond);

// A megabyte of Arabic without a blank on one line: one run, shaped in pieces
// cut where HarfBuzz says a break is safe.
static void BM_DrawTextLongArabicRun(benchmark::State& state) {
  TimeLongLine(state, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\xD8\xA8\xD9\x8A\xD8\xAA\xD9\x84\xD8\xA7\xD9\x83");
}
BENCHMARK(BM_DrawTextLongArabicRun)->Arg(kDtSingleLine)->Unit(benchmark::kMillisecond);

// Latin with combining marks (decomposed, as some file names are): shaped, the
// marks placed on their letters.
static void BM_TextOutDecomposedLatin(benchmark::State& state) {
  TimeTextOut(state, 12, 256, 32, 2, 2, "Cafe\xCC\x81 A\xCC\x88rger U\xCC\x88" "ber N\xCC\x83o\xCC\x83o.txt");
}
BENCHMARK(BM_TextOutDecomposedLatin);

// A font made to cost shaping, installed privately: a label of 100,000 ALEFs
// in a font whose 'ccmp' doubles the glyph 3 or 6 times (8 or 64 glyphs a
// character, none advancing).
static void BM_TextOutFontThatMultipliesGlyphs(benchmark::State& state) {
  const std::string family = "Orrin Bench Doubling " + std::to_string(state.range(0));
  const std::string path = InstallMadeUpFont(state, OrrinTest::MakeDoublingFont(family, int(state.range(0))));
  if (path.empty())
    return;
  SLogFont description;
  description.height = -20;
  std::strcpy(description.faceName, family.c_str());
  const HFONT font = CreateFontIndirect(&description);
  CSection target(32, 400, 40);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SetBkMode(target.DC(), kTransparent);
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += "\xD7\x90";
  for (auto _ : state)
    TextOut(target.DC(), 200, 5, text.c_str(), int(text.size()));
  SelectObject(target.DC(), previous);
  DeleteObject(font);
  RemoveMadeUpFont(path);
}
BENCHMARK(BM_TextOutFontThatMultipliesGlyphs)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

static void BM_MeasureWrappedText(benchmark::State& state) {
  CSection target(32, 2, 2);
  const HFONT font = MakeFont(-12);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  for (auto _ : state) {
    SRect rect{0, 0, 120, 0};
    benchmark::DoNotOptimize(DrawText(target.DC(), "The quick brown fox jumps over the lazy dog", -1, &rect,
                                      kDtWordBreak | kDtCalcRect));
  }
  SelectObject(target.DC(), previous);
  DeleteObject(font);
}
BENCHMARK(BM_MeasureWrappedText);

// A window's pixels or an offscreen buffer of 4096 x 4096 made afresh (the
// pool emptied first) and drawn over once: the first touch of its pages.
// Counter: the page faults it takes.
static void BM_LargePixelBlockFirstTouch(benchmark::State& state) {
  constexpr std::size_t kBytes = std::size_t(4096) * 4096 * 4;
  long faults = 0;
  for (auto _ : state) {
    EmptyPixelPool();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::size_t capacity = 0;
    void* block = AllocatePixelMemory(kBytes, false, capacity);
    std::memset(block, 0x40, kBytes);
    benchmark::DoNotOptimize(block);
    FreePixelMemory(block, capacity);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    faults += after.ru_minflt - before.ru_minflt;
  }
  EmptyPixelPool();
  state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LargePixelBlockFirstTouch)->Unit(benchmark::kMillisecond);

// A label of 60 characters of Hebrew, Arabic, Latin and digits, as a
// settings page or a preset list shows a name (laid out at every paint), and
// one of 60 Latin characters (drawn a character at a time) beside it.
static void BM_TextOutMixedLabel(benchmark::State& state) {
  TimeTextOut(state, 12, 512, 32, 2, 2,
              "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D Preset 12 \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
              "(Mid/Side) \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D 3.5 dB \xD8\xB3\xD8\xB9\xD8\xB1 10% end");
}
BENCHMARK(BM_TextOutMixedLabel);

static void BM_TextOutLatinLabel60(benchmark::State& state) {
  TimeTextOut(state, 12, 512, 32, 2, 2, "Preset 12 of the bank (Mid/Side) at 3.5 dB and 10% of range x");
}
BENCHMARK(BM_TextOutLatinLabel60);
