// The line an edit box keeps between keys, in pieces laid out alone: on
// random lines of mixed scripts, and after random edits, every caret, click
// and selection is what the whole line laid out at once gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/gui/detail/EditCaret.h"
#include "platform/gui/detail/EditLine.h"
#include "platform/gui/detail/Graphemes.h"

namespace {

using namespace Orrin::Platform;
using namespace Orrin::Platform::Detail;

// Words of Latin (with a decomposed accent), Hebrew, Arabic, digits, kana,
// Thai and Devanagari clusters, brackets and punctuation, the sentences
// people type.
const char* const kWords[] = {
    "lorem",      "ipsum",   "xe\u0301",      "\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD",
    "123",        "4.5%",    "\u0645\u0631\u062D\u0628\u0627",           "\u0643\u062A\u0627\u0628",
    "(abc)",      "[\u05D0]", "\u3072\u3089\u304C\u306A", "\u0E01\u0E35\u0E01", "\u0915\u093F\u0924",
    "-",          ",",       "Stra\u00DFe",   "\u0416\u0443\u043A",       "\u05D0\u05D1 12"};

std::string RandomLine(std::mt19937& random, int words) {
  std::string line;
  for (int i = 0; i < words; ++i) {
    if (!line.empty())
      line += random() % 8 == 0 ? "" : " ";
    line += kWords[random() % std::size(kWords)];
  }
  return line;
}

class CEditLineTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_dc = CreateCompatibleDC(nullptr);
    SelectObject(m_dc, GetStockObject(kDefaultGuiFont));
  }
  void TearDown() override { DeleteDC(m_dc); }

  SEditText Text(const std::string& text) const {
    SEditText shown;
    shown.measure = m_dc;
    shown.shown = text;
    shown.text = text;
    return shown;
  }

  // The whole line laid out at once, a place for each cluster.
  STextPlacement Whole(const std::string& text) const {
    STextPlacement whole;
    GetTextPlacement(m_dc, text.c_str(), int(text.size()), &whole);
    std::vector<SCharacterPlace> stops;
    for (const SCharacterPlace& place : whole.characters) {
      if (stops.empty() || IsGraphemeBoundary(text, std::size_t(place.byte))) {
        stops.push_back(place);
      } else {
        stops.back().left = std::min(stops.back().left, place.left);
        stops.back().right = std::max(stops.back().right, place.right);
      }
    }
    whole.characters = stops;
    return whole;
  }

  // Every stop's caret, clicks across the line and selections against the
  // whole line's.
  void ExpectAsWhole(CEditLine& line, const std::string& text) {
    const SEditText shown = Text(text);
    line.Build(shown);
    const STextPlacement whole = Whole(text);
    ASSERT_EQ(line.Width(), whole.width);
    ASSERT_EQ(line.RightToLeft(), whole.rightToLeft);
    EXPECT_EQ(line.ByCharacters(), whole.byCharacters);
    std::vector<std::size_t> stops;
    for (const SCharacterPlace& place : whole.characters)
      stops.push_back(std::size_t(place.byte));
    stops.push_back(text.size());
    for (const std::size_t stop : stops)
      ASSERT_EQ(line.CaretX(shown, stop), GetCaretX(whole, stop)) << "stop " << stop;
    // Clicks every few pixels, some 300 across a long line.
    const int step = std::max(3, whole.width / 300);
    for (int x = -3; x <= whole.width + 3; x += step)
      ASSERT_EQ(line.PositionAt(shown, x), GetPositionAt(whole, text.size(), x)) << "x " << x;
    for (std::size_t i = 0; i + 1 < stops.size(); i += 3) {
      const std::size_t to = stops[std::min(stops.size() - 1, i + 5)];
      ASSERT_EQ(line.SelectionPieces(shown, stops[i], to, 0, whole.width), GetSelectionPieces(whole, stops[i], to))
          << stops[i] << ".." << to;
    }
  }

  // Replaces the bytes from start to end with inserted in the text and the
  // line, and compares the line with the whole; false after a fatal failure.
  bool EditAndCompare(CEditLine& line, std::string& text, std::size_t start, std::size_t end,
                      const std::string& inserted) {
    const std::string removed = text.substr(start, end - start);
    text.replace(start, end - start, inserted);
    line.Replace(Text(text), start, removed, inserted.size());
    SCOPED_TRACE(::testing::PrintToString(text));
    ExpectAsWhole(line, text);
    return !HasFatalFailure();
  }

  HDC m_dc = nullptr;
};

