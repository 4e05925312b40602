// What laid-out text costs a label: a short line of both directions
// measured, placed and drawn as a skin's label does it (its layout kept
// between the calls), long lines of Latin and of digits after one Hebrew
// letter (runs of simple characters laid out without HarfBuzz), the places
// of a long line as an edit box asks for them, and text in fonts whose
// lookups cost HarfBuzz.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ShapingFonts.h"

#include "BenchSection.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/ShapingMeter.h"
#include "platform/graphics/detail/TextLayout.h"

using namespace Orrin::Platform;

namespace {

// A label's section, with DejaVu Sans (or a family given) at 12 pixels (or
// a size given) selected.
class CLabel : public OrrinBench::CBenchSection {
public:
  CLabel(int width, int height, const char* family = "DejaVu Sans", int size = 12)
      : CBenchSection(width, height, family, size) {}

  // A label's cycle: measured (its extent, and its rectangle at its
  // width), then drawn in its rectangle.
  void Cycle(const std::string& text) {
    SSize size;
    GetTextExtentPoint32(DC(), text.c_str(), int(text.size()), &size);
    SRect measured{0, 0, size.cx, 0};
    DrawText(DC(), text.c_str(), int(text.size()), &measured, kDtSingleLine | kDtCalcRect);
    SRect rect{2, 2, 2 + measured.right, 2 + measured.bottom};
    benchmark::DoNotOptimize(DrawText(DC(), text.c_str(), int(text.size()), &rect, kDtSingleLine));
  }
};

const char* const kMixedLabel = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D Preset 12 \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
                                "(Mid/Side) \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D 3.5 dB \xD8\xB3\xD8\xB9\xD8\xB1 10% ";
const char* const kLatinLabel = "Preset 12 of the bank (Mid/Side) at 3.5 dB and 10% of range ";

// Labels of 60 characters (and a number, each label its own) built and
// drawn once each: Arg(0) 0 mixed (Hebrew, Arabic, Latin, digits), 1 Latin.
void BM_LabelBuiltAndDrawn(benchmark::State& state) {
  CLabel label(512, 32);
  const std::string text = state.range(0) == 0 ? kMixedLabel : kLatinLabel;
  int next = 0;
  for (auto _ : state)
    label.Cycle(text + std::to_string(next++ % 100000));
}
BENCHMARK(BM_LabelBuiltAndDrawn)->Arg(0)->Arg(1);

// One label's cycle again and again (a label repainted and measured again).
void BM_LabelCycleRepeated(benchmark::State& state) {
  CLabel label(512, 32);
  const std::string text = std::string(state.range(0) == 0 ? kMixedLabel : kLatinLabel) + "7";
  for (auto _ : state)
    label.Cycle(text);
}
BENCHMARK(BM_LabelCycleRepeated)->Arg(0)->Arg(1);

std::string Repeat(const std::string& unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes)
    text += unit;
  return text;
}

// A label of a long line after one Hebrew letter (a right-to-left paragraph,
// its Latin or digits at level 2), on one line, measured twice and drawn as
// a skin's label does it: Arg(0) its bytes, Arg(1) 0 Latin words, 1 digits.
// Each time a text other than the last one (a label shown first).
void BM_LongLineAfterAHebrewLetter(benchmark::State& state) {
  CLabel label(2000, 400);
  const std::string body =
      Repeat(state.range(1) == 0 ? "abcdefghij klmnop qrstuvw " : "1234567890", std::size_t(state.range(0)));
  const std::string texts[] = {"\xD7\x90" + body + "x", "\xD7\x91" + body + "y"};
  int next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next++ % 2];
    SSize size;
    GetTextExtentPoint32(label.DC(), text.c_str(), int(text.size()), &size);
    label.Cycle(text);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()));
}
BENCHMARK(BM_LongLineAfterAHebrewLetter)
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Args({15 << 20, 0})
    ->Args({15 << 20, 1})
    ->Unit(benchmark::kMillisecond);

// The places of a long line's characters as an edit box asks for them: digits
// after one Hebrew letter (one piece of the box's line). Arg(0) its bytes.
void BM_PlacesOfALongLine(benchmark::State& state) {
  CLabel label(2000, 40);
  const std::string body = Repeat("1234567890", std::size_t(state.range(0)));
  const std::string texts[] = {"\xD7\x90" + body, "\xD7\x91" + body};
  int next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next++ % 2];
    STextPlacement placement;
    benchmark::DoNotOptimize(GetTextPlacement(label.DC(), text.c_str(), int(text.size()), &placement));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()));
}
BENCHMARK(BM_PlacesOfALongLine)->Arg(1 << 20)->Arg(15 << 20)->Unit(benchmark::kMillisecond);

