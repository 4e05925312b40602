// Edit boxes in every script: the caret where a character typed there goes
// (after digits that follow right-to-left letters too), clicks past a line's
// ends, the caret kept in view when the font comes after the text, and
// arrows, clicks, selection and Delete over whole clusters (a letter with its
// marks, Thai and Devanagari vowel signs); random boxes of mixed text whose
// every caret stop is a cluster's start and shows where a typed letter goes.

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/detail/TextLayout.h"
#include "platform/gui/detail/Graphemes.h"
#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class EditScriptsTest : public CControlTest {
protected:
  using TSelection = std::pair<std::uint32_t, std::uint32_t>;

  HWND CreateEdit(const std::string& text, RECT rect = RECT{10, 10, 300, 33}) {
    return CreateControl(WC_EDIT, text.c_str(), WS_TABSTOP | ES_AUTOHSCROLL, rect, 5, WS_EX_CLIENTEDGE);
  }
  TSelection Selection(HWND edit) {
    std::uint32_t start = 0, end = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  int LineHeight() {
    const HDC measure = CreateCompatibleDC(nullptr);
    SelectObject(measure, GetStockObject(kDefaultGuiFont));
    STextMetric metrics;
    GetTextMetrics(measure, &metrics);
    DeleteDC(measure);
    return metrics.height;
  }
  int Width(const std::string& text) {
    const HDC measure = CreateCompatibleDC(nullptr);
    SelectObject(measure, GetStockObject(kDefaultGuiFont));
    SSize size{0, 0};
    GetTextExtentPoint32(measure, text.c_str(), int(text.size()), &size);
    DeleteDC(measure);
    return size.cx;
  }
  // The client x of the columns drawn in the text colour a whole line high:
  // the caret.
  std::vector<int> Carets(HWND edit) { return CaretColumns(edit, LineHeight()); }
  int Left(HWND edit, std::size_t byte) { return GET_X_LPARAM(SendMessage(edit, EM_POSFROMCHAR, WPARAM(byte), 0)); }
  void Type(const std::string& text) {
    for (const unsigned char byte : text)
      InjectCharacter(byte);
    PumpUntilIdle();
  }
  void Click(HWND edit, int x) {
    Advance(1000);
    m_input.Click(edit, POINT{x, 10});
  }
};

// "abc", Hebrew, "123": the digits after the Hebrew are set inside it (level
// 2), so that the line shows "abc 123 [Hebrew]"; a letter typed at the end
// goes after the Hebrew, and so does the caret.
TEST_F(EditScriptsTest, TheCaretAfterDigitsThatFollowRightToLeftLettersIsWhereALetterTypedThereGoes) {
  const std::string text = "abc \u05E9\u05DC\u05D5\u05DD 123";
  const HWND edit = CreateEdit(text);
  SetFocus(edit);
  m_input.Key(VK_END);
  ASSERT_EQ(Selection(edit), TSelection(16, 16));
  const std::vector<int> carets = Carets(edit);
  ASSERT_EQ(carets.size(), 1u);
  Type("x");
  ASSERT_EQ(Selection(edit), TSelection(17, 17));
  EXPECT_EQ(Left(edit, 16), carets[0]);
  m_input.Key(VK_BACK);
  ASSERT_EQ(Selection(edit), TSelection(16, 16));
  // A click past the line's end gives its end, one before its start its start.
  const int end = carets[0];
  for (const int x : {end + 1, end + 10, end + 47, 280}) {
    SendMessage(edit, EM_SETSEL, 3, 3);
    Click(edit, x);
    EXPECT_EQ(Selection(edit), TSelection(16, 16)) << x;
  }
  Click(edit, 0);
  EXPECT_EQ(Selection(edit), TSelection(0, 0));
}

// The same in a right-to-left paragraph ("[Hebrew] abc 12", shown on the
// right): past its end is on the left.
TEST_F(EditScriptsTest, AClickPastARightToLeftLinesEndsGoesToThatEnd) {
  const std::string text = "\u05E9\u05DC\u05D5\u05DD abc 12";
  const HWND edit = CreateEdit(text);
  SetFocus(edit);
  m_input.Key(VK_END);
  const std::vector<int> carets = Carets(edit);
  ASSERT_EQ(carets.size(), 1u);
  Type("\u05D0");
  // The letter typed at the end shows on the far left, where the caret was.
  EXPECT_EQ(Left(edit, 15) + Width("\u05D0"), carets[0]);
  m_input.Key(VK_BACK);
  for (const int x : {1, carets[0] - 30, carets[0] - 1}) {
    SendMessage(edit, EM_SETSEL, 3, 3);
    Click(edit, x);
    EXPECT_EQ(Selection(edit), TSelection(15, 15)) << x;
  }
  Click(edit, 285);
  EXPECT_EQ(Selection(edit), TSelection(0, 0));
}

