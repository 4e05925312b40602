// The shaping meter's count against the processor time shaping takes
// (platform/graphics/ShapingMeter.h):
// - every font file installed (/usr/share/fonts: install Debian's fonts-noto-*,
//   fonts-sil-* ... to measure them; a font that is not there is skipped): a
//   text of 2,000 characters of its own character map, in words, measured
//   line by line as a skin's labels are; the counters give the most and the
//   median nanoseconds a step took (fonts of a million steps or more), the most
//   steps a character, and what the meter's limit would take at the slowest
//   rate. ORRIN_METER_FONTS=TEXT measures only the files whose path holds
//   it; ORRIN_METER_TABLE=FILE writes a line for each font (file, steps,
//   characters, nanoseconds);
// - a skin of real text (500 labels and two help pages of 50 KB) in the
//   costliest fonts of real scripts and one or two of every other script's
//   (Arabic, Devanagari, Graphite faces, Brahmic, Hebrew pointed, Ethiopic,
//   Khmer, CJK, Latin with marks): its steps against the limit, steps and
//   processor nanoseconds a character, the characters the limit holds, and
//   its time on the meter (Arg(1) 1) and on none (0);
// - made-up hostile fonts (lookups of long ligatures that never match, the
//   first lookup one HarfBuzz skips, glyphs doubled): 100 labels of 10 KB on
//   one meter of the default limit, as one skin's, until it runs out (Arg(1)
//   1), or on none (0).
// Processor time is the process's (one core).

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ShapingFonts.h"

#include "BenchSection.h"

#include "platform/TextCase.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/ShapingMeter.h"
#include "platform/graphics/detail/TextLayout.h"

using namespace Orrin::Platform;

namespace {

// Processor time of all the process's threads together, in nanoseconds. Only the difference of two
// readings is used.
double CpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// A font file installed for a scope (its first face's family).
class CInstalled {
public:
  // When the file can't be added, the family stays empty and m_added false. The benchmark over the
  // installed fonts reads the empty family as a font to skip.
  explicit CInstalled(const std::string& path) : m_path(path) {
    if (AddFontResourceEx(path.c_str(), kFrPrivate, nullptr) > 0) {
      // Zeroed first, so that a call that writes nothing leaves an empty name.
      char family[64] = {};
      GetFontResourceFamily(path.c_str(), family, int(sizeof family));
      m_family = family;
      m_added = true;
    }
  }
  ~CInstalled() {
    // Removes only what the constructor added, with the same path and flag.
    if (m_added)
      RemoveFontResourceEx(m_path.c_str(), kFrPrivate, nullptr);
  }
  const std::string& Family() const { return m_family; }

private:
  std::string m_path;
  std::string m_family;
  bool m_added = false;
};

// What laying out lines in a family (20 pixels) takes: steps of a meter and
// processor nanoseconds; nothing kept from lines laid out before.
struct SCost {
  // Stays 0 in a run without a meter, so whoever divides by it must check it first.
  std::uint64_t steps = 0;
  double nanoseconds = 0;
  bool spent = false;
};
// Measures each line's extent once with the font selected, which is what makes the text be laid
// out. One meter serves all the lines, so the limit is for the whole text and not for a line. With
// metered false the meter is made but never put in scope, and the cost carries a time and no
// steps.
SCost LayOut(const std::vector<std::string>& lines, const std::string& family, std::uint64_t limit,
             bool metered = true) {
  OrrinBench::CBenchSection section(32, 64, 32);
  SLogFont description;
  // A negative height asks for the character height without the internal leading, here 20 pixels.
  description.height = -20;
  // Cuts a family name too long for the field and still ends it with a null.
  std::snprintf(description.faceName, sizeof description.faceName, "%s", family.c_str());
  const HFONT font = CreateFontIndirect(&description);
  const HGDIOBJ previous = SelectObject(section.DC(), font);
  // Every call starts from nothing kept, so a second call with the same lines shapes them again.
  // It stands before the clock is read, so the forgetting is not counted.
  Detail::ForgetKeptLines();
  CShapingMeter meter(limit);
  const double start = CpuNanoseconds();
  {
    // The scope covers the loop alone. A null meter gives the time of the same work unmetered.
    const CShapingMeterScope scope(metered ? &meter : nullptr);
    for (const std::string& line : lines) {
      SSize size;
      GetTextExtentPoint32(section.DC(), line.c_str(), int(line.size()), &size);
      // The size is not used otherwise; this keeps the compiler from dropping the measurement.
      benchmark::DoNotOptimize(size);
    }
  }
  // The members of a braced list are evaluated from left to right, so the clock is read once the
  // meter's scope has closed and the steps have been taken.
  SCost cost{meter.GetUsed(), CpuNanoseconds() - start, meter.IsSpent()};
  // The font must be out of the device context before it is deleted, so the previous one goes back
  // first.
  SelectObject(section.DC(), previous);
  DeleteObject(font);
  return cost;
}

// Lines of 100 characters of a face's own characters (beyond Latin when it
// has 50 or more such), in words of six, 2,000 characters in all.
std::vector<std::string> LinesOfItsCharacters(FT_Library library, const std::string& path) {
  // Gives no lines when FreeType can't open the file or when the face maps no usable character;
  // the caller skips such a font.
  FT_Face face = nullptr;
  std::vector<char32_t> characters;
  // Face 0 only: a collection (.ttc) is measured by its first face, the one whose family
  // CInstalled takes.
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    FT_UInt glyph = 0;
    // FreeType walks the character map in rising order and sets the glyph to 0 at its end. The
    // filter drops control characters, the space (the words get their own below) and the surrogate
    // range, which has no valid UTF-8.
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
      if (c > 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c < 0xE000))
        characters.push_back(char32_t(c));
    FT_Done_Face(face);
  }
  // Counts the characters from U+0370 on, where Greek begins. With 50 or more, the Latin ones and
  // the marks below are dropped, so that a font for another script is measured on that script. At
  // least 50 then remain, so the list can't become empty here; with fewer, it is kept whole.
  const auto beyond = std::count_if(characters.begin(), characters.end(), [](char32_t c) { return c >= 0x370; });
  if (beyond >= 50)
    std::erase_if(characters, [](char32_t c) { return c < 0x370; });
  std::vector<std::string> lines;
  if (characters.empty())
    return lines;
  // Runs on from line to line, so the lines go through the character map and don't each start at
  // its beginning. Each seventh place is a space, 14 in a line of 100, so 20 lines take 86 * 20 =
  // 1,720 characters; a larger font is sampled by its lowest 1,720, a smaller one repeats.
  std::size_t next = 0;
  // 20 lines of 100 make the 2,000 characters that the benchmark below writes and divides by as a
  // plain number: change them together.
  for (int l = 0; l < 20; ++l) {
    std::string line;
    for (int i = 0; i < 100; ++i)
      AppendUtf8(line, i % 7 == 6 ? U' ' : characters[next++ % characters.size()]);
    lines.push_back(line);
  }
  return lines;
}

