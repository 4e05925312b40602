// Single-line edit boxes: typing, selection, caret, text limit, read-only and
// password boxes, the clipboard.

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/EditCaret.h"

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
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_SETTEXT: return SetText(reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT: return CopyTextTo(m_text, reinterpret_cast<char*>(lParam), static_cast<long long>(wParam));
    case WM_GETTEXTLENGTH: return LRESULT(m_text.size());
    case WM_SETFONT:
      m_layoutValid = false;
      return CControl::Handle(message, wParam, lParam);
    case WM_SIZE:
    case WM_STYLECHANGED:
      m_layoutValid = false;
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
      const std::uint32_t style = Style();
      SetWindowLong(Window(), GWL_STYLE, LONG_PTR(m_passwordChar ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      m_layoutValid = false;
      Redraw();
      return 0;
    }
    case EM_GETPASSWORDCHAR: return LRESULT(static_cast<unsigned char>(m_passwordChar));
    case EM_POSFROMCHAR: {
      if (wParam >= m_text.size())
        return -1;
      return MAKELPARAM(TextOrigin() + CharacterLeft(std::size_t(wParam)) - m_scroll, LineTop());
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
    Layout();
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
    const int origin = TextOrigin();
    const int top = LineTop();
    SetBkMode(dc, kOpaque);
    SetTextColor(dc, textColor);
    SetBkColor(dc, backColor);
    const bool showSelection = (HasFocus() || (Style() & ES_NOHIDESEL)) && m_anchor != m_caret;
    if (m_line.byCharacters) {
      // Only the characters that can show are drawn.
      const std::size_t first = BoundaryAt(m_scroll - (origin - area.left) - 1);
      const std::size_t last = std::min(BoundaryAt(m_scroll + (area.right - origin) + 1) + 1, m_bounds.size() - 1);
      DrawRun(dc, first, last, origin, top);
      if (showSelection) {
        const std::size_t selFirst = std::max(first, IndexOf(std::min(m_anchor, m_caret)));
        const std::size_t selLast = std::min(last, IndexOf(std::max(m_anchor, m_caret)));
        if (selLast > selFirst) {
          SetTextColor(dc, GetSysColor(kColorHighlightText));
          SetBkColor(dc, GetSysColor(kColorHighlight));
          DrawRun(dc, selFirst, selLast, origin, top);
        }
      }
    } else {
      // A line in another order or shaped is drawn whole; the selection is
      // the line drawn again in its colours within the selection's pieces.
      const int x = origin - m_scroll;
      TextOut(dc, x, top, m_shown.data(), int(m_shown.size()));
      if (showSelection) {
        SetTextColor(dc, GetSysColor(kColorHighlightText));
        SetBkColor(dc, GetSysColor(kColorHighlight));
        for (const auto& [left, right] : GetSelectionPieces(m_line, m_anchor, m_caret)) {
          const int inner = SaveDC(dc);
          IntersectClipRect(dc, x + left, client.top, x + right, client.bottom);
          TextOut(dc, x, top, m_shown.data(), int(m_shown.size()));
          RestoreDC(dc, inner);
        }
      }
    }
    if (HasFocus() && enabled) {
      const int x = origin + GetCaretX(m_line, m_caret) - m_scroll;
      FillColor(dc, RECT{x, top, x + 1, top + m_lineHeight}, textColor);
    }
    RestoreDC(dc, saved);
  }

private:
  // --- Layout: the x position of every character boundary -------------------

  void Layout() {
    if (m_layoutValid)
      return;
    m_layoutValid = true;
    m_bounds.clear();
    m_xs.clear();
    CFontDC measure(Font());
    STextMetric metrics;
    m_lineHeight = measure.Get() && GetTextMetrics(measure.Get(), &metrics) ? metrics.height : 13;
    for (std::size_t index = 0; index < m_text.size(); index = NextCharacter(m_text, index))
      m_bounds.push_back(index);
    m_bounds.push_back(m_text.size());
    m_line = STextPlacement{};
    // A password box shows its character for each character of the text.
    m_shown = m_passwordChar ? std::string(m_bounds.size() - 1, m_passwordChar) : m_text;
    GetTextPlacement(measure.Get(), m_shown.c_str(), int(m_shown.size()), &m_line);
    if (m_passwordChar) {
      for (SCharacterPlace& place : m_line.characters)
        place.byte = int(m_bounds[std::min(std::size_t(place.byte), m_bounds.size() - 1)]);
    }
    // One place for each character the box steps over (a byte that starts
    // none shows as a character of its own): the places of the characters
    // after its first one are added to it.
    std::vector<SCharacterPlace> places;
    for (const SCharacterPlace& place : m_line.characters) {
      if (places.empty() || std::binary_search(m_bounds.begin(), m_bounds.end(), std::size_t(place.byte))) {
        places.push_back(place);
      } else {
        places.back().left = std::min(places.back().left, place.left);
        places.back().right = std::max(places.back().right, place.right);
      }
    }
    if (places.size() != m_bounds.size() - 1) {
      // Nothing measured (no font): every character without width.
      m_line = STextPlacement{};
      places.clear();
      for (std::size_t i = 0; i + 1 < m_bounds.size(); ++i)
        places.push_back({int(m_bounds[i]), 0, 0, false});
    }
    m_line.characters = std::move(places);
    for (const SCharacterPlace& place : m_line.characters)
      m_xs.push_back(place.left);
    m_xs.push_back(m_line.width);
  }

  int TextWidth() {
    Layout();
    return m_line.width;
  }
  RECT TextArea() const {
    const RECT client = Client();
    return RECT{client.left + kEditMargin, client.top,
                std::max(client.left + kEditMargin, client.right - kEditMargin), client.bottom};
  }
  int LineTop() const {
    const RECT client = Client();
    return client.top + std::max(0, ((client.bottom - client.top) - m_lineHeight) / 2);
  }
  // Where the line's left end is, before scrolling. A text that fits is
  // aligned from the side its paragraph starts on (ES_LEFT puts a
  // right-to-left paragraph on the right).
  int TextOrigin() {
    const RECT area = TextArea();
    const int width = area.right - area.left;
    const int text = TextWidth();
    const std::uint32_t align = Style() & (ES_CENTER | ES_RIGHT);
    if (text < width && align == ES_CENTER)
      return area.left + (width - text) / 2;
    if (text < width && (align == ES_RIGHT) != m_line.rightToLeft)
      return area.right - text;
    return area.left;
  }
  // Where a character's pixels start in the line (its left end).
  int CharacterLeft(std::size_t byteIndex) {
    Layout();
    const std::size_t index = IndexOf(byteIndex);
    return index < m_line.characters.size() ? m_line.characters[index].left : m_line.width;
  }
  // The boundary index of a byte index.
  std::size_t IndexOf(std::size_t byteIndex) {
    Layout();
    return std::size_t(std::lower_bound(m_bounds.begin(), m_bounds.end(), byteIndex) - m_bounds.begin());
  }
  // The boundary at or before a text x position.
  std::size_t BoundaryAt(int x) {
    Layout();
    const auto found = std::upper_bound(m_xs.begin(), m_xs.end(), x);
    return found == m_xs.begin() ? 0 : std::size_t(found - m_xs.begin()) - 1;
  }
  // The byte index of the position whose caret is nearest to a client x
  // position.
  std::size_t HitIndex(int clientX) {
    Layout();
    return GetPositionAt(m_line, m_text.size(), clientX - TextOrigin() + m_scroll);
  }

  void DrawRun(HDC dc, std::size_t first, std::size_t last, int origin, int top) {
    if (last <= first)
      return;
    const int x = origin + m_xs[first] - m_scroll;
    if (m_passwordChar) {
      const std::string stars(last - first, m_passwordChar);
      TextOut(dc, x, top, stars.c_str(), int(stars.size()));
    } else {
      TextOut(dc, x, top, m_text.data() + m_bounds[first], int(m_bounds[last] - m_bounds[first]));
    }
  }

  // Keeps the caret inside the text area.
  void ScrollToCaret() {
    Layout();
    const RECT area = TextArea();
    const int width = std::max(1, int(area.right - area.left));
    const int caret = GetCaretX(m_line, m_caret);
    if (TextWidth() < width || !(Style() & ES_AUTOHSCROLL)) {
      m_scroll = 0;
      return;
    }
    if (caret - m_scroll < 0)
      m_scroll = caret;
    else if (caret - m_scroll > width - 1)
      m_scroll = caret - width + 1;
    m_scroll = std::clamp(m_scroll, 0, std::max(0, TextWidth() - width + 1));
  }

  // --- Changes --------------------------------------------------------------

  LRESULT SetText(const char* text) {
    m_text = text && reinterpret_cast<std::uintptr_t>(text) >= 0x10000 ? text : "";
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
    m_layoutValid = false;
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
    m_text.replace(start, end - start, insertion);
    m_anchor = m_caret = start + insertion.size();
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
      m_anchor = CharacterStart(m_text, std::size_t(start));
      m_caret = CharacterStart(m_text, std::size_t(end));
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

  std::size_t WordStart(std::size_t index) const {
    while (index > 0 && !IsWordByte(m_text[index - 1]))
      --index;
    while (index > 0 && IsWordByte(m_text[index - 1]))
      --index;
    return index;
  }
  std::size_t WordEnd(std::size_t index) const {
    while (index < m_text.size() && IsWordByte(m_text[index]))
      ++index;
    while (index < m_text.size() && !IsWordByte(m_text[index]))
      ++index;
    return index;
  }

  // --- Input ----------------------------------------------------------------

  LRESULT OnKeyDown(int key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool words = control && !m_passwordChar;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
      // The arrows step through the text's order: right goes forwards in a
      // left-to-right paragraph, backwards in a right-to-left one.
      Layout();
      const bool forwards = (key == VK_RIGHT) != m_line.rightToLeft;
      if (!shift && m_anchor != m_caret)
        MoveCaret(forwards ? std::max(m_anchor, m_caret) : std::min(m_anchor, m_caret), false);
      else if (forwards)
        MoveCaret(words ? WordEnd(m_caret) : NextCharacter(m_text, m_caret), shift);
      else
        MoveCaret(words ? WordStart(m_caret) : PreviousCharacter(m_text, m_caret), shift);
      return 0;
    }
    case VK_HOME: MoveCaret(0, shift); return 0;
    case VK_END: MoveCaret(m_text.size(), shift); return 0;
    case VK_DELETE:
      if (shift) {
        if (Copy())
          Replace(std::string(), false);
      } else {
        if (m_anchor == m_caret)
          m_anchor = NextCharacter(m_text, m_caret);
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
      if (m_anchor == m_caret)
        m_anchor = PreviousCharacter(m_text, m_caret);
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
    m_anchor = start;
    MoveCaret(end, true);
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

  bool m_layoutValid = false;
  int m_lineHeight = 13;
  std::vector<std::size_t> m_bounds; // byte index of every character boundary
  std::vector<int> m_xs;             // and its x position in a line drawn by characters
  std::string m_shown;               // the text shown (a password box's characters)
  STextPlacement m_line;             // where each character shows
};

} // namespace

LRESULT EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CEdit>(window, message, wParam, lParam);
}

} // namespace Orrin::Platform::Detail
