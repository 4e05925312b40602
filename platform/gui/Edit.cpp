// Single-line edit boxes: typing, selection, caret, text limit, read-only and
// password boxes, the clipboard.

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/EditLine.h"
#include "platform/gui/detail/Graphemes.h"

namespace Orrin::Platform::Detail {

namespace {

constexpr int kEditMargin = 2;

bool IsWordByte(char byte) { return static_cast<unsigned char>(byte) > ' '; }

class CEdit final : public CControl {
public:
  CEdit(HWND window, const CREATESTRUCT& create) : CControl(window) {
    if (create.lpszName && reinterpret_cast<std::uintptr_t>(create.lpszName) >= 0x10000)
      m_text = create.lpszName;
    if (create.style & ES_PASSWORD)
      m_passwordChar = '*';
    Shown();
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_SETTEXT: return SetText(reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT: return CopyTextTo(m_text, reinterpret_cast<char*>(lParam), static_cast<long long>(wParam));
    case WM_GETTEXTLENGTH: return LRESULT(m_text.size());
    case WM_SETFONT: {
      m_line.Invalidate();
      const LRESULT result = CControl::Handle(message, wParam, lParam);
      // The view shows the caret as it would have: where it is in the line
      // laid out in the new font.
      if (!IsDestroyed())
        ScrollToCaret();
      return result;
    }
    case WM_STYLECHANGED:
      m_line.Invalidate();
      [[fallthrough]];
    case WM_SIZE:
      ScrollToCaret();
      Redraw();
      return Default(message, wParam, lParam);
    case WM_SETFOCUS:
      Redraw();
      SendCommand(EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Redraw();
      SendCommand(EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: return OnKeyDown(int(wParam));
    case WM_CHAR: return OnChar(static_cast<unsigned char>(wParam & 0xFF));
    case WM_LBUTTONDOWN: return OnPress(GET_X_LPARAM(lParam), (wParam & MK_SHIFT) != 0);
    case WM_LBUTTONDBLCLK: return OnDoubleClick(GET_X_LPARAM(lParam));
    case WM_MOUSEMOVE:
      if (m_selecting)
        MoveCaret(HitIndex(GET_X_LPARAM(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (m_selecting) {
        m_selecting = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: m_selecting = false; return 0;
    case EM_GETSEL: {
      const std::size_t start = std::min(m_anchor, m_caret);
      const std::size_t end = std::max(m_anchor, m_caret);
      if (auto* out = reinterpret_cast<std::uint32_t*>(wParam))
        *out = std::uint32_t(std::min<std::size_t>(start, UINT32_MAX));
      if (auto* out = reinterpret_cast<std::uint32_t*>(lParam))
        *out = std::uint32_t(std::min<std::size_t>(end, UINT32_MAX));
      if (end > 0xFFFF)
        return -1;
      return LRESULT(start | (end << 16));
    }
    case EM_SETSEL: return SetSelection(std::int64_t(std::intptr_t(wParam)), std::int64_t(lParam));
    case EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lParam);
      Replace(text ? std::string(text) : std::string(), true);
      return 0;
    }
    case EM_LIMITTEXT: {
      const std::int64_t limit = std::int64_t(wParam);
      m_limit = (limit <= 0 || limit > kEditMaximumLimit) ? std::size_t(kEditMaximumLimit) : std::size_t(limit);
      return 0;
    }
    case EM_GETLIMITTEXT: return LRESULT(m_limit);
    case EM_SETREADONLY: {
      const std::uint32_t style = Style();
      SetWindowLong(Window(), GWL_STYLE, LONG_PTR(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      Redraw();
      return 1;
    }
    case EM_SETPASSWORDCHAR: {
      m_passwordChar = char(wParam & 0x7F);
      // The characters shown before the style's change (WM_STYLECHANGED)
      // measures them.
      Shown();
      m_line.Invalidate();
      const std::uint32_t style = Style();
      SetWindowLong(Window(), GWL_STYLE, LONG_PTR(m_passwordChar ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      Redraw();
      return 0;
    }
    case EM_GETPASSWORDCHAR: return LRESULT(static_cast<unsigned char>(m_passwordChar));
    case EM_POSFROMCHAR: {
      if (wParam >= m_text.size())
        return -1;
      const SMeasure measure(*this);
      return MAKELPARAM(TextOrigin(measure) + m_line.StopLeft(measure, ToShown(std::size_t(wParam))) - m_scroll,
                        LineTop());
    }
    case EM_GETMODIFY: return m_modified ? 1 : 0;
    case EM_SETMODIFY: m_modified = wParam != 0; return 0;
    case WM_COPY: Copy(); return 0;
    case WM_CUT:
      if (Copy())
        Replace(std::string(), false);
      return 0;
    case WM_PASTE: Paste(); return 0;
    case WM_CLEAR: Replace(std::string(), false); return 0;
    default: return CControl::Handle(message, wParam, lParam);
    }
  }

protected:
  LRESULT DialogCode(const MSG*) override { return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; }

  void Paint(HDC dc) override {
    const SMeasure measure(*this);
    m_line.Build(measure);
    const RECT client = Client();
    const bool readOnly = (Style() & ES_READONLY) != 0;
    const bool enabled = IsEnabled();
    // The parent may choose the colours: WM_CTLCOLOREDIT for an editable box,
    // WM_CTLCOLORSTATIC for a read-only or disabled one.
    const int background = (readOnly || !enabled) ? kColorBtnFace : kColorWindow;
    SetTextColor(dc, GetSysColor(kColorWindowText));
    SetBkColor(dc, GetSysColor(background));
    HBRUSH brush = nullptr;
    if (const HWND target = NotifyTarget())
      brush = reinterpret_cast<HBRUSH>(SendMessage(target, (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                   reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Window())));
    if (IsDestroyed())
      return;
    if (brush && GetObjectType(brush) == kObjBrush)
      FillRect(dc, &client, brush);
    else
      FillSysColor(dc, client, background);
    const COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(kColorGrayText);
    const COLORREF backColor = GetBkColor(dc);

    const RECT area = TextArea();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, client.top, area.right + 1, client.bottom);
    const int origin = TextOrigin(measure);
    const int top = LineTop();
    SetBkMode(dc, kOpaque);
    SetTextColor(dc, textColor);
    SetBkColor(dc, backColor);
    const bool showSelection = (HasFocus() || (Style() & ES_NOHIDESEL)) && m_anchor != m_caret;
    // The line's x at the text area's edges.
    const int shownLeft = m_scroll - (origin - area.left), shownRight = m_scroll + (area.right - origin);
    const std::string_view shown = measure.shown;
    if (m_line.ByCharacters()) {
      // Only the characters that can show are drawn.
      const std::size_t first = m_line.StopAtX(measure, shownLeft - 1);
      const std::size_t last = m_line.NextStop(measure, m_line.StopAtX(measure, shownRight + 1));
      DrawRun(dc, measure, first, last, origin, top);
      if (showSelection) {
        const std::size_t selFirst = std::max(first, ToShown(std::min(m_anchor, m_caret)));
        const std::size_t selLast = std::min(last, ToShown(std::max(m_anchor, m_caret)));
        if (selLast > selFirst) {
          SetTextColor(dc, GetSysColor(kColorHighlightText));
          SetBkColor(dc, GetSysColor(kColorHighlight));
          DrawRun(dc, measure, selFirst, selLast, origin, top);
        }
      }
    } else {
      // A line in another order or shaped is drawn whole, as far as it can
      // show (whole pieces of it, which show as in the whole line); the
      // selection is that drawn again in its colours within the selection's
      // pieces.
      std::size_t begin = 0, end = 0;
      int left = 0;
      m_line.Stretch(shownLeft, shownRight, begin, end, left);
      end = std::min(end, shown.size());
      const int x = origin - m_scroll + left;
      const int length = int(std::min<std::size_t>(end - begin, INT_MAX));
      TextOut(dc, x, top, shown.data() + begin, length);
      if (showSelection) {
        SetTextColor(dc, GetSysColor(kColorHighlightText));
        SetBkColor(dc, GetSysColor(kColorHighlight));
        for (const auto& [from, to] : m_line.SelectionPieces(measure, ToShown(m_anchor), ToShown(m_caret), shownLeft,
                                                              shownRight)) {
          const int inner = SaveDC(dc);
          IntersectClipRect(dc, origin - m_scroll + from, client.top, origin - m_scroll + to, client.bottom);
          TextOut(dc, x, top, shown.data() + begin, length);
          RestoreDC(dc, inner);
        }
      }
    }
    if (HasFocus() && enabled) {
      const int x = origin + m_line.CaretX(measure, ToShown(m_caret)) - m_scroll;
      FillColor(dc, RECT{x, top, x + 1, top + m_line.LineHeight()}, textColor);
    }
    RestoreDC(dc, saved);
  }

private:
  // --- Layout: the line kept between keys (see EditLine.h) -------------------

  // The line shown, measured in the box's font (for the calls that lay it
  // out).
  struct SMeasure : SEditText {
    explicit SMeasure(CEdit& edit) : dc(edit.Font()) {
      measure = dc.Get();
      shown = edit.m_passwordChar ? std::string_view(edit.m_shown) : std::string_view(edit.m_text);
      text = edit.m_text;
      starts = edit.m_passwordChar ? &edit.m_starts : nullptr;
    }
    CFontDC dc;
  };

  // A password box shows its character for each character of the text.
  void Shown() {
    m_shown.clear();
    m_starts.clear();
    if (!m_passwordChar)
      return;
    for (std::size_t index = 0; index < m_text.size(); index = NextCharacter(m_text, index))
      m_starts.push_back(index);
    m_shown.assign(m_starts.size(), m_passwordChar);
    m_starts.push_back(m_text.size());
  }
  // A position of the text in the shown text, and back.
  std::size_t ToShown(std::size_t position) const {
    if (!m_passwordChar)
      return position;
    return std::size_t(std::lower_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin());
  }
  std::size_t ToText(std::size_t shown) const {
    return m_passwordChar ? m_starts[std::min(shown, m_starts.size() - 1)] : shown;
  }

  RECT TextArea() const {
    const RECT client = Client();
    return RECT{client.left + kEditMargin, client.top,
                std::max(client.left + kEditMargin, client.right - kEditMargin), client.bottom};
  }
  int LineTop() const {
    const RECT client = Client();
    return client.top + std::max(0, ((client.bottom - client.top) - m_line.LineHeight()) / 2);
  }
  // Where the line's left end is, before scrolling. A text that fits is
  // aligned from the side its paragraph starts on (ES_LEFT puts a
  // right-to-left paragraph on the right).
  int TextOrigin(const SEditText& measure) {
    m_line.Build(measure);
    const RECT area = TextArea();
    const int width = area.right - area.left;
    const int text = m_line.Width();
    const std::uint32_t align = Style() & (ES_CENTER | ES_RIGHT);
    if (text < width && align == ES_CENTER)
      return area.left + (width - text) / 2;
    if (text < width && (align == ES_RIGHT) != m_line.RightToLeft())
      return area.right - text;
    return area.left;
  }
  // The position (a cluster's start) whose caret is nearest to a client x
  // position.
  std::size_t HitIndex(int clientX) {
    const SMeasure measure(*this);
    return ToText(m_line.PositionAt(measure, clientX - TextOrigin(measure) + m_scroll));
  }

  // Draws the shown bytes from one stop to another where they show.
  void DrawRun(HDC dc, const SMeasure& measure, std::size_t first, std::size_t last, int origin, int top) {
    if (last <= first)
      return;
    const int x = origin + m_line.StopLeft(measure, first) - m_scroll;
    TextOut(dc, x, top, measure.shown.data() + first, int(std::min<std::size_t>(last - first, INT_MAX)));
  }

  // Keeps the caret inside the text area.
  void ScrollToCaret() {
    const SMeasure measure(*this);
    m_line.Build(measure);
    const RECT area = TextArea();
    const int width = std::max(1, int(area.right - area.left));
    const int caret = m_line.CaretX(measure, ToShown(m_caret));
    const int text = m_line.Width();
    if (text < width || !(Style() & ES_AUTOHSCROLL)) {
      m_scroll = 0;
      return;
    }
    if (caret - m_scroll < 0)
      m_scroll = caret;
    else if (caret - m_scroll > width - 1)
      m_scroll = caret - width + 1;
    m_scroll = std::clamp(m_scroll, 0, std::max(0, text - width + 1));
  }

  // --- Changes --------------------------------------------------------------

  LRESULT SetText(const char* text) {
    m_text = text && reinterpret_cast<std::uintptr_t>(text) >= 0x10000 ? text : "";
    Shown();
    m_line.Invalidate();
    m_anchor = m_caret = 0;
    m_scroll = 0;
    m_modified = false;
    m_pending.clear();
    Changed();
    return 1;
  }

  // The edit box tells its parent of every change: EN_UPDATE before the new
  // text shows, EN_CHANGE after it showed.
  void Changed() {
    Default(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_text.c_str()));
    ScrollToCaret();
    if (!SendCommand(EN_UPDATE))
      return;
    Redraw();
    UpdateWindow(Window());
    if (IsDestroyed())
      return;
    SendCommand(EN_CHANGE);
  }

  // Replaces the selection with text (one line of it). Typing, pasting and
  // cutting respect read-only; EM_REPLACESEL (programmatic) does not. The text
  // limit and, without ES_AUTOHSCROLL, the box's width cut the insertion
  // short (EN_MAXTEXT).
  void Replace(std::string insertion, bool programmatic) {
    if (!programmatic && (Style() & ES_READONLY))
      return;
    const std::size_t lineEnd = insertion.find_first_of("\r\n");
    if (lineEnd != std::string::npos)
      insertion.resize(lineEnd);
    const std::size_t start = std::min(m_anchor, m_caret);
    const std::size_t end = std::max(m_anchor, m_caret);
    const std::size_t kept = m_text.size() - (end - start);
    bool cut = false;
    if (kept + insertion.size() > m_limit) {
      const std::size_t room = m_limit > kept ? m_limit - kept : 0;
      insertion.resize(CharacterStart(insertion, room));
      cut = true;
    }
    if (!(Style() & ES_AUTOHSCROLL))
      cut = FitWidth(start, end, insertion) || cut;
    if (insertion.empty() && start == end) {
      if (cut)
        SendCommand(EN_MAXTEXT);
      return;
    }
    const std::string removed = m_text.substr(start, end - start);
    m_text.replace(start, end - start, insertion);
    if (m_passwordChar) {
      Shown();
      m_line.Invalidate();
    } else {
      // The line is laid out again only about the change.
      m_line.Replace(SMeasure(*this), start, removed, insertion.size());
    }
    // The caret after what was inserted, at the end of a cluster that it
    // joined (a joiner typed between two emoji joins them, a regional
    // indicator pairs with the one after it).
    m_anchor = m_caret = ClusterEnd(start + insertion.size());
    m_modified = true;
    if (cut && !SendCommand(EN_MAXTEXT))
      return;
    Changed();
  }

  // Shortens the insertion until the text fits the box; true when it did.
  bool FitWidth(std::size_t start, std::size_t end, std::string& insertion) {
    CFontDC measure(Font());
    const RECT area = TextArea();
    const int width = area.right - area.left;
    auto fits = [&](const std::string& candidate) {
      std::string text = m_text;
      text.replace(start, end - start, candidate);
      SSize size{0, 0};
      if (m_passwordChar) {
        std::size_t characters = 0;
        for (std::size_t i = 0; i < text.size(); i = NextCharacter(text, i))
          ++characters;
        const std::string stars(characters, m_passwordChar);
        GetTextExtentPoint32(measure.Get(), stars.c_str(), int(stars.size()), &size);
      } else {
        GetTextExtentPoint32(measure.Get(), text.c_str(), int(text.size()), &size);
      }
      return size.cx <= width;
    };
    if (fits(insertion))
      return false;
    while (!insertion.empty() && !fits(insertion))
      insertion.resize(PreviousCharacter(insertion, insertion.size()));
    return true;
  }

  LRESULT SetSelection(std::int64_t start, std::int64_t end) {
    const std::int64_t size = std::int64_t(m_text.size());
    if (int(start) == -1) {
      m_anchor = m_caret;
    } else {
      start = std::clamp<std::int64_t>(start, 0, size);
      end = (end < 0 || end > size) ? size : end;
      m_anchor = GraphemeStart(m_text, std::size_t(start));
      m_caret = GraphemeStart(m_text, std::size_t(end));
    }
    ScrollToCaret();
    Redraw();
    return 1;
  }

  void MoveCaret(std::size_t index, bool extend) {
    m_caret = std::min(index, m_text.size());
    if (!extend)
      m_anchor = m_caret;
    ScrollToCaret();
    Redraw();
  }

  bool Copy() {
    if (m_passwordChar || m_anchor == m_caret)
      return false;
    const std::size_t start = std::min(m_anchor, m_caret);
    SetClipboardText(m_text.substr(start, std::max(m_anchor, m_caret) - start).c_str());
    return true;
  }

  void Paste() {
    // One look at the clipboard: asking another program twice could give
    // two texts.
    Replace(Detail::ClipboardText(), false);
  }

  // Words end at blanks and control bytes; a word's ends are taken to the
  // clusters' (a mark after a blank belongs to the blank's cluster).
  std::size_t WordStart(std::size_t index) const {
    while (index > 0 && !IsWordByte(m_text[index - 1]))
      --index;
    while (index > 0 && IsWordByte(m_text[index - 1]))
      --index;
    return GraphemeStart(m_text, index);
  }
  std::size_t WordEnd(std::size_t index) const {
    while (index < m_text.size() && IsWordByte(m_text[index]))
      ++index;
    while (index < m_text.size() && !IsWordByte(m_text[index]))
      ++index;
    return ClusterEnd(index);
  }
  // The cluster boundary at or after a byte index.
  std::size_t ClusterEnd(std::size_t index) const {
    return IsGraphemeBoundary(m_text, index) ? std::min(index, m_text.size()) : NextGraphemeBoundary(m_text, index);
  }

  // --- Input ----------------------------------------------------------------

  LRESULT OnKeyDown(int key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool words = control && !m_passwordChar;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
      // The arrows step through the text's order, a cluster (a letter with
      // its marks) at a time: right goes forwards in a left-to-right
      // paragraph, backwards in a right-to-left one.
      m_line.Build(SMeasure(*this));
      const bool forwards = (key == VK_RIGHT) != m_line.RightToLeft();
      if (!shift && m_anchor != m_caret)
        MoveCaret(forwards ? std::max(m_anchor, m_caret) : std::min(m_anchor, m_caret), false);
      else if (forwards)
        MoveCaret(words ? WordEnd(m_caret) : NextGraphemeBoundary(m_text, m_caret), shift);
      else
        MoveCaret(words ? WordStart(m_caret) : PreviousGraphemeBoundary(m_text, m_caret), shift);
      return 0;
    }
    case VK_HOME: MoveCaret(0, shift); return 0;
    case VK_END: MoveCaret(m_text.size(), shift); return 0;
    case VK_DELETE:
      if (shift) {
        if (Copy())
          Replace(std::string(), false);
      } else {
        // Delete takes the cluster after the caret whole.
        if (m_anchor == m_caret)
          m_anchor = NextGraphemeBoundary(m_text, m_caret);
        Replace(std::string(), false);
      }
      return 0;
    case VK_INSERT:
      if (control)
        Copy();
      else if (shift)
        Paste();
      return 0;
    default: return 0;
    }
  }

  LRESULT OnChar(unsigned char character) {
    // Text outside ASCII arrives a byte at a time: a character is inserted
    // when its last byte has come.
    if (character >= 0x80) {
      if (character >= 0xC0) {
        m_pending.assign(1, char(character));
        m_pendingLength = character >= 0xF0 ? 4 : character >= 0xE0 ? 3 : 2;
      } else if (!m_pending.empty()) {
        m_pending.push_back(char(character));
      }
      if (!m_pending.empty() && m_pending.size() == m_pendingLength) {
        const std::string sequence = m_pending;
        m_pending.clear();
        Replace(sequence, false);
      }
      return 0;
    }
    m_pending.clear();
    switch (character) {
    case 1: SetSelection(0, -1); return 0; // Ctrl+A
    case 3: Copy(); return 0;              // Ctrl+C
    case 22: Paste(); return 0;            // Ctrl+V
    case 24:                               // Ctrl+X
      if (Copy())
        Replace(std::string(), false);
      return 0;
    case '\b':
      // Backspace takes the last character before the caret (a mark alone,
      // so that a wrong accent is typed again), as Windows' and Qt's boxes
      // do; an emoji sequence, a flag or a keycap whole, as desktop boxes do.
      if (m_anchor == m_caret && m_caret > 0)
        m_anchor = BackspaceStart(m_text, m_caret);
      Replace(std::string(), false);
      return 0;
    default:
      // Return, Tab, Escape and the other control characters insert nothing
      // in a single-line box.
      if (character < ' ' || character == 0x7F)
        return 0;
      Replace(std::string(1, char(character)), false);
      return 0;
    }
  }

  LRESULT OnPress(int x, bool shift) {
    if (!TakeFocus())
      return 0;
    MoveCaret(HitIndex(x), shift);
    SetCapture(Window());
    m_selecting = true;
    return 0;
  }

  LRESULT OnDoubleClick(int x) {
    const std::size_t hit = HitIndex(x);
    std::size_t start = hit;
    while (start > 0 && IsWordByte(m_text[start - 1]))
      --start;
    std::size_t end = hit;
    while (end < m_text.size() && IsWordByte(m_text[end]))
      ++end;
    m_anchor = GraphemeStart(m_text, start);
    MoveCaret(ClusterEnd(end), true);
    return 0;
  }

  std::string m_text;
  std::size_t m_anchor = 0; // where the selection started
  std::size_t m_caret = 0;  // where it ends, and the caret
  std::size_t m_limit = kEditDefaultLimit;
  int m_scroll = 0; // text pixels scrolled out on the left
  char m_passwordChar = 0;
  bool m_modified = false;
  bool m_selecting = false;
  std::string m_pending; // the first bytes of a character being typed
  std::size_t m_pendingLength = 0;

  std::string m_shown;                // a password box's characters
  std::vector<std::size_t> m_starts; // where each of them starts in the text
  CEditLine m_line;                  // where each cluster shows
};

} // namespace

LRESULT EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CEdit>(window, message, wParam, lParam);
}

} // namespace Orrin::Platform::Detail
