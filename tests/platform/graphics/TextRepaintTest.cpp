// Big labels repainted through small clips (a window's damaged parts): each
// repaint shows, within its clip, what the whole drawing shows there, and
// changes nothing outside it. The glyphs of a label drawn whole are kept
// whole, and a later paint through a clip of a few pixels blends only what
// the clip shows of them: what one call may blend is counted that way, so
// the glyphs after the first are not left out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "TempDir.h"
#include "TinyFont.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

struct SBigLabel {
  const char* face;
  int height;
  std::uint8_t quality;
  const char* text;
};

// The whole drawing of a label at (x, y) of a white picture, black text:
// one line (TextOut), or wrapped at wrap pixels (DrawText).
class CRepaintedLabel {
public:
  CRepaintedLabel(const SBigLabel& label, int width, int height, int x, int y, int wrap = 0)
      : m_text(label.text), m_x(x), m_y(y), m_wrap(wrap), m_target(32, width, height) {
    SLogFont description;
    description.height = label.height;
    description.quality = label.quality;
    std::snprintf(description.faceName, kLfFaceSize, "%s", label.face);
    m_font = CreateFontIndirect(&description);
    m_previous = SelectObject(m_target.DC(), m_font);
    SetBkMode(m_target.DC(), kTransparent);
    SetTextColor(m_target.DC(), RGB(0, 0, 0));
    m_target.Fill32(0xFFFFFFFF);
    Draw();
    m_whole = m_target.Capture();
    m_target.Fill32(0xFFFFFFFF);
  }
  ~CRepaintedLabel() {
    SelectObject(m_target.DC(), m_previous);
    DeleteObject(m_font);
  }
  CRepaintedLabel(const CRepaintedLabel&) = delete;
  CRepaintedLabel& operator=(const CRepaintedLabel&) = delete;

  const SPicture& Whole() const { return m_whole; }

  // "" when the label repainted through the clip (its part of the picture
  // and a margin about it made white first) shows what the whole drawing
  // shows within the clip, and leaves the margin white; else what differs.
  std::string Repaint(const SRect& clip) {
    constexpr int kMargin = 8;
    const SRect window{std::max(0, clip.left - kMargin), std::max(0, clip.top - kMargin),
                       std::min(m_whole.width, clip.right + kMargin),
                       std::min(m_whole.height, clip.bottom + kMargin)};
    for (int y = window.top; y < window.bottom; ++y)
      for (int x = window.left; x < window.right; ++x)
        m_target.SetPixel32(x, y, 0xFFFFFFFF);
    const int saved = SaveDC(m_target.DC());
    IntersectClipRect(m_target.DC(), clip.left, clip.top, clip.right, clip.bottom);
    Draw();
    RestoreDC(m_target.DC(), saved);
    int differences = 0, ink = 0;
    std::string first;
    for (int y = window.top; y < window.bottom; ++y)
      for (int x = window.left; x < window.right; ++x) {
        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        const std::uint32_t expected = inside ? m_whole.At(x, y) & 0xFFFFFF : 0xFFFFFF;
        ink += inside && expected != 0xFFFFFF;
        if ((m_target.Pixel32(x, y) & 0xFFFFFF) != expected && differences++ == 0)
          first = "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    return differences == 0 ? ""
                            : std::to_string(differences) + " pixels differ (" + std::to_string(ink) +
                                  " of ink in the clip), first " + first;
  }

private:
  void Draw() {
    if (m_wrap == 0) {
      EXPECT_TRUE(TextOut(m_target.DC(), m_x, m_y, m_text.c_str(), int(m_text.size())));
      return;
    }
    SRect rect{m_x, m_y, m_x + m_wrap, m_whole.height > 0 ? m_whole.height : 1 << 20};
    EXPECT_GT(DrawText(m_target.DC(), m_text.c_str(), int(m_text.size()), &rect, kDtWordBreak | kDtNoClip), 0);
  }

  std::string m_text;
  int m_x, m_y, m_wrap;
  CSectionDC m_target;
  HFONT m_font = nullptr;
  HGDIOBJ m_previous = nullptr;
  SPicture m_whole;
};

// Clips of a size at random places of the label's ink (so most show some).
std::vector<SRect> ClipsOnInk(const SPicture& whole, int size, int count, std::mt19937& random) {
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < whole.height; y += 3)
    for (int x = 0; x < whole.width; x += 3)
      if ((whole.At(x, y) & 0xFFFFFF) != 0xFFFFFF)
        ink.emplace_back(x, y);
  std::vector<SRect> clips;
  if (ink.empty())
    return clips;
  for (int i = 0; i < count; ++i) {
    const auto [x, y] = ink[random() % ink.size()];
    const int left = x - int(random() % unsigned(size)), top = y - int(random() % unsigned(size));
    clips.push_back({left, top, left + size, top + size});
  }
  return clips;
}

} // namespace

