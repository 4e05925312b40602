/*
 * Decides whether a native window takes a key itself. WantsKey sends WM_GETDLGCODE to the window's
 * previous procedure and passes the answer, with the key, to WantsKeyOfDialogCodes. That function
 * is static and depends on nothing but its two arguments.
 */
#include "gui/InputTargets.h"

#include "gui/NativeEvents.h"

namespace Orrin::GUI {

bool CNativeKeyboardTarget::WantsKey(const IKeyEvent& event) {
  const INativeEvent& key = event.GetNativeEvent();
  // The procedure's answer is read back from this same event after the call.
  CWin32NativeEvent question(key.GetHandle(), Platform::WM_GETDLGCODE, key.GetWParam(), 0);
  GetWindowProc().CallDefaultWindowProc(question);
  return WantsKeyOfDialogCodes(question.GetResult(), event.GetKey());
}

bool CNativeKeyboardTarget::WantsKeyOfDialogCodes(LRESULT codes, EKeyCode key) {
  if (codes & Platform::DLGC_WANTALLKEYS)
    return true;
  // Comes before the general table because it is the looser rule: with DLGC_HASSETSEL alone Left
  // is taken, while below it needs DLGC_WANTARROWS.
  if (codes & Platform::DLGC_HASSETSEL) {
    // An edit box: everything but Return, Escape, and Tab unless it asks.
    switch (key) {
    case kKeyReturn:
    case kKeyEscape: return false;
    case kKeyTab:
      return (codes & Platform::DLGC_WANTTAB) != 0;
    default: return true;
    }
  }
  switch (key) {
  case kKeyNone:
    return (codes & Platform::DLGC_WANTCHARS) != 0;
  case kKeyReturn:
    return (codes & Platform::DLGC_DEFPUSHBUTTON) != 0;
  case kKeySpace:
    return (codes & Platform::DLGC_BUTTON) != 0 ||
           (codes & (Platform::DLGC_DEFPUSHBUTTON | Platform::DLGC_UNDEFPUSHBUTTON |
                     Platform::DLGC_RADIOBUTTON)) != 0;
  case kKeyTab:
    return (codes & Platform::DLGC_WANTTAB) != 0;
  case kKeyUp:
  case kKeyDown:
  case kKeyLeft:
  case kKeyRight:
    return (codes & Platform::DLGC_WANTARROWS) != 0;
  default: return false; // Escape, Shift, Alt, the page keys and every key above
  }
}

} // namespace Orrin::GUI
