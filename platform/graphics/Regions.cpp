// Rectangle-list regions.

#include <algorithm>

#include "platform/graphics/Gdi.h"
#include "platform/graphics/detail/Objects.h"

namespace Orrin::Platform {

namespace {

// Turns a handle into its object, or into null when the guard tests false or the handle is
// refused, so callers need only test this one result. They hold their guard for as long as they
// use the object.
Detail::CRegionObject* FindRegion(const Detail::CGdiGuard& gdi, HRGN region) {
  return gdi ? gdi.Handles().Find<Detail::CRegionObject>(region, kObjRegion) : nullptr;
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Detail::CGdiGuard gdi;
  if (!gdi)
    return nullptr;
  auto* region = new Detail::CRegionObject;
  // The corners may come in either order: left 10, top 20, right 2, bottom 5 becomes left 2, top
  // 5, right 10, bottom 20.
  region->GetRegion().SetRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                              std::max(top, bottom));
  return static_cast<HRGN>(gdi.Handles().Insert(region));
}

HRGN CreateRectRgnIndirect(const SRect* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

bool SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  Detail::CGdiGuard gdi;
  Detail::CRegionObject* object = FindRegion(gdi, region);
  if (!object)
    return false;
  object->GetRegion().SetRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                              std::max(top, bottom));
  return true;
}

bool SetRectListRgn(HRGN region, const SRect* rects, int count) {
  Detail::CGdiGuard gdi;
  Detail::CRegionObject* object = FindRegion(gdi, region);
  // A null list is accepted when count is 0 or less. A negative count becomes 0 below, since its
  // cast to size_t would otherwise give a huge length.
  if (!object || (!rects && count > 0))
    return false;
  object->GetRegion().SetRectangles({rects, std::size_t(std::max(count, 0))});
  return true;
}

int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) {
  Detail::CGdiGuard gdi;
  Detail::CRegionObject* target = FindRegion(gdi, destination);
  Detail::CRegionObject* first = FindRegion(gdi, a);
  // Copy mode never looks b up, so b may be null; first stands in for it and the check below still
  // passes.
  Detail::CRegionObject* second = mode == kRgnCopy ? first : FindRegion(gdi, b);
  if (!target || !first || !second)
    return kRegionError;
  // A region combined into itself (as when parts are added one by one) is
  // changed where it is, without a copy of what it holds.
  const bool inPlace = target == first && target != second;
  // The other cases work on a copy, because the destination may also be the second operand: for a
  // minus destination, writing a into the destination first would lose what has to be subtracted.
  Detail::CRegion copy;
  if (!inPlace)
    copy = first->GetRegion();
  Detail::CRegion& result = inPlace ? target->GetRegion() : copy;
  switch (mode) {
  case kRgnAnd:
    result.Intersect(second->GetRegion());
    break;
  case kRgnOr:
    result.Union(second->GetRegion());
    break;
  case kRgnXor:
    result.Xor(second->GetRegion());
    break;
  case kRgnDiff:
    result.Subtract(second->GetRegion());
    break;
  case kRgnCopy:
    break;
  default:
    // An unknown mode leaves the destination as it was: in place nothing has been changed yet, and
    // otherwise the copy is dropped.
    return kRegionError;
  }
  if (!inPlace)
    target->GetRegion() = result;
  return result.GetKind();
}

int OffsetRgn(HRGN region, int dx, int dy) {
  Detail::CGdiGuard gdi;
  Detail::CRegionObject* object = FindRegion(gdi, region);
  if (!object)
    return kRegionError;
  object->GetRegion().Offset(dx, dy);
  return object->GetRegion().GetKind();
}

int GetRgnBox(HRGN region, SRect* box) {
  Detail::CGdiGuard gdi;
  Detail::CRegionObject* object = FindRegion(gdi, region);
  if (!object || !box)
    return kRegionError;
  *box = object->GetRegion().GetBox();
  return object->GetRegion().GetKind();
}

bool PtInRegion(HRGN region, int x, int y) {
  Detail::CGdiGuard gdi;
  Detail::CRegionObject* object = FindRegion(gdi, region);
  return object && object->GetRegion().Contains(x, y);
}

bool RectInRegion(HRGN region, const SRect* rect) {
  Detail::CGdiGuard gdi;
  Detail::CRegionObject* object = FindRegion(gdi, region);
  if (!object || !rect)
    return false;
  return object->GetRegion().Overlaps({std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                                       std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)});
}

bool EqualRgn(HRGN a, HRGN b) {
  Detail::CGdiGuard gdi;
  Detail::CRegionObject* first = FindRegion(gdi, a);
  Detail::CRegionObject* second = FindRegion(gdi, b);
  // A refused handle makes the answer false, even when the same bad handle is given twice.
  return first && second && first->GetRegion().Equals(second->GetRegion());
}

// Returns how many boxes the region holds, not how many were written, so a caller can pass null
// rects to learn the size and call again. With 5 boxes and a capacity of 3, the first 3 are
// written and 5 is returned; 0 also stands for a refused handle.
int GetRegionRects(HRGN region, SRect* rects, int capacity) {
  Detail::CGdiGuard gdi;
  Detail::CRegionObject* object = FindRegion(gdi, region);
  if (!object)
    return 0;
  const auto boxes = object->GetRegion().GetBoxes();
  for (int i = 0; rects && i < std::min(capacity, int(boxes.size())); ++i)
    rects[i] = {boxes[std::size_t(i)].x1, boxes[std::size_t(i)].y1, boxes[std::size_t(i)].x2,
                boxes[std::size_t(i)].y2};
  return int(boxes.size());
}

} // namespace Orrin::Platform
