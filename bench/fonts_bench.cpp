// What fonts cost the text calls in the hostile cases they are bounded for,
// and in their legitimate neighbours: a label of characters each in a font of
// its own (6,000 private fonts), of the faces of a collection of 4,000, labels
// of 2,000 families with Han, a face of 65,535 glyphs at 4,500 sizes, glyphs of
// 9,000 points, every code point once, and a big label repainted through
// small clips. Each iteration makes the fonts, measures the labels and draws
// them, as a skin's labels are made and drawn. The process's peak resident
// memory so far is given as the counter "max_rss_mb".

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TinyFont.h"

#include "BenchSection.h"

#include "platform/TextCase.h"
#include "platform/graphics/Gdi.h"

using namespace Orrin::Platform;

namespace {

// A section to draw into, its text's background transparent.
class CSection : public OrrinBench::CBenchSection {
public:
  CSection(int width, int height) : CBenchSection(32, width, height) { SetBkMode(DC(), kTransparent); }
};

// Font files written for a benchmark and installed, removed at its end.
class CInstalledFonts {
public:
  void Add(const std::vector<std::uint8_t>& bytes) {
    char path[] = "/tmp/orrin-bench-font-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
      return;
    const bool written = write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(file);
    if (written && AddFontResourceEx(path, kFrPrivate, nullptr) > 0)
      m_paths.emplace_back(path);
    else
      std::remove(path);
  }
  ~CInstalledFonts() {
    for (const std::string& path : m_paths) {
      RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
      std::remove(path.c_str());
    }
  }

private:
  std::vector<std::string> m_paths;
};

std::string Utf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

std::vector<std::uint8_t> OneCharacterFont(int index) {
  return OrrinTest::MakeTinyFont(
      "Orrin Bench One " + std::to_string(index),
      {{char32_t(0xE000 + index), {{{100, 0}, {100, 600}, {500, 600}, {500, 0}}}}});
}

std::string PrivateCharacters(int count, bool spaced) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += Utf8(char32_t(0xE000 + i)) + (spaced ? " " : "");
  return text;
}

HFONT MakeFont(const char* face, int height, int width = 0) {
  SLogFont description;
  description.height = height;
  description.width = width;
  std::snprintf(description.faceName, kLfFaceSize, "%s", face);
  return CreateFontIndirect(&description);
}

// Measures and draws a label in a font (made and deleted each time), as a
// skin's label is.
void MeasureAndDraw(const CSection& target, HFONT font, const std::string& text, unsigned format,
                    SRect rect) {
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  SSize size;
  GetTextExtentPoint32(target.DC(), text.c_str(), int(text.size()), &size);
  DrawText(target.DC(), text.c_str(), int(text.size()), &rect, format);
  SelectObject(target.DC(), previous);
}

void CountMemory(benchmark::State& state) {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

// 6,000 one-character fonts and 1 or 10 labels of their characters in DejaVu
// Sans: each character drawn in the font that has it.
static void BM_LabelsOfSixThousandOneCharacterFonts(benchmark::State& state) {
  CInstalledFonts fonts;
  for (int i = 0; i < 6000; ++i)
    fonts.Add(OneCharacterFont(i));
  const std::string text = PrivateCharacters(6000, false);
  const CSection target(2000, 400);
  for (auto _ : state)
    for (int label = 0; label < state.range(0); ++label) {
      const HFONT font = MakeFont("DejaVu Sans", 20);
      MeasureAndDraw(target, font, text, kDtSingleLine, {0, 40 * label, 2000, 40 * label + 40});
      DeleteObject(font);
    }
  CountMemory(state);
}
BENCHMARK(BM_LabelsOfSixThousandOneCharacterFonts)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// A collection of 1,000 or 4,000 faces of a character each, and a wrapped
// label of their characters.
static void BM_LabelOfTheFacesOfACollection(benchmark::State& state) {
  const int faces = int(state.range(0));
  std::vector<std::vector<std::uint8_t>> files;
  for (int i = 0; i < faces; ++i)
    files.push_back(OneCharacterFont(i));
  CInstalledFonts fonts;
  fonts.Add(OrrinTest::MakeTinyCollection(files));
  const std::string text = PrivateCharacters(faces, true);
  const CSection target(2000, 400);
  for (auto _ : state) {
    const HFONT font = MakeFont("DejaVu Sans", 20);
    MeasureAndDraw(target, font, text, kDtWordBreak, {0, 0, 2000, 400});
    DeleteObject(font);
  }
  CountMemory(state);
}
BENCHMARK(BM_LabelOfTheFacesOfACollection)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// 2,000 labels, each in a family no font has (falling back for Han) or in
// DejaVu Sans, all alive together as a skin's are; with the machine's fonts,
// or with 2,000 more installed (faces of a few Latin letters, each of a family
// of its own): what fontconfig sorts for a fallback list grows with them.
static void BM_LabelsOfTwoThousandFamilies(benchmark::State& state) {
  const bool own = state.range(0) != 0;
  CInstalledFonts installed;
  for (int i = 0; i < state.range(1); ++i)
    installed.Add(OrrinTest::MakeTinyFont("Orrin Installed " + std::to_string(i),
                                          {{U'a', {{{100, 0}, {100, 600}, {500, 600}, {500, 0}}}}}));
  const std::string han = Utf8(0x4E2D);
  const CSection target(2000, 400);
  for (auto _ : state) {
    std::vector<HFONT> fonts;
    for (int i = 0; i < 2000; ++i) {
      fonts.push_back(MakeFont(own ? ("Orrin Family " + std::to_string(i)).c_str() : "DejaVu Sans", -16));
      MeasureAndDraw(target, fonts.back(), han, kDtSingleLine, {(i % 100) * 20, (i / 100) * 20, 2000, 400});
    }
    for (HFONT font : fonts)
      DeleteObject(font);
  }
  CountMemory(state);
}
BENCHMARK(BM_LabelsOfTwoThousandFamilies)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 2000})
    ->Unit(benchmark::kMillisecond);