void BM_MeterAgainstTimeOverInstalledFonts(benchmark::State& state) {
  std::vector<std::string> files;
  // With an error code, a missing font folder gives an empty walk and not an exception; the
  // counters then come out as 0.
  std::error_code error;
  const char* only = std::getenv("ORRIN_METER_FONTS");
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/fonts", error)) {
    const std::string path = entry.path().string();
    const std::string extension = entry.path().extension().string();
    // The extension must match in lower case. A null filter takes every file; a filter is looked
    // for in the whole path, so a folder's name selects too.
    if (entry.is_regular_file() && (extension == ".ttf" || extension == ".otf" || extension == ".ttc") &&
        (!only || path.find(only) != std::string::npos))
      files.push_back(path);
  }
  // A directory is walked in no set order; sorting gives the table the same order of rows at each
  // run.
  std::sort(files.begin(), files.end());
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  const char* tablePath = std::getenv("ORRIN_METER_TABLE");
  std::ofstream table;
  if (tablePath)
    table.open(tablePath);
  double most = 0, mostStepsPerCharacter = 0;
  std::vector<double> rates;
  std::string slowest;
  for (auto _ : state) {
    rates.clear();
    for (const std::string& file : files) {
      const std::vector<std::string> lines = LinesOfItsCharacters(library, file);
      // Lives for one turn of the loop, so each font is removed before the next is added, also
      // when the turn ends early.
      const CInstalled installed(file);
      if (lines.empty() || installed.Family().empty())
        continue;
      // The result is dropped: this call fills what is kept besides lines, so the measured call
      // below doesn't pay for it. The lines themselves are forgotten at the start of each call.
      LayOut(lines, installed.Family(), CShapingMeter::kDefaultLimit); // (glyphs' advances measured once)
      const SCost cost = LayOut(lines, installed.Family(), CShapingMeter::kDefaultLimit);
      if (table.is_open())
        table << file << '\t' << cost.steps << '\t' << 2000 << '\t' << cost.nanoseconds << '\n';
      // Taken before the cut below, so cheap fonts count here too, though they have no part in the
      // rates.
      mostStepsPerCharacter = std::max(mostStepsPerCharacter, double(cost.steps) / 2000);
      // (Below that, what a text costs is its glyphs' pictures and
      // outlines, which the meter does not count.)
      if (cost.steps < 1000000)
        continue;
      const double rate = cost.nanoseconds / double(cost.steps);
      rates.push_back(rate);
      // The slowest font's path becomes the benchmark's label, which stays empty when no font
      // passes the cut.
      if (rate > most) {
        most = rate;
        slowest = file;
      }
    }
  }
  FT_Done_FreeType(library);
  std::sort(rates.begin(), rates.end());
  // The fonts that gave a rate, not all those found or laid out.
  state.counters["fonts_measured"] = double(rates.size());
  state.counters["most_ns_per_step"] = most;
  // The middle of the sorted rates; of an even number, the upper of the two middle ones (of four,
  // the third).
  state.counters["median_ns_per_step"] = rates.empty() ? 0 : rates[rates.size() / 2];
  state.counters["most_steps_per_char"] = mostStepsPerCharacter;
  // Nanoseconds a step times the limit's steps, over 1e9: the seconds a text would take that used
  // the whole limit in the slowest font.
  state.counters["limit_s_at_most"] = most * double(CShapingMeter::kDefaultLimit) / 1e9;
  state.SetLabel(slowest);
}
// Fixed at one iteration: a pass already lays out each font's text twice, and the counters come
// from that pass.
BENCHMARK(BM_MeterAgainstTimeOverInstalledFonts)->Iterations(1)->Unit(benchmark::kSecond);

