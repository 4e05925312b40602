// Text in both directions, measured and drawn as the skins' labels do it:
// wrapped paragraphs of mixed Latin and Hebrew (their levels resolved once,
// each line reordered by them), lines of many one-letter words, long lines of
// Latin with one Hebrew letter, and bracket pairs past what the bidirectional
// algorithm pairs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "BenchSection.h"

#include "platform/graphics/Gdi.h"

using namespace Orrin::Platform;

namespace {

// Words repeated to at least bytes.
std::string Repeat(const std::string& words, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + words.size());
  while (text.size() < bytes)
    text += words;
  return text;
}

// Measures (kDtCalcRect at the label's width) and draws a text in a label of
// 2,000 x 400, as a skin's label does; each time a text other than the last
// one (its last character another), as a label shown first.
void MeasureAndDraw(benchmark::State& state, const std::string& text, unsigned format) {
  OrrinBench::CBenchSection target(2000, 400, "DejaVu Sans", 12);
  const std::string texts[] = {text + "x", text + "y"};
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& shown = texts[next++ % 2];
    SRect measured{0, 0, 2000, 0};
    DrawText(target.DC(), shown.c_str(), int(shown.size()), &measured, format | kDtCalcRect);
    SRect rect{0, 0, 2000, 400};
    benchmark::DoNotOptimize(DrawText(target.DC(), shown.c_str(), int(shown.size()), &rect, format));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

} // namespace

// A sentence of Latin and Hebrew words with digits, a dash and brackets,
// wrapped: Arg(0) its bytes.
static void BM_WrappedMixedParagraph(benchmark::State& state) {
  const std::string text = Repeat("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D (world) abc - 12.5% \xD7\xA1\xD7\x95\xD7\xA3 ",
                                  std::size_t(state.range(0)));
  MeasureAndDraw(state, text, kDtWordBreak);
}
BENCHMARK(BM_WrappedMixedParagraph)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// One-letter Hebrew words wrapped, many lines: 1 MB.
static void BM_WrappedOneLetterHebrewWords(benchmark::State& state) {
  MeasureAndDraw(state, Repeat("\xD7\x90 ", 1 << 20), kDtWordBreak);
}
BENCHMARK(BM_WrappedOneLetterHebrewWords)->Unit(benchmark::kMillisecond);

// Latin and Hebrew words alternating, wrapped: 1 MB.
static void BM_WrappedAlternatingLatinAndHebrew(benchmark::State& state) {
  MeasureAndDraw(state, Repeat("abcde \xD7\x90\xD7\x91\xD7\x92 ", 1 << 20), kDtWordBreak);
}
BENCHMARK(BM_WrappedAlternatingLatinAndHebrew)->Unit(benchmark::kMillisecond);

// A line of Latin words after one Hebrew letter, on one line: Arg(0) its bytes.
static void BM_LatinLineAfterAHebrewLetter(benchmark::State& state) {
  const std::string text = "\xD7\x90" + Repeat("abcdefghij ", std::size_t(state.range(0)));
  MeasureAndDraw(state, text, kDtSingleLine);
}
BENCHMARK(BM_LatinLineAfterAHebrewLetter)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

// Empty bracket pairs after a Hebrew letter (each pair looks back to the
// letter): Arg(0) pairs.
static void BM_BracketPairsAfterAHebrewLetter(benchmark::State& state) {
  const std::string text = "\xD7\x90" + Repeat("[]", std::size_t(state.range(0)) * 2);
  MeasureAndDraw(state, text, kDtSingleLine);
}
BENCHMARK(BM_BracketPairsAfterAHebrewLetter)->Arg(300)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
