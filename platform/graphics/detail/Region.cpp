/*
 * Builds and edits clamped integer regions on top of pixman. Coordinates arrive as 64-bit or
 * unordered values and are clamped before pixman's 32-bit calls, so later arithmetic has headroom.
 * The pixman structure stays initialised between calls, because the setters release or clear it
 * before storing a new shape.
 */
#include "platform/graphics/detail/Region.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Orrin::Platform::Detail {

namespace {

std::int32_t Limit(std::int64_t value) {
  return std::int32_t(std::clamp(value, -kRegionLimit, kRegionLimit));
}

} // namespace

CRegion::CRegion(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  pixman_region32_init(&m_region);
  SetRect(left, top, right, bottom);
}

void CRegion::SetRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  const std::int32_t l = Limit(left), t = Limit(top), r = Limit(right), b = Limit(bottom);
  // Tested after clamping, so a rectangle wholly past the limit is empty too: left 2^29 + 5 and
  // right 2^29 + 9 both become 2^29.
  if (l >= r || t >= b) {
    pixman_region32_clear(&m_region);
    return;
  }
  pixman_region32_fini(&m_region);
  pixman_region32_init_rect(&m_region, l, t, unsigned(r - l), unsigned(b - t));
}

void CRegion::Xor(const CRegion& other) {
  // The intersection is copied out first, since Union overwrites this region.
  CRegion both(*this);
  both.Intersect(other);
  Union(other);
  Subtract(both);
}

void CRegion::Offset(std::int64_t dx, std::int64_t dy) {
  if (IsEmpty() || (dx == 0 && dy == 0))
    return;
  const SRect box = GetBox();
  // Whatever would leave the limit is cut first, so the move cannot overflow.
  const std::int64_t dxLimited = std::clamp(dx, -3 * kRegionLimit, 3 * kRegionLimit);
  // A shift beyond twice the limit already pushes everything out, so clamping to three times loses
  // nothing, and the value still fits an int.
  const std::int64_t dyLimited = std::clamp(dy, -3 * kRegionLimit, 3 * kRegionLimit);
  if (box.left + dxLimited < -kRegionLimit || box.right + dxLimited > kRegionLimit ||
      box.top + dyLimited < -kRegionLimit || box.bottom + dyLimited > kRegionLimit) {
    // The window is in coordinates before the move: with dx = 10, columns from 2^29 - 10 on are
    // cut.
    Intersect(CRegion(-kRegionLimit - dxLimited, -kRegionLimit - dyLimited, kRegionLimit - dxLimited,
                      kRegionLimit - dyLimited));
    if (IsEmpty())
      return;
  }
  pixman_region32_translate(&m_region, int(dxLimited), int(dyLimited));
}

// The boxes must not come from this region's own GetBoxes, whose storage is released first.
void CRegion::SetBoxes(std::span<const pixman_box32_t> boxes) {
  pixman_region32_fini(&m_region);
  if (!pixman_region32_init_rects(&m_region, boxes.data(), int(boxes.size()))) {
    // Reinitialised so that the destructor finds a valid, empty region.
    pixman_region32_init(&m_region);
    throw std::bad_alloc();
  }
}

void CRegion::SetRectangles(std::span<const SRect> rectangles) {
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(rectangles.size());
  for (const SRect& r : rectangles) {
    const pixman_box32_t box{Limit(std::min(r.left, r.right)), Limit(std::min(r.top, r.bottom)),
                             Limit(std::max(r.left, r.right)), Limit(std::max(r.top, r.bottom))};
    if (box.x1 < box.x2 && box.y1 < box.y2)
      boxes.push_back(box);
  }
  SetBoxes(boxes);
}

bool CRegion::Overlaps(const SRect& rect) const {
  if (rect.left >= rect.right || rect.top >= rect.bottom)
    return false;
  const pixman_box32_t box{rect.left, rect.top, rect.right, rect.bottom};
  // Partial overlap counts as well as full containment.
  return pixman_region32_contains_rectangle(&m_region, &box) != PIXMAN_REGION_OUT;
}

SRect CRegion::GetBox() const {
  if (IsEmpty())
    return {};
  const pixman_box32_t* extents = pixman_region32_extents(&m_region);
  return {extents->x1, extents->y1, extents->x2, extents->y2};
}

int CRegion::GetKind() const {
  if (IsEmpty())
    return kNullRegion;
  return pixman_region32_n_rects(&m_region) == 1 ? kSimpleRegion : kComplexRegion;
}

} // namespace Orrin::Platform::Detail
