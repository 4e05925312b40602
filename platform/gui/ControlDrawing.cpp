// Drawing pieces shared by the controls.

#include "platform/gui/detail/ControlDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform::Detail {

// Draws the small pieces that controls are painted from: filled and framed rectangles, focus dots,
// arrows, check marks, discs and rings. Shapes are built from thin FillRect strips or single
// pixels, with the right and bottom edges of a rectangle exclusive. Helpers that create a brush
// delete it before returning, and empty rectangles draw nothing. DrawButtonFace combines the
// system-colour helpers, while DrawParentBackground has the parent paint into the control's device
// context. CFontDC and WindowText serve measuring and reading text instead of drawing.
void FillColor(HDC dc, const RECT& rect, COLORREF color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top)
    return;
  const HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The brush from GetSysColorBrush belongs to the system, so unlike the one in FillColor it is not
// deleted here.
void FillSysColor(HDC dc, const RECT& rect, int colorIndex) {
  if (rect.right > rect.left && rect.bottom > rect.top)
    FillRect(dc, &rect, GetSysColorBrush(colorIndex));
}

void FrameColor(HDC dc, const RECT& rect, COLORREF color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top)
    return;
  const HBRUSH brush = CreateSolidBrush(color);
  // One-pixel strips along the inside of the rectangle. They overlap at the corners, which does
  // not show with a solid colour.
  const RECT sides[] = {{rect.left, rect.top, rect.right, rect.top + 1},
                        {rect.left, rect.bottom - 1, rect.right, rect.bottom},
                        {rect.left, rect.top, rect.left + 1, rect.bottom},
                        {rect.right - 1, rect.top, rect.right, rect.bottom}};
  for (const RECT& side : sides)
    FillRect(dc, &side, brush);
  DeleteObject(brush);
}

void FrameSysColor(HDC dc, const RECT& rect, int colorIndex) { FrameColor(dc, rect, GetSysColor(colorIndex)); }

// Each loop stops one pixel short of its corner and the next one starts there, so no pixel is
// visited twice. The frame has an even number of pixels, so the dots also alternate where the end
// meets the start: 4 by 3 gives 3 + 2 + 3 + 2 = 10 pixels, 5 of them drawn.
void DrawFocusFrame(HDC dc, const RECT& rect) {
  if (rect.right - rect.left < 2 || rect.bottom - rect.top < 2)
    return;
  const COLORREF color = GetSysColor(kColorWindowText);
  // Every other pixel along the frame, continuing round the corners.
  int step = 0;
  auto dot = [&](int x, int y) {
    if ((step++ & 1) == 0)
      SetPixel(dc, x, y, color);
  };
  for (int x = rect.left; x < rect.right - 1; ++x)
    dot(x, rect.top);
  for (int y = rect.top; y < rect.bottom - 1; ++y)
    dot(rect.right - 1, y);
  for (int x = rect.right - 1; x > rect.left; --x)
    dot(x, rect.bottom - 1);
  for (int y = rect.bottom - 1; y > rect.top; --y)
    dot(rect.left, y);
}

void DrawArrowGlyph(HDC dc, const RECT& rect, EArrow direction, COLORREF color) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const bool vertical = direction == EArrow::kUp || direction == EArrow::kDown;
  // Depth 4 (7 pixels across), smaller in small rectangles.
  const int room = std::min(vertical ? width : height, (vertical ? height : width) * 2);
  // A 16 by 16 rectangle has room 16 and gets the full depth of 4; 9 by 9 gives (9 - 2) / 3 = 2.
  // The lower bound keeps at least the tip visible.
  const int depth = std::clamp((room - 2) / 3, 1, 4);
  const int centreX = rect.left + (width - 1) / 2;
  const int centreY = rect.top + (height - 1) / 2;
  const HBRUSH brush = CreateSolidBrush(color);
  for (int i = 0; i < depth; ++i) {
    // i runs from the tip to the base.
    RECT line;
    if (vertical) {
      // The two roundings make both directions cover the same rows: at depth 4 with centreY 7, up
      // runs from 5 to 8 and down from 8 to 5.
      const int y = direction == EArrow::kUp ? centreY - depth / 2 + i : centreY + (depth - 1) / 2 - i;
      line = RECT{centreX - i, y, centreX + i + 1, y + 1};
    } else {
      const int x = direction == EArrow::kLeft ? centreX - depth / 2 + i : centreX + (depth - 1) / 2 - i;
      line = RECT{x, centreY - i, x + 1, centreY + i + 1};
    }
    FillRect(dc, &line, brush);
  }
  DeleteObject(brush);
}

// The mark is sized by the shorter side and placed from the top left corner, so a box that is not
// square does not centre it.
void DrawCheckMark(HDC dc, const RECT& box, COLORREF color) {
  const int size = std::min(box.right - box.left, box.bottom - box.top);
  if (size < 5)
    return;
  // A short stroke down to the right, then a long one up to the right, two
  // pixels thick.
  const int left = box.left + size / 5;
  const int bottom = box.top + size * 3 / 4;
  const int shortLength = size / 4;
  // What remains of the width after a fifth on either side and the short stroke. For size 13, left
  // is 2, shortLength 3 and longLength 13 - 4 - 3 = 6, so the mark spans columns 2 to 11.
  const int longLength = size - 2 * (size / 5) - shortLength;
  const HBRUSH brush = CreateSolidBrush(color);
  for (int i = 0; i <= shortLength; ++i) {
    const RECT r{left + i, bottom - shortLength + i - 1, left + i + 1, bottom - shortLength + i + 1};
    FillRect(dc, &r, brush);
  }
  // Starts at 1 because the short stroke has already drawn the column where the two meet.
  for (int i = 1; i <= longLength; ++i) {
    const int x = left + shortLength + i;
    const RECT r{x, bottom - i - 1, x + 1, bottom - i + 1};
    FillRect(dc, &r, brush);
  }
  DeleteObject(brush);
}