// Real text in the costliest fonts of real scripts.
struct SRealText {
  // An absolute path. A row whose file is absent is skipped with a message, so the table may name
  // fonts the machine lacks.
  const char* file;
  // UTF-8, repeated end to end by SkinOf. Where the script puts spaces between words, it ends in
  // one, so that the last word doesn't join the first of the next round. It must not be empty, as
  // SkinOf takes a remainder by its length.
  const char* sentence;
};
// The row's index is the first argument of BM_SkinOfRealText, and the range there comes from the
// table's size: a row added at the end gets its runs by itself, one put in between renumbers those
// after it. A hex escape takes all the hex digits that follow, so a literal must be split where a
// letter from a to f comes next.
const SRealText kRealTexts[] = {
    {"/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf",
     "\xDB\x8C\xDB\x81 \xD8\xA7\xDB\x8C\xDA\xA9 \xD9\x85\xD8\xAB\xD8\xA7\xD9\x84 \xDB\x81\xDB\x92 \xDA\xA9\xDB\x81 "
     "\xD8\xA7\xD8\xB1\xD8\xAF\xD9\x88 \xD9\x85\xD8\xAA\xD9\x86 \xDA\xA9\xDB\x8C\xD8\xB3\xDB\x92 \xD9\x84\xDA\xA9"
     "\xDA\xBE\xD8\xA7 \xD8\xAC\xD8\xA7\xD8\xAA\xD8\xA7 \xDB\x81\xDB\x92\xDB\x94 "},
    {"/usr/share/fonts/truetype/awami/AwamiNastaliq-Regular.ttf",
     "\xDB\x8C\xDB\x81 \xD8\xA7\xDB\x8C\xDA\xA9 \xD9\x85\xD8\xAB\xD8\xA7\xD9\x84 \xDB\x81\xDB\x92 \xDA\xA9\xDB\x81 "
     "\xD8\xA7\xD8\xB1\xD8\xAF\xD9\x88 \xD9\x85\xD8\xAA\xD9\x86 \xDA\xA9\xDB\x8C\xD8\xB3\xDB\x92 \xD9\x84\xDA\xA9"
     "\xDA\xBE\xD8\xA7 \xD8\xAC\xD8\xA7\xD8\xAA\xD8\xA7 \xDB\x81\xDB\x92\xDB\x94 "},
    {"/usr/share/fonts/truetype/harmattan/Harmattan-Regular.ttf",
     "\xD9\x87\xD8\xB0\xD8\xA7 \xD9\x85\xD8\xAB\xD8\xA7\xD9\x84 \xD8\xB9\xD9\x84\xD9\x89 \xD8\xA7\xD9\x84\xD9\x86"
     "\xD8\xB5 \xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD8\xA7\xD9\x84\xD9\x85\xD9\x83\xD8\xAA\xD9\x88"
     "\xD8\xA8 \xD8\xA8\xD8\xAE\xD8\xB7 \xD8\xAC\xD9\x85\xD9\x8A\xD9\x84. "},
    {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
     "\xD9\x87\xD8\xB0\xD8\xA7 \xD9\x85\xD8\xAB\xD8\xA7\xD9\x84 \xD8\xB9\xD9\x84\xD9\x89 \xD8\xA7\xD9\x84\xD9\x86"
     "\xD8\xB5 \xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD8\xA7\xD9\x84\xD9\x85\xD9\x83\xD8\xAA\xD9\x88"
     "\xD8\xA8 \xD8\xA8\xD8\xAE\xD8\xB7 \xD8\xAC\xD9\x85\xD9\x8A\xD9\x84. "},
    {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
     "\xE0\xA4\xAF\xE0\xA4\xB9 \xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80 \xE0\xA4\xAE\xE0\xA5\x87"
     "\xE0\xA4\x82 \xE0\xA4\xB2\xE0\xA4\xBF\xE0\xA4\x96\xE0\xA4\xBE \xE0\xA4\x97\xE0\xA4\xAF\xE0\xA4\xBE \xE0\xA4\x8F"
     "\xE0\xA4\x95 \xE0\xA4\x89\xE0\xA4\xA6\xE0\xA4\xBE\xE0\xA4\xB9\xE0\xA4\xB0\xE0\xA4\xA3 \xE0\xA4\xB5\xE0\xA4\xBE"
     "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xAF \xE0\xA4\xB9\xE0\xA5\x88\xE0\xA5\xA4 "},
    {"/usr/share/fonts/truetype/padauk/Padauk-Regular.ttf",
     "\xE1\x80\x99\xE1\x80\xBC\xE1\x80\x94\xE1\x80\xBA\xE1\x80\x99\xE1\x80\xAC\xE1\x80\x85\xE1\x80\xAC \xE1\x80\xA5"
     "\xE1\x80\x95\xE1\x80\x99\xE1\x80\xAC \xE1\x80\x85\xE1\x80\xAC\xE1\x80\x80\xE1\x80\xBC\xE1\x80\xB1\xE1\x80\xAC"
     "\xE1\x80\x84\xE1\x80\xBA\xE1\x80\xB8 \xE1\x80\x96\xE1\x80\xBC\xE1\x80\x85\xE1\x80\xBA\xE1\x80\x9E\xE1\x80\x8A"
     "\xE1\x80\xBA\xE1\x81\x8B "},
    {"/usr/share/fonts/truetype/noto/NotoSansKhmer-Regular.ttf",
     "\xE1\x9E\x93\xE1\x9F\x81\xE1\x9F\x87\xE1\x9E\x82\xE1\x9E\xBA\xE1\x9E\x87\xE1\x9E\xB6\xE1\x9E\xA7\xE1\x9E\x91"
     "\xE1\x9E\xB6\xE1\x9E\xA0\xE1\x9E\x9A\xE1\x9E\x8E\xE1\x9F\x8D \xE1\x9E\x93\xE1\x9F\x83\xE1\x9E\xA2\xE1\x9E\x8F"
     "\xE1\x9F\x92\xE1\x9E\x90\xE1\x9E\x94\xE1\x9E\x91\xE1\x9E\x81\xE1\x9F\x92\xE1\x9E\x98\xE1\x9F\x82\xE1\x9E\x9A"
     "\xE1\x9F\x94 "},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "\xD9\x87\xD8\xB0\xD8\xA7 \xD9\x85\xD8\xAB\xD8\xA7\xD9\x84 \xD8\xB9\xD9\x84\xD9\x89 \xD8\xA7\xD9\x84\xD9"
     "\x86\xD8\xB5 \xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD8\xA7\xD9\x84\xD9\x85\xD9\x83\xD8\xAA"
     "\xD9\x88\xD8\xA8 \xD8\xA8\xD8\xAE\xD8\xB7 \xD8\xAC\xD9\x85\xD9\x8A\xD9\x84. "},
    {"/usr/share/fonts/truetype/noto/NotoKufiArabic-Regular.ttf",
     "\xD9\x87\xD8\xB0\xD8\xA7 \xD9\x85\xD8\xAB\xD8\xA7\xD9\x84 \xD8\xB9\xD9\x84\xD9\x89 \xD8\xA7\xD9\x84\xD9"
     "\x86\xD8\xB5 \xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD8\xA7\xD9\x84\xD9\x85\xD9\x83\xD8\xAA"
     "\xD9\x88\xD8\xA8 \xD8\xA8\xD8\xAE\xD8\xB7 \xD8\xAC\xD9\x85\xD9\x8A\xD9\x84. "},
    {"/usr/share/fonts/opentype/lateef/Lateef-Regular.ttf",
     "\xD9\x87\xD8\xB0\xD8\xA7 \xD9\x85\xD8\xAB\xD8\xA7\xD9\x84 \xD8\xB9\xD9\x84\xD9\x89 \xD8\xA7\xD9\x84\xD9"
     "\x86\xD8\xB5 \xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD8\xA7\xD9\x84\xD9\x85\xD9\x83\xD8\xAA"
     "\xD9\x88\xD8\xA8 \xD8\xA8\xD8\xAE\xD8\xB7 \xD8\xAC\xD9\x85\xD9\x8A\xD9\x84. "},
    {"/usr/share/fonts/truetype/scheherazade/Scheherazade-Regular.ttf",
     "\xD9\x87\xD8\xB0\xD8\xA7 \xD9\x85\xD8\xAB\xD8\xA7\xD9\x84 \xD8\xB9\xD9\x84\xD9\x89 \xD8\xA7\xD9\x84\xD9"
     "\x86\xD8\xB5 \xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD8\xA7\xD9\x84\xD9\x85\xD9\x83\xD8\xAA"
     "\xD9\x88\xD8\xA8 \xD8\xA8\xD8\xAE\xD8\xB7 \xD8\xAC\xD9\x85\xD9\x8A\xD9\x84. "},
    {"/usr/share/fonts/truetype/noto/NotoSerifDevanagari-Regular.ttf",
     "\xE0\xA4\xAF\xE0\xA4\xB9 \xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80 \xE0\xA4\xAE\xE0"
     "\xA5\x87\xE0\xA4\x82 \xE0\xA4\xB2\xE0\xA4\xBF\xE0\xA4\x96\xE0\xA4\xBE \xE0\xA4\x97\xE0\xA4\xAF\xE0\xA4"
     "\xBE \xE0\xA4\x8F\xE0\xA4\x95 \xE0\xA4\x89\xE0\xA4\xA6\xE0\xA4\xBE\xE0\xA4\xB9\xE0\xA4\xB0\xE0\xA4\xA3 "
     "\xE0\xA4\xB5\xE0\xA4\xBE\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xAF \xE0\xA4\xB9\xE0\xA5\x88\xE0\xA5\xA4 "},
    {"/usr/share/fonts/truetype/annapurna/AnnapurnaSIL-Regular.ttf",
     "\xE0\xA4\xAF\xE0\xA4\xB9 \xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80 \xE0\xA4\xAE\xE0"
     "\xA5\x87\xE0\xA4\x82 \xE0\xA4\xB2\xE0\xA4\xBF\xE0\xA4\x96\xE0\xA4\xBE \xE0\xA4\x97\xE0\xA4\xAF\xE0\xA4"
     "\xBE \xE0\xA4\x8F\xE0\xA4\x95 \xE0\xA4\x89\xE0\xA4\xA6\xE0\xA4\xBE\xE0\xA4\xB9\xE0\xA4\xB0\xE0\xA4\xA3 "
     "\xE0\xA4\xB5\xE0\xA4\xBE\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xAF \xE0\xA4\xB9\xE0\xA5\x88\xE0\xA5\xA4 "},
    {"/usr/share/fonts/truetype/noto/NotoSansMyanmar-Regular.ttf",
     "\xE1\x80\x99\xE1\x80\xBC\xE1\x80\x94\xE1\x80\xBA\xE1\x80\x99\xE1\x80\xAC\xE1\x80\x85\xE1\x80\xAC \xE1"
     "\x80\xA5\xE1\x80\x95\xE1\x80\x99\xE1\x80\xAC \xE1\x80\x85\xE1\x80\xAC\xE1\x80\x80\xE1\x80\xBC\xE1\x80"
     "\xB1\xE1\x80\xAC\xE1\x80\x84\xE1\x80\xBA\xE1\x80\xB8 \xE1\x80\x96\xE1\x80\xBC\xE1\x80\x85\xE1\x80\xBA"
     "\xE1\x80\x9E\xE1\x80\x8A\xE1\x80\xBA\xE1\x81\x8B "},
    {"/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf",
     "\xE0\xA6\x8F\xE0\xA6\x9F\xE0\xA6\xBF \xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE\xE0"
     "\xA6\xAF\xE0\xA6\xBC \xE0\xA6\xB2\xE0\xA7\x87\xE0\xA6\x96\xE0\xA6\xBE \xE0\xA6\x8F\xE0\xA6\x95\xE0\xA6"
     "\x9F\xE0\xA6\xBF \xE0\xA6\x89\xE0\xA6\xA6\xE0\xA6\xBE\xE0\xA6\xB9\xE0\xA6\xB0\xE0\xA6\xA3 \xE0\xA6\xAC"
     "\xE0\xA6\xBE\xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xAF\xE0\xA5\xA4 "},
    {"/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf",
     "\xE0\xAE\x87\xE0\xAE\xA4\xE0\xAF\x81 \xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAE\xBF\xE0"
     "\xAE\xB2\xE0\xAF\x8D \xE0\xAE\x8E\xE0\xAE\xB4\xE0\xAF\x81\xE0\xAE\xA4\xE0\xAE\xAA\xE0\xAF\x8D\xE0\xAE"
     "\xAA\xE0\xAE\x9F\xE0\xAF\x8D\xE0\xAE\x9F \xE0\xAE\x92\xE0\xAE\xB0\xE0\xAF\x81 \xE0\xAE\x8E\xE0\xAE\x9F"
     "\xE0\xAF\x81\xE0\xAE\xA4\xE0\xAF\x8D\xE0\xAE\xA4\xE0\xAF\x81\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\x95\xE0\xAE"
     "\xBE\xE0\xAE\x9F\xE0\xAF\x8D\xE0\xAE\x9F\xE0\xAF\x81 \xE0\xAE\xB5\xE0\xAE\xBE\xE0\xAE\x95\xE0\xAF\x8D"
     "\xE0\xAE\x95\xE0\xAE\xBF\xE0\xAE\xAF\xE0\xAE\xAE\xE0\xAF\x8D. "},
    {"/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf",
     "\xE0\xB6\xB8\xE0\xB7\x99\xE0\xB6\xBA \xE0\xB7\x83\xE0\xB7\x92\xE0\xB6\x82\xE0\xB7\x84\xE0\xB6\xBD\xE0"
     "\xB7\x99\xE0\xB6\xB1\xE0\xB7\x8A \xE0\xB6\xBD\xE0\xB7\x92\xE0\xB6\xBA\xE0\xB7\x96 \xE0\xB6\x8B\xE0\xB6"
     "\xAF\xE0\xB7\x8F\xE0\xB7\x84\xE0\xB6\xBB\xE0\xB6\xAB \xE0\xB7\x80\xE0\xB7\x8F\xE0\xB6\x9A\xE0\xB7\x8A"
     "\xE2\x80\x8D\xE0\xB6\xBA\xE0\xB6\xBA\xE0\xB6\x9A\xE0\xB7\x92. "},
    {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
     "\xE0\xB8\x99\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\x84\xE0\xB8\xB7\xE0\xB8\xAD\xE0\xB8\x9B\xE0\xB8\xA3\xE0\xB8"
     "\xB0\xE0\xB9\x82\xE0\xB8\xA2\xE0\xB8\x84\xE0\xB8\x95\xE0\xB8\xB1\xE0\xB8\xA7\xE0\xB8\xAD\xE0\xB8\xA2\xE0"
     "\xB9\x88\xE0\xB8\xB2\xE0\xB8\x87\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB9\x80\xE0\xB8\x82\xE0\xB8\xB5"
     "\xE0\xB8\xA2\xE0\xB8\x99\xE0\xB9\x80\xE0\xB8\x9B\xE0\xB9\x87\xE0\xB8\x99\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8"
     "\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 "},
    {"/usr/share/fonts/truetype/noto/NotoSerifTibetan-Regular.ttf",
     "\xE0\xBD\xA0\xE0\xBD\x91\xE0\xBD\xB2\xE0\xBC\x8B\xE0\xBD\x93\xE0\xBD\xB2\xE0\xBC\x8B\xE0\xBD\x96\xE0\xBD"
     "\xBC\xE0\xBD\x91\xE0\xBC\x8B\xE0\xBD\xA1\xE0\xBD\xB2\xE0\xBD\x82\xE0\xBC\x8B\xE0\xBD\x82\xE0\xBD\xB2\xE0"
     "\xBC\x8B\xE0\xBD\x91\xE0\xBD\x94\xE0\xBD\xBA\xE0\xBC\x8B\xE0\xBD\x9A\xE0\xBD\xB2\xE0\xBD\x82\xE0\xBC\x8B"
     "\xE0\xBD\xA1\xE0\xBD\xB2\xE0\xBD\x93\xE0\xBC\x8D "},
    {"/usr/share/fonts/truetype/ezra/SILEOT.ttf",
     "\xD7\x91\xD6\xB0\xD6\xBC\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD6\xB4\xD7\x81\xD7\x99\xD7\xAA \xD7\x91\xD6"
     "\xB8\xD6\xBC\xD7\xA8\xD6\xB8\xD7\x90 \xD7\x90\xD6\xB1\xD7\x9C\xD6\xB9\xD7\x94\xD6\xB4\xD7\x99\xD7\x9D "
     "\xD7\x90\xD6\xB5\xD7\xAA \xD7\x94\xD6\xB7\xD7\xA9\xD6\xB8\xD6\xBC\xD7\x81\xD7\x9E\xD6\xB7\xD7\x99\xD6"
     "\xB4\xD7\x9D \xD7\x95\xD6\xB0\xD7\x90\xD6\xB5\xD7\xAA \xD7\x94\xD6\xB8\xD7\x90\xD6\xB8\xD7\xA8\xD6\xB6"
     "\xD7\xA5\xD7\x83 "},
    {"/usr/share/fonts/truetype/noto/NotoSerifHebrew-Regular.ttf",
     "\xD7\x91\xD6\xB0\xD6\xBC\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD6\xB4\xD7\x81\xD7\x99\xD7\xAA \xD7\x91\xD6"
     "\xB8\xD6\xBC\xD7\xA8\xD6\xB8\xD7\x90 \xD7\x90\xD6\xB1\xD7\x9C\xD6\xB9\xD7\x94\xD6\xB4\xD7\x99\xD7\x9D "
     "\xD7\x90\xD6\xB5\xD7\xAA \xD7\x94\xD6\xB7\xD7\xA9\xD6\xB8\xD6\xBC\xD7\x81\xD7\x9E\xD6\xB7\xD7\x99\xD6"
     "\xB4\xD7\x9D \xD7\x95\xD6\xB0\xD7\x90\xD6\xB5\xD7\xAA \xD7\x94\xD6\xB8\xD7\x90\xD6\xB8\xD7\xA8\xD6\xB6"
     "\xD7\xA5\xD7\x83 "},
    {"/usr/share/fonts/truetype/abyssinica/AbyssinicaSIL-Regular.ttf",
     "\xE1\x8B\xAD\xE1\x88\x85 \xE1\x89\xA0\xE1\x8A\xA0\xE1\x88\x9B\xE1\x88\xAD\xE1\x8A\x9B \xE1\x8B\xA8\xE1"
     "\x89\xB0\xE1\x8C\xBB\xE1\x8D\x88 \xE1\x88\x9D\xE1\x88\xB3\xE1\x88\x8C \xE1\x8B\x93\xE1\x88\xA8\xE1\x8D"
     "\x8D\xE1\x89\xB0 \xE1\x8A\x90\xE1\x8C\x88\xE1\x88\xAD \xE1\x8A\x90\xE1\x8B\x8D\xE1\x8D\xA2 "},
    {"/usr/share/fonts/opentype/mondulkiri/Busra-R.ttf",
     "\xE1\x9E\x93\xE1\x9F\x81\xE1\x9F\x87\xE1\x9E\x82\xE1\x9E\xBA\xE1\x9E\x87\xE1\x9E\xB6\xE1\x9E\xA7\xE1\x9E"
     "\x91\xE1\x9E\xB6\xE1\x9E\xA0\xE1\x9E\x9A\xE1\x9E\x8E\xE1\x9F\x8D\xE1\x9E\x93\xE1\x9F\x83\xE1\x9E\xA2\xE1"
     "\x9E\x8F\xE1\x9F\x92\xE1\x9E\x90\xE1\x9E\x94\xE1\x9E\x91\xE1\x9E\x81\xE1\x9F\x92\xE1\x9E\x98\xE1\x9F\x82"
     "\xE1\x9E\x9A\xE1\x9F\x94 "},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
     "\xE8\xBF\x99\xE6\x98\xAF\xE4\xB8\x80\xE4\xB8\xAA\xE7\x94\xA8\xE4\xB8\xAD\xE6\x96\x87\xE4\xB9\xA6\xE5\x86"
     "\x99\xE7\x9A\x84\xE7\xA4\xBA\xE4\xBE\x8B\xE5\x8F\xA5\xE5\xAD\x90\xE3\x80\x82\xE3\x81\x93\xE3\x82\x8C\xE3"
     "\x81\xAF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE6\x9B\xB8\xE3\x81\x8B\xE3\x82\x8C\xE3\x81\x9F"
     "\xE4\xBE\x8B\xE6\x96\x87\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82"},
    {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
     "\xE8\xBF\x99\xE6\x98\xAF\xE4\xB8\x80\xE4\xB8\xAA\xE7\x94\xA8\xE4\xB8\xAD\xE6\x96\x87\xE4\xB9\xA6\xE5\x86"
     "\x99\xE7\x9A\x84\xE7\xA4\xBA\xE4\xBE\x8B\xE5\x8F\xA5\xE5\xAD\x90\xE3\x80\x82\xE3\x81\x93\xE3\x82\x8C\xE3"
     "\x81\xAF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE6\x9B\xB8\xE3\x81\x8B\xE3\x82\x8C\xE3\x81\x9F"
     "\xE4\xBE\x8B\xE6\x96\x87\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82"},
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
     "\xE1\xB9\xAChis sentence \xC7\xAB" "f Latin with marks: \xE1\xBB\x81, \xE1\xB9\xA9, \xC7\x96 and a\xCC\x8B "
     "b\xCC\x8C c\xCC\x83. "},
};

