// List boxes: a column of texts, one of them selected, scrolled with the
// window's own vertical bar.
//
// While it has the focus a dotted frame shows round the selected item, or
// round the first row shown when nothing is selected.
//
// A press selects the item under it, a double click also tells the parent
// (LBN_DBLCLK, after LBN_SELCHANGE when the selection changed); the arrow,
// page, Home and End keys move the selection, a typed character goes to the
// next item starting with it, the wheel scrolls three items a notch. With
// LBS_NOTIFY every selection the user makes is told with LBN_SELCHANGE.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/TextCase.h"
#include "platform/gui/Controls.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/ListItems.h"

namespace Orrin::Platform::Detail {

namespace {

class CListBox final : public CControl {
public:
  CListBox(HWND window, const CREATESTRUCT&) : CControl(window) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_CREATE: UpdateBar(); return 0;
    case WM_SIZE:
      UpdateBar();
      return Default(message, wParam, lParam);
    case WM_SETFONT:
      m_itemHeight = 0;
      CControl::Handle(message, wParam, lParam);
      UpdateBar();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!TakeFocus())
        return 0;
      const int index = ItemAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (index < 0)
        return 0;
      if (!Select(index, true))
        return 0;
      if (message == WM_LBUTTONDBLCLK && (Style() & LBS_NOTIFY))
        SendCommand(LBN_DBLCLK);
      return 0;
    }
    case WM_MOUSEWHEEL:
      SetTop(m_top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelItems);
      return 0;
    case WM_VSCROLL: return OnScroll(LOWORD(wParam));
    case WM_KEYDOWN: return OnKey(int(wParam));
    case WM_CHAR: return OnCharacter(static_cast<unsigned char>(wParam & 0xFF));
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Redraw(); return Default(message, wParam, lParam);

    case LB_ADDSTRING: return Insert(Count(), reinterpret_cast<const char*>(lParam));
    case LB_INSERTSTRING: return Insert(int(wParam), reinterpret_cast<const char*>(lParam));
    case LB_DELETESTRING: {
      if (!DeleteListItem(m_items, int(wParam), m_selection))
        return LB_ERR;
      ItemsChanged();
      return Count();
    }
    case LB_RESETCONTENT:
      m_items.clear();
      m_selection = -1;
      m_top = 0;
      ItemsChanged();
      return LB_OKAY;
    case LB_GETCOUNT: return Count();
    case LB_GETCURSEL: return m_selection;
    case LB_SETCURSEL: {
      const int index = int(wParam);
      if (index != -1 && !Valid(index))
        return LB_ERR;
      Select(index, false);
      return index == -1 ? LB_ERR : index;
    }
    case LB_GETTEXTLEN: return Valid(int(wParam)) ? LRESULT(m_items[wParam].text.size()) : LB_ERR;
    case LB_GETTEXT: {
      // The caller's buffer holds LB_GETTEXTLEN + 1 bytes.
      if (!Valid(int(wParam)) || !lParam)
        return LB_ERR;
      const std::string& text = m_items[wParam].text;
      return CopyTextTo(text, reinterpret_cast<char*>(lParam), (long long)(text.size()) + 1);
    }
    case LB_GETITEMDATA: return Valid(int(wParam)) ? m_items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(int(wParam)))
        return LB_ERR;
      m_items[wParam].data = lParam;
      return LB_OKAY;
    case LB_GETTOPINDEX: return m_top;
    case LB_SETTOPINDEX:
      if (Count() > 0 && !Valid(int(wParam)))
        return LB_ERR;
      SetTop(int(wParam));
      return LB_OKAY;
    case LB_GETITEMHEIGHT: return ItemHeight();
    case LB_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || !Valid(int(wParam)))
        return LB_ERR;
      const RECT client = Client();
      const int top = (int(wParam) - m_top) * ItemHeight();
      *rect = RECT{client.left, top, client.right, top + ItemHeight()};
      return LB_OKAY;
    }
    default: return CControl::Handle(message, wParam, lParam);
    }
  }

