// Drop-down lists: the closed box showing the selection, and the list window
// that drops down below it.
//
// Notifications, in their order: a choice in the open list (mouse or Enter)
// gives CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE (also when the chosen item was
// already selected); dismissing the list (Escape, a click elsewhere, the focus
// leaving) gives CBN_SELENDCANCEL, CBN_CLOSEUP; keys and typing in the closed
// box give CBN_SELCHANGE alone; opening gives CBN_DROPDOWN. Every notification
// is sent after the list has closed and released the mouse.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/TextCase.h"
#include "platform/gui/Controls.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/ListItems.h"
#include "platform/gui/detail/ScrollBars.h"

namespace Orrin::Platform::Detail {

namespace {

// Implements a drop-down list as two cooperating windows. The box control owns all the state: the
// items, the selection, the highlight, the first row shown and whether the list is open. The popup
// list window keeps just its box's handle and forwards painting, mouse, capture and scroll
// messages to the box, which acts on them as it does on its own keys. Open shows the popup and
// gives it the mouse capture, so presses elsewhere reach it too; Close undoes both before it tells
// the parent. Changes of the highlight or the scroll position go through SetHot and SetTop while
// the list is open, which keep index, scroll bar and picture in step.
constexpr int kDefaultMinVisible = 30;

class CComboBox final : public CControl {
public:
  CComboBox(HWND window, const CREATESTRUCT&) : CControl(window) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_CREATE:
      // The scroll-bar styles are meant for the list: the box has no bars.
      if (Style() & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLong(Window(), GWL_STYLE, LONG_PTR(Style() & ~(WS_VSCROLL | WS_HSCROLL)));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!TakeFocus())
        return 0;
      if (m_dropped)
        Close(false);
      else
        Open(true);
      return 0;
    case WM_KEYDOWN: return OnKey(int(wParam));
    case WM_SYSKEYDOWN:
      // Alt+Down and Alt+Up both toggle the list. Closing this way takes the highlighted item,
      // unlike a click on the box, which cancels.
      if (wParam == WPARAM(VK_DOWN) || wParam == WPARAM(VK_UP)) {
        if (m_dropped)
          Close(true);
        else
          Open(false);
        return 0;
      }
      return Default(message, wParam, lParam);
    case WM_CHAR: return OnCharacter(static_cast<unsigned char>(wParam & 0xFF));
    case WM_MOUSEWHEEL:
      if (m_dropped) {
        // The sign of the wheel delta alone counts, so a large delta scrolls no further than a
        // small one. The highlight stays on its item even when that scrolls out of view.
        ScrollList(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -kWheelItems : kWheelItems);
        return 0;
      }
      return Default(message, wParam, lParam);
    case WM_SETFOCUS:
      Redraw();
      SendCommand(CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Closing comes first, so the parent gets CBN_SELENDCANCEL and CBN_CLOSEUP before
      // CBN_KILLFOCUS.
      if (m_dropped)
        Close(false);
      Redraw();
      SendCommand(CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (!wParam && m_dropped)
        Close(false);
      return CControl::Handle(message, wParam, lParam);
    case WM_SHOWWINDOW:
      if (!wParam && m_dropped)
        Close(false);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      // The list is placed in screen coordinates and does not follow the box, so it closes when
      // the box moves or changes size.
      if (m_dropped)
        Close(false);
      return Default(message, wParam, lParam);
    case WM_DESTROY:
      // Cleared before the list window goes, so that a loss of capture during its destruction
      // finds nothing to close and sends no notifications from a dying box.
      m_dropped = false;
      if (IsWindow(m_list))
        DestroyWindow(m_list);
      m_list = nullptr;
      return 0;
    // The box's text is that of the selected item, so it cannot be set on its own.
    case WM_SETTEXT: return CB_ERR;
    case WM_GETTEXT:
      return CopyTextTo(SelectedText(), reinterpret_cast<char*>(lParam), static_cast<long long>(wParam));
    case WM_GETTEXTLENGTH: return LRESULT(SelectedText().size());
    case WM_SETFONT:
      // Drops the cached row height; ItemHeight measures again with the new font when next asked.
      m_itemHeight = 0;
      return CControl::Handle(message, wParam, lParam);

    case CB_ADDSTRING: return Insert(-1, reinterpret_cast<const char*>(lParam));
    case CB_INSERTSTRING: return Insert(int(std::intptr_t(wParam)), reinterpret_cast<const char*>(lParam));
    case CB_DELETESTRING: {
      if (!DeleteListItem(m_items, int(std::intptr_t(wParam)), m_selection))
        return CB_ERR;
      // Keeps the highlight inside the shortened list: with 5 items and the last one (4)
      // highlighted, a deletion leaves 4 items and the highlight at 3. Deleting the sole item
      // gives -1, no highlight.
      m_hot = std::min(m_hot, Count() - 1);
      ItemsChanged();
      return Count();
    }
    case CB_RESETCONTENT:
      m_items.clear();
      m_selection = -1;
      m_hot = -1;
      m_top = 0;
      ItemsChanged();
      return CB_OKAY;
    case CB_GETCOUNT: return Count();
    case CB_GETCURSEL: return m_selection;
    case CB_SETCURSEL: {
      // No notification. An index outside the list clears the selection.
      const int index = int(std::intptr_t(wParam));
      m_selection = Valid(index) ? index : -1;
      m_hot = m_selection;
      Redraw();
      RedrawList();
      return m_selection;
    }
    case CB_GETLBTEXT: {
      // The caller's buffer holds CB_GETLBTEXTLEN + 1 bytes.
      const int index = int(std::intptr_t(wParam));
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!Valid(index) || !buffer)
        return CB_ERR;
      const std::string& text = m_items[std::size_t(index)].text;
      return CopyTextTo(text, buffer, static_cast<long long>(text.size()) + 1);
    }
    case CB_GETLBTEXTLEN: {
      const int index = int(std::intptr_t(wParam));
      return Valid(index) ? LRESULT(m_items[std::size_t(index)].text.size()) : CB_ERR;
    }
    case CB_GETITEMDATA: {
      const int index = int(std::intptr_t(wParam));
      return Valid(index) ? LRESULT(m_items[std::size_t(index)].data) : CB_ERR;
    }
    case CB_SETITEMDATA: {
      const int index = int(std::intptr_t(wParam));
      if (!Valid(index))
        return CB_ERR;
      m_items[std::size_t(index)].data = lParam;
      return CB_OKAY;
    }
    case CB_SHOWDROPDOWN:
      if (wParam && !m_dropped)
        Open(false);
      else if (!wParam && m_dropped)
        Close(false);
      return 1;
    case CB_GETDROPPEDSTATE: return m_dropped ? 1 : 0;
    // The rectangle is computed afresh, so it is also available while the list is closed.
    case CB_GETDROPPEDCONTROLRECT:
      if (auto* rect = reinterpret_cast<RECT*>(lParam)) {
        *rect = ListRect();
        return 1;
      }
      return 0;
    case CB_GETITEMHEIGHT:
      // An index of -1 asks for the height of the closed box; other values get the row height,
      // which is the same for every item.
      return std::intptr_t(wParam) == -1 ? LRESULT(Client().bottom) : LRESULT(ItemHeight());
    case CB_INITSTORAGE: {
      const std::size_t wanted = std::min<std::size_t>(m_items.size() + wParam, std::size_t(kComboMaxItems));
      m_items.reserve(wanted);
      return LRESULT(wanted);
    }
    case CB_SETMINVISIBLE:
      // Zero and negative values are refused because VisibleCount uses this number as the upper
      // bound of a clamp whose lower bound is 1.
      if (std::intptr_t(wParam) <= 0)
        return 0;
      m_minVisible = int(std::min<WPARAM>(wParam, WPARAM(kComboMaxItems)));
      return 1;
    case CB_GETMINVISIBLE: return m_minVisible;
    default: return CControl::Handle(message, wParam, lParam);
    }
  }

