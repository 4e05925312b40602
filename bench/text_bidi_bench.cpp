// Text in both directions, measured and drawn as the skins' labels do it:
// wrapped paragraphs of mixed Latin and Hebrew (their levels resolved once,
// each line reordered by them), lines of many one-letter words, long lines of
// Latin with one Hebrew letter, and bracket pairs past what the bidirectional
// algorithm pairs. And what the budgets of the levels' resolution guard:
// FriBidi alone over the text whose work they count (bracket pairs that
// look far back, isolates side by side), and the levels of long texts of
// ordinary structure.
#include <benchmark/benchmark.h>

#include <fribidi.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchSection.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/TextLayout.h"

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

namespace {

std::u32string Repeat32(const std::u32string& text, std::size_t count) {
  std::u32string out;
  for (std::size_t i = 0; i < count; ++i)
    out += text;
  return out;
}

// FriBidi alone (Debian's 1.0.8) over a text, left to right.
void FriBidiAlone(benchmark::State& state, const std::u32string& text) {
  const auto length = FriBidiStrIndex(text.size());
  const auto* characters = reinterpret_cast<const FriBidiChar*>(text.data());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  fribidi_get_bidi_types(characters, length, types.data());
  fribidi_get_bracket_types(characters, length, types.data(), brackets.data());
  for (auto _ : state) {
    FriBidiParType base = FRIBIDI_PAR_LTR;
    benchmark::DoNotOptimize(
        fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base, levels.data()));
  }
}

void Resolve(benchmark::State& state, const std::u32string& text) {
  std::vector<std::uint8_t> levels;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        Detail::ResolveLevels(text, Detail::ETextDirection::kLeftToRight, levels));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size() * sizeof(char32_t)));
}

} // namespace

// Arg(0) empty pairs after a Hebrew letter, FriBidi alone: pairs^2 steps of
// the bracket budget (4,096: 16.7 million, the budget's own).
static void BM_FriBidiAloneEmptyPairsAfterALetter(benchmark::State& state) {
  FriBidiAlone(state, U"\u05D0" + Repeat32(U"[]", std::size_t(state.range(0))));
}
BENCHMARK(BM_FriBidiAloneEmptyPairsAfterALetter)->Arg(2000)->Arg(4096)->Arg(8000)->Unit(benchmark::kMillisecond);

// Arg(0) isolated Hebrew names side by side in an English sentence, FriBidi
// alone: pairs^2 / 2 steps of the isolates' budget (4,096: 8.4 million, the
// budget's own).
static void BM_FriBidiAloneIsolatesSideBySide(benchmark::State& state) {
  FriBidiAlone(state, U"The names " + Repeat32(U"\u2068\u05E9\u05DC\u05D5\u05DD\u2069, ",
                                                std::size_t(state.range(0))) + U"end.");
}
BENCHMARK(BM_FriBidiAloneIsolatesSideBySide)->Arg(2000)->Arg(4096)->Arg(8000)->Unit(benchmark::kMillisecond);

// The levels of Arg(0) parentheticals of both directions in English prose
// (24 characters each), as the layout resolves them (in parts of about a
// thousand pairs), and FriBidi alone.
static void BM_LevelsOfParentheticals(benchmark::State& state) {
  Resolve(state, Repeat32(U"Some words (\u05D0\u05D1\u05D2 and 12) more ", std::size_t(state.range(0))));
}
BENCHMARK(BM_LevelsOfParentheticals)->Arg(9000)->Arg(100000)->Unit(benchmark::kMillisecond);
static void BM_FriBidiAloneParentheticals(benchmark::State& state) {
  FriBidiAlone(state, Repeat32(U"Some words (\u05D0\u05D1\u05D2 and 12) more ", std::size_t(state.range(0))));
}
BENCHMARK(BM_FriBidiAloneParentheticals)->Arg(9000)->Unit(benchmark::kMillisecond);

// The levels of the worst texts each budget lets through, as the layout
// resolves them: Arg(0) empty pairs after a letter, and isolates side by
// side.
static void BM_LevelsOfEmptyPairsAfterALetter(benchmark::State& state) {
  Resolve(state, U"\u05D0" + Repeat32(U"[]", std::size_t(state.range(0))));
}
BENCHMARK(BM_LevelsOfEmptyPairsAfterALetter)->Arg(4096)->Arg(100000)->Unit(benchmark::kMillisecond);
static void BM_LevelsOfIsolatesSideBySide(benchmark::State& state) {
  Resolve(state, U"The names " + Repeat32(U"\u2068\u05E9\u05DC\u05D5\u05DD\u2069, ",
                                           std::size_t(state.range(0))) + U"end.");
}
BENCHMARK(BM_LevelsOfIsolatesSideBySide)->Arg(4096)->Arg(100000)->Unit(benchmark::kMillisecond);