TEST_F(CEditLineTest, RandomLinesInPiecesShowAsTheWholeLine) {
  std::mt19937 random(112);
  std::size_t cut = 0;
  for (int i = 0; i < 60; ++i) {
    const std::string text = RandomLine(random, 10 + int(random() % 80));
    SCOPED_TRACE(text);
    CEditLine line;
    ExpectAsWhole(line, text);
    cut += line.Pieces() > 1 ? 1 : 0;
  }
  // Most of them are in pieces.
  EXPECT_GT(cut, 30u);
}

// A face with Graphite tables (Harmattan): graphite2 shapes across blanks
// (ligatures, spacing), so no piece laid out alone shows as in the whole
// line; the line is one piece, before and after random edits.
TEST_F(CEditLineTest, LinesInAGraphiteFaceShowAsTheWholeLine) {
  SLogFont description;
  description.height = -20;
  std::strcpy(description.faceName, "Harmattan");
  const HFONT font = CreateFontIndirect(&description);
  const HGDIOBJ previous = SelectObject(m_dc, font);
  const char* const words[] = {"office", "flow", "affluent", "Te", "waffle", "\u0633\u0644\u0627\u0645",
                               "\u0643\u062A\u0627\u0628", "12", "(abc)"};
  std::mt19937 random(1201);
  for (int i = 0; i < 20 && !HasFatalFailure(); ++i) {
    std::string text;
    for (int k = 0, count = 20 + int(random() % 60); k < count; ++k)
      text += (k ? " " : "") + std::string(words[random() % std::size(words)]);
    SCOPED_TRACE(text);
    CEditLine line;
    ExpectAsWhole(line, text);
    EXPECT_EQ(line.Pieces(), 1u);
    for (int edit = 0; edit < 4 && !HasFatalFailure(); ++edit) {
      const std::size_t at = text.rfind(' ', random() % text.size());
      if (at == std::string::npos || !EditAndCompare(line, text, at, at, " office"))
        break;
    }
  }
  SelectObject(m_dc, previous);
  DeleteObject(font);
}

TEST_F(CEditLineTest, RandomEditsKeepTheLineAsTheWholeLine) {
  std::mt19937 random(10);
  for (int i = 0; i < 10; ++i) {
    std::string text = RandomLine(random, 60);
    CEditLine line;
    line.Build(Text(text));
    for (int edit = 0; edit < 20; ++edit) {
      // A word typed or a stretch removed somewhere, on cluster boundaries.
      const std::size_t start = GraphemeStart(text, random() % (text.size() + 1));
      std::size_t end = start;
      for (int n = int(random() % 4); n > 0; --n)
        end = NextGraphemeBoundary(text, end);
      const std::string inserted = random() % 3 == 0 ? std::string() : kWords[random() % std::size(kWords)] +
                                                                         std::string(random() % 2 ? " " : "");
      if (!EditAndCompare(line, text, start, end, inserted))
        return;
    }
  }
}

// The pixels of a line drawn whole, or of its pieces each drawn alone at its
// place (transparently, black on white).
std::vector<std::uint32_t> DrawLine(HFONT font, const std::string& text,
                                    const std::vector<std::pair<std::size_t, int>>& pieces, int width, int height) {
  SBitmapInfo info;
  info.header.width = width;
  info.header.height = height;
  info.header.bitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, kDibRgbColors, &bits, nullptr, 0);
  if (!bitmap || !bits)
    return {};
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, bitmap);
  SelectObject(dc, font);
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(kWhiteBrush)));
  SetBkMode(dc, kTransparent);
  SetTextColor(dc, RGB(0, 0, 0));
  if (pieces.empty())
    TextOut(dc, 0, 0, text.data(), int(text.size()));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t end = i + 1 < pieces.size() ? pieces[i + 1].first : text.size();
    TextOut(dc, pieces[i].second, 0, text.data() + pieces[i].first, int(end - pieces[i].first));
  }
  std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                    static_cast<const std::uint32_t*>(bits) + std::size_t(width) * height);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return pixels;
}