  // --- The list window's side -----------------------------------------------

  LRESULT HandleList(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // With the capture held, moves outside the list arrive here too. They give -1 and leave the
      // highlight where it was.
      const int item = ItemAt(list, point);
      if (item >= 0) {
        m_enteredList = true;
        SetHot(item);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(list, &client);
      // A press on a row does nothing yet; the release makes the choice, so the user can still
      // drag to another row.
      if (Contains(client, point))
        return 0;
      RECT window;
      GetWindowRect(list, &window);
      POINT screen = point;
      ClientToScreen(list, &screen);
      if (Contains(window, screen)) {
        // The list's own scroll bar.
        BeginScrollTracking(list, SB_VERT, point);
        return 0;
      }
      // A press anywhere else closes the list; the press goes no further.
      m_openingPress = false;
      Close(false);
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The press that opened the list ends with a release that lands here, because the list has
      // the capture. It chooses nothing unless the pointer has been over an item since: press,
      // drag to a row and release picks that row, while a plain click leaves the list open. Later
      // releases count normally, as the flag is cleared below.
      const bool openingRelease = m_openingPress && !m_enteredList;
      m_openingPress = false;
      const int item = ItemAt(list, point);
      if (item >= 0 && !openingRelease) {
        SetHot(item);
        Close(true);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse, so clicks elsewhere would no longer be noticed: the list is
      // dismissed.
      if (m_dropped && reinterpret_cast<HWND>(lParam) != list)
        Close(false);
      return 0;
    case WM_VSCROLL:
      SetTop(ScrolledFirstItem(list, LOWORD(wParam), m_top, VisibleCount(), Count()));
      return 0;
    default: return DefWindowProc(list, message, wParam, lParam);
    }
  }

  // Expects the list font to be selected into dc already, as CComboList::Paint does; the row
  // height is measured with that same font.
  void PaintList(HWND list, HDC dc) {
    RECT client;
    GetClientRect(list, &client);
    FillSysColor(dc, client, kColorWindow);
    const int height = ItemHeight();
    const int visible = VisibleCount();
    // The second condition matters for an empty list, where VisibleCount is still 1: the list then
    // shows one blank row.
    for (int i = 0; i < visible && m_top + i < Count(); ++i) {
      const int index = m_top + i;
      const RECT row{client.left, client.top + i * height, client.right, client.top + (i + 1) * height};
      const bool hot = index == m_hot;
      if (hot)
        FillSysColor(dc, row, kColorHighlight);
      SetTextColor(dc, GetSysColor(hot ? kColorHighlightText : kColorWindowText));
      RECT text{row.left + kTextPadding, row.top, row.right - kTextPadding, row.bottom};
      const std::string& label = m_items[std::size_t(index)].text;
      DrawText(dc, label.c_str(), int(label.size()), &text, kDtSingleLine | kDtVCenter);
    }
  }

  HFONT ListFont() const { return Font(); }

protected:
  // While the list is open, DLGC_WANTMESSAGE keeps Enter and Escape from the dialog's default and
  // cancel buttons, so that OnKey can choose or dismiss with them.
  LRESULT DialogCode(const MSG*) override {
    return DLGC_WANTCHARS | DLGC_WANTARROWS | (m_dropped ? DLGC_WANTMESSAGE : 0);
  }

  void Paint(HDC dc) override {
    const RECT client = Client();
    const bool enabled = IsEnabled();
    FillSysColor(dc, client, enabled ? kColorWindow : kColorBtnFace);
    // Limited to the client width, so that in a very narrow box the button does not start left of
    // the box.
    const int buttonWidth = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), client.right - client.left);
    const RECT button{client.right - buttonWidth, client.top, client.right, client.bottom};
    FillSysColor(dc, button, m_dropped ? kColorScrollBar : kColorBtnFace);
    FillSysColor(dc, RECT{button.left, button.top, button.left + 1, button.bottom}, kColor3DLight);
    DrawArrowGlyph(dc, RECT{button.left + 1, button.top, button.right, button.bottom}, EArrow::kDown,
                   GetSysColor(enabled ? kColor3DDkShadow : kColorBtnShadow));
    RECT field{client.left + 1, client.top + 1, button.left - 1, client.bottom - 1};
    // With the list open the highlight is shown on a row there, so the box itself is drawn plain.
    const bool highlighted = enabled && HasFocus() && !m_dropped;
    if (highlighted)
      FillSysColor(dc, field, kColorHighlight);
    SetTextColor(dc, GetSysColor(!enabled ? kColorGrayText : highlighted ? kColorHighlightText : kColorWindowText));
    const std::string text = SelectedText();
    RECT area{field.left + kTextPadding - 1, field.top, field.right - 1, field.bottom};
    DrawText(dc, text.c_str(), int(text.size()), &area, kDtSingleLine | kDtVCenter);
  }

private:
  int Count() const { return int(m_items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  std::string SelectedText() const { return Valid(m_selection) ? m_items[std::size_t(m_selection)].text : std::string(); }

  int ItemHeight() {
    // Zero or less means not measured yet; the height is one line of the font plus 2 pixels.
    if (m_itemHeight <= 0)
      m_itemHeight = CFontDC(Font()).LineHeight() + 2;
    return m_itemHeight;
  }
  // At least 1, so an empty list still has a height and pages are not zero rows long; at most
  // m_minVisible, beyond which the list scrolls.
  int VisibleCount() const { return std::clamp(Count(), 1, m_minVisible); }

  LRESULT Insert(int index, const char* text) {
    if (Count() >= kComboMaxItems)
      return CB_ERRSPACE;
    // Both indices are passed by address because an item inserted before them shifts the items
    // they refer to.
    index = InsertListItem(m_items, index, text, {&m_selection, &m_hot});
    if (index < 0)
      return CB_ERR;
    ItemsChanged();
    return index;
  }

  void ItemsChanged() {
    Redraw();
    if (m_dropped) {
      // The number of rows may have changed, and with it the height, the scroll range and even the
      // side of the box on which the list fits.
      PlaceList();
      RedrawList();
    }
  }

  // The list's rectangle on the screen: below the box, or above it when the
  // box's monitor has no room below; moved left where the monitor ends.
  RECT ListRect() {
    RECT box;
    GetWindowRect(Window(), &box);
    // The monitor is picked by the centre of the box, which matters when the box straddles two.
    const RECT work = GetWorkAreaAt(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    const int width = box.right - box.left;
    const int height = VisibleCount() * ItemHeight() + 2 * GetSystemMetrics(SM_CYBORDER);
    int top = box.bottom;
    // For example, with a work area from 0 to 1040, a box from 1000 to 1024 and a list 200 high,
    // 1224 passes the bottom and 800 is still inside, so the list goes from 800 to 1000. When
    // neither side has room it stays below.
    if (top + height > work.bottom && box.top - height >= work.top)
      top = box.top - height;
    // The inner max keeps the clamp's bounds in order when the box is wider than the work area;
    // the list then starts at the area's left edge.
    const int left = std::clamp(box.left, work.left, std::max(work.left, work.right - width));
    return RECT{left, top, left + width, top + height};
  }

  void PlaceList() {
    if (!IsWindow(m_list))
      return;
    const RECT rect = ListRect();
    SetWindowPos(m_list, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive. With 100 items and 30 visible it is 0 to 99 with a page of 30, so
    // the bar's last position is 70, the same limit that SetTop applies.
    info.nMax = std::max(0, Count() - 1);
    info.nPage = UINT(VisibleCount());
    info.nPos = m_top;
    SetScrollInfo(m_list, SB_VERT, &info, true);
  }

  void Open(bool byMouse) {
    if (m_dropped || !IsEnabled())
      return;
    // Sent before the list is measured, so items the parent adds in its handler count in PlaceList
    // below. A false result ends the opening.
    if (!SendCommand(CBN_DROPDOWN))
      return;
    // The popup is created at the first opening and reused; Close merely hides it. The last
    // argument hands the box's handle to the CComboList constructor.
    if (!IsWindow(m_list))
      m_list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, WC_COMBOLIST, "",
                              WS_POPUP | WS_BORDER, 0, 0, 0, 0, Window(), nullptr, nullptr, Window());
    if (!m_list || IsDestroyed())
      return;
    m_hot = m_selection;
    // Each opening starts from the top, and ShowHot then scrolls just as far as needed: with item
    // 40 selected and 30 rows visible, the first row becomes 11. PlaceList has to come before it,
    // to give the scroll bar its range.
    m_top = 0;
    m_dropped = true;
    m_openingPress = byMouse;
    m_enteredList = false;
    PlaceList();
    ShowHot();
    ShowWindow(m_list, SW_SHOWNA);
    SetCapture(m_list);
    Redraw();
  }

  // Closes the list; choose takes the highlighted item. The parent hears of
  // it only once the list is closed and the mouse released.
  void Close(bool choose) {
    if (!m_dropped)
      return;
    // Cleared before the capture is released: the resulting WM_CAPTURECHANGED calls for a
    // cancelling close while this is still set, which would turn a choice into a dismissal.
    m_dropped = false;
    m_openingPress = false;
    if (IsWindow(m_list)) {
      ShowWindow(m_list, SW_HIDE);
      if (GetCapture() == m_list)
        ReleaseCapture();
    }
    Redraw();
    // Choosing with nothing highlighted, as in an empty list, counts as a dismissal.
    if (choose && Valid(m_hot)) {
      m_selection = m_hot;
      Redraw();
      // Each notification runs the parent's code, so the next one is sent only if SendCommand
      // returned true for the one before.
      if (SendCommand(CBN_SELENDOK) && SendCommand(CBN_CLOSEUP))
        SendCommand(CBN_SELCHANGE);
    } else {
      m_hot = m_selection;
      if (SendCommand(CBN_SELENDCANCEL))
        SendCommand(CBN_CLOSEUP);
    }
  }

  void Select(int index) {
    // Needed before the clamp, whose upper bound would be -1 in an empty list.
    if (Count() == 0)
      return;
    index = std::clamp(index, 0, Count() - 1);
    // Compared after clamping, so Down on the last item changes nothing and sends nothing.
    if (index == m_selection)
      return;
    m_selection = index;
    m_hot = index;
    Redraw();
    SendCommand(CBN_SELCHANGE);
  }

  // Moves the highlight alone: the selection stays and the parent hears nothing until Close takes
  // the item.
  void SetHot(int index) {
    if (Count() == 0)
      return;
    index = std::clamp(index, 0, Count() - 1);
    if (index == m_hot)
      return;
    m_hot = index;
    ShowHot();
    RedrawList();
  }

  // Scrolls the list so that the highlighted item shows.
  void ShowHot() {
    if (!Valid(m_hot))
      return;
    if (m_hot < m_top)
      SetTop(m_hot);
    else if (m_hot >= m_top + VisibleCount())
      SetTop(m_hot - VisibleCount() + 1);
  }

  void SetTop(int top) {
    // The last allowed first row leaves the final page full: 100 items with 30 visible stop at 70.
    // When all items fit, the limit is 0.
    top = std::clamp(top, 0, std::max(0, Count() - VisibleCount()));
    if (top == m_top)
      return;
    m_top = top;
    if (IsWindow(m_list))
      SetScrollPos(m_list, SB_VERT, m_top, true);
    RedrawList();
  }

  void ScrollList(int items) { SetTop(m_top + items); }

  void RedrawList() {
    if (m_dropped && IsWindow(m_list))
      InvalidateRect(m_list, nullptr, false);
  }

  int ItemAt(HWND list, POINT point) {
    RECT client;
    GetClientRect(list, &client);
    if (!Contains(client, point))
      return -1;
    // With the first row at 5 and rows 18 high, y = 40 falls in the third row shown: 5 + 2 = 7.
    // The check below rejects the blank row of an empty list.
    const int index = m_top + point.y / std::max(1, ItemHeight());
    return Valid(index) ? index : -1;
  }

  LRESULT OnKey(int key) {
    // One row less than a full page, so that a row of the old page stays in view: 30 visible rows
    // move by 29. A single visible row still moves by 1.
    const int page = std::max(1, VisibleCount() - 1);
    if (m_dropped) {
      switch (key) {
      // Steps past either end rely on the clamp in SetHot. With no highlight (-1), Up and Down
      // both lead to item 0.
      case VK_UP: SetHot(m_hot - 1); return 0;
      case VK_DOWN: SetHot(m_hot + 1); return 0;
      case VK_PRIOR: SetHot(m_hot - page); return 0;
      case VK_NEXT: SetHot(m_hot + page); return 0;
      case VK_HOME: SetHot(0); return 0;
      case VK_END: SetHot(Count() - 1); return 0;
      case VK_RETURN:
      case VK_F4: Close(true); return 0;
      case VK_ESCAPE: Close(false); return 0;
      default: return 0;
      }
    }
    switch (key) {
    case VK_UP:
    case VK_LEFT: Select(m_selection < 0 ? 0 : m_selection - 1); return 0;
    case VK_DOWN:
    // With no selection this is -1 + 1, the first item.
    case VK_RIGHT: Select(m_selection + 1); return 0;
    case VK_PRIOR: Select(m_selection - page); return 0;
    case VK_NEXT: Select(m_selection + page); return 0;
    case VK_HOME: Select(0); return 0;
    case VK_END: Select(Count() - 1); return 0;
    case VK_F4: Open(false); return 0;
    default: return 0;
    }
  }

  // A typed character goes to the next item starting with it (text beyond
  // ASCII comes a byte at a time).
  LRESULT OnCharacter(unsigned char byte) {
    const char32_t character = m_typed.Add(byte);
    // Control characters, such as those that come with Enter and Escape, select nothing; OnKey has
    // handled those keys.
    if (character < ' ' || Count() == 0)
      return 0;
    // The search goes on from the highlight in an open list and from the selection in a closed
    // one, so repeating a letter steps through the items that start with it.
    const int index = NextItemStartingWith(m_items, m_dropped ? m_hot : m_selection, character);
    if (index >= 0 && m_dropped)
      SetHot(index);
    else if (index >= 0)
      Select(index);
    return 0;
  }

  std::vector<SListItem> m_items;
  CUtf8Characters m_typed;
  // An index into m_items, or -1 for none. While the list is open it keeps the old choice, which a
  // dismissal puts back into m_hot.
  int m_selection = -1;
  int m_hot = -1; // the highlighted item of the open list
  int m_top = 0;  // the first item the list shows
  // Despite its name, the most rows the list shows before it scrolls.
  int m_minVisible = kDefaultMinVisible;
  int m_itemHeight = 0;
  HWND m_list = nullptr;
  // Guards Open and Close against running twice, and decides whether keys move the highlight or
  // the selection.
  bool m_dropped = false;
  bool m_openingPress = false; // the list opened on a press whose release is still to come
  // Whether the pointer has been over an item since the list opened.
  bool m_enteredList = false;
};

// The list window: routes to its box's state.
class CComboList final : public CControl {
public:
  CComboList(HWND window, const CREATESTRUCT& create)
      : CControl(window), m_box(static_cast<HWND>(create.lpCreateParams)) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_VSCROLL:
      // The shared pointer keeps the box object alive through the call, even if a notification
      // sent from it makes the parent destroy the box window.
      if (const std::shared_ptr<CComboBox> box = Box())
        return box->HandleList(Window(), message, wParam, lParam);
      return 0;
    default: return CControl::Handle(message, wParam, lParam);
    }
  }

protected:
  void Paint(HDC dc) override {
    if (const std::shared_ptr<CComboBox> box = Box()) {
      // PaintList draws with whatever font dc holds, so the box's font is selected first.
      SelectObject(dc, box->ListFont());
      box->PaintList(Window(), dc);
    }
  }

private:
  std::shared_ptr<CComboBox> Box() const {
    // Looked up by handle at each use, since the box may go before its list does; a handle that no
    // longer leads to a live combo box gives null, and callers then do nothing.
    std::shared_ptr<CControl> control = FindControl(m_box);
    auto box = std::dynamic_pointer_cast<CComboBox>(control);
    return box && !box->IsDestroyed() ? box : nullptr;
  }

  HWND m_box;
};

} // namespace

LRESULT ComboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CComboBox>(window, message, wParam, lParam);
}

LRESULT ComboListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CComboList>(window, message, wParam, lParam);
}

} // namespace Orrin::Platform::Detail