// The places of a line of Arabic words in a face HarfBuzz shapes with its
// Graphite tables (Harmattan, fonts-sil-harmattan: shaped whole), a new text
// each time as a key makes it. Arg(0) its characters.
void BM_PlacesOfAGraphiteLine(benchmark::State& state) {
  CLabel label(2000, 40, "Harmattan", 16);
  std::string body;
  for (std::int64_t count = 0; count < state.range(0); count += 6)
    body += "\u0645\u0631\u062D\u0628\u0627 ";
  const std::string texts[] = {body + "\u0628", body + "\u062A"};
  int next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next++ % 2];
    STextPlacement placement;
    benchmark::DoNotOptimize(GetTextPlacement(label.DC(), text.c_str(), int(text.size()), &placement));
  }
}
BENCHMARK(BM_PlacesOfAGraphiteLine)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

// A font made to cost shaping, installed privately for a benchmark; removed
// with the object.
class CMadeUpFont {
public:
  CMadeUpFont(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    char path[] = "/tmp/orrin-bench-font-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0 || write(file, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
      state.SkipWithError("cannot write the font");
      return;
    }
    close(file);
    m_path = path;
    AddFontResourceEx(path, kFrPrivate, nullptr);
  }
  ~CMadeUpFont() {
    if (!m_path.empty()) {
      RemoveFontResourceEx(m_path.c_str(), kFrPrivate, nullptr);
      std::remove(m_path.c_str());
    }
  }
  CMadeUpFont(const CMadeUpFont&) = delete;
  CMadeUpFont& operator=(const CMadeUpFont&) = delete;
  bool Installed() const { return !m_path.empty(); }

private:
  std::string m_path;
};

// A label of ALEF and BET and ALEFs to Arg(1) characters in a font of
// Arg(0) ligature lookups of 64 glyphs that never match (each tried at every
// ALEF), drawn once each (one of a thousand texts each time, the last ALEFs
// left out: none of them is kept).
void BM_TextInAFontOfCostlyLookups(benchmark::State& state) {
  const std::string family = "Orrin Bench Lookups " + std::to_string(state.range(0));
  const CMadeUpFont font(state, OrrinTest::MakeLookupsFont(family, int(state.range(0))));
  if (!font.Installed())
    return;
  CLabel label(2000, 40, family.c_str(), 20);
  std::string text = "\xD7\x90\xD7\x91";
  while (text.size() < 2 * std::size_t(state.range(1)))
    text += "\xD7\x90";
  std::size_t next = 0;
  for (auto _ : state) {
    const int length = int(text.size() - 2 * (next++ % 1000 % (text.size() / 4)));
    TextOut(label.DC(), 2, 2, text.c_str(), length);
  }
}
BENCHMARK(BM_TextInAFontOfCostlyLookups)
    ->Args({30, 25600})
    ->Args({300, 2560})
    ->Args({2000, 256})
    ->Args({2000, 2560})
    ->Unit(benchmark::kMillisecond);

// What a skin's meter of shaping work (platform/graphics/ShapingMeter.h)
// lets a label cost: a label of Arg(0) characters (ALEF and BET, then ALEFs)
// in a font of 900 ligature lookups of 64 glyphs that never match (each
// tried at every ALEF), measured and drawn on a meter of the default limit,
// shaped (Arg(1) 1) or unshaped (0), as a skin's label is; its steps.
void BM_LabelOfTheShapingBudget(benchmark::State& state) {
  const std::string family = "Orrin Bench Budget";
  const CMadeUpFont font(state, OrrinTest::MakeLookupsFont(family, 900));
  if (!font.Installed())
    return;
  CLabel label(2000, 40, family.c_str(), 20);
  std::string text = "\xD7\x90\xD7\x91";
  while (text.size() < 2 * std::size_t(state.range(0)))
    text += "\xD7\x90";
  SetTextShaping(label.DC(), state.range(1) ? kTextShaped : kTextUnshaped);
  std::uint64_t work = 0;
  for (auto _ : state) {
    CShapingMeter meter;
    const CShapingMeterScope scope(&meter);
    SSize size;
    GetTextExtentPoint32(label.DC(), text.c_str(), int(text.size()), &size);
    TextOut(label.DC(), 2, 2, text.c_str(), int(text.size()));
    Detail::ForgetKeptLines();
    work = meter.GetUsed();
  }
  state.counters["work"] = double(work);
}
BENCHMARK(BM_LabelOfTheShapingBudget)
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
