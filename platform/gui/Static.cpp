// Static text.

#include "platform/gui/Controls.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"

namespace Orrin::Platform::Detail {

namespace {

// Shows text and reports clicks; messages it does not treat itself go on to CControl. A click
// takes two messages: the press sets m_pressed, and only a release that finds it set sends
// STN_CLICKED, so a press begun elsewhere does not count.
class CStatic final : public CControl {
public:
  CStatic(HWND window, const CREATESTRUCT&) : CControl(window) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse passes through to what lies below.
      if (!(Style() & SS_NOTIFY))
        return HTTRANSPARENT;
      return Default(message, wParam, lParam);
    case WM_LBUTTONDOWN: m_pressed = true; return 0;
    case WM_LBUTTONUP:
      if (m_pressed) {
        m_pressed = false;
        SendCommand(STN_CLICKED);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      // The second press of a double click arrives here instead of as WM_LBUTTONDOWN. With the
      // flag clear, the release that follows sends nothing, so down, up, double click, up gives
      // one STN_CLICKED and one STN_DBLCLK.
      m_pressed = false;
      SendCommand(STN_DBLCLK);
      return 0;
    default: return CControl::Handle(message, wParam, lParam);
    }
  }

protected:
  LRESULT DialogCode(const MSG*) override { return DLGC_STATIC; }

  void Paint(HDC dc) override {
    const RECT client = Client();
    // The parent may choose the colours (WM_CTLCOLORSTATIC): it sets them on
    // the device context and answers a brush for the background.
    SetTextColor(dc, GetSysColor(kColorWindowText));
    SetBkColor(dc, GetSysColor(kColorBtnFace));
    HBRUSH brush = nullptr;
    if (const HWND target = NotifyTarget())
      brush = reinterpret_cast<HBRUSH>(
          SendMessage(target, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Window())));
    // SendMessage ran the parent's handler, which may have destroyed this window, so check before
    // using it again.
    if (IsDestroyed())
      return;
    // A null answer, or a handle that is not a brush, falls back to the parent's background.
    if (brush && GetObjectType(brush) == kObjBrush)
      FillRect(dc, &client, brush);
    else
      DrawParentBackground(Window(), dc, client);
    // Set after the parent has answered, so a disabled control is grey whatever text colour the
    // parent chose.
    if (!IsEnabled())
      SetTextColor(dc, GetSysColor(kColorGrayText));
    SetBkMode(dc, kTransparent);
    const std::uint32_t style = Style();
    const std::uint32_t type = style & SS_TYPEMASK;
    unsigned format = 0;
    if (type == SS_CENTER)
      format = kDtCenter | kDtWordBreak;
    else if (type == SS_RIGHT)
      format = kDtRight | kDtWordBreak;
    else if (type == SS_LEFT)
      format = kDtWordBreak;
    else
      format = kDtSingleLine;
    // DrawText centres vertically only in single-line mode, so word breaking has to go.
    if (style & SS_CENTERIMAGE)
      format = (format & ~kDtWordBreak) | kDtSingleLine | kDtVCenter;
    const std::string text = WindowText(Window());
    RECT area = client;
    DrawText(dc, text.c_str(), int(text.size()), &area, format);
  }

private:
  bool m_pressed = false;
};

} // namespace

LRESULT StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CStatic>(window, message, wParam, lParam);
}

} // namespace Orrin::Platform::Detail
