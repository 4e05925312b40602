#include "platform/graphics/detail/SystemTables.h"

#include <cstring>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/Objects.h"

namespace Orrin::Platform {

namespace Detail {

namespace {

// A plain light scheme: white windows, light grey controls, blue selection.
constexpr COLORREF kSystemColors[kSysColorCount] = {
    RGB(200, 200, 200), // kColorScrollBar
    RGB(58, 110, 165),  // kColorBackground
    RGB(153, 180, 209), // kColorActiveCaption
    RGB(191, 205, 219), // kColorInactiveCaption
    RGB(240, 240, 240), // kColorMenu
    RGB(255, 255, 255), // kColorWindow
    RGB(100, 100, 100), // kColorWindowFrame
    RGB(0, 0, 0),       // kColorMenuText
    RGB(0, 0, 0),       // kColorWindowText
    RGB(0, 0, 0),       // kColorCaptionText
    RGB(180, 180, 180), // kColorActiveBorder
    RGB(244, 247, 252), // kColorInactiveBorder
    RGB(171, 171, 171), // kColorAppWorkspace
    RGB(0, 120, 215),   // kColorHighlight
    RGB(255, 255, 255), // kColorHighlightText
    RGB(240, 240, 240), // kColorBtnFace
    RGB(160, 160, 160), // kColorBtnShadow
    RGB(109, 109, 109), // kColorGrayText
    RGB(0, 0, 0),       // kColorBtnText
    RGB(0, 0, 0),       // kColorInactiveCaptionText
    RGB(255, 255, 255), // kColorBtnHighlight
    RGB(105, 105, 105), // kColor3DDkShadow
    RGB(227, 227, 227), // kColor3DLight
    RGB(0, 0, 0),       // kColorInfoText
    RGB(255, 255, 225), // kColorInfoBk
};

SLogFont MakeDefaultGuiFont() {
  SLogFont font;
  font.height = -11;
  font.weight = kFwNormal;
  font.quality = kDefaultQuality;
  std::strcpy(font.faceName, kDefaultFontFamily);
  return font;
}

} // namespace

COLORREF GetSystemColor(int index) {
  return index >= 0 && index < kSysColorCount ? kSystemColors[index] : RGB(0, 0, 0);
}

const SLogFont& GetDefaultGuiLogFont() {
  static const SLogFont font = MakeDefaultGuiFont();
  return font;
}

} // namespace Detail

COLORREF GetSysColor(int index) { return Detail::GetSystemColor(index); }

HBRUSH GetSysColorBrush(int index) {
  Detail::CGdiGuard gdi;
  if (!gdi)
    return nullptr;
  Detail::CObject* brush = gdi->GetSysColorBrush(index);
  return brush ? static_cast<HBRUSH>(brush->GetHandle()) : nullptr;
}

} // namespace Orrin::Platform