// A face of 65,535 glyphs with Hebrew at 4,500 sizes (heights and widths), all
// alive together.
static void BM_AFaceOf65535GlyphsAt4500Sizes(benchmark::State& state) {
  std::vector<OrrinTest::STinyGlyph> glyphs(65534);
  for (int i = 0; i < 27; ++i)
    glyphs[std::size_t(i) * 2400] = {char32_t(0x5D0 + i), {{{100, 0}, {100, 600}, {500, 600}, {500, 0}}}};
  CInstalledFonts installed;
  installed.Add(OrrinTest::MakeTinyFont("Orrin Bench Big", glyphs));
  const std::string hebrew = Utf8(0x5E9) + Utf8(0x5DC) + Utf8(0x5D5) + Utf8(0x5DD);
  const CSection target(2000, 400);
  for (auto _ : state) {
    std::vector<HFONT> fonts;
    for (int i = 0; i < 4500; ++i) {
      fonts.push_back(MakeFont("Orrin Bench Big", 8 + i % 100, i / 100));
      MeasureAndDraw(target, fonts.back(), hebrew, kDtSingleLine, {(i % 300) * 6, (i / 300) * 26, 2000, 400});
    }
    for (HFONT font : fonts)
      DeleteObject(font);
  }
  CountMemory(state);
}
BENCHMARK(BM_AFaceOf65535GlyphsAt4500Sizes)->Unit(benchmark::kMillisecond);

// A wrapped label of 5,000 glyphs of 3,000 triangles (9,000 points) or 30
// triangles each, at 20 pixels.
static void BM_GlyphsOfManyTriangles(benchmark::State& state) {
  const int triangles = int(state.range(0));
  std::vector<OrrinTest::STinyGlyph> glyphs{OrrinTest::MakeTinyTriangles(triangles)};
  for (int i = 0; i < 5000; ++i) {
    OrrinTest::STinyGlyph copy{char32_t(0xE000 + i), {}, 600};
    copy.copyOf = 0;
    glyphs.push_back(copy);
  }
  CInstalledFonts installed;
  installed.Add(OrrinTest::MakeTinyFont("Orrin Bench Triangles", glyphs));
  const std::string text = PrivateCharacters(5000, true);
  const CSection target(2000, 400);
  for (auto _ : state) {
    const HFONT font = MakeFont("Orrin Bench Triangles", 20);
    MeasureAndDraw(target, font, text, kDtWordBreak, {0, 0, 2000, 400});
    DeleteObject(font);
  }
  CountMemory(state);
}
BENCHMARK(BM_GlyphsOfManyTriangles)->Arg(30)->Arg(3000)->Unit(benchmark::kMillisecond);

// Every code point once in one label of DejaVu Sans (falling back to every
// font that has one).
static void BM_EveryCodePointInOneLabel(benchmark::State& state) {
  std::string text;
  for (char32_t c = 0x20; c < 0x110000; ++c)
    if (!(c >= 0xD800 && c < 0xE000))
      text += Utf8(c);
  const CSection target(2000, 40);
  for (auto _ : state) {
    const HFONT font = MakeFont("DejaVu Sans", 20);
    MeasureAndDraw(target, font, text, kDtSingleLine | kDtCenter, {0, 0, 2000, 40});
    DeleteObject(font);
  }
  CountMemory(state);
}
BENCHMARK(BM_EveryCodePointInOneLabel)->Unit(benchmark::kMillisecond);

// DejaVu Sans "AWMOQ" at 1,000 pixels drawn whole, then repainted through 192
// clips of 4 pixels across it (each shows what the whole drawing shows there).
static void BM_BigLabelRepaintedThroughSmallClips(benchmark::State& state) {
  const CSection target(4200, 1260);
  const HFONT font = MakeFont("DejaVu Sans", -1000);
  const HGDIOBJ previous = SelectObject(target.DC(), font);
  TextOut(target.DC(), 10, 10, "AWMOQ", 5);
  for (auto _ : state)
    for (int i = 0; i < 192; ++i) {
      const int saved = SaveDC(target.DC());
      const int x = 20 + i * 21, y = 300 + (i * 37) % 700;
      IntersectClipRect(target.DC(), x, y, x + 4, y + 4);
      TextOut(target.DC(), 10, 10, "AWMOQ", 5);
      RestoreDC(target.DC(), saved);
    }
  SelectObject(target.DC(), previous);
  DeleteObject(font);
}
BENCHMARK(BM_BigLabelRepaintedThroughSmallClips)->Unit(benchmark::kMillisecond);