// 500 labels of some 30 characters and two help pages of 50 KB, in lines of
// 100 characters, of the sentence.
std::vector<std::string> SkinOf(const char* sentence) {
  // The sentence is decoded to code points first, so that lines can be cut after any character and
  // never inside a UTF-8 sequence.
  std::u32string unit;
  for (const char* p = sentence; *p;) {
    char32_t c = 0;
    const unsigned char b = static_cast<unsigned char>(*p);
    // The lead byte tells the length of the sequence. Nothing is checked here: the sentence must
    // be valid UTF-8, or the step of n bytes could pass the closing null.
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload, and each byte after it adds six bits. For C3 A9, n
    // is 2 and the mask 0x1F: 3, then 3 << 6 | 0x29 = 0xE9.
    c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k)
      c = c << 6 | (static_cast<unsigned char>(p[k]) & 0x3F);
    unit += c;
    p += n;
  }
  std::vector<std::string> lines;
  // Shared by all the lines: each goes on in the sentence where the last one stopped, so the lines
  // differ in their text as well as in their numbers.
  std::size_t next = 0;
  // (Each line numbered: none is laid out from another one kept.)
  const auto line = [&](std::size_t characters) {
    // The number and its space come on top of the characters asked for: the first label has 32
    // characters, the 500th 34.
    std::string out = std::to_string(lines.size()) + " ";
    for (std::size_t i = 0; i < characters; ++i)
      AppendUtf8(out, unit[next++ % unit.size()]);
    lines.push_back(out);
  };
  for (int i = 0; i < 500; ++i)
    line(30);
  std::size_t bytes = 0;
  // The help pages are measured in bytes, so their number of lines depends on the script. With
  // three bytes to every character, a line is 304 bytes with its number, and 329 lines reach
  // 100,000; plain ASCII would need about three times as many. The last line may run past the
  // mark.
  while (bytes < 2 * 50000) {
    line(100);
    bytes += lines.back().size();
  }
  return lines;
}