// A right-to-left text wider than its box, the font set after it: the caret
// (at the text's start, on the right) and the text's start show.
TEST_F(EditScriptsTest, AFontSetAfterALongRightToLeftTextKeepsTheCaretInView) {
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += "\u05E9\u05DC\u05D5\u05DD ";
  SLogFont description{};
  description.height = -16;
  std::strcpy(description.faceName, "DejaVu Sans");
  const HFONT font = CreateFontIndirect(&description);
  for (const HGDIOBJ set : {GetStockObject(kDefaultGuiFont), static_cast<HGDIOBJ>(font)}) {
    const HWND edit = CreateEdit(text, RECT{10, 10, 160, 33});
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(set), 0);
    SetFocus(edit);
    const std::vector<int> carets = Carets(edit);
    RECT client;
    GetClientRect(edit, &client);
    ASSERT_EQ(carets.size(), 1u);
    EXPECT_GT(carets[0], client.right - 8);
    const int first = Left(edit, 0);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, client.right);
    DestroyWindow(edit);
  }
  DeleteObject(font);
}

// "x" and a letter with a mark: the arrows, Shift, clicks, double clicks and
// Delete take the letter and its mark together; Backspace takes the mark.
TEST_F(EditScriptsTest, ArrowsClicksSelectionAndDeleteStepOverWholeClusters) {
  const struct {
    const char* name;
    std::string cluster;
    std::string base;
  } cases[] = {
      {"e with a combining acute", "e\u0301", "e"},
      {"Thai ko kai with sara ii", "\u0E01\u0E35", "\u0E01"},
      {"Devanagari ka with vowel sign i", "\u0915\u093F", "\u0915"},
      {"a with two marks", "a\u0308\u0301", "a\u0308"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = "x" + c.cluster;
    const std::uint32_t size = std::uint32_t(text.size());
    const HWND edit = CreateEdit(text);
    SetFocus(edit);
    m_input.Key(VK_END);
    m_input.Key(VK_LEFT);
    EXPECT_EQ(Selection(edit), TSelection(1, 1));
    // The caret shows between "x" and the cluster, and a letter typed goes
    // there.
    const std::vector<int> carets = Carets(edit);
    ASSERT_EQ(carets.size(), 1u);
    EXPECT_EQ(carets[0], Left(edit, 1));
    Type("z");
    EXPECT_EQ(Text(edit), "xz" + c.cluster);
    m_input.Key(VK_BACK);
    m_input.Key(VK_RIGHT);
    EXPECT_EQ(Selection(edit), TSelection(size, size));
    m_input.KeyDown(VK_SHIFT);
    m_input.Key(VK_LEFT);
    m_input.KeyUp(VK_SHIFT);
    EXPECT_EQ(Selection(edit), TSelection(1, size));
    // Clicks anywhere stop at the cluster's ends.
    for (int x = 0; x < 40; ++x) {
      Click(edit, x);
      const TSelection at = Selection(edit);
      EXPECT_TRUE(at == TSelection(0, 0) || at == TSelection(1, 1) || at == TSelection(size, size)) << x;
    }
    Advance(1000);
    m_input.DoubleClick(edit, POINT{Left(edit, 1) + 2, 10});
    EXPECT_EQ(Selection(edit), TSelection(0, size));
    SendMessage(edit, EM_SETSEL, 1, 1);
    m_input.Key(VK_DELETE);
    EXPECT_EQ(Text(edit), "x");
    SetWindowText(edit, text.c_str());
    // A selection set inside a cluster starts at the cluster.
    SendMessage(edit, EM_SETSEL, 2, 2);
    EXPECT_EQ(Selection(edit), TSelection(1, 1));
    m_input.Key(VK_END);
    m_input.Key(VK_BACK);
    EXPECT_EQ(Text(edit), "x" + c.base);
    DestroyWindow(edit);
  }
}

// Backspace takes an emoji sequence, a flag, a keycap or an emoji with its
// modifier whole, as desktop boxes do (it left a stray joiner or half a
// flag), and one character of other clusters (a mark, a vowel sign or a
// point alone, so that a wrong one is typed again).
TEST_F(EditScriptsTest, BackspaceTakesEmojiSequencesWholeAndOtherClustersACharacterAtATime) {
  const struct {
    const char* name;
    std::string text;
    std::string left;
  } cases[] = {
      {"a family", "x\U0001F468\u200D\U0001F469\u200D\U0001F467", "x"},
      {"a flag", "x\U0001F1E9\U0001F1EA", "x"},
      {"two flags", "x\U0001F1E9\U0001F1EA\U0001F1E9\U0001F1EA", "x\U0001F1E9\U0001F1EA"},
      {"England's tag flag", "x\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", "x"},
      {"the rainbow flag", "x\U0001F3F3\uFE0F\u200D\U0001F308", "x"},
      {"keycap 1", "x1\uFE0F\u20E3", "x"},
      {"keycap #", "x#\uFE0F\u20E3", "x"},
      {"a skin tone", "x\U0001F44D\U0001F3FD", "x"},
      {"a heart drawn as an emoji", "x\u2764\uFE0F", "x"},
      {"e with a combining acute", "xe\u0301", "xe"},
      {"Thai ko kai with sara ii", "x\u0E01\u0E35", "x\u0E01"},
      {"Devanagari ka with vowel sign i", "x\u0915\u093F", "x\u0915"},
      {"Hebrew he with qamats", "x\u05D4\u05B8", "x\u05D4"},
      {"a digit with an enclosing circle", "x1\u20DD", "x1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND edit = CreateEdit(c.text);
    SetFocus(edit);
    m_input.Key(VK_END);
    m_input.Key(VK_BACK);
    EXPECT_EQ(Text(edit), c.left);
    m_input.Key(VK_BACK);
    EXPECT_EQ(Text(edit), c.left == "x" ? "" : "x") << "then";
    DestroyWindow(edit);
  }
}

// A long line in a face HarfBuzz shapes with its Graphite tables is laid out
// whole (shaping reaches across blanks): the caret moved, a selection made
// and let go, the caret blinking and the box painted lay nothing out again,
// and a key lays the line out once (each laid the line out again: 10,000
// characters of Harmattan took 35 to 50 ms a key and 20 ms a caret move).
TEST_F(EditScriptsTest, ALineInAGraphiteFaceIsLaidOutOnceAKeyAndNotForCaretsAndPaints) {
  SLogFont description{};
  description.height = -16;
  std::strcpy(description.faceName, "Harmattan");
  const HFONT font = CreateFontIndirect(&description);
  std::string text;
  while (text.size() < 6000)
    text += "\u0645\u0631\u062D\u0628\u0627 \u0643\u062A\u0627\u0628 ";
  const HWND edit = CreateEdit(text);
  SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  SetFocus(edit);
  m_input.Key(VK_END);
  const std::size_t before = Detail::CountLinesLaidOut();
  for (const int key : {VK_LEFT, VK_LEFT, VK_RIGHT, VK_HOME, VK_END})
    m_input.Key(key);
  m_input.KeyDown(VK_SHIFT);
  m_input.Key(VK_LEFT);
  m_input.KeyUp(VK_SHIFT);
  m_input.Key(VK_RIGHT);
  Advance(2000);
  InvalidateRect(edit, nullptr, true);
  PumpUntilIdle();
  EXPECT_EQ(Detail::CountLinesLaidOut(), before);
  Type("\u0628");
  EXPECT_EQ(Detail::CountLinesLaidOut(), before + 1);
  m_input.Key(VK_BACK);
  EXPECT_EQ(Detail::CountLinesLaidOut(), before + 2);
  EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), LRESULT(text.size()));
  DestroyWindow(edit);
  DeleteObject(font);
}

