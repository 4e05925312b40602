#pragma once
// A set of pixels made of rectangles (pixman's 32-bit region), as the window
// system keeps update regions and clip regions.

#include <pixman.h>

#include <new>
#include <vector>

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform::Detail {

class CPixelRegion {
public:
  CPixelRegion() { pixman_region32_init(&m_region); }
  explicit CPixelRegion(const RECT& rect) : CPixelRegion() { Add(rect); }
  // pixman says a lack of memory by a false result (and a region broken):
  // the operations throw std::bad_alloc then, the region left empty, never a
  // part of what it was to hold.
  CPixelRegion(const CPixelRegion& other) : CPixelRegion() {
    Check(pixman_region32_copy(&m_region, &other.m_region));
  }
  CPixelRegion& operator=(const CPixelRegion& other) {
    if (this != &other)
      Check(pixman_region32_copy(&m_region, &other.m_region));
    return *this;
  }
  CPixelRegion(CPixelRegion&& other) noexcept : m_region(other.m_region) { pixman_region32_init(&other.m_region); }
  CPixelRegion& operator=(CPixelRegion&& other) noexcept {
    if (this != &other) {
      pixman_region32_fini(&m_region);
      m_region = other.m_region;
      pixman_region32_init(&other.m_region);
    }
    return *this;
  }
  ~CPixelRegion() { pixman_region32_fini(&m_region); }

  // An empty or inverted rectangle adds nothing.
  void Add(const RECT& rect);
  void Add(const CPixelRegion& other) { Check(pixman_region32_union(&m_region, &m_region, &other.m_region)); }
  void Subtract(const RECT& rect);
  void Subtract(const CPixelRegion& other) { Check(pixman_region32_subtract(&m_region, &m_region, &other.m_region)); }
  void Intersect(const RECT& rect);
  void Intersect(const CPixelRegion& other) {
    Check(pixman_region32_intersect(&m_region, &m_region, &other.m_region));
  }
  void Offset(int dx, int dy) {
    if (dx != 0 || dy != 0)
      pixman_region32_translate(&m_region, dx, dy);
  }
  void Clear() { pixman_region32_clear(&m_region); }

  bool IsEmpty() const { return !pixman_region32_not_empty(&m_region); }
  bool Contains(int x, int y) const { return pixman_region32_contains_point(&m_region, x, y, nullptr); }
  bool Intersects(const RECT& rect) const;
  bool operator==(const CPixelRegion& other) const { return pixman_region32_equal(&m_region, &other.m_region); }
  // The bounding box; all zero when empty.
  RECT GetBounds() const;
  int GetRectangleCount() const { return pixman_region32_n_rects(&m_region); }
  std::vector<RECT> GetRectangles() const;

  const pixman_region32_t* Get() const { return &m_region; }
  pixman_region32_t* Get() { return &m_region; }

private:
  void Check(pixman_bool_t done) {
    if (!done) {
      pixman_region32_clear(&m_region);
      throw std::bad_alloc();
    }
  }

  pixman_region32_t m_region;
};

bool IsEmptyRect(const RECT& rect);
RECT IntersectRects(const RECT& a, const RECT& b);
RECT OffsetRect(const RECT& rect, int dx, int dy);
RECT MakeRect(int x, int y, int width, int height);

} // namespace Orrin::Platform::Detail