// Lays out the same skin with the meter (second argument 1) or without it (0). The difference in
// ns_per_char between the two is what the metering itself costs.
void BM_SkinOfRealText(benchmark::State& state) {
  const SRealText& real = kRealTexts[state.range(0)];
  if (!std::filesystem::exists(real.file)) {
    state.SkipWithError((std::string(real.file) + " is not installed").c_str());
    return;
  }
  const CInstalled installed(real.file);
  const std::vector<std::string> lines = SkinOf(real.sentence);
  std::size_t characters = 0;
  // Counts the bytes that don't continue a UTF-8 sequence, which gives one for each character. The
  // lines' numbers and spaces are included, as they are laid out too.
  for (const std::string& line : lines)
    characters += std::size_t(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  // Warms up as in the benchmark above, and in both variants with the meter, so that they start
  // alike.
  LayOut(lines, installed.Family(), CShapingMeter::kDefaultLimit);
  SCost cost;
  // Each iteration overwrites the cost: the counters describe the last one, while the benchmark's
  // own time is over all of them.
  for (auto _ : state)
    cost = LayOut(lines, installed.Family(), CShapingMeter::kDefaultLimit, state.range(1) != 0);
  state.counters["steps"] = double(cost.steps);
  // Without a meter there are no steps: this shows 0 and shaped_whole 1, which then says nothing
  // about the limit.
  state.counters["of_limit_pct"] = 100.0 * double(cost.steps) / double(CShapingMeter::kDefaultLimit);
  // 0 when the meter ran out before the text's end; the figures for each character then stand for
  // a text only partly shaped.
  state.counters["shaped_whole"] = cost.spent ? 0 : 1;
  state.counters["ns_per_step"] = cost.steps ? cost.nanoseconds / double(cost.steps) : 0;
  state.counters["characters"] = double(characters);
  state.counters["steps_per_char"] = double(cost.steps) / double(characters);
  state.counters["ns_per_char"] = cost.nanoseconds / double(characters);
  // The characters a skin of such text may have within the limit.
  state.counters["chars_in_limit"] =
      cost.steps ? double(CShapingMeter::kDefaultLimit) * double(characters) / double(cost.steps) : 0;
  state.SetLabel(installed.Family());
}
// CreateDenseRange includes its upper end, hence the size less one.
BENCHMARK(BM_SkinOfRealText)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kRealTexts)) - 1, 1), {1, 0}})
    ->Unit(benchmark::kMillisecond);

