#pragma once
// Drawing pieces the controls share: fills and frames in colours, focus
// rectangles, arrow glyphs, check marks, round boxes, and the parent's
// background behind a control. Everything draws through the device-context
// layer; nothing here holds the window system's lock.

#include <string>

#include "platform/graphics/Gdi.h"
#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform::Detail {

void FillColor(HDC dc, const RECT& rect, COLORREF color);
void FillSysColor(HDC dc, const RECT& rect, int colorIndex);
// A frame one pixel wide just inside the rectangle.
void FrameColor(HDC dc, const RECT& rect, COLORREF color);
void FrameSysColor(HDC dc, const RECT& rect, int colorIndex);
// A dotted frame (every other pixel) in the window text colour.
void DrawFocusFrame(HDC dc, const RECT& rect);

enum class EArrow { kUp, kDown, kLeft, kRight };
// A filled triangle centred in the rectangle.
void DrawArrowGlyph(HDC dc, const RECT& rect, EArrow direction, COLORREF color);
// A tick mark inside a check box's square.
void DrawCheckMark(HDC dc, const RECT& box, COLORREF color);
// A filled disc and a one-pixel ring of the given diameter at (left, top).
void FillDisc(HDC dc, int left, int top, int diameter, COLORREF color);
void DrawRing(HDC dc, int left, int top, int diameter, COLORREF color);

// A push button's face: the face colour, a one-pixel border (two pixels in the
// highlight colour for the default button), sunken while pushed.
void DrawButtonFace(HDC dc, const RECT& rect, bool pushed, bool isDefault);

// Fills the rectangle (client coordinates of window) with the button face
// colour and then asks the parent to draw its background and content there
// (WM_ERASEBKGND and WM_PRINTCLIENT into the same device context, moved to
// the parent's coordinates and clipped to the rectangle), as controls that
// let their parent show through do.
void DrawParentBackground(HWND window, HDC dc, const RECT& rect);

// A device context with a font selected, to measure text (the screen's).
class CFontDC {
public:
  explicit CFontDC(HFONT font);
  ~CFontDC();
  CFontDC(const CFontDC&) = delete;
  CFontDC& operator=(const CFontDC&) = delete;
  HDC Get() const { return m_dc; }
  // The height of a line of text in the font.
  int LineHeight() const;

private:
  HDC m_dc = nullptr;
  HGDIOBJ m_previous = nullptr;
};

// The window's text (UTF-8) as it answers WM_GETTEXT.
std::string WindowText(HWND window);

} // namespace Orrin::Platform::Detail
