#include "gui/NativeEvents.h"

#include "gui/WindowHelpers.h"

namespace Orrin::GUI {

using namespace Platform;

bool Detail::CNativeEventView::IsKeyDown(EModifierKey key) {
  return (std::uint16_t(GetKeyState(GetKeyModifierVirtualKey(key))) & 0xFF80u) != 0;
}

C2DPoint CWin32PositionEvent::GetPosition() const {
  const LPARAM value = GetNativeEvent().GetLParam();
  return C2DPoint(GET_X_LPARAM(value) + m_offset.x, GET_Y_LPARAM(value) + m_offset.y);
}

bool CWin32MouseEvent::IsButtonPressed(EMouseButton button) const {
  const WPARAM flags = GetNativeEvent().GetWParam();
  switch (button) {
  case kMouseLeft: return (flags & MK_LBUTTON) != 0;
  case kMouseRight: return (flags & MK_RBUTTON) != 0;
  case kMouseMiddle: return (flags & MK_MBUTTON) != 0;
  case kMouseExtra: return (flags & (MK_XBUTTON1 | MK_XBUTTON2)) != 0;
  default: return false;
  }
}

bool CWin32MouseEvent::IsAnyButtonPressed() const {
  return (GetNativeEvent().GetWParam() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)) != 0;
}

C2DSize CWin32SizeEvent::GetSize() const {
  const LPARAM value = GetNativeEvent().GetLParam();
  return C2DSize(GET_X_LPARAM(value), GET_Y_LPARAM(value));
}

EKeyCode CWin32KeyEvent::GetKey() const {
  if (GetNativeEvent().GetMessage() == WM_CHAR)
    return kKeyNone;
  return TranslateVirtualKey(int(GetNativeEvent().GetWParam()));
}

unsigned char CWin32KeyEvent::GetCharacter() const {
  if (GetNativeEvent().GetMessage() != WM_CHAR)
    return 0xFF;
  return static_cast<unsigned char>(GetNativeEvent().GetWParam() & 0xFF);
}

C2DRectangle CWin32OpenEvent::GetRectangle() const {
  const auto* create = reinterpret_cast<const CREATESTRUCT*>(GetNativeEvent().GetLParam());
  if (!create)
    return C2DRectangle();
  return C2DRectangle(create->x, create->y, create->cx, create->cy);
}

int CWin32MouseWheelEvent::GetWheelSteps() const {
  return GET_WHEEL_DELTA_WPARAM(GetNativeEvent().GetWParam()) / WHEEL_DELTA;
}

} // namespace Orrin::GUI