protected:
  LRESULT DialogCode(const MSG*) override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

  void Paint(HDC dc) override {
    const RECT client = Client();
    const bool enabled = IsEnabled();
    FillSysColor(dc, client, enabled ? kColorWindow : kColorBtnFace);
    const int height = ItemHeight();
    for (int index = m_top; index < Count(); ++index) {
      const int top = client.top + (index - m_top) * height;
      if (top >= client.bottom)
        break;
      const RECT row{client.left, top, client.right, top + height};
      const bool selected = index == m_selection;
      if (selected)
        FillSysColor(dc, row, HasFocus() ? kColorHighlight : kColorBtnFace);
      SetTextColor(dc, GetSysColor(!enabled                  ? kColorGrayText
                                   : selected && HasFocus() ? kColorHighlightText
                                                            : kColorWindowText));
      RECT text{row.left + kTextPadding, row.top, row.right - kTextPadding, row.bottom};
      const std::string& label = m_items[std::size_t(index)].text;
      DrawText(dc, label.c_str(), int(label.size()), &text, kDtSingleLine | kDtVCenter);
      if (selected && HasFocus())
        DrawFocusFrame(dc, row);
    }
    // With nothing selected the focus shows round the first row shown (an
    // empty list's too).
    if (m_selection < 0 && HasFocus())
      DrawFocusFrame(dc, RECT{client.left, client.top, client.right, client.top + height});
  }

private:
  int Count() const { return int(m_items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }

  int ItemHeight() {
    if (m_itemHeight <= 0)
      m_itemHeight = CFontDC(Font()).LineHeight() + 2;
    return m_itemHeight;
  }

  // Whole items the client area shows (at least one).
  int VisibleCount() {
    const RECT client = Client();
    return std::max(1, (client.bottom - client.top) / std::max(1, ItemHeight()));
  }

  int ItemAt(POINT point) {
    const RECT client = Client();
    if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom)
      return -1;
    const int index = m_top + (point.y - client.top) / std::max(1, ItemHeight());
    return Valid(index) ? index : -1;
  }

  LRESULT Insert(int index, const char* text) {
    if (Count() >= kListBoxMaxItems)
      return LB_ERRSPACE;
    index = InsertListItem(m_items, index, text, {&m_selection});
    if (index < 0)
      return LB_ERR;
    ItemsChanged();
    return index;
  }

  void ItemsChanged() {
    m_top = std::clamp(m_top, 0, std::max(0, Count() - VisibleCount()));
    UpdateBar();
    Redraw();
  }

  void UpdateBar() {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = std::max(0, Count() - 1);
    info.nPage = UINT(VisibleCount());
    info.nPos = m_top;
    SetScrollInfo(Window(), SB_VERT, &info, true);
  }

  void SetTop(int top) {
    top = std::clamp(top, 0, std::max(0, Count() - VisibleCount()));
    if (top == m_top)
      return;
    m_top = top;
    SetScrollPos(Window(), SB_VERT, m_top, true);
    Redraw();
  }

  // Selects an item (-1: none) and shows it; notify tells the parent. False
  // when the list went away meanwhile.
  bool Select(int index, bool notify) {
    if (Count() == 0)
      index = -1;
    else if (index != -1)
      index = std::clamp(index, 0, Count() - 1);
    if (index >= 0) {
      if (index < m_top)
        SetTop(index);
      else if (index >= m_top + VisibleCount())
        SetTop(index - VisibleCount() + 1);
    }
    if (index == m_selection)
      return true;
    m_selection = index;
    Redraw();
    if (notify && (Style() & LBS_NOTIFY))
      return SendCommand(LBN_SELCHANGE);
    return true;
  }

  LRESULT OnScroll(unsigned code) {
    SetTop(ScrolledFirstItem(Window(), code, m_top, VisibleCount(), Count()));
    return 0;
  }

  LRESULT OnKey(int key) {
    if (Count() == 0)
      return 0;
    const int page = std::max(1, VisibleCount() - 1);
    const int from = m_selection < 0 ? -1 : m_selection;
    switch (key) {
    case VK_UP: Select(std::max(0, from - 1), true); break;
    case VK_DOWN: Select(from + 1, true); break;
    case VK_PRIOR: Select(std::max(0, from - page), true); break;
    case VK_NEXT: Select(from + page, true); break;
    case VK_HOME: Select(0, true); break;
    case VK_END: Select(Count() - 1, true); break;
    default: break;
    }
    return 0;
  }

  // A typed character goes to the next item starting with it (text beyond
  // ASCII comes a byte at a time).
  LRESULT OnCharacter(unsigned char byte) {
    const char32_t character = m_typed.Add(byte);
    if (character <= ' ' || Count() == 0)
      return 0;
    const int index = NextItemStartingWith(m_items, m_selection, character);
    if (index >= 0)
      Select(index, true);
    return 0;
  }

  std::vector<SListItem> m_items;
  CUtf8Characters m_typed;
  int m_selection = -1;
  int m_top = 0;
  int m_itemHeight = 0;
};

} // namespace

LRESULT ListBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CListBox>(window, message, wParam, lParam);
}

} // namespace Orrin::Platform::Detail