// The cases the fault was found with: DejaVu Sans "AWMOQ" at 1,000 and 1,500
// pixels and DejaVu Serif "11" at 900, through clips of 4 and 40 pixels (19,
// 34 and 11 of their repaints were unlike the whole drawing; a 4 x 4 clip on
// ink of a glyph kept whole stayed blank).
TEST(TextRepaint, ABigLabelRepaintedThroughSmallClipsShowsWhatItsWholeDrawingShows) {
  const struct {
    SBigLabel label;
    int width, height;
  } kCases[] = {
      {{"DejaVu Sans", -1000, kAntialiasedQuality, "AWMOQ"}, 4200, 1260},
      {{"DejaVu Sans", -1500, kAntialiasedQuality, "AWMOQ"}, 6300, 1880},
      {{"DejaVu Serif", -900, kAntialiasedQuality, "11"}, 1200, 1100},
      {{"DejaVu Sans", -1000, kNonAntialiasedQuality, "AWMOQ"}, 4200, 1260},
  };
  std::mt19937 random(1125);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.label.face) + " " + std::to_string(c.label.height) + " " + c.label.text);
    CRepaintedLabel label(c.label, c.width, c.height, 10, 10);
    for (const int size : {4, 40})
      for (const SRect& clip : ClipsOnInk(label.Whole(), size, 48, random))
        ASSERT_EQ(label.Repaint(clip), "") << "clip " << clip.left << ", " << clip.top << " size " << size;
  }
}

// Random big labels of the installed fonts (Latin, Greek, Cyrillic, signs),
// grey and aliased, at 700 to 1,300 pixels, repainted through random clips of
// 1 to 64 pixels.
TEST(TextRepaint, RandomBigLabelsRepaintedThroughRandomSmallClips) {
  static const char* const kFaces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Nimbus Sans",
                                       "C059"};
  static const char* const kTexts[] = {"AWMO",           "g@%#", "\xCE\xA9\xCE\xBB\xD0\x96\xD0\xAF",
                                       "W\xE2\x88\x91m", "HiM!", "&8BW"};
  std::mt19937 random(2024);
  for (int round = 0; round < 12; ++round) {
    const int size = 700 + int(random() % 601);
    const SBigLabel label{kFaces[random() % std::size(kFaces)], random() % 2 ? -size : size,
                          random() % 3 == 0 ? kNonAntialiasedQuality : kAntialiasedQuality,
                          kTexts[random() % std::size(kTexts)]};
    SCOPED_TRACE(std::string(label.face) + " " + std::to_string(label.height) + " " + label.text);
    CRepaintedLabel repainted(label, size * 9 / 2, size * 3 / 2, 4, 4);
    for (const SRect& clip : ClipsOnInk(repainted.Whole(), 1 + int(random() % 64), 16, random))
      ASSERT_EQ(repainted.Repaint(clip), "") << "clip " << clip.left << ", " << clip.top;
  }
}