// Each piece drawn alone at its place shows the pixels of the whole line
// drawn at once.
TEST_F(CEditLineTest, PiecesDrawnAloneShowAsTheWholeLine) {
  std::mt19937 random(1014);
  const HFONT font = static_cast<HFONT>(GetStockObject(kDefaultGuiFont));
  std::size_t cuts = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string text = RandomLine(random, 20 + int(random() % 60));
    SCOPED_TRACE(text);
    CEditLine line;
    line.Build(Text(text));
    const int width = line.Width() + 40, height = line.LineHeight();
    const std::vector<std::pair<std::size_t, int>> pieces = line.PieceStarts();
    cuts += pieces.size() - 1;
    // Drawn from 20 pixels in, so that glyphs reaching out of the line show.
    std::vector<std::pair<std::size_t, int>> shifted;
    for (const auto& [begin, left] : pieces)
      shifted.emplace_back(begin, left + 20);
    std::vector<std::pair<std::size_t, int>> whole{{0, 20}};
    const std::vector<std::uint32_t> drawn = DrawLine(font, text, shifted, width, height);
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn == DrawLine(font, text, whole, width, height));
  }
  EXPECT_GT(cuts, 40u);
}

// Storms of what the layout finds hardest typed into a line: directional
// controls, brackets, marks, joiners, regional indicators, bytes that start
// no character, blanks and tabs; the line stays what the whole line gives.
TEST_F(CEditLineTest, StormsOfControlsBracketsAndMarksKeepTheLineAsTheWholeLine) {
  const char* const storm[] = {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067",
                               "\u2068", "\u2069", "\u200E", "\u200F", "(", ")", "[", "]", "{", "}",
                               "\u0301", "\u0308", "\u093F", "\u200D", "\u200C", "\U0001F1EB",
                               "\U0001F469", "\x80", "\xE2\x82", "\xF0", " ", "\t", "a", "\u05D0", "1",
                               "\u0645", "\u0E35", "\uFEFF"};
  std::mt19937 random(91);
  for (int i = 0; i < 6; ++i) {
    std::string text = RandomLine(random, 30);
    CEditLine line;
    line.Build(Text(text));
    for (int edit = 0; edit < 30; ++edit) {
      const std::size_t start = GraphemeStart(text, random() % (text.size() + 1));
      const std::size_t end = random() % 4 == 0 ? NextGraphemeBoundary(text, start) : start;
      std::string inserted;
      for (int n = 1 + int(random() % 6); n > 0; --n)
        inserted += storm[random() % std::size(storm)];
      if (!EditAndCompare(line, text, start, end, inserted))
        return;
    }
  }
}

// What makes a line one piece: directional controls, brackets nested past
// the pairing depth; a line whose direction a key changes is laid out anew.
TEST_F(CEditLineTest, LinesThatCannotBeCutAreOnePiece) {
  std::string words;
  for (int i = 0; i < 40; ++i)
    words += "lorem ipsum ";
  const struct {
    const char* name;
    std::string text;
    bool pieces;
  } cases[] = {
      {"words", words, true},
      {"an embedding", words + "\u202B" + words, false},
      {"an isolate", "\u2067" + words, false},
      {"a bracket open across the line", "(" + words + ")", false},
      {"brackets nested deeper than the pairing goes", std::string(60, '(') + words, false},
      {"closed brackets", "(a) [b] " + words, true},
      {"a long word", std::string(3000, 'a'), true},
      {"a long Arabic word", [] {
         std::string arabic;
         for (int i = 0; i < 600; ++i)
           arabic += "\u0645";
         return arabic;
       }(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CEditLine line;
    ExpectAsWhole(line, c.text);
    EXPECT_EQ(line.Pieces() > 1, c.pieces) << line.Pieces();
  }
  // A right-to-left letter typed first turns the paragraph.
  std::string text = words;
  CEditLine line;
  line.Build(Text(text));
  text.insert(0, "\u05D0");
  line.Replace(Text(text), 0, "", 2);
  ExpectAsWhole(line, text);
  EXPECT_TRUE(line.RightToLeft());
}

} // namespace