// A made-up font's 100 labels of 10 KB (ALEF and BET, then ALEFs) on one
// meter of the default limit.
void BM_HostileFontOnOneMeter(benchmark::State& state) {
  const std::string family = "Orrin Bench Hostile";
  std::vector<std::uint8_t> bytes;
  // The first argument picks the font. 0 and 1 come from the same maker with 30 and 2,000, so the
  // two can be compared for how the cost grows; any value past 2 would get the doubling font.
  if (state.range(0) == 0)
    bytes = OrrinTest::MakeLookupsFont(family, 30);
  else if (state.range(0) == 1)
    bytes = OrrinTest::MakeLookupsFont(family, 2000);
  else if (state.range(0) == 2)
    bytes = OrrinTest::MakeSkippedExtensionFont(family, 900);
  else
    bytes = OrrinTest::MakeDoublingFont(family, 6);
  // The process number keeps two runs at the same time from writing over each other's font.
  const std::string path = "/tmp/orrin-bench-hostile-" + std::to_string(getpid()) + ".ttf";
  // The stream is a temporary, destroyed at the end of this statement: the file is written out and
  // closed before CInstalled opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  {
    // The inner block ends this object's life before the file is deleted below, so the font is
    // removed while its file is still there.
    const CInstalled installed(path);
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      // The number makes each label a text of its own, so that none can be answered from another
      // one kept.
      std::string label = std::to_string(i) + " \xD7\x90\xD7\x91";
      // Counts bytes, and a letter here has two. Label 0 starts with 6 bytes and ends at 10,000;
      // label 10 starts with 7 and ends at 10,001. After the number there is no space, so the rest
      // is one long word.
      while (label.size() < 10000)
        label += "\xD7\x90";
      lines.push_back(label);
    }
    SCost cost;
    // No warming up here, unlike the benchmarks above: the one iteration includes whatever a
    // font's first use costs.
    for (auto _ : state)
      cost = LayOut(lines, installed.Family(), CShapingMeter::kDefaultLimit, state.range(1) != 0);
    state.counters["steps"] = double(cost.steps);
    // 1 when the limit stopped the shaping; without a meter it is 0 however long the labels took.
    state.counters["spent"] = cost.spent ? 1 : 0;
    state.counters["cpu_s"] = cost.nanoseconds / 1e9;
  }
  std::remove(path.c_str());
}
// One iteration, so that the variants without a meter, which no limit cuts short, are not repeated
// to fill the benchmark's usual time.
BENCHMARK(BM_HostileFontOnOneMeter)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