// A password character set after the text: one shown for each character of
// the text (a letter and its mark are two), the caret stepping over clusters.
TEST_F(EditScriptsTest, APasswordCharacterSetLaterShowsOneForEachCharacterAndTheCaretStepsOverClusters) {
  const HWND edit = CreateEdit("xe\u0301y");
  SendMessage(edit, EM_SETPASSWORDCHAR, '#', 0);
  EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), '#');
  SetFocus(edit);
  m_input.Key(VK_END);
  EXPECT_EQ(Selection(edit), TSelection(5, 5));
  m_input.Key(VK_LEFT);
  EXPECT_EQ(Selection(edit), TSelection(4, 4));
  m_input.Key(VK_LEFT);
  EXPECT_EQ(Selection(edit), TSelection(1, 1));
  EXPECT_EQ(Left(edit, 4) - Left(edit, 1), 2 * Width("#"));
  const std::vector<int> carets = Carets(edit);
  ASSERT_EQ(carets.size(), 1u);
  EXPECT_EQ(carets[0], Left(edit, 1));
  SendMessage(edit, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(Left(edit, 4) - Left(edit, 1), Width("e\u0301"));
}

// Random boxes of mixed text: stepping with the arrows stops at every
// cluster's start and nowhere else, and at each stop a letter typed in the
// paragraph's direction shows where the caret was drawn (wherever it moves
// none of the characters already there: a letter typed inside a run of the
// other direction splits it, and no place in the line shows it before).
TEST_F(EditScriptsTest, RandomBoxesStopAtClustersAndShowTheCaretWhereALetterTypedGoes) {
  const char* const words[] = {"lorem", "abc", "xe\u0301", "\u05E9\u05DC\u05D5\u05DD", "\u05D0\u05D1",
                               "123", "4.5", "\u0645\u0631\u062D\u0628\u0627", "(12)", "!", "-",
                               "\u0E01\u0E35", "\u0915\u093F", "a\u0308"};
  std::mt19937 random(1123);
  int checked = 0, stops = 0;
  for (int box = 0; box < 24; ++box) {
    const bool rightToLeft = box % 2 == 1;
    std::string text = rightToLeft ? "\u05D2\u05E8" : "Hi";
    for (int i = 0, n = 2 + int(random() % 5); i < n; ++i) {
      text += random() % 5 == 0 ? "" : " ";
      text += words[random() % std::size(words)];
    }
    SCOPED_TRACE(text);
    const std::string letter = rightToLeft ? "\u05D1" : "x";
    const int letterWidth = Width(letter);
    const HWND edit = CreateEdit(text);
    SetFocus(edit);
    m_input.Key(VK_HOME);
    std::vector<std::size_t> expected, found{0};
    for (std::size_t i = 0; i <= text.size(); ++i)
      if (Detail::IsGraphemeBoundary(text, i))
        expected.push_back(i);
    for (std::size_t i = 0; i < 2 * text.size(); ++i) {
      m_input.Key(rightToLeft ? VK_LEFT : VK_RIGHT);
      const std::size_t at = Selection(edit).first;
      if (at == found.back())
        break;
      found.push_back(at);
    }
    EXPECT_EQ(found, expected);
    for (const std::size_t stop : expected) {
      ++stops;
      SendMessage(edit, EM_SETSEL, WPARAM(stop), LPARAM(stop));
      const std::vector<int> carets = Carets(edit);
      ASSERT_EQ(carets.size(), 1u) << stop;
      std::vector<int> before;
      for (std::size_t i = 0; i + 1 < expected.size(); ++i)
        before.push_back(Left(edit, expected[i]));
      Type(letter);
      // Whether every character kept its place, those after the letter (in
      // the paragraph's direction) moved by its width.
      bool kept = true;
      for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
        const bool after = expected[i] >= stop;
        const int now = Left(edit, after ? expected[i] + letter.size() : expected[i]);
        const int moved = after ? (rightToLeft ? -letterWidth : letterWidth) : 0;
        kept = kept && now == before[i] + moved;
      }
      if (kept) {
        ++checked;
        const int leading = Left(edit, stop) + (rightToLeft ? letterWidth : 0);
        EXPECT_EQ(leading, carets[0]) << "stop " << stop;
      }
      m_input.Key(VK_BACK);
      ASSERT_EQ(Text(edit), text);
    }
    DestroyWindow(edit);
  }
  // Most stops are checked.
  EXPECT_GT(checked, stops * 2 / 3) << checked << " of " << stops;
}

} // namespace
} // namespace Orrin::Platform::Testing
