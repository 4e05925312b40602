/*
 * Does the rectangle arithmetic for the window system and the rectangle operations of CPixelRegion
 * on top of pixman. Right and bottom edges are exclusive throughout. Empty or inverted rectangles
 * are sorted out before pixman sees them, and operations that may need memory pass their result to
 * Check, which empties the region and throws on failure.
 */
#include "platform/gui/detail/PixelRegion.h"

#include <algorithm>

namespace Orrin::Platform::Detail {

bool IsEmptyRect(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet would give an inverted result; callers get all zeros instead.
  if (IsEmptyRect(result))
    return RECT{};
  return result;
}

RECT OffsetRect(const RECT& rect, int dx, int dy) {
  return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

RECT MakeRect(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

void CPixelRegion::Add(const RECT& rect) {
  if (IsEmptyRect(rect))
    return;
  // The sizes are unsigned: without the test above, an inverted rectangle's negative width would
  // wrap to a huge one.
  Check(pixman_region32_union_rect(&m_region, &m_region, rect.left, rect.top, unsigned(rect.right - rect.left),
                                   unsigned(rect.bottom - rect.top)));
}

void CPixelRegion::Subtract(const RECT& rect) {
  if (IsEmptyRect(rect))
    return;
  // The temporary region is built first, so running out of memory there leaves this region as it
  // was.
  CPixelRegion other(rect);
  Subtract(other);
}

void CPixelRegion::Intersect(const RECT& rect) {
  // Nothing lies inside an empty rectangle, so the region becomes empty, whereas Add and Subtract
  // leave it unchanged.
  if (IsEmptyRect(rect)) {
    Clear();
    return;
  }
  Check(pixman_region32_intersect_rect(&m_region, &m_region, rect.left, rect.top, unsigned(rect.right - rect.left),
                                       unsigned(rect.bottom - rect.top)));
}

bool CPixelRegion::Intersects(const RECT& rect) const {
  if (IsEmptyRect(rect))
    return false;
  pixman_box32_t box{rect.left, rect.top, rect.right, rect.bottom};
  // A partial overlap counts too. A region spanning x 0 to 10 does not meet a rectangle starting
  // at x 10.
  return pixman_region32_contains_rectangle(&m_region, &box) != PIXMAN_REGION_OUT;
}

RECT CPixelRegion::GetBounds() const {
  if (IsEmpty())
    return RECT{};
  const pixman_box32_t* box = pixman_region32_extents(&m_region);
  return RECT{box->x1, box->y1, box->x2, box->y2};
}

std::vector<RECT> CPixelRegion::GetRectangles() const {
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&m_region, &count);
  std::vector<RECT> result;
  result.reserve(std::size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i)
    result.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return result;
}

} // namespace Orrin::Platform::Detail
