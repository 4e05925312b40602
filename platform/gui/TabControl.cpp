// Tab controls: a row of tabs over a body; choosing a tab with the mouse or
// the arrow keys sends TCN_SELCHANGING (a non-zero answer keeps the current
// tab) and then TCN_SELCHANGE. TCM_SETCURSEL selects without notifications.

#include <algorithm>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"

namespace Orrin::Platform::Detail {

namespace {

constexpr int kTabPadding = 8;  // on each side of a tab's title
constexpr int kMinTabWidth = 40;
constexpr int kStripTop = 2;    // the selected tab rises this far above the others
// Leaves room for the first tab to grow two pixels to the left when selected, which puts its edge
// at x = 0.
constexpr int kFirstTab = 2;

struct STab {
  std::string text;
  int image = -1;
  LPARAM param = 0;
};

// Keeps the tabs in order in m_tabs and the selection as an index into them, so inserting and
// deleting must adjust that index. Tab positions are not stored: TabRect measures the titles each
// time, and painting, hit testing and TCM_GETITEMRECT all rely on it, so they agree. Mouse and
// keyboard changes go through ChangeTo, which notifies; the TCM_ messages set m_selection
// directly.
class CTabControl final : public CControl {
public:
  CTabControl(HWND window, const CREATESTRUCT&) : CControl(window) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int hit = TabAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (hit < 0)
        return 0;
      if (!TakeFocus())
        return 0;
      if (hit != m_selection)
        ChangeTo(hit);
      return 0;
    }
    case WM_KEYDOWN:
      // With no tab selected the arrows do nothing, and at either end they stop rather than wrap
      // round.
      if (m_selection >= 0) {
        if (wParam == WPARAM(VK_LEFT) || wParam == WPARAM(VK_UP)) {
          if (m_selection > 0)
            ChangeTo(m_selection - 1);
        } else if (wParam == WPARAM(VK_RIGHT) || wParam == WPARAM(VK_DOWN)) {
          if (m_selection + 1 < Count())
            ChangeTo(m_selection + 1);
        }
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Redraw(); return 0;
    case WM_SETFONT:
      // The height depends on the font; zero makes TabHeight measure again when next asked.
      m_tabHeight = 0;
      return CControl::Handle(message, wParam, lParam);

    case TCM_GETITEMCOUNT: return Count();
    case TCM_INSERTITEM: {
      const auto* item = reinterpret_cast<const TCITEM*>(lParam);
      if (!item)
        return -1;
      // Out-of-range positions are pulled in: with three tabs, 10 appends at 3 and -1 inserts at
      // 0.
      const int index = std::clamp(int(std::intptr_t(wParam)), 0, Count());
      STab tab;
      Apply(*item, tab);
      m_tabs.insert(m_tabs.begin() + index, std::move(tab));
      // The first tab becomes selected without a notification. Otherwise the same tab stays
      // selected: with selection 1, inserting at 0 or 1 moves it to 2, while inserting at 2 leaves
      // it. A selection of -1 stays -1, as index is never negative.
      if (Count() == 1)
        m_selection = 0;
      else if (m_selection >= index)
        ++m_selection;
      Redraw();
      return index;
    }
    case TCM_SETITEM: {
      const auto* item = reinterpret_cast<const TCITEM*>(lParam);
      const int index = int(std::intptr_t(wParam));
      if (!item || !Valid(index))
        return 0;
      Apply(*item, m_tabs[std::size_t(index)]);
      Redraw();
      return 1;
    }
    case TCM_GETITEM: {
      auto* item = reinterpret_cast<TCITEM*>(lParam);
      const int index = int(std::intptr_t(wParam));
      if (!item || !Valid(index))
        return 0;
      const STab& tab = m_tabs[std::size_t(index)];
      if (item->mask & TCIF_TEXT)
        CopyTextTo(tab.text, item->pszText, item->cchTextMax);
      if (item->mask & TCIF_IMAGE)
        item->iImage = tab.image;
      if (item->mask & TCIF_PARAM)
        item->lParam = tab.param;
      return 1;
    }
    case TCM_DELETEITEM: {
      const int index = int(std::intptr_t(wParam));
      if (!Valid(index))
        return 0;
      m_tabs.erase(m_tabs.begin() + index);
      // Deleting the selected tab leaves none selected and picks no neighbour. Deleting an earlier
      // one shifts the index: selection 3 becomes 2 when tab 1 goes.
      if (m_selection == index)
        m_selection = -1;
      else if (m_selection > index)
        --m_selection;
      Redraw();
      return 1;
    }
    case TCM_DELETEALLITEMS:
      m_tabs.clear();
      m_selection = -1;
      Redraw();
      return 1;
    case TCM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      const int index = int(std::intptr_t(wParam));
      if (!rect || !Valid(index))
        return 0;
      *rect = TabRect(index);
      return 1;
    }
    case TCM_GETCURSEL: return m_selection;
    case TCM_SETCURSEL: {
      const int index = int(std::intptr_t(wParam));
      if (!Valid(index))
        return -1;
      // The answer is the old index, so -1 can mean either a bad index or that nothing was
      // selected before.
      const int previous = m_selection;
      m_selection = index;
      Redraw();
      return previous;
    }
    default: return CControl::Handle(message, wParam, lParam);
    }
  }

