// Push buttons (also default and owner-drawn), check boxes and radio buttons
// (also three-state and push-like).
//
// The frame of the default button follows the focus, as in dialogs: a push
// button that has the focus is drawn as the default (Return clicks it); while
// none has it, the push button with BS_DEFPUSHBUTTON (the dialog's default) is.

#include <string>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"

namespace Orrin::Platform::Detail {

namespace {

// In pixels, the side of a check box's square and the diameter of a radio button's ring.
// PaintBoxButton insets its marks by fixed amounts from it: the radio dot is 13 - 8 = 5 across,
// the indeterminate square 13 - 6 = 7.
constexpr int kBoxSize = 13;
constexpr int kBoxTextGap = 4;

enum class EKind { kPush, kCheck, kRadio, kOwnerDraw };

// The type is a number in the masked bits, not a set of flags, so it is compared whole.
// BS_DEFPUSHBUTTON and every type not listed count as push buttons.
EKind KindOf(std::uint32_t style) {
  switch (style & BS_TYPEMASK) {
  case BS_CHECKBOX:
  case BS_AUTOCHECKBOX:
  case BS_3STATE:
  case BS_AUTO3STATE: return EKind::kCheck;
  case BS_RADIOBUTTON:
  case BS_AUTORADIOBUTTON: return EKind::kRadio;
  case BS_OWNERDRAW: return EKind::kOwnerDraw;
  default: return EKind::kPush;
  }
}

bool IsThreeState(std::uint32_t style) {
  const std::uint32_t type = style & BS_TYPEMASK;
  return type == BS_3STATE || type == BS_AUTO3STATE;
}

// Must be asked before a foreign window's BS_ type is read: windows of other classes use the same
// low style bits for styles of their own.
bool IsButtonWindow(HWND window) {
  char className[16];
  return GetClassName(window, className, int(sizeof(className))) > 0 && std::string(className) == WC_BUTTON;
}

bool IsDefaultPushButton(HWND window) {
  return IsButtonWindow(window) && (GetWindowLong(window, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// Repaints the default push buttons inside the window, at any depth.
void RedrawDefaultPushButtons(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsDefaultPushButton(child))
      InvalidateRect(child, nullptr, true);
    // Descends into every child, button or not, so that a default button inside a nested panel is
    // reached too.
    RedrawDefaultPushButtons(child);
  }
}

// Mouse and space bar share one pressed look, m_pushed, while m_mouseDown and m_spaceDown tell
// which press is under way. A press becomes a click only when it ends with m_pushed still set;
// losing the focus or the capture ends it without one.
class CButton final : public CControl {
public:
  CButton(HWND window, const CREATESTRUCT&) : CControl(window) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click in place of a button-down
    // message, so it has to start a press as well.
    case WM_LBUTTONDBLCLK: return OnPress(message == WM_LBUTTONDBLCLK);
    case WM_MOUSEMOVE:
      // Dragging out of the client area raises the button and dragging back pushes it again, the
      // press going on meanwhile. OnRelease therefore reads m_pushed as whether the pointer is
      // still inside.
      if (m_mouseDown)
        SetPushed(Contains(Client(), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    case WM_LBUTTONUP: return OnRelease();
    case WM_CAPTURECHANGED:
      // The capture was taken away: the press ends without a click.
      if (m_mouseDown) {
        m_mouseDown = false;
        SetPushed(false);
      }
      return 0;
    case WM_KEYDOWN:
      // A held key repeats WM_KEYDOWN; m_spaceDown lets only the first one push the button.
      if (wParam == WPARAM(VK_SPACE) && !m_spaceDown) {
        m_spaceDown = true;
        SetPushed(true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == WPARAM(VK_SPACE) && m_spaceDown) {
        m_spaceDown = false;
        // Read before SetPushed clears it. A button raised in the meantime, by BM_SETSTATE for
        // example, does not click when the key comes up.
        const bool pushed = m_pushed;
        SetPushed(false);
        if (pushed)
          Click();
      }
      return 0;
    case WM_CHAR: return 0;
    case WM_SETFOCUS:
      Redraw();
      FocusOfPushButtonChanged();
      if (Style() & BS_NOTIFY)
        SendCommand(BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS: {
      // Forgets the key, so that a later key-up does not click. The mouse press likewise ends
      // before the capture is released, so the WM_CAPTURECHANGED this causes finds nothing to
      // undo.
      m_spaceDown = false;
      if (m_mouseDown) {
        m_mouseDown = false;
        ReleaseCapture();
      }
      SetPushed(false);
      Redraw();
      FocusOfPushButtonChanged();
      if (Style() & BS_NOTIFY)
        SendCommand(BN_KILLFOCUS);
      return 0;
    }
    // The kind is checked again because BM_SETSTYLE can turn a checked box into a push button
    // while m_check keeps its value.
    case BM_GETCHECK: return KindOf(Style()) == EKind::kCheck || KindOf(Style()) == EKind::kRadio ? m_check : 0;
    case BM_SETCHECK: SetCheck(LRESULT(wParam)); return 0;
    case BM_GETSTATE:
      return m_check | (m_pushed ? BST_PUSHED : 0) | (HasFocus() ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(wParam != 0); return 0;
    case BM_SETSTYLE: {
      const std::uint32_t style = Style();
      // Only the low 16 bits, the button's own styles, are replaced; the window styles above them
      // stay. With style 0x50010000 and wParam 1 the result is 0x50010001.
      SetWindowLong(Window(), GWL_STYLE, LONG_PTR((style & ~0xFFFFu) | (std::uint32_t(wParam) & 0xFFFFu)));
      if (LOWORD(WPARAM(lParam)))
        Redraw();
      return 0;
    }
    // Clicks directly, without taking the focus or the capture and without showing the button
    // pushed.
    case BM_CLICK:
      if (IsEnabled())
        Click();
      return 0;
    case WM_STYLECHANGED: Redraw(); return 0;
    default: return CControl::Handle(message, wParam, lParam);
    }
  }

protected:
  // IsPushButton, and through it the choice of the default frame, rests on the two push button
  // flags here: an owner-drawn button counts as a push button, a check box or radio button does
  // not, even when drawn push-like.
  LRESULT DialogCode(const MSG*) override {
    const std::uint32_t style = Style();
    switch (KindOf(style)) {
    case EKind::kPush:
      return DLGC_BUTTON | ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case EKind::kOwnerDraw: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case EKind::kRadio: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case EKind::kCheck: return DLGC_BUTTON;
    }
    return 0;
  }

  void Paint(HDC dc) override {
    const std::uint32_t style = Style();
    const EKind kind = KindOf(style);
    if (kind == EKind::kOwnerDraw)
      PaintOwnerDrawn(dc);
    else if (kind == EKind::kPush || (style & BS_PUSHLIKE))
      PaintPushButton(dc, style, kind);
    else
      PaintBoxButton(dc, style, kind);
  }

private:
  // The focus came to a push button or left one: the dialog's default button
  // gives up its frame or takes it back.
  void FocusOfPushButtonChanged() {
    const EKind kind = KindOf(Style());
    // Starts at the root window, since the default button may sit in another panel than the one
    // whose focus changed.
    if (kind == EKind::kPush || kind == EKind::kOwnerDraw)
      RedrawDefaultPushButtons(GetAncestor(Window(), GA_ROOT));
  }

  // Drawn as the default: while it has the focus, or as the dialog's default
  // while no push button of the dialog has the focus.
  bool DrawnAsDefault(std::uint32_t style) const {
    if (HasFocus())
      return true;
    if ((style & BS_TYPEMASK) != BS_DEFPUSHBUTTON)
      return false;
    const HWND focus = GetFocus();
    // The dialog's default keeps its frame while the focus is nowhere, in another top-level
    // window, or in a control such as an edit field. Once the focus moves to another push button,
    // that one is framed instead.
    return !focus || GetAncestor(focus, GA_ROOT) != GetAncestor(Window(), GA_ROOT) || !IsPushButton(focus);
  }

  LRESULT OnPress(bool doubleClick) {
    const std::uint32_t style = Style();
    // These buttons report the double click first. Unless SendCommand returns false, the message
    // then goes on as an ordinary press, whose release clicks again.
    if (doubleClick && (KindOf(style) == EKind::kRadio || KindOf(style) == EKind::kOwnerDraw || (style & BS_NOTIFY)))
      if (!SendCommand(BN_DOUBLECLICKED))
        return 0;
    if (!TakeFocus())
      return 0;
    // With the capture, moves and the release outside the window still arrive here; without it a
    // press dragged off the button would never end.
    SetCapture(Window());
    m_mouseDown = true;
    SetPushed(true);
    return 0;
  }

  LRESULT OnRelease() {
    if (!m_mouseDown)
      return 0;
    // Cleared before ReleaseCapture, so that WM_CAPTURECHANGED does not take this for a press cut
    // short; m_pushed is saved before SetPushed resets it. Click comes last, and no member is
    // touched after it, as the parent's handler runs inside it.
    m_mouseDown = false;
    const bool inside = m_pushed;
    ReleaseCapture();
    SetPushed(false);
    if (inside)
      Click();
    return 0;
  }

  void SetPushed(bool pushed) {
    // Mouse moves call this continually during a press; only a real change repaints.
    if (pushed == m_pushed)
      return;
    m_pushed = pushed;
    Redraw();
  }

  // Sets the state without telling the parent. Values are brought into range first:
  // BST_INDETERMINATE on a two-state button becomes checked, and an unknown value such as 7
  // becomes unchecked.
  void SetCheck(LRESULT value) {
    const std::uint32_t style = Style();
    const EKind kind = KindOf(style);
    if (kind != EKind::kCheck && kind != EKind::kRadio)
      return;
    if (value == BST_INDETERMINATE && !IsThreeState(style))
      value = BST_CHECKED;
    else if (value != BST_CHECKED && value != BST_INDETERMINATE)
      value = BST_UNCHECKED;
    if (value == m_check)
      return;
    m_check = value;
    Redraw();
  }

  // The state changes first, then the parent hears of the click (its handler
  // reads the new state).
  void Click() {
    // Only the automatic types change their own state; for the others the parent gets BN_CLICKED
    // and has to set the check itself. Three-state boxes go from unchecked to checked to
    // indeterminate and back.
    const std::uint32_t type = Style() & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX)
      SetCheck(m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    else if (type == BS_AUTO3STATE)
      SetCheck(m_check == BST_UNCHECKED ? BST_CHECKED : m_check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED);
    else if (type == BS_AUTORADIOBUTTON) {
      SetCheck(BST_CHECKED);
      UncheckGroup();
    }
    SendCommand(BN_CLICKED);
  }

  // The other automatic radio buttons of the group: the siblings from the
  // last one with WS_GROUP up to this one, and on to the next with WS_GROUP.
  void UncheckGroup() {
    const HWND parent = GetParent(Window());
    if (!parent)
      return;
    // Collected first because the group is searched backwards as well as forwards from this
    // button. The order is that of the sibling windows, not their places on the screen.
    std::vector<HWND> siblings;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      siblings.push_back(child);
    std::size_t self = 0;
    while (self < siblings.size() && siblings[self] != Window())
      ++self;
    if (self == siblings.size())
      return;
    auto startsGroup = [&](std::size_t index) { return (GetWindowLong(siblings[index], GWL_STYLE) & WS_GROUP) != 0; };
    std::size_t first = self;
    // With WS_GROUP on siblings 1 and 4 and this button at 3, first stops at 1 and end at 4, so 1
    // and 2 are unchecked. A button that has WS_GROUP itself is the first of its group.
    while (first > 0 && !startsGroup(first))
      --first;
    std::size_t end = self + 1;
    while (end < siblings.size() && !startsGroup(end))
      ++end;
    for (std::size_t i = first; i < end; ++i) {
      if (i == self || !IsButtonWindow(siblings[i]))
        continue;
      // Plain radio buttons and other controls in the range are left alone. BM_SETCHECK sends no
      // click, so the siblings do not uncheck this button in turn, and they are off before the
      // parent hears BN_CLICKED.
      if ((GetWindowLong(siblings[i], GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessage(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }

  void PaintOwnerDrawn(HDC dc) {
    // Painted before the parent is asked, so that a parent that draws nothing leaves a plain face.
    FillSysColor(dc, Client(), kColorBtnFace);
    const HWND target = NotifyTarget();
    if (!target)
      return;
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = UINT(Identifier());
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (m_pushed ? ODS_SELECTED : 0) | (IsEnabled() ? 0 : ODS_DISABLED) | (HasFocus() ? ODS_FOCUS : 0);
    item.hwndItem = Window();
    item.hDC = dc;
    item.rcItem = Client();
    // The item is a local variable: its pointer holds only while the parent handles the message.
    SendMessage(target, WM_DRAWITEM, WPARAM(item.CtlID), reinterpret_cast<LPARAM>(&item));
  }

  void PaintPushButton(HDC dc, std::uint32_t style, EKind kind) {
    const RECT client = Client();
    // A push-like check box or radio button stays down while it is checked or indeterminate, not
    // just while pressed.
    const bool down = m_pushed || (kind != EKind::kPush && m_check != BST_UNCHECKED);
    DrawButtonFace(dc, client, down, kind == EKind::kPush && DrawnAsDefault(style));
    const std::string text = WindowText(Window());
    RECT area{client.left + 3, client.top + 2, client.right - 3, client.bottom - 2};
    if (down)
      area = RECT{area.left + 1, area.top + 1, area.right + 1, area.bottom + 1};
    SetTextColor(dc, GetSysColor(IsEnabled() ? kColorBtnText : kColorGrayText));
    if (style & BS_MULTILINE) {
      // Measuring changes the rectangle, so it works on a copy. Vertical centring applies to
      // single lines only, hence the offset by hand: text 26 high in an area of 40 starts 7 lower.
      // Text taller than the area starts at its top.
      RECT measure = area;
      DrawText(dc, text.c_str(), int(text.size()), &measure, kDtWordBreak | kDtCenter | kDtCalcRect);
      const int offset = ((area.bottom - area.top) - (measure.bottom - measure.top)) / 2;
      area.top += std::max(0, offset);
      DrawText(dc, text.c_str(), int(text.size()), &area, kDtWordBreak | kDtCenter);
    } else {
      DrawText(dc, text.c_str(), int(text.size()), &area, kDtSingleLine | kDtCenter | kDtVCenter);
    }
    // Taken from the client area, not the shifted text area, so the focus frame stays put while
    // the label moves by a pixel.
    if (HasFocus())
      DrawFocusFrame(dc, RECT{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3});
  }

  void PaintBoxButton(HDC dc, std::uint32_t style, EKind kind) {
    const RECT client = Client();
    DrawParentBackground(Window(), dc, client);
    const bool textLeft = (style & BS_LEFTTEXT) != 0;
    const int boxLeft = textLeft ? client.right - kBoxSize : client.left;
    // Centred vertically: in a client area 23 high the box starts at (23 - 13) / 2 = 5 and ends at
    // 18.
    const int boxTop = client.top + ((client.bottom - client.top) - kBoxSize) / 2;
    const RECT box{boxLeft, boxTop, boxLeft + kBoxSize, boxTop + kBoxSize};
    const bool enabled = IsEnabled();
    const int fill = (m_pushed || !enabled) ? kColorBtnFace : kColorWindow;
    const COLORREF mark = GetSysColor(enabled ? kColorWindowText : kColorGrayText);
    if (kind == EKind::kRadio) {
      FillDisc(dc, box.left, box.top, kBoxSize, GetSysColor(fill));
      DrawRing(dc, box.left, box.top, kBoxSize, GetSysColor(kColor3DDkShadow));
      if (m_check != BST_UNCHECKED)
        FillDisc(dc, box.left + 4, box.top + 4, kBoxSize - 8, mark);
    } else {
      FillSysColor(dc, box, fill);
      FrameSysColor(dc, box, kColor3DDkShadow);
      if (m_check == BST_CHECKED)
        DrawCheckMark(dc, RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, mark);
      else if (m_check == BST_INDETERMINATE)
        FillSysColor(dc, RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3},
                     enabled ? kColorBtnShadow : kColor3DLight);
    }
    const std::string text = WindowText(Window());
    RECT area = textLeft ? RECT{client.left, client.top, box.left - kBoxTextGap, client.bottom}
                         : RECT{box.right + kBoxTextGap, client.top, client.right, client.bottom};
    // A control no wider than its box has no room left: at width 13 the text would start at 13 + 4
    // = 17, past the right edge.
    if (!text.empty() && area.right > area.left) {
      SetTextColor(dc, GetSysColor(enabled ? kColorBtnText : kColorGrayText));
      const unsigned format = (style & BS_MULTILINE) ? kDtWordBreak : kDtSingleLine | kDtVCenter;
      // Kept after drawing too: the focus frame follows the measured text, not the whole area.
      RECT measure = area;
      DrawText(dc, text.c_str(), int(text.size()), &measure, format | kDtCalcRect);
      if (style & BS_MULTILINE)
        area.top += std::max(0, ((area.bottom - area.top) - (measure.bottom - measure.top)) / 2);
      DrawText(dc, text.c_str(), int(text.size()), &area, format);
      if (HasFocus()) {
        const int height = measure.bottom - measure.top;
        // Single-line text was centred by DrawText without moving area, so its top is worked out
        // here again; for several lines area.top has already been moved.
        const int top = (style & BS_MULTILINE) ? area.top : client.top + ((client.bottom - client.top) - height) / 2;
        DrawFocusFrame(dc, RECT{area.left - 1, top - 1, std::min(area.left + (measure.right - measure.left) + 1,
                                                                   client.right), top + height + 1});
      }
    } else if (HasFocus()) {
      // Around the box where the control has room for it, else just inside
      // the box's edge (a control no larger than its box, as in a table).
      const RECT around{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
      const bool room = around.left >= client.left && around.top >= client.top && around.right <= client.right &&
                        around.bottom <= client.bottom;
      DrawFocusFrame(dc, room ? around : RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2});
    }
  }

  // One of the three check values, never with the pushed or focus bits, which BM_GETSTATE adds.
  LRESULT m_check = BST_UNCHECKED;
  // The pressed look; BM_SETSTATE can set it with no press under way.
  bool m_pushed = false;
  bool m_mouseDown = false;
  bool m_spaceDown = false;
};

} // namespace

LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CButton>(window, message, wParam, lParam);
}

} // namespace Orrin::Platform::Detail

namespace Orrin::Platform {

// Asks the window itself, so a window of any class that answers with one of the push button flags
// counts.
bool IsPushButton(HWND window) {
  const LRESULT code = SendMessage(window, WM_GETDLGCODE, 0, 0);
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

} // namespace Orrin::Platform