namespace {

// The half-widths of the rows of a disc: row y spans centre - w .. centre + w.
std::vector<double> DiscRows(int diameter) {
  std::vector<double> rows(std::size_t(std::max(diameter, 0)));
  const double radius = diameter / 2.0;
  for (int y = 0; y < diameter; ++y) {
    // Measured from the middle of the pixel row, which keeps the top and bottom halves symmetric.
    // For diameter 4 the half-widths are about 1.32, 1.94, 1.94 and 1.32, which RowSpan rounds to
    // 2, 4, 4 and 2 pixels.
    const double dy = y + 0.5 - radius;
    const double squared = radius * radius - dy * dy;
    rows[std::size_t(y)] = squared > 0 ? std::sqrt(squared) : 0.0;
  }
  return rows;
}

// The columns [first, last) a row of a disc covers.
void RowSpan(int left, int diameter, double halfWidth, int& first, int& last) {
  const double centre = left + diameter / 2.0;
  first = int(std::lround(centre - halfWidth));
  last = int(std::lround(centre + halfWidth));
}

} // namespace

void FillDisc(HDC dc, int left, int top, int diameter, COLORREF color) {
  const std::vector<double> rows = DiscRows(diameter);
  const HBRUSH brush = CreateSolidBrush(color);
  for (int y = 0; y < diameter; ++y) {
    int first = 0, last = 0;
    RowSpan(left, diameter, rows[std::size_t(y)], first, last);
    const RECT r{first, top + y, last, top + y + 1};
    if (last > first)
      FillRect(dc, &r, brush);
  }
  DeleteObject(brush);
}

void DrawRing(HDC dc, int left, int top, int diameter, COLORREF color) {
  // The disc's pixels that the disc two pixels smaller, one pixel inside, leaves.
  const std::vector<double> outer = DiscRows(diameter);
  const std::vector<double> inner = DiscRows(diameter - 2);
  for (int y = 0; y < diameter; ++y) {
    int first = 0, last = 0;
    RowSpan(left, diameter, outer[std::size_t(y)], first, last);
    int innerFirst = 0, innerLast = 0;
    // The first and last rows have no inner row, and diameters up to 2 have none at all. The inner
    // span then stays 0 to 0, which excludes nothing, so the whole outer row is drawn.
    if (y >= 1 && y - 1 < diameter - 2)
      RowSpan(left + 1, diameter - 2, inner[std::size_t(y - 1)], innerFirst, innerLast);
    for (int x = first; x < last; ++x)
      if (x < innerFirst || x >= innerLast)
        SetPixel(dc, x, top + y, color);
  }
}

void DrawButtonFace(HDC dc, const RECT& rect, bool pushed, bool isDefault) {
  FillSysColor(dc, rect, pushed ? kColor3DLight : kColorBtnFace);
  if (isDefault) {
    FrameSysColor(dc, rect, kColorHighlight);
    FrameSysColor(dc, RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, kColorHighlight);
  } else {
    FrameSysColor(dc, rect, pushed ? kColor3DDkShadow : kColorBtnShadow);
  }
}

void DrawParentBackground(HWND window, HDC dc, const RECT& rect) {
  // Painted first so that a window without a parent, or a parent that draws nothing, still gets a
  // plain background.
  FillSysColor(dc, rect, kColorBtnFace);
  const HWND parent = (GetWindowLong(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
  if (!parent)
    return;
  POINT origin{0, 0};
  MapWindowPoints(window, parent, &origin, 1);
  const int saved = SaveDC(dc);
  // The rectangle is in the control's coordinates, so the clip has to be set before the origin
  // moves.
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  // Makes the parent's coordinates line up with the control: for a child at (20, 30), the parent's
  // point (20, 30) lands on the control's (0, 0).
  OffsetViewportOrgEx(dc, -origin.x, -origin.y, nullptr);
  SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessage(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  RestoreDC(dc, saved);
}

CFontDC::CFontDC(HFONT font) : m_dc(GetDC(nullptr)) {
  if (m_dc)
    m_previous = SelectObject(m_dc, font);
}

CFontDC::~CFontDC() {
  if (m_dc) {
    // The earlier font goes back in before the release, so the caller's font is no longer selected
    // and may be deleted afterwards.
    SelectObject(m_dc, m_previous);
    ReleaseDC(nullptr, m_dc);
  }
}

int CFontDC::LineHeight() const {
  STextMetric metrics;
  // Without a device context or metrics, 13 pixels stand in, so layout still gets a usable height.
  return m_dc && GetTextMetrics(m_dc, &metrics) ? metrics.height : 13;
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLength(window);
  if (length <= 0)
    return {};
  std::string text(std::size_t(length) + 1, '\0');
  const int copied = GetWindowText(window, text.data(), length + 1);
  // Drops the terminator's byte, and anything beyond what was really copied if the text became
  // shorter between the two calls.
  text.resize(std::size_t(std::clamp(copied, 0, length)));
  return text;
}

} // namespace Orrin::Platform::Detail