protected:
  // Asks the dialog manager to leave the arrow keys to this control instead of moving the focus
  // with them.
  LRESULT DialogCode(const MSG*) override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

  void Paint(HDC dc) override {
    const RECT client = Client();
    const int bodyTop = BodyTop();
    // Only the strip behind the tabs shows the parent; the minimum keeps it inside a window
    // shorter than the strip.
    DrawParentBackground(Window(), dc, RECT{client.left, client.top, client.right, std::min(bodyTop, client.bottom)});
    const RECT body{client.left, bodyTop, client.right, client.bottom};
    FillSysColor(dc, body, kColorWindow);
    FrameSysColor(dc, body, kColorBtnShadow);
    const bool enabled = IsEnabled();
    SetTextColor(dc, GetSysColor(enabled ? kColorBtnText : kColorGrayText));
    // The selected tab is left for last because its enlarged shape overlaps its neighbours and
    // must lie on top.
    for (int i = 0; i < Count(); ++i) {
      if (i == m_selection)
        continue;
      const RECT tab = TabRect(i);
      // Reaches one pixel into the body, so the tab's lower border falls on the body's top border
      // and they look like one line.
      const RECT shape{tab.left, tab.top, tab.right, bodyTop + 1};
      FillSysColor(dc, shape, kColorBtnFace);
      FrameSysColor(dc, shape, kColorBtnShadow);
      DrawTitle(dc, i, tab);
    }
    if (Valid(m_selection)) {
      const RECT tab = TabRect(m_selection);
      const RECT shape{tab.left - 2, tab.top - kStripTop, tab.right + 2, bodyTop + 1};
      FillSysColor(dc, shape, kColorWindow);
      FrameSysColor(dc, shape, kColorBtnShadow);
      // Open towards the body.
      FillSysColor(dc, RECT{shape.left + 1, bodyTop, shape.right - 1, bodyTop + 1}, kColorWindow);
      const RECT title{tab.left, tab.top - kStripTop, tab.right, tab.bottom};
      DrawTitle(dc, m_selection, title);
      if (HasFocus())
        DrawFocusFrame(dc, RECT{title.left + 2, title.top + 2, title.right - 2, title.bottom - 1});
    }
  }

private:
  int Count() const { return int(m_tabs.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }

  static void Apply(const TCITEM& item, STab& tab) {
    // A null pointer, or a value below 0x10000, which on Windows is no string address, gives an
    // empty title. Fields not named in the mask keep their values.
    if (item.mask & TCIF_TEXT)
      tab.text = item.pszText && reinterpret_cast<std::uintptr_t>(item.pszText) >= 0x10000 ? item.pszText : "";
    if (item.mask & TCIF_IMAGE)
      tab.image = item.iImage;
    if (item.mask & TCIF_PARAM)
      tab.param = item.lParam;
  }

  int TabHeight() {
    if (m_tabHeight <= 0)
      m_tabHeight = CFontDC(Font()).LineHeight() + 6;
    return m_tabHeight;
  }
  int BodyTop() { return kStripTop + TabHeight(); }

  // A tab's rectangle as unselected tabs have it; the selected one is drawn
  // two pixels larger on three sides.
  RECT TabRect(int index) {
    // A tab's left edge is the sum of the widths before it, so the loop measures from the first
    // tab up to the one wanted. An index out of range gives an empty rectangle.
    CFontDC measure(Font());
    int x = kFirstTab;
    for (int i = 0; i <= index && i < Count(); ++i) {
      SSize size{0, 0};
      const std::string& text = m_tabs[std::size_t(i)].text;
      GetTextExtentPoint32(measure.Get(), text.c_str(), int(text.size()), &size);
      // A title 20 pixels wide needs 36 with padding and is raised to 40; one of 50 gets 66.
      const int width = std::max(kMinTabWidth, int(size.cx) + 2 * kTabPadding);
      if (i == index)
        return RECT{x, kStripTop, x + width, kStripTop + TabHeight()};
      x += width;
    }
    return RECT{};
  }

  int TabAt(POINT point) {
    // The selected tab is tested first, with its enlarged area, to match what is drawn on top.
    // With tabs at 2 to 42 and 42 to 82 and the second selected, x = 41 hits the second, though
    // the first also covers it.
    if (Valid(m_selection)) {
      const RECT tab = TabRect(m_selection);
      if (point.x >= tab.left - 2 && point.x < tab.right + 2 && point.y >= 0 && point.y < tab.bottom)
        return m_selection;
    }
    for (int i = 0; i < Count(); ++i) {
      const RECT tab = TabRect(i);
      if (point.x >= tab.left && point.x < tab.right && point.y >= tab.top && point.y < tab.bottom)
        return i;
    }
    return -1;
  }

  void DrawTitle(HDC dc, int index, RECT rect) {
    const std::string& text = m_tabs[std::size_t(index)].text;
    DrawText(dc, text.c_str(), int(text.size()), &rect, kDtSingleLine | kDtCenter | kDtVCenter);
  }

  void ChangeTo(int index) {
    // The owner's handler runs inside SendNotify and may refuse the change or destroy the window;
    // either way the selection stays untouched.
    if (SendNotify(TCN_SELCHANGING) != 0 || IsDestroyed())
      return;
    // The handler may also have deleted tabs, so an index that was valid before the call is
    // checked again.
    if (!Valid(index))
      return;
    m_selection = index;
    Redraw();
    // Sent last, once the new selection is stored, so a handler that asks for TCM_GETCURSEL gets
    // the new tab, and nothing here touches the control afterwards.
    SendNotify(TCN_SELCHANGE);
  }

  std::vector<STab> m_tabs;
  // Either -1 for no selection or a valid index into m_tabs.
  int m_selection = -1;
  // Zero until measured.
  int m_tabHeight = 0;
};

} // namespace

LRESULT TabControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CTabControl>(window, message, wParam, lParam);
}

} // namespace Orrin::Platform::Detail