// Glyphs whose pixels lie far from their pen position, beyond the widest
// advance and the cell (an enclosing mark of no advance reaching three ems
// back, as FreeMono's U+20DD reaches 1.3 of its widest advances; squares six
// ems wide that advance a twentieth of an em): a repaint through a clip far
// from their pen positions draws them as the whole drawing does. Glyphs are
// passed over only beyond their font's box.
TEST(TextRepaint, GlyphsReachingFarFromTheirPenShowInRepaintsFarFromIt) {
  const CTempDir temp;
  const std::vector<std::uint8_t> bytes = MakeTinyFont(
      "Orrin Far Reach", {{U'O', {{{100, 0}, {100, 700}, {500, 700}, {500, 0}}}},
                          {U'Q',
                           {{{-3000, -3000}, {-3000, 3000}, {3000, 3000}, {3000, -3000}},
                            {{-200, -200}, {200, -200}, {200, 200}, {-200, 200}}},
                           60},
                          {U'\u20DD', {{{-3100, -100}, {-3100, 800}, {-100, 800}, {-100, -100}}}, 0}});
  const std::string path = temp.File("reach.ttf");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_EQ(AddFontResourceEx(path.c_str(), kFrPrivate, nullptr), 1);
  std::mt19937 random(3017);
  for (const std::uint8_t quality : {kAntialiasedQuality, kNonAntialiasedQuality})
    for (const char* text : {"OO\xE2\x83\x9DO", "OQO", "Q\xE2\x83\x9D"}) {
      SCOPED_TRACE(std::string(text) + " quality " + std::to_string(quality));
      CRepaintedLabel label({"Orrin Far Reach", -150, quality, text}, 1500, 1000, 700, 400);
      for (const SRect& clip : ClipsOnInk(label.Whole(), 1 + int(random() % 40), 24, random))
        ASSERT_EQ(label.Repaint(clip), "") << "clip " << clip.left << ", " << clip.top;
    }
  RemoveFontResourceEx(path.c_str(), kFrPrivate, nullptr);
}

// Wrapped labels whose marks are placed below a descender (below the line's
// cell, over the next line's) or stacked above a capital (above its cell):
// repainted tile by tile and through random clips, each shows what the
// whole drawing shows (a line was passed over when its cell missed the
// clip, and its marks with it).
TEST(TextRepaint, WrappedLabelsWithMarksBeyondTheirLinesShowInRepaintsThroughAnyClip) {
  const struct {
    SBigLabel label;
    int wrap;
  } kCases[] = {
      {{"DejaVu Sans", -32, kAntialiasedQuality, "pq\xCC\xA3g mnop mnop"}, 90},
      {{"DejaVu Sans", -32, kAntialiasedQuality,
        "g\xCC\xA3 j\xCC\xB1 y\xCC\xA5 p\xCC\xA3 y\xCC\xA9 q\xCC\xB1 mnop"}, 60},
      {{"DejaVu Serif", -28, kAntialiasedQuality, "gjy\xCC\xA5\xCC\xA3\xCC\xA3 mnop \xC3\x85\xCC\x81\xCC\x8A\xCC\x81 mn"},
       70},
      {{"DejaVu Sans", -30, kNonAntialiasedQuality, "p\xCC\xA3\xCC\xA3\xCC\xA3 mn \xC3\x89\xCC\x82\xCC\x82 mn"}, 60},
  };
  std::mt19937 random(1203);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.label.face) + " " + std::to_string(c.label.height) + " " + c.label.text);
    CRepaintedLabel label(c.label, 240, 240, 20, 20, c.wrap);
    if (&c == &kCases[0])
      SaveToLook("repaint_marks_below_wrapped", label.Whole());
    for (const int tile : {12, 7})
      for (int top = 0; top < 240; top += tile)
        for (int left = 0; left < 240; left += tile)
          ASSERT_EQ(label.Repaint({left, top, left + tile, top + tile}), "") << "tile " << left << ", " << top;
    for (const SRect& clip : ClipsOnInk(label.Whole(), 1 + int(random() % 16), 64, random))
      ASSERT_EQ(label.Repaint(clip), "") << "clip " << clip.left << ", " << clip.top;
  }
}
