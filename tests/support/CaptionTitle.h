#pragma once
// What a window manager's frame needs to show a window's title whole: the
// title in a bold face of the GUI font, and beside it room for the frame's
// icon and three buttons, some 24 pixels each.

#include "platform/graphics/Gdi.h"

namespace OrrinTest {

inline int FrameWidthForTitle(const char* title) {
  namespace P = Orrin::Platform;
  P::SLogFont logFont;
  P::GetObject(P::GetStockObject(P::kDefaultGuiFont), logFont);
  logFont.weight = P::kFwBold;
  const P::HFONT bold = P::CreateFontIndirect(&logFont);
  const P::HDC dc = P::CreateCompatibleDC(nullptr);
  P::SelectObject(dc, bold);
  P::SSize size{};
  P::GetTextExtentPoint32(dc, title, -1, &size);
  P::DeleteDC(dc);
  P::DeleteObject(bold);
  return size.cx + 4 * 24;
}

} // namespace OrrinTest
