/*
 * Decodes the parameters of native window messages for the typed event views. Nothing is cached:
 * the getters here read wParam or lParam again at each call, so the native event must outlive its
 * view. Only the modifier check looks elsewhere, at the thread's key state.
 */
#include "gui/NativeEvents.h"

#include "gui/WindowHelpers.h"

namespace Orrin::GUI {

bool Detail::CNativeEventView::IsKeyDown(EModifierKey key) {
  // The high bit says the key is down. The mask leaves out the low toggle bit, so a key toggled on
  // but not held (0x0001) gives false.
  return (std::uint16_t(Platform::GetKeyState(GetKeyModifierVirtualKey(key))) & 0xFF80u) != 0;
}

C2DPoint CWin32PositionEvent::GetPosition() const {
  const LPARAM value = GetNativeEvent().GetLParam();
  // Signed halves keep points left of or above the window negative: lParam 0xFFFB000A with offset
  // (20, 30) gives (10 + 20, -5 + 30) = (30, 25).
  return C2DPoint(Platform::GET_X_LPARAM(value) + m_offset.x, Platform::GET_Y_LPARAM(value) + m_offset.y);
}

bool CWin32MouseEvent::IsButtonPressed(EMouseButton button) const {
  const WPARAM flags = GetNativeEvent().GetWParam();
  switch (button) {
  case kMouseLeft:
    return (flags & Platform::MK_LBUTTON) != 0;
  case kMouseRight:
    return (flags & Platform::MK_RBUTTON) != 0;
  case kMouseMiddle:
    return (flags & Platform::MK_MBUTTON) != 0;
  case kMouseExtra:
    return (flags & (Platform::MK_XBUTTON1 | Platform::MK_XBUTTON2)) != 0;
  default: return false;
  }
}

bool CWin32MouseEvent::IsAnyButtonPressed() const {
  return (GetNativeEvent().GetWParam() & (Platform::MK_LBUTTON | Platform::MK_RBUTTON | Platform::MK_MBUTTON |
                                          Platform::MK_XBUTTON1 | Platform::MK_XBUTTON2)) != 0;
}

C2DSize CWin32SizeEvent::GetSize() const {
  const LPARAM value = GetNativeEvent().GetLParam();
  return C2DSize(Platform::GET_X_LPARAM(value), Platform::GET_Y_LPARAM(value));
}

EKeyCode CWin32KeyEvent::GetKey() const {
  // WM_CHAR carries a character, not a virtual key: 'p' is 0x70, which is also the key code of F1.
  if (GetNativeEvent().GetMessage() == Platform::WM_CHAR)
    return kKeyNone;
  return TranslateVirtualKey(int(GetNativeEvent().GetWParam()));
}

unsigned char CWin32KeyEvent::GetCharacter() const {
  if (GetNativeEvent().GetMessage() != Platform::WM_CHAR)
    return 0xFF;
  return static_cast<unsigned char>(GetNativeEvent().GetWParam() & 0xFF);
}

C2DRectangle CWin32OpenEvent::GetRectangle() const {
  const auto* create = reinterpret_cast<const Platform::CREATESTRUCT*>(GetNativeEvent().GetLParam());
  if (!create)
    return C2DRectangle();
  return C2DRectangle(create->x, create->y, create->cx, create->cy);
}

int CWin32MouseWheelEvent::GetWheelSteps() const {
  // A delta of -240 gives -2; a partial notch such as 60 gives 0.
  return Platform::GET_WHEEL_DELTA_WPARAM(GetNativeEvent().GetWParam()) / Platform::WHEEL_DELTA;
}

} // namespace Orrin::GUI
